// The framework's dialog class over the dialog layer, through a host entry
// point that hands every negative selector to the layer's host calls (as
// the program's entry point does): a modal run answered by keys and clicks
// that another process queues, its hooks called in the class's order; a
// modeless dialog that deletes itself when an event ends it; the named
// variables and arrays.
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HostParamBlock.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VPictData.h"
#include "framework/graphics/VPicture.h"
#include "framework/util/ValueCell.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VDialKQ.h"
#include "framework/ui/VFrame.h"
#include "framework/controls/VMenu.h"
#include "framework/controls/VMenuItem.h"
#include "framework/controls/VTextMenu.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vdialkq_test {

// The return value is 0 whatever happens; the outcome travels in block->error, which is cleared
// first and set to kHostErrUnknownSelector only when ServeDialogHostCall does not take the
// selector.
int32_t LayerEntry(int16_t selector, HostParamBlock* block)
{
    block->error = 0;
    // Selectors -5 and 5 both reach the layer as 5. The negation is computed as an int, so the
    // result is cast back to the 16-bit type.
    const auto absolute = int16_t(selector < 0 ? -selector : selector);
    if (!ServeDialogHostCall(absolute, *block))
        block->error = kHostErrUnknownSelector;
    return 0;
}

// A confirmation dialog of the class: it keeps what it was called with.
class ConfirmDialog : public VDialKQ {
public:
    ConfirmDialog() : VDialKQ(nullptr, "daccord") {}
    // The tests compare this list exactly, order included, so an extra entry pushed by any hook
    // changes every expected list.
    std::vector<std::string> calls;
    bool refuseFirstAccept = false;
    std::string messageSeen;

protected:
    // The text is set before the dialog opens and read back in InitDialog, which shows whether
    // opening the dialog keeps a value set beforehand.
    bool PrepareOpen() override
    {
        calls.push_back("PrepareOpen");
        SetTextVar("mess0", "From the class");
        return true;
    }
    bool InitDialog() override
    {
        calls.push_back("InitDialog");
        messageSeen = GetTextVar("mess0");
        return true;
    }
    void DoObjectAction(const std::string& name, int32_t) override { calls.push_back("Action " + name); }
    bool CanAccept(const std::string&, int32_t) override
    {
        calls.push_back("CanAccept");
        // The refusal works once: the flag is cleared as it is used, so the next attempt is
        // accepted. If it stayed set, the dialog would refuse every Return and the run would end
        // only at its step limit.
        if (refuseFirstAccept) {
            refuseFirstAccept = false;
            return false;
        }
        return true;
    }
    bool CanCancel(const std::string&, int32_t) override
    {
        calls.push_back("CanCancel");
        return true;
    }
    bool OnAccepted() override
    {
        calls.push_back("OnAccepted");
        return true;
    }
    void OnClose() override { calls.push_back("OnClose"); }
    // The character code is written in decimal, so Return is recorded as "Key 13" and Escape as
    // "Key 27".
    void OnBeforeKeystroke(const std::string&, int32_t, uint16_t character, uint16_t) override
    {
        calls.push_back("Key " + std::to_string(character));
    }
    // The point is recorded as the hook receives it, relative to the clicked object: a click at
    // 300,98 in the window's content is expected as "Click bOK 44,12".
    void OnClicked(const std::string& name, int32_t, int16_t h, int16_t v, bool, bool, bool) override
    {
        calls.push_back("Click " + name + " " + std::to_string(h) + "," + std::to_string(v));
    }
};

// What the test and its two processes share, reached through sRun because the process functions
// ignore their argument. The test fills in the answer and the refusal flag, the dialog's process
// the window and the results, and the answering process the step count.
struct DialogRun {
    // Receives the window's content rectangle, so that clicks can be placed relative to a window
    // whose position is known only once it is open.
    std::function<std::vector<TbEventRecord>(const Rect&)> answer;
    bool refuseFirstAccept = false;
    // Null until InitDialog runs; the answering process sends nothing before it is set.
    WindowPtr window = nullptr;
    bool finished = false;
    bool accepted = false;
    std::vector<std::string> calls;
    std::string messageSeen;
    int32_t steps = 0;
};
DialogRun* sRun = nullptr;

