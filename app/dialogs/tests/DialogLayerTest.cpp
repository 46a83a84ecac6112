// The dialog layer over the program's own forms (the built resource file):
// a process runs a dialog while another process keeps counting its steps
// and, after a number of them, answers the dialog with a key or a click
// queued for the dialog's process. The answer gives the dialog's result,
// the typed text comes back, a process that is asked to stop leaves its
// dialog cancelled, and a closed dialog leaves no window behind.
#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogByName.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogObjectSets.h"
#include "app/dialogs/DialogVariables.h"
#include "app/dialogs/PrintDialogs.h"
#include "app/dialogs/tests/ToolMouseScript.h"
#include "app/dialogs/WindowKinds.h"

#include "process/PendingUpdates.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "language/commands/LanguageCommands.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/HierList.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/StructureDefinitions.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "forms/appearance/VI_Manager.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "structure/FormLoader.h"
#include "structure/MethodCode.h"
#include "structure/SharedServices.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "framework/core/StringLists.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the dialog's process saw, and the counting process's steps.
struct DialogRun {
    std::string form;
    std::string preset;
    bool opened = false;
    bool finished = false;
    bool cancelled = false;
    std::string answer;
    std::string endedBy;
    TbWindowRecord* window = nullptr;
    bool windowGoneAfterClose = false;
    int32_t counterSteps = 0;
    int32_t stepsWhileOpen = 0;
    // The events the counting process queues for the dialog, once it is open
    // and the counter has made kStepsBeforeAnswer steps.
    std::function<std::vector<TbEventRecord>(const Rect& content)> answer_;
    bool stopInstead = false;
    // The log-in form's two entries: the name, what the password variable
    // shows and what the record kept of it.
    std::string username;
    std::string passwordShown;
    std::string secret;
};
DialogRun* sRun = nullptr;
constexpr int32_t kStepsBeforeAnswer = 10;

// A dialog class over the confirmation form: every object hit answers 7;
// while the check box is not ticked (vAccepted 0) an acceptance is refused
// once and the dialog stays open.
class ConfirmDialog : public ADialKQ {
public:
    ConfirmDialog() : ADialKQ("daccord") {}
    int32_t hits = 0;
    int32_t ends = 0;
    bool refuseFirst = false;

protected:
    void AfterOpen() override { SetDialogText(Record(), "mess0", "From the class"); }
    int32_t OnItemHit(const unsigned char*, bool cancelled, bool* finished) override
    {
        ++hits;
        if (refuseFirst && !cancelled && hits == 1)
            *finished = false;
        return 7;
    }
    void OnEnd(bool) override { ++ends; }
};

int32_t sClassResult = -1;
ConfirmDialog* sClass = nullptr;

void ClassProcess(void*)
{
    DialogRun& run = *sRun;
    sClassResult = sClass->OpenModal() ? 0 : -2;
    if (sClassResult == 0) {
        run.window = sClass->Record()->window;
        run.opened = true;
        sClassResult = sClass->RunModal();
    }
    run.finished = true;
    EndCurrentProcess();
}

void DialogProcess(void*)
{
    DialogRun& run = *sRun;
    DialogRecord* preset = NewDialogVariables(true);
    SetDialogText(preset, "mess0", "Go on?");
    SetDialogText(preset, "Ent0", run.preset);
    preset->secretVariable = "password";
    DialogRecord* dialog = OpenDialog(run.form, kDialogModal, preset);
    run.opened = dialog != nullptr;
    if (dialog == nullptr) {
        CloseDialog(preset);
        EndCurrentProcess();
    }
    run.window = dialog->window;
    unsigned char name[32] = {};
    bool cancelled = false;
    while (!RunDialog(dialog, name, &cancelled)) {
    }
    run.finished = true;
    run.cancelled = cancelled;
    run.endedBy.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    run.answer = GetDialogText(dialog, "Ent0");
    run.username = GetDialogText(dialog, "username");
    run.passwordShown = GetDialogText(dialog, "password");
    run.secret = dialog->secretText;
    CloseDialog(dialog);
    run.windowGoneAfterClose = !TbIsWindow(run.window) && FindWindowIndex(run.window) == 0;
    EndCurrentProcess();
}

// The field chooser over a list of three fields: the passes its process
// saw end, each by the object named.
std::vector<std::string> sChooserPasses;

void ChooserProcess(void*)
{
    DialogRun& run = *sRun;
    hier::HListRecord* list = hier::HListNewLanguageList(255);
    for (const char* text : {"\x04" "Name", "\x04" "City", "\x03" "Age"}) {
        list->lastItem = hier::HListLastItem(list);
        (void)hier::HListAppendItem(list, reinterpret_cast<const unsigned char*>(text), 1, 0, 0, 0, 0, 0,
            &list->firstItem, &list->lastItem);
    }
    DialogRecord* preset = NewDialogVariables(true);
    ValueCell reference;
    ResetCell(&reference);
    SetCellType(&reference, kCellLongint);
    SetCellLong(&reference, kCellValueOffset, list->reference);
    (void)preset->variables->SetValue(reinterpret_cast<const unsigned char*>("\x07" "tFields"), &reference);
    DialogRecord* dialog = OpenDialog("Select Field", kDialogModal, preset);
    run.opened = dialog != nullptr;
    if (dialog != nullptr) {
        run.window = dialog->window;
        unsigned char name[32] = {};
        bool cancelled = false;
        while (!RunDialog(dialog, name, &cancelled))
            sChooserPasses.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
        run.cancelled = cancelled;
        CloseDialog(dialog);
    } else {
        CloseDialog(preset);
    }
    hier::HListFreeLanguageList(list);
    run.finished = true;
    EndCurrentProcess();
}

TbEventRecord Key(uint8_t c)
{
    TbEventRecord event{};
    event.what = kTbKeyDownEvent;
    event.message = c;
    event.modifiers = kTbButtonUpModifier;
    return event;
}

TbEventRecord Click(const Rect& content, int16_t h, int16_t v)
{
    TbEventRecord event{};
    event.what = kTbMouseDownEvent;
    event.where = {int16_t(content.top + v), int16_t(content.left + h)};
    return event;
}

void CounterProcess(void*)
{
    DialogRun& run = *sRun;
    bool answered = false;
    while (!run.finished) {
        ++run.counterSteps;
        if (run.window != nullptr && !answered)
            ++run.stepsWhileOpen;
        if (run.window != nullptr && !answered && run.stepsWhileOpen == kStepsBeforeAnswer) {
            answered = true;
            if (run.stopInstead)
                CurrentProcessState()->stopRequested = 1;
            else
                for (const TbEventRecord& event : run.answer_(TbGetWindowContentRect(run.window)))
                    ASSERT_TRUE(QueueProcessEvent(event, 1));
        }
        YieldNow();
    }
    EndCurrentProcess();
}

class DialogLayerTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        *CurrentProcessState() = ProcessLanguageState{};
        // The toolbox's own windows stand behind the window table, as the
        // shell hands them in.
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
    }
    void TearDown() override
    {
        *CurrentProcessState() = ProcessLanguageState{};
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        if (fResources > 0)
            TbCloseResFile(fResources);
        SetShellWindowSystem({});
        SchedulerTest::TearDown();
    }

    // Runs the dialog's process (1) and the counter (2) to their end.
    static void RunBoth(DialogRun* run, ProcessEntry dialogProcess = &DialogProcess)
    {
        sRun = run;
        ASSERT_EQ(CreateProcessFiber(dialogProcess, 1, 0, true), 1);
        ASSERT_EQ(CreateProcessFiber(&CounterProcess, 1, 0, true), 2);
        int steps = 0;
        while (AnyInUse() && steps < 2000) {
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
            ++steps;
        }
        EXPECT_FALSE(AnyInUse()) << "the dialog never ended";
        sRun = nullptr;
    }

    int16_t fResources = 0;
};

TEST_F(DialogLayerTest, AKeyOrAClickQueuedByAnotherProcessEndsTheDialogWhileThatProcessRuns)
{
    using Events = std::vector<TbEventRecord>;
    struct Case {
        const char* form;
        std::function<Events(const Rect&)> answer;
        bool cancelled;
        const char* endedBy;
        const char* answerText;
    };
    const Case cases[] = {
        {"daccord", [](const Rect&) { return Events{Key(13)}; }, false, "bOK", "Bob"},
        {"daccord", [](const Rect&) { return Events{Key(3)}; }, false, "bOK", "Bob"},
        {"daccord", [](const Rect&) { return Events{Key(27)}; }, true, "bCancel", "Bob"},
        {"daccord", [](const Rect& r) { return Events{Click(r, 300, 98)}; }, false, "bOK", "Bob"},
        {"daccord", [](const Rect& r) { return Events{Click(r, 200, 98)}; }, true, "bCancel", "Bob"},
        // A click outside the buttons ends nothing; the key after it does.
        {"daccord", [](const Rect& r) { return Events{Click(r, 20, 50), Key(13)}; }, false, "bOK", "Bob"},
        // Typed text goes into the entry variable; Backspace takes the last
        // character off.
        {"Ask2", [](const Rect&) { return Events{Key('x'), Key('y'), Key(8), Key('z'), Key(13)}; }, false, "bOK",
            "Bobxz"},
        {"Ask2", [](const Rect& r) { return Events{Key(8), Key(8), Click(r, 300, 118)}; }, false, "bOK", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " ended by " + c.endedBy);
        DialogRun run;
        run.form = c.form;
        run.preset = "Bob";
        run.answer_ = c.answer;
        RunBoth(&run);
        EXPECT_TRUE(run.opened);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.cancelled, c.cancelled);
        EXPECT_EQ(run.endedBy, c.endedBy);
        EXPECT_EQ(run.answer, c.answerText);
        // The other process kept running while the dialog waited.
        EXPECT_GE(run.stepsWhileOpen, kStepsBeforeAnswer);
        EXPECT_TRUE(run.windowGoneAfterClose);
    }
}

// Every press on an item of a dialog's list ends a pass naming the list:
// one that selects it, and one on the row already selected long after the
// last press (no double click, no new selection) as well.
TEST_F(DialogLayerTest, EveryPressOnAListsItemEndsAPass)
{
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    sChooserPasses.clear();
    const uint32_t later = 10 * TbGetDoubleClickTime();
    DialogRun run;
    run.answer_ = [later](const Rect& content) {
        // The list's first row lies just below its top edge (34).
        TbEventRecord first = Click(content, 60, 40);
        first.when = 100;
        TbEventRecord again = first;
        again.when = 100 + later;
        TbEventRecord second = Click(content, 60, 40 + 16);
        second.when = 100 + 2 * later;
        return std::vector<TbEventRecord>{first, again, second, Key(27)};
    };
    RunBoth(&run, &ChooserProcess);
    EXPECT_TRUE(run.opened);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(sChooserPasses, (std::vector<std::string>{"tFields", "tFields", "tFields"}));
}

TEST_F(DialogLayerTest, ADialogClassRunsItsHooksAndACancelledRunAnswersZero)
{
    using Events = std::vector<TbEventRecord>;
    struct Case {
        const char* name;
        Events events;
        bool refuseFirst;
        int32_t result;
        int32_t hits;
    };
    const Case cases[] = {
        {"accepted", {Key(13)}, false, 7, 1},
        {"cancelled: 0 whatever the hook answered", {Key(27)}, false, 0, 1},
        {"the first acceptance refused by the hook", {Key(13), Key(13)}, true, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfirmDialog dialog;
        dialog.refuseFirst = c.refuseFirst;
        sClass = &dialog;
        DialogRun run;
        run.answer_ = [&c](const Rect&) { return c.events; };
        RunBoth(&run, &ClassProcess);
        EXPECT_EQ(sClassResult, c.result);
        EXPECT_EQ(dialog.hits, c.hits);
        EXPECT_EQ(dialog.ends, 1);
        EXPECT_EQ(GetDialogText(dialog.Record(), "mess0"), "From the class");
        sClass = nullptr;
    }
    EXPECT_EQ(ADialKQ("nosuchdialog").Run(), 0);
}

TEST_F(DialogLayerTest, AProcessAskedToStopLeavesItsDialogCancelled)
{
    DialogRun run;
    run.form = "Ask2";
    run.stopInstead = true;
    RunBoth(&run);
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(run.windowGoneAfterClose);
}

TEST_F(DialogLayerTest, TheProgramsOwnFormsOpenByNameAndAMissingOneIsReported)
{
    for (const char* form : {"attention", "attention2", "attention3", "daccord", "areyousur", "Ask2",
             "messdejaoccupe", "runAlert", "doconfirm"}) {
        SCOPED_TRACE(form);
        DialogRecord* preset = NewDialogVariables(true);
        SetDialogText(preset, "mess0", "The first line of the message.");
        SetDialogText(preset, "mess1", "Second line");
        SetDialogText(preset, "mess2", "Third line");
        SetDialogText(preset, "mess3", "Fourth line");
        SetDialogText(preset, "Ent0", "The answer");
        DialogRecord* dialog = OpenDialog(form, kDialogModal, preset);
        ASSERT_NE(dialog, nullptr) << LastDialogError();
        EXPECT_FALSE(dialog->variablesOnly);
        EXPECT_NE(FindDialogObject(dialog, "bOK"), nullptr);
        EXPECT_TRUE(TbIsWindowVisible(dialog->window));
        CloseDialog(dialog);
    }
    EXPECT_EQ(OpenDialog("nosuchdialog", kDialogModal, nullptr), nullptr);
    EXPECT_EQ(LastDialogError(), kErrDialogNoForm);
    // A preset record the opening refused stays the caller's.
    DialogRecord* preset = NewDialogVariables(true);
    SetDialogText(preset, "mess0", "kept");
    EXPECT_EQ(OpenDialog("nosuchdialog", kDialogModal, preset), nullptr);
    EXPECT_EQ(GetDialogText(preset, "mess0"), "kept");
    CloseDialog(preset);
}

TEST_F(DialogLayerTest, TabMovesTheTypingOnAndASecretEntryShowsBulletsOnly)
{
    using Events = std::vector<TbEventRecord>;
    DialogRun run;
    run.form = "PassBootNoList";
    run.answer_ = [](const Rect&) {
        return Events{Key('A'), Key('l'), Key(9), Key('p'), Key('w'), Key(8), Key('x'), Key('y'), Key(9), Key('i'),
            Key(13)};
    };
    RunBoth(&run);
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.cancelled);
    // Tab went to the password and, from the last entry, back to the name.
    EXPECT_EQ(run.username, "Ali");
    EXPECT_EQ(run.secret, "pxy");
    EXPECT_EQ(run.passwordShown, std::string(3, char(0xA5)));
    EXPECT_TRUE(run.windowGoneAfterClose);
}

