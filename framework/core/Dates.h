// Dates, times, and the key and mouse state: date records (day, month, year;
// 0/0/0 the null date, -1 in a pattern field matches anything) compared,
// validated and converted to day counts through the toolbox clock; dates and
// times (seconds since midnight, 24 hours and more allowed) written and read
// as text in the user's international conventions and in the ISO form; and
// the small questions about keys and mouse buttons. Texts are Mac Roman
// Pascal strings in 256-byte buffers. Nothing here fails: unreadable text
// gives the null date or 0 seconds.
#pragma once

#include <cstdint>

struct Point;
struct TbEventRecord;
struct TbPortRecord;
struct VDateRecord;

// --- key and mouse state ---

// True when the left or the right mouse button is down.
bool IsMouseButtonDown();
// Makes port current when given, stores the mouse location (local
// coordinates) when asked; answers whether a button is down.
bool GetMouseAndButton(TbPortRecord* port, Point* location);
bool GetMouseAndButtonB(TbPortRecord* port, Point* location);
bool IsControlKeyDown();
bool IsCapsLockOn();
bool IsShiftKeyDown();     // from the toolbox key map
bool IsOptionKeyDown();    // from the toolbox key map
// A mouse-down event with the control modifier.
bool IsControlClick(const TbEventRecord& event);

// --- settings ---

// The date-conversion switch of the customisation block: set, dates go
// through the toolbox's short (32-bit) date records; clear, through its
// long records.
void SetDateConversionSwitch(bool on);
bool DateConversionSwitch();
// The default century the command library sets: base century x 100 and
// pivot year; ClearDefaultCentury returns to the toolbox clock's century.
void SetDefaultCentury(int32_t century, int32_t pivot);
void ClearDefaultCentury();
// The century window in force: years base + pivot to base + pivot + 99.
void GetCenturyWindow(int32_t* base, int32_t* pivot);
// The digit-zero character of the international block ("0" normally): the
// ten characters from it are the digits of dates and times.
void SetDigitZeroChar(unsigned char zero);
unsigned char DigitZeroChar();

// String list of the time words and its items.
constexpr int16_t kTimeWordsListID = 149;
constexpr int16_t kTimeWordHour = 1;
constexpr int16_t kTimeWordMinute = 2;
constexpr int16_t kTimeWordSecond = 3;
constexpr int16_t kTimeWordHours = 4;
constexpr int16_t kTimeWordMinutes = 5;
constexpr int16_t kTimeWordSeconds = 6;
constexpr int16_t kTimeWordSeparator = 7;
constexpr int16_t kTimeWordMorning = 8;
constexpr int16_t kTimeWordAfternoon = 9;
constexpr int16_t kTimeWordAfternoonMarker = 10;
// Item of the time-word list; the program's built-in English words when the
// list is missing from the resource chain.
void GetTimeWord(int16_t item, unsigned char* out);

// --- date values ---

bool IsNullDate(const VDateRecord& date);
bool IsCompleteDate(const VDateRecord& date);
// day + month x 100 + year x 10000, the key of the ordering comparisons.
int32_t DateKey(const VDateRecord& date);
bool DatesEqual(const VDateRecord& a, const VDateRecord& b);
bool DateBefore(const VDateRecord& a, const VDateRecord& b);
bool DateAfter(const VDateRecord& a, const VDateRecord& b);
bool DateOnOrBefore(const VDateRecord& a, const VDateRecord& b);
bool DateGreaterOrEqual(const VDateRecord& a, const VDateRecord& b);
bool DateMatchesPattern(const VDateRecord& pattern, const VDateRecord& date);
// The null date, or month 1..12, day within the month, year 0..22000.
bool IsValidDate(const VDateRecord& date);
// Days of the toolbox clock (from 1 January 1904) and back.
void DateToDays(const VDateRecord& date, double* days);
void DaysToDate(double days, VDateRecord* date);
// Bits 0-6 the year modulo 128, bits 7-10 the month, bits 11-15 the day.
uint16_t PackDate16(const VDateRecord& date);
uint16_t PackTodayDate16();

// --- text ---

// Kinds of FormatDate.
constexpr int16_t kDateShort = 0;        // 01/05/04 (0, 4: two-digit years inside the window)
constexpr int16_t kDateSystemShort = 1;  // the toolbox's short date text
constexpr int16_t kDateAbbreviated = 2;  // the toolbox's abbreviated date text
constexpr int16_t kDateLong = 3;         // the toolbox's long date text
constexpr int16_t kDateInternalLong = 5; // long text of the program's settings
constexpr int16_t kDateShortFullYear = 7;
constexpr int16_t kDateISO = 8;

// Kinds of FormatTime.
constexpr int16_t kTimeHMS = 0;          // 01:02:03
constexpr int16_t kTimeHM = 2;           // 01:02
constexpr int16_t kTimeWordsHMS = 3;     // 1 hour 2 minutes 3 seconds
constexpr int16_t kTimeWordsHM = 4;      // 1 hour 2 minutes
constexpr int16_t kTimeAmPm = 5;         // 1:02 AM
constexpr int16_t kTimeISO = 6;          // 0000-00-00T01:02:03

// At most 80 characters.
void FormatDate(const VDateRecord& date, unsigned char* destination, int16_t kind);
void TextToDate(const unsigned char* text, VDateRecord* date);
void FormatTime(int32_t seconds, unsigned char* destination, int16_t kind);
// Clears TimeValidFlag when the minutes or seconds read are 60 or more.
void TextToTime(const unsigned char* text, int32_t* seconds);
extern bool TimeValidFlag;

// yyyy-mm-ddThh:mm:ss (hours modulo 24, the year modulo 10000).
void FormatISODateTime(const VDateRecord& date, unsigned char* destination, int32_t seconds);
// Exactly the 19 characters of that form; false (date 0/0/0, 0 seconds)
// for anything else.
bool ParseISODateTime(const unsigned char* text, VDateRecord* date, int32_t* seconds);

// A date in year, month, day order.
struct YearMonthDay {
    int16_t year;
    int16_t month;
    int16_t day;
};
// "January 5, 2004" (with full false: "Janu 5, 2004").
void EnglishLongDate(unsigned char* destination, const YearMonthDay& date, bool full);
