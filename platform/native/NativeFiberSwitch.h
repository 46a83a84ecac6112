// The fiber switch itself, inline, for the scheduler's switch loop and its
// yield: every function between the loop (or the yielding process) and the
// jump is one more return the processor mispredicts once the stacks have
// changed, so the jump is made from the caller's own frame. Everything else
// uses NativeResumeFiber and NativeSwitchToMainFiber (NativeFiber.h), which
// do the same. Under AddressSanitizer every switch is announced, so that
// the sanitizer knows which stack runs. One thread.
#pragma once

#include "platform/native/NativeFiber.h"

#include <boost/context/detail/fcontext.hpp>

#if defined(__SANITIZE_ADDRESS__)
#define KQ_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KQ_FIBER_ASAN 1
#endif
#endif
#if defined(KQ_FIBER_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif

struct NativeFiber {
    boost::context::detail::fcontext_t context = nullptr;
    void* mapping = nullptr;
    size_t mappingSize = 0;
    uintptr_t stackBottom = 0;
    size_t stackSize = 0;
    NativeFiberEntry entry = nullptr;
    void* parameter = nullptr;
    bool finished = false;
    void* fakeStack = nullptr;
};

// The main fiber's context, which a fiber receives when it is entered or
// resumed and hands back with every switch to the main fiber.
extern boost::context::detail::fcontext_t gNativeMainContext;
#if defined(KQ_FIBER_ASAN)
extern const void* gNativeMainStackBottom;
extern size_t gNativeMainStackSize;
extern void* gNativeMainFakeStack;
#endif

// Announces a switch from a fiber to the main fiber; finishing passes no
// save slot, so the sanitizer frees the fiber's fake stack.
inline void NativeStartSwitchToMain(NativeFiber* fiber, bool finishing)
{
#if defined(KQ_FIBER_ASAN)
    __sanitizer_start_switch_fiber(finishing ? nullptr : &fiber->fakeStack, gNativeMainStackBottom,
        gNativeMainStackSize);
#else
    (void)fiber;
    (void)finishing;
#endif
}

// Completes a switch into a fiber; learns the main stack's bounds.
inline void NativeFinishSwitchIntoFiber(NativeFiber* fiber)
{
#if defined(KQ_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(fiber->fakeStack, &gNativeMainStackBottom, &gNativeMainStackSize);
#else
    (void)fiber;
#endif
}

// NativeResumeFiber, inline.
[[gnu::always_inline]] inline bool NativeResumeFiberInline(NativeFiber* fiber)
{
    if (fiber == nullptr || fiber->finished || gNativeCurrentFiber != nullptr)
        return false;
    gNativeCurrentFiber = fiber;
#if defined(KQ_FIBER_ASAN)
    __sanitizer_start_switch_fiber(&gNativeMainFakeStack, reinterpret_cast<const void*>(fiber->stackBottom),
        fiber->stackSize);
#endif
    const boost::context::detail::transfer_t transfer = boost::context::detail::jump_fcontext(fiber->context, fiber);
#if defined(KQ_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(gNativeMainFakeStack, nullptr, nullptr);
#endif
    fiber->context = transfer.fctx;
    gNativeCurrentFiber = nullptr;
    return true;
}

// NativeSwitchToMainFiber, inline.
[[gnu::always_inline]] inline void NativeSwitchToMainFiberInline()
{
    NativeFiber* fiber = gNativeCurrentFiber;
    if (fiber == nullptr)
        return;
    NativeStartSwitchToMain(fiber, /*finishing=*/false);
    const boost::context::detail::transfer_t transfer =
        boost::context::detail::jump_fcontext(gNativeMainContext, nullptr);
    gNativeMainContext = transfer.fctx;
    NativeFinishSwitchIntoFiber(fiber);
}