TEST_F(DialogLayerTest, AProcessDisposedOfWhileItsDialogWaitsLeavesNoRecordNorWindow)
{
    // What the program hands the scheduler: the dialogs of a disposed
    // process go with it.
    class Disposal : public ProcessDisposalDelegate {
    public:
        void ProcessDisposing(int16_t n) override { closed += CloseDialogsOfProcess(n); }
        int32_t closed = 0;
    } disposal;
    SetProcessDisposalDelegate(disposal);
    const int32_t before = CountDialogRecords();
    DialogRun run;
    run.form = "Ask2";
    run.preset = "Bob";
    sRun = &run;
    ASSERT_EQ(CreateProcessFiber(&DialogProcess, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&CounterProcess, 1, 0, true), 2);
    TbWindowRecord* window = nullptr;
    for (int steps = 0; steps < 2000 && AnyInUse(); ++steps) {
        ++gTestTicks;
        RunSchedulerStep(/*pollEvents=*/false);
        if (window == nullptr && run.window != nullptr && run.stepsWhileOpen > 3) {
            window = run.window;
            EXPECT_EQ(CountDialogRecords(), before + 1);
            // The dialog's process goes while its dialog waits: it never
            // returns to close it.
            DisposeProcessFiber(1);
            run.finished = true;   // the counter ends too
        }
    }
    sRun = nullptr;
    ResetProcessDisposalDelegate();
    ASSERT_NE(window, nullptr) << "the dialog never opened";
    EXPECT_EQ(disposal.closed, 1);
    EXPECT_EQ(CountDialogRecords(), before);
    EXPECT_FALSE(TbIsWindow(window));
    EXPECT_EQ(FindWindowIndex(window), 0);
    // The leak checker of the sanitizer build sees the form, the variables
    // and the record freed.
}

// A modeless dialog: its process opens it and goes on with a loop of its
// own, handing each event first to its modeless dialogs; the counter's
// process, running all the while, can neither take the dialog's events nor
// call its window's kind. The scheduler draws the window's update inside
// the owner's process. Keys and a click for the owner's window type into
// the entry and end the pass on OK; the dialog stays open until its owner
// closes it.
struct ModelessRun {
    DialogRecord* dialog = nullptr;
    bool ended = false;
    bool cancelled = true;
    std::string endedBy;
    std::string answer;
    int32_t ownerSteps = 0;
    int32_t counterSteps = 0;
    bool otherTook = true;
    bool otherKindCalled = true;
    bool ownerKindCalled = false;
};
ModelessRun* sModeless = nullptr;

void ModelessOwner(void*)
{
    ModelessRun& run = *sModeless;
    DialogRecord* preset = NewDialogVariables(true);
    SetDialogText(preset, "mess0", "Modeless");
    run.dialog = OpenDialog("Ask2", kDialogModeless, preset);
    if (run.dialog == nullptr) {
        CloseDialog(preset);
        EndCurrentProcess();
    }
    // The update of its window reaches the dialog through the window's kind.
    TbEventRecord update{};
    update.what = kTbUpdateEvent;
    update.message = TbGetWindowNumber(run.dialog->window);
    (void)CallWindowKindHandler(kWindowKindEvent, &update, run.dialog->window, nullptr, &run.ownerKindCalled);
    while (!run.ended && run.ownerSteps < 1500) {
        ++run.ownerSteps;
        TbEventRecord event{};
        if (ProcessWaitNextEvent(kEveryProcessEventMask, &event, 1))
            (void)RouteEventToModelessDialog(event);   // the process's own windows take the rest
        unsigned char name[32] = {};
        bool finished = false;
        bool cancelled = false;
        if (TakeModelessPass(run.dialog, name, &finished, &cancelled) && finished) {
            run.ended = true;
            run.cancelled = cancelled;
            run.endedBy.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        }
    }
    run.answer = GetDialogText(run.dialog, "Ent0");
    CloseDialog(run.dialog);
    run.dialog = nullptr;
    EndCurrentProcess();
}

void ModelessOther(void*)
{
    ModelessRun& run = *sModeless;
    bool sent = false;
    while (!run.ended && run.counterSteps < 1500) {
        ++run.counterSteps;
        if (run.dialog != nullptr && !sent && run.counterSteps > kStepsBeforeAnswer) {
            sent = true;
            const Rect content = TbGetWindowContentRect(run.dialog->window);
            const TbEventRecord ok = Click(content, 300, 118);
            // Not this process's dialog: neither the routing nor the kind
            // takes the click.
            run.otherTook = RouteEventToModelessDialog(ok);
            TbEventRecord event = ok;
            (void)CallWindowKindHandler(kWindowKindEvent, &event, run.dialog->window, nullptr, &run.otherKindCalled);
            for (const TbEventRecord& e : {Key('H'), Key('i'), ok})
                EXPECT_TRUE(QueueProcessEvent(e, 1));
        }
        YieldNow();
    }
    EndCurrentProcess();
}

// The process in which the dialog was drawn first.
struct DrawnIn : DialogEventHandler {
    void DialogDrawn(DialogRecord*) override
    {
        if (process < 0)
            process = CurrentProcessNumber();
    }
    int16_t process = -1;
};

TEST_F(DialogLayerTest, AModelessDialogTakesTheEventsOfItsOwnProcessOnly)
{
    RegisterDialogKindHandler();
    ModelessRun run;
    sModeless = &run;
    ASSERT_EQ(CreateProcessFiber(&ModelessOwner, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&ModelessOther, 1, 0, true), 2);
    DrawnIn drawn;
    int16_t updated = 1;
    for (int steps = 0; steps < 4000 && AnyInUse(); ++steps) {
        ++gTestTicks;
        RunSchedulerStep(/*pollEvents=*/false);
        if (run.dialog != nullptr && run.dialog->handler == nullptr && run.ownerSteps > 2) {
            // The scheduler draws the window's update inside its process.
            run.dialog->handler = &drawn;
            updated = UpdateWindowNow(run.dialog->window);
        }
    }
    EXPECT_EQ(updated, 0);
    EXPECT_EQ(drawn.process, 1);
    sModeless = nullptr;
    UnregisterDialogKindHandler();
    EXPECT_FALSE(AnyInUse());
    EXPECT_TRUE(run.ownerKindCalled);
    EXPECT_FALSE(run.otherTook);
    EXPECT_FALSE(run.otherKindCalled);
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(run.endedBy, "bOK");
    EXPECT_EQ(run.answer, "Hi");
    // Both processes ran while the dialog was open.
    EXPECT_GT(run.ownerSteps, 3);
    EXPECT_GT(run.counterSteps, kStepsBeforeAnswer);
}

