/*
 * Reads and changes the axis settings of a chart picked by id: labels, grid lines, ticks and
 * crossing, linear and date scales, and viewing angles. Each command looks the chart up first,
 * checks that its kind supports the setting, and then works straight on the chart's record.
 * Reading commands fill their outputs with no-answer values before the lookup, so an early error
 * still leaves defined results; changing commands end with RefreshChangedChart on success.
 * ScaleFields lets one set of scale routines serve both the value scale in ChartRecord and the X
 * scale of an XY chart.
 */
#include "chart/commands/ChartAxisCommands.h"

#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/XYChart.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plotwell {

namespace {

constexpr int16_t kFormatNames = 14511;
constexpr int16_t kFormatNameCount = 29;
// Items 19 to 24 of the name list are date formats and 25 to 29 time formats. SetFormatFromText
// derives its codes from these bounds, so they must change together with the order of the list.
constexpr int16_t kFirstDateFormat = 19;
constexpr int16_t kFirstTimeFormat = 25;
// Horizontal axes: near side 3, far side 1; vertical ones: near 2, far 4.
constexpr int16_t kNearAcross = 3;
constexpr int16_t kFarAcross = 1;
constexpr int16_t kNearUpright = 2;
constexpr int16_t kFarUpright = 4;

// The chart of the id with its object, or the lookup's error.
int16_t ChartArgument(ChartArea* area, void** args, Handle* object, Handle* chart)
{
    return FindChartOfId(*area, ArgLong(args, 1), object, chart);
}

// The scale's flags: -1 leaves one as it is.
void StoreFlag(uint8_t& flag, int16_t value)
{
    if (value != -1)
        flag = value != 0 ? 1 : 0;
}

// Pointers to the fields of one scale, wherever they are stored. It owns nothing and is good only
// while the record behind it stays in place, so it is built just before use and not kept.
struct ScaleFields {
    uint8_t* autoMinimum;
    uint8_t* autoMaximum;
    uint8_t* autoMajor;
    uint8_t* autoMinor;
    double* minimum;
    double* maximum;
    double* majorStep;
    double* minorStep;
    int16_t* majorUnit;
    int16_t* minorUnit;
};

ScaleFields ValueScaleOf(ChartRecord& chart)
{
    // The initializers go by position and must follow the order of the members in ScaleFields;
    // swapping two of the same pointer type would still compile but mix up the settings.
    return { &chart.autoMinimum, &chart.autoMaximum, &chart.autoMajor, &chart.autoMinor, &chart.axisMinimum,
        &chart.axisMaximum, &chart.majorStep, &chart.minorStep, &chart.majorUnit, &chart.minorUnit };
}

// A null scale writes the no-answer value to arguments 2 to 9, which is how the reading commands
// preset their outputs before they look for the chart.
void PutScaleAnswers(void** args, const ScaleFields* scale)
{
    PutShort(args, 2, scale != nullptr ? int16_t(*scale->autoMinimum) : kNoAnswer16);
    PutShort(args, 3, scale != nullptr ? int16_t(*scale->autoMaximum) : kNoAnswer16);
    PutShort(args, 4, scale != nullptr ? int16_t(*scale->autoMajor) : kNoAnswer16);
    PutShort(args, 5, scale != nullptr ? int16_t(*scale->autoMinor) : kNoAnswer16);
    PutReal(args, 6, scale != nullptr ? *scale->minimum : kNoAnswerReal);
    PutReal(args, 7, scale != nullptr ? *scale->maximum : kNoAnswerReal);
    PutReal(args, 8, scale != nullptr ? *scale->majorStep : kNoAnswerReal);
    PutReal(args, 9, scale != nullptr ? *scale->minorStep : kNoAnswerReal);
}

int16_t SetLinearScale(void** args, const ScaleFields& scale)
{
    // Both steps must be above zero, even where the step is automatic. The check comes before the
    // first store, so a rejected call leaves the scale unchanged; written as a negated comparison,
    // it also rejects NaN.
    const double majorStep = ArgReal(args, 8);
    const double minorStep = ArgReal(args, 9);
    if (!(majorStep > 0) || !(minorStep > 0))
        return kChartErrBadStep;
    StoreFlag(*scale.autoMinimum, ArgShort(args, 2));
    StoreFlag(*scale.autoMaximum, ArgShort(args, 3));
    StoreFlag(*scale.autoMajor, ArgShort(args, 4));
    StoreFlag(*scale.autoMinor, ArgShort(args, 5));
    // A bound or step is stored only if it is finite, is not the no-answer value and its automatic
    // flag is now 0. The flags above are stored first for that reason: flag 0 with minimum 10 sets
    // 10, while flag -1 on an automatic minimum ignores the 10.
    const auto given = [](double value) { return std::isfinite(value) && value != kNoAnswerReal; };
    if (*scale.autoMinimum == 0 && given(ArgReal(args, 6)))
        *scale.minimum = ArgReal(args, 6);
    if (*scale.autoMaximum == 0 && given(ArgReal(args, 7)))
        *scale.maximum = ArgReal(args, 7);
    if (*scale.autoMajor == 0 && given(majorStep))
        *scale.majorStep = majorStep;
    if (*scale.autoMinor == 0 && given(minorStep))
        *scale.minorStep = minorStep;
    return 0;
}

ChartDate DateArgument(void** args, int index)
{
    ChartDate date = { 0, 0, 0 };
    // The date is copied bytewise, so the caller's storage need not be aligned for ChartDate; a
    // missing argument yields the all-zero date.
    if (args != nullptr && args[index] != nullptr)
        std::memcpy(&date, args[index], sizeof date);
    return date;
}

void PutDate(void** args, int index, const ChartDate& date)
{
    if (args != nullptr && args[index] != nullptr)
        std::memcpy(args[index], &date, sizeof date);
}

// Language units 1 day, 2 week, 3 month, 4 year; the chart's 2 to 5.
int16_t LanguageUnit(int16_t unit)
{
    // A stored unit of 4 answers 3, month; a unit outside the range gives no answer. StoreUnit
    // does the reverse.
    return unit >= kUnitDay && unit <= kUnitYear ? int16_t(unit - 1) : kNoAnswer16;
}

void PutDateScaleAnswers(void** args, const ScaleFields* scale)
{
    PutShort(args, 2, scale != nullptr ? int16_t(*scale->autoMinimum) : kNoAnswer16);
    PutShort(args, 3, scale != nullptr ? int16_t(*scale->autoMaximum) : kNoAnswer16);
    PutShort(args, 4, scale != nullptr ? int16_t(*scale->autoMajor) : kNoAnswer16);
    PutShort(args, 5, scale != nullptr ? int16_t(*scale->autoMinor) : kNoAnswer16);
    const ChartDate none = { kNoAnswer16, kNoAnswer16, kNoAnswer16 };
    // Bounds are kept as real day numbers; the fraction is dropped before the conversion to a
    // calendar date.
    PutDate(args, 6, scale != nullptr ? DayNumberToDate(int32_t(std::trunc(*scale->minimum))) : none);
    PutDate(args, 7, scale != nullptr ? DayNumberToDate(int32_t(std::trunc(*scale->maximum))) : none);
    PutShort(args, 8, scale != nullptr ? LanguageUnit(*scale->majorUnit) : kNoAnswer16);
    // Converting a real number beyond the 32-bit range to int32_t is undefined, so the step is
    // clamped first: 3e9 answers 2000000000.
    PutLong(args, 9, scale != nullptr ? int32_t(std::trunc(std::clamp(*scale->majorStep, -2e9, 2e9))) : kNoAnswer32);
    PutShort(args, 10, scale != nullptr ? LanguageUnit(*scale->minorUnit) : kNoAnswer16);
    PutLong(args, 11, scale != nullptr ? int32_t(std::trunc(std::clamp(*scale->minorStep, -2e9, 2e9))) : kNoAnswer32);
}

void StoreUnit(int16_t& unit, int16_t language)
{
    // Language unit 1 is stored as 2 and 4 as 5; another value, the no-answer one included, leaves
    // the unit as it is.
    if (language >= 1 && language <= 4)
        unit = int16_t(language + 1);
}

void SetDateScale(void** args, const ScaleFields& scale)
{
    StoreFlag(*scale.autoMinimum, ArgShort(args, 2));
    StoreFlag(*scale.autoMaximum, ArgShort(args, 3));
    StoreFlag(*scale.autoMajor, ArgShort(args, 4));
    StoreFlag(*scale.autoMinor, ArgShort(args, 5));
    const int32_t minimum = DateToDayNumber(DateArgument(args, 6));
    const int32_t maximum = DateToDayNumber(DateArgument(args, 7));
    // Day number 1 is taken as no date given and leaves the stored bound, as does an automatic
    // flag that is still on after the stores above.
    if (*scale.autoMinimum == 0 && minimum != 1)
        *scale.minimum = minimum;
    if (*scale.autoMaximum == 0 && maximum != 1)
        *scale.maximum = maximum;
    if (*scale.autoMajor != 0)
        return;
    StoreUnit(*scale.majorUnit, ArgShort(args, 8));
    StoreUnit(*scale.minorUnit, ArgShort(args, 10));
    if (ArgLong(args, 9) != kNoAnswer32)
        *scale.majorStep = ArgLong(args, 9);
    if (ArgLong(args, 11) != kNoAnswer32)
        *scale.minorStep = ArgLong(args, 11);
}

void CopyHandleText(Handle text, unsigned char* out)
{
    out[0] = 0;
    if (text == nullptr)
        return;
    // The length has to fit the one-byte count of a Pascal string, so longer text is cut at 255
    // bytes. The buffer must hold 256 bytes, count included.
    const int32_t length = std::min<int32_t>(TbGetHandleSize(text), 255);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, *text, size_t(length));
}

} // namespace

