// A scene of framework windows on the headless frame, one per look (the
// classic Mac, classic Windows, Platinum and system looks), each with the
// drawing helpers' bevelled box, button faces and labels, check boxes, a
// radio pair and flat buttons, compared with the golden image
// tests/data/window-scene.png. Then the helpers' colour arithmetic and text
// fitting, by table.
#include "framework/ui/DrawingHelpers.h"

#include "platform/display/tests/PngTestSupport.h"
#include "FrameTestSupport.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VWindow.h"
#include "framework/ui/WindowLayerHooks.h"

#include "framework/graphics/VRect.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/util/LookTable.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/native/NativeSystemColors.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbPortColor.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace WindowSceneTest_local {

namespace {

// Text is drawn with the installed fonts' anti-aliasing, which may change
// the edges of letters between font versions: a pixel differs when a
// channel moves by more than 48, and the drawing is
// the same on every run, so none may.
constexpr ImageTolerance kSceneTolerance = kDrawingTolerance;

// The look that the fixture's TestLook reports. NewWindow changes it before drawing, and it keeps
// its last value from one test to the next.
int32_t sLookNumber = 6;

VStr<63> Text(const char* text)
{
    VStr<63> out;
    out.FromCString(text, kSourceAnsi);
    return out;
}

// The window's content, drawn through the helpers into its port.
void DrawControls(VWindow& window)
{
    auto* record = static_cast<WindowPtr>(window.GetWindowRecord());
    GrafPtr port = TbGetWindowPort(record);
    TbSetPort(port);
    TbBeginUpdate(record);
    // As the program draws once its frame is set up.
    UseSystemButtonColors = 1;
    SetColorsByIndex(kColorIndexDefaultFore, kColorIndexDefaultBack);
    // Rect lists top, left, bottom, right, so this face is 128 high and 130 wide and covers the
    // whole content that NewWindow sizes.
    DrawButtonFace(Rect{0, 0, 128, 130}, false);
    DrawBevelRect(Rect{4, 4, 124, 126}, 0xFFFFFF, 0x404040);
    DrawButtonFace(Rect{10, 10, 32, 60}, false);
    DrawButtonLabel(Rect{10, 10, 32, 60}, Text("OK"), false, true);
    DrawButtonFace(Rect{10, 66, 32, 120}, true);
    DrawButtonLabel(Rect{10, 66, 32, 120}, Text("No"), true, false);
    DrawCheckBoxWithTitle(Rect{38, 10, 54, 120}, Text("Sorted"), kToggleChecked, false, true);
    DrawCheckBoxIcon(Rect{58, 10, 74, 26}, 0, false, true);
    DrawCheckBoxIcon(Rect{58, 30, 74, 46}, kToggleChecked | kToggleDisabled, false, false);
    DrawRadioPair(Rect{78, 10, 94, 126}, Text("A"), Text("B"), true, true);
    DrawFlatButton(Rect{98, 10, 110, 50}, false, true);
    DrawFlatButtonLabel(Rect{98, 10, 110, 50}, Text("Hot"), false, true);
    DrawFlatButton(Rect{98, 60, 110, 100}, true, false);
    TbMoveTo(10, 122);
    // The text is a Pascal string whose first byte is its length, 0x14 or 20 characters. The
    // literal is split because a hex escape takes in as many hex digits as follow, and the A of
    // the caption is one.
    DrawTruncatedTextP(reinterpret_cast<const unsigned char*>("\x14" "A caption cut to fit"), 80);
    TbEndUpdate(record);
}

// Gives each test a headless frame, the window layer's hooks and a look chosen by the test. Much
// of this is global toolbox state, so SetUp and TearDown both reset it.
class WindowSceneTest : public ::testing::Test {
protected:
    // Answers in place of the platform, so the look drawn does not depend on the machine. It reads
    // the variable on each call, so one installed source can serve several looks in turn.
    struct TestLook final : PlatformLookSource {
        int32_t PlatformLookNumber() override { return sLookNumber; }
    } fTestLook;
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(280, 312);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        RegisterWindowLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        LookTable::Create();
        SetPlatformLookSource(fTestLook);
    }
    void TearDown() override
    {
        // The switch is a global that DrawControls turns on; left on, it would change the button
        // colours in later tests.
        UseSystemButtonColors = 0;
        // The installed source is a member of this fixture and is destroyed with it, so it has to
        // be taken out of use first.
        ResetPlatformLookSource();
        // The window objects go first, while the hooks and the frame they were created under still
        // exist.
        fWindows.clear();
        UnregisterWindowLayerHooks();
        TbDisposeAllWindows();
        fFrame.reset();
        fSystem.reset();
        TbResetEventQueue();
        TbResetInputState();
        // The current port may have belonged to a window that has just been disposed of, so
        // nothing may go on drawing into it.
        TbSetPort(nullptr);
    }

