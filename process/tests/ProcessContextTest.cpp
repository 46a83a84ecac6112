// The per-process globals: what a process sets is back when it resumes,
// whatever the others set meanwhile, and the main fiber keeps its own.
#include "process/ProcessScheduler.h"

#include "framework/core/HandleHelpers.h"
#include "net/RequestChannel.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "process/LanguageProcess.h"
#include "process/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the language's words above the process layer.
int16_t gLanguageWord = 0;
void* gFrameWord = nullptr;

class TestLanguageGlobals final : public ProcessGlobalsDelegate {
public:
    void SaveLanguageGlobals(ProcessContextBlock& block) override
    {
        block.languageError = gLanguageWord;
        block.interpreter.currentFrame = static_cast<MethodFrame*>(gFrameWord);
    }
    void RestoreLanguageGlobals(const ProcessContextBlock& block) override
    {
        gLanguageWord = block.languageError;
        gFrameWord = block.interpreter.currentFrame;
    }
};

// One global the scheduler keeps per process: how to set it from a seed
// (0 to 7) and read the seed back; whether the language's delegate keeps
// it, and whether the main fiber finds its own value after a step (the
// step leaves the main fiber without a language context).
struct GlobalCase {
    const char* name;
    void (*set)(int16_t seed);
    int16_t (*get)();
    bool ofTheLanguage = false;
    bool mainFiberKeeps = true;
};

int gWindows[8];
TbPortRecord gPorts[8];
// Contexts for seeds 0 to 7; seed 4 stands for no context (the list's own
// state). Owned by the fixture.
taskuser* gContexts = nullptr;
// Whether the language's delegate is set in this run.
bool gWithLanguage = true;
// The context list's own state, current while no context is.
ProcessLanguageState* gOwnState = nullptr;

taskuser* ContextOfSeed(int16_t seed)
{
    return seed % 8 == 4 ? nullptr : &gContexts[seed % 8];
}

// The seed of the current context; -1 when the state pointer that goes
// with it is not the context's own.
int16_t SeedOfContext()
{
    taskuser* context = CurrentLanguageContext();
    if (context == nullptr)
        return gCurrentProcessState == gOwnState ? 4 : -1;
    if (gCurrentProcessState != &context->languageState)
        return -1;
    return int16_t(context - gContexts);
}

const std::vector<GlobalCase>& Globals()
{
    static const std::vector<GlobalCase> cases = {
        {"toolbox error", [](int16_t seed) { LastToolboxError = seed; }, [] { return int16_t(LastToolboxError); }},
        {"request error", [](int16_t seed) { SetClientErrors(seed, GetSecondClientError()); },
            [] { return GetClientError(); }},
        {"second request error", [](int16_t seed) { SetClientErrors(GetClientError(), int16_t(seed + 1)); },
            [] { return int16_t(GetSecondClientError() - 1); }},
        {"resource error", [](int16_t seed) { TbSetResError(seed); }, [] { return int16_t(TbResError()); }},
        {"environment window", [](int16_t seed) { SetEnvironmentWindow(&gWindows[seed % 8]); },
            [] { return int16_t(static_cast<int*>(EnvironmentWindow()) - gWindows); }},
        {"current port", [](int16_t seed) { TbSetPort(&gPorts[seed % 8]); },
            [] { return int16_t(TbGetPort() - gPorts); }},
        {"language context and its state", [](int16_t seed) { SetCurrentLanguageContext(ContextOfSeed(seed)); },
            [] { return SeedOfContext(); }, false, false},
        {"language error (the language's delegate)", [](int16_t seed) { gLanguageWord = seed; },
            [] { return gLanguageWord; }, true},
        {"current frame (the language's delegate)", [](int16_t seed) { gFrameWord = &gWindows[seed % 8]; },
            [] { return int16_t(static_cast<int*>(gFrameWord) - gWindows); }, true},
    };
    return cases;
}

