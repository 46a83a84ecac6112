// The value a thermometer, ruler or dial takes under the mouse: dials by
// the angle around their centre, the others by the position along their
// track, rounded to the label step and never above the maximum. The text
// a combo box keeps of what was typed into it: with an entry filter only
// the characters one of its positions takes, never more than 255. Over a
// form built in memory: the radio buttons the arrows step through, the
// objects that act as buttons for the keys and the arrow part of a combo
// box.
#include "forms/runtime/FormControlClicks.h"

#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/appearance/VIObj.h"

#include "framework/util/ValueCell.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace formcontrolclicks {

// A gauge turns the mouse point into a share of its length or angle, scales that to min..max, then
// snaps it to the label step. Each row gives one point and the value it must yield, with points
// outside the gauge included because a drag can leave it.
TEST(GaugeValueAt, FollowsTheMouseAsTheGaugeKindSays)
{
    // The bounds and the track are separate because a track can be shorter than its object. In the
    // row "left of its track" the track runs from 20 to 100, so h 5 lies inside the bounds yet
    // before the track and gives the minimum.
    struct Case {
        const char* name;
        uint8_t kind;
        Rect bounds;
        Rect track;
        double min, max, labelStep;
        Point point;   // {v, h}
        double value;
    };
    // Rectangles are written top, left, bottom, right, so wide is 120 across and 20 high, and tall
    // the reverse. The dial's centre is at {30, 30}.
    const Rect wide{0, 0, 20, 120};
    const Rect tall{0, 0, 120, 20};
    const Rect dial{0, 0, 60, 60};
    // On the 0 to 12 ruler 120 pixels wide, h 20 is 2 and snaps to 0, h 50 is 5, h 100 is 10. At h
    // 160 the maximum must be applied after the snap: cutting to 12 first and then rounding by 5
    // would give 10. The upright thermometer gives 120 - 30 = 90 at v 30. A dial sweeps the upper
    // half circle from left to right, and a point below the centre takes the end on its side.
    const Case cases[] = {
        {"ruler at its start", kKindRuler, wide, wide, 0, 100, 0, {10, 0}, 0},
        {"ruler half way", kKindRuler, wide, wide, 0, 100, 0, {10, 60}, 50},
        {"ruler left of its track", kKindRuler, wide, Rect{0, 20, 20, 100}, 0, 100, 0, {10, 5}, 0},
        {"ruler beyond its end", kKindRuler, wide, wide, 0, 100, 0, {10, 300}, 100},
        {"a 0 to 12 ruler marked every 5 snaps a point near its start to 0", kKindRuler, wide, wide, 0, 12, 5, {10, 20}, 0},
        {"the same ruler snaps a point near its first mark to 5", kKindRuler, wide, wide, 0, 12, 5, {10, 50}, 5},
        {"the same ruler snaps a point near its second mark to 10", kKindRuler, wide, wide, 0, 12, 5, {10, 100}, 10},
        {"the same ruler keeps a snap past its end at its maximum, 12", kKindRuler, wide, wide, 0, 12, 5, {10, 160}, 12},
        {"vertical thermometer counts from the bottom", kKindThermometer, tall, tall, 0, 120, 0, {30, 10}, 90},
        {"vertical thermometer below its bottom", kKindThermometer, tall, tall, 0, 120, 0, {200, 10}, 0},
        {"dial to the left", kKindDial, dial, dial, 0, 100, 0, {30, 0}, 0},
        {"dial straight up", kKindDial, dial, dial, 0, 100, 0, {0, 30}, 50},
        {"dial to the right", kKindDial, dial, dial, 0, 100, 0, {30, 60}, 100},
        {"dial below the centre on the right", kKindDial, dial, dial, 0, 100, 0, {55, 50}, 100},
        {"dial below the centre on the left", kKindDial, dial, dial, 0, 100, 0, {55, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A label step of 0 means no snapping, which is why the ruler at h 60 can give exactly 50.
        VI_GaugeSettings settings;
        settings.min = c.min;
        settings.max = c.max;
        settings.labelStep = c.labelStep;
        // The comparison has a tolerance because a dial's value comes from an angle in floating
        // point and need not be exact.
        EXPECT_NEAR(GaugeValueAt(c.bounds, c.track, c.kind, settings, c.point), c.value, 1e-9);
    }
}

// The filter works character by character: one that no position of the filter takes is dropped,
// not replaced or converted, and the order of the rest is kept.
TEST(FilterComboText, KeepsWhatTheEntryFilterTakes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string filter;
        std::string kept;
    };
    // "&A" drops the small letters and the space of "North West" instead of raising them, leaving
    // "NW". In the quoted list, a-b is a range and y a single character, parted by a semicolon, so
    // "abcxyz" leaves "aby". An empty filter lets everything through, while "--" has no position
    // that takes a character and so leaves nothing.
    const Case cases[] = {
        {"no filter keeps every character", "West 12", "", "West 12"},
        {"a digits filter keeps the digits", "a1b2c3", "&9", "123"},
        {"a capitals filter keeps the capitals", "North West", "&A", "NW"},
        {"a list of characters and ranges keeps those", "abcxyz", "&\"a-b;y\"", "aby"},
        {"a filter of fixed characters only keeps nothing", "abc", "--", ""},
        {"an empty text stays empty", "", "&9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FilterComboText(c.text, c.filter), c.kept);
    }
    // Both paths need the cut. In the second check every one of the 300 digits passes the filter,
    // so the limit alone can bring the length down to 255.
    EXPECT_EQ(FilterComboText(std::string(300, 'x'), "").size(), 255u) << "the text is cut at 255 characters";
    EXPECT_EQ(FilterComboText(std::string(300, '7'), "&9").size(), 255u) << "and so is the filtered text";
}

// A null object becomes "-", a text no object in these tests is named, so a table row can expect
// "nothing found" in the same way as a name.
std::string NameOfObject(const VFormObject* object)
{
    return object != nullptr ? formtest::NameOf(object->Description()) : "-";
}

TEST(FormControlKeys, TheArrowsStepThroughTheRadioGroupAndTheButtonsAreKnown)
{
    formtest::FormBuilder form(1);
    // The order of adding is the order the arrows follow. The names are set so that bTwo, a radio
    // button of another letter, and rFour, a check box with the right letter, both lie between
    // members of the r group and have to be passed over.
    form.AddActive(0, Rect{10, 10, 30, 100}, "rOne", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{40, 10, 60, 100}, "bTwo", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{70, 10, 90, 100}, "RThree", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{100, 10, 120, 100}, "rFour", kDisplayCheckBox, true);
    form.AddActive(0, Rect{130, 10, 150, 100}, "rFive", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{160, 10, 180, 110}, "aCombo", kKindComboBox, true);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    context.SetAreaOrigin(0, 0);
    // Builds the Pascal form the lookup takes: a length byte, then the characters without a
    // terminator. Names must stay within 255 characters for the length to fit its byte.
    const auto object = [&](const char* name) {
        unsigned char pascal[256];
        pascal[0] = uint8_t(std::strlen(name));
        std::memcpy(pascal + 1, name, pascal[0]);
        VFormObject* found = context.FindObjectByName(pascal);
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    // A group is the radio buttons whose names begin with one letter, in
    // either case; the steps wrap around both ways.
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("rOne"), false)), "RThree");
    // The step from RThree passes rFour, which shares the letter but is a check box, and lands on
    // rFive.
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("RThree"), false)), "rFive");
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("rFive"), false)), "rOne");
    // With the last argument true the step goes backwards, so the first member wraps round to the
    // last.
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("rOne"), true)), "rFive");
    // A button with no other member in its group yields null, not itself, so a caller must be
    // ready for no sibling.
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("bTwo"), false)), "-") << "alone in its group";
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("rFour"), false)), "-") << "a check box";
    // Numbered groups keep the values apart, not the arrows: they still
    // move by the names' first letter.
    object("rOne")->Description()->radioGroup = 1;
    // The numbers are set to cut across the letters: bTwo now shares group 1 with rOne, while the
    // three r buttons are in groups 1, 2 and 3. Stepping by number would take rOne to bTwo, so the
    // expectations below tell the two rules apart.
    object("bTwo")->Description()->radioGroup = 1;
    object("RThree")->Description()->radioGroup = 2;
    object("rFive")->Description()->radioGroup = 3;
    // Makes sure the numbered mode is in force; otherwise the checks that follow would only repeat
    // the ones above.
    ASSERT_TRUE(NumberedRadioGroups());
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("rOne"), false)), "RThree") << "numbered groups";
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("rOne"), true)), "rFive") << "numbered groups";
    EXPECT_EQ(NameOfObject(FindRadioSibling(context, *object("bTwo"), false)), "-") << "numbered groups";
    EXPECT_TRUE(IsKeyControl(*object("rOne")));
    EXPECT_TRUE(IsKeyControl(*object("rFour")));
    EXPECT_FALSE(IsKeyControl(*object("aCombo"))) << "a combo box is typed into";

    // The arrow part of a combo box: its rightmost 16 pixels.
    VFormObject& combo = *object("aCombo");
    // The combo box spans h 10 to 110, so its arrow starts at 110 - 16 = 94: h 94 is the first
    // pixel inside and 93 the last one outside. Its bottom is 180, which puts v 190 outside
    // although h 100 is within the arrow's columns.
    EXPECT_TRUE(ComboHitsArrow(combo, Point{170, 100}));
    EXPECT_TRUE(ComboHitsArrow(combo, Point{170, 94}));
    EXPECT_FALSE(ComboHitsArrow(combo, Point{170, 93}));
    EXPECT_FALSE(ComboHitsArrow(combo, Point{190, 100})) << "below the object";
    // The point tested next hit the arrow before, so the hidden state alone accounts for the
    // different answer.
    combo.SetHidden(true, /*noRedraw=*/true);
    EXPECT_FALSE(ComboHitsArrow(combo, Point{170, 100})) << "a hidden object has none";
}

