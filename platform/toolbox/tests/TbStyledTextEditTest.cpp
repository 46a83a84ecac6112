// Styled text-edit records: styles follow the text through typing and
// deleting, style changes and toggles over the selection, the continuous
// style, runs out and back in, widths and line heights by size, offsets
// and points, automatic scrolling to the selection.
#include "platform/toolbox/TbStyledTextEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TbStyledTextEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        TbOpenPort(&fPort);
        fPort.txSize = 12;
        TbSetPort(&fPort);
        // The destination is far taller than the text needs, while the view shows 40 pixels in
        // height. Both are 200 wide, the width that the alignment test reckons with.
        fRecord = TbTextEditStyleNew(Rect{0, 0, 0x7FFF, 200}, Rect{0, 0, 40, 200});
        ASSERT_TRUE(fRecord);
    }
    void TearDown() override
    {
        // The record is released while the port it was made in is still open and current.
        fRecord.reset();
        TbSetPort(nullptr);
        TbClosePort(&fPort);
    }
    void Hold(const std::string& text)
    {
        // A failed ASSERT in a helper leaves the helper and not the test, so the test would go on
        // with whatever text the record then holds.
        ASSERT_EQ(TbTextEditSetText(text.data(), int32_t(text.size()), fRecord.get()), kTbNoErr);
    }
    // The face of every byte, as digits.
    std::string Faces() const
    {
        // One digit per byte, so a position in the string is an offset in the text: "0110" has
        // bold at bytes 1 and 2. This holds for face values up to 9.
        std::string out;
        for (int32_t i = 0; i < fRecord->teLength; ++i)
            out += char('0' + TbTextEditStyleAt(fRecord.get(), i).face);
        return out;
    }
    TbTextStyle Bold() const
    {
        TbTextStyle style;
        style.face = 1;
        return style;
    }

    TbPortRecord fPort{};
    TbTextEditHandle fRecord;
};

TEST_F(TbStyledTextEditTest, TypedTextTakesTheStyleBeforeItAndDeletingKeepsTheRest)
{
    Hold("abcd");
    TbTextEditSetSelect(1, 3, fRecord.get());
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleFace, Bold(), fRecord.get()));
    EXPECT_EQ(Faces(), "0110");
    TbTextEditSetSelect(3, 3, fRecord.get());
    TbTextEditKey('x', fRecord.get());
    EXPECT_EQ(Faces(), "01110") << "after a bold byte the typed byte is bold";
    TbTextEditSetSelect(0, 0, fRecord.get());
    TbTextEditKey('y', fRecord.get());
    EXPECT_EQ(Faces(), "001110") << "at the start it takes the first byte's style";
    // The text is now "yabxcd". Deleting bytes 1 to 3 takes the plain "a" and the bold "b", and
    // the remaining bytes keep their own styles: plain, bold, bold, plain.
    TbTextEditSetSelect(1, 3, fRecord.get());
    TbTextEditDelete(fRecord.get());
    EXPECT_EQ(Faces(), "0110");
}

TEST_F(TbStyledTextEditTest, AStyleSetAtTheCaretGoesToTheTextTypedThere)
{
    Hold("ab");
    TbTextEditSetSelect(1, 1, fRecord.get());
    // With an empty selection there is no text to change, so the style is held for the next typed
    // character.
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleFace, Bold(), fRecord.get()));
    TbTextStyle out;
    EXPECT_TRUE(TbTextEditContinuousStyle(kTbStyleFace, &out, fRecord.get()));
    EXPECT_EQ(out.face, 1) << "the caret reports the style it will type";
    EXPECT_EQ(Faces(), "00") << "no character changed";
    TbTextEditKey('x', fRecord.get());
    // The second character needs no held style of its own: the byte before it is bold by now.
    TbTextEditKey('y', fRecord.get());
    EXPECT_EQ(Faces(), "0110");
    // A style set at a caret that then moves is dropped.
    TbTextEditSetSelect(0, 0, fRecord.get());
    TbTextStyle big;
    big.size = 24;
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleSize, big, fRecord.get()));
    // Moving the caret discards the held size 24. The "z" typed at the end then takes size 12 from
    // the byte before it.
    TbTextEditSetSelect(4, 4, fRecord.get());
    TbTextEditKey('z', fRecord.get());
    EXPECT_EQ(TbTextEditStyleAt(fRecord.get(), 4).size, 12);
}

