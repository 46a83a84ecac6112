#include "framework/controls/VFrameTextEdit.h"

#include "framework/controls/NativeTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeTextLayout.h"

#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VFrameTextEditTest_local {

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

    // Bytes another program put on the clipboard as Mac text alone.
    fScrap.Clear();
    ASSERT_TRUE(fScrap.PutFlavorData(kClipKindText, "xy", 2));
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

// The operations by which the program sets a frame's text, font, options
// and scroll: each reads back as it was set.
TEST_F(FrameTextEditTest, FontsByNumberOptionBitsAndMacTextReadBack)
{
    TbSetFontFamily(3, reinterpret_cast<const unsigned char*>("\x0B" "DejaVu Sans"));
    TbSetFontFamily(kTbPasswordFont, reinterpret_cast<const unsigned char*>("\x08" "Password"));
    Hold("hello", 0, 5);
    struct FontCase {
        int16_t number;
        bool password;
    };
    for (const FontCase& c : {FontCase{kTbPasswordFont, true}, FontCase{3, false}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(fEdit.SetFontByNumber(c.number, kTextEditScopeAll), 0);
        EXPECT_EQ(fEdit.HasOption(kTextEditOptionPassword), c.password);
        int16_t number = -1;
        EXPECT_EQ(fEdit.GetFontNumber(&number, kTextEditScopeAll), 0);
        EXPECT_EQ(number, c.number);
    }
    VText name;
    EXPECT_EQ(fEdit.GetFontNameString(name, kTextEditScopeAll), 0);
    EXPECT_EQ(A(TextEditUnitsOf(name)), "DejaVu Sans");
    fEdit.SetSelection(0, 2);
    name.FromCString("Liberation Serif", 0);
    EXPECT_EQ(fEdit.SetFontNameString(name, kTextEditScopeSelection), 0);
    int16_t untouched = 77;
    EXPECT_EQ(fEdit.GetFontNumber(&untouched, kTextEditScopeAll), 1) << "two faces: mixed";
    EXPECT_EQ(untouched, 77);
    TbResetFontFamilies();

    // Every option bit of the table reads back as set (on a multi-line
    // editor, which takes the multi-line-only ones too).
    for (uint32_t bit = 2; bit <= kTextEditOptionRedrawOff; bit <<= 1) {
        SCOPED_TRACE(bit);
        fEdit.SetOptionBits(kTextEditOptionMultiline | bit);
        EXPECT_EQ(fEdit.GetOptionBits(), kTextEditOptionMultiline | bit);
    }
    fEdit.SetOptionBits(0x2);
    EXPECT_EQ(fEdit.GetOptionBits(), 0u) << "a single-line editor refuses the scroll bar";

    const uint8_t mac[] = {'c', 'a', 'f', 0x8E};
    fEdit.SetMacText(mac, 4, kTextEditReplaceAll);
    EXPECT_EQ(fEdit.GetCharacters(), u"caf\u00E9");

    EXPECT_EQ(fEdit.SetColorRef(0x000000FF, kTextEditScopeAll), 0);
    EXPECT_EQ(fEdit.SetAutoColor(kTextEditScopeAll), 0);
    EXPECT_EQ(fEdit.GetCharFormat(kTextEditScopeAll, nullptr).colour, kTextEditTextColor);

    Hold("a\rb\rc\rd", 4, 6);
    fEdit.ScrollToSelectionLine(0);
    EXPECT_EQ(fEdit.GetTopLine(), 2) << "the selection's start stands on the third line";
    fEdit.ScrollToSelectionLine(1);
    EXPECT_EQ(fEdit.GetTopLine(), 3);

    const Rect clip{1, 2, 30, 40};   // top, left, bottom, right
    fEdit.SetPaintClipRect(&clip);
    ASSERT_NE(fEdit.GetNativeEdit().PaintClip(), nullptr);
    const int32_t* ltrb = fEdit.GetNativeEdit().PaintClip();
    EXPECT_EQ((std::vector<int32_t>{ltrb[0], ltrb[1], ltrb[2], ltrb[3]}), (std::vector<int32_t>{2, 1, 40, 30}));
    fEdit.SetPaintClipRect(nullptr);
    EXPECT_EQ(fEdit.GetNativeEdit().PaintClip(), nullptr);
}

// A transparent frame (creation flag 0x40) leaves what lies under it while
// it lacks the focus, and draws its field while it has it; its text
// measures as its widest line by its lines.
TEST_F(FrameTextEditTest, ATransparentFrameShowsWhatLiesUnderItUntilItIsFocused)
{
    VRect bounds(0, 0, 60, 20);
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible | 0x40, &bounds, nullptr);
    EXPECT_TRUE(edit.HasOption(kTextEditOptionTransparent));
    edit.SetCharacters(u"ab\rcde", kTextEditReplaceAll);
    int32_t width = 0, height = 0;
    edit.MeasureText(&width, &height, nullptr, false);
    EXPECT_EQ(width, 3 * kTextEditCharWidth);
    EXPECT_EQ(height, 2 * kTextEditLineHeight);
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        if (focused)
            edit.GainFocus();
        VOffscreenPainter painter(80, 30, 32);
        painter.SetFillRGB(0xFF, 0xFF, 0x00);
        painter.SetFillPattern(kPatternSolid);
        painter.FillRectXYWH(0, 0, 80, 30);
        EXPECT_EQ(edit.DrawToPainter(&painter, VRect(10, 5, 60, 20), false), 0);
        const uint32_t inside = NativeBitmapGetPixel(painter.GetBitmap(), 65, 22) & 0xFFFFFF;
        const uint32_t outside = NativeBitmapGetPixel(painter.GetBitmap(), 75, 27) & 0xFFFFFF;
        EXPECT_EQ(inside == outside, !focused) << "the field shows only while focused";
    }
    edit.LoseFocus(nullptr);
    EXPECT_EQ(edit.DrawToPainter(nullptr, VRect(0, 0, 10, 10), false), 1) << "no painter: nothing drawn";
}

