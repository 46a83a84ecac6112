/*
 * Tests the decoding, encoding and size checking of images against ImageMagick, stored fixtures
 * and broken input. A small generated picture goes to ImageMagick as a PPM or through the encoder
 * to bytes, comes back through the decoder, and is compared channel by channel within a tolerance
 * per format. The fixture test compares with stored PNGs, so it needs no ImageMagick at run time.
 * The remaining tests feed damaged files, extreme dimensions and incomplete pictures, and check
 * the error codes and, where there is an output, that a refusal leaves its size as it was.
 */
#include "platform/native/NativeImageCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The shell's status is 0 only when both tools are found; their paths are discarded to keep the
// test log quiet.
bool HaveImageMagick()
{
    return std::system("command -v convert >/dev/null 2>&1 && command -v compare >/dev/null 2>&1") == 0;
}

// The process id keeps test processes that run at the same time from overwriting each other's
// files.
std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "kq_codec_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty vector, not an error, so a test that depends on the
// file has to notice that itself.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream closes on return, so a command started afterwards sees the whole file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 13 x 7 picture of four flat colours in quarters and a black diagonal:
// few colours (a GIF holds them exactly), flat areas (JPEG keeps them close).
NativeImage SamplePicture()
{
    NativeImage image;
    image.width = 13;
    image.height = 7;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            // Pixels are 0xAARRGGBB, pushed row by row from the top. Pixel (6, 0) is green and (0,
            // 4) is blue; the diagonal then overrides the quarter, so (6, 6) is black and not
            // white.
            uint32_t colour = y < 4 ? (x < 6 ? 0xFFFF0000 : 0xFF00C000) : (x < 6 ? 0xFF2040FF : 0xFFFFFFFF);
            if (x == y)
                colour = 0xFF000000;
            image.pixels.push_back(colour);
        }
    }
    return image;
}

// The picture as a binary PPM, which ImageMagick reads without options.
void WritePpm(const std::string& path, const NativeImage& image)
{
    std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (uint32_t p : image.pixels) {
        // Three bytes per pixel in the order red, green, blue. Alpha is dropped, which loses
        // nothing because the sample is opaque throughout.
        bytes.push_back(uint8_t(p >> 16));
        bytes.push_back(uint8_t(p >> 8));
        bytes.push_back(uint8_t(p));
    }
    WriteFile(path, bytes);
}

// The CRC of PNG chunks (ISO 3309), so a test can change a header and keep
// the file valid.
uint32_t PngCrc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Works from the low bit up: 0 - (crc & 1) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// The result is signed so that callers can subtract two channels and take the absolute value
// without wrapping below zero.
int32_t Channel(uint32_t p, int shift)
{
    return int32_t((p >> shift) & 0xFF);
}

// The largest difference of any channel of any pixel.
int32_t LargestDifference(const NativeImage& a, const NativeImage& b)
{
    // Pixels past the end of the shorter picture are not compared, so the callers check the
    // dimensions separately.
    int32_t largest = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int shift : {0, 8, 16, 24})
            largest = std::max(largest, std::abs(Channel(a.pixels[i], shift) - Channel(b.pixels[i], shift)));
    return largest;
}

// The extension also names the temporary file, and from it ImageMagick chooses the format to
// write.
struct FormatCase {
    const char* extension;
    NativeImageFormat format;
    int32_t tolerance;   // per channel; JPEG is lossy
};

const FormatCase kFormats[] = {
    {"png", NativeImageFormat::kPng, 0},
    {"jpg", NativeImageFormat::kJpeg, 40},
    {"gif", NativeImageFormat::kGif, 0},
    {"tif", NativeImageFormat::kTiff, 0},
};

} // namespace

TEST(NativeImageCodecTest, ReadsFilesImageMagickWrote)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const NativeImage sample = SamplePicture();
    const std::string ppm = TempPath("sample.ppm");
    WritePpm(ppm, sample);
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.extension);
        const std::string path = TempPath(std::string("sample.") + c.extension);
        const std::string command = "convert " + ppm + (c.format == NativeImageFormat::kJpeg ? " -quality 95 " : " ")
            + path;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::vector<uint8_t> bytes = ReadFile(path);
        EXPECT_EQ(NativeImageFormatOf(bytes.data(), bytes.size()), c.format);
        NativeImage decoded;
        ASSERT_EQ(NativeImageDecode(bytes.data(), bytes.size(), &decoded), kNativeImageNoErr);
        EXPECT_EQ(decoded.width, sample.width);
        EXPECT_EQ(decoded.height, sample.height);
        ASSERT_EQ(decoded.pixels.size(), sample.pixels.size());
        EXPECT_LE(LargestDifference(decoded, sample), c.tolerance);
    }
}

