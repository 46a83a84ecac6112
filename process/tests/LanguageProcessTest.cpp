/*
 * Checks that creating a language process gives it a numbered context and, when it has a body, a
 * fiber that runs to its first yield before the creator goes on. Most tests then let RunUntilDone
 * finish the processes and read their contexts, which can still be read after the end. Bodies
 * report through the file-level sTrace and sChainSeen, since they get only one pointer. The last
 * part checks that the processes' call chains stay apart across switches.
 */
#include "process/LanguageProcess.h"

#include "framework/core/HandleHelpers.h"
#include "process/ProcessControl.h"
#include "process/tests/ShellTestSupport.h"
#include "structure/CallChain.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> sTrace;

// The argument enters the trace during the first slice, and the process ends once it is resumed
// after the yield. In between, a test can look at a process that has started and is still alive.
void Body(void* argument)
{
    sTrace.push_back(static_cast<const char*>(argument));
    YieldNow();
    EndCurrentProcess();
}

class LanguageProcessTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        sTrace.clear();
    }
};

TEST_F(LanguageProcessTest, AProcessGetsAContextWithItsNameKindAndNumbers)
{
    const std::string name = Pascal("A rather long process name that is cut");
    const int16_t number = NewLanguageProcess(&Body, 1, 65536, P(name), false, kInternalProcessKind,
        const_cast<char*>("main"));
    ASSERT_EQ(number, 1);
    taskuser* context = GetLanguageContext(number);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->processNumber, 1);
    EXPECT_EQ(context->contextNumber, 1);
    // The name given has 38 characters and the context keeps 30, cutting inside "that". Byte 0 is
    // the length, so both sides of the next comparison start at index 1.
    EXPECT_EQ(context->name[0], 30);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(context->name + 1), 30), name.substr(1, 30));
    EXPECT_FALSE(context->waitingForStart) << "the creator waited until the process ran";
    EXPECT_TRUE(context->alive);
    EXPECT_TRUE(context->menusIdle);
    EXPECT_EQ(context->characterTable[65], 65);
    EXPECT_EQ(GetProcessContext(1), context);
    EXPECT_EQ(GetProcessKind(1), kInternalProcessKind);
    EXPECT_EQ(GetProcessUniqueId(1), context->creationSerial);
    EXPECT_EQ(CurrentLanguageContext(), nullptr) << "the main fiber runs without a context";
    RunUntilDone();
    EXPECT_TRUE(context->ended);
    EXPECT_FALSE(context->alive);
    EXPECT_EQ(sTrace, (std::vector<std::string>{"main"}));
}

TEST_F(LanguageProcessTest, AnEndedContextIsReusedByTheNextProcess)
{
    const std::string name = Pascal("p");
    ASSERT_EQ(NewLanguageProcess(&Body, 1, 0, P(name), false, kInternalProcessKind, const_cast<char*>("a")), 1);
    ASSERT_EQ(NewLanguageProcess(&Body, 1, 0, P(name), false, kInternalProcessKind, const_cast<char*>("b")), 2);
    // The serial is read before the number is taken again: the third creation also gets number 1,
    // and the larger serial tells the new process from the old. The count stays 2 because no slot
    // is added.
    const uint32_t firstSerial = GetLanguageContext(1)->creationSerial;
    DisposeProcessFiber(1);
    EXPECT_TRUE(GetLanguageContext(1)->ended);
    ASSERT_EQ(NewLanguageProcess(&Body, 1, 0, P(name), false, kInternalProcessKind, const_cast<char*>("c")), 1);
    EXPECT_GT(GetLanguageContext(1)->creationSerial, firstSerial);
    EXPECT_EQ(CountLanguageContexts(), 2);
}