// A gauge's value in its variable: a long integer rounded, a 64-bit
// integer 0, a real, an integer or an undefined variable a real.
TEST(StoreGaugeValue, KeepsLongIntegersAndMakesTheOthersReals)
{
    formtest::FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 120}, "vGauge", kKindRuler, true);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    const unsigned char name[32] = "\x06" "vGauge";   // names are read whole
    VFormObject* gauge = context.FindObjectByName(name);
    ASSERT_NE(gauge, nullptr);
    struct Case {
        uint8_t before;
        uint8_t after;
        double stored;
    };
    // The value stored is 12.6. A long integer keeps its type and rounds to 13, where cutting the
    // fraction would give 12; a plain integer does not keep its type but turns into a real, so
    // 12.6 survives whole.
    const Case cases[] = {
        {kCellLongint, kCellLongint, 13},
        {kCellLong64, kCellLong64, 0},
        {kCellReal, kCellReal, 12.6},
        {kCellInteger, kCellReal, 12.6},
        {kCellUndefined, kCellReal, 12.6},
    };
    for (const Case& c : cases) {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, c.before);
        // The starting value 4 differs from both 13 and 12.6, so a store that did nothing would
        // show up in the comparison.
        if (c.before == kCellLongint)
            SetCellLong(&cell, kCellValueOffset, 4);
        else if (c.before == kCellInteger)
            SetCellWord(&cell, kCellValueOffset, 4);
        else if (c.before == kCellReal)
            SetCellReal(&cell, kCellValueOffset, 4);
        // The gauge is handed no cell: it reaches the variable through its name. The variable
        // therefore has to be set under that same name before each store and read back by name
        // after it.
        ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, name, &cell));
        EXPECT_TRUE(StoreGaugeValue(*gauge, 12.6)) << int(c.before);
        ValueCell now;
        ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, name, &now));
        EXPECT_EQ(CellType(&now), c.after) << int(c.before);
        const double stored = c.after == kCellReal ? CellReal(&now, kCellValueOffset)
            : c.after == kCellLongint              ? CellLong(&now, kCellValueOffset)
                                                   : 0;
        EXPECT_DOUBLE_EQ(stored, c.stored) << int(c.before);
    }
}

