// Fonts and text on the native device contexts: face-name mapping to the
// installed DejaVu and Liberation families, metrics by the TrueType rules,
// widths that add up to extents, the DC's font and resolution, and text
// output measured by where its ink lands (inside the expected box, nothing
// outside, the clip and the alignment flags obeyed, turned text lying on
// its side), and DrawText's line layout as tables of cases.
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativePrintSurface.h"
#include "platform/native/NativeRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr NativeColor kWhite = 0xFFFFFF;
constexpr NativeColor kBlack = 0x000000;
// The low byte is red, so full red and green without blue is 0x00FFFF.
constexpr NativeColor kYellow = 0x00FFFF;

// Widens each byte to one UTF-16 unit, which is right for ASCII literals only: a multi-byte UTF-8
// character would become several units. The cast through unsigned char keeps bytes above 0x7F from
// being sign-extended.
std::u16string U(const char* text)
{
    std::u16string out;
    for (; *text != 0; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
    return out;
}

// Borrows the string's storage, so the result is good only while the string lives and is not
// changed.
const uint16_t* Units(const std::u16string& text)
{
    return reinterpret_cast<const uint16_t*>(text.data());
}

// A negative height asks for the size without internal leading, a positive one for the whole cell.
// A weight of 0 leaves the choice open, and the metrics then report 400.
NativeFontDescription Describe(const char* face, int32_t height, int32_t weight = 0, bool italic = false)
{
    NativeFontDescription description;
    std::strncpy(description.faceName, face, kNativeFontFaceNameMax);
    description.height = height;
    description.weight = weight;
    description.italic = italic ? 1 : 0;
    return description;
}

// Lets FontPtr free a font on every way out of a test, including the early return of a failed
// ASSERT.
struct FontDeleter {
    void operator()(NativeFont* font) const { NativeFontDelete(font); }
};
using FontPtr = std::unique_ptr<NativeFont, FontDeleter>;

// The smallest rectangle of pixels that differ from the background.
struct Ink {
    // The edges start inside out, so the first pixel found sets all four. Until then the width and
    // height mean nothing, and count has to be looked at first.
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;   // exclusive
    int32_t bottom = INT32_MIN;
    int32_t count = 0;
    bool Empty() const { return count == 0; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// Scans the whole bitmap and takes any colour other than background and ignore as ink. The default
// for ignore, 0x000001, has red 1 but no green or blue, a colour that black text blended evenly
// over white does not give, so by default nothing is left out.
Ink InkOf(NativeBitmapRef bitmap, NativeColor background, NativeColor ignore = kBlack + 1)
{
    Ink ink;
    for (int32_t y = 0; y < NativeBitmapHeight(bitmap); ++y) {
        for (int32_t x = 0; x < NativeBitmapWidth(bitmap); ++x) {
            const NativeColor c = NativePixelToColor(NativeBitmapGetPixel(bitmap, x, y));
            if (c == background || c == ignore)
                continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            // One past the pixel, as right and bottom are exclusive: a single pixel at x = 7 gives
            // left 7, right 8 and width 1.
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    return ink;
}

// Gives each test a white bitmap of 200 by 120 with a DC on it, a 16 pixel Arial selected, a
// transparent background and baseline alignment. Tests that change the alignment, font or clip
// affect only their own DC, since the fixture is built anew for each test.
class NativeTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        fBitmap = NativeBitmapCreate(200, 120);
        ASSERT_NE(fBitmap, nullptr);
        NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
        fDC = NativeDCCreateForBitmap(fBitmap);
        ASSERT_NE(fDC, nullptr);
        fFont.reset(NativeFontCreate(Describe("Arial", -16)));
        ASSERT_NE(fFont, nullptr);
        NativeDCSelectFont(fDC, fFont.get());
        NativeDCSetBackMode(fDC, NativeBackMode::kTransparent);
        NativeDCSetTextAlign(fDC, kNativeTextAlignBaseline);
    }

    // The order matters: the text state is dropped while the DC handle is still valid, and the DC
    // goes before the bitmap it draws on. The font is a member, so it is freed after this has run.
    void TearDown() override
    {
        NativeDCTextForget(fDC);
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
    }

    NativeTextMetrics Metrics() const
    {
        NativeTextMetrics metrics;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and can only
        // stand in a void function.
        EXPECT_TRUE(NativeDCGetTextMetrics(fDC, &metrics));
        return metrics;
    }

    // Measures with the font selected at the time of the call, so a test that changes fonts has to
    // choose whether to call this before or after.
    int32_t WidthOf(const std::u16string& text) const
    {
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_TRUE(NativeDCGetTextExtent(fDC, Units(text), int32_t(text.size()), &width, &height));
        return width;
    }

    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    FontPtr fFont;
};

// --- fonts ---

TEST(NativeFontTest, WindowsAndMacFaceNamesMapToInstalledFamilies)
{
    struct Case {
        const char* face;
        const char* family;
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"Geneva", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"System", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Monaco", "Liberation Mono"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    // The table mixes upper and lower case (\"helvetica\") and ends with a name that is itself an
    // installed family and maps to itself.
    for (const Case& c : cases) {
        FontPtr font(NativeFontCreate(Describe(c.face, -12)));
        ASSERT_NE(font, nullptr) << c.face;
        EXPECT_STREQ(NativeFontFamilyName(font.get()), c.family) << c.face;
    }
    // The mapping itself answers null for a name it does not know, while creating a font from such
    // a name still succeeds with some fallback file.
    EXPECT_EQ(NativeFontMapFaceName("Unknown Face"), nullptr);
    FontPtr unknown(NativeFontCreate(Describe("No Such Face At All", -12)));
    ASSERT_NE(unknown, nullptr);
    // Wrapped in a string so that the text is compared and not the two pointers.
    EXPECT_NE(std::string(NativeFontFilePath(unknown.get())), "");
}

TEST(NativeFontTest, MetricsFollowTheTrueTypeRules)
{
    FontPtr font(NativeFontCreate(Describe("Arial", -16)));
    ASSERT_NE(font, nullptr);
    NativeTextMetrics m;
    ASSERT_TRUE(NativeFontGetMetrics(font.get(), &m));
    EXPECT_EQ(NativeFontPixelSize(font.get()), 16);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    // The size asked for is 16, so whatever the cell has beyond that is internal leading; a cell
    // of 18, say, would have 2.
    EXPECT_EQ(m.internalLeading, m.height - 16);
    EXPECT_GE(m.externalLeading, 0);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.aveCharWidth, 3);
    EXPECT_LT(m.aveCharWidth, 16);
    EXPECT_GE(m.maxCharWidth, m.aveCharWidth);
    EXPECT_NE(m.pitchAndFamily & kNativeTmpfTrueType, 0);
    EXPECT_NE(m.pitchAndFamily & kNativeTmpfFixedPitch, 0);   // set for proportional fonts
    EXPECT_EQ(m.weight, 400);

    // A positive height is the cell.
    FontPtr cell(NativeFontCreate(Describe("Arial", 20)));
    ASSERT_NE(cell, nullptr);
    NativeTextMetrics c;
    NativeFontGetMetrics(cell.get(), &c);
    // One pixel of tolerance, because the font is scaled to fit the cell and the ascent and
    // descent are then whole pixels.
    EXPECT_NEAR(c.height, 20, 1);
    // The 20 pixels include the internal leading, so the size of the font itself comes out
    // smaller.
    EXPECT_LT(NativeFontPixelSize(cell.get()), 20);

    FontPtr mono(NativeFontCreate(Describe("Courier New", -16)));
    NativeTextMetrics mm;
    NativeFontGetMetrics(mono.get(), &mm);
    // The flag reads backwards: clear means fixed pitch. The equal widths of the narrowest and
    // widest letters below confirm it.
    EXPECT_EQ(mm.pitchAndFamily & kNativeTmpfFixedPitch, 0);
    std::u16string i = U("iiii");
    std::u16string w = U("WWWW");
    EXPECT_EQ(NativeFontTextWidth(mono.get(), Units(i), 4), NativeFontTextWidth(mono.get(), Units(w), 4));
}

TEST(NativeFontTest, BoldAndItalicDescriptionsPickTheirFaces)
{
    FontPtr plain(NativeFontCreate(Describe("Arial", -20)));
    FontPtr bold(NativeFontCreate(Describe("Arial", -20, 700)));
    FontPtr italic(NativeFontCreate(Describe("Arial", -20, 0, true)));
    ASSERT_TRUE(plain && bold && italic);
    // Different files show that a real bold or italic face was chosen, not the plain one used
    // again.
    EXPECT_NE(std::string(NativeFontFilePath(plain.get())), NativeFontFilePath(bold.get()));
    EXPECT_NE(std::string(NativeFontFilePath(plain.get())), NativeFontFilePath(italic.get()));
    std::u16string text = U("Hello world");
    EXPECT_GT(NativeFontTextWidth(bold.get(), Units(text), int32_t(text.size())),
        NativeFontTextWidth(plain.get(), Units(text), int32_t(text.size())));
}

TEST(NativeFontTest, SurrogatePairsMeasureAsOneCharacter)
{
    FontPtr font(NativeFontCreate(Describe("DejaVu Sans", -16)));
    // 0x10000 + (0x35 << 10) + 0 = 0x1D400: the low ten bits of each half are joined.
    const uint16_t pair[2] = {0xD835, 0xDC00};   // U+1D400
    // Filled with -1, so that the 0 expected for the second unit must have been written by the
    // call.
    int32_t widths[2] = {-1, -1};
    ASSERT_TRUE(NativeFontUnitWidths(font.get(), pair, 2, widths));
    // The first unit carries the whole width and the second none, which keeps sums over units
    // right without joining the pairs.
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(widths[1], 0);
    EXPECT_FALSE(NativeFontUnitWidths(nullptr, pair, 2, widths));
    EXPECT_FALSE(NativeFontUnitWidths(font.get(), pair, -1, widths));
}

TEST(NativeFontTest, StockFontsAreNeverFreed)
{
    NativeFontRef system = NativeStockFont(NativeStockFontKind::kSystem);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(NativeFontIsStock(system));
    // Deleting a stock font has to do nothing. The same pointer is then handed out again, and its
    // metrics can still be read.
    NativeFontDelete(system);
    EXPECT_EQ(NativeStockFont(NativeStockFontKind::kSystem), system);
    NativeTextMetrics m;
    EXPECT_TRUE(NativeFontGetMetrics(system, &m));
    EXPECT_EQ(m.weight, 700);
}

TEST(NativeFontTest, FamiliesAreEnumeratedOnce)
{
    std::vector<std::string> names;
    // Passed as a plain function pointer, so the lambda captures nothing and reaches the vector
    // through the context argument.
    const int32_t count = NativeFontEnumerateFamilies(
        [](const NativeFontFamilyInfo& family, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(family.faceName);
        },
        &names);
    // The answer is the number of times the callback was called.
    EXPECT_EQ(count, int32_t(names.size()));
    for (const char* expected : {"DejaVu Sans", "Liberation Sans", "Liberation Mono"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

// A glyph's coverage rendered at a pen position in 64ths of a pixel.
struct RenderedGlyph {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
    // Compares the position as well as the coverage, so two equal pictures one pixel apart are
    // different.
    bool operator==(const RenderedGlyph&) const = default;
};

// Renders one glyph and copies the result out, so that several renderings can be held and compared
// side by side.
RenderedGlyph RenderAt(NativeFontRef font, uint32_t codePoint, int64_t penX64, int64_t penY64)
{
    NativeGlyphCoverage glyph{};
    RenderedGlyph rendered;
    EXPECT_TRUE(NativeFontRenderGlyph(font, codePoint, penX64, penY64, &glyph));
    rendered.left = glyph.left;
    rendered.top = glyph.top;
    rendered.width = glyph.width;
    rendered.height = glyph.height;
    // Rows lie pitch bytes apart, but only the first width bytes of each are copied. The padding
    // would otherwise take part in the comparison.
    for (int32_t row = 0; row < glyph.height; ++row)
        rendered.coverage.insert(rendered.coverage.end(), glyph.coverage + size_t(row) * size_t(glyph.pitch),
            glyph.coverage + size_t(row) * size_t(glyph.pitch) + size_t(glyph.width));
    return rendered;
}

// The same glyph moved by whole pixels.
RenderedGlyph Moved(RenderedGlyph glyph, int32_t dx, int32_t dy)
{
    glyph.left += dx;
    glyph.top += dy;
    return glyph;
}

// The pen stands at the nearest quarter pixel on each axis: every position
// renders as its quarter does (the same coverage, by whole pixels where the
// quarter is in another pixel), on both sides of the origin, and the four
// quarters of a pixel are four different renderings.
TEST(NativeFontTest, GlyphsAreRenderedAtTheNearestQuarterPixel)
{
    FontPtr font(NativeFontCreate(Describe("Arial", -16)));
    ASSERT_NE(font, nullptr);
    const int64_t x = 10 * 64;
    const int64_t y = 20 * 64;
    struct Case {
        int64_t dx64, dy64;       // the pen's offset from (10, 20)
        int64_t quarterX, quarterY;   // the quarter it renders at (in 64ths)
    };
    // The expected quarter is the offset plus 8, rounded down to a multiple of 16, so a tie goes
    // to the higher quarter: 7 gives 0, 8 gives 16, -8 gives 0, -9 gives -16 and -40 gives -32.
    // Rounding towards zero would fail on the negative rows.
    const Case cases[] = {
        {0, 0, 0, 0}, {7, 0, 0, 0}, {8, 0, 16, 0}, {23, 0, 16, 0}, {24, 0, 32, 0}, {47, 0, 48, 0},
        {56, 0, 64, 0}, {63, 0, 64, 0}, {-8, 0, 0, 0}, {-9, 0, -16, 0}, {-40, 0, -32, 0}, {-57, 0, -64, 0},
        {0, 9, 0, 16}, {0, -30, 0, -32}, {37, 41, 32, 48}, {-700, -700, -704, -704}, {-12 * 64 - 9, 0, -12 * 64 - 16, 0},
    };
    for (const Case& c : cases) {
        const int64_t atX = x + c.quarterX;
        const int64_t atY = y + c.quarterY;
        // The quarter's rendering in the pixel at (10, 20), moved to its own.
        const int64_t phaseX = ((atX % 64) + 64) % 64;
        // The remainder is taken twice because % keeps the sign of its left side. For the last
        // case atX is 640 - 784 = -144, whose remainder is -16; adding 64 and reducing again gives
        // 48.
        const int64_t phaseY = ((atY % 64) + 64) % 64;
        // Both divisions are exact once the phase is taken off. In the last case (-144 - 48 - 640)
        // / 64 = -13, which moves the glyph from pixel column 10 to -3.
        const RenderedGlyph expected = Moved(RenderAt(font.get(), 'a', x + phaseX, y + phaseY),
            int32_t((atX - phaseX - x) / 64), int32_t((atY - phaseY - y) / 64));
        EXPECT_EQ(RenderAt(font.get(), 'a', x + c.dx64, y + c.dy64), expected)
            << "pen offset " << c.dx64 << ", " << c.dy64;
    }
    std::vector<RenderedGlyph> quarters;
    // Steps of 16 are the four quarters. If two of them were drawn alike, the comparisons above
    // could pass without any quarter positioning.
    for (int64_t q = 0; q < 4; ++q)
        quarters.push_back(RenderAt(font.get(), 'a', x + q * 16, y));
    for (size_t a = 0; a < quarters.size(); ++a)
        for (size_t b = a + 1; b < quarters.size(); ++b)
            EXPECT_NE(quarters[a], quarters[b]) << "quarters " << a << " and " << b;
}

// --- the DC's font and measuring ---

TEST_F(NativeTextTest, SelectingAFontAnswersThePreviousOne)
{
    // A fresh DC, because the fixture's already has a font selected and could not show the stock
    // default.
    NativeDCRef dc = NativeDCCreateMemory();
    EXPECT_EQ(NativeDCGetFont(dc), NativeStockFont(NativeStockFontKind::kSystem));
    EXPECT_EQ(NativeDCSelectFont(dc, fFont.get()), NativeStockFont(NativeStockFontKind::kSystem));
    // Null is refused and answers null, and the font selected before stays in place.
    EXPECT_EQ(NativeDCSelectFont(dc, nullptr), nullptr);
    EXPECT_EQ(NativeDCGetFont(dc), fFont.get());
    // The DC keeps a selected font alive after its creator lets it go.
    NativeFontRef own = NativeFontCreate(Describe("Times", -30));
    NativeDCSelectFont(dc, own);
    NativeFontDelete(own);
    NativeTextMetrics m;
    ASSERT_TRUE(NativeDCGetTextMetrics(dc, &m));
    // The size of 30 leaves out the internal leading, so the full cell is higher. Reading it also
    // shows that the font still works after the delete above.
    EXPECT_GT(m.height, 30);
    NativeDCTextForget(dc);
    NativeDCDelete(dc);
}

TEST_F(NativeTextTest, ResolutionDefaultsToTheScreen)
{
    int32_t x = 0;
    int32_t y = 0;
    NativeDCGetResolution(fDC, &x, &y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    EXPECT_TRUE(NativeDCSetResolution(fDC, 600, 300));
    // A resolution of 0 is refused as a whole: the values read next are still those of the call
    // before.
    EXPECT_FALSE(NativeDCSetResolution(fDC, 0, 300));
    NativeDCGetResolution(fDC, &x, &y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 300);
}

TEST_F(NativeTextTest, WidthsAddUpToTheExtent)
{
    const std::u16string text = U("The quick brown fox, 1234!");
    const int32_t n = int32_t(text.size());
    std::vector<int32_t> extents(static_cast<size_t>(n));
    int32_t fit = -1;
    int32_t width = 0;
    int32_t height = 0;
    // The limit of 1 << 30 is far beyond the text's width, so every unit fits and every extent is
    // filled in.
    ASSERT_TRUE(NativeDCGetTextExtentEx(fDC, Units(text), n, 1 << 30, &fit, extents.data(), &width, &height));
    EXPECT_EQ(fit, n);
    EXPECT_EQ(height, Metrics().height);
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Works only while every unit has a whole-pixel width that does not depend on its
        // neighbours: kerning or fractions kept across units would break the sum.
        sum += NativeDCGetUnitWidth(fDC, Units(text)[i]);
        EXPECT_EQ(extents[size_t(i)], sum) << i;
    }
    EXPECT_EQ(width, sum);
    // Fit counts the units whose cumulative extent is within the limit.
    ASSERT_TRUE(NativeDCGetTextExtentEx(fDC, Units(text), n, extents[4], &fit, nullptr, nullptr, nullptr));
    EXPECT_EQ(fit, 5);
    ASSERT_TRUE(NativeDCGetTextExtentEx(fDC, Units(text), n, extents[4] - 1, &fit, nullptr, nullptr, nullptr));
    EXPECT_EQ(fit, 4);
    // Null text is accepted with a length of 0 and measures 0, but is refused with any length
    // above it.
    EXPECT_TRUE(NativeDCGetTextExtent(fDC, nullptr, 0, &width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(NativeDCGetTextExtent(fDC, nullptr, 3, &width, &height));
}

// --- output ---

TEST_F(NativeTextTest, TextLandsInItsCellAtTheBaseline)
{
    const std::u16string text = U("Hxg");
    const NativeTextMetrics m = Metrics();
    // With baseline alignment y = 50 is the line the letters stand on, so the cell runs from 50 -
    // ascent to 50 + descent.
    ASSERT_TRUE(NativeDCTextOut(fDC, 20, 50, Units(text), 3));
    const Ink ink = InkOf(fBitmap, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 20);
    // One pixel more than the extent, for an edge that is blended into the next pixel.
    EXPECT_LE(ink.right, 20 + WidthOf(text) + 1);
    EXPECT_GE(ink.top, 50 - m.ascent);
    EXPECT_LE(ink.bottom, 50 + m.descent);
    // The H reaches near the cap height; the g goes below the baseline.
    EXPECT_LT(ink.top, 50 - m.ascent / 2);
    EXPECT_GT(ink.bottom, 50);
}

TEST_F(NativeTextTest, GlyphsAreBlendedGreyAtTheirEdges)
{
    NativeDCSetTextColor(fDC, kBlack);
    const std::u16string text = U("O");
    NativeDCTextOut(fDC, 10, 40, Units(text), 1);
    bool grey = false;
    bool black = false;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t pixel = NativeBitmapGetPixel(fBitmap, x, y);
            // Blending must leave the alpha byte at full, also in the pixels it changes.
            EXPECT_EQ(pixel >> 24, 0xFFu);
            const NativeColor c = NativePixelToColor(pixel);
            black = black || c == kBlack;
            const uint8_t r = c & 0xFF;
            // Equal red, green and blue strictly between black and white: the edge is smoothed by
            // coverage, without coloured subpixel fringes.
            grey = grey || (c != kWhite && c != kBlack && r == ((c >> 8) & 0xFF) && r == ((c >> 16) & 0xFF));
        }
    }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(black);
}

TEST_F(NativeTextTest, AlignmentFlagsPlaceTheReferencePoint)
{
    const std::u16string text = U("Mid");
    const int32_t width = WidthOf(text);
    const NativeTextMetrics m = Metrics();
    struct Case {
        uint32_t align;
        int32_t left;     // expected cell box for a reference point (100, 60)
        int32_t top;
    };
    // Each row works out the top left corner from the point (100, 60). Right alignment puts the
    // text's end at x = 100; centring takes off half the width, rounded down. The baseline lies
    // one ascent below the top, and bottom alignment takes off the full height.
    const Case cases[] = {
        {kNativeTextAlignLeft | kNativeTextAlignTop, 100, 60},
        {kNativeTextAlignRight | kNativeTextAlignBaseline, 100 - width, 60 - m.ascent},
        {kNativeTextAlignCenter | kNativeTextAlignBottom, 100 - width / 2, 60 - m.height},
    };
    for (const Case& c : cases) {
        NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
        NativeDCSetTextAlign(fDC, c.align);
        // The yellow background makes the whole cell visible. Glyph ink alone would not show where
        // the cell begins and ends.
        NativeDCSetBackMode(fDC, NativeBackMode::kOpaque);
        NativeDCSetBackColor(fDC, kYellow);
        ASSERT_TRUE(NativeDCTextOut(fDC, 100, 60, Units(text), 3));
        // The opaque cell is exactly the text's box.
        const Ink cell = InkOf(fBitmap, kWhite);
        EXPECT_EQ(cell.left, c.left) << c.align;
        EXPECT_EQ(cell.top, c.top) << c.align;
        EXPECT_EQ(cell.Width(), width) << c.align;
        EXPECT_EQ(cell.Height(), m.height) << c.align;
    }
}

TEST_F(NativeTextTest, UpdateCPMovesTheCurrentPositionByTheExtent)
{
    const std::u16string text = U("abc");
    const int32_t width = WidthOf(text);
    NativeDCSetTextAlign(fDC, kNativeTextAlignBaseline | kNativeTextAlignUpdateCP);
    NativeDCMoveTo(fDC, 10, 40, nullptr, nullptr);
    // With the update flag the point passed here is ignored and the text starts at the current
    // position. 999 lies outside the bitmap, so using it would leave no ink.
    NativeDCTextOut(fDC, 999, 999, Units(text), 3);
    int32_t x = 0;
    int32_t y = 0;
    NativeDCGetCurrentPosition(fDC, &x, &y);
    EXPECT_EQ(x, 10 + width);
    EXPECT_EQ(y, 40);
    const Ink ink = InkOf(fBitmap, kWhite);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + width + 1);
    NativeDCSetTextAlign(fDC, kNativeTextAlignRight | kNativeTextAlignBaseline | kNativeTextAlignUpdateCP);
    NativeDCTextOut(fDC, 0, 0, Units(text), 3);
    NativeDCGetCurrentPosition(fDC, &x, &y);
    // Right-aligned text ends at the position, and the position then moves back to its start: 10 +
    // width - width = 10.
    EXPECT_EQ(x, 10);
}

// Text drawn into a bitmap that keeps its text as text: no glyph pixels,
// one run that knows where it may be drawn (the bitmap within the clip and
// the clipped rectangle), whether the clip is one rectangle or several;
// what is painted under the text (an opaque rectangle or background) is
// still painted.
TEST_F(NativeTextTest, CapturedTextKeepsWhereItMayBeDrawn)
{
    struct Case {
        const char* name;
        std::vector<NativeRegionRect> clip;   // empty: none
        uint32_t options;
        NativeBackMode backMode;
        NativeRegionRect expected;   // the run's clip
        bool painted;                // pixels under the text
    };
    const NativeRegionRect rect{5, 10, 150, 60};
    // The expected box is the clip's bounds cut with the bitmap, and with rect when clipping is
    // asked for: {2, 4, 120, 100} and {5, 10, 150, 60} give {5, 10, 120, 60}. Two rectangles give
    // the same box, since the run keeps one rectangle only and the gap from 60 to 80 is not
    // recorded in it.
    const Case cases[] = {
        {"no clip", {}, 0, NativeBackMode::kTransparent, {0, 0, 200, 120}, false},
        {"clipped rectangle", {}, kNativeEtoClipped, NativeBackMode::kTransparent, {5, 10, 150, 60}, false},
        {"a clip of one rectangle", {{2, 4, 120, 100}}, kNativeEtoClipped, NativeBackMode::kTransparent,
            {5, 10, 120, 60}, false},
        {"a clip beyond the bitmap", {{-10, -10, 300, 300}}, 0, NativeBackMode::kTransparent, {0, 0, 200, 120},
            false},
        {"a clip of two rectangles", {{2, 4, 60, 100}, {80, 4, 120, 100}}, kNativeEtoClipped,
            NativeBackMode::kTransparent, {5, 10, 120, 60}, false},
        {"an opaque rectangle", {{2, 4, 120, 100}}, kNativeEtoOpaque | kNativeEtoClipped,
            NativeBackMode::kTransparent, {5, 10, 120, 60}, true},
        {"an opaque background", {}, 0, NativeBackMode::kOpaque, {0, 0, 200, 120}, true},
    };
    const std::u16string text = U("Captured");
    for (const Case& c : cases) {
        NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
        NativeTextCapture capture;
        NativeBitmapSetTextCapture(fBitmap, &capture);
        NativeRegionRef clip = c.clip.empty() ? nullptr
                                              : NativeRegionCreateFromRects(c.clip.data(), int32_t(c.clip.size()));
        NativeDCSelectClipRegion(fDC, clip);
        NativeDCSetBackMode(fDC, c.backMode);
        NativeDCSetBackColor(fDC, kYellow);
        EXPECT_TRUE(NativeDCExtTextOut(fDC, 20, 40, c.options, &rect, Units(text), int32_t(text.size()), nullptr))
            << c.name;
        // Detached before the runs are read and before capture goes out of scope, as the bitmap
        // outlives it.
        NativeBitmapSetTextCapture(fBitmap, nullptr);
        // The DC lets go of the clip first, and the region is deleted after that.
        NativeDCSelectClipRegion(fDC, nullptr);
        NativeRegionDelete(clip);
        NativeDCSetBackMode(fDC, NativeBackMode::kTransparent);
        const std::vector<NativeCapturedRun>& runs = capture.Runs();
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs[0].utf8, "Captured") << c.name;
        // One glyph for each letter, which holds because this text has no surrogate pairs or
        // ligatures.
        EXPECT_EQ(runs[0].glyphs.size(), text.size()) << c.name;
        EXPECT_EQ(runs[0].x.front(), 20.0) << c.name;
        EXPECT_EQ(runs[0].y.front(), 40.0) << c.name;
        EXPECT_EQ((std::vector<int32_t>{runs[0].clipLeft, runs[0].clipTop, runs[0].clipRight, runs[0].clipBottom}),
            (std::vector<int32_t>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.name;
        // Only what is painted under the text shows: its background colour.
        const Ink ink = InkOf(fBitmap, kWhite);
        EXPECT_EQ(!ink.Empty(), c.painted) << c.name;
        // Yellow is left out as well as white, so anything still counted would be glyph ink,
        // including blended edges.
        EXPECT_EQ(InkOf(fBitmap, kWhite, kYellow).count, 0) << c.name << ": glyph pixels drawn";
    }
}

// A capture cleared (a page printed) gives its runs' room to the runs
// captured next, which hold their own text only, as a fresh capture's do.
TEST_F(NativeTextTest, CapturedRunsTakeTheRoomOfRunsLetGo)
{
    // Attaches the capture for a single text call only, so each call adds its one run to the
    // capture it was given.
    const auto captured = [&](NativeTextCapture& capture, const std::u16string& text, int32_t x) {
        NativeBitmapSetTextCapture(fBitmap, &capture);
        EXPECT_TRUE(NativeDCExtTextOut(fDC, x, 40, 0, nullptr, Units(text), int32_t(text.size()), nullptr));
        NativeBitmapSetTextCapture(fBitmap, nullptr);
    };
    const std::u16string longer = U("A longer captured text");
    const std::u16string shorter = U("Hi");
    NativeTextCapture fresh;
    captured(fresh, shorter, 30);
    ASSERT_EQ(fresh.Runs().size(), 1u);

    // Captures the long text, clears and captures the short one. The result must match fresh in
    // every field, so nothing of the long run may remain.
    NativeTextCapture page;
    captured(page, longer, 10);
    ASSERT_EQ(page.Runs().size(), 1u);
    page.Clear();
    EXPECT_TRUE(page.Runs().empty());
    captured(page, shorter, 30);
    ASSERT_EQ(page.Runs().size(), 1u);
    const NativeCapturedRun& reused = page.Runs()[0];
    const NativeCapturedRun& expected = fresh.Runs()[0];
    // The size is down to 2 glyphs while the capacity still covers the 22 of the first text, which
    // shows that the storage was kept.
    EXPECT_GE(reused.glyphs.capacity(), longer.size()) << "the room of the run let go";
    EXPECT_EQ(reused.utf8, "Hi");
    EXPECT_EQ(reused.fontFile, expected.fontFile);
    EXPECT_EQ(reused.pixelSize, expected.pixelSize);
    EXPECT_EQ(reused.glyphs, expected.glyphs);
    EXPECT_EQ(reused.x, expected.x);
    EXPECT_EQ(reused.y, expected.y);
    EXPECT_EQ(reused.clusterBytes, expected.clusterBytes);
    EXPECT_EQ(reused.clusterGlyphs, expected.clusterGlyphs);
    EXPECT_EQ((std::vector<int32_t>{reused.clipLeft, reused.clipTop, reused.clipRight, reused.clipBottom}),
        (std::vector<int32_t>{expected.clipLeft, expected.clipTop, expected.clipRight, expected.clipBottom}));
}

TEST_F(NativeTextTest, NothingIsDrawnOutsideTheClipOrTheClippedRectangle)
{
    const std::u16string text = U("WWWWWWWW");
    // The eight letters start at x = 10 and would run well past 40, so the clip has to cut them.
    NativeDCIntersectClipRect(fDC, 0, 0, 40, 120);
    NativeDCTextOut(fDC, 10, 40, Units(text), int32_t(text.size()));
    Ink ink = InkOf(fBitmap, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.right, 40);
    NativeDCSelectClipRegion(fDC, nullptr);

    NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
    NativeRegionRect box = {50, 20, 70, 60};
    // Starts at 45, left of the box, and runs past 70, so both sides of the box have something to
    // cut off.
    NativeDCExtTextOut(fDC, 45, 40, kNativeEtoClipped, &box, Units(text), int32_t(text.size()), nullptr);
    ink = InkOf(fBitmap, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 50);
    EXPECT_LE(ink.right, 70);

    // The opaque rectangle is filled even without text; the viewport origin applies.
    NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
    NativeDCSetViewportOrigin(fDC, 5, 5, nullptr, nullptr);
    NativeDCSetBackColor(fDC, kYellow);
    NativeRegionRect fill = {0, 0, 10, 10};
    // Null text of length 0 is allowed with the opaque option. The origin moves the fill to 5..15
    // on both axes, which is 10 * 10 = 100 pixels.
    NativeDCExtTextOut(fDC, 0, 0, kNativeEtoOpaque, &fill, nullptr, 0, nullptr);
    ink = InkOf(fBitmap, kWhite);
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.count, 100);
}

TEST_F(NativeTextTest, ExplicitAdvancesSpaceTheCharacters)
{
    const std::u16string text = U("lll");
    const int32_t dx[3] = {30, 30, 30};
    NativeDCExtTextOut(fDC, 10, 50, 0, nullptr, Units(text), 3, dx);
    const Ink ink = InkOf(fBitmap, kWhite);
    // The third letter starts two advances after the first, 2 * 30 = 60. The last advance adds no
    // ink, so the upper bound has only one letter's own width on top.
    EXPECT_GE(ink.Width(), 60);
    EXPECT_LE(ink.Width(), 60 + WidthOf(U("l")) + 1);
}

TEST_F(NativeTextTest, UnderlineAndStrikeOutAreSolidBars)
{
    NativeFontDescription description = Describe("Arial", -16);
    description.underline = 1;
    FontPtr underlined(NativeFontCreate(description));
    NativeDCSelectFont(fDC, underlined.get());
    // The space has no ink of its own, so a row that is black all the way across can only be the
    // underline.
    const std::u16string text = U("a a");
    NativeDCTextOut(fDC, 10, 40, Units(text), 3);
    const int32_t width = WidthOf(text);
    // Some row below the baseline is black across the whole extent.
    bool bar = false;
    // Looks a few rows down from just below the baseline at y = 40, since the exact place of the
    // bar depends on the font. The search ends at the first full row.
    for (int32_t y = 41; y < 48 && !bar; ++y) {
        bool full = true;
        for (int32_t x = 10; x < 10 + width; ++x)
            full = full && NativePixelToColor(NativeBitmapGetPixel(fBitmap, x, y)) == kBlack;
        bar = full;
    }
    EXPECT_TRUE(bar);
    // The fixture's font goes back in before the local one is freed.
    NativeDCSelectFont(fDC, fFont.get());
}

TEST_F(NativeTextTest, TurnedTextLiesAlongItsEscapement)
{
    const std::u16string text = U("HHHHHH");
    // Measured with the fixture's upright font, before a turned one is selected; this is the
    // length expected along the turned baseline.
    const int32_t width = WidthOf(text);
    const int32_t ascent = Metrics().ascent;
    struct Case {
        int32_t escapement;
        int32_t x;   // the reference point (on the baseline)
        int32_t y;
    };
    // Escapement counts tenths of a degree anticlockwise, so 900 runs up the bitmap and -900 down.
    // Each starting point leaves room for the text in its direction.
    const Case cases[] = {{900, 100, 100}, {-900, 100, 10}, {1800, 150, 40}, {450, 60, 100}};
    for (const Case& c : cases) {
        NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
        NativeFontDescription description = Describe("Arial", -16);
        description.escapement = c.escapement;
        // Freed at the end of each pass while still selected, which relies on the DC keeping its
        // selected font alive.
        FontPtr turned(NativeFontCreate(description));
        NativeDCSelectFont(fDC, turned.get());
        NativeDCTextOut(fDC, c.x, c.y, Units(text), int32_t(text.size()));
        const Ink ink = InkOf(fBitmap, kWhite);
        ASSERT_FALSE(ink.Empty()) << c.escapement;
        switch (c.escapement) {
        case 900:   // upward from the reference point, the glyphs on its left
            EXPECT_NEAR(ink.bottom, c.y, 2) << c.escapement;
            EXPECT_NEAR(ink.Height(), width, 3) << c.escapement;
            EXPECT_LE(ink.right, c.x + 1) << c.escapement;
            EXPECT_GE(ink.left, c.x - ascent) << c.escapement;
            break;
        case -900:  // downward, the glyphs on its right
            EXPECT_NEAR(ink.top, c.y, 2) << c.escapement;
            EXPECT_NEAR(ink.Height(), width, 3) << c.escapement;
            EXPECT_GE(ink.left, c.x - 1) << c.escapement;
            EXPECT_LE(ink.right, c.x + ascent) << c.escapement;
            break;
        case 1800:  // leftward and upside down, below the baseline
            EXPECT_NEAR(ink.right, c.x, 2) << c.escapement;
            EXPECT_NEAR(ink.Width(), width, 3) << c.escapement;
            EXPECT_GE(ink.top, c.y - 1) << c.escapement;
            EXPECT_LE(ink.bottom, c.y + ascent) << c.escapement;
            break;
        // At 45 degrees the text covers about 0.7 of its width on each axis, so half the width is
        // a bound it clearly passes.
        default:    // up and to the right
            EXPECT_GE(ink.left, c.x - ascent) << c.escapement;
            EXPECT_LT(ink.top, c.y - width / 2) << c.escapement;
            EXPECT_GT(ink.right, c.x + width / 2) << c.escapement;
            EXPECT_LE(ink.bottom, c.y + 2) << c.escapement;
            break;
        }
    }
    NativeDCSelectFont(fDC, fFont.get());
}

// --- text in a rectangle ---

TEST_F(NativeTextTest, DrawTextBreaksLinesByTheRules)
{
    const int32_t space = WidthOf(U(" "));
    const int32_t word = WidthOf(U("word"));
    struct Case {
        const char* text;
        int32_t boxWidth;
        uint32_t format;
        int32_t lines;
        int32_t widest;   // -1: not checked
    };
    // Two words and a space fit exactly; one pixel less breaks them apart. Single-line overrides
    // word breaking, CR LF counts as one break, and a break at the end opens an empty line. A word
    // wider than the box stays whole and widens the result, unless the edit-control rule splits
    // it. Spaces at a break add no width, and \"&\" is hidden unless prefixes are turned off.
    const Case cases[] = {
        {"word word word", 10000, kNativeDtWordBreak, 1, 3 * word + 2 * space},
        {"word word word", 2 * word + space, kNativeDtWordBreak, 2, 2 * word + space},
        {"word word word", 2 * word + space - 1, kNativeDtWordBreak, 3, word},
        {"word word word", 2 * word, kNativeDtSingleLine | kNativeDtWordBreak, 1, 3 * word + 2 * space},
        {"word\rword\r\nword\nword", 10000, 0, 4, word},
        {"word\r\n", 10000, 0, 2, word},
        {"wordwordword", word, kNativeDtWordBreak, 1, 3 * word},
        {"wordwordword", word, kNativeDtWordBreak | kNativeDtEditControl, 3, word},
        {"word     word", word + 1, kNativeDtWordBreak, 2, word},
        {"&word", 10000, 0, 1, word},
        {"&word", 10000, kNativeDtNoPrefix, 1, -1},
    };
    const int32_t lineHeight = Metrics().height;
    for (const Case& c : cases) {
        const std::u16string text = U(c.text);
        // Starts with no height. With the calculating flag the call writes the measured right and
        // bottom back, so the rectangle is built anew for each case.
        NativeRegionRect rect = {10, 20, 10 + c.boxWidth, 20};
        const int32_t height =
            NativeDCDrawText(fDC, Units(text), int32_t(text.size()), &rect, c.format | kNativeDtCalcRect);
        // Every line counts the full cell height, the empty one after a closing break too.
        EXPECT_EQ(height, c.lines * lineHeight) << c.text << " in " << c.boxWidth;
        EXPECT_EQ(rect.bottom - rect.top, height) << c.text;
        if (c.widest >= 0) {
            EXPECT_EQ(rect.right - rect.left, c.widest) << c.text << " in " << c.boxWidth;
        }
    }
    EXPECT_EQ(InkOf(fBitmap, kWhite).count, 0);   // measuring draws nothing
}

TEST_F(NativeTextTest, DrawTextAlignsAndClipsItsLines)
{
    const std::u16string text = U("ab\r\nabcdef");
    const int32_t shortWidth = WidthOf(U("ab"));
    const int32_t lineHeight = Metrics().height;
    NativeRegionRect rect = {20, 10, 180, 10 + 2 * lineHeight};
    // A length of -1 means the text ends at its zero unit, which a u16string's data always has.
    NativeDCDrawText(fDC, Units(text), -1, &rect,
        kNativeDtRight | kNativeDtNoPrefix);
    // The first line ends at the right edge.
    for (int32_t y = 10 + lineHeight; y < 120; ++y) {
        // Paints over everything below the first line, so that the ink measured next belongs to
        // \"ab\" alone.
        for (int32_t x = 0; x < 200; ++x)
            NativeBitmapSetPixel(fBitmap, x, y, NativeColorToPixel(kWhite));
    }
    const Ink first = InkOf(fBitmap, kWhite);
    ASSERT_FALSE(first.Empty());
    EXPECT_LE(first.right, 180);
    // Right alignment puts the start at 180 - shortWidth; one more pixel is allowed for a blended
    // edge.
    EXPECT_GE(first.left, 180 - shortWidth - 1);

    // A box one and a half lines high with the edit-control rule shows one line.
    NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
    NativeRegionRect half = {20, 10, 180, 10 + lineHeight * 3 / 2};
    // Only lines that fit whole are drawn under this rule. With a line height of 18, say, the box
    // is 27 high and the second line would need 36.
    NativeDCDrawText(fDC, Units(text), int32_t(text.size()), &half, kNativeDtEditControl);
    Ink ink = InkOf(fBitmap, kWhite);
    EXPECT_LE(ink.bottom, 10 + lineHeight);
    // Without it the second line shows, cut at the box's bottom.
    NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite));
    NativeDCDrawText(fDC, Units(text), int32_t(text.size()), &half, 0);
    ink = InkOf(fBitmap, kWhite);
    // Both bounds are needed: the first shows that part of the second line was drawn, the next
    // that it was cut at the box.
    EXPECT_GT(ink.bottom, 10 + lineHeight);
    EXPECT_LE(ink.bottom, half.bottom);
    // Without a rectangle there is nothing to lay out in, and the height answered is 0.
    EXPECT_EQ(NativeDCDrawText(fDC, Units(text), 2, nullptr, 0), 0);
}

} // namespace
