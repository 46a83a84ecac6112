// Readiness of many sockets through epoll.
#include "platform/native/NativeReadySet.h"

#include "platform/native/NativeSocket.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

NativeReadySet::NativeReadySet()
    : fSet(::epoll_create1(EPOLL_CLOEXEC))
{
}

NativeReadySet::~NativeReadySet()
{
    if (fSet >= 0)
        ::close(fSet);
}

bool NativeReadySet::Watch(int32_t socket, void* tag)
{
    if (fSet < 0 || socket < 0)
        return false;
    epoll_event event {};
    // EPOLLRDHUP also wakes the wait when the peer shuts down its sending side.
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.ptr = tag;
    if (::epoll_ctl(fSet, EPOLL_CTL_ADD, socket, &event) == 0)
        return true;
    // EEXIST means the socket is watched already; MOD then replaces its tag.
    return errno == EEXIST && ::epoll_ctl(fSet, EPOLL_CTL_MOD, socket, &event) == 0;
}

void NativeReadySet::Forget(int32_t socket)
{
    if (fSet >= 0 && socket >= 0)
        (void)::epoll_ctl(fSet, EPOLL_CTL_DEL, socket, nullptr);   // not watched: nothing to do
}

int32_t NativeReadySet::Wait(int32_t milliseconds, void** tags, int32_t capacity)
{
    if (fSet < 0 || capacity <= 0)
        return 0;
    constexpr int32_t kBatch = 256;
    epoll_event events[kBatch];
    // With capacity 1000 one call gives at most 256 tags; sockets still ready show up in later
    // calls.
    const int32_t wanted = capacity < kBatch ? capacity : kBatch;
    // epoll_wait takes a negative timeout as no limit, so other negative values become 0.
    const int timeout = milliseconds == kNativeWaitForever ? -1 : milliseconds < 0 ? 0 : milliseconds;
    const int n = ::epoll_wait(fSet, events, wanted, timeout);
    for (int i = 0; i < n; ++i)
        tags[i] = events[i].data.ptr;
    // A wait interrupted by a signal returns -1 and gives 0, like a timeout.
    return n > 0 ? n : 0;
}
