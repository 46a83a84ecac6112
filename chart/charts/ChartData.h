// A chart's data: typed value arrays (a header, then fixed-size elements of
// one host value type, numbered from 1) and the series table (a count, then
// one entry per series holding its source, its name and its value array).
// A table owns its entries' handles and an array the texts of its text
// elements. Values are read as reals for scaling and drawing through the
// chart's scale kind. Dates are kept as day numbers: day 1 is 1 January of
// year 0, every fourth year a leap year. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

// Element types: the host language's value type codes.
constexpr int16_t kValueString = 0;
constexpr int16_t kValueReal = 1;
constexpr int16_t kValueText = 2;
constexpr int16_t kValuePicture = 3;
constexpr int16_t kValueDate = 4;
constexpr int16_t kValueBoolean = 6;
constexpr int16_t kValueInteger = 8;
constexpr int16_t kValueLong = 9;
constexpr int16_t kValueTime = 11;

// Scale kinds of the value axis.
constexpr uint8_t kScaleLinear = 0;
constexpr uint8_t kScaleLog = 1;
constexpr uint8_t kScaleDate = 2;

struct ValueArrayHeader {
    int16_t type;
    int16_t size;
    int32_t count;
};

struct ChartDate {
    int16_t day;
    int16_t month;
    int16_t year;
};

// A text element: its length and the handle of its characters.
struct TextElement {
    int16_t length;
    Handle text;
};

int16_t ValueElementSize(int16_t type, int16_t maximumLength);
[[nodiscard]] OSErr NewValueArray(int16_t maximumLength, int16_t type, int32_t count, Handle* out);
void DisposeValueArray(Handle* variable);
[[nodiscard]] OSErr CopyValueArray(Handle array, Handle* out);
int32_t ValueCount(Handle array);
int16_t ValueType(Handle array);
// The element's bytes (null out of range).
uint8_t* ValueElement(Handle array, int32_t n);
// Element n from the bytes given (a text element takes over their handle).
void SetValueCell(Handle array, int32_t n, const void* bytes);
// Numeric and date elements as reals; logarithms of positive values (0 for
// the others) on a logarithmic scale.
double GetValueAsReal(uint8_t scaleKind, int32_t n, Handle array);
// The element as the text a label shows (at most 255 characters).
void ValueElementText(Handle array, int32_t n, unsigned char* text);

// A date written as three runs of digits separated by single '/'
// characters, in the module's date order (0 month-day-year, 1
// day-month-year, 2 year-month-day, 3 month-year-day, 4 day-year-month,
// 5 year-day-month); a year of at most two digits below 100 is of the
// 1900s. False for any other text.
bool ParseDateText(const unsigned char* text, ChartDate* date);

// The date as ParseDateText reads it back: its runs in the module's date
// order, the year of four digits at least (so that year 1 stays year 1).
void DateToText(const ChartDate& date, unsigned char* text);

// Day numbers.
int32_t DateToDayNumber(const ChartDate& date);
ChartDate DayNumberToDate(int32_t day);
// Day units: 2 day, 3 week, 4 month, 5 year; the result is at least day 1.
int32_t AddDateUnits(int32_t day, int16_t unit, int32_t steps);

struct SeriesEntry {
    int16_t source;   // > 0 a field of the chart's table
    Handle name;
    Handle values;
};

[[nodiscard]] OSErr NewSeriesTable(int16_t count, Handle* out);
int16_t SeriesCount(Handle table);
SeriesEntry* SeriesAt(Handle table, int16_t n);   // 1-based; null out of range
void SetSeriesSource(Handle table, int16_t n, int16_t source);
void DisposeSeriesTable(Handle* variable);
[[nodiscard]] OSErr CopySeriesTable(Handle table, Handle* out);

} // namespace plotwell