// A no-draw guard holds the drawing off for its life and gives back the
// state it found, so that guards nest; a null frame is left alone.
TEST_F(FrameTextEditTest, NoDrawGuardsNestAndRestoreTheDrawingState)
{
    for (const bool offAtStart : {false, true}) {
        SCOPED_TRACE(offAtStart ? "drawing off at the start" : "drawing on at the start");
        fEdit.SetOption(kTextEditOptionRedrawOff, offAtStart);
        {
            VNoDrawFrameTextEdit outer(&fEdit);
            EXPECT_TRUE(fEdit.HasOption(kTextEditOptionRedrawOff));
            {
                VNoDrawFrameTextEdit inner(&fEdit);
                Hold("batch", 0, -1);
                EXPECT_TRUE(fEdit.HasOption(kTextEditOptionRedrawOff));
            }
            EXPECT_TRUE(fEdit.HasOption(kTextEditOptionRedrawOff)) << "the outer guard still holds";
        }
        EXPECT_EQ(fEdit.HasOption(kTextEditOptionRedrawOff), offAtStart);
        EXPECT_EQ(Text(), "batch") << "the changes made meanwhile stay";
    }
    { VNoDrawFrameTextEdit none(nullptr); }

    EXPECT_EQ(fEdit.GetHostFlag(), 0);
    fEdit.SetHostFlag(1);
    EXPECT_EQ(fEdit.GetHostFlag(), 1);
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

// Word wrap, over the model's fixed metrics: a frame 10 clusters wide
// (and its last column) holds 10 characters a line.
class FrameTextEditWrapTest : public testing::Test {
protected:
    FrameTextEditWrapTest()
    {
        (void)fEdit.SetOption(kTextEditOptionMultiline, true);   // every control has the property
        (void)fEdit.SetOption(kTextEditOptionWordWrap, true);    // likewise
    }
    // The units each line holds, lines joined by '|'.
    std::string Lines() const
    {
        std::string out;
        const std::string text = A(fEdit.GetCharacters());
        for (int32_t line = 0; line < fEdit.GetLineCount(); ++line) {
            const int32_t start = fEdit.LineStartOf(line);
            const int32_t end = line + 1 < fEdit.GetLineCount() ? fEdit.LineStartOf(line + 1) : int32_t(text.size());
            if (line > 0)
                out += '|';
            out += text.substr(size_t(start), size_t(end - start));
        }
        return out;
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p != 0; ++p)
            fEdit.HandleKey(uint16_t(uint8_t(*p)), 0);
    }
    int32_t Caret() const
    {
        int32_t start = 0, end = 0;
        fEdit.GetSelection(&start, &end);
        return end;
    }

    VRect fBounds{0, 0, 10 * kTextEditCharWidth + 1, 5 * kTextEditLineHeight};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
};

