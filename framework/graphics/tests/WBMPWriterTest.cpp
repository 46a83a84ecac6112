// The wireless bitmap writer: the header's multi-byte sizes, rows of bits
// (a set bit for a pixel that is not black), the part of a large picture
// it keeps, and the picture export that reaches it.
#include "framework/graphics/WBMPWriter.h"

#include "framework/graphics/PictureBridge.h"
#include "framework/graphics/PictureDrawHooks.h"
#include "framework/graphics/tests/ImageTestSupport.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace WBMPWriterTest_local {

using namespace imagetest;

namespace {

std::vector<uint8_t> TakeBytes(Handle h)
{
    std::vector<uint8_t> bytes;
    if (h == nullptr)
        return bytes;
    {
        HandleLockGuard lock(h);
        const auto* data = reinterpret_cast<const uint8_t*>(lock.Data());
        bytes.assign(data, data + TbGetHandleSize(h));
    }
    TbDisposeHandle(h);
    return bytes;
}

std::vector<uint8_t> WbmpOf(const NativeImage& image)
{
    Handle picture = PictureOf(image);
    EXPECT_NE(picture, nullptr);
    std::vector<uint8_t> bytes = TakeBytes(PictureToWBMP(picture));
    TbDisposeHandle(picture);
    return bytes;
}

TEST(WBMPWriterTest, MultiByteIntegersCarrySevenBitsAByte)
{
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{0, {0x00}}, {10, {0x0A}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {255, {0x81, 0x7F}},
        {16384, {0x81, 0x80, 0x00}}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        AppendWBMPInteger(c.value, &out);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
}

TEST(WBMPWriterTest, AWhitePictureGivesSetBitsAndZeroPadding)
{
    DirectPicturePlayer player;
    std::vector<uint8_t> expected = {0, 0, 10, 10};
    for (int i = 0; i < 10; ++i) {
        expected.push_back(0xFF);
        expected.push_back(0xC0);
    }
    EXPECT_EQ(WbmpOf(Filled(10, 10, 0xFFFFFFFF)), expected);
    // No picture: one white pixel.
    EXPECT_EQ(TakeBytes(PictureToWBMP(nullptr)), (std::vector<uint8_t>{0, 0, 1, 1, 0x80}));
}

TEST(WBMPWriterTest, DarkPixelsBecomeBlackAndLightOnesWhite)
{
    DirectPicturePlayer player;
    // 9 x 2: black first and last columns, a dark grey second (black), a
    // light grey third (white), the rest white.
    NativeImage image = Filled(9, 2, 0xFFFFFFFF);
    for (int32_t y = 0; y < 2; ++y) {
        image.pixels[size_t(y) * 9 + 0] = 0xFF000000;
        image.pixels[size_t(y) * 9 + 1] = 0xFF202020;
        image.pixels[size_t(y) * 9 + 2] = 0xFFD0D0D0;
        image.pixels[size_t(y) * 9 + 8] = 0xFF000000;
    }
    // Row: 0 0 1 1 1 1 1 1 | 0 -> 0x3F 0x00.
    EXPECT_EQ(WbmpOf(image), (std::vector<uint8_t>{0, 0, 9, 2, 0x3F, 0x00, 0x3F, 0x00}));
}

TEST(WBMPWriterTest, ALargePictureKeepsItsTopLeft255Columns)
{
    DirectPicturePlayer player;
    NativeImage image = Filled(300, 100, 0xFFFFFFFF);
    // A black last kept column (254) and one past the kept part (255).
    for (int32_t y = 0; y < 100; ++y) {
        image.pixels[size_t(y) * 300 + 254] = 0xFF000000;
        image.pixels[size_t(y) * 300 + 255] = 0xFF000000;
    }
    const std::vector<uint8_t> bytes = WbmpOf(image);
    ASSERT_EQ(bytes.size(), size_t(2 + 2 + 1 + 32 * 100));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), (std::vector<uint8_t>{0, 0, 0x81, 0x7F, 100}));
    for (int32_t y = 0; y < 100; ++y) {
        const size_t row = 5 + size_t(y) * 32;
        EXPECT_EQ(bytes[row], 0xFF) << y;
        // Columns 248 to 253 white, 254 black, the unused bit 0.
        EXPECT_EQ(bytes[row + 31], 0xFC) << y;
    }
}

TEST(WBMPWriterTest, ThePictureExportWritesWbmp)
{
    DirectPicturePlayer player;
    PictureModuleStartup();
    Handle picture = PictureOf(Filled(3, 1, 0xFFFFFFFF));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(TakeBytes(ExportPictureToHandle(picture, kExportSubtypeWbmp)),
        (std::vector<uint8_t>{0, 0, 3, 1, 0xE0}));
    TbDisposeHandle(picture);
    PictureModuleShutdown();
}

} // namespace

} // namespace WBMPWriterTest_local
