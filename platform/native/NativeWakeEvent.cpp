// The wake event as an eventfd polled with a time-out. Should the eventfd
// not be available, the wait degrades to a plain sleep of the time-out.
#include "platform/native/NativeWakeEvent.h"

#include "platform/native/NativeSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

int WakeDescriptor()
{
    static const int sDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return sDescriptor;
}

std::atomic<uint64_t> sPosts{0};

void SleepMilliseconds(int32_t milliseconds)
{
    timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

} // namespace

void NativePostWake()
{
    sPosts.fetch_add(1, std::memory_order_relaxed);
    const int descriptor = WakeDescriptor();
    if (descriptor < 0)
        return;
    const uint64_t one = 1;
    // A full counter already means "woken": a failed write loses nothing.
    (void)!write(descriptor, &one, sizeof one);
}

bool NativeWaitForWake(int32_t timeoutMs)
{
    if (timeoutMs < 0)
        timeoutMs = 0;
    const int descriptor = WakeDescriptor();
    if (descriptor < 0) {
        if (timeoutMs > 0)
            SleepMilliseconds(timeoutMs == kNativeWaitForever ? 1000 : timeoutMs);
        return false;
    }
    pollfd entry{descriptor, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&entry, 1, timeoutMs == kNativeWaitForever ? -1 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    uint64_t count = 0;
    return read(descriptor, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

int NativeWakeDescriptor()
{
    return WakeDescriptor();
}

uint64_t NativeWakePostCount()
{
    return sPosts.load(std::memory_order_relaxed);
}
