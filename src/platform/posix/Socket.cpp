// POSIX sockets behind the Socket class.
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

// The self-check keeps Close from shutting the descriptor about to be taken; other is left holding
// -1, so it no longer owns it.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
        lastError_ = other.lastError_;
    }
    return *this;
}

Socket Socket::Listen(const std::string& address, std::uint16_t port, int backlog, int* error) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // errno is copied before Close, which could change it.
    auto fail = [&](Socket& sock) {
        if (error) *error = errno;
        sock.Close();
        return std::move(sock);
    };
    if (!s.IsValid()) return fail(s);
    int one = 1;
    ::setsockopt(s.fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (address.empty() || address == "0.0.0.0") {
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        errno = EINVAL;
        return fail(s);
    }
    if (::bind(s.fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return fail(s);
    if (::listen(s.fd_, backlog) != 0) return fail(s);
    if (error) *error = 0;
    return s;
}

// Tries each address getaddrinfo returns, IPv6 or IPv4, in order and returns the first that
// connects; error then gets the last address's errno, or ECONNREFUSED if the list was empty.
Socket Socket::Connect(const std::string& host, std::uint16_t port, int* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res);
    if (rc != 0) {
        // getaddrinfo returns its own EAI codes, not errno values, so every resolution failure
        // except EAI_SYSTEM is reported as EHOSTUNREACH.
        if (error) *error = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
        return Socket();
    }
    int lastErrno = ECONNREFUSED;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        Socket s(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
        if (!s.IsValid()) {
            lastErrno = errno;
            continue;
        }
        // connect blocks here, because the new socket is still in blocking mode.
        if (::connect(s.fd_, ai->ai_addr, ai->ai_addrlen) == 0) {
            ::freeaddrinfo(res);
            if (error) *error = 0;
            return s;
        }
        lastErrno = errno;
    }
    ::freeaddrinfo(res);
    if (error) *error = lastErrno;
    return Socket();
}

// On failure returns an invalid socket and keeps errno in lastError_; peerAddress becomes empty
// for families other than IPv4 and IPv6.
Socket Socket::Accept(std::string* peerAddress) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
    if (fd < 0) {
        lastError_ = errno;
        return Socket();
    }
    if (peerAddress) {
        char text[INET6_ADDRSTRLEN] = {};
        if (ss.ss_family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, text, sizeof text);
        } else if (ss.ss_family == AF_INET6) {
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, text,
                        sizeof text);
        }
        *peerAddress = text;
    }
    return Socket(fd);
}

ssize_t Socket::Send(const void* data, std::size_t length) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of SIGPIPE; fewer
    // bytes than length may be sent.
    ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
    if (n < 0) lastError_ = errno;
    return n;
}

ssize_t Socket::Receive(void* data, std::size_t length) {
    ssize_t n = ::recv(fd_, data, length, 0);
    if (n < 0) lastError_ = errno;
    return n;
}

// Sends without blocking and polls for POLLOUT only when the buffer is full, so timeoutMs bounds
// each stall rather than the whole call; a stall that times out records ETIMEDOUT.
bool Socket::SendAll(const void* data, std::size_t length, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::send(fd_, p, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd_, POLLOUT, 0};
            int r = ::poll(&pfd, 1, timeoutMs);
            if (r <= 0) {
                lastError_ = r == 0 ? ETIMEDOUT : errno;
                return false;
            }
            continue;
        }
        lastError_ = errno;
        return false;
    }
    return true;
}

// Returns 1 when readable, 0 on timeout and -1 on error; a hangup or socket error also returns 1,
// and the next Receive reports it.
int Socket::WaitReadable(int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    int r;
    do {
        r = ::poll(&pfd, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) lastError_ = errno;
    return r < 0 ? -1 : (r == 0 ? 0 : 1);
}

// FIONREAD gives the bytes already queued for reading, so a Receive of that many does not block.
int Socket::BytesAvailable() {
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) {
        lastError_ = errno;
        return -1;
    }
    return n;
}

bool Socket::SetNonBlocking(bool on) {
    int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags < 0) {
        lastError_ = errno;
        return false;
    }
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(fd_, F_SETFL, flags) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

// Returns 0 when the socket is unbound or not IP; after Listen with port 0 this reports the port
// the kernel chose.
std::uint16_t Socket::LocalPort() const {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
    if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    return 0;
}

void Socket::AbortiveClose() {
    if (fd_ < 0) return;
    // Lingering on with a zero timeout makes close discard unsent data and send a reset instead of
    // a normal shutdown.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

void Socket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Hands the descriptor to the caller, who must then close it; this socket is left invalid.
int Socket::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// Returns an empty string when a socket can be created and the open-file limit allows
// minimumSockets, otherwise a message for the user; an unlimited limit passes, and a failing
// getrlimit skips the check.
std::string CheckSocketsLayer(int minimumSockets) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "WinSocket could not be initialized.  Please check.";
    ::close(fd);
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
        rl.rlim_cur < static_cast<rlim_t>(minimumSockets)) {
        return "This application requires a minimun of " + std::to_string(minimumSockets) +
               " supported sockets. Close other network applications and restart the program.";
    }
    return {};
}

}  // namespace platform
