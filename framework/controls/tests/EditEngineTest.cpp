// The shared edit engine: text drawn and measured anywhere as an edit box
// lays it out (alignment, vertical placement, the ellipsis, the reading
// order), against a golden image in tests/data (edit-engine-rows.png), and
// the text style it takes from a painter.
#include "framework/controls/EditEngine.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VText.h"

#include "platform/native/NativeDisplayMetrics.h"

#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace editenginetest {

// Anti-aliased glyph edges may move between font versions.
constexpr ImageTolerance kEngineTolerance = kDrawingTolerance;

// Text and Units convert in opposite directions with the text edit's own helpers, so the tests can
// write and compare strings as UTF-16 literals.
VText Text(const std::u16string& units)
{
    VText text;
    TextEditStringFromUnits(units, text);
    return text;
}

std::u16string Units(const VString& text)
{
    return TextEditUnitsOf(text);
}

class EditEngineTest : public testing::Test {
protected:
    // The engine is shared state, so each test gets a fresh one and leaves none behind, even if it
    // disposed of the engine itself.
    void SetUp() override { CreateSharedEditEngine(); }
    void TearDown() override { DisposeSharedEditEngine(); }

    // The measured widths and the golden image both depend on this face, so changing it calls for
    // a new image.
    void UseFont(VPainter& painter, double size, uint8_t style)
    {
        VText face;
        face.FromCString("DejaVu Sans", 0);
        painter.SetFontName(face);
        painter.SetFontSize(size, /*absolute=*/true);
        painter.SetFontStyle(style);
    }
    // The width and height the engine measures for the text in a box.
    std::pair<int32_t, int32_t> Measure(VPainter& painter, const std::u16string& units, int32_t width, bool ellipsis)
    {
        // The request holds only pointers to the text and the two results, so these locals have to
        // live until the call returns.
        const VText text = Text(units);
        // The call returns 0 with or without an engine, so its result can't show that anything was
        // measured. A -1 left in either value does.
        int32_t w = -1, h = -1;
        EditEngineMeasureRequest request;
        request.painter = &painter;
        request.text = &text;
        request.rect = VRect(0, 0, width, 20);
        request.ellipsis = ellipsis;
        request.sizeAsPixels = true;
        request.width = &w;
        request.height = &h;
        EXPECT_EQ(MeasureMacTextWithEditEngine(request), 0);
        return {w, h};
    }
};

TEST_F(EditEngineTest, NothingIsDrawnOrMeasuredWithoutTheEngine)
{
    DisposeSharedEditEngine();
    ASSERT_EQ(SharedEditEngine(), nullptr);
    VOffscreenPainter painter(40, 20, 32);
    const VText text = Text(u"abc");
    EditEngineTextRequest draw;
    draw.painter = &painter;
    draw.text = &text;
    draw.rect = VRect(0, 0, 40, 20);
    // Without an engine the answer is the same 0 that a successful drawing gives, so callers can't
    // tell the two apart by it.
    EXPECT_EQ(DrawTextWithEditEngine(draw), 0);
    // -7 is no possible measurement, so finding it afterwards proves that nothing was written.
    int32_t width = -7, height = -7;
    EditEngineMeasureRequest measure;
    measure.text = &text;
    measure.width = &width;
    measure.height = &height;
    EXPECT_EQ(MeasureMacTextWithEditEngine(measure), 0);
    EXPECT_EQ(width, -7) << "the out-pointers stay untouched";
    // Six characters could hardly fit in 3 pixels, yet the text comes back uncut because the
    // cutting also needs the engine.
    VText cut = Text(u"abcdef");
    TruncateWithEllipsis(cut, 3);
    EXPECT_EQ(Units(cut), u"abcdef");
    CreateSharedEditEngine();
    CreateSharedEditEngine();   // a second call keeps the first engine
    EXPECT_NE(SharedEditEngine(), nullptr);
}

