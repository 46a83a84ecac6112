// Plug-in areas of the program's own dialogs, over the dialog layer through
// a host entry point that hands every negative selector to the layer's host
// calls (as the program's does): a dialog of the framework's dialog class
// binds its form's area "vCheckList" (form "ToolbarsUser"); the area's view,
// made by the dialog when the area is initialised, hears the layer's
// events (a press in the area, the wheel over it, keys while it takes
// them, idle time, drawing), passes its own messages to the dialog and is deleted with the
// area's end; a key it leaves alone goes on to the dialog (Escape
// cancels). The binding by name, the area data and the area search as a
// table.
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogPlugInAreas.h"
#include "app/dialogs/DialogVariables.h"

#include "app/process/ProcessEvents.h"
#include "app/process/ProcessScheduler.h"
#include "app/process/WindowTable.h"
#include "app/process/tests/ShellTestSupport.h"

#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "forms/runtime/VFormObject.h"
#include "framework/controls/VPlugIn.h"
#include "framework/core/HostParamBlock.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VDialKQ.h"
#include "framework/ui/VKeySwitch.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dialogplugins_test {

int32_t LayerEntry(int16_t selector, HostParamBlock* block)
{
    block->error = 0;
    const auto absolute = int16_t(selector < 0 ? -selector : selector);
    if (!ServeDialogHostCall(absolute, *block))
        block->error = kHostErrUnknownSelector;
    return 0;
}

constexpr int32_t kSpaceSeenMessage = 1000;

struct Seen {
    std::vector<std::string> events;
    std::vector<std::string> frame;
    std::vector<int32_t> messages;
    Rect bounds{};
    int32_t plugInsDuringRun = 0;
    int32_t plugInsAfter = -1;
    bool deleted = false;
    bool accepted = true;
    bool finished = false;
    WindowPtr window = nullptr;
    int32_t steps = 0;
};
Seen* sSeen = nullptr;

// The frame inside the area: it takes Space (and tells the view's dialog
// through its view), leaves every other key, and notes its presses.
class Inner : public VFrame {
public:
    Inner(VView* parent, const VRect& bounds) : VFrame(parent, &bounds) {}
    int16_t DoKey(const VKeySwitch& key) override
    {
        sSeen->frame.push_back("key " + std::to_string(key.GetChar()));
        if (key.GetChar() != ' ')
            return kKeyNotHandled;
        (void)GetParent()->SendMessage(this, kSpaceSeenMessage, 0);   // the dialog's answer is not needed
        return 0;
    }
    bool OnMouseDown(VClic& click) override
    {
        sSeen->frame.push_back("press " + std::to_string(click.X()) + "," + std::to_string(click.Y()));
        return true;
    }
    bool OnMouseWheel(VClic& click) override
    {
        sSeen->frame.push_back("wheel " + std::to_string(click.GetWheelDelta()));
        return true;
    }
};

class LoggingPlugIn : public VPlugIn {
public:
    LoggingPlugIn(VDialKQ* dialog, const VString& name, const PlugInAreaParams& params)
        : VPlugIn(dialog, name, &params)
    {
        fInner = new Inner(this, VRect(0, 0, params.bounds.right - params.bounds.left,
                                     params.bounds.bottom - params.bounds.top));
    }
    ~LoggingPlugIn() override { sSeen->deleted = true; }
    void HandleAreaEvent(AreaEventRecord& event, const Rect& area) override
    {
        const int16_t what = event.what;
        const int32_t message = event.message;
        VPlugIn::HandleAreaEvent(event, area);
        // Idle time and drawing come often: each is noted once.
        const std::string entry = std::to_string(what) + (what == 17 ? "/" + std::to_string(message) : "");
        if ((what == 0 || what == 6) && !sSeen->events.empty() && sSeen->events.back() == entry)
            return;
        sSeen->events.push_back(entry);
    }

protected:
    void OnAreaInit(int32_t, int32_t) override
    {
        fInner->SetActive(true);
        fInner->MakeDefault();
        (void)fInner->TakeFocus();   // taken when the area gets the keys
    }

private:
    Inner* fInner = nullptr;
};

class AreaDialog : public VDialKQ {
public:
    AreaDialog() : VDialKQ(nullptr, "ToolbarsUser") {}
    bool HandlePlugInMessage(VFrame*, int32_t code, intptr_t) override
    {
        sSeen->messages.push_back(code);
        return true;
    }

protected:
    bool PrepareOpen() override
    {
        BindPlugInArea("vCheckList");
        return true;
    }
    DialogPlugInView* CreatePlugIn(const std::string& areaName, const PlugInAreaParams& params) override
    {
        sSeen->bounds = params.bounds;
        VStr<31> name;
        name.FromCString(areaName.c_str(), kSourceAnsi);
        return new LoggingPlugIn(this, name, params);
    }
    bool InitDialog() override
    {
        sSeen->window = GetWindow();
        sSeen->plugInsDuringRun = CountPlugIns();
        return true;
    }
};

