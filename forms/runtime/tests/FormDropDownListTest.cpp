// The rules of the pop-ups' drop-down lists: how many rows a list shows
// and its scroll bar's range, the items the arrows step to (separators
// skipped), the item a typed text names, the typed text's pauses and
// length, and which opener a press uses in each look.
#include "forms/runtime/FormDropDownList.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"
#include "forms/runtime/VFormObjectControl.h"
#include "framework/core/VSystem.h"
#include "framework/ui/WindowLayerHooks.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include "forms/appearance/VIObj.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbFontNames.h"
#include "structure/FormObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace formdropdownlist {

// The cases pin the list's height at 120 pixels by its effect: rows of 16 pixels give 120 / 16 = 7
// whole rows, rows of 120 give one, and rows of 121 give none. A partly visible row is not
// counted.
TEST(LayoutDropDown, ShowsAtMostTheRowsOfTheListsHeight)
{
    struct Case {
        const char* name;
        int32_t rowHeight, count;
        int32_t rows;
        bool scrollBar;
        // The highest scroll position, which is the items less the rows: 100 - 7 = 93 leaves the
        // last seven items in view at the end. It stays 0 when there is no scroll bar, also in the
        // case where no row fits and five items are left unshown.
        int32_t barMaximum;
    };
    const Case cases[] = {
        {"a hundred items of 16 pixels", 16, 100, 7, true, 93},
        {"three items that fit", 16, 3, 3, false, 0},
        {"as many items as rows", 17, 7, 7, false, 0},
        {"one row of 120 pixels", 120, 5, 1, true, 4},
        {"a row higher than the list", 121, 5, 0, false, 0},
        {"no items", 16, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        const DropDownLayout layout = LayoutDropDown(c.rowHeight, c.count);
        EXPECT_EQ(layout.rows, c.rows) << c.name;
        EXPECT_EQ(layout.scrollBar, c.scrollBar) << c.name;
        EXPECT_EQ(layout.barMaximum, c.barMaximum) << c.name;
    }
}

// Items count from 1, so 0 is free for two other meanings: as a start it says that nothing is
// highlighted, and as a result that no item is left in that direction.
TEST(NextSelectableItem, SkipsSeparatorsAndStopsAtTheEnds)
{
    const std::vector<std::string> items = {"Red", "-", "Green", "-", "-", "Blue"};
    struct Case {
        int32_t from, direction, next;
    };
    // From 3 going forward, items 4 and 5 are both separators, so the step has to pass a whole run
    // of them to reach 6. From 6 forward and from 1 backward the answer is 0, not a wrap to the
    // other end. From 0 forward it is item 1.
    const Case cases[] = {{1, 1, 3}, {3, 1, 6}, {6, 1, 0}, {6, -1, 3}, {3, -1, 1}, {1, -1, 0}, {0, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(NextSelectableItem(items, c.from, c.direction), c.next) << c.from << " " << c.direction;
}

// The list is deliberately unsorted, because the match goes by sort order and not by position: the
// answer is the item that sorts first among those not below the typed text. For "d" that is Plum,
// item 1, although it stands before Apple and Cherry. When every item sorts below the text, as for
// "z", the answer is 0.
TEST(FindItemByTypedText, NamesTheFirstItemFromTheTypedText)
{
    // Positions count from 1, and the separator and the empty item take numbers too: apricot is 4,
    // Cherry 5 and Banana 7.
    const std::vector<std::string> items = {"Plum", "Apple", "-", "apricot", "Cherry", "", "Banana"};
    struct Case {
        const char* typed;
        int32_t item;
    };
    // Each text is a length byte followed by its characters. The literals are split after the
    // length because a following a, c or d would otherwise be read as more digits of the hex
    // escape.
    const Case cases[] = {
        {"\x01" "a", 2},        // Apple sorts before apricot
        {"\x02" "ap", 2},
        {"\x03" "apr", 4},      // any case
        {"\x01" "c", 5},
        {"\x01" "d", 1},        // nothing from D to O: the next one on
        {"\x05" "apple", 2},    // the whole text names the item itself
        {"\x01" "z", 0},
        {"\x01" "-", 2},        // separators are never named
    };
    // The message skips the length byte, so that a failure prints only the typed characters.
    for (const Case& c : cases)
        EXPECT_EQ(FindItemByTypedText(items, reinterpret_cast<const unsigned char*>(c.typed)), c.item) << c.typed + 1;
}

TEST(PopupTypeAhead, APauseStartsAgainAndTheTextKeepsTenCharacters)
{
    PopupTypeAhead typed;
    typed.Add('a', 100);
    // One tick short of the pause after 'a', so the character joins the text.
    typed.Add('b', 100 + kTypeAheadPauseTicks - 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(typed.Text() + 1), typed.Text()[0]), "ab");
    // This is one tick more than a pause after 'b', not after 'a': the wait is measured from the
    // latest character, and the text begins anew with 'c'.
    typed.Add('c', 100 + 2 * kTypeAheadPauseTicks);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(typed.Text() + 1), typed.Text()[0]), "c");
    // Eleven characters, d to n, at one and the same tick, so no pause falls between them. The
    // eleventh, 'n', is dropped and the first ten stay. Tick 500 must itself lie a pause beyond
    // the 'c', or that letter would still head the text; a longer kTypeAheadPauseTicks would need
    // a later tick here.
    for (char ch = 'd'; ch <= 'n'; ++ch)
        typed.Add(uint8_t(ch), 500);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(typed.Text() + 1), typed.Text()[0]), "defghijklm");
}

