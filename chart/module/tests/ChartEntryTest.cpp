// The chart module's entry: start-up and release, the re-entrancy bracket,
// commands through the selector table, and the last error of each process.
// The host here is a small entry of the plug-in interface's block that
// answers the few selectors the module sends (the client's own host entry is
// exercised through kqclient by the wiring's test).
#include "chart/module/ChartEntry.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/core/HostParamBlock.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

using namespace plotwell;

namespace {

struct Host {
    int32_t version = 0xF0010808;
    int32_t process = 7;
    std::vector<int16_t> selectors;
};
Host sHost;

int32_t HostEntry(int16_t selector, HostParamBlock* block)
{
    sHost.selectors.push_back(selector);
    block->hostCall = 1;
    block->error = 0;
    switch (-selector) {
    case 56: block->param1 = 0; block->param2 = sHost.version; break;
    case 91: block->param1 = sHost.process; break;
    case 80: block->param1 = 0; break;
    default: block->error = -1; break;
    }
    return 0;
}

class ChartEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sHost = Host{};
        gHostEntryPoint = &HostEntry;
    }
    void TearDown() override
    {
        if (fCell != nullptr)
            (void)ChartEntryPoint(kChartRelease, nullptr, &fCell, nullptr);
        gHostEntryPoint = nullptr;
    }
    int32_t Command(int32_t selector, std::vector<void*> args, int32_t result = 12345)
    {
        (void)ChartEntryPoint(selector, args.data(), &fCell, &result);
        return result;
    }
    ChartGlobals& Globals() { return *reinterpret_cast<ChartGlobals*>(*static_cast<Handle>(fCell)); }

    void* fCell = nullptr;
};

TEST_F(ChartEntryTest, StartUpAsksTheHostsVersionWithANegativeSelector)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    ASSERT_NE(fCell, nullptr);
    EXPECT_EQ(Globals().commandsEnabled, 1);
    EXPECT_EQ(Globals().hostVersion, 0x0808);
    ASSERT_FALSE(sHost.selectors.empty());
    EXPECT_EQ(sHost.selectors[0], -56);
    EXPECT_NE(Globals().errorTable, nullptr);
    (void)ChartEntryPoint(kChartRelease, nullptr, &fCell, nullptr);
    EXPECT_EQ(fCell, nullptr);
}

TEST_F(ChartEntryTest, AnOldHostLeavesTheModuleRefusingCommands)
{
    sHost.version = 1316;
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartHostTooOld);
    ASSERT_NE(fCell, nullptr);
    EXPECT_EQ(Globals().commandsEnabled, 0);
    EXPECT_EQ(Command(10, {}), 12345);   // nothing ran, the cell is untouched
}

TEST_F(ChartEntryTest, SelectorsWithoutMeaningOnlyPassTheBracket)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    for (int32_t selector : { 0, -3, -7, 32768 }) {
        EXPECT_EQ(Command(selector, {}), 12345) << selector;
        EXPECT_EQ(Globals().callDepth, 0) << selector;
        EXPECT_EQ(Globals().firstArea, nullptr) << selector;
    }
}

TEST_F(ChartEntryTest, OffscreenAreasAreMadeListedAndDeleted)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    int32_t area = Command(10, {});
    ASSERT_GT(area, 0);
    // The first command also made the default area, ahead of the new one.
    ASSERT_NE(Globals().defaultArea, nullptr);
    EXPECT_EQ(Globals().firstArea, Globals().defaultArea);
    EXPECT_EQ(AreaOf(AreaOf(Globals().firstArea)->nextArea)->reference, area);
    EXPECT_EQ(AreaOf(AreaOf(Globals().firstArea)->nextArea)->kind, kAreaOffscreen);

    int32_t mask = 0x5;
    Command(15, { &area, &mask });
    unsigned char text[256] = {};
    EXPECT_EQ(Command(13, { text }), 0);
    EXPECT_EQ(Command(17, { &area }), 0);   // no user action yet

    const int32_t kept = area;
    EXPECT_EQ(Command(11, { &area }), 12345);
    EXPECT_EQ(area, 0);
    int32_t gone = kept;
    EXPECT_EQ(Command(17, { &gone }), -32000);
    EXPECT_EQ(Command(13, { text }), 1);   // its text comes from the program's resources
}

