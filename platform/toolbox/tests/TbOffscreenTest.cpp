/*
 * Exercises offscreen worlds and the copying of pixels between maps of 1, 8 and 32 bits. Most
 * tests draw into a small 32-bit world that the fixture makes current, because the fore and back
 * colours and the clip are set on the current port and TbCopyBits takes them from there. The
 * pixels are then read straight from the map's memory and compared as 32-bit values. The last
 * tests make worlds of other depths and pass arguments that must be refused.
 */
#include "platform/toolbox/TbOffscreen.h"

#include "platform/toolbox/TbPortColor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A 32-bit world of width x height made current for the test's scope.
class WorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Rect is top, left, bottom, right, so this world has two rows of four pixels.
        ASSERT_EQ(TbNewGWorld(&fWorld, 32, Rect{0, 0, 2, 4}, 0), kTbNoErr);
        // The old port and device are saved before the world becomes current, and the pixels are
        // locked before a test uses baseAddr.
        TbGetGWorld(&fSavedPort, &fSavedDevice);
        TbSetGWorld(TbGWorldPort(fWorld), nullptr);
        fMap = TbGetGWorldPixMap(fWorld);
        ASSERT_TRUE(TbLockPixels(fMap));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The saved port is current again before the world goes, so the
        // current port is not left in a disposed world.
        TbUnlockPixels(fMap);
        TbSetGWorld(fSavedPort, fSavedDevice);
        TbDisposeGWorld(fWorld);
    }
    uint32_t Pixel(int32_t h, int32_t v) const
    {
        // The high bits of rowBytes hold flags such as kTbPixMapFlag; without the mask the row
        // offset would be far too large.
        return reinterpret_cast<const uint32_t*>(fMap->baseAddr + v * (fMap->rowBytes & kTbRowBytesMask))[h];
    }
    std::vector<uint32_t> Row(int32_t v) const
    {
        std::vector<uint32_t> out;
        for (int32_t h = 0; h < 4; ++h)
            out.push_back(Pixel(h, v));
        return out;
    }

    GWorldPtr fWorld = nullptr;
    TbPixMap* fMap = nullptr;
    GrafPtr fSavedPort = nullptr;
    GDHandle fSavedDevice = nullptr;
};

// A one-bit bit map of 4 x 1: black, white, black, white.
struct OneBitRow {
    uint8_t bits[2] = {0xA0, 0x00};
    TbPixMap map = {reinterpret_cast<Ptr>(bits), 2, Rect{0, 0, 1, 4}, 1, nullptr, 0};
};

TEST_F(WorldTest, NewWorldIsWhiteAndItsPortCurrentOnlyWhenSet)
{
    EXPECT_EQ(Row(0), std::vector<uint32_t>(4, kWhite));
    EXPECT_EQ(fMap->pixelSize, 32);
    EXPECT_NE(fMap->rowBytes & kTbPixMapFlag, 0);
    GrafPtr port = nullptr;
    TbGetGWorld(&port, nullptr);
    EXPECT_EQ(port, TbGWorldPort(fWorld));
}

TEST_F(WorldTest, OneBitSourceTakesForeAndBackColoursByMode)
{
    struct Case {
        int16_t mode;
        std::vector<uint32_t> expected;   // over a destination of blue pixels
    };
    // Inverting turns over the three colour bytes and leaves the top byte at 0xFF.
    const uint32_t notBlue = 0xFFFFFF00u;
    const Case cases[] = {
        {kTbSrcCopy, {kRed, kWhite, kRed, kWhite}},
        {kTbNotSrcCopy, {kWhite, kRed, kWhite, kRed}},
        {kTbSrcOr, {kRed, kBlue, kRed, kBlue}},
        {kTbSrcXor, {notBlue, kBlue, notBlue, kBlue}},
        {kTbSrcBic, {kWhite, kBlue, kWhite, kBlue}},
        {kTbNotSrcOr, {kBlue, kRed, kBlue, kRed}},
        {kTbSrcCopy | kTbDitherCopy, {kRed, kWhite, kRed, kWhite}},
    };
    OneBitRow source;
    // Set bits take red and clear bits white in a plain copy. The Or modes write red only where
    // the source, or its inverse, has a set bit, and Bic writes white there; the other pixels stay
    // blue.
    TbSetForeColorRGB(RGBColor{0xFFFF, 0, 0});
    TbBackColor(kTbWhiteColor);
    for (const Case& c : cases) {
        // Most of the modes keep part of the destination, so the row is made blue again before
        // each one.
        for (int32_t h = 0; h < 4; ++h)
            reinterpret_cast<uint32_t*>(fMap->baseAddr)[h] = kBlue;
        ASSERT_EQ(TbCopyBits(&source.map, fMap, Rect{0, 0, 1, 4}, Rect{0, 0, 1, 4}, c.mode, nullptr), kTbNoErr);
        EXPECT_EQ(Row(0), c.expected) << "mode " << c.mode;
    }
}

