// Text in four scripts drawn through the device context's text calls,
// compared with its golden picture (tests/data/text-scripts.png): Arabic
// joined right to left, Hebrew with Latin digits, Thai with its marks and
// CJK, the last two from the fallback fonts (the chosen fonts have neither),
// and CJK and Thai wrapped by DrawText in narrow boxes. Colour channels may
// differ by kTolerance; on a mismatch the actual picture and a difference
// picture are written in the test's build folder. KQ_UPDATE_GOLDEN=1 writes
// the golden picture instead.
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"

#include "platform/native/tests/NativeGoldenSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 300;
constexpr int32_t kHeight = 150;
constexpr int kTolerance = 2;

NativeFontRef MakeFont(const char* face, int32_t height)
{
    NativeFontDescription description;
    std::strncpy(description.faceName, face, kNativeFontFaceNameMax);
    description.height = height;
    return NativeFontCreate(description);
}

const uint16_t* Units(const std::u16string& text)
{
    return reinterpret_cast<const uint16_t*>(text.data());
}

void Draw(NativeDCRef dc, int32_t x, int32_t y, const std::u16string& text)
{
    EXPECT_TRUE(NativeDCTextOut(dc, x, y, Units(text), int32_t(text.size())));
}

std::vector<uint32_t> DrawScene()
{
    NativeBitmapRef canvas = NativeBitmapCreate(kWidth, kHeight);
    NativeDCRef dc = NativeDCCreateForBitmap(canvas);
    NativeBitmapFill(canvas, 0xFFFFFFFFu);
    NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    NativeDCSetTextColor(dc, 0x000000);
    NativeFontRef dejavu = MakeFont("DejaVu Sans", -18);
    NativeFontRef liberation = MakeFont("Liberation Sans", -18);
    NativeFontRef old = NativeDCSelectFont(dc, dejavu);

    // "marhaban bil-alam": joined, the first letter at the right.
    Draw(dc, 4, 2, u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
    // "shalom 2024 olam": the Hebrew right to left, the digits left to right.
    Draw(dc, 4, 28, u"\u05E9\u05DC\u05D5\u05DD 2024 \u05E2\u05D5\u05DC\u05DD");
    // "phasa thai" and "king": Thai from the fallback font, marks in place.
    Draw(dc, 4, 54, u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22 \u0E01\u0E34\u0E48\u0E07");
    // Latin in Liberation Sans, the ideographs and kana from the fallback.
    NativeDCSelectFont(dc, liberation);
    Draw(dc, 4, 82, u"Tokyo \u6771\u4EAC \u6F22\u5B57\u304B\u306A");

    // Wrapped in narrow boxes: CJK between any two ideographs (not before
    // the full stop), Thai between its words.
    NativeDCSetTextColor(dc, 0x800000);
    const std::u16string cjk = u"\u6F22\u5B57\u6587\u5316\u3002\u6771\u4EAC";
    NativeRegionRect box{200, 4, 260, 80};
    NativeDCDrawText(dc, Units(cjk), int32_t(cjk.size()), &box, kNativeDtWordBreak | kNativeDtNoPrefix);
    NativeDCSelectFont(dc, dejavu);
    const std::u16string thai = u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A";
    NativeRegionRect thaiBox{200, 84, 260, 146};
    NativeDCDrawText(dc, Units(thai), int32_t(thai.size()), &thaiBox, kNativeDtWordBreak | kNativeDtNoPrefix);

    uint32_t* p = NativeBitmapPixels(canvas);
    std::vector<uint32_t> pixels(p, p + kWidth * kHeight);
    NativeDCSelectFont(dc, old);
    NativeDCDelete(dc);
    NativeBitmapDelete(canvas);
    NativeFontDelete(dejavu);
    NativeFontDelete(liberation);
    return pixels;
}

TEST(NativeTextGolden, ScriptsDrawAsInTheirPicture)
{
    const std::vector<uint32_t> actual = DrawScene();
    native_golden::ExpectMatchesGolden("text-scripts", actual, kWidth, kHeight, kTolerance);
}

} // namespace
