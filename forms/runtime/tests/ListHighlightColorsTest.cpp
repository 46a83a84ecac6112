// The colours an object takes in a highlighted row of a list that shows its
// highlight through its objects (highlight style 1): the look's highlight
// colour behind an object overlapping the row band, the highlighted text's
// colour on it while the highlight is the active one; nothing for objects
// outside the band, nor while no such row is drawn.
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace formtest;

namespace {

// A context drawing a highlighted row of the band 20 to 40, as a list in
// highlight style 1 answers while it draws one.
class HighlightedRowContext final : public VFormContext {
public:
    HighlightedRowContext() : VFormContext(int16_t(1)) {}
    bool DrawsHighlightedRow(int16_t* header, int16_t* detail, bool* active) const override
    {
        if (!drawing)
            return false;
        *header = 20;
        *detail = 40;
        *active = activeHighlight;
        return true;
    }
    bool drawing = true;
    bool activeHighlight = true;
};

constexpr int32_t kUnset = 0x123456;

} // namespace

TEST(ListHighlightColors, ObjectsOverlappingTheRowBandTakeTheLooksHighlight)
{
    FormBuilder form(1);
    form.Add(1, FormObjectKind::kStaticText, Rect{4, 10, 18, 90}, "Header");
    form.Add(1, FormObjectKind::kStaticText, Rect{10, 10, 20, 90}, "Above");    // ends on the header line
    FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{2, 2, 38, 100}, "Into"), 1, 1, 1, 0, ~0ull);
    form.Add(1, FormObjectKind::kField, Rect{22, 10, 38, 60}, "Field");
    form.Add(1, FormObjectKind::kStaticText, Rect{39, 10, 41, 90}, "Across");  // over the detail line
    form.Add(1, FormObjectKind::kStaticText, Rect{40, 10, 50, 90}, "Below");   // starts on the detail line
    HighlightedRowContext context;
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 101));
    const auto colours = [&context](const std::string& name, int32_t* fore, int32_t* back, int32_t* text) {
        for (FormObject* o = context.CurrentChain(); o != nullptr; o = o->next)
            if (NameOf(o) == name)
                return context.ObjectOf(o)->GetHighlightColors(fore, back, text);
        ADD_FAILURE() << "no object " << name;
        return false;
    };
    struct Case {
        const char* object;
        bool applies;
    } const cases[] = {
        {"Header", false}, {"Above", false}, {"Into", true}, {"Field", true}, {"Across", true}, {"Below", false},
    };
    for (const bool active : {true, false}) {
        context.activeHighlight = active;
        int32_t highlight = kUnset;
        for (const Case& c : cases) {
            int32_t fore = kUnset;
            int32_t back = kUnset;
            int32_t text = kUnset;
            EXPECT_EQ(colours(c.object, &fore, &back, &text), c.applies) << c.object << " active " << active;
            if (!c.applies) {
                EXPECT_EQ(fore, kUnset) << c.object;
                EXPECT_EQ(back, kUnset) << c.object;
                EXPECT_EQ(text, kUnset) << c.object;
                continue;
            }
            // One highlight colour for the row, fore and back alike.
            EXPECT_EQ(fore, back) << c.object;
            if (highlight == kUnset)
                highlight = back;
            EXPECT_EQ(back, highlight) << c.object;
            // The active highlight gives its text colour, which shows on it;
            // the inactive one leaves the object's own.
            if (active) {
                EXPECT_NE(text, kUnset) << c.object;
                EXPECT_NE(text, back) << c.object;
            } else {
                EXPECT_EQ(text, kUnset) << c.object;
            }
            // The text colour may be left out.
            EXPECT_TRUE(colours(c.object, &fore, &back, nullptr)) << c.object;
        }
    }
    // While no highlighted row is drawn, nothing applies.
    context.drawing = false;
    int32_t fore = kUnset;
    int32_t back = kUnset;
    int32_t text = kUnset;
    EXPECT_FALSE(colours("Field", &fore, &back, &text));
    EXPECT_EQ(back, kUnset);
    EXPECT_EQ(text, kUnset);
}