// Turns the language's axis number into the index used for the record's axis arrays. The index is
// -1 whenever the error is returned, so callers must check the result before they index with it.
int16_t MapAxisNumber(const ChartRecord& chart, int16_t axis, int16_t* index)
{
    *index = -1;
    // A flat chart has axes 0 and 2, mapped to entries 0 and 1, and axis 1 is an error there.
    // Other charts take all three: 0 to 0, 1 to 2 and 2 to 1.
    if (chart.twoDimensional != 0) {
        if (axis == 0)
            *index = 0;
        else if (axis == 2)
            *index = 1;
    } else if (axis >= 0 && axis <= 2) {
        *index = axis == 0 ? int16_t(0) : axis == 1 ? int16_t(2) : int16_t(1);
    }
    return *index >= 0 ? int16_t(0) : kChartErrBadAxis;
}

bool AxisIsHorizontal(ChartArea& area, Handle chart, int16_t index)
{
    int32_t across = 0;
    (void)SendChartMessage(&area, kChartMsgIsHorizontal, 0, &across, chart);   // a type without it is upright
    // Entry 0 runs horizontally unless the chart type answers that it is horizontal, and the other
    // axis is the opposite. With across 0, entry 0 gives true and entry 1 false; with across 1 the
    // two change places.
    return (index == 0) == (across == 0);
}

