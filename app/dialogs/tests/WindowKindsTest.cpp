// Window kinds in the scheduler: floating windows grouped by a main kind
// follow the front main window after the group delay (a quick switch back
// shows nothing new; a window of no kind in front hides them all; retagged
// groups leave and come back), the window walks skip what they say, events
// reach a kind's handler only inside the window's own process, and a
// direct activation of the running process's window goes to its kind at
// once through the scheduler's window-layer delegate.
#include "app/dialogs/WindowKinds.h"

#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/ToolViewDrawing.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "process/WindowLayerDelegate.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace window_kinds_test {

uint32_t Code(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8)
        | uint32_t(uint8_t(text[3]));
}

// What the 'PIC#' kind's handler saw: (process, action, event kind).
struct Call {
    int16_t process;
    int16_t action;
    int16_t what;
};
std::vector<Call> sCalls;

int16_t RecordingHandler(WindowPtr, intptr_t, int16_t action, void* first, void*)
{
    const auto* event = static_cast<const TbEventRecord*>(first);
    sCalls.push_back(Call{CurrentProcessNumber(), action, event != nullptr ? event->what : int16_t(-1)});
    return 1;
}

// A process that only waits, so that its number owns windows.
void Waits(void*)
{
    for (;;)
        YieldNow();
}

class WindowKindsTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        SetShellWindowSystem(ToolboxWindowSystem());
        InitWindowKindTable();
        ASSERT_TRUE(SetWindowKindHandler(Code("PIC#"), &RecordingHandler, false));
        sCalls.clear();
    }
    void TearDown() override
    {
        (void)SetWindowKindHandler(Code("PIC#"), nullptr, false);
        TbDisposeAllWindows();
        SetShellWindowSystem({});
        SetApplicationInBackground(false);
        SchedulerTest::TearDown();
    }

    // A visible window of the class for the process, with a kind code (and
    // group code) when given.
    static WindowPtr Window(int32_t windowClass, int16_t process, const char* kind = nullptr,
        const char* group = nullptr)
    {
        WindowPtr window = TbNewWindow(nullptr, Rect{40, 40, 140, 240}, reinterpret_cast<const unsigned char*>("\x01W"),
            /*visible=*/true, 0, TbInFront(), false, 0);
        RegisterWindow(windowClass, window, process, false);
        if (kind != nullptr)
            EXPECT_TRUE(SetWindowKindCodeWithValue(window, Code(kind), group != nullptr ? Code(group) : 0));
        return window;
    }

    // Runs the group step as the scheduler's poll does, without and then
    // after the delay.
    static void Settle()
    {
        UpdateGroupedWindows(/*forget=*/false);
        gTestTicks += kGroupDelayTicks;
        UpdateGroupedWindows(/*forget=*/false);
    }
};

TEST_F(WindowKindsTest, FloatingWindowsFollowTheFrontMainWindowsKindAfterTheDelay)
{
    WindowPtr formTools = Window(kWindowClassFloating, 1, "PIC#", "FORM");
    WindowPtr structureTools = Window(kWindowClassFloating, 1, "TBKQ", "STRU");
    WindowPtr structure = Window(kWindowClassDocument, 1, "STRU");
    WindowPtr form = Window(kWindowClassDocument, 1, "FORM");
    UpdateGroupedWindows(/*forget=*/true);
    gTestTicks += kGroupDelayTicks - 1;
    UpdateGroupedWindows(/*forget=*/false);
    EXPECT_TRUE(TbIsWindowVisible(structureTools)) << "nothing changes before the delay";
    gTestTicks += 1;
    UpdateGroupedWindows(/*forget=*/false);
    EXPECT_TRUE(TbIsWindowVisible(formTools));
    EXPECT_FALSE(TbIsWindowVisible(structureTools));
    EXPECT_TRUE(IsWindowHiddenByGroup(structureTools));

    // A quick switch to the structure and back shows nothing new.
    TbSelectWindow(structure);
    UpdateGroupedWindows(/*forget=*/false);
    gTestTicks += 3;
    TbSelectWindow(form);
    Settle();
    EXPECT_FALSE(TbIsWindowVisible(structureTools));
    EXPECT_TRUE(TbIsWindowVisible(formTools));

    TbSelectWindow(structure);
    Settle();
    EXPECT_TRUE(TbIsWindowVisible(structureTools));
    EXPECT_FALSE(IsWindowHiddenByGroup(structureTools));
    EXPECT_FALSE(TbIsWindowVisible(formTools));

    // Retagged, the structure's tools leave their group; restored, they
    // follow it again.
    RetagWindowGroup(Code("STRU"), Code("user"), false);
    EXPECT_EQ(GetWindowGroupCode(structureTools), Code("user"));
    Settle();
    EXPECT_FALSE(TbIsWindowVisible(structureTools));
    RetagWindowGroup(Code("STRU"), Code("user"), true);
    Settle();
    EXPECT_TRUE(TbIsWindowVisible(structureTools));

    // A main window without a kind in front, or the program in the
    // background, hides every grouped window.
    WindowPtr plain = Window(kWindowClassDocument, 1);
    Settle();
    EXPECT_FALSE(TbIsWindowVisible(structureTools));
    EXPECT_FALSE(TbIsWindowVisible(formTools));
    TbDisposeWindow(plain);
    SetApplicationInBackground(true);
    TbSelectWindow(form);
    Settle();
    EXPECT_FALSE(TbIsWindowVisible(formTools));
    SetApplicationInBackground(false);
    Settle();
    EXPECT_TRUE(TbIsWindowVisible(formTools));
}

