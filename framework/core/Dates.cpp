/*
 * Writes and reads dates and times as Pascal text, checks, compares and packs date records, turns
 * them into day counts, and polls the mouse buttons and modifier keys. Output is put together by
 * the Append helpers, which stop at 80 characters; input is tried as strict ISO text first and
 * then as loose groups of digits. The conversion switch, the century window and the digit
 * characters are shared state, so a text should be read under the settings it was written with.
 * TextToTime reports minutes or seconds out of range through the global TimeValidFlag.
 */
#include "framework/core/Dates.h"

#include "framework/core/RealNumbers.h"
#include "framework/core/StringLists.h"
#include "framework/core/VValue.h"
#include "framework/core/ValueTextForms.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMath.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <cstring>

bool TimeValidFlag = true;

namespace {

constexpr int32_t kMaxText = 80;
constexpr int32_t kMaxGroupDigits = 20;
// Cannot clash with a century that was set, since those bases are multiples of 100.
constexpr int32_t kNoCenturyBase = -1;

bool sDateConversionSwitch = false;
int32_t sCenturyBase = kNoCenturyBase;   // set by SetDefaultCentury
int32_t sCenturyPivot = 0;
// First of ten consecutive digit characters. Writing and reading both go by it, so ASCII digits
// are no longer recognised once it is moved out of their range.
unsigned char sDigitZero = '0';

// The program's own English time words, used while list 149 is missing.
const char* const kDefaultTimeWords[] = {" hour ", " minute ", " second", " hours ", " minutes ",
    " seconds", ":", " AM", " PM", "P"};

// --- Pascal-string building, cut at kMaxText ---

void Clear(unsigned char* out)
{
    out[0] = 0;
}

// out[0] is both the length and the write position, so out must already be a valid Pascal string,
// which is why the writers call Clear first. Bytes that no longer fit are dropped silently.
void AppendBytes(unsigned char* out, const void* bytes, int32_t count)
{
    const auto* b = static_cast<const unsigned char*>(bytes);
    for (int32_t i = 0; i < count && out[0] < kMaxText; ++i)
        out[++out[0]] = b[i];
}

void AppendC(unsigned char* out, const char* text)
{
    AppendBytes(out, text, int32_t(std::strlen(text)));
}

void AppendP(unsigned char* out, const unsigned char* text)
{
    AppendBytes(out, text + 1, text[0]);
}

void AppendChar(unsigned char* out, unsigned char c)
{
    AppendBytes(out, &c, 1);
}

// Decimal digits of a non-negative value, padded with zeros to width,
// written with the international digit characters.
void AppendNumber(unsigned char* out, int64_t value, int32_t width)
{
    // The width is a minimum and never cuts: at width 2, 7 gives 07 and 2004 keeps its four
    // digits.
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", int(width), static_cast<long long>(value));
    for (char* c = text; *c != 0; ++c)
        AppendChar(out, *c >= '0' && *c <= '9' ? uint8_t(sDigitZero + (*c - '0')) : uint8_t(*c));
}

bool IsDigitByte(unsigned char c)
{
    // The sum is an int, so with the highest permitted zero, 246, the upper bound is 256 and does
    // not wrap.
    return c >= sDigitZero && c < sDigitZero + 10;
}

int32_t DigitValue(unsigned char c)
{
    return int32_t(c) - sDigitZero;
}

// Reads up to count digit groups of text, each ended by a non-digit, after
// skipping everything before the first digit and between groups. At most
// kMaxGroupDigits digits of a group are kept; values stop growing at 10^9.
int32_t ReadDigitGroups(const unsigned char* text, int64_t* groups, int32_t count)
{
    int32_t length = text[0];
    int32_t p = 1;
    int32_t found = 0;
    while (found < count) {
        while (p <= length && !IsDigitByte(text[p]))
            ++p;
        if (p > length)
            break;
        int64_t value = 0;
        int32_t digits = 0;
        while (p <= length && IsDigitByte(text[p])) {
            // Digits that are no longer added are still consumed, or the tail of a long number
            // would be taken for the next group. A value ends below 10^10, which leaves the
            // callers room for 64-bit sums.
            if (digits < kMaxGroupDigits && value < 1000000000)
                value = value * 10 + DigitValue(text[p]);
            ++digits;
            ++p;
        }
        groups[found++] = value;
    }
    return found;
}

bool Contains(const unsigned char* text, const unsigned char* what)
{
    // An empty what matches nothing; otherwise an empty afternoon marker would turn every time
    // into an afternoon one.
    if (what[0] == 0 || what[0] > text[0])
        return false;
    for (int32_t p = 1; p + what[0] - 1 <= text[0]; ++p)
        if (std::memcmp(text + p, what + 1, what[0]) == 0)
            return true;
    return false;
}

bool ContainsByte(const unsigned char* text, unsigned char c)
{
    for (int32_t p = 1; p <= text[0]; ++p)
        if (text[p] == c)
            return true;
    return false;
}

int16_t ClampToShort(int64_t value)
{
    // Only the upper end is cut: TextToDate has ruled out negative values before it calls this.
    return int16_t(value > 32767 ? 32767 : value);
}

// The seconds of the toolbox clock at the date's midnight, by the records
// the date-conversion switch selects.
int64_t DateSeconds(const VDateRecord& date)
{
    TbDateTimeRecord record{};
    record.year = date.year;
    record.month = date.month;
    record.day = date.day;
    if (sDateConversionSwitch)
        return int64_t(TbDateToSeconds(record));
    return TbLongDateToSeconds(record);
}

// The June/July fix of abbreviated texts: " jui " names both months in
// French; the month decides which it is.
void FixJuneJuly(unsigned char* text, int16_t month)
{
    if (month != 6 && month != 7)
        return;
    // The spaces on both sides keep longer words such as "juillet" from matching. text[p + 3] is
    // the i, so " jui " becomes " jun " or " jul "; only the first match is changed.
    static const unsigned char kJui[] = {5, ' ', 'j', 'u', 'i', ' '};
    for (int32_t p = 1; p + 4 <= text[0]; ++p) {
        if (std::memcmp(text + p, kJui + 1, 5) == 0) {
            text[p + 3] = month == 6 ? 'n' : 'l';
            return;
        }
    }
}

// Copies a toolbox text into the destination, cut at kMaxText.
void TakeText(unsigned char* out, const unsigned char* text)
{
    Clear(out);
    AppendP(out, text);
}

} // namespace

