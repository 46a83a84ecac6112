// The text layout: BiDi visual order, caret steps, hit tests and selection
// spans as tables over a fixed-width layout (positions known exactly); then
// the same machinery over real fonts: Arabic joined right to left, Hebrew
// with digits, Thai marks in one cluster, characters the font lacks drawn
// from the fallback fonts fontconfig gives, Latin measured as the font
// measures it; and the line-break opportunities of Thai and CJK text.
#include "platform/native/NativeTextLayout.h"

#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeFontInternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint16_t* Units(const std::u16string& text)
{
    return reinterpret_cast<const uint16_t*>(text.data());
}

struct FontDeleter {
    void operator()(NativeFont* font) const { NativeFontDelete(font); }
};
using FontPtr = std::unique_ptr<NativeFont, FontDeleter>;

FontPtr MakeFont(const char* face, int32_t height)
{
    NativeFontDescription description;
    std::strncpy(description.faceName, face, kNativeFontFaceNameMax);
    description.height = height;
    return FontPtr(NativeFontCreate(description));
}

std::vector<int32_t> VisualStarts(const NativeTextLayout& layout)
{
    std::vector<int32_t> starts;
    for (const NativeLayoutCluster& cluster : layout.Clusters())
        starts.push_back(cluster.start);
    return starts;
}

constexpr int32_t kAdvance = 10;

// --- visual order ---

struct OrderCase {
    const char* name;
    std::u16string text;
    uint32_t flags;
    std::vector<int32_t> visual;   // cluster starts, left to right
};

TEST(NativeTextLayout, PutsTextInVisualOrder)
{
    const OrderCase cases[] = {
        {"latin", u"abc", 0, {0, 1, 2}},
        {"latin then hebrew", u"ab \u05D0\u05D1", 0, {0, 1, 2, 4, 3}},
        {"hebrew then latin", u"\u05D0\u05D1 cd", 0, {1, 0, 2, 3, 4}},
        {"hebrew with digits", u"\u05E9\u05DC 12", 0, {3, 4, 2, 1, 0}},
        {"latin in a right-to-left paragraph", u"ab \u05D0", kNativeLayoutRtl, {3, 2, 0, 1}},
        {"arabic word inside latin", u"x \u0628\u062A\u062B y", 0, {0, 1, 4, 3, 2, 5, 6}},
        {"mark stays with its base", u"\u05D0\u05B8\u05D1", 0, {2, 0}},
        {"surrogate pair is one cluster", u"a\U0001F600b", 0, {0, 1, 3}},
    };
    for (const OrderCase& c : cases) {
        NativeTextLayout layout;
        ASSERT_TRUE(layout.BuildFixed(Units(c.text), int32_t(c.text.size()), kAdvance, c.flags)) << c.name;
        EXPECT_EQ(VisualStarts(layout), c.visual) << c.name;
        EXPECT_EQ(layout.Width(), int64_t(c.visual.size()) * kAdvance) << c.name;
    }
}

// --- caret steps, hit tests, selection ---

// "ab אב cd": a b and the first space left to right, the Hebrew pair right
// to left between the spaces, then c d: visually a b _ ב א _ c d.
const std::u16string kMixed = u"ab \u05D0\u05D1 cd";

TEST(NativeTextLayout, CaretStepsFollowTheVisualOrder)
{
    NativeTextLayout layout;
    ASSERT_TRUE(layout.BuildFixed(Units(kMixed), int32_t(kMixed.size()), kAdvance));
    ASSERT_EQ(VisualStarts(layout), (std::vector<int32_t>{0, 1, 2, 4, 3, 5, 6, 7}));

    // Right from the start: into the Hebrew run at its visual left (its
    // logical end, 5), through it right to left, out at its start (3)...
    struct Step {
        int32_t index;
        int32_t x;
    };
    const Step right[] = {{1, 10}, {2, 20}, {3, 30}, {5, 30}, {4, 40}, {3, 50}, {5, 50}, {6, 60}, {7, 70},
        {8, 80}, {8, 80}};
    NativeLayoutCaret caret = layout.CaretAt(0);
    EXPECT_EQ(caret.x, 0);
    for (const Step& step : right) {
        caret = layout.MoveVisually(caret, +1);
        EXPECT_EQ(caret.index, step.index) << "right to x " << step.x;
        EXPECT_EQ(caret.x, step.x) << "right to index " << step.index;
    }
    const Step left[] = {{7, 70}, {6, 60}, {5, 50}, {3, 50}, {4, 40}, {5, 30}, {3, 30}, {2, 20}, {1, 10},
        {0, 0}, {0, 0}};
    for (const Step& step : left) {
        caret = layout.MoveVisually(caret, -1);
        EXPECT_EQ(caret.index, step.index) << "left to x " << step.x;
        EXPECT_EQ(caret.x, step.x) << "left to index " << step.index;
    }
}

