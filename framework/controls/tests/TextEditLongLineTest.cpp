// A long line in the edit frame is laid out in pieces (a keystroke lays
// out again only the piece it changed): the carets, steps, hits and
// selection must be those of the line laid out whole, before and after
// edits, in mixed scripts.
#include "framework/controls/VFrameTextEdit.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"

#include "framework/core/KeyCodes.h"

#include "platform/native/NativeFont.h"
#include "platform/native/NativeTextLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace long_line_test {

const char16_t* const kPieces[] = {
    u"The quick brown fox jumps over the lazy dog, 1234567890 times. ",
    u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 2024 ",
    u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123 and back ",
    u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E07\u0E48\u0E32\u0E22 ",
    u"\u6F22\u5B57\u304B\u306A\u4EA4\u3058\u308A\u6587\u3001\u6771\u4EAC ",
};

class TextEditLongLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        NativeFontDescription description;
        std::strcpy(description.faceName, "DejaVu Sans");
        description.height = -16;
        fFont = NativeFontCreate(description);
        ASSERT_NE(fFont, nullptr);
        fEdit.SetTextFont(fFont);
        for (size_t i = 0; fText.size() < 1600; ++i)
            fText += kPieces[i % 5];
    }
    void TearDown() override
    {
        fEdit.SetTextFont(nullptr);
        NativeFontDelete(fFont);
    }
    // The frame agrees with the whole line's layout at every index, on
    // every step right and at a hit every 37 pixels.
    void ExpectSameAsWhole()
    {
        const std::u16string& text = fEdit.GetCharacters();
        NativeTextLayout whole;
        ASSERT_TRUE(whole.Build(fFont, reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size())));
        for (int32_t i = 0; i <= int32_t(text.size()); ++i) {
            int32_t x = 0;
            fEdit.PointFromChar(i, &x, nullptr);
            ASSERT_EQ(x, whole.CaretAt(i).x) << "index " << i;
        }
        for (int64_t x = 0; x < whole.Width() + 40; x += 37)
            ASSERT_EQ(fEdit.CharFromPoint(int32_t(x), 1), whole.HitTest(int32_t(x)).index) << "x " << x;
        fEdit.SetSelection(0, 0);
        NativeLayoutCaret caret = whole.CaretAt(0);
        for (int32_t step = 0; step < int32_t(text.size()) + 2; ++step) {
            fEdit.HandleKey(kEditCharRight, 0);
            caret = whole.MoveVisually(caret, 1);
            int32_t x = 0;
            fEdit.GetCaretPoint(&x, nullptr);
            ASSERT_EQ(fEdit.GetSelectionActive(), caret.index) << "step " << step;
            ASSERT_EQ(x, caret.x) << "step " << step;
        }
    }

    NativeFont* fFont = nullptr;
    VRect fBounds{0, 0, 800, 40};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
    std::u16string fText;
};

TEST_F(TextEditLongLineTest, PiecesAgreeWithTheWholeLineBeforeAndAfterEdits)
{
    fEdit.SetCharacters(fText, kTextEditReplaceAll);
    ExpectSameAsWhole();
    // A letter typed in the middle, a space typed into a word (a new cut),
    // and a character taken away.
    fEdit.SetSelection(700, 700);
    fEdit.HandleKey(u'x', 0);
    fEdit.SetSelection(10, 10);
    fEdit.HandleKey(u' ', 0);
    fEdit.SetSelection(400, 400);
    fEdit.HandleKey(kEditCharBackspace, 0);
    ExpectSameAsWhole();
}

TEST_F(TextEditLongLineTest, AOneLineFieldScrollsToKeepTheCaretInView)
{
    VRect narrow{0, 0, 120, 20};
    VFrameTextEdit field(nullptr, kTextEditCreateVisible, &narrow, nullptr);
    field.SetTextFont(fFont);
    field.GainFocus();
    VOffscreenPainter painter(120, 20, 32);
    for (char16_t c : std::u16string(u"A rather long line typed into a narrow field"))
        field.HandleKey(c, 0);
    field.DrawContent(painter);
    int32_t caretX = 0;
    field.GetCaretPoint(&caretX, nullptr);
    EXPECT_GT(field.GetScrollX(), 0);
    EXPECT_LE(caretX - field.GetScrollX(), 118) << "the caret shows at the right";
    EXPECT_GE(caretX - field.GetScrollX(), 0);
    // A click counts from the scrolled place.
    VClic click(5, 5, 0, false, false, false, false, false, 1, 0);
    field.ForwardClick(click);
    EXPECT_EQ(field.GetSelectionActive(), field.CharFromPoint(5 + field.GetScrollX(), 5));
    // Home brings the line's start back.
    field.HandleKey(kEditCharHome, 0);
    field.DrawContent(painter);
    EXPECT_EQ(field.GetScrollX(), 0);
    field.SetTextFont(nullptr);
}

} // namespace long_line_test