// --- key and mouse state ---

bool IsMouseButtonDown()
{
    bool left = TbIsButtonDown(kTbLeftButton);
    bool right = TbIsButtonDown(kTbRightButton);
    return left || right;
}

bool GetMouseAndButton(TbPortRecord* port, Point* location)
{
    // The port comes first because the mouse location is given in the local coordinates of the
    // current port.
    if (port != nullptr)
        TbSetPort(port);
    if (location != nullptr)
        TbGetMouse(location);
    return IsMouseButtonDown();
}

bool GetMouseAndButtonB(TbPortRecord* port, Point* location)
{
    return GetMouseAndButton(port, location);
}

bool IsControlKeyDown()
{
    return TbIsKeyDown(kTbVirtualKeyControl);
}

bool IsCapsLockOn()
{
    return TbIsKeyToggled(kTbVirtualKeyCapsLock);
}

bool IsShiftKeyDown()
{
    TbKeyMap keys{};
    TbGetKeys(&keys);
    return (keys.bytes[kTbKeyMapModifierByte] & kTbKeyMapShiftBit) != 0;
}

bool IsOptionKeyDown()
{
    TbKeyMap keys{};
    TbGetKeys(&keys);
    return (keys.bytes[kTbKeyMapModifierByte] & kTbKeyMapOptionBit) != 0;
}

bool IsControlClick(const TbEventRecord& event)
{
    return event.what == kTbMouseDownEvent && (event.modifiers & kTbControlKeyModifier) != 0;
}

// --- settings ---

void SetDateConversionSwitch(bool on)
{
    sDateConversionSwitch = on;
}

bool DateConversionSwitch()
{
    return sDateConversionSwitch;
}

void SetDefaultCentury(int32_t century, int32_t pivot)
{
    // Century 19 with pivot 30 gives base 1900 and the window 1930 to 2029.
    sCenturyBase = century * 100;
    sCenturyPivot = pivot;
}

void ClearDefaultCentury()
{
    sCenturyBase = kNoCenturyBase;
    sCenturyPivot = 0;
}

