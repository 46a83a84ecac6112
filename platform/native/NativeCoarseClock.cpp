#include "platform/native/NativeCoarseClock.h"

#include <dlfcn.h>

namespace {

// The kernel's routine when the dynamic linker knows the kernel's mapped
// library and the routine answers for the coarse clock; else the C
// library's.
NativeClockRead FindClockRead()
{
    if (void* kernelLibrary = dlopen("linux-vdso.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
        auto read = reinterpret_cast<NativeClockRead>(dlsym(kernelLibrary, "__vdso_clock_gettime"));
        timespec probe{};
        if (read != nullptr && read(CLOCK_MONOTONIC_COARSE, &probe) == 0)
            return read;
    }
    return &clock_gettime;
}

int FindAndRead(clockid_t clock, timespec* time)
{
    gNativeCoarseClockRead = FindClockRead();
    return gNativeCoarseClockRead(clock, time);
}

} // namespace

NativeClockRead gNativeCoarseClockRead = &FindAndRead;
NativeCoarseReading gNativeCoarseLast;

uint32_t NativeCoarseTicksOf(const timespec& now)
{
    gNativeCoarseLast.seconds = now.tv_sec;
    gNativeCoarseLast.nanoseconds = now.tv_nsec;
    gNativeCoarseLast.ticks = static_cast<uint32_t>(uint64_t(now.tv_sec) * 60 + uint64_t(now.tv_nsec) * 60 / 1000000000);
    return gNativeCoarseLast.ticks;
}
