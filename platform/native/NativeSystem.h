// Facts of the running system that the framework's system object reads: the
// millisecond count since the system started and the conventions of the
// user's locale (separators, date order, designators, first weekday), read
// through the C library's locale data without changing the program's own
// locale. Texts come out as UTF-16, converted from the locale's code set.
#pragma once

#include <cstddef>
#include <cstdint>

// Milliseconds since the system started (suspended time included), taken
// modulo 2^32 like the other systems' tick count.
uint32_t NativeMillisecondCount();

// Fills the buffer from the system's random source (getrandom). False when
// the source cannot give that many bytes.
bool NativeRandomBytes(void* buffer, size_t count);

// Date orders of NativeLocaleConventions.
constexpr int32_t kNativeDateOrderMDY = 0;
constexpr int32_t kNativeDateOrderDMY = 1;
constexpr int32_t kNativeDateOrderYMD = 2;

// The conventions of one locale; the defaults are those of U.S. English.
struct NativeLocaleConventions {
    uint16_t decimalSeparator = '.';
    uint16_t thousandsSeparator = ',';
    uint16_t dateSeparator = '/';
    uint16_t timeSeparator = ':';
    int32_t dateOrder = kNativeDateOrderMDY;
    // Zero-terminated, as the locale writes them (at most 15 units kept);
    // empty in a locale that shows the 24-hour clock.
    uint16_t morning[16] = {'A', 'M', 0};
    uint16_t evening[16] = {'P', 'M', 0};
    int32_t firstDayOfWeek = 0;   // 0 Sunday .. 6 Saturday
};

// Reads the conventions of the named locale, or of the user's locale (from
// LC_ALL, the LC_ categories and LANG) when the name is null or empty. A
// separator the locale leaves empty keeps its U.S. English value. False,
// with the U.S. English conventions, when the locale is not installed.
bool NativeReadLocaleConventions(const char* localeName, NativeLocaleConventions* out);

// --- the rules behind NativeReadLocaleConventions, on UTF-16 texts ---

// The date order and separator of a date format in the C library's form
// ("%d.%m.%Y"): the order of the day, month and year conversions (%F and
// %D stand for theirs), the separator the first literal character after the
// first conversion that is not a letter or digit (0 when there is none). A format without all three
// parts gives month-day-year. Orders the other systems never give (year,
// day, month and the like) follow the year: first gives year-month-day,
// else a day before the month gives day-month-year.
void NativeDateFormatFacts(const uint16_t* format, int32_t* order, uint16_t* separator);
// The separator of a time format ("%H:%M:%S"), by the same rule; %T, %R
// and %r stand for ':'. 0 when there is none.
uint16_t NativeTimeFormatSeparator(const uint16_t* format);
// The first day of the week (0 Sunday) from the C library's week data: the
// date of a week's first day as YYYYMMDD and the first weekday counted
// from it (1 = that day).
int32_t NativeFirstDayOfWeek(uint32_t weekFirstDay, int32_t firstWeekday);