// Turns the stored side code into the language's position: 0 is none, 1 the near side and 2 the
// far side. Code 1 answers 3 on a horizontal axis and 2 on an upright one; an unknown code gives
// no answer.
int16_t PositionOfCode(uint8_t code, bool horizontal)
{
    switch (code) {
    case 0: return 0;
    case 1: return horizontal ? kNearAcross : kNearUpright;
    case 2: return horizontal ? kFarAcross : kFarUpright;
    default: return kNoAnswer16;
    }
}

// The reverse of PositionOfCode. A position that does not belong to the axis's direction keeps the
// stored code: 2 on a horizontal axis changes nothing, while 3 there gives code 1.
uint8_t CodeOfPosition(int16_t position, bool horizontal, uint8_t stored)
{
    if (position == 0)
        return 0;
    if (position == (horizontal ? kNearAcross : kNearUpright))
        return 1;
    if (position == (horizontal ? kFarAcross : kFarUpright))
        return 2;
    return stored;
}

// Finds the text among the named formats and returns its item number from 1, or 0 when no name
// matches or the text is null. The text is a Pascal string, with its length in the first byte.
int16_t NumberFormatIndex(const unsigned char* text)
{
    if (text == nullptr)
        return 0;
    for (int16_t item = 1; item <= kFormatNameCount; ++item) {
        unsigned char name[256] = {};
        TbGetIndString(name, kFormatNames, item);
        // Comparing the lengths first keeps memcmp within both strings. The match is exact byte
        // for byte, so a difference in case counts as another format, and empty list entries are
        // passed over.
        if (name[0] != 0 && name[0] == text[0] && std::memcmp(name + 1, text + 1, text[0]) == 0)
            return item;
    }
    return 0;
}