TEST(NativeTextLayout, HitTestsLandOnTheNearerEdge)
{
    NativeTextLayout layout;
    ASSERT_TRUE(layout.BuildFixed(Units(kMixed), int32_t(kMixed.size()), kAdvance));
    struct Hit {
        int32_t x;
        int32_t index;
        int32_t caretX;
    };
    const Hit hits[] = {
        {-5, 0, 0},    // before the line
        {14, 1, 10},   // left half of b
        {16, 2, 20},   // right half of b
        {33, 5, 30},   // left half of ב: its logical end
        {37, 4, 40},   // right half of ב: its start
        {44, 4, 40},   // left half of א: its end
        {47, 3, 50},   // right half of א: its start, the run's logical start
        {200, 8, 80},  // after the line
    };
    for (const Hit& hit : hits) {
        const NativeLayoutCaret caret = layout.HitTest(hit.x);
        EXPECT_EQ(caret.index, hit.index) << "x " << hit.x;
        EXPECT_EQ(caret.x, hit.caretX) << "x " << hit.x;
    }
    // The leading edge of each index, and the spans of a selection that
    // crosses the direction boundary: a b _ selected logically from 1 to 4
    // shows as b _ and then א alone.
    EXPECT_EQ(layout.CaretAt(3).x, 50);
    EXPECT_EQ(layout.CaretAt(4).x, 40);
    EXPECT_EQ(layout.CaretAt(8).x, 80);
    const std::vector<NativeLayoutSpan> spans = layout.SelectionSpans(1, 4);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].left, 10);
    EXPECT_EQ(spans[0].right, 30);
    EXPECT_EQ(spans[1].left, 40);
    EXPECT_EQ(spans[1].right, 50);
}

// --- real fonts ---

TEST(NativeTextLayout, JoinsArabicRightToLeft)
{
    FontPtr font = MakeFont("DejaVu Sans", -20);
    ASSERT_NE(font, nullptr);
    const std::u16string isolated = u"\u0628";
    const std::u16string word = u"\u0628\u0628\u0628";
    NativeTextLayout alone;
    NativeTextLayout joined;
    ASSERT_TRUE(alone.Build(font.get(), Units(isolated), 1));
    ASSERT_TRUE(joined.Build(font.get(), Units(word), 3));
    ASSERT_EQ(VisualStarts(joined), (std::vector<int32_t>{2, 1, 0}));
    const uint32_t isolatedGlyph = alone.Glyphs()[0].glyph;
    std::vector<uint32_t> forms;
    for (const NativeLayoutCluster& cluster : joined.Clusters()) {
        EXPECT_EQ(cluster.level & 1, 1);
        ASSERT_EQ(cluster.glyphCount, 1);
        forms.push_back(joined.Glyphs()[size_t(cluster.firstGlyph)].glyph);
    }
    // Final, medial and initial forms, left to right: none is the isolated
    // form, and all three differ.
    for (uint32_t form : forms)
        EXPECT_NE(form, isolatedGlyph);
    EXPECT_NE(forms[0], forms[1]);
    EXPECT_NE(forms[1], forms[2]);
    EXPECT_NE(forms[0], forms[2]);
    EXPECT_FALSE(joined.UsesFallback());
}