// A dialog object opened modeless: the window's events drive its hooks, the
// pass that finishes it deletes it (and closes the dialog); the process
// that opened it disposed of while it is open takes the object with it.
int32_t sModelessObjects = 0;
class ModelessAsk : public ADialKQ {
public:
    ModelessAsk() : ADialKQ("Ask2") { ++sModelessObjects; }
    ~ModelessAsk() override { --sModelessObjects; }

protected:
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool*) override
    {
        sModeless->endedBy.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        sModeless->cancelled = cancelled;
        sModeless->answer = GetDialogText(Record(), "Ent0");
        return 1;
    }
    void OnEnd(bool) override { sModeless->ended = true; }
};

void ModelessObjectOwner(void*)
{
    ModelessRun& run = *sModeless;
    auto* dialog = new ModelessAsk;
    if (!dialog->OpenModeless()) {
        EndCurrentProcess();
    }
    run.dialog = dialog->Record();
    while (!run.ended && run.ownerSteps < 1500) {
        ++run.ownerSteps;
        TbEventRecord event{};
        if (ProcessWaitNextEvent(kEveryProcessEventMask, &event, 1))
            (void)RouteEventToModelessDialog(event);
    }
    run.dialog = nullptr;
    EndCurrentProcess();
}

TEST_F(DialogLayerTest, ADialogObjectOpenedModelessEndsByItsEventsOrWithItsProcess)
{
    class Disposal : public ProcessDisposalDelegate {
    public:
        void ProcessDisposing(int16_t n) override { (void)CloseDialogsOfProcess(n); }
    } disposal;
    SetProcessDisposalDelegate(disposal);
    const int32_t before = CountDialogRecords();
    for (const bool dispose : {false, true}) {
        SCOPED_TRACE(dispose ? "its process disposed of" : "ended by OK");
        ModelessRun run;
        sModeless = &run;
        ASSERT_EQ(CreateProcessFiber(&ModelessObjectOwner, 1, 0, true), 1);
        ASSERT_EQ(CreateProcessFiber(&ModelessOther, 1, 0, true), 2);
        for (int steps = 0; steps < 4000 && AnyInUse(); ++steps) {
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
            if (dispose && run.dialog != nullptr && run.counterSteps > 3 && IsProcessInUse(1)) {
                DisposeProcessFiber(1);
                run.ended = true;   // the other process ends too
            }
        }
        sModeless = nullptr;
        EXPECT_FALSE(AnyInUse());
        EXPECT_EQ(sModelessObjects, 0);
        EXPECT_EQ(CountDialogRecords(), before);
        if (!dispose) {
            EXPECT_EQ(run.endedBy, "bOK");
            EXPECT_FALSE(run.cancelled);
            EXPECT_EQ(run.answer, "Hi");
        }
    }
    ResetProcessDisposalDelegate();
}

} // namespace

// The print job dialog with and without the print preview's check box: a
// click on the box turns the flag over and the dialog, accepted, leaves it
// so; without a flag the box is hidden and a click where it would be
// changes nothing.
namespace {

struct PrintJobRun {
    bool withPreview = false;
    bool preview = false;
    bool accepted = false;
};
PrintJobRun* sPrintJob = nullptr;

void PrintJobProcess(void*)
{
    DialogRun& run = *sRun;
    run.opened = true;
    int32_t copies = 1;
    int32_t destination = 1;
    std::string file;
    // The window is the front one once the dialog shows.
    run.window = nullptr;
    sPrintJob->accepted = RunPrintJobDialog(&copies, &destination, &file,
        sPrintJob->withPreview ? &sPrintJob->preview : nullptr);
    run.finished = true;
    EndCurrentProcess();
}

// The walk record starts from the form's path; the eleven-byte record is
// cleared whole and nothing past it.
TEST(DialogObjectSetsTest, WalkAndElevenByteRecordsStartCleared)
{
    LayoutWalkRecord walk{5, nullptr, 6, 7};
    const char path[] = "Customers/Input";
    InitLayoutWalkRecord(&walk, path);
    EXPECT_EQ(walk.position, 0);
    EXPECT_EQ(walk.formPath, path);
    EXPECT_EQ(walk.depth, 0);
    EXPECT_EQ(walk.found, 0);
    uint8_t bytes[12];
    std::memset(bytes, 0xAB, sizeof bytes);
    ClearElevenByteRecord(bytes);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[11], 0xAB);
}

} // namespace

TEST_F(DialogLayerTest, ThePrintJobDialogsPreviewBoxTurnsTheFlagOver)
{
    struct Case {
        bool withPreview;
        bool before;
        bool after;
    };
    const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        PrintJobRun job;
        job.withPreview = c.withPreview;
        job.preview = c.before;
        sPrintJob = &job;
        DialogRun run;
        // The box's middle (the form's 14 to 166 across, 139 to 157 down),
        // then Return.
        run.answer_ = [](const Rect& content) { return std::vector<TbEventRecord>{Click(content, 20, 148), Key(13)}; };
        sRun = &run;
        ASSERT_EQ(CreateProcessFiber(&PrintJobProcess, 1, 0, true), 1);
        ASSERT_EQ(CreateProcessFiber(
                      [](void*) {
                          // The counter answers once the dialog's window is in front.
                          DialogRun& r = *sRun;
                          while (!r.finished) {
                              if (r.window == nullptr && TbFrontWindow() != nullptr)
                                  r.window = TbFrontWindow();
                              else if (r.window != nullptr && ++r.stepsWhileOpen == kStepsBeforeAnswer)
                                  for (const TbEventRecord& event : r.answer_(TbGetWindowContentRect(r.window)))
                                      EXPECT_TRUE(QueueProcessEvent(event, 1));
                              YieldNow();
                          }
                          EndCurrentProcess();
                      },
                      1, 0, true),
            2);
        int steps = 0;
        while (AnyInUse() && steps < 2000) {
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
            ++steps;
        }
        EXPECT_FALSE(AnyInUse()) << "the dialog never ended";
        sRun = nullptr;
        sPrintJob = nullptr;
        EXPECT_TRUE(job.accepted) << c.withPreview << c.before;
        EXPECT_EQ(job.preview, c.after) << c.withPreview << c.before;
    }
}

// A dialog's window made larger and smaller: each object follows the right
// and bottom edges as its resize flags say (the OK button moves with both,
// the message grows across, the frame grows both ways, the title stays), a
// move by nothing touches nothing, and the grown dialog's shapes draw as
// tests/data/dialog-daccord-grown.png (the layer alone draws the form's
// shapes; its controls and texts are the program's wiring's: channel
// delta 48, 0.5 % of the pixels).
std::string Sides(const Rect& r)
{
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " "
        + std::to_string(r.right);
}