struct Worker {
    int16_t seed = 0;
    std::vector<std::string> wrong;
    int rounds = 0;
};

// Sets every global from its seed, yields, and checks after each switch
// that its values are back; three rounds.
void SetYieldCheck(void* argument)
{
    auto* worker = static_cast<Worker*>(argument);
    for (int round = 0; round < 3; ++round) {
        const int16_t seed = int16_t(worker->seed + round);
        for (const GlobalCase& global : Globals())
            global.set(seed);
        YieldNow();
        for (const GlobalCase& global : Globals()) {
            if (global.ofTheLanguage && !gWithLanguage)
                continue;
            if (global.get() != seed)
                worker->wrong.push_back(std::string(global.name) + " in round " + std::to_string(round));
        }
        ++worker->rounds;
    }
}

class ProcessContextTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        SetProcessGlobalsDelegate(fLanguage);
        gContexts = fContexts;
        SetCurrentLanguageContext(nullptr);
        gOwnState = gCurrentProcessState;
        fSavedPort = TbGetPort();
    }
    void TearDown() override
    {
        ResetProcessGlobalsDelegate();
        SchedulerTest::TearDown();
        LastToolboxError = 0;
        SetClientErrors(0, 0);
        TbSetResError(0);
        SetEnvironmentWindow(nullptr);
        SetCurrentLanguageContext(nullptr);
        TbSetPort(fSavedPort);
        gContexts = nullptr;
        gWithLanguage = true;
    }
    TestLanguageGlobals fLanguage;
    taskuser fContexts[8];
    GrafPtr fSavedPort = nullptr;
};

TEST_F(ProcessContextTest, EachProcessFindsItsOwnGlobalsAfterEverySwitch)
{
    // Both ways a process is switched to (the step, which has the switch
    // inlined, and SwitchToProcess), with the language's delegate and
    // without it (the null one, whose calls the switch skips).
    struct Mode {
        const char* name;
        bool withLanguage;
        bool throughStep;
    };
    const Mode modes[] = {
        {"step, with the language", true, true},
        {"step, without the language", false, true},
        {"SwitchToProcess, with the language", true, false},
        {"SwitchToProcess, without the language", false, false},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        gWithLanguage = mode.withLanguage;
        if (mode.withLanguage)
            SetProcessGlobalsDelegate(fLanguage);
        else
            ResetProcessGlobalsDelegate();
        // The main fiber's values stay while the processes run.
        for (const GlobalCase& global : Globals())
            global.set(5);
        Worker a{1, {}, 0};
        Worker b{3, {}, 0};
        ASSERT_EQ(CreateProcessFiber(&SetYieldCheck, 1, 0, false, &a), 1);
        ASSERT_EQ(CreateProcessFiber(&SetYieldCheck, 1, 0, false, &b), 2);
        if (mode.throughStep) {
            RunUntilDone();
        } else {
            for (int round = 0; round < 100 && AnyInUse(); ++round) {
                for (int16_t n = 1; n <= CountProcesses(); ++n) {
                    if (IsProcessInUse(n))
                        // The state it leaves is what the test checks.
                        (void)SwitchToProcess(n);
                }
            }
        }
        EXPECT_FALSE(AnyInUse());
        EXPECT_EQ(a.rounds, 3);
        EXPECT_EQ(b.rounds, 3);
        EXPECT_TRUE(a.wrong.empty()) << a.wrong.front();
        EXPECT_TRUE(b.wrong.empty()) << b.wrong.front();
        for (const GlobalCase& global : Globals()) {
            if (global.mainFiberKeeps && (gWithLanguage || !global.ofTheLanguage))
                EXPECT_EQ(global.get(), 5) << global.name << " on the main fiber";
        }
        // The switch leaves the main fiber without a language context.
        EXPECT_EQ(SeedOfContext(), 4);
    }
}

