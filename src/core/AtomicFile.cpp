// Atomic whole-file writes.
#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace core {
namespace {

// Examples: "a/b.ini" gives "a", "/b.ini" gives "/", and "b.ini" gives ".". The result names the
// folder that is fsynced after the rename.
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Closes the descriptor on scope exit. Setting fd to -1 stops the destructor from closing it.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view contents, unsigned mode) {
    struct stat st {};
    // An existing target's permission bits, special bits included, replace mode. When stat fails,
    // as for a new file, the caller's mode stays.
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    // Each thread has its own generator. The name is path + ".tmp" + pid + "-" + a number below
    // 10^9, for example "x.ini.tmp4242-17". O_EXCL makes a clash fail with EEXIST instead of
    // reusing someone else's file.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::string temp =
        path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000ULL);
    Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
    if (out.fd < 0) return errno;
    ::fchmod(out.fd, mode);  // the umask must not narrow what the file had

    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(out.fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is turned into EIO so the loop cannot spin forever.
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::unlink(temp.c_str());
            return err;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(out.fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return err;
    }
    ::close(out.fd);
    // The descriptor was closed by hand just above, so the destructor must not close it again.
    out.fd = -1;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return err;
    }
    // The rename itself is durable only once the folder is synced.
    Fd dir{::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // A failed folder sync is ignored and 0 is still returned, since the rename has already
    // replaced the file.
    if (dir.fd >= 0) ::fsync(dir.fd);
    return 0;
}

// Stops at maxBytes and still returns true with the data cut short. Callers ask for one byte more
// than they accept to notice an oversize file. On a read error it returns false, and out may hold
// partial data.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
    Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return false;
    out.clear();
    char buf[65536];
    while (out.size() < maxBytes) {
        ssize_t n = ::read(in.fd, buf, std::min(sizeof buf, maxBytes - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace core