TEST_F(ChartEntryTest, EachProcessReadsItsOwnLastError)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    unsigned char text[256] = {};
    int32_t never = 99;
    sHost.process = 1;
    Command(17, { &never });                 // A fails with 1
    sHost.process = 2;
    int32_t area = Command(10, {});          // B succeeds
    EXPECT_EQ(Command(13, { text }), 0);
    EXPECT_EQ(text[0], 0);
    sHost.process = 1;
    EXPECT_EQ(Command(13, { text }), 1);
    Command(17, { &area });                  // A succeeds: its entry goes
    EXPECT_EQ(Command(13, { text }), 0);
    int32_t count = -1;
    std::memcpy(&count, *Globals().errorTable, sizeof count);
    EXPECT_EQ(count, 0);
}

TEST_F(ChartEntryTest, ReleaseClosesEveryArea)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(Command(10, {}), 0);
    (void)ChartEntryPoint(kChartRelease, nullptr, &fCell, nullptr);
    EXPECT_EQ(fCell, nullptr);
    EXPECT_EQ(gChart, nullptr);
}

} // namespace

// Commands 2 and 3: an area's page saved into a file under the name given
// and opened into another area; an empty name answers as a cancelled
// dialog, an export type and a file that is no chart document are refused,
// a missing file is not found.
TEST_F(ChartEntryTest, ADocumentIsSavedAndOpenedByName)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    int32_t source = Command(10, {});
    int32_t target = Command(10, {});
    ChartArea& from = *AreaOf(LiveAreaOfReference(source));
    ASSERT_EQ(NewObjectList(0, &from.objects), 0);
    ASSERT_TRUE(AddSampleShapes(from));
    char folder[] = "/tmp/chartcmdXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/page";
    auto pascal = [](const std::string& text) {
        std::vector<unsigned char> p(text.size() + 1);
        p[0] = uint8_t(text.size());
        std::memcpy(p.data() + 1, text.data(), text.size());
        return p;
    };
    std::vector<unsigned char> name = pascal(path);
    std::vector<unsigned char> type = pascal("CTDC");
    std::vector<unsigned char> empty = pascal("");
    std::vector<unsigned char> picture = pascal("PICT");
    unsigned char text[256] = {};
    int16_t flag = 0;

    Command(3, { &source, name.data(), type.data(), &flag });
    EXPECT_EQ(Command(13, { text }), 0);
    Command(2, { &target, name.data(), &flag });
    EXPECT_EQ(Command(13, { text }), 0);
    ChartArea& to = *AreaOf(LiveAreaOfReference(target));
    ASSERT_EQ(HandleListCount(to.objects), 4);
    Handle a = ChartNewHandle(0);
    Handle b = ChartNewHandle(0);
    ASSERT_EQ(WriteChartDocument(from, a, 0), 0);
    ASSERT_EQ(WriteChartDocument(to, b, 0), 0);
    ASSERT_EQ(TbGetHandleSize(a), TbGetHandleSize(b));
    EXPECT_EQ(std::memcmp(*a, *b, size_t(TbGetHandleSize(a))), 0);
    ChartDisposeHandle(a);
    ChartDisposeHandle(b);

    struct Case {
        int32_t selector;
        std::vector<unsigned char>* name;
        std::vector<unsigned char>* type;
        int32_t error;
    };
    std::vector<unsigned char> missing = pascal(path + ".missing");
    std::vector<unsigned char> notChart = pascal(std::string(folder) + "/text");
    {
        FILE* file = std::fopen((std::string(folder) + "/text").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("not a chart document", file);
        std::fclose(file);
    }
    for (const Case& c : std::vector<Case>{ { 3, &empty, &type, 20 }, { 3, &name, &picture, 17 }, { 2, &empty, &type, 20 },
             { 2, &missing, &type, -43 }, { 2, &notChart, &type, 17 } }) {
        Command(c.selector, { &target, c.name->data(), c.type->data(), &flag });
        EXPECT_EQ(Command(13, { text }), c.error) << c.selector << " " << std::string(c.name->begin() + 1, c.name->end());
    }
    EXPECT_EQ(HandleListCount(to.objects), 4) << "a refused open keeps the document";
    std::remove(path.c_str());
    std::remove((std::string(folder) + "/text").c_str());
    rmdir(folder);
}