void GetCenturyWindow(int32_t* base, int32_t* pivot)
{
    int32_t b = sCenturyBase;
    int32_t p = sCenturyPivot;
    if (b == kNoCenturyBase) {
        // The century of the toolbox clock's second 0.
        TbDateTimeRecord origin{};
        TbSecondsToDate(0, &origin);
        // These two origin years do not follow the general rule below: it would give 1300 for 1321
        // and 1200 for 1282, each a century lower than the base chosen here.
        if (origin.year == 1321)
            b = 1400;
        else if (origin.year == 1282)
            b = 1300;
        else
            b = origin.year / 100 * 100;
        // A clock that starts in 1904 gives 1904 / 100 * 100 = 1900, and with pivot 30 the window
        // 1930 to 2029. Other bases start their window at the base itself.
        p = b == 1900 ? 30 : 0;
    }
    if (base != nullptr)
        *base = b;
    if (pivot != nullptr)
        *pivot = p;
}

void SetDigitZeroChar(unsigned char zero)
{
    // Ten digits must fit in a byte.
    sDigitZero = zero <= 246 && zero != 0 ? zero : '0';
}

unsigned char DigitZeroChar()
{
    return sDigitZero;
}

void GetTimeWord(int16_t item, unsigned char* out)
{
    if (out == nullptr)
        return;
    GetListString(out, kTimeWordsListID, item);
    // Only an empty answer for a known item goes on to the built-in words; the range test also
    // guards the index item - 1.
    if (out[0] != 0 || item < 1 || item > 10)
        return;
    if (TbGetResource(FourCC("STR#"), kTimeWordsListID) != nullptr)
        return;   // the list exists: the item is empty on purpose or missing
    const char* word = kDefaultTimeWords[item - 1];
    out[0] = uint8_t(std::strlen(word));
    std::memcpy(out + 1, word, out[0]);
}

// --- date values ---

bool IsNullDate(const VDateRecord& date)
{
    return date.day == 0 && date.month == 0 && date.year == 0;
}

bool IsCompleteDate(const VDateRecord& date)
{
    // Not the opposite of IsNullDate: a record with a month and year but day 0 is neither null nor
    // complete. Complete does not mean valid either, as 31 February passes.
    return date.day != 0 && date.month != 0 && date.year != 0;
}

int32_t DateKey(const VDateRecord& date)
{
    // 5 January 2004 gives 5 + 100 + 20040000 = 20040105. The order is right as long as day and
    // month stay within 0 to 99, so that neither runs into the next field.
    return int32_t(date.day) + int32_t(date.month) * 100 + int32_t(date.year) * 10000;
}

