// The edit box's field: the keys it takes and the ones it leaves to its
// parent (a table), the edit commands with their modified flag and the
// undo that puts the control's value back, the command mask, the scrap
// type it accepts, a hidden field, and the edit box typing through it.
#include "framework/controls/VNatifEditFrame.h"

#include "framework/controls/VControl.h"
#include "framework/controls/VEditBox.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"

#include "framework/ui/VCommand.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace natif_edit_test {

// A root that hands out the control's command.
class Root : public VView {
public:
    Root() : VView(nullptr, nullptr), fCommand(77) {}
    // The destructor body runs before the members go, so Close still finds fCommand and the
    // FindCommand override of this class.
    ~Root() override { Close(); }
    // Hands out the address of the root's own member, so the command lives as long as the root; a
    // number other than 77 gives null.
    VCommand* FindCommand(int32_t number) override { return number == 77 ? &fCommand : nullptr; }
    VCommand fCommand;
};

// Reads the text from the edit frame inside the field, so a test sees the stored units, such as
// the \r of a Return.
std::u16string Units(const VNatifEditFrame& field)
{
    return field.EditFrame().GetCharacters();
}

class NatifEditFrameTest : public testing::Test {
protected:
    // Builds the chain the undo test depends on: the control carries number 77, which the root
    // answers with its command, and the field sits in that control. The clipboard is set before
    // the field exists.
    void SetUp() override
    {
        gClipScrap = &fScrap;
        fRoot = std::make_unique<Root>();
        fRoot->Resize(300, 100, kInvalidateNone);
        fControl = new VControl(fRoot.get(), 77);
        fControl->Resize(200, 24, kInvalidateNone);
        // Left, top, width and height: 2 + 196 = 198 and 2 + 20 = 22, which leaves a 2-pixel
        // margin inside the control's 200 x 24.
        const VRect bounds(2, 2, 196, 20);
        fField = new VNatifEditFrame(fControl, &bounds);
        fField->GainFocus();
    }
    void TearDown() override
    {
        // The tree goes first, while gClipScrap still points to a live clipboard; the pointer is
        // cleared before fScrap itself is destroyed.
        fRoot.reset();
        gClipScrap = nullptr;
    }
    // Brings the field to a known state. The selection follows the text because its offsets refer
    // to the new text, and the modified flag is cleared last so that neither earlier step can
    // leave it set.
    void Hold(const char* text, int32_t start, int32_t end)
    {
        VStr<255> value;
        value.FromCString(text, 0);
        fField->SetText(value);
        fField->SetSelection(start, end);
        fField->SetModified(false);
    }

    // A clipboard for each test, so nothing copied in one test can be pasted in another.
    VClipScrap fScrap;
    std::unique_ptr<Root> fRoot;
    // Plain pointers into the tree under fRoot; they must not be used once TearDown has reset the
    // root.
    VControl* fControl = nullptr;
    VNatifEditFrame* fField = nullptr;
};

TEST_F(NatifEditFrameTest, KeysGoToTheTextOrOnToTheParent)
{
    // An answer of 0 means that the field used the key; kKeyNotHandled leaves it to the caller,
    // and the text must then be unchanged.
    struct Case {
        const char* what;
        VKeySwitch key;
        int16_t answer;
        std::u16string after;
        bool modified;
    };
    // Each case starts from "abc" with the b selected, so a typed x replaces it and gives "axc"
    // instead of being inserted beside it.
    const Case cases[] = {
        {"a letter", VKeySwitch(u'x', 0, false, false, false), 0, u"axc", true},
        {"Left moves, changes nothing", VKeySwitch(0, kKeyLeft, false, false, false), 0, u"abc", false},
        {"Control+letter", VKeySwitch(u'x', 0, true, false, false), kKeyNotHandled, u"abc", false},
        {"Tab", VKeySwitch(u'\t', kKeyTab, false, false, false), kKeyNotHandled, u"abc", false},
        {"Up", VKeySwitch(0, kKeyUp, false, false, false), kKeyNotHandled, u"abc", false},
        {"Down", VKeySwitch(0, kKeyDown, false, false, false), kKeyNotHandled, u"abc", false},
        {"Enter", VKeySwitch(0, kKeyEnter, false, false, false), kKeyNotHandled, u"abc", false},
        {"Return", VKeySwitch(0, kKeyReturn, false, false, false), kKeyNotHandled, u"abc", false},
    };
    for (const Case& c : cases) {
        // Set up afresh for each case, or the x typed in the first one would show in all the later
        // ones.
        Hold("abc", 1, 2);
        EXPECT_EQ(fField->DoKey(c.key), c.answer) << c.what;
        EXPECT_EQ(Units(*fField), c.after) << c.what;
        EXPECT_EQ(fField->IsModified(), c.modified) << c.what;
    }
    // Return goes into the text once the field asks for it.
    Hold("abc", 3, 3);
    // The same key was refused in the table above; with the setting on it is answered with 0 and
    // stored at the caret as \r, not \n.
    fField->SetReturnTakesLine(true);
    EXPECT_EQ(fField->DoKey(VKeySwitch(0, kKeyReturn, false, false, false)), 0);
    EXPECT_EQ(Units(*fField), u"abc\r");
}