    // Makes a window, shows it and draws its controls in the given look. The fixture owns the
    // window. The reference stays valid when more windows are added, because the vector holds
    // pointers and the window itself does not move.
    VWindow& NewWindow(int32_t look, const char* title, int32_t x, int32_t y, int32_t kind)
    {
        fWindows.push_back(std::make_unique<VWindow>(static_cast<VFrame*>(nullptr), kind, false, false, true));
        VWindow& window = *fWindows.back();
        window.SetText(Text(title));
        window.MoveTo(x, y, kInvalidateNone);
        window.Resize(130, 128, kInvalidateNone);
        window.SetVisible(true);
        // The look has to be set before the controls are drawn, since the helpers ask for it while
        // they draw.
        sLookNumber = look;
        DrawControls(window);
        return window;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    std::unique_ptr<VSystem> fSystem;
    std::vector<std::unique_ptr<VWindow>> fWindows;
};

TEST_F(WindowSceneTest, WindowsOfEachLookMatchTheGoldenImage)
{
    // Two columns and two rows fit the 280 by 312 frame: the right column ends at 144 + 130 = 274
    // and the lower row at 178 + 128 = 306. The first row ends at 154, which leaves 24 pixels
    // above the second for its title bars. Moving a window changes the golden image.
    NewWindow(1, "Mac", 6, 26, kWindowKindDocument);
    NewWindow(2, "Windows", 144, 26, kWindowKindMovableDialog);
    NewWindow(4, "Platinum", 6, 178, kWindowKindDocument);
    NewWindow(6, "", 144, 178, kWindowKindDialog);
    fFrame->Refresh();

    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/window-scene.png";
    PngImage expected;
    // Without a golden image the rendering is still written out, so that it can be looked at, and
    // FAIL leaves the test before the comparison.
    if (!LoadPng(golden, &expected)) {
        const std::string written = WriteMismatch(fFrame->Surface(), expected, kSceneTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, "window-scene");
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(fFrame->Surface(), expected, kSceneTolerance.channelDelta);
    // The tolerance works in two steps: the channel delta decides whether one pixel counts as
    // different, and Within decides whether the number of such pixels is acceptable.
    if (!comparison.Within(kSceneTolerance)) {
        const std::string written = WriteMismatch(fFrame->Surface(), expected, kSceneTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, "window-scene");
        ADD_FAILURE() << comparison.differing << " of " << comparison.total
                      << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
    }
}

TEST_F(WindowSceneTest, PortHelpersClipAndMeasureInTheWindowsPort)
{
    fWindows.push_back(std::make_unique<VWindow>(static_cast<VFrame*>(nullptr), kWindowKindPlain, false, false, false));
    auto* record = static_cast<WindowPtr>(fWindows.back()->GetWindowRecord());
    TbSetPort(TbGetWindowPort(record));
    // A null region means that the oval alone becomes the clip. The rectangle is 40 high and 60
    // wide, so its centre is at column 30, row 20.
    ClipToOvalInRgn(nullptr, Rect{0, 0, 40, 60});
    RgnHandle clip = TbNewRegion();
    TbGetClip(clip);
    EXPECT_TRUE(TbPointInRegion(30, 20, clip)) << "the centre";
    EXPECT_FALSE(TbPointInRegion(0, 0, clip)) << "a corner outside the oval";
    EXPECT_FALSE(TbPointInRegion(30, 45, clip)) << "below the rectangle";
    RgnHandle left = TbNewRegion();
    // The arguments are left, top, right, bottom, so the region covers columns 0 to 29. Column 40
    // in row 20 lies inside the oval but outside this region, and only the intersection excludes
    // it.
    TbSetRectRegion(left, 0, 0, 30, 40);
    ClipToOvalInRgn(left, Rect{0, 0, 40, 60});
    TbGetClip(clip);
    EXPECT_FALSE(TbPointInRegion(40, 20, clip)) << "intersected with the region";
    EXPECT_TRUE(TbPointInRegion(20, 20, clip));
    // The first rectangle lies within the clip set above. The second spans columns 40 to 49, to
    // the right of the region's edge at 30, so it must be reported as not visible.
    EXPECT_TRUE(RectIntersectsVisRgn(Rect{15, 15, 25, 25}));
    EXPECT_FALSE(RectIntersectsVisRgn(Rect{15, 40, 25, 50}));
    TbDisposeRegion(left);
    TbDisposeRegion(clip);

    TbTextSize(12);
    PortFontInfo info{};
    GetPortFontInfo(&info);
    // The limits are loose because the exact sizes depend on the font installed; they only show
    // that the structure was filled in with plausible values.
    EXPECT_GT(info.ascent, 5);
    EXPECT_GT(info.descent, 0);
    EXPECT_GT(info.widMax, 5);
    EXPECT_EQ(GetScrollBarWidth(), NativeSystemMetric(kSysMetricVScrollWidth));
}

TEST_F(WindowSceneTest, ScrollingMovesThePixelsAndPaintsTheVacatedStrip)
{
    fWindows.push_back(std::make_unique<VWindow>(static_cast<VFrame*>(nullptr), kWindowKindPlain, false, false, false));
    auto* record = static_cast<WindowPtr>(fWindows.back()->GetWindowRecord());
    GrafPtr port = TbGetWindowPort(record);
    NativeDCRef dc = TbGetPortDC(port);
    ASSERT_NE(dc, nullptr);
    NativeBitmapRef bitmap = NativeDCGetBitmap(dc);
    NativeDCSetPixel(dc, 20, 30, 0x0000FF);   // red, as a Windows colour value
    TbSetPort(port);
    // The strip that scrolling uncovers is filled with the background colour, so a colour other
    // than white is needed to tell it from untouched content.
    TbBackColor(kTbYellowColor);
    // The content moves 5 right and 10 up, so the pixel at (20, 30) arrives at (25, 20). That
    // uncovers columns 10 to 14 and rows 40 to 49 of the rectangle, and the point (12, 45) lies in
    // both.
    ScrollRectPlain(Rect{10, 10, 50, 50}, 5, -10, false);
    // The bitmap holds red in the high byte, the reverse of the value given to the device context,
    // so 0x0000FF reads back as 0xFF0000. The mask drops the top byte, which is not part of the
    // colour.
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 25, 20) & 0xFFFFFF, 0xFF0000u) << "moved right 5 and up 10";
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 12, 45) & 0xFFFFFF, 0xFCF305u) << "the vacated strip";
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 5, 5) & 0xFFFFFF, 0xFFFFFFu) << "outside the rectangle";
    ScrollRectPlain(Rect{10, 10, 10, 50}, 5, 5, false);   // empty: nothing
    SetBlackOnWhite();
}

