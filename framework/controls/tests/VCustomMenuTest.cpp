// The colour, pattern and font menus: the palettes read from the program's
// resource file, their measures and hit tests by table, a colour and a
// pattern chosen by keys (the command takes the value and goes to the
// owner; the current value chosen again sends nothing), a named colour row,
// a missing palette that leaves the menu blank and unselectable, the
// palette readers refusing short resources, the font menu's check mark and
// choice, and the open colour menu with a hovered cell compared with the
// golden image tests/data/colour-menu.png.
#include "framework/controls/VCustomMenu.h"

#include "framework/controls/MenuLayer.h"
#include "framework/files/VMacResFile.h"
#include "framework/files/VMemResFile.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VFrame.h"

#include "framework/graphics/VPainter.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VCustomMenuTest_local {

namespace {

// Key values handed straight to PaletteKey, so these tests need no input events.
constexpr int16_t kDown = 145;
constexpr int16_t kRight = 143;
constexpr int16_t kUp = 144;
constexpr int16_t kReturn = 13;
constexpr ImageTolerance kMenuTolerance = kDrawingTolerance;

// Items are numbered from 1, so the new count is also the number of the new last item. The count
// is raised first because the text is then stored into that slot; for an empty list n is 1.
void AppendName(VArrayString* names, const char* name)
{
    VStr<63> text;
    text.FromCString(name, kSourceAnsi);
    const int32_t n = names->GetCount() + 1;
    names->SetCount(n, /*exact=*/true);
    names->FromVString(text, n);
}

// Stands as the owner frame of the menus under test: it holds the commands they look up by number
// and records the messages sent to it.
class CommandFrame : public VFrame {
public:
    CommandFrame() : VFrame(nullptr, nullptr) {}
    ~CommandFrame() override
    {
        // The frame owns its commands. The menus are locals of the test bodies and the frame is a
        // fixture member, so the menus are gone before this loop runs.
        for (auto& entry : fCommands)
            delete entry.second;
    }
    // Give each number once: the map entry is overwritten without deleting an earlier command. The
    // returned pointer stays owned by the frame.
    VCommand* Add(int32_t number)
    {
        auto* command = new VCommand(number);
        fCommands[number] = command;
        return command;
    }
    VCommand* FindCommand(int32_t number) override
    {
        const auto it = fCommands.find(number);
        return it != fCommands.end() ? it->second : nullptr;
    }
    // Only the code is kept, and the tests expect it to equal the number of the command that
    // changed, such as 30 for the colours.
    uint8_t SendMessage(VFrame*, int32_t code, intptr_t) override
    {
        fSent.push_back(code);
        return 0;
    }
    std::map<int32_t, VCommand*> fCommands;
    std::vector<int32_t> fSent;
};

// A bitmap with a painter, for the palettes to draw into.
class Canvas {
public:
    Canvas(int32_t width, int32_t height)
    {
        fBitmap = NativeBitmapCreate(width, height);
        // Start from white, so that pixels the palette leaves undrawn are the same in each run.
        NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
        fDC = NativeDCCreateForBitmap(fBitmap);
        fPainter = std::make_unique<VPainter>(fDC, true);
    }
    ~Canvas()
    {
        // The painter goes first because it draws through the DC, which in turn draws into the
        // bitmap. Left to the member's own destruction, it would outlive both.
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
    }
    VPainter& Painter() { return *fPainter; }
    NativeBitmapRef Bitmap() const { return fBitmap; }

private:
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
};

class VCustomMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Make a system only when none exists; a non-null fSystem then tells TearDown that gSystem
        // is this fixture's to clear.
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        // Read before the program's file is opened, since opening a resource file makes it the
        // current one.
        fSavedCurrent = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        // A failure here skips the test body but not TearDown, which is why TearDown checks for -1
        // and can meet a null fFile.
        ASSERT_NE(fProgram, -1) << KQ_PROGRAM_RESOURCE_FILE;
        fFile = std::make_unique<VMacResFile>(fProgram);
        fColour = fFrame.Add(30);
        fPattern = fFrame.Add(31);
    }
    void TearDown() override
    {
        // The reader is built on the open file's number, so it is released before that file is
        // closed.
        fFile.reset();
        if (fProgram != -1)
            TbCloseResFile(fProgram);
        TbUseResFile(fSavedCurrent);
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    // Declared first and so destroyed last: the frame and its commands go before the system does,
    // although gSystem is already null by then.
    std::unique_ptr<VSystem> fSystem;
    int16_t fSavedCurrent = 0;
    int16_t fProgram = -1;
    std::unique_ptr<VMacResFile> fFile;
    CommandFrame fFrame;
    VCommand* fColour = nullptr;
    VCommand* fPattern = nullptr;
};

} // namespace

