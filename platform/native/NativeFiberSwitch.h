// The fiber switch itself, inline, for the scheduler's switch loop and its
// yield; everything else uses NativeResumeFiber and NativeSwitchToMainFiber
// (NativeFiber.h), which do the same.
//
// On x86-64 the switch is our own: a few instructions inlined into the
// caller that keep the stack pointer, the frame pointer and the resume
// address, and jump. Every other register is declared destroyed by the
// switch, so the compiler keeps across it only what is live at that point,
// as it does around a call. The switch neither calls nor returns: the
// processor's prediction of returns stays balanced on both stacks, where a
// switch through a called routine leaves every return after it
// mispredicted. The floating-point control words (rounding, exception
// masks) are not switched: the program never changes them, so every fiber
// runs with the thread's own. Elsewhere the switch is Boost.Context's
// fcontext.
//
// Under AddressSanitizer every switch is announced, so that the sanitizer
// knows which stack runs. One thread.
#pragma once

#include "platform/native/NativeFiber.h"

#if !defined(__x86_64__)
#include <boost/context/detail/fcontext.hpp>
#define KQ_FIBER_FCONTEXT 1
#endif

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

// Where a suspended fiber (or the suspended main fiber) goes on.
struct NativeFiberContext {
#if defined(KQ_FIBER_FCONTEXT)
    boost::context::detail::fcontext_t fctx = nullptr;
#else
    void* stackPointer = nullptr;
    void* framePointer = nullptr;
    void* resumeAddress = nullptr;
#endif
};

// What a switch reads (the context and whether the fiber finished) shares
// the first cache line.
struct alignas(64) NativeFiber {
    NativeFiberContext context;
    bool finished = false;
    void* mapping = nullptr;
    size_t mappingSize = 0;
    uintptr_t stackBottom = 0;
    size_t stackSize = 0;
    NativeFiberEntry entry = nullptr;
    void* parameter = nullptr;
    void* fakeStack = nullptr;
    bool started = false;   // its body was entered
};

// The main fiber's context while a fiber runs.
extern NativeFiberContext gNativeMainContext;
#if defined(KQ_FIBER_ASAN)
extern const void* gNativeMainStackBottom;
extern size_t gNativeMainStackSize;
extern void* gNativeMainFakeStack;
#endif

#if !defined(KQ_FIBER_FCONTEXT)
// Suspends the running code into from and goes on where to was suspended
// (or, for a fiber not started yet, at its start routine). Returns when
// something switches back into from.
[[gnu::always_inline]] inline void NativeJump(NativeFiberContext* from, const NativeFiberContext* to)
{
    // The two pointers travel in fixed registers, which the other side's
    // code changes; they are outputs so that the compiler knows it.
    register NativeFiberContext* fromRegister asm("rdi") = from;
    register const NativeFiberContext* toRegister asm("rsi") = to;
    asm volatile(
        "leaq 1f(%%rip), %%rax\n\t"
        "movq %%rsp, 0(%%rdi)\n\t"
        "movq %%rbp, 8(%%rdi)\n\t"
        "movq %%rax, 16(%%rdi)\n\t"
        "movq 0(%%rsi), %%rsp\n\t"
        "movq 8(%%rsi), %%rbp\n\t"
        "jmpq *16(%%rsi)\n"
        "1:\n\t"
        : "+r"(fromRegister), "+r"(toRegister)
        :
        : "rax", "rbx", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
          "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
          "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15",
          "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)",
          "memory", "cc");
}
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
#if defined(KQ_FIBER_FCONTEXT)
    const boost::context::detail::transfer_t transfer =
        boost::context::detail::jump_fcontext(fiber->context.fctx, fiber);
    fiber->context.fctx = transfer.fctx;
#else
    NativeJump(&gNativeMainContext, &fiber->context);
#endif
#if defined(KQ_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(gNativeMainFakeStack, nullptr, nullptr);
#endif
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
#if defined(KQ_FIBER_FCONTEXT)
    const boost::context::detail::transfer_t transfer =
        boost::context::detail::jump_fcontext(gNativeMainContext.fctx, nullptr);
    gNativeMainContext.fctx = transfer.fctx;
#else
    NativeJump(&fiber->context, &gNativeMainContext);
#endif
    NativeFinishSwitchIntoFiber(fiber);
}