// The field's filter takes its keys and clicks first: what it refuses never
// reaches the text, what it lets through is typed by the field (which still
// leaves Tab and the like to its parent), and a mask keeps a one-character
// selection on the position being typed. The value goes in and out as the
// field's text, whatever the filter.
TEST_F(NatifEditFrameTest, TheFilterAcceptsAndRefusesTheFieldsKeys)
{
    // selectionStart is where the selection must begin after the key, which shows whether the
    // filter moved on, stayed or stepped over a fixed character.
    struct Case {
        const char* what;
        const char16_t* format;   // null: the integer filter
        const char* text;
        int32_t start, end;
        VKeySwitch key;
        int16_t answer;
        std::u16string after;
        int32_t selectionStart;
    };
    // In "__-__" a 7 typed at position 1 gives "_7-__", and the selection goes to 3 because
    // position 2 holds the fixed hyphen. In "12-3_" the 4 fills the last position: the digit is
    // kept, but the answer reports that no position follows, and the selection starts at 5, the
    // text's end.
    const Case cases[] = {
        {"a digit", nullptr, "12", 2, 2, VKeySwitch(u'3', 0, false, false, false), 0, u"123", 3},
        {"a letter is refused", nullptr, "12", 2, 2, VKeySwitch(u'x', 0, false, false, false), kFilterKeyRefused,
            u"12", 2},
        {"minus first", nullptr, "12", 0, 0, VKeySwitch(u'-', 0, false, false, false), 0, u"-12", 1},
        {"minus later is refused", nullptr, "12", 1, 1, VKeySwitch(u'-', 0, false, false, false),
            kFilterKeyRefused, u"12", 1},
        {"Tab still goes to the parent", nullptr, "12", 1, 1, VKeySwitch(u'\t', kKeyTab, false, false, false),
            kKeyNotHandled, u"12", 1},
        {"Backspace passes", nullptr, "12", 2, 2, VKeySwitch(0, kKeyDelete, false, false, false), 0, u"1", 1},
        {"a digit in the mask moves on", u"&9##-##", "__-__", 1, 2, VKeySwitch(u'7', 0, false, false, false), 0,
            u"_7-__", 3},
        {"a letter in the mask is refused", u"&9##-##", "__-__", 0, 1, VKeySwitch(u'a', 0, false, false, false),
            kFilterKeyRefused, u"__-__", 0},
        {"the last position answers 2", u"&9##-##", "12-3_", 4, 5, VKeySwitch(u'4', 0, false, false, false),
            kFilterNoPositionRight, u"12-34", 5},
        {"Left at the first position answers 3", u"&9##-##", "12-34", 0, 1,
            VKeySwitch(0, kKeyLeft, false, false, false), kFilterNoPositionLeft, u"12-34", 0},
        {"Backspace clears the position", u"&9##-##", "12-34", 3, 4, VKeySwitch(0, kKeyDelete, false, false, false),
            0, u"12-_4", 4},
    };
    // The filter is exchanged before Hold, so the text and selection of the case are set with the
    // filter that will judge the key.
    for (const Case& c : cases) {
        if (c.format != nullptr)
            fField->SetInputFilter(new VCompositeInputFilter(c.format), true);
        else
            fField->SetInputFilter(new VIntegerInputFilter(), true);
        Hold(c.text, c.start, c.end);
        EXPECT_EQ(fField->DoKey(c.key), c.answer) << c.what;
        EXPECT_EQ(Units(*fField), c.after) << c.what;
        // Starts at -1, which no case expects, so a selection that is never filled in fails the
        // check. The end is not wanted here, hence the null.
        int32_t start = -1;
        fField->GetSelection(&start, nullptr);
        EXPECT_EQ(start, c.selectionStart) << c.what;
    }
    // The value is the field's text, through the filter unchanged.
    fField->SetInputFilter(new VCompositeInputFilter(u"&9##-##"), true);
    VStr<255> value;
    value.FromCString("12-34", 0);
    // Goes in by SetValue and comes out by GetValue, so the fixed hyphen has to survive both
    // directions.
    fField->SetValue(value);
    EXPECT_EQ(Units(*fField), u"12-34");
    VStr<255> out;
    fField->GetValue(out);
    char text[16] = {};
    out.ToCString(text, int32_t(sizeof text), kCharSetAnsi);
    EXPECT_STREQ(text, "12-34");
    // A click at the field's start leaves the first position selected.
    Hold("12-34", 3, 3);
    // Hold left the caret at 3, so a selection of 0 to 1 afterwards can only come from the click.
    VClic click(1, 1, 0);
    EXPECT_TRUE(fField->OnMouseDown(click));
    int32_t start = -1, end = -1;
    fField->GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1) << "the mask keeps a one-character selection";
    fField->SetInputFilter(nullptr, false);
}