// Only a text wider than its box is cut; the cut text fits with its "...";
// an empty text cut is "..." alone.
TEST_F(EditEngineTest, TheEllipsisCutsOnlyATextWiderThanItsBox)
{
    VOffscreenPainter painter(10, 10, 32);
    UseFont(painter, 13, 0);
    const std::u16string sentence = u"The quick brown fox jumps over the lazy dog";
    // A box 2000 wide leaves the sentence uncut, which gives its natural width and line height as
    // the yardstick for the narrow measurements below.
    const auto [whole, lineHeight] = Measure(painter, sentence, 2000, true);
    ASSERT_GT(whole, 100);
    EXPECT_GT(lineHeight, 10);
    // The engine keeps the characters of its latest layout, so they must be read before the next
    // Measure replaces them.
    EXPECT_EQ(SharedEditEngine()->GetCharacters(), sentence) << "a text that fits is whole";
    const auto [cutWidth, cutHeight] = Measure(painter, sentence, 120, true);
    EXPECT_LE(cutWidth, 120);
    EXPECT_EQ(cutHeight, lineHeight);
    const std::u16string shown = SharedEditEngine()->GetCharacters();
    // Four units mean the three dots and at least one character of the sentence. The assertion
    // also guards the subtractions below, since size() - 3 would wrap around for a shorter string.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    // All but the dots must match the start of the sentence: if "The qu..." were shown, its first
    // six units would be compared.
    EXPECT_EQ(sentence.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << "a beginning of the text";
    EXPECT_EQ(Measure(painter, sentence, 120, false).first, whole) << "without the flag the text stays whole";
    VText empty = Text(u"");
    TruncateWithEllipsis(empty, 40);
    EXPECT_EQ(Units(empty), u"...");
}

TEST_F(EditEngineTest, TheStyleComesFromThePainter)
{
    VOffscreenPainter painter(10, 10, 32);
    UseFont(painter, 12, kFontStyleBold | kFontStyleItalic);
    painter.SetTextColor(0x00336699);
    struct Case {
        const char* name;
        int32_t boxHeight;
        bool singleLine;
        bool sizeAsPixels;
        int32_t size;
        bool multiLine;
    };
    // A point is 1/72 inch, so 12 points at 96 dpi are 16 pixels and at 120 dpi 20; adding 0.5
    // rounds to the nearest. The display's own dpi is used, so the case holds on displays of other
    // resolutions.
    const int32_t dpi = NativeGetDisplayMetrics().logPixelsY;
    // Two things turn multi-line off: the singleLine argument, and a box too low for a second
    // line, as with 12-pixel text in a height of 10.
    const Case cases[] = {
        {"points turned into pixels", 200, false, false, int32_t(dpi * 12 / 72.0 + 0.5), true},
        {"pixels as they are", 200, false, true, 12, true},
        {"one line asked", 200, true, true, 12, false},
        {"a box one line high", 10, false, true, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineTextStyle style;
        GetEngineTextStyle(&painter, c.boxHeight, &style, c.singleLine, c.sizeAsPixels);
        EXPECT_EQ(style.size, c.size);
        EXPECT_TRUE(style.bold);
        EXPECT_TRUE(style.italic);
        EXPECT_FALSE(style.underline);
        EXPECT_EQ(style.multiLine, c.multiLine);
        uint8_t r = 0, g = 0, b = 0;
        painter.GetTextColorParts(&r, &g, &b);
        // The style keeps red in the lowest byte: parts 0x33, 0x66 and 0x99 pack to 0x996633.
        // Reading the parts back from the painter keeps the check free of the byte order
        // SetTextColor takes.
        EXPECT_EQ(style.colour, uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
    }
}

// Rows of text drawn by the engine over a coloured background (the engine
// is transparent): the three alignments and an unknown one (left), the
// vertical placements, the centring flag, a cut text, and Hebrew and Arabic
// with Latin and digits read right to left.
TEST_F(EditEngineTest, RowsDrawAtTheirAlignmentsAndPlaces)
{
    constexpr int32_t kWidth = 220;
    constexpr int32_t kRow = 24;
    struct Row {
        std::u16string text;
        int16_t horizontal;
        int16_t vertical;
        bool centred;
        bool ellipsis;
        bool rightToLeft;
    };
    // Each entry is one 24-pixel strip, from the top down in this order, and the eight of them
    // make an image 192 high. Adding, moving or rewording a row therefore needs a new golden
    // image. The Hebrew and Arabic are stored in reading order; laying them out from the right is
    // the engine's work.
    const Row rows[] = {
        {u"Left", 0, 0, false, false, false},
        {u"Centre", 1, 1, false, false, false},
        {u"Right", 2, 2, false, false, false},
        {u"Unknown: left", 7, 1, false, false, false},
        {u"Centred by flag", 1, 0, true, false, false},
        {u"A row far too long for its box is cut", 0, 1, false, true, false},
        {u"\u05E9\u05DC\u05D5\u05DD abc 2024", 0, 1, false, false, true},
        {u"\u0645\u0631\u062D\u0628\u0627 12 ok", 2, 1, false, false, true},
    };
    VOffscreenPainter painter(kWidth, kRow * int32_t(std::size(rows)), 32);
    ASSERT_TRUE(painter.HasBitmap());
    painter.SetFillRGB(0xFF, 0xF4, 0xC8);
    painter.SetFillPattern(kPatternSolid);
    painter.FillRectXYWH(0, 0, kWidth, kRow * int32_t(std::size(rows)));
    UseFont(painter, 14, 0);
    painter.SetTextColor(0x00202080);
    int32_t top = 0;
    for (const Row& row : rows) {
        // The request points to the text and the dialect, so both are locals of the loop body and
        // outlive the draw call.
        const VText text = Text(row.text);
        EditEngineDialect dialect;
        dialect.rightToLeft = row.rightToLeft;
        EditEngineTextRequest request;
        request.painter = &painter;
        request.text = &text;
        request.horizontal = row.horizontal;
        request.vertical = row.vertical;
        request.centred = row.centred;
        request.ellipsis = row.ellipsis;
        request.dialect = &dialect;
        request.sizeAsPixels = true;
        // Four pixels stay free at each side, so the text box runs from x = 4 to 216; the fourth
        // row, for example, starts at y = 72.
        request.rect = VRect(4, top, kWidth - 8, kRow);
        EXPECT_EQ(DrawTextWithEditEngine(request), 0);
        top += kRow;
    }
    const std::string name = "edit-engine-rows";
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    // With no golden image the rendering is written out for inspection, and FAIL leaves the test,
    // so the comparison below never runs against an empty picture.
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(painter.GetBitmap(), expected, kEngineTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    // The check has two stages: channelDelta sets how far a colour channel may be off before its
    // pixel counts as different, and Within then judges the outcome as a whole.
    const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kEngineTolerance.channelDelta);
    if (!comparison.Within(kEngineTolerance)) {
        const std::string written =
            WriteMismatch(painter.GetBitmap(), expected, kEngineTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
    }
}

} // namespace editenginetest
