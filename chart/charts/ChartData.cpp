/*
 * Holds chart values and series in memory blocks and does the calendar arithmetic that lets dates
 * be scaled like numbers. Values are reached through ValueElement and series through SeriesAt,
 * both counting from 1 and giving null out of range, and the readers copy an element out before
 * using it. Disposal frees owned handles before the block that holds them, and the copy functions
 * duplicate those handles so that two copies share nothing. Date text and day numbers meet in
 * ChartDate; the order of day, month and year in parsed and written dates comes from gChart.
 */
#include "chart/charts/ChartData.h"

#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plotwell {

namespace {

constexpr int32_t kArrayHeader = int32_t(sizeof(ValueArrayHeader));
constexpr int32_t kTableHeader = int32_t(sizeof(int64_t));   // the count, padded to the handles' alignment
constexpr int16_t kMonthDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

// Makes sure a failed allocation is reported as an error even when the toolbox has left no code.
OSErr MemoryError()
{
    const OSErr err = TbMemError();
    return err != 0 ? err : kTbMemFullErr;
}

ValueArrayHeader* HeaderOf(Handle array)
{
    return reinterpret_cast<ValueArrayHeader*>(*array);
}

// Century years are leap years too, so 1900 has 366 days here. DaysBeforeYear counts by the same
// rule, and the two must change together or day numbers no longer convert back to their dates.
bool LeapYear(int32_t year)
{
    return year % 4 == 0;
}

// Days before 1 January of the year (year 0 has none before it).
int32_t DaysBeforeYear(int32_t year)
{
    // (year + 3) / 4 counts the leap years from 0 up to the year before: for year 4 that is one,
    // year 0, giving 1460 + 1 = 1461; for year 5 it is two, giving 1827.
    return 365 * year + (year + 3) / 4;
}

// The month must be from 1 to 12; DateToDayNumber caps it and AddDateUnits derives it from a
// remainder. March of a leap year gives 31 + 29 = 60.
int32_t DaysBeforeMonth(int32_t year, int32_t month)
{
    int32_t days = 0;
    for (int32_t m = 1; m < month; ++m)
        days += kMonthDays[m - 1] + (m == 2 && LeapYear(year) ? 1 : 0);
    return days;
}

void PutCount(Handle table, int16_t count)
{
    std::memcpy(*table, &count, sizeof count);
}

} // namespace

// maximumLength matters for strings alone, whose extra byte holds the length. A type not listed
// gets size 0, so its array has a header and no element bytes.
int16_t ValueElementSize(int16_t type, int16_t maximumLength)
{
    switch (type) {
    case kValueString: return int16_t(maximumLength + 1);
    case kValueReal: return 8;
    case kValueText: return int16_t(sizeof(TextElement));
    case kValuePicture: return 4;
    case kValueDate: return 6;
    case kValueBoolean: return 1;
    case kValueInteger: return 2;
    case kValueLong: return 4;
    case kValueTime: return 4;
    default: return 0;
    }
}

// Sets up the header only; the elements are for the caller to fill, usually through SetValueCell.
OSErr NewValueArray(int16_t maximumLength, int16_t type, int32_t count, Handle* out)
{
    *out = nullptr;
    const int16_t size = ValueElementSize(type, maximumLength);
    if (count < 0)
        return kTbParamErr;
    Handle array = ChartNewHandle(kArrayHeader + count * size);
    if (array == nullptr)
        return MemoryError();
    *HeaderOf(array) = { type, size, count };
    *out = array;
    return 0;
}

void DisposeValueArray(Handle* variable)
{
    Handle array = *variable;
    if (array == nullptr)
        return;
    // The texts go first, because their handles can be found only through the array. Elements of
    // other types are freed with the block alone.
    if (ValueType(array) == kValueText) {
        for (int32_t n = 1; n <= ValueCount(array); ++n) {
            TextElement element;
            std::memcpy(&element, ValueElement(array, n), sizeof element);
            if (element.text != nullptr)
                ChartDisposeHandle(element.text);
        }
    }
    ChartDisposeHandle(array);
    *variable = nullptr;
}

