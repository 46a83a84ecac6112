// Fibers for the scheduler's cooperative processes, on Boost.Context's
// fcontext. The thread's own stack is the main fiber; every other fiber has
// a stack of its own, mapped with a guard page below it so that an overrun
// faults instead of writing over other memory. Switching is asymmetric: the
// main fiber resumes a fiber, which runs until it switches back to the main
// fiber. Fibers are created and deleted only on the main fiber; deleting an
// unfinished fiber releases its stack without unwinding it, so nothing that
// must be released may live only on a fiber's stack. One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct NativeFiber;

// The body of a fiber. When it returns, the fiber is finished: it switches
// back to the main fiber and can no longer be resumed.
using NativeFiberEntry = void (*)(void* parameter);

// The stack taken when a caller asks for less: 64-bit frames are about twice
// the size of 32-bit ones.
constexpr size_t kNativeFiberMinimumStack = 64 * 1024;

// How many times the stack a caller asks for a fiber gets: 1, but in a
// sanitized build of mostly unoptimised code.
size_t NativeFiberStackScale();

// A new fiber that has not started yet; stackSize is rounded up to whole
// pages (at least kNativeFiberMinimumStack) and multiplied by
// NativeFiberStackScale(). Null when the stack cannot be
// mapped or when called off the main fiber.
NativeFiber* NativeCreateFiber(size_t stackSize, NativeFiberEntry entry, void* parameter);
// Unmaps the fiber's stack without unwinding it. Ignored for null, for the
// running fiber and off the main fiber.
void NativeDeleteFiber(NativeFiber* fiber);

// From the main fiber: runs the fiber until it switches back or finishes.
// False (nothing runs) for null, a finished fiber, or when called off the
// main fiber.
bool NativeResumeFiber(NativeFiber* fiber);
// From a fiber: switches back to the main fiber; returns when resumed.
// Nothing on the main fiber.
void NativeSwitchToMainFiber();

// The running fiber, null on the main fiber.
// The running fiber, null on the main fiber; read at every switch and
// yield point, so the two questions below are inline.
extern NativeFiber* gNativeCurrentFiber;
inline NativeFiber* NativeCurrentFiber() { return gNativeCurrentFiber; }
inline bool NativeOnMainFiber() { return gNativeCurrentFiber == nullptr; }
bool NativeFiberFinished(const NativeFiber* fiber);
// The lowest usable address of the fiber's stack (above its guard page) and
// the usable size in bytes.
uintptr_t NativeFiberStackBottom(const NativeFiber* fiber);
size_t NativeFiberStackSize(const NativeFiber* fiber);
// The address of a local of the caller: how deep the running stack is.
uintptr_t NativeCurrentStackPointer();
