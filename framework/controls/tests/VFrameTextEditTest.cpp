#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

std::string A(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

class FrameTextEditTest : public testing::Test {
protected:
    void SetUp() override { gClipScrap = &fScrap; }
    void TearDown() override { gClipScrap = nullptr; }

    // An editor of 200 x 32 pixels holding text, the selection as given.
    void Hold(const char* text, int32_t start, int32_t end)
    {
        fEdit.SetCharacters(U(text), kTextEditReplaceAll);
        fEdit.SetSelection(start, end);
    }
    std::string Text() const { return A(fEdit.GetCharacters()); }

    VClipScrap fScrap;
    VRect fBounds{0, 0, 200, 32};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
};

TEST_F(FrameTextEditTest, KeysEditAndMoveAsAnEditorDoes)
{
    struct Case {
        const char* what;
        const char* text;
        int32_t start, end;
        uint16_t key;
        const char* expected;
        int32_t caret;
    };
    const Case cases[] = {
        {"typing replaces the selection", "abcd", 1, 3, 'x', "axd", 2},
        {"typing at the caret inserts", "abcd", 4, 4, 'e', "abcde", 5},
        {"backspace erases before the caret", "abcd", 2, 2, kEditCharBackspace, "acd", 1},
        {"backspace at the start does nothing", "abcd", 0, 0, kEditCharBackspace, "abcd", 0},
        {"backspace erases the selection", "abcd", 1, 3, kEditCharBackspace, "ad", 1},
        {"delete erases after the caret", "abcd", 2, 2, kEditCharDelete, "abd", 2},
        {"delete at the end does nothing", "abcd", 4, 4, kEditCharDelete, "abcd", 4},
        {"left moves back", "abcd", 2, 2, kEditCharLeft, "abcd", 1},
        {"left collapses a selection to its start", "abcd", 1, 3, kEditCharLeft, "abcd", 1},
        {"right collapses a selection to its end", "abcd", 1, 3, kEditCharRight, "abcd", 3},
        {"right stops at the end", "abcd", 4, 4, kEditCharRight, "abcd", 4},
        {"home", "abcd", 3, 3, kEditCharHome, "abcd", 0},
        {"end", "abcd", 1, 1, kEditCharEnd, "abcd", 4},
        {"down keeps the column", "ab\rcdef", 1, 1, kEditCharDown, "ab\rcdef", 4},
        {"up to a shorter line stops at its end", "ab\rcdef", 7, 7, kEditCharUp, "ab\rcdef", 2},
        {"other control characters are ignored", "abcd", 1, 1, 5, "abcd", 1},
    };
    for (const Case& c : cases) {
        Hold(c.text, c.start, c.end);
        fEdit.HandleKey(c.key, 0);
        int32_t start = -1, end = -1;
        fEdit.GetSelection(&start, &end);
        EXPECT_EQ(Text(), c.expected) << c.what;
        EXPECT_EQ(start, c.caret) << c.what;
        EXPECT_EQ(end, c.caret) << c.what;
    }
}

TEST_F(FrameTextEditTest, EditingKeysMarkTheFrameChangedNavigationKeysDoNot)
{
    Hold("abcd", 2, 2);
    EXPECT_EQ(fEdit.DoKey(VKeySwitch(0, kKeyLeft, false, false, false)), 0);
    EXPECT_FALSE(fEdit.IsChanged());
    EXPECT_EQ(Text(), "abcd");
    int32_t start = 0, end = 0;
    fEdit.GetSelection(&start, &end);
    EXPECT_EQ(start, 1) << "the key number of the left arrow";

    EXPECT_EQ(fEdit.DoKey(VKeySwitch(u'z', 0, false, false, false)), 0);
    EXPECT_TRUE(fEdit.IsChanged());
    EXPECT_TRUE(fEdit.IsModifiedMark());
    EXPECT_EQ(Text(), "azbcd");

    fEdit.SetChanged(false);
    fEdit.DoKey(VKeySwitch(0, kKeyDelete, false, false, false));
    EXPECT_EQ(Text(), "abcd") << "the Delete key erases backwards";
    EXPECT_TRUE(fEdit.IsChanged());
}

TEST_F(FrameTextEditTest, ClipboardCommandsMoveTheSelection)
{
    Hold("hello world", 0, 5);
    fEdit.Cut();
    EXPECT_EQ(Text(), " world");
    EXPECT_TRUE(fEdit.IsChanged());
    fEdit.SetSelection(6, 6);
    fEdit.Paste();
    EXPECT_EQ(Text(), " worldhello");

    Hold("abc", 1, 2);
    fEdit.Copy();
    fEdit.SetSelection(3, 3);
    fEdit.Paste();
    EXPECT_EQ(Text(), "abcb");

    // Bytes another program put on the clipboard as ANSI text.
    fScrap.Clear();
    ASSERT_EQ(fScrap.PutData(kClipKindText, "xy", 2), 0);
    Hold("ab", 1, 1);
    fEdit.Paste();
    EXPECT_EQ(Text(), "axyb");

    Hold("abc", 0, 3);
    fEdit.Clear(false);
    EXPECT_EQ(Text(), "");
}

TEST_F(FrameTextEditTest, DropsInsertMoveOrCopyTheText)
{
    VText dropped;
    dropped.FromCString("XY", 0);
    const uint8_t fromElsewhere[4] = {0, 0, 0, 0};
    Hold("abcdef", 0, 0);
    fEdit.InsertDroppedText(dropped, 2, fromElsewhere);
    int32_t start = 0, end = 0;
    fEdit.GetSelection(&start, &end);
    EXPECT_EQ(Text(), "abXYcdef");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);

    // Moving "bc" after "e": the position points into the text before the move.
    VText moved;
    moved.FromCString("bc", 0);
    const uint8_t sameEditor[4] = {1, 0, 0, 0};
    Hold("abcdef", 1, 3);
    fEdit.InsertDroppedText(moved, 5, sameEditor);
    fEdit.GetSelection(&start, &end);
    EXPECT_EQ(Text(), "adebcf");
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 5) << "the moved text ends up selected";

    const uint8_t copyInSameEditor[4] = {1, 0, 1, 0};
    Hold("abcdef", 1, 3);
    fEdit.InsertDroppedText(moved, 5, copyInSameEditor);
    EXPECT_EQ(Text(), "abcdebcf") << "a copy leaves the first selection's text in place";
    EXPECT_TRUE(fEdit.IsChanged());
}

