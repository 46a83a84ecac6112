// Print documents one after another in one process: the font faces a
// finished document's pages used may still be held by Cairo's caches, and
// stay sound until Cairo lets them go.
#include "platform/native/NativePrintSurface.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One page of a small bitmap with runs of a few glyphs at many sizes:
// more sizes than Cairo keeps of recently used fonts, so that each document
// pushes the last one's out of its caches.
bool PrintDocument(const std::string& path, int32_t firstSize, std::string* error)
{
    NativePrintDocument* document = NativePrintDocumentCreate(path, NativePrintFormat::kPdf, 200, 200, error);
    if (document == nullptr)
        return false;
    NativeBitmapRef bitmap = NativeBitmapCreate(200, 200);
    NativeBitmapFill(bitmap, 0xFFFFFF);
    std::vector<NativeCapturedRun> runs;
    for (int32_t size = firstSize; size < firstSize + 300; ++size) {
        NativeCapturedRun run;
        run.fontFile = kFontFile;
        run.pixelSize = size;
        run.emboldened = size % 2 == 0;
        run.clipRight = 200;
        run.clipBottom = 200;
        run.glyphs = {36, 37, 38};
        run.x = {10, 30, 50};
        run.y = {100, 100, 100};
        runs.push_back(run);
    }
    const bool added = NativePrintDocumentAddPage(document, bitmap, &runs);
    NativeBitmapDelete(bitmap);
    return NativePrintDocumentClose(document, error) && added;
}