bool DatesEqual(const VDateRecord& a, const VDateRecord& b)
{
    // The fields are compared rather than the keys, because odd records can share a key: in year
    // 0, day 100 of month 0 and day 0 of month 1 both give 100.
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

bool DateBefore(const VDateRecord& a, const VDateRecord& b)
{
    return DateKey(a) < DateKey(b);
}

bool DateAfter(const VDateRecord& a, const VDateRecord& b)
{
    return DateKey(a) > DateKey(b);
}

bool DateOnOrBefore(const VDateRecord& a, const VDateRecord& b)
{
    return DateKey(b) >= DateKey(a);
}

bool DateGreaterOrEqual(const VDateRecord& a, const VDateRecord& b)
{
    return DateKey(a) >= DateKey(b);
}

bool DateMatchesPattern(const VDateRecord& pattern, const VDateRecord& date)
{
    // Day 25, month 12, year -1 matches 25 December of any year. The wildcard works in the pattern
    // only; a -1 in date is an ordinary value.
    return (pattern.day == -1 || pattern.day == date.day)
        && (pattern.month == -1 || pattern.month == date.month)
        && (pattern.year == -1 || pattern.year == date.year);
}

bool IsValidDate(const VDateRecord& date)
{
    // The null date has to be let through first, since its month 0 would fail the range test.
    if (IsNullDate(date))
        return true;
    if (date.month < 1 || date.month > 12 || date.year < 0 || date.year > 22000)
        return false;
    int32_t days = 31;
    switch (date.month) {
    case 4:
    case 6:
    case 9:
    case 11:
        days = 30;
        break;
    case 2: {
        // By this rule 1900 has 28 days in February, 2000 has 29, and year 0 counts as a leap
        // year.
        bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
        days = leap ? 29 : 28;
        break;
    }
    default:
        break;
    }
    return date.day >= 1 && date.day <= days;
}

void DateToDays(const VDateRecord& date, double* days)
{
    if (days == nullptr)
        return;
    // The factor 1/86400 is not exact in binary, so the product can land just beside a whole
    // number; rounding to nearest brings it back to the day.
    SetNumericEnv(kTbRoundToNearest);
    *days = TbRoundReal(double(DateSeconds(date)) * (1.0 / 86400.0));
}

void DaysToDate(double days, VDateRecord* date)
{
    if (date == nullptr)
        return;
    SetNumericEnv(kTbRoundToNearest);
    // A fraction of a day stays in the seconds: 1.75 gives 151200, which still falls on day 1.
    double seconds = TbRoundReal(days * 86400.0);
    TbDateTimeRecord record{};
    if (sDateConversionSwitch) {
        // The short records hold the clock's unsigned 32-bit seconds.
        double wrapped = seconds - 4294967296.0 * double(int64_t(seconds / 4294967296.0));
        // The cast above cuts towards zero, so a time before the clock's start leaves a negative
        // remainder: day -1 gives -86400, which wraps to 4294880896.
        if (wrapped < 0)
            wrapped += 4294967296.0;
        TbSecondsToDate(uint32_t(wrapped), &record);
    } else {
        // Beyond any year a date record holds, the clock stops at its ends.
        const double kLimit = 1.0e15;
        // Converting a double outside the int64_t range is undefined, so the value is limited
        // first; 10^15 seconds, over 31 million years, lies well inside.
        double clamped = seconds > kLimit ? kLimit : (seconds < -kLimit ? -kLimit : seconds);
        TbLongSecondsToDate(int64_t(clamped), &record);
    }
    date->day = record.day;
    date->month = record.month;
    date->year = record.year;
}

uint16_t PackDate16(const VDateRecord& date)
{
    // A C++ remainder keeps the sign, so the second modulo brings negative years into 0 to 127.
    // For 5 January 2004: 2004 % 128 = 84, 1 << 7 = 128 and 5 << 11 = 10240, together 10452. Years
    // 128 apart pack alike.
    return uint16_t(((date.year % 128 + 128) % 128) | ((date.month & 0x0F) << 7) | ((date.day & 0x1F) << 11));
}

uint16_t PackTodayDate16()
{
    VLocalDateTime now = GetLocalDateTimeNow();
    return PackDate16(VDateRecord{now.day, now.month, now.year});
}

// --- text ---

void FormatISODateTime(const VDateRecord& date, unsigned char* destination, int32_t seconds)
{
    if (destination == nullptr)
        return;
    Clear(destination);
    // Widened before the negation, as the lowest int32_t has no positive counterpart. The sign is
    // lost: -3661 is written 01:01:01.
    int64_t s = seconds < 0 ? -int64_t(seconds) : seconds;
    // The double modulo keeps the year at four digits for negative years as well: -1 becomes 9999.
    AppendNumber(destination, ((date.year % 10000) + 10000) % 10000, 4);
    AppendChar(destination, '-');
    AppendNumber(destination, date.month < 0 ? 0 : date.month, 2);
    AppendChar(destination, '-');
    AppendNumber(destination, date.day < 0 ? 0 : date.day, 2);
    AppendChar(destination, 'T');
    AppendNumber(destination, s / 3600 % 24, 2);
    AppendChar(destination, ':');
    AppendNumber(destination, s / 60 % 60, 2);
    AppendChar(destination, ':');
    AppendNumber(destination, s % 60, 2);
}

bool ParseISODateTime(const unsigned char* text, VDateRecord* date, int32_t* seconds)
{
    VDateRecord parsed{0, 0, 0};
    int32_t time = 0;
    // The length is tested before anything else because the fixed positions below are only inside
    // the text when it has 19 characters.
    bool ok = text != nullptr && text[0] == 19;
    int32_t fields[6] = {};
    if (ok) {
        // Separators at their positions, digits everywhere else.
        static const int32_t kFieldStart[6] = {1, 6, 9, 12, 15, 18};
        static const int32_t kFieldLength[6] = {4, 2, 2, 2, 2, 2};
        static const unsigned char kSeparators[] = {'-', '-', 'T', ':', ':'};
        // A separator stands right after its field: the year starts at 1 and is 4 long, so the
        // first hyphen is at 5. Position 0 is the length byte.
        for (int32_t i = 0; i < 5 && ok; ++i)
            ok = text[kFieldStart[i] + kFieldLength[i]] == kSeparators[i];
        for (int32_t i = 0; i < 6 && ok; ++i) {
            for (int32_t k = 0; k < kFieldLength[i] && ok; ++k) {
                unsigned char c = text[kFieldStart[i] + k];
                ok = IsDigitByte(c);
                fields[i] = fields[i] * 10 + DigitValue(c);
            }
        }
    }
    // Only the shape has been tested, not the ranges. That lets the 0000-00-00 that FormatTime
    // writes be read back, but also lets month 13 through; IsValidDate is the check for that.
    if (ok) {
        parsed = VDateRecord{int16_t(fields[2]), int16_t(fields[1]), int16_t(fields[0])};
        time = fields[3] * 3600 + fields[4] * 60 + fields[5];
    }
    if (date != nullptr)
        *date = parsed;
    if (seconds != nullptr)
        *seconds = time;
    return ok;
}

void EnglishLongDate(unsigned char* destination, const YearMonthDay& date, bool full)
{
    static const char* const kMonths[12] = {"January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December"};
    if (destination == nullptr)
        return;
    Clear(destination);
    char month[16] = "";
    // The precision cuts the name to 4 letters for the short form, while "May" stays whole. A
    // month outside 1 to 12 leaves the name empty, which also keeps the index in bounds.
    if (date.month >= 1 && date.month <= 12)
        std::snprintf(month, sizeof month, "%.*s", full ? 15 : 4, kMonths[date.month - 1]);
    char text[64];
    std::snprintf(text, sizeof text, "%s %d, %d", month, int(date.day), int(date.year));
    AppendC(destination, text);
}

void FormatDate(const VDateRecord& date, unsigned char* destination, int16_t kind)
{
    if (destination == nullptr)
        return;
    Clear(destination);
    if (kind == kDateISO) {
        FormatISODateTime(date, destination, 0);
        return;
    }
    const TbIntlSettings& intl = TbGetIntlResource();
    // The day is not looked at: with month and year 0, all kinds but the ISO one give the zero
    // date.
    if (date.year == 0 && date.month == 0) {
        AppendC(destination, "00");
        AppendChar(destination, intl.dateSeparator);
        AppendC(destination, "00");
        AppendChar(destination, intl.dateSeparator);
        AppendC(destination, "00");
        return;
    }
    // Kind 4 acts as 0, and 15 as 7. This branch returns, so the year repair at the end never sees
    // them.
    if (kind == 0 || kind == 4 || kind == 7 || kind == 15) {
        unsigned char parts[3][32];   // month, day, year
        for (auto& part : parts)
            part[0] = 0;
        AppendNumber(parts[0], date.month < 0 ? 0 : date.month, 2);
        AppendNumber(parts[1], date.day < 0 ? 0 : date.day, 2);
        int32_t base = 0;
        int32_t pivot = 0;
        GetCenturyWindow(&base, &pivot);
        // With base 1900 and pivot 30, 2004 is inside the window and is written 04, which
        // TextToDate turns back into 2004. 1925 is outside and is written whole, because 25 would
        // be read as 2025.
        bool inWindow = date.year >= base + pivot && date.year < base + pivot + 100;
        if (inWindow && kind != 7 && kind != 15)
            AppendNumber(parts[2], date.year % 100, 2);
        else if (date.year < 0) {
            AppendChar(parts[2], '-');
            AppendNumber(parts[2], -int32_t(date.year), 1);
        } else
            AppendNumber(parts[2], date.year, 1);
        // The entries index parts, so row 2 is year, month, day. The rows must follow the
        // numbering of the orders TextToDate switches on, or dates would read back with their
        // fields exchanged. An unknown order uses row 0.
        static const int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
        const int* order = kOrder[intl.dateOrder < 6 ? intl.dateOrder : 0];
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                AppendChar(destination, intl.dateSeparator);
            AppendP(destination, parts[order[i]]);
        }
        return;
    }
    unsigned char text[256];
    if (kind == 1 || kind == 2 || kind == 3) {
        int16_t form = kind == 1 ? kTbShortDate : (kind == 2 ? kTbAbbrevDate : kTbLongDate);
        TbDateString(DateSeconds(date), form, text);
        if (kind == 2)
            FixJuneJuly(text, date.month);
        TakeText(destination, text);
    } else if (TbGetScriptVariable(kTbScriptSysScript) == 1) {
        EnglishLongDate(destination, YearMonthDay{date.year, date.month, date.day}, kind == kDateInternalLong);
    } else {
        // Of the kinds not handled further up, only kDateInternalLong gets the long form; the
        // others get the abbreviated one.
        bool full = kind == kDateInternalLong;
        TbDateString(DateSeconds(date), full ? kTbLongDate : kTbAbbrevDate, text);
        if (!full)
            FixJuneJuly(text, date.month);
        TakeText(destination, text);
    }
    if (kind >= 3) {
        // The toolbox writes four year digits: a longer year is put back whole.
        unsigned char year[32] = {0};
        AppendNumber(year, date.year < 0 ? -int32_t(date.year) : date.year, 1);
        // The length is compared first so that the tail's start cannot fall before the text.
        bool endsWithYear = destination[0] >= year[0]
            && std::memcmp(destination + 1 + destination[0] - year[0], year + 1, year[0]) == 0;
        if (year[0] > 4 && !endsWithYear) {
            // A 16-bit year has at most five digits, so cut is 4 here: a text ending in 2345 for
            // the year 12345 loses those four and gets all five.
            int32_t cut = year[0] - 1;
            destination[0] = uint8_t(destination[0] > cut ? destination[0] - cut : 0);
            AppendP(destination, year);
        }
    }
}

