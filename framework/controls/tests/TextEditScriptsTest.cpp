// Scripted editing in the text edit frame over real fonts, in every script
// the program serves: keystrokes (typing, moving by character, word and
// line, Shift selection), clicks, the clipboard commands and undo and redo,
// checking the stored text (always in logical order), the selection and
// the drawing against golden images in tests/data (edit-*.png).
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"

#include "platform/native/NativeFont.h"
#include "platform/native/NativeTextLayout.h"

#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Anti-aliased glyph edges may move between font versions.
constexpr ImageTolerance kTextTolerance = kDrawingTolerance;

// Fonts come from NativeFontCreate, so they must go back through NativeFontDelete and not plain
// delete; unique_ptr skips the call for a null pointer.
struct FontDeleter {
    void operator()(NativeFont* font) const { NativeFontDelete(font); }
};
using FontPtr = std::unique_ptr<NativeFont, FontDeleter>;

// The caller owns the font. A failed creation gives an empty FontPtr, which the tests check before
// handing the font to the edit.
FontPtr MakeFont(const char* face)
{
    NativeFontDescription description;
    std::strncpy(description.faceName, face, kNativeFontFaceNameMax);
    description.height = -16;
    return FontPtr(NativeFontCreate(description));
}

// One step of a script.
enum class Act { Type, Key, ShiftKey, WordKey, ShiftWordKey, Click, ShiftClick, Cut, Copy, Paste, Undo, Redo };
// Which fields count depends on act; the others keep their defaults. The makers below fill the
// fields by position, so reordering them here would put values in the wrong place.
struct Step {
    Act act;
    std::u16string typed;   // Type
    int16_t key = 0;        // the key kinds
    int32_t x = 0, y = 0;   // clicks
};

Step Type(std::u16string text) { return {Act::Type, std::move(text)}; }
Step Key(int16_t key) { return {Act::Key, {}, key}; }
Step ShiftKey(int16_t key) { return {Act::ShiftKey, {}, key}; }
Step WordKey(int16_t key) { return {Act::WordKey, {}, key}; }
Step ShiftWordKey(int16_t key) { return {Act::ShiftWordKey, {}, key}; }
Step Click(int32_t x, int32_t y) { return {Act::Click, {}, 0, x, y}; }
Step ShiftClick(int32_t x, int32_t y) { return {Act::ShiftClick, {}, 0, x, y}; }
// For the kinds without operands: the clipboard commands, undo and redo.
Step Do(Act act) { return {act, {}}; }

// Drives one edit frame that has no parent. Googletest builds a new fixture for each test, so
// nothing carries over between tests, but the scripts inside one test share the same edit and
// clipboard.
class TextEditScriptsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The edit's clipboard commands work through this global, so it must be set before a
        // script cuts, copies or pastes.
        gClipScrap = &fScrap;
        fEdit.GainFocus();
    }
    // fScrap dies with the fixture, so the global must not go on pointing at it.
    void TearDown() override { gClipScrap = nullptr; }

    // Turns steps into the input a user would give. In the VKeySwitch calls the third argument is
    // the command modifier, used for word moves and for the clipboard and undo letters, and the
    // fifth is Shift.
    void Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            switch (step.act) {
            case Act::Type:
                // One keystroke for each UTF-16 unit; a character outside the basic plane would
                // arrive as two surrogate keystrokes.
                for (char16_t c : step.typed)
                    fEdit.DoKey(VKeySwitch(c, 0, false, false, false));
                break;
            case Act::Key: fEdit.DoKey(VKeySwitch(0, step.key, false, false, false)); break;
            case Act::ShiftKey: fEdit.DoKey(VKeySwitch(0, step.key, false, false, true)); break;
            case Act::WordKey: fEdit.DoKey(VKeySwitch(0, step.key, true, false, false)); break;
            case Act::ShiftWordKey: fEdit.DoKey(VKeySwitch(0, step.key, true, false, true)); break;
            case Act::Click:
            case Act::ShiftClick: {
                VClic click(step.x, step.y, 0, false, false, false, false, step.act == Act::ShiftClick, 1, 0);
                fEdit.ForwardClick(click);
                break;
            }
            // The commands go in as shortcut letters rather than direct calls, so the edit's key
            // handling is tested too.
            case Act::Cut: fEdit.DoKey(VKeySwitch(u'x', 0, true, false, false)); break;
            case Act::Copy: fEdit.DoKey(VKeySwitch(u'c', 0, true, false, false)); break;
            case Act::Paste: fEdit.DoKey(VKeySwitch(u'v', 0, true, false, false)); break;
            case Act::Undo: fEdit.DoKey(VKeySwitch(u'z', 0, true, false, false)); break;
            case Act::Redo: fEdit.DoKey(VKeySwitch(u'y', 0, true, false, false)); break;
            }
        }
    }
    // The bounds come back in ascending order whichever end moved: in edit-rtl-paragraph,
    // Shift+Home from 14 is expected to give 0 and 14. GetSelectionActive gives the moving end
    // instead.
    std::pair<int32_t, int32_t> Selection() const
    {
        int32_t start = 0, end = 0;
        fEdit.GetSelection(&start, &end);
        return {start, end};
    }
    void ExpectDrawing(const std::string& name)
    {
        VOffscreenPainter painter(fBounds.Width(), fBounds.Height(), 32);
        // A fatal assertion leaves only this function; the calling test goes on.
        ASSERT_TRUE(painter.HasBitmap());
        fEdit.DrawContent(painter);
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            // With no golden image to compare against, the rendering is still written out so that
            // it can be looked at.
            const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
            return;
        }
        // The channel delta is applied pixel by pixel here; Within then judges the result as a
        // whole.
        const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kTextTolerance.channelDelta);
        if (!comparison.Within(kTextTolerance)) {
            const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << name << ": " << comparison.differing << " of " << comparison.total
                          << " pixels differ; see " << written;
        }
    }

    VClipScrap fScrap;
    // Must be declared before fEdit, whose initializer takes its address. It also sets the size of
    // the bitmap in ExpectDrawing.
    VRect fBounds{0, 0, 240, 62};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
};

