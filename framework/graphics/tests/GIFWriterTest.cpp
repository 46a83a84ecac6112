/*
 * Checks the GIF output of GIFEncode and WriteGIF at the level of header bytes and LZW codes.
 * Tests of the encoder pass palette indices through Encode, which collects a handle stream's
 * bytes, and compare what DecodeGif recovers with the input. Tests of WriteGIF start from a
 * picture handle instead and need a DirectPicturePlayer alive while the picture is rendered. The
 * last test hands the file to ImageMagick, as a reader independent of the local decoder.
 */
#include "framework/graphics/GIFWriter.h"

#include "framework/graphics/tests/ImageTestSupport.h"

#include "framework/core/VHandleStream.h"
#include "framework/core/VMemoryMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace imagetest;

namespace {

// A GIF file read back by a small decoder of our own, so that the tests
// can see the codes: the header fields, the pixels, the clear codes met
// after the first and the longest data sub-block.
struct DecodedGif {
    std::string signature;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t screenPacked = 0;
    // Stays -1 when the file has no graphic control block or its transparency flag is clear.
    int32_t transparent = -1;
    // Starts at a value the tests do not expect, so an expected 0 proves the byte was read.
    uint8_t imagePacked = 0xFF;
    int32_t codeSize = 0;
    int32_t firstCode = -1;
    int32_t firstCodeBits = 0;
    std::vector<uint8_t> pixels;
    int32_t laterClears = 0;
    // Width in bits of the code that follows the first later clear; 0 means none has been met.
    int32_t codeWidthAfterClear = 0;
    size_t longestBlock = 0;
    bool trailer = false;
};

// Returns true only when the LZW end code is reached; a missing image block, a cut sub-block, an
// impossible code or data that runs out gives false. Fields read before the failure stay filled
// in.
bool DecodeGif(const std::vector<uint8_t>& f, DecodedGif* out)
{
    if (f.size() < 13)
        return false;
    out->signature.assign(f.begin(), f.begin() + 6);
    out->width = f[6] | f[7] << 8;
    out->height = f[8] | f[9] << 8;
    out->screenPacked = f[10];
    // The low three bits n of the packed byte mean 2^(n+1) colours of 3 bytes each. For 0x91, n is
    // 1, so 4 colours take 12 bytes and the next block starts at 25.
    size_t at = 13 + 3 * (size_t(1) << ((f[10] & 7) + 1));
    if (at + 3 <= f.size() && f[at] == 0x21 && f[at + 1] == 0xF9) {
        out->transparent = (f[at + 3] & 1) != 0 ? f[at + 6] : -1;
        at += 8;
    }
    if (at + 11 > f.size() || f[at] != 0x2C)
        return false;
    out->imagePacked = f[at + 9];
    out->codeSize = f[at + 10];
    at += 11;
    std::vector<uint8_t> data;
    // Sub-blocks are a length byte and that many data bytes, and a zero length ends them. They are
    // joined first because a code may straddle two blocks. The loop stops on the zero, so the
    // trailer is expected one byte later.
    while (at < f.size() && f[at] != 0) {
        const size_t n = f[at];
        out->longestBlock = std::max(out->longestBlock, n);
        if (at + 1 + n > f.size())
            return false;
        data.insert(data.end(), f.begin() + long(at + 1), f.begin() + long(at + 1 + n));
        at += 1 + n;
    }
    out->trailer = at + 1 < f.size() && f[at + 1] == 0x3B;

    // LZW decoding.
    const int32_t clear = 1 << out->codeSize;
    const int32_t end = clear + 1;
    int32_t width = out->codeSize + 1;
    std::vector<std::vector<uint8_t>> table;
    auto reset = [&] {
        // Clear and end take up two empty slots, so that the first learned string gets number
        // clear + 2. With code size 2 these are 4, 5 and 6.
        table.assign(size_t(clear + 2), {});
        for (int32_t i = 0; i < clear; ++i)
            table[size_t(i)] = {uint8_t(i)};
        width = out->codeSize + 1;
    };
    reset();
    size_t bit = 0;
    std::vector<uint8_t> previous;
    bool first = true;
    bool afterClear = false;
    while (bit + size_t(width) <= data.size() * 8) {
        int32_t code = 0;
        // Codes are packed from the lowest bit of each byte upwards.
        for (int32_t i = 0; i < width; ++i, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        if (first) {
            out->firstCode = code;
            out->firstCodeBits = width;
            first = false;
        }
        if (afterClear && out->laterClears == 1 && out->codeWidthAfterClear == 0)
            out->codeWidthAfterClear = width;
        afterClear = false;
        if (code == clear) {
            // A clear that opens the data, before any pixel, is not counted; the others are.
            if (out->firstCode != code || !previous.empty() || !out->pixels.empty()) {
                ++out->laterClears;
                afterClear = true;
            }
            reset();
            previous.clear();
            continue;
        }
        if (code == end)
            return true;
        std::vector<uint8_t> entry;
        if (code < int32_t(table.size()))
            entry = table[size_t(code)];
        else if (code == int32_t(table.size()) && !previous.empty()) {
            // The code names the string that is only now being added, which must be the previous
            // one plus its own first pixel. Pixels 1 1 1 with code size 2 can arrive as codes 1
            // and 6: at 6 the table has 6 entries, so the entry becomes 1 1.
            entry = previous;
            entry.push_back(previous[0]);
        } else
            return false;
        out->pixels.insert(out->pixels.end(), entry.begin(), entry.end());
        // The first code after a clear has no predecessor and adds nothing. Codes have at most 12
        // bits, so the table stops at 4096 entries.
        if (!previous.empty() && table.size() < 4096) {
            std::vector<uint8_t> added = previous;
            added.push_back(entry[0]);
            table.push_back(added);
        }
        previous = entry;
        // The width must grow in step with the encoder or all later codes are misread. With code
        // size 8 it goes from 9 to 10 bits once the table holds 512 entries.
        if (int32_t(table.size()) == (1 << width) && width < 12)
            ++width;
    }
    return false;
}

std::vector<uint8_t> BytesOf(Handle h)
{
    HandleLockGuard lock(h);
    const auto* data = reinterpret_cast<const uint8_t*>(lock.Data());
    return std::vector<uint8_t>(data, data + TbGetHandleSize(h));
}

// GIFEncode of 8-bit pixels into a new stream's bytes.
std::vector<uint8_t> Encode(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
    const std::vector<uint32_t>& table, int32_t transparent, bool interlace = false, int16_t* error = nullptr)
{
    // The handle is read only after CloseWriting, and disposed of once its bytes are copied. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    Handle h = nullptr;
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    const int16_t err = GIFEncode(stream, width, height, interlace, 0, transparent, table.data(),
        int32_t(table.size()), GIFPixels{pixels.data(), width});
    if (error != nullptr)
        *error = err;
    EXPECT_EQ(stream.CloseWriting(true), 0);
    std::vector<uint8_t> bytes = BytesOf(h);
    TbDisposeHandle(h);
    return bytes;
}

// White is the last entry, index 3, which the transparency cases rely on.
const std::vector<uint32_t> kGreyTable = {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF};

} // namespace

TEST(GIFWriterTest, OneWhitePixelIsTransparentWhiteOfTheDefaultTable)
{
    DirectPicturePlayer player;
    Handle picture = PictureOf(Filled(1, 1, 0xFFFFFFFF));
    ASSERT_NE(picture, nullptr);
    Handle gif = WriteGIF(picture);
    ASSERT_NE(gif, nullptr);
    DecodedGif decoded;
    ASSERT_TRUE(DecodeGif(BytesOf(gif), &decoded));
    EXPECT_EQ(decoded.signature, "GIF89a");
    EXPECT_EQ(decoded.width, 1);
    EXPECT_EQ(decoded.height, 1);
    EXPECT_EQ(decoded.screenPacked, 0xF7);
    EXPECT_EQ(decoded.codeSize, 8);
    // With code size 8 the clear code is 1 << 8 = 256, sent in 8 + 1 bits.
    EXPECT_EQ(decoded.firstCode, 256);
    EXPECT_EQ(decoded.firstCodeBits, 9);
    EXPECT_EQ(decoded.imagePacked, 0);
    EXPECT_EQ(decoded.transparent, 0) << "white is entry 0 of the default table";
    EXPECT_EQ(decoded.pixels, std::vector<uint8_t>{0});
    EXPECT_TRUE(decoded.trailer);
    TbDisposeHandle(gif);
    TbDisposeHandle(picture);
}

TEST(GIFWriterTest, TransparentColourFollowsTheFirstPixelThenTheTable)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> table;
        uint8_t firstPixel;
        int32_t request;
        const char* signature;
        int32_t transparent;
    };
    // The first two cases request index 0 yet expect 3, so white in the table wins over the
    // request. A negative request turns transparency off even though the first pixel is white, and
    // the signature drops to GIF87a.
    const Case cases[] = {
        {"first pixel white", kGreyTable, 3, 0, "GIF89a", 3},
        {"white elsewhere in the table", kGreyTable, 1, 0, "GIF89a", 3},
        {"no white: the requested index", {0xFF000000, 0xFFFF0000}, 1, 1, "GIF89a", 1},
        {"negative request: none", kGreyTable, 3, -1, "GIF87a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = {c.firstPixel, 0, 1, 0};
        DecodedGif decoded;
        ASSERT_TRUE(DecodeGif(Encode(2, 2, pixels, c.table, c.request), &decoded));
        EXPECT_EQ(decoded.signature, c.signature);
        EXPECT_EQ(decoded.transparent, c.transparent);
        EXPECT_EQ(decoded.pixels, pixels);
    }
}