TEST_F(LanguageProcessTest, ANegativeTimeSliceDoesNotWaitForTheStart)
{
    static bool sWaitingSeen;
    sWaitingSeen = false;
    // The outer process is a plain fiber, so here NewLanguageProcess is called from inside a
    // process, while the other tests call it from the main fiber.
    ASSERT_EQ(CreateProcessFiber([](void*) {
        const std::string name = Pascal("child");
        const int16_t child = NewLanguageProcess(&Body, -1, 0, P(name), false, kInternalProcessKind,
            const_cast<char*>("child"));
        // Created through the main fiber, which ran its first slice.
        sWaitingSeen = GetLanguageContext(child) != nullptr;
        EndCurrentProcess();
    }, 1, 0, false), 1);
    RunUntilDone();
    EXPECT_TRUE(sWaitingSeen);
    EXPECT_EQ(sTrace, (std::vector<std::string>{"child"}));
}

TEST_F(LanguageProcessTest, AContextWithoutFiberBelongsToTheCurrentProcess)
{
    const std::string name = Pascal("ctx");
    // A null body makes a context but no fiber: the process count stays 0, and the context takes
    // the number of the process running now, 0 on the main fiber. Its own number, 1, still reaches
    // it for a change of kind.
    const int16_t number = NewLanguageProcess(nullptr, 1, 0, P(name), false, kInternalProcessKind);
    ASSERT_EQ(number, 1);
    EXPECT_EQ(GetLanguageContext(number)->processNumber, 0);
    EXPECT_EQ(CountProcesses(), 0);
    SetProcessKind(number, -7);
    EXPECT_EQ(GetLanguageContext(number)->processKind, -7);
}

TEST_F(LanguageProcessTest, BasicCopiesKeepTheNumbersAndTheName)
{
    const std::string name = Pascal("keep");
    ASSERT_EQ(NewLanguageProcess(&Body, 1, 0, P(name), false, kInternalProcessKind, const_cast<char*>("k")), 1);
    RunUntilDone();
    // From here on number 1 has no full context, only the small copy, so a lookup of the ended
    // process must go through GetBasicContext.
    ReplaceContextWithBasic(1);
    EXPECT_EQ(GetLanguageContext(1), nullptr);
    const TaskUserBasic* basic = GetBasicContext(1);
    ASSERT_NE(basic, nullptr);
    EXPECT_TRUE(basic->ended);
    EXPECT_EQ(basic->processNumber, 1);
    EXPECT_EQ(basic->name[0], 4);
    TaskUserBasic* empty = MakeBasicContext(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->ended);
    delete empty;
}

TEST_F(LanguageProcessTest, WithoutAStackResourceTheStackIsHalfAMegabyte)
{
    EXPECT_EQ(GetDefaultStackSize(3), kDefaultProcessStack);
    EXPECT_EQ(kDefaultProcessStack, 524288);
}

} // namespace

TEST_F(LanguageProcessTest, AStackTooLargeForMemoryIsRefusedBeforeAnythingRuns)
{
    const std::string name = Pascal("huge");
    // Cleared first, so that the error read below comes from the refused creation. The result 0
    // means no process, as numbers start at 1.
    LastToolboxError = 0;
    EXPECT_EQ(NewLanguageProcess(&Body, 1, INT32_MAX, P(name), false, kInternalProcessKind,
                  const_cast<char*>("huge")), 0);
    EXPECT_EQ(LastToolboxError, kErrNoMemoryForProcess);
    EXPECT_EQ(CountLanguageContexts(), 0) << "the list shrank again";
    EXPECT_TRUE(sTrace.empty());
    // The next creation takes the slot as if nothing had happened.
    EXPECT_EQ(NewLanguageProcess(&Body, 1, 65536, P(name), false, kInternalProcessKind, const_cast<char*>("ok")), 1);
    RunUntilDone();
    EXPECT_EQ(sTrace, (std::vector<std::string>{"ok"}));
}

