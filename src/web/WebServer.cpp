// Listening, accepting, reading, sending and closing connections.
#include "web/WebServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/OperatorLog.h"
#include "platform/Thread.h"
#include "web/Dispatcher.h"
#include "web/Logs.h"
#include "web/Request.h"
#include "web/Response.h"

namespace web {
namespace {

constexpr char kSocketCreate[] = "Windows Socket error %d:  Could not create server socket.";
constexpr char kSocketBind[] = "Windows Socket error %d:  Couldn't bind the server socket.";
constexpr char kSocketNotify[] =
    "Windows Socket error %d:  WSAAsyncSelect code did not work for the server.";
constexpr char kOpenFailed[] =
    "Error: Could not open file %s with mode %s.\nPlease reinstall and restart program.\nProgram "
    "will terminate now.";

// Holds the bound port, readable from any thread through ListeningPort; it is 0 while the server
// is stopped.
std::atomic<int> listeningPort{0};

// Waits are made in 250 ms steps. 64 steps, about 16 s, is the longest a send keeps retrying a
// socket that accepts nothing.
constexpr int kStepMs = 250;
constexpr int kIdleLimit = 64;
// However the bytes trickle in, a request is given up after this long.
constexpr auto kReadLimit = std::chrono::seconds(30);

// Fills the pattern's single %d with error; output past 255 bytes is cut.
std::string WithError(const char* pattern, int error) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, error);
    return buf;
}