TEST_F(FrameTextEditWrapTest, ParagraphsBreakAtTheLastBlankThatFits)
{
    struct Case {
        const char* what;
        const char* text;
        const char* lines;   // '\r' ends a paragraph's last line
    };
    const Case cases[] = {
        {"a text that fits stays one line", "hello", "hello"},
        {"exactly the width fits", "abcdefghij", "abcdefghij"},
        {"at the last blank that fits", "hello world again", "hello |world |again"},
        {"several blanks stay at the line's end", "hello    world", "hello    |world"},
        {"a word wider than the line at its last unit", "abcdefghijklmnopqrstuvw", "abcdefghij|klmnopqrst|uvw"},
        {"a long word after a short one goes to a line of its own", "ab abcdefghijklm", "ab |abcdefghij|klm"},
        {"each paragraph wraps on its own", "one two three\rfour five six", "one two |three\r|four five |six"},
        {"an empty paragraph is a line", "a\r\rb", "a\r|\r|b"},
        {"blanks ending the text stay on its last line", "hello world     ", "hello |world     "},
    };
    for (const Case& c : cases) {
        fEdit.SetCharacters(U(c.text), kTextEditReplaceAll);
        EXPECT_EQ(Lines(), c.lines) << c.what;
    }
}

TEST_F(FrameTextEditWrapTest, TypingWrapsAsTheTextGrows)
{
    fEdit.SetCharacters(std::u16string(), kTextEditReplaceAll);
    Type("the quick");
    EXPECT_EQ(fEdit.GetLineCount(), 1);
    Type(" brown");
    EXPECT_EQ(Lines(), "the quick |brown");
    EXPECT_EQ(fEdit.LineOfIndex(Caret()), 1) << "the caret follows the word to the next line";
    int32_t x = -1, y = -1;
    fEdit.GetCaretPoint(&x, &y);
    EXPECT_EQ(y, kTextEditLineHeight);
    EXPECT_EQ(x, 5 * kTextEditCharWidth);
    Type(" fox jumps over");
    EXPECT_EQ(Lines(), "the quick |brown fox |jumps over");
    // Erasing the words pulls the rest back.
    for (int i = 0; i < 11; ++i)
        fEdit.HandleKey(kEditCharBackspace, 0);
    EXPECT_EQ(Lines(), "the quick |brown fox");
    EXPECT_EQ(A(fEdit.GetCharacters()), "the quick brown fox");
}

TEST_F(FrameTextEditWrapTest, KeysAndClicksFollowTheWrappedLines)
{
    fEdit.SetCharacters(U("hello world again"), kTextEditReplaceAll);
    struct Case {
        const char* what;
        int32_t from;
        uint16_t key;
        int32_t caret;
    };
    const Case cases[] = {
        {"down goes to the next wrapped line", 2, kEditCharDown, 8},
        {"up comes back", 8, kEditCharUp, 2},
        {"home goes to the wrapped line's start", 9, kEditCharHome, 6},
        {"end stops before the blank that ends the line", 1, kEditCharEnd, 5},
        {"end of the last line is the text's end", 13, kEditCharEnd, 17},
        {"right at a line's last unit goes on to the next line", 5, kEditCharRight, 6},
        {"left at a line's start goes back over the blank", 6, kEditCharLeft, 5},
    };
    for (const Case& c : cases) {
        fEdit.SetSelection(c.from, c.from);
        fEdit.HandleKey(c.key, 0);
        EXPECT_EQ(Caret(), c.caret) << c.what;
    }
    // A click on the second line lands in its units.
    VClic click(2 * kTextEditCharWidth + 1, kTextEditLineHeight + 2, 0);
    fEdit.ForwardClick(click);
    EXPECT_EQ(Caret(), 8);
    int32_t width = 0, height = 0;
    fEdit.MeasureText(&width, &height, nullptr, false);
    EXPECT_EQ(height, 3 * kTextEditLineHeight) << "the measure counts the wrapped lines";
}

