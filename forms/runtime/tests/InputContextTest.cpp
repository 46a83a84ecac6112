// The input context over a form record built in memory, without a window:
// the focus starts on the first enterable object and Tab and Shift+Tab move
// it in entry order (wrapping), selecting the object's whole text; typed
// keys replace the selection or edit the text at the caret; the
// text goes into the object's variable when the object loses the focus or
// the entry is accepted; Escape ends the entry cancelled, Return accepted;
// the buttons named for the standard actions run them; a read-only entry
// takes no text. The mandatory message is put together from its parts.
#include "forms/runtime/InputContext.h"

#include "forms/appearance/VIObj.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/FormTextReferences.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/controls/VRTFTextEditor.h"
#include "framework/core/VSystem.h"
#include "framework/ui/WindowLayerHooks.h"
#include "framework/util/ValueCell.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace formtest;

namespace {

const unsigned char* PName(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return out;
}

void SetText(const std::string& name, const std::string& value, uint8_t kind = kProcessVariableKind)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellString);
    cell.bytes[kCellPayloadOffset] = uint8_t(value.size());
    std::memcpy(cell.bytes + kCellPayloadOffset + 1, value.data(), value.size());
    unsigned char pascal[256];
    ASSERT_TRUE(SetVariableByName(nullptr, kind, PName(name, pascal), &cell));
}

std::string GetText(const std::string& name, uint8_t kind = kProcessVariableKind)
{
    ValueCell cell;
    unsigned char pascal[256];
    if (!GetVariableByName(nullptr, kind, PName(name, pascal), &cell)
        || CellType(&cell) != kCellString)
        return "<none>";
    return std::string(reinterpret_cast<const char*>(cell.bytes + kCellPayloadOffset + 1),
        cell.bytes[kCellPayloadOffset]);
}

// Key script: printable characters type themselves; escapes for the rest.
//   \t Tab, \b Backspace, < Left, > Right, ^ Shift+Tab, ! Escape, \r Return
void Type(saisierec& entry, const std::string& keys)
{
    for (char k : keys) {
        switch (k) {
        case '<':
            entry.HandleKey(kKeyCharLeft, 0);
            break;
        case '>':
            entry.HandleKey(kKeyCharRight, 0);
            break;
        case '^':
            entry.HandleKey(kKeyCharTab, kTbShiftKeyModifier);
            break;
        case '!':
            entry.HandleKey(kKeyCharEscape, 0);
            break;
        default:
            entry.HandleKey(uint8_t(k), 0);
            break;
        }
    }
}

// Page 1: two enterable text objects bound to vFirst and vSecond (the
// second above the first in reading order but after it in the chain),
// one that shows without entry, and the OK and Cancel buttons.
std::unique_ptr<saisierec> MakeEntry(bool modificationAllowed)
{
    FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 200}, "vFirst", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{40, 10, 60, 200}, "vSecond", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{70, 10, 90, 200}, "vShown", kDisplayNonEnterable, /*entry=*/false);
    form.AddActive(1, Rect{100, 10, 120, 80}, "bOK", kDisplayButton);
    form.AddActive(1, Rect{100, 90, 120, 160}, "bCancel", kDisplayButton);
    auto entry = std::make_unique<saisierec>(int16_t(1), /*newRecord=*/true, modificationAllowed);
    EXPECT_TRUE(entry->TakeFormRecord(form.Release(), 301));
    entry->SetAreaOrigin(0, 0);
    return entry;
}

std::string FocusName(const saisierec& entry)
{
    VFormObject* current = entry.GetCurrentObject();
    return current != nullptr ? NameOf(current->Description()) : "-";
}

