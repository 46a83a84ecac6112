// A set of sockets watched for readability by the system (epoll), so that a
// wait over thousands of sockets costs in proportion to the ones that are
// ready, not to the ones watched. Level-triggered: a socket stays reported
// while it has bytes to read. A closed socket leaves the set by itself.
// The set's own descriptor can be waited on with the other sockets of a
// wait (NativeSocketWaitReadable): it is readable while a watched socket is.
#pragma once

#include <cstdint>

class NativeReadySet {
public:
    NativeReadySet();
    ~NativeReadySet();
    NativeReadySet(const NativeReadySet&) = delete;
    NativeReadySet& operator=(const NativeReadySet&) = delete;

    // False when the system gave no set (the caller then looks at every socket).
    bool IsOpen() const { return fSet >= 0; }
    int32_t Descriptor() const { return fSet; }
    // Watches the socket for readability, its reports carrying tag (a
    // socket watched already gets the new tag); false on failure.
    bool Watch(int32_t socket, void* tag);
    // Stops watching the socket (closing it does as much).
    void Forget(int32_t socket);
    // Waits at most milliseconds (0: looks only; kNativeWaitForever: no
    // limit) and writes the tags of up to capacity ready sockets into
    // tags: how many.
    int32_t Wait(int32_t milliseconds, void** tags, int32_t capacity);

private:
    int32_t fSet = -1;
};
