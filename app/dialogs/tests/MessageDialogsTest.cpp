// The message dialogs over the program's own forms (the built resource
// file) and the toolbox dialogs made from 'DLOG' and 'DITL' templates: a
// process runs the dialog while another keeps counting its steps and,
// after a number of them, queues the answer for the dialog's process.
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/MessageDialogs.h"
#include "app/dialogs/AViewKinds.h"
#include "app/dialogs/AWindowDesc.h"
#include "app/dialogs/ToolboxDialogs.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VI_Manager.h"
#include "framework/ui/DrawingHelpers.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace message_dialogs_test {

using Events = std::vector<TbEventRecord>;

// A typed character as the toolbox reports it: the code stands alone in the message, and the
// modifiers say that the mouse button is up. The position stays zero, and CounterProcess shifts
// only mouse events, so a key is queued exactly as built here.
TbEventRecord Key(uint8_t c)
{
    TbEventRecord event{};
    event.what = kTbKeyDownEvent;
    event.message = c;
    event.modifiers = kTbButtonUpModifier;
    return event;
}

// The toolbox's points hold the vertical value first, so the arguments are swapped on the way in.
// The tests pass an empty rectangle because no window is open yet: Click({}, 200, 98) stores v 98,
// h 200, relative to the content, and CounterProcess adds the window's corner when it queues the
// event.
TbEventRecord Click(const Rect& content, int16_t h, int16_t v, int16_t what = kTbMouseDownEvent)
{
    TbEventRecord event{};
    event.what = what;
    event.where = {int16_t(content.top + v), int16_t(content.left + h)};
    return event;
}

// What the two processes of a run share, reached through sRun. The dialog's process sets finished;
// the counting process reads it, counts the steps and sends the answer.
struct DialogRun {
    std::function<void()> body;          // runs in the dialog's process
    std::function<WindowPtr()> window;   // the window once open (null before)
    Events answer;
    bool stopInstead = false;
    bool finished = false;
    // Counted only until the answer is sent, so it stops at kStepsBeforeAnswer. A lower value
    // after the run means that the dialog ended early, never opened or kept the other process from
    // running.
    int32_t stepsWhileOpen = 0;
};
DialogRun* sRun = nullptr;
constexpr int32_t kStepsBeforeAnswer = 10;

void DialogProcess(void*)
{
    sRun->body();
    // Set even when the body returns early because its dialog did not open. The counting process
    // leaves its loop on this flag alone, so it has to be set before this process ends.
    sRun->finished = true;
    EndCurrentProcess();
}

void CounterProcess(void*)
{
    DialogRun& run = *sRun;
    bool answered = false;
    while (!run.finished) {
        WindowPtr window = run.window();
        // The order of the tests matters: a step counts only with a window open and the answer
        // still unsent. The increment comes last, so the tenth such step, and no other, sends the
        // answer.
        if (window != nullptr && !answered && ++run.stepsWhileOpen == kStepsBeforeAnswer) {
            answered = true;
            if (run.stopInstead) {
                // CurrentProcessState gives the state of whichever process is current. Process 1,
                // the dialog's, is therefore made current just for the write, and the number goes
                // back to 2, this process's own, before anything else runs.
                SetCurrentProcessNumber(1);
                CurrentProcessState()->stopRequested = 1;
                SetCurrentProcessNumber(2);
            } else {
                // Read only now because the dialog chooses its own place on opening. With the
                // content's corner at h 230, v 200, a click stored as h 300, v 94 is queued at h
                // 530, v 294.
                const Rect content = TbGetWindowContentRect(window);
                for (TbEventRecord event : run.answer) {
                    if (event.what == kTbMouseDownEvent || event.what == kTbMouseUpEvent)
                        event.where = {int16_t(event.where.v + content.top), int16_t(event.where.h + content.left)};
                    // The 1 addresses the dialog's process; RunBoth checks that it was given that
                    // number.
                    ASSERT_TRUE(QueueProcessEvent(event, 1));
                }
            }
        }
        // Reached on every pass, with or without a window: the processes take turns, so the dialog
        // can open, and later handle its events, only when this one gives way.
        YieldNow();
    }
    EndCurrentProcess();
}