TEST_F(VCustomMenuTest, PalettesMeasureAndFindTheirCells)
{
    Canvas canvas(10, 10);
    VColorMenu colours(&fFrame, 30, fFile.get());
    VPatternMenu patterns(&fFrame, 31, fFile.get());
    colours.BuildNative(/*popUp=*/true);
    patterns.BuildNative(/*popUp=*/true);
    ASSERT_TRUE(colours.IsPaletteLoaded()) << "'pltt' 9000 of the program's resources";
    ASSERT_TRUE(patterns.IsPaletteLoaded()) << "'PAT#' 9000 of the program's resources";
    // Cells count from 1. The first 216 are the 6 by 6 by 6 colour cube, from white down to black,
    // and 217 is the first cell after it.
    EXPECT_EQ(colours.ColorOfCell(1), 0xFFFFFFu) << "the cube starts at white";
    EXPECT_EQ(colours.ColorOfCell(216), 0x000000u);
    EXPECT_EQ(colours.ColorOfCell(217), 0x0000EEu) << "red in the low byte";

    struct Size {
        const char* name;
        VCustomMenu* menu;
        bool small;
        int32_t width, height;
    };
    for (const Size& s : std::vector<Size>{{"colours", &colours, false, 162, 194},
             {"small colours", &colours, true, 113, 131}, {"patterns", &patterns, false, 158, 110},
             {"small patterns", &patterns, true, 103, 79}}) {
        s.menu->SetSmallFont(s.small);
        int32_t width = 0, height = 0;
        s.menu->Measure(canvas.Painter(), &width, &height);
        EXPECT_EQ(width, s.width) << s.name;
        EXPECT_EQ(height, s.height) << s.name;
        // Back to the normal size, because the hit tests and the second Measure below use the 162
        // by 194 layout.
        s.menu->SetSmallFont(false);
    }

    struct Point2 {
        int32_t x, y, cell;
    };
    // Sixteen cells to a row, 10 pixels apart: (13, 3) is one cell right of cell 1, and (3, 13)
    // one row down, 1 + 16 = 17. The three zeros are the left border, the space below the grid and
    // a point past the width of 162.
    for (const Point2& p : std::vector<Point2>{{3, 3, 1}, {13, 3, 2}, {3, 13, 17}, {158, 158, 256}, {1, 3, 0},
             {20, 170, 0}, {200, 3, 0}})
        EXPECT_EQ(colours.TrackMouse(canvas.Painter(), 162, 194, p.x, p.y, p.cell), p.cell) << p.x << "," << p.y;
    // Six cells to a row, 26 pixels apart across and 18 down: (2, 20) is 1 + 6 = 7, and (150, 100)
    // is the last, 36. x = 157 is still inside the width of 158 but on the border, so it gives 0.
    for (const Point2& p : std::vector<Point2>{{2, 2, 1}, {28, 2, 2}, {2, 20, 7}, {150, 100, 36}, {157, 100, 0}, {0, 5, 0}})
        EXPECT_EQ(patterns.TrackMouse(canvas.Painter(), 158, 110, p.x, p.y, p.cell), p.cell) << p.x << "," << p.y;

    auto* names = new VArrayString();
    AppendName(names, "Transparent");
    AppendName(names, "Automatic");
    fColour->SetChoiceList(names, /*shared=*/false);
    int32_t width = 0, height = 0;
    colours.Measure(canvas.Painter(), &width, &height);
    // With a line height of 12, for example, this is 194 + 2 + 2 * 14 = 224.
    EXPECT_EQ(height, 194 + 2 + 2 * (canvas.Painter().GetLineHeight() + 2)) << "two named rows";
    int32_t left = 0, top = 0, w = 0, h = 0;
    // Named rows are numbered on from the 256 cells, so 257 is "Transparent" and 258 "Automatic".
    colours.GetItemRect(258, &left, &top, &w, &h);
    EXPECT_EQ(colours.TrackMouse(canvas.Painter(), width, height, left + 5, top + h / 2, 0), 258);
    colours.SelectItem(258);
    EXPECT_EQ(uint32_t(fColour->GetLongValue()), kNamedColorBase + 2) << "a named row's value";
}