TEST_F(FrameTextEditWrapTest, OnlyAMultiLineControlWithWordWrapAndAWidthWraps)
{
    const std::u16string text = U("hello world again");
    fEdit.SetCharacters(text, kTextEditReplaceAll);
    EXPECT_EQ(fEdit.GetLineCount(), 3);
    (void)fEdit.SetOption(kTextEditOptionWordWrap, false);   // every control has the property
    EXPECT_EQ(fEdit.GetLineCount(), 1) << "without word wrap";
    (void)fEdit.SetOption(kTextEditOptionWordWrap, true);   // likewise
    (void)fEdit.SetOption(kTextEditOptionMultiline, false);   // likewise
    EXPECT_EQ(fEdit.GetLineCount(), 1) << "a single-line control";
    (void)fEdit.SetOption(kTextEditOptionMultiline, true);   // likewise
    fEdit.Resize(15 * kTextEditCharWidth + 1, fBounds.Height(), /*redraw=*/0);
    EXPECT_EQ(Lines(), "hello world |again") << "a wider frame wraps again at its width";
    fEdit.SetMargins(kTextEditCharWidth * 3, kTextEditCharWidth * 3);
    EXPECT_EQ(Lines(), "hello |world |again") << "the margins narrow the lines";
    fEdit.SetMargins(0, 0);
    fEdit.Resize(0, fBounds.Height(), /*redraw=*/0);
    EXPECT_EQ(fEdit.GetLineCount(), 1) << "a frame without width";
}

} // namespace

// The edit frame's caret, selection and hit testing over the text layout:
// Left and Right in visual order across a direction boundary, Shift-arrows
// selecting logical ranges, clicks landing on the cluster edge under them;
// the stored text stays in logical order. Tables over the fixed metrics of
// the model (every cluster kTextEditCharWidth wide), then over real fonts
// (Arabic and Hebrew with Latin, Thai marks, CJK from a fallback font),
// where the frame must agree with the layout it stands on.
namespace {

constexpr int32_t W = kTextEditCharWidth;

class FrameTextEditLayoutTest : public testing::Test {
protected:
    void Hold(const std::u16string& text, int32_t caret)
    {
        fEdit.SetCharacters(text, kTextEditReplaceAll);
        fEdit.SetSelection(caret, caret);
    }
    void Key(uint16_t key, bool shift = false) { fEdit.HandleKey(key, shift ? kKeyShiftDown : 0); }
    int32_t SelStart() const
    {
        int32_t start = 0;
        fEdit.GetSelection(&start, nullptr);
        return start;
    }
    int32_t SelEnd() const
    {
        int32_t end = 0;
        fEdit.GetSelection(nullptr, &end);
        return end;
    }
    int32_t CaretX() const
    {
        int32_t x = 0;
        fEdit.GetCaretPoint(&x, nullptr);
        return x;
    }
    void Click(int32_t x, int32_t y, bool shift = false)
    {
        VClic click(x, y, 0, false, false, false, false, shift, 1, 0);
        fEdit.ForwardClick(click);
    }

