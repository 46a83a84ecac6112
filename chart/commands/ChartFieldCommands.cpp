/*
 * Turns the records selected in a host table into charts, reads a chart's data again from its
 * table, and moves chart documents between an area and a picture or BLOB field. The creation
 * commands check their arguments, collect the records in a FieldData, convert that to handle lists
 * with MakeLists and pass the lists to InsertChart, which takes them over. A refresh follows the
 * same reading path but swaps the new lists into the existing chart record. Reading depends on the
 * host's record position, so the first record has to be fetched before the next ones. Errors
 * travel as nonzero int16_t codes, and each step runs only while the code is still zero.
 */
#include "chart/commands/ChartFieldCommands.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartCreationCommands.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/host/ChartHostPictures.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartPictures.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartCommands.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartObjects.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

constexpr int32_t kStackNeeded = 18000;
// Applies to categories and, in a cross table, to series as well. It is the largest int16_t, the
// type to which MakeLists narrows the number of series.
constexpr int32_t kMostCategories = 32767;
// A field whose attribute word has this bit is turned down whatever its type.
constexpr int32_t kFieldRefused = 0x0100;
// One length byte cannot count further, so a 256-byte buffer holds the longest label together with
// its length.
constexpr int16_t kLongestLabel = 255;

// A label as the value list keeps it: its kind and its element's bytes
// (a string of up to 255 characters for alphanumeric and text fields).
struct Label {
    int16_t kind = kValueString;
    std::vector<uint8_t> bytes;
    // Equality is by raw bytes, so "Paris" and "paris" stay two categories, and the integer 5
    // differs from the long 5 because their kinds differ.
    bool operator==(const Label& other) const { return kind == other.kind && bytes == other.bytes; }
};

// Types 3, 5, 7, 10 and those above 11 are refused. The numeric types 1, 4, 8 and 9 pass, so a
// number field can supply labels as well as values.
bool IsLabelFieldType(int16_t type)
{
    return !(type == 3 || type == 5 || type == 7 || type == 10 || type > 11);
}

bool IsNumericFieldType(int16_t type)
{
    return type == 1 || type == 4 || type == 8 || type == 9;
}

// The range is tested before the name is asked for, so the host is not queried with a number
// outside 1 to count. An invisible table gets the same error as one that does not exist.
int16_t CheckTableNumber(int16_t table)
{
    int16_t count = 0;
    int16_t err = HostTableCount(&count);
    if (err != 0)
        return err;
    if (table < 1 || table > count)
        return kChartErrBadTable;
    bool visible = false;
    unsigned char name[256] = {};
    err = HostTableName(table, &visible, name);
    if (err != 0)
        return err;
    return visible ? int16_t(0) : kChartErrBadTable;
}

// fieldCount has to be the count of this same table, since it bounds the number passed to the
// host. The attribute is tested before the type, so a refused field reports a bad field even when
// its type would not fit either.
int16_t CheckFieldForChart(bool labels, int16_t table, int16_t field, int16_t fieldCount)
{
    if (field < 1 || field > fieldCount)
        return kChartErrBadField;
    int16_t type = 0;
    int32_t attribute = 0;
    unsigned char name[256] = {};
    const int16_t err = HostFieldInfo(table, field, &type, &attribute, name, false);
    if (err != 0)
        return err;
    if ((attribute & kFieldRefused) != 0)
        return kChartErrBadField;
    if (labels)
        return IsLabelFieldType(type) ? int16_t(0) : kChartErrNotLabels;
    return IsNumericFieldType(type) ? int16_t(0) : kChartErrNotNumeric;
}