// Text typed into a combo box becomes its element 0, and leaves it
// modified when that changed (a combo box already modified stays so).
TEST(ComboAddEnteredText, MarksTheComboBoxModifiedWhenItsTextChanges)
{
    formtest::FormBuilder form(1);
    form.AddActive(1, Rect{10, 10, 30, 120}, "aTyped", kKindComboBox, true);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    context.SetAreaOrigin(0, 0);
    // The length is a literal of its own because a hex escape takes in every hex digit that
    // follows: written as one literal, the "a" of the name would become part of the escape.
    const unsigned char name[32] = "\x06" "aTyped";   // names are read whole
    VFormObject* combo = context.FindObjectByName(name);
    ASSERT_NE(combo, nullptr);
    // The modified flag belongs to the object's control, not to the variable, so the test needs
    // both: the variable for the text and the control for the flag.
    VFormObject_Control* control = ControlOf(combo);
    ASSERT_NE(control, nullptr);
    ValueCell cell;
    ResetCell(&cell);
    ASSERT_TRUE(DeclareArrayVariable(&cell, kCellText, 2, false, 0, false));
    const unsigned char old[] = "\x03old";
    // Index 0 addresses the array's element 0, the place of a combo box's typed text. It is filled
    // before the array goes into the variable, so the first row finds "old" there.
    ASSERT_EQ(TextToValue(old, &cell, 0, 0), 0);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, name, &cell, 0));
    struct Case {
        const char* typed;
        bool modifiedBefore;
        bool modifiedAfter;
    };
    // The rows depend on their order: the second leaves "Green" in element 0, and the third types
    // it again. Moving or removing a row changes what the next one compares with.
    const Case cases[] = {
        {"old", false, false},    // the same text: no change
        {"Green", false, true},   // a new text
        {"Green", true, true},    // the same again: a modified box stays so
    };
    for (const Case& c : cases) {
        // The flag is set anew for each row, since the second row leaves it on. In the third row
        // it starts on and the text does not change, which shows that an unchanged text does not
        // clear it.
        control->SetModified(c.modifiedBefore);
        // The call answers true even when the typed text equals the old one, so its result does
        // not tell whether anything changed; the flag does.
        EXPECT_TRUE(ComboAddEnteredText(*combo, c.typed, ""));
        EXPECT_EQ(control->IsModified(), c.modifiedAfter) << c.typed;
    }
}

