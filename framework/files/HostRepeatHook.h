// The file layer's turn for the rest of the program during long walks: the
// database client layer's engine bridge registers a routine at start-up that
// gives the scheduler and the user interface a turn (the engine's repeated
// host call). Until then, and in tests of the file layer alone, the call does
// nothing.
#pragma once

#include <cstdint>

// count >= 1: that many time-slice checks; below 1: one immediate yield.
using VHostRepeatHook = void (*)(int32_t count, void* context);
struct VHostRepeatHooks {
    VHostRepeatHook repeat = nullptr;
    void* context = nullptr;
};
void SetHostRepeatHooks(const VHostRepeatHooks& hooks);

// Calls the registered routine once with count; nothing when none is set.
void CallHostRepeated(int32_t count);
