#include "process/ProcessControl.h"

#include "framework/core/HandleHelpers.h"
#include "framework/ui/VKQEvent.h"
#include "framework/ui/VKQEventQueue.h"
#include "process/ProcessEvents.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include <set>
#include <vector>

namespace {

// Never returns, so the process stays in use until it is disposed; the yield hands control back so
// that creating it can finish.
void Idle(void*)
{
    for (;;)
        YieldNow();
}

// A window system of plain records: the window table needs no more.
struct TestWindow {
    // These defaults matter to the class test: with procID 0 and no next kind set, a window
    // registers as kind 1.
    bool visible = false;
    int16_t toolboxKind = 8;
    int16_t procID = 0;
};

ShellWindowSystem TestWindows()
{
    // A window handle here is simply the address of a TestWindow, so the callbacks cast it back
    // and need no context argument.
    ShellWindowSystem system;
    system.isVisible = [](ShellWindow w, void*) { return static_cast<TestWindow*>(w)->visible; };
    system.show = [](ShellWindow w, void*) { static_cast<TestWindow*>(w)->visible = true; };
    system.hide = [](ShellWindow w, void*) { static_cast<TestWindow*>(w)->visible = false; };
    system.toolboxKind = [](ShellWindow w, void*) { return static_cast<TestWindow*>(w)->toolboxKind; };
    system.procID = [](ShellWindow w, void*) { return static_cast<TestWindow*>(w)->procID; };
    return system;
}

class ProcessControlTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        SetShellWindowSystem(TestWindows());
        // The tests rely on the numbers 1, 2 and 3, so set-up stops if creation hands out others.
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(CreateProcessFiber(&Idle, 1, 0, false), i);
    }
    void TearDown() override
    {
        // The base tear-down goes first, so the table is emptied while the window callbacks are
        // still installed.
        SchedulerTest::TearDown();
        SetShellWindowSystem({});
    }

    // The windows outlive the table, which the tear-down empties.
    TestWindow fWindows[4];
};

TEST_F(ProcessControlTest, StateFollowsTheFirstRuleThatApplies)
{
    ProcessRecord& r = *GetProcessRecord(3);
    int32_t io = 1;
    int16_t flag = 1;
    // Rows pile up conditions to show which one wins: the io row also has a flag and a delay of 5,
    // yet answers waiting for io, and adding waitingForEvent turns that into waiting for event.
    // Hidden counts only together with an event wait or modal nesting; alone it leaves the process
    // running.
    struct Case {
        const char* name;
        bool paused, waitingForEvent, hidden, io, flag;
        uint32_t delay;
        int16_t modal;
        int16_t state;
    } cases[] = {
        {"running", false, false, false, false, false, 0, 0, kProcessStateRunning},
        {"delayed", false, false, false, false, false, 5, 0, kProcessStateDelayed},
        {"flag", false, false, false, false, true, 5, 0, kProcessStateWaitingOnFlag},
        {"io", false, false, false, true, true, 5, 0, kProcessStateWaitingForIo},
        {"event", false, true, false, true, true, 5, 0, kProcessStateWaitingForEvent},
        {"hidden event", false, true, true, false, false, 0, 0, kProcessStateHidden},
        {"paused event", true, true, false, false, false, 0, 0, kProcessStatePaused},
        {"hidden modal", false, false, true, false, false, 0, 1, kProcessStateHidden},
        {"hidden", false, false, true, false, false, 0, 0, kProcessStateRunning},
    };
    for (const Case& c : cases) {
        // Each row writes all seven fields, so nothing carries over from the row before.
        r.paused = c.paused;
        r.waitingForEvent = c.waitingForEvent;
        r.hidden = c.hidden;
        r.ioStatus = c.io ? &io : nullptr;
        r.waitFlag = c.flag ? &flag : nullptr;
        r.delayTicks = c.delay;
        r.modalNesting = c.modal;
        EXPECT_EQ(GetProcessState(3), c.state) << c.name;
    }
    // The record must not keep pointers to io and flag, which are locals that end with this test
    // while the process lives on until tear-down.
    r.paused = r.waitingForEvent = r.hidden = false;
    r.ioStatus = nullptr;
    r.waitFlag = nullptr;
    r.delayTicks = 0;
    r.modalNesting = 0;
    // Numbers just outside the range 1 to 3 are answered, not treated as a process.
    EXPECT_EQ(GetProcessState(0), kProcessStateInvalid);
    EXPECT_EQ(GetProcessState(4), kProcessStateInvalid);
}

