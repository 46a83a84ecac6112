/*
 * Builds and tears down chart areas and keeps the list in gChart that decides whether a handle or
 * reference may be used. Both makers lock a fresh block, link it, make it current, fill in the
 * inherited defaults, menus, viewport, page, display and grid, then number it; CreateArea goes on
 * to load the bound field unless the area is for printing. Later callers find an area by its
 * reference and select it. At the end DisposeAreaContents empties and unlinks the area, and its
 * caller frees the block.
 */
#include "chart/module/ChartArea.h"

#include "chart/module/ChartMenus.h"

#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartBoundField.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartScrolling.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbHandleState.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace plotwell {

namespace {

// Area references start high, away from -1, 0 and small numbers a method
// might pass by mistake.
constexpr int32_t kFirstAreaReference = 0x10000;

void InheritDefaults(ChartArea& record)
{
    // The default area may have been closed since it was stored, so it is looked up in the list
    // before it is read. While DefaultArea makes its own area none is live, and that one starts
    // with no actions and no menu method.
    if (gChart->defaultArea != nullptr && IsLiveArea(gChart->defaultArea)) {
        const ChartArea& defaults = *AreaOf(gChart->defaultArea);
        record.actionMask = defaults.actionMask;
        // The field holds a length byte and 31 characters. A length of 40 is cut to 31, 32 bytes
        // are copied, and the length is written again because the copy brought the 40 along.
        const uint8_t length = std::min<uint8_t>(defaults.menuMethod[0], 31);
        std::memcpy(record.menuMethod, defaults.menuMethod, size_t(length) + 1);
        record.menuMethod[0] = length;
    } else {
        record.actionMask = 0;
        record.menuMethod[0] = 0;
    }
}

void InitMenuStates(ChartArea& record)
{
    record.menuStates[0] = { 0xFFFFFFFFu, 0xFFFFFFFFu, 0 };
    // Entry 0 has no flag word of its own, so the index shifts by one: entry 1 reads
    // menuEnableFlags[0].
    for (int16_t i = 1; i < kAreaMenuStateCount; ++i)
        record.menuStates[i] = { gChart->menuEnableFlags[i - 1], 0xFFFFFFFFu, 0 };
}

int32_t NextReference()
{
    // The first area gets 0x10000 and the next 0x10001, which leaves 0 free to mean no area in
    // LiveAreaOfReference.
    if (gChart->nextAreaReference < kFirstAreaReference)
        gChart->nextAreaReference = kFirstAreaReference;
    return gChart->nextAreaReference++;
}

} // namespace

TbWindowRecord* NewCommandWindow()
{
    const unsigned char empty[1] = { 0 };
    if (gChart->hasColorQuickDraw != 0)
        return TbNewColorWindow(nullptr, kCommandWindowRect, empty, /*visible=*/false, 0, nullptr, false, 0);
    return TbNewWindow(nullptr, kCommandWindowRect, empty, /*visible=*/false, 0, nullptr, false, 0);
}

// --- the list ---

void LinkArea(Handle area)
{
    // The walks over the list stop at a null link, so the new last entry must carry one.
    AreaOf(area)->nextArea = nullptr;
    if (gChart->firstArea == nullptr) {
        gChart->firstArea = area;
        return;
    }
    Handle last = gChart->firstArea;
    while (AreaOf(last)->nextArea != nullptr)
        last = AreaOf(last)->nextArea;
    AreaOf(last)->nextArea = area;
}

// An area not in the list changes nothing. The removed area's own link is read here, so its block
// must still be allocated.
void UnlinkArea(Handle area)
{
    if (gChart->firstArea == area) {
        gChart->firstArea = AreaOf(area)->nextArea;
        return;
    }
    for (Handle walk = gChart->firstArea; walk != nullptr; walk = AreaOf(walk)->nextArea) {
        if (AreaOf(walk)->nextArea == area) {
            AreaOf(walk)->nextArea = AreaOf(area)->nextArea;
            return;
        }
    }
}

bool IsLiveArea(Handle area)
{
    if (gChart == nullptr || area == nullptr)
        return false;
    // The handle asked about is only compared, and just the list's own entries are dereferenced,
    // so a handle already disposed can be passed.
    for (Handle walk = gChart->firstArea; walk != nullptr; walk = AreaOf(walk)->nextArea) {
        if (walk == area)
            return true;
    }
    return false;
}

Handle LiveAreaOfReference(int32_t reference)
{
    if (gChart == nullptr || reference == 0)
        return nullptr;
    for (Handle walk = gChart->firstArea; walk != nullptr; walk = AreaOf(walk)->nextArea) {
        if (AreaOf(walk)->reference == reference)
            return walk;
    }
    return nullptr;
}

bool SelectArea(Handle area)
{
    if (!IsLiveArea(area)) {
        gChart->currentArea = nullptr;
        return false;
    }
    // TODO: the drawing origin from the scroll position comes with the
    // document geometry's view transform.
    if (gChart->scriptCount >= 2)
        AreaOf(area)->keyboardScript = TbGetScriptVariable(kTbScriptSysScript);
    gChart->currentArea = area;
    return true;
}

Handle DefaultArea()
{
    if (gChart->defaultArea != nullptr && IsLiveArea(gChart->defaultArea))
        return gChart->defaultArea;
    // NewOffscreenArea also makes its area current, so a call that has to create the default area
    // changes the current one.
    Handle area = nullptr;
    if (NewOffscreenArea(&area) != 0)
        return nullptr;
    gChart->defaultArea = area;
    return area;
}

