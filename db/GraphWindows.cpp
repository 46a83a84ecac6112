/*
 * Opens external windows for graphs and drives the chart module through one call that takes a
 * command and an array of addresses. A table request with a type, an x field and y fields is drawn
 * at once. Other table requests open the window off screen, run the wizard and bring the window
 * into view when the result word is zero. Value lists are drawn at once too. When a graph is made
 * directly, the result word identifies it in the option commands, so those must come afterwards.
 */
#include "db/GraphWindows.h"

#include "db/DatabaseHostDelegate.h"
#include "db/FormObjectServices.h"

#include "framework/util/PortSaver.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <iterator>

namespace {

// Raised for each window that opens and not lowered when one closes, so it is no count of the
// windows now open.
int32_t sWindowCount = 0;

constexpr Rect kDefaultScreen = { 0, 0, 768, 1024 };
// Margin of a window without its own size, and the stagger steps.
constexpr int16_t kScreenInset = 10;
constexpr int16_t kStaggerLeft = 10;
constexpr int16_t kStaggerDown = 18;
constexpr int16_t kStaggerTop = 2;

// The graph types of the language: chart type and variant.
struct GraphTypeMapping {
    int16_t chartType;
    int16_t variant;
};
// Indexed by graph type minus 1: type 3 reads entry 2 and gives chart type 2 with variant 1. Types
// 1 to 3 share chart type 2 and differ in the variant alone.
constexpr GraphTypeMapping kGraphTypes[] = {
    { 2, 0 }, { 2, 2 }, { 2, 1 }, { 4, 0 }, { 1, 0 }, { 5, 0 }, { 6, 0 }, { 3, 0 },
};

// One chart-module call; the result word comes back in *result.
void CallChart(int16_t command, std::initializer_list<void*> values, int32_t* result)
{
    // The slots hold addresses of the caller's variables, which must therefore live until the call
    // returns. Values beyond the eighth are dropped; the longest call here passes seven.
    void* parameters[8] = {};
    int16_t count = 0;
    for (void* value : values) {
        if (count == int16_t(std::size(parameters)))
            break;
        parameters[count++] = value;
    }
    DatabaseHost().CallChart(command, parameters, count, result);
}

void SendRefresh(void*& area)
{
    int32_t minusOne[3] = { -1, -1, -1 };
    int32_t zero = 0;
    int32_t result = 0;
    CallChart(kChartRefresh, { &area, &minusOne[0], &minusOne[1], &minusOne[2], &zero }, &result);
}

// Commands 87 and 109 after a graph was made.
void SendGraphOptions(void*& area, int32_t graph, int16_t chartType, int16_t variant)
{
    int32_t result = 0;
    if (variant != 0) {
        std::vector<int32_t> options = { 0, variant, 100, 50 };
        CallChart(kChartVariant, { &area, &graph, &options }, &result);
        options.clear();
    }
    if (chartType == kChartTypePie) {
        int32_t one = 1;
        int32_t two = 2;
        int32_t zero = 0;
        bool no = false;
        CallChart(kChartPieOptions, { &area, &graph, &one, &two, &zero, &no }, &result);
    }
}

Rect ScreenBounds()
{
    // The default is filled in first, so a delegate that writes nothing still leaves a usable
    // screen, 1024 wide and 768 high.
    Rect screen = kDefaultScreen;
    DatabaseHost().ScreenBounds(&screen);
    return screen;
}

// Opens the graph window (hidden to the left when asked); 0 when it could
// not be opened.
int32_t OpenGraphWindow(Rect frame, bool hidden, void** area)
{
    if (hidden) {
        // Both edges move by the same offset, so the width stays as computed and one move to the
        // right by that offset undoes it.
        frame.left = int16_t(frame.left - kHiddenWindowOffset);
        frame.right = int16_t(frame.right - kHiddenWindowOffset);
    }
    const int32_t window = DatabaseHost().OpenExternalWindow(frame);
    if (window == 0)
        return 0;
    ++sWindowCount;
    *area = DatabaseHost().FindExternalWindowIndex(window);
    return window;
}

} // namespace

int32_t GraphWindowCount()
{
    return sWindowCount;
}

void MapGraphType(int16_t graphType, int16_t* chartType, int16_t* variant)
{
    if (graphType >= 1 && graphType <= int16_t(std::size(kGraphTypes))) {
        *chartType = kGraphTypes[graphType - 1].chartType;
        *variant = kGraphTypes[graphType - 1].variant;
        return;
    }
    *chartType = graphType;
    *variant = 0;
}

