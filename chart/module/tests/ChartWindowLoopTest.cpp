// An area shown in a window of its own: after an area event that asks for
// it, the module hides the host's tool bar, opens the chart window, waits
// for its events through the host's event wait (every kind, no mouse
// region) and dispatches them (the window's update drawn, a click in the
// close box ends the loop), then puts the area back into its form and shows
// the tool bar again; a host that cannot wait ends the window at once. The
// click counting, the busy cursor and the loop's sleep. The host here is a
// small entry of the plug-in interface's block that hands out a script of
// events (the client's own host entry serves the same selectors to
// plug-ins).
#include "chart/module/ChartEntry.h"

#include "chart/dialogs/ChartDialogs.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaEvents.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartMenus.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/objects/ChartObjects.h"

#include "framework/core/HostParamBlock.h"

#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace plotwell;

namespace {

struct Host {
    // Each wait of the loop takes the next step (which fills the event and
    // answers whether one came); none left: the host cannot wait.
    std::vector<std::function<bool(TbEventRecord*)>> script;
    size_t next = 0;
    std::vector<int32_t> waitMasks;
    std::vector<int32_t> waitSleeps;
    std::vector<int32_t> toolBarModes;
    bool toolBarShown = true;
    int32_t windowsDuringWaits = 0;
};
Host sHost;

int32_t HostEntry(int16_t selector, HostParamBlock* block)
{
    block->hostCall = 1;
    block->error = 0;
    switch (-selector) {
    case 56: block->param1 = 0; block->param2 = int32_t(0xF0010808); break;
    case 80: block->param1 = 0; break;
    case 91: block->param1 = 7; break;
    case 90: block->param1 = 7; break;
    case 178: block->param1 = sHost.toolBarShown ? 1 : 0; break;
    case 179:
        sHost.toolBarModes.push_back(block->param1);
        sHost.toolBarShown = block->param1 == 1;
        break;
    case 361: {
        sHost.waitMasks.push_back(block->param1);
        sHost.waitSleeps.push_back(block->param2);
        if (sHost.next >= sHost.script.size()) {
            block->error = -1;
            break;
        }
        sHost.windowsDuringWaits += TbFrontWindow() != nullptr ? 1 : 0;
        block->param4 = sHost.script[sHost.next++](static_cast<TbEventRecord*>(block->pointer)) ? 1 : 0;
        break;
    }
    default: block->error = -1; break;
    }
    return 0;
}

class ChartWindowLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sHost = Host{};
        gHostEntryPoint = &HostEntry;
        ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    }
    void TearDown() override
    {
        if (fCell != nullptr)
            (void)ChartEntryPoint(kChartRelease, nullptr, &fCell, nullptr);
        gHostEntryPoint = nullptr;
    }
    ChartGlobals& Globals() { return *reinterpret_cast<ChartGlobals*>(*static_cast<Handle>(fCell)); }
    // An editable area of a form, as the area's first event makes it.
    Handle NewFormArea()
    {
        SendAreaEvent(kAreaEventInit, 1, 1);
        return Globals().firstArea;
    }
    void SendAreaEvent(int16_t what, int32_t when = 0, int16_t modifiers = 1)
    {
        uint8_t event[16] = {};
        std::memcpy(event, &what, 2);
        std::memcpy(event + 6, &when, 4);
        std::memcpy(event + 14, &modifiers, 2);
        Rect rect = { 20, 30, 320, 430 };
        unsigned char name[] = "\x05Sales";
        void* block[] = { event, &rect, name, &fAreaCell };
        (void)ChartEntryPoint(kChartAreaEvent, block, &fCell, nullptr);
    }

    void* fCell = nullptr;
    int32_t fAreaCell = 0;
};