// Each kind reacts to different inputs. The format ! turns a drop-down list and a pop-up as combo
// into a menu, look 4 does the same for the pop-up as combo, and a combo box there gets a menu on
// its arrow instead of a list. The native flag is tried only in look 5, where it brings the combo
// box's list back.
TEST(ChoosePopupOpener, FollowsTheKindTheLookAndTheFormat)
{
    struct Case {
        const char* name;
        uint8_t kind;
        int16_t look;
        bool native, bang;
        PopupOpener opener;
    };
    const Case cases[] = {
        {"pop-up menu", kDisplayPopup, 6, false, false, PopupOpener::kMenu},
        {"drop-down list", kKindDropDownList, 6, false, false, PopupOpener::kList},
        {"drop-down list in the Mac OS look", kKindDropDownList, 1, false, false, PopupOpener::kList},
        {"drop-down list formatted !", kKindDropDownList, 6, false, true, PopupOpener::kMenu},
        {"pop-up as combo", kKindPopupAsCombo, 3, false, false, PopupOpener::kList},
        {"pop-up as combo in Platinum", kKindPopupAsCombo, 4, false, false, PopupOpener::kMenu},
        {"pop-up as combo formatted !", kKindPopupAsCombo, 3, false, true, PopupOpener::kMenu},
        {"combo box", kKindComboBox, 6, false, false, PopupOpener::kList},
        {"combo box in Platinum", kKindComboBox, 4, false, false, PopupOpener::kArrowMenu},
        {"combo box in look 5", kKindComboBox, 5, false, false, PopupOpener::kArrowMenu},
        {"combo box in look 5, native", kKindComboBox, 5, true, false, PopupOpener::kList},
        {"button", kDisplayButton, 6, false, false, PopupOpener::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoosePopupOpener(c.kind, c.look, c.native, c.bang), c.opener) << c.name;
}

// A text array variable of the items (element 0 first), its current
// element the given one; marker 1 disables the objects that show it.
void SetArray(const char* name, const std::vector<std::string>& items, int16_t current, int16_t marker = 0)
{
    ValueCell cell;
    ResetCell(&cell);
    // The declared size leaves out element 0, hence the - 1: five strings make an array of four
    // elements plus element 0.
    ASSERT_TRUE(DeclareArrayVariable(&cell, kCellText, int32_t(items.size()) - 1, false, 0, false));
    for (size_t i = 0; i < items.size(); ++i) {
        unsigned char text[256];
        text[0] = uint8_t(items[i].size());
        std::memcpy(text + 1, items[i].data(), items[i].size());
        ASSERT_EQ(TextToValue(text, &cell, int32_t(i), 0), 0);
    }
    // Set after the elements are filled and before the cell is handed over, so the variable is
    // stored with its current element already in place.
    SetCellWord(&cell, kCellArrayCurrentOffset, current);
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, pascal, &cell, marker));
}