// Only the character code goes into the message; the position and the other fields stay zero. The
// button-up modifier says that the mouse is not pressed.
TbEventRecord Key(uint8_t c)
{
    TbEventRecord event{};
    event.what = kTbKeyDownEvent;
    event.message = c;
    event.modifiers = kTbButtonUpModifier;
    return event;
}

// Turns a point inside the window's content into a screen point, stored vertical first. With the
// content's top at 50 and left at 100, h 300 and v 98 give {148, 400}.
TbEventRecord Click(const Rect& content, int16_t h, int16_t v)
{
    TbEventRecord event{};
    event.what = kTbMouseDownEvent;
    event.where = {int16_t(content.top + v), int16_t(content.left + h)};
    return event;
}

// Publishes the window from InitDialog, since PrepareOpen runs before there is a window to answer.
class Watched : public ConfirmDialog {
protected:
    bool InitDialog() override
    {
        sRun->window = GetWindow();
        return ConfirmDialog::InitDialog();
    }
};

// Runs the dialog and copies its results out while the object still exists. The inner block
// destroys the dialog before finished is set and before the process ends, so the test can expect
// the record count to be back where it was.
void DialogProcess(void*)
{
    DialogRun& run = *sRun;
    {
        Watched dialog;
        dialog.refuseFirstAccept = run.refuseFirstAccept;
        run.accepted = dialog.DoModal();
        // Copied only after DoModal has returned, so that the OnClose entry is included.
        run.calls = dialog.calls;
        run.messageSeen = dialog.messageSeen;
    }
    run.finished = true;
    EndCurrentProcess();
}

// Polls until the dialog has finished, sending the prepared events once. They go to process 1,
// which is the dialog's because the tests create that process first and assert its number.
void AnswerProcess(void*)
{
    DialogRun& run = *sRun;
    bool answered = false;
    while (!run.finished) {
        ++run.steps;
        // Waiting for the sixth pass shows that the modal loop lets other processes run. All the
        // events are queued together, so in the refusal case the second Return is already waiting
        // when the first is refused.
        if (run.window != nullptr && !answered && run.steps > 5) {
            answered = true;
            for (const TbEventRecord& event : run.answer(TbGetWindowContentRect(run.window)))
                EXPECT_TRUE(QueueProcessEvent(event, 1));
        }
        // Hands the turn back. Without it the loop would never let the dialog's process run and
        // set finished.
        YieldNow();
    }
    EndCurrentProcess();
}

class VDialKQTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        *CurrentProcessState() = ProcessLanguageState{};
        SetShellWindowSystem(ToolboxWindowSystem());
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        // A fatal failure here ends SetUp before the entry point is installed, but TearDown still
        // runs, which is why it checks fResources before closing the file.
        ASSERT_GT(fResources, 0);
        TbUseResFile(fResources);
        gHostEntryPoint = &LayerEntry;
    }
    void TearDown() override
    {
        gHostEntryPoint = nullptr;
        *CurrentProcessState() = ProcessLanguageState{};
        // The variables are released before the set is overwritten with an empty one; after the
        // overwrite there would be nothing left to release them through.
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        if (fResources > 0)
            TbCloseResFile(fResources);
        SetShellWindowSystem({});
        SchedulerTest::TearDown();
    }
    // Runs one dialog against AnswerProcess. The order of creation matters: the dialog must become
    // process 1, the number to which the events are queued.
    void RunBoth(DialogRun* run)
    {
        sRun = run;
        ASSERT_EQ(CreateProcessFiber(&DialogProcess, 1, 0, true), 1);
        ASSERT_EQ(CreateProcessFiber(&AnswerProcess, 1, 0, true), 2);
        // The limit makes a dialog that never ends fail the test instead of hanging it. The test
        // clock moves on by one tick per step, and event polling is off, so the input is what
        // AnswerProcess queues.
        for (int steps = 0; steps < 2000 && AnyInUse(); ++steps) {
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
        }
        EXPECT_FALSE(AnyInUse()) << "the dialog never ended";
        // The run belongs to the caller's stack, so the shared pointer must not outlive the call.
        sRun = nullptr;
    }
    int16_t fResources = 0;
};