// The bytes are laid out as the value list stores an element, which lets LabelList copy them
// unchanged. Long and time values share one kind, so a time and a long with equal numbers become
// the same label.
Label LabelOf(const HostValue& value)
{
    Label label;
    const auto put = [&label](const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        label.bytes.assign(p, p + size);
    };
    switch (value.kind) {
    case kHostValueReal: label.kind = kValueReal; put(&value.real, sizeof value.real); break;
    case kHostValueDate: {
        label.kind = kValueDate;
        // The date comes in two parts, value.date and dateWord. It starts zeroed because labels
        // are compared byte by byte, and a leftover field would split equal dates into separate
        // categories.
        ChartDate date = {};
        std::memcpy(&date, &value.date, sizeof value.date);
        date.year = value.dateWord;
        put(&date, sizeof date);
        break;
    }
    case kHostValueBoolean: label.kind = kValueBoolean; put(&value.boolean, 1); break;
    case kHostValueInteger: label.kind = kValueInteger; put(&value.integer, sizeof value.integer); break;
    case kHostValueLong:
    case kHostValueTime: label.kind = kValueLong; put(&value.longValue, sizeof value.longValue); break;
    case kHostValueText: {
        // The record's own text: its characters are copied, never its block.
        unsigned char string[256] = {};
        // The smallest of the stated length, the block's real size and 255 is taken, so the copy
        // stays inside both buffers. A text of 300 characters in a 300-byte block is cut to 255.
        if (value.handle != nullptr)
            string[0] = uint8_t(std::min<int32_t>({ value.textLength, TbGetHandleSize(value.handle), kLongestLabel }));
        if (string[0] > 0)
            std::memcpy(string + 1, *value.handle, string[0]);
        // The length byte is part of the label: "AB" is kept as three bytes, and an empty text as
        // a single zero byte.
        put(string, size_t(string[0]) + 1);
        break;
    }
    // Remaining kinds are read as length-prefixed strings and keep the label's initial kind,
    // kValueString.
    default: put(value.string, size_t(value.string[0]) + 1); break;
    }
    return label;
}

// Infinite and not-a-number reals count as zero, because one of them would spoil the whole sum of
// its category. Dates become day numbers, and kinds without a numeric meaning here also give zero.
double NumberOf(const HostValue& value)
{
    switch (value.kind) {
    case kHostValueReal: return std::isfinite(value.real) ? value.real : 0.0;
    case kHostValueInteger: return value.integer;
    case kHostValueLong:
    case kHostValueTime: return value.longValue;
    case kHostValueDate: {
        ChartDate date = {};
        std::memcpy(&date, &value.date, sizeof value.date);
        date.year = value.dateWord;
        return DateToDayNumber(date);
    }
    default: return 0.0;
    }
}

// A value list of labels (all of the first one's kind; others become empty).
OSErr LabelList(const std::vector<Label>& labels, Handle* out)
{
    // One list holds one kind, so the first label decides it. An empty list is made as a string
    // list.
    const int16_t kind = labels.empty() ? kValueString : labels.front().kind;
    OSErr err = NewValueArray(kLongestLabel, kind, int32_t(labels.size()), out);
    if (err != 0)
        return err;
    const int16_t size = ValueElementSize(kind, kLongestLabel);
    // One byte is the minimum, so the buffer has storage even if the element size comes back as
    // zero.
    std::vector<uint8_t> element(size_t(std::max<int16_t>(size, 1)));
    for (size_t i = 0; i < labels.size(); ++i) {
        // Cleared for each label, since a short one does not overwrite all of a longer one before
        // it: "Rome" after "Paris" would leave the final "s" behind its own text.
        std::fill(element.begin(), element.end(), uint8_t(0));
        // A label of another kind is skipped here and its cell gets the zeroed element. The copy
        // is limited to the smaller of both sizes, so neither buffer is overrun.
        if (labels[i].kind == kind)
            std::memcpy(element.data(), labels[i].bytes.data(), std::min(element.size(), labels[i].bytes.size()));
        // Cells of a value list are numbered from 1, the vector from 0.
        SetValueCell(*out, int32_t(i + 1), element.data());
    }
    return 0;
}

// The loop condition includes err, so no cell is written when the list could not be made.
OSErr NumberList(const std::vector<double>& values, Handle* out)
{
    OSErr err = NewValueArray(0, kValueReal, int32_t(values.size()), out);
    for (size_t i = 0; err == 0 && i < values.size(); ++i)
        SetValueCell(*out, int32_t(i + 1), &values[i]);
    return err;
}

// Once a record has been taken in, each entry of series is as long as categories, and series[s]
// belongs to seriesNames[s]. Both readers keep these lengths in step, and MakeLists relies on the
// pairing.
struct FieldData {
    std::vector<Label> categories;
    std::vector<Label> seriesNames;
    std::vector<std::vector<double>> series;   // per series, per category
};

