// The hollow faces: a bold "I" drawn outlined keeps the colour under its
// stem (hollow) and rings it in the text colour; the shadow adds a ring a
// pixel right and down; nothing is drawn left of the ring. A run reaching
// far beyond its surface shows there what a surface holding all of it
// shows of that part.
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"

#include <gtest/gtest.h>

#include <cstring>

namespace text_faces_test {

constexpr uint32_t kRed = 0x0000FF;     // 0x00BBGGRR
constexpr uint32_t kBlack = 0x000000;

struct Scene {
    NativeBitmapRef bitmap;
    NativeDCRef dc;
    NativeFontRef font = nullptr;
    explicit Scene(int32_t width = 40, int32_t height = 40)
        : bitmap(NativeBitmapCreate(width, height)), dc(NativeDCCreateForBitmap(bitmap))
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

// A long run of a large font drawn on a small surface, where it begins
// left of and above the surface or ends beyond it (the viewport's origin
// moved or not), with and without the shadow: the surface shows exactly
// the part a surface holding the whole run shows there.
TEST(NativeDCTextFacesTest, ARunBeyondItsSurfaceShowsThePartThatFallsOnIt)
{
    std::u16string run(60, u'W');
    struct Case {
        const char* name;
        int32_t x, baseline;      // where the run is drawn on the small surface
        int32_t originX, originY; // the small surface's viewport origin
        bool shadow;
    };
    const Case cases[] = {
        {"begins left and above", -700, 20, 0, 0, false},
        {"begins left and above, shadow", -700, 20, 0, 0, true},
        {"ends beyond", 25, 45, 0, 0, true},
        {"the origin moved", -650, 0, -30, 25, true},
        {"all beyond", 500, 500, 0, 0, true},
    };
    constexpr int32_t kSmall = 60;
    // The large surface holds the small one at (kAt, kAt).
    constexpr int32_t kAt = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene small(kSmall, kSmall);
        Scene large(3200, 1200);
        ASSERT_NE(small.font, nullptr);
        NativeDCSetViewportOrigin(small.dc, c.originX, c.originY, nullptr, nullptr);
        const auto* text = reinterpret_cast<const uint16_t*>(run.data());
        const int32_t count = int32_t(run.size());
        EXPECT_TRUE(NativeDCHollowTextOut(small.dc, c.x, c.baseline, text, count, nullptr, c.shadow));
        // The same run in the large surface's pixels.
        ASSERT_TRUE(NativeDCHollowTextOut(
            large.dc, c.x + c.originX + kAt, c.baseline + c.originY + kAt, text, count, nullptr, c.shadow));
        NativeDCSetViewportOrigin(small.dc, 0, 0, nullptr, nullptr);
        int32_t differing = 0;
        int32_t black = 0;
        for (int32_t y = 0; y < kSmall; ++y)
            for (int32_t x = 0; x < kSmall; ++x) {
                differing += small.At(x, y) != large.At(x + kAt, y + kAt) ? 1 : 0;
                black += small.At(x, y) == kBlack ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        if (c.x < 100)
            EXPECT_GT(black, 0) << "the ring shows on the surface";
    }
}

} // namespace text_faces_test