class MessageDialogsTest : public SchedulerTest {
protected:
    // The base class prepares the scheduler first. The shell knows windows only as opaque handles,
    // so each hook casts one back to the toolbox's window. The resource file is opened and made
    // current before the view kinds are registered.
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        *CurrentProcessState() = ProcessLanguageState{};
        ShellWindowSystem windows;
        windows.isVisible = [](ShellWindow w, void*) { return TbIsWindowVisible(static_cast<WindowPtr>(w)); };
        windows.show = [](ShellWindow w, void*) { TbShowWindow(static_cast<WindowPtr>(w)); };
        windows.hide = [](ShellWindow w, void*) { TbHideWindow(static_cast<WindowPtr>(w)); };
        windows.dispose = [](ShellWindow w, void*) { TbDisposeWindow(static_cast<WindowPtr>(w)); };
        windows.exists = [](ShellWindow w, void*) { return TbIsWindow(static_cast<WindowPtr>(w)); };
        SetShellWindowSystem(windows);
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GT(fResources, 0);
        TbUseResFile(fResources);
        RegisterViewKinds();
    }
    void TearDown() override
    {
        DisposeViewRegistries();
        *CurrentProcessState() = ProcessLanguageState{};
        // The variables are released before the structure is overwritten with an empty one; the
        // other way round, what they hold could no longer be reached.
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        // SetUp may have stopped at its check of the resource file, and the test framework still
        // calls TearDown then, so there may be no file to close.
        if (fResources > 0)
            TbCloseResFile(fResources);
        SetShellWindowSystem({});
        SchedulerTest::TearDown();
    }

public:
    // Runs both processes to their end from the test's own stack. It is public and static because
    // ClassCase, which is no fixture, calls it too. The run is reached through sRun, which must be
    // set before the first scheduler step and stays set until the last.
    static void RunBoth(DialogRun* run)
    {
        sRun = run;
        // The dialog's process draws text, and the first glyphs a font
        // renders take FreeType deep: the stack of a language process.
        ASSERT_EQ(CreateProcessFiber(&DialogProcess, 1, 0x80000, true), 1);
        // The numbers 1 and 2 are checked because CounterProcess relies on them when it queues
        // events and switches processes.
        ASSERT_EQ(CreateProcessFiber(&CounterProcess, 1, 0, true), 2);
        int steps = 0;
        // The limit turns a dialog that never ends into a failed check below instead of a test
        // that hangs.
        while (AnyInUse() && steps < 2000) {
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
            ++steps;
        }
        EXPECT_FALSE(AnyInUse()) << "the dialog never ended";
        EXPECT_GE(run->stepsWhileOpen, kStepsBeforeAnswer) << "the other process ran while the dialog waited";
        sRun = nullptr;
    }

protected:
    int16_t fResources = 0;
};

// The one dialog open in the run.
DialogRecord* sOpen = nullptr;

// Runs one dialog class through its whole life in the dialog's process. The result is what
// RunModal gave, -2 when the dialog did not open, or -1 when the body never got as far as an
// answer.
template <class Dialog>
struct ClassCase {
    static int32_t RunIt(DialogRun* run, std::string* answer)
    {
        int32_t result = -1;
        // The record is asked whether it is still alive before its window is read, since sOpen is
        // a plain pointer and does not follow the record's end.
        run->window = [] { return sOpen != nullptr && IsDialogRecordAlive(sOpen) ? sOpen->window : nullptr; };
        run->body = [&] {
            Dialog dialog;
            SetDialogText(dialog.Record(), "mess0", "Shown by the class");
            if (!dialog.OpenModal()) {
                result = -2;
                return;
            }
            // Set only once the dialog is open, so the counting starts with a window that can take
            // the answer.
            sOpen = dialog.Record();
            result = dialog.RunModal();
            if (answer != nullptr)
                *answer = GetDialogText(dialog.Record(), "Ent0");
            // Cleared, and the typed text read, while the dialog still exists: it is destroyed
            // when this body returns.
            sOpen = nullptr;
        };
        MessageDialogsTest::RunBoth(run);
        return result;
    }
};

