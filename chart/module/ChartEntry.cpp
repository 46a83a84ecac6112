#include "chart/module/ChartEntry.h"

#include "chart/charts/ChartPens.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaEvents.h"
#include "chart/module/ChartCommands.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartSystem.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/module/ChartMenus.h"
#include "chart/module/ChartAreaMouse.h"
#include "chart/module/ChartRulers.h"
#include "chart/module/ChartScrolling.h"
#include "chart/module/ChartTips.h"
#include "chart/module/ChartToolBar.h"
#include "chart/module/ChartZoom.h"
#include "chart/dialogs/ChartDialogs.h"

#include "framework/core/HostParamBlock.h"

#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbDebug.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace plotwell {

ChartGlobals* gChart = nullptr;

namespace {

constexpr int32_t kMostPaletteColours = 256;
constexpr int16_t kTrueColourDepth = 32;
// The module's port is for measuring and drawing nothing that is shown: a
// world of a few pixels is enough.
constexpr Rect kModulePortBounds = { 0, 0, 8, 8 };

} // namespace

namespace {

constexpr uint32_t kPictType = 0x50494354;        // 'PICT'
constexpr uint32_t kPreferencesType = 0x44505246;  // 'DPRF'
constexpr uint32_t kTextStyleType = 0x4D53544C;    // 'MSTL'
constexpr uint32_t kTemplateType = 0x546D706C;     // 'Tmpl'
constexpr int16_t kModuleResourceId = 14500;
constexpr int16_t kScriptCountSelector = 4;   // the number of script systems
constexpr int16_t kModuleTexts = 14510;
constexpr int16_t kOffscreenLeftOpenItem = 4;
constexpr int16_t kDefaultFontSize = 12;
constexpr int16_t kApplicationFont = 1;

ChartGlobals* RecordOfCell(void** cell)
{
    if (cell == nullptr || *cell == nullptr)
        return nullptr;
    return reinterpret_cast<ChartGlobals*>(*static_cast<Handle>(*cell));
}

// The bytes of a module resource into a field; zero when it is missing.
void ReadResource(uint32_t type, void* field, size_t size)
{
    std::memset(field, 0, size);
    Handle resource = TbGetResource(type, kModuleResourceId);
    if (resource == nullptr)
        return;
    const int32_t length = TbGetHandleSize(resource);
    std::memcpy(field, *resource, size_t(length) < size ? size_t(length) : size);
    TbReleaseResource(resource);
}

// The module's resources and menus: defaults that later parts of the
// module read (their resources are optional).
void LoadModuleState()
{
    gChart->templateFlags[0] = 1;
    gChart->templateFlags[1] = 1;
    Handle templates = TbGetResource(kTemplateType, kModuleResourceId);
    if (templates != nullptr) {
        if (TbGetHandleSize(templates) >= 2)
            std::memcpy(gChart->templateFlags, *templates, 2);
        TbReleaseResource(templates);
    }
    gChart->applicationFont = kApplicationFont;
    gChart->fontNumber = gChart->applicationFont;
    gChart->fontSize = kDefaultFontSize;
    gChart->screenDepth = 2;
    gChart->normalDepth = 2;
    gChart->commandsEnabled = 1;
}

void FreeScrapCopy()
{
    DisposeHandleList(&gChart->scrapObjects);
    ChartDisposeHandle(gChart->scrapText);
    gChart->scrapText = nullptr;
    ChartDisposeHandle(gChart->scrapTextRuns);
    gChart->scrapTextRuns = nullptr;
    gChart->scrapCount = int16_t(TbInfoScrap());
}

void CheckStub(Handle* place)
{
    Handle stub = *place;
    if (stub == nullptr)
        return;
    if (TbGetHandleSize(stub) != 6)
        TbDebugString(reinterpret_cast<const unsigned char*>("\x15Not a JumpData handle"));
    ChartDisposeHandle(stub);
    *place = nullptr;
}

int32_t Initialise(void** cell)
{
    Handle block = TbNewHandleClear(int32_t(sizeof(ChartGlobals)));
    if (block == nullptr) {
        // No record: the cell stays empty and nothing else of the module runs.
        *cell = nullptr;
        return kTbMemFullErr;
    }
    *cell = block;
    ChartLockHandle(block);
    gChart = reinterpret_cast<ChartGlobals*>(*block);
    gChart->hostPort = TbGetPort();
    gChart->callDepth = 0;
    return ChartModuleStartUp();
}

void Release(void** cell)
{
    ChartModuleRelease();
    ChartDisposeHandle(static_cast<Handle>(*cell));
    *cell = nullptr;
    gChart = nullptr;
}

void Route(int32_t selector, void* params, int32_t* result)
{
    if (selector == kChartAreaEvent) {
        AreaEventEntry(static_cast<void**>(params));
        return;
    }
    if (selector >= kChartFirstCommand && selector <= kChartLastCommand && gChart->commandsEnabled == 1) {
        gChart->actionSource = kChartActionCommand;
        ChartCommandEntry(int16_t(selector), static_cast<void**>(params), result);
    }
    // The picture requests of links (-6 to -4) answer once links exist.
}

} // namespace

int32_t ChartEntryPoint(int32_t selector, void* params, void** globalsCell, int32_t* result)
{
    if (globalsCell == nullptr)
        return 0;
    if (selector == kChartInitialise)
        return Initialise(globalsCell);
    gChart = RecordOfCell(globalsCell);
    if (gChart == nullptr)
        return 0;   // not initialised: only the initialisation is valid
    gChart->hostPort = TbGetPort();
    if (selector == kChartRelease) {
        Release(globalsCell);
        return 0;
    }
    ++gChart->callDepth;
    const Handle outer = gChart->currentArea;
    Route(selector, params, result);
    if (gChart->callDepth > 1 && outer != nullptr)
        (void)SelectArea(outer);   // a dead outer area leaves none current
    --gChart->callDepth;
    return 0;
}