namespace {

// What each process saw of its own chain: the count after its pushes, the
// count after the other process ran, and whether the chain is its own.
struct ChainSeen {
    // These starting values differ from what a finished body leaves, so a process that never ran
    // fails the checks.
    int32_t pushed = -1;
    int32_t afterYield = -1;
    bool own = false;
    int32_t eventWord = -1;
    bool titleSet = false;
};
ChainSeen sChainSeen[2];

void ChainBody(void* argument)
{
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    ChainSeen& seen = sChainSeen[index];
    taskuser* context = CurrentLanguageContext();
    AStack* chain = CurrentCallChain();
    seen.own = context != nullptr && chain == context->callChain && chain->Owner() == context;
    // Set before the pushes, because the last entry must carry this word: 40 for index 0, 41 for
    // index 1. Index 0 then pushes one call and index 1 two, so the depth shows whose chain is
    // read.
    context->eventContext = 40 + index;
    for (int i = 0; i <= index; ++i)
        (void)PushProcCall(10 + i, true);   // the chain is read back below
    BindTopCall(&seen);
    seen.pushed = chain->Count();
    AStackEntry top{};
    if (chain->GetFrame(chain->Count() - 1, &top))
        seen.eventWord = top.eventContext;
    chain->SetTitle(kTitleReasonBreakPoint, nullptr);
    seen.titleSet = context->titleSet;
    // The other process can run here. The count is then read through CurrentCallChain again, not
    // the saved pointer, so a switch that brought back the wrong chain would show.
    YieldNow();
    seen.afterYield = CurrentCallChain()->Count();
    UnbindTopCall();
    while (PopCallChainEntry() > 0) {
    }
    EndCurrentProcess();
}

} // namespace

TEST_F(LanguageProcessTest, EachProcessKeepsTheChainOfItsOwnCalls)
{
    // The bodies already push calls while their processes are being created, so the delegate must
    // be in place before the first creation. It is reset at the end of the test.
    SetCallChainDelegate(ProcessCallChain());
    sChainSeen[0] = ChainSeen{};
    sChainSeen[1] = ChainSeen{};
    const std::string name = Pascal("chain");
    ASSERT_EQ(NewLanguageProcess(&ChainBody, 1, 65536, P(name), false, kInternalProcessKind,
                  reinterpret_cast<void*>(intptr_t(0))), 1);
    ASSERT_EQ(NewLanguageProcess(&ChainBody, 1, 65536, P(name), false, kInternalProcessKind,
                  reinterpret_cast<void*>(intptr_t(1))), 2);
    RunUntilDone();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(sChainSeen[i].own) << i;
        EXPECT_EQ(sChainSeen[i].pushed, i + 1) << i;
        EXPECT_EQ(sChainSeen[i].afterYield, i + 1) << "the other process's calls are not on it: " << i;
        EXPECT_EQ(sChainSeen[i].eventWord, 40 + i) << i;
        EXPECT_TRUE(sChainSeen[i].titleSet) << i;
        EXPECT_EQ(GetLanguageContext(int16_t(i + 1))->callChain->Count(), 0) << i;
    }
    // Without a current context there is no chain, and a push does nothing.
    SetCurrentLanguageContext(nullptr);
    EXPECT_EQ(CurrentCallChain(), nullptr);
    EXPECT_EQ(PushProcCall(1, true), -1);

    // A chain put in the current process's place for a while, then its own
    // again; the context deletes its own chain when it goes.
    taskuser* context = GetLanguageContext(1);
    SetCurrentLanguageContext(context);
    // The replacement lives on this function's stack, so the context must have its own chain back
    // before the function returns, or it would keep a pointer to a dead object.
    AStack replacement(context);
    AStack* own = nullptr;
    ASSERT_TRUE(ReplaceCurrentCallChain(&replacement, &own));
    EXPECT_EQ(CurrentCallChain(), &replacement);
    AStack* back = nullptr;
    ASSERT_TRUE(ReplaceCurrentCallChain(own, &back));
    EXPECT_EQ(back, &replacement);
    EXPECT_EQ(context->callChain, own);
    SetCurrentLanguageContext(nullptr);
    ResetCallChainDelegate();
}