TEST(InputContext, KeysMoveTheFocusEditTheTextAndEndTheEntry)
{
    struct Case {
        const char* name;
        std::string keys;
        bool readOnly;
        std::string focus;    // after the keys
        std::string typed;    // the focused object's text
        int32_t caret;
        bool ended;
        bool cancelled;
    };
    const Case cases[] = {
        {"typing goes in at the end", "Ann", false, "vFirst", "Ann", 3, false, false},
        {"Tab stores the text and moves on", "Ann\tBo", false, "vSecond", "Bo", 2, false, false},
        {"Backspace and the arrows edit at the caret", "Anx\bn<<J", false, "vFirst", "AJnn", 2, false, false},
        {"Backspace at the start takes nothing", "<<<\b\bA", false, "vFirst", "A", 1, false, false},
        {"Tab wraps to the first object, whose text typing replaces", "A\tB\tC", false, "vFirst", "C", 1, false,
            false},
        {"Left ends the selection at its start", "A\tB\t<x", false, "vFirst", "xA", 1, false, false},
        {"Backspace takes the selection", "Ann\t\t\bZ", false, "vFirst", "Z", 1, false, false},
        {"Shift+Tab goes back, wrapping", "^X", false, "vSecond", "X", 1, false, false},
        {"Return accepts and stores the typed text", "Ann\tBo\r", false, "-", "", 0, true, false},
        {"Escape cancels where the focus is", "Ann\tBo!", false, "vSecond", "Bo", 2, true, true},
        {"a read-only entry takes no text", "Ann\tBo\r", true, "-", "", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText("vFirst", "");
        SetText("vSecond", "");
        SetText("vShown", "");
        std::unique_ptr<saisierec> entry = MakeEntry(!c.readOnly);
        entry->Start();
        Type(*entry, c.keys);
        EXPECT_EQ(FocusName(*entry), c.focus);
        if (c.focus != "-") {
            EXPECT_EQ(entry->TypedText(), c.typed);
            EXPECT_EQ(entry->Caret(), c.caret);
        }
        EXPECT_EQ(entry->EndRequested(), c.ended);
        EXPECT_EQ(entry->CancelRequested(), c.cancelled);
        entry->Close();
    }
}

TEST(InputContext, TheVariablesGetWhatWasTypedWhenTheFocusLeaves)
{
    struct Case {
        const char* name;
        std::string keys;
        bool readOnly;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {"Tab stores the first", "Ann\tBo", false, "Ann", ""},
        {"Return stores both", "Ann\tBo\r", false, "Ann", "Bo"},
        {"Escape stores nothing more", "Ann\tBo!", false, "Ann", ""},
        {"read-only stores nothing", "Ann\tBo\r", true, "", ""},
        {"an unchanged text stays", "\t\r", false, "Old", "Older"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool keepsOld = std::string(c.name) == "an unchanged text stays";
        SetText("vFirst", keepsOld ? "Old" : "");
        SetText("vSecond", keepsOld ? "Older" : "");
        std::unique_ptr<saisierec> entry = MakeEntry(!c.readOnly);
        entry->Start();
        Type(*entry, c.keys);
        EXPECT_EQ(GetText("vFirst"), c.first);
        EXPECT_EQ(GetText("vSecond"), c.second);
        entry->Close();
    }
}

// An object named "<>vShared" shows and takes the interprocess variable
// vShared, as a method names it, and never a process variable of its name.
TEST(InputContext, AnInterprocessVariableIsShownAndTakesWhatWasTyped)
{
    SetText("vShared", "Before", kInterprocessVariableKind);
    FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 200}, "<>vShared", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{100, 10, 120, 80}, "bOK", kDisplayButton);
    saisierec entry(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
    ASSERT_TRUE(entry.TakeFormRecord(form.Release(), 301));
    entry.SetAreaOrigin(0, 0);
    entry.Start();
    VFormObject* shared = entry.GetCurrentObject();
    ASSERT_NE(shared, nullptr);
    std::string shown;
    int16_t alignment = 0;
    EXPECT_TRUE(shared->GetDisplayString(&shown, &alignment));
    EXPECT_EQ(shown, "Before");
    Type(entry, "After\r");
    EXPECT_EQ(GetText("vShared", kInterprocessVariableKind), "After");
    EXPECT_EQ(GetText("<>vShared"), "<none>") << "no process variable takes the text";
    entry.Close();
    // A text that refers to an interprocess variable shows its value too.
    ValueCell count;
    ResetCell(&count);
    SetCellType(&count, kCellReal);
    SetCellReal(&count, kCellValueOffset, 42);
    unsigned char pascal[256];
    ASSERT_TRUE(SetVariableByName(nullptr, kInterprocessVariableKind, PName("vCount", pascal), &count));
    InstallFormTextReferences();
    std::string expanded;
    EXPECT_TRUE(ExpandFormText("Count: <<>vCount>", 0, &expanded));
    EXPECT_EQ(expanded, "Count: 42");
}

TEST(InputContext, TheStandardActionButtonsEndTheEntry)
{
    struct Case {
        const char* name;
        Point where;   // window coordinates
        bool ended;
        bool cancelled;
        std::string focus;
    };
    const Case cases[] = {
        {"OK accepts", Point{110, 40}, true, false, "-"},
        {"Cancel cancels where the focus is", Point{110, 120}, true, true, "vFirst"},
        {"a click on the second object focuses it", Point{50, 50}, false, false, "vSecond"},
        {"a click on an object without entry leaves the focus", Point{80, 50}, false, false, "vFirst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText("vFirst", "");
        SetText("vSecond", "");
        SetText("vShown", "");
        std::unique_ptr<saisierec> entry = MakeEntry(true);
        entry->Start();
        entry->HandleClick(c.where);
        EXPECT_EQ(entry->EndRequested(), c.ended);
        EXPECT_EQ(entry->CancelRequested(), c.cancelled);
        EXPECT_EQ(FocusName(*entry), c.focus);
        entry->Close();
    }
}

TEST(InputContext, TheMandatoryMessageNamesTheFieldAndTheTable)
{
    unsigned char field[32];
    unsigned char table[32];
    EXPECT_EQ(saisierec::MandatoryMessage(PName("Name", field), PName("Customers", table)),
        "The field \"Name\" is mandatory in the table [Customers]: enter a value.");
    const std::string longName(31, 'x');
    EXPECT_LE(saisierec::MandatoryMessage(PName(longName, field), PName(longName, table)).size(), 255u);
    EXPECT_EQ(saisierec::MandatorySubtableMessage(PName("Part", field), PName("Parts", table)),
        "The field \"Part\" is mandatory in the subtable Parts: enter a value.");
}

// The keys that end an object's entry: Tab, Return and Enter. An object
// typed into over several lines keeps Return and Enter while it is, and
// Return then types a new line there instead of accepting; Tab still moves
// on, and an object of one line accepts on Return.
TEST(InputContext, AnObjectOfSeveralLinesKeepsReturnAndEnterWhileTypedInto)
{
    SetText("vFirst", "");
    SetText("vSecond", "");
    SetText("vShown", "");
    std::unique_ptr<saisierec> entry = MakeEntry(/*modificationAllowed=*/true);
    entry->Start();
    const auto exitKeys = [](const VFormObject& object) {
        std::string keys;
        for (int32_t k = 0; k < 256; ++k)
            keys += object.IsExitKey(uint8_t(k)) ? std::to_string(k) + " " : "";
        return keys;
    };
    VFormObject* first = entry->GetCurrentObject();
    ASSERT_NE(first, nullptr);
    VFormObject* second = nullptr;
    for (VFormObjectIterator it(entry->FormRecord()); it.Current() != nullptr; it.Next())
        if (NameOf(it.Current()) == "vSecond")
            second = entry->ObjectOf(it.Current());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->MoveTo(Rect{40, 10, 100, 200}, /*redraw=*/false));
    EXPECT_EQ(exitKeys(*first), "3 9 13 ");
    EXPECT_EQ(exitKeys(*second), "3 9 13 ") << "not typed into";
    Type(*entry, "\t");
    ASSERT_EQ(entry->GetCurrentObject(), second);
    EXPECT_EQ(exitKeys(*second), "9 ");
    EXPECT_EQ(exitKeys(*first), "3 9 13 ");
    Type(*entry, "Ann\rBo");
    EXPECT_FALSE(entry->EndRequested());
    EXPECT_EQ(entry->TypedText().size(), 6u) << entry->TypedText();
    Type(*entry, "\t");
    EXPECT_EQ(FocusName(*entry), "vFirst");
    EXPECT_EQ(exitKeys(*second), "3 9 13 ");
    Type(*entry, "\r");
    EXPECT_TRUE(entry->EndRequested());
    EXPECT_FALSE(entry->CancelRequested());
    entry->Close();
}

} // namespace