int32_t CallHost(int32_t selector, HostParamBlock* block)
{
    if (int16_t(selector & 0xFFFF) > 0)
        selector = -selector;
    if (gHostEntryPoint == nullptr) {
        block->error = kHostErrUnknownSelector;
        return 0;
    }
    return gHostEntryPoint(int16_t(selector), block);
}

int16_t ChartModuleStartUp()
{
    gChart->idleDone = 1;
    gChart->hasColorQuickDraw = 1;
    gChart->useColor = 1;
    gChart->useMouseRegion = 1;
    gChart->scriptCount = TbGetScriptVariable(kScriptCountSelector);
    const TbIntlSettings& intl = TbGetIntlResource();
    gChart->decimalPoint = int16_t(int8_t(intl.decimalSeparator));
    gChart->dateOrder = intl.dateOrder;
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    gChart->screenBounds = { 0, 0, height, width };
    gChart->actionSource = kChartActionNone;
    if (ReadHostEnvironment() != 0)
        gChart->hostVersion = 0;
    if (gChart->hostVersion < kChartOldestHost)
        return kChartStartHostTooOld;
    // Every window of this toolbox layer is in colour.
    gChart->hasColorQuickDraw = 1;
    if (TbFreeMem() < kChartLeastFreeMemory)
        return kChartStartLowMemory;
    ReadResource(kPreferencesType, gChart->preferences, sizeof gChart->preferences);
    // Without the resource: line height -1, font 1, size 12, gap -1,
    // descent -1; then the system's menu font in its place. (The toolbox
    // layer numbers the system and application fonts 0 and 1, as the
    // resource does.)
    const ChartDefaultTextStyle missing = { -1, 1, 12, -1, -1, 0, 0 };
    std::memcpy(gChart->defaultTextStyle, &missing, sizeof missing);
    ReadResource(kTextStyleType, gChart->defaultTextStyle, sizeof gChart->defaultTextStyle);
    LoadDefaultTextStyle(gChart->defaultTextStyle);
    gChart->offscreenDepth = 1;
    gChart->modulePort = nullptr;
    gChart->moduleWorld = nullptr;
    OpenModulePort();
    gChart->currentArea = nullptr;
    gChart->firstArea = nullptr;
    gChart->defaultArea = nullptr;
    gChart->palette = nullptr;
    gChart->scrapCount = int16_t(TbInfoScrap());
    gChart->scrapObjects = nullptr;
    gChart->scrapText = nullptr;
    gChart->scrapTextRuns = nullptr;
    gChart->busyCount = 0;
    gChart->pictureTypes[0] = kPictType;
    gChart->pictureTypes[1] = kPictType;
    if (gChart->hostVersion >= kHostVersionWithMethodIds) {
        gChart->errorTable = ChartNewHandle(4);   // a 32-bit count of 0
        if (gChart->errorTable == nullptr)
            return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    }
    LoadModuleState();
    LoadModuleMenus();
    gChart->defaultArea = nullptr;
    return kChartStartOk;
}

void ChartModuleRelease()
{
    SetCursorById(kCursorArrow);   // the module's cursor resource goes
    FreeScrapCopy();
    CloseAllAreas();
    for (ChartToolPrototype& tool : gChart->toolPrototypes) {
        if (tool.kind == 1 && tool.data != nullptr) {
            ChartDisposeHandle(tool.data);
            tool.data = nullptr;
        }
    }
    CloseModulePort();
    // The palette resource comes with the module's resources; the stock
    // palette made in its place goes with the module.
    if (gChart->palette != nullptr) {
        ChartDisposeHandle(gChart->palette);
        gChart->palette = nullptr;
    }
    if (gChart->errorTable != nullptr) {
        ChartDisposeHandle(gChart->errorTable);
        gChart->errorTable = nullptr;
    }
    CheckStub(&gChart->paletteMenuStub);
    for (Handle& menu : gChart->menus) {
        if (menu != nullptr) {
            TbReleaseResource(menu);
            menu = nullptr;
        }
    }
}

void CloseAllAreas()
{
    bool offscreenLeftOpen = false;
    Handle area = gChart->firstArea;
    while (area != nullptr) {
        const Handle next = AreaOf(area)->nextArea;
        gChart->currentArea = area;
        ChartLockHandle(area);
        ChartArea& record = *AreaOf(area);
        CloseAreaObjects(record);
        if (record.ownWindow != nullptr && gChart->hostVersion < kHostVersionWithMethodIds)
            TbDisposeWindow(record.ownWindow);
        record.ownWindow = nullptr;
        DisposeScrollBars(record);
        if (record.commandWindow != nullptr) {
            TbDisposeWindow(record.commandWindow);
            record.commandWindow = nullptr;
        }
        if (record.offscreen != 0 && area != gChart->defaultArea)
            offscreenLeftOpen = true;
        ChartUnlockHandle(area);
        ChartDisposeHandle(area);
        area = next;
    }
    gChart->firstArea = nullptr;
    gChart->currentArea = nullptr;
    gChart->defaultArea = nullptr;
    if (offscreenLeftOpen) {
        unsigned char text[256];
        TbGetIndString(text, kModuleTexts, kOffscreenLeftOpenItem);
        // TODO: the alert 14536 comes with the module's alerts; the text is
        // written to the debug output meanwhile.
        TbDebugString(text);
    }
}

// --- an area in a window of its own ---

