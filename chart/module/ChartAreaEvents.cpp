#include "chart/module/ChartAreaEvents.h"

#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaMouse.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartBoundField.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartMenus.h"
#include "chart/module/ChartRulers.h"
#include "chart/module/ChartTips.h"
#include "chart/module/ChartToolBar.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <cstring>

namespace plotwell {

namespace {

// The event record's fields (16 bytes, packed).
constexpr int32_t kWhatOffset = 0;
constexpr int32_t kMessageOffset = 2;
constexpr int32_t kWhenOffset = 6;
constexpr int32_t kWhereVOffset = 10;
constexpr int32_t kWhereHOffset = 12;
constexpr int32_t kModifiersOffset = 14;
constexpr int16_t kAreaEventMouseMoved = 18;
// The host's request for the tip at a point.
constexpr int16_t kAreaEventTipAtPoint = 131;
// The Edit commands.
constexpr int16_t kAreaEventUndo = 30;
constexpr int16_t kAreaEventCut = 31;
constexpr int16_t kAreaEventCopy = 32;
constexpr int16_t kAreaEventPaste = 33;
// An update's `when` asking to read the bound field again first.
constexpr int32_t kUpdateReloadsField = 2;

template <typename T>
T Field(const uint8_t* event, int32_t offset)
{
    T value;
    std::memcpy(&value, event + offset, sizeof value);
    return value;
}

template <typename T>
void SetField(uint8_t* event, int32_t offset, T value)
{
    std::memcpy(event + offset, &value, sizeof value);
}

void Answer(uint8_t* event, int32_t message)
{
    SetField(event, kMessageOffset, message);
}

// The events of an area, by their code.
void ChartAreaEvent(ChartArea& area, uint8_t* event)
{
    switch (Field<int16_t>(event, kWhatOffset)) {
    case kAreaEventIdle:
        ChartToolTip(area, nullptr);
        // The tool bar of an active area in a form lights the button under
        // the mouse, and the rulers mark the mouse over the area, as in the
        // area's own window.
        if (area.active != 0 && area.ownWindow == nullptr) {
            Point mouse{};
            TbGetMouse(&mouse);
            (void)UpdateToolHover(area, mouse);   // a change is drawn at the next update
            // Away from the area the marks go.
            if (!TbIsButtonHeld(kTbLeftButton)) {
                if (TbPtInRect(mouse, area.formRect))
                    UpdateRulerMarks(area, mouse);
                else
                    ClearRulerMarks(area);
            }
        }
        break;
    case kAreaEventTipAtPoint: {
        const Point where = { Field<int16_t>(event, kWhereVOffset), Field<int16_t>(event, kWhereHOffset) };
        ChartToolTip(area, &where);
        break;
    }
    case kAreaEventUpdate:
        CheckScreenDepth(area);
        // The form shows another record: its document comes first.
        if (Field<int32_t>(event, kWhenOffset) == kUpdateReloadsField)
            LoadBoundField(area, /*force=*/false);
        DrawAreaPage(area);
        break;
    case kAreaEventQuery: Answer(event, kAreaAnswerQuery); break;
    case kAreaEventMouseDown: {
        const Point where = { Field<int16_t>(event, kWhereVOffset), Field<int16_t>(event, kWhereHOffset) };
        const bool input = AreaDisplayFlag(area, kDisplayAcceptsInput);
        // The expand box, or a compact area's click, asks for the area's own window.
        if ((input || area.kind == kAreaCompact) && WindowRequestClick(area, where))
            break;
        // An area that does not take input leaves its clicks to the form.
        // The click counts towards a double or triple click as in the
        // area's own window (the form's points are the area's own).
        if (input) {
            ClickCount(uint32_t(Field<int32_t>(event, kWhenOffset)), where);
            AreaMouseDown(area, where);
        }
        break;
    }
    case kAreaEventMouseMoved:
        if (AreaDisplayFlag(area, kDisplayAcceptsInput))
            AreaMouseMoved(area, { Field<int16_t>(event, kWhereVOffset), Field<int16_t>(event, kWhereHOffset) });
        break;
    case 3:
    case 5: {
        const bool used = AreaDisplayFlag(area, kDisplayAcceptsInput)
            && AreaKeyDown(area, uint8_t(Field<int32_t>(event, kMessageOffset) & 0xFF),
                uint16_t(Field<int16_t>(event, kModifiersOffset)),
                uint8_t((Field<int32_t>(event, kMessageOffset) >> 8) & 0xFF));
        Answer(event, used ? 0 : kAreaAnswerKeyUnused);
        break;
    }
    case kAreaEventUndo:
    case kAreaEventCut:
    case kAreaEventPaste:
        if (AreaDisplayFlag(area, kDisplayAcceptsInput)) {
            const int16_t what = Field<int16_t>(event, kWhatOffset);
            if (what == kAreaEventUndo)
                AreaUndo(area);
            else if (what == kAreaEventCut)
                CutCommand(area);
            else
                PasteCommand(area);
        }
        break;
    case kAreaEventCopy: CopyCommand(area); break;
    case kAreaEventActivate: area.active = 1; break;
    case kAreaEventDeactivate:
        area.active = 0;
        SaveBoundField(area);
        break;
    case kAreaEventPrintStart:
    case kAreaEventPrintHeight:
    case kAreaEventPrintBand: Answer(event, 0); break;
    case kAreaEventMinimumSize: {
        SetField<int16_t>(event, kModifiersOffset, kAreaAnswerMinimumSize);
        SetField<int16_t>(event, kMessageOffset, kAreaMinimumHeight);
        SetField<int16_t>(event, kMessageOffset + 2, kAreaMinimumWidth);
        break;
    }
    default: break;
    }
}

// A print area's height still to print, in pixels at 100 %: at the first
// ask (none counted yet) from the document's top to the bottom of its
// objects; after the last band 0, and the next ask counts again.
int32_t PrintedHeight(ChartArea& area)
{
    if (area.printRemaining == 0) {
        area.printRemaining = -1;
        return 0;
    }
    DocRect extent = {};
    if (area.printRemaining < 0 && ObjectsExtent(area.objects, &extent)) {
        SetZoom(area, kFixedOne);
        const int32_t top = HasDocumentBounds(area) ? std::max(GetDocumentBounds(area).top, extent.top) : extent.top;
        area.printRemaining = std::max<int32_t>(0, DocLengthToPixelsLarge(area, top - extent.bottom));
        area.printOffset = 0;
    }
    return std::max<int32_t>(0, area.printRemaining);
}

// One band of a print area: the document from the printed height on, drawn
// into the area's rectangle at 100 %; the next band follows below it.
void PrintBand(ChartArea& area)
{
    const int32_t band = std::max<int32_t>(0, area.formRect.bottom - area.formRect.top);
    DocRect extent = {};
    if (area.printRemaining > 0 && band > 0 && ObjectsExtent(area.objects, &extent)) {
        const ChartViewport view = area.viewport;
        const DocRect bounds = HasDocumentBounds(area) ? GetDocumentBounds(area) : extent;
        const int32_t top = std::max(bounds.top, extent.top);
        const int32_t left = std::min(bounds.left, extent.left);
        SetZoom(area, kFixedOne);
        SetDocOrigin(area, left, top - area.printOffset * kDocUnitsPerPoint);
        SetPixelOrigin(area, area.formRect.left, area.formRect.top);
        {
            ChartCanvas canvas(&area, area.formRect);
            if (canvas.Drawing()) {
                const int32_t bandTop = top - area.printOffset * kDocUnitsPerPoint;
                const DocRect shown = { bandTop, left, bandTop - band * kDocUnitsPerPoint,
                    left + int32_t(area.formRect.right - area.formRect.left) * kDocUnitsPerPoint };
                DrawObjectsTouching(area, shown);
            }
        }
        area.viewport = view;
    }
    area.printRemaining = std::max<int32_t>(0, area.printRemaining - band);
    area.printOffset += band;
}

// The work around one event of a live area: its port and rectangles, the
// event itself, then the menus and the window it may ask for.
void DispatchAreaEvent(Handle area, uint8_t* event, const Rect& rect)
{
    ChartArea& record = *AreaOf(area);
    if (record.kind != kAreaPrint)
        record.hostWindowPort = gChart->hostPort;
    record.formRect = rect;
    FrameRectFromFormRect(record);   // an area in its own window keeps its own
    const GrafPtr saved = TbGetPort();
    ChartAreaEvent(record, event);
    // The menus follow the selection and the step to undo: an area in a
    // form draws its bar again when a whole menu's state changed.
    if (IsLiveArea(area) && record.kind == kAreaEditable && (record.selectionChanged != 0 || record.menusStale != 0)) {
        record.selectionChanged = 0;
        record.menusStale = 0;
        RecomputeMenuState(record);
        // The event's page was drawn before: its bar shows the new state.
        if (AreaShowsMenuBar(record) && record.hostWindowPort != nullptr) {
            TbSetPort(record.hostWindowPort);
            ChartCanvas canvas(&record, MenuBarStrip(record));
            if (canvas.Drawing())
                DrawAreaMenuBar(record);
        }
    }
    TbSetPort(saved);
    if (IsLiveArea(area) && AreaOf(area)->openWindowRequest != 0)
        ServeWindowRequest(area);   // the area runs in its own window until it is closed
}

} // namespace

void AreaEventEntry(void** block)
{
    if (block == nullptr || block[0] == nullptr || block[1] == nullptr || block[3] == nullptr)
        return;
    auto* event = static_cast<uint8_t*>(block[0]);
    Rect rect;
    std::memcpy(&rect, block[1], sizeof rect);
    const auto* name = static_cast<const unsigned char*>(block[2]);
    auto* cell = static_cast<int32_t*>(block[3]);
    const int16_t what = Field<int16_t>(event, kWhatOffset);
    if (what == kAreaEventDesign) {
        Answer(event, kAreaAnswerDesign);
        return;
    }
    if (what == kAreaEventInit) {
        const ChartAreaInit init = { Field<int32_t>(event, kWhenOffset), Field<int16_t>(event, kModifiersOffset) };
        Handle area = nullptr;
        CreateArea(name, init, rect, &area);
        *cell = area != nullptr ? AreaOf(area)->reference : 0;
        if (area != nullptr)
            AreaOf(area)->lastAction = 1;
        return;
    }
    Handle area = LiveAreaOfReference(*cell);
    if (!SelectArea(area))
        return;   // events of unknown or closed areas are ignored
    ChartArea& record = *AreaOf(area);
    record.lastAction = 0;
    if (what == kAreaEventClose) {
        // An editable area that asks to save: a window area always (the
        // user may cancel unless the program closes it), another one when
        // its document changed and no field holds it (no cancelling).
        if (record.kind == kAreaEditable && record.askToSave != 0) {
            const bool window = record.windowArea != 0;
            const bool boundToField = record.tableNumber > 0 && record.fieldNumber > 0;
            if (window || (record.documentDirty != 0 && !boundToField)) {
                const bool allowCancel = window && Field<int32_t>(event, kMessageOffset) != kAreaMessageProgramCloses;
                bool cancelled = false;
                (void)AskToSaveChanges(record, allowCancel, &cancelled);   // a failed save still closes
                if (cancelled) {
                    Answer(event, kAreaAnswerCloseRefused);
                    return;
                }
            }
        }
        record.lastAction = 2;
        DisposeAreaContents(area);
        ChartUnlockHandle(area);
        ChartDisposeHandle(area);
        *cell = 0;
        return;
    }
    if (record.kind == kAreaPrint) {
        record.formRect = rect;
        const GrafPtr saved = TbGetPort();
        PrintAreaEvent(record, event);
        TbSetPort(saved);
        return;
    }
    DispatchAreaEvent(area, event, rect);
}

// The events of a print area (a form being printed): the start, the height
// still to print, a band, and an update that prints one band.
void PrintAreaEvent(ChartArea& area, uint8_t* event)
{
    switch (Field<int16_t>(event, kWhatOffset)) {
    case kAreaEventPrintStart:
        Answer(event, 0);
        area.printOffset = 0;
        break;
    case kAreaEventPrintHeight: Answer(event, PrintedHeight(area)); break;
    case kAreaEventPrintBand: PrintBand(area); break;
    case kAreaEventUpdate:
        (void)PrintedHeight(area);   // counts the document's height before the band
        PrintBand(area);
        area.printRemaining = -1;
        break;
    default: break;
    }
}

} // namespace plotwell