TEST(DrawingHelpersTest, ScreenRectanglesStayOnOrAreBroughtBack)
{
    // The screen size is shared by the whole process, so the old one is kept here and put back at
    // the end.
    const Rect previous = TbGetWindowManagerPort()->portRect;
    TbSetScreenSize(400, 300);
    EXPECT_TRUE(IsWindowRectOnScreen(Rect{0, 0, 300, 400}));
    // On a screen 400 wide and 300 high this rectangle reaches 10 past the top and bottom, 15 past
    // the left and 5 past the right and still counts as on screen. One pixel more at the top, -11,
    // does not.
    EXPECT_TRUE(IsWindowRectOnScreen(Rect{-10, -15, 310, 405})) << "within the margins";
    EXPECT_FALSE(IsWindowRectOnScreen(Rect{-11, 0, 100, 100}));
    Rect off{500, 600, 560, 700};
    // The rectangle is 100 wide and 60 high, so centring gives left (400 - 100) / 2 = 150 and top
    // (300 - 60) / 2 = 120.
    CenterRectOnScreenIfOff(&off);
    EXPECT_EQ(off.left, 150);
    EXPECT_EQ(off.top, 120);
    EXPECT_EQ(off.right - off.left, 100);
    Rect huge{-50, -50, 450, 550};
    // At 600 by 500 this is larger than the screen, and centring alone would give -100 for both
    // left and top. The position is held at 10, so the top left corner stays reachable.
    CenterRectOnScreenIfOff(&huge);
    EXPECT_EQ(huge.left, 10);
    EXPECT_EQ(huge.top, 10);
    EXPECT_EQ(huge.bottom - huge.top, 500) << "the size is kept";
    Rect on{10, 10, 50, 50};
    CenterRectOnScreenIfOff(&on);
    EXPECT_EQ(on.left, 10);
    TbRegion* desktop = GetDesktopRegion();
    EXPECT_EQ(TbRegionBounds(desktop).right, 400);
    // The caller owns the region it was handed and has to dispose of it.
    TbDisposeRegion(desktop);
    TbSetScreenSize(previous.right, previous.bottom);
}

