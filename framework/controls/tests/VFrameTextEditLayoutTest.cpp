// The edit frame's caret, selection and hit testing over the text layout:
// Left and Right in visual order across a direction boundary, Shift-arrows
// selecting logical ranges, clicks landing on the cluster edge under them;
// the stored text stays in logical order. Tables over the fixed metrics of
// the model (every cluster kTextEditCharWidth wide), then over real fonts
// (Arabic and Hebrew with Latin, Thai marks, CJK from a fallback font),
// where the frame must agree with the layout it stands on.
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"

#include "platform/native/NativeFont.h"
#include "platform/native/NativeTextLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