TEST_F(VDialKQTest, AModalRunCallsTheHooksInTheClasssOrder)
{
    using Events = std::vector<TbEventRecord>;
    using Calls = std::vector<std::string>;
    const Calls opening = {"PrepareOpen", "InitDialog"};
    // Puts the two opening hooks in front of a row's own calls, so each row lists only what
    // follows the opening.
    const auto with = [&](Calls tail) {
        Calls all = opening;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        const char* what;
        std::function<Events(const Rect&)> answer;
        bool refuseFirstAccept;
        bool accepted;
        Calls calls;
    };
    // The two flags of a row are refuseFirstAccept and then the expected result. Keys and clicks
    // meet at the same "Action" entry. In the last row the first Return stops at CanAccept, with
    // neither OnAccepted nor OnClose, and the dialog stays open for the second.
    const Case cases[] = {
        {"Return", [](const Rect&) { return Events{Key(13)}; }, false, true,
            with({"Key 13", "Action bOK", "CanAccept", "OnAccepted", "OnClose"})},
        {"Escape", [](const Rect&) { return Events{Key(27)}; }, false, false,
            with({"Key 27", "Action bCancel", "CanCancel", "OnClose"})},
        {"OK clicked", [](const Rect& r) { return Events{Click(r, 300, 98)}; }, false, true,
            with({"Click bOK 44,12", "Action bOK", "CanAccept", "OnAccepted", "OnClose"})},
        {"Cancel clicked", [](const Rect& r) { return Events{Click(r, 200, 98)}; }, false, false,
            with({"Click bCancel 44,12", "Action bCancel", "CanCancel", "OnClose"})},
        {"acceptance refused once", [](const Rect&) { return Events{Key(13), Key(13)}; }, true, true,
            with({"Key 13", "Action bOK", "CanAccept", "Key 13", "Action bOK", "CanAccept", "OnAccepted",
                "OnClose"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRun run;
        run.answer = c.answer;
        run.refuseFirstAccept = c.refuseFirstAccept;
        // Records are compared with the count before the run, not with zero, so records from
        // elsewhere do not disturb the check.
        const int32_t before = CountDialogRecords();
        RunBoth(&run);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.accepted, c.accepted);
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.messageSeen, "From the class") << "the preset survives the opening";
        EXPECT_GT(run.steps, 5) << "the other process ran while the dialog waited";
        EXPECT_EQ(CountDialogRecords(), before) << "the dialog's record went with the object";
        EXPECT_EQ(VDialKQ::CountDialogs(), 0);
    }
}

// The typed entry's selection: the question form offers a name with a
// range of it selected; the keys typed replace the range (Backspace
// removes it), and Return accepts.
struct SelectionCase {
    const char* what;
    // Both ends are positions between characters, counted from 0: in "Kim Novak" 4 lies just
    // before the N and 9 is the end of the text.
    int32_t start;
    int32_t end;
    std::vector<uint8_t> keys;
    std::string answer;
};
const SelectionCase* sSelectionCase = nullptr;
struct SelectionSeen {
    std::string focused;
    std::string answer;
    bool accepted = false;
};
SelectionSeen* sSelectionSeen = nullptr;

// Presets the entry before opening, selects the range once the window exists, and reads the entry
// back when the dialog is accepted, which comes before it closes.
class NameQuestion : public VDialKQ {
public:
    NameQuestion() : VDialKQ(nullptr, "xp_Ask") {}

protected:
    bool PrepareOpen() override
    {
        SetTextVar("Ent0", "Kim Novak");
        return true;
    }
    bool InitDialog() override
    {
        // AnswerProcess waits for this window, so without the assignment no key would be sent.
        sRun->window = GetWindow();
        SelectText("Ent0", sSelectionCase->start, sSelectionCase->end);
        // Read after SelectText, to check that the entry holding the selection is also the one the
        // keys will go to.
        sSelectionSeen->focused = GetFocusedObjectName();
        return true;
    }
    bool OnAccepted() override
    {
        sSelectionSeen->answer = GetTextVar("Ent0");
        return true;
    }
};

void SelectionProcess(void*)
{
    {
        NameQuestion dialog;
        sSelectionSeen->accepted = dialog.DoModal();
    }
    sRun->finished = true;
    EndCurrentProcess();
}

TEST_F(VDialKQTest, TheTypedTextReplacesTheSelectionMadeByName)
{
    // The ends are clipped to the nine characters and put in order. 4 to 32000 becomes 4 to 9,
    // "Novak"; 9 to 4 is the same range, so Backspace leaves "Kim "; -3 to 2 becomes 0 to 2, "Ki",
    // so Z gives "Zm Novak". Equal ends are a caret: at 5, two Backspaces remove the N and then
    // the space, leaving "Kimovak".
    const SelectionCase cases[] = {
        {"the last word, to past the end", 4, 32000, {'L', 'e', 'e'}, "Kim Lee"},
        {"the first word", 0, 3, {'T', 'o', 'm'}, "Tom Novak"},
        {"ends given backwards, then Backspace", 9, 4, {8}, "Kim "},
        {"a caret inside", 5, 5, {'x'}, "Kim Nxovak"},
        {"a caret, then Backspace twice", 5, 5, {8, 8}, "Kimovak"},
        {"a start before the text", -3, 2, {'Z'}, "Zm Novak"},
        {"all of it, then Backspace and typing", 0, 32000, {8, 'A', 'l'}, "Al"},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        sSelectionCase = &c;
        SelectionSeen seen;
        sSelectionSeen = &seen;
        DialogRun run;
        // Return is added after the row's keys, so the dialog is accepted only once they have been
        // typed. Capturing the row by reference is sound because the run ends within this pass of
        // the loop.
        run.answer = [&c](const Rect&) {
            std::vector<TbEventRecord> events;
            for (const uint8_t key : c.keys)
                events.push_back(Key(key));
            events.push_back(Key(13));
            return events;
        };
        sRun = &run;
        ASSERT_EQ(CreateProcessFiber(&SelectionProcess, 1, 0, true), 1);
        ASSERT_EQ(CreateProcessFiber(&AnswerProcess, 1, 0, true), 2);
        for (int steps = 0; steps < 2000 && AnyInUse(); ++steps) {
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
        }
        EXPECT_FALSE(AnyInUse()) << "the dialog never ended";
        sRun = nullptr;
        EXPECT_TRUE(seen.accepted);
        EXPECT_EQ(seen.focused, "Ent0");
        EXPECT_EQ(seen.answer, c.answer);
    }
    sSelectionCase = nullptr;
    sSelectionSeen = nullptr;
}

// A modeless dialog: an event that accepts it closes it, and it deletes
// itself; the variables, arrays and the text being edited by name between.
struct ModelessSeen {
    bool opened = false;
    std::string text;
    int32_t number = 0;
    std::vector<std::string> elements;
    int32_t size = 0;
    int32_t found = 0;
    int32_t numberElement = 0;
    bool boolean = false;
    int32_t sizeAfterDelete = 0;
    std::string longText;
    std::string edited;
    std::string title;
    bool pictureTaken = false;
    // Starts at -1, as dialogsAfter does, so a step that was skipped cannot pass for a real size
    // or count.
    int32_t pictureSize = -1;
    int32_t dialogsOpen = 0;
    bool closedBy = false;
    int32_t dialogsAfter = -1;
    bool gone = false;
};
ModelessSeen* sModeless = nullptr;

class Tool : public VDialKQ {
public:
    Tool() : VDialKQ(nullptr, "xp_Ask") {}
    // Writes to the shared results because the object itself cannot be asked once it is gone.
    // sModeless must therefore stay set until the dialog has been deleted.
    ~Tool() override { sModeless->gone = true; }

protected:
    void OnModelessClose() override { sModeless->closedBy = true; }
};

// Kept apart from ModelessProcess so that its strings and other locals are destroyed on return,
// before EndCurrentProcess is called.
void ModelessSteps()
{
    ModelessSeen& seen = *sModeless;
    // Must be made with new, because the dialog deletes itself when it ends.
    auto* tool = new Tool;
    tool->SetTitle("Find and Replace");
    seen.opened = tool->OpenModeless(0, false);
    if (!seen.opened)
        return;
    unsigned char title[256] = {};
    if (tool->GetWindow() != nullptr)
        TbGetWindowTitle(tool->GetWindow(), title);
    // The title is a Pascal string: byte 0 holds the length and the text starts at byte 1.
    seen.title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
    tool->SetTextVar("mess0", "Tool");
    seen.text = tool->GetTextVar("mess0");
    tool->SetLongVar("vCount", 42);
    seen.number = tool->GetLongVar("vCount");
    tool->MakeEmptyTextArray("aNames");
    // Index -1 appends "one". Index 9 lies past the end, so "two" becomes element 2 and no gap is
    // filled. Index 1 then replaces "one", leaving "uno" and "two" with a size of 2.
    tool->SetArrayText("aNames", -1, "one");
    tool->SetArrayText("aNames", 9, "two");
    tool->SetArrayText("aNames", 1, "uno");
    seen.size = tool->GetArraySize("aNames");
    // Elements are numbered from 1, so the last index equals the size.
    for (int32_t i = 1; i <= seen.size; ++i)
        seen.elements.push_back(tool->GetArrayText("aNames", i));
    seen.found = tool->FindArrayText("aNames", "two", 0);
    tool->MakeEmptyLongArray("aNumbers");
    tool->SetArrayNumber("aNumbers", -1, 7);
    seen.numberElement = tool->GetArrayNumber("aNumbers", 1);
    tool->MakeEmptyBooleanArray("aFlags");
    tool->SetArrayBoolean("aFlags", -1, true);
    seen.boolean = tool->GetArrayBoolean("aFlags", 1);
    // Removes one of the two names, so the size read next is 1.
    tool->DeleteArrayElements("aNames", 1, 1);
    seen.sizeAfterDelete = tool->GetArraySize("aNames");
    Handle bytes = TbNewHandle(24);
    {
        // The picture owns the 24 bytes and is destroyed at the end of this block, before the
        // variable is inspected. The size found later must come from a copy that the dialog holds.
        VPicture picture(new VPictData(bytes, /*owned=*/true));
        seen.pictureTaken = tool->SetPictureVarFromPicture("vPicture", picture);
    }
    // Reads the variable from the layer's record instead of through the class, to check both that
    // the cell is a picture and how large its data is.
    if (DialogRecord* record = HostDialogRecord(tool->Context())) {
        ValueCell cell;
        if (GetDialogVariable(record, "vPicture", &cell) && CellType(&cell) == kCellPicture)
            seen.pictureSize = CellLong(&cell, kCellDataSizeOffset);
    }
    // 600 characters are more than the 255 that a string with a one-byte length can hold, so this
    // exercises the separate long-text path.
    tool->SetLongTextVar("vLong", std::string(600, 'x'));
    seen.longText = tool->GetLongTextVar("vLong");
    tool->SetObjectText("mess0", "Retitled");
    tool->RedrawObject("bOK");
    tool->SetTextVar("Ent0", "typed");
    std::string edited;
    seen.edited = tool->GetEditedText(&edited) ? edited : "<none>";
    // Counted before the event is handled, while the dialog still exists.
    seen.dialogsOpen = VDialKQ::CountDialogs();
    // Return in its window accepts it: it closes and deletes itself.
    TbEventRecord key{};
    key.what = kTbKeyDownEvent;
    key.message = 13;
    (void)tool->HandleModelessEvent(tool->Context(), key);   // answered through what it does
    // The object has been deleted by now, so tool must not be used; the count is a static call and
    // needs no object.
    seen.dialogsAfter = VDialKQ::CountDialogs();
}

void ModelessProcess(void*)
{
    ModelessSteps();
    EndCurrentProcess();
}

TEST_F(VDialKQTest, AModelessDialogIsDrivenByNameAndDeletesItselfWhenItEnds)
{
    ModelessSeen seen;
    sModeless = &seen;
    const int32_t before = CountDialogRecords();
    ASSERT_EQ(CreateProcessFiber(&ModelessProcess, 1, 0, true), 1);
    // No second process is needed here, because the steps hand the key straight to the dialog
    // instead of queuing it.
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sModeless = nullptr;
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, "Find and Replace") << "the title given before opening";
    EXPECT_EQ(seen.text, "Tool");
    EXPECT_EQ(seen.number, 42);
    EXPECT_EQ(seen.elements, (std::vector<std::string>{"uno", "two"}));
    EXPECT_EQ(seen.found, 2);
    EXPECT_EQ(seen.numberElement, 7);
    EXPECT_TRUE(seen.boolean);
    EXPECT_EQ(seen.sizeAfterDelete, 1);
    EXPECT_EQ(seen.longText, std::string(600, 'x'));
    EXPECT_TRUE(seen.pictureTaken);
    EXPECT_EQ(seen.pictureSize, 24) << "a copy of the picture's bytes";
    EXPECT_EQ(seen.edited, "typed") << "the entry's text";
    EXPECT_EQ(seen.dialogsOpen, 1);
    EXPECT_TRUE(seen.closedBy);
    EXPECT_TRUE(seen.gone);
    EXPECT_EQ(seen.dialogsAfter, 0);
    EXPECT_EQ(CountDialogRecords(), before);
}

