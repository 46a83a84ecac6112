// The edit frame over a toolbox text-edit record: its keys (a table of
// keystrokes with the text, selection and answer after each), the edit
// commands with the clipboard and the revert to the control's value, the
// command mask, input filters standing between the frame and its keys,
// clicks and text (a table of keystrokes through each filter), and its
// drawing against a golden image.
#include "framework/controls/StyledTextRecords.h"
#include "framework/controls/TextEditRecordDrawing.h"
#include "framework/controls/VControl.h"
#include "framework/controls/VEditFrame.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"

#include "framework/ui/VCommand.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VText.h"

#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbStyledTextEdit.h"

#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace edit_frame_test {

// Each test drives one edit frame that the fixture builds afresh: a root that answers for command
// 77, a control bound to that number, and the frame inside the control, holding the focus. A test
// puts text and a selection straight into the frame, sends it a key, a message or a click, and
// reads text, selection, answer and modified flag back. Text crosses as UTF-16 units, so the
// tables can be written as plain literals. Within one test the frame, its filter and the scrap
// keep their state from step to step, so the order of the statements matters.
constexpr ImageTolerance kTextTolerance = kDrawingTolerance;

// A root that hands out the control's command.
class Root : public VView {
public:
    Root() : VView(nullptr, nullptr), fCommand(77) {}
    // Close has to run here, while fCommand and the FindCommand override still exist; by the time
    // the base destructor runs, both are gone.
    ~Root() override { Close(); }
    VCommand* FindCommand(int32_t number) override { return number == 77 ? &fCommand : nullptr; }
    VCommand fCommand;
};

VText Str(const std::u16string& units)
{
    VText text;
    TextEditStringFromUnits(units, text);
    return text;
}

std::u16string Units(const VString& text)
{
    return TextEditUnitsOf(text);
}

class EditFrameTest : public testing::Test {
protected:
    // The font family and the measuring go in before the frame exists, so whatever it measures,
    // from its construction on, uses them.
    void SetUp() override
    {
        // The name is a Pascal string: its first byte is the length, 11 for "DejaVu Sans". The
        // literal is split because D and e are hex digits and would otherwise be read as part of
        // the \x escape.
        TbSetFontFamily(3, reinterpret_cast<const unsigned char*>("\x0B" "DejaVu Sans"));
        InstallTextEditMeasuring();
        fRoot = std::make_unique<Root>();
        fRoot->Resize(300, 100, kInvalidateNone);
        fControl = new VControl(fRoot.get(), 77);
        fControl->Resize(200, 24, kInvalidateNone);
        const VRect bounds(0, 0, 200, 24);
        fFrame = new VEditFrame(fControl, &bounds);
        // Without the focus the frame passes keys on unhandled, and the key tables would fail.
        fFrame->GainFocus();
        // The scrap is shared toolbox state, so text copied by an earlier test would otherwise
        // still be there to paste.
        TbZeroScrap();
    }
    // The root goes first, while the measuring and the font family that its views were built with
    // are still in place. The control and the frame are never deleted by the fixture itself.
    void TearDown() override
    {
        fRoot.reset();
        RemoveTextEditMeasuring();
        FreeTextEditOffscreen();
        TbResetFontFamilies();
    }
    // The text is set before the selection because start and end are offsets into the new text.
    void Hold(const std::u16string& text, int32_t start, int32_t end)
    {
        const VText value = Str(text);
        fFrame->SetTextDirect(&value);
        fFrame->SelectRange(start, end);
    }
    // Reads what the frame shows, including a mask's literals and placeholders; GetTextValue is
    // the call that leaves the literals out.
    std::u16string Text() const
    {
        VText value;
        fFrame->GetTextDirect(value);
        return Units(value);
    }
    std::pair<int32_t, int32_t> Selection() const
    {
        int32_t start = 0, end = 0;
        fFrame->GetSelectionRange(&start, &end);
        return {start, end};
    }

    std::unique_ptr<Root> fRoot;
    VControl* fControl = nullptr;
    VEditFrame* fFrame = nullptr;
};