OSErr CopyValueArray(Handle array, Handle* out)
{
    *out = nullptr;
    if (array == nullptr)
        return 0;
    Handle copy = array;
    // A plain copy of the block still holds the original's text handles, so it must not be
    // disposed of before the loop below has replaced them.
    OSErr err = ChartDuplicateHandle(&copy);
    if (err != 0)
        return err;
    ChartLockHandle(copy);
    if (ValueType(copy) == kValueText) {
        // Each copy owns its texts: the copied handles are replaced, and a
        // failure leaves the rest empty so that the disposal frees only copies.
        for (int32_t n = 1; n <= ValueCount(copy); ++n) {
            TextElement element;
            std::memcpy(&element, ValueElement(copy, n), sizeof element);
            Handle text = element.text;
            // A text of length 0 becomes a null handle in the copy even if the original had one.
            // After the first failure err stays set, which sends the remaining elements down the
            // other branch.
            if (text != nullptr && element.length > 0 && err == 0) {
                err = ChartDuplicateHandle(&text);
                if (err != 0)
                    text = nullptr;
            } else {
                text = nullptr;
            }
            element.text = text;
            if (text == nullptr)
                element.length = 0;
            std::memcpy(ValueElement(copy, n), &element, sizeof element);
        }
        if (err != 0) {
            DisposeValueArray(&copy);
            return err;
        }
    }
    *out = copy;
    return 0;
}

int32_t ValueCount(Handle array)
{
    return array != nullptr ? HeaderOf(array)->count : 0;
}

int16_t ValueType(Handle array)
{
    // -1 matches none of the type codes, so a null array falls to the default case of each switch
    // on the type.
    return array != nullptr ? HeaderOf(array)->type : int16_t(-1);
}

uint8_t* ValueElement(Handle array, int32_t n)
{
    if (array == nullptr || n < 1 || n > ValueCount(array))
        return nullptr;
    // The third long starts at 8 + 2 * 4 = 16. The pointer leads into the block and must be
    // fetched again after anything that resizes or frees it.
    return reinterpret_cast<uint8_t*>(*array) + kArrayHeader + (n - 1) * HeaderOf(array)->size;
}

// Copies the element size stored in the header, so bytes must supply that many: for strings the
// full maximumLength + 1, however short the text.
void SetValueCell(Handle array, int32_t n, const void* bytes)
{
    uint8_t* element = ValueElement(array, n);
    if (element != nullptr)
        std::memcpy(element, bytes, size_t(HeaderOf(array)->size));
}

// Booleans, times, texts and pictures read as 0, as does an index out of range, so a result of 0
// does not prove that there was a number.
double GetValueAsReal(uint8_t scaleKind, int32_t n, Handle array)
{
    const uint8_t* element = ValueElement(array, n);
    if (element == nullptr)
        return 0;
    double value = 0;
    switch (ValueType(array)) {
    case kValueReal: std::memcpy(&value, element, sizeof value); break;
    case kValueDate: {
        ChartDate date;
        std::memcpy(&date, element, sizeof date);
        value = DateToDayNumber(date);
        break;
    }
    case kValueInteger: {
        int16_t v;
        std::memcpy(&v, element, sizeof v);
        value = v;
        break;
    }
    case kValueLong: {
        int32_t v;
        std::memcpy(&v, element, sizeof v);
        value = v;
        break;
    }
    default: return 0;
    }
    // 1000 becomes 3. Zero and negative values have no logarithm and give 0, the same result as
    // the value 1. The date scale passes values through like the linear one.
    if (scaleKind == kScaleLog)
        return value > 0 ? std::log10(value) : 0;
    return value;
}

// Writes a length byte followed by the characters, without a terminator; text needs room for 256
// bytes. Pictures and unknown types leave it empty.
void ValueElementText(Handle array, int32_t n, unsigned char* text)
{
    text[0] = 0;
    const uint8_t* element = ValueElement(array, n);
    if (element == nullptr)
        return;
    char buffer[256] = {};
    switch (ValueType(array)) {
    case kValueString: {
        // The stored length is capped by the room in the element, so a wrong length byte cannot
        // make the copy run into the next element.
        const uint8_t length = std::min<uint8_t>(element[0], uint8_t(HeaderOf(array)->size - 1));
        text[0] = length;
        std::memcpy(text + 1, element + 1, length);
        return;
    }
    case kValueText: {
        TextElement value;
        std::memcpy(&value, element, sizeof value);
        if (value.text == nullptr || value.length <= 0)
            return;
        // The smallest of the noted length, the bytes really in the handle and what a length byte
        // can express; a text of 300 characters is cut to 255.
        const int32_t length = std::min<int32_t>({ value.length, TbGetHandleSize(value.text), 255 });
        text[0] = uint8_t(length);
        std::memcpy(text + 1, *value.text, size_t(length));
        return;
    }
    case kValueDate: {
        ChartDate date;
        std::memcpy(&date, element, sizeof date);
        // Month first whatever the module's date order is; DateToText is the one that follows the
        // order.
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", date.month, date.day, date.year);
        break;
    }
    case kValueBoolean: std::snprintf(buffer, sizeof buffer, "%s", element[0] != 0 ? "True" : "False"); break;
    case kValueReal:
    case kValueInteger:
    // Ten significant digits hide binary rounding: 0.1 + 0.2 is shown as 0.3.
    case kValueLong: std::snprintf(buffer, sizeof buffer, "%.10g", GetValueAsReal(kScaleLinear, n, array)); break;
    case kValueTime: {
        int32_t seconds;
        std::memcpy(&seconds, element, sizeof seconds);
        // 3725 seconds become 01:02:05.
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        break;
    }
    default: return;
    }
    const size_t length = std::strlen(buffer);
    text[0] = uint8_t(length);
    std::memcpy(text + 1, buffer, length);
}

