// The record of one chart, kept in a locked block of a chart object: the
// chart type, its frame, the value-axis scale, the legend, the attribute
// tables of the series, the handles of its data and, for the two-
// dimensional types, the axes with their lines, grid lines, tick labels and
// titles around the plot. Fields keep the stored record's order, meanings
// and widths (handles are the machine's width); the type procedures append
// their own options after the common part. Layer: chart.
#pragma once

#include "chart/charts/ChartAttributes.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

// Chart types (the first byte).
constexpr uint8_t kChartArea = 1;
constexpr uint8_t kChartColumn = 2;
constexpr uint8_t kChartPicture = 3;
constexpr uint8_t kChartLine = 4;
constexpr uint8_t kChartMarkers = 5;
constexpr uint8_t kChartPie = 6;
constexpr uint8_t kChartPolar = 7;
constexpr uint8_t kChartXY = 8;
constexpr uint8_t kChartXYShared = 80;
constexpr uint8_t kChart3DFirst = 100;
constexpr uint8_t kChart3DLast = 105;

// The chart parts (a part number is (kind << 16) | index).
constexpr int16_t kPartPlot = 1;
constexpr int16_t kPartLegend = 2;
constexpr int16_t kPartAxisLine = 3;
constexpr int16_t kPartTickLabels = 4;
constexpr int16_t kPartAxisTitle = 5;
constexpr int16_t kPartMajorGrid = 6;
constexpr int16_t kPartMinorGrid = 7;
constexpr int16_t kPartSeries = 8;
constexpr int16_t kPartValueLabels = 9;

struct ValueFormatRef {
    uint8_t dateFormat = 0;
    uint8_t timeFormat = 0;
    Handle format = nullptr;
};

struct AxisLineRecord {
    uint8_t minorTick = 0;
    uint8_t majorTick = 3;
    ChartPen pen;
    int16_t position = 0;
    Rect hit = {};
    uint8_t reversed = 0;
    uint8_t crossingFixed = 0;   // the category axis: the crossing value was fixed
};

struct GridLineSet {
    uint8_t shown = 0;
    uint8_t unused = 0;
    ChartPen pen;
};

struct AxisLineSets {
    GridLineSet minor;
    GridLineSet major;
};

struct AxisLabelRecord {
    uint8_t position = 1;   // 0 none, 1 near side, 2 far side
    uint8_t style = 0;      // 4 staggers the labels
    ChartTextStyle text;
    ValueFormatRef format;
    Rect rect = {};
};

struct AxisTitleRecord {
    uint8_t position = 1;
    uint8_t unused = 0;
    Handle text = nullptr;   // the characters without a length byte
    ChartTextStyle style;
    Rect rect = {};
};

struct DataLabelSettings {
    uint8_t flags = 7;   // 1 the category, 2 the series name, 4 the value
    uint8_t options[2] = { 1, 0 };
    uint8_t valueMode = 0;
    ValueFormatRef valueFormat;
    unsigned char valueFormatName[32] = {};
    ValueFormatRef xFormat;
    unsigned char xFormatName[32] = {};
    unsigned char extra[16] = {};
};

struct LegendEntry {
    ChartFill fill;
    uint8_t typed = 0;
    uint8_t unused = 0;
    Handle text = nullptr;   // the characters without a length byte
};

struct LegendSettings {
    uint8_t shown = 0;
    uint8_t stacked = 1;
    uint8_t lastFirst = 0;
    uint8_t keyAfterText = 0;
    uint8_t horizontalCode = 3;
    uint8_t verticalCode = 2;
    Rect rect = {};   // relative to the plot frame's top-left corner
    ChartPen framePen;
    ChartFill background;
    ChartTextStyle text;
    int16_t horizontalMargin = 8;
    int16_t verticalMargin = 8;
    int16_t swatchSize = 16;
    Handle entries = nullptr;   // LegendEntry table: a 16-bit count (padded), then the entries
};

struct ChartUndoRecord {
    int16_t kind = 0;
    int16_t flags = 0;
    int16_t partKind = 0;
    int16_t partIndex = 0;
    uint8_t previous[16] = {};
};

struct ValueLabelFormat {
    uint8_t position = 0;
    uint8_t content = 0;
    uint8_t layout = 0;
    uint8_t unused = 0;
    ValueFormatRef format;
};

