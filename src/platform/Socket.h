// A TCP socket owned by one object: closed when the object goes, errno kept from the last call.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : fd_(other.Release()), lastError_(other.lastError_) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A listening socket on address:port ("" or "0.0.0.0" for every address).
    static Socket Listen(const std::string& address, std::uint16_t port, int backlog, int* error);
    // A connected socket, blocking connect.
    static Socket Connect(const std::string& host, std::uint16_t port, int* error);

    bool IsValid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    int LastError() const { return lastError_; }

    // Accepts one connection; peerAddress gets the dotted IPv4 (or IPv6) text.
    Socket Accept(std::string* peerAddress);
    // As the system calls; -1 with LastError() set on failure.
    ssize_t Send(const void* data, std::size_t length);
    ssize_t Receive(void* data, std::size_t length);
    // Sends everything, waiting up to timeoutMs for the peer to take it. False on error or
    // time-out.
    bool SendAll(const void* data, std::size_t length, int timeoutMs);
    // Waits until readable; 1 readable, 0 time-out, -1 error.
    int WaitReadable(int timeoutMs);
    // Bytes waiting to be read (FIONREAD), or -1.
    int BytesAvailable();
    bool SetNonBlocking(bool on);
    // The port the socket is bound to (useful after binding port 0).
    std::uint16_t LocalPort() const;
    // Closes with SO_LINGER {1, 0}: the peer sees a reset, no TIME_WAIT.
    void AbortiveClose();
    void Close();
    int Release();

private:
    int fd_ = -1;
    int lastError_ = 0;
};

// Whether this machine's sockets layer can be used, as the start-up check asks. Returns an
// empty text when it can, otherwise the reason.
std::string CheckSocketsLayer(int minimumSockets);

}  // namespace platform