// Checks the form and not the calendar, so a month of 13 is accepted. date is written only when
// the result is true.
bool ParseDateText(const unsigned char* text, ChartDate* date)
{
    // Each run is collected in a buffer of its own size; a longer run is
    // no date.
    constexpr int32_t kLongestRun = 15;
    int32_t runs[3] = {};
    int32_t digits[3] = {};
    int32_t run = 0;
    for (int32_t i = 1; i <= text[0]; ++i) {
        const unsigned char c = text[i];
        if (c == '/') {
            // Refuses an empty run, as in a leading or doubled slash, and a third slash, which
            // would index past the three runs.
            if (digits[run] == 0 || run == 2)
                return false;
            ++run;
            continue;
        }
        if (c < '0' || c > '9' || digits[run] == kLongestRun)
            return false;
        // The cap keeps the value small enough that the next digit cannot overflow, however many
        // leading digits there are.
        runs[run] = std::min(runs[run] * 10 + (c - '0'), 99999);
        ++digits[run];
    }
    if (run != 2 || digits[2] == 0)
        return false;
    // Which run is the day, the month and the year.
    static constexpr int8_t kOrder[6][3] = { { 1, 0, 2 }, { 0, 1, 2 }, { 2, 1, 0 }, { 2, 0, 1 }, { 0, 2, 1 },
        { 1, 2, 0 } };
    const int16_t order = gChart != nullptr && gChart->dateOrder >= 0 && gChart->dateOrder <= 5 ? gChart->dateOrder : 0;
    const int8_t* at = kOrder[order];
    int32_t year = runs[at[2]];
    // The digit count tells a short year from a padded one: 99 becomes 1999, while 0099 stays year
    // 99.
    if (year < 100 && digits[at[2]] <= 2)
        year += 1900;
    date->day = int16_t(runs[at[0]]);
    date->month = int16_t(runs[at[1]]);
    date->year = int16_t(std::min(year, 32767));
    return true;
}

void DateToText(const ChartDate& date, unsigned char* text)
{
    static constexpr int8_t kOrder[6][3] = { { 1, 0, 2 }, { 0, 1, 2 }, { 2, 1, 0 }, { 2, 0, 1 }, { 0, 2, 1 },
        { 1, 2, 0 } };
    const int16_t order = gChart != nullptr && gChart->dateOrder >= 0 && gChart->dateOrder <= 5 ? gChart->dateOrder : 0;
    // The runs by their place: kOrder gives the place of the day, the
    // month and the year.
    int32_t runs[3] = {};
    int32_t widths[3] = {};
    const int8_t* at = kOrder[order];
    runs[at[0]] = std::max<int32_t>(date.day, 0);
    runs[at[1]] = std::max<int32_t>(date.month, 0);
    runs[at[2]] = std::max<int32_t>(date.year, 0);
    // Four padded digits for the year keep ParseDateText from adding 1900: 5 March of year 99 is
    // written 3/5/0099 in order 0. Day and month have width 0 and so no padding.
    widths[at[2]] = 4;
    char buffer[32] = {};
    const int length = std::snprintf(buffer, sizeof buffer, "%0*d/%0*d/%0*d", widths[0], runs[0], widths[1], runs[1],
        widths[2], runs[2]);
    text[0] = uint8_t(std::clamp(length, 0, 31));
    std::memcpy(text + 1, buffer, text[0]);
}

int32_t DateToDayNumber(const ChartDate& date)
{
    // A date with a missing or negative part counts as the first day, so the result is never below
    // 1.
    if (date.day <= 0 || date.month <= 0 || date.year <= 0)
        return 1;
    // The cap keeps DaysBeforeMonth within its table of twelve months. The day is not capped and
    // runs on into the next month: 1 March of year 4 is 1461 + 60 + 1 = 1522.
    const int32_t month = std::min<int32_t>(date.month, 12);
    return DaysBeforeYear(date.year) + DaysBeforeMonth(date.year, month) + date.day;
}