TbEventRecord Key(uint8_t c)
{
    TbEventRecord event{};
    event.what = kTbKeyDownEvent;
    event.message = c;
    event.modifiers = kTbButtonUpModifier;
    return event;
}

TbEventRecord Press(const Rect& content, int16_t h, int16_t v, int16_t what = kTbMouseDownEvent, uint32_t message = 0)
{
    TbEventRecord event{};
    event.what = what;
    event.message = message;
    event.where = {int16_t(content.top + v), int16_t(content.left + h)};
    return event;
}

void DialogProcess(void*)
{
    {
        AreaDialog dialog;
        sSeen->accepted = dialog.DoModal();
        sSeen->plugInsAfter = dialog.CountPlugIns();
    }
    sSeen->finished = true;
    EndCurrentProcess();
}

void AnswerProcess(void*)
{
    bool answered = false;
    while (!sSeen->finished) {
        ++sSeen->steps;
        if (sSeen->window != nullptr && !answered && sSeen->steps > 5) {
            answered = true;
            const Rect content = TbGetWindowContentRect(sSeen->window);
            // A press in the area (left 15, top 55), two notches of the
            // wheel towards the user, Space, then Escape.
            for (const TbEventRecord& event :
                {Press(content, 40, 70), Press(content, 50, 80, kTbWheelEvent, 0xFFFFu & uint32_t(-240)), Key(' '),
                    Key(27)})
                EXPECT_TRUE(QueueProcessEvent(event, 1));
        }
        YieldNow();
    }
    EndCurrentProcess();
}

class DialogPlugInAreasTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        *CurrentProcessState() = ProcessLanguageState{};
        SetShellWindowSystem(ToolboxWindowSystem());
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GT(fResources, 0);
        TbUseResFile(fResources);
        gHostEntryPoint = &LayerEntry;
    }
    void TearDown() override
    {
        gHostEntryPoint = nullptr;
        *CurrentProcessState() = ProcessLanguageState{};
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        if (fResources > 0)
            TbCloseResFile(fResources);
        SetShellWindowSystem({});
        SchedulerTest::TearDown();
    }
    int16_t fResources = 0;
};

TEST_F(DialogPlugInAreasTest, TheAreasViewHearsTheDialogsEventsAndGoesWithTheArea)
{
    Seen seen;
    sSeen = &seen;
    ASSERT_EQ(CreateProcessFiber(&DialogProcess, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&AnswerProcess, 1, 0, true), 2);
    for (int steps = 0; steps < 3000 && AnyInUse(); ++steps) {
        ++gTestTicks;
        RunSchedulerStep(/*pollEvents=*/false);
    }
    sSeen = nullptr;
    EXPECT_FALSE(AnyInUse()) << "the dialog never ended";
    EXPECT_FALSE(seen.accepted) << "Escape, which the area left alone, cancels";
    EXPECT_EQ(seen.plugInsDuringRun, 1);
    EXPECT_EQ(seen.plugInsAfter, 0);
    EXPECT_TRUE(seen.deleted);
    EXPECT_EQ(seen.bounds.top, 55);
    EXPECT_EQ(seen.bounds.left, 15);
    EXPECT_EQ(seen.bounds.bottom, 149);
    EXPECT_EQ(seen.bounds.right, 245);
    // Initialised, given the keys, drawn; the press, the two keys, then the
    // end that cannot be refused.
    ASSERT_GE(seen.events.size(), 6u);
    EXPECT_EQ(seen.events[0], "16");
    EXPECT_EQ(seen.events[1], "21");
    EXPECT_EQ(seen.events[2], "6");
    std::vector<std::string> input;
    for (const std::string& e : seen.events)
        if (e != "0" && e != "6")
            input.push_back(e);
    EXPECT_EQ(input, (std::vector<std::string>{"16", "21", "1", "39", "3", "3", "17/130"}));
    EXPECT_NE(std::find(seen.events.begin(), seen.events.end(), "0"), seen.events.end()) << "idle time reached it";
    EXPECT_EQ(seen.frame, (std::vector<std::string>{"press 25,15", "wheel -2", "key 32", "key 27"}));
    EXPECT_EQ(seen.messages, std::vector<int32_t>{kSpaceSeenMessage});
    EXPECT_GT(seen.steps, 5) << "the other process ran while the dialog waited";
}

// A process disposed of while its dialog's area has its view: the view
// goes with the dialog's records, nothing of it left behind (a dialog on
// the process's stack is never touched again).
bool sAbortedWaiting = false;

class WaitingDialog : public AreaDialog {
protected:
    bool InitDialog() override
    {
        sAbortedWaiting = true;
        return AreaDialog::InitDialog();
    }
};

void AbortedProcess(void*)
{
    WaitingDialog dialog;
    (void)dialog.DoModal();   // never answered: the process is disposed of
    EndCurrentProcess();
}

