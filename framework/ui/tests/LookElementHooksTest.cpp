// The plotting of colour icons that stands in for the painter's icon
// drawing, damaged icon data, and the picture hook that replaces it.
#include "framework/ui/LookElementHooks.h"

#include "LookTestSupport.h"

#include "framework/graphics/VIcon.h"

namespace {

using namespace looktest;

constexpr uint32_t kGrey = 0x808080;

class LookElementHooksTest : public LookDrawingTest {
protected:
    void TearDown() override
    {
        SetLookPictureHooks(VLookPictureHooks{});
        LookDrawingTest::TearDown();
    }

    std::unique_ptr<VIcon> LoadIcon(const std::string& data)
    {
        IconFile file({{"Sample", data}});
        return std::make_unique<VIcon>(fPainter.get(), nullptr, "Sample");
    }

    std::string Plotted(int32_t width, int32_t height) const
    {
        return Picture(3, 2, width, height,
            {{kBackground, '.'}, {kWhite, 'w'}, {kBlack, '#'}, {kRed, 'r'}, {kGrey, 'g'}});
    }
};

TEST_F(LookElementHooksTest, PlotsTheMaskedPixelsInEveryIndexedDepth)
{
    for (int16_t depth : {2, 4, 8}) {
        std::unique_ptr<VIcon> icon = LoadIcon(MakeIcon({".#r.", "w##w", "r..r"}, depth));
        ASSERT_NE(icon->Data(), nullptr) << "depth " << depth;
        Clear();
        EXPECT_TRUE(PlotIconPixels(*fPainter, *icon, 3, 2, false, kGrey)) << "depth " << depth;
        EXPECT_EQ(Plotted(5, 4),
            ".#r..\n"
            "w##w.\n"
            "r..r.\n"
            ".....\n")
            << "depth " << depth;
    }
}

TEST_F(LookElementHooksTest, OneBitPixelMapsShowBlackAndWhite)
{
    std::unique_ptr<VIcon> icon = LoadIcon(MakeIcon({"#w#", ".#."}, 1));
    Clear();
    EXPECT_TRUE(PlotIconPixels(*fPainter, *icon, 3, 2, false, kGrey));
    EXPECT_EQ(Plotted(3, 2), "#w#\n.#.\n");
}

TEST_F(LookElementHooksTest, GreyedDrawsTheShapeInOneColour)
{
    std::unique_ptr<VIcon> icon = LoadIcon(MakeIcon({".#r.", "w##w"}));
    Clear();
    EXPECT_TRUE(PlotIconPixels(*fPainter, *icon, 3, 2, true, kGrey));
    EXPECT_EQ(Plotted(4, 2), ".gg.\n.gg.\n");
}

TEST_F(LookElementHooksTest, MissingOrDamagedDataDrawsNothing)
{
    VIcon absent(fPainter.get(), nullptr, "NoSuchIcon");
    Clear();
    EXPECT_FALSE(PlotIconPixels(*fPainter, absent, 3, 2, false, kGrey));

    const std::string whole = MakeIcon({"####", "####"});
    for (size_t cut : {size_t(10), size_t(82), whole.size() - 30}) {
        std::unique_ptr<VIcon> icon = LoadIcon(whole.substr(0, cut));
        Clear();
        EXPECT_FALSE(PlotIconPixels(*fPainter, *icon, 3, 2, false, kGrey)) << "cut at " << cut;
        EXPECT_EQ(Plotted(4, 2), "....\n....\n") << "cut at " << cut;
    }
    // Pixel data shorter than the rows it claims: the one-bit image stands in.
    std::unique_ptr<VIcon> shortPixels = LoadIcon(whole.substr(0, whole.size() - 4));
    Clear();
    EXPECT_TRUE(PlotIconPixels(*fPainter, *shortPixels, 3, 2, false, kGrey));
    EXPECT_EQ(Plotted(4, 2), "####\n####\n");
}

TEST_F(LookElementHooksTest, ThePictureHookReplacesThePlotting)
{
    struct Seen {
        int32_t calls = 0;
        int32_t x = 0, y = 0;
        bool greyed = false;
        uint32_t grey = 0;
    } seen;
    VLookPictureHooks hooks;
    hooks.drawIcon = [](void* context, VPainter&, VIcon&, int32_t x, int32_t y, bool greyed, uint32_t grey) {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        s->x = x;
        s->y = y;
        s->greyed = greyed;
        s->grey = grey;
        return true;
    };
    hooks.context = &seen;
    SetLookPictureHooks(hooks);
    std::unique_ptr<VIcon> icon = LoadIcon(MakeIcon({"##"}));
    Clear();
    EXPECT_TRUE(DrawLookPicture(*fPainter, *icon, 3, 2, true, kGrey));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.x, 3);
    EXPECT_EQ(seen.y, 2);
    EXPECT_TRUE(seen.greyed);
    EXPECT_EQ(seen.grey, kGrey);
    EXPECT_EQ(Plotted(2, 1), "..\n");

    SetLookPictureHooks(VLookPictureHooks{});
    EXPECT_TRUE(DrawLookPicture(*fPainter, *icon, 3, 2, false, kGrey));
    EXPECT_EQ(Plotted(2, 1), "##\n");
}

} // namespace