TEST_F(TextEditScriptsTest, ScriptsEditAsTheyRead)
{
    struct Script {
        const char* name;
        const char* face;
        bool rightToLeft;
        std::u16string start;
        std::vector<Step> steps;
        std::u16string text;
        // Counted in UTF-16 units of the stored text. In edit-hebrew-arabic "abc " takes 0 to 4,
        // and the second word move selects the four Hebrew letters and the space after them, 4 to
        // 9.
        int32_t selStart, selEnd;
    };
    // Two of the less obvious results. In edit-lines, Shift+Up from 22 reaches 10, the end of the
    // first line, so the copy holds the return and the second line, 12 units; End stays at 10 and
    // the paste leaves the caret at 22. In edit-latin-undo the two deletions leave "one t" and
    // count as one undo step, as does the typed "wo": two undos give "one two", the redo "one t",
    // and typing "!" drops what could be redone, so the last redo changes nothing.
    const Script scripts[] = {
        {"edit-latin", "DejaVu Sans", false, u"",
            {Type(u"Hello brave world"), WordKey(kKeyLeft), WordKey(kKeyLeft), ShiftWordKey(kKeyRight), Do(Act::Cut),
                Key(kKeyEnd), Type(u" "), Do(Act::Paste), Key(kKeyHome), ShiftKey(kKeyRight), ShiftKey(kKeyRight)},
            u"Hello world brave ", 0, 2},
        {"edit-latin-undo", "DejaVu Sans", false, u"",
            {Type(u"one two"), Key(kKeyDelete), Key(kKeyDelete), Type(u"wo"), Do(Act::Undo), Do(Act::Undo),
                Do(Act::Redo), Type(u"!"), Do(Act::Redo)},
            u"one t!", 6, 6},
        {"edit-lines", "DejaVu Sans", false, u"first line\rsecond line",
            {Key(kKeyDown), Key(kKeyEnd), ShiftKey(kKeyUp), Do(Act::Copy), Key(kKeyEnd), Do(Act::Paste)},
            u"first line\rsecond line\rsecond line", 22, 22},
        // Hebrew, digits and Latin; Arabic joined: the stored text stays in
        // typing order whatever the display order.
        {"edit-hebrew-arabic", "DejaVu Sans", false, u"",
            {Type(u"abc \u05E9\u05DC\u05D5\u05DD 123 \u0645\u0631\u062D\u0628\u0627 def"), Key(kKeyHome),
                WordKey(kKeyRight), ShiftWordKey(kKeyRight)},
            u"abc \u05E9\u05DC\u05D5\u05DD 123 \u0645\u0631\u062D\u0628\u0627 def", 4, 9},
        {"edit-rtl-paragraph", "DejaVu Sans", true, u"\u05E9\u05DC\u05D5\u05DD world 42",
            {Key(kKeyEnd), Type(u"!"), ShiftKey(kKeyHome)},
            u"\u05E9\u05DC\u05D5\u05DD world 42!", 0, 14},
        // Thai writes its words without spaces: word moves follow the
        // dictionary's words.
        {"edit-thai", "DejaVu Sans", false, u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",
            {WordKey(kKeyRight), ShiftWordKey(kKeyRight)},
            u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", 4, 7},
        // DejaVu Sans has no ideographs: they come from a fallback font.
        {"edit-cjk-fallback", "DejaVu Sans", false, u"",
            {Type(u"Tokyo \u6771\u4EAC\u3067\u3059"), ShiftKey(kKeyLeft), ShiftKey(kKeyLeft), Do(Act::Cut),
                Key(kKeyHome), Do(Act::Paste)},
            u"\u3067\u3059Tokyo \u6771\u4EAC", 2, 2},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        FontPtr font = MakeFont(s.face);
        ASSERT_NE(font, nullptr);
        fEdit.SetTextFont(font.get());
        fEdit.SetRightToLeft(s.rightToLeft);
        // Scripts with a starting text rely on the caret standing at 0 afterwards: the first word
        // move of edit-thai must land on 4. The clipboard is not emptied between scripts, so a
        // script that pastes has to cut or copy first.
        fEdit.SetCharacters(s.start, kTextEditReplaceAll);
        Run(s.steps);
        EXPECT_TRUE(fEdit.GetCharacters() == s.text) << "the stored text";
        EXPECT_EQ(Selection(), std::make_pair(s.selStart, s.selEnd));
        ExpectDrawing(s.name);
        // Detaches the font before the FontPtr deletes it at the end of this pass.
        fEdit.SetTextFont(nullptr);
    }

    // The ideographs of the last script are not in DejaVu Sans.
    FontPtr font = MakeFont("DejaVu Sans");
    const std::u16string cjk = u"Tokyo \u6771\u4EAC";
    NativeTextLayout layout;
    ASSERT_TRUE(layout.Build(font.get(), reinterpret_cast<const uint16_t*>(cjk.data()), int32_t(cjk.size())));
    // Shows that the edit-cjk-fallback image really exercises a fallback font, which the picture
    // alone would not tell.
    EXPECT_TRUE(layout.UsesFallback());
}

TEST_F(TextEditScriptsTest, TheCaretStepsInVisualOrderOverMixedText)
{
    FontPtr font = MakeFont("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    fEdit.SetTextFont(font.get());
    const std::u16string text = u"ab \u05D0\u05D1\u05D2 12 \u0627\u0644\u0639 cd";
    fEdit.SetCharacters(text, kTextEditReplaceAll);
    // Right from the start: the caret's x grows at every step while its
    // logical index jumps about inside the right-to-left runs.
    std::vector<int32_t> xs, indexes;
    // The text has 16 units, so this takes 25 samples, the first before any key. The 8 spare steps
    // leave room for extra stops where the direction changes; once at the end, the caret stays
    // put.
    for (size_t n = 0; n <= text.size() + 8; ++n) {
        int32_t x = 0, y = 0;
        fEdit.GetCaretPoint(&x, &y);
        xs.push_back(x);
        indexes.push_back(fEdit.GetSelectionActive());
        Run({Key(kKeyRight)});
    }
    bool backwards = false;
    for (size_t i = 1; i < xs.size(); ++i) {
        // Equality is allowed because the spare steps at the end no longer move the caret.
        EXPECT_GE(xs[i], xs[i - 1]) << "step " << i;
        backwards = backwards || indexes[i] < indexes[i - 1];
    }
    EXPECT_TRUE(backwards) << "inside a right-to-left run the index goes down as the caret goes right";
    EXPECT_EQ(indexes.back(), int32_t(text.size())) << testing::PrintToString(indexes);

    // A click then a Shift-click select the logical range between them.
    int32_t x1 = 0, x2 = 0, y = 0;
    // Indexes 1 and 15 both lie inside the Latin ends of the line, so the selection between them
    // spans both right-to-left runs.
    fEdit.PointFromChar(1, &x1, &y);
    fEdit.PointFromChar(text.size() - 1, &x2, &y);
    // One pixel left of the boundary at 15 is still nearer to it than to 14, so the click resolves
    // to 15. The fixed y of 4 falls in the only line.
    Run({Click(x1, 4), ShiftClick(x2 - 1, 4)});
    EXPECT_EQ(Selection(), std::make_pair(1, int32_t(text.size()) - 1));
    EXPECT_TRUE(fEdit.GetCharacters() == text);
}

// A styled run in a right-to-left paragraph draws where its characters
// stand: the Hebrew word in red and bold at the right, the rest plain.
TEST_F(TextEditScriptsTest, StyledRunsOfARightToLeftLineDrawInTheirPlaces)
{
    FontPtr font = MakeFont("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    fEdit.SetTextFont(font.get());
    fEdit.SetRightToLeft(true);
    fEdit.SetCharacters(u"\u05E9\u05DC\u05D5\u05DD world 42", kTextEditReplaceAll);
    // The four Hebrew letters come first in the stored text although they are drawn at the right.
    fEdit.SetSelection(0, 4);
    // The colour has red in its low byte, so 0x000000FF is pure red.
    EXPECT_EQ(fEdit.SetColorRef(0x000000FF, kTextEditScopeSelection), 0);
    EXPECT_EQ(fEdit.SetBold(1, kTextEditScopeSelection), 0);
    // Collapses the selection so that the styled word is not drawn as selected.
    fEdit.SetSelection(14, 14);
    ExpectDrawing("edit-rtl-styled");
    fEdit.SetTextFont(nullptr);
}

} // namespace