TEST_F(ProcessControlTest, ResumeWithANegativeNumberKeepsTheDelay)
{
    PauseProcess(3);
    DelayProcess(3, 50);
    // The sign is an option and the magnitude is the process: -3 resumes process 3 but leaves its
    // 50 ticks, while plain 3 below also sets the delay to 0.
    ResumeProcess(-3);
    EXPECT_FALSE(GetProcessRecord(3)->paused);
    EXPECT_EQ(GetProcessRecord(3)->delayTicks, 50u);
    PauseProcess(3);
    ResumeProcess(3);
    EXPECT_FALSE(GetProcessRecord(3)->paused);
    EXPECT_EQ(GetProcessRecord(3)->delayTicks, 0u);
    // Neither number names a process; -32768 is the edge case because its magnitude does not fit
    // in 16 bits. The calls only have to return.
    ResumeProcess(0);
    ResumeProcess(-32768);
}

TEST_F(ProcessControlTest, RecentTimeIsReadWithOrWithoutReset)
{
    ProcessRecord& r = *GetProcessRecord(2);
    r.totalRunTicks = 40;
    r.recentRunTicks = 7;
    // The mode is passed in and out: the call replaces it with the recent ticks, so it has to be
    // set again before the next call.
    int32_t mode = kProcessTimeKeepRecent;
    EXPECT_EQ(GetProcessTime(2, &mode), 40u);
    EXPECT_EQ(mode, 7);
    mode = kProcessTimeKeepRecent;
    (void)GetProcessTime(2, &mode);   // only the mode it leaves is checked
    EXPECT_EQ(mode, 7) << "mode -2 keeps the recent time";
    mode = 0;
    (void)GetProcessTime(2, &mode);   // only the mode it leaves is checked
    EXPECT_EQ(mode, 7);
    // The previous call with mode 0 answered 7 and then cleared the recent time, so this one
    // answers 0.
    mode = 0;
    (void)GetProcessTime(2, &mode);   // only the mode it leaves is checked
    EXPECT_EQ(mode, 0) << "any other mode resets it";
    mode = 5;
    EXPECT_EQ(GetProcessTime(9, &mode), 0u);
    EXPECT_EQ(mode, 5) << "an invalid number leaves the mode untouched";
}

TEST_F(ProcessControlTest, AHiddenProcessKeepsItsWindowsHidden)
{
    TestWindow& shown = fWindows[0];
    TestWindow& kept = fWindows[1];
    TestWindow& later = fWindows[2];
    TestWindow& other = fWindows[3];
    shown.visible = kept.visible = other.visible = true;
    RegisterWindow(0, &shown, 2, false);
    RegisterWindow(0, &kept, 2, false);
    RegisterWindow(0, &other, 3, false);
    // Marks this window to stay hidden, which ShowProcess honours below.
    SetWindowTableValue(&kept, true);

    HideProcess(2);
    EXPECT_EQ(LastToolboxError, 0);
    EXPECT_TRUE(IsProcessHidden(2));
    EXPECT_FALSE(shown.visible);
    EXPECT_FALSE(kept.visible);
    EXPECT_TRUE(other.visible) << "another process's window";

    // A window made while the process is hidden stays invisible, and the
    // process's show calls do not show it.
    later.visible = true;
    RegisterWindow(0, &later, 2, false);
    // Takes back the visibility set above because the owner is hidden; the window still appears
    // once ShowProcess runs.
    NewProcessWindow(&later);
    EXPECT_FALSE(later.visible);
    ShowWindowForProcess(&later);
    EXPECT_FALSE(later.visible);
    ShowWindowForProcess(&other);
    EXPECT_TRUE(other.visible);

    ShowProcess(2);
    EXPECT_FALSE(IsProcessHidden(2));
    EXPECT_TRUE(shown.visible);
    EXPECT_TRUE(later.visible);
    EXPECT_FALSE(kept.visible) << "marked to stay hidden";
}

TEST_F(ProcessControlTest, AProcessShowingADialogCannotBeHidden)
{
    TestWindow& dialog = fWindows[0];
    dialog.visible = true;
    dialog.toolboxKind = kToolboxDialogKind;
    RegisterWindow(0, &dialog, 3, false);
    HideProcess(3);
    // The refusal is reported as an error and changes nothing, whereas hiding process 1 is ignored
    // with error 0.
    EXPECT_EQ(LastToolboxError, kErrProcessShowsDialog);
    EXPECT_FALSE(IsProcessHidden(3));
    EXPECT_TRUE(dialog.visible);
    HideProcess(1);
    EXPECT_EQ(LastToolboxError, 0);
    EXPECT_FALSE(IsProcessHidden(1)) << "the main process cannot be hidden";
}