OSErr SetFormatFromText(ValueFormatRef& format, const unsigned char* text)
{
    // Both codes are cleared first, so at most one is set afterwards and a plain number or custom
    // format leaves both at 0.
    format.dateFormat = 0;
    format.timeFormat = 0;
    const unsigned char empty[1] = { 0 };
    if (text == nullptr)
        text = empty;
    const int16_t item = text[0] != 0 ? NumberFormatIndex(text) : int16_t(0);
    // Item 19 becomes date code 1 and item 24 date code 6; item 25 becomes time code 1 and item 29
    // time code 5.
    if (item >= kFirstDateFormat && item < kFirstTimeFormat)
        format.dateFormat = uint8_t(item - kFirstDateFormat + 1);
    else if (item >= kFirstTimeFormat && item <= kFormatNameCount)
        format.timeFormat = uint8_t(item - kFirstTimeFormat + 1);
    // The new handle is made before the old one is disposed of, so a failed allocation never
    // leaves format.format pointing at released memory. On success the format owns the copy, and
    // the caller's text is not kept.
    Handle copy = ChartNewHandle(text[0]);
    if (copy == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    std::memcpy(*copy, text + 1, text[0]);
    ChartDisposeHandle(format.format);
    format.format = copy;
    return 0;
}

void FormatText(const ValueFormatRef& format, unsigned char* text)
{
    CopyHandleText(format.format, text);
}

int16_t CmdGetAxisLabels(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 3, kNoAnswer16);
    PutShort(args, 4, kNoAnswer16);
    PutDefaultText(args, 5);
    PutShort(args, 6, kNoAnswer16);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    int16_t index = 0;
    if (err == 0)
        err = MapAxisNumber(RecordOf(chart), ArgShort(args, 2), &index);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    // The flat-chart check comes after the axis mapping here, so an invalid axis number is
    // reported before an unsupported chart.
    if (record.twoDimensional == 0)
        return kChartErrUnsupported;
    const AxisLabelRecord& labels = record.axisLabels[index];
    PutShort(args, 3, PositionOfCode(labels.position, AxisIsHorizontal(*area, chart, index)));
    PutShort(args, 4, labels.style);
    unsigned char text[256];
    FormatText(labels.format, text);
    PutString(args, 5, text);
    // The label frequency exists for the category axis, entry 0, alone. Automatic frequency and
    // the other axis both answer -1, the same value that asks for automatic in CmdSetAxisLabels.
    PutShort(args, 6, index == 0 && record.autoCategoryFrequency == 0 ? int16_t(record.categoryLabelFrequency)
                                                                      : int16_t(-1));
    return 0;
}