// Index of the label, appended when new (or always, without merging).
size_t PlaceOf(std::vector<Label>& labels, const Label& label, bool merge)
{
    // With labels A and B present, another A gives index 0 when merging. Without merging it is
    // appended and gives index 2. The search is linear, so merging many distinct labels grows
    // slowly.
    if (merge) {
        const auto found = std::find(labels.begin(), labels.end(), label);
        if (found != labels.end())
            return size_t(found - labels.begin());
    }
    labels.push_back(label);
    return labels.size() - 1;
}

// The category field and the value fields of every selected record.
int16_t ReadFieldRecords(int16_t table, int16_t categoryField, const std::vector<int16_t>& valueFields, bool merge,
    FieldData* data)
{
    int32_t count = 0;
    int16_t err = HostRecordsInSelection(table, &count);
    if (err != 0)
        return err;
    // An empty selection is an error of its own, so no chart is made from zero records.
    if (count <= 0)
        return kChartErrNoRecords;
    data->series.assign(valueFields.size(), {});
    for (int32_t n = 1; n <= count; ++n) {
        // The host keeps the position in the selection and the field calls read from the record it
        // stands on, so this move has to precede them.
        err = n == 1 ? HostFirstRecord(table) : HostNextRecord(table);
        HostValue value;
        if (err == 0)
            err = HostGetFieldValue(table, categoryField, &value);
        if (err != 0)
            return err;
        // Taken before PlaceOf, as a changed size is the only sign that the record opened a new
        // category.
        const size_t before = data->categories.size();
        const size_t at = PlaceOf(data->categories, LabelOf(value), merge);
        // Tested after the append, so exactly 32767 categories are accepted and the next one ends
        // the reading. The caller drops what was collected.
        if (data->categories.size() > size_t(kMostCategories))
            return kChartErrTooManyCategories;
        for (size_t s = 0; s < valueFields.size(); ++s) {
            err = HostGetFieldValue(table, valueFields[s], &value);
            if (err != 0)
                return err;
            // Only a new category lengthens the series, which keeps the index valid below. Records
            // (A, 5), (B, 2), (A, 3) give A = 8 and B = 2 with merging, and three categories of 5,
            // 2 and 3 without.
            if (data->categories.size() != before)
                data->series[s].push_back(0.0);
            data->series[s][at] += NumberOf(value);
        }
    }
    return 0;
}

// The cross table: one series per series value, values of records on the
// same category and series added.
int16_t ReadCrossRecords(int16_t table, const ChartSource& source, FieldData* data)
{
    int32_t count = 0;
    int16_t err = HostRecordsInSelection(table, &count);
    if (err != 0)
        return err;
    if (count <= 0)
        return kChartErrNoRecords;
    for (int32_t n = 1; n <= count; ++n) {
        err = n == 1 ? HostFirstRecord(table) : HostNextRecord(table);
        HostValue category;
        HostValue series;
        HostValue value;
        if (err == 0)
            err = HostGetFieldValue(table, source.categoryField, &category);
        if (err == 0)
            err = HostGetFieldValue(table, source.seriesField, &series);
        if (err == 0)
            err = HostGetFieldValue(table, source.valueField, &value);
        if (err != 0)
            return err;
        // Categories and series are merged here whatever the chart's combine flags say, because a
        // cell of the cross table is defined by its pair of labels.
        const size_t c = PlaceOf(data->categories, LabelOf(category), true);
        const size_t s = PlaceOf(data->seriesNames, LabelOf(series), true);
        // Both limits are tested before the table is resized, so an oversized table is never
        // allocated.
        if (data->categories.size() > size_t(kMostCategories))
            return kChartErrTooManyCategories;
        if (data->seriesNames.size() > size_t(kMostCategories))
            return kChartErrTooManySeries;
        // A new series or category may appear with any record, so the table is squared up each
        // time and new cells start at zero. Records (A, X, 5), (B, Y, 2), (A, X, 1) end as X = 6,
        // 0 and Y = 0, 2.
        data->series.resize(data->seriesNames.size());
        for (auto& values : data->series)
            values.resize(data->categories.size(), 0.0);
        data->series[s][c] += NumberOf(value);
    }
    return 0;
}