TEST_F(WindowKindsTest, WalksSkipFloatingWindowsOtherProcessesAndTheNeverActiveClass)
{
    ASSERT_EQ(CreateProcessFiber(&Waits, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&Waits, 1, 0, true), 2);
    WindowPtr own = Window(kWindowClassDocument, 0);
    WindowPtr other = Window(kWindowClassDocument, 2);
    WindowPtr otherFloating = Window(kWindowClassFloating, 2);
    TbSetWindowKind(otherFloating, 14);
    WindowPtr neverActive = Window(kWindowClassNeverActive, 0);
    ASSERT_EQ(TbFrontWindow(), neverActive);
    ASSERT_EQ(CurrentProcessNumber(), 0);
    EXPECT_EQ(FirstVisibleOwnWindow(), neverActive);
    TbHideWindow(neverActive);
    EXPECT_EQ(FirstVisibleOwnWindow(), own) << "floating and other processes' windows are skipped";
    EXPECT_EQ(FrontDocumentWindow(), other);
    TbShowWindow(neverActive);
    EXPECT_EQ(FrontVisibleWindowNotKind3(), otherFloating);
    TbHideWindow(own);
    TbHideWindow(neverActive);
    EXPECT_EQ(FirstVisibleOwnWindow(), nullptr);
}

void ActivatesDirectly(void*)
{
    WindowPtr window = TbNewWindow(nullptr, Rect{40, 40, 140, 240}, reinterpret_cast<const unsigned char*>("\x01W"),
        true, 0, TbInFront(), false, 0);
    RegisterWindow(kWindowClassDocument, window, CurrentProcessNumber(), false);
    (void)SetWindowKindCode(window, Code("PIC#"));
    (void)ActivateProcessWindow(window, /*direct=*/true, /*skipCheck=*/true);
    TbEventRecord key{};
    key.what = kTbKeyDownEvent;
    (void)DispatchEventToWindowKind(window, key);
    EndCurrentProcess();
}

TEST_F(WindowKindsTest, AKindTakesItsWindowsEventsAndDirectActivationsInTheOwnersProcess)
{
    class Layer final : public WindowLayerDelegate {
    public:
        void NoteFrontWindowEvent(bool) override {}
        bool ActivateWindowLayer(ShellWindow window, const TbEventRecord& event) override
        {
            return WindowKindActivateCallback(&event, static_cast<WindowPtr>(window));
        }
    } layer;
    SetWindowLayerDelegate(layer);
    ASSERT_EQ(CreateProcessFiber(&Waits, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&ActivatesDirectly, 1, 0, true), 2);
    for (int steps = 0; steps < 100 && IsProcessInUse(2); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    ResetWindowLayerDelegate();
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].process, 2);
    EXPECT_EQ(sCalls[0].action, kWindowKindEvent);
    EXPECT_EQ(sCalls[0].what, kProcessActivationEvent) << "the activation comes at once, not queued";
    EXPECT_EQ(sCalls[1].what, kTbKeyDownEvent);

    // From another process, the window's kind is not called.
    WindowPtr window = Window(kWindowClassDocument, 1, "PIC#");
    TbEventRecord key{};
    key.what = kTbKeyDownEvent;
    EXPECT_FALSE(DispatchEventToWindowKind(window, key));
    EXPECT_EQ(sCalls.size(), 2u);
    EXPECT_FALSE(WindowKindActivateCallback(nullptr, Window(kWindowClassDocument, 0))) << "a window without a kind";
}

// A file dialog runs over the first visible window of its process: when
// it closes, that window is in front again, though another process's
// window lay between.
struct ParentRun {
    WindowPtr parent = nullptr;
    WindowPtr frontAfter = nullptr;
    std::string chosen = "<none>";
};
ParentRun* sParent = nullptr;

void ChoosesAFolder(void*)
{
    sParent->parent = TbNewWindow(nullptr, Rect{40, 40, 140, 240}, reinterpret_cast<const unsigned char*>("\x01P"),
        true, 0, TbInFront(), false, 0);
    RegisterWindow(kWindowClassDocument, sParent->parent, CurrentProcessNumber(), false);
    YieldNow();   // the other process puts its window in front
    sParent->chosen = RunSelectFolderDialog("Folder");
    sParent->frontAfter = TbFrontWindow();
    EndCurrentProcess();
}

void CancelsTheDialog(void*)
{
    WindowPtr window = TbNewWindow(nullptr, Rect{60, 60, 160, 260}, reinterpret_cast<const unsigned char*>("\x01O"),
        true, 0, TbInFront(), false, 0);
    RegisterWindow(kWindowClassDocument, window, CurrentProcessNumber(), false);
    while (DialogRecordOfWindow(TbFrontWindow()) == nullptr)
        YieldNow();
    TbEventRecord escape{};
    escape.what = kTbKeyDownEvent;
    escape.message = 27;
    (void)QueueProcessEvent(escape, 1);
    for (;;)
        YieldNow();
}

TEST_F(WindowKindsTest, AFileDialogGivesTheFrontBackToItsParent)
{
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    // The font library loads its configuration on the first font, too deep
    // for a process's stack: the main stack loads it.
    (void)ToolMeasureFont(ToolDefaultFont(), ToolDefaultSize(), 0);
    ParentRun run;
    sParent = &run;
    ASSERT_EQ(CreateProcessFiber(&ChoosesAFolder, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&CancelsTheDialog, 1, 0, true), 2);
    for (int steps = 0; steps < 2000 && IsProcessInUse(1); ++steps) {
        ++gTestTicks;
        RunSchedulerStep(/*pollEvents=*/false);
    }
    sParent = nullptr;
    TbCloseResFile(resources);
    EXPECT_FALSE(IsProcessInUse(1)) << "the dialog never ended";
    EXPECT_EQ(run.chosen, "");
    ASSERT_NE(run.parent, nullptr);
    EXPECT_EQ(run.frontAfter, run.parent);
}

} // namespace window_kinds_test