TEST(NativePrintSurface, DocumentsInARowShareFacesSafely)
{
    if (!std::filesystem::exists(kFontFile))
        GTEST_SKIP() << "no " << kFontFile;
    const std::string folder = std::filesystem::temp_directory_path() / ("kq-print-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (int32_t job = 0; job < 3; ++job) {
        std::string error;
        const std::string path = folder + "/job" + std::to_string(job) + ".pdf";
        ASSERT_TRUE(PrintDocument(path, 6 + job * 300, &error)) << error;
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    std::filesystem::remove_all(folder);
}

// The page as pdftoppm renders it at one pixel a point (a P6 image).
struct Rendered {
    int32_t width = 0;
    int32_t height = 0;
    std::string pixels;
    uint32_t At(int32_t x, int32_t y) const
    {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(uint8_t(pixels[at])) << 16 | uint32_t(uint8_t(pixels[at + 1])) << 8 | uint8_t(pixels[at + 2]);
    }
    // How many pixels of the box (left, top inclusive; right, bottom not)
    // the test picks: dark ones (every channel low), red ones, or any
    // that is not white.
    template <typename Pick>
    int32_t Count(int32_t left, int32_t top, int32_t right, int32_t bottom, Pick pick) const
    {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                n += pick(At(x, y)) ? 1 : 0;
        return n;
    }
};

bool Render(const std::string& pdf, Rendered* out)
{
    const std::string stem = pdf + "-page";
    if (std::system(("pdftoppm -r 72 -singlefile '" + pdf + "' '" + stem + "'").c_str()) != 0)
        return false;
    std::ifstream file(stem + ".ppm", std::ios::binary);
    std::string magic;
    int32_t depth = 0;
    file >> magic >> out->width >> out->height >> depth;
    file.get();
    std::ostringstream rest;
    rest << file.rdbuf();
    out->pixels = rest.str();
    return magic == "P6" && depth == 255 && out->width > 0
        && out->pixels.size() == size_t(out->width) * size_t(out->height) * 3;
}

// A run is cut at its frame where its glyphs reach out of it, and only
// there; the runs after a cut one keep their own face, size and colour.
TEST(NativePrintSurface, ARunIsCutAtItsFrameOnlyWhereItsInkReachesOut)
{
    if (!std::filesystem::exists(kFontFile))
        GTEST_SKIP() << "no " << kFontFile;
    const std::string folder = std::filesystem::temp_directory_path() / ("kq-print-clip-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/runs.pdf";
    std::string error;
    NativePrintDocument* document = NativePrintDocumentCreate(path, NativePrintFormat::kPdf, 300, 100, &error);
    ASSERT_NE(document, nullptr) << error;
    NativeBitmapRef bitmap = NativeBitmapCreate(300, 100);
    NativeBitmapFill(bitmap, 0xFFFFFF);
    // One large glyph a run: black and whole, red and cut to a strip, red
    // and whole after the cut one, black and smaller.
    struct Case {
        double x;
        int32_t size;
        NativeColor colour;
        int32_t clipLeft;
        int32_t clipRight;
    };
    const Case cases[] = {
        {10, 60, 0x000000, 0, 300},
        {110, 60, 0x0000FF, 110, 125},
        {180, 60, 0x0000FF, 0, 300},
        {250, 30, 0x000000, 0, 300},
    };
    std::vector<NativeCapturedRun> runs;
    for (const Case& c : cases) {
        NativeCapturedRun run;
        run.fontFile = kFontFile;
        run.pixelSize = c.size;
        run.colour = c.colour;
        run.clipLeft = c.clipLeft;
        run.clipRight = c.clipRight;
        run.clipTop = 0;
        run.clipBottom = 100;
        run.glyphs = {37};
        run.x = {c.x};
        run.y = {80};
        runs.push_back(run);
    }
    EXPECT_TRUE(NativePrintDocumentAddPage(document, bitmap, &runs));
    NativeBitmapDelete(bitmap);
    ASSERT_TRUE(NativePrintDocumentClose(document, &error)) << error;
    Rendered page;
    ASSERT_TRUE(Render(path, &page));
    ASSERT_EQ(page.width, 300);
    ASSERT_EQ(page.height, 100);
    const auto dark = [](uint32_t p) { return (p >> 16) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96; };
    const auto red = [](uint32_t p) { return (p >> 16) > 160 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96; };
    const auto inked = [](uint32_t p) { return p != 0xFFFFFF; };
    EXPECT_GT(page.Count(10, 0, 100, 100, dark), 200) << "the whole black glyph";
    EXPECT_GT(page.Count(110, 0, 125, 100, red), 100) << "the cut glyph's strip";
    EXPECT_EQ(page.Count(126, 0, 175, 100, inked), 0) << "nothing of the cut glyph beyond its frame";
    EXPECT_EQ(page.Count(100, 0, 109, 100, inked), 0) << "nothing of the cut glyph before its frame";
    EXPECT_GT(page.Count(180, 0, 245, 100, red), 400) << "the red glyph after the cut one, whole and red";
    EXPECT_GT(page.Count(250, 0, 300, 100, dark), 50) << "the small black glyph";
    EXPECT_EQ(page.Count(250, 0, 300, 100, red), 0) << "in its own colour";
    std::filesystem::remove_all(folder);
}

// Runs of one face, size and colour one after another go to the file
// together, and still stand in their order among the others: a red run over
// a black one shows red, a black one after it over the red one shows black,
// and the characters of every run read back in the runs' order.
TEST(NativePrintSurface, RunsOfOneLookKeepTheirOrderAndTheirCharacters)
{
    if (!std::filesystem::exists(kFontFile))
        GTEST_SKIP() << "no " << kFontFile;
    const std::string folder = std::filesystem::temp_directory_path() / ("kq-print-order-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/order.pdf";
    std::string error;
    NativePrintDocument* document = NativePrintDocumentCreate(path, NativePrintFormat::kPdf, 400, 100, &error);
    ASSERT_NE(document, nullptr) << error;
    NativeBitmapRef bitmap = NativeBitmapCreate(400, 100);
    NativeBitmapFill(bitmap, 0xFFFFFF);
    // 'A', 'B' and 'C' of the font, each a run of its own.
    struct Case {
        uint32_t glyph;
        const char* text;
        double x;
        NativeColor colour;
    };
    const Case cases[] = {
        {37, "B", 10, 0x000000},
        {37, "B", 10, 0x0000FF},    // over the black one
        {36, "A", 110, 0x0000FF},   // beside, red like the one before
        {36, "A", 110, 0x000000},   // over the red one
        {38, "C", 210, 0x000000},   // black like the one before
        {38, "C", 310, 0x000000},
    };
    std::vector<NativeCapturedRun> runs;
    for (const Case& c : cases) {
        NativeCapturedRun run;
        run.fontFile = kFontFile;
        run.pixelSize = 60;
        run.colour = c.colour;
        run.clipRight = 400;
        run.clipBottom = 100;
        run.glyphs = {c.glyph};
        run.x = {c.x};
        run.y = {80};
        run.utf8 = c.text;
        run.clusterBytes = {1};
        run.clusterGlyphs = {1};
        runs.push_back(run);
    }
    EXPECT_TRUE(NativePrintDocumentAddPage(document, bitmap, &runs));
    NativeBitmapDelete(bitmap);
    ASSERT_TRUE(NativePrintDocumentClose(document, &error)) << error;
    Rendered page;
    ASSERT_TRUE(Render(path, &page));
    const auto dark = [](uint32_t p) { return (p >> 16) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96; };
    const auto red = [](uint32_t p) { return (p >> 16) > 160 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96; };
    EXPECT_GT(page.Count(10, 0, 100, 100, red), 300) << "the red B over the black one";
    EXPECT_EQ(page.Count(10, 0, 100, 100, dark), 0) << "the black B under the red one";
    EXPECT_GT(page.Count(110, 0, 200, 100, dark), 300) << "the black A over the red one";
    EXPECT_EQ(page.Count(110, 0, 200, 100, red), 0) << "the red A under the black one";
    EXPECT_GT(page.Count(210, 0, 300, 100, dark), 300) << "the first C";
    EXPECT_GT(page.Count(310, 0, 400, 100, dark), 300) << "the second C";
    std::string text;
    if (FILE* pipe = popen(("pdftotext -raw '" + path + "' -").c_str(), "r")) {
        char buffer[256];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
    }
    EXPECT_NE(text.find("C C"), std::string::npos) << text;
    EXPECT_LT(text.find('B'), text.find('A')) << text;
    EXPECT_LT(text.find('A'), text.find('C')) << text;
    std::filesystem::remove_all(folder);
}

// The uncompressed content of the file (qpdf's QDF form).
std::string Uncompressed(const std::string& pdf)
{
    const std::string qdf = pdf + ".qdf";
    if (std::system(("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'").c_str()) != 0)
        return {};
    std::ifstream file(qdf, std::ios::binary);
    std::ostringstream all;
    all << file.rdbuf();
    return all.str();
}

// A line laid out at the screen's whole-pixel advances is written at the
// font's own advances, each glyph within half a pixel of where the layout
// put it: one string, nothing told between its glyphs. A glyph the layout
// put farther away (a gap of three pixels) stays where it was put.
TEST(NativePrintSurface, GlyphsNearTheFontsOwnAdvancesAreWrittenAsOneString)
{
    if (!std::filesystem::exists(kFontFile))
        GTEST_SKIP() << "no " << kFontFile;
    constexpr int32_t kSize = 16;
    constexpr uint32_t kGlyphN = 81;   // 'n' in the font
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kFontFile, 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, kSize), 0);
    ASSERT_EQ(FT_Load_Glyph(face, kGlyphN, FT_LOAD_NO_HINTING), 0);
    const double advance = double(face->glyph->linearHoriAdvance) / 65536.0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    ASSERT_NE(advance, std::round(advance)) << "a whole advance would need no rounding";

    const std::string folder = std::filesystem::temp_directory_path() / ("kq-print-advance-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/advances.pdf";
    std::string error;
    NativePrintDocument* document = NativePrintDocumentCreate(path, NativePrintFormat::kPdf, 400, 100, &error);
    ASSERT_NE(document, nullptr) << error;
    NativeBitmapRef bitmap = NativeBitmapCreate(400, 100);
    NativeBitmapFill(bitmap, 0xFFFFFF);
    // Twenty glyphs each at its whole pixel; the second line with a gap of
    // three pixels after the tenth.
    constexpr int32_t kGlyphs = 20;
    constexpr double kGap = 3;
    std::vector<NativeCapturedRun> runs;
    for (const double gap : {0.0, kGap}) {
        NativeCapturedRun run;
        run.fontFile = kFontFile;
        run.pixelSize = kSize;
        run.clipRight = 400;
        run.clipBottom = 100;
        for (int32_t i = 0; i < kGlyphs; ++i) {
            run.glyphs.push_back(kGlyphN);
            run.x.push_back(std::round(10 + i * advance) + (i >= kGlyphs / 2 ? gap : 0));
            run.y.push_back(gap == 0 ? 40 : 80);
            run.utf8 += 'n';
            run.clusterBytes.push_back(1);
            run.clusterGlyphs.push_back(1);
        }
        runs.push_back(run);
    }
    EXPECT_TRUE(NativePrintDocumentAddPage(document, bitmap, &runs));
    NativeBitmapDelete(bitmap);
    ASSERT_TRUE(NativePrintDocumentClose(document, &error)) << error;
    const std::string content = Uncompressed(path);
    ASSERT_FALSE(content.empty());
    const std::string ten(kGlyphs / 2, 'n');
    EXPECT_NE(content.find("(" + ten + ten + ")Tj"), std::string::npos) << "the first line as one string";
    // The second: its two halves, the gap told between them in thousandths
    // of the font's size (negative: to the right).
    const size_t second = content.find("[(" + ten + ")");
    ASSERT_NE(second, std::string::npos) << "the second line in two pieces";
    const size_t after = content.find('(', second + 2 + ten.size());
    ASSERT_NE(after, std::string::npos);
    const std::string told = content.substr(second + 3 + ten.size(), after - second - 3 - ten.size());
    EXPECT_EQ(content.compare(after, ten.size() + 4, "(" + ten + ")]T"), 0) << content.substr(second, 80);
    // The glyph after the gap stands where the layout put it: the gap and
    // the rounding of that glyph's own place, within half a pixel.
    const double laid = std::round(10 + kGlyphs / 2 * advance) + kGap - std::round(10 + (kGlyphs / 2 - 1) * advance);
    EXPECT_NEAR(-std::atof(told.c_str()) * kSize / 1000.0, laid - advance, 0.5 + 0.01) << told;
    std::filesystem::remove_all(folder);
}

// A ruled table (rules crossing rules, a shaded box under some of them) goes
// into the file as its own pixels, each colour's rectangles covering exactly
// that colour's pixels, and as few rectangles as it has rules and boxes: a
// column's rule stays one rectangle down the rows that cross it.
TEST(NativePrintSurface, ARuledTableGoesIntoTheFileAsItsPixelsInFewRectangles)
{
    const std::string folder = std::filesystem::temp_directory_path() / ("kq-print-rules-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/table.pdf";
    std::string error;
    constexpr int32_t kWidth = 300;
    constexpr int32_t kHeight = 200;
    NativePrintDocument* document = NativePrintDocumentCreate(path, NativePrintFormat::kPdf, kWidth, kHeight, &error);
    ASSERT_NE(document, nullptr) << error;
    NativeBitmapRef bitmap = NativeBitmapCreate(kWidth, kHeight);
    NativeBitmapFill(bitmap, 0xFFFFFF);
    const auto box = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                NativeBitmapSetPixel(bitmap, x, y, colour);
    };
    box(130, 48, 200, 76, 0xC0C0C0);   // a shaded cell, two rows high
    box(200, 48, 250, 62, 0x2040E0);   // a coloured one beside it
    constexpr int32_t kRows = 10;
    for (int32_t r = 0; r <= kRows; ++r)
        box(10, 20 + 14 * r, 251, 21 + 14 * r, 0x000000);
    for (const int32_t x : {10, 60, 130, 200, 250})
        box(x, 20, x + 1, 21 + 14 * kRows, 0x000000);
    std::vector<uint32_t> drawn(NativeBitmapPixels(bitmap), NativeBitmapPixels(bitmap) + kWidth * kHeight);
    EXPECT_TRUE(NativePrintDocumentAddPage(document, bitmap, nullptr));
    NativeBitmapDelete(bitmap);
    ASSERT_TRUE(NativePrintDocumentClose(document, &error)) << error;

    Rendered page;
    ASSERT_TRUE(Render(path, &page));
    ASSERT_EQ(page.width, kWidth);
    ASSERT_EQ(page.height, kHeight);
    int32_t wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            wrong += page.At(x, y) != (drawn[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "pixels of the page unlike the bitmap's";

    // The page's drawing as text: one "re" a rectangle.
    const std::string plain = folder + "/plain.pdf";
    ASSERT_EQ(std::system(("qpdf --qdf --stream-data=uncompress '" + path + "' '" + plain + "'").c_str()), 0);
    std::ifstream file(plain, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    int32_t rectangles = 0;
    for (size_t at = text.find(" re"); at != std::string::npos; at = text.find(" re", at + 3))
        ++rectangles;
    // The paper, 11 rows, 5 columns, the two cells (the shaded one cut by the
    // row between its halves); a rule cut at every crossing makes over 60.
    EXPECT_GE(rectangles, 1 + 11 + 5 + 2);
    EXPECT_LE(rectangles, 1 + 11 + 5 + 4);
    std::filesystem::remove_all(folder);
}

} // namespace
