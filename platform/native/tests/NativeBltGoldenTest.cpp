// One scene of bit transfers compared with its golden picture
// (tests/data/bit-transfers.png). Colour channels may differ by
// kTolerance; on a mismatch the actual picture and a difference picture
// (mismatching pixels red on grey) are written beside the test in the build
// folder. KQ_UPDATE_GOLDEN=1 writes the golden picture instead.
#include "platform/native/NativeBlt.h"

#include "platform/native/tests/NativeDCTestSupport.h"

#include "platform/native/tests/NativeGoldenSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int kTolerance = 2;

// The scene: a patterned background, an inverted gradient, a mirrored
// stretch, a monochrome stencil in two colours, a transparent copy and two
// blends.
std::vector<uint32_t> DrawScene()
{
    NativeBitmapRef canvas = NativeBitmapCreate(kWidth, kHeight);
    NativeDCRef dc = NativeDCCreateForBitmap(canvas);
    NativeBitmapFill(canvas, 0xFFFFFFFFu);
    const uint8_t checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    NativeBrushRef pattern = NativeBrushCreatePattern(checker);
    NativeBrushRef old = NativeDCSelectBrush(dc, pattern);
    NativeDCSetTextColor(dc, 0xC0C0C0);
    NativeDCSetBackColor(dc, 0xFFFFFF);
    NativeDCPatBlt(dc, 0, 0, kWidth, kHeight, kNativeRopPatCopy);

    NativeBitmapRef gradient = NativeBitmapCreate(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            NativeBitmapSetPixel(gradient, x, y, 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x80);
    NativeDCRef gradientDC = NativeDCCreateForBitmap(gradient);
    NativeDCBitBlt(dc, 2, 2, 16, 16, gradientDC, 0, 0, kNativeRopSrcInvert);
    NativeDCStretchBlt(dc, 44, 2, -24, 12, gradientDC, 0, 0, 16, 16, kNativeRopSrcCopy);

    NativeBitmapRef stencil = NativeBitmapCreateMonochrome(12, 12);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            NativeBitmapSetPixel(stencil, x, y, (x - 6) * (x - 6) + (y - 6) * (y - 6) < 30 ? 0xFF000000u : 0xFFFFFFFFu);
    NativeDCRef stencilDC = NativeDCCreateForBitmap(stencil);
    NativeBrushRef red = NativeBrushCreateSolid(0x0000FF);
    NativeDCSelectBrush(dc, red);
    NativeDCSetTextColor(dc, 0x000000);   // the stencil's black stays 0 on the colour canvas
    NativeDCSetBackColor(dc, 0xFFFFFF);
    NativeDCBitBlt(dc, 48, 2, 12, 12, stencilDC, 0, 0, kNativeRopMaskPattern);
    NativeDCSetTextColor(dc, 0x008000);
    NativeDCSetBackColor(dc, 0xFFFF00);
    NativeDCStretchBlt(dc, 2, 20, 24, 12, stencilDC, 0, 0, 12, 12, kNativeRopSrcAnd);

    NativeBitmapRef keyed = NativeBitmapCreate(10, 10);
    NativeBitmapFill(keyed, 0xFFFFFFFFu);
    for (int32_t i = 0; i < 10; ++i) {
        NativeBitmapSetPixel(keyed, i, i, 0xFF0000FFu);
        NativeBitmapSetPixel(keyed, 9 - i, i, 0xFF00A000u);
    }
    NativeDCRef keyedDC = NativeDCCreateForBitmap(keyed);
    NativeDCTransparentBlt(dc, 30, 20, 20, 20, keyedDC, 0, 0, 10, 10, 0xFFFFFF);

    NativeBlendFunction half;
    half.constantAlpha = 128;
    NativeDCAlphaBlend(dc, 20, 30, 16, 16, gradientDC, 0, 0, 16, 16, half);
    NativeBitmapRef premultiplied = NativeBitmapCreate(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const uint32_t a = uint32_t(x * 36);
            NativeBitmapSetPixel(premultiplied, x, y, a << 24 | (a * 200 / 255) << 16 | (a * 40 / 255));
        }
    NativeDCRef premultipliedDC = NativeDCCreateForBitmap(premultiplied);
    NativeBlendFunction perPixel;
    perPixel.alphaFormat = kNativeBlendSourceAlpha;
    NativeDCAlphaBlend(dc, 48, 30, 16, 16, premultipliedDC, 0, 0, 8, 8, perPixel);

    uint32_t* p = NativeBitmapPixels(canvas);
    std::vector<uint32_t> pixels(p, p + kWidth * kHeight);
    NativeDCSelectBrush(dc, old);
    for (NativeDCRef d : {dc, gradientDC, stencilDC, keyedDC, premultipliedDC})
        NativeDCDelete(d);
    for (NativeBitmapRef b : {canvas, gradient, stencil, keyed, premultiplied})
        NativeBitmapDelete(b);
    NativeBrushDelete(pattern);
    NativeBrushDelete(red);
    return pixels;
}

TEST(NativeBltGolden, SceneOfTransfersMatchesItsPicture)
{
    const std::vector<uint32_t> actual = DrawScene();
    native_golden::ExpectMatchesGolden("bit-transfers", actual, kWidth, kHeight, kTolerance);
}

} // namespace