void TextToDate(const unsigned char* text, VDateRecord* date)
{
    if (date == nullptr)
        return;
    *date = VDateRecord{0, 0, 0};
    if (text == nullptr)
        return;
    VDateRecord iso{};
    int32_t ignored = 0;
    // ISO text must be tried first: it also holds three digit groups, and a day-month-year order
    // would take 2004 for the day.
    if (ParseISODateTime(text, &iso, &ignored)) {
        *date = iso;
        return;
    }
    int64_t groups[3] = {};
    // All three fields are required; a text such as 5/1 gives the null date, and no year is filled
    // in.
    if (ReadDigitGroups(text, groups, 3) < 3)
        return;
    int64_t day = 0;
    int64_t month = 0;
    int64_t year = 0;
    switch (TbGetIntlResource().dateOrder) {
    case kTbDateOrderDMY: day = groups[0]; month = groups[1]; year = groups[2]; break;
    case kTbDateOrderYMD: year = groups[0]; month = groups[1]; day = groups[2]; break;
    case kTbDateOrderMYD: month = groups[0]; year = groups[1]; day = groups[2]; break;
    case kTbDateOrderDYM: day = groups[0]; year = groups[1]; month = groups[2]; break;
    case kTbDateOrderYDM: year = groups[0]; day = groups[1]; month = groups[2]; break;
    default: month = groups[0]; day = groups[1]; year = groups[2]; break;
    }
    // The value decides, not the number of digits typed: 0029 gets a century just as 29 does.
    if (year < 100 && !(day == 0 && month == 0 && year == 0)) {
        int32_t base = 0;
        int32_t pivot = 0;
        GetCenturyWindow(&base, &pivot);
        // With base 1900 and pivot 30, 29 becomes 2029 and 30 becomes 1930.
        year += year < pivot ? base + 100 : base;
    }
    // A zero day or month leaves the null date, which is how 00/00/00 reads back. Upper limits are
    // not tested, so day 45 gets through for IsValidDate to refuse.
    if (day > 0 && month > 0 && year >= 0)
        *date = VDateRecord{ClampToShort(day), ClampToShort(month), ClampToShort(year)};
}