    VRect fBounds{0, 0, 300, 64};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
};

// "ab אב cd": visually a b _ ב א _ c d.
const std::u16string kMixed = u"ab \u05D0\u05D1 cd";

TEST_F(FrameTextEditLayoutTest, ArrowsMoveInVisualOrderAcrossADirectionBoundary)
{
    struct Step {
        uint16_t key;
        int32_t index;   // the caret's logical index after the key
        int32_t column;  // where it shows, in clusters from the left
    };
    const Step steps[] = {
        {kEditCharRight, 1, 1}, {kEditCharRight, 2, 2}, {kEditCharRight, 3, 3},
        {kEditCharRight, 5, 3},   // the Hebrew run's visual left is its logical end
        {kEditCharRight, 4, 4}, {kEditCharRight, 3, 5},
        {kEditCharRight, 5, 5}, {kEditCharRight, 6, 6},
        {kEditCharLeft, 5, 5}, {kEditCharLeft, 3, 5}, {kEditCharLeft, 4, 4}, {kEditCharLeft, 5, 3},
        {kEditCharLeft, 3, 3}, {kEditCharLeft, 2, 2},
    };
    Hold(kMixed, 0);
    for (size_t n = 0; n < std::size(steps); ++n) {
        Key(steps[n].key);
        EXPECT_EQ(SelStart(), steps[n].index) << "step " << n;
        EXPECT_EQ(SelEnd(), steps[n].index) << "step " << n;
        EXPECT_EQ(CaretX(), steps[n].column * W) << "step " << n;
    }
    EXPECT_EQ(fEdit.GetCharacters(), kMixed) << "the text stays in logical order";
}

TEST_F(FrameTextEditLayoutTest, ShiftArrowsSelectLogicalRanges)
{
    struct Case {
        const char* what;
        int32_t caret;
        std::vector<uint16_t> keys;   // all with Shift
        int32_t start, end;
    };
    const Case cases[] = {
        {"to the boundary", 2, {kEditCharRight}, 2, 3},
        // The next step shows at the same place but stands at the Hebrew
        // run's logical end: the selection takes the whole run.
        {"onto the run's visual left edge", 2, {kEditCharRight, kEditCharRight}, 2, 5},
        {"one hebrew letter in", 2, {kEditCharRight, kEditCharRight, kEditCharRight}, 2, 4},
        {"back again", 2, {kEditCharRight, kEditCharRight, kEditCharRight, kEditCharLeft}, 2, 5},
        {"leftward from the end", 8, {kEditCharLeft, kEditCharLeft, kEditCharLeft}, 5, 8},
        {"across the whole run", 2,
            {kEditCharRight, kEditCharRight, kEditCharRight, kEditCharRight, kEditCharRight, kEditCharRight}, 2, 6},
    };
    for (const Case& c : cases) {
        Hold(kMixed, c.caret);
        for (uint16_t key : c.keys)
            Key(key, true);
        EXPECT_EQ(SelStart(), c.start) << c.what;
        EXPECT_EQ(SelEnd(), c.end) << c.what;
        EXPECT_EQ(fEdit.GetSelectionAnchor(), c.caret) << c.what;
        EXPECT_EQ(fEdit.GetCharacters(), kMixed) << c.what;
    }
    // A selection collapses to its logical ends without Shift.
    Hold(kMixed, 2);
    Key(kEditCharRight, true);
    Key(kEditCharRight, true);
    Key(kEditCharRight, true);
    Key(kEditCharLeft);
    EXPECT_EQ(SelEnd(), 2);
}

TEST_F(FrameTextEditLayoutTest, ClicksLandOnTheClusterEdgeUnderThem)
{
    struct Case {
        int32_t x;
        int32_t line;
        int32_t index;
        int32_t caretX;
    };
    const std::u16string text = kMixed + u"\r\u05D0\u05D1\u05D2";   // a second line all Hebrew
    const Case cases[] = {
        {-3, 0, 0, 0},
        {3 * W + 2, 0, 5, 3 * W},       // left half of ב: the run's logical end
        {4 * W - 2, 0, 4, 4 * W},       // right half of ב
        {5 * W - 1, 0, 3, 5 * W},       // right half of א: the run's start
        {40 * W, 0, 8, 8 * W},
        {1, 1, 12, 0},                  // left of the Hebrew line: its logical end
        {3 * W - 1, 1, 9, 3 * W},       // its right edge: its start
    };
    for (const Case& c : cases) {
        Hold(text, 0);
        Click(c.x, c.line * kTextEditLineHeight + 2);
        EXPECT_EQ(SelStart(), c.index) << "x " << c.x << " line " << c.line;
        EXPECT_EQ(CaretX(), c.caretX) << "x " << c.x << " line " << c.line;
    }
    // Shift extends from the caret to the click.
    Hold(text, 1);
    Click(5 * W - 1, 2, true);
    EXPECT_EQ(SelStart(), 1);
    EXPECT_EQ(SelEnd(), 3);
}

// --- over real fonts: the frame agrees with the shaped layout ---

struct FontDeleter {
    void operator()(NativeFont* font) const { NativeFontDelete(font); }
};

TEST_F(FrameTextEditLayoutTest, FollowsTheShapedLayoutOfItsFont)
{
    NativeFontDescription description;
    std::strcpy(description.faceName, "DejaVu Sans");
    description.height = -16;
    std::unique_ptr<NativeFont, FontDeleter> font(NativeFontCreate(description));
    ASSERT_NE(font, nullptr);
    fEdit.SetTextFont(font.get());
    NativeTextMetrics metrics;
    ASSERT_TRUE(NativeFontGetMetrics(font.get(), &metrics));
    EXPECT_EQ(fEdit.GetLineHeight(), metrics.height);

    const std::u16string texts[] = {
        u"abc \u0645\u0631\u062D\u0628\u0627 12 def",          // Arabic with digits in Latin
        u"\u05E9\u05DC\u05D5\u05DD 2024 ok",                   // Hebrew first
        u"x\u0E01\u0E34\u0E48\u0E07y",                         // Thai marks, from a fallback font
        u"Tokyo \u6771\u4EAC\u304B",                           // CJK from a fallback font
    };
    for (const std::u16string& text : texts) {
        const auto* units = reinterpret_cast<const uint16_t*>(text.data());
        NativeTextLayout layout;
        ASSERT_TRUE(layout.Build(font.get(), units, int32_t(text.size())));
        // Right from the start visits the layout's stops in its order.
        Hold(text, 0);
        NativeLayoutCaret expected = layout.CaretAt(0);
        for (size_t n = 0; n < text.size() + 2; ++n) {
            expected = layout.MoveVisually(expected, +1);
            Key(kEditCharRight);
            ASSERT_EQ(SelStart(), expected.index) << "step " << n;
            ASSERT_EQ(CaretX(), expected.x) << "step " << n;
            EXPECT_TRUE(layout.IsCaretStop(SelStart())) << "never inside a cluster";
        }
        // A click on each cluster's halves lands on the layout's edge.
        for (const NativeLayoutCluster& cluster : layout.Clusters()) {
            for (int32_t x : {cluster.left + 1, cluster.left + cluster.width - 1}) {
                const NativeLayoutCaret hit = layout.HitTest(x);
                Click(x, 2);
                EXPECT_EQ(SelStart(), hit.index) << "x " << x;
                EXPECT_EQ(CaretX(), hit.x) << "x " << x;
            }
        }
    }
    // Thai: the marks are never split from their base by the arrows.
    Hold(texts[2], 1);
    Key(kEditCharRight);
    EXPECT_EQ(SelStart(), 4);
    Key(kEditCharLeft, true);
    Key(kEditCharLeft, true);
    EXPECT_EQ(SelStart(), 0);
    EXPECT_EQ(SelEnd(), 4);
    fEdit.SetTextFont(nullptr);
}

} // namespace

