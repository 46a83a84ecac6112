// The dialog operations of the host entry point between processes: a
// dialog number serves only the process that made it, a dialog freed with
// its process leaves its number naming nothing, and a closed number is
// refused; the operations that
// do not name a dialog (a new context) are always served, the others only
// for the numbers given here.
#include "app/dialogs/AWindowDesc.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogVariables.h"
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/tests/DescribedStructure.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"

#include "language/runtime/HierList.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "framework/util/ValueCell.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dialog_host_calls_test {

struct Seen {
    int32_t made = 0;
    bool otherServed = true;
    std::string otherText = "<none>";
    bool ownServed = false;
    std::string ownText;
    int32_t madeAgain = 0;
    bool staleServed = true;
};
// The process bodies take their results' address from here and ignore their void* argument. It
// points at a local of the test, so it is set before the processes are created and cleared before
// that local goes.
Seen* sSeen = nullptr;

// The block carries texts in two shapes: shortText ends with a zero byte, while name starts with a
// length byte. This fills only the first, so the variable name must fit shortText together with
// its zero.
HostParamBlock Named(int32_t dialog, const char* variable)
{
    HostParamBlock block{};
    block.param1 = dialog;
    std::strcpy(reinterpret_cast<char*>(block.shortText), variable);
    return block;
}

// Reads the length-prefixed field back: byte 0 counts the characters that follow, and no closing
// zero is needed. A block nobody filled has length 0 and gives an empty string.
std::string Text(const HostParamBlock& block)
{
    return std::string(reinterpret_cast<const char*>(block.name + 1), block.name[0]);
}

// Makes a dialog with 200, stores "one" in its variable with 212 and reads it back with 211. It
// never ends by itself, so the test can dispose of a process that still owns a dialog.
void Maker(void*)
{
    HostParamBlock made{};
    (void)ServeDialogHostCall(200, made);
    // This also releases the second process, which yields for as long as the number is 0.
    sSeen->made = made.param1;
    HostParamBlock set = Named(made.param1, "vText");
    set.name[0] = 3;
    std::memcpy(set.name + 1, "one", 3);
    (void)ServeDialogHostCall(212, set);
    HostParamBlock get = Named(made.param1, "vText");
    sSeen->ownServed = ServeDialogHostCall(211, get);
    sSeen->ownText = Text(get);
    // Left open: the process is disposed of while it holds the dialog.
    for (;;)
        YieldNow();
}

void Other(void*)
{
    // Waits for the first process to publish its number. If that never happens this loop does not
    // end, and the step limit in the test is what stops the run.
    while (sSeen->made == 0)
        YieldNow();
    HostParamBlock get = Named(sSeen->made, "vText");
    sSeen->otherServed = ServeDialogHostCall(211, get);
    sSeen->otherText = Text(get);
    EndCurrentProcess();
}

// The toolbox's own windows stand behind the window table, as the shell
// hands them in.
class DialogHostCallsTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the window system is handed over, and TearDown undoes
        // the two in reverse order.
        SchedulerTest::SetUp();
        SetShellWindowSystem(ToolboxWindowSystem());
    }
    void TearDown() override
    {
        SetShellWindowSystem({});
        SchedulerTest::TearDown();
    }
};