// The array's current element and its element 0.
std::pair<int32_t, std::string> ArrayState(const char* name)
{
    ValueCell cell;
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    if (!GetVariableByName(nullptr, kProcessVariableKind, pascal, &cell))
        return {-1, ""};
    unsigned char zero[256] = {};
    ValueToText(&cell, 0, zero, int16_t(sizeof zero), 0);
    return {CellWord(&cell, kCellArrayCurrentOffset), std::string(reinterpret_cast<const char*>(zero + 1), zero[0])};
}

// Each case writes its array afresh, sends one key to HandlePopupKey and reads the array back, so
// no case depends on the choice made by the one before.
TEST(HandlePopupKey, TheArrowsAndTypedTextChooseWithoutOpeningTheList)
{
    formtest::FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 160}, "aKeyList", kKindDropDownList);
    form.AddActive(1, Rect{40, 10, 60, 160}, "aKeyCombo", kKindComboBox);
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    context.SetAreaOrigin(0, 0);
    const unsigned char listName[] = "\x08" "aKeyList";
    const unsigned char comboName[] = "\x09" "aKeyCombo";
    VFormObject* list = context.FindObjectByName(listName);
    VFormObject* combo = context.FindObjectByName(comboName);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo, nullptr);
    struct Case {
        const char* name;
        bool onCombo;
        int16_t current;
        uint8_t key;
        bool used;
        int32_t chosen;
        // Element 0 after the key, compared for combo boxes only; the list cases leave it empty.
        const char* zero;
        bool changed;   // the element moved: the click event follows
        bool disabled = false;
    };
    // Keys a second apart: each typed character is a text of its own.
    const Case cases[] = {
        {"right skips the separator", false, 1, kKeyCharRight, true, 3, "", true},
        {"left skips it back", false, 3, kKeyCharLeft, true, 1, "", true},
        {"right stays at the last", false, 4, kKeyCharRight, true, 4, "", false},
        {"a typed b names Blue", false, 1, 'b', true, 4, "", true},
        {"a typed z names nothing", false, 2, 'z', true, 0, "", true},
        {"backspace is not used", false, 2, kKeyCharBackspace, false, 2, "", false},
        {"a combo box copies the next item", true, 1, kKeyCharRight, true, 3, "Green", true},
        {"typed text leaves a combo box's text", true, 1, 'b', true, 4, "old", true},
        {"a disabled list takes no arrow", false, 1, kKeyCharRight, false, 1, "", false, true},
        {"a disabled list takes no typed text", false, 1, 'b', false, 1, "", false, true},
        {"a disabled list opens nothing on the down arrow", false, 1, kKeyCharDown, false, 1, "", false, true},
        {"a disabled combo box takes no arrow", true, 1, kKeyCharRight, false, 1, "old", false, true},
    };
    uint32_t now = 1000;
    for (const Case& c : cases) {
        const char* name = c.onCombo ? "aKeyCombo" : "aKeyList";
        SetArray(name, {"old", "Red", "-", "Green", "Blue"}, c.current, c.disabled ? 1 : 0);
        // Sixty ticks make the second between keys. Without it the 'z' would be added to the 'b'
        // typed in an earlier case and the two looked up as one text.
        now += 60;
        VFormObject& object = c.onCombo ? *combo : *list;
        // Cleared for each case, so that a true left from the previous key cannot pass for this
        // one's.
        bool changed = false;
        EXPECT_EQ(HandlePopupKey(context, object, c.onCombo ? kKindComboBox : kKindDropDownList, c.key, now, &changed),
            c.used)
            << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        const auto [chosen, zero] = ArrayState(name);
        EXPECT_EQ(chosen, c.chosen) << c.name;
        if (c.onCombo)
            EXPECT_EQ(zero, c.zero) << c.name;
    }
}