// A resource file of the palette (its stored count larger than its
// entries, as a damaged file may have) and a small-icon list of one icon.
class ProgramResourcesTest : public WindowSceneTest {
protected:
    void SetUp() override
    {
        WindowSceneTest::SetUp();
        // The random number in the name keeps test runs at the same time from sharing a file.
        fPath = (std::filesystem::temp_directory_path() / ("kq-drawing-helpers-" + std::to_string(std::random_device{}()))).string();
        std::remove(fPath.c_str());
        TbCreateResFile(fPath.c_str());
        fRef = TbOpenResFile(fPath.c_str());
        ASSERT_GT(fRef, 0);
        // The palette starts with a 16-byte header whose first two bytes are the entry count, high
        // byte first, so setting byte 1 to 5 claims five entries.
        std::vector<uint8_t> palette(16, 0);
        palette[1] = 5;   // five entries claimed, three stored
        // Each entry is 16 bytes and begins with red, green and blue as 16-bit values. Writing the
        // same byte twice widens it, so 0x33 becomes 0x3333, and the order of the two bytes does
        // not matter.
        for (uint32_t colour : {0x000000u, 0x336699u, 0xFFFFFFu}) {
            std::vector<uint8_t> entry(16, 0);
            for (int c = 0; c < 3; ++c)
                entry[2 * c] = entry[2 * c + 1] = uint8_t(colour >> (16 - 8 * c));
            palette.insert(palette.end(), entry.begin(), entry.end());
        }
        Add(palette, FourCC("pltt"), kProgramPaletteId);
        // One icon is 16 by 16 at one bit per pixel: 16 rows of 2 bytes, with the leftmost pixel
        // in the highest bit.
        std::vector<uint8_t> icon(32, 0);
        icon[0] = 0x80;   // the top-left pixel
        icon[31] = 0x01;  // the bottom-right pixel
        Add(icon, FourCC("SICN"), 300);
        // Drops a palette that an earlier test may have loaded, so the next request reads the one
        // in this file.
        DisposePaletteResource();
    }
    void TearDown() override
    {
        // The palette came from the resource file, so it is let go before that file is closed.
        DisposePaletteResource();
        // The number stays 0 until a file has been opened, so a SetUp that stopped early leaves
        // nothing to close.
        if (fRef > 0)
            TbCloseResFile(fRef);
        std::remove(fPath.c_str());
        WindowSceneTest::TearDown();
    }
    // Copies the bytes into a new handle and adds it to the current resource file. From then on
    // the handle belongs to that file, so it is not disposed of here.
    static void Add(const std::vector<uint8_t>& bytes, uint32_t type, int16_t id)
    {
        Handle data = nullptr;
        ASSERT_EQ(TbPtrToHand(bytes.data(), &data, int32_t(bytes.size())), 0);
        TbAddResource(data, type, id, nullptr);
    }

    std::string fPath;
    int16_t fRef = 0;
};

TEST_F(ProgramResourcesTest, ThePaletteIsReadAsFarAsItsEntriesGo)
{
    // The count is limited by the data present: five entries are claimed but only three are
    // stored, so the answer is 3.
    EXPECT_EQ(GetPaletteResource(), 3);
    EXPECT_EQ(PaletteEntryToLong(1), 0x336699u);
    EXPECT_EQ(PaletteEntryToLong(-1), 0xFFFFFFu) << "out of range: the last entry";
    EXPECT_EQ(PaletteEntryToLong(9), 0xFFFFFFu);
    EXPECT_EQ(FindPaletteIndexOfColor(0x336699), 1);
    EXPECT_EQ(FindPaletteIndexOfColor(0x123456), -1);
    // Only the high byte of each component is compared: 0x33FF, 0x6600 and 0x9912 reduce to
    // 0x336699, which is entry 1. Without a match this function answers 0, while
    // FindPaletteIndexOfColor answers -1.
    EXPECT_EQ(MatchPaletteIndex(RGBColor{0x33FF, 0x6600, 0x9912}), 1) << "the high bytes match";
    EXPECT_EQ(MatchPaletteIndex(RGBColor{1, 2, 3}), 0) << "none: the black entry";
    int32_t fore = 0, back = 0;
    // Colour indexes from 256 upwards reach into the program's palette, so 257 is entry 1 and 258
    // is entry 2.
    ColorIndexToRGB(257, 258, &fore, &back);
    EXPECT_EQ(fore, 0x336699);
    EXPECT_EQ(back, 0xFFFFFF);
}