TEST_F(ChartWindowLoopTest, TheAreaRunsInItsOwnWindowUntilItsCloseBoxIsClicked)
{
    Handle area = NewFormArea();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(AreaOf(area)->kind, kAreaEditable);
    const Rect formFrame = AreaOf(area)->frameRect;
    TbWindowRecord* seen = nullptr;
    bool drawnWhileOpen = false;
    sHost.script = {
        // Nothing yet.
        [](TbEventRecord*) { return false; },
        // The window's update: its update region is emptied by the drawing.
        [&](TbEventRecord* event) {
            seen = TbFrontWindow();
            EXPECT_EQ(TbGetWindowKind(seen), kChartWindowKind);
            EXPECT_EQ(AreaOf(area)->kind, kAreaOwnWindow);
            EXPECT_EQ(AreaOf(area)->ownWindow, seen);
            *event = { 6, TbGetWindowNumber(seen), TbTickCount(), { 0, 0 }, 0 };
            return true;
        },
        // A click in the close box (released there).
        [&](TbEventRecord* event) {
            const Rect box = TbGetWindowGoAwayRect(seen);
            const Point where = { int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2) };
            TbSetMouseLocation(where);
            *event = { 1, 0, TbTickCount(), where, 0 };
            drawnWhileOpen = AreaOf(area)->openWindowRequest != 0;
            return true;
        },
    };
    AreaOf(area)->openWindowRequest = 1;
    SendAreaEvent(kAreaEventUpdate);
    EXPECT_EQ(sHost.next, 3u);
    EXPECT_TRUE(drawnWhileOpen);
    ASSERT_EQ(sHost.waitMasks.size(), 3u);   // the click ended the loop: no fourth wait
    for (int32_t mask : sHost.waitMasks)
        EXPECT_EQ(mask, 0xFFFF);
    EXPECT_EQ(sHost.waitSleeps[0], kSleepForever);
    EXPECT_EQ(sHost.windowsDuringWaits, 3);
    // Back in the form, the window gone, the tool bar shown again.
    EXPECT_EQ(AreaOf(area)->kind, kAreaEditable);
    EXPECT_EQ(AreaOf(area)->ownWindow, nullptr);
    EXPECT_EQ(AreaOf(area)->openWindowRequest, 0);
    EXPECT_EQ(AreaOf(area)->frameRect.right - AreaOf(area)->frameRect.left, formFrame.right - formFrame.left);
    EXPECT_FALSE(TbIsWindow(seen));
    EXPECT_EQ(sHost.toolBarModes, (std::vector<int32_t>{ 0, 1 }));
}

TEST_F(ChartWindowLoopTest, TheWindowShowsTheModulesMenusAndItsZoomBoxZoomsItAndBack)
{
    Handle area = NewFormArea();
    ASSERT_NE(area, nullptr);
    // The module's menus as its resources give them (made here where the
    // tests have no resource file).
    for (int16_t i = 1; i <= 25; ++i) {
        if (Globals().menus[i - 1] != nullptr)
            continue;
        unsigned char title[] = "\x04Menu";
        Globals().menus[i - 1] = reinterpret_cast<Handle>(TbNewMenu(int16_t(14500 + i), title));
    }
    const Handle hostBar = TbGetMenuBarList();
    TbWindowRecord* window = nullptr;
    Rect before{};
    Rect zoomed{};
    Rect back{};
    std::vector<int16_t> barIds;
    const auto zoomClick = [&](TbEventRecord* event) {
        window = TbFrontWindow();
        const Rect box = TbGetWindowZoomRect(window);
        const Point where = { int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2) };
        TbSetMouseLocation(where);
        *event = { 1, 0, TbTickCount(), where, 0 };
        return true;
    };
    sHost.script = {
        [&](TbEventRecord* event) {
            window = TbFrontWindow();
            before = TbGetWindowContentRect(window);
            for (int16_t n = 1; n <= TbCountMenuBarMenus(); ++n)
                barIds.push_back(TbGetMenuID(TbGetMenuBarMenu(n)));
            return zoomClick(event);
        },
        [&](TbEventRecord* event) {
            zoomed = TbGetWindowContentRect(window);
            return zoomClick(event);
        },
        [&](TbEventRecord* event) {
            back = TbGetWindowContentRect(window);
            const Rect box = TbGetWindowGoAwayRect(window);
            const Point where = { int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2) };
            TbSetMouseLocation(where);
            *event = { 1, 0, TbTickCount(), where, 0 };
            return true;
        },
    };
    AreaOf(area)->openWindowRequest = 1;
    SendAreaEvent(kAreaEventUpdate);
    ASSERT_EQ(sHost.next, 3u);
    // The bar held the module's first seven menus while the window ran, and
    // holds the host's again.
    EXPECT_EQ(barIds, (std::vector<int16_t>{ 14501, 14502, 14503, 14504, 14505, 14506, 14507 }));
    EXPECT_EQ(TbGetMenuBarList(), hostBar);
    // Zoomed: 3 pixels in from the screen's sides; then back where it was.
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    EXPECT_EQ(zoomed.left, 3);
    EXPECT_EQ(zoomed.right, width - 3);
    EXPECT_EQ(zoomed.bottom, height - 3);
    EXPECT_NE(zoomed.top, before.top);
    EXPECT_EQ(back.left, before.left);
    EXPECT_EQ(back.top, before.top);
    EXPECT_EQ(back.right, before.right);
    EXPECT_EQ(back.bottom, before.bottom);
}