TEST_F(WorldTest, TransparentModeLeavesTheBackColourOut)
{
    uint32_t pixels[4] = {kRed, kWhite, kBlue, kWhite};
    TbPixMap source = {reinterpret_cast<Ptr>(pixels), int16_t(16 | kTbPixMapFlag), Rect{0, 0, 1, 4}, 32, nullptr, 0};
    for (int32_t h = 0; h < 4; ++h)
        reinterpret_cast<uint32_t*>(fMap->baseAddr)[h] = kBlack;
    // Source pixels equal to this colour are skipped, so the black already in columns 1 and 3
    // shows through.
    TbBackColor(kTbWhiteColor);
    ASSERT_EQ(TbCopyBits(&source, fMap, Rect{0, 0, 1, 4}, Rect{0, 0, 1, 4}, kTbTransparent, nullptr), kTbNoErr);
    EXPECT_EQ(Row(0), (std::vector<uint32_t>{kRed, kBlack, kBlue, kBlack}));
}

TEST_F(WorldTest, CopyScalesAndKeepsToTheMaskAndTheClip)
{
    uint32_t pixels[2] = {kRed, kBlue};
    TbPixMap source = {reinterpret_cast<Ptr>(pixels), int16_t(8 | kTbPixMapFlag), Rect{0, 0, 1, 2}, 32, nullptr, 0};
    // Two pixels stretched over 4 x 2 make each source pixel a 2 x 2 square.
    ASSERT_EQ(TbCopyBits(&source, fMap, Rect{0, 0, 1, 2}, Rect{0, 0, 2, 4}, kTbSrcCopy, nullptr), kTbNoErr);
    EXPECT_EQ(Row(0), (std::vector<uint32_t>{kRed, kRed, kBlue, kBlue}));
    EXPECT_EQ(Row(1), (std::vector<uint32_t>{kRed, kRed, kBlue, kBlue}));

    RgnHandle mask = TbNewRegion();
    // The mask covers columns 1 to 3 of both rows and the clip columns 0 to 2 of the first. Both
    // apply, which leaves columns 1 and 2 of row 0. The source rectangle holds just the blue
    // pixel.
    TbRectRegion(mask, Rect{0, 1, 2, 4});
    TbClipRect(Rect{0, 0, 1, 3});
    ASSERT_EQ(TbCopyBits(&source, fMap, Rect{0, 1, 1, 2}, Rect{0, 0, 2, 4}, kTbSrcCopy, mask), kTbNoErr);
    EXPECT_EQ(Row(0), (std::vector<uint32_t>{kRed, kBlue, kBlue, kBlue}));   // columns 1 and 2 only
    EXPECT_EQ(Row(1), (std::vector<uint32_t>{kRed, kRed, kBlue, kBlue}));    // outside the clip
    TbDisposeRegion(mask);
}

TEST_F(WorldTest, HugeDestinationRectangleVisitsOnlyTheMapsPixels)
{
    uint32_t pixel = kRed;
    TbPixMap source = {reinterpret_cast<Ptr>(&pixel), int16_t(4 | kTbPixMapFlag), Rect{0, 0, 1, 1}, 32, nullptr, 0};
    // The rectangle spans 64000 x 64000, over four thousand million pixels, while the map has
    // eight. The copy has to cut it to the map before it loops.
    ASSERT_EQ(TbCopyBits(&source, fMap, Rect{0, 0, 1, 1}, Rect{-32000, -32000, 32000, 32000}, kTbSrcCopy, nullptr),
        kTbNoErr);
    EXPECT_EQ(Row(1), std::vector<uint32_t>(4, kRed));
}