TEST_F(TbStyledTextEditTest, ToggleRemovesABitTheWholeSelectionHasAndAddsItOtherwise)
{
    Hold("abcd");
    TbTextEditSetSelect(0, 2, fRecord.get());
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleFace, Bold(), fRecord.get()));
    struct Case {
        int32_t start, end;
        const char* faces;
    };
    // The cases run on one text and must stay in this order. It starts as "1100", so the first
    // toggle finds the selection mixed, and the second finds the bold that the first one added.
    const Case cases[] = {
        {0, 4, "1111"},   // mixed: added
        {0, 4, "0000"},   // all have it: removed
        {1, 2, "0100"},
    };
    for (const Case& c : cases) {
        TbTextEditSetSelect(c.start, c.end, fRecord.get());
        ASSERT_TRUE(TbTextEditSetStyle(kTbStyleFace + kTbStyleToggle, Bold(), fRecord.get()));
        EXPECT_EQ(Faces(), c.faces) << c.start << "-" << c.end;
    }
    TbTextStyle out;
    TbTextEditSetSelect(0, 2, fRecord.get());
    // The faces are "0100" at this point, so bytes 0 and 1 differ and there is no continuous face.
    // Font and size are the same in both, so the next call succeeds.
    EXPECT_FALSE(TbTextEditContinuousStyle(kTbStyleFace, &out, fRecord.get()));
    EXPECT_TRUE(TbTextEditContinuousStyle(kTbStyleSize | kTbStyleFont, &out, fRecord.get()));
    EXPECT_EQ(out.size, 12);
    TbTextEditSetSelect(2, 2, fRecord.get());
    EXPECT_TRUE(TbTextEditContinuousStyle(kTbStyleFace, &out, fRecord.get()));
    EXPECT_EQ(out.face, 1) << "an empty selection reports the byte before the caret";
}

TEST_F(TbStyledTextEditTest, RunsComeOutAndGoBackIn)
{
    Hold("abcdef");
    TbTextEditSetSelect(2, 4, fRecord.get());
    TbTextStyle big;
    big.size = 24;
    big.colour = RGBColor{0xFFFF, 0, 0};
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleSize | kTbStyleColour, big, fRecord.get()));
    // The range starts at 1, and run starts are counted from there. Size 24 lies at 2-4 in the
    // text, so the three runs start at 0, 1 and 3.
    const std::vector<TbTextStyleRun> runs = TbTextEditGetStyleRuns(1, 6, fRecord.get());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].start, 1);
    EXPECT_EQ(runs[1].style.size, 24);
    EXPECT_EQ(runs[2].start, 3);
    // The same runs put back over the whole text from 0.
    ASSERT_TRUE(TbTextEditUseStyleRuns(0, 6, runs, fRecord.get()));
    EXPECT_EQ(TbTextEditStyleAt(fRecord.get(), 1).size, 24);
    EXPECT_EQ(TbTextEditStyleAt(fRecord.get(), 3).size, 12);
    EXPECT_EQ(TbTextEditStyleAt(fRecord.get(), 5).size, 12);
    // The record keeps one line height for all its lines, so a single large character raises them
    // all.
    EXPECT_EQ(fRecord->lineHeight, TbFontInfoForSize(24).ascent + TbFontInfoForSize(24).descent +
        TbFontInfoForSize(24).leading) << "lines are as high as the largest size";
}

TEST_F(TbStyledTextEditTest, WidthsFollowSizesForPointsAndOffsets)
{
    Hold("ab\rcd");
    TbTextEditSetSelect(0, 1, fRecord.get());
    TbTextStyle big;
    big.size = 24;
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleSize, big, fRecord.get()));
    // The checks take the font's widest width as the advance of each character, so positions are
    // plain sums: one wide cell, then one narrow one.
    const int32_t wide = TbFontInfoForSize(24).widMax;
    const int32_t narrow = TbFontInfoForSize(12).widMax;
    EXPECT_EQ(TbTextEditLineX(1, fRecord.get()), wide);
    EXPECT_EQ(TbTextEditLineX(2, fRecord.get()), wide + narrow);
    // Offset 4 lies behind the "c" of the second line, so its point is one line height down.
    const Point second = TbTextEditGetPoint(4, fRecord.get());
    EXPECT_EQ(second.v, fRecord->lineHeight);
    // One pixel inside the character the nearest edge is still its left one, so the point leads
    // back to the same offset.
    EXPECT_EQ(TbTextEditGetOffset(Point{int16_t(second.v + 1), int16_t(second.h + 1)}, fRecord.get()), 4);
    EXPECT_EQ(TbTextEditGetOffset(Point{1, int16_t(wide - 2)}, fRecord.get()), 1) << "nearer the first's right edge";
    EXPECT_EQ(TbTextEditGetHeight(1, 0, fRecord.get()), 2 * fRecord->lineHeight);
}