TEST_F(ChartWindowLoopTest, AHostThatCannotWaitEndsTheWindowAtOnce)
{
    Handle area = NewFormArea();
    ASSERT_NE(area, nullptr);
    sHost.toolBarShown = false;
    AreaOf(area)->openWindowRequest = 1;
    SendAreaEvent(kAreaEventUpdate);
    EXPECT_EQ(sHost.waitMasks.size(), 1u);
    EXPECT_EQ(AreaOf(area)->openWindowRequest, 0);
    EXPECT_EQ(AreaOf(area)->ownWindow, nullptr);
    EXPECT_TRUE(sHost.toolBarModes.empty());   // it was not shown
    // Without the request no window opens.
    SendAreaEvent(kAreaEventUpdate);
    EXPECT_EQ(sHost.waitMasks.size(), 1u);
}

TEST_F(ChartWindowLoopTest, QuickClicksInOnePlaceCountSingleDoubleTripleSingle)
{
    struct Click {
        uint32_t after;
        Point at;
        uint8_t doubled;
        uint8_t tripled;
    };
    const uint32_t quick = TbGetDoubleClickTime();
    const Click clicks[] = {
        { 1000, { 50, 50 }, 0, 0 },
        { quick, { 52, 53 }, 1, 0 },
        { 1, { 50, 50 }, 0, 1 },
        { 1, { 50, 50 }, 0, 0 },
        { 1, { 50, 50 }, 1, 0 },
        { 1, { 50, 55 }, 0, 0 },        // 5 pixels away
        { 1, { 50, 55 }, 1, 0 },
        { quick + 1, { 50, 55 }, 0, 0 },   // too late
    };
    uint32_t time = 5000;
    for (size_t i = 0; i < std::size(clicks); ++i) {
        time += clicks[i].after;
        ClickCount(time, clicks[i].at);
        EXPECT_EQ(Globals().doubleClickFlag, clicks[i].doubled) << i;
        EXPECT_EQ(Globals().tripleClickFlag, clicks[i].tripled) << i;
    }
}

TEST_F(ChartWindowLoopTest, BusyPhasesNestAndTheLoopSleepsByTheAreasState)
{
    BeginBusy();
    BeginBusy();
    EndBusy();
    EXPECT_EQ(Globals().busyCount, 1);
    EXPECT_FALSE(TbIsArrowCursor());   // the watch
    EndBusy();
    EXPECT_EQ(Globals().busyCount, 0);
    EXPECT_TRUE(TbIsArrowCursor());
    EndBusy(kCursorIBeam);
    EXPECT_EQ(Globals().busyCount, 0);
    EXPECT_FALSE(TbIsArrowCursor());
    EndBusy();
    EXPECT_TRUE(TbIsArrowCursor());

    Handle area = NewFormArea();
    ASSERT_NE(area, nullptr);
    ChartArea& record = *AreaOf(area);
    EXPECT_EQ(SleepTime(record), kSleepForever);
    SetAreaShownPart(record, kShownVerticalRuler, true);
    EXPECT_EQ(SleepTime(record), 0);   // the ruler marks follow the mouse
    record.inBackground = 1;
    EXPECT_EQ(SleepTime(record), kSleepForever);
    record.inBackground = 0;
    SetAreaShownPart(record, kShownVerticalRuler, false);
    record.objectInEdit = area;   // any text in edit
    EXPECT_EQ(SleepTime(record), int32_t(TbGetCaretTime() / 2));
    record.objectInEdit = nullptr;
}

