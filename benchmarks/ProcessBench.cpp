// A process switch through the language's commands against the scheduler's
// bare switch, the same number of round trips in one run.
//   BM_SemaphorePingPong_Ours: two language processes hand a local semaphore
//     ("$ball") to each other 100,000 times, each hand-over by the methods'
//     own "Release semaphore" and "Test and set semaphore" statements run by
//     the interpreter: every round trip is two process switches through the
//     scheduler, with the semaphore's ownership passed to the waiter and the
//     waiter woken by its flag.
//   BM_SemaphorePingPong_Peer: two scheduler processes that only yield to
//     each other, 100,000 round trips of the same two switches.
// The peer is our own scheduler, so the two are figures side by side, not a
// ratio. The language's wiring into the process layer is kqclient's own
// (the scheduler's hooks, the language's words moved at every switch, the
// process's call chain). Without the scheduler's hooks the interpreter's
// time-slice check before each line reaches no scheduler, and the
// server's waiting loop, which runs first, never lets the receiver run (the
// run hung there).
// After the timed run each side's count of round trips is compared with
// 100,000; a difference fails the benchmark. The time per round trip is the
// benchmark's time divided by 100,000 (items processed).
#include <benchmark/benchmark.h>

#include "app/kqclient/CallChainWiring.h"
#include "app/kqclient/ProcessGlobalsWiring.h"
#include "framework/core/StringLists.h"
#include "framework/util/ValueCell.h"
#include "language/commands/LanguageCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "process/LanguageProcess.h"
#include "process/LocalSemaphores.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSchedulerHooks.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRoundTrips = 100000;

// The command names and their syntax from the program's resource file.
void StartCommands()
{
    static const bool started = [] {
        (void)TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);   // the templates fall back to the program's own file
        ForgetStringListCache();
        ForgetLanguageGlobals();
        ForgetCommandNameIndex();
        LanguageRuntimeStartup();
        StartLanguageCommands();
        return true;
    }();
    (void)started;
}

// A method's lines, tokenized once.
class PingPongMethod {
public:
    explicit PingPongMethod(const std::vector<std::string>& lines)
    {
        fCode.Reset(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            fLines.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = fLines.back().Get();
            std::memcpy(*fCode.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        fCount = int16_t(-int32_t(lines.size()));
    }
    void Run() const
    {
        LastLanguageError = 0;
        RunMethodOrFormula(fCode.Get(), fCount, 0, nullptr, 1);
    }

private:
    std::vector<OwnedHandle> fLines;
    OwnedHandle fCode;
    int16_t fCount = 0;
};

struct Player {
    const PingPongMethod* method = nullptr;
    int32_t* finished = nullptr;
    int32_t* rounds = nullptr;
};

void RunPlayer(void* argument)
{
    auto* player = static_cast<Player*>(argument);
    player->method->Run();
    // The method's count of its round trips, read in its own process.
    unsigned char name[] = "\x07vRounds";
    ValueCell cell;
    if (GetVarRefValue(kProcessVariable, name, &cell, 0))
        *player->rounds += CellType(&cell) == kCellReal ? int32_t(CellReal(&cell, kCellValueOffset))
                                                        : CellLong(&cell, kCellValueOffset);
    ++*player->finished;
}

void BM_SemaphorePingPong_Ours(benchmark::State& state)
{
    StartCommands();
    const std::string trips = std::to_string(kRoundTrips);
    // The server holds the ball first and waits until the receiver waits
    // for it; then each hands it over and waits to get it back.
    const PingPongMethod server({
        "vRounds:=0",
        "$held:=Test and set semaphore(\"$ball\")",
        "While(\xD7vWaiting=0)",
        "End while",
        "For($i;1;" + trips + ")",
        "Release semaphore(\"$ball\")",
        "$held:=Test and set semaphore(\"$ball\";1000000)",
        "vRounds:=vRounds+1",
        "End for",
        "Release semaphore(\"$ball\")",
    });
    const PingPongMethod receiver({
        "vRounds:=0",
        "\xD7vWaiting:=1",
        "For($i;1;" + trips + ")",
        "$held:=Test and set semaphore(\"$ball\";1000000)",
        "Release semaphore(\"$ball\")",
        "End for",
    });
    int32_t rounds = 0;
    RegisterSchedulerHooks();
    RegisterLanguageProcessGlobals();
    RegisterCallChainHooks();
    for (auto _ : state) {
        InitProcessScheduler();
        CreateLocalSemaphoreList();
        int32_t finished = 0;
        rounds = 0;
        const PingPongMethod reset({"\xD7vWaiting:=0"});
        reset.Run();
        Player first {&server, &finished, &rounds};
        Player second {&receiver, &finished, &rounds};
        const unsigned char serverName[] = "\x06Server";
        const unsigned char receiverName[] = "\x08Receiver";
        if (NewLanguageProcess(&RunPlayer, -1, 0x80000, serverName, false, kInternalProcessKind, &first) == 0
            || NewLanguageProcess(&RunPlayer, -1, 0x80000, receiverName, false, kInternalProcessKind, &second)
                == 0) {
            state.SkipWithError("a process could not be created");
            break;
        }
        while (finished < 2)
            RunSchedulerStep(/*pollEvents=*/false);
        DisposeLocalSemaphoreList();
        DisposeLanguageContexts();
        DisposeSchedulerTables();
    }
    UnregisterCallChainHooks();
    UnregisterLanguageProcessGlobals();
    UnregisterSchedulerHooks();
    if (rounds != kRoundTrips)
        state.SkipWithError(("the methods counted " + std::to_string(rounds) + " round trips").c_str());
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}

int32_t sPeerTurns[2];

void YieldTurns(void* argument)
{
    auto* turns = static_cast<int32_t*>(argument);
    for (int32_t i = 0; i < kRoundTrips; ++i) {
        ++*turns;
        YieldNow();
    }
}

void BM_SemaphorePingPong_Peer(benchmark::State& state)
{
    for (auto _ : state) {
        InitProcessScheduler();
        sPeerTurns[0] = sPeerTurns[1] = 0;
        if (CreateProcessFiber(&YieldTurns, 1000, 0x80000, false, &sPeerTurns[0]) == 0
            || CreateProcessFiber(&YieldTurns, 1000, 0x80000, false, &sPeerTurns[1]) == 0) {
            state.SkipWithError("a process could not be created");
            break;
        }
        // Each step resumes both once: one round trip through each.
        for (int32_t i = 0; i <= kRoundTrips; ++i)
            RunSchedulerStep(/*pollEvents=*/false);
        DisposeSchedulerTables();
    }
    if (sPeerTurns[0] != kRoundTrips || sPeerTurns[1] != kRoundTrips)
        state.SkipWithError("the processes did not take every turn");
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}

BENCHMARK(BM_SemaphorePingPong_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SemaphorePingPong_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