void InitChartArea(void* area)
{
    int32_t result = 0;
    CallChart(kChartInitArea, { &area }, &result);
    int32_t zero = 0;
    int32_t one = 1;
    CallChart(kChartSetLegend, { &area, &zero, &one }, &result);
    for (int32_t option : { 1, 2, 3, 6, 9 })
        CallChart(kChartSetOption, { &area, &option, &zero }, &result);
    SendRefresh(area);
}

Rect GraphWindowFrame()
{
    const Rect screen = ScreenBounds();
    const int16_t bars = int16_t(kTbTitleBarHeight + TbGetMenuBarHeight());
    int16_t width = 0;
    int16_t height = 0;
    Rect frame;
    if (DatabaseHost().TableWindowSize(&width, &height)) {
        const int16_t n = DatabaseHost().WindowStagger();
        // With a stagger of 2 the window starts at left 10 + 10 * 2 = 30 and at top bars + 18 * 2
        // + 2, that is 38 below the bars.
        frame.left = int16_t(kStaggerLeft + kStaggerLeft * n);
        frame.top = int16_t(bars + kStaggerDown * n + kStaggerTop);
        frame.right = int16_t(frame.left + width);
        frame.bottom = int16_t(frame.top + height);
    } else {
        frame = { int16_t(screen.top + kScreenInset + bars), int16_t(screen.left + kScreenInset),
            int16_t(screen.bottom - kScreenInset + bars), int16_t(screen.right - kScreenInset) };
    }
    if (frame.right > screen.right) {
        const int16_t dh = int16_t(frame.right - screen.right);
        frame.left = int16_t(frame.left - dh);
        frame.right = screen.right;
    }
    // The frame is pushed up rather than shrunk. If the bars took 40 on the default screen, the
    // inset frame would run from 50 to 798; it moves up by 30 and ends as 20 to 768.
    if (frame.bottom > screen.bottom) {
        const int16_t dv = int16_t(frame.bottom - screen.bottom);
        frame.top = int16_t(frame.top - dv);
        frame.bottom = screen.bottom;
    }
    return frame;
}

void GraphTable(const GraphRequest& request)
{
    if (!request.skipVisibilityCheck && !DatabaseHost().IsTableVisible(request.table))
        return;
    PortSaver port(TbGetPort());
    const bool direct = request.graphType != 0 && request.xField != 0 && !request.yFields.empty();
    void* area = nullptr;
    const int32_t window = OpenGraphWindow(GraphWindowFrame(), /*hidden=*/!direct, &area);
    if (window == 0)
        return;

    if (!direct) {
        // Starting from a non-zero word means that the window is closed below unless the wizard's
        // result is set to zero.
        int32_t result = kChartWizardPending;
        const GraphRequest* requestPointer = &request;
        CallChart(kChartWizard, { &area, &requestPointer }, &result);
        DatabaseHost().PrepareWizard(area);
        if (!DatabaseHost().RunWizard(window, area))
            // the area keeps what the user did; the answer is the button
            (void)RunAreaModal(/*form=*/nullptr, area, /*code=*/0);
        if (result != 0) {
            DatabaseHost().CloseExternalWindow(window);
            return;
        }
        DatabaseHost().MoveExternalWindow(window, kHiddenWindowOffset, 0);
        SendRefresh(area);
        return;
    }

    int16_t chartType = 0;
    int16_t variant = 0;
    MapGraphType(request.graphType, &chartType, &variant);
    // The call passes addresses, so the 16-bit numbers are first widened into 32-bit variables of
    // their own.
    int32_t chartType32 = chartType;
    int32_t two = 2;
    int32_t one = 1;
    int32_t table = request.table;
    int32_t xField = request.xField;
    const std::vector<int16_t>* yFields = &request.yFields;
    int32_t result = 0;
    CallChart(kChartGraphTable, { &area, &chartType32, &two, &one, &table, &xField, &yFields }, &result);
    if (result == 0)
        return;
    SendGraphOptions(area, result, chartType, variant);
}

void GraphValues(void* first, void* second, void* third, int16_t kind)
{
    PortSaver port(TbGetPort());
    void* area = nullptr;
    const int32_t window = OpenGraphWindow(GraphWindowFrame(), false, &area);
    if (window == 0)
        return;
    int16_t chartType = kind;
    int16_t variant = 0;
    // Kind 100 goes to the chart module as the chart type itself, with variant 0, while kind 1
    // becomes chart type 2 through the table.
    if (kind != kGraphValuesQuickReport)
        MapGraphType(kind, &chartType, &variant);
    int32_t chartType32 = chartType;
    int32_t two = 2;
    int32_t result = 0;
    CallChart(kChartGraphValues, { &area, &chartType32, &two, &first, &second, &third }, &result);
    if (result == 0)
        return;
    SendRefresh(area);
    SendGraphOptions(area, result, chartType, variant);
}