// What asks for the area's own window: a click in the expand box of an
// editable area's menu bar (released inside, with the menu bar and the box
// shown and the area taking input), a click anywhere in a compact area, and
// the File menu's window item while the expand box is shown. The window then
// opens after the event (the loop's first wait; this host cannot wait, so it
// closes again at once).
TEST_F(ChartWindowLoopTest, TheExpandBoxACompactAreaAndTheFileMenuAskForTheOwnWindow)
{
    // The area's rectangle is 20, 30 to 320, 430: its expand box 22 to 31
    // down, 417 to 426 across. A click's point is relative to the area's top
    // left, the release is where the mouse is in the port.
    struct Case {
        const char* what;
        Point click;
        Point release;
        uint8_t kind;
        bool boxShown;
        bool menuBar;
        bool input;
        bool opens;
    };
    const Case cases[] = {
        { "expand box", { 6, 391 }, { 26, 421 }, kAreaEditable, true, true, true, true },
        { "its corner", { 2, 387 }, { 30, 425 }, kAreaEditable, true, true, true, true },
        { "released outside", { 6, 391 }, { 26, 400 }, kAreaEditable, true, true, true, false },
        { "beside the box", { 6, 384 }, { 26, 414 }, kAreaEditable, true, true, true, false },
        { "box not shown", { 6, 391 }, { 26, 421 }, kAreaEditable, false, true, true, false },
        { "no menu bar", { 6, 391 }, { 26, 421 }, kAreaEditable, true, false, true, false },
        { "no input", { 6, 391 }, { 26, 421 }, kAreaEditable, true, true, false, false },
        { "compact area", { 180, 70 }, { 210, 120 }, kAreaCompact, true, true, false, true },
        { "compact, released outside", { 180, 70 }, { 400, 100 }, kAreaCompact, true, true, true, false },
    };
    for (const Case& c : cases) {
        Handle area = NewFormArea();
        ASSERT_NE(area, nullptr) << c.what;
        ChartArea& record = *AreaOf(area);
        record.kind = c.kind;
        record.expandBoxShown = c.boxShown ? 1 : 0;
        SetAreaDisplayFlag(record, kDisplayMenuBar, c.menuBar);
        SetAreaDisplayFlag(record, kDisplayAcceptsInput, c.input);
        record.active = 0;
        const size_t waits = sHost.waitMasks.size();
        TbSetMouseLocation(c.release);
        uint8_t event[16] = {};
        const int16_t what = kAreaEventMouseDown;
        std::memcpy(event, &what, 2);
        std::memcpy(event + 10, &c.click.v, 2);
        std::memcpy(event + 12, &c.click.h, 2);
        Rect rect = { 20, 30, 320, 430 };
        unsigned char name[] = "\x05Sales";
        void* block[] = { event, &rect, name, &fAreaCell };
        (void)ChartEntryPoint(kChartAreaEvent, block, &fCell, nullptr);
        EXPECT_EQ(sHost.waitMasks.size() > waits, c.opens) << c.what;
        EXPECT_EQ(AreaOf(area)->openWindowRequest, 0) << c.what;   // served
        EXPECT_EQ(AreaOf(area)->kind, c.kind) << c.what;
        if (c.kind == kAreaCompact)
            EXPECT_EQ(AreaOf(area)->active, c.opens ? 1 : 0) << c.what;
        SendAreaEvent(kAreaEventClose);
    }

    // The File menu's window item (the language's code 1012) asks for the
    // window, served after the next event; it prints nothing. In the own
    // window it ends the loop; without the expand box it does nothing.
    Handle area = NewFormArea();
    ASSERT_NE(area, nullptr);
    ChartArea& record = *AreaOf(area);
    record.menuStates[2].enabled = 0xFFFFFFFFu;
    // The module's File menu as its resources give it: fourteen items, all
    // enabled (the stand-in host loads no resources).
    MenuHandle file = TbNewMenu(2, reinterpret_cast<const unsigned char*>("\x04" "File"));
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(TbAppendMenuItemRecord(file, reinterpret_cast<const unsigned char*>("\x01" "x"), 0, 0, 0, 0));
    gChart->menus[1] = file;
    gChart->menuEnableFlags[1] = 0xFFFFFFFFu;
    int32_t code = 1012;
    void* args[] = { &fAreaCell, &code };
    ASSERT_EQ(CmdDoMenuCommand(&record, nullptr, args), 0);
    EXPECT_EQ(record.openWindowRequest, 1);
    EXPECT_EQ(record.printRecord, nullptr);
    const size_t waits = sHost.waitMasks.size();
    SendAreaEvent(kAreaEventUpdate);
    EXPECT_EQ(sHost.waitMasks.size(), waits + 1);
    EXPECT_EQ(record.openWindowRequest, 0);
    record.kind = kAreaOwnWindow;
    record.openWindowRequest = 1;
    ASSERT_EQ(CmdDoMenuCommand(&record, nullptr, args), 0);
    EXPECT_EQ(record.openWindowRequest, 0);
    record.kind = kAreaEditable;
    record.expandBoxShown = 0;
    ASSERT_EQ(CmdDoMenuCommand(&record, nullptr, args), 0);
    EXPECT_EQ(record.openWindowRequest, 0);
}