TEST_F(MessageDialogsTest, TheThreeClassesRunTheFrameworksFormsAndAnswerWhetherAccepted)
{
    struct Case {
        const char* name;
        int kind;   // 0 alert, 1 confirm, 2 ask
        Events events;
        int32_t result;
        const char* answer;
    };
    const Case cases[] = {
        {"the alert ended by Return", 0, {Key(13)}, 1, ""},
        {"the confirmation accepted by Enter", 1, {Key(3)}, 1, ""},
        {"the confirmation cancelled by Escape", 1, {Key(27)}, 0, ""},
        {"the confirmation cancelled by its button", 1, {Click({}, 200, 98)}, 0, ""},
        {"the question's line typed and accepted", 2, {Key('o'), Key('k'), Key(13)}, 1, "ok"},
        {"the question cancelled", 2, {Key('n'), Key(27)}, 0, "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun run;
        run.answer = c.events;
        std::string answer;
        int32_t result = -1;
        if (c.kind == 0)
            result = ClassCase<VAlertDialog>::RunIt(&run, &answer);
        else if (c.kind == 1)
            result = ClassCase<VConfirmDialog>::RunIt(&run, &answer);
        else
            result = ClassCase<VAskDialog>::RunIt(&run, &answer);
        EXPECT_EQ(result, c.result);
        // The text is read whatever the result, so the question cancelled after typing "n" still
        // gives "n". The alert and the confirmation give an empty text.
        EXPECT_EQ(answer, c.answer);
    }
    EXPECT_STREQ(kAlertDialogForm, "xp_Alert");
    EXPECT_STREQ(kConfirmDialogForm, "xp_Confirm");
    EXPECT_STREQ(kAskDialogForm, "xp_Ask");
}

TEST_F(MessageDialogsTest, TheLanguagesConversationsRunThroughTheClassesOnTheirOwnForms)
{
    DialogRun run;
    run.answer = {Key('x'), Key(13)};
    std::string answer = "a";
    bool accepted = false;
    // RunRequestDialog makes its dialog itself and sets no sOpen, so the window is found as the
    // first visible one in the toolbox's list.
    run.window = [] {
        for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
            if (TbIsWindowVisible(w))
                return w;
        return WindowPtr(nullptr);
    };
    run.body = [&] { accepted = RunRequestDialog("Name?", &answer, "", ""); };
    RunBoth(&run);
    EXPECT_TRUE(accepted);
    // The string goes in as the proposed answer and comes back as the given one: "a" stands in the
    // line, and the typed "x" is added behind it.
    EXPECT_EQ(answer, "ax");
    EXPECT_EQ(CountDialogRecords(), 0);
}

// --- toolbox dialogs ---

TEST_F(MessageDialogsTest, ATemplatesScreenVariantIsChosenAndTheDialogCentred)
{
    // Static, so that the lambda below can use it without capturing anything.
    static std::vector<int16_t> present;
    const auto exists = [](int16_t id) { return std::find(present.begin(), present.end(), id) != present.end(); };
    struct Case {
        std::vector<int16_t> present;
        int16_t width, height;
        int16_t chosen;
    };
    // The variants are the base number plus 6000 or 5000, the larger tried first. A screen of 640
    // by 480 gets 5300 although 6300 exists, and one pixel less in width falls back to 300. A
    // variant that is absent gives way to the next.
    const Case cases[] = {
        {{300, 5300, 6300}, 1024, 768, 6300},
        {{300, 5300}, 1024, 768, 5300},
        {{300}, 1024, 768, 300},
        {{300, 5300, 6300}, 640, 480, 5300},
        {{300, 5300, 6300}, 639, 480, 300},
    };
    for (const Case& c : cases) {
        present = c.present;
        EXPECT_EQ(ChooseDialogTemplate(300, c.width, c.height, exists), c.chosen) << c.width << " x " << c.height;
    }
    // Centred across, a third of the height left down plus 20.
    const Point origin = CenteredDialogOrigin(200, 120, Rect{20, 0, 620, 800});
    // (800 - 200) / 2 is 300 across. Down, 600 - 120 leaves 480, a third is 160, and with the
    // area's top of 20 and the further 20 the result is 200.
    EXPECT_EQ(origin.h, 300);
    EXPECT_EQ(origin.v, 20 + (600 - 120) / 3 + 20);
    // Plain centring would give (800 - 900) / 2, which is -50; it is held at 0.
    EXPECT_EQ(CenteredDialogOrigin(900, 900, Rect{20, 0, 620, 800}).h, 0) << "never left of the screen";
}

TEST_F(MessageDialogsTest, ADialogsItemsHaveTheirTypesHandlesAndRectangles)
{
    auto frame = HeadlessFrame::Open(800, 600);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    // The buttons draw in the program's looks.
    CreateLookManager(VI_LookSettingsSource{});
    // Its destructor also runs when a failed ASSERT leaves the test early. Being declared after
    // the frame, it removes the looks and icons while the frame still exists.
    struct LooksGone {
        ~LooksGone()
        {
            DeleteLookManager();
            DeleteIconCaches();
        }
    } looksGone;
    SetDialogParamTexts("The disk is full.", "", "", "");
    ToolboxDialog* dialog = OpenDialogCentered(kMessageAlertTemplate, nullptr);
    ASSERT_NE(dialog, nullptr);
    const Rect content = TbGetWindowContentRect(dialog->Window());
    EXPECT_EQ(content.left, (800 - (content.right - content.left)) / 2);
    EXPECT_TRUE(TbIsWindowVisible(dialog->Window()));

    struct Item {
        int16_t item;
        int16_t type;
        bool control;
        bool active;
    };
    const Item items[] = {
        {1, kDialogItemButton, true, true},
        {2, kDialogItemStaticText, false, false},
        {3, kDialogItemStaticText, false, false},
        {4, kDialogItemUser, false, false},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.item);
        int16_t type = -1;
        void* handle = nullptr;
        Rect rect{};
        ASSERT_TRUE(GetDialogItemInfo(dialog, i.item, &type, &handle, &rect));
        EXPECT_EQ(type, i.type);
        EXPECT_EQ(handle != nullptr, i.control) << "a control item's handle is its control";
        EXPECT_EQ(IsDialogItemControlActive(dialog, i.item), i.active);
        EXPECT_LT(rect.left, rect.right);
    }
    // Items count from 1 and this template has four, so 5 is refused. Outputs the caller does not
    // want may be null, as the calls below use.
    EXPECT_FALSE(GetDialogItemInfo(dialog, 5, nullptr, nullptr, nullptr));

    // A handle stored keeps the type and rectangle.
    Rect before{};
    GetDialogItemInfo(dialog, 4, nullptr, nullptr, &before);
    SetDialogItemHandle(dialog, 4, reinterpret_cast<void*>(&EmptyUserItemProc));
    int16_t type = -1;
    void* handle = nullptr;
    Rect after{};
    GetDialogItemInfo(dialog, 4, &type, &handle, &after);
    EXPECT_EQ(handle, reinterpret_cast<void*>(&EmptyUserItemProc));
    EXPECT_EQ(type, kDialogItemUser);
    // Comparing bytes is enough here, as a rectangle is four 16-bit numbers without gaps.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // The first parameter text stands in the message item; the blank item
    // draws nothing.
    auto* message = dynamic_cast<AStaticTextView*>(dialog->GetItem(2));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Text(), "The disk is full.");
    dialog->DrawAll();
    // The comparison returns an empty text when the picture matches within the tolerance, else a
    // description of what differs.
    const std::string wrong = CompareWithGolden(NativeDCGetBitmap(TbGetPortDC(TbGetWindowPort(dialog->Window()))),
        std::string(KQ_TEST_DATA_DIR) + "/toolbox-dialog-message.png", KQ_TEST_OUTPUT_DIR, "toolbox-dialog-message",
        kDrawingTolerance);
    EXPECT_TRUE(wrong.empty()) << wrong;

    // A control item moves with its control; the same rectangle again
    // changes nothing.
    auto* control = static_cast<TbControlRecord*>(nullptr);
    GetDialogItemInfo(dialog, 1, nullptr, reinterpret_cast<void**>(&control), nullptr);
    ASSERT_NE(control, nullptr);
    // Top, left, bottom, right: 80 wide and 20 high.
    const Rect moved{90, 200, 110, 280};
    SetDialogItemRect(dialog, 1, moved);
    Rect now{};
    GetDialogItemInfo(dialog, 1, nullptr, nullptr, &now);
    EXPECT_EQ(std::memcmp(&now, &moved, sizeof now), 0);
    EXPECT_EQ(std::memcmp(&control->bounds, &moved, sizeof moved), 0);
    SetDialogItemRect(dialog, 1, moved);
    InvalidateDialogItem(dialog, 2);
    // A value that differs is taken; a static text takes none.
    SetControlValueAndRedraw(dialog, 1, 1);
    EXPECT_EQ(dialog->GetItemValue(1), 1);
    SetControlValueAndRedraw(dialog, 2, 1);
    // -1 stands for an item without a value, so the 1 set just before has left no trace.
    EXPECT_EQ(dialog->GetItemValue(2), -1);
    // A dimmed control is not active.
    TbHiliteControl(control, kTbControlDimmed);
    EXPECT_FALSE(IsDialogItemControlActive(dialog, 1));
    CloseToolboxDialog(dialog);

    EXPECT_EQ(OpenDialogCentered(9999, nullptr), nullptr) << "no template";
    // The parameter texts outlive the dialog, so they are emptied for the tests that follow.
    SetDialogParamTexts("", "", "", "");
}