TEST_F(ProgramResourcesTest, SmallIconsAreCopiedPixelForPixel)
{
    VWindow& window = NewWindow(6, "", 10, 10, kWindowKindPlain);
    auto* record = static_cast<WindowPtr>(window.GetWindowRecord());
    GrafPtr port = TbGetWindowPort(record);
    TbSetPort(port);
    SetBlackOnWhite();
    // Point lists the row first, so the icon's top left pixel lands at column 30, row 40, and its
    // bottom right one 15 further on, at (45, 55). With false as the last argument the point marks
    // the other corner, and (60, 60) puts the first pixel at (44, 44).
    ASSERT_TRUE(DrawSmallIcon(300, 0, Point{40, 30}, true));
    NativeBitmapRef bitmap = NativeDCGetBitmap(TbGetPortDC(port));
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 30, 40) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 31, 40) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 45, 55) & 0xFFFFFF, 0x000000u);
    ASSERT_TRUE(DrawSmallIcon(300, 0, Point{60, 60}, false)) << "16 up and left of the point";
    EXPECT_EQ(NativeBitmapGetPixel(bitmap, 44, 44) & 0xFFFFFF, 0x000000u);
    // The list holds a single icon, so index 1 is already out of range. A missing icon is reported
    // by the result and is not fatal.
    EXPECT_FALSE(DrawSmallIcon(300, 1, Point{0, 0}, true)) << "past the list's end";
    EXPECT_FALSE(DrawSmallIcon(301, 0, Point{0, 0}, true)) << "no such list";
}

TEST(DrawingHelpersTest, ColourEncodingsConvert)
{
    RGBColor colour{};
    // An 8-bit component is widened by repeating its byte: 0x80 becomes 0x8080, which is 32896,
    // and 0xFF becomes 65535. Converting back takes one byte of each, so the round trip loses
    // nothing.
    LongToRGBColor(0x00FF8000, &colour);
    EXPECT_EQ(colour.red, 65535);
    EXPECT_EQ(colour.green, 32896);
    EXPECT_EQ(colour.blue, 0);
    EXPECT_EQ(RGBColorToLong(colour), 0x00FF8000u);
    // This encoding keeps red in the lowest byte, so 0x00123456 has red 0x56 and blue 0x12.
    ColorRefToRGBColor(0x00123456, &colour);
    EXPECT_EQ(colour.red, 0x5656);
    EXPECT_EQ(colour.green, 0x3434);
    EXPECT_EQ(colour.blue, 0x1212);

    const struct {
        int16_t fore, back;
        int32_t foreColour, backColour;
    } indexes[] = {
        {0, 0, 0x000000, 0xFFFFFF},   // for backgrounds 0 is white
        {1, 1, 0xFFFFFF, 0x000000},   // and 1 black
        {2, 4, 0xDD0806, 0x0000D4},
        {7, 5, 0xFCF305, 0x02ABEA},
        {1000, 1001, kColorDefaultFore, kColorDefaultBack},
    };
    for (const auto& c : indexes) {
        // No row expects 1, so an output that is not written shows up.
        int32_t fore = 1, back = 1;
        ColorIndexToRGB(c.fore, c.back, &fore, &back);
        EXPECT_EQ(fore, c.foreColour) << "fore " << c.fore;
        EXPECT_EQ(back, c.backColour) << "back " << c.back;
    }
}

TEST(DrawingHelpersTest, TintsAndTheDisabledLookFollowTheirArithmetic)
{
    // The results fit going halfway to full intensity with integer division: (0 + 65535) / 2 =
    // 32767, while 65535 stays as it is.
    EXPECT_EQ(LightenComponent(0), 32767);
    EXPECT_EQ(LightenComponent(65535), 65535);
    const struct {
        RGBColor in;
        RGBColor out;
    } darken[] = {
        {{1000, 1100, 1200}, {500, 550, 600}},                 // close together: halved once
        {{60000, 20000, 10000}, {30000, 5000, 2500}},          // spread: all but the largest twice
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : darken) {
        const RGBColor out = DarkenColor(c.in);
        EXPECT_EQ(out.red, c.out.red) << c.in.red;
        EXPECT_EQ(out.green, c.out.green) << c.in.red;
        EXPECT_EQ(out.blue, c.out.blue) << c.in.red;
    }
    EXPECT_TRUE(IsLightByLuminance(RGBColor{65535, 65535, 65535}));
    EXPECT_FALSE(IsLightByLuminance(RGBColor{32768, 32768, 32768})) << "not above 32775";
    EXPECT_TRUE(IsLightByLuminance(RGBColor{32800, 32800, 32800}));
    // Red alone contributes 0.3 * 65535, about 19660, which is well below the limit of 32775 even
    // at full intensity.
    EXPECT_FALSE(IsLightByLuminance(RGBColor{65535, 0, 0})) << "red weighs 30 %";
}