// The common part and the two-dimensional part (the three-dimensional
// part is the three-dimensional types' own).
struct ChartRecord {
    uint8_t type;
    uint8_t changed;
    uint8_t twoDimensional;
    uint8_t placement;
    int16_t selectedIndex;
    int16_t selectedKind;
    Rect chartRect;
    Rect layoutRect;
    Rect plotFrame;
    uint8_t combineCategories;
    uint8_t combineSeries;
    uint8_t scaleKind;
    uint8_t crossTable;
    int16_t sourceTable;
    int16_t sourceCategoryField;
    int16_t sourceSeriesField;
    int16_t sourceValueField;
    uint8_t autoMinimum;
    uint8_t autoMaximum;
    uint8_t autoMinor;
    uint8_t autoMajor;
    double dataMinimum;
    double dataMaximum;
    double axisMinimum;
    double axisMaximum;
    int16_t minorUnit;
    double minorStep;
    int16_t majorUnit;
    double majorStep;
    double pixelsPerUnit;
    uint32_t version;
    uint8_t categoryLabelFrequency;
    uint8_t seriesLabelFrequency;
    uint8_t autoCategoryFrequency;
    uint8_t autoSeriesFrequency;
    DataLabelSettings dataLabels;
    LegendSettings legend;
    ChartUndoRecord undo;
    Handle seriesFills;
    Handle seriesPens;
    Handle series;
    Handle categories;
    Handle seriesNames;
    // --- the two-dimensional part ---
    uint8_t reserved2D;
    uint8_t categoriesOnTicks;
    int16_t depthH;
    int16_t depthV;
    ChartPen plotPen;
    ChartFill plotFill;
    Handle valueLabelFills;
    Handle valueLabelStyles;
    ValueLabelFormat valueLabels;
    double crossingValue;
    int16_t crossingCategory;
    AxisLineRecord axisLines[2];   // 0 the category (or X) axis, 1 the value axis
    AxisLineSets gridLines[2];
    AxisLabelRecord axisLabels[2];
    AxisTitleRecord axisTitles[2];
};

inline ChartRecord* ChartOf(Handle chart)
{
    return reinterpret_cast<ChartRecord*>(*chart);
}

bool IsTwoDimensionalType(uint8_t type);
bool IsAcceptedChartType(uint8_t type);

// A record with its defaults for a type, taking over the three data
// handles (the caller's again on failure); the type's own data is the type
// procedure's (message 1).
[[nodiscard]] OSErr NewChartRecord(uint8_t type, uint8_t placement, Handle series, Handle categories,
    Handle seriesNames, Handle* out);
// The value scale a new chart takes: dates when its first series' values
// are dates, else linear.
uint8_t DefaultValueScaleKind(Handle series);
// Frees everything the record owns, the type's data included (message 2).
void DisposeChartRecord(Handle* variable);
// Grows the record for the type's options (the common part is kept).
[[nodiscard]] OSErr SetChartRecordSize2D(Handle chart, int32_t size);

// The legend entries.
int16_t LegendEntryCount(const ChartRecord& chart);
// Entries added are empty; dropped ones free their texts.
[[nodiscard]] OSErr SetLegendEntryCount(ChartRecord& chart, int16_t count);
LegendEntry* LegendEntryAt(const ChartRecord& chart, int16_t n);   // 1-based
// One entry per series; a text the user did not type takes the series
// name again.
[[nodiscard]] OSErr UpdateLegendEntryTexts(ChartRecord& chart);
void CopyFillsToLegendEntries(ChartRecord& chart);
// The series fills from the first one given on take the default colours.
void FillSeriesDefaults(ChartRecord& chart, int16_t from);

// The attributes of a part of a two-dimensional chart by kind and index;
// false when the part has no such attribute (an index beyond its table).
bool GetPartPenRecord(const ChartRecord& chart, int16_t kind, int16_t index, ChartPen* out);
bool GetPartFillRecord(const ChartRecord& chart, int16_t kind, int16_t index, ChartFill* out);
bool GetPartTextStyleRecord(const ChartRecord& chart, int16_t kind, int16_t index, ChartTextStyle* out);

} // namespace plotwell