TEST_F(NatifEditFrameTest, EditCommandsTheMaskAndTheUndoToTheControlsValue)
{
    // 0x3C is 0x04, 0x08, 0x10 and 0x20 together. The undo bit 0x01 is absent because Hold cleared
    // the modified flag; it appears after the cut, when 0x11 is expected.
    Hold("abc", 0, 3);
    EXPECT_EQ(fField->GetEditCommandFlags(), 0x3C) << "all selected: no select all";
    fField->SendMessage(nullptr, kEditMsgCopy, 0);
    EXPECT_FALSE(fField->IsModified()) << "copy leaves the flag";
    // Copy and Cut both act on the same three characters, so the Paste below expects "abc" from
    // the clipboard into a field that the cut has emptied.
    fField->SendMessage(nullptr, kEditMsgCut, 0);
    EXPECT_TRUE(fField->IsModified());
    EXPECT_EQ(fField->GetEditCommandFlags(), 0x11) << "empty and modified: paste and undo";
    fField->SendMessage(nullptr, kEditMsgPaste, 0);
    EXPECT_EQ(Units(*fField), u"abc");
    // Undo puts the control's value back.
    auto* kept = new VStr<255>();
    kept->FromCString("kept", 0);
    // The value is put on command 77, which the control finds through the root. Undo must
    // therefore bring "kept" and not the "abc" that the field held before.
    fRoot->fCommand.SetValue(nullptr, kept, true, 0);
    fField->SendMessage(nullptr, kEditMsgUndo, 0);
    EXPECT_EQ(Units(*fField), u"kept");
    EXPECT_FALSE(fField->IsModified());
    // No selection is set between the undo and this, yet the whole text must go. The change sets
    // the modified flag again, so undo is offered once more.
    fField->SendMessage(nullptr, kEditMsgClear, 0);
    EXPECT_EQ(Units(*fField), u"");
    EXPECT_EQ(fField->GetEditCommandFlags(), 0x11);
    // Also clears the modified flag, which is what takes the undo bit away: 0x11 becomes 0x10.
    Hold("", 0, 0);
    EXPECT_EQ(fField->GetEditCommandFlags(), 0x10) << "an empty field: paste only";
    EXPECT_TRUE(fField->AcceptsScrapFlavor(FourCC("TEXT")));
    EXPECT_FALSE(fField->AcceptsScrapFlavor(FourCC("PICT")));
}

TEST_F(NatifEditFrameTest, AHiddenFieldIgnoresClicksKeysAndSelections)
{
    Hold("abc", 1, 1);
    fField->SetHidden(true);
    // The point lies inside the field's bounds, so it is the hidden state that keeps the click
    // from moving the caret. The click is still answered with true, while the key below is left to
    // the parent.
    VClic click(30, 5, 0);
    EXPECT_TRUE(fField->HandleClick(click)) << "swallowed";
    EXPECT_EQ(fField->DoKey(VKeySwitch(u'x', 0, false, false, false)), kKeyNotHandled);
    // Ignored while hidden: the start stays at the 1 that Hold set before hiding, not 0.
    fField->SetSelection(0, 3);
    int32_t start = -1, end = -1;
    fField->GetSelection(&start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(Units(*fField), u"abc");
}

TEST_F(NatifEditFrameTest, TheEditBoxTypesThroughItsField)
{
    // A second control on number 77 in the same root; it brings its own field, so the fixture's
    // fField plays no part here.
    auto* box = new VEditBox(fRoot.get(), nullptr, nullptr, 0, 77);
    box->Resize(120, 24, kInvalidateNone);
    box->GainFocus();
    // An assertion that ends the test, because the next lines go through this pointer.
    ASSERT_NE(box->GetField(), nullptr);
    // Both ways must lead to the same object, or text typed through the field would not be what
    // the box reports.
    EXPECT_EQ(&box->GetField()->EditFrame(), box->GetEditFrame());
    box->DoKey(VKeySwitch(u'h', 0, false, false, false));
    box->DoKey(VKeySwitch(u'i', 0, false, false, false));
    EXPECT_EQ(box->GetEditFrame()->GetCharacters(), u"hi");
    EXPECT_TRUE(box->GetField()->IsModified());
    EXPECT_EQ(box->DoKey(VKeySwitch(u'\t', kKeyTab, false, false, false)), kKeyNotHandled) << "Tab moves on";
}

} // namespace natif_edit_test