TEST(TbOffscreen, EightBitAndOneBitWorldsTakeTheNearestColour)
{
    GWorldPtr eight = nullptr;
    GWorldPtr one = nullptr;
    ASSERT_EQ(TbNewGWorld(&eight, 8, Rect{0, 0, 1, 2}, 0), kTbNoErr);
    ASSERT_EQ(TbNewGWorld(&one, 1, Rect{0, 0, 1, 2}, 0), kTbNoErr);
    // The bytes of the first colour are multiples of 0x33, so it survives the trip through 8 bits
    // exactly. 0x10 is not, so the second pixel is checked only through the one-bit world.
    uint32_t pixels[2] = {0xFFCCFF99u, 0xFF101010u};
    TbPixMap source = {reinterpret_cast<Ptr>(pixels), int16_t(8 | kTbPixMapFlag), Rect{0, 0, 1, 2}, 32, nullptr, 0};
    ASSERT_EQ(TbCopyBits(&source, TbGetGWorldPixMap(eight), Rect{0, 0, 1, 2}, Rect{0, 0, 1, 2}, kTbSrcCopy, nullptr),
        kTbNoErr);
    ASSERT_EQ(TbCopyBits(TbGetGWorldPixMap(eight), TbGetGWorldPixMap(one), Rect{0, 0, 1, 2}, Rect{0, 0, 1, 2},
                  kTbSrcCopy, nullptr),
        kTbNoErr);
    uint32_t back[2] = {};
    TbPixMap target = {reinterpret_cast<Ptr>(back), int16_t(8 | kTbPixMapFlag), Rect{0, 0, 1, 2}, 32, nullptr, 0};
    ASSERT_EQ(TbCopyBits(TbGetGWorldPixMap(eight), &target, Rect{0, 0, 1, 2}, Rect{0, 0, 1, 2}, kTbSrcCopy, nullptr),
        kTbNoErr);
    EXPECT_EQ(back[0], 0xFFCCFF99u);   // on the colour cube
    // The first pixel is the top bit, so a light and then a dark pixel give binary 01, or 0x40.
    EXPECT_EQ(uint8_t(TbGetGWorldPixMap(one)->baseAddr[0]), 0x40);   // white, then black (bit 1)
    TbDisposeGWorld(eight);
    TbDisposeGWorld(one);
}

TEST(TbOffscreen, BadArgumentsAreRefused)
{
    GWorldPtr world = nullptr;
    EXPECT_EQ(TbNewGWorld(&world, 12, Rect{0, 0, 4, 4}, 0), kTbBadDepthErr);
    EXPECT_EQ(TbNewGWorld(&world, 32, Rect{0, 0, 0, 4}, 0), kTbBadRectErr);
    EXPECT_EQ(TbNewGWorld(nullptr, 32, Rect{0, 0, 4, 4}, 0), kTbParamErr);
    // None of the refused calls stored anything in the caller's pointer.
    EXPECT_EQ(world, nullptr);
    uint8_t bits[1] = {};
    // Sixteen one-bit pixels need two bytes a row and the map claims one. The map below has eight
    // pixels, which just fit.
    TbPixMap tooNarrow = {reinterpret_cast<Ptr>(bits), 1, Rect{0, 0, 1, 16}, 1, nullptr, 0};
    TbPixMap fine = {reinterpret_cast<Ptr>(bits), 1, Rect{0, 0, 1, 8}, 1, nullptr, 0};
    EXPECT_EQ(TbCopyBits(&tooNarrow, &fine, Rect{0, 0, 1, 8}, Rect{0, 0, 1, 8}, kTbSrcCopy, nullptr), kTbParamErr);
    EXPECT_EQ(TbCopyBits(nullptr, &fine, Rect{0, 0, 1, 8}, Rect{0, 0, 1, 8}, kTbSrcCopy, nullptr), kTbParamErr);
    // An empty source rectangle is not an error; there is simply nothing to copy.
    EXPECT_EQ(TbCopyBits(&fine, &fine, Rect{0, 0, 1, 0}, Rect{0, 0, 1, 8}, kTbSrcCopy, nullptr), kTbNoErr);
}

} // namespace