TEST(NativeImageCodecTest, DecodesAsImageMagickDoes)
{
    // Files ImageMagick wrote (tests/images/make.sh), each beside its own
    // decoding of it as an RGBA PNG: the colours of pixels with alpha from 1
    // up, read as stored; transparent pixels have no colour to compare.
    // Where the file's colours have 16 bits that are not multiples of 257,
    // ImageMagick's reduction to 8 bits cuts (v / 257), ours rounds: one
    // step apart at most.
    const struct {
        const char* name;
        int32_t tolerance;
    } kFiles[] = {{"palette-alpha.tif", 1}, {"rgba-low-alpha.tif", 0}, {"rgba16.tif", 0}, {"rgb16.tif", 1},
        {"palette.gif", 0}, {"transparent.gif", 0}};
    for (const auto& [name, tolerance] : kFiles) {
        SCOPED_TRACE(name);
        const std::string path = std::string(KQ_IMAGE_FIXTURES) + "/" + name;
        const std::vector<uint8_t> bytes = ReadFile(path);
        // The expected picture sits beside the file under its full name, such as palette.gif.png,
        // and goes through the same decoder, so this test relies on PNG decoding being right.
        const std::vector<uint8_t> expectedBytes = ReadFile(path + ".png");
        ASSERT_FALSE(bytes.empty());
        NativeImage decoded, expected;
        ASSERT_EQ(NativeImageDecode(bytes.data(), bytes.size(), &decoded), kNativeImageNoErr);
        ASSERT_EQ(NativeImageDecode(expectedBytes.data(), expectedBytes.size(), &expected), kNativeImageNoErr);
        ASSERT_EQ(decoded.width, expected.width);
        ASSERT_EQ(decoded.height, expected.height);
        int32_t differing = 0, translucent = 0;
        std::string first;
        for (size_t i = 0; i < expected.pixels.size(); ++i) {
            const uint32_t want = expected.pixels[i], got = decoded.pixels[i];
            if ((want >> 24) != 0 && (want >> 24) != 255)
                ++translucent;
            if ((want >> 24) == 0 && (got >> 24) == 0)
                continue;
            int32_t largest = 0;
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(Channel(want, shift) - Channel(got, shift)));
            // The tolerance covers colour only: alpha must match exactly, so a pixel that is
            // transparent in just one of the pictures counts as differing.
            if (largest <= tolerance && (want >> 24) == (got >> 24))
                continue;
            // Only the first differing pixel is described; the later ones are just counted.
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %zu: 0x%08X, ImageMagick 0x%08X", i, got, want);
                first = text;
            }
        }
        EXPECT_EQ(differing, 0) << first;
        // The alpha files hold translucent pixels, the low ones included.
        if (std::string(name).find("alpha") != std::string::npos) {
            // Guards the fixtures themselves: if they held hardly any translucent pixels, the
            // comparison above would pass without testing alpha.
            EXPECT_GT(translucent, 32);
        }
    }
}

