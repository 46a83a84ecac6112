// A process switch through the scheduler against a bare fcontext switch.
//   BM_ProcessSwitch_Ours/<n>: one scheduler step over n processes that each
//     yield at once (YieldNow): n round trips main fiber -> process -> main
//     fiber, with the readiness test, the process's globals made current and
//     put back, the run started and charged at the scheduler's tick (the
//     clock is read once a step, and by a run that passes a time-slice
//     check), and the rest of the bookkeeping of every switch.
//   BM_ProcessSwitchWithLanguage_Ours/<n>: the same with n language
//     processes, each with its process context (its language context, the
//     last error, the current method frame and the interpreter's other
//     words) made current at every switch and the language's note of the
//     switch, as kqclient makes its processes (NewLanguageProcess) and
//     wires the language into the process layer (the scheduler's hooks, the
//     language's words and the process's call chain, registered as the
//     program registers them).
//   BM_ProcessSwitch_Peer/<n>, BM_ProcessSwitchWithLanguage_Peer/<n>: n bare
//     round trips into n fcontexts (Boost.Context, the layer our fibers stand
//     on), each on a stack of Boost's own guarded kind (mapped, a guard page
//     below it) of the size the process on our side gets, touched as ours
//     are: only where the fiber's frames lie.
//   BM_NativeFiberSwitch/<n>: n bare round trips through our own fiber
//     switch (NativeFiberSwitch.h), which the scheduler's switch stands on:
//     what the bookkeeping adds is the difference.
// Each side counts the round trips its fibers made and compares the count
// with the iterations; a difference fails the benchmark.
#include "process/ProcessScheduler.h"
#include "app/kqclient/CallChainWiring.h"
#include "app/kqclient/ProcessGlobalsWiring.h"
#include "process/LanguageProcess.h"
#include "process/ShellSchedulerHooks.h"
#include "platform/native/NativeFiberSwitch.h"

#include <benchmark/benchmark.h>
#include <boost/context/detail/fcontext.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <string>
#include <vector>