TEST_F(ChartWindowLoopTest, TheMenusFollowTheSelectionAndTheStepToUndo)
{
    Handle handle = NewFormArea();
    ASSERT_NE(handle, nullptr);
    ChartArea& area = *AreaOf(handle);
    if (area.objects == nullptr)
        ASSERT_EQ(NewObjectList(0, &area.objects), 0);
    Handle shapes[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int32_t left = (10 + 100 * i) * kDocUnitsPerPoint;
        ASSERT_EQ(NewToolShape(area, kObjectRectangle, { -10 * kDocUnitsPerPoint, left, -60 * kDocUnitsPerPoint,
                      left + 50 * kDocUnitsPerPoint }, 0, nullptr, &shapes[i]),
            0);
        ASSERT_EQ(AppendObject(area, shapes[i], area.objects), 0);
    }
    const auto enabled = [&](int16_t menu, int16_t item) { return (area.menuStates[menu].enabled & (1u << item)) != 0; };
    struct Case {
        const char* what;
        int selected;   // how many of the two rectangles
        uint8_t undo;
        bool cut;       // Edit: cut, copy, clear and duplicate
        bool arrange;   // the Arrange menu
        bool group;     // its group and align items
        bool text;      // the text menu
    };
    for (const Case& c : { Case{ "nothing selected", 0, 0, false, false, false, true },
             Case{ "one rectangle", 1, 0, true, true, false, false },
             Case{ "both rectangles, a step to undo", 2, 4, true, true, true, false } }) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 2; ++i) {
            ChartObjectHeader& header = *ObjectOf(shapes[i]);
            header.flags = uint16_t(i < c.selected ? header.flags | kObjectSelected : header.flags & ~kObjectSelected);
        }
        area.undoKind = c.undo;
        RecomputeMenuState(area);
        EXPECT_EQ(enabled(3, 1), c.undo != 0) << "undo";
        for (int16_t item : { 3, 4, 6, 7 })
            EXPECT_EQ(enabled(3, item), c.cut) << "edit item " << item;
        EXPECT_TRUE(enabled(3, 9)) << "select all: the page has objects";
        EXPECT_EQ(enabled(25, 0), c.arrange);
        EXPECT_EQ(enabled(25, 8), c.group);
        EXPECT_EQ(enabled(25, 6), c.group);
        EXPECT_FALSE(enabled(25, 9)) << "no group to ungroup";
        EXPECT_EQ(enabled(4, 0), c.text);
        EXPECT_FALSE(enabled(5, 2)) << "no chart";
    }
    area.undoKind = 0;
}

} // namespace