int16_t CmdSetAxisLabels(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    int16_t index = 0;
    if (err == 0)
        err = MapAxisNumber(RecordOf(chart), ArgShort(args, 2), &index);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    if (record.twoDimensional == 0)
        return kChartErrUnsupported;
    AxisLabelRecord& labels = record.axisLabels[index];
    // The stored code goes in as the fallback, so a position that does not suit this axis leaves
    // the labels where they are.
    labels.position = CodeOfPosition(ArgShort(args, 3), AxisIsHorizontal(*area, chart, index), labels.position);
    const int16_t style = ArgShort(args, 4);
    // Styles outside 0 to 5 are ignored without an error, so the no-change case and a bad value
    // look the same to the caller.
    if (style >= 0 && style <= 5)
        labels.style = uint8_t(style);
    if (const unsigned char* format = ArgString(args, 5)) {
        err = SetFormatFromText(labels.format, format);
        if (err != 0)
            return err;
    }
    // The argument's presence is tested directly, because a missing frequency must leave the
    // setting alone, unlike -1, which turns automatic on.
    if (index == 0 && args != nullptr && args[6] != nullptr) {
        const int16_t frequency = ArgShort(args, 6);
        record.autoCategoryFrequency = frequency == -1 ? 1 : 0;
        // The field is a single byte, and the lower limit keeps the frequency from becoming 0: 0
        // is stored as 1 and 300 as 255.
        if (frequency != -1)
            record.categoryLabelFrequency = uint8_t(std::clamp<int16_t>(frequency, 1, 255));
    }
    RefreshChangedChart(*area, object);
    return 0;
}

int16_t CmdSetGridShown(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    int16_t index = 0;
    if (err == 0)
        err = MapAxisNumber(RecordOf(chart), ArgShort(args, 2), &index);
    if (err != 0)
        return err;
    const int16_t grid = ArgShort(args, 3);
    // The grid is 0 for the minor lines and 1 for the major ones; another number is refused before
    // the record is touched.
    if (grid != 0 && grid != 1)
        return kChartErrBadGrid;
    ChartRecord& record = RecordOf(chart);
    if (record.twoDimensional == 0)
        return kChartErrUnsupported;
    const int16_t flag = ArgShort(args, 4);
    // -1 keeps the present state, yet the chart is still refreshed and the call succeeds.
    if (flag != -1) {
        GridLineSet& set = grid == 0 ? record.gridLines[index].minor : record.gridLines[index].major;
        set.shown = flag != 0 ? 1 : 0;
    }
    RefreshChangedChart(*area, object);
    return 0;
}

int16_t CmdGetAxisLine(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 3, kNoAnswer16);
    PutShort(args, 4, kNoAnswer16);
    PutReal(args, 5, kNoAnswerReal);
    PutShort(args, 6, kNoAnswer16);
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    if (record.twoDimensional == 0)
        return kChartErrUnsupported;
    int16_t index = 0;
    // The chart is known to be flat here, so the mapping accepts axes 0 and 2 alone and the index
    // is 0 or 1.
    err = MapAxisNumber(record, ArgShort(args, 2), &index);
    if (err != 0)
        return err;
    const AxisLineRecord& line = record.axisLines[index];
    PutShort(args, 3, line.minorTick);
    PutShort(args, 4, line.majorTick);
    // The crossing is kept per chart, not in the axis line: entry 0 answers a point on the value
    // scale, and the other entry a category number.
    PutReal(args, 5, index == 0 ? record.crossingValue : double(record.crossingCategory));
    PutShort(args, 6, line.reversed);
    return 0;
}