// A dialog's pop-up menu: shown from the top-left of one of its objects
// with an item checked, the user's choice answered. The screen while the
// menu is open is compared with tests/data/dialog-popup-menu.png (channel
// delta 48, 1 % of the pixels: the menu's text is the display's font).
class MenuFrame : public VFrame {
public:
    MenuFrame() : VFrame(nullptr, nullptr) {}
    // The frame owns the commands that Add creates, so they live exactly as long as it does.
    ~MenuFrame() override
    {
        for (auto& entry : fCommands)
            delete entry.second;
    }
    // Each number is to be added once: a second call would replace the stored pointer without
    // deleting the first command.
    void Add(int32_t number) { fCommands[number] = new VCommand(number); }
    VCommand* FindCommand(int32_t number) override
    {
        const auto it = fCommands.find(number);
        return it != fCommands.end() ? it->second : nullptr;
    }
    std::map<int32_t, VCommand*> fCommands;
};

// Shared by the test, the process that opens the menu and the step hook that plays the user.
struct PopUpSeen {
    HeadlessFrame* display = nullptr;
    bool opened = false;
    Rect okRect{};
    Rect content{};
    Rect menuBounds{};
    uint8_t checkedMark = 0;
    uint8_t otherMark = 0;
    // An empty string means that the image matched. The initial text survives if the third item is
    // never highlighted, so a capture that did not happen fails the test too.
    std::string golden = "not captured";
    // Starts at -1 because 0 is itself an answer, meaning that nothing was chosen.
    int16_t chosen = -1;
    int32_t steps = 0;
};
PopUpSeen* sPopUp = nullptr;