// A delegate whose save keeps nothing is not asked to save at any switch;
// its restore still notes every switch, both ways a process is switched to.
TEST_F(ProcessContextTest, ADelegateThatSavesNothingIsOnlyRestored)
{
    class RestoreOnly final : public ProcessGlobalsDelegate {
    public:
        void SaveLanguageGlobals(ProcessContextBlock&) override { ++saves; }
        void RestoreLanguageGlobals(const ProcessContextBlock&) override { ++restores; }
        bool SavesLanguageGlobals() const override { return false; }
        int saves = 0;
        int restores = 0;
    };
    for (const bool throughStep : {true, false}) {
        SCOPED_TRACE(throughStep ? "step" : "SwitchToProcess");
        RestoreOnly language;
        SetProcessGlobalsDelegate(language);
        int turns = 0;
        const auto yieldTwice = [](void* argument) {
            auto* count = static_cast<int*>(argument);
            for (int i = 0; i < 2; ++i) {
                ++*count;
                YieldNow();
            }
        };
        ASSERT_EQ(CreateProcessFiber(yieldTwice, 1, 0, false, &turns), 1);
        ASSERT_EQ(CreateProcessFiber(yieldTwice, 1, 0, false, &turns), 2);
        if (throughStep) {
            RunUntilDone();
        } else {
            for (int round = 0; round < 100 && AnyInUse(); ++round) {
                for (int16_t n = 1; n <= CountProcesses(); ++n) {
                    if (IsProcessInUse(n))
                        // The counts are what the test checks.
                        (void)SwitchToProcess(n);
                }
            }
        }
        EXPECT_FALSE(AnyInUse());
        EXPECT_EQ(turns, 4);
        EXPECT_EQ(language.saves, 0);
        // At least one restore for each process's every run (the creating
        // runs included).
        EXPECT_GE(language.restores, 6);
        ResetProcessGlobalsDelegate();
    }
    SetProcessGlobalsDelegate(fLanguage);
}

// A delegate whose restore only moves counters names them: the scheduler
// moves them in line wherever it would restore, both ways a process is
// switched to, so that every run of a process after a switch finds a new
// epoch; the delegate itself is never called, and once it is reset its
// counters stay.
struct NotedCounters {
    uint64_t epoch = 5;
    uint64_t source = 9;
    uint64_t counters[3] = {0, 10, 20};
    // The epochs the processes' runs found, each run's first.
    std::vector<uint64_t> seen;
};

class NotedLanguage final : public ProcessGlobalsDelegate {
public:
    explicit NotedLanguage(NotedCounters& c)
        : fNote{&c.epoch, &c.source, {&c.counters[0], &c.counters[1], &c.counters[2]}}
    {
    }
    void SaveLanguageGlobals(ProcessContextBlock&) override { ++calls; }
    void RestoreLanguageGlobals(const ProcessContextBlock&) override { ++calls; }
    bool SavesLanguageGlobals() const override { return false; }
    const ProcessSwitchNote* SwitchNote() const override { return &fNote; }
    int calls = 0;

private:
    ProcessSwitchNote fNote;
};

void NoteEpochsTwice(void* argument)
{
    auto* counters = static_cast<NotedCounters*>(argument);
    for (int i = 0; i < 2; ++i) {
        counters->seen.push_back(counters->epoch);
        YieldNow();
    }
    counters->seen.push_back(counters->epoch);
}