namespace {

constexpr int16_t kClickSlop = 4;
constexpr int16_t kDragInset = 4;
constexpr int16_t kWindowInset = 10;
constexpr int16_t kTitleBarHeight = 20;
constexpr int16_t kOwnScrollBarWidth = 16;
constexpr int16_t kFormScrollBarWidth = 13;
// A zoom document window: title, close, grow and zoom boxes.
constexpr int16_t kZoomDocumentWindow = 8;
constexpr int16_t kWindowMinimumWidth = 200;
constexpr int16_t kWindowMinimumHeight = 120;
constexpr uint16_t kActivateBit = 1;
constexpr int32_t kEveryEvent = 0xFFFF;
constexpr int16_t kActivateEvent = 8;
constexpr int16_t kUpdateEvent = 6;
constexpr int16_t kAutoKeyEvent = 5;
// How long one step of a press waits for the mouse to move or be released.
constexpr uint32_t kPressStepTicks = 1;

// What an area's window of its own replaced (one window runs at a time:
// the loop runs inside the area's event).
struct FormPlace {
    Rect formRect{};
    Rect frameRect{};
    Rect windowBounds{};
    // The form's view of the document, given back when the window closes.
    int32_t docOriginX = 0;
    int32_t docOriginY = 0;
    int32_t zoom = kFullZoom;
    bool toolBarShown = false;
    // The window's place before it was zoomed to the screen (global
    // content rectangle); empty while it is not zoomed.
    Rect userState{};
    // The host's menu bar while the module's menus take its place.
    Handle hostBar = nullptr;
    bool menusInstalled = false;
};
FormPlace sFormPlace;

// The module's menus the window's menu bar shows, and those that open
// from their items.
constexpr int16_t kBarMenuCount = 7;
constexpr int16_t kFirstSubmenuId = 80;
// The bar's menu that holds the fill and pen colour submenus, and the
// colour menus.
constexpr int16_t kShapeBarMenu = 6;
constexpr int16_t kTextColourMenu = 11;
constexpr int16_t kFileMenuIndex = 2;
constexpr int16_t kViewMenuIndex = 18;
constexpr int16_t kFileWindowItem = 14;
constexpr int16_t kViewMenuBarItem = 1;
constexpr int16_t kModuleTextsList = 14506;
constexpr int16_t kExpandBoxText = 1;
constexpr int16_t kCollapseBoxText = 2;
// The modifier bits of an event: Cmd and Ctrl.
constexpr uint16_t kCommandModifier = 0x0100;
constexpr uint16_t kControlModifier = 0x1000;
constexpr uint32_t kKeyCharacterMask = 0xFF;
// A zoomed window keeps this far from the screen's edges.
constexpr int16_t kZoomMargin = 3;

MenuHandle ModuleMenu(int16_t index)
{
    return index >= 1 && index <= kChartMenuCount ? reinterpret_cast<MenuHandle>(gChart->menus[index - 1]) : nullptr;
}

// The text of the File menu's window item from the module's texts (its
// resource text when they have none).
void SetWindowItemText(int16_t text)
{
    MenuHandle file = ModuleMenu(kFileMenuIndex);
    if (file == nullptr)
        return;
    unsigned char item[256];
    TbGetIndString(item, kModuleTextsList, text);
    if (item[0] != 0)
        (void)TbSetMenuItemText(file, kFileWindowItem, item);   // a menu that cannot grow keeps its text
}

void SetMenuId(MenuHandle menu, int16_t id)
{
    std::memcpy(*menu + kTbMenuIdOffset, &id, sizeof id);
}

// The items that open a submenu name it in their mark byte: at rest by
// the module's menu index, in the window by the id the submenu has there
// (toId), and back again.
void RenameSubmenuMarks(const ChartArea* area, bool toId)
{
    for (int16_t index = 1; index <= kChartMenuCount; ++index) {
        MenuHandle menu = ModuleMenu(index);
        if (menu == nullptr)
            continue;
        for (int16_t item = 1; item <= TbCountMenuItems(menu); ++item) {
            if (TbGetItemCmd(menu, item) != kTbSubmenuKey)
                continue;
            const uint8_t mark = TbGetItemMark(menu, item);
            if (toId) {
                if (area != nullptr && mark > kBarMenuCount && mark <= kChartMenuCount && area->menuIds[mark] > 0
                    && area->menuIds[mark] < 256)
                    TbSetItemMark(menu, item, uint8_t(area->menuIds[mark]));
            } else {
                for (int16_t sub = kBarMenuCount + 1; sub <= kChartMenuCount; ++sub)
                    if (ModuleMenu(sub) != nullptr && TbGetMenuID(ModuleMenu(sub)) == mark)
                        TbSetItemMark(menu, item, uint8_t(sub));
            }
        }
    }
}

// The module's menus take the menu bar: the host's bar is kept in the
// area, the bar shows menus 1 to 7 and the others open from their items,
// under ids from 80 on that the bar does not use (a mark byte holds them).
void InstallWindowMenus(ChartArea& area)
{
    area.savedMenuBar = TbGetMenuBarList();
    sFormPlace.hostBar = area.savedMenuBar;
    sFormPlace.menusInstalled = true;
    TbSetMenuBarList(nullptr);   // the toolbox's own (empty) list; the host's stays as it is
    int16_t nextId = kFirstSubmenuId;
    for (int16_t index = 1; index <= kChartMenuCount; ++index) {
        MenuHandle menu = ModuleMenu(index);
        if (menu == nullptr)
            continue;
        if (index > kBarMenuCount) {
            while (nextId < 256 && TbGetMenuHandle(nextId) != nullptr)
                ++nextId;
            if (nextId < 256)
                SetMenuId(menu, nextId++);
        }
        const OSErr err = TbInsertMenu(menu, index <= kBarMenuCount ? kTbInsertAtEnd : kTbInsertSubmenu);
        area.menuIds[index] = err == 0 ? TbGetMenuID(menu) : int16_t(0);
    }
    RenameSubmenuMarks(&area, /*toId=*/true);
    SetWindowItemText(kCollapseBoxText);
    if (MenuHandle view = ModuleMenu(kViewMenuIndex))
        TbDisableMenuItem(view, kViewMenuBarItem);   // the window's bar is the program's
    TbDrawMenuBar();
}

void RemoveWindowMenus(ChartArea& area)
{
    RenameSubmenuMarks(&area, /*toId=*/false);
    for (int16_t index = 1; index <= kChartMenuCount; ++index) {
        if (area.menuIds[index] != 0)
            TbDeleteMenu(area.menuIds[index]);
        area.menuIds[index] = 0;
        if (MenuHandle menu = ModuleMenu(index))
            SetMenuId(menu, int16_t(kModuleMenuBase + index));
    }
    SetWindowItemText(kExpandBoxText);
    if (MenuHandle view = ModuleMenu(kViewMenuIndex))
        TbEnableMenuItem(view, kViewMenuBarItem);
    TbSetMenuBarList(area.savedMenuBar);
    area.savedMenuBar = nullptr;
    sFormPlace.menusInstalled = false;
    TbDrawMenuBar();
}

// The host's bar back when the area went while its window ran.
void RestoreHostMenus()
{
    if (!sFormPlace.menusInstalled)
        return;
    RenameSubmenuMarks(nullptr, /*toId=*/false);
    for (int16_t index = 1; index <= kChartMenuCount; ++index)
        if (MenuHandle menu = ModuleMenu(index)) {
            TbDeleteMenu(TbGetMenuID(menu));
            SetMenuId(menu, int16_t(kModuleMenuBase + index));
        }
    TbSetMenuBarList(sFormPlace.hostBar);
    sFormPlace.menusInstalled = false;
    TbDrawMenuBar();
}

// The module's menu index of a menu id; 0 when it is none of the area's.
int16_t MenuIndexOfId(const ChartArea& area, int16_t id)
{
    for (int16_t index = 1; index <= kChartMenuCount; ++index)
        if (id != 0 && area.menuIds[index] == id)
            return index;
    return 0;
}

// A choice of the menu bar (menu id high, item low): the menu's handler
// runs; true when it was one of the area's menus.
bool MenuChoice(ChartArea& area, int32_t choice)
{
    const int16_t index = MenuIndexOfId(area, int16_t(choice >> 16));
    const int16_t item = int16_t(choice & 0xFFFF);
    bool handled = false;
    if (index >= 1 && item >= 1) {
        (void)RunAreaMenuCommand(area, index, item);   // a failing command reported its own alert
        handled = true;
    }
    TbHiliteMenu(0);
    return handled;
}

// The window's port is current while the area handles its events.
class OwnPort {
public:
    explicit OwnPort(const ChartArea& area)
        : fSaved(TbGetPort())
    {
        if (area.ownWindow != nullptr)
            TbSetPort(TbGetWindowPort(area.ownWindow));
    }
    ~OwnPort() { TbSetPort(fSaved); }
    OwnPort(const OwnPort&) = delete;
    OwnPort& operator=(const OwnPort&) = delete;

private:
    GrafPtr fSaved;
};

// A point of the window's port as the area's own pixels (its form
// rectangle's top-left corner 0, 0), as the content routines read them.
Point AreaPoint(const ChartArea& area, Point local)
{
    return { int16_t(local.v - area.formRect.top), int16_t(local.h - area.formRect.left) };
}

// A press in the content: the object under it is selected and dragged
// until the button is released.
void ContentClick(ChartArea& area, Point global)
{
    const OwnPort port(area);
    Point local = global;
    TbGlobalToLocal(&local);
    // The box where the rulers meet takes its drags as the page does.
    if (TbPtInRect(local, area.contentRect) || TbPtInRect(local, RulerCornerRect(area))) {
        AreaMouseDown(area, AreaPoint(area, local));
        return;
    }
    if (ScrollBarClick(area, local))
        return;
    if (!AreaShowsToolBar(area))
        return;
    if (AreaShownPart(area, kShownChartButton) && TbPtInRect(local, ChartButtonBox(area)))
        (void)ChartButtonClick(area, local);   // a press beside the button does nothing
    else if (AreaShownPart(area, kShownToolButtons) && TbPtInRect(local, ToolButtonsRect(area)))
        ToolBarClick(area, local, gChart->doubleClickFlag != 0);
}

// The cursor for the mouse: the chosen tool's over the page, the arrow
// elsewhere (the tool bar too); the rulers mark the mouse in the window
// and the tool bar lights the button under it.
void SetCursorForPoint(ChartArea& area)
{
    if (area.ownWindow == nullptr)
        return;
    const OwnPort port(area);
    Point mouse{};
    TbGetMouse(&mouse);
    const GrafPtr own = TbGetWindowPort(area.ownWindow);
    (void)UpdateToolHover(area, mouse);   // a change is drawn at the next update
    if (TbPtInRect(mouse, own->portRect)) {
        if (AreaShownPart(area, kShownHorizontalRuler) || AreaShownPart(area, kShownVerticalRuler))
            UpdateRulerMarks(area, mouse);
        if (TbPtInRect(mouse, area.contentRect)) {
            SetToolCursor(area);
            return;
        }
    }
    SetCursorById(kCursorArrow);
}

bool IsOwnWindow(const ChartArea& area, TbWindowRecord* window)
{
    return window != nullptr && window == area.ownWindow;
}

void DrawInOwnWindow(ChartArea& area)
{
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(area.ownWindow));
    DrawAreaPage(area);
    TbSetPort(saved);
}