// Returns the number of bytes waiting to be read on fd, or 0 when the query fails.
int Pending(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// Drops what the peer sent that nobody will read, so that closing sends no reset.
void DiscardPending(int fd) {
    char buf[4096];
    while (Pending(fd) > 0) {
        // The loop also stops at the first failed or empty read, so a peer that has closed does
        // not keep it spinning.
        if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
}

// Lists the errno values after which the socket is closed at once instead of being left lingering.
bool SlotGone(int error) {
    return error == ENOTSOCK || error == EBADF || error == ECONNRESET || error == ENOTCONN ||
           error == EPIPE;
}

}  // namespace

WebServer::WebServer(Services services, std::string rootDir)
    : s_(std::move(services)), state_(s_.profile, s_.clock, s_.error) {
    state_.paths.rootDir = std::move(rootDir);
    // Slot numbers are fixed here and are used only to name each slot's worker thread.
    for (int i = 0; i < kConnectionSlots; ++i) slots_[i].number = i;
}

WebServer::~WebServer() {
    StopWebServer();
}

bool WebServer::LoadPageFileSet() {
    for (int i = 0; i < kPageFileCount; ++i) {
        const PageFile f = static_cast<PageFile>(i);
        const std::string& path = state_.PathOf(f);
        // Files with a positive LogCapacity are loaded with that capacity, and the others at their
        // own size. The first file that fails to load stops the loop with a message, and the files
        // loaded before it stay loaded.
        const int capacity = LogCapacity(f);
        std::unique_ptr<MemoryFile> file =
            capacity > 0 ? LoadMemoryFileWithCapacity(path, capacity, true, true, s_.error)
                         : LoadMemoryFile(path, s_.error);
        if (!file) {
            state_.Fail(FormatText(FormatText(kOpenFailed, path).c_str(), "rt"));
            return false;
        }
        state_.files[i] = std::move(file);
    }
    return true;
}

bool WebServer::StartWebServer() {
    // A response is built anew for every request; only the request buffer is kept per slot.
    for (auto& c : slots_) c.request.reserve(kRequestBufferSize);
    state_.settings = ReadServerSettings(s_.profile);
    // Paths are read before LoadPageFileSet, which looks each file up through PathOf.
    state_.paths = ReadServerPaths(s_.profile, state_.paths.rootDir);
    state_.tags.Build(s_.profile);
    // All 100 sessions are cleared, so a restart begins with no visitor logged in.
    for (auto& session : state_.sessions) ResetSession(session);
    if (!LoadPageFileSet()) return false;

    int error = 0;
    // A port that is in use or not permitted is reported as a bind failure; any other error is
    // reported as a failure to create the socket.
    listener_ = platform::Socket::Listen("", static_cast<std::uint16_t>(state_.settings.portNumber),
                                         SOMAXCONN, &error);
    if (!listener_.IsValid()) {
        state_.Fail(
            WithError(error == EADDRINUSE || error == EACCES ? kSocketBind : kSocketCreate, error));
        return false;
    }
    listener_.SetNonBlocking(true);
    // The port is taken from the bound socket rather than from the settings.
    port_ = listener_.LocalPort();
    listeningPort = port_;
    listenWatch_ = s_.loop.Watch(listener_.Fd(), platform::IoEvent::Readable,
                                 [this](int) { OnAcceptReady(); });
    if (listenWatch_ < 0) {
        state_.Fail(WithError(kSocketNotify, 0));
        return false;
    }
    // Workers start only after the listener is watched. Each one waits on its slot until
    // OnAcceptReady hands it a connection.
    for (auto& c : slots_) {
        c.stopping = false;
        c.worker = std::thread([this, &c] { SlotWorker(c); });
    }
    std::srand(static_cast<unsigned>(s_.clock.NowSeconds()));
    // The link counter starts at a random value seeded from the clock, so link numbers differ from
    // one start of the server to the next.
    state_.linkCounter = static_cast<std::uint32_t>(std::rand());
    running_ = true;
    return true;
}

bool WebServer::SiteRefused(const std::string& address) const {
    // Entries site0, site1 and so on are read until one is missing, which is when the default "Not
    // Found" comes back. The peer is refused when any entry contains its address as a substring,
    // so one entry may list several addresses.
    for (int n = 0; n < 100000; ++n) {
        std::string entry =
            s_.profile.GetString("DISALLOWED_SITES", "site" + std::to_string(n), "Not Found")
                .substr(0, 511);
        if (entry.find("Not Found") != std::string::npos) return false;
        if (entry.find(address) != std::string::npos) return true;
    }
    return false;
}

void WebServer::OnAcceptReady() {
    // Accepts until the non-blocking listener has nothing left. Each accepted socket is checked,
    // handed to a free slot, and that slot's worker is woken.
    while (true) {
        std::string peer;
        platform::Socket socket = listener_.Accept(&peer);
        if (!socket.IsValid()) return;
        WebConnection* slot = nullptr;
        for (auto& c : slots_) {
            // A slot is free only when its state is Free and AfterWorker has cleared busy, so a
            // slot whose worker has not fully finished is never reused.
            if (c.state.load() == ConnectionState::Free && !c.busy) {
                slot = &c;
                break;
            }
        }
        if (!slot) {
            const std::string reply = RefusalNoSlot();
            // With every slot in use, the client gets a refusal page and the function returns.
            // Connections still queued on the listener wait for the next readiness event.
            socket.SendAll(reply.data(), reply.size(), 100);
            ::shutdown(socket.Fd(), SHUT_RDWR);
            return;
        }
        // The address is cut to 31 bytes before the refusal check and before it becomes the
        // session key.
        if (peer.size() > 31) peer.resize(31);
        if (SiteRefused(peer)) {
            const std::string reply = RefusalSite();
            socket.SendAll(reply.data(), reply.size(), 100);
            ::shutdown(socket.Fd(), SHUT_RDWR);
            return;
        }
        WebConnection& c = *slot;
        c.peerAddress = peer;
        c.state = ConnectionState::Accepted;
        c.session = -1;
        c.peerClosed = false;
        c.request.clear();
        c.response.clear();
        c.lastActivity = 0;
        socket.SetNonBlocking(true);
        c.fd = socket.Release();
        // busy is set before the worker is woken, so neither the accept loop nor housekeeping
        // touches the slot until AfterWorker clears it.
        c.busy = true;
        {
            std::lock_guard work(c.workLock);
            // hasWork is set under workLock, which guards the predicate SlotWorker waits on, so
            // the wakeup cannot be lost.
            c.hasWork = true;
        }
        c.workReady.notify_one();
    }
}

void WebServer::SlotWorker(WebConnection& c) {
    platform::SetCurrentThreadName("web-" + std::to_string(c.number));
    while (true) {
        {
            std::unique_lock work(c.workLock);
            // A slot with pending work finishes it even when stopping is set; the thread returns
            // only when no work is left.
            c.workReady.wait(work, [&c] { return c.hasWork || c.stopping; });
            if (!c.hasWork) return;
            c.hasWork = false;
        }
        ConnectionWorker(c);
    }
}

void WebServer::ConnectionWorker(WebConnection& c) {
    c.lastActivity = s_.clock.NowSeconds();
    int on = 1;
    ::setsockopt(c.fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    int result = 0;
    // Only a complete request is dispatched, because otherwise ProcessRead has already closed or
    // shut down the socket. The response is sent after both locks are released.
    if (ProcessRead(c) == 1) {
        {
            std::lock_guard request(requestMutex_);
            // requestMutex_ lets only one request be dispatched at a time. The session lock is
            // taken second, as Login requires.
            std::lock_guard sessions(state_.sessionLock);
            result = DispatchRequest(state_, c);
        }
        SendToConnection(c);
    }
    // A negative dispatch result asks the application to quit, when a quit callback is set.
    if (result < 0 && s_.quit) s_.quit();
    // The slot is handed back to the main thread only through this posted call.
    s_.loop.Post([this, &c] { AfterWorker(c); });
}

int WebServer::ProcessRead(WebConnection& c) {
    c.state = ConnectionState::Reading;
    const auto started = std::chrono::steady_clock::now();
    char buf[10000];
    int idle = 0;
    while (true) {
        // Each pass reads at most one buffer. A pass that finds nothing waiting adds 16 to idle,
        // and the poll after it adds 1 more. So with no data, the check below ends the read on the
        // fourth empty pass, after three 250 ms waits (16, 33, 50, then 67).
        int pending = std::min(Pending(c.fd), 9999);
        if (pending == 0) {
            idle += 16;
        } else {
            ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                CloseConnection(c);
                return 0;
            }
            if (n > 0) {
                c.lastActivity = s_.clock.NowSeconds();
                // Bytes beyond kRequestBufferSize - 1 are read from the socket but dropped, so an
                // overlong request stops growing instead of failing.
                const std::size_t room = kRequestBufferSize - 1 - c.request.size();
                c.request.append(buf, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
            }
            const bool full = c.request.size() >= kRequestBufferSize - 1;
            // Completeness is judged only when the buffer is full or nothing more is waiting, so a
            // request arriving in pieces is not cut off at its first piece.
            if ((full || Pending(c.fd) == 0) && IsRequestComplete(c.request))
                c.state = ConnectionState::Complete;
        }
        if (c.state.load() == ConnectionState::Complete) return 1;
        if (Pending(c.fd) > 0) {
            // Bytes already queued reset the idle count. A read that drained the socket leaves the
            // count as it was.
            idle = 0;
        } else {
            if (idle >= kIdleLimit) {
                ShutdownConnection(c);
                return 0;
            }
            // Wait for data instead of sleeping the step: same counters, same give-up times.
            pollfd p{c.fd, POLLIN, 0};
            ::poll(&p, 1, kStepMs);
            ++idle;
            if (idle > kIdleLimit) {
                CloseConnection(c);
                return 0;
            }
        }
        // The 30 s limit counts from the start of reading, however often data arrives.
        if (std::chrono::steady_clock::now() - started > kReadLimit) {
            CloseConnection(c);
            return 0;
        }
    }
}

void WebServer::SendToConnection(WebConnection& c) {
    if (c.fd < 0) return;
    std::size_t offset = 0;
    int retries = 0;
    const std::string& data = c.response;
    while (true) {
        c.lastActivity = s_.clock.NowSeconds();
        if (offset >= data.size()) {
            // Once everything is sent, the socket is shut down rather than closed, so the peer
            // sees the end of the stream before the descriptor is released.
            ShutdownConnection(c);
            return;
        }
        // At most 10000 bytes go out per send. MSG_NOSIGNAL turns a closed peer into an EPIPE
        // error, handled below, instead of a signal.
        const std::size_t want = std::min<std::size_t>(10000, data.size() - offset);
        ssize_t n = ::send(c.fd, data.data() + offset, want, MSG_NOSIGNAL);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            retries = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            CloseConnection(c);
            return;
        }
        // 64 consecutive sends without progress, each followed by a 250 ms wait for writability,
        // end the attempt with a shutdown. Any progress resets the count.
        if (retries >= kIdleLimit) {
            ShutdownConnection(c);
            return;
        }
        pollfd p{c.fd, POLLOUT, 0};
        ::poll(&p, 1, kStepMs);
        ++retries;
    }
}

void WebServer::ShutdownConnection(WebConnection& c) {
    if (c.fd < 0) return;
    // Unread input is drained before shutting down, so the later close sends no reset.
    DiscardPending(c.fd);
    if (::shutdown(c.fd, SHUT_RDWR) == 0) {
        // A Closing socket waits for the peer's close, watched from AfterWorker, or is closed by
        // housekeeping after 180 s idle.
        c.state = ConnectionState::Closing;
    } else if (SlotGone(errno)) {
        CloseConnection(c);
        return;
    } else {
        // A Lingering socket is left to housekeeping, which closes it after 300 s idle.
        c.state = ConnectionState::Lingering;
    }
    // A peer already known to have closed needs no wait.
    if (c.peerClosed.load()) CloseConnection(c);
}

void WebServer::CloseConnection(WebConnection& c) {
    // The exchange gives the descriptor to only one caller, so a worker and the main thread can
    // both call this without closing it twice.
    if (const int fd = c.fd.exchange(-1); fd >= 0) {
        DiscardPending(fd);
        ::close(fd);
    }
    c.state = ConnectionState::Free;
}

// On the main thread once the worker is done: the slot's socket is the main thread's now.
void WebServer::AfterWorker(WebConnection& c) {
    // busy is cleared here on the main thread, where OnAcceptReady runs, so the slot becomes
    // available only after the worker has fully finished.
    c.busy = false;
    if (c.state.load() != ConnectionState::Closing || c.fd < 0) return;
    auto onReadable = [this, &c](int fd) {
        c.lastActivity = s_.clock.NowSeconds();
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        // Data read, or nothing to read yet, means the peer is still open, so the lambda returns
        // false. A zero read (peer closed) or a hard error marks the peer closed and closes the
        // slot.
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            return false;  // discard what a closing peer still sends
        c.peerClosed = true;
        CloseConnection(c);
        return true;
    };
    // Usually the peer's close is already there; a watch is needed only when it is not.
    if (onReadable(c.fd)) return;
    // The watch removes itself once the peer has closed; until then, each readable event drains
    // one buffer.
    c.watch = s_.loop.Watch(c.fd, platform::IoEvent::Readable, [this, &c, onReadable](int fd) {
        if (!onReadable(fd)) return;
        s_.loop.Unwatch(c.watch);
        c.watch = -1;
    });
}

void WebServer::ConnectionHousekeeping() {
    if (!running_) return;
    const std::time_t now = s_.clock.NowSeconds();
    for (auto& c : slots_) {
        const ConnectionState st = c.state.load();
        // Slots still owned by their worker end by the worker's own time-outs.
        if (c.busy) continue;
        const std::time_t idle = now - c.lastActivity.load();
        // Lingering slots are closed after 300 s and Closing slots after 180 s since their last
        // activity. Any close watch is removed first.
        if ((st == ConnectionState::Lingering && idle > 300) ||
            (st == ConnectionState::Closing && idle > 180)) {
            if (c.watch >= 0) s_.loop.Unwatch(c.watch);
            c.watch = -1;
            CloseConnection(c);
        }
    }
    // Workers hold the session lock while they dispatch; housekeeping never waits for it,
    // because a dispatching worker may be waiting for the main thread.
    std::unique_lock sessions(state_.sessionLock, std::try_to_lock);
    if (sessions.owns_lock()) {
        for (auto& s : state_.sessions)
            if (!s.address.empty() && now - s.lastAccess > 300) ResetSession(s);
    }
    // Changed logs are saved on every call, whether or not the session lock was taken.
    SaveChangedLogs(state_);
}

int ListeningPort() {
    return listeningPort.load();
}

void WebServer::StopWebServer() {
    if (!running_) return;
    running_ = false;
    listeningPort = 0;
    if (listenWatch_ >= 0) s_.loop.Unwatch(listenWatch_);
    listenWatch_ = -1;
    listener_.Close();
    for (auto& c : slots_) {
        // Wakes a worker waiting for its peer; it then ends by its own error path.
        if (const int fd = c.fd.load(); fd >= 0 && c.busy) ::shutdown(fd, SHUT_RDWR);
        {
            std::lock_guard work(c.workLock);
            c.stopping = true;
        }
        c.workReady.notify_one();
    }
    for (auto& c : slots_) {
        // Every worker is joined before its slot is closed, so no worker can still be using a
        // socket that CloseConnection releases.
        if (c.worker.joinable()) c.worker.join();
        if (c.watch >= 0) s_.loop.Unwatch(c.watch);
        c.watch = -1;
        CloseConnection(c);
    }
    // The message and log files are written back to disk last.
    for (PageFile f : {PageFile::MessageFile, PageFile::LogFile})
        SaveMemoryFile(&state_.File(f), state_.PathOf(f), s_.error);
}

}  // namespace web
