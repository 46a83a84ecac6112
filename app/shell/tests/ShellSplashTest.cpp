/*
 * Shows the splash window from picture and region resources and checks its place, shape and
 * pixels. The fixture builds a temporary resource file whose contents each test chooses, then
 * ShowSplashWindow looks the resources up, so they must be added before it is called. Region
 * blocks are also read directly through ReadSplashRegion, without a window, to cover malformed
 * input. The last test uses the program's own resource file and compares the whole screen with a
 * stored image.
 */
#include "app/shell/ShellSplash.h"

#include "app/shell/tests/ShellWindowTestSupport.h"
#include "framework/graphics/PictWriter.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace ShellSplashTest_local {

namespace {

class ShellSplashTest : public ShellWindowTest {
protected:
    // The splash goes first, while its resource file is still open and the window set-up of the
    // base class still stands. A test that added no picture has fRefNum at -1 and skips the
    // closing.
    void TearDown() override
    {
        // Clean-up: a splash already gone is fine.
        (void)DestroySplashWindow();
        if (fRefNum >= 0)
            TbCloseResFile(fRefNum);
        std::error_code ignored;
        std::filesystem::remove(fPath, ignored);
        ShellWindowTest::TearDown();
    }

    // A resource file in the chain with the splash picture: red pixels.
    void AddSplashPicture(int32_t width, int32_t height)
    {
        PictWriter writer(0, 0, width, height);
        // Opaque red with alpha in the top byte. The surface is read in another byte order, so the
        // same red comes back as 0x000000FF in the pixel checks.
        const std::vector<uint32_t> red(size_t(width * height), 0xFFFF0000u);
        ASSERT_EQ(writer.DirectPixMap(red.data(), width, height, 32, 0, 0, int16_t(width), int16_t(height), 0), 0);
        const std::vector<uint8_t> bytes = writer.Finish();
        fPath = (std::filesystem::temp_directory_path() / ("kqsplash-" + std::to_string(getpid()) + ".rsr")).string();
        // Removes what an earlier run with the same process id may have left, so the file starts
        // without old resources.
        std::filesystem::remove(fPath);
        TbCreateResFile(fPath.c_str());
        fRefNum = TbOpenResFile(fPath.c_str());
        ASSERT_GE(fRefNum, 0);
        // TbAddResource is given no file, so the new one has to be made current before Add runs.
        TbUseResFile(fRefNum);
        Add(FourCC("PICT"), kSplashPictureId, bytes);
    }

    void AddRegion(const std::vector<uint8_t>& block) { Add(FourCC("RGN "), kSplashRegionId, block); }

    void Add(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes)
    {
        Handle data = TbNewHandle(int32_t(bytes.size()));
        std::memcpy(*data, bytes.data(), bytes.size());
        TbAddResource(data, type, id, reinterpret_cast<const unsigned char*>(""));
        ASSERT_EQ(TbResError(), 0);
    }

    std::string fPath;
    int16_t fRefNum = -1;
};

} // namespace

// No picture is added here, so the call has to fail without leaving a window, and destroying must
// then report that there was nothing to destroy.
TEST_F(ShellSplashTest, WithoutItsPictureNoSplashIsShown)
{
    EXPECT_FALSE(ShowSplashWindow());
    EXPECT_FALSE(IsSplashWindowShown());
    EXPECT_FALSE(DestroySplashWindow());
}

// A region-data block of the rectangles (left, top, right, bottom).
std::vector<uint8_t> RegionBlock(const std::vector<std::array<int32_t, 4>>& rectangles, uint32_t kind = 1)
{
    std::vector<uint8_t> out;
    // Writes the low byte first whatever the machine's own order: 32 becomes 20 00 00 00 in
    // hexadecimal.
    const auto put = [&out](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(uint8_t(v >> shift));
    };
    put(32);
    put(kind);
    put(uint32_t(rectangles.size()));
    // Four numbers of four bytes make 16 bytes for each rectangle, so a block with one rectangle
    // is 32 + 16 = 48 bytes long.
    put(uint32_t(rectangles.size() * 16));
    // These four stay zero, yet the test below expects real bounds, so the reader has to work them
    // out from the rectangles.
    for (int i = 0; i < 4; ++i)
        put(0);
    for (const auto& r : rectangles)
        for (const int32_t v : r)
            put(uint32_t(v));
    return out;
}