void UpdateWindow(ChartArea& area, TbWindowRecord* window)
{
    if (IsOwnWindow(area, window)) {
        CheckScreenDepth(area);
        TbBeginUpdate(window);
        DrawInOwnWindow(area);
        TbEndUpdate(window);
        return;
    }
    int32_t owner = 0;
    int32_t current = 0;
    if (window != nullptr && HostWindowProcess(window, &owner) == 0 && HostCurrentProcess(&current) == 0 && owner != 0
        && owner == current) {
        TbBeginUpdate(window);   // the window of another part of the process: emptied
        TbEndUpdate(window);
    }
}

// The window took a new size: the area fills it again.
void AreaWindowResized(ChartArea& area)
{
    BeginBusy();
    const GrafPtr port = TbGetWindowPort(area.ownWindow);
    area.formRect = area.frameRect = area.windowBounds = port->portRect;
    area.contentRect = ComputeContentRect(area);
    const GrafPtr saved = TbGetPort();
    TbSetPort(port);
    TbInvalRect(port->portRect);
    TbSetPort(saved);
    // A zoom that fits the page fits it to the new size.
    RestoreAreaView(area);
    EndBusy();
}

void GrowAreaWindow(ChartArea& area, Point start)
{
    const Rect desk = TbRegionBounds(TbGetGrayRegion());
    const Rect limits = { kWindowMinimumHeight, kWindowMinimumWidth, int16_t(desk.bottom - desk.top),
        int16_t(desk.right - desk.left) };
    const int32_t size = TbGrowWindow(area.ownWindow, start, limits);
    if (size == 0)
        return;
    TbSizeWindow(area.ownWindow, int16_t(size & 0xFFFF), int16_t(size >> 16), true);
    AreaWindowResized(area);
}