// The module's lists of the data: categories, series names and the series
// table (each entry with its field, when the series are fields).
int16_t MakeLists(const FieldData& data, const std::vector<int16_t>& sources, Handle* categories, Handle* names,
    Handle* series)
{
    OSErr err = LabelList(data.categories, categories);
    if (err == 0)
        err = LabelList(data.seriesNames, names);
    if (err == 0)
        err = NewSeriesTable(int16_t(data.series.size()), series);
    for (size_t s = 0; err == 0 && s < data.series.size(); ++s) {
        // The list is made directly in the series table's entry, so it belongs to the table from
        // the start.
        err = NumberList(data.series[s], &SeriesAt(*series, int16_t(s + 1))->values);
        // The cross table passes no sources, because its series come from the values of one field.
        // Its entries therefore get no field of their own.
        if (err == 0 && s < sources.size())
            SetSeriesSource(*series, int16_t(s + 1), sources[s]);
    }
    // Either all three lists are handed out or none, so a caller that sees an error has nothing to
    // release. Callers start the handles as null, since the clean-up can reach a list that was
    // never made.
    if (err != 0) {
        DisposeSeriesTable(series);
        DisposeValueArray(categories);
        DisposeValueArray(names);
    }
    return err;
}

// The names of value fields as the series' names.
int16_t FieldNames(int16_t table, const std::vector<int16_t>& fields, std::vector<Label>* names)
{
    for (int16_t field : fields) {
        int16_t type = 0;
        int32_t attribute = 0;
        unsigned char name[256] = {};
        const int16_t err = HostFieldInfo(table, field, &type, &attribute, name, false);
        if (err != 0)
            return err;
        Label label;
        // The name carries its length in the first byte, and that byte is copied too, in the same
        // form as LabelOf gives strings.
        label.bytes.assign(name, name + name[0] + 1);
        names->push_back(label);
    }
    return 0;
}

int16_t FirstChecks(ChartArea* area, void** args, int16_t* type, int16_t* placement)
{
    const int16_t stack = HostStackCheck(kStackNeeded);
    // A host that does not serve the stack check is let through; any other nonzero answer stops
    // the command.
    if (stack != 0 && stack != kHostNotServed)
        return kChartErrLowStack;
    if (area == nullptr)
        return kChartErrNoArea;
    *type = ArgShort(args, 1);
    // The range is tested before the cast to uint8_t, because 257 would otherwise arrive as type
    // 1.
    if (*type < 0 || *type > 255 || !IsAcceptedChartType(uint8_t(*type)) || *type == kChartXYShared)
        return kChartErrBadChartType;
    *placement = ArgShort(args, 2);
    // The comparison needs kPlacementLaidOut to stay the lowest and kPlacementStoredFrame the
    // highest placement value.
    if (*placement < kPlacementLaidOut || *placement > kPlacementStoredFrame)
        return kChartErrBadPlacement;
    return 0;
}

// The value fields of an array argument (real, integer or long integer).
int16_t ValueFieldsOf(void** args, int index, std::vector<int16_t>* fields)
{
    const auto* array = args != nullptr ? static_cast<const ValueCell*>(args[index]) : nullptr;
    // A null argument list or a null cell is treated as undefined and so ends in the array type
    // error.
    const uint8_t type = array != nullptr ? CellType(array) : kCellUndefined;
    if (type != kCellRealArray && type != kCellIntegerArray && type != kCellLongintArray)
        return kChartErrArrayType;
    // The number of the last element serves as the count. Elements are read from 1, and element 0
    // is left out.
    const int32_t count = CellLong(array, kCellArrayLastOffset);
    if (count >= 32768)
        return kChartErrTooManySeries;
    if (count <= 0)
        return kChartErrValueCount;
    for (int32_t i = 1; i <= count; ++i) {
        const double value = NumberArrayElement(array, i);
        // Real elements are rounded to a whole field number, with halves going to the even
        // neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
        const double field = CellType(array) == kCellRealArray ? std::nearbyint(value) : value;
        // Clamping keeps the conversion to int16_t in range: 40000 becomes 32767 instead of
        // wrapping to another field's number. The range check against the field count comes later.
        fields->push_back(int16_t(std::clamp(field, -32768.0, 32767.0)));
    }
    return 0;
}

} // namespace