TEST_F(ProcessControlTest, DisposingAProcessDisposesItsWindows)
{
    TestWindow& mine = fWindows[0];
    TestWindow& theirs = fWindows[1];
    mine.visible = theirs.visible = true;
    RegisterWindow(0, &mine, 2, false);
    RegisterWindow(0, &theirs, 3, false);
    SetActiveProcess(2);
    DisposeProcessFiber(2);
    // Index 0 means the window is not in the table.
    EXPECT_EQ(FindWindowIndex(&mine), 0);
    EXPECT_FALSE(mine.visible);
    EXPECT_NE(FindWindowIndex(&theirs), 0);
    // The disposed process was the active one, so the active number falls back to 0 instead of
    // naming a dead process.
    EXPECT_EQ(GetActiveProcess(), 0);
    EXPECT_EQ(GetWindowProcess(&theirs), 3);
}

TEST_F(ProcessControlTest, ChangingTheDefaultProcessTellsProcessOne)
{
    SetDefaultProcess(2);
    // Counted after the first change, so that whatever it queued does not matter.
    const int32_t queued = GetProcessRecord(1)->eventQueue->GetCount();
    SetDefaultProcess(3);
    EXPECT_EQ(GetDefaultProcess(false), 3);
    // Must hold before going on, since the next line dereferences the queue's tail.
    ASSERT_EQ(GetProcessRecord(1)->eventQueue->GetCount(), queued + 1);
    const TbEventRecord& record = GetProcessRecord(1)->eventQueue->Tail()->Record();
    EXPECT_EQ(record.what, kApplicationEvent);
    EXPECT_EQ(record.message, kDefaultProcessChangedMessage);
    SetDefaultProcess(3);
    EXPECT_EQ(GetProcessRecord(1)->eventQueue->GetCount(), queued + 1) << "no change, no event";
}

TEST_F(ProcessControlTest, WaitFlagsAreSignalledOnlyWhenTheyMatch)
{
    // Static, so the address stored in the process record stays valid after the test body ends.
    static int16_t sFlag;
    static int16_t sOther;
    sFlag = 1;
    GetProcessRecord(2)->waitFlag = &sFlag;
    // The flag's address is compared: a different address returns false and leaves the flag at 1,
    // the matching one clears it to 0.
    EXPECT_FALSE(SignalProcessWaitFlag(2, 0, &sOther));
    EXPECT_EQ(sFlag, 1);
    EXPECT_TRUE(SignalProcessWaitFlag(2, 0, &sFlag));
    EXPECT_EQ(sFlag, 0);
    EXPECT_FALSE(SignalProcessWaitFlag(7, 0, nullptr));
    ClearProcessWaitFlag(2);
    EXPECT_EQ(GetProcessRecord(2)->waitFlag, nullptr);
}

TEST_F(ProcessControlTest, WindowClassesComeFromTheNextKindOrTheDefinition)
{
    const struct {
        int16_t procID;
        int32_t kind;
    } cases[] = {{1, 4}, {5, 4}, {255, 8}, {45 * 16 + 3, 2}, {124 * 16, 2}, {0, 1}, {16, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(WindowClassOfProcID(c.procID), c.kind) << c.procID;
    TestWindow& a = fWindows[0];
    TestWindow& b = fWindows[1];
    // Overrides the class from the procID for one registration: a gets 6, then b falls back to its
    // procID 0 and gets 1.
    SetNextWindowKind(6);
    RegisterWindow(0, &a, 1, false);
    RegisterWindow(0, &b, 1, false);
    EXPECT_EQ(GetWindowKind(&a), 6);
    EXPECT_EQ(GetWindowKind(&b), 1) << "the next kind serves one registration";
    EXPECT_TRUE(IsActivatableWindow(&a));
    EXPECT_EQ(GetWindowProcess(&b), 1);
    EXPECT_EQ(GetWindowProcess(nullptr), 0);
}

} // namespace

namespace {

TEST_F(ProcessControlTest, AWindowIsDrawnInItsOwnersContext)
{
    TestWindow& window = fWindows[0];
    RegisterWindow(0, &window, 2, false);
    // Plants an error in the saved context of process 2, to be seen as LastToolboxError once that
    // context is entered.
    GetProcessRecord(2)->context.words.toolboxError = -43;
    LastToolboxError = 5;
    WindowProcessContextSave save;
    EnterWindowProcessContext(&save, &window);
    EXPECT_EQ(CurrentProcessNumber(), 2);
    EXPECT_EQ(LastToolboxError, -43);
    LastToolboxError = -108;
    // Swaps back: -108 is stored with process 2, and the caller's number 0 and error 5 return from
    // the save record.
    LeaveWindowProcessContext(&save);
    EXPECT_EQ(CurrentProcessNumber(), 0);
    EXPECT_EQ(LastToolboxError, 5);
    EXPECT_EQ(GetProcessRecord(2)->context.words.toolboxError, -108) << "what the drawing left goes to its process";
}

} // namespace