// --- birth and end ---

void CreateArea(const unsigned char* name, const ChartAreaInit& init, const Rect& rect, Handle* out)
{
    *out = nullptr;
    const bool windowArea = init.when == -1;
    if (!windowArea && (name == nullptr || name[0] == 0))
        return;
    // Print wins over compact, and one short side is enough for compact: with the preference set,
    // 400 by 120 is compact while 300 by 150 stays editable.
    uint8_t kind = kAreaEditable;
    if (init.modifiers == 0)
        kind = kAreaPrint;
    else if (!windowArea && (gChart->preferences[0] & kPreferenceCompactAreas) != 0
        && (rect.right - rect.left < kCompactAreaWidth || rect.bottom - rect.top < kCompactAreaHeight))
        kind = kAreaCompact;
    Handle area = ChartNewHandle(int32_t(sizeof(ChartArea)));
    if (area == nullptr)
        return;
    // The block must not move, as record below is a reference into it that is kept across calls
    // that may allocate.
    ChartLockHandle(area);
    LinkArea(area);
    gChart->currentArea = area;

    ChartArea& record = *AreaOf(area);
    record.windowArea = windowArea ? 1 : 0;
    record.formRect = rect;
    // A window area reaches one pixel further on each side: top 0, left 0, bottom 100, right 200
    // become -1, -1, 101, 201.
    if (windowArea)
        record.formRect = { int16_t(rect.top - 1), int16_t(rect.left - 1), int16_t(rect.bottom + 1),
            int16_t(rect.right + 1) };
    record.kind = kind;
    // A window area's -1 stays -1 here, and the close event counts an area as bound only when
    // table and field are both above 0.
    record.tableNumber = int16_t(init.when & 0xFFFF);
    record.fieldNumber = -1;
    record.hostWindowPort = gChart->hostPort;
    if (name != nullptr)
        std::memcpy(record.name, name, size_t(name[0]) + 1);
    InheritDefaults(record);
    // Negative means the height is not counted yet; 0 would tell PrintedHeight that the last band
    // is done.
    record.printRemaining = -1;
    record.scrollBarWidth = windowArea ? 16 : 13;
    record.expandBoxShown = windowArea ? 0 : 1;
    record.commandWindowDroppable = 1;
    for (uint8_t& enabled : record.toolEnabled)
        enabled = 1;
    record.askToSave = kind == kAreaEditable ? 1 : 0;
    std::memcpy(record.templateFlags, gChart->templateFlags, sizeof record.templateFlags);
    InitMenuStates(record);
    ResetViewport(record);
    InitAreaPage(record);
    InitAreaDisplay(record);
    InitAreaGrid(record);
    FrameRectFromFormRect(record);
    record.reference = NextReference();
    // An area of a form reads its document from its field.
    if (kind != kAreaPrint)
        LoadBoundField(record, /*force=*/true);
    *out = area;
}

[[nodiscard]] int16_t NewOffscreenArea(Handle* out)
{
    *out = nullptr;
    Handle area = ChartNewHandle(int32_t(sizeof(ChartArea)));
    if (area == nullptr) {
        const OSErr err = TbMemError();
        // A failed allocation may leave no error code behind, and returning that 0 would report
        // success with a null handle.
        return err != 0 ? err : kTbMemFullErr;
    }
    ChartLockHandle(area);
    ChartArea& record = *AreaOf(area);
    std::memcpy(record.templateFlags, gChart->templateFlags, sizeof record.templateFlags);
    const GrafPtr saved = TbGetPort();
    TbWindowRecord* window = NewCommandWindow();
    // The area is linked only once its window exists, so a failure here can free the block without
    // touching the list.
    if (window == nullptr) {
        ChartDisposeHandle(area);
        return kTbMemFullErr;
    }
    LinkArea(area);
    gChart->currentArea = area;
    record.offscreen = 1;
    record.kind = kAreaOffscreen;
    record.hostWindowPort = saved;
    record.commandWindow = window;
    record.formRect = kCommandWindowRect;
    // In the window's own coordinates the area starts at 0, 0 and measures 1000 by 1000 (32000 -
    // 31000).
    record.formRect = { 0, 0, int16_t(kCommandWindowRect.bottom - kCommandWindowRect.top),
        int16_t(kCommandWindowRect.right - kCommandWindowRect.left) };
    InheritDefaults(record);
    InitMenuStates(record);
    ResetViewport(record);
    InitAreaPage(record);
    InitAreaDisplay(record);
    InitAreaGrid(record);
    record.reference = NextReference();
    TbSetPort(saved);
    *out = area;
    return 0;
}

void CloseAreaObjects(ChartArea& record)
{
    // TODO: the edited text and the selection shell close here too once
    // text editing and the selection exist.
    // The step first: it frees the objects only it holds, which it tells
    // from the page's by the page's list.
    ForgetUndo(record);
    DisposeObjectList(record, &record.objects);
    DisposeLinkRecords(record);
}

void DisposeAreaContents(Handle area)
{
    ChartArea& record = *AreaOf(area);
    CloseAreaObjects(record);
    ChartDisposeHandle(record.viewPositions);
    record.viewPositions = nullptr;
    DisposeScrollBars(record);
    if (record.commandWindow != nullptr) {
        TbDisposeWindow(record.commandWindow);
        record.commandWindow = nullptr;
    }
    // Unlinking waits until the contents are gone, and the caller must not free the block before
    // this returns.
    UnlinkArea(area);
    gChart->currentArea = nullptr;
}

} // namespace plotwell