TEST(NativeTextLayout, KeepsThaiMarksWithTheirBase)
{
    FontPtr font = MakeFont("DejaVu Sans", -20);
    ASSERT_NE(font, nullptr);
    // ko kai with sara i and mai ek: one cluster of three units, in the
    // Thai font fontconfig gives (DejaVu Sans has no Thai).
    const std::u16string text = u"\u0E01\u0E34\u0E48\u0E01";
    NativeTextLayout layout;
    ASSERT_TRUE(layout.Build(font.get(), Units(text), int32_t(text.size())));
    ASSERT_EQ(layout.Clusters().size(), 2u);
    EXPECT_EQ(layout.Clusters()[0].count, 3);
    EXPECT_GE(layout.Clusters()[0].glyphCount, 3);
    EXPECT_TRUE(layout.UsesFallback());
    EXPECT_STREQ(NativeFontFamilyName(layout.Glyphs()[0].font), "Garuda");
    const std::vector<int32_t>& advances = layout.UnitAdvances();
    EXPECT_GT(advances[0], 0);
    EXPECT_EQ(advances[1], 0);
    EXPECT_EQ(advances[2], 0);
    EXPECT_FALSE(layout.IsCaretStop(1));
    EXPECT_FALSE(layout.IsCaretStop(2));
    EXPECT_TRUE(layout.IsCaretStop(3));
    // The marks are drawn over the base, not after it.
    for (int32_t g = 1; g < layout.Clusters()[0].glyphCount; ++g)
        EXPECT_LT(layout.Glyphs()[size_t(g)].x64, layout.Clusters()[0].width * 64);
}

TEST(NativeTextLayout, DrawsWhatTheFontLacksFromAFallback)
{
    FontPtr font = MakeFont("Liberation Sans", -16);
    ASSERT_NE(font, nullptr);
    ASSERT_FALSE(NativeFontHasGlyph(font.get(), 0x6F22));
    struct FallbackCase {
        uint32_t codePoint;
        const char* family;
    };
    const FallbackCase cases[] = {
        {0x6F22, "WenQuanYi Micro Hei"},   // 漢
        {0x304B, "WenQuanYi Micro Hei"},   // か
        {0x0E01, "Garuda"},                // Thai ko kai
        {0x0628, "DejaVu Sans"},           // Arabic beh
    };
    for (const FallbackCase& c : cases) {
        NativeFontRef fallback = NativeFontFallback(font.get(), c.codePoint);
        ASSERT_NE(fallback, nullptr) << std::hex << c.codePoint;
        EXPECT_STREQ(NativeFontFamilyName(fallback), c.family) << std::hex << c.codePoint;
        EXPECT_TRUE(NativeFontHasGlyph(fallback, c.codePoint));
        EXPECT_EQ(NativeFontPixelSize(fallback), NativeFontPixelSize(font.get()));
    }
    // A character no installed font has keeps the font's missing glyph.
    EXPECT_EQ(NativeFontFallback(font.get(), 0x10FFFD), nullptr);

    const std::u16string text = u"A\u6F22\u5B57B";
    NativeTextLayout layout;
    ASSERT_TRUE(layout.Build(font.get(), Units(text), int32_t(text.size())));
    ASSERT_EQ(layout.Clusters().size(), 4u);
    EXPECT_TRUE(layout.UsesFallback());
    EXPECT_EQ(layout.Glyphs()[0].font, font.get());
    EXPECT_STREQ(NativeFontFamilyName(layout.Glyphs()[1].font), "WenQuanYi Micro Hei");
    EXPECT_NE(layout.Glyphs()[1].glyph, 0u);
    // The Latin letters keep the font's own widths.
    int32_t widthA = 0;
    ASSERT_TRUE(NativeFontUnitWidths(font.get(), Units(text), 1, &widthA));
    EXPECT_EQ(layout.UnitAdvances()[0], widthA);
    EXPECT_EQ(NativeFontTextWidth(font.get(), Units(text), int32_t(text.size())), layout.Width());
}

TEST(NativeTextLayout, MeasuresLatinAsTheFontDoes)
{
    const char* faces[] = {"Arial", "Times New Roman", "Courier New", "MS Sans Serif"};
    const std::u16string texts[] = {u"Hello, World", u"AVATAR fi fl Tj", u"\u00C9t\u00E9 \u00E0 Z\u00FCrich",
        u"\u0391\u03B2\u03B3 \u0416\u0437"};
    for (const char* face : faces) {
        FontPtr font = MakeFont(face, -15);
        ASSERT_NE(font, nullptr) << face;
        for (const std::u16string& text : texts) {
            const int32_t count = int32_t(text.size());
            EXPECT_TRUE(NativeTextIsSimple(font.get(), Units(text), count)) << face;
            std::vector<int32_t> widths(text.size());
            ASSERT_TRUE(NativeFontUnitWidths(font.get(), Units(text), count, widths.data()));
            NativeTextLayout layout;
            ASSERT_TRUE(layout.Build(font.get(), Units(text), count));
            EXPECT_EQ(layout.UnitAdvances(), widths) << face;
        }
    }
}