class SizeTool : public VDialKQ {
public:
    SizeTool() : VDialKQ(nullptr, "xp_Ask") {}
};

// Plays the user in small steps while the menu is tracked. With nothing highlighted it records the
// menu and moves the mouse to the third item; once that item is highlighted it compares the screen
// and presses Return.
void PopUpStep(void*)
{
    PopUpSeen& seen = *sPopUp;
    // Input already posted must be consumed first; otherwise the same move or key would be posted
    // again on the next step.
    if (seen.display->CountPendingInput() != 0)
        return;
    const TbMenuTrackState& state = TbGetMenuTrackState();
    // A way out: after 400 counted steps Escape is posted to end the tracking, so a menu that
    // never reaches the expected state fails the checks instead of hanging.
    if (++seen.steps > 400) {
        seen.display->PostKey(kNativeKeyEscape, true, 27);
        seen.display->PostKey(kNativeKeyEscape, false, 27);
        return;
    }
    if (state.depth != 1)
        return;
    const TbMenuLevel& level = state.levels[0];
    // Items are numbered from 1 and 0 means that none is highlighted. Item 2 is the one the caller
    // asked to have checked; item 1 is read as the contrast.
    if (level.hilited == 0) {
        seen.menuBounds = level.bounds;
        seen.checkedMark = TbGetItemMark(level.menu, 2);
        seen.otherMark = TbGetItemMark(level.menu, 1);
        const Rect item = TbMenuItemRect(level, 3);
        seen.display->PostMouseMove((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    } else if (level.hilited == 3) {
        // The display is brought up to date before its surface is compared.
        seen.display->Refresh();
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/dialog-popup-menu.png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            // Without a golden image the check still fails, but the rendering is written out and
            // its place is named in the message.
            seen.golden = "no golden image at " + golden + "; the rendering is in "
                + WriteMismatch(seen.display->Surface(), expected, 48, KQ_TEST_OUTPUT_DIR, "dialog-popup-menu");
        } else {
            const ImageComparison comparison = CompareWithImage(seen.display->Surface(), expected, 48);
            // The golden's text field differs in the 16 pixels of its
            // insertion point's column; no other pixel may.
            seen.golden = comparison.Within(ImageTolerance{48, 0.0, 16})
                ? std::string()
                : std::to_string(comparison.differing) + " pixels differ; see "
                    + WriteMismatch(seen.display->Surface(), expected, 48, KQ_TEST_OUTPUT_DIR, "dialog-popup-menu");
        }
        seen.display->PostKey(kNativeKeyReturn, true, 13);
        seen.display->PostKey(kNativeKeyReturn, false, 13);
    }
}

void PopUpProcess(void*)
{
    PopUpSeen& seen = *sPopUp;
    auto* tool = new SizeTool;
    seen.opened = tool->OpenModeless(0, false);
    if (seen.opened) {
        int32_t left = 0, top = 0, width = 0, height = 0;
        tool->GetObjectRect("bOK", &left, &top, &width, &height);
        // Converts left, top, width and height to a Rect, which is ordered top, left, bottom,
        // right. For example 10, 20, 60, 18 becomes {20, 10, 38, 70}.
        seen.okRect = Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
        seen.content = TbGetWindowContentRect(tool->GetWindow());
        MenuFrame frame;
        // Each command is added to the frame before the menu or item that uses its number is
        // built: 40 for the menu, 50 to 52 for the items.
        frame.Add(40);
        VTextMenu menu(&frame, 40, nullptr, 0);
        const char* const names[] = {"Small", "Medium", "Large"};
        for (int32_t i = 0; i < 3; ++i) {
            frame.Add(50 + i);
            VStr<63> name;
            name.FromCString(names[i], 0);
            new VMenuItemText(&menu, 50 + i, name, /*checkable=*/true, 0);
        }
        // The hook is installed only around the call that tracks the menu, and removed before the
        // frame and the menu go out of scope.
        TbSetMenuTrackStepHook(&PopUpStep, nullptr);
        // 4 and 6 are the distances right and down from bOK's top-left, and 2 is the item to
        // check. The call returns when the tracking ends, with the number of the chosen item.
        seen.chosen = tool->PopUpMenuAt(menu, 4, 6, "bOK", 2);
        TbSetMenuTrackStepHook(nullptr, nullptr);
        // Closing also deletes an opened dialog, so tool must not be used afterwards. One that
        // failed to open is deleted directly instead.
        tool->CloseModeless();
    } else {
        delete tool;
    }
    EndCurrentProcess();
}

TEST_F(VDialKQTest, APopUpMenuOpensAtAnObjectWithItsItemCheckedAndAnswersTheChoice)
{
    std::unique_ptr<HeadlessFrame> display = HeadlessFrame::Open(640, 400);
    ASSERT_NE(display, nullptr);
    display->Install();
    SetDialogPopUpMenuDelegate(MenuPopUpsForDialogs());
    PopUpSeen seen;
    seen.display = display.get();
    sPopUp = &seen;
    // The fonts are found once, outside the process's small stack.
    (void)NativeStockFont(NativeStockFontKind::kSystem);   // kept by the font layer
    // Asks for a stack of 512 KB, where the other tests pass 0.
    ASSERT_EQ(CreateProcessFiber(&PopUpProcess, 1, 512 * 1024, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sPopUp = nullptr;
    // Undoes the delegate set above before the first assertion that could leave the test early.
    ResetDialogPopUpMenuDelegate();
    ASSERT_TRUE(seen.opened);
    // The menu's top-left at (4, 6) from the OK button's.
    EXPECT_EQ(seen.menuBounds.left, seen.content.left + seen.okRect.left + 4);
    EXPECT_EQ(seen.menuBounds.top, seen.content.top + seen.okRect.top + 6);
    EXPECT_EQ(seen.checkedMark, kTbCheckMark);
    EXPECT_EQ(seen.otherMark, 0);
    EXPECT_EQ(seen.golden, "");
    EXPECT_EQ(seen.chosen, 3);
    EXPECT_EQ(VDialKQ::CountDialogs(), 0);
}

// Without the program's menus a dialog shows no pop-up: nothing is chosen.
TEST_F(VDialKQTest, WithoutTheProgramsMenusNoPopUpShows)
{
    MenuFrame frame;
    VTextMenu menu(&frame, 40, nullptr, 0);
    // This dialog is never opened and no object is named, so the call has to return without a
    // window to place the menu in.
    ConfirmDialog dialog;
    EXPECT_EQ(dialog.PopUpMenuAt(menu, 0, 0, nullptr, 1), 0) << "not open";
}

// A process disposed of while its modal dialog waits, with a modeless one
// open: neither stays in the list of dialogs, the modeless one (made with
// new) is deleted, and no record is left.
bool sAbortedToolGone = false;
// The destructor's flag is the evidence that disposing of the process deleted the object.
class AbortedTool : public VDialKQ {
public:
    AbortedTool() : VDialKQ(nullptr, "xp_Ask") {}
    ~AbortedTool() override { sAbortedToolGone = true; }
};
// Set just before DoModal is entered, so it says that the modal run is about to start, not that it
// is already waiting.
bool sModalWaiting = false;

void AbortedProcess(void*)
{
    // The modeless dialog is opened first, because DoModal does not return in this test and
    // nothing after it would run.
    auto* tool = new AbortedTool;
    if (!tool->OpenModeless(0, false))
        EndCurrentProcess();
    // Nothing of its own on the heap: the stack is never unwound.
    VDialKQ modal(nullptr, "daccord");
    sModalWaiting = true;
    (void)modal.DoModal();   // never answered: the process is disposed of
    EndCurrentProcess();
}

TEST_F(VDialKQTest, AProcessDisposedOfLeavesNoDialogOfTheClassBehind)
{
    class Disposal : public ProcessDisposalDelegate {
    public:
        // Disposing of a process does not run the destructors on its stack, so this call is what
        // takes the modal dialog off the list.
        void ProcessDisposing(int16_t n) override { (void)CloseDialogsOfProcess(n); }
    } disposal;
    SetProcessDisposalDelegate(disposal);
    struct Reset {
        // Declared after disposal and so destroyed before it: the delegate is unregistered while
        // its object still exists, even when an assertion leaves the test early.
        ~Reset() { ResetProcessDisposalDelegate(); }
    } reset;
    sAbortedToolGone = false;
    sModalWaiting = false;
    const int32_t before = CountDialogRecords();
    ASSERT_EQ(CreateProcessFiber(&AbortedProcess, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && !sModalWaiting; ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    // A few more steps let the process get from setting the flag into the modal loop.
    for (int steps = 0; steps < 5; ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    ASSERT_TRUE(sModalWaiting);
    EXPECT_EQ(VDialKQ::CountDialogs(), 2);
    DisposeProcessFiber(1);
    EXPECT_EQ(VDialKQ::CountDialogs(), 0);
    EXPECT_TRUE(sAbortedToolGone);
    EXPECT_EQ(CountDialogRecords(), before);
}

// The dialog's numbered commands: made once per number, found, deleted.
TEST_F(VDialKQTest, CommandsAreMadeOncePerNumberAndDeleted)
{
    ConfirmDialog dialog;
    VStr<31> name;
    name.FromCString("Replace", 0);
    // Null has two meanings here: a number below 1, and, as checked further down, a number already
    // in use. An existing command is fetched with GetCommand.
    EXPECT_EQ(dialog.GetOrCreateCommand(0, name), nullptr) << "numbers start at 1";
    VCommand* made = dialog.GetOrCreateCommand(3, name);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dialog.GetCommand(3), made);
    EXPECT_EQ(dialog.GetOrCreateCommand(3, name), nullptr) << "it exists";
    // Making number 3 first leaves number 2 empty, and asking for it gives null.
    EXPECT_EQ(dialog.GetCommand(2), nullptr);
    dialog.DeleteCommand(9);   // outside the count: ignored
    dialog.DeleteCommand(3);
    EXPECT_EQ(dialog.GetCommand(3), nullptr);
}

// Without a host entry point nothing opens and the getters answer nothing.
TEST_F(VDialKQTest, WithoutAHostNothingOpens)
{
    // SetUp has installed the entry point, so it is taken away again for this test.
    gHostEntryPoint = nullptr;
    ConfirmDialog dialog;
    EXPECT_FALSE(dialog.DoModal());
    // A missing array answers -1, which keeps it distinct from an array of size 0.
    EXPECT_EQ(dialog.GetArraySize("aNames"), -1);
    EXPECT_EQ(dialog.GetTextVar("mess0"), "");
    // OnClose is called although the opening failed and InitDialog never ran, so an override of
    // OnClose must not rely on anything that InitDialog sets up.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"PrepareOpen", "OnClose"}));
}

} // namespace vdialkq_test
