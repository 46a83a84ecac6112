// The previews of the depth and view dialogs as pictures, played into a
// bitmap: the depth's side faces lie on the side its sign gives, its top
// faces rise with a positive vertical depth; every three-dimensional type
// makes a sample chart picture at any angle.
#include "chart/dialogs/ChartDialogs.h"

#include "chart/objects/tests/SampleChartPage.h"
#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PictPlayer.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <vector>

namespace plotwell {
namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 90;

// Whether the pixel is white once the picture is played at its size.
struct Played {
    std::vector<uint32_t> pixels;
    bool White(int32_t x, int32_t y) const { return (pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF) == 0xFFFFFF; }
};

Played Play(const std::vector<uint8_t>& picture)
{
    Played played;
    MemoryBitmapDC memory;
    if (!memory.Create(kWidth, kHeight, /*white=*/true))
        return played;
    const NativeRegionRect destination = { 0, 0, kWidth, kHeight };
    (void)PlayPicture(picture.data(), uint32_t(picture.size()), /*machineOrderHeader=*/false, memory.DC(),
        destination);   // the pixels are checked
    const uint32_t* pixels = NativeBitmapPixels(memory.Bitmap());
    if (pixels != nullptr)
        played.pixels.assign(pixels, pixels + size_t(kWidth) * kHeight);
    return played;
}

TEST(ChartPreviewsTest, TheDepthFacesLieWhereTheDepthPoints)
{
    // The first bar spans 40..80 across and 23..67 down; the probes lie
    // 10 pixels outside its sides and above its top, half way along.
    struct Case {
        int32_t h, v;
        bool left, right, above;
    };
    const Case cases[] = {
        { 0, 0, false, false, false },
        { 20, 0, false, true, false },
        { -20, 0, true, false, false },
        { -20, 15, true, false, true },
        { 20, -15, false, true, false },
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> picture = DepthPreviewPicture(kWidth, kHeight, c.h, c.v);
        ASSERT_FALSE(picture.empty());
        const Played played = Play(picture);
        ASSERT_EQ(played.pixels.size(), size_t(kWidth) * kHeight);
        EXPECT_EQ(!played.White(30, 50), c.left) << c.h << " " << c.v;
        EXPECT_EQ(!played.White(90, 50), c.right) << c.h << " " << c.v;
        EXPECT_EQ(!played.White(c.h < 0 ? 55 : 65, 16), c.above) << c.h << " " << c.v;
        EXPECT_FALSE(played.White(60, 45)) << "the bar itself";
    }
}

TEST(ChartPreviewsTest, EveryThreeDimensionalTypeMakesASample)
{
    ChartArea area;
    PrepareSampleArea(area);
    for (uint8_t type = 100; type <= 105; ++type)
        for (const auto& [across, above] : { std::pair{ 40, 30 }, std::pair{ -90, 0 }, std::pair{ 720, -720 } }) {
            const std::vector<uint8_t> picture = ViewPreviewPicture(area, type, across, above);
            EXPECT_GT(picture.size(), 10u) << int(type) << " " << across << " " << above;
        }
}

} // namespace
} // namespace plotwell