TEST(NativeImageCodecTest, WrittenFilesReadBackHereAndInImageMagick)
{
    const NativeImage sample = SamplePicture();
    const bool magick = HaveImageMagick();
    if (magick)
        WritePpm(TempPath("reference.ppm"), sample);
    for (const FormatCase& c : kFormats) {
        if (c.format == NativeImageFormat::kGif)
            continue;   // the program's GIF writer is its own (GIFWriter)
        SCOPED_TRACE(c.extension);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(NativeImageEncode(c.format, sample, 95, &bytes), kNativeImageNoErr);
        NativeImage decoded;
        ASSERT_EQ(NativeImageDecode(bytes.data(), bytes.size(), &decoded), kNativeImageNoErr);
        EXPECT_EQ(decoded.width, sample.width);
        EXPECT_EQ(decoded.height, sample.height);
        EXPECT_LE(LargestDifference(decoded, sample), c.tolerance);
        // Without ImageMagick the round trip through our own decoder is still checked; only the
        // outside opinion is left out.
        if (!magick)
            continue;
        const std::string path = TempPath(std::string("written.") + c.extension);
        WriteFile(path, bytes);
        // Absolute error count with a fuzz of the tolerance: 0 differing pixels.
        const std::string command = "compare -metric AE -fuzz " + std::to_string(c.tolerance * 100 / 255 + 1) + "% "
            + path + " " + TempPath("reference.ppm") + " null: 2>/dev/null";
        // The fuzz is a whole percentage rounded up past the tolerance: 40 * 100 / 255 + 1 gives
        // 16 for JPEG, and 0 gives 1 for the others. The tool exits with 0 only when no pixel
        // differs by more than that.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

TEST(NativeImageCodecTest, RefusesBadInputWithAClearError)
{
    const NativeImage sample = SamplePicture();
    std::vector<uint8_t> png;
    ASSERT_EQ(NativeImageEncode(NativeImageFormat::kPng, sample, 0, &png), kNativeImageNoErr);

    // The PNG's header claims 30000 x 30000 pixels, far more than its bytes
    // can hold; its checksum is made right so that only the size is wrong.
    std::vector<uint8_t> huge = png;
    // After the 8-byte signature, the 4-byte length and the 4-byte type, the width starts at byte
    // 16 and the height at byte 20, both big-endian; 0x00007530 is 30000.
    for (int i : {16, 20}) {
        huge[size_t(i)] = 0;
        huge[size_t(i) + 1] = 0;
        huge[size_t(i) + 2] = 0x75;
        huge[size_t(i) + 3] = 0x30;
    }
    const uint32_t crc = PngCrc(huge.data() + 12, 17);   // the chunk's type and its 13 bytes
    // The checksum follows the 13 data bytes, at bytes 29 to 32, highest byte first.
    for (int i = 0; i < 4; ++i)
        huge[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    std::vector<uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '!', '!', '!'};
    // A signature and a size of 1 x 1, ending before the rest of the screen descriptor.
    const std::vector<uint8_t> gifHeaderOnly = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    // The first directory is said to start at offset 8, which is exactly where these bytes end.
    const std::vector<uint8_t> tiffHeaderOnly = {'I', 'I', '*', 0, 8, 0, 0, 0};
    // The start marker and a segment that announces a length of 16, with nothing after it.
    const std::vector<uint8_t> jpegStartOnly = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16};

    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int16_t expected;
    };
    const Case cases[] = {
        {"claims-30000-square", &huge, kNativeImageErrTooLarge},
        {"truncated-png", &truncated, kNativeImageErrDamaged},
        {"not-an-image", &text, kNativeImageErrFormat},
        {"gif-header-only", &gifHeaderOnly, kNativeImageErrDamaged},
        {"tiff-header-only", &tiffHeaderOnly, kNativeImageErrDamaged},
        {"jpeg-start-only", &jpegStartOnly, kNativeImageErrDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeImage out;
        // A value no decoder would produce; finding it afterwards shows that a failed decode did
        // not write the width.
        out.width = -7;
        const int16_t err = NativeImageDecode(c.bytes->data(), c.bytes->size(), &out);
        EXPECT_EQ(err, c.expected);
        EXPECT_EQ(out.width, -7);
    }
}

TEST(NativeImageCodecTest, SizeLimitsFollowTheBytesPresent)
{
    struct Case {
        // Signed, so that a negative dimension can be passed and seen to be refused.
        int64_t width, height;
        size_t fileSize;
        int16_t expected;
    };
    // Zero and negative sides give the same error as oversized ones. A side of 32768 is refused
    // although 32768 x 1 is few pixels, so sides are limited apart from the area. 1024 x 1024
    // passes even with no bytes, one more column does not. 8192 x 8192 passes with 8192 bytes, yet
    // one more row fails even with 100 MiB.
    const Case cases[] = {
        {1, 1, 10, kNativeImageNoErr},
        {0, 5, 100, kNativeImageErrTooLarge},
        {5, -1, 100, kNativeImageErrTooLarge},
        {32768, 1, 100000, kNativeImageErrTooLarge},
        {1024, 1024, 0, kNativeImageNoErr},               // the small allowance
        {1025, 1024, 0, kNativeImageErrTooLarge},
        {8192, 8192, 8192, kNativeImageNoErr},            // 1 MiB + 64 MiB
        {8192, 8193, 100u << 20, kNativeImageErrTooLarge},  // past the pixel ceiling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " from " + std::to_string(c.fileSize));
        EXPECT_EQ(NativeImageCheckSize(c.width, c.height, c.fileSize), c.expected);
    }
}

TEST(NativeImageCodecTest, EncodeRefusesImagesWithoutMatchingPixels)
{
    NativeImage image = SamplePicture();
    // Leaves 90 pixels for a 13 x 7 picture that needs 91.
    image.pixels.pop_back();
    std::vector<uint8_t> out = {1};
    EXPECT_EQ(NativeImageEncode(NativeImageFormat::kPng, image, 0, &out), kNativeImageErrParam);
    // This picture is complete, so the refusal comes from the format alone.
    EXPECT_EQ(NativeImageEncode(NativeImageFormat::kGif, SamplePicture(), 0, &out), kNativeImageErrFormat);
    // The single byte put in beforehand is still the only one, so neither refusal cleared or
    // extended the output.
    EXPECT_EQ(out.size(), 1u);
}