TEST_F(FrameTextEditTest, TextAndSelectionTakeEveryLength)
{
    // Beyond 32,767 characters nothing is cut to 16 bits.
    std::u16string big(40000, u'x');
    big[39999] = u'y';
    VText text;
    TextEditStringFromUnits(big, text);
    fEdit.SetText(text, kTextEditReplaceAll);
    EXPECT_EQ(fEdit.GetTextLength(), 40000);
    fEdit.SetSelection(39990, -1);
    int32_t start = 0, end = 0;
    fEdit.GetSelection(&start, &end);
    EXPECT_EQ(start, 39990);
    EXPECT_EQ(end, 40000);

    VText out;
    EXPECT_EQ(fEdit.GetText(out, 39998, -1), 2) << "end -1 reads to the text's end";
    EXPECT_EQ(out.GetUniChar(2), u'y');
    EXPECT_EQ(fEdit.GetText(out, 0, -1), 40000);

    VText two;
    two.FromCString("ab", 0);
    fEdit.SetSelection(1, 39999);
    fEdit.SetText(two, kTextEditReplaceSelection);
    EXPECT_EQ(A(fEdit.GetCharacters()), "xaby");
}

TEST_F(FrameTextEditTest, ClicksPlaceTheCaretShiftExtends)
{
    Hold("abcdef\rgh", 0, 0);
    VClic click(3 * kTextEditCharWidth + 1, 2, 0);
    fEdit.ForwardClick(click);
    int32_t start = 0, end = 0;
    fEdit.GetSelection(&start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);

    VClic extend(5 * kTextEditCharWidth, kTextEditLineHeight + 2, 0, false, false, false, false, /*shift=*/true, 1, 0);
    fEdit.ForwardClick(extend);
    fEdit.GetSelection(&start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 9) << "past the second line's end: its end";
    EXPECT_EQ(fEdit.GetLineCount(), 2);
}

} // namespace