void FormatTime(int32_t seconds, unsigned char* destination, int16_t kind)
{
    if (destination == nullptr)
        return;
    Clear(destination);
    if (kind == kTimeISO) {
        FormatISODateTime(VDateRecord{0, 0, 0}, destination, seconds);
        return;
    }
    int64_t total = seconds;
    // Taking the sign out once keeps the parts below positive: -3661 is written -01:01:01 as
    // kTimeHMS. total has 64 bits, so even the lowest int32_t can be negated.
    if (total < 0 && kind != kTimeAmPm) {
        AppendChar(destination, '-');
        total = -total;
    }
    int64_t hours = total / 3600;
    int64_t minutes = total / 60 % 60;
    int64_t secs = total % 60;
    // Kinds 0 and 1 give 01:02:03; a kind without a case of its own outside that range gives
    // 1:2:3.
    bool padded = kind >= 0 && kind <= 2;
    unsigned char word[256];
    auto appendCount = [&](int64_t count, int16_t singular, int16_t plural, int32_t width) {
        AppendNumber(destination, count, width);
        // Zero takes the singular, as one does.
        GetTimeWord(count > 1 ? plural : singular, word);
        AppendP(destination, word);
    };
    unsigned char separator[256];
    GetTimeWord(kTimeWordSeparator, separator);
    switch (kind) {
    case kTimeWordsHMS:
        if (hours > 0)
            appendCount(hours, kTimeWordHour, kTimeWordHours, 1);
        if (minutes > 0)
            appendCount(minutes, kTimeWordMinute, kTimeWordMinutes, 1);
        // The seconds are written even when 0, so the text is never empty: 3600 gives "1 hour 0
        // second" with the built-in words.
        appendCount(secs, kTimeWordSecond, kTimeWordSeconds, 1);
        break;
    case kTimeWordsHM:
        if (hours > 0)
            appendCount(hours, kTimeWordHour, kTimeWordHours, 1);
        appendCount(minutes, kTimeWordMinute, kTimeWordMinutes, 1);
        break;
    case kTimeAmPm: {
        int64_t h = ((total / 3600) % 24 + 24) % 24;
        int64_t m = ((total / 60) % 60 + 60) % 60;
        // Hours 0 and 12 both show as 12: half past midnight is 12:30 AM, half past noon 12:30 PM,
        // and 13:05 is 1:05 PM.
        AppendNumber(destination, h == 0 || h == 12 ? 12 : h % 12, 1);
        AppendP(destination, separator);
        AppendNumber(destination, m, 2);
        GetTimeWord(h < 12 ? kTimeWordMorning : kTimeWordAfternoon, word);
        AppendP(destination, word);
        break;
    }
    case kTimeHM:
        // Hours are not reduced to one day: 90000 seconds gives 25:00.
        AppendNumber(destination, hours, 2);
        AppendP(destination, separator);
        AppendNumber(destination, minutes, 2);
        break;
    default:
        AppendNumber(destination, hours, padded ? 2 : 1);
        AppendP(destination, separator);
        AppendNumber(destination, minutes, padded ? 2 : 1);
        AppendP(destination, separator);
        AppendNumber(destination, secs, padded ? 2 : 1);
        break;
    }
}

