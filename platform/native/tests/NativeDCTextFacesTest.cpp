// The hollow faces: a bold "I" drawn outlined keeps the colour under its
// stem (hollow) and rings it in the text colour; the shadow adds a ring a
// pixel right and down; nothing is drawn left of the ring.
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"

#include <gtest/gtest.h>

#include <cstring>

namespace text_faces_test {

constexpr uint32_t kRed = 0x0000FF;     // 0x00BBGGRR
constexpr uint32_t kBlack = 0x000000;

struct Scene {
    NativeBitmapRef bitmap = NativeBitmapCreate(40, 40);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    NativeFontRef font = nullptr;
    Scene()
    {
        NativeBitmapFill(bitmap, NativeColorToPixel(kRed));
        NativeFontDescription description;
        std::strncpy(description.faceName, "DejaVu Sans", kNativeFontFaceNameMax);
        description.height = -30;
        description.weight = kNativeFontWeightBold;
        font = NativeFontCreate(description);
        NativeDCSelectFont(dc, font);
        NativeDCSetTextColor(dc, kBlack);
    }
    ~Scene()
    {
        NativeDCDelete(dc);
        NativeBitmapDelete(bitmap);
        NativeFontDelete(font);
    }
    uint32_t At(int32_t x, int32_t y) const { return NativeDCGetPixel(dc, x, y) & 0xFFFFFF; }
};

// The leftmost and rightmost columns holding a black pixel on a row.
void BlackSpan(const Scene& scene, int32_t y, int32_t* first, int32_t* last)
{
    *first = -1;
    *last = -1;
    for (int32_t x = 0; x < 40; ++x) {
        if (scene.At(x, y) == kBlack) {
            if (*first < 0)
                *first = x;
            *last = x;
        }
    }
}

TEST(NativeDCTextFacesTest, TheOutlineRingsTheGlyphAndLeavesItHollow)
{
    const uint16_t letter[] = {u'I'};
    int32_t outlineFirst = 0, outlineLast = 0, shadowFirst = 0, shadowLast = 0;
    {
        Scene scene;
        ASSERT_NE(scene.font, nullptr);
        ASSERT_TRUE(NativeDCHollowTextOut(scene.dc, 10, 30, letter, 1, nullptr, false));
        BlackSpan(scene, 18, &outlineFirst, &outlineLast);
        ASSERT_GE(outlineFirst, 0);
        // Between the ring's two sides the stem keeps the red under it.
        const int32_t middle = (outlineFirst + outlineLast) / 2;
        EXPECT_EQ(scene.At(middle, 18), kRed);
        EXPECT_GE(outlineLast - outlineFirst, 3);
    }
    {
        Scene scene;
        ASSERT_TRUE(NativeDCHollowTextOut(scene.dc, 10, 30, letter, 1, nullptr, true));
        BlackSpan(scene, 18, &shadowFirst, &shadowLast);
        EXPECT_EQ(shadowFirst, outlineFirst) << "the shadow adds nothing on the left";
        EXPECT_EQ(shadowLast, outlineLast + 1) << "the shadow's ring a pixel to the right";
    }
    EXPECT_FALSE(NativeDCHollowTextOut(nullptr, 0, 0, letter, 1, nullptr, false));
}

} // namespace text_faces_test
