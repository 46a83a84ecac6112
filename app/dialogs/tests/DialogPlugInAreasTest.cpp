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
#include "app/process/WindowActivation.h"
#include "app/process/WindowTable.h"
#include "app/process/tests/ShellTestSupport.h"

#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormPluginArea.h"
#include "forms/runtime/VFormObject.h"
#include "framework/controls/VDragDropDragger.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/controls/VPlugIn.h"
#include "framework/core/HostParamBlock.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VDialKQ.h"
#include "framework/ui/VKeySwitch.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

namespace dialogplugins_test {

// A drag of form objects over the dialog's area and a drop on it: the
// area's view is asked first (84, which it leaves to the program), then,
// its properties taking the form objects' flavour, whether it takes the
// drag (80: "OK"); the view tracks the drag itself as it enters and leaves
// (it is the frame serving the area); at the drop it hears 82 before the
// dialog hears of the drop on the area's object.
struct DragSeen {
    std::vector<std::string> log;
    bool accepted = false;
    bool answered = false;
    WindowPtr window = nullptr;
    bool dragged = false;
    bool finished = false;
    int32_t steps = 0;
};
DragSeen* sDrag = nullptr;
void DragOverTheArea(WindowPtr window);

class DropView : public VPlugIn {
public:
    DropView(VDialKQ* dialog, const VString& name, const PlugInAreaParams& params) : VPlugIn(dialog, name, &params)
    {
        VStr<63> flavor;
        flavor.FromCString(kFormObjectFlavor, kSourceAnsi);
        fProperties.AddFlavor(0, 1, flavor);
        fProperties.AddDragFlags(kFormObjectDragKind);
    }
    VDragDropProperties* GetDragDropProperties() const override
    {
        return const_cast<VDragDropProperties*>(&fProperties);
    }
    void HandleAreaEvent(AreaEventRecord& event, const Rect& area) override
    {
        const int16_t what = event.what;
        VPlugIn::HandleAreaEvent(event, area);
        if (what >= 80 && what <= 84)
            sDrag->log.push_back(std::to_string(what) + " answers " + std::to_string(uint16_t(event.modifiers)));
    }
    void TrackDrag(VDragDropDragger*, const VPoint& point, int32_t code, const DragDropInfo&) override
    {
        sDrag->log.push_back("track " + std::to_string(code) + " " + std::to_string(point.X()) + ","
            + std::to_string(point.Y()));
    }
    void PrepareDrop(const DragDescription* description) override
    {
        sDrag->log.push_back("prepare kinds " + std::to_string(description->dragFlags));
    }
    void Drop(VDragDropDragger*, const VPoint& point, const DragDropInfo&) override
    {
        sDrag->log.push_back("drop " + std::to_string(point.X()) + "," + std::to_string(point.Y()));
    }

private:
    VDragDropProperties fProperties;
};

class DropDialog : public VDialKQ {
public:
    DropDialog() : VDialKQ(nullptr, "ToolbarsUser") {}
    void OnDrop(const std::string& objectName, int32_t) override { sDrag->log.push_back("dialog drop " + objectName); }
    // The press that starts the drag, heard before the area hears it.
    void OnClicked(const std::string&, int32_t, int16_t, int16_t, bool, bool, bool) override
    {
        if (sDrag->dragged)
            return;
        sDrag->dragged = true;
        DragOverTheArea(GetWindow());
    }

protected:
    bool PrepareOpen() override
    {
        BindPlugInArea("vCheckList");
        return true;
    }
    DialogPlugInView* CreatePlugIn(const std::string& areaName, const PlugInAreaParams& params) override
    {
        VStr<31> name;
        name.FromCString(areaName.c_str(), kSourceAnsi);
        return new DropView(this, name, params);
    }
    bool InitDialog() override
    {
        sDrag->window = GetWindow();
        return true;
    }
};

void DropDialogProcess(void*)
{
    {
        DropDialog dialog;
        (void)dialog.DoModal();   // Escape ends it
    }
    sDrag->finished = true;
    EndCurrentProcess();
}

// The drag, as the dialog's own process runs it when a press on one of its
// objects starts one: over the area from the left, released there.
void DragOverTheArea(WindowPtr window)
{
    DialogRecord* record = DialogRecordOfWindow(window);
    VFormObject* object = FindDialogPlugInArea(record, "vCheckList");
    VFormObject_Plugin* area = PluginAreaOf(object);
    if (area == nullptr)
        return;
    const VRect screen(0, 0, 0x7FFF, 0x7FFF);
    VView desk(nullptr, &screen);
    auto* frame = new FrameKQPlugIn(&desk, *area);
    sDrag->answered = frame->GetHostedFrame() != nullptr;
    VDragDropDragger drag(frame, 0, 0, kFormObjectDragKind);
    auto offered = std::make_unique<VDragDropProperties>();
    offered->AddDragFlags(kFormObjectDragKind);
    VStr<63> flavor;
    flavor.FromCString(kFormObjectFlavor, kSourceAnsi);
    (void)offered->AddFlavor(1, 0, flavor);   // a fresh list has room
    drag.SetProperties(std::move(offered));
    sDrag->accepted = frame->AcceptsDrag(&drag, VPoint(20, 30));
    const DragDropInfo info(0, false);
    frame->TrackDrag(&drag, VPoint(20, 30), kDragEntered, info);
    frame->TrackDrag(&drag, VPoint(20, 30), kDragLeft, info);
    DragRecord dropped{};
    const int32_t kinds = int32_t(kFormObjectDragKind);
    std::memcpy(dropped.data() + kDragDataWord, &kinds, sizeof kinds);
    int32_t gx = 0, gy = 0;
    frame->GetGlobalOrigin(&gx, &gy);
    const int16_t mouseV = int16_t(gy + 30), mouseH = int16_t(gx + 20);
    std::memcpy(dropped.data() + kDragMouseV, &mouseV, sizeof mouseV);
    std::memcpy(dropped.data() + kDragMouseH, &mouseH, sizeof mouseH);
    CurrentDropReceiverFinder()->ReceiveDrop(*record->context, *object, nullptr, nullptr, dropped);
}

void DraggingProcess(void*)
{
    bool pressed = false;
    bool escaped = false;
    while (!sDrag->finished) {
        ++sDrag->steps;
        if (sDrag->window != nullptr && !pressed && sDrag->steps > 5) {
            pressed = true;
            const Rect content = TbGetWindowContentRect(sDrag->window);
            EXPECT_TRUE(QueueProcessEvent(Press(content, 40, 70), 1));
        }
        if (sDrag->dragged && !escaped) {
            escaped = true;
            EXPECT_TRUE(QueueProcessEvent(Key(27), 1));
        }
        YieldNow();
    }
    EndCurrentProcess();
}

TEST_F(DialogPlugInAreasTest, ADragOverTheAreaIsAskedOfItsViewWhichTracksItAndHearsTheDrop)
{
    // A host new enough for drags and drops.
    class Host : public PlugInHostDelegate {
    public:
        uint16_t HostVersion() override { return 0x0808; }
    } host;
    SetPlugInHostDelegate(host);
    RegisterDragDropHooks();
    struct Reset {
        ~Reset()
        {
            UnregisterDragDropHooks();
            ResetPlugInHostDelegate();
        }
    } reset;
    // A screen, so that the view's window and the toolbox agree on where
    // the dialog lies.
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    DragSeen seen;
    sDrag = &seen;
    ASSERT_EQ(CreateProcessFiber(&DropDialogProcess, 1, 512 * 1024, true), 1);
    ASSERT_EQ(CreateProcessFiber(&DraggingProcess, 1, 512 * 1024, true), 2);
    for (int steps = 0; steps < 3000 && AnyInUse(); ++steps) {
        ++gTestTicks;
        RunSchedulerStep(/*pollEvents=*/false);
    }
    sDrag = nullptr;
    EXPECT_FALSE(AnyInUse()) << "the dialog never ended";
    EXPECT_TRUE(seen.answered) << "the view is the frame serving the area";
    EXPECT_TRUE(seen.accepted);
    EXPECT_EQ(seen.log, (std::vector<std::string>{"84 answers 0", "80 answers " + std::to_string(0x4F4B),
                            "track 0 20,30", "track 1 20,30", "prepare kinds 1024", "drop 20,30", "82 answers 0",
                            "dialog drop vCheckList"}));
}

} // namespace dialogplugins_test
