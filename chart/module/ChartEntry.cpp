#include "chart/module/ChartEntry.h"

#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaEvents.h"
#include "chart/module/ChartCommands.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartMenus.h"

#include "framework/core/HostParamBlock.h"

#include "platform/toolbox/TbDebug.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbWindows.h"

#include <cstring>

namespace plotwell {

ChartGlobals* gChart = nullptr;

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
    ReadResource(kTextStyleType, gChart->defaultTextStyle, sizeof gChart->defaultTextStyle);
    gChart->offscreenDepth = 1;
    gChart->modulePort = nullptr;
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
    FreeScrapCopy();
    CloseAllAreas();
    for (ChartToolPrototype& tool : gChart->toolPrototypes) {
        if (tool.kind == 1 && tool.data != nullptr) {
            ChartDisposeHandle(tool.data);
            tool.data = nullptr;
        }
    }
    // The palette and the module's port come with the module's resources.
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

} // namespace plotwell