TEST(FormControlKeys, ButtonsAndTheirKindsActAsButtonsForTheKeys)
{
    struct Case {
        uint8_t kind;
        bool buttonLike;
    };
    // This is a narrower question than IsKeyControl: a check box and a radio button are key
    // controls in the test above but not button-like here. The kind's name is no guide either, as
    // a picture button is refused and a splitter accepted.
    const Case cases[] = {{kDisplayButton, true}, {kDisplayCheckBox, false}, {kDisplayRadioButton, false},
        {7, true}, {kDisplayHighlightButton, true}, {kDisplayHighlightRadio, false}, {kKindBevelButton, true},
        {kKindStickyBevel, false}, {kKindPictureButton, false}, {kDisplayDefaultButton, true}, {kKindSplitter, true},
        {kKindComboBox, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Each kind gets a new form with a single object, so the head of the context's current
        // chain is the object under test.
        formtest::FormBuilder form(1);
        form.AddActive(0, Rect{10, 10, 30, 100}, "vObject", c.kind, true);
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
        EXPECT_EQ(IsButtonLike(*context.ObjectOf(context.CurrentChain())), c.buttonLike);
    }
}


namespace {

// Packs the key as the matcher reads it: the character in the low byte of the message and the key
// code in the next. 'd' (0x64) with key code 2 gives 0x0264.
TbEventRecord KeyEvent(int16_t what, uint8_t character, uint8_t keyCode, uint16_t modifiers)
{
    TbEventRecord event{};
    event.what = what;
    event.message = uint32_t(character) | (uint32_t(keyCode) << 8);
    event.modifiers = modifiers;
    return event;
}

} // namespace

// A shortcut given as a word and modifiers: the characters case folded, a
// function key's code, Command, Shift and Option compared and Control
// ignored; only key-down and auto-key events.
TEST(KeyMatchesShortcut, ComparesTheKeyAndItsModifiers)
{
    constexpr uint16_t kCommand = 0x0100;
    constexpr uint16_t kShift = 0x0200;
    constexpr uint16_t kControl = 0x1000;
    struct Case {
        const char* name;
        TbEventRecord event;
        uint16_t shortcut;
        uint16_t modifiers;
        bool matches;
    };
    // A plain letter's shortcut has a zero high byte, and the event's key code 2 does not spoil
    // the match. Both function key events carry the character 16, so only the code in the high
    // byte separates them: 0x6010 matches code 0x60 and not 0x61. A shortcut of 0 means none and
    // must not match even an event whose character and code are 0.
    const Case cases[] = {
        {"the same letter", KeyEvent(kTbKeyDownEvent, 'd', 2, kCommand), 'd', kCommand, true},
        {"another case", KeyEvent(kTbKeyDownEvent, 'D', 2, kCommand), 'd', kCommand, true},
        {"an auto-key", KeyEvent(kTbAutoKeyEvent, 'd', 2, kCommand), 'd', kCommand, true},
        {"a key-up", KeyEvent(kTbKeyUpEvent, 'd', 2, kCommand), 'd', kCommand, false},
        {"another letter", KeyEvent(kTbKeyDownEvent, 'e', 2, kCommand), 'd', kCommand, false},
        {"without Command", KeyEvent(kTbKeyDownEvent, 'd', 2, 0), 'd', kCommand, false},
        {"Shift besides", KeyEvent(kTbKeyDownEvent, 'd', 2, kCommand | kShift), 'd', kCommand, false},
        {"Control ignored on the event", KeyEvent(kTbKeyDownEvent, 'd', 2, kControl), 'd', 0, true},
        {"Control ignored on the shortcut", KeyEvent(kTbKeyDownEvent, 'd', 2, 0), 'd', kControl, true},
        {"no shortcut", KeyEvent(kTbKeyDownEvent, 0, 0, 0), 0, 0, false},
        {"the function key", KeyEvent(kTbKeyDownEvent, 16, 0x60, 0), uint16_t(16 | (0x60 << 8)), 0, true},
        {"another function key", KeyEvent(kTbKeyDownEvent, 16, 0x61, 0), uint16_t(16 | (0x60 << 8)), 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyMatchesShortcut(c.event, c.shortcut, c.modifiers), c.matches) << c.name;
}

// The form's objects by their stored shortcuts: the first enabled match in
// the form's order; a shortcut with Control matches no key; with the
// default-button flag, the default button.
TEST(FindShortcutObject, FindsTheFirstEnabledObjectOfTheKey)
{
    formtest::FormBuilder form(1);
    // The description keeps the modifiers in one byte, the high byte of the event's word: 0x0300
    // is stored as 3. Modifier bits in the low byte would be lost.
    const auto shortcut = [](FormObject* o, uint8_t character, uint16_t modifiers) {
        o->block[kActiveShortcutCharacter] = character;
        o->block[kActiveShortcutModifiers] = uint8_t(modifiers >> 8);
    };
    // bFirst and bSecond have the same shortcut, so only their order in the form decides between
    // them. The shortcuts are written into the descriptions before Release hands the form to the
    // context.
    shortcut(form.AddActive(0, Rect{10, 10, 30, 100}, "bFirst", kDisplayButton), 'd', 0x0100);
    shortcut(form.AddActive(0, Rect{40, 10, 60, 100}, "bSecond", kDisplayButton), 'd', 0x0100);
    shortcut(form.AddActive(0, Rect{70, 10, 90, 100}, "bShifted", kDisplayCheckBox), 'd', 0x0300);
    // Unlike KeyMatchesShortcut, which ignores Control, the search passes over an object whose
    // stored shortcut has it. If Control were merely ignored here, the plain 'k' row would find
    // this button.
    shortcut(form.AddActive(0, Rect{100, 10, 120, 100}, "bControl", kDisplayButton), 'k', 0x1000);
    form.AddActive(0, Rect{130, 10, 150, 100}, "bDefault", kDisplayDefaultButton);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 102));
    context.SetAreaOrigin(0, 0);
    struct Case {
        const char* name;
        TbEventRecord event;
        bool defaultButton;
        const char* found;
    };
    // The first row also shows the case folding, as 'D' finds the stored 'd'. In the last row the
    // flag finds bDefault by its kind, since no shortcut was stored for it here.
    const Case cases[] = {
        {"the first of two", KeyEvent(kTbKeyDownEvent, 'D', 2, 0x0100), false, "bFirst"},
        {"with Shift", KeyEvent(kTbKeyDownEvent, 'd', 2, 0x0300), false, "bShifted"},
        {"no modifiers", KeyEvent(kTbKeyDownEvent, 'd', 2, 0), false, "-"},
        {"Control never matches", KeyEvent(kTbKeyDownEvent, 'k', 40, 0x1000), false, "-"},
        {"not without it either", KeyEvent(kTbKeyDownEvent, 'k', 40, 0), false, "-"},
        {"a mouse event", KeyEvent(kTbMouseDownEvent, 'd', 2, 0x0100), false, "-"},
        {"the default button", KeyEvent(kTbKeyDownEvent, 13, 36, 0), true, "bDefault"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOfObject(FindShortcutObject(context, c.event, c.defaultButton)), c.found) << c.name;
}

namespace {

// The length byte comes first and no terminator is written. A name over 255 characters would wrap
// the length and be cut short.
void PascalName(const char* name, unsigned char pascal[256])
{
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
}

} // namespace

// A button's variable as a record is prepared: numbers stay, a Boolean
// stays for a button that shows one, anything else becomes the long 0; the
// reset makes every one 0 (a number of its own kind); arrays stay.
TEST(ResetButtonVariable, KeepsNumbersAndZeroesTheRest)
{
    enum class Start { kNone, kLong, kReal, kTrue, kText, kArray };
    // The field written is the expected answer of ResetButtonVariable: true when it stored a new
    // value, false when it left the variable as it was.
    struct Case {
        const char* name;
        uint8_t kind;
        Start start;
        bool reset;
        bool written;
        uint8_t type;    // the variable's type afterwards
        double value;    // and its value (numbers and Booleans)
    };
    // Pairs of rows differ in one thing. The same Boolean stays on a check box but becomes the
    // long 0 on a dial; the same long 3 stays without the reset and becomes 0 with it. A reset
    // real stays a real, while a reset Boolean changes type to long. The array and the enterable
    // variable's text survive even a reset.
    const Case cases[] = {
        {"no value yet", kDisplayButton, Start::kNone, false, true, kCellLongint, 0},
        {"a long stays", kDisplayCheckBox, Start::kLong, false, false, kCellLongint, 3},
        {"a real stays", kKindThermometer, Start::kReal, false, false, kCellReal, 2.5},
        {"a Boolean stays on a check box", kDisplayCheckBox, Start::kTrue, false, false, kCellBoolean, 1},
        {"not on a dial", kKindDial, Start::kTrue, false, true, kCellLongint, 0},
        {"a text becomes 0", kDisplayRadioButton, Start::kText, false, true, kCellLongint, 0},
        {"a tab control's array stays", kKindTabControl, Start::kArray, false, false, kCellTextArray, 0},
        {"reset: a long becomes 0", kDisplayCheckBox, Start::kLong, true, true, kCellLongint, 0},
        {"reset: a real becomes 0", kKindRuler, Start::kReal, true, true, kCellReal, 0},
        {"reset: a Boolean becomes the long 0", kDisplayButton, Start::kTrue, true, true, kCellLongint, 0},
        {"reset: an array stays", kKindTabControl, Start::kArray, true, false, kCellTextArray, 0},
        {"an enterable variable is no button", kDisplayEnterable, Start::kText, true, false, kCellText, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has a variable of its own, vReset1, vReset2 and so on, so a value left by one
        // row cannot decide the result of another.
        const std::string variable = "vReset" + std::to_string(++n);
        unsigned char pascal[256];
        PascalName(variable.c_str(), pascal);
        // The process's variables outlive the test: a case starts without
        // the one a run before left (a repeated run), and leaves none.
        VKQVariables* variables = GetVariableSet(nullptr, kProcessVariableKind);
        ASSERT_NE(variables, nullptr);
        variables->RemoveVariable(pascal);
        ValueCell cell;
        ResetCell(&cell);
        switch (c.start) {
        case Start::kNone: break;
        case Start::kLong: SetCellType(&cell, kCellLongint); SetCellLong(&cell, kCellValueOffset, 3); break;
        case Start::kReal: SetCellType(&cell, kCellReal); SetCellReal(&cell, kCellValueOffset, 2.5); break;
        case Start::kTrue: SetCellType(&cell, kCellBoolean); cell.bytes[kCellValueOffset] = 1; break;
        // The braces are needed: without them the jump to the next case label would cross the
        // initialization of text, which C++ does not allow.
        case Start::kText: {
            const unsigned char text[] = "\x02" "ab";
            SetCellType(&cell, kCellText);
            // Index -1 writes the value itself, where the combo box test above used 0 to reach an
            // element of an array.
            ASSERT_EQ(TextToValue(text, &cell, -1, 0), 0) << c.name;
            break;
        }
        case Start::kArray:
            ASSERT_TRUE(DeclareArrayVariable(&cell, kCellText, 2, false, 0, false)) << c.name;
            break;
        }
        // For kNone nothing is stored, so the variable does not exist when the button is prepared,
        // and the read after the call succeeds only because the call made it.
        if (c.start != Start::kNone)
            ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, pascal, &cell)) << c.name;
        formtest::FormBuilder form(1);
        form.AddActive(0, Rect{10, 10, 30, 100}, variable, c.kind);
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 103)) << c.name;
        VFormObject* object = context.FindObjectByName(pascal);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(ResetButtonVariable(*object, c.reset), c.written) << c.name;
        ValueCell after;
        ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, pascal, &after)) << c.name;
        EXPECT_EQ(CellType(&after), c.type) << c.name;
        // Exact comparison is right for the reals here, since 2.5 and 0 have exact binary forms.
        // For the text and array rows the type and the answer above carry the check.
        if (c.type == kCellLongint)
            EXPECT_EQ(CellLong(&after, kCellValueOffset), int32_t(c.value)) << c.name;
        else if (c.type == kCellReal)
            EXPECT_EQ(CellReal(&after, kCellValueOffset), c.value) << c.name;
        else if (c.type == kCellBoolean)
            EXPECT_EQ(after.bytes[kCellValueOffset], uint8_t(c.value)) << c.name;
        // A failed ASSERT returns from the test before this point, which is why the removal at the
        // start of a case is needed as well.
        variables->RemoveVariable(pascal);
    }
}

} // namespace formcontrolclicks
