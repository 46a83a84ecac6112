// A small white bitmap with a device context and a painter prepared on it,
// and text pictures of pixels and regions, for the painter's tests.
#pragma once

#include "framework/core/VSystem.h"
#include "framework/graphics/VPainter.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace paintertest {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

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

class PainterTest : public testing::Test {
protected:
    void SetUp() override
    {
        fSavedOSCode = gOSVersionCode;
        gOSVersionCode = kOSVersionVistaOrLater;
        fBitmap = NativeBitmapCreate(16, 12);
        ASSERT_NE(fBitmap, nullptr);
        Clear(kWhite);
        fDC = NativeDCCreateForBitmap(fBitmap);
        ASSERT_NE(fDC, nullptr);
        fPainter = std::make_unique<VPainter>(fDC, true);
    }

    void TearDown() override
    {
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
        gOSVersionCode = fSavedOSCode;
    }

    void Clear(uint32_t colour) { NativeBitmapFill(fBitmap, NativeColorToPixel(colour)); }

    uint32_t At(int32_t x, int32_t y) const { return NativePixelToColor(NativeBitmapGetPixel(fBitmap, x, y)); }

    // '.' white, '#' black, 'r' red, 'b' blue, '?' any other colour.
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

    // The picture with every non-white pixel as '#'.
    std::string Coverage(int32_t width = 16, int32_t height = 12) const
    {
        std::string out = Picture(width, height);
        for (char& c : out) {
            if (c != '.' && c != '\n')
                c = '#';
        }
        return out;
    }

    // What the device context has selected is what the painter prepared.
    void ExpectPreparedSelections() const
    {
        EXPECT_EQ(NativeDCGetPen(fDC), NativeStockPen(NativeStockPenKind::kBlack));
        EXPECT_EQ(NativeDCGetBrush(fDC), NativeStockBrush(NativeStockBrushKind::kBlack));
    }

    int32_t fSavedOSCode = 0;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
};

} // namespace paintertest