// A text cut to a width keeps its longest beginning that fits with "...":
// measured in a real font, the result fits, and one more character would
// not; a pair of surrogates stays whole.
TEST_F(FrameTextEditLayoutTest, TruncationKeepsTheLongestBeginningThatFits)
{
    NativeFontDescription description;
    std::strcpy(description.faceName, "DejaVu Sans");
    description.height = -12;
    std::unique_ptr<NativeFont, FontDeleter> font(NativeFontCreate(description));
    ASSERT_NE(font, nullptr);
    const auto width = [&](const std::u16string& t) {
        return NativeFontTextWidth(font.get(), reinterpret_cast<const uint16_t*>(t.data()), int32_t(t.size()));
    };
    const std::u16string sentence = u"The quick brown fox jumps";
    const int64_t dots = width(u"...");
    struct Case {
        const char* name;
        std::u16string text;
        int32_t width;
        std::u16string expected;   // empty: only that no pair is cut
    };
    const Case cases[] = {
        {"a narrow box", sentence, int32_t(width(u"The q") + dots), u"The q..."},
        {"a box one pixel short", sentence, int32_t(width(u"The q") + dots - 1), u"The ..."},
        {"room for the dots alone", sentence, int32_t(dots), u"..."},
        {"no room at all", sentence, 0, u"T..."},
        {"an empty text", u"", 40, u"..."},
        {"a surrogate pair at the cut", u"a\U0001F600bc", int32_t(width(u"a") + dots + 1), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text = c.text;
        TruncateWithEllipsis(text, c.width, font.get());
        if (c.expected.empty()) {
            ASSERT_GE(text.size(), 4u);
            const char16_t last = text[text.size() - 4];
            EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "a high surrogate without its pair";
            EXPECT_EQ(text.substr(text.size() - 3), u"...");
        } else {
            EXPECT_EQ(A(text), A(c.expected));
        }
    }
}

} // namespace VFrameTextEditTest_local
