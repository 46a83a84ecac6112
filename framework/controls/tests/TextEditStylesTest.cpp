// The edit frame's styled side: the style keys and operations over the
// selection or the whole text, mixed ranges, styles that typing carries on,
// the styled layout under the caret, and styled text through the program's
// clipboard and RTF.
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClipScrap.h"

#include "platform/native/NativeFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace styles_test {

class TextEditStylesTest : public testing::Test {
protected:
    void SetUp() override
    {
        gClipScrap = &fScrap;
        NativeFontDescription description;
        std::strcpy(description.faceName, "DejaVu Sans");
        description.height = -14;
        fFont = NativeFontCreate(description);
        ASSERT_NE(fFont, nullptr);
        fEdit.SetTextFont(fFont);
        fOther.SetTextFont(fFont);
    }
    void TearDown() override
    {
        gClipScrap = nullptr;
        fEdit.SetTextFont(nullptr);
        fOther.SetTextFont(nullptr);
        NativeFontDelete(fFont);
    }
    void Command(VFrameTextEdit& edit, char16_t c) { edit.HandleKey(c, kKeyCommandDown); }
    int16_t Bold(const VFrameTextEdit& edit, int32_t scope, int16_t* state)
    {
        return edit.GetBold(state, scope);
    }

    VClipScrap fScrap;
    NativeFont* fFont = nullptr;
    VRect fBounds{0, 0, 400, 40};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
    VFrameTextEdit fOther{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
};

TEST_F(TextEditStylesTest, StyleKeysToggleOverTheSelectionAndReportMixedRanges)
{
    fEdit.SetCharacters(u"plain bold plain", kTextEditReplaceAll);
    fEdit.SetSelection(6, 10);
    Command(fEdit, u'b');
    int16_t state = -1;
    EXPECT_EQ(Bold(fEdit, kTextEditScopeSelection, &state), 0);
    EXPECT_EQ(state, 1);
    state = -1;
    EXPECT_EQ(Bold(fEdit, kTextEditScopeAll, &state), 1) << "mixed";
    EXPECT_EQ(state, -1) << "a mixed range leaves the state alone";
    EXPECT_EQ(fEdit.GetBold(&state, 7), 0);
    EXPECT_EQ(state, 0) << "another scope answers 0";
    // A selection already bold turns plain; one partly bold turns bold.
    Command(fEdit, u'B');
    EXPECT_EQ(Bold(fEdit, kTextEditScopeSelection, &state), 0);
    EXPECT_EQ(state, 0);
    fEdit.SetSelection(0, 8);
    fEdit.SetItalic(1, kTextEditScopeSelection);
    fEdit.SetSelection(4, 12);
    Command(fEdit, u'i');
    EXPECT_EQ(fEdit.GetItalic(&state, kTextEditScopeSelection), 0);
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(fEdit.IsModifiedMark());
    EXPECT_TRUE(fEdit.IsChanged());
    // Sizes: points, 0 meaning 12.
    fEdit.SetFontSize(0, kTextEditScopeAll);
    int32_t size = 0;
    fEdit.GetFontSize(&size, kTextEditScopeAll);
    EXPECT_EQ(size, 12);
}

TEST_F(TextEditStylesTest, TypingCarriesTheStyleAndEditsKeepTheRunsInStep)
{
    fEdit.SetCharacters(u"ab", kTextEditReplaceAll);
    fEdit.SetSelection(0, 2);
    fEdit.SetUnderline(1, kTextEditScopeSelection);
    fEdit.SetSelection(2, 2);
    fEdit.HandleKey(u'c', 0);
    int16_t state = 0;
    fEdit.SetSelection(2, 3);
    EXPECT_EQ(fEdit.GetUnderline(&state, kTextEditScopeSelection), 0);
    EXPECT_EQ(state, 1);
    // Remove, undo, redo: the text and its runs stay the same length.
    fEdit.SetSelection(1, 3);
    fEdit.HandleKey(kEditCharBackspace, 0);
    fEdit.Undo();
    fEdit.Redo();
    fEdit.Undo();
    EXPECT_EQ(fEdit.GetCharacters(), u"abc");
    const std::string rtf = fEdit.GetRichText();
    fOther.SetRichText(rtf);
    EXPECT_EQ(fOther.GetCharacters(), u"abc");
    fOther.SetSelection(0, 3);
    EXPECT_EQ(fOther.GetUnderline(&state, kTextEditScopeSelection), 0);
    EXPECT_EQ(state, 1);
}

TEST_F(TextEditStylesTest, BoldTextIsLaidOutWiderAndTheCaretFollowsIt)
{
    const std::u16string text = u"WWWWWWWW end";
    fEdit.SetCharacters(text, kTextEditReplaceAll);
    int32_t plainX = 0;
    fEdit.PointFromChar(8, &plainX, nullptr);
    fEdit.SetSelection(0, 8);
    fEdit.SetBold(1, kTextEditScopeSelection);
    int32_t boldX = 0;
    fEdit.PointFromChar(8, &boldX, nullptr);
    EXPECT_GT(boldX, plainX);
    // A click at the bold text's end lands on index 8.
    EXPECT_EQ(fEdit.CharFromPoint(boldX, 2), 8);
}

// An alignment over the whole of a text without styles keeps it plain: it
// draws, places its caret and reads back as the same alignment set through
// paragraph formats does, and stays when styles come or when the text is
// replaced keeping its alignment; replacing the whole text starts it left.
TEST_F(TextEditStylesTest, AnAlignmentAloneKeepsTheTextPlainAndLastsThroughStylesAndAKeepingReplace)
{
    const std::u16string text = u"first\rsecond line";
    NativeRichFragment aligned;
    aligned.text = text;
    NativeParaFormat right;
    right.align = NativeRichAlign::kRight;
    aligned.paras = {right, right};
    fOther.SetRichFragment(aligned, kTextEditReplaceAll);
    ASSERT_TRUE(fOther.IsStyled()) << "paragraph formats make the text styled";

    fEdit.SetCharacters(text, kTextEditReplaceAll);
    int32_t leftX = 0;
    fEdit.PointFromChar(8, &leftX, nullptr);
    EXPECT_EQ(fEdit.SetAlignment(NativeRichAlign::kRight, kTextEditScopeAll), 0);
    EXPECT_FALSE(fEdit.IsStyled());
    EXPECT_EQ(fEdit.GetAlignment(), NativeRichAlign::kRight);
    for (const int32_t index : {0, 3, 8, 12}) {
        int32_t plainX = 0, plainY = 0, styledX = 0, styledY = 0;
        fEdit.PointFromChar(index, &plainX, &plainY);
        fOther.PointFromChar(index, &styledX, &styledY);
        EXPECT_EQ(plainX, styledX) << index;
        EXPECT_EQ(plainY, styledY) << index;
        EXPECT_EQ(fEdit.CharFromPoint(plainX, plainY + 2), index);
    }
    int32_t rightX = 0;
    fEdit.PointFromChar(8, &rightX, nullptr);
    EXPECT_GT(rightX, leftX);
    const NativeRichFragment read = fEdit.GetRichFragment(0, fEdit.GetTextLength());
    ASSERT_EQ(read.paras.size(), 2u);
    EXPECT_EQ(read.paras[0].align, NativeRichAlign::kRight);
    EXPECT_EQ(read.paras[1].align, NativeRichAlign::kRight);

    // Styles taken on keep the alignment of every paragraph.
    fEdit.SetSelection(0, 3);
    EXPECT_EQ(fEdit.SetBold(1, kTextEditScopeSelection), 0);
    EXPECT_TRUE(fEdit.IsStyled());
    fEdit.SetSelection(10, 10);
    EXPECT_EQ(fEdit.GetAlignment(), NativeRichAlign::kRight) << "the second paragraph";

    // The keeping replace takes the first paragraph's alignment, styled or not.
    fEdit.SetCharacters(u"next", kTextEditReplaceKeepingAlignment);
    EXPECT_FALSE(fEdit.IsStyled());
    EXPECT_EQ(fEdit.GetAlignment(), NativeRichAlign::kRight);
    fEdit.SetCharacters(u"and next", kTextEditReplaceKeepingAlignment);
    EXPECT_EQ(fEdit.GetAlignment(), NativeRichAlign::kRight);
    fEdit.SetCharacters(u"new", kTextEditReplaceAll);
    EXPECT_EQ(fEdit.GetAlignment(), NativeRichAlign::kLeft) << "a new text starts left-aligned";
    int32_t newX = -1;
    fEdit.PointFromChar(0, &newX, nullptr);
    int32_t startX = -1;
    fOther.SetCharacters(u"new", kTextEditReplaceAll);
    fOther.PointFromChar(0, &startX, nullptr);
    EXPECT_EQ(newX, startX);
}

TEST_F(TextEditStylesTest, CopyAndPasteCarryTheStylesThroughTheProgramsClipboard)
{
    fEdit.SetCharacters(u"one two three", kTextEditReplaceAll);
    fEdit.SetSelection(4, 7);
    fEdit.SetBold(1, kTextEditScopeSelection);
    fEdit.SetColorRef(0x000000FF, kTextEditScopeSelection);
    fEdit.SetSelection(2, 9);
    fEdit.Copy();
    ASSERT_TRUE(fScrap.HasFlavor(kClipKindRichText));
    ASSERT_TRUE(fScrap.HasFlavor(kClipKindUnicodeText));
    fOther.SetCharacters(u"[]", kTextEditReplaceAll);
    fOther.SetSelection(1, 1);
    fOther.Paste();
    EXPECT_EQ(fOther.GetCharacters(), u"[e two t]");
    int16_t state = 0;
    fOther.SetSelection(3, 6);
    EXPECT_EQ(fOther.GetBold(&state, kTextEditScopeSelection), 0);
    EXPECT_EQ(state, 1);
    fOther.SetSelection(1, 3);
    EXPECT_EQ(fOther.GetBold(&state, kTextEditScopeSelection), 0);
    EXPECT_EQ(state, 0);
    // Plain text copied later replaces the rich text on the clipboard.
    fOther.SetSelection(0, 1);
    fOther.Copy();
    EXPECT_FALSE(fScrap.HasFlavor(kClipKindRichText));
}

} // namespace styles_test
