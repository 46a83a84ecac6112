// A small white bitmap with a device context on it, and text pictures of
// its pixels and of regions, for the tests of the device contexts and of
// what draws through them.
#pragma once

#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace nativedctest {

constexpr NativeColor kWhite = 0xFFFFFF;
constexpr NativeColor kBlack = 0x000000;
constexpr NativeColor kRed = 0x0000FF;
constexpr NativeColor kBlue = 0xFF0000;

// The rows, each ended by a line feed.
inline std::string Lines(std::initializer_list<const char*> rows)
{
    std::string out;
    for (const char* row : rows)
        out += std::string(row) + "\n";
    return out;
}

// '#' where the region holds the pixel, '.' elsewhere.
inline std::string RegionPicture(NativeRegionRef region, int32_t width, int32_t height)
{
    std::string out;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            out += NativeRegionContainsPoint(region, x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// A 16 x 12 white bitmap with a DC on it.
class BitmapDCTest : public testing::Test {
protected:
    void SetUp() override
    {
        fBitmap = NativeBitmapCreate(16, 12);
        ASSERT_NE(fBitmap, nullptr);
        Clear(kWhite);
        fDC = NativeDCCreateForBitmap(fBitmap);
        ASSERT_NE(fDC, nullptr);
    }

    void TearDown() override
    {
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
    }

    void Clear(NativeColor colour) { NativeBitmapFill(fBitmap, NativeColorToPixel(colour)); }

    NativeColor At(int32_t x, int32_t y) const { return NativePixelToColor(NativeBitmapGetPixel(fBitmap, x, y)); }

    // '.' white, '#' black, 'r' red, 'b' blue, '?' any other colour; the
    // window [0, width) x [0, height).
    std::string Picture(int32_t width = 16, int32_t height = 12) const
    {
        std::string out;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                switch (At(x, y)) {
                case kWhite: out += '.'; break;
                case kBlack: out += '#'; break;
                case kRed: out += 'r'; break;
                case kBlue: out += 'b'; break;
                default: out += '?'; break;
                }
            }
            out += '\n';
        }
        return out;
    }

    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
};

} // namespace nativedctest