TEST(NativeTextLayout, OrdersHebrewWithDigitsOverAFont)
{
    FontPtr font = MakeFont("DejaVu Sans", -16);
    ASSERT_NE(font, nullptr);
    // "shalom 123": the digits keep their order inside the right-to-left run.
    const std::u16string text = u"\u05E9\u05DC\u05D5\u05DD 123";
    NativeTextLayout layout;
    ASSERT_TRUE(layout.Build(font.get(), Units(text), int32_t(text.size())));
    EXPECT_EQ(VisualStarts(layout), (std::vector<int32_t>{5, 6, 7, 4, 3, 2, 1, 0}));
    int32_t x = 0;
    for (const NativeLayoutCluster& cluster : layout.Clusters()) {
        EXPECT_EQ(cluster.left, x);
        x += cluster.width;
    }
    EXPECT_EQ(int64_t(x), layout.Width());
}

// --- line breaks ---

TEST(NativeTextLayout, FindsLineBreaksInThaiAndCjk)
{
    struct BreakCase {
        const char* name;
        std::u16string text;
        std::vector<int32_t> breaks;
    };
    const BreakCase cases[] = {
        {"latin words", u"hello world", {6, 11}},
        {"no break inside a hyphenated word", u"well-known", {10}},
        // "sawasdi khrap": two words, no space between.
        {"thai words", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A", {6, 10}},
        {"ideographs", u"\u6F22\u5B57\u6587\u5316", {1, 2, 3, 4}},
        {"no break before a closing mark", u"\u6F22\u5B57\u3002\u6587", {1, 3, 4}},
        {"latin then ideographs", u"abc\u6F22\u5B57", {3, 4, 5}},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(NativeTextLineBreaks(Units(c.text), int32_t(c.text.size())), c.breaks) << c.name;
}

TEST(NativeTextLayout, DrawTextWrapsThaiAndCjkAtLegalPoints)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(200, 200);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    FontPtr font = MakeFont("DejaVu Sans", -16);
    ASSERT_NE(font, nullptr);
    NativeFontRef old = NativeDCSelectFont(dc, font.get());
    struct WrapCase {
        const char* name;
        std::u16string text;
        int32_t firstWord;   // units of the first line
    };
    const WrapCase cases[] = {
        {"thai", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A", 6},
        {"ideographs", u"\u6F22\u5B57\u6587\u5316", 1},
    };
    for (const WrapCase& c : cases) {
        const int32_t count = int32_t(c.text.size());
        int32_t firstWidth = 0, fullWidth = 0;
        std::vector<int32_t> extents(static_cast<size_t>(count), 0);
        ASSERT_TRUE(NativeDCGetTextExtentEx(dc, Units(c.text), count, 0, nullptr, extents.data(), &fullWidth,
            nullptr));
        firstWidth = extents[size_t(c.firstWord - 1)];
        // A box as wide as the first word: the text takes more lines, and
        // a box as wide as the text takes one.
        NativeTextMetrics metrics;
        NativeDCGetTextMetrics(dc, &metrics);
        NativeRegionRect narrow{0, 0, firstWidth, 0};
        const int32_t narrowHeight = NativeDCDrawText(dc, Units(c.text), count, &narrow,
            kNativeDtWordBreak | kNativeDtCalcRect | kNativeDtNoPrefix);
        EXPECT_GT(narrowHeight, metrics.height) << c.name;
        NativeRegionRect wide{0, 0, fullWidth, 0};
        EXPECT_EQ(NativeDCDrawText(dc, Units(c.text), count, &wide,
                      kNativeDtWordBreak | kNativeDtCalcRect | kNativeDtNoPrefix),
            metrics.height)
            << c.name;
    }
    NativeDCSelectFont(dc, old);
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

} // namespace