TEST_F(DialogLayerTest, AResizedDialogsObjectsFollowItsEdgesAsTheirFlagsSay)
{
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    DialogRecord* preset = NewDialogVariables(true);
    SetDialogText(preset, "mess0", "Grown across and down.");
    DialogRecord* dialog = OpenDialog("daccord", kDialogModal, preset);
    ASSERT_NE(dialog, nullptr) << LastDialogError();
    FormObject* ok = FindDialogObject(dialog, "bOK");
    FormObject* message = FindDialogObject(dialog, "mess0");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(message, nullptr);
    FormObject* frameShape = nullptr;
    for (VFormObjectIterator it(dialog->context->FormRecord()); it.Current() != nullptr; it.Next())
        if (it.Current()->kind == FormObjectKind::kRectangle && frameShape == nullptr)
            frameShape = it.Current();
    ASSERT_NE(frameShape, nullptr);
    ok->resizeFlags = kResizeMoveH | kResizeMoveV;
    message->resizeFlags = kResizeGrowH;
    frameShape->resizeFlags = kResizeGrowH | kResizeGrowV;
    const Rect okBefore = ok->bounds;
    const Rect messageBefore = message->bounds;
    const Rect frameBefore = frameShape->bounds;
    const Rect content = TbGetWindowContentRect(dialog->window);
    const int32_t width = content.right - content.left;
    const int32_t height = content.bottom - content.top;

    // Nothing moves by nothing, on any page.
    for (int32_t page = 0; page <= dialog->context->PageCount(); ++page)
        ShiftObjectsAcrossVertical(*dialog->context, width, page, 0, 0);
    EXPECT_EQ(Sides(ok->bounds), Sides(okBefore));

    struct Case {
        int32_t dh, dv;
    };
    for (const Case c : {Case{60, 30}, Case{-20, -10}}) {
        SCOPED_TRACE(c.dh);
        ResizeDialogWindow(dialog, width + c.dh, height + c.dv);
        EXPECT_EQ(Sides(ok->bounds), Sides(Rect{int16_t(okBefore.top + c.dv), int16_t(okBefore.left + c.dh),
                                         int16_t(okBefore.bottom + c.dv), int16_t(okBefore.right + c.dh)}));
        EXPECT_EQ(Sides(message->bounds), Sides(Rect{messageBefore.top, messageBefore.left, messageBefore.bottom,
                                              int16_t(messageBefore.right + c.dh)}));
        EXPECT_EQ(Sides(frameShape->bounds), Sides(Rect{frameBefore.top, frameBefore.left,
                                                 int16_t(frameBefore.bottom + c.dv), int16_t(frameBefore.right + c.dh)}));
        if (c.dh > 0) {
            RedrawDialog(dialog);
            const std::string wrong = CompareWithGolden(NativeDCGetBitmap(TbGetPortDC(TbGetWindowPort(dialog->window))),
                std::string(KQ_TEST_DATA_DIR) + "/dialog-daccord-grown.png", KQ_TEST_OUTPUT_DIR,
                "dialog-daccord-grown", kDrawingTolerance);
            EXPECT_TRUE(wrong.empty()) << wrong;
        }
        ResizeDialogWindow(dialog, width, height);
        EXPECT_EQ(Sides(ok->bounds), Sides(okBefore));
    }
    CloseDialog(dialog);
    TbDisposeAllWindows();
}

// The sets of events new forms and objects start with; every kind of
// object gets the same.
TEST(DialogObjectSetsTest, NewFormsAndObjectsTakeTheirDefaultEvents)
{
    const uint64_t form = DefaultFormEventSet();
    for (const int event : {0, 10, 13, 16, 18, 21, 23, 25, 28, 38, 40, 43, 63})
        EXPECT_TRUE((form >> event) & 1) << event;
    for (const int event : {11, 12, 14, 15, 17, 22, 24, 29, 37, 41, 42})
        EXPECT_FALSE((form >> event) & 1) << event;
    for (const FormObjectKind kind : {FormObjectKind::kField, FormObjectKind::kActive, FormObjectKind::kLine}) {
        EXPECT_EQ(DefaultObjectEventSet(kind, true), 0x009801F0ull);
        EXPECT_EQ(DefaultObjectEventSet(kind, false), 0x009801FAull);
    }
}

namespace {

// Which set is the process's current one: its own, the first dialog's or
// the second's, with the flags as bits.
std::string WhoIsCurrent(DialogRecord* first, DialogRecord* second, VKQVariables* own)
{
    const VKQVariables* current = CurrentProcessVariables()->processSet;
    const std::string who = current == own ? "own" : current == first->variables ? "first"
        : current == second->variables                                           ? "second"
                                                                                 : "other";
    return who + "/" + std::to_string(CurrentDialogContextFlags());
}

} // namespace

// The process's own variables, parked while a dialog's are current, come
// back for a call out of the dialog and go again after it; a call between
// two form contexts picks the one it needs; the flags follow each step and
// come back with it.
TEST_F(DialogLayerTest, TheProcessesOwnVariablesComeBackForACallOutOfADialog)
{
    ProcessVariables* process = CurrentProcessVariables();
    if (process->processSet == nullptr)
        process->processSet = new VKQVariables();   // released with the process's variables
    VKQVariables* own = process->processSet;
    DialogRecord* first = NewDialogVariables(true);
    ASSERT_NE(first, nullptr);
    DialogRecord* second = OpenDialog("xp_Ask", kDialogModal, nullptr);
    if (second == nullptr)
        CloseDialog(first);
    ASSERT_NE(second, nullptr) << LastDialogError();
    const auto who = [&] { return WhoIsCurrent(first, second, own); };
    std::vector<std::string> steps;
    steps.push_back(who());
    DialogContextSave inDialog;
    EnterDialogContext(first, &inDialog);
    steps.push_back(who());
    {
        DialogContextSave outer;
        EnterOuterVariables(first, &outer);
        steps.push_back(who());
        LeaveOuterVariables(first, &outer);
    }
    steps.push_back(who());
    {
        // From the second dialog's form into a context of no dialog: the
        // process's own; into the second dialog's form: the second's.
        DialogContextSave call;
        EnterContextForCall(second->context.get(), nullptr, &call);
        steps.push_back(who());
        LeaveContextForCall(&call);
        EnterContextForCall(nullptr, second->context.get(), &call);
        steps.push_back(who());
        LeaveContextForCall(&call);
    }
    steps.push_back(who());
    LeaveDialogContext(first, &inDialog);
    steps.push_back(who());
    {
        // Outside any dialog a call out of none changes nothing.
        DialogContextSave call;
        EnterContextForCall(nullptr, nullptr, &call);
        steps.push_back(who());
        LeaveContextForCall(&call);
    }
    ProcessDialogFlags saved;
    SaveProcessDialogFlags(&saved, 1, 0, 1);
    steps.push_back(who());
    RestoreProcessDialogFlags(saved);
    steps.push_back(who());
    EXPECT_EQ(steps, (std::vector<std::string>{"own/0", "first/3", "own/0", "first/3", "own/0", "second/3",
                         "first/3", "own/0", "own/0", "own/5", "own/0"}));
    CloseDialog(second);
    CloseDialog(first);
}

