// Loaded with LD_PRELOAD by the serial-port tests: answers the serial-driver requests
// TIOCGSERIAL and TIOCSSERIAL on any terminal, a pseudo-terminal included (which has no such
// driver), as a USB-serial driver would, and appends each call with the flags to the file
// named by QUARVELTA_SERIAL_IOCTL_LOG. Every other request goes to the C library.
#include <asm/ioctls.h>
#include <dlfcn.h>
#include <linux/serial.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

serial_struct gDriver{}; // what the stand-in driver holds

void Record(const char* request, int flags) {
    const char* path = std::getenv("QUARVELTA_SERIAL_IOCTL_LOG");
    if (path == nullptr)
        return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s flags=0x%x\n", request, unsigned(flags));
        std::fclose(f);
    }
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if ((request == TIOCGSERIAL || request == TIOCSSERIAL) && isatty(fd) && arg != nullptr) {
        auto* s = static_cast<serial_struct*>(arg);
        if (request == TIOCGSERIAL) {
            *s = gDriver;
            Record("TIOCGSERIAL", gDriver.flags);
        } else {
            gDriver = *s;
            Record("TIOCSSERIAL", s->flags);
        }
        return 0;
    }
    using Ioctl = int (*)(int, unsigned long, ...);
    static const Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    return next(fd, request, arg);
}