TEST(ShellSplashRegion, ReadsTheBlocksThatHoldRectangles)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        bool read;
        Rect bounds;
    };
    std::vector<uint8_t> cut = RegionBlock({{0, 0, 10, 10}});
    // Leaves 47 of the 48 bytes that the header promises.
    cut.pop_back();
    std::vector<uint8_t> wrongHeader = RegionBlock({{0, 0, 10, 10}});
    // Changes the low byte of the first number, so the header claims 40 bytes in place of 32.
    wrongHeader[0] = 40;
    std::vector<uint8_t> headerOnly = RegionBlock({});
    headerOnly.resize(16);
    // The block lists left, top, right, bottom, but Rect is top, left, bottom, right, so 394 by
    // 376 appears swapped. The union takes the outermost edges: left 5 from the second, top 20
    // from the first, right 30 from the first, bottom 60 from the second. Coordinates must fit a
    // signed 16-bit number, which 40000 exceeds.
    const std::vector<Case> cases = {
        {"one rectangle", RegionBlock({{0, 0, 394, 376}}), true, Rect{0, 0, 376, 394}},
        {"two rectangles unite", RegionBlock({{10, 20, 30, 40}, {5, 50, 15, 60}}), true, Rect{20, 5, 60, 30}},
        {"cut short", cut, false, {}},
        {"header of another size", wrongHeader, false, {}},
        {"another kind", RegionBlock({{0, 0, 10, 10}}, 2), false, {}},
        {"no rectangles", RegionBlock({}), false, {}},
        {"empty rectangle", RegionBlock({{5, 5, 5, 9}}), false, {}},
        {"reversed rectangle", RegionBlock({{9, 5, 5, 9}}), false, {}},
        {"beyond 16 bits", RegionBlock({{0, 0, 40000, 10}}), false, {}},
        {"half a header", headerOnly, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<Rect> rectangles;
        // No block here has -1 as an edge, so a top still at -1 after a refusal shows that the
        // bounds were not touched.
        Rect bounds{-1, -1, -1, -1};
        EXPECT_EQ(ReadSplashRegion(c.block.data(), uint32_t(c.block.size()), &rectangles, &bounds), c.read)
            << c.name;
        if (c.read) {
            EXPECT_EQ(bounds.top, c.bounds.top) << c.name;
            EXPECT_EQ(bounds.left, c.bounds.left) << c.name;
            EXPECT_EQ(bounds.bottom, c.bounds.bottom) << c.name;
            EXPECT_EQ(bounds.right, c.bounds.right) << c.name;
        } else {
            EXPECT_TRUE(rectangles.empty()) << c.name;
            EXPECT_EQ(bounds.top, -1) << c.name << ": nothing written";
        }
    }
}

// Without a region the whole 400 x 400 window shows, title bar and
// borders included; the picture sits at the client area's origin, whole.
TEST_F(ShellSplashTest, WithoutARegionTheWindowIs400SquareRoundTheMiddle)
{
    AddSplashPicture(40, 20);
    ASSERT_TRUE(ShowSplashWindow());
    WindowPtr splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(TbFrontWindow(), splash);
    const Rect outer = TbGetWindowStructureRect(splash);
    // On the 800 by 600 screen this puts the left edge at 200 and the top at 100.
    EXPECT_EQ(outer.left, 800 / 2 - 200);
    EXPECT_EQ(outer.top, 600 / 2 - 200);
    EXPECT_EQ(outer.right - outer.left, 400) << "the picture's size does not enter";
    EXPECT_EQ(outer.bottom - outer.top, 400);
    NativeDeviceContext* surface = TbGetWindowSurface(splash);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(NativeDCGetPixel(surface, 0, 0), 0x000000FFu) << "red at the client's origin, as 0x00BBGGRR";
    EXPECT_EQ(NativeDCGetPixel(surface, 39, 19), 0x000000FFu);
    // The 40 by 20 picture covers columns 0 to 39 and rows 0 to 19, so this is the first pixel
    // diagonally past its corner.
    EXPECT_NE(NativeDCGetPixel(surface, 40, 20), 0x000000FFu) << "nothing past the picture";
    EXPECT_TRUE(DestroySplashWindow());
    EXPECT_FALSE(IsSplashWindowShown());
    EXPECT_FALSE(DestroySplashWindow()) << "closing twice does nothing";
}

// With a region only it shows, placed in client coordinates; a picture
// larger than what shows is cut at the edges.
TEST_F(ShellSplashTest, TheRegionIsAllThatShowsAndCutsThePicture)
{
    AddSplashPicture(600, 500);
    // A piece 100 wide and 50 high, much smaller than the 600 by 500 picture, so the picture has
    // to be cut on the right and at the bottom.
    AddRegion(RegionBlock({{10, 30, 110, 80}}));
    ASSERT_TRUE(ShowSplashWindow());
    WindowPtr splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    const Rect outer = TbGetWindowStructureRect(splash);
    // The client area starts below the title bar and inside the border.
    const int32_t clientLeft = 800 / 2 - 200 + kTbThickBorder;
    const int32_t clientTop = 600 / 2 - 200 + kTbThickBorder + kTbTitleBarHeight;
    EXPECT_EQ(outer.left, clientLeft + 10);
    EXPECT_EQ(outer.top, clientTop + 30);
    EXPECT_EQ(outer.right, clientLeft + 110);
    EXPECT_EQ(outer.bottom, clientTop + 80);
    NativeDeviceContext* surface = TbGetWindowSurface(splash);
    ASSERT_NE(surface, nullptr);
    const Rect content = TbGetWindowContentRect(splash);
    // The surface counts from 0 at the content's corner, so the last pixel is the width and height
    // less one.
    EXPECT_EQ(NativeDCGetPixel(surface, content.right - content.left - 1, content.bottom - content.top - 1),
        0x000000FFu)
        << "the picture reaches past the window and is cut there";
}

// The program's own splash: its name and version, in the middle of the
// screen, nothing of the window's frame outside its region.
TEST_F(ShellSplashTest, TheProgramsSplashMatchesTheGoldenImage)
{
    // Kept in a local and not in fRefNum, so TearDown does not know of it and the test has to
    // close it itself.
    const int16_t program = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_GE(program, 0);
    TbUseResFile(program);
    // The answer is kept and checked only at the end, because a fatal check here would skip the
    // closing of the resource file.
    const bool shown = ShowSplashWindow();
    fFrame->Refresh();
    // An empty result stands for a match. Without a splash the text is "no splash", so the last
    // check fails then too and no comparison is made.
    const std::string result = shown
        ? CompareWithGolden(fFrame->Surface(), std::string(KQ_TEST_DATA_DIR) + "/splash.png", KQ_TEST_OUTPUT_DIR,
              "splash", ImageTolerance{24, 0.0})
        : std::string("no splash");
    (void)DestroySplashWindow();   // shown or not, gone now
    TbCloseResFile(program);
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, "");
}

} // namespace ShellSplashTest_local
