// The wait of the scheduler's idle step: blocks for at most a given time but
// returns at once when a wake is posted (an event queued for a process, a
// semaphore handed on), so that an idle program sleeps without polling.
// Stands on one eventfd of the process, made on first use. One thread.
#pragma once

#include <cstdint>

// Makes the next (or the running) wait return at once.
void NativePostWake();
// Waits up to timeoutMs milliseconds (0: only looks; kNativeWaitForever of
// NativeSocket.h: no limit); true when a wake was pending or came
// meanwhile, which the call consumes.
bool NativeWaitForWake(int32_t timeoutMs);
// The eventfd a post marks readable (for a wait over several descriptors;
// NativeWaitForWake(0) consumes the mark); -1 when there is none.
int NativeWakeDescriptor();
// How many wakes were posted since the program started: a wait that saw the
// count move knows that something happened meanwhile.
uint64_t NativeWakePostCount();