TEST_F(MessageDialogsTest, TheMessageAlertShowsItsTextAndEndsWithOK)
{
    auto frame = HeadlessFrame::Open(800, 600);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    struct Case {
        const char* name;
        Events events;
    };
    // Item 1 (OK) is at 264..340 across, 84..104 down.
    const Case cases[] = {
        {"OK clicked", {Click({}, 300, 94), Click({}, 300, 94, kTbMouseUpEvent)}},
        {"Return", {Key(13)}},
        {"a click beside OK, then Return", {Click({}, 20, 94), Click({}, 20, 94, kTbMouseUpEvent), Key(13)}},
    };
    // The points fall inside or outside OK by that rectangle: h 300, v 94 is within it, h 20 is
    // left of it. A click is a press and a release, both queued at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun run;
        run.answer = c.events;
        run.window = [] {
            for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
                if (TbIsWindowVisible(w))
                    return w;
            return WindowPtr(nullptr);
        };
        run.body = [] { ShowMessageAlert("The document was saved."); };
        RunBoth(&run);
        EXPECT_EQ(TbGetWindowList(), nullptr) << "the alert's window is gone";
    }
}

TEST_F(MessageDialogsTest, NobodyToAnswerEndsTheMessageAlertAtOnce)
{
    auto frame = HeadlessFrame::Open(800, 600);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    class Nobody final : public DialogHostDelegate {
    public:
        bool UserCanAnswer() override { return false; }
        void DialogDrawn(const DialogRecord&) override {}
    } nobody;
    SetDialogHostDelegate(nobody);
    // Called straight from the test, with no second process to answer it: the call must return by
    // itself, or the test would never go on.
    ShowMessageAlert("Nobody reads this.");
    // Done while the local delegate still exists, so the host is not left pointing at it after the
    // test.
    ResetDialogHostDelegate();
    EXPECT_EQ(TbGetWindowList(), nullptr);
}