// The standard state of a zoomed window: the screen below the menu bar,
// the title bar's height and 2 pixels more at the top (12 more on the main
// screen) and 3 pixels in on the other sides (global content rectangle).
Rect StandardState(TbWindowRecord* window)
{
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    const Rect content = TbGetWindowContentRect(window);
    const Rect structure = TbGetWindowStructureRect(window);
    const int16_t title = int16_t(content.top - structure.top);
    return { int16_t(TbGetMenuBarHeight() + title + 2 + 12), kZoomMargin, int16_t(height - kZoomMargin),
        int16_t(width - kZoomMargin) };
}

void ZoomAreaWindow(ChartArea& area, TbWindowRecord* window)
{
    const GrafPtr port = TbGetWindowPort(window);
    {
        const OwnPort own(area);
        TbInvalRect(port->portRect);
    }
    const Rect content = TbGetWindowContentRect(window);
    Rect to = sFormPlace.userState;
    if (to.bottom <= to.top || to.right <= to.left) {
        sFormPlace.userState = content;   // zoomed out: its place comes back on the next zoom
        to = StandardState(window);
    } else {
        sFormPlace.userState = {};
    }
    TbMoveWindow(window, to.left, to.top, false);
    TbSizeWindow(window, int16_t(to.right - to.left), int16_t(to.bottom - to.top), true);
    AreaWindowResized(area);
}

void WindowMouseDown(Handle handle, const TbEventRecord& event)
{
    ChartArea& area = *AreaOf(handle);
    TbWindowRecord* window = nullptr;
    const int16_t part = TbFindWindow(event.where, &window);
    const bool own = IsOwnWindow(area, window);
    switch (part) {
    case kTbInMenuBar: {
        gChart->actionSource = kChartActionFrameClick;
        const int32_t choice = TbMenuSelect(event.where);
        const OwnPort port(area);
        (void)MenuChoice(area, choice);   // a choice of no menu of the area does nothing
        break;
    }
    case kTbInContent:
        if (own) {
            ClickCount(event.when, event.where);
            ContentClick(area, event.where);
        }
        break;
    case kTbInDrag:
        if (own) {
            Rect limits = TbRegionBounds(TbGetGrayRegion());
            limits = { int16_t(limits.top + kDragInset), int16_t(limits.left + kDragInset),
                int16_t(limits.bottom - kDragInset), int16_t(limits.right - kDragInset) };
            TbDragWindow(window, event.where, limits);
        }
        break;
    case kTbInGrow:
        if (!own)
            break;
        if (AreaShownPart(area, kShownHorizontalScrollBar) || AreaShownPart(area, kShownVerticalScrollBar)) {
            GrowAreaWindow(area, event.where);
        } else {
            ClickCount(event.when, event.where);   // a content click without scroll bars
            ContentClick(area, event.where);
        }
        break;
    case kTbInGoAway:
        if (own && TbTrackGoAway(window, event.where))
            CloseBoxClicked(window, area);
        break;
    case kTbInZoomIn:
    case kTbInZoomOut:
        if (own && TbTrackBox(window, event.where, part))
            ZoomAreaWindow(area, window);
        break;
    default: break;
    }
}

void ActivateAreaWindow(ChartArea& area, bool active, TbWindowRecord* window)
{
    TbHiliteWindow(window, active);
    if ((area.active != 0) != active) {
        // The selection's handles show while the window is in front.
        const OwnPort port(area);
        TbInvalRect(area.frameRect);
    }
    area.active = active ? 1 : 0;
    if (sFormPlace.toolBarShown)
        HostShowToolBar(active ? 0 : 1);
}

} // namespace

namespace {

constexpr uint32_t kCursorType = 0x43555253;   // 'CURS'
// The module's cursor shown: its image in the host's order (the resource
// keeps its words big-endian), in a block of the module's that the
// toolbox shows a copy of; the id it came from.
Handle sShownCursor = nullptr;
int16_t sShownCursorId = 0;

void ReleaseShownCursor()
{
    if (sShownCursor != nullptr)
        TbDisposeHandle(sShownCursor);
    sShownCursor = nullptr;
    sShownCursorId = 0;
}

uint16_t BigEndianWord(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

} // namespace

int16_t DeepestScreenDepth()
{
    const int32_t colours = TbDeviceColorCount(nullptr);
    if (colours < 0 || colours > kMostPaletteColours)
        return kTrueColourDepth;
    return colours > 2 ? int16_t(8) : int16_t(1);
}

void CloseModulePort()
{
    if (gChart->moduleWorld != nullptr)
        TbDisposeGWorld(gChart->moduleWorld);
    gChart->moduleWorld = nullptr;
    gChart->modulePort = nullptr;
}

void OpenModulePort()
{
    CloseModulePort();
    GrafPtr port = nullptr;
    GDHandle device = nullptr;
    TbGetGWorld(&port, &device);
    const int16_t depth = gChart->useColor != 0 ? DeepestScreenDepth() : gChart->offscreenDepth;
    GWorldPtr world = nullptr;
    if (TbNewGWorld(&world, depth, kModulePortBounds, 0) == 0) {
        gChart->moduleWorld = world;
        gChart->modulePort = TbGWorldPort(world);
        gChart->offscreenDepth = depth;
    }
    TbSetGWorld(port, device);
}

void SetCursorById(int16_t id)
{
    if (id == kCursorArrow) {
        TbSetArrowCursor();
        ReleaseShownCursor();
        return;
    }
    Handle standard = TbGetCursor(id);
    if (standard != nullptr) {
        TbSetCursor(standard);
        ReleaseShownCursor();
        return;
    }
    if (id == sShownCursorId && sShownCursor != nullptr) {
        TbSetCursor(sShownCursor);
        return;
    }
    Handle resource = TbGetResource(kCursorType, id);
    if (resource == nullptr)
        return;   // the cursor stays as it was
    TbCursor image = {};
    const bool whole = TbGetHandleSize(resource) >= kTbCursorRecordSize;
    if (whole) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
        for (int32_t row = 0; row < 16; ++row) {
            image.data[row] = BigEndianWord(bytes + 2 * row);
            image.mask[row] = BigEndianWord(bytes + 32 + 2 * row);
        }
        image.hotSpot = { int16_t(BigEndianWord(bytes + 64)), int16_t(BigEndianWord(bytes + 66)) };
    }
    TbReleaseResource(resource);
    if (!whole)
        return;   // a damaged cursor is not shown
    Handle shown = TbNewHandle(kTbCursorRecordSize);
    if (shown == nullptr)
        return;
    std::memcpy(*shown, &image, sizeof image);
    TbSetCursor(shown);
    ReleaseShownCursor();
    sShownCursor = shown;
    sShownCursorId = id;
}