TEST_F(VCustomMenuTest, KeysMoveThroughTheColoursAndChooseOne)
{
    Canvas canvas(200, 200);
    VColorMenu colours(&fFrame, 30, fFile.get());
    int32_t width = 0, height = 0;
    colours.OpenPalette(canvas.Painter(), &width, &height);
    // The first key only enters the palette at cell 1. Two steps right reach 3, and down adds a
    // row of 16, giving 19.
    for (int16_t key : {kDown, kRight, kRight, kDown})
        EXPECT_EQ(colours.PaletteKey(canvas.Painter(), key), VPaletteKey::kMoved);
    EXPECT_EQ(colours.GetHoveredCell(), 19) << "from cell 1: two right, one down";
    EXPECT_EQ(colours.PaletteKey(canvas.Painter(), kReturn), VPaletteKey::kChosen);
    EXPECT_EQ(uint32_t(fColour->GetLongValue()), colours.ColorOfCell(19));
    EXPECT_EQ(fFrame.fSent, std::vector<int32_t>{30}) << "the command went to the owner";
    colours.PaletteKey(canvas.Painter(), kReturn);
    EXPECT_EQ(fFrame.fSent.size(), 1u) << "the current value chosen again sends nothing";

    VPatternMenu patterns(&fFrame, 31, fFile.get());
    patterns.OpenPalette(canvas.Painter(), &width, &height);
    // Traced with six to a row: 1, 7, 8, 2, 8. Up and down undo each other, so the column is kept.
    for (int16_t key : {kDown, kDown, kRight, kUp, kDown})
        patterns.PaletteKey(canvas.Painter(), key);
    EXPECT_EQ(patterns.GetHoveredCell(), 8);
    EXPECT_EQ(patterns.PaletteKey(canvas.Painter(), kReturn), VPaletteKey::kChosen);
    // A pattern's value is its cell number, whereas a colour cell gives its colour.
    EXPECT_EQ(fPattern->GetLongValue(), 8);
    EXPECT_EQ(fFrame.fSent.back(), 31);
}