// Each object types into a frame of its own, which it keeps when it leaves:
// the frame then shows the value stored, without the entry filter; taking
// the focus again gives the same frame the value to edit. A value a method
// gives the variable of the object typed into reaches its frame at the
// next idle step, and leaving it then stores nothing more.
TEST(InputContext, EachObjectKeepsItsOwnEditFrame)
{
    SetText("vFirst", "");
    SetText("vSecond", "");
    SetText("vShown", "");
    std::unique_ptr<saisierec> entry = MakeEntry(/*modificationAllowed=*/true);
    entry->Start();
    VFormObject_Control* first = ControlOf(entry->GetCurrentObject());
    ASSERT_NE(first, nullptr);
    VFrameTextEdit* firstFrame = first->GetEditFrame();
    ASSERT_NE(firstFrame, nullptr);
    EXPECT_EQ(entry->GetCurrentEditFrame(), firstFrame);
    EXPECT_TRUE(first->IsEditing());

    Type(*entry, "Ann\t");
    VFormObject_Control* second = ControlOf(entry->GetCurrentObject());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_NE(second->GetEditFrame(), firstFrame);
    EXPECT_EQ(entry->GetCurrentEditFrame(), second->GetEditFrame());
    // The first keeps its frame, which shows what was stored.
    EXPECT_EQ(first->GetEditFrame(), firstFrame);
    EXPECT_FALSE(first->IsEditing());
    EXPECT_EQ(first->GetEntryFilter(), nullptr);
    std::string shown;
    EXPECT_TRUE(first->GetEditText(&shown));
    EXPECT_EQ(shown, "Ann");

    Type(*entry, "^");
    EXPECT_EQ(entry->GetCurrentObject(), first);
    EXPECT_EQ(entry->GetCurrentEditFrame(), firstFrame);
    EXPECT_EQ(entry->TypedText(), "Ann");

    // A method's value reaches the frame typed into.
    SetText("vFirst", "Zed");
    entry->Idle();
    EXPECT_EQ(entry->TypedText(), "Zed");
    Type(*entry, "\t");
    EXPECT_EQ(GetText("vFirst"), "Zed");
    EXPECT_EQ(GetText("vSecond"), "");
    // An object made unenterable keeps its frame read-only until it is
    // made enterable again.
    SetObjectEnterable(*first, false);
    EXPECT_TRUE(firstFrame->HasOption(kTextEditOptionReadOnly));
    SetObjectEnterable(*first, true);
    EXPECT_FALSE(firstFrame->HasOption(kTextEditOptionReadOnly));
    // Grown to several lines, the object edits in a rich-text editor's
    // field from its next focus on; shrunk again, in a frame of one line.
    EXPECT_EQ(first->GetRichEditor(), nullptr);
    ASSERT_TRUE(first->MoveTo(Rect{10, 10, 70, 200}, /*redraw=*/false));
    Type(*entry, "^");
    ASSERT_EQ(entry->GetCurrentObject(), first);
    EXPECT_NE(first->GetRichEditor(), nullptr);
    EXPECT_EQ(entry->GetCurrentEditFrame(), &first->GetRichEditor()->Field());
    EXPECT_EQ(entry->TypedText(), "Zed");
    Type(*entry, "\t");
    ASSERT_TRUE(first->MoveTo(Rect{10, 10, 30, 200}, /*redraw=*/false));
    Type(*entry, "^");
    EXPECT_EQ(first->GetRichEditor(), nullptr);
    EXPECT_EQ(entry->GetCurrentEditFrame(), first->GetEditFrame());
    entry->Close();
    // The objects that take no typing have no frame.
    for (VFormObjectIterator it(entry->FormRecord()); it.Current() != nullptr; it.Next())
        if (NameOf(it.Current()) == "bOK")
            EXPECT_FALSE(entry->ObjectOf(it.Current())->HasEditFrame());
}