int16_t InsertChart(ChartArea& area, uint8_t type, int16_t placement, bool combineCategories, bool combineSeries,
    const ChartSource& source, Handle categories, Handle names, Handle series, int32_t* result)
{
    // The lists already belong to this function, so a refusal has to release them before it
    // returns.
    if (!IsTwoDimensionalType(type)) {
        // No three-dimensional chart is drawn yet.
        DisposeSeriesTable(&series);
        DisposeValueArray(&categories);
        DisposeValueArray(&names);
        return kChartErrBadChartType;
    }
    Handle chart = nullptr;
    int16_t err = NewChartFromData(area, type, placement, combineCategories, combineSeries, source, categories, names,
        series, &chart);
    Handle object = nullptr;
    if (err == 0)
        err = MakeChartObject(area, chart, &object);
    if (err == 0)
        err = InsertNewChart(area, object, placement);
    // The id is read from the last entry of the area's object list, so this has to follow the
    // successful insertion directly. On failure the caller's result keeps its earlier value.
    if (err == 0 && result != nullptr)
        *result = ObjectOf(HandleListAt(area.objects, HandleListCount(area.objects)))->id;
    return err;
}

int16_t ChartFromTableFields(ChartArea& area, uint8_t type, int16_t placement, bool combine, int16_t table,
    int16_t categoryField, const std::vector<int16_t>& valueFields, int32_t* result)
{
    // Set before the first check, so each failing path leaves "no object" in the result.
    if (result != nullptr)
        *result = kChartNoObject;
    int16_t err = CheckTableNumber(table);
    int16_t fieldCount = 0;
    if (err == 0)
        err = HostFieldCount(table, &fieldCount);
    if (err == 0)
        err = CheckFieldForChart(true, table, categoryField, fieldCount);
    if (err == 0 && valueFields.empty())
        err = kChartErrValueCount;
    for (size_t i = 0; err == 0 && i < valueFields.size(); ++i)
        err = CheckFieldForChart(false, table, valueFields[i], fieldCount);
    FieldData data;
    // The names are fetched in the order of valueFields, the same order in which ReadFieldRecords
    // numbers the series.
    if (err == 0)
        err = FieldNames(table, valueFields, &data.seriesNames);
    if (err == 0)
        err = ReadFieldRecords(table, categoryField, valueFields, combine, &data);
    Handle categories = nullptr;
    Handle names = nullptr;
    Handle series = nullptr;
    if (err == 0)
        err = MakeLists(data, valueFields, &categories, &names, &series);
    if (err != 0)
        return err;
    // The source keeps only the table and the category field. The value fields are kept in the
    // series entries by MakeLists, where a refresh finds them again.
    ChartSource source;
    source.table = table;
    source.categoryField = categoryField;
    return InsertChart(area, type, placement, combine, false, source, categories, names, series, result);
}

// Arguments: 1 type, 2 placement, 3 combine categories, 4 table, 5 category field, 6 array of
// value fields.
int16_t CmdChartFromFields(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    int16_t type = 0;
    int16_t placement = 0;
    int16_t err = FirstChecks(area, args, &type, &placement);
    // The table and the category field are refused before the value fields.
    const int16_t table = ArgShort(args, 4);
    if (err == 0)
        err = CheckTableNumber(table);
    int16_t fieldCount = 0;
    if (err == 0)
        err = HostFieldCount(table, &fieldCount);
    if (err == 0)
        err = CheckFieldForChart(true, table, ArgShort(args, 5), fieldCount);
    std::vector<int16_t> valueFields;
    if (err == 0)
        err = ValueFieldsOf(args, 6, &valueFields);
    if (err != 0)
        return err;
    // ChartFromTableFields repeats the table and category checks, as it can also be called without
    // this command. The checks of the single value fields are made only there.
    return ChartFromTableFields(
        *area, uint8_t(type), placement, ArgShort(args, 3) > 0, ArgShort(args, 4), ArgShort(args, 5), valueFields, result);
}