TEST(DrawingHelpersTest, RectanglesPointsAndShorts)
{
    // Top and bottom, and left and right, are each put in order as a pair: 40 and 10 change
    // places, and so do 30 and 5. A rectangle already in order must come back unchanged.
    Rect reversed{40, 30, 10, 5};
    NormalizeRect(&reversed);
    EXPECT_EQ(reversed.top, 10);
    EXPECT_EQ(reversed.left, 5);
    EXPECT_EQ(reversed.bottom, 40);
    EXPECT_EQ(reversed.right, 30);
    Rect same = reversed;
    NormalizeRect(&same);
    EXPECT_EQ(same.left, 5);
    EXPECT_EQ(MaxShort(-3, 2), 2);
    EXPECT_EQ(MaxShort(7, 7), 7);
    EXPECT_TRUE(EqualPoints(Point{1, 2}, Point{1, 2}));
    EXPECT_FALSE(EqualPoints(Point{1, 2}, Point{2, 1}));
    EXPECT_EQ(GetColorTableEntry(0), 0x000000u);
    EXPECT_EQ(GetColorTableEntry(17), GetColorTableEntry(1)) << "the table wraps";
}

// Fonts are found through the system object's font records.
class DrawingHelpersPortTest : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        // A system object is made only if none exists, and before the base SetUp, so that fonts
        // can be found once the painter is there.
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        frametest::FrameTest::SetUp();
        VStr<63> font;
        font.FromCString("Arial", kSourceAnsi);
        fPainter->SetFontName(font);
    }
    void TearDown() override
    {
        frametest::FrameTest::TearDown();
        // Only a system object made by this fixture is deleted. The global is cleared with it, so
        // that the next test makes a new one and does not use a dangling pointer.
        if (fSystem != nullptr) {
            fSystem.reset();
            gSystem = nullptr;
        }
    }
    std::unique_ptr<VSystem> fSystem;
};

TEST_F(DrawingHelpersPortTest, TruncatedTextFitsWholeOrWithAnEllipsis)
{
    const auto* text = reinterpret_cast<const unsigned char*>("Invoices");
    // Measured widths are fractional and the function takes whole pixels. Adding 0.999 before the
    // conversion rounds up, so the full text is not refused for a fraction of a pixel.
    const int32_t whole = int32_t(fPainter->MeasureText(text, 8, 0, 1.0) + 0.999);
    ASSERT_GT(whole, 20) << "the font measures";
    // Set to the opposite of the expected answer, so the check below also shows that the function
    // writes it.
    bool ellipsis = true;
    EXPECT_EQ(FitTruncatedText(*fPainter, text, 8, whole, &ellipsis), 8) << "exactly as wide: all of it";
    EXPECT_FALSE(ellipsis);
    const int32_t dots = int32_t(fPainter->MeasureText("...", 3, 0, 1.0) + 0.999);
    const int32_t three = int32_t(fPainter->MeasureText(text, 3, 0, 1.0) + 0.999);
    // The width has room for three characters and the dots. The text as a whole does not fit, so
    // the dots must be counted in and the answer is 3, not the larger number that would fit
    // without them.
    EXPECT_EQ(FitTruncatedText(*fPainter, text, 8, three + dots, &ellipsis), 3);
    EXPECT_TRUE(ellipsis);
    // When no character fits, no ellipsis is asked for either, so the caller draws nothing.
    EXPECT_EQ(FitTruncatedText(*fPainter, text, 8, 1, &ellipsis), 0) << "not one character fits";
    EXPECT_FALSE(ellipsis);
    EXPECT_EQ(FitTruncatedText(*fPainter, text, 0, 100, &ellipsis), 0);
    EXPECT_EQ(FitTruncatedText(*fPainter, text, 8, 0, &ellipsis), 0);
}