TEST_F(VCustomMenuTest, AMissingOrShortPaletteIsBlankAndUnselectable)
{
    // The handle holds the memory file's bytes, so it is disposed of only after the inner block
    // has destroyed the menu and the file.
    Handle image = TbNewHandle(0);
    {
        VMemResFile empty(image, /*create=*/true);
        VColorMenu colours(&fFrame, 30, &empty);
        colours.BuildNative(true);
        EXPECT_FALSE(colours.IsPaletteLoaded());
        colours.SelectItem(5);
        EXPECT_TRUE(fFrame.fSent.empty());
        Canvas canvas(200, 200);
        // The same point gives cell 1 when the palette is loaded.
        EXPECT_EQ(colours.TrackMouse(canvas.Painter(), 162, 194, 3, 3, 0), 0);
    }
    TbDisposeHandle(image);

    std::array<uint32_t, 256> colours{};
    // The reader needs 16 bytes of header and 16 for each of 256 entries, 4112 in all; one byte
    // less is refused. The filler value does not matter to the result.
    std::vector<uint8_t> bytes(16 + 16 * 256, 0x80);
    EXPECT_TRUE(ReadColorPalette(bytes.data(), int32_t(bytes.size()), &colours));
    EXPECT_FALSE(ReadColorPalette(bytes.data(), int32_t(bytes.size()) - 1, &colours));
    std::vector<std::array<uint8_t, 8>> patterns;
    // A two-byte count, high byte first, then 8 bytes for each pattern: 2 + 2 * 8 = 18.
    const std::vector<uint8_t> list{0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_TRUE(ReadPatternList(list.data(), int32_t(list.size()), &patterns));
    EXPECT_EQ(patterns.size(), 2u);
    EXPECT_FALSE(ReadPatternList(list.data(), int32_t(list.size()) - 1, &patterns)) << "a count the bytes lack";
    // As a signed 16-bit count these bytes are -32768, which must not pass as a small size.
    const std::vector<uint8_t> negative{0x80, 0};
    EXPECT_FALSE(ReadPatternList(negative.data(), 2, &patterns));
}

TEST_F(VCustomMenuTest, TheFontMenuChecksTheCurrentFontAndChoosesOne)
{
    VArrayString* names = gSystem->GetFontNameList(true);
    ASSERT_NE(names, nullptr);
    // SelectItem(2) below needs a second font, which a machine without fonts lacks. The names are
    // added before the menu is built so that it lists them.
    if (names->GetCount() < 2) {
        AppendName(names, "Arial");
        AppendName(names, "Courier");
    }
    VCommand* font = fFrame.Add(32);
    VFontMenu menu(&fFrame, 32, /*fontList=*/true);
    // Registered before the native menu is built and unregistered only after it has been disposed
    // of.
    RegisterMenuLayer();
    menu.BuildNative(/*popUp=*/false);
    ASSERT_NE(menu.NativeMenu(), nullptr);
    EXPECT_EQ(TbCountMenuItems(menu.NativeMenu()), menu.GetItemCount());
    EXPECT_EQ(TbGetItemMark(menu.NativeMenu(), 1), kTbCheckMark) << "without a text value the first font is current";
    menu.SelectItem(2);
    VStr<255> chosen, second;
    font->GetTextValue(chosen);
    names->GetText(second, nullptr, 2);
    EXPECT_EQ(chosen.CompareText(second, 0), 0);
    EXPECT_EQ(TbGetItemMark(menu.NativeMenu(), 2), kTbCheckMark) << "the command's change moved the mark";
    EXPECT_EQ(TbGetItemMark(menu.NativeMenu(), 1), 0);
    EXPECT_EQ(fFrame.fSent.back(), 32);
    menu.DisposeNative();
    UnregisterMenuLayer();
}

TEST_F(VCustomMenuTest, AnOpenColourMenuMatchesTheGoldenImage)
{
    Canvas canvas(184, 216);
    VColorMenu colours(&fFrame, 30, fFile.get());
    // Set before the palette opens, so that it is drawn with a current colour. Red is the low
    // byte: red FF, green 99, blue 33.
    fColour->SetLongValue(nullptr, 0x3399FF, 0);
    VPainter& painter = canvas.Painter();
    int32_t width = 0, height = 0;
    // The palette draws from its own (0, 0); the shifted origin puts it at (10, 10). It must be
    // popped before the frame below, which is given in canvas coordinates.
    painter.PushOrigin(10, 10);
    colours.OpenPalette(painter, &width, &height);
    for (int16_t key : {kDown, kDown, kRight, kRight, kRight, kDown})
        colours.PaletteKey(painter, key);
    painter.PopOrigin();
    painter.SetLineColorIndex(10);
    // One pixel outside the palette on each side: a width of 162 fills x from 10 to 171, and the
    // frame runs along 9 and 172.
    painter.FrameRectXYWH(9, 9, width + 2, height + 2);
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/colour-menu.png";
    PngImage expected;
    // A missing image fails the test, but the rendering is written out first so that it can be
    // looked at.
    if (!LoadPng(golden, &expected)) {
        const std::string written = WriteMismatch(canvas.Bitmap(), expected, kMenuTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, "colour-menu");
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(canvas.Bitmap(), expected, kMenuTolerance.channelDelta);
    if (!comparison.Within(kMenuTolerance)) {
        const std::string written = WriteMismatch(canvas.Bitmap(), expected, kMenuTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, "colour-menu");
        ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
    }
}

} // namespace VCustomMenuTest_local