ChartDate DayNumberToDate(int32_t day)
{
    if (day < 1)
        day = 1;
    // Estimates the year from the 1461 days of four years; the loops then settle it so that the
    // day lies after DaysBeforeYear(year) and not after DaysBeforeYear(year + 1). Day 1522 gives
    // 6084 / 1461 = 4, leaving 61 days, which is 1 March.
    int32_t year = (day - 1) * 4 / 1461;
    while (year > 0 && DaysBeforeYear(year) >= day)
        --year;
    while (DaysBeforeYear(year + 1) < day)
        ++year;
    int32_t rest = day - DaysBeforeYear(year);
    int32_t month = 1;
    while (month < 12) {
        const int32_t length = kMonthDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
        if (rest <= length)
            break;
        rest -= length;
        ++month;
    }
    return { int16_t(rest), int16_t(month), int16_t(year) };
}

int32_t AddDateUnits(int32_t day, int16_t unit, int32_t steps)
{
    // Wider than the result, so that adding steps cannot overflow before the limits at the end
    // apply. An unknown unit returns the day itself, raised to 1 if lower.
    int64_t result = day;
    if (unit == 2 || unit == 1) {
        result += steps;
    } else if (unit == 3) {
        result += int64_t(7) * steps;
    } else if (unit == 4 || unit == 5) {
        const ChartDate date = DayNumberToDate(day);
        // Counting in months carries the year along: November 1999 plus 3 is 23988 + 10 + 3 =
        // 24001, that is year 2000 and remainder 1, February.
        int64_t months = int64_t(date.year) * 12 + (date.month - 1) + (unit == 4 ? steps : int64_t(12) * steps);
        if (months < 0)
            return 1;
        const int32_t year = int32_t(months / 12);
        const int32_t month = int32_t(months % 12) + 1;
        // The day of the month is kept as it is, so 31 January plus one month runs past February:
        // to 2 March in a leap year and 3 March in others.
        result = int64_t(DaysBeforeYear(year)) + DaysBeforeMonth(year, month) + date.day;
    }
    if (result < 1)
        return 1;
    return result > INT32_MAX ? INT32_MAX : int32_t(result);
}

OSErr NewSeriesTable(int16_t count, Handle* out)
{
    *out = nullptr;
    if (count < 0)
        return kTbParamErr;
    Handle table = ChartNewHandle(kTableHeader + count * int32_t(sizeof(SeriesEntry)));
    if (table == nullptr)
        return MemoryError();
    PutCount(table, count);
    *out = table;
    return 0;
}

int16_t SeriesCount(Handle table)
{
    if (table == nullptr)
        return 0;
    int16_t count;
    std::memcpy(&count, *table, sizeof count);
    return count;
}

SeriesEntry* SeriesAt(Handle table, int16_t n)
{
    if (n < 1 || n > SeriesCount(table))
        return nullptr;
    // The entries hold pointers, which is why they start after the padded header and not right
    // behind the two count bytes.
    return reinterpret_cast<SeriesEntry*>(reinterpret_cast<uint8_t*>(*table) + kTableHeader) + (n - 1);
}

void SetSeriesSource(Handle table, int16_t n, int16_t source)
{
    if (SeriesEntry* entry = SeriesAt(table, n))
        entry->source = source;
}

void DisposeSeriesTable(Handle* variable)
{
    Handle table = *variable;
    if (table == nullptr)
        return;
    for (int16_t n = 1; n <= SeriesCount(table); ++n) {
        SeriesEntry* entry = SeriesAt(table, n);
        if (entry->name != nullptr)
            ChartDisposeHandle(entry->name);
        // Copes with a null array, so a series without values needs no test here.
        DisposeValueArray(&entry->values);
    }
    ChartDisposeHandle(table);
    *variable = nullptr;
}

OSErr CopySeriesTable(Handle table, Handle* out)
{
    *out = nullptr;
    if (table == nullptr)
        return 0;
    Handle copy = nullptr;
    OSErr err = NewSeriesTable(SeriesCount(table), &copy);
    if (err != 0)
        return err;
    // Stops at the first error. Name and values are stored in the copy as soon as they exist, so
    // the disposal below finds whatever was made up to then.
    for (int16_t n = 1; n <= SeriesCount(table) && err == 0; ++n) {
        const SeriesEntry* source = SeriesAt(table, n);
        SeriesEntry* entry = SeriesAt(copy, n);
        entry->source = source->source;
        if (source->name != nullptr) {
            Handle name = source->name;
            err = ChartDuplicateHandle(&name);
            if (err == 0) {
                ChartLockHandle(name);
                entry->name = name;
            }
        }
        if (err == 0)
            err = CopyValueArray(source->values, &entry->values);
    }
    // The disposal also visits entries the loop did not reach, so the handles of a new table must
    // read as null until they are set.
    if (err != 0) {
        DisposeSeriesTable(&copy);
        return err;
    }
    *out = copy;
    return 0;
}

} // namespace plotwell