int16_t CmdSetAxisLine(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    if (record.twoDimensional == 0)
        return kChartErrUnsupported;
    int16_t index = 0;
    err = MapAxisNumber(record, ArgShort(args, 2), &index);
    if (err != 0)
        return err;
    AxisLineRecord& line = record.axisLines[index];
    const int16_t code = ArgShort(args, 3);
    const int16_t ticks = ArgShort(args, 4);
    // Each tick code is checked by itself, so a value outside 0 to 3 keeps that tick mark while
    // the other can still change.
    if (code >= 0 && code <= 3)
        line.minorTick = uint8_t(code);
    if (ticks >= 0 && ticks <= 3)
        line.majorTick = uint8_t(ticks);
    const double crossing = ArgReal(args, 5);
    if (crossing != kNoAnswerReal && std::isfinite(crossing)) {
        if (index == 0) {
            record.crossingValue = crossing;
            // Marks the crossing as set by hand; only entry 0 does this, as the other axis just
            // stores a category.
            line.crossingFixed = 1;
        } else {
            // Truncation and clamping come before the narrowing to 16 bits: 3.7 is stored as 3 and
            // 40000 as 32767.
            record.crossingCategory = int16_t(std::clamp(std::trunc(crossing), -32768.0, 32767.0));
        }
    }
    const int16_t position = ArgShort(args, 6);
    // A negative value keeps the setting. The value is stored as given up to 255, not reduced to 0
    // or 1, and CmdGetAxisLine returns it the same way.
    if (position >= 0)
        line.reversed = uint8_t(std::min<int16_t>(position, 255));
    RefreshChangedChart(*area, object);
    return 0;
}

int16_t CmdGetValueScale(ChartArea* area, int32_t*, void** args)
{
    PutScaleAnswers(args, nullptr);
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    // Linear and date scales share the same fields, so the kind decides how they may be read; a
    // date scale has to go through CmdGetValueDateScale.
    if (record.scaleKind != kScaleLinear)
        return kChartErrUnsupported;
    const ScaleFields scale = ValueScaleOf(record);
    PutScaleAnswers(args, &scale);
    return 0;
}

int16_t CmdSetValueScale(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    if (record.scaleKind != kScaleLinear)
        return kChartErrUnsupported;
    // SetLinearScale refuses bad steps before it stores anything, so an error needs no refresh.
    err = SetLinearScale(args, ValueScaleOf(record));
    if (err == 0)
        RefreshChangedChart(*area, object);
    return err;
}

int16_t CmdGetValueDateScale(ChartArea* area, int32_t*, void** args)
{
    PutDateScaleAnswers(args, nullptr);
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    if (record.scaleKind != kScaleDate)
        return kChartErrUnsupported;
    const ScaleFields scale = ValueScaleOf(record);
    PutDateScaleAnswers(args, &scale);
    return 0;
}

int16_t CmdSetValueDateScale(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    ChartRecord& record = RecordOf(chart);
    if (record.scaleKind != kScaleDate)
        return kChartErrUnsupported;
    // SetDateScale reports no error: values it cannot use simply leave their fields, and the
    // refresh follows in either case.
    SetDateScale(args, ValueScaleOf(record));
    RefreshChangedChart(*area, object);
    return 0;
}

// The two viewing angles belong to the three-dimensional charts, which no
// area holds yet: every chart here is flat.
int16_t CmdGetViewAngles(ChartArea* area, int32_t*, void** args)
{
    PutReal(args, 2, kNoAnswerReal);
    PutReal(args, 3, kNoAnswerReal);
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    // The type test must come before Chart3DOf, since the chart's record may be read as a
    // Chart3DRecord only for a three-dimensional type.
    if (!IsThreeDimensionalType(RecordOf(chart).type))
        return kChartErrUnsupported;
    const Chart3DRecord& record = Chart3DOf(chart);
    // Angles are stored as fixed-point degrees with 16 fraction bits: a stored 1998848 answers
    // 30.5.
    PutReal(args, 2, record.angleH / 65536.0);
    PutReal(args, 3, record.angleV / 65536.0);
    return 0;
}

