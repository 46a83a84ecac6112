/*
 * Finds the tip for whatever lies under the mouse and shows it once the mouse has rested. Idle
 * calls to ChartToolTip, those without a point, work in two stages through the area's fields: one
 * call stores a pending text, a rectangle and a start tick, and later calls show that text while
 * the mouse stays in the rectangle. Leaving the rectangle starts a new search, tool bar first and
 * then objects. A call with a point only asks the chart there and runs its hover method, leaving
 * no text pending.
 */
#include "chart/module/ChartTips.h"

#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartToolBar.h"
#include "chart/module/ChartUtilities.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPartMessages.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace plotwell {

namespace {

constexpr uint8_t kTipsShown = 1;
constexpr uint8_t kTipsWithCommandKey = 2;
constexpr int16_t kEmptyTipSide = 10;
// The help texts of the tool bar's buttons, in pairs (the tip shown, then
// the current text): the chart button with no single chart selected, with
// one, and the tools 0 to 6.
constexpr int16_t kButtonTexts = 14512;
constexpr int16_t kNewChartTexts = 22;
constexpr int16_t kChartTypeTexts = 24;
// Tool 3, for example, takes text 26 + 2 * 3 = 32 as its tip and 33 as its current text.
constexpr int16_t kToolTexts = 26;

// Top and left edges count as inside, bottom and right do not, so adjoining rectangles never both
// claim a point.
bool Inside(const Rect& r, Point p)
{
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

bool EmptyRect(const Rect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

// The 2 by 2 square around the point: any movement leaves it.
Rect SmallSquare(Point p)
{
    return { int16_t(p.v - 1), int16_t(p.h - 1), int16_t(p.v + 1), int16_t(p.h + 1) };
}

// Leaves no text pending but still sets a rectangle, so a mouse that stays put returns early from
// the next idle call instead of searching the objects again.
void ForgetTip(ChartArea& area, Point p)
{
    area.tipPending[0] = 0;
    area.tipPart[0] = 0;
    area.tipPart[1] = 0;
    area.tipChart = nullptr;
    area.tipRect = SmallSquare(p);
}

// The topmost object under the point.
Handle ObjectAt(ChartArea& area, Point point)
{
    // The list counts from 1 with the topmost object last, hence the walk from the end. The first
    // visible hit wins whatever its kind, so a non-chart object on top keeps the chart beneath it
    // from answering.
    for (int16_t i = HandleListCount(area.objects); i >= 1; --i) {
        Handle object = HandleListAt(area.objects, i);
        if (object == nullptr || (ObjectOf(object)->flags & kObjectHidden) != 0)
            continue;
        if (Inside(DocRectToPort(area, ObjectOf(object)->bounds), point))
            return object;
    }
    return nullptr;
}

// Calls the chart's hover method, when it names one, with the area, the
// chart object's id and the two part values.
void CallHoverMethod(ChartArea& area, Handle object, const ChartRecord& chart)
{
    // The name buffer holds a length byte and 15 characters, so a longer stored name is cut to 15.
    const uint8_t length = std::min<uint8_t>(chart.dataLabels.extra[0], 15);
    if (length == 0)
        return;
    unsigned char name[16] = {};
    name[0] = length;
    std::memcpy(name + 1, chart.dataLabels.extra + 1, length);
    int32_t method = 0;
    if (HostMethodNumber(name, &method) != 0 || method < 1)
        return;
    Handle parameters = NewParameterList(4);
    if (parameters == nullptr)
        return;
    SetParameterLong(parameters, 1, area.reference);
    SetParameterLong(parameters, 2, ObjectOf(object)->id);
    SetParameterLong(parameters, 3, area.tipPart[0]);
    SetParameterLong(parameters, 4, area.tipPart[1]);
    (void)HostCallMethod(method, parameters, 4);   // the method's own errors are its own
    ChartDisposeHandle(parameters);
}

bool SingleChartSelected(const ChartArea& area)
{
    int16_t selected = 0;
    bool chart = false;
    for (int16_t i = 1; i <= HandleListCount(area.objects); ++i) {
        const ChartObjectHeader& header = *ObjectOf(HandleListAt(area.objects, i));
        if ((header.flags & kObjectSelected) != 0) {
            ++selected;
            chart = header.kind == kObjectChart;
        }
    }
    // The flag holds the kind of the last selected object seen, which is meaningful only when the
    // count is exactly 1.
    return selected == 1 && chart;
}

// The tip of the tool bar's button under the mouse, made pending: true
// when the mouse is over a tool that can be chosen or the chart button.
bool ButtonForm(ChartArea& area, Point mouse)
{
    if (!AreaShowsToolBar(area))
        return false;
    ComputeToolRects(area);
    Rect rect{};
    int16_t texts = 0;
    // With the tool buttons hidden, -1 stands for no tool and the chart button is still tried.
    const int16_t tool = AreaShownPart(area, kShownToolButtons) ? ToolAtPoint(area, mouse, &rect) : int16_t(-1);
    if (tool >= 0) {
        texts = int16_t(kToolTexts + 2 * tool);
    } else if (AreaShownPart(area, kShownChartButton) && Inside(ChartButtonBox(area), mouse)) {
        rect = ChartButtonBox(area);
        texts = SingleChartSelected(area) ? kChartTypeTexts : kNewChartTexts;
    } else {
        return false;
    }
    TbGetIndString(area.tipPending, kButtonTexts, texts);
    TbGetIndString(area.tipCurrent, kButtonTexts, int16_t(texts + 1));
    area.tipRect = rect;
    area.tipStart = TbTickCount();
    area.tipPart[0] = 0;
    area.tipPart[1] = 0;
    area.tipChart = nullptr;
    return true;
}

// When idle is false and no chart is under the point, the tip fields stay as they were; with idle
// true they are reset around the point.
void ObjectForm(ChartArea& area, Point point, bool idle)
{
    Handle object = ObjectAt(area, point);
    if (object == nullptr || ObjectOf(object)->kind != kObjectChart) {
        if (idle)
            ForgetTip(area, point);
        return;
    }
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    if (chart == nullptr) {
        if (idle)
            ForgetTip(area, point);
        return;
    }
    int16_t dh = 0;
    int16_t dv = 0;
    ChartObjectOffset(area, object, &dh, &dv);
    ChartTipMessage m;
    // The chart is asked in its own coordinates, so the offset comes off here and is added back to
    // the answered rectangle. With dh 40, port h 100 is asked as 60, and an answered left of 55 is
    // stored as 95.
    m.point = { int16_t(point.v - dv), int16_t(point.h - dh) };
    int32_t answer = 0;
    // A type that composes no tips answers nothing: no text.
    (void)SendChartMessage(&area, kChartMsgTip, reinterpret_cast<intptr_t>(&m), &answer, chart);
    const ChartRecord& record = *ChartOf(chart);
    if (m.text[0] != 0) {
        Rect rect = m.rect;
        // A text without a usable rectangle gets a 10 by 10 one centred on the point: v 100 gives
        // top 95 and bottom 105.
        if (EmptyRect(rect))
            rect = { int16_t(m.point.v - kEmptyTipSide / 2), int16_t(m.point.h - kEmptyTipSide / 2),
                int16_t(m.point.v + kEmptyTipSide / 2), int16_t(m.point.h + kEmptyTipSide / 2) };
        area.tipRect = { int16_t(rect.top + dv), int16_t(rect.left + dh), int16_t(rect.bottom + dv),
            int16_t(rect.right + dh) };
        // The part value packs two 16-bit numbers: 0x00020005 gives 2 and 5.
        area.tipPart[0] = int16_t(m.part >> 16);
        area.tipPart[1] = int16_t(m.part & 0xFFFF);
        area.tipChart = chart;
        const uint8_t mode = record.dataLabels.options[1];
        // The mode decides only whether the text becomes pending; the rectangle, the parts and the
        // hover call below do not depend on it.
        const bool shown = mode == kTipsShown || (mode == kTipsWithCommandKey && CommandDown());
        if (shown && idle) {
            // The extra byte is the length byte in front of the text.
            std::memcpy(area.tipPending, m.text, size_t(m.text[0]) + 1);
            area.tipStart = TbTickCount();
        } else {
            area.tipPending[0] = 0;
        }
    } else {
        ForgetTip(area, point);
    }
    // Runs even when the chart gave no text; on an idle call both part values are then 0.
    CallHoverMethod(area, object, record);
}

} // namespace

void ChartToolTip(ChartArea& area, const Point* point)
{
    if (point != nullptr) {
        // The caller's point is relative to the form's top left corner; adding that corner gives
        // port coordinates.
        ObjectForm(area, { int16_t(point->v + area.formRect.top), int16_t(point->h + area.formRect.left) }, false);
        return;
    }
    if (area.active == 0)
        return;
    Point mouse = {};
    TbGetMouse(&mouse);
    if (!Inside(area.formRect, mouse)) {
        area.tipCurrent[0] = 0;
        return;
    }
    // Inside the current rectangle nothing is searched again, and moving about in it does not
    // restart the rest time, which counts from when the text became pending.
    if (Inside(area.tipRect, mouse)) {
        // A pressed button shows no tip.
        if (area.tipPending[0] == 0 || TbIsButtonHeld(kTbLeftButton))
            return;
        if (TbTickCount() - area.tipStart < kTipRestTicks)
            return;
        Point topLeft = { area.tipRect.top, area.tipRect.left };
        Point bottomRight = { area.tipRect.bottom, area.tipRect.right };
        TbLocalToGlobal(&topLeft);
        TbLocalToGlobal(&bottomRight);
        (void)HostShowTip(area.tipPending, { topLeft.v, topLeft.h, bottomRight.v, bottomRight.h });   // a host that shows no tips shows none
        // Emptying the pending text makes the tip show once per visit: the mouse must leave the
        // rectangle before a new search can set another.
        area.tipPending[0] = 0;
        area.suppressWatch = 1;
        return;
    }
    // The tool bar is tried first, so a button wins over an object lying under it.
    if (!ButtonForm(area, mouse))
        ObjectForm(area, mouse, true);
}

} // namespace plotwell