void TextToTime(const unsigned char* text, int32_t* seconds)
{
    if (seconds == nullptr)
        return;
    *seconds = 0;
    // Set before the text is looked at, so that a failure from an earlier call does not linger.
    TimeValidFlag = true;
    if (text == nullptr)
        return;
    VDateRecord ignored{};
    int32_t iso = 0;
    if (ParseISODateTime(text, &ignored, &iso)) {
        *seconds = iso;
        return;
    }
    unsigned char marker[256];
    GetTimeWord(kTimeWordAfternoonMarker, marker);
    // The marker is compared with case, hence the separate test for a small p. Afternoon is
    // settled first, so a text with both an a and a p counts as afternoon.
    bool afternoon = Contains(text, marker) || ContainsByte(text, 'p');
    bool morning = !afternoon && (ContainsByte(text, 'a') || ContainsByte(text, 'A'));
    int64_t fields[3] = {};
    // Groups that are missing stay 0, so "7" alone reads as 7:00:00.
    ReadDigitGroups(text, fields, 3);
    int64_t hours = fields[0];
    // 12 in the morning is the first hour of the day, 12 in the afternoon
    // is noon: 12 is never moved a second time.
    if (morning && hours == 12)
        hours = 0;
    else if (afternoon && hours < 12)
        hours += 12;
    // The flag is the only consequence: the sum is still made, and 1:75 gives 3600 + 4500 = 8100
    // seconds.
    if (fields[1] >= 60 || fields[2] >= 60)
        TimeValidFlag = false;
    // An hour group can come close to 10^10, so the sum is made in 64 bits and limited to the
    // int32_t maximum afterwards.
    int64_t total = hours * 3600 + fields[1] * 60 + fields[2];
    *seconds = int32_t(total > 2147483647 ? 2147483647 : total);
}