// The open list of a combo box in a window on the headless display: the
// arrows move its highlight (the separator skipped) and make the item the
// array's current element at once; Return chooses it, copies its text
// into element 0 and leaves the combo box modified.
TEST(TrackDropDown, KeysInAComboBoxsListChooseItsElementAndItsText)
{
    // Input state, event queue and cursor are shared by the whole process, so leftovers of other
    // tests are cleared before any event is posted.
    TbResetInputState();
    TbResetEventQueue();
    TbResetCursorState();
    TbSetMenuBarHeight(0);
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(640, 480);
    frame->Install();
    RegisterWindowLayerHooks();
    std::unique_ptr<VSystem> system;
    // A system object is made only if none is set yet. The pointer kept in system also records
    // that this test installed it, which decides at the end whether gSystem is cleared.
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    {
        formtest::FormBuilder form(1);
        form.AddActive(1, Rect{10, 10, 30, 160}, "aListCombo", kKindComboBox, true);
        VFormContext context(1);
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
        WindowPtr window = TbNewWindow(nullptr, Rect{40, 20, 240, 320},
            reinterpret_cast<const unsigned char*>("\x04" "Form"), true, 0, TbInFront(), true, 0);
        ASSERT_NE(window, nullptr);
        context.SetHostWindow(window);
        context.SetAreaOrigin(0, 0);
        const unsigned char name[32] = "\x0a" "aListCombo";   // names are read whole
        VFormObject* combo = context.FindObjectByName(name);
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(ControlOf(combo), nullptr);
        // The current element starts at Blue, 4, yet the first down arrow goes to Red: the open
        // list does not begin its highlight at the array's current element.
        SetArray("aListCombo", {"old", "Red", "-", "Green", "Blue"}, 4);
        // Cleared first, so that the modified state checked below can only come from the tracking.
        ControlOf(combo)->SetModified(false);
        // The keys are queued before the call because TrackDropDown returns only when the list has
        // closed; nothing here could post them while it runs.
        TbPostEvent(kTbKeyDownEvent, kKeyCharDown);   // nothing highlighted: Red
        TbPostEvent(kTbKeyDownEvent, kKeyCharDown);   // past the separator: Green
        TbPostEvent(kTbKeyDownEvent, 13);
        EXPECT_TRUE(TrackDropDown(context, *combo, kKindComboBox, /*byPress=*/false));
        const auto [chosen, zero] = ArrayState("aListCombo");
        EXPECT_EQ(chosen, 3);
        EXPECT_EQ(zero, "Green");
        EXPECT_TRUE(ControlOf(combo)->IsModified());
        // The context lets go of the window before it is disposed of, so it never holds a pointer
        // to a window that is gone.
        context.SetHostWindow(nullptr);
        TbDisposeWindow(window);
    }
    UnregisterWindowLayerHooks();
    TbDisposeAllWindows();
    frame.reset();
    // Clears the global before system is destroyed at the end of the test; a system object that
    // was there beforehand is left in place.
    if (system != nullptr)
        gSystem = nullptr;
    TbResetEventQueue();
    TbResetCursorState();
}

// A pop-up menu of a form object draws in the object's font: the family of
// its number, its size in pixels at the resolution (no size: 12 points)
// and the bold and italic bits of its style.
TEST(PopupMenuFontOf, TakesTheObjectsFamilySizeAndStyle)
{
    const unsigned char family[] = "\x07Verdana";
    TbSetFontFamily(3001, family);
    struct Case {
        int16_t font;
        int16_t size;
        uint8_t style;
        int32_t dpi;
        const char* face;
        int16_t pixels;
        bool bold;
        bool italic;
    };
    // Pixels are points * dpi / 72: 9 points at 96 dpi give 12, 10 give 13.33 and so 13, and the
    // default 12 points give 16. Style bit 0x01 is bold and 0x02 italic; 0x07 sets a further bit
    // that neither result shows. The unknown family 3002 loses only its name, its size is still
    // worked out.
    const Case cases[] = {
        {3001, 9, 0, 96, "Verdana", 12, false, false},
        {3001, 12, 0x01, 72, "Verdana", 12, true, false},
        {3001, 0, 0x02, 96, "Verdana", 16, false, true},
        {3001, 10, 0x07, 96, "Verdana", 13, true, true},
        {3002, 9, 0, 96, "", 12, false, false},   // an unknown family: the default face
    };
    for (const Case& c : cases) {
        FormObject description;
        description.font = c.font;
        description.fontSize = c.size;
        description.style = c.style;
        const TbMenuFont font = PopupMenuFontOf(description, c.dpi);
        EXPECT_STREQ(font.faceName, c.face) << c.font << " " << c.size;
        EXPECT_EQ(font.pixelSize, c.pixels) << c.size << " at " << c.dpi;
        EXPECT_EQ(font.bold, c.bold) << int(c.style);
        EXPECT_EQ(font.italic, c.italic) << int(c.style);
    }
    // The family was registered outside any object of this test, so it is withdrawn by hand and
    // does not stay behind for later tests.
    TbSetFontFamily(3001, nullptr);
}

} // namespace formdropdownlist