// The menu commands of an area for the language (selectors 20 to 22) and
// its page (12): codes map onto the module's menus, the restriction
// switch and the allowed bits answer what was set.
TEST_F(ChartEntryTest, MenuCommandsAnswerTheirStateAndRestriction)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    // Menu 13, the two-dimensional chart types: five items, all enabled.
    MenuHandle types = TbNewMenu(13, reinterpret_cast<const unsigned char*>("\x05Types"));
    ASSERT_NE(types, nullptr);
    for (const char* item : { "\x01" "A", "\x01" "B", "\x01" "C", "\x01" "D", "\x01" "E" })
        ASSERT_TRUE(TbAppendMenuItemRecord(types, reinterpret_cast<const unsigned char*>(item), 0, 0, 0, 0));
    Globals().menus[12] = types;
    Globals().menuEnableFlags[12] = 0xFFFFFFFFu;
    int32_t area = Command(10, {});
    ASSERT_GT(area, 0);
    unsigned char text[256] = {};
    struct Case {
        int32_t code;
        int32_t error;
        int16_t enabled;
        const char* text;
    };
    // Code m * 1000 + i is menu m + 1: 12004 and 12005 are items 3 and 4
    // of menu 13 (its items above 3 count one lower); 1016 is past the
    // File menu's items (none here); 7 is the last tool.
    for (const Case& c : { Case{ 12004, 0, 1, "C" }, Case{ 12005, 0, 1, "D" }, Case{ 1016, 3, 0, "" }, Case{ 7, 0, 0, "" } }) {
        int32_t code = c.code;
        int16_t checked = -1;
        int16_t enabled = -1;
        unsigned char item[256] = { 3, 'x', 'y', 'z' };
        Command(20, { &area, &code, &checked, &enabled, item });
        EXPECT_EQ(Command(13, { text }), c.error) << c.code;
        EXPECT_EQ(enabled, c.enabled) << c.code;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(item + 1), item[0]), c.text) << c.code;
    }
    // The restriction: off, set, read back.
    int16_t restriction = -1;
    Command(21, { &area, &restriction });
    EXPECT_EQ(restriction, 0);
    int16_t on = 1;
    Command(21, { &area, &on });
    restriction = -1;
    Command(21, { &area, &restriction });
    EXPECT_EQ(restriction, 1);
    // Disabling item 3 of menu 13 clears its allowed bit; restricted, the
    // item reads as disabled.
    int32_t code = 12003;
    int16_t value = -1;
    Command(22, { &area, &code, &value });
    EXPECT_EQ(value, 1);
    value = 1;
    Command(22, { &area, &code, &value });
    value = -1;
    Command(22, { &area, &code, &value });
    EXPECT_EQ(value, 0);
    int16_t checked = -1;
    int16_t enabled = -1;
    Command(20, { &area, &code, &checked, &enabled, text });
    EXPECT_EQ(enabled, 0);
    // Menus 19 to 22 take only their item 0.
    code = 19001;
    value = -1;
    Command(22, { &area, &code, &value });
    EXPECT_EQ(Command(13, { text }), 3);
    EXPECT_EQ(value, -32000);
    // The page from its top-left corner, in points; without an area every
    // output says it cannot be answered.
    int16_t visible = 0;
    double rect[4] = { 1, 1, 1, 1 };
    Command(12, { &area, &visible, &rect[0], &rect[1], &rect[2], &rect[3] });
    EXPECT_EQ(rect[0], 0.0);
    EXPECT_EQ(rect[1], 0.0);
    int32_t none = 999999;
    Command(12, { &none, &visible, &rect[0], &rect[1], &rect[2], &rect[3] });
    EXPECT_EQ(Command(13, { text }), 1);
    EXPECT_EQ(rect[2], -32000.0);
    Globals().menus[12] = nullptr;
    TbDisposeMenu(types);
}

