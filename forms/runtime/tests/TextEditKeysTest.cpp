// The navigation keys of a text-edit record: the arrows, Home and End move
// the caret or collapse a selection; with Shift they extend the selection
// from its anchor (the vertical arrows keep extending the end they began
// with); with the command key the horizontal arrows move by words and Home
// and End go to the text's ends. Other keys are the record's own.
#include "forms/runtime/TextEditKeys.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTextEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kShift = kTbShiftKeyModifier;
constexpr uint16_t kCommand = kTbCommandKeyModifier;
constexpr uint8_t kHome = 1;
constexpr uint8_t kEnd = 4;
constexpr uint8_t kPageDown = 12;
constexpr uint8_t kLeft = 28;
constexpr uint8_t kRight = 29;
constexpr uint8_t kUp = 30;
constexpr uint8_t kDown = 31;

TEST(TextEditKeysTest, KeysMoveTheCaretAndExtendTheSelectionFromItsAnchor)
{
    // Three lines of the same text, so that the vertical arrows land on the
    // same column: they start at 0, 8 and 16; the text is 23 long.
    const std::string text = "one two\rone two\rone two";
    struct Case {
        const char* name;
        int32_t start;
        int32_t end;
        std::vector<std::pair<uint8_t, uint16_t>> keys;
        int32_t expectedStart;
        int32_t expectedEnd;
    };
    const Case cases[] = {
        {"Shift+Left from a caret", 5, 5, {{kLeft, kShift}}, 4, 5},
        {"Shift+Left, then Shift+Right back", 5, 5, {{kLeft, kShift}, {kRight, kShift}}, 5, 5},
        {"Left at the start stays", 0, 0, {{kLeft, 0}}, 0, 0},
        {"Left collapses a selection to its start", 2, 5, {{kLeft, 0}}, 2, 2},
        {"Right collapses a selection to its end", 2, 5, {{kRight, 0}}, 5, 5},
        {"Right at the end stays", 23, 23, {{kRight, 0}}, 23, 23},
        {"Command+Left to the word's start", 6, 6, {{kLeft, kCommand}}, 4, 4},
        {"Command+Right to the word's end, twice", 0, 0, {{kRight, kCommand}, {kRight, kCommand}}, 7, 7},
        {"Command+Shift+Left extends by a word", 7, 7, {{kLeft, kCommand | kShift}}, 4, 7},
        {"Home to the line's start", 12, 12, {{kHome, 0}}, 8, 8},
        {"Command+Home to the text's start", 12, 12, {{kHome, kCommand}}, 0, 0},
        {"Command+Shift+Home selects from 0", 12, 14, {{kHome, kCommand | kShift}}, 0, 14},
        {"End stops before the line's return", 9, 9, {{kEnd, 0}}, 15, 15},
        {"End on the last line goes to the text's length", 17, 17, {{kEnd, 0}}, 23, 23},
        {"Command+End to the text's end", 1, 1, {{kEnd, kCommand}}, 23, 23},
        {"Shift+Down twice keeps extending the end", 1, 1, {{kDown, kShift}, {kDown, kShift}}, 1, 17},
        {"Shift+Up extends the start", 17, 17, {{kUp, kShift}}, 9, 17},
        {"Shift+Up, then Shift+Down past the end", 9, 9, {{kUp, kShift}, {kDown, kShift}, {kDown, kShift}}, 9, 17},
        {"a page key changes nothing", 3, 5, {{kPageDown, 0}}, 3, 5},
        {"Down without Shift is the record's own", 1, 1, {{kDown, 0}}, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetTextEditKeyAnchor();
        TbTextEditHandle te = TbTextEditNew(Rect{0, 0, 200, 400}, Rect{0, 0, 200, 400}, 0, nullptr);
        ASSERT_NE(te, nullptr);
        ASSERT_EQ(TbTextEditSetText(text.data(), int32_t(text.size()), te.get()), 0);
        TbTextEditCalText(te.get());
        TbTextEditSetSelect(c.start, c.end, te.get());
        for (const auto& [key, modifiers] : c.keys)
            HandleTextEditKey(key, modifiers, te.get());
        EXPECT_EQ(te->selStart, c.expectedStart);
        EXPECT_EQ(te->selEnd, c.expectedEnd);
    }
    ForgetTextEditKeyAnchor();
}

// Any other key is typed by the record itself.
TEST(TextEditKeysTest, OtherKeysAreTheRecordsOwn)
{
    ForgetTextEditKeyAnchor();
    TbTextEditHandle te = TbTextEditNew(Rect{0, 0, 100, 200}, Rect{0, 0, 100, 200}, 0, nullptr);
    ASSERT_NE(te, nullptr);
    ASSERT_EQ(TbTextEditSetText("ab", 2, te.get()), 0);
    TbTextEditSetSelect(1, 1, te.get());
    HandleTextEditKey('x', 0, te.get());
    HandleTextEditKey(8, 0, te.get());
    HandleTextEditKey('y', 0, te.get());
    const uint8_t* bytes = TbTextEditText(te.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size_t(te->teLength)), "ayb");
    EXPECT_EQ(te->selStart, 2);
    ForgetTextEditKeyAnchor();
}

} // namespace