namespace {

namespace ctx = boost::context::detail;

// The stacks our two kinds of process ask for: none (the smallest a fiber
// gets) and a language process's.
constexpr int32_t kPlainStackRequest = 0;
constexpr int32_t kLanguageStackRequest = 0x40000;

void YieldForever(void* argument)
{
    auto* turns = static_cast<int64_t*>(argument);
    for (;;) {
        ++*turns;
        YieldNow();
    }
}

void RunProcessSwitch(benchmark::State& state, bool withLanguage)
{
    const auto count = static_cast<int32_t>(state.range(0));
    InitProcessScheduler();
    if (withLanguage) {
        RegisterSchedulerHooks();
        RegisterLanguageProcessGlobals();
        RegisterCallChainHooks();
    }
    // Each process counts its turns; a step before the timed ones has
    // started every one of them.
    std::vector<int64_t> turns(static_cast<size_t>(count), 0);
    const unsigned char name[] = "\x06" "Switch";
    for (int32_t i = 0; i < count; ++i) {
        void* const counter = &turns[static_cast<size_t>(i)];
        const bool made = withLanguage
            ? NewLanguageProcess(&YieldForever, 1000, kLanguageStackRequest, name, false, kInternalProcessKind,
                  counter) != 0
            : CreateProcessFiber(&YieldForever, 1000, kPlainStackRequest, false, counter) != 0;
        if (!made) {
            state.SkipWithError("a process could not be created");
            break;
        }
    }
    RunSchedulerStep(/*pollEvents=*/false);
    const std::vector<int64_t> started = turns;
    for (auto _ : state)
        RunSchedulerStep(/*pollEvents=*/false);
    state.SetItemsProcessed(state.iterations() * count);
    DisposeSchedulerTables();
    if (withLanguage) {
        DisposeLanguageContexts();
        UnregisterCallChainHooks();
        UnregisterLanguageProcessGlobals();
        UnregisterSchedulerHooks();
    }
    ResetProcessGlobalsDelegate();
    for (size_t i = 0; i < turns.size(); ++i) {
        const int64_t made = turns[i] - started[i];
        if (made != static_cast<int64_t>(state.iterations())) {
            state.SkipWithError(("a process took " + std::to_string(made) + " turns").c_str());
            break;
        }
    }
}

void BM_ProcessSwitch_Ours(benchmark::State& state)
{
    RunProcessSwitch(state, false);
}

void BM_ProcessSwitchWithLanguage_Ours(benchmark::State& state)
{
    RunProcessSwitch(state, true);
}

// The stack a process of that request gets on our side (the table's reserve
// added, at least a fiber's smallest), for the peer's fibers.
size_t StackOfRequest(int32_t request)
{
    const size_t size = static_cast<size_t>(request) + kProcessStackReserveExtra;
    return size < kNativeFiberMinimumStack ? kNativeFiberMinimumStack : size;
}

struct BareFiber {
    ctx::fcontext_t context = nullptr;
    boost::context::stack_context stack;
    int64_t turns = 0;
};

void BareLoop(ctx::transfer_t transfer)
{
    auto* fiber = static_cast<BareFiber*>(transfer.data);
    for (;;) {
        ++fiber->turns;
        transfer = ctx::jump_fcontext(transfer.fctx, nullptr);
    }
}

void RunBareSwitch(benchmark::State& state, int32_t stackRequest)
{
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<BareFiber> fibers(count);
    boost::context::protected_fixedsize_stack stacks(StackOfRequest(stackRequest));
    for (BareFiber& fiber : fibers) {
        fiber.stack = stacks.allocate();
        fiber.context = ctx::make_fcontext(fiber.stack.sp, fiber.stack.size, &BareLoop);
        // The first jump hands the fiber its record.
        fiber.context = ctx::jump_fcontext(fiber.context, &fiber).fctx;
        fiber.turns = 0;
    }
    for (auto _ : state) {
        for (BareFiber& fiber : fibers)
            fiber.context = ctx::jump_fcontext(fiber.context, nullptr).fctx;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    for (const BareFiber& fiber : fibers) {
        if (fiber.turns != static_cast<int64_t>(state.iterations())) {
            state.SkipWithError("a bare fiber missed turns");
            break;
        }
    }
    // The fibers are left suspended: their stacks hold nothing to release
    // but themselves.
    for (BareFiber& fiber : fibers)
        stacks.deallocate(fiber.stack);
}

void BM_ProcessSwitch_Peer(benchmark::State& state)
{
    RunBareSwitch(state, kPlainStackRequest);
}

void BM_ProcessSwitchWithLanguage_Peer(benchmark::State& state)
{
    RunBareSwitch(state, kLanguageStackRequest);
}

void NativeLoop(void* argument)
{
    auto* turns = static_cast<int64_t*>(argument);
    for (;;) {
        ++*turns;
        NativeSwitchToMainFiberInline();
    }
}

void BM_NativeFiberSwitch(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<int64_t> turns(count, 0);
    std::vector<NativeFiber*> fibers;
    for (size_t i = 0; i < count; ++i) {
        NativeFiber* fiber = NativeCreateFiber(kNativeFiberMinimumStack, &NativeLoop, &turns[i]);
        if (fiber == nullptr) {
            state.SkipWithError("a fiber could not be created");
            break;
        }
        fibers.push_back(fiber);
    }
    for (auto _ : state) {
        for (NativeFiber* fiber : fibers)
            (void)NativeResumeFiberInline(fiber);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    for (NativeFiber* fiber : fibers)
        NativeDeleteFiber(fiber);
    for (const int64_t made : turns) {
        if (made != static_cast<int64_t>(state.iterations())) {
            state.SkipWithError("a fiber missed turns");
            break;
        }
    }
}

BENCHMARK(BM_ProcessSwitch_Ours)->Arg(2)->Arg(20)->Arg(200);
BENCHMARK(BM_ProcessSwitch_Peer)->Arg(2)->Arg(20)->Arg(200);
BENCHMARK(BM_ProcessSwitchWithLanguage_Ours)->Arg(2)->Arg(20)->Arg(200);
BENCHMARK(BM_ProcessSwitchWithLanguage_Peer)->Arg(2)->Arg(20)->Arg(200);
BENCHMARK(BM_NativeFiberSwitch)->Arg(2)->Arg(200);

} // namespace
