// Fibers on fcontext with mmap'd stacks. The main fiber's context is the one
// each fiber receives when it is entered or resumed; a fiber hands its own
// context back with every switch to the main fiber. Under AddressSanitizer
// every switch is announced, so that the sanitizer knows which stack runs.
#include "platform/native/NativeFiber.h"
#include "platform/native/NativeFiberSwitch.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#if defined(KQ_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace ctx = boost::context::detail;

NativeFiber* gNativeCurrentFiber = nullptr;
ctx::fcontext_t gNativeMainContext = nullptr;
#if defined(KQ_FIBER_ASAN)
const void* gNativeMainStackBottom = nullptr;
size_t gNativeMainStackSize = 0;
void* gNativeMainFakeStack = nullptr;
#endif

namespace {

size_t PageSize()
{
    static const size_t sPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return sPage;
}

[[noreturn]] void FiberTrampoline(ctx::transfer_t transfer)
{
    gNativeMainContext = transfer.fctx;
    NativeFiber* fiber = static_cast<NativeFiber*>(transfer.data);
    NativeFinishSwitchIntoFiber(fiber);
    fiber->entry(fiber->parameter);
    fiber->finished = true;
    for (;;) {
        // A finished fiber is never resumed; the loop only keeps the
        // function from returning off its stack.
        NativeStartSwitchToMain(fiber, /*finishing=*/true);
        transfer = ctx::jump_fcontext(gNativeMainContext, nullptr);
        gNativeMainContext = transfer.fctx;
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
    if (gNativeCurrentFiber != nullptr || entry == nullptr)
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
    if (fiber == nullptr || gNativeCurrentFiber != nullptr)
        return;
    UnpoisonStack(fiber->mapping, fiber->mappingSize);
    munmap(fiber->mapping, fiber->mappingSize);
    delete fiber;
}

bool NativeResumeFiber(NativeFiber* fiber)
{
    return NativeResumeFiberInline(fiber);
}

void NativeSwitchToMainFiber()
{
    NativeSwitchToMainFiberInline();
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
