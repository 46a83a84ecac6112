// Graph windows: a graph of a table's selection, or of value lists, drawn
// by the chart module in an external window of its own. This unit places
// and opens the window, maps the language's graph types to the chart
// module's types and variants, and calls the chart module's single entry
// point in the order it expects; the graphs themselves are the chart
// module's. The chart module, the external windows, the screen and the
// table's window size come through the host delegate
// (DatabaseHostDelegate.h); with the null one nothing is drawn and nothing
// fails.
#pragma once

#include <cstdint>
#include <vector>

struct Rect;

// Commands of the chart module.
constexpr int16_t kChartInitArea = 4;
constexpr int16_t kChartSetOption = 24;
constexpr int16_t kChartSetLegend = 25;
constexpr int16_t kChartGraphTable = 26;
constexpr int16_t kChartGraphValues = 27;
constexpr int16_t kChartVariant = 87;
constexpr int16_t kChartRefresh = 105;
constexpr int16_t kChartPieOptions = 109;
constexpr int16_t kChartWizard = 500;
// Graph kinds GraphValues takes.
constexpr int16_t kGraphValuesDefault = 1;
constexpr int16_t kGraphValuesQuickReport = 100;
// The chart type that takes the extra options of command 109.
constexpr int16_t kChartTypePie = 6;
// The result word the wizard starts from.
constexpr int32_t kChartWizardPending = 11;
// How far left of the screen a window for the wizard opens.
constexpr int16_t kHiddenWindowOffset = 3000;

struct GraphRequest {
    int16_t table = 0;
    int16_t graphType = 0;              // 1 to 8; 0 none
    int16_t xField = 0;
    std::vector<int16_t> yFields;
    bool skipVisibilityCheck = false;
};

// The chart type and variant (0: none) of a graph type of the language.
void MapGraphType(int16_t graphType, int16_t* chartType, int16_t* variant);
// The defaults of a new chart area.
void InitChartArea(void* area);
void GraphTable(const GraphRequest& request);
// Graphs value lists (kinds 1 and 100); the values go to the chart module
// as given.
void GraphValues(void* first, void* second, void* third, int16_t kind);
// External windows opened for graphs since start.
int32_t GraphWindowCount();
// The frame of a graph window (before any hidden offset).
Rect GraphWindowFrame();