TEST_F(DialogPlugInAreasTest, AProcessDisposedOfLeavesNoAreaViewBehind)
{
    class Disposal : public ProcessDisposalDelegate {
    public:
        void ProcessDisposing(int16_t n) override { (void)CloseDialogsOfProcess(n); }
    } disposal;
    SetProcessDisposalDelegate(disposal);
    struct Reset {
        ~Reset() { ResetProcessDisposalDelegate(); }
    } reset;
    Seen seen;
    sSeen = &seen;
    sAbortedWaiting = false;
    const int32_t before = CountDialogRecords();
    ASSERT_EQ(CreateProcessFiber(&AbortedProcess, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && !sAbortedWaiting; ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    for (int steps = 0; steps < 5; ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    ASSERT_TRUE(sAbortedWaiting);
    EXPECT_EQ(seen.plugInsDuringRun, 1);
    EXPECT_FALSE(seen.deleted);
    DisposeProcessFiber(1);
    EXPECT_TRUE(seen.deleted);
    EXPECT_EQ(VDialKQ::CountDialogs(), 0);
    EXPECT_EQ(CountDialogRecords(), before);
    sSeen = nullptr;
}

// A dialog deleted while its form is open: its area hears the end and the
// view goes before the dialog does.
void DeletedProcess(void*)
{
    auto* dialog = new AreaDialog;
    sSeen->accepted = dialog->OpenModeless(0, false);
    sSeen->plugInsDuringRun = dialog->CountPlugIns();
    delete dialog;
    sSeen->finished = true;
    EndCurrentProcess();
}

TEST_F(DialogPlugInAreasTest, ADialogDeletedWithItsFormOpenEndsItsAreasFirst)
{
    Seen seen;
    sSeen = &seen;
    const int32_t before = CountDialogRecords();
    ASSERT_EQ(CreateProcessFiber(&DeletedProcess, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sSeen = nullptr;
    EXPECT_TRUE(seen.finished);
    EXPECT_TRUE(seen.accepted) << "the modeless dialog opened";
    EXPECT_EQ(seen.plugInsDuringRun, 1);
    EXPECT_TRUE(seen.deleted);
    ASSERT_FALSE(seen.events.empty());
    EXPECT_EQ(seen.events.front(), "16");
    EXPECT_EQ(seen.events.back(), "17/130");
    EXPECT_EQ(VDialKQ::CountDialogs(), 0);
    EXPECT_EQ(CountDialogRecords(), before);
}

void NoRoutine(DialogAreaRecord*, const unsigned char*, const PlugInAreaParams*, AreaEventRecord*) {}

struct BindingSeen {
    std::vector<std::string> rows;
};

void BindingProcess(void* data)
{
    auto& out = static_cast<BindingSeen*>(data)->rows;
    const auto row = [&](const std::string& what, int32_t value) { out.push_back(what + " " + std::to_string(value)); };
    DialogRecord* preset = NewDialogVariables(true);
    // Bound before the form is loaded: the data has nowhere to go.
    row("before the form", BindDialogPlugInArea(preset, "vCheckList", &NoRoutine, 7) ? 1 : 0);
    DialogRecord* record = OpenDialog("ToolbarsUser", kDialogModeless, preset);
    if (record == nullptr) {
        out.push_back("no dialog");
        EndCurrentProcess();
        return;
    }
    row("the binding's number", GetDialogNumber(record, "vCheckList#"));
    row("no data", BindDialogPlugInArea(record, "vCheckList", &NoRoutine, 0) ? 1 : 0);
    row("data then", GetDialogAreaData(record, "vCheckList"));
    row("with data", BindDialogPlugInArea(record, "vCheckList", &NoRoutine, kPlugInAreaEditorData) ? 1 : 0);
    row("data", GetDialogAreaData(record, "vCheckList"));
    row("the same binding", GetDialogNumber(record, "vCheckList#"));
    row("a button is no area", FindDialogPlugInArea(record, "bOK") != nullptr ? 1 : 0);
    row("its data", GetDialogAreaData(record, "bOK"));
    row("the area", FindDialogPlugInArea(record, "vCheckList") != nullptr ? 1 : 0);
    row("a second variable", BindDialogPlugInArea(record, "vOther", &NoRoutine, 0) ? 1 : 0);
    row("its number", GetDialogNumber(record, "vOther#"));
    row("31 characters", BindDialogPlugInArea(record, std::string(31, 'v'), &NoRoutine, 7) ? 1 : 0);
    row("no routine", BindDialogPlugInArea(record, "vCheckList", nullptr, 7) ? 1 : 0);
    CloseDialog(record);
    EndCurrentProcess();
}

TEST_F(DialogPlugInAreasTest, AreasAreBoundByTheirVariablesName)
{
    BindingSeen seen;
    ASSERT_EQ(CreateProcessFiber(&BindingProcess, 1, 0, true, &seen), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    EXPECT_EQ(seen.rows, (std::vector<std::string>{"before the form 0", "the binding's number 1", "no data 0",
                             "data then 0", "with data 1", "data 6642", "the same binding 1",
                             "a button is no area 0", "its data 0", "the area 1", "a second variable 0",
                             "its number 2", "31 characters 0", "no routine 0"}));
}

} // namespace dialogplugins_test