TEST_F(ProcessContextTest, ADelegateThatNamesItsSwitchNoteHasItsCountersMovedInLine)
{
    for (const bool throughStep : {true, false}) {
        SCOPED_TRACE(throughStep ? "step" : "SwitchToProcess");
        NotedCounters counters;
        NotedLanguage language(counters);
        SetProcessGlobalsDelegate(language);
        ASSERT_EQ(CreateProcessFiber(NoteEpochsTwice, 1, 0, false, &counters), 1);
        ASSERT_EQ(CreateProcessFiber(NoteEpochsTwice, 1, 0, false, &counters), 2);
        if (throughStep) {
            RunUntilDone();
        } else {
            for (int round = 0; round < 100 && AnyInUse(); ++round) {
                for (int16_t n = 1; n <= CountProcesses(); ++n) {
                    if (IsProcessInUse(n))
                        // The counters are what the test checks.
                        (void)SwitchToProcess(n);
                }
            }
        }
        EXPECT_FALSE(AnyInUse());
        EXPECT_EQ(language.calls, 0);
        // Six runs, each after a switch into its process: six epochs, each
        // new.
        ASSERT_EQ(counters.seen.size(), 6u);
        for (size_t i = 0; i < counters.seen.size(); ++i) {
            EXPECT_GT(counters.seen[i], 9u) << "run " << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_NE(counters.seen[i], counters.seen[j]) << "runs " << j << " and " << i;
        }
        // Every note moved all of them by one, the epoch handed out.
        const uint64_t notes = counters.counters[0];
        EXPECT_GE(notes, 6u);
        EXPECT_EQ(counters.source, 9 + notes);
        EXPECT_EQ(counters.epoch, counters.source);
        EXPECT_EQ(counters.counters[1], 10 + notes);
        EXPECT_EQ(counters.counters[2], 20 + notes);
        // The main fiber's side is noted after the last run.
        EXPECT_GT(counters.epoch, counters.seen.back());

        ResetProcessGlobalsDelegate();
        const NotedCounters before = counters;
        ASSERT_EQ(CreateProcessFiber(NoteEpochsTwice, 1, 0, false, &counters), 1);
        RunUntilDone();
        EXPECT_EQ(counters.epoch, before.epoch);
        EXPECT_EQ(counters.source, before.source);
        EXPECT_EQ(counters.counters[0], notes);
    }
    SetProcessGlobalsDelegate(fLanguage);
}

TEST_F(ProcessContextTest, ANewProcessStartsWithoutTheInterpreterWordsOfItsCreator)
{
    gLanguageWord = 7;
    gFrameWord = &gWindows[2];
    struct Seen {
        int16_t language = -1;
        void* frame = &gWindows[0];
    } seen;
    ASSERT_EQ(CreateProcessFiber([](void* argument) {
        auto* s = static_cast<Seen*>(argument);
        s->language = gLanguageWord;
        s->frame = gFrameWord;
    }, 1, 0, false, &seen), 1);
    RunUntilDone();
    EXPECT_EQ(seen.language, 0);
    EXPECT_EQ(seen.frame, nullptr);
    EXPECT_EQ(gLanguageWord, 7);
    EXPECT_EQ(gFrameWord, &gWindows[2]);
    gLanguageWord = 0;
    gFrameWord = nullptr;
}

// The language's words live in each process's context, which the switch
// makes current: without any delegate copying them, each process finds its
// own after every switch, a new process starts with none, and the main
// fiber keeps its own.
struct ContextWords {
    int16_t seed = 0;
    int16_t errorAtStart = -1;
    bool frameAtStart = true;
    int rounds = 0;
    std::vector<std::string> wrong;
};

MethodFrame* FrameOfSeed(int16_t seed)
{
    return static_cast<MethodFrame*>(static_cast<void*>(&gWindows[seed % 8]));
}

void SetYieldCheckContext(void* argument)
{
    auto* words = static_cast<ContextWords*>(argument);
    words->errorAtStart = CurrentProcessContext().languageError;
    words->frameAtStart = CurrentProcessContext().interpreter.currentFrame != nullptr;
    for (int round = 0; round < 3; ++round) {
        const auto seed = int16_t(words->seed + round);
        CurrentProcessContext().languageError = seed;
        CurrentProcessContext().interpreter.currentFrame = FrameOfSeed(seed);
        YieldNow();
        if (CurrentProcessContext().languageError != seed)
            words->wrong.push_back("language error in round " + std::to_string(round));
        if (CurrentProcessContext().interpreter.currentFrame != FrameOfSeed(seed))
            words->wrong.push_back("method frame in round " + std::to_string(round));
        ++words->rounds;
    }
}

