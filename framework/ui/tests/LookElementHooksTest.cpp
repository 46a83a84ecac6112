// The look handlers' colour icons drawn through the icons' kept bitmaps,
// the plotting that stands in where no bitmap can be made, and damaged
// icon data.
#include "framework/ui/LookElementHooks.h"

#include "LookTestSupport.h"

#include "framework/graphics/VIcon.h"

#include <string>
#include <vector>

namespace LookElementHooksTest_local {

namespace {

using namespace looktest;

// Checks two ways of putting a colour icon on the painter's bitmap: plotting its pixels directly,
// and drawing through bitmaps the icon keeps. A typical test builds icon data from rows of
// letters, loads it as a VIcon, clears the bitmap, draws at (3, 2) and reads that spot back as
// letters. The plotted result then serves as the reference for the bitmap one. The bitmap has to
// be cleared between drawings, since pixels left by an earlier one would pass for new ones.
constexpr uint32_t kGrey = 0x808080;

class LookElementHooksTest : public LookDrawingTest {
protected:
    std::unique_ptr<VIcon> LoadIcon(const std::string& data)
    {
        // The entry's name must match the one given to VIcon below for the icon to be found. The
        // file object ends with this call, while the icon lives on in the test.
        IconFile file({{"Sample", data}});
        return std::make_unique<VIcon>(fPainter.get(), nullptr, "Sample");
    }

    std::string Plotted(int32_t width, int32_t height) const
    {
        // Reading starts at (3, 2), where the tests draw, so the first letter is the icon's
        // top-left pixel.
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
        // The icon is 4 x 3 but 5 x 4 pixels are read, so the extra column and row show that
        // nothing is painted past its right and bottom edges.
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
    // Black and red both turn grey, while white pixels are left unpainted: the row w##w comes out
    // as .gg. and not as gggg.
    EXPECT_EQ(Plotted(4, 2), ".gg.\n.gg.\n");
}

TEST_F(LookElementHooksTest, MissingOrDamagedDataDrawsNothing)
{
    VIcon absent(fPainter.get(), nullptr, "NoSuchIcon");
    Clear();
    EXPECT_FALSE(PlotIconPixels(*fPainter, absent, 3, 2, false, kGrey));

    const std::string whole = MakeIcon({"####", "####"});
    // At these three lengths the call must fail before it paints anything, so a partly drawn icon
    // also counts as an error.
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

// The icon's bitmaps are made on its first drawing and kept: a second
// drawing takes the same ones. What they draw is what the plotting draws.
TEST_F(LookElementHooksTest, PicturesAreDrawnThroughTheIconsKeptBitmaps)
{
    struct Case {
        const char* name;
        std::string data;
        bool greyed;
    };
    const Case cases[] = {
        {"2 bits", MakeIcon({".#r.", "w##w", "r..r"}, 2), false},
        {"4 bits", MakeIcon({".#r.", "w##w", "r..r"}, 4), false},
        {"8 bits", MakeIcon({".#r.", "w##w", "r..r"}, 8), false},
        {"1 bit", MakeIcon({"#w#", ".#."}, 1), false},
        {"greyed", MakeIcon({".#r.", "w##w"}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VIcon> icon = LoadIcon(c.data);
        ASSERT_NE(icon->Data(), nullptr);
        Clear();
        ASSERT_TRUE(PlotIconPixels(*fPainter, *icon, 3, 2, c.greyed, kGrey));
        const std::string plotted = Plotted(5, 4);
        // This has to be checked before DrawIconBitmaps runs, because that call gives the icon its
        // colour bitmap.
        EXPECT_EQ(icon->ColorBitmap(), nullptr) << "plotting makes no bitmap";

        Clear();
        ASSERT_TRUE(DrawIconBitmaps(*fPainter, *icon, 3, 2, c.greyed, kGrey));
        // Held for comparison after the next drawing, where an equal handle means that no new
        // bitmap took its place.
        const VIconBitmap kept = icon->ColorBitmap();
        EXPECT_NE(kept, nullptr);
        EXPECT_EQ(Plotted(5, 4), plotted);

        Clear();
        EXPECT_TRUE(DrawLookPicture(*fPainter, *icon, 3, 2, c.greyed, kGrey));
        EXPECT_EQ(icon->ColorBitmap(), kept) << "the bitmaps are kept";
        EXPECT_EQ(Plotted(5, 4), plotted);
    }
}

// An icon without data makes no bitmap: nothing is drawn either way.
TEST_F(LookElementHooksTest, AnIconWithoutDataDrawsNothing)
{
    VIcon absent(fPainter.get(), nullptr, "NoSuchIcon");
    Clear();
    EXPECT_FALSE(DrawIconBitmaps(*fPainter, absent, 3, 2, false, kGrey));
    EXPECT_FALSE(DrawLookPicture(*fPainter, absent, 3, 2, false, kGrey));
    EXPECT_EQ(Plotted(4, 2), "....\n....\n");
}

} // namespace

} // namespace LookElementHooksTest_local
