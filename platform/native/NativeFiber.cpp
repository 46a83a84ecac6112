// Fibers with mmap'd stacks, switched by NativeFiberSwitch.h. A fiber not
// started yet goes on at its start routine, on a stack that holds nothing
// but a null return address (the end of every unwinding). Under
// AddressSanitizer every switch is announced, so that the sanitizer knows
// which stack runs.
#include "platform/native/NativeFiber.h"
#include "platform/native/NativeFiberSwitch.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#if defined(KQ_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

NativeFiber* gNativeCurrentFiber = nullptr;
NativeFiberContext gNativeMainContext;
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

// Runs the fiber's body, then switches back for good: a finished fiber is
// never resumed; the loop only keeps the routine from returning off its stack.
[[noreturn]] void RunFiberBody(NativeFiber* fiber)
{
    NativeFinishSwitchIntoFiber(fiber);
    fiber->started = true;
    fiber->entry(fiber->parameter);
    fiber->finished = true;
    for (;;) {
        NativeStartSwitchToMain(fiber, /*finishing=*/true);
#if defined(KQ_FIBER_FCONTEXT)
        gNativeMainContext.fctx = boost::context::detail::jump_fcontext(gNativeMainContext.fctx, nullptr).fctx;
#else
        NativeJump(&fiber->context, &gNativeMainContext);
#endif
    }
}

#if defined(KQ_FIBER_FCONTEXT)
[[noreturn]] void FiberTrampoline(boost::context::detail::transfer_t transfer)
{
    gNativeMainContext.fctx = transfer.fctx;
    RunFiberBody(static_cast<NativeFiber*>(transfer.data));
}
#else
// Entered by a jump, with the stack of a routine just called: the fiber
// being resumed is the current one.
[[noreturn]] void FiberStart()
{
    RunFiberBody(gNativeCurrentFiber);
}
#endif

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

size_t NativeFiberStackScale()
{
    // The test command's build compiles most code unoptimised under the
    // sanitizers, whose frames are several times an optimised one's.
#if defined(KQ_FIBER_ASAN) && defined(KQ_UNOPTIMIZED_LIBRARIES)
    return 3;
#else
    return 1;
#endif
}

NativeFiber* NativeCreateFiber(size_t stackSize, NativeFiberEntry entry, void* parameter)
{
    if (gNativeCurrentFiber != nullptr || entry == nullptr)
        return nullptr;
    const size_t page = PageSize();
    if (stackSize < kNativeFiberMinimumStack)
        stackSize = kNativeFiberMinimumStack;
    if (stackSize > (SIZE_MAX / 2) / NativeFiberStackScale())
        return nullptr;
    stackSize *= NativeFiberStackScale();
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
#if defined(KQ_FIBER_FCONTEXT)
    fiber->context.fctx = boost::context::detail::make_fcontext(top, stackSize, &FiberTrampoline);
#else
    // The start routine finds the stack as a call leaves it: a return
    // address (null: nothing to return to) 8 bytes below a 16-byte boundary.
    auto** stackTop = static_cast<void**>(top) - 3;
    stackTop[0] = stackTop[1] = stackTop[2] = nullptr;
    fiber->context.stackPointer = stackTop;
    fiber->context.framePointer = nullptr;
    fiber->context.resumeAddress = reinterpret_cast<void*>(&FiberStart);
#endif
    return fiber;
}

void NativeDeleteFiber(NativeFiber* fiber)
{
    if (fiber == nullptr || gNativeCurrentFiber != nullptr)
        return;
#if defined(KQ_FIBER_ASAN)
    // A fiber deleted before it finished is not unwound: what its frames
    // held stays allocated for the program's life. The leak checker would
    // count each such block as lost; the stack stays instead, as a root of
    // the checker's, and read-only, so that a write into it still faults.
    if (fiber->started && !fiber->finished) {
        UnpoisonStack(fiber->mapping, fiber->mappingSize);
        if (mprotect(reinterpret_cast<void*>(fiber->stackBottom), fiber->stackSize, PROT_READ) == 0)
            __lsan_register_root_region(reinterpret_cast<void*>(fiber->stackBottom), fiber->stackSize);
        else
            munmap(fiber->mapping, fiber->mappingSize);
        delete fiber;
        return;
    }
#endif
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
