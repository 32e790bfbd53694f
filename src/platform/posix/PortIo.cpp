// Port I/O through ioperm on x86 Linux.
#include "platform/PortIo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define SANDPIPER_HAVE_PORT_IO 1
#endif

namespace platform {

#ifdef SANDPIPER_HAVE_PORT_IO
// ioperm grants this process access to count consecutive ports starting at base; the kernel
// refuses it to a process without CAP_SYS_RAWIO.
bool PosixPortIo::Claim(std::uint16_t base, int count) {
    return ::ioperm(base, static_cast<unsigned long>(count), 1) == 0;
}
std::uint8_t PosixPortIo::In(std::uint16_t port) {
    return ::inb(port);
}
void PosixPortIo::Out(std::uint16_t port, std::uint8_t value) {
    ::outb(value, port);
}
#else
bool PosixPortIo::Claim(std::uint16_t, int) {
    return false;
}
std::uint8_t PosixPortIo::In(std::uint16_t) {
    // Builds for other processors claim nothing and read 0xFF from every port.
    return 0xFF;
}
void PosixPortIo::Out(std::uint16_t, std::uint8_t) {}
#endif

}  // namespace platform
