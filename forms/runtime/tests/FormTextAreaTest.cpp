// A text area's frame: its style from the object's facts, its alignment,
// its font, size, style, colours and rectangle from the description, and
// no frame for a value that is not a field's text.
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/runtime/FormTextArea.h"
#include "forms/runtime/VFormContext.h"

#include "framework/controls/VFrameTextEdit.h"

#include "platform/native/NativeRichText.h"
#include "platform/toolbox/TbTextEdit.h"

#include "structure/FormObjects.h"

#include <gtest/gtest.h>

namespace formtextarea {

// Compares the whole style word, so a bit that appears unasked fails a case as surely as a missing
// one. The base 0x30010 is in each expected value, and 0x40000 joins it only when the object is
// not hidden.
TEST(FormTextAreaTest, TheFrameStyleFollowsTheObjectsFacts)
{
    struct Case {
        const char* name;
        TextAreaFacts facts;
        uint32_t style;
    };
    // The facts are filled by position: scrollable, transparent, font number, vertical bar,
    // hidden. Swapping two of the bools would still compile and test the wrong fact. The bits do
    // not overlap, so the last row adds up to 0x312D7.
    const Case cases[] = {
        {"plain, shown", {false, false, 0, false, false}, 0x30010 | 0x40000},
        {"hidden", {false, false, 0, false, true}, 0x30010},
        {"scrollable", {true, false, 0, false, false}, 0x30010 | 0x1000 | 0x40000},
        {"transparent", {false, true, 0, false, false}, 0x30010 | 0x40 | 0x40000},
        {"password font", {false, false, kTbPasswordFont, false, false}, 0x30010 | 0x200 | 0x40000},
        {"another font", {false, false, 3, false, false}, 0x30010 | 0x40000},
        {"vertical bar", {false, false, 0, true, false}, 0x30010 | 0x87 | 0x40000},
        {"all, hidden", {true, true, kTbPasswordFont, true, true}, 0x30010 | 0x1000 | 0x40 | 0x200 | 0x87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextAreaFrameStyle(c.facts), c.style);
    }
}

TEST(FormTextAreaTest, StoredAlignmentsMapToTheFramesAndOthersToNone)
{
    // Each pair is the stored value, then the frame's. The stored values are no plain range: 10
    // lies between 9 and 11 yet gives 0, so subtracting 7 would not do.
    const int16_t cases[][2] = {{8, 1}, {9, 2}, {11, 3}, {0, 0}, {1, 0}, {10, 0}, {-1, 0}, {12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(TextAreaAlignment(c[0]), c[1]);
    }
}

TEST(FormTextAreaTest, TheFrameTakesTheDescriptionsLookAndRectangle)
{
    struct Case {
        const char* name;
        uint8_t style;
        int16_t alignment;
        bool hidden;
        NativeRichAlign align;
    };
    // The style is a set of bits: 0x01 bold, 0x02 italic, 0x04 underline, 0x08 strikeout, so 0x06
    // asks for two at once.
    const Case cases[] = {
        {"bold, right", 0x01, 9, false, NativeRichAlign::kRight},
        {"italic underlined, centred", 0x06, 11, false, NativeRichAlign::kCentre},
        {"struck out, left, hidden", 0x08, 8, true, NativeRichAlign::kLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        formtest::FormBuilder form(1);
        // Rect runs top, left, bottom, right: 220 - 20 gives the width 200 and 70 - 10 the height
        // 60 expected below.
        FormObject* o = form.Add(1, FormObjectKind::kField, Rect{10, 20, 70, 220}, "notes");
        formtest::FormBuilder::Set16(o, kFieldObjectNumber, 2);
        // These replace what Add left in the record, and must be set before the frame is built
        // from it.
        o->fontSize = 14;
        o->style = c.style;
        o->foreColor = 0x112233;
        o->backColor = 0xAABBCC;
        if (c.hidden)
            o->flags |= kFormObjectHiddenFlag;
        VFormContext context(1);
        // Release empties the builder, so its destructor no longer disposes of the record, and o
        // is still used after this.
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
        VFormTextEdit area(&context, o, 1);
        area.SetAlignment(c.alignment);
        // The text is handed in directly, so no field value is needed. The carriage return counts
        // as one character: 10 + 1 + 14 = 25.
        VFrameTextEdit* frame = area.BuildTextFrame("Some notes\rover two lines");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetWidth(), 200);
        EXPECT_EQ(frame->GetHeight(), 60);
        EXPECT_EQ(frame->IsEditorVisible(), !c.hidden);
        EXPECT_EQ((frame->GetCreationFlags() & kTextAreaStyleVisible) != 0, !c.hidden);
        int32_t size = 0;
        frame->GetFontSize(&size, kTextEditScopeAll);
        EXPECT_EQ(size, 14);
        // Starts at -1 so that a getter that writes nothing reads as bold and fails the cases
        // without it.
        int16_t state = -1;
        frame->GetBold(&state, kTextEditScopeAll);
        EXPECT_EQ(state != 0, (c.style & 0x01) != 0);
        frame->GetItalic(&state, kTextEditScopeAll);
        EXPECT_EQ(state != 0, (c.style & 0x02) != 0);
        frame->GetUnderline(&state, kTextEditScopeAll);
        EXPECT_EQ(state != 0, (c.style & 0x04) != 0);
        frame->GetStrikeout(&state, kTextEditScopeAll);
        EXPECT_EQ(state != 0, (c.style & 0x08) != 0);
        EXPECT_EQ(frame->GetAlignment(), c.align);
        // The frame's colour has its bytes in the reverse order of the description's: 0xAABBCC
        // becomes 0xCCBBAA.
        EXPECT_EQ(frame->GetBackColour(), 0xCCBBAAu);
        EXPECT_EQ(frame->GetTextLength(), 25);
        EXPECT_FALSE(frame->IsModifiedMark()) << "the look is no change";
    }
}

// A value that is no field's text gives no frame: the object takes no
// keystroke and draws as any field.
TEST(FormTextAreaTest, AnObjectWithoutATextValueHasNoFrame)
{
    formtest::FormBuilder form(1);
    FormObject* field = form.Add(1, FormObjectKind::kField, Rect{0, 0, 20, 100}, "noRecord");
    formtest::FormBuilder::Set16(field, kFieldObjectNumber, 2);
    FormObject* variable = form.AddActive(1, Rect{30, 0, 50, 100}, "vText", 0);
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    for (FormObject* o : {field, variable}) {
        VFormTextEdit area(&context, o, 1);
        // Unlike BuildTextFrame above, this is given no text, so the area has to find out for
        // itself that the object has no value to edit.
        area.CreateNativeParts();
        EXPECT_EQ(area.EditMode(), kTextAreaNoFrame);
        EXPECT_EQ(area.TextFrame(), nullptr);
        EXPECT_FALSE(area.HandleKeyDown('a', 0));
        EXPECT_FALSE(area.HandleMouseDown(Point{5, 5}, false, false));
    }
}

} // namespace formtextarea