// The input context's form in a window of its own (300 by 200 at 20, 40
// on the screen) on the headless display.
class WindowedEntry {
public:
    explicit WindowedEntry(FormBuilder& form)
    {
        TbResetInputState();
        TbResetEventQueue();
        TbResetCursorState();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(640, 480);
        fFrame->Install();
        RegisterWindowLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        entry = std::make_unique<saisierec>(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
        EXPECT_TRUE(entry->TakeFormRecord(form.Release(), 301));
        fWindow = TbNewWindow(nullptr, Rect{40, 20, 240, 320},
            reinterpret_cast<const unsigned char*>("\x04" "Form"), true, 0, TbInFront(), true, 0);
        entry->SetHostWindow(fWindow);
        entry->SetAreaOrigin(0, 0);
        entry->SetAreaWidth(300);
        entry->SetAreaHeight(200);
        entry->UpdateContentSize(true);
        entry->Start();
    }
    ~WindowedEntry()
    {
        entry->Close();
        entry.reset();
        TbDisposeWindow(fWindow);
        UnregisterWindowLayerHooks();
        TbDisposeAllWindows();
        fFrame.reset();
        if (fSystem != nullptr)
            gSystem = nullptr;
        TbResetEventQueue();
        TbResetCursorState();
    }
    WindowedEntry(const WindowedEntry&) = delete;
    WindowedEntry& operator=(const WindowedEntry&) = delete;

    std::unique_ptr<saisierec> entry;

private:
    std::unique_ptr<HeadlessFrame> fFrame;
    std::unique_ptr<VSystem> fSystem;
    WindowPtr fWindow = nullptr;
};

// A key typed into an object scrolled out of view brings it back into
// view first (the window 200 pixels high, the second object at 400).
TEST(InputContext, AKeyShowsTheObjectTypedInto)
{
    SetText("vFirst", "");
    SetText("vFar", "");
    FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 200}, "vFirst", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{400, 10, 420, 200}, "vFar", kDisplayEnterable, /*entry=*/true);
    WindowedEntry windowed(form);
    saisierec& entry = *windowed.entry;
    Type(entry, "\t");
    ASSERT_EQ(FocusName(entry), "vFar");
    EXPECT_GT(entry.VScroll(), 0);
    // The scroll bar takes the form back to its top; the next key shows
    // the object again.
    entry.SetVScroll(0, /*redrawNow=*/false);
    ASSERT_EQ(entry.VScroll(), 0);
    Type(entry, "x");
    EXPECT_GT(entry.VScroll(), 0);
    EXPECT_EQ(entry.TypedText(), "x");
}