void BeginBusy()
{
    if (gChart->busyCount == 0)
        SetCursorById(kTbWatchCursor);
    ++gChart->busyCount;
}

void EndBusy(int16_t cursor)
{
    gChart->busyCount = int16_t(std::max(0, gChart->busyCount - 1));
    if (gChart->busyCount == 0)
        SetCursorById(cursor);
}

void ClickCount(uint32_t time, Point point)
{
    const bool inTime = std::abs(point.h - gChart->lastClickPoint.h) <= kClickSlop
        && std::abs(point.v - gChart->lastClickPoint.v) <= kClickSlop
        && time - gChart->lastClickTime <= TbGetDoubleClickTime();
    if (!inTime) {
        gChart->doubleClickFlag = 0;
        gChart->tripleClickFlag = 0;
    } else if (gChart->tripleClickFlag != 0) {
        gChart->doubleClickFlag = 0;
        gChart->tripleClickFlag = 0;
    } else if (gChart->doubleClickFlag != 0) {
        gChart->doubleClickFlag = 0;
        gChart->tripleClickFlag = 1;
    } else {
        gChart->doubleClickFlag = 1;
    }
    gChart->lastClickTime = time;
    gChart->lastClickPoint = point;
}

int32_t SleepTime(const ChartArea& area)
{
    if (area.inBackground != 0)
        return kSleepForever;
    if (AreaShownPart(area, kShownVerticalRuler) || AreaShownPart(area, kShownHorizontalRuler))
        return 0;   // the ruler marks follow the mouse
    if (area.objectInEdit != nullptr)
        return int32_t(TbGetCaretTime() / 2);
    // A tip waiting for the mouse to rest is shown when its time comes.
    if (area.tipPending[0] != 0) {
        const uint32_t rested = TbTickCount() - area.tipStart;
        return rested >= kTipRestTicks ? 0 : int32_t(kTipRestTicks - rested);
    }
    return kSleepForever;
}

// What the window does while no input comes: the tip of what the mouse
// rests over, in the window's port.
void AreaIdle(ChartArea& area)
{
    const OwnPort port(area);
    ChartToolTip(area, nullptr);
}

void CloseBoxClicked(TbWindowRecord* window, ChartArea& area)
{
    if (area.kind == kAreaOwnWindow && IsOwnWindow(area, window)) {
        area.openWindowRequest = 0;
        return;
    }
    TbDisposeWindow(window);
}

void DispatchWindowEvent(const TbEventRecord& event, Handle handle)
{
    ChartArea& area = *AreaOf(handle);
    switch (event.what) {
    case kTbNullEvent: AreaIdle(area); break;
    case kTbMouseDownEvent: WindowMouseDown(handle, event); break;
    case kTbKeyDownEvent:
    case kAutoKeyEvent: {
        const OwnPort port(area);
        const uint8_t character = uint8_t(event.message & kKeyCharacterMask);
        gChart->actionSource = kChartActionKey;
        // Cmd or Ctrl with an item's key runs the item of the window's
        // menu bar; the area's own keys come first.
        if (!AreaKeyDown(area, character, event.modifiers, uint8_t((event.message >> 8) & 0xFF))
            && (event.modifiers & (kCommandModifier | kControlModifier)) != 0) {
            const uint8_t letter = character >= 1 && character <= 26 ? uint8_t('a' + character - 1) : character;
            (void)MenuChoice(area, TbMenuKey(letter));   // a key of no item does nothing
        }
        break;
    }
    case kUpdateEvent: UpdateWindow(area, TbWindowFromNumber(event.message)); break;
    case kActivateEvent: {
        TbWindowRecord* window = TbWindowFromNumber(event.message);
        if (IsOwnWindow(area, window))
            ActivateAreaWindow(area, (event.modifiers & kActivateBit) != 0, window);
        break;
    }
    default: break;
    }
}