// The pattern menus show an area's patterns from the module's lists: the
// fill list in menu 19, the pen list in menu 21 (golden images of the whole
// palette, every cell; a channel may move by 48 and 1 % of the pixels may
// differ).
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartPalettes.h"
#include "platform/toolbox/TbResources.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

TEST_F(ChartEntryTest, NewAreasTakeThePatternListsAndThePatternMenusShowThem)
{
    // The program's resources give the lists.
    const int16_t saved = TbCurResFile();
    const int16_t program = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(program, -1);
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    const int32_t made = Command(10, {});
    TbCloseResFile(program);
    TbUseResFile(saved);
    ASSERT_GT(made, 0);
    ASSERT_NE(Globals().currentArea, nullptr);
    const ChartArea& area = *AreaOf(Globals().currentArea);
    EXPECT_EQ(AreaGridStep(area), 1024);
    // Every pattern of both lists is there, and no two of a list are alike.
    for (const bool pen : { false, true }) {
        std::vector<std::string> seen;
        for (int16_t n = 1; n <= kAreaPatternCount; ++n) {
            uint8_t rows[8] = {};
            ASSERT_TRUE(AreaPattern(area, pen, n, rows)) << n;
            const std::string bits(reinterpret_cast<const char*>(rows), 8);
            EXPECT_NE(bits, std::string(8, '\0')) << "pattern " << n << (pen ? " of the pens" : " of the fills");
            EXPECT_EQ(std::count(seen.begin(), seen.end(), bits), 0) << n;
            seen.push_back(bits);
        }
        uint8_t rows[8] = {};
        EXPECT_FALSE(AreaPattern(area, pen, 0, rows));
        EXPECT_FALSE(AreaPattern(area, pen, kAreaPatternCount + 1, rows));
    }
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    for (const int16_t menu : { int16_t(19), int16_t(21) }) {
        MemoryBitmapDC bitmap;
        ASSERT_TRUE(bitmap.Create(212, 122, /*white=*/true));
        DrawPaletteMenu(menu, bitmap.DC(), { 0, 0, 122, 212 });
        // Cell 4 (the first pattern) is not white throughout.
        const Rect cell = PatternCellRect(4);
        int32_t dark = 0;
        for (int16_t v = cell.top; v < cell.bottom; ++v)
            for (int16_t h = cell.left; h < cell.right; ++h)
                dark += (NativeBitmapGetPixel(bitmap.Bitmap(), h, v) & 0xFFFFFF) == 0 ? 1 : 0;
        EXPECT_GT(dark, 100) << menu;
        const std::string name = menu == 19 ? "chart-fill-patterns" : "chart-pen-patterns";
        const std::string mismatch = CompareWithGolden(bitmap.Bitmap(),
            std::string(KQ_CHART_GOLDEN_DIR) + "/" + name + ".png", KQ_TEST_OUTPUT_DIR, name, kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

// The colour menus follow the number of colours of the screen: a
// true-colour screen gets the palettes of 256 colours (16 by 16 cells), a
// 16-colour screen the first 16 (2 by 8), a screen of 2 the standard menus
// of the colours they name; a colour chosen stays marked across the
// changes, and the screen is looked at again before each update. Golden
// images of the two palettes (a channel may move by 48, 1 % of the pixels
// may differ).
#include "chart/module/ChartMenus.h"
#include "platform/toolbox/TbPalette.h"

TEST_F(ChartEntryTest, TheColourMenusFollowTheColoursOfTheScreen)
{
    const int16_t saved = TbCurResFile();
    const int16_t program = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(program, -1);
    TbSetDeviceColorCount(-1);
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    int32_t made = Command(10, {});
    ASSERT_GT(made, 0);
    ChartArea& area = *AreaOf(Globals().currentArea);
    EXPECT_EQ(Globals().screenDepth, 256);
    // The Fill Colour menu's red (item 3): the palette's third entry, the
    // language's 255.
    int32_t code = 19003;
    Command(19, { &made, &code });
    unsigned char text[256] = {};
    EXPECT_EQ(Command(13, { text }), 0);
    EXPECT_EQ(area.currentColors[2], 255u);
    EXPECT_EQ(area.menuStates[kFillColorMenu].checked & 0xFFFF, 3u);
    struct Screen {
        int32_t colours;   // as the device tells them (-1: true colour)
        int16_t depth;
        int16_t width;     // of the palette, 0 for a standard menu
        int16_t height;
        const char* golden;
    };
    const Screen screens[] = {
        { -1, 256, 166, 166, "chart-colour-menu-256" },
        { 16, 16, 76, 160, "chart-colour-menu-16" },
        { 2, 2, 0, 0, nullptr },
        { -1, 256, 166, 166, nullptr },
    };
    for (const Screen& s : screens) {
        TbSetDeviceColorCount(s.colours);
        CheckScreenDepth(area);
        EXPECT_EQ(Globals().screenDepth, s.depth) << s.colours;
        for (const int16_t menu : { int16_t(11), int16_t(kFillColorMenu), int16_t(kPenColorMenu) }) {
            MenuHandle real = reinterpret_cast<MenuHandle>(Globals().menus[menu - 1]);
            ASSERT_NE(real, nullptr) << menu;
            const TbMenuDefinition* definition = TbGetMenuDefinition(real);
            EXPECT_EQ(definition != nullptr, s.width > 0) << s.colours << " menu " << menu;
            if (definition == nullptr) {
                // The standard menu of the named colours.
                unsigned char text[256] = {};
                TbGetMenuItemText(real, 3, text);
                EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Red") << menu;
                continue;
            }
            int16_t width = 0;
            int16_t height = 0;
            definition->measure(definition->owner, &width, &height);
            EXPECT_EQ(width, s.width) << s.colours << " menu " << menu;
            EXPECT_EQ(height, s.height) << s.colours << " menu " << menu;
        }
        // Red stays marked: the palette's entry 3 is red, as the named item 3;
        // the marks made again from the area's current colours agree.
        EXPECT_EQ(area.menuStates[kFillColorMenu].checked & 0xFFFF, 3u) << s.colours;
        area.menuStates[kFillColorMenu].checked = 0;
        MarkAreaMenus(area);
        EXPECT_EQ(area.menuStates[kFillColorMenu].checked & 0xFFFF, 3u) << s.colours;
        if (s.golden == nullptr)
            continue;
        MemoryBitmapDC bitmap;
        ASSERT_TRUE(bitmap.Create(s.width, s.height, /*white=*/true));
        DrawPaletteMenu(kFillColorMenu, bitmap.DC(), { 0, 0, s.height, s.width });
        const std::string mismatch = CompareWithGolden(bitmap.Bitmap(),
            std::string(KQ_CHART_GOLDEN_DIR) + "/" + s.golden + ".png", KQ_TEST_OUTPUT_DIR, s.golden, kDrawingTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
    // A later update finds the screen as it was: nothing changes.
    area.menuStates[kFillColorMenu].checked = 5;
    CheckScreenDepth(area);
    EXPECT_EQ(area.menuStates[kFillColorMenu].checked, 5u);
    TbSetDeviceColorCount(-1);
    TbCloseResFile(program);
    TbUseResFile(saved);
}

// The module's own port is an offscreen world at the depth of the deepest
// screen. When that depth changes between two updates the world is made
// again at the new depth and the images cached at the old one are released
// (the next drawing makes them again); the chart on the page still draws
// the same pixels (one golden for every depth: a channel may move by 48).
#include "chart/charts/ChartPens.h"
#include "chart/objects/ChartPictureObjects.h"
#include "chart/objects/ChartPixelImages.h"
#include "platform/toolbox/TbOffscreen.h"

TEST_F(ChartEntryTest, ADepthChangeMakesTheModulesWorldAgainAndTheChartDrawsTheSame)
{
    const int16_t saved = TbCurResFile();
    const int16_t program = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(program, -1);
    TbSetDeviceColorCount(-1);
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    EXPECT_EQ(Globals().offscreenDepth, 32);
    ASSERT_NE(Globals().moduleWorld, nullptr);
    EXPECT_EQ(Globals().modulePort, TbGWorldPort(Globals().moduleWorld));
    EXPECT_EQ(TbGetGWorldPixMap(Globals().moduleWorld)->pixelSize, 32);

    // An area of the module's with a picture object whose image is cached.
    const int32_t made = Command(10, {});
    ASSERT_GT(made, 0);
    ChartArea* listed = nullptr;
    for (Handle a = Globals().firstArea; a != nullptr; a = AreaOf(a)->nextArea)
        if (AreaOf(a)->reference == made)
            listed = AreaOf(a);
    ASSERT_NE(listed, nullptr);
    if (listed->objects == nullptr)
        ASSERT_EQ(NewObjectList(0, &listed->objects), 0);
    Handle picture = nullptr;
    ASSERT_EQ(NewObject(*listed, kObjectPicture, &picture), 0);
    ASSERT_EQ(AppendObject(*listed, picture, listed->objects), 0);
    auto cache = [&]() -> PixelBuffer& { return reinterpret_cast<ChartPictureObject*>(*picture)->imageCache; };

    // The page drawn: the sample's column chart.
    ChartArea page;
    PrepareSampleArea(page);
    ASSERT_NE(AddSampleChart(page, { { 97.0, 12.5, 0.003 }, { -4.0, 33.25, 60.0 } }), nullptr);
    const auto expectSamePixels = [&](int32_t colours) {
        MemoryBitmapDC bitmap;
        ASSERT_TRUE(bitmap.Create(400, 300, /*white=*/true));
        {
            ChartCanvas canvas(&page, page.formRect, bitmap.DC());
            DrawAreaPage(page);
        }
        const std::string name = "chart-screen-depth";
        const std::string mismatch = CompareWithGolden(bitmap.Bitmap(),
            std::string(KQ_CHART_GOLDEN_DIR) + "/" + name + ".png", KQ_TEST_OUTPUT_DIR, name, kDrawingTolerance);
        EXPECT_TRUE(mismatch.empty()) << colours << ": " << mismatch;
    };
    expectSamePixels(-1);

    struct Screen {
        int32_t colours;   // as the device tells them (-1: true colour)
        int16_t depth;
    };
    for (const Screen s : { Screen{ 256, 8 }, Screen{ 2, 1 }, Screen{ 16, 8 }, Screen{ 256, 8 }, Screen{ -1, 32 } }) {
        SCOPED_TRACE(s.colours);
        ASSERT_EQ(NewPixelBuffer(false, 32, { 0, 0, 4, 4 }, &cache()), 0);
        const GWorldPtr before = Globals().moduleWorld;
        const int16_t depthBefore = Globals().offscreenDepth;
        GrafPtr port = nullptr;
        GDHandle device = nullptr;
        TbGetGWorld(&port, &device);
        TbSetDeviceColorCount(s.colours);
        CheckScreenDepth(page);
        EXPECT_EQ(Globals().offscreenDepth, s.depth);
        ASSERT_NE(Globals().moduleWorld, nullptr);
        EXPECT_EQ(TbGetGWorldPixMap(Globals().moduleWorld)->pixelSize, s.depth);
        EXPECT_EQ(Globals().modulePort, TbGWorldPort(Globals().moduleWorld));
        GrafPtr portAfter = nullptr;
        GDHandle deviceAfter = nullptr;
        TbGetGWorld(&portAfter, &deviceAfter);
        EXPECT_EQ(portAfter, port) << "the current port is kept";
        if (s.depth != depthBefore) {
            EXPECT_EQ(cache().pixels, nullptr) << "the image cached at the old depth is released";
        } else {
            EXPECT_EQ(Globals().moduleWorld, before) << "the same depth keeps the world";
            EXPECT_NE(cache().pixels, nullptr);
            DisposePixelBuffer(&cache());
        }
        expectSamePixels(s.colours);
    }
    TbSetDeviceColorCount(-1);
    DisposeObjectList(page, &page.objects);
    TbCloseResFile(program);
    TbUseResFile(saved);
}