// The wheel over no object scrolls the form, a notch ten pixels, within
// its content (the window 200 pixels high, the far object at 400 to 420).
TEST(InputContext, TheWheelOutsideTheObjectsScrollsTheForm)
{
    SetText("vFirst", "");
    SetText("vFar", "");
    FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 200}, "vFirst", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{400, 10, 420, 200}, "vFar", kDisplayEnterable, /*entry=*/true);
    WindowedEntry windowed(form);
    saisierec& entry = *windowed.entry;
    const int32_t most = entry.GetMaxVScroll();
    ASSERT_GT(most, 100);
    struct Case {
        int16_t delta;    // of the wheel: negative towards the user
        int32_t scroll;   // where the form is after it
    };
    const Case cases[] = {{-240, 20}, {120, 10}, {360, 0}, {-120, 10}, {-30000, most}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        TbEventRecord event{};
        event.what = kTbWheelEvent;
        event.message = uint16_t(c.delta);
        event.where = Point{int16_t(40 + 100), int16_t(20 + 250)};
        (void)entry.HandleInputFormEvent(event);   // a wheel at the end of the content is no error
        EXPECT_EQ(entry.VScroll(), c.scroll);
    }
}

// The pointer shows the text cursor over the objects that take typing and
// the arrow elsewhere in the form, and the arrow again once it left the
// window; it changes at the idle step after it moved.
TEST(InputContext, ThePointerShowsWhereTextIsTyped)
{
    SetText("vFirst", "");
    SetText("vShown", "shown");
    FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 200}, "vFirst", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{40, 10, 60, 200}, "vSecond", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{70, 10, 90, 200}, "vShown", kDisplayNonEnterable, /*entry=*/false);
    form.AddActive(1, Rect{100, 10, 120, 80}, "bOK", kDisplayButton);
    SetText("vSecond", "");
    WindowedEntry windowed(form);
    saisierec& entry = *windowed.entry;
    struct Case {
        const char* name;
        int16_t h, v;   // local to the window's content
        bool text;
    };
    const Case cases[] = {
        {"over the object typed into", 50, 20, true},
        {"over an enterable variable", 50, 50, true},
        {"over a variable that only shows", 50, 80, false},
        {"over a button", 40, 110, false},
        {"over the form's background", 250, 150, false},
        {"back over a variable", 60, 52, true},
        {"outside the window", 500, 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TbSetMouseLocation(Point{int16_t(40 + c.v), int16_t(20 + c.h)});
        entry.Idle();
        EXPECT_EQ(TbCurrentCursor() == TbGetCursor(kTbIBeamCursor), c.text);
        EXPECT_EQ(TbIsArrowCursor(), !c.text);
    }
}