int16_t OpenAreaWindow(Handle handle)
{
    ChartArea& area = *AreaOf(handle);
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    const int16_t top = int16_t(TbGetMenuBarHeight() + kWindowInset + kTitleBarHeight);
    const Rect bounds = { top, kWindowInset, int16_t(height - kWindowInset), int16_t(width - kWindowInset) };
    unsigned char title[256];
    std::memcpy(title, area.name, size_t(area.name[0]) + 1);
    TbWindowRecord* window
        = TbNewColorWindow(nullptr, bounds, title, false, kZoomDocumentWindow, TbInFront(), true, 0);
    if (window == nullptr)
        return kTbMemFullErr;
    TbSetWindowKind(window, kChartWindowKind);
    // The window's events come to the loop's waits in the calling process.
    int32_t process = 0;
    if (HostCurrentProcess(&process) == 0 && process != 0)
        (void)HostSetWindowProcess(window, process);   // a host without processes has one queue
    sFormPlace.formRect = area.formRect;
    sFormPlace.frameRect = area.frameRect;
    sFormPlace.windowBounds = area.windowBounds;
    area.wasActive = area.active;
    area.active = 1;
    area.savedKind = area.kind;
    area.kind = kAreaOwnWindow;
    area.scrollBarWidth = kOwnScrollBarWidth;
    area.ownWindow = window;
    const GrafPtr port = TbGetWindowPort(window);
    // The page fills the window: the area's drawing takes the window's
    // rectangle for its form's while the window is open.
    area.formRect = area.frameRect = area.windowBounds = port->portRect;
    sFormPlace.docOriginX = area.viewport.docOriginX;
    sFormPlace.docOriginY = area.viewport.docOriginY;
    sFormPlace.zoom = area.viewport.zoom;
    if (!CreateScrollBars(area, AreaShownPart(area, kShownHorizontalScrollBar), AreaShownPart(area, kShownVerticalScrollBar))) {
        area.kind = area.savedKind;
        area.ownWindow = nullptr;
        area.scrollBarWidth = kFormScrollBarWidth;
        area.formRect = sFormPlace.formRect;
        area.frameRect = sFormPlace.frameRect;
        area.windowBounds = sFormPlace.windowBounds;
        area.active = area.wasActive;
        TbDisposeWindow(window);
        return kTbMemFullErr;
    }
    area.contentRect = ComputeContentRect(area);
    sFormPlace.userState = {};
    // The view: fitted to the window when the zoom fits, else where the
    // form had it (within the document bounds).
    RestoreAreaView(area);
    InstallWindowMenus(area);
    RecomputeMenuState(area);
    TbShowWindow(window);
    TbSelectWindow(window);
    return 0;
}

void CloseAreaWindow(Handle handle)
{
    ChartArea& area = *AreaOf(handle);
    area.kind = area.savedKind;
    RemoveWindowMenus(area);
    if (area.ownWindow != nullptr)
        TbDisposeWindow(area.ownWindow);
    area.ownWindow = nullptr;
    DisposeScrollBars(area);
    area.scrollBarWidth = kFormScrollBarWidth;
    area.formRect = sFormPlace.formRect;
    area.frameRect = sFormPlace.frameRect;
    area.windowBounds = sFormPlace.windowBounds;
    // The form has no scroll bars: its view is where it was.
    area.viewport.docOriginX = sFormPlace.docOriginX;
    area.viewport.docOriginY = sFormPlace.docOriginY;
    SetZoom(area, sFormPlace.zoom);
    FollowZoomWithTextTool(area);
    ClearViewPositions(area);
    area.active = area.wasActive;
    area.openWindowRequest = 0;
    if (area.hostWindowPort != nullptr) {
        const GrafPtr saved = TbGetPort();
        TbSetPort(area.hostWindowPort);
        TbInvalRect(area.hostWindowPort->portRect);
        TbSetPort(saved);
    }
}

void ChartWindowLoop(Handle handle)
{
    while (IsLiveArea(handle) && AreaOf(handle)->openWindowRequest != 0) {
        ChartArea& area = *AreaOf(handle);
        if (int16_t(TbInfoScrap()) != gChart->scrapCount)
            FreeScrapCopy();   // the clipboard holds another program's data now
        TbEventRecord event{};
        bool taken = false;
        const int32_t sleep = gChart->useMouseRegion != 0 ? SleepTime(area) : kSleepWithoutRegion;
        if (HostWaitEvent(kEveryEvent, &event, sleep, false, &taken) != 0) {
            area.openWindowRequest = 0;   // a host that cannot wait ends the window
            break;
        }
        if (!taken) {
            AreaIdle(area);
            SetCursorForPoint(area);
            continue;
        }
        area.lastAction = 0;
        DispatchWindowEvent(event, handle);
        gChart->idleDone = 1;
        if (IsLiveArea(handle)) {
            // The window's menus follow the selection and the step to undo.
            AreaOf(handle)->selectionChanged = 0;
            RecomputeMenuState(*AreaOf(handle));
            // The tip follows the mouse after every event (a move too).
            if (event.what != kTbNullEvent)
                AreaIdle(*AreaOf(handle));
            SetCursorForPoint(*AreaOf(handle));
        }
    }
}