// Arguments: 1 type, 2 placement, 3 combine categories, 4 combine series, 5 table, 6 category
// field, 7 series field, 8 value field. The category and series fields must both be usable as
// labels, the value field as a number.
int16_t CmdChartFromCrossTab(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    int16_t type = 0;
    int16_t placement = 0;
    int16_t err = FirstChecks(area, args, &type, &placement);
    const bool combineCategories = ArgShort(args, 3) > 0;
    const bool combineSeries = ArgShort(args, 4) > 0;
    ChartSource source;
    source.table = ArgShort(args, 5);
    source.categoryField = ArgShort(args, 6);
    source.seriesField = ArgShort(args, 7);
    source.valueField = ArgShort(args, 8);
    if (err == 0)
        err = CheckTableNumber(source.table);
    int16_t fieldCount = 0;
    if (err == 0)
        err = HostFieldCount(source.table, &fieldCount);
    if (err == 0)
        err = CheckFieldForChart(true, source.table, source.categoryField, fieldCount);
    if (err == 0)
        err = CheckFieldForChart(true, source.table, source.seriesField, fieldCount);
    if (err == 0)
        err = CheckFieldForChart(false, source.table, source.valueField, fieldCount);
    FieldData data;
    if (err == 0)
        err = ReadCrossRecords(source.table, source, &data);
    Handle categories = nullptr;
    Handle names = nullptr;
    Handle series = nullptr;
    if (err == 0)
        err = MakeLists(data, {}, &categories, &names, &series);
    if (err != 0)
        return err;
    return InsertChart(*area, uint8_t(type), placement, combineCategories, combineSeries, source, categories, names,
        series, result);
}

