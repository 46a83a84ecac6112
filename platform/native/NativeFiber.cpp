// Fibers on fcontext with mmap'd stacks. The main fiber's context is the one
// each fiber receives when it is entered or resumed; a fiber hands its own
// context back with every switch to the main fiber. Under AddressSanitizer
// every switch is announced, so that the sanitizer knows which stack runs.
#include "platform/native/NativeFiber.h"

#include <boost/context/detail/fcontext.hpp>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KQ_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KQ_FIBER_ASAN 1
#endif
#endif
#if defined(KQ_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ctx = boost::context::detail;

struct NativeFiber {
    ctx::fcontext_t context = nullptr;
    void* mapping = nullptr;
    size_t mappingSize = 0;
    uintptr_t stackBottom = 0;
    size_t stackSize = 0;
    NativeFiberEntry entry = nullptr;
    void* parameter = nullptr;
    bool finished = false;
    void* fakeStack = nullptr;
};

namespace {

NativeFiber* sCurrent = nullptr;
ctx::fcontext_t sMainContext = nullptr;
#if defined(KQ_FIBER_ASAN)
const void* sMainStackBottom = nullptr;
size_t sMainStackSize = 0;
void* sMainFakeStack = nullptr;
#endif

size_t PageSize()
{
    static const size_t sPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return sPage;
}

// Announces a switch from a fiber to the main fiber; finishing passes no
// save slot, so the sanitizer frees the fiber's fake stack.
void StartSwitchToMain(NativeFiber* fiber, bool finishing)
{
#if defined(KQ_FIBER_ASAN)
    __sanitizer_start_switch_fiber(finishing ? nullptr : &fiber->fakeStack, sMainStackBottom, sMainStackSize);
#else
    (void)fiber;
    (void)finishing;
#endif
}

// Completes a switch into a fiber; learns the main stack's bounds.
void FinishSwitchIntoFiber(NativeFiber* fiber)
{
#if defined(KQ_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(fiber->fakeStack, &sMainStackBottom, &sMainStackSize);
#else
    (void)fiber;
#endif
}

[[noreturn]] void FiberTrampoline(ctx::transfer_t transfer)
{
    sMainContext = transfer.fctx;
    NativeFiber* fiber = static_cast<NativeFiber*>(transfer.data);
    FinishSwitchIntoFiber(fiber);
    fiber->entry(fiber->parameter);
    fiber->finished = true;
    for (;;) {
        // A finished fiber is never resumed; the loop only keeps the
        // function from returning off its stack.
        StartSwitchToMain(fiber, /*finishing=*/true);
        transfer = ctx::jump_fcontext(sMainContext, nullptr);
        sMainContext = transfer.fctx;
    }
}

// A deleted fiber's frames stay poisoned in the sanitizer's shadow memory;
// a later mapping at the same address must start clean.
void UnpoisonStack(void* mapping, size_t size)
{
#if defined(KQ_FIBER_ASAN)
    __asan_unpoison_memory_region(mapping, size);
#else
    (void)mapping;
    (void)size;
#endif
}

} // namespace

NativeFiber* NativeCreateFiber(size_t stackSize, NativeFiberEntry entry, void* parameter)
{
    if (sCurrent != nullptr || entry == nullptr)
        return nullptr;
    const size_t page = PageSize();
    if (stackSize < kNativeFiberMinimumStack)
        stackSize = kNativeFiberMinimumStack;
    if (stackSize > (SIZE_MAX / 2))
        return nullptr;
    stackSize = (stackSize + page - 1) / page * page;
    const size_t mappingSize = stackSize + page;
    void* mapping = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    UnpoisonStack(mapping, mappingSize);
    // The lowest page is the guard: the stack grows down onto it.
    if (mprotect(mapping, page, PROT_NONE) != 0) {
        munmap(mapping, mappingSize);
        return nullptr;
    }
    NativeFiber* fiber = new (std::nothrow) NativeFiber;
    if (fiber == nullptr) {
        munmap(mapping, mappingSize);
        return nullptr;
    }
    fiber->mapping = mapping;
    fiber->mappingSize = mappingSize;
    fiber->stackBottom = reinterpret_cast<uintptr_t>(mapping) + page;
    fiber->stackSize = stackSize;
    fiber->entry = entry;
    fiber->parameter = parameter;
    void* top = static_cast<char*>(mapping) + mappingSize;
    fiber->context = ctx::make_fcontext(top, stackSize, &FiberTrampoline);
    return fiber;
}

void NativeDeleteFiber(NativeFiber* fiber)
{
    if (fiber == nullptr || sCurrent != nullptr)
        return;
    UnpoisonStack(fiber->mapping, fiber->mappingSize);
    munmap(fiber->mapping, fiber->mappingSize);
    delete fiber;
}

bool NativeResumeFiber(NativeFiber* fiber)
{
    if (fiber == nullptr || fiber->finished || sCurrent != nullptr)
        return false;
    sCurrent = fiber;
#if defined(KQ_FIBER_ASAN)
    __sanitizer_start_switch_fiber(&sMainFakeStack, reinterpret_cast<const void*>(fiber->stackBottom), fiber->stackSize);
#endif
    ctx::transfer_t transfer = ctx::jump_fcontext(fiber->context, fiber);
#if defined(KQ_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(sMainFakeStack, nullptr, nullptr);
#endif
    fiber->context = transfer.fctx;
    sCurrent = nullptr;
    return true;
}

void NativeSwitchToMainFiber()
{
    NativeFiber* fiber = sCurrent;
    if (fiber == nullptr)
        return;
    StartSwitchToMain(fiber, /*finishing=*/false);
    ctx::transfer_t transfer = ctx::jump_fcontext(sMainContext, nullptr);
    sMainContext = transfer.fctx;
    FinishSwitchIntoFiber(fiber);
}

NativeFiber* NativeCurrentFiber()
{
    return sCurrent;
}

bool NativeOnMainFiber()
{
    return sCurrent == nullptr;
}

bool NativeFiberFinished(const NativeFiber* fiber)
{
    return fiber != nullptr && fiber->finished;
}

uintptr_t NativeFiberStackBottom(const NativeFiber* fiber)
{
    return fiber != nullptr ? fiber->stackBottom : 0;
}

size_t NativeFiberStackSize(const NativeFiber* fiber)
{
    return fiber != nullptr ? fiber->stackSize : 0;
}

uintptr_t NativeCurrentStackPointer()
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}