int16_t CmdSetViewAngles(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, &object, &chart);
    if (err != 0)
        return err;
    if (!IsThreeDimensionalType(RecordOf(chart).type))
        return kChartErrUnsupported;
    Chart3DRecord& record = Chart3DOf(chart);
    int32_t* const angles[] = { &record.angleH, &record.angleV };
    for (int i = 0; i < 2; ++i) {
        // An angle outside 0 to 90 degrees leaves that angle as it is.
        const double degrees = ArgReal(args, 2 + i);
        // NaN fails both comparisons and so also keeps the old angle. An accepted value is rounded
        // to the nearest 1/65536 degree: 45 is stored as 2949120.
        if (degrees >= 0 && degrees <= 90)
            *angles[i] = int32_t(std::lround(degrees * 65536.0));
    }
    RefreshChangedChart(*area, object);
    return 0;
}

// The X scale is the XY chart's own; a chart of another type has none.
namespace {

// Gives the X scale the same view as ValueScaleOf gives the value scale, so the linear and date
// routines work on both. The order of the initializers matters here too.
ScaleFields XScaleOf(XYScale& x)
{
    return { &x.autoMinimum, &x.autoMaximum, &x.autoMajor, &x.autoMinor, &x.axisMinimum, &x.axisMaximum,
        &x.majorStep, &x.minorStep, &x.majorUnit, &x.minorUnit };
}

// The XY chart of the id and its object; 31 for a chart of another type,
// 55 for an X scale of another kind than the one asked.
int16_t XScaleArgument(ChartArea* area, void** args, uint8_t kind, Handle* object, XYScale** scale)
{
    *scale = nullptr;
    Handle chart = nullptr;
    const int16_t err = ChartArgument(area, args, object, &chart);
    if (err != 0)
        return err;
    // The cast below is valid only for an XY chart's record, so this test has to stay ahead of it.
    if (RecordOf(chart).type != kChartXY)
        return kChartErrNeedsXY;
    // The scale lies inside the chart handle's block, so the pointer handed out holds only while
    // that block is neither moved nor released. The callers finish with it before they refresh the
    // chart.
    XYScale& x = reinterpret_cast<XYChartRecord*>(*chart)->x;
    if (x.kind != kind)
        return kChartErrUnsupported;
    *scale = &x;
    return 0;
}

} // namespace

int16_t CmdGetXScale(ChartArea* area, int32_t*, void** args)
{
    PutScaleAnswers(args, nullptr);
    Handle object = nullptr;
    XYScale* x = nullptr;
    const int16_t err = XScaleArgument(area, args, kScaleLinear, &object, &x);
    if (err != 0)
        return err;
    const ScaleFields scale = XScaleOf(*x);
    PutScaleAnswers(args, &scale);
    return 0;
}

int16_t CmdSetXScale(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    XYScale* x = nullptr;
    // Each step runs only if the one before succeeded, so a wrong chart type, a date scale or a
    // bad step reaches the caller with nothing stored or redrawn.
    int16_t err = XScaleArgument(area, args, kScaleLinear, &object, &x);
    if (err == 0)
        err = SetLinearScale(args, XScaleOf(*x));
    if (err == 0)
        RefreshChangedChart(*area, object);
    return err;
}

int16_t CmdGetXDateScale(ChartArea* area, int32_t*, void** args)
{
    PutDateScaleAnswers(args, nullptr);
    Handle object = nullptr;
    XYScale* x = nullptr;
    // Asking for the date kind makes a linear X scale fail here, which leaves the preset no-answer
    // values in the outputs.
    const int16_t err = XScaleArgument(area, args, kScaleDate, &object, &x);
    if (err != 0)
        return err;
    const ScaleFields scale = XScaleOf(*x);
    PutDateScaleAnswers(args, &scale);
    return 0;
}

int16_t CmdSetXDateScale(ChartArea* area, int32_t*, void** args)
{
    Handle object = nullptr;
    XYScale* x = nullptr;
    const int16_t err = XScaleArgument(area, args, kScaleDate, &object, &x);
    if (err != 0)
        return err;
    // The stores go through pointers into the chart's own record, so nothing has to be written
    // back before the refresh.
    SetDateScale(args, XScaleOf(*x));
    RefreshChangedChart(*area, object);
    return 0;
}

} // namespace plotwell
