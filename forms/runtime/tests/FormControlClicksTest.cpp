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
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/appearance/VIObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace formcontrolclicks {

TEST(GaugeValueAt, FollowsTheMouseAsTheGaugeKindSays)
{
    struct Case {
        const char* name;
        uint8_t kind;
        Rect bounds;
        Rect track;
        double min, max, labelStep;
        Point point;   // {v, h}
        double value;
    };
    const Rect wide{0, 0, 20, 120};
    const Rect tall{0, 0, 120, 20};
    const Rect dial{0, 0, 60, 60};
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
        VI_GaugeSettings settings;
        settings.min = c.min;
        settings.max = c.max;
        settings.labelStep = c.labelStep;
        EXPECT_NEAR(GaugeValueAt(c.bounds, c.track, c.kind, settings, c.point), c.value, 1e-9);
    }
}

TEST(FilterComboText, KeepsWhatTheEntryFilterTakes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string filter;
        std::string kept;
    };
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
    EXPECT_EQ(FilterComboText(std::string(300, 'x'), "").size(), 255u) << "the text is cut at 255 characters";
    EXPECT_EQ(FilterComboText(std::string(300, '7'), "&9").size(), 255u) << "and so is the filtered text";
}

std::string NameOfObject(const VFormObject* object)
{
    return object != nullptr ? formtest::NameOf(object->Description()) : "-";
}

TEST(FormControlKeys, TheArrowsStepThroughTheRadioGroupAndTheButtonsAreKnown)
{
    formtest::FormBuilder form(1);
    form.AddActive(0, Rect{10, 10, 30, 100}, "rOne", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{40, 10, 60, 100}, "bTwo", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{70, 10, 90, 100}, "RThree", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{100, 10, 120, 100}, "rFour", kDisplayCheckBox, true);
    form.AddActive(0, Rect{130, 10, 150, 100}, "rFive", kActiveTypeRadioButton, true);
    form.AddActive(0, Rect{160, 10, 180, 110}, "aCombo", kKindComboBox, true);
    VFormContext context(int16_t(1));
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    context.SetAreaOrigin(0, 0);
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
    EXPECT_EQ(NameOfObject(FindRadioNeighbour(context, *object("rOne"), false)), "RThree");
    EXPECT_EQ(NameOfObject(FindRadioNeighbour(context, *object("RThree"), false)), "rFive");
    EXPECT_EQ(NameOfObject(FindRadioNeighbour(context, *object("rFive"), false)), "rOne");
    EXPECT_EQ(NameOfObject(FindRadioNeighbour(context, *object("rOne"), true)), "rFive");
    EXPECT_EQ(NameOfObject(FindRadioNeighbour(context, *object("bTwo"), false)), "-") << "alone in its group";
    EXPECT_EQ(NameOfObject(FindRadioNeighbour(context, *object("rFour"), false)), "-") << "a check box";
    EXPECT_TRUE(IsKeyControl(*object("rOne")));
    EXPECT_TRUE(IsKeyControl(*object("rFour")));
    EXPECT_FALSE(IsKeyControl(*object("aCombo"))) << "a combo box is typed into";

    // The arrow part of a combo box: its rightmost 16 pixels.
    VFormObject& combo = *object("aCombo");
    EXPECT_TRUE(HitComboArrow(combo, Point{170, 100}));
    EXPECT_TRUE(HitComboArrow(combo, Point{170, 94}));
    EXPECT_FALSE(HitComboArrow(combo, Point{170, 93}));
    EXPECT_FALSE(HitComboArrow(combo, Point{190, 100})) << "below the object";
    combo.SetHidden(true, /*noRedraw=*/true);
    EXPECT_FALSE(HitComboArrow(combo, Point{170, 100})) << "a hidden object has none";
}

TEST(FormControlKeys, ButtonsAndTheirKindsActAsButtonsForTheKeys)
{
    struct Case {
        uint8_t kind;
        bool buttonLike;
    };
    const Case cases[] = {{kDisplayButton, true}, {kDisplayCheckBox, false}, {kDisplayRadioButton, false},
        {7, true}, {kDisplayHighlightButton, true}, {kDisplayHighlightRadio, false}, {kKindBevelButton, true},
        {kKindStickyBevel, false}, {kKindPictureButton, false}, {kDisplayDefaultButton, true}, {kKindSplitter, true},
        {kKindComboBox, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        formtest::FormBuilder form(1);
        form.AddActive(0, Rect{10, 10, 30, 100}, "vObject", c.kind, true);
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
        EXPECT_EQ(IsButtonLike(*context.ObjectOf(context.CurrentChain())), c.buttonLike);
    }
}

} // namespace formcontrolclicks