// The data read again from the chart's table: by its series' fields, or as
// the cross table it was made as. A chart made from arrays has no table.
int16_t CmdRefreshChartData(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = FindChartOfId(*area, ArgLong(args, 1), &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    // Copied out of the record, so the readers below work on values that do not depend on it.
    const ChartSource source = { record.sourceTable, record.sourceCategoryField, record.sourceSeriesField,
        record.sourceValueField };
    if (source.table < 1)
        return kChartErrBadTable;
    FieldData data;
    std::vector<int16_t> fields;
    // A series field above zero marks a cross table; otherwise each series names its own value
    // field.
    if (source.seriesField > 0) {
        err = ReadCrossRecords(source.table, source, &data);
    } else {
        for (int16_t s = 1; s <= SeriesCount(record.series); ++s)
            fields.push_back(SeriesAt(record.series, s)->source);
        err = FieldNames(source.table, fields, &data.seriesNames);
        if (err == 0)
            err = ReadFieldRecords(source.table, source.categoryField, fields, record.combineCategories != 0, &data);
    }
    Handle categories = nullptr;
    Handle names = nullptr;
    Handle series = nullptr;
    // The new lists are finished before the old ones are touched, so a failed read leaves the
    // chart with its former data.
    if (err == 0)
        err = MakeLists(data, fields, &categories, &names, &series);
    if (err != 0)
        return err;
    ChartRecord& again = RecordOf(chart);
    // Compared before the old table is released, while both counts can still be read.
    const bool reshaped = SeriesCount(series) != SeriesCount(again.series);
    DisposeSeriesTable(&again.series);
    DisposeValueArray(&again.categories);
    DisposeValueArray(&again.seriesNames);
    again.series = series;
    again.categories = categories;
    again.seriesNames = names;
    // Needs the new names in place, so it follows the exchange of the lists.
    err = UpdateLegendEntryTexts(again);
    if (err == 0 && reshaped) {
        // Another number of series: the type makes its tables of series
        // attributes again.
        (void)SendChartMessage(area, kChartMsgRelease, 0, nullptr, chart);   // releasing cannot fail
        err = InitChartType(area, chart);
    }
    // The chart is recomputed and its object takes the chart's new size.
    area->documentDirty = 1;
    // The marks and the redraw also happen when a step after the exchange failed, because the
    // chart holds its new data by then.
    area->saveToFieldPending = 1;
    ChartDataChanged(*area, object);
    DrawAreaPage(*area);
    return err;
}

namespace {

constexpr int16_t kFieldPicture = 3;
constexpr int16_t kFieldBlob = 30;
constexpr int16_t kChartErrNotPictureField = 54;
constexpr int16_t kFieldPictureOnly = 1;
constexpr int16_t kFieldDataOnly = 2;
// A stored value this long or longer ends with a trailer to keep.
constexpr int32_t kLongestWithoutTrailer = 16;

// The checks of the field commands: 6, 7 or 54.
int16_t CheckPictureField(int16_t table, int16_t field)
{
    if (table < 1)
        return kChartErrBadTable;
    if (field < 1)
        return kChartErrBadField;
    int16_t type = -1;
    // A failing host call and a field of the wrong type give the same error, so the caller cannot
    // tell them apart.
    if (HostFieldType(table, field, &type) != 0 || (type != kFieldPicture && type != kFieldBlob))
        return kChartErrNotPictureField;
    return 0;
}

} // namespace

int16_t CmdLoadFromField(ChartArea* area, int32_t*, void** args)
{
    const int16_t table = ArgShort(args, 1);
    const int16_t field = ArgShort(args, 2);
    int16_t err = CheckPictureField(table, field);
    if (err != 0)
        return err;
    Handle value = nullptr;
    err = HostGetPictureField(table, field, &value);
    // Without a value nothing is loaded, the area stays as it was and the host's code is returned.
    // With one, the result of the load replaces that code.
    if (value != nullptr) {
        err = LoadDocumentFromHandle(*area, /*reload=*/true, value);
        ChartDisposeHandle(value);
        area->documentDirty = 1;
        area->saveToFieldPending = 1;
        DrawAreaPage(*area);
    }
    return err;
}

int16_t SaveToFieldWorker(ChartArea& area, int32_t scope, int16_t table, int16_t field, int16_t mode)
{
    int16_t err = CheckPictureField(table, field);
    if (err != 0)
        return err;
    // The trailer of the value the field holds goes on with the new one.
    uint8_t trailer[kStoredPictureTrailer] = {};
    Handle current = nullptr;
    // Only a value of more than 16 bytes gives its trailer. For a shorter, empty or unreadable one
    // the new value ends in zeros.
    if (HostGetPictureField(table, field, &current) == 0 && current != nullptr
        && TbGetHandleSize(current) > kLongestWithoutTrailer)
        std::memcpy(trailer, *current + TbGetHandleSize(current) - kStoredPictureTrailer, sizeof trailer);
    ChartDisposeHandle(current);
    if (scope == -3)
        return kChartErrBadReference;
    // Scope -2 takes the same objects as -1 and additionally asks for the settings in the data
    // block.
    const bool settings = scope == -2;
    Handle list = nullptr;
    bool made = false;
    // made tells whether the list was created for this call. Only then is it released below;
    // otherwise it belongs to the area.
    err = ObjectsOfScope(area, settings ? -1 : scope, &list, &made);
    if (err != 0)
        return err;
    Handle picture = nullptr;
    err = mode == kFieldDataOnly ? NewEmptyPicture(&picture) : PictureOfObjects(area, list, &picture, /*trimToInk=*/true);
    // In the picture-only mode the call is still made, but with a null list in place of the
    // objects.
    if (err == 0)
        err = AppendChartDataBlock(area, settings, mode == kFieldPictureOnly ? nullptr : list, picture);
    if (made)
        ChartDisposeHandle(list);   // the entries are the page's
    if (err == 0) {
        // The old size is the offset of the trailer: after a picture of 1000 bytes it starts at
        // byte 1000. The error is asked for right after the resize, before another memory call can
        // replace it.
        const int32_t size = TbGetHandleSize(picture);
        ChartSetHandleSize(picture, size + kStoredPictureTrailer);
        err = TbMemError();
        if (err == 0)
            std::memcpy(*picture + size, trailer, sizeof trailer);
    }
    if (err == 0) {
        (void)HostNotifyAreas();   // the areas learn of the change as they can
        err = HostSetPictureField(table, field, picture);
        // Cleared because the field has taken the handle over, and the disposal below must not
        // release it. After a failure the handle is still ours and is released there.
        if (err == 0)
            picture = nullptr;   // the field's now
    }
    ChartDisposeHandle(picture);
    return err;
}

int16_t CmdSaveToField(ChartArea* area, int32_t*, void** args)
{
    return SaveToFieldWorker(*area, ArgLong(args, 1), ArgShort(args, 2), ArgShort(args, 3), ArgShort(args, 4));
}

} // namespace plotwell