// A call out of the dialog whose variables are current (a project method a
// plug-in runs) finds that dialog, with or without a form, and runs over
// the process's own variables; when the call closes the dialog (its frames
// left with it), leaving the call touches nothing of it and the process
// keeps its own variables.
TEST_F(DialogLayerTest, ACallOutOfTheCurrentDialogRunsOverTheProcessesOwnVariables)
{
    ProcessVariables* process = CurrentProcessVariables();
    if (process->processSet == nullptr)
        process->processSet = new VKQVariables();   // released with the process's variables
    VKQVariables* own = process->processSet;
    struct Case {
        const char* name;
        bool withForm;
        bool closedByTheCall;
    };
    const Case cases[] = {
        {"variables only", false, false},
        {"open form", true, false},
        {"variables only, closed by the call", false, true},
        {"open form, closed by the call", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRecord* dialog = c.withForm ? OpenDialog("xp_Ask", kDialogModal, nullptr) : NewDialogVariables(true);
        ASSERT_NE(dialog, nullptr) << LastDialogError();
        const auto who = [&] {
            const VKQVariables* current = CurrentProcessVariables()->processSet;
            return std::string(current == own ? "own" : current == dialog->variables ? "dialog" : "other") + "/"
                + std::to_string(CurrentDialogContextFlags());
        };
        EXPECT_EQ(DialogOfCurrentVariables(), nullptr);
        std::vector<std::string> steps;
        DialogContextSave inDialog;
        EnterDialogContext(dialog, &inDialog);
        EXPECT_EQ(DialogOfCurrentVariables(), dialog);
        DialogContextSave call;
        EnterCallOutOfCurrentDialog(&call);
        steps.push_back(who());
        EXPECT_EQ(DialogOfCurrentVariables(), nullptr);
        if (c.closedByTheCall) {
            LeaveDialogContext(dialog, &inDialog);
            CloseDialog(dialog);
            LeaveContextForCall(&call);
            EXPECT_EQ(CurrentProcessVariables()->processSet, own);
            EXPECT_EQ(CurrentDialogContextFlags(), 0);
            continue;
        }
        LeaveContextForCall(&call);
        steps.push_back(who());
        LeaveDialogContext(dialog, &inDialog);
        steps.push_back(who());
        EXPECT_EQ(steps, (std::vector<std::string>{"own/0", "dialog/3", "own/0"}));
        CloseDialog(dialog);
    }
}

// The messages a dialog's user sends its owner reach the owner with their
// kinds and values; the current edit's answer names the focused entry; a
// record without a form tells nobody and keeps message 35's value.
// The opener places a dialog's window, and may keep it hidden to show it
// itself.
TEST_F(DialogLayerTest, AnOpenerPlacesTheWindowAndMayKeepItHidden)
{
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    struct Case {
        const char* what;
        Rect position;
        bool keepHidden;
    };
    const Case cases[] = {
        {"placed and shown", Rect{120, 60, 320, 460}, false},
        {"placed and hidden", Rect{140, 80, 340, 480}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogOpening opening;
        opening.position = c.position;
        opening.keepHidden = c.keepHidden;
        DialogRecord* dialog = OpenDialog("xp_Ask", kDialogModal, nullptr, opening);
        ASSERT_NE(dialog, nullptr) << LastDialogError();
        const Rect content = TbGetWindowContentRect(dialog->window);
        EXPECT_EQ(content.top, c.position.top);
        EXPECT_EQ(content.left, c.position.left);
        EXPECT_EQ(TbIsWindowVisible(dialog->window), !c.keepHidden);
        CloseDialog(dialog);
    }
}

// The style sheet 804 of the resource chain replaces a font and size in
// the dialogs' texts and variable objects; a form opened without it keeps
// its own.
TEST_F(DialogLayerTest, TheStyleSheet804AdaptsTheDialogsFonts)
{
    DialogRecord* plain = OpenDialog("attention", kDialogModal, nullptr);
    ASSERT_NE(plain, nullptr) << LastDialogError();
    const FormObject* message = FindDialogObject(plain, "mess0");
    ASSERT_NE(message, nullptr);
    const int16_t font = message->font;
    const int16_t size = message->fontSize;
    const uint8_t style = message->style;
    CloseDialog(plain);

    char pattern[] = "/tmp/kq-dialog-styles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/styles.rsrc";
    TbCreateResFile(path.c_str());
    const int16_t styles = TbOpenResFile(path.c_str());
    ASSERT_GT(styles, 0);
    TbUseResFile(styles);
    std::vector<uint8_t> sheet(36 + 68 * 3, 0);
    const auto put = [&sheet](int32_t k, const unsigned char* name, uint8_t size, uint8_t style) {
        const size_t at = size_t(36 + 68 * k);
        std::memcpy(sheet.data() + at, name, size_t(name[0]) + 1);
        sheet[at + 66] = size;
        sheet[at + 67] = style;
    };
    unsigned char from[256] = {};
    TbGetFontName(font, from);
    put(0, from, uint8_t(size), 0);
    const unsigned char to[] = "\x0B" "DejaVu Sans";
    put(2, to, uint8_t(size + 3), 1);
    Handle data = TbNewHandle(int32_t(sheet.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(*data, sheet.data(), sheet.size());
    const unsigned char none[1] = {0};
    TbAddResource(data, 0x5374796C, 804, none);

    DialogRecord* adapted = OpenDialog("attention", kDialogModal, nullptr);
    ASSERT_NE(adapted, nullptr) << LastDialogError();
    message = FindDialogObject(adapted, "mess0");
    ASSERT_NE(message, nullptr);
    int16_t dejaVu = 0;
    TbGetFontNumber(to, &dejaVu);
    EXPECT_EQ(message->font, dejaVu);
    EXPECT_EQ(message->fontSize, size + 3);
    EXPECT_EQ(message->style, uint8_t(style | 1));
    CloseDialog(adapted);
    TbCloseResFile(styles);
    TbUseResFile(fResources);
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
}

TEST_F(DialogLayerTest, TheMessagesToADialogsOwnerCarryTheirKindsAndValues)
{
    DialogRecord* dialog = OpenDialog("xp_Ask", kDialogModal, nullptr);
    ASSERT_NE(dialog, nullptr) << LastDialogError();
    std::vector<std::string> heard;
    dialog->formEventCallback = [&heard](DialogRecord*, int16_t kind, const unsigned char* name,
                                    const TbEventRecord& event) {
        heard.push_back(std::to_string(kind) + ":" + std::to_string(int32_t(event.message)) + ":"
            + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    };
    std::string entry;
    if (const FormObject* focused = dialog->entry; focused != nullptr && focused->block.size() > kActiveName)
        entry.assign(reinterpret_cast<const char*>(focused->block.data() + kActiveName + 1),
            focused->block[kActiveName]);
    ASSERT_FALSE(entry.empty()) << "the question's entry has the focus";
    TriggerDialogFormMethod(dialog);
    unsigned char name[32] = {3, 'o', 'l', 'd'};
    EXPECT_TRUE(SendDialogEvent34(dialog, name));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), entry);
    SendDialogEvent35(dialog, -7);
    SendDialogEvent36(dialog, 70000);
    EXPECT_EQ(heard, (std::vector<std::string>{"33:0:", "34:0:" + entry, "35:-7:", "36:70000:"}));
    CloseDialog(dialog);

    DialogRecord* variables = NewDialogVariables(true);
    ASSERT_NE(variables, nullptr);
    bool told = false;
    variables->formEventCallback = [&told](DialogRecord*, int16_t, const unsigned char*, const TbEventRecord&) {
        told = true;
    };
    TriggerDialogFormMethod(variables);
    EXPECT_TRUE(SendDialogEvent34(variables, name));
    EXPECT_EQ(name[0], 0);
    SendDialogEvent35(variables, 12);
    SendDialogEvent36(variables, 13);
    EXPECT_FALSE(told);
    EXPECT_EQ(variables->pendingValue, 12);
    CloseDialog(variables);
    TriggerDialogFormMethod(nullptr);
    SendDialogEvent35(nullptr, 1);
}

// A key typed into an entry tells the owner of the key before it reaches
// the entry and of the entry's change once the variable holds the new
// text; a key that moves the caret changes nothing and tells only of itself.
TEST_F(DialogLayerTest, TheOwnerIsToldOfAnEntryChangedByAKey)
{
    DialogRecord* dialog = OpenDialog("xp_Ask", kDialogModal, nullptr);
    ASSERT_NE(dialog, nullptr) << LastDialogError();
    std::string entry;
    if (const FormObject* focused = dialog->entry; focused != nullptr && focused->block.size() > kActiveName)
        entry.assign(reinterpret_cast<const char*>(focused->block.data() + kActiveName + 1),
            focused->block[kActiveName]);
    ASSERT_FALSE(entry.empty()) << "the question's entry has the focus";
    SetDialogText(dialog, entry, "ab");
    std::vector<std::string> heard;
    dialog->formEventCallback = [&heard](DialogRecord* record, int16_t kind, const unsigned char* name,
                                    const TbEventRecord&) {
        const std::string told(reinterpret_cast<const char*>(name + 1), name[0]);
        heard.push_back(std::to_string(kind) + ":" + told + "=" + GetDialogText(record, told));
    };
    struct Case {
        uint8_t key;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {'c', {"17:" + entry + "=ab", "20:" + entry + "=abc"}},
        {28, {"17:" + entry + "=abc"}},   // the caret moves left
        {8, {"17:" + entry + "=abc", "20:" + entry + "=ac"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        (void)DispatchDialogEvent(dialog, Key(c.key));   // what was told is the result here
        EXPECT_EQ(heard, c.told) << int(c.key);
    }
    CloseDialog(dialog);
}

// The method lookup keeps what it asked of the dialog flags while the count
// of lookup changes holds: every change of the running process's flags
// moves the count (set, restored, forgotten, another process running).
TEST_F(DialogLayerTest, EveryChangeOfTheDialogFlagsMovesTheLookupCount)
{
    const int16_t own = CurrentProcessNumber();
    ProcessDialogFlags saved;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"flags set", [&] { SaveProcessDialogFlags(&saved, 1, 0, 1); }},
        {"another process running", [&] { SetCurrentProcessNumber(int16_t(own + 1)); }},
        {"the process back", [&] { SetCurrentProcessNumber(own); }},
        {"flags restored", [&] { RestoreProcessDialogFlags(saved); }},
        {"flags set again", [&] { SaveProcessDialogFlags(nullptr, 1, 1, 0); }},
        {"the process's state forgotten", [&] { ForgetProcessDialogState(own); }},
    };
    for (const auto& [what, change] : changes) {
        const uint64_t before = CodeLookupChangeCount();
        const uint8_t flags = CurrentDialogContextFlags();
        change();
        EXPECT_NE(CurrentDialogContextFlags(), flags) << what << ": the flags change";
        EXPECT_NE(CodeLookupChangeCount(), before) << what;
    }
    // Asking moves nothing.
    const uint64_t before = CodeLookupChangeCount();
    (void)CurrentDialogContextFlags();
    SetCurrentProcessNumber(own);
    EXPECT_EQ(CodeLookupChangeCount(), before);
}

// A pass's wait for the next event sleeps as the dialog's timer asks: a
// short timer's period, never more than 5 ticks (no timer sleeps 5).
TEST(DialogSleep, TheWaitFollowsTheDialogsTimer)
{
    struct Case {
        int32_t period;
        int32_t sleep;
    };
    const Case cases[] = {{0, 5}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {30, 5}};
    for (const Case& c : cases) {
        DialogRecord record;
        record.context = std::make_unique<VFormContext>(int16_t(0));
        record.context->SetTimer(c.period, 0);
        EXPECT_EQ(DialogSleepTicks(&record), c.sleep) << "period " << c.period;
    }
    DialogRecord bare;
    EXPECT_EQ(DialogSleepTicks(&bare), 5) << "no form: no timer";
}

// A dialog form whose own file holds a method code resource of the form's
// id runs it as its form method: a click on one of its buttons runs the
// method inside the dialog's variables, before the click ends the pass.
TEST_F(DialogLayerTest, ADialogFormsMethodHearsAClickOnItsObjects)
{
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    // xp_Ask's form, copied under another name and id into a file of the
    // test's own, with the method's code beside it.
    // The language runs as in the program: the tokenizer over the program's
    // vocabulary, the statements' interpreter.
    struct Language {
        Language()
        {
            ForgetStringListCache();
            ForgetLanguageGlobals();
            ForgetCommandNameIndex();
            struct ProgramCode final : OpenStructureCode {
                int16_t CommandCount() override { return 971; }
            };
            static ProgramCode structure;
            SetCodeStructureDelegate(structure);
            LanguageRuntimeStartup();
            StartLanguageCommands();
        }
        ~Language()
        {
            StopLanguageCommands();
            LanguageRuntimeShutdown();
            ResetCodeStructureDelegate();
            ForgetStringListCache();
            ForgetLanguageGlobals();
            ForgetCommandNameIndex();
            ResetDialogContextDelegate();
        }
    } language;
    const unsigned char askName[] = "\x06" "xp_Ask";
    Handle ask = TbGetNamedResource(kFormDescriptionType, askName);
    ASSERT_NE(ask, nullptr);
    const std::string form(*ask, size_t(TbGetHandleSize(ask)));
    const std::string text = "vHeard:=\"clicked\"";
    OwnedHandle source(TbNewHandle(int32_t(text.size())));
    OwnedHandle line(NewCodeBlock());
    ASSERT_TRUE(source && line);
    std::memcpy(*source.Get(), text.data(), text.size());
    int16_t offset = 0;
    ASSERT_EQ(CheckTokenizedText(nullptr, line.Get(), source.Get(), int16_t(text.size()), 0, &offset), 0) << offset;
    OwnedHandle chunks(TbNewHandleClear(int32_t(sizeof(Handle))));
    ASSERT_TRUE(chunks);
    Handle first = line.Get();
    std::memcpy(*chunks.Get(), &first, sizeof first);
    Handle code = TbNewHandle(0);
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(EncodeMethodChunks(Rect{}, -1, chunks.Get(), code), 0);

    char pattern[] = "/tmp/kq-dialog-method-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/heard.rsrc";
    TbCreateResFile(path.c_str());
    const int16_t own = TbOpenResFile(path.c_str());
    ASSERT_GT(own, 0);
    TbUseResFile(own);
    constexpr int16_t kHeardId = 30001;
    Handle copy = TbNewHandle(int32_t(form.size()));
    ASSERT_NE(copy, nullptr);
    std::memcpy(*copy, form.data(), form.size());
    const unsigned char heardName[] = "\x08" "xp_Heard";
    TbAddResource(copy, kFormDescriptionType, kHeardId, heardName);
    const unsigned char none[1] = {0};
    TbAddResource(code, kMethodCodeType, kHeardId, none);
    // A second copy without a form method of its own: its Cancel button
    // is given the method as its object method once the form is loaded.
    constexpr int16_t kObjectId = 30002;
    Handle second = TbNewHandle(int32_t(form.size()));
    ASSERT_NE(second, nullptr);
    std::memcpy(*second, form.data(), form.size());
    const unsigned char objectName[] = "\x09" "xp_Object";
    TbAddResource(second, kFormDescriptionType, kObjectId, objectName);
    // The method's code is read from the dialog's file while the process
    // is in the dialog's context: the structure layer asks the dialog
    // layer's flags, as the program's start-up has it.
    class DialogLayerFlags final : public DialogContextDelegate {
    public:
        uint8_t Flags() override { return CurrentDialogContextFlags(); }
        bool ChangesCounted() override { return true; }
    };
    static DialogLayerFlags flags;
    SetDialogContextDelegate(flags);

    struct Case {
        const char* form;
        bool objectMethod;   // the Cancel button runs the method as its own
        const char* heard;   // what the method left in the dialog's variable
    };
    const Case cases[] = {
        {"xp_Heard", false, "clicked"},   // the form method
        {"xp_Object", true, "clicked"},   // the button's method, the form having none
        {"xp_Ask", false, ""},            // no method at all: the click runs nothing
    };
    // The dialog runs in a process of its own, as the program's do.
    struct Heard {
        const char* form = nullptr;
        bool objectMethod = false;
        bool opened = false;
        bool dispatched = false;
        std::string heard;
    };
    static Heard* sHeard = nullptr;
    const auto process = [](void*) {
        Heard& run = *sHeard;
        DialogRecord* dialog = OpenDialog(run.form, kDialogModal, nullptr);
        run.opened = dialog != nullptr;
        if (dialog != nullptr) {
            // A button's method is its extension value.
            if (FormObject* cancel = FindDialogObject(dialog, "bCancel"); cancel != nullptr && run.objectMethod)
                cancel->extensionValue = 30001;
            // The Cancel button's middle.
            const Rect button = GetDialogObjectRect(dialog, "bCancel");
            const Rect content = TbGetWindowContentRect(dialog->window);
            run.dispatched = DispatchDialogEvent(dialog,
                Click(content, int16_t((button.left + button.right) / 2), int16_t((button.top + button.bottom) / 2)));
            run.heard = GetDialogText(dialog, "vHeard");
            CloseDialog(dialog);
        }
        EndCurrentProcess();
    };
    // The fonts are read on the main stack before the processes run (the
    // font library's first reading needs more than a process's stack).
    DialogRecord* warm = OpenDialog("xp_Ask", kDialogModal, nullptr);
    ASSERT_NE(warm, nullptr) << LastDialogError();
    CloseDialog(warm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Heard run;
        run.form = c.form;
        run.objectMethod = c.objectMethod;
        sHeard = &run;
        ASSERT_EQ(CreateProcessFiber(+process, 1, 0, true), 1);
        for (int steps = 0; AnyInUse() && steps < 100; ++steps) {
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
        }
        sHeard = nullptr;
        EXPECT_FALSE(AnyInUse());
        EXPECT_TRUE(run.opened) << LastDialogError();
        EXPECT_TRUE(run.dispatched);
        EXPECT_EQ(run.heard, c.heard);
    }
    TbCloseResFile(own);
    TbUseResFile(fResources);
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
}

// A gauge dragged tells its owner of every new value (the view dialog's
// rulers ask for it). An owner that closes the dialog as it hears of one
// ends the drag there: nothing more is told, and the gauge, gone with the
// dialog, is not touched again; an owner that leaves it open hears of the
// drag to its end.
TEST_F(DialogLayerTest, AGaugeDragEndsWhereTheDialogClosesUnderIt)
{
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    // The gauges are followed through the looks' trackers.
    CreateLookManager(VI_LookSettingsSource{});
    struct LooksGone {
        ~LooksGone() { DeleteLookManager(); }
    } looksGone;
    struct Case {
        const char* what;
        int closeAt;   // the value told that makes the owner close the dialog (0: none)
        int told;      // the values the owner hears of
    };
    const Case cases[] = {
        {"closed at the first value", 1, 1},
        {"closed at the third value", 3, 3},
        {"left open", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t records = CountDialogRecords();
        DialogRecord* dialog = OpenDialog("ct_3DView", kDialogModal, nullptr);
        ASSERT_NE(dialog, nullptr) << LastDialogError();
        int told = 0;
        dialog->formEventCallback = [&](DialogRecord* record, int16_t kind, const unsigned char*,
                                        const TbEventRecord&) {
            if (kind == kDialogFormEventEntryChanged && ++told == c.closeAt)
                CloseDialog(record);
        };
        // Along the ruler's middle, from its start to its end: a new value
        // at each place.
        const Rect ruler = GetDialogObjectRect(dialog, "rulh");
        ASSERT_GT(ruler.right, ruler.left);
        const Rect content = TbGetWindowContentRect(dialog->window);
        const int16_t v = int16_t(content.top + (ruler.top + ruler.bottom) / 2);
        const auto at = [&](int32_t percent) {
            return Point{v, int16_t(content.left + ruler.left + 4 + (ruler.right - ruler.left - 8) * percent / 100)};
        };
        // The loop waits twice a turn (for the place, then for the button).
        std::vector<Point> places;
        for (int32_t percent : {20, 40, 60, 80, 100})
            places.insert(places.end(), 2, at(percent));
        TbEventRecord press{};
        press.what = kTbMouseDownEvent;
        press.where = at(0);
        PressWithScript(press.where, places, [&] { (void)DispatchDialogEvent(dialog, press); });
        EXPECT_EQ(told, c.told);
        if (c.closeAt == 0) {
            EXPECT_TRUE(IsDialogRecordAlive(dialog));
            CloseDialog(dialog);
        }
        EXPECT_EQ(CountDialogRecords(), records) << "the dialog is gone";
    }
}
