// Serial ports through termios: raw 8-bit transfer, exclusive use, poll()-bounded reads.
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Maps a rate to its termios constant; any rate not listed falls back to B9600, so a request for
// 14400 runs at 9600.
speed_t SpeedOf(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B9600;
    }
}

class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort(int fd, int readTimeoutMs) : fd_(fd), timeoutMs_(readTimeoutMs) {}
    // TIOCNXCL clears the exclusive mode that Open set with TIOCEXCL; the flock lock goes away
    // with the close.
    ~PosixSerialPort() override {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }

    // Waits up to the configured timeout for one byte, and EINTR restarts the wait with the full
    // timeout. A timeout, an error, or readiness without POLLIN such as a hangup all give nullopt.
    std::optional<std::uint8_t> ReadByte() override {
        pollfd p{fd_, POLLIN, 0};
        int r;
        do r = ::poll(&p, 1, timeoutMs_);
        while (r < 0 && errno == EINTR);
        if (r <= 0 || !(p.revents & POLLIN)) return std::nullopt;
        std::uint8_t b;
        return ::read(fd_, &b, 1) == 1 ? std::optional<std::uint8_t>(b) : std::nullopt;
    }

    // The descriptor is non-blocking, so this takes only what is already buffered: it stops at the
    // first EAGAIN, end of file or error and returns the count read so far, without waiting.
    std::size_t ReadAvailable(std::uint8_t* data, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd_, data + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        return done;
    }

    bool Write(const std::uint8_t* data, std::size_t size) override {
        std::size_t done = 0;
        // A write may take its bytes' time plus a margin; a device that takes no bytes for that
        // long loses them.
        const int limitMs = 100 + 10 * static_cast<int>(size);
        // For example 50 bytes give a 600 ms limit; each time the device accepts nothing, poll
        // waits up to that limit again, so a slow device that keeps taking bytes is not cut off.
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN means the output buffer is full and leads to the poll below; any other error
            // fails the whole write.
            if (n < 0 && errno != EAGAIN) return false;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, limitMs) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
        }
        return true;
    }

private:
    int fd_;
    int timeoutMs_;
};

}  // namespace

// Default built on ReadByte: it stops at the first call that returns nothing, so it always costs
// one such call past the end of the data.
std::size_t SerialPort::ReadAvailable(std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        auto b = ReadByte();
        if (!b) break;
        data[done++] = *b;
    }
    return done;
}

std::unique_ptr<SerialPort> PosixSerialPorts::Open(const std::string& device,
                                                   const SerialConfig& config, int* error) {
    // Saves errno before close can change it, reports it through error when that is non-null, and
    // closes fd only when one was opened.
    auto fail = [error](int fd) -> std::unique_ptr<SerialPort> {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        if (error) *error = e;
        return nullptr;
    };
    // O_NONBLOCK keeps open from waiting for modem carrier and stays set afterwards, which is why
    // reads poll and writes wait on POLLOUT.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(-1);
    // Unshared: a port another program holds (exclusive mode or a lock) is not available.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(fd);
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return fail(fd);
    ::cfmakeraw(&t);
    // Clearing these leaves one stop bit and no parity, and resets the size field so CS8 below
    // sets 8 data bits; odd parity is added back only when configured. CLOCAL ignores modem lines
    // and CREAD enables the receiver.
    t.c_cflag &= ~(CSTOPB | PARENB | PARODD | CRTSCTS | CSIZE);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    if (config.parity == Parity::Odd) t.c_cflag |= PARENB | PARODD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // VMIN and VTIME of zero make read return at once with whatever is buffered, leaving all
    // waiting to poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, SpeedOf(config.baud));
    ::cfsetospeed(&t, SpeedOf(config.baud));
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return fail(fd);
    // ENOTTY is tolerated so that a device that is not a terminal still opens without exclusive
    // mode.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) return fail(fd);
    // Bytes that arrived while nobody had the port open belong to nobody.
    ::tcflush(fd, TCIOFLUSH);
    return std::make_unique<PosixSerialPort>(fd, config.readTimeoutMs);
}

}  // namespace platform