// The button colours with the system switch off and on: the colours, the
// port's colours they set, and a face erased in a window's port.
TEST_F(WindowSceneTest, ButtonFacesTakeTheSystemsButtonColoursWhenAskedTo)
{
    WindowPtr window = TbNewWindow(nullptr, Rect{10, 10, 70, 110}, reinterpret_cast<const unsigned char*>("\x01" "B"),
        true, 0, TbInFront(), false, 0);
    ASSERT_NE(window, nullptr);
    TbSetPort(TbGetWindowPort(window));
    const uint32_t systemFace = NativeSystemColor(kSysColorButtonFace);
    const uint32_t systemText = NativeSystemColor(kSysColorButtonText);
    // Swaps red and blue, turning 0x00BBGGRR into 0x00RRGGBB. The system's colours differ between
    // machines, so the expected values are worked out at run time.
    const auto rgbOf = [](uint32_t colorRef) {
        return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
    };
    struct Case {
        uint8_t system;
        uint32_t face, text;     // 0x00BBGGRR
        uint32_t portBack;       // after SetButtonColors, 0x00RRGGBB
        uint32_t erased;         // the erased face's pixel, 0x00RRGGBB
    };
    const Case cases[] = {
        {0, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF},
        {1, systemFace, systemText, rgbOf(systemFace), rgbOf(systemFace)},
    };
    for (const Case& c : cases) {
        UseSystemButtonColors = c.system;
        EXPECT_EQ(ButtonFaceColor(), c.face) << int(c.system);
        EXPECT_EQ(ButtonTextColor(), c.text) << int(c.system);
        // Starting from black on white makes sure that the colours read next were set by
        // SetButtonColors and not left by the previous case.
        SetBlackOnWhite();
        SetButtonColors();
        RGBColor back{}, fore{};
        TbGetBackColorRGB(&back);
        TbGetForeColorRGB(&fore);
        EXPECT_EQ(RGBColorToLong(back), c.portBack) << int(c.system);
        EXPECT_EQ(RGBColorToLong(fore), c.system != 0 ? rgbOf(systemText) : 0u) << int(c.system);
        RestoreDefaultColors();
        TbGetBackColorRGB(&back);
        EXPECT_EQ(RGBColorToLong(back), 0xFFFFFFu);
        EraseRectButtonFace(Rect{5, 5, 25, 45});
        TbGetBackColorRGB(&back);
        EXPECT_EQ(RGBColorToLong(back), 0xFFFFFFu) << "the port is black on white afterwards";
        NativeBitmapRef bitmap = NativeDCGetBitmap(TbGetPortDC(TbGetWindowPort(window)));
        ASSERT_NE(bitmap, nullptr);
        // Pixels are stored row by row, so this is row 10, column 20, which lies inside the erased
        // rectangle of rows 5 to 24 and columns 5 to 44.
        const uint32_t pixel = NativeBitmapPixels(bitmap)[size_t(10) * size_t(NativeBitmapWidth(bitmap)) + 20];
        EXPECT_EQ(pixel & 0xFFFFFF, c.erased) << int(c.system);
    }
    UseSystemButtonColors = 0;
    TbDisposeWindow(window);
}