TEST_F(MessageDialogsTest, TheEnginesMessageAndQuestionAreServedByTheHostEntry)
{
    auto frame = HeadlessFrame::Open(800, 600);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    // The question (250) answered with Return, then the message (249) with
    // OK's Return.
    for (const int16_t selector : {int16_t(250), int16_t(249)}) {
        SCOPED_TRACE(selector);
        DialogRun run;
        run.answer = {Key(13)};
        run.window = [] {
            for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
                if (TbIsWindowVisible(w))
                    return w;
            return WindowPtr(nullptr);
        };
        HostParamBlock block{};
        // A length byte, 12, then the text. The literal is split because "D" and "e" are
        // hexadecimal digits and would otherwise be read as part of the escape.
        const char text[] = "\x0c" "Delete them?";
        std::memcpy(block.name, text, sizeof text);
        bool served = false;
        run.body = [&] { served = ServeDialogHostCall(selector, block); };
        RunBoth(&run);
        EXPECT_TRUE(served);
        // Only the question hands an answer back in the block; for the message, being served is
        // all there is to check.
        if (selector == 250)
            EXPECT_EQ(block.param2, 1) << "accepted";
        EXPECT_EQ(TbGetWindowList(), nullptr);
    }
}

TEST_F(MessageDialogsTest, TheDefaultFilterTurnsADiskEventIntoItsItem)
{
    EXPECT_EQ(GetDefaultEventFilter(), &DialogEventFilter);
    TbEventRecord event{};
    int16_t item = 0;
    // A zeroed event is not a disk event, so the filter leaves it to the dialog. The null dialog
    // shows that the filter does not need one for these events.
    EXPECT_FALSE(DialogEventFilter(nullptr, &event, &item));
    event.what = kTbDiskEvent;
    EXPECT_TRUE(DialogEventFilter(nullptr, &event, &item));
    EXPECT_EQ(item, kDiskEventItem);
    event.what = kTbKeyDownEvent;
    // Reset so that the last check can tell an untouched item from the one the disk event left.
    item = 0;
    EXPECT_FALSE(DialogEventFilter(nullptr, &event, &item));
    EXPECT_EQ(item, 0);
}

} // namespace message_dialogs_test