TEST_F(ProcessContextTest, TheLanguageWordsOfEachProcessAreItsContextsOwn)
{
    ResetProcessGlobalsDelegate();
    ProcessContext& mainFiber = CurrentProcessContext();
    mainFiber.languageError = 5;
    mainFiber.interpreter.currentFrame = FrameOfSeed(5);
    ContextWords a;
    a.seed = 1;
    ContextWords b;
    b.seed = 3;
    ASSERT_EQ(CreateProcessFiber(&SetYieldCheckContext, 1, 0, false, &a), 1);
    ASSERT_EQ(CreateProcessFiber(&SetYieldCheckContext, 1, 0, false, &b), 2);
    RunUntilDone();
    EXPECT_FALSE(AnyInUse());
    for (const ContextWords* words : {&a, &b}) {
        EXPECT_EQ(words->rounds, 3);
        EXPECT_TRUE(words->wrong.empty()) << words->wrong.front();
        EXPECT_EQ(words->errorAtStart, 0) << "a new process starts without an error";
        EXPECT_FALSE(words->frameAtStart) << "a new process starts without a frame";
    }
    EXPECT_EQ(&CurrentProcessContext(), &mainFiber);
    EXPECT_EQ(mainFiber.languageError, 5);
    EXPECT_EQ(mainFiber.interpreter.currentFrame, FrameOfSeed(5));
    mainFiber.languageError = 0;
    mainFiber.interpreter.currentFrame = nullptr;
}

// A main-fiber call runs on the main fiber with its process's globals
// current; a step nested in it switches to the other processes and gives
// the call back its process's globals, and the main fiber finds its own
// once the outer switch ends.
struct NestedStep {
    int16_t inCall = -1;       // the toolbox error the call sees after its nested step
    int16_t afterCall = -1;    // the one its process sees after the call
    int16_t languageInCall = -1;      // the language's word, the same way
    int16_t languageAfterCall = -1;
    int16_t otherRounds = 0;
};
NestedStep* gNested = nullptr;

int32_t StepOnTheMainFiber(int32_t, const int32_t*)
{
    RunSchedulerStep(/*pollEvents=*/false);
    gNested->inCall = LastToolboxError;
    gNested->languageInCall = gLanguageWord;
    return 0;
}

TEST_F(ProcessContextTest, AStepNestedInAMainFiberCallGivesEveryoneTheirOwnGlobalsBack)
{
    NestedStep nested;
    gNested = &nested;
    LastToolboxError = 5;
    gLanguageWord = 5;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        LastToolboxError = 7;
        gLanguageWord = 7;
        YieldNow();
        const int32_t words[9] = {};
        (void)RunOnMainFiber(&StepOnTheMainFiber, nullptr, words);   // its result is not the point
        gNested->afterCall = LastToolboxError;
        gNested->languageAfterCall = gLanguageWord;
    }, 1, 0, false), 1);
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            LastToolboxError = 9;
            gLanguageWord = 9;
            ++gNested->otherRounds;
            YieldNow();
        }
    }, 1, 0, false), 2);
    RunSchedulerStep(/*pollEvents=*/false);   // both yield once
    RunSchedulerStep(/*pollEvents=*/false);   // the first one's call runs a step of its own
    EXPECT_GE(nested.otherRounds, 3) << "the nested step ran the other process";
    EXPECT_EQ(nested.inCall, 7);
    EXPECT_EQ(nested.afterCall, 7);
    EXPECT_EQ(nested.languageInCall, 7);
    EXPECT_EQ(nested.languageAfterCall, 7);
    EXPECT_EQ(LastToolboxError, 5) << "the main fiber's own";
    EXPECT_EQ(gLanguageWord, 5) << "the main fiber's own";
    gLanguageWord = 0;
    DisposeOtherProcessFiber(2);
    gNested = nullptr;
}

} // namespace