// The bits procedure of the program's dialogs: the key colour of a pixel map
// is shown as the button face (white without the system's colours).
TEST(DrawingHelpersTest, TheBitsProcedureShowsTheButtonFaceWhereTheKeyColourIs)
{
    const uint32_t systemFace = NativeSystemColor(kSysColorButtonFace);
    // The same exchange of red and blue as for a colour value, with the top byte set to 0xFF,
    // because whole 32-bit pixels are compared below.
    const uint32_t face = 0xFF000000u | ((systemFace & 0xFF) << 16) | (systemFace & 0xFF00) | ((systemFace >> 16) & 0xFF);
    constexpr uint32_t kKey = 0xFFFF00FF;
    constexpr uint32_t kOther = 0xFF123456;
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    struct Case {
        const char* name;
        uint8_t system;
        int16_t depth;
        int16_t sourceRows;              // the source rectangle's height (of 2)
        std::vector<uint32_t> shown;     // the destination's four pixels
        std::vector<uint32_t> source;    // the source's pixels (32 bits) afterwards
    };
    // In 32 bits the key colour is replaced in the source itself, and only in the rows of the
    // source rectangle, so the one-row case keeps the key in row 2. In 8 bits the table decides:
    // indexes 0, 1, 2, 1 show as other, face, 0xFFFF00FF, face, so the colour that is the key in
    // 32 bits passes through unchanged.
    const Case cases[] = {
        {"32 bits, default colours", 0, 32, 2, {kWhite, kOther, kWhite, kOther}, {kWhite, kOther, kWhite, kOther}},
        {"32 bits, system colours", 1, 32, 2, {face, kOther, face, kOther}, {face, kOther, face, kOther}},
        {"32 bits, the source's first row only", 1, 32, 1, {face, kOther}, {face, kOther, kKey, kOther}},
        {"8 bits, system colours", 1, 8, 2, {kOther, face, 0xFFFF00FF, face}, {}},
        {"8 bits, default colours", 0, 8, 2, {kOther, kWhite, 0xFFFF00FF, kWhite}, {}},
    };
    for (const Case& c : cases) {
        UseSystemButtonColors = c.system;
        // Index 1 is the entry that stands for the face; index 2 has no green.
        const uint32_t table[3] = {kOther, 0xFFFF80FF, 0xFFFF00FF};
        std::vector<uint32_t> wide = {kKey, kOther, kKey, kOther};
        std::vector<uint8_t> narrow = {0, 1, 0, 0, 2, 1, 0, 0};   // two rows of 4 bytes
        TbPixMap source{};
        source.bounds = Rect{0, 0, 2, 2};
        source.pixelSize = c.depth;
        if (c.depth == 32) {
            source.baseAddr = reinterpret_cast<Ptr>(wide.data());
            // The row length shares its field with the flag that marks a pixel map. Two 32-bit
            // pixels take 8 bytes; the 8-bit rows have two pixels and two bytes of padding, hence
            // 4.
            source.rowBytes = int16_t(kTbPixMapFlag | 8);
        } else {
            source.baseAddr = reinterpret_cast<Ptr>(narrow.data());
            source.rowBytes = int16_t(kTbPixMapFlag | 4);
            source.table = table;
            source.tableCount = 3;
        }
        std::vector<uint32_t> pixels(4, 0);
        TbPixMap destination{};
        destination.baseAddr = reinterpret_cast<Ptr>(pixels.data());
        destination.rowBytes = int16_t(kTbPixMapFlag | 8);
        destination.bounds = Rect{0, 0, 2, 2};
        destination.pixelSize = 32;
        const Rect from{0, 0, c.sourceRows, 2};
        const Rect to{0, 0, c.sourceRows, 2};
        EXPECT_EQ(ButtonFaceBitsProc(&source, &destination, from, to, kTbSrcCopy, nullptr), kTbNoErr) << c.name;
        // When only one row was copied, just its two pixels are compared.
        pixels.resize(c.shown.size());
        EXPECT_EQ(pixels, c.shown) << c.name;
        if (c.depth == 32)
            EXPECT_EQ(wide, c.source) << c.name;
        EXPECT_EQ(table[1], 0xFFFF80FFu) << c.name << ": the map's own table stays";
    }
    UseSystemButtonColors = 0;
}

TEST(DrawingHelpersTest, PortColoursAreSavedAndRestored)
{
    TbPortRecord* port = CreatePortRecord();
    // Creating the record also makes it the current port, which the colour calls below rely on.
    ASSERT_EQ(TbGetPort(), port);
    SetColorsByIndex(2, 1);
    SavedPortColors saved{};
    SavePortColors(&saved);
    // Changes both colours after they were saved, so the red and black found later can only come
    // from the restore.
    SetBlackOnWhite();
    RGBColor fore{};
    TbGetForeColorRGB(&fore);
    EXPECT_EQ(RGBColorToLong(fore), 0u);
    RestorePortColors(saved);
    TbGetForeColorRGB(&fore);
    RGBColor back{};
    TbGetBackColorRGB(&back);
    EXPECT_EQ(RGBColorToLong(fore), 0xDD0806u);
    EXPECT_EQ(RGBColorToLong(back), 0x000000u) << "background index 1 is black";
    TbMoveTo(7, 9);
    EXPECT_EQ(GetPortPenLocation(port).h, 7);
    ResetPenAndColors();
    EXPECT_EQ(GetPortPenLocation(port).h, 0);
    SetTextFont(3);
    EXPECT_EQ(GetPortTextFont(port), 3);
    DisposePortRecord(port);
    // Disposing of the current port leaves none current, so later drawing cannot go through a
    // pointer to freed memory.
    EXPECT_EQ(TbGetPort(), nullptr);
}

} // namespace

} // namespace WindowSceneTest_local