TEST_F(TbStyledTextEditTest, SelViewScrollsTheDestinationOnlyWhenAutomatic)
{
    // Ten lines that each end in a return put the end of the text on an empty eleventh line, well
    // below the 40 pixels of the view.
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "line\r";
    Hold(text);
    TbTextEditSetSelect(int32_t(text.size()), int32_t(text.size()), fRecord.get());
    TbTextEditSelView(fRecord.get());
    // Automatic scrolling is off in a new record, so this call leaves the destination where it
    // was.
    EXPECT_EQ(fRecord->destRect.top, 0);
    TbTextEditAutoView(true, fRecord.get());
    TbTextEditSelView(fRecord.get());
    // The point is taken after the scroll and moves with the destination, so it can be compared
    // with the view's edge. The caret's whole line must fit, not just its top.
    const Point caret = TbTextEditGetPoint(fRecord->selEnd, fRecord.get());
    EXPECT_LT(fRecord->destRect.top, 0);
    EXPECT_LE(caret.v + fRecord->lineHeight, fRecord->viewRect.bottom);
    TbTextEditSetSelect(0, 0, fRecord.get());
    TbTextEditSelView(fRecord.get());
    EXPECT_EQ(fRecord->destRect.top, 0) << "back to the top, never beyond it";
}

TEST_F(TbStyledTextEditTest, NextAndPreviousOffsetsStayInTheText)
{
    Hold("abc");
    EXPECT_EQ(TbTextEditNextOffset(1, fRecord.get()), 2);
    // At the end of the text the next offset is the end itself, and below the previous offset of 0
    // stays 0, so callers cannot step outside.
    EXPECT_EQ(TbTextEditNextOffset(3, fRecord.get()), 3);
    EXPECT_EQ(TbTextEditPreviousOffset(1, fRecord.get()), 0);
    EXPECT_EQ(TbTextEditPreviousOffset(0, fRecord.get()), 0);
}

TEST_F(TbStyledTextEditTest, LinesStandAtTheAlignmentForPointsClicksAndArrows)
{
    Hold("ab\rabcd");
    const int32_t cell = TbFontInfoForSize(12).widMax;
    struct Case {
        int16_t just;
        int32_t firstIndent;
    };
    // Here -2 is flush left, -1 flush right and 1 centred. The first line is two cells wide: with
    // a cell of 7 pixels it would start at 0, at 200 - 14 = 186, or at 186 / 2 = 93.
    const Case cases[] = {
        {-2, 0},
        {-1, 200 - 2 * cell},
        {1, (200 - 2 * cell) / 2},
    };
    for (const Case& c : cases) {
        TbTextEditSetAlignment(c.just, fRecord.get());
        EXPECT_EQ(TbTextEditLineIndent(0, fRecord.get()), c.firstIndent) << c.just;
        EXPECT_EQ(TbTextEditGetPoint(1, fRecord.get()).h, c.firstIndent + cell) << c.just;
        // Offset 5 lies between "ab" and "cd" on the second line. That line is longer and so
        // starts elsewhere than the first, which means the way from point to offset must use the
        // line's own indent.
        const Point second = TbTextEditGetPoint(5, fRecord.get());
        EXPECT_EQ(TbTextEditGetOffset(Point{int16_t(second.v + 1), int16_t(second.h + 1)}, fRecord.get()), 5) << c.just;
        TbTextEditClick(Point{int16_t(second.v + 1), int16_t(second.h + 1)}, false, fRecord.get());
        EXPECT_EQ(fRecord->selStart, 5) << c.just;
        // Up from after the second line's "a" lands under the same place
        // on the first: after its "a" flush left, before it when the
        // shorter first line stands further right.
        TbTextEditSetSelect(4, 4, fRecord.get());
        // Key 30 is the up arrow. With a cell of 7 and centred lines, the caret after the second
        // line's "a" is at 86 + 7 = 93, just where the first line starts, so it lands at 0. Flush
        // right it is at 172 + 7 = 179, left of the first line's start at 186, and lands at 0 too.
        TbTextEditKey(30, fRecord.get());
        EXPECT_EQ(fRecord->selStart, c.just == -2 ? 1 : 0) << c.just;
    }
    // The system's direction decides the default.
    TbSetSysJust(kTbJustRight);
    // Alignment 0 follows the system's direction, so with that set to the right the line starts
    // where -1 would put it.
    TbTextEditSetAlignment(0, fRecord.get());
    EXPECT_EQ(TbTextEditLineIndent(0, fRecord.get()), 200 - 2 * cell);
    // The direction is a setting outside the record, so it is put back for the tests that follow.
    TbSetSysJust(kTbJustLeft);
}

} // namespace