namespace {

// The module's menus that open from the menu's items, and theirs.
void AddSubmenus(int16_t index, std::vector<int16_t>* menus)
{
    if (std::find(menus->begin(), menus->end(), index) != menus->end())
        return;
    menus->push_back(index);
    MenuHandle menu = ModuleMenu(index);
    if (menu == nullptr)
        return;
    for (int16_t item = 1; item <= TbCountMenuItems(menu); ++item) {
        const uint8_t mark = TbGetItemMark(menu, item);
        if (TbGetItemCmd(menu, item) == kTbSubmenuKey && mark > kBarMenuCount && mark <= kChartMenuCount)
            AddSubmenus(int16_t(mark), menus);
    }
}

// Shows the bar menu's pop-up below its title: the menu and its submenus
// are put into the menu bar for the time of it under ids from 80 on that
// the bar does not use (their own ids kept), and given back after. The
// choice as the toolbox answers it, its menu id mapped to the module's
// menu index.
int32_t PopUpBarMenu(ChartArea& area, int16_t index)
{
    std::vector<int16_t> menus;
    AddSubmenus(index, &menus);
    int16_t nextId = kFirstSubmenuId;
    for (int16_t shown : menus) {
        MenuHandle menu = ModuleMenu(shown);
        while (nextId < 256 && TbGetMenuHandle(nextId) != nullptr)
            ++nextId;
        if (menu == nullptr || nextId >= 256)
            continue;
        SetMenuId(menu, nextId++);
        if (TbInsertMenu(menu, kTbInsertSubmenu) == 0)
            area.menuIds[shown] = TbGetMenuID(menu);
        else
            SetMenuId(menu, int16_t(kModuleMenuBase + shown));
    }
    RenameSubmenuMarks(&area, /*toId=*/true);
    const Rect bar = MenuBarStrip(area);
    Point corner = { bar.bottom, int16_t(bar.left + area.menuTitleBounds[index][0] + 1) };
    TbLocalToGlobal(&corner);
    // The menu of the colour submenus drops on the screen under its title.
    if (index == kShapeBarMenu)
        AdaptMenusToDepth(&area, MainScreenColours());
    int32_t choice = 0;
    if (area.menuIds[index] != 0)
        choice = TbPopUpMenuSelect(ModuleMenu(index), corner.v, corner.h, 0);
    const int16_t chosen = MenuIndexOfId(area, int16_t(choice >> 16));
    RenameSubmenuMarks(&area, /*toId=*/false);
    for (int16_t shown : menus) {
        if (area.menuIds[shown] != 0)
            TbDeleteMenu(area.menuIds[shown]);
        area.menuIds[shown] = 0;
        if (MenuHandle menu = ModuleMenu(shown))
            SetMenuId(menu, int16_t(kModuleMenuBase + shown));
    }
    return chosen > 0 ? int32_t(uint32_t(uint16_t(chosen)) << 16 | (uint32_t(choice) & 0xFFFF)) : 0;
}

void HighlightBarTitle(ChartArea& area, bool highlighted, int16_t index)
{
    ChartCanvas canvas(&area, MenuBarStrip(area));
    if (canvas.Drawing())
        DrawMenuTitle(area, highlighted, index);
}

} // namespace

int32_t TrackAreaMenuBar(ChartArea& area)
{
    area.menuPort = TbGetPort();
    std::fill(std::begin(area.menuIds), std::end(area.menuIds), int16_t(0));
    ApplyAreaMenuState(area);   // the pop-ups show what the area allows
    const Rect bar = MenuBarStrip(area);
    int32_t choice = 0;
    bool first = true;
    bool shapeShown = false;
    Point last{};
    while (first || TbMouseStillDown()) {
        Point mouse{};
        TbGetMouse(&mouse);
        if ((!first && mouse.h == last.h && mouse.v == last.v) || !TbPtInRect(mouse, bar)) {
            first = false;
            TbPumpInput(kPressStepTicks);   // lets the mouse move or the release arrive
            continue;
        }
        first = false;
        last = mouse;
        int16_t title = MenuTitleAt(area, mouse);
        // The title whose menu has just closed does not open it again.
        if (title != 0 && title == area.menuIds[0]) {
            TbFlushEvents(0xFFFF, 0);
            title = 0;
        }
        area.menuIds[0] = title;
        if (title == 0)
            continue;
        HighlightBarTitle(area, true, title);
        shapeShown = shapeShown || title == kShapeBarMenu;
        choice = PopUpBarMenu(area, title);
        TbSetPort(area.menuPort);
        HighlightBarTitle(area, false, title);
        if (choice >> 16 > 0) {
            area.menuIds[0] = 0;
            break;
        }
    }
    area.menuIds[0] = 0;
    TbSetPort(area.menuPort);
    // The colour menus adapted for the screen under the Shape menu go back
    // to the main screen's colours unless one of them was chosen.
    const auto chosen = int16_t(choice >> 16);
    if (shapeShown && chosen != kTextColourMenu && chosen != kFillColorMenu && chosen != kPenColorMenu)
        AdaptMenusToDepth(&area, MainScreenColours());
    return choice;
}

bool TrackPressInside(const Rect& box)
{
    while (TbMouseStillDown())
        TbPumpInput(kPressStepTicks);   // lets the release arrive
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    Point mouse{};
    TbGetMouse(&mouse);
    return TbPtInRect(mouse, box);
}

Rect ExpandBoxRect(const ChartArea& area)
{
    const Rect& form = area.formRect;
    return { int16_t(form.top + 2), int16_t(form.right - 13), int16_t(form.top + 11), int16_t(form.right - 4) };
}

bool WindowRequestClick(ChartArea& area, Point where)
{
    Rect box = area.formRect;
    if (area.kind == kAreaEditable) {
        if (!AreaDisplayFlag(area, kDisplayMenuBar) || area.expandBoxShown == 0)
            return false;
        box = ExpandBoxRect(area);
    } else if (area.kind != kAreaCompact) {
        return false;
    }
    // The event's point is relative to the area's top left.
    where = { int16_t(where.v + area.formRect.top), int16_t(where.h + area.formRect.left) };
    if (!TbPtInRect(where, box))
        return false;
    GrafPtr saved = TbGetPort();
    if (area.hostWindowPort != nullptr)
        TbSetPort(area.hostWindowPort);   // the mouse in the form's coordinates
    const bool inside = TrackPressInside(box);
    TbSetPort(saved);
    if (inside) {
        if (area.kind == kAreaCompact)
            area.active = 1;
        area.openWindowRequest = 1;
    }
    return true;
}

void WindowMenuItem(ChartArea& area)
{
    if (area.expandBoxShown == 0)
        return;
    if (area.kind == kAreaEditable)
        area.openWindowRequest = 1;
    else if (area.kind == kAreaOwnWindow)
        area.openWindowRequest = 0;
}

void ServeWindowRequest(Handle handle)
{
    sFormPlace.toolBarShown = HostToolBarShown();
    if (sFormPlace.toolBarShown)
        HostShowToolBar(0);
    if (OpenAreaWindow(handle) == 0)
        ChartWindowLoop(handle);
    if (IsLiveArea(handle))
        CloseAreaWindow(handle);
    else
        RestoreHostMenus();
    if (sFormPlace.toolBarShown)
        HostShowToolBar(1);
    sFormPlace.toolBarShown = false;
}

} // namespace plotwell