TEST_F(EditFrameTest, KeysChangeTextAndSelectionAsTheFrameSays)
{
    struct Case {
        const char* what;
        std::u16string text;
        int32_t start, end;
        // Of the three flags at the end, the first is the command key and the last is Shift.
        VKeySwitch key;
        std::u16string after;
        int32_t afterStart, afterEnd;
        // 0 means the frame handled the key, 1 that it was passed on or refused.
        int16_t answer;
        // Follows the answer, not the text: Left at 0 alters nothing, yet it is handled and so
        // marks the frame modified.
        bool modified;
    };
    const Case cases[] = {
        {"typing replaces the selection", u"abcd", 1, 3, VKeySwitch(u'x', 0, false, false, false), u"axd", 2, 2, 0, true},
        {"a Mac Roman letter", u"ab", 2, 2, VKeySwitch(u'\u00e9', 0, false, false, false), u"ab\u00e9", 3, 3, 0, true},
        {"a character Mac Roman lacks", u"ab", 2, 2, VKeySwitch(u'\u05d0', 0, false, false, false), u"ab", 2, 2, 1, false},
        {"Left at 0 is handled and changes nothing", u"ab", 0, 0, VKeySwitch(0, kKeyLeft, false, false, false), u"ab", 0, 0, 0, true},
        {"Left from a selection goes before its start", u"abcd", 2, 3, VKeySwitch(0, kKeyLeft, false, false, false), u"abcd", 1, 1, 0, true},
        {"Shift+Left on a caret moves the start", u"abcd", 2, 2, VKeySwitch(0, kKeyLeft, false, false, true), u"abcd", 1, 2, 0, true},
        {"Shift+Right on a caret moves the end", u"abcd", 2, 2, VKeySwitch(0, kKeyRight, false, false, true), u"abcd", 2, 3, 0, true},
        {"Delete at the end is handled", u"ab", 2, 2, VKeySwitch(0, kKeyForwardDelete, false, false, false), u"ab", 2, 2, 0, true},
        {"Delete removes the next character", u"abc", 1, 1, VKeySwitch(0, kKeyForwardDelete, false, false, false), u"ac", 1, 1, 0, true},
        {"Backspace", u"abc", 2, 2, VKeySwitch(0, kKeyDelete, false, false, false), u"ac", 1, 1, 0, true},
        {"Return is passed on", u"ab", 1, 1, VKeySwitch(0, kKeyReturn, false, false, false), u"ab", 1, 1, 1, false},
        {"Tab is passed on", u"ab", 1, 1, VKeySwitch(u'\t', kKeyTab, false, false, false), u"ab", 1, 1, 1, false},
        {"Up is passed on", u"ab", 1, 1, VKeySwitch(0, kKeyUp, false, false, false), u"ab", 1, 1, 1, false},
        {"a command key is passed on", u"ab", 1, 1, VKeySwitch(u'x', 0, true, false, false), u"ab", 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        Hold(c.text, c.start, c.end);
        // Cleared after Hold, so that the flag checked below can only come from this row's key.
        fFrame->SetModified(false);
        EXPECT_EQ(fFrame->DoKey(c.key), c.answer) << c.what;
        EXPECT_EQ(Text(), c.after) << c.what;
        EXPECT_EQ(Selection(), std::make_pair(c.afterStart, c.afterEnd)) << c.what;
        EXPECT_EQ(fFrame->IsModified(), c.modified) << c.what;
    }
    // Shift+Left then Shift+Right: the start moves back.
    Hold(u"abcd", 2, 2);
    // The caret at 2 becomes the range 1 to 2, and Shift+Right then brings the start back to 2.
    // Had the frame forgotten which end was moving, the result would be 1 to 3.
    fFrame->DoKey(VKeySwitch(0, kKeyLeft, false, false, true));
    fFrame->DoKey(VKeySwitch(0, kKeyRight, false, false, true));
    EXPECT_EQ(Selection(), std::make_pair(2, 2));
    // Return typed when accepted.
    fFrame->SetAcceptsReturn(true);
    Hold(u"ab", 1, 1);
    // The same key on the same text answers 1 in the table above; only the accepting option
    // differs.
    EXPECT_EQ(fFrame->DoKey(VKeySwitch(0, kKeyReturn, false, false, false)), 0);
    EXPECT_EQ(Text(), u"a\rb");
}

TEST_F(EditFrameTest, KeysOfAFrameWithoutTheFocusArePassedOn)
{
    Hold(u"ab", 1, 1);
    fFrame->LoseFocus(nullptr);
    EXPECT_EQ(fFrame->DoKey(VKeySwitch(u'x', 0, false, false, false)), 1);
    EXPECT_EQ(Text(), u"ab");
}

TEST_F(EditFrameTest, EditCommandsTheClipboardAndRevert)
{
    VText value = Str(u"stored");
    // The command's value is set before Hold, so the frame's own text differs from it and the
    // revert at the end has something to bring back.
    fRoot->fCommand.SetTextValue(nullptr, value, 0);
    Hold(u"hello world", 0, 5);
    fFrame->SendMessage(nullptr, kEditMsgCopy, 0);
    EXPECT_FALSE(fFrame->IsModified()) << "copy changes nothing";
    // 11 is the end of "hello world", so the paste appends the copied "hello".
    fFrame->SelectRange(11, 11);
    fFrame->SendMessage(nullptr, kEditMsgPaste, 0);
    EXPECT_EQ(Text(), u"hello worldhello");
    EXPECT_TRUE(fFrame->IsModified());
    // Takes "hello " with its space, which leaves the ten characters of "worldhello".
    fFrame->SelectRange(0, 6);
    fFrame->SendMessage(nullptr, kEditMsgCut, 0);
    EXPECT_EQ(Text(), u"worldhello");
    // The cut leaves only a caret, so cut and copy are not offered. Clear still is, since with a
    // caret it empties the field.
    EXPECT_EQ(fFrame->GetEditCommandFlags(), kEditFlagUndo | kEditFlagPaste | kEditFlagClear | kEditFlagSelectAll);
    fFrame->SendMessage(nullptr, kEditMsgSelectAll, 0);
    EXPECT_EQ(Selection(), std::make_pair(0, 10));
    EXPECT_EQ(fFrame->GetEditCommandFlags() & kEditFlagSelectAll, 0) << "everything is selected";
    // Clear with an empty selection empties the whole field.
    fFrame->SelectRange(3, 3);
    fFrame->SendMessage(nullptr, kEditMsgClear, 0);
    EXPECT_EQ(Text(), u"");
    // With no text left there is nothing to clear or select, so those two flags drop out as well.
    EXPECT_EQ(fFrame->GetEditCommandFlags(), kEditFlagUndo | kEditFlagPaste);
    // Undo is the control's value back, unmodified.
    fFrame->SendMessage(nullptr, kEditMsgUndo, 0);
    // One undo passes over the paste, the cut and the clear together; it is a revert, not a step
    // back.
    EXPECT_EQ(Text(), u"stored");
    EXPECT_FALSE(fFrame->IsModified());
    EXPECT_EQ(fFrame->GetEditCommandFlags() & kEditFlagUndo, 0);
    EXPECT_TRUE(fFrame->AcceptsScrapFlavor(FourCC("TEXT")));
    // Flush right, the text ends at the frame's right edge.
    fFrame->SetAlignment(2);
    const int32_t length = fFrame->GetTextLength();
    EXPECT_EQ(TbTextEditGetPoint(length, &fFrame->Record()).h, 200);
    fFrame->SetAlignment(0);
    EXPECT_EQ(TbTextEditGetPoint(0, &fFrame->Record()).h, 0);
}

TEST_F(EditFrameTest, PastingPastTheRecordsLimitChangesNothing)
{
    // 32760 characters would fit by themselves, but with the 10 already held they make 32770,
    // beyond the 32767 that a signed 16-bit length can count.
    const std::string big(32760, 'a');
    TbZeroScrap();
    // Asserted because an empty scrap would also leave the text unchanged, and the test would then
    // pass without trying the limit.
    ASSERT_EQ(TbPutScrap(int32_t(big.size()), FourCC("TEXT"), big.data()), 0);
    Hold(u"0123456789", 10, 10);
    fFrame->SendMessage(nullptr, kEditMsgPaste, 0);
    EXPECT_EQ(Text(), u"0123456789") << "the paste is refused whole, not cut";
}

TEST_F(EditFrameTest, FiltersAcceptAndRefuseKeystrokesAsTheirMasksSay)
{
    struct Case {
        const char* what;
        // A function rather than a filter, so that each row gets a new one with no state from the
        // row before.
        VInputFilter* (*make)();
        std::u16string value;   // set through the filter first
        std::u16string typed;
        std::u16string text;    // the frame's text after
        // The value without the mask's literals but with its placeholders: "(5__) ___-____" gives
        // the 5 and nine underscores, one character for each of the ten positions.
        std::u16string extracted;
        // The answer to the last key only: 0 taken, 1 refused, 2 taken at the mask's last
        // position. It stays 0 where nothing is typed.
        int16_t lastAnswer;
    };
    const Case cases[] = {
        {"the phone mask takes digits", [] () -> VInputFilter* { return new VCompositeInputFilter(u"&9(###) ###-####"); },
            u"", u"555", u"(555) ___-____", u"555_______", 0},
        {"the phone mask refuses a letter", [] () -> VInputFilter* { return new VCompositeInputFilter(u"&9(###) ###-####"); },
            u"", u"5x", u"(5__) ___-____", u"5_________", 1},
        {"the last position answers 2", [] () -> VInputFilter* { return new VCompositeInputFilter(u"&9##"); },
            u"", u"12", u"12", u"12", 2},
        {"a value is laid into the mask", [] () -> VInputFilter* { return new VCompositeInputFilter(u"&9(###) ###-####"); },
            u"1234567890", u"", u"(123) 456-7890", u"1234567890", 0},
        {"the integer filter refuses a minus after the first place", [] () -> VInputFilter* { return new VIntegerInputFilter(); },
            u"", u"1-", u"1", u"1", 1},
        {"the integer filter takes a leading minus", [] () -> VInputFilter* { return new VIntegerInputFilter(); },
            u"", u"-12", u"-12", u"-12", 0},
        {"the range filter", [] () -> VInputFilter* { return new VRangeInputFilter(u'a', u'c'); },
            u"", u"abd", u"ab", u"ab", 1},
    };
    for (const Case& c : cases) {
        fFrame->SetInputFilter(c.make(), true);
        // Comes after the filter is set, so that the value is laid out by the new filter; an empty
        // value also clears away the previous row's text.
        fFrame->SetTextValue(Str(c.value));
        int16_t answer = 0;
        for (char16_t ch : c.typed)
            answer = fFrame->DoKey(VKeySwitch(ch, 0, false, false, false));
        EXPECT_EQ(answer, c.lastAnswer) << c.what;
        EXPECT_EQ(Text(), c.text) << c.what;
        VText value;
        fFrame->GetTextValue(value);
        EXPECT_EQ(Units(value), c.extracted) << c.what;
    }
    // Backspace on a mask position puts the placeholder back; Left at the
    // first enterable position answers 3.
    fFrame->SetInputFilter(new VCompositeInputFilter(u"(###)"), true);
    fFrame->SetTextValue(Str(u"123"));
    // A mask position is held as a selection of one character, not as a caret. Offset 0 is the
    // parenthesis, so the first enterable position is 1 to 2.
    EXPECT_EQ(Selection(), std::make_pair(1, 2));
    EXPECT_EQ(fFrame->DoKey(VKeySwitch(0, kKeyDelete, false, false, false)), 0);
    EXPECT_EQ(Text(), u"(_23)");
    // Selected again so that the Left key is tried from the first position, wherever Backspace
    // left the selection.
    fFrame->SelectRange(1, 2);
    EXPECT_EQ(fFrame->DoKey(VKeySwitch(0, kKeyLeft, false, false, false)), kFilterNoPositionLeft);
    // A click lands on the enterable position after the caret's place.
    VClic click(0, 5, 0);
    // The click at x 0 falls before the parenthesis, where nothing can be entered, so the
    // selection moves on to 1 to 2.
    fFrame->OnMouseDown(click);
    EXPECT_EQ(Selection(), std::make_pair(1, 2));
    fFrame->SetInputFilter(nullptr, false);
}

TEST_F(EditFrameTest, DrawsTheRecordThroughTheSharedOffscreen)
{
    // The word "frame" is selected, so the golden image covers the selection's drawing too.
    Hold(u"Edit frame", 5, 10);
    VOffscreenPainter painter(200, 24, 32);
    ASSERT_TRUE(painter.HasBitmap());
    fFrame->DrawContent(painter);
    int32_t width = 0, height = 0;
    GetTextEditOffscreenSize(&width, &height);
    // Only a lower bound, because the offscreen is shared and may be larger than this frame needs.
    EXPECT_GE(width, 200);
    EXPECT_GE(height, 24);
    const std::string name = "edit-frame-record";
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    // With no golden image the rendering is still written out, to be looked at, and FAIL leaves
    // the test before the comparison.
    if (!LoadPng(golden, &expected)) {
        const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, name);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kTextTolerance.channelDelta);
    if (!comparison.Within(kTextTolerance)) {
        const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << name << ": " << comparison.differing << " of " << comparison.total
                      << " pixels differ; see " << written;
    }
}

} // namespace edit_frame_test