// A combo box makes its frame as the form opens, before it takes the
// focus, and keeps it: taking and leaving the focus uses the same frame.
// As the form opens, the variables shown enterable or not have their
// frames, showing their values; a button and a hidden object's frame wait.
TEST(InputContext, TypedObjectsHaveTheirFramesFromTheOpening)
{
    SetText("vShown", "alpha");
    SetText("vLabel", "beta");
    SetText("vHidden", "gamma");
    FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 200}, "vShown", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{40, 10, 60, 200}, "vLabel", kDisplayNonEnterable);
    form.AddActive(1, Rect{70, 10, 90, 200}, "bPress", kDisplayButton);
    FormObject* hidden = form.AddActive(1, Rect{100, 10, 120, 200}, "vHidden", kDisplayEnterable, /*entry=*/true);
    hidden->flags |= kFormObjectHiddenFlag;
    saisierec entry(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
    ASSERT_TRUE(entry.TakeFormRecord(form.Release(), 301));
    entry.SetAreaOrigin(0, 0);
    entry.Start();
    struct Case {
        const char* name;
        const char* shown;   // null: no frame yet
    };
    const Case cases[] = {{"vShown", "alpha"}, {"vLabel", "beta"}, {"bPress", nullptr}, {"vHidden", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VFormObject_Control* control = nullptr;
        for (VFormObjectIterator it(entry.FormRecord()); it.Current() != nullptr; it.Next())
            if (NameOf(it.Current()) == c.name)
                control = ControlOf(entry.ObjectOf(it.Current()));
        ASSERT_NE(control, nullptr);
        if (c.shown == nullptr) {
            EXPECT_EQ(control->GetEditFrame(), nullptr);
            continue;
        }
        ASSERT_NE(control->GetEditFrame(), nullptr);
        EXPECT_EQ(control->GetEditFrame()->GetCharacters(), TextEditUnitsOfMacText(c.shown));
    }
    entry.Close();
}

TEST(InputContext, AComboBoxHasItsFrameFromTheStart)
{
    SetText("vFirst", "");
    // The combo box's variable is an array of texts, which it can show.
    ValueCell items;
    ResetCell(&items);
    ASSERT_TRUE(DeclareArrayVariable(&items, kCellText, 2, false, 0, false));
    unsigned char comboName[256];
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("aCombo", comboName), &items));
    FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 200}, "vFirst", kDisplayEnterable, /*entry=*/true);
    form.AddActive(1, Rect{40, 10, 60, 200}, "aCombo", kKindComboBox, /*entry=*/true);
    saisierec entry(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
    ASSERT_TRUE(entry.TakeFormRecord(form.Release(), 301));
    entry.SetAreaOrigin(0, 0);
    entry.Start();
    VFormObject_ComboBox* combo = nullptr;
    for (VFormObjectIterator it(entry.FormRecord()); it.Current() != nullptr; it.Next())
        if (NameOf(it.Current()) == "aCombo")
            combo = dynamic_cast<VFormObject_ComboBox*>(entry.ObjectOf(it.Current()));
    ASSERT_NE(combo, nullptr);
    VFrameTextEdit* frame = combo->GetEditFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(combo->IsEditing());
    ASSERT_EQ(FocusName(entry), "vFirst");
    EXPECT_NE(entry.GetCurrentEditFrame(), frame);
    Type(entry, "\t");
    ASSERT_EQ(FocusName(entry), "aCombo");
    EXPECT_EQ(entry.GetCurrentEditFrame(), frame);
    EXPECT_TRUE(combo->IsEditing());
    Type(entry, "\t");
    EXPECT_EQ(combo->GetEditFrame(), frame);
    EXPECT_FALSE(combo->IsEditing());
    entry.Close();
}