TEST(GIFWriterTest, ColourTableSizeGivesBitsAndCodeSize)
{
    struct Case {
        int32_t entries;
        uint8_t packed;
        int32_t codeSize;
    };
    // With b bits needed for the entries, packed is 0x80 | (b - 1) << 4 | (b - 1). Five entries
    // need 3 bits, giving 0xA2. The code size equals b but is never below 2, as the two-entry case
    // shows.
    const Case cases[] = {{2, 0x80, 2}, {4, 0x91, 2}, {5, 0xA2, 3}, {16, 0xB3, 4}, {200, 0xF7, 8}, {256, 0xF7, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::vector<uint32_t> table(size_t(c.entries), 0xFF000000);
        std::vector<uint8_t> pixels = {0, 1, 1, 0, 1, 1};
        DecodedGif decoded;
        ASSERT_TRUE(DecodeGif(Encode(3, 2, pixels, table, -1), &decoded));
        EXPECT_EQ(decoded.screenPacked, c.packed);
        EXPECT_EQ(decoded.codeSize, c.codeSize);
        EXPECT_EQ(decoded.pixels, pixels);
    }
}

TEST(GIFWriterTest, AFullTableSendsAClearAndCodesStartAt9BitsAgain)
{
    // Random pixels over 256 colours fill the 4096 codes quickly.
    std::mt19937 random(20261214);
    // These 30000 pixels rarely repeat a pair, so most codes add an entry. From 258 entries, 3838
    // additions fill the table, hence more than one later clear.
    const int32_t width = 200, height = 150;
    std::vector<uint8_t> pixels(size_t(width * height));
    for (uint8_t& p : pixels)
        p = uint8_t(random());
    std::vector<uint32_t> table(256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = 0xFF000000u | uint32_t(i * 0x010101);
    DecodedGif decoded;
    ASSERT_TRUE(DecodeGif(Encode(width, height, pixels, table, -1), &decoded));
    EXPECT_GT(decoded.laterClears, 1);
    EXPECT_EQ(decoded.codeWidthAfterClear, 9);
    EXPECT_LE(decoded.longestBlock, 254u);
    EXPECT_EQ(decoded.longestBlock, 254u);
    EXPECT_EQ(decoded.pixels, pixels);
}

TEST(GIFWriterTest, InterlacedImagesSendRowsInPassOrder)
{
    const int32_t width = 2, height = 10;
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        pixels.insert(pixels.end(), {uint8_t(y % 4), uint8_t(y % 4)});
    DecodedGif decoded;
    ASSERT_TRUE(DecodeGif(Encode(width, height, pixels, kGreyTable, -1, /*interlace=*/true), &decoded));
    EXPECT_EQ(decoded.imagePacked, 0x40);
    std::vector<uint8_t> expected;
    // Passes take every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
    // DecodeGif leaves rows in file order, so the expected pixels are reordered here.
    for (int32_t y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9})
        expected.insert(expected.end(), {uint8_t(y % 4), uint8_t(y % 4)});
    EXPECT_EQ(decoded.pixels, expected);
}

TEST(GIFWriterTest, RefusesSizesItsFieldsCannotHoldBeforeWriting)
{
    const std::vector<uint8_t> pixels(16, 0);
    struct Case {
        int32_t width, height;
        std::vector<uint32_t> table;
    };
    // A width of 70000 exceeds the 16-bit field's 65535, and a table must have 1 to 256 entries.
    const Case cases[] = {
        {0, 1, kGreyTable}, {1, 0, kGreyTable}, {70000, 1, kGreyTable}, {1, 1, {}},
        {1, 1, std::vector<uint32_t>(257, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        int16_t err = 0;
        Handle h = nullptr;
        VHandleStream stream(&h);
        ASSERT_EQ(stream.OpenWriting(), 0);
        // The buffer has just 16 bytes, so the 70000-wide case relies on the refusal coming before
        // any pixel is read.
        err = GIFEncode(stream, c.width, c.height, false, 0, 0, c.table.data(), int32_t(c.table.size()),
            GIFPixels{pixels.data(), 0x7FFF});
        EXPECT_EQ(err, kGIFErrSize);
        EXPECT_EQ(stream.GetSize(), 0u);
        (void)stream.CloseWriting(true);   // the refusal above is what is checked
        TbDisposeHandle(h);
    }
    EXPECT_EQ(WriteGIF(nullptr), nullptr);
    Handle tooShort = TbNewHandle(6);
    EXPECT_EQ(WriteGIF(tooShort), nullptr);
    TbDisposeHandle(tooShort);
}

TEST(GIFWriterTest, ImageMagickReadsTheFileAsTheSourcePicture)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    DirectPicturePlayer player;
    // Colours of the default table's 6 x 6 x 6 cube, so the 8-bit world
    // keeps them exactly: stripes and a gradient over 40 x 30, without
    // white (white is the file's transparent colour).
    NativeImage image = Filled(40, 30, 0xFFFFFFFF);
    // Every channel is a multiple of 51. Red and green reach 5 * 51 = 255, but blue stops at 4 *
    // 51 = 204, so no pixel is white.
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            image.pixels[size_t(y * image.width + x)] =
                0xFF000000u | uint32_t((x / 7) * 51) << 16 | uint32_t((y / 5) * 51) << 8 | uint32_t(((x + y) % 5) * 51);
    Handle picture = PictureOf(image);
    ASSERT_NE(picture, nullptr);
    Handle gif = WriteGIF(picture);
    ASSERT_NE(gif, nullptr);
    const std::vector<uint8_t> bytes = BytesOf(gif);
    const std::string gifPath = TempPath("writer.gif");
    WriteFile(gifPath, bytes.data(), bytes.size());
    WritePpm(TempPath("writer.ppm"), image);
    EXPECT_EQ(CommandOutput("identify -format '%m %w %h' " + gifPath), "GIF 40 30");
    // The AE metric counts differing pixels, and compare exits with 0 only when the images match.
    // The count goes to the error output, which is dropped, so the exit status alone decides.
    const std::string compare = "compare -metric AE " + gifPath + " " + TempPath("writer.ppm")
        + " null: 2>/dev/null";
    EXPECT_EQ(std::system(compare.c_str()), 0) << compare;
    TbDisposeHandle(gif);
    TbDisposeHandle(picture);
}