TEST_F(DialogHostCallsTest, ANumberServesOnlyItsOwnProcessAndNothingOnceItsDialogIsGone)
{
    RegisterValueCellServices();
    // Ties a dialog's life to its process: disposing of process n closes the dialogs of n. The
    // object is a local of the test, so the delegate has to be reset before the test returns.
    class Disposal : public ProcessDisposalDelegate {
    public:
        void ProcessDisposing(int16_t n) override { (void)CloseDialogsOfProcess(n); }
    } disposal;
    SetProcessDisposalDelegate(disposal);
    Seen seen;
    sSeen = &seen;
    // Records are compared with this starting count, so the check does not depend on the count
    // being zero beforehand.
    const int32_t before = CountDialogRecords();
    // The process numbers are asserted because they are used as literals below: 2 in the loop
    // condition and 1 when the maker is disposed of.
    ASSERT_EQ(CreateProcessFiber(&Maker, 1, 0, true), 1);
    ASSERT_EQ(CreateProcessFiber(&Other, 1, 0, true), 2);
    // Only the second process is waited for, since the first yields forever. The limit of 200
    // steps keeps a stuck body from hanging the test.
    for (int steps = 0; steps < 200 && IsProcessInUse(2); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    EXPECT_NE(seen.made, 0);
    EXPECT_TRUE(seen.ownServed);
    EXPECT_EQ(seen.ownText, "one");
    // Another process's call goes on to the entry point's own operations.
    EXPECT_FALSE(seen.otherServed);
    // The refused call left the answer field as it was in the zeroed block, so nothing of the
    // other process's text shows up.
    EXPECT_EQ(seen.otherText, "");
    // The maker is still in use at this point and its dialog is still open; only the disposal on
    // the next line takes it away.
    EXPECT_EQ(CountHostDialogs(), 1);
    DisposeProcessFiber(1);
    EXPECT_EQ(CountDialogRecords(), before);
    EXPECT_EQ(CountHostDialogs(), 0);
    // A dialog made afterwards takes the free number; closed, the number
    // names nothing.
    HostParamBlock made{};
    ASSERT_TRUE(ServeDialogHostCall(200, made));
    HostParamBlock close{};
    close.param1 = made.param1;
    EXPECT_TRUE(ServeDialogHostCall(202, close));
    // After the first successful close, the same number is tried with an operation on a variable
    // and with a second close, and both are refused.
    HostParamBlock size = Named(made.param1, "vText");
    EXPECT_FALSE(ServeDialogHostCall(242, size));
    EXPECT_FALSE(ServeDialogHostCall(202, close));
    EXPECT_EQ(CountDialogRecords(), before);
    sSeen = nullptr;
    // Must come before the local delegate is destroyed at the end of the test.
    ResetProcessDisposalDelegate();
}

// The objects of an open dialog by name: a title by object name, entry
// taken away through the variable (the typing no longer goes there), an
// object hidden, another placed and measured, the page shown read and
// set; a form that is not there opens nothing.
struct ObjectsSeen {
    int32_t dialog = 0;
    // Starts at -1 because 0 is the expected answer for a form that is not there; a step that
    // never ran can then be told from a right answer.
    int32_t missing = -1;
    std::string title;
    bool entryGone = false;
    bool hidden = false;
    std::string bounds;
    std::string pages;
    bool closed = false;
};
ObjectsSeen* sObjects = nullptr;

std::string RectText(const int16_t* r)
{
    return std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," + std::to_string(r[3]);
}

// Makes its changes through the block, then reads most of them from the dialog's record. The
// record is read before 359 closes the dialog, because afterwards the number no longer leads to
// it.
void Opener(void*)
{
    ObjectsSeen& seen = *sObjects;
    HostParamBlock open{};
    // 201 takes the form's name in the length-prefixed field, so the count must agree with the
    // characters copied: 6 for "xp_Ask".
    open.name[0] = 6;
    std::memcpy(open.name + 1, "xp_Ask", 6);
    (void)ServeDialogHostCall(201, open);
    seen.dialog = open.param1;
    // A separate zeroed block, so the number read back from it cannot be the one of the dialog
    // that was just opened.
    HostParamBlock missing{};
    missing.name[0] = 7;
    std::memcpy(missing.name + 1, "NoForm!", 7);
    (void)ServeDialogHostCall(201, missing);
    seen.missing = missing.param1;
    if (seen.dialog != 0) {
        HostParamBlock title = Named(seen.dialog, "bOK");
        title.switch1 = 1;
        title.name[0] = 4;
        std::memcpy(title.name + 1, "Send", 4);
        (void)ServeDialogHostCall(340, title);
        HostParamBlock entry = Named(seen.dialog, "Ent0");
        entry.switch1 = 0;
        (void)ServeDialogHostCall(251, entry);
        HostParamBlock hide = Named(seen.dialog, "mess0");
        hide.param2 = 0;
        (void)ServeDialogHostCall(337, hide);
        // 393 takes the four numbers through a pointer, and 222 below writes four numbers back the
        // same way. Both arrays only have to live as long as the call.
        int16_t place[4] = {100, 20, 124, 110};
        HostParamBlock move = Named(seen.dialog, "bCancel");
        move.pointer = place;
        (void)ServeDialogHostCall(393, move);
        // Starts as zeros, so a measurement that wrote nothing would read "0,0,0,0" and not match
        // the place that was set.
        int16_t bounds[4] = {};
        HostParamBlock measure = Named(seen.dialog, "bCancel");
        measure.pointer = bounds;
        (void)ServeDialogHostCall(222, measure);
        seen.bounds = RectText(bounds);
        // The page shown; a page the form does not have changes nothing.
        for (const int32_t page : {0, 3, 1}) {
            // Asks for pages 0, 3 and 1 in turn and notes the page shown after each. The first two
            // do not exist and leave page 1, the third asks for page 1 itself, so the digits
            // collected are "111".
            HostParamBlock go = Named(seen.dialog, "");
            go.param2 = page;
            (void)ServeDialogHostCall(233, go);
            // A fresh block: the page read below is the answer of 234 and not the page just asked
            // for.
            HostParamBlock shown = Named(seen.dialog, "");
            (void)ServeDialogHostCall(234, shown);
            seen.pages += std::to_string(shown.param2);
        }
        // What the layer's record shows.
        DialogRecord* record = HostDialogRecord(seen.dialog);
        // Without a record the fields keep their starting values, and the expectations on the
        // title, the entry and the hidden object then fail.
        if (record != nullptr) {
            const FormObject* ok = FindDialogObject(record, "bOK");
            seen.title = ok != nullptr ? ok->title : "<none>";
            seen.entryGone = DialogEntryVariable(record).empty();
            const FormObject* message = FindDialogObject(record, "mess0");
            seen.hidden = message != nullptr && (message->flags & kFormObjectHiddenFlag) != 0;
        }
        HostParamBlock close{};
        close.param1 = seen.dialog;
        seen.closed = ServeDialogHostCall(359, close);
    }
    EndCurrentProcess();
}

TEST_F(DialogHostCallsTest, TheObjectsOfAnOpenDialogAreChangedByName)
{
    RegisterValueCellServices();
    // The program's resources are opened and made current before the process exists, and closed
    // only after the loop that runs it.
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    const int32_t before = CountDialogRecords();
    ObjectsSeen seen;
    sObjects = &seen;
    ASSERT_EQ(CreateProcessFiber(&Opener, 1, 0, true), 1);
    // Ends as soon as no process is in use, which the body brings about with its last call;
    // otherwise after 200 steps.
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sObjects = nullptr;
    TbCloseResFile(resources);
    EXPECT_NE(seen.dialog, 0);
    EXPECT_EQ(seen.missing, 0);
    EXPECT_EQ(seen.title, "Send");
    EXPECT_TRUE(seen.entryGone);
    EXPECT_TRUE(seen.hidden);
    EXPECT_EQ(seen.bounds, "100,20,124,110");
    EXPECT_EQ(seen.pages, "111");
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(CountDialogRecords(), before);
}

// The selectors whose meaning was chosen between two readings: 397 resizes
// the window; 398 finds a number in an array; 405 answers the form's name
// and the variable that takes the typing; 428 selects in the entry; 260,
// 329, 252 and 253 keep the object values for the owner; 205 and 553 are
// the plug-in layer's (its variable read and its array sort), not served
// here.
struct SelectorCase {
    // Printed when the case fails, to tell which row of the table it was.
    const char* what;
    int32_t selector;
    // Gets a block in which param1 already holds the dialog's number, and fills in only what its
    // selector needs on top.
    std::function<void(HostParamBlock&)> prepare;
    // Runs only when the call was served. It reads the effect either from the dialog's record or
    // from the block that came back, depending on the selector.
    std::function<std::string(DialogRecord*, const HostParamBlock&)> seen;
    // The cases share one dialog and run in table order, so this may rest on earlier rows. After
    // 260 keeps 7 and 329 keeps "Hint", the 252 row expects both of them, and the 253 row expects
    // exactly what the 252 row left.
    std::string expected;
};
struct SelectorsSeen {
    std::vector<std::string> results;
};
SelectorsSeen* sSelectors = nullptr;
const std::vector<SelectorCase>* sSelectorCases = nullptr;

// Writes the extras as one comparable line: the display byte, the extra text, then each setting as
// three numbers. "7//5,0,0/5,0,0" is display byte 7, no extra text and two settings that both read
// 5,0,0.
std::string Extras(DialogRecord* record, const char* name)
{
    DialogObjectExtras extras;
    if (!GetDialogObjectExtras(record, name, &extras))
        return "<none>";
    std::string text = std::to_string(extras.displayByte) + "/" + extras.extraText;
    for (const auto& setting : extras.settings)
        text += "/" + std::to_string(setting[0]) + "," + std::to_string(setting[1]) + "," + std::to_string(setting[2]);
    return text;
}

// Opens one dialog, gives it a text and an array for the cases to work on, and runs the whole
// table against it. If the dialog does not open it returns with no results, which the test notices
// by their number.
void SelectorSteps()
{
    HostParamBlock open{};
    open.name[0] = 6;
    std::memcpy(open.name + 1, "xp_Ask", 6);
    open.wordValue = kDialogModal;
    (void)ServeDialogHostCall(201, open);
    const int32_t dialog = open.param1;
    DialogRecord* record = HostDialogRecord(dialog);
    if (record == nullptr)
        return;
    // The six characters matter to the second 428 case: a selection from 2 to 32000 ends at 6.
    SetDialogText(record, "Ent0", "abcdef");
    // The array is emptied first and each number is then added at the end, giving 7, 9, 7 in
    // elements 1 to 3. The 398 case searches for 7 from element 2 on, so it must pass over the
    // first 7 and answer 3.
    ClearDialogLongintArray(record, "aNumbers");
    for (const int32_t n : {7, 9, 7})
        SetDialogArrayElementNumber(record, "aNumbers", -1, n);
    for (const SelectorCase& c : *sSelectorCases) {
        HostParamBlock block{};
        block.param1 = dialog;
        c.prepare(block);
        const bool served = ServeDialogHostCall(int16_t(c.selector), block);
        // A refused call is recorded as a text of its own and the reader is not run. The readers
        // for 205 and 553 return an empty text, so if either selector were served its row would
        // fail.
        sSelectors->results.push_back(served ? c.seen(record, block) : "<not served>");
    }
    HostParamBlock close{};
    close.param1 = dialog;
    (void)ServeDialogHostCall(202, close);
}

void SelectorProcess(void*)
{
    SelectorSteps();
    EndCurrentProcess();
}

TEST_F(DialogHostCallsTest, TheSelectorsNamedTwiceServeTheMeaningChosenForThem)
{
    RegisterValueCellServices();
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    // Gives back a function that writes the variable's name into a block. The 205 and 553 rows use
    // it directly as their preparation, others call it inside a lambda. It keeps only the pointer,
    // which is enough for string literals.
    const auto name = [](const char* variable) {
        return [variable](HostParamBlock& b) { std::strcpy(reinterpret_cast<char*>(b.shortText), variable); };
    };
    // Fills the length-prefixed field; the count is a single byte, so a text may have at most 255
    // characters.
    const auto text = [](HostParamBlock& b, const char* t) {
        b.name[0] = uint8_t(std::strlen(t));
        std::memcpy(b.name + 1, t, b.name[0]);
    };
    const std::vector<SelectorCase> cases = {
        {"397 resizes the window", 397, [](HostParamBlock& b) { b.param2 = 500; b.param3 = -1; },
            [](DialogRecord* r, const HostParamBlock&) {
                // Only the width is compared, from the window's content rectangle after the call:
                // right minus left must be the 500 given in param2.
                const Rect c = TbGetWindowContentRect(r->window);
                return std::to_string(c.right - c.left);
            },
            "500"},
        {"398 finds a number from an element on", 398,
            [&](HostParamBlock& b) { name("aNumbers")(b); b.longValue = 7; b.param2 = 2; },
            [](DialogRecord*, const HostParamBlock& b) { return std::to_string(b.param2); }, "3"},
        {"428 selects in the named entry", 428,
            [&](HostParamBlock& b) { name("Ent0")(b); b.param2 = 4; b.param3 = 1; },
            [](DialogRecord* r, const HostParamBlock&) {
                // The row passes the two ends as 4 and 1 and expects "1,4", so the selection comes
                // out with the lower position first whichever way round it was given.
                int32_t start = -1, end = -1;
                (void)GetFocusedTextSelection(r, &start, &end);   // the zeros stand for no entry
                return std::to_string(start) + "," + std::to_string(end);
            },
            "1,4"},
        {"428 past the text holds to its end", 428, [&](HostParamBlock& b) { b.param2 = 2; b.param3 = 32000; },
            [](DialogRecord* r, const HostParamBlock&) {
                // This row names no variable, so the selection goes to the entry that has the
                // typing. Position 32000 lies past the text "abcdef" and is brought back to its
                // length, giving "2,6".
                int32_t start = -1, end = -1;
                (void)GetFocusedTextSelection(r, &start, &end);   // the zeros stand for no entry
                return std::to_string(start) + "," + std::to_string(end);
            },
            "2,6"},
        {"405 answers the form and the entry", 405, [](HostParamBlock&) {},
            [](DialogRecord*, const HostParamBlock& b) {
                // The two answers come back in the two text shapes: the form's name
                // length-prefixed in name, the entry's variable zero-terminated in shortText.
                return Text(b) + "," + reinterpret_cast<const char*>(b.shortText);
            },
            "xp_Ask,Ent0"},
        {"260 keeps a display byte", 260, [&](HostParamBlock& b) { name("Ent0")(b); b.param2 = 7; },
            [](DialogRecord* r, const HostParamBlock&) { return Extras(r, "Ent0"); }, "7//5,0,0/5,0,0"},
        {"329 keeps an extra text", 329, [&](HostParamBlock& b) { name("Ent0")(b); text(b, "Hint"); },
            [](DialogRecord* r, const HostParamBlock&) { return Extras(r, "Ent0"); }, "7/Hint/5,0,0/5,0,0"},
        {"252 keeps the first setting, a date", 252,
            [&](HostParamBlock& b) {
                name("Ent0")(b);
                // The 4 is the setting's kind and returns as its first number. The three date
                // parts return as two numbers: 0 and 12 are joined with 12 in the upper half, 12 *
                // 65536 = 786432, and 3 stands alone.
                b.param2 = 4;
                b.dateValue[0] = 0;
                b.dateValue[1] = 12;
                b.dateValue[2] = 3;
            },
            [](DialogRecord* r, const HostParamBlock&) { return Extras(r, "Ent0"); },
            "7/Hint/4," + std::to_string(12 << 16) + ",3/5,0,0"},
        {"253 of an unknown kind changes nothing", 253, [&](HostParamBlock& b) { name("Ent0")(b); b.param2 = 7; },
            [](DialogRecord* r, const HostParamBlock&) { return Extras(r, "Ent0"); },
            "7/Hint/4," + std::to_string(12 << 16) + ",3/5,0,0"},
        {"205 is the plug-in layer's", 205, name("Ent0"), [](DialogRecord*, const HostParamBlock&) { return ""; },
            "<not served>"},
        {"553 is the plug-in layer's", 553, name("aNumbers"), [](DialogRecord*, const HostParamBlock&) { return ""; },
            "<not served>"},
    };
    SelectorsSeen seen;
    // The results and the table are locals of the test, reached by the process through these
    // pointers. They are set before the process is created and cleared once it has run.
    sSelectors = &seen;
    sSelectorCases = &cases;
    ASSERT_EQ(CreateProcessFiber(&SelectorProcess, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sSelectors = nullptr;
    sSelectorCases = nullptr;
    TbCloseResFile(resources);
    // Checked before the loop because the loop indexes both vectors together; a process that
    // stopped early would otherwise be read past its end.
    ASSERT_EQ(seen.results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(seen.results[i], cases[i].expected) << cases[i].what;
}

// The rest of a dialog's life through the block: the owner's value, the
// window and back, the front window with its process, the form's name, texts of any length through handles
// (a variable and a text array's element), a picture copied in, the
// dialog's variables made the process's own between 215 and 216, a round
// with an event, the window resized and a timer set; 363 closes the
// window and keeps the variables, 448 leaves the window to the caller.
struct RestSeen {
    int32_t dialog = 0;
    int32_t backPointer = 0;
    bool windowFound = false;
    bool frontFound = false;
    std::string formName;
    // Holds the text's length only if the text came back unchanged, otherwise 0, so one number
    // checks both content and size.
    size_t longText = 0;
    size_t longElement = 0;
    int32_t pictureSize = -1;
    bool enteredOwn = false;
    bool leftOwn = false;
    bool finishedByEscape = false;
    int32_t width = 0;
    int32_t timer = -1;
    bool windowClosedVariablesKept = false;
    bool windowLeft = false;
};
RestSeen* sRest = nullptr;

// Takes the block by value and returns the answered copy, so the caller's block stays as it was
// and can be used again. Whether the call was served is dropped; steps that need to know call the
// entry point directly. Memory that a pointer in the block leads to is still shared with the
// callee.
HostParamBlock Call(int32_t selector, HostParamBlock block)
{
    (void)ServeDialogHostCall(int16_t(selector), block);
    return block;
}

// Opens a modal dialog on the form "xp_Ask" and returns its number. Callers go on only if the
// number leads to a record.
int32_t OpenAsk()
{
    HostParamBlock open{};
    open.name[0] = 6;
    std::memcpy(open.name + 1, "xp_Ask", 6);
    open.wordValue = kDialogModal;
    return Call(201, open).param1;
}

// The process's body returns before the process ends: an ended process's
// stack is not unwound.
void RestSteps()
{
    RestSeen& seen = *sRest;
    seen.dialog = OpenAsk();
    DialogRecord* record = HostDialogRecord(seen.dialog);
    if (record == nullptr)
        return;
    // 258 stores a value for the owner in param2 and 259 must hand the same value back in a block
    // that did not contain it.
    HostParamBlock store = Named(seen.dialog, "");
    store.param2 = 0x5EED;
    (void)Call(258, store);
    seen.backPointer = Call(259, Named(seen.dialog, "")).param2;
    HostParamBlock window = Call(262, Named(seen.dialog, ""));
    // Holds nothing but the window, so the dialog number that 261 answers can only have been found
    // from the window.
    HostParamBlock found{};
    found.pointer = window.pointer;
    seen.windowFound = window.pointer != nullptr && Call(261, found).param1 == seen.dialog;
    // The dialog's window is in front, its process the caller.
    HostParamBlock front{};
    front.param2 = 1;
    front = Call(90, front);
    // Compared with the window answered by 262 and with the number of the process running this
    // body, so the check makes sense only inside the process.
    seen.frontFound = front.pointer == window.pointer && front.param1 == CurrentProcessNumber();
    seen.formName = Text(Call(405, Named(seen.dialog, "")));

    // 1000 characters in and out of a variable and of an array element.
    const std::string text(1000, 'k');
    // A thousand characters are more than the 255 a length byte can count, so long texts travel in
    // a Handle. This one stays the caller's and serves three calls below: the variable, the array
    // element and the picture.
    Handle in = TbNewHandle(int32_t(text.size()));
    std::memcpy(*in, text.data(), text.size());
    HostParamBlock put = Named(seen.dialog, "vLong");
    put.pointer = in;
    (void)Call(308, put);
    HostParamBlock got = Call(309, Named(seen.dialog, "vLong"));
    // 309 answers with a Handle that belongs to the caller, so it is disposed of here once its
    // content has been compared.
    if (Handle out = static_cast<Handle>(got.pointer)) {
        seen.longText = std::string(*out, size_t(TbGetHandleSize(out))) == text ? text.size() : 0;
        TbDisposeHandle(out);
    }
    (void)Call(331, Named(seen.dialog, "aLong"));
    HostParamBlock element = Named(seen.dialog, "aLong");
    element.pointer = in;
    element.param2 = 1;
    (void)Call(332, element);
    // 333 works the other way round from 309: the caller brings the Handle, empty here, and the
    // call resizes it to the element's text.
    Handle into = TbNewHandle(0);
    HostParamBlock read = Named(seen.dialog, "aLong");
    read.pointer = into;
    read.param2 = 1;
    (void)Call(333, read);
    seen.longElement = std::string(*into, size_t(TbGetHandleSize(into))) == text ? text.size() : 0;
    TbDisposeHandle(into);
    // The picture is made from the same 1000 bytes of text, so what is checked is the type and
    // size of the variable, not that it can be drawn.
    HostParamBlock picture = Named(seen.dialog, "vPicture");
    picture.pointer = in;
    (void)Call(213, picture);
    TbDisposeHandle(in);   // the variable keeps its own copy
    ValueCell cell;
    // Read after the source Handle has been disposed of. If the variable is absent or is not a
    // picture, the size stays at -1.
    if (GetDialogVariable(record, "vPicture", &cell) && CellType(&cell) == kCellPicture)
        seen.pictureSize = CellLong(&cell, kCellDataSizeOffset);

    // The dialog's variables are the process's between 215 and 216.
    VKQVariables* processSet = CurrentProcessVariables()->processSet;
    HostParamBlock enter = Call(215, Named(seen.dialog, ""));
    seen.enteredOwn = CurrentProcessVariables()->processSet == record->variables;
    HostParamBlock leave = Named(seen.dialog, "");
    // 216 needs the value that 215 answered in param2. The two calls form a pair, and between them
    // the process's variables are the dialog's own set.
    leave.param2 = enter.param2;
    (void)Call(216, leave);
    seen.leftOwn = CurrentProcessVariables()->processSet == processSet;

    // A key-down event carrying character 27, which is Escape. The dialog receives it through the
    // block's pointer for one round, and a non-zero switch2 tells that the round finished the
    // dialog.
    TbEventRecord escape{};
    escape.what = kTbKeyDownEvent;
    escape.message = 27;
    escape.modifiers = 0;
    HostParamBlock round = Named(seen.dialog, "");
    round.pointer = &escape;
    seen.finishedByEscape = Call(381, round).switch2 != 0;

    HostParamBlock size = Named(seen.dialog, "");
    size.param2 = 420;
    size.param3 = 230;
    (void)Call(397, size);
    // Measured from the window itself and not from the block, so the check sees what 397 really
    // did. Only the width of 420 is compared.
    const Rect content = TbGetWindowContentRect(record->window);
    seen.width = content.right - content.left;
    HostParamBlock timer = Named(seen.dialog, "");
    timer.param2 = 30;
    (void)Call(409, timer);
    // Read from the form's context; -1 stands for a dialog without one.
    seen.timer = record->context != nullptr ? record->context->TimerInterval() : -1;

    // Kept before 363 closes the window. Afterwards the pointer is only passed to the test whether
    // it still is a window.
    TbWindowRecord* shown = record->window;
    (void)Call(363, Named(seen.dialog, ""));
    HostParamBlock afterClose = Named(seen.dialog, "vLong");
    // The window must be gone while 309 still finds the text stored earlier, which shows that the
    // variables outlive it. The number stays valid until 202 below ends the dialog altogether.
    seen.windowClosedVariablesKept = !TbIsWindow(shown) && ServeDialogHostCall(309, afterClose)
        && afterClose.pointer != nullptr;
    // The Handle is the caller's even when the check above came out false, so it is released on
    // its own condition.
    if (afterClose.pointer != nullptr)
        TbDisposeHandle(static_cast<Handle>(afterClose.pointer));
    (void)Call(202, Named(seen.dialog, ""));

    // A second dialog for the other way to end one: after 448 the number names nothing but the
    // window is still there.
    const int32_t second = OpenAsk();
    DialogRecord* other = HostDialogRecord(second);
    TbWindowRecord* kept = other != nullptr ? other->window : nullptr;
    (void)Call(448, Named(second, ""));
    seen.windowLeft = kept != nullptr && TbIsWindow(kept) && HostDialogRecord(second) == nullptr;
    // With the dialog gone, nothing in the test would close this window any more, so the caller
    // disposes of it.
    if (kept != nullptr && TbIsWindow(kept))
        TbDisposeWindow(kept);
}

void Rest(void*)
{
    RestSteps();
    EndCurrentProcess();
}

TEST_F(DialogHostCallsTest, TheRestOfADialogsLifeIsServedThroughTheBlock)
{
    RegisterValueCellServices();
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    const int32_t before = CountDialogRecords();
    RestSeen seen;
    sRest = &seen;
    ASSERT_EQ(CreateProcessFiber(&Rest, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sRest = nullptr;
    TbCloseResFile(resources);
    // Asserted first, because a dialog that did not open would make all the later expectations
    // fail without telling why.
    ASSERT_NE(seen.dialog, 0);
    EXPECT_EQ(seen.backPointer, 0x5EED);
    EXPECT_TRUE(seen.windowFound);
    EXPECT_TRUE(seen.frontFound);
    EXPECT_EQ(seen.formName, "xp_Ask");
    EXPECT_EQ(seen.longText, 1000u);
    EXPECT_EQ(seen.longElement, 1000u);
    EXPECT_EQ(seen.pictureSize, 1000);
    EXPECT_TRUE(seen.enteredOwn);
    EXPECT_TRUE(seen.leftOwn);
    EXPECT_TRUE(seen.finishedByEscape);
    EXPECT_EQ(seen.width, 420);
    EXPECT_EQ(seen.timer, 30);
    EXPECT_TRUE(seen.windowClosedVariablesKept);
    EXPECT_TRUE(seen.windowLeft);
    // Both ways of ending a dialog are covered by this count: 363 followed by 202, and 448 alone.
    EXPECT_EQ(CountDialogRecords(), before);
}

// A drop on a dialog's object ends a pass with the target's name; 237
// answers its source (the name it shows, its dialog, the dragged row), the
// row dropped on and the target's name; a dialog without a drop answers
// empty names and -1.
struct DropSeen {
    int32_t source = 0;
    int32_t target = 0;
    bool found = false;
    std::string sourceName;
    std::string targetName;
    std::string passName;
    HostParamBlock answer{};
    HostParamBlock none{};
};
DropSeen* sDrop = nullptr;

// The variable an active object shows.
std::string NameOfObject(const VFormObject* object)
{
    // The description is a plain run of bytes in which the name sits at a fixed offset, a length
    // byte first. A block that ends at or before that offset has no name.
    const std::vector<uint8_t>& block = object->Description()->block;
    if (block.size() <= size_t(kActiveName))
        return {};
    // The length byte is held to the bytes that really follow it: if it says 10 and only 6 are
    // left, 6 are taken.
    const size_t length = std::min<size_t>(block[kActiveName], block.size() - size_t(kActiveName) - 1);
    return std::string(reinterpret_cast<const char*>(block.data() + kActiveName + 1), length);
}

// Follows the next links of the chain the context currently has and returns the form object behind
// the first active entry, or null if there is none. The record must have a context.
VFormObject* FirstActiveObject(DialogRecord* record)
{
    for (FormObject* o = record->context->CurrentChain(); o != nullptr; o = o->next)
        if (o->kind == FormObjectKind::kActive)
            return record->context->ObjectOf(o);
    return nullptr;
}

void DropSteps()
{
    DropSeen& seen = *sDrop;
    // Both dialogs are opened from the same form, so names alone do not prove much. The dialog
    // number answered in param3 is what shows which of the two was the source.
    seen.source = OpenAsk();
    seen.target = OpenAsk();
    DialogRecord* source = HostDialogRecord(seen.source);
    DialogRecord* target = HostDialogRecord(seen.target);
    DropReceiverFinder* finder = CurrentDropReceiverFinder();
    if (source == nullptr || target == nullptr || finder == nullptr)
        return;
    // Checks the lookup on which a drop depends: a dialog's window leads to that dialog's context,
    // and no window leads to none.
    seen.found = finder->ContextOfWindow(target->window) == target->context.get()
        && finder->ContextOfWindow(nullptr) == nullptr;
    VFormObject* from = FirstActiveObject(source);
    VFormObject* onto = FirstActiveObject(target);
    if (from == nullptr || onto == nullptr)
        return;
    seen.sourceName = NameOfObject(from);
    seen.targetName = NameOfObject(onto);
    // The drag record is raw bytes, so the two rows are copied to their offsets as 32-bit numbers.
    // Row 2 can be told from the -1 answered when there was no drop.
    DragRecord record{};
    const int32_t dragged = 2;
    const int32_t dropped = -1;
    std::memcpy(record.data() + kDragSourcePosition, &dragged, sizeof dragged);
    std::memcpy(record.data() + kDragDropPosition, &dropped, sizeof dropped);
    // The target's context and object come first, then the source's. The call leaves its trace in
    // the target's record, where the next line finds the name that ended the pass.
    finder->ReceiveDrop(*target->context, *onto, source->context.get(), from, record);
    seen.passName = std::string(reinterpret_cast<const char*>(target->objectName + 1), target->objectName[0]);
    seen.answer = Call(237, Named(seen.target, ""));
    // The source received no drop itself, so asking it gives the empty answer although it took
    // part in one.
    seen.none = Call(237, Named(seen.source, ""));
    (void)Call(202, Named(seen.target, ""));
    (void)Call(202, Named(seen.source, ""));
}

void Dropper(void*)
{
    DropSteps();
    EndCurrentProcess();
}

TEST_F(DialogHostCallsTest, ADropOnADialogsObjectIsAnsweredWithItsSource)
{
    RegisterValueCellServices();
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    DropSeen seen;
    sDrop = &seen;
    ASSERT_EQ(CreateProcessFiber(&Dropper, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sDrop = nullptr;
    TbCloseResFile(resources);
    ASSERT_NE(seen.target, 0);
    EXPECT_TRUE(seen.found);
    // Asserted because an empty name would make the comparison with the pass's name succeed
    // without proving anything.
    ASSERT_FALSE(seen.targetName.empty());
    EXPECT_EQ(seen.passName, seen.targetName);
    EXPECT_EQ(Text(seen.answer), seen.sourceName);
    // The answer spreads over the block: the source dialog in param3, the dragged row in
    // longValue, the row dropped on in param4, and the target's name zero-terminated in shortText.
    EXPECT_EQ(seen.answer.param3, seen.source);
    EXPECT_EQ(seen.answer.longValue, 2);
    EXPECT_EQ(seen.answer.param4, -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen.answer.shortText)), seen.targetName);
    EXPECT_EQ(Text(seen.none), "");
    EXPECT_EQ(seen.none.param3, 0);
    EXPECT_EQ(seen.none.longValue, -1);
    EXPECT_EQ(seen.none.param4, -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen.none.shortText)), "");
}

// The structure's tables a user may see with their visible fields as a
// hierarchical list held in a dialog's variable: both levels by name (a
// hidden table, a table whose only field is invisible and an invisible
// field left out), one table alone when asked, the selected item's table
// and field read back, the list disposed of.
TEST_F(DialogHostCallsTest, AVariableHoldsTheStructuresTablesAndFieldsAsAList)
{
    RegisterValueCellServices();
    // A leading dash marks a hidden table or an invisible field. The order gives the numbers used
    // below: Zoo is table 1, Animals 2, Vault 3 and Attic 4; within Zoo, Name is field 1, Age 2
    // and Keeper 3.
    StructureDescription description = dialogs_test_support::DescribeTables(
        {{"Zoo", {"Name", "Age", "-Keeper"}}, {"Animals", {"Kind"}}, {"-Vault", {"Gold"}}, {"Attic", {"-Box"}}});
    // Zoo's fourth field is a subtable of keepers.
    FieldDescription keepers;
    keepers.name = "Keepers";
    keepers.type = kFieldSubtable;
    for (const char* name : {"Keeper", "Shift"}) {
        FieldDescription f;
        f.name = name;
        f.type = kFieldAlpha;
        keepers.subtableFields.push_back(f);
    }
    description.tables[0].fields.push_back(keepers);
    std::vector<StructureResource> resources;
    std::string error;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    // The resources stay in a local vector and the structure is loaded from memory, without a
    // file.
    dialogs_test_support::MemoryStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    // The open structure is a bare pointer to an object this test owns, so it is taken back at the
    // end before the owner is destroyed.
    SetOpenStructure(structure.get());
    // The number of live lists beforehand; replaced and disposed lists are detected by comparing
    // with it.
    const int32_t lists = hier::HListLiveCount();
    HostParamBlock made{};
    ASSERT_TRUE(ServeDialogHostCall(200, made));
    const int32_t dialog = made.param1;
    // Joins the texts of one level with commas by following the siblings. It does not go down to
    // children, and no item at all gives an empty string.
    auto texts = [](const hier::HListItem* item) {
        std::string out;
        for (; item != nullptr; item = item->next)
            out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]);
        return out;
    };
    (void)Call(235, Named(dialog, "vTables"));
    hier::HListRecord* list = hier::HListFromRef(Call(207, Named(dialog, "vTables")).longValue);
    ASSERT_NE(list, nullptr);
    // The names come in alphabetical order, not in the structure's, where Zoo is first. Vault is
    // missing because it is hidden, Attic because its only field is invisible.
    EXPECT_EQ(texts(list->firstItem), "Animals,Zoo");
    hier::HListItem* zoo = list->firstItem->next;
    EXPECT_EQ(texts(hier::HListChildren(zoo)), "Age,Keepers,Name");
    // Nothing is selected yet, and table 0 says so.
    HostParamBlock nothing = Call(238, Named(dialog, "vTables"));
    EXPECT_EQ(nothing.table, 0);
    // Name is the third child, after Age and Keepers, yet it must be answered as field 1: the
    // numbers are the structure's and not places in the list.
    hier::HListItem* name = hier::HListChildren(zoo)->next->next;
    ASSERT_TRUE(hier::HListSelectItem(list, name, 0, nullptr));
    HostParamBlock selected = Call(238, Named(dialog, "vTables"));
    EXPECT_EQ(selected.table, 1);
    EXPECT_EQ(selected.field, 1);
    EXPECT_EQ(selected.pointer, nullptr);
    // A subtable field: table -1 and the subtable's field list, which the
    // structure calls read with table 0.
    ASSERT_TRUE(hier::HListSelectItem(list, hier::HListChildren(zoo)->next, 0, nullptr));
    selected = Call(238, Named(dialog, "vTables"));
    EXPECT_EQ(selected.table, -1);
    EXPECT_EQ(selected.field, 4);
    EXPECT_EQ(selected.pointer, structure->TableDef(1)->Subtable(4));
    ASSERT_TRUE(hier::HListSelectItem(list, zoo, 0, nullptr));
    // With the table's own item selected, the answer is the table's number and field 0.
    selected = Call(238, Named(dialog, "vTables"));
    EXPECT_EQ(selected.table, 1);
    EXPECT_EQ(selected.field, 0);
    // One table alone; the list held before goes.
    HostParamBlock one = Named(dialog, "vTables");
    // Table 0 in the block listed all the tables; a number above 0 limits the list to that one,
    // here Animals.
    one.table = 2;
    (void)Call(235, one);
    list = hier::HListFromRef(Call(207, Named(dialog, "vTables")).longValue);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(texts(list->firstItem), "Animals");
    // Two lists more than at the start: had the earlier list or its children stayed alive, the
    // count would be higher.
    EXPECT_EQ(hier::HListLiveCount(), lists + 2) << "the table's list and its fields'";
    // A hidden table asked for alone gives an empty list.
    one.table = 3;
    (void)Call(235, one);
    list = hier::HListFromRef(Call(207, Named(dialog, "vTables")).longValue);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->firstItem, nullptr);
    (void)Call(236, Named(dialog, "vTables"));
    // After 236 the count is back where it began, and the variable answers reference 0 instead of
    // a list.
    EXPECT_EQ(hier::HListLiveCount(), lists);
    EXPECT_EQ(Call(207, Named(dialog, "vTables")).longValue, 0);
    (void)Call(202, Named(dialog, ""));
    SetOpenStructure(nullptr);
}

// A modeless dialog's routine gets the idle events of the modeless step:
// an idle event routed to the modeless dialogs runs it.
std::vector<int16_t> sRoutineEvents;
// The dialog whose events are noted. It has to be set before 358 installs the routine, since the
// routine compares the number it is given with this one.
int32_t sModeless = 0;

// Called by the dialog layer with the dialog's number and an event, of which it notes only the
// kind. Events for other dialogs are passed over.
int16_t ModelessRoutine(int32_t dialog, const void* event)
{
    if (dialog == sModeless)
        sRoutineEvents.push_back(static_cast<const TbEventRecord*>(event)->what);
    return 0;
}

// Sends one idle event by routing and one by the idle step, closes the dialog, and steps once
// more. The routine must have run for the first two only.
void ModelessIdle(void*)
{
    HostParamBlock open{};
    open.name[0] = 6;
    std::memcpy(open.name + 1, "xp_Ask", 6);
    open.wordValue = kDialogModeless;
    sModeless = Call(201, open).param1;
    HostParamBlock routine = Named(sModeless, "");
    // The routine's address travels as a plain pointer, so nothing checks its signature; it must
    // keep the parameters and result the dialog layer calls it with.
    routine.pointer = reinterpret_cast<void*>(&ModelessRoutine);
    (void)Call(358, routine);
    TbEventRecord idle{};
    idle.what = kDialogIdleEvent;
    EXPECT_FALSE(RouteEventToModelessDialog(idle)) << "an idle event is not consumed";
    RunModelessDialogIdle();
    (void)Call(359, Named(sModeless, ""));
    RunModelessDialogIdle();
    EndCurrentProcess();
}

// A modal tool window's loop gives the process's modeless dialogs their
// idle steps too.
class EmptyToolDesc : public AWindowDesc {
public:
    // Adds no views; the 0 lets Init succeed, which the process body checks before it goes on.
    int16_t BuildViews(const Rect&) override { return 0; }
};
// Counts the calls of the event source. It is global because the source is a lambda without
// captures.
int32_t sToolPasses = 0;

void ModelessUnderToolWindow(void*)
{
    HostParamBlock open{};
    open.name[0] = 6;
    std::memcpy(open.name + 1, "xp_Ask", 6);
    open.wordValue = kDialogModeless;
    sModeless = Call(201, open).param1;
    HostParamBlock routine = Named(sModeless, "");
    routine.pointer = reinterpret_cast<void*>(&ModelessRoutine);
    (void)Call(358, routine);
    // The title's first byte is its length, 4. The window is created invisible and shown only
    // after the descriptor has been set up on it.
    WindowPtr window = TbNewWindow(nullptr, Rect{40, 300, 140, 400}, reinterpret_cast<const unsigned char*>("\x04Tool"),
        false, 0, TbInFront(), true, 0);
    // The descriptor goes before the process ends (which does not come back).
    {
        EmptyToolDesc desc;
        EXPECT_EQ(desc.Init(window), 0);
        TbShowWindow(window);   // in front of the dialog: the key is the tool window's
        sToolPasses = 0;
        // Two passes without an event, then Escape ends the window.
        AEventHandler::SetEventSource([](TbEventRecord* event, int32_t) {
            *event = TbEventRecord{};
            // The first two calls report no event and the third delivers Escape, so the loop makes
            // three passes. Each gives the modeless dialog an idle step, the one that brings the
            // key included, hence the three events the test expects.
            if (++sToolPasses < 3)
                return false;
            event->what = kTbKeyDownEvent;
            event->message = 27;
            return true;
        });
        desc.EventHandler()->RunModal();
        // Takes the lambda out again, so that later loops do not receive its events.
        AEventHandler::SetEventSource(nullptr);
    }
    TbDisposeWindow(window);
    (void)Call(359, Named(sModeless, ""));
    EndCurrentProcess();
}

TEST_F(DialogHostCallsTest, AModalToolWindowGivesTheModelessDialogsTheirIdleSteps)
{
    RegisterValueCellServices();
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    // The list is shared with the other modeless test, so what an earlier run left there has to go
    // first.
    sRoutineEvents.clear();
    ASSERT_EQ(CreateProcessFiber(&ModelessUnderToolWindow, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    TbCloseResFile(resources);
    ASSERT_NE(sModeless, 0);
    EXPECT_EQ(sRoutineEvents, (std::vector<int16_t>{kDialogIdleEvent, kDialogIdleEvent, kDialogIdleEvent}))
        << "one idle step for each pass of the tool window's loop";
}

TEST_F(DialogHostCallsTest, AModelessDialogsRoutineTakesTheIdleSteps)
{
    RegisterValueCellServices();
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    sRoutineEvents.clear();
    ASSERT_EQ(CreateProcessFiber(&ModelessIdle, 1, 0, true), 1);
    for (int steps = 0; steps < 200 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    TbCloseResFile(resources);
    ASSERT_NE(sModeless, 0);
    EXPECT_EQ(sRoutineEvents, (std::vector<int16_t>{kDialogIdleEvent, kDialogIdleEvent}))
        << "two idle steps while open, none once closed";
}

} // namespace dialog_host_calls_test

namespace dialog_host_calls_test {

// A variable's objects disabled and enabled through the block: a disabled
// object takes no press, no typing and no focus and is described to the
// looks as disabled; setting the state it has changes nothing, not even
// the variable's change counter. Also the form's size settings and limits,
// a pair of values kept with the objects of a name, and the question with
// an answer through its table of texts (accepted, then cancelled).
struct EnabledSeen {
    std::string enabled;               // 447 after each step
    // Like most fields here it starts at the value the test rejects; followsWidth and
    // cancelAccepted start true because false is expected of them.
    bool counterKeptOnRepeat = false;
    bool entryLeft = false;
    bool focusRefused = false;
    bool drawnDisabled = false;
    bool drawnEnabledAgain = false;
    bool pressIgnored = false;
    bool pressTakenWhenEnabled = false;
    std::string limits;
    std::string pair;
    bool followsWidth = true;
    bool askAccepted = false;
    std::string answer;
    bool cancelAccepted = true;
    std::string answerAfterCancel;
};
EnabledSeen* sEnabled = nullptr;

// A key press holding only the character, with the modifier bit set that says the mouse button is
// up.
TbEventRecord KeyEvent(uint8_t c)
{
    TbEventRecord event{};
    event.what = kTbKeyDownEvent;
    event.message = c;
    event.modifiers = kTbButtonUpModifier;
    return event;
}

bool LooksDisabled(DialogRecord* record, const char* variable)
{
    VFormObject* object = record->context->ObjectOf(FindDialogObject(record, variable));
    if (object == nullptr)
        return false;
    // The look facts are asked for with the dialog's context entered, and the saved state is what
    // Leave needs to put the former one back. The two calls must stay paired around the query.
    DialogContextSave save;
    EnterDialogContext(record, &save);
    VFormObject::LookFacts facts;
    object->FillLookFacts(0, &facts);
    LeaveDialogContext(record, &save);
    return facts.facts.disabled;
}

// A press in the middle of the object showing the variable; whether it
// ended the pass.
bool PressEndsPass(DialogRecord* record, const char* variable)
{
    const FormObject* object = FindDialogObject(record, variable);
    if (object == nullptr)
        return false;
    const Rect content = TbGetWindowContentRect(record->window);
    TbEventRecord press{};
    press.what = kTbMouseDownEvent;
    // The object's bounds are relative to the window's content, so the content's origin is added
    // to reach the screen. With content.left 100 and bounds from 20 to 110 the press lands at 100
    // + 65 = 165.
    press.where.h = int16_t(content.left + (object->bounds.left + object->bounds.right) / 2);
    press.where.v = int16_t(content.top + (object->bounds.top + object->bounds.bottom) / 2);
    // Cleared so that a name or an end left by an earlier pass is not taken for the result of this
    // press.
    record->objectName[0] = 0;
    record->finished = false;
    (void)DispatchDialogEvent(record, press);
    return record->objectName[0] != 0;
}

// One digit for each reading, so that a series of them can be compared as a single string.
std::string Enabled(int32_t dialog, const char* variable)
{
    return Call(447, Named(dialog, variable)).switch1 != 0 ? "1" : "0";
}

void EnableSteps()
{
    EnabledSeen& seen = *sEnabled;
    const int32_t dialog = OpenAsk();
    DialogRecord* record = HostDialogRecord(dialog);
    if (record == nullptr)
        return;
    HostParamBlock disable = Named(dialog, "Ent0");
    disable.param2 = 0;
    // The readings follow the steps: 1 at first, 0 once disabled, 1 when enabled again, and 0 for
    // a variable that does not exist, which makes "1010".
    seen.enabled += Enabled(dialog, "Ent0");
    (void)Call(204, disable);
    seen.enabled += Enabled(dialog, "Ent0");
    // The name with its length byte in front, here 4.
    unsigned char name[] = "\004Ent0";
    // Taken after the first disabling. The second one sets the same state again, so the counter
    // must still have this value.
    const int32_t counter = VariableRecordCounter(record->variables->FindVariable(name));
    (void)Call(204, disable);
    seen.counterKeptOnRepeat = VariableRecordCounter(record->variables->FindVariable(name)) == counter;
    // Ent0 had the typing when it was disabled, so the dialog must now be without an entry. The
    // next two steps, 416 by name and a Tab key, try to bring the focus back and must not succeed.
    seen.entryLeft = DialogEntryVariable(record).empty();
    (void)Call(416, Named(dialog, "Ent0"));
    (void)DispatchDialogEvent(record, KeyEvent(9));
    seen.focusRefused = DialogEntryVariable(record).empty();
    seen.drawnDisabled = LooksDisabled(record, "Ent0");
    HostParamBlock enable = Named(dialog, "Ent0");
    enable.param2 = 1;
    (void)Call(204, enable);
    seen.enabled += Enabled(dialog, "Ent0");
    seen.drawnEnabledAgain = !LooksDisabled(record, "Ent0");
    // A variable the dialog does not hold reads as not enabled.
    seen.enabled += Enabled(dialog, "NoSuchVariable");

    HostParamBlock off = Named(dialog, "bCancel");
    off.param2 = 0;
    (void)Call(204, off);
    // The same press is tried in both states: disabled it must leave the pass without a name,
    // enabled it must end the pass.
    seen.pressIgnored = !PressEndsPass(record, "bCancel");
    off.param2 = 1;
    (void)Call(204, off);
    seen.pressTakenWhenEnabled = PressEndsPass(record, "bCancel");

    // param1 takes the dialog's number in and brings the first limit out, so the four limits
    // replace the block's input.
    const HostParamBlock limits = Call(396, Named(dialog, ""));
    seen.limits = std::to_string(limits.param1) + "," + std::to_string(limits.param2) + ","
        + std::to_string(limits.param3) + "," + std::to_string(limits.param4);
    HostParamBlock width = Named(dialog, "");
    width.param2 = 0;
    (void)Call(394, width);
    seen.followsWidth = record->followsWidth;

    // An active object without a name of its own goes by its variable's.
    const std::string objectName = "bCancel";
    HostParamBlock pair = Named(dialog, objectName.c_str());
    pair.param2 = 7;
    // A negative second value shows that the sign is kept.
    pair.param3 = -3;
    (void)Call(406, pair);
    int16_t first = 0, second = 0;
    if (GetDialogObjectPair(record, objectName, &first, &second))
        seen.pair = std::to_string(first) + "," + std::to_string(second);

    HostParamBlock close{};
    close.param1 = dialog;
    (void)Call(202, close);

    // The question: typed text added to the offered one, Return accepts.
    unsigned char prompt[256] = "\005Name?";
    // Holds the offered text "x" going in and the typed result coming out, in the same buffer: a
    // length byte and room for 255 characters.
    unsigned char answer[256] = "\001x";
    // The table only points at the local buffers, so they must outlive both calls of 407. The two
    // entries that are not used are null.
    HostAskTexts texts{prompt, answer, nullptr, nullptr};
    // The keys are queued to this process before the question is asked, because the body is inside
    // 407 until it is answered. Character 13 is Return, and "hi" added to the offered "x" gives
    // "xhi".
    for (const uint8_t c : {uint8_t('h'), uint8_t('i'), uint8_t(13)})
        (void)QueueProcessEvent(KeyEvent(c), CurrentProcessNumber());
    HostParamBlock ask{};
    ask.pointer = &texts;
    seen.askAccepted = Call(407, ask).switch1 != 0;
    seen.answer.assign(reinterpret_cast<const char*>(answer + 1), answer[0]);
    // The second question starts from the "xhi" left in the buffer. A "z" is typed and character
    // 27, Escape, cancels, so the buffer must still read "xhi" and not "xhiz".
    for (const uint8_t c : {uint8_t('z'), uint8_t(27)})
        (void)QueueProcessEvent(KeyEvent(c), CurrentProcessNumber());
    seen.cancelAccepted = Call(407, ask).switch1 != 0;
    seen.answerAfterCancel.assign(reinterpret_cast<const char*>(answer + 1), answer[0]);
}

void Enabling(void*)
{
    EnableSteps();
    EndCurrentProcess();
}

TEST_F(DialogHostCallsTest, AVariablesObjectsAreDisabledAndEnabledAndTheFormsSettingsServed)
{
    RegisterValueCellServices();
    const int16_t resources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GT(resources, 0);
    TbUseResFile(resources);
    const int32_t before = CountDialogRecords();
    EnabledSeen seen;
    sEnabled = &seen;
    ASSERT_EQ(CreateProcessFiber(&Enabling, 1, 0, true), 1);
    for (int steps = 0; steps < 2000 && AnyInUse(); ++steps)
        RunSchedulerStep(/*pollEvents=*/false);
    sEnabled = nullptr;
    TbCloseResFile(resources);
    EXPECT_EQ(seen.enabled, "1010");
    EXPECT_TRUE(seen.counterKeptOnRepeat);
    EXPECT_TRUE(seen.entryLeft);
    EXPECT_TRUE(seen.focusRefused);
    EXPECT_TRUE(seen.drawnDisabled);
    EXPECT_TRUE(seen.drawnEnabledAgain);
    EXPECT_TRUE(seen.pressIgnored);
    EXPECT_TRUE(seen.pressTakenWhenEnabled);
    EXPECT_EQ(seen.limits, "0,32000,0,32000");
    EXPECT_FALSE(seen.followsWidth);
    EXPECT_EQ(seen.pair, "7,-3");
    EXPECT_TRUE(seen.askAccepted);
    EXPECT_EQ(seen.answer, "xhi");
    EXPECT_FALSE(seen.cancelAccepted);
    EXPECT_EQ(seen.answerAfterCancel, "xhi");
    EXPECT_EQ(CountDialogRecords(), before);
}

// 214 tells whether a pass ended with a name (object names compare
// without ASCII case); 341 is taken and changes nothing.
TEST_F(DialogHostCallsTest, TheEndedNameIsToldAndTheIgnoredSelectorTaken)
{
    HostParamBlock made{};
    ASSERT_TRUE(ServeDialogHostCall(200, made));
    ASSERT_NE(made.param1, 0);
    EXPECT_EQ(CountHostDialogs(), 1);
    struct Case {
        // The name the pass ended with goes into name, the one asked about into shortText, and the
        // last field is the switch1 expected back.
        const char* ended;
        const char* asked;
        uint8_t same;
    };
    // Besides the case of the letters, the pairs cover an empty name: it equals another empty one
    // but not "bOK".
    const Case cases[] = {{"bOK", "bOK", 1}, {"bok", "BOK", 1}, {"bOK", "bCancel", 0}, {"", "", 1}, {"bOK", "", 0}};
    for (const Case& c : cases) {
        // No dialog number is filled in: 214 only compares the two texts in the block and is
        // served all the same.
        HostParamBlock is{};
        is.name[0] = uint8_t(std::strlen(c.ended));
        std::memcpy(is.name + 1, c.ended, is.name[0]);
        std::memcpy(is.shortText, c.asked, std::strlen(c.asked) + 1);
        ASSERT_TRUE(ServeDialogHostCall(214, is));
        EXPECT_EQ(is.switch1, c.same) << c.ended << " / " << c.asked;
    }
    HostParamBlock ignored{};
    // 341 is given the number of an open dialog, and the close that follows must still work.
    ignored.param1 = made.param1;
    EXPECT_TRUE(ServeDialogHostCall(341, ignored));
    HostParamBlock close{};
    close.param1 = made.param1;
    EXPECT_TRUE(ServeDialogHostCall(202, close));
    EXPECT_EQ(CountHostDialogs(), 0);
}

} // namespace dialog_host_calls_test