// A date is typed into in the format without separators when the entry
// filter takes exactly 8 characters, or when the object has no positioned
// filter and its display format names that format; else in the short one.
TEST(InputContext, TheDateEditFormatFollowsTheFilterAndTheDisplayFormat)
{
    struct Case {
        const char* name;
        const char16_t* filter;   // null: none
        const char* displayFormat;   // Pascal text, the format number first
        int16_t expected;
    };
    const Case cases[] = {
        {"none", nullptr, "", 4},
        {"eight places", u"########", "", 7},
        {"eight places among fixed ones", u"##/##/####", "", 7},
        {"six places", u"##/##/##", "\x07", 4},
        {"display format 7", nullptr, "\x07", 7},
        {"display format 15", nullptr, "\x0f", 7},
        {"display format 3", nullptr, "\x03", 4},
        {"a class of characters, display format 7", u"&9", "\x07", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VCompositeInputFilter> filter;
        if (c.filter != nullptr)
            filter = std::make_unique<VCompositeInputFilter>(c.filter);
        unsigned char format[256] = {};
        format[0] = uint8_t(std::strlen(c.displayFormat));
        std::memcpy(format + 1, c.displayFormat, format[0]);
        EXPECT_EQ(GetDateEditFormat(filter.get(), format), c.expected);
    }
}

namespace {

// A form whose background page 0 holds vBack and page 1 holds vFront (when
// asked), both enterable.
std::unique_ptr<saisierec> MakeBackgroundEntry(bool front)
{
    FormBuilder form(1);
    form.AddActive(0, Rect{10, 10, 30, 200}, "vBack", kDisplayEnterable, /*entry=*/true);
    if (front)
        form.AddActive(1, Rect{40, 10, 60, 200}, "vFront", kDisplayEnterable, /*entry=*/true);
    auto entry = std::make_unique<saisierec>(int16_t(1), /*newRecord=*/true, /*modificationAllowed=*/true);
    EXPECT_TRUE(entry->TakeFormRecord(form.Release(), 301));
    entry->SetAreaOrigin(0, 0);
    return entry;
}

} // namespace

TEST(InputContext, TheFirstFocusIsOnTheShownPageNotTheBackground)
{
    for (const bool front : {true, false}) {
        SCOPED_TRACE(front ? "an object on the page" : "only the background's");
        SetText("vBack", "");
        SetText("vFront", "");
        std::unique_ptr<saisierec> entry = MakeBackgroundEntry(front);
        entry->Start();
        EXPECT_EQ(FocusName(*entry), front ? "vFront" : "-");
        entry->Close();
    }
}
