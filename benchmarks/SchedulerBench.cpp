// A process switch through the scheduler against a bare fcontext switch.
//   BM_ProcessSwitch_Ours/<n>: one scheduler step over n processes that each
//     yield at once (YieldNow): n round trips main fiber -> process -> main
//     fiber, with the readiness test, the process's globals made current and
//     put back, the clock read and the run time charged, and the rest of the
//     bookkeeping of every switch.
//   BM_ProcessSwitch_Peer/<n>: n bare round trips into n fcontexts with
//     stacks of their own (Boost.Context, the layer our fibers stand on).
#include "app/process/ProcessScheduler.h"

#include <benchmark/benchmark.h>
#include <boost/context/detail/fcontext.hpp>

#include <vector>

namespace {

namespace ctx = boost::context::detail;

void YieldForever(void*)
{
    for (;;)
        YieldNow();
}

void BM_ProcessSwitch_Ours(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    InitProcessScheduler();
    for (int32_t i = 0; i < count; ++i) {
        if (CreateProcessFiber(&YieldForever, 1000, 0, false) == 0) {
            state.SkipWithError("a process could not be created");
            DisposeSchedulerTables();
            return;
        }
    }
    for (auto _ : state)
        RunSchedulerStep(/*pollEvents=*/false);
    state.SetItemsProcessed(state.iterations() * count);
    DisposeSchedulerTables();
}

struct BareFiber {
    ctx::fcontext_t context = nullptr;
    std::vector<char> stack;
};

void BareLoop(ctx::transfer_t transfer)
{
    for (;;)
        transfer = ctx::jump_fcontext(transfer.fctx, nullptr);
}

void BM_ProcessSwitch_Peer(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<BareFiber> fibers(count);
    for (BareFiber& fiber : fibers) {
        fiber.stack.resize(64 * 1024);
        fiber.context = ctx::make_fcontext(fiber.stack.data() + fiber.stack.size(), fiber.stack.size(), &BareLoop);
    }
    for (auto _ : state) {
        for (BareFiber& fiber : fibers)
            fiber.context = ctx::jump_fcontext(fiber.context, nullptr).fctx;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    // The fibers are left suspended: their stacks hold nothing to release.
}

BENCHMARK(BM_ProcessSwitch_Ours)->Arg(2)->Arg(20)->Arg(200);
BENCHMARK(BM_ProcessSwitch_Peer)->Arg(2)->Arg(20)->Arg(200);

} // namespace
