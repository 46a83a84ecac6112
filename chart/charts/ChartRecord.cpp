/*
 * Builds, sizes, frees and reads the record of a chart: one handle block that holds further
 * handles for the series, categories, names, attribute tables, legend and axis titles.
 * NewChartRecord fills a two-dimensional record with defaults and hands three-dimensional types to
 * NewChartRecord3D; DisposeChartRecord releases either kind. The legend table is resized in one
 * place, which keeps its stored count and the entries' texts in step with its size.
 * UpdateLegendEntryTexts matches the legend to the series, so it has to run before
 * CopyFillsToLegendEntries if new series are to get their fill in the legend. The part lookups at
 * the end copy a pen, fill or text style out by kind and index.
 */
#include "chart/charts/ChartRecord.h"

#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartData.h"
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace plotwell {

namespace {

// The count takes only the first two bytes; the header is eight so that the entries begin at a
// multiple of eight from the block's start.
constexpr int32_t kEntryTableHeader = int32_t(sizeof(int64_t));
// The series' first colours: red, blue, green, yellow, magenta, cyan,
// then orange and grey before they repeat.
constexpr uint32_t kSeriesColors[] = { 0xDD000000u, 0x0000D400u, 0x00800000u, 0xFCF30000u, 0xF2088400u,
    0x02ABEA00u, 0xFF650000u, 0x80808000u };

// Called after an allocation has returned null: if the toolbox reports no error even so, the
// out-of-memory code stands in, so that the failure can't be returned as 0.
OSErr MemoryError()
{
    const OSErr err = TbMemError();
    return err != 0 ? err : kTbMemFullErr;
}

void SetEntryCount(Handle table, int16_t count)
{
    std::memcpy(*table, &count, sizeof count);
}

// Shrinking frees the texts of the dropped entries, and growing adds default ones without text.
// Pointers from LegendEntryAt must be fetched again afterwards, as the block can move.
OSErr ResizeLegendEntries(ChartRecord& chart, int16_t count)
{
    const int16_t old = LegendEntryCount(chart);
    // The texts go before the block shrinks, because their handles are stored in the entries about
    // to be cut off. From 5 entries to 3, entries 4 and 5 lose theirs.
    for (int16_t n = int16_t(count + 1); n <= old; ++n) {
        LegendEntry* entry = LegendEntryAt(chart, n);
        if (entry->text != nullptr)
            ChartDisposeHandle(entry->text);
    }
    const int32_t size = kEntryTableHeader + count * int32_t(sizeof(LegendEntry));
    if (chart.legend.entries == nullptr) {
        chart.legend.entries = ChartNewHandle(size);
        if (chart.legend.entries == nullptr)
            return MemoryError();
    } else {
        ChartSetHandleSize(chart.legend.entries, size);
        if (TbMemError() != 0)
            return TbMemError();
    }
    SetEntryCount(chart.legend.entries, count);
    // The new count has to be stored by now: LegendEntryAt returns null for numbers beyond it, and
    // these entries are constructed at the address it gives.
    for (int16_t n = int16_t(old + 1); n <= count; ++n)
        new (LegendEntryAt(chart, n)) LegendEntry();
    return 0;
}

// Series count from 1 and n must not be lower. The remainder wraps after eight colours: series 8
// takes index 7, grey, and series 9 takes index 0, red again.
ChartFill SeriesDefaultFill(int16_t n)
{
    ChartFill fill = FullShadeFill();
    fill.color = kSeriesColors[(n - 1) % int16_t(std::size(kSeriesColors))];
    return fill;
}

void InitAxes(ChartRecord& chart)
{
    for (int axis = 0; axis < 2; ++axis) {
        chart.axisLines[axis] = AxisLineRecord();
        chart.axisLines[axis].pen.fill = FullShadeFill();
        chart.gridLines[axis] = AxisLineSets();
        chart.gridLines[axis].minor.pen.fill = FullShadeFill();
        chart.gridLines[axis].major.pen.fill = FullShadeFill();
        // Of the four sets of grid lines, the major lines of axis 1 are the one switched on here.
        chart.gridLines[axis].major.shown = axis == 1 ? 1 : 0;
        chart.axisLabels[axis] = AxisLabelRecord();
        chart.axisTitles[axis] = AxisTitleRecord();
    }
}

} // namespace

bool IsTwoDimensionalType(uint8_t type)
{
    return (type >= kChartArea && type <= kChartXY) || type == kChartXYShared;
}

bool IsAcceptedChartType(uint8_t type)
{
    if (type == kChartXYShared)
        return true;   // an XY chart whose curves share the categories as their x values
    return (type >= kChartArea && type <= kChartXY) || (type >= kChart3DFirst && type <= kChart3DLast);
}

OSErr SetLegendEntryCount(ChartRecord& chart, int16_t count)
{
    return ResizeLegendEntries(chart, count);
}

// On success the record owns the three handles passed in, and DisposeChartRecord frees them with
// it. On failure *out stays null.
OSErr NewChartRecord(uint8_t type, uint8_t placement, Handle series, Handle categories, Handle seriesNames,
    Handle* out)
{
    *out = nullptr;
    if (IsThreeDimensionalType(type))
        return NewChartRecord3D(type, placement, series, categories, seriesNames, out);
    if (!IsTwoDimensionalType(type))
        return kTbParamErr;   // the three-dimensional layout is the three-dimensional types'
    Handle chart = ChartNewHandle(int32_t(sizeof(ChartRecord)));
    if (chart == nullptr)
        return MemoryError();
    ChartRecord& record = *new (*chart) ChartRecord();
    record.type = type;
    record.changed = 1;
    record.twoDimensional = 1;
    record.placement = placement;
    record.plotFrame = { 0, 0, 100, 100 };
    record.autoMinimum = record.autoMaximum = record.autoMinor = record.autoMajor = 1;
    record.categoryLabelFrequency = 1;
    record.seriesLabelFrequency = 1;
    record.legend.framePen.fill = FullShadeFill();
    record.legend.background = NoShadeFill();
    record.plotPen.fill = FullShadeFill();
    record.plotFill = NoShadeFill();
    InitAxes(record);
    // Once one table fails the later ones are skipped, and the error falls through to a single
    // clean-up.
    OSErr err = NewAttributeTable(AttributeTable::Fills, 0, &record.seriesFills);
    if (err == 0)
        err = NewAttributeTable(AttributeTable::Pens, 0, &record.seriesPens);
    if (err == 0)
        err = NewAttributeTable(AttributeTable::Fills, 0, &record.valueLabelFills);
    if (err == 0)
        err = NewAttributeTable(AttributeTable::TextStyles, 0, &record.valueLabelStyles);
    if (err == 0)
        err = ResizeLegendEntries(record, 0);
    if (err != 0) {
        DisposeChartRecord(&chart);
        return err;
    }
    // Stored only after every allocation has succeeded, so the disposal above can't free handles
    // that still belong to the caller.
    record.series = series;
    record.categories = categories;
    record.seriesNames = seriesNames;
    record.scaleKind = DefaultValueScaleKind(series);
    *out = chart;
    return 0;
}

// Series 1 alone decides: dates give a date scale. A null table, no first series or a first series
// without values gives a linear one.
uint8_t DefaultValueScaleKind(Handle series)
{
    const SeriesEntry* first = series != nullptr ? SeriesAt(series, 1) : nullptr;
    return first != nullptr && first->values != nullptr && ValueType(first->values) == kValueDate ? kScaleDate
                                                                                                 : kScaleLinear;
}

// Frees what the record refers to before the record itself, since the handles are read from its
// block. The caller's variable becomes null, so a second call does nothing.
void DisposeChartRecord(Handle* variable)
{
    Handle chart = *variable;
    if (chart == nullptr)
        return;
    ChartRecord& record = *ChartOf(chart);
    DisposeAttributeTable(&record.seriesFills);
    DisposeAttributeTable(&record.seriesPens);
    DisposeAttributeTable(&record.valueLabelFills);
    DisposeAttributeTable(&record.valueLabelStyles);
    // Without this test the resize would allocate a new table for a record that has none.
    if (record.legend.entries != nullptr) {
        (void)ResizeLegendEntries(record, 0);   // shrinking frees the texts; it cannot fail
        ChartDisposeHandle(record.legend.entries);
    }
    DisposeSeriesTable(&record.series);
    DisposeValueArray(&record.categories);
    DisposeValueArray(&record.seriesNames);
    for (AxisTitleRecord& title : record.axisTitles) {
        if (title.text != nullptr)
            ChartDisposeHandle(title.text);
    }
    // The three-dimensional titles lie beyond the common record, so the block's size is checked as
    // well as its type before they are read.
    if (record.twoDimensional == 0 && IsThreeDimensionalType(record.type)
        && TbGetHandleSize(chart) >= int32_t(sizeof(Chart3DRecord))) {
        for (AxisTitleRecord& title : Chart3DOf(chart).titles)
            ChartDisposeHandle(title.text);
    }
    ChartDisposeHandle(chart);
    *variable = nullptr;
}

// Sizes below the plain record are raised to it, so a request for 0 still leaves a whole
// ChartRecord.
OSErr SetChartRecordSize2D(Handle chart, int32_t size)
{
    const int32_t least = int32_t(sizeof(ChartRecord));
    ChartSetHandleSize(chart, std::max(size, least));
    return TbMemError();
}

int16_t LegendEntryCount(const ChartRecord& chart)
{
    if (chart.legend.entries == nullptr)
        return 0;
    int16_t count;
    std::memcpy(&count, *chart.legend.entries, sizeof count);
    return count;
}

// Entries count from 1: entry 1 lies right after the header, entry 3 two entries further. Any
// number outside the table gives null.
LegendEntry* LegendEntryAt(const ChartRecord& chart, int16_t n)
{
    if (n < 1 || n > LegendEntryCount(chart))
        return nullptr;
    return reinterpret_cast<LegendEntry*>(reinterpret_cast<uint8_t*>(*chart.legend.entries) + kEntryTableHeader)
        + (n - 1);
}

// Entries whose typed flag is set keep their text; the others take the series name again. If
// memory runs out midway, the entries already done keep their new texts.
OSErr UpdateLegendEntryTexts(ChartRecord& chart)
{
    const int16_t count = SeriesCount(chart.series);
    OSErr err = ResizeLegendEntries(chart, count);
    if (err != 0)
        return err;
    for (int16_t n = 1; n <= count; ++n) {
        LegendEntry* entry = LegendEntryAt(chart, n);
        if (entry->typed != 0)
            continue;
        // The first byte holds the length, at most 255, so 256 bytes always suffice. The handle
        // gets the characters alone: for "East" it is sized to 4 and filled from text + 1.
        unsigned char text[256];
        ValueElementText(chart.seriesNames, n, text);
        if (entry->text == nullptr) {
            entry->text = ChartNewHandle(text[0]);
            if (entry->text == nullptr)
                return MemoryError();
        } else {
            ChartSetHandleSize(entry->text, text[0]);
            if (TbMemError() != 0)
                return TbMemError();
        }
        std::memcpy(*entry->text, text + 1, text[0]);
    }
    return 0;
}

// An entry keeps its present fill where the series table has none for its number.
void CopyFillsToLegendEntries(ChartRecord& chart)
{
    for (int16_t n = 1; n <= LegendEntryCount(chart); ++n) {
        ChartFill fill;
        if (GetFillEntry(chart.seriesFills, n, &fill))
            LegendEntryAt(chart, n)->fill = fill;
    }
}

// The default fills of the series from the first new one on.
void FillSeriesDefaults(ChartRecord& chart, int16_t from)
{
    // The table must already have its new size. Fills before the first new series stay as they
    // are, and a start beyond the count changes nothing.
    for (int16_t n = from; n <= AttributeTableCount(chart.seriesFills); ++n)
        SetFillEntry(chart.seriesFills, n, SeriesDefaultFill(n));
}

// False means the kind has no pen here or the index doesn't fit. Axis parts take 0 or 1; the plot
// and the legend ignore the index.
bool GetPartPenRecord(const ChartRecord& chart, int16_t kind, int16_t index, ChartPen* out)
{
    switch (kind) {
    case kPartPlot: *out = chart.plotPen; return true;
    case kPartLegend: *out = chart.legend.framePen; return true;
    case kPartAxisLine:
        if (index < 0 || index > 1)
            return false;
        *out = chart.axisLines[index].pen;
        return true;
    case kPartMajorGrid:
    case kPartMinorGrid:
        if (index < 0 || index > 1)
            return false;
        *out = kind == kPartMajorGrid ? chart.gridLines[index].major.pen : chart.gridLines[index].minor.pen;
        return true;
    case kPartSeries: return GetPenEntry(chart.seriesPens, index, out);
    default: return false;
    }
}

// The index counts only for series and value labels, where the table lookup decides whether such
// an entry exists.
bool GetPartFillRecord(const ChartRecord& chart, int16_t kind, int16_t index, ChartFill* out)
{
    switch (kind) {
    case kPartPlot: *out = chart.plotFill; return true;
    case kPartLegend: *out = chart.legend.background; return true;
    case kPartSeries: return GetFillEntry(chart.seriesFills, index, out);
    case kPartValueLabels: return GetFillEntry(chart.valueLabelFills, index, out);
    default: return false;
    }
}

// Tick labels and axis titles share the check for axis 0 or 1, while the legend has a single style
// whatever the index.
bool GetPartTextStyleRecord(const ChartRecord& chart, int16_t kind, int16_t index, ChartTextStyle* out)
{
    switch (kind) {
    case kPartLegend: *out = chart.legend.text; return true;
    case kPartTickLabels:
    case kPartAxisTitle:
        if (index < 0 || index > 1)
            return false;
        *out = kind == kPartTickLabels ? chart.axisLabels[index].text : chart.axisTitles[index].style;
        return true;
    case kPartValueLabels: return GetTextStyleEntry(chart.valueLabelStyles, index, out);
    default: return false;
    }
}

} // namespace plotwell
