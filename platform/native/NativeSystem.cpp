// The system clock and the locale conventions, over clock_gettime,
// newlocale/nl_langinfo_l and ICU's converters.
#include "platform/native/NativeSystem.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <langinfo.h>
#include <sys/random.h>
#include <cerrno>
#include <locale.h>
#include <time.h>

#include <cstring>
#include <string>

namespace {

using Units = std::u16string;

// The bytes of the locale's code set as UTF-16; empty when they do not convert.
Units ToUnits(const char* bytes, const char* codeSet)
{
    if (bytes == nullptr || *bytes == 0)
        return Units();
    // ICU calls do nothing when the status they are given already holds a failure, so it is reset
    // before the second attempt with UTF-8.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(codeSet != nullptr && *codeSet != 0 ? codeSet : "UTF-8", &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        converter = ucnv_open("UTF-8", &status);
        if (U_FAILURE(status))
            return Units();
    }
    const int32_t length = static_cast<int32_t>(std::strlen(bytes));
    // One unit per byte is enough for UTF-8, where even a four-byte sequence gives just two units;
    // the extra unit leaves room for the terminator. An overflow would set a failure status and
    // end in an empty text.
    Units out(static_cast<size_t>(length) + 1, u'\0');
    const int32_t produced = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()),
        static_cast<int32_t>(out.size()), bytes, length, &status);
    ucnv_close(converter);
    if (U_FAILURE(status) || produced <= 0)
        return Units();
    out.resize(static_cast<size_t>(produced));
    return out;
}

// The first unit of a text, or keep when the text is empty.
uint16_t FirstUnitOr(const Units& text, uint16_t keep)
{
    // A separator of several units is cut to its first one, since the conventions hold a single
    // unit for each.
    return text.empty() ? keep : static_cast<uint16_t>(text[0]);
}

void CopyDesignator(const Units& text, uint16_t (&out)[16])
{
    // Stops at 15 units so that the terminator fits: a text of 20 units leaves its zero in
    // out[15], an empty one in out[0].
    size_t i = 0;
    for (; i < text.size() && i < 15; ++i)
        out[i] = static_cast<uint16_t>(text[i]);
    out[i] = 0;
}

// A literal of a format that separates its parts: not a letter or digit
// (the Japanese formats write their parts with the ideographs for year,
// month and day, which no other system takes as separators).
bool IsSeparator(uint16_t c)
{
    return c != 0 && !u_isalnum(c);
}

// Day of the week (0 Sunday) of a Gregorian date.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day)
{
    static const int32_t kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12)
        return 0;
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year. The table of month offsets relies on this.
    if (month < 3)
        --year;
    // For 30 November 1997 the sum is 1997 + 499 - 19 + 4 + 2 + 30 = 2513, a multiple of 7, hence
    // 0 for Sunday.
    const int32_t result = (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
    return result < 0 ? result + 7 : result;
}

} // namespace

uint32_t NativeMillisecondCount()
{
    struct timespec now {};
    // The monotonic clock is asked when the boot clock fails; on Linux it leaves out the time
    // spent suspended.
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0 && clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    const uint64_t millis = static_cast<uint64_t>(now.tv_sec) * 1000u
        + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // The sum is made in 64 bits and cut here, so the count wraps to 0 after about 49.7 days.
    // Differences between two counts stay right across the wrap when taken in unsigned arithmetic.
    return static_cast<uint32_t>(millis);
}

void NativeDateFormatFacts(const uint16_t* format, int32_t* order, uint16_t* separator)
{
    // Each position is the rank of that part among the date parts seen so far, -1 while unseen.
    // "%d.%m.%Y" gives day 0, month 1 and year 2, with '.' as the separator.
    int32_t dayAt = -1;
    int32_t monthAt = -1;
    int32_t yearAt = -1;
    int32_t parts = 0;
    uint16_t found = 0;
    bool afterFirst = false;
    for (const uint16_t* p = format; p != nullptr && *p != 0; ++p) {
        if (*p != '%') {
            if (afterFirst && found == 0 && IsSeparator(*p))
                found = *p;
            continue;
        }
        uint16_t c = p[1];
        // Flags and widths of the GNU forms ("%-d", "%02m", "%Ey").
        int32_t skip = 1;
        // Looks past the flags without moving p: for "%-d" skip ends at 2 and c at 'd'. The scan
        // stops at the terminator, so a format that ends within a conversion just ends the loop.
        while (c == '-' || c == '_' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O'
            || (c >= '1' && c <= '9')) {
            ++skip;
            c = p[skip];
        }
        if (c == 0)
            break;
        p += skip;
        switch (c) {
        case 'd':
        case 'e':
            // The first mention of a part fixes its rank; a repeated one changes nothing.
            if (dayAt < 0)
                dayAt = parts++;
            break;
        case 'm':
        case 'b':
        case 'B':
        case 'h':
            if (monthAt < 0)
                monthAt = parts++;
            break;
        case 'y':
        case 'Y':
        case 'C':
        case 'G':
        case 'g':
            if (yearAt < 0)
                yearAt = parts++;
            break;
        case 'F':
            // The combined forms count when none of the three parts has been seen yet, which keeps
            // the ranks consistent.
            if (yearAt < 0 && monthAt < 0 && dayAt < 0) {
                yearAt = parts++;
                monthAt = parts++;
                dayAt = parts++;
            }
            // The separator inside the combined form is the first one only if no conversion came
            // before it.
            if (!afterFirst)
                found = '-';
            break;
        case 'D':
            if (yearAt < 0 && monthAt < 0 && dayAt < 0) {
                monthAt = parts++;
                dayAt = parts++;
                yearAt = parts++;
            }
            if (!afterFirst)
                found = '/';
            break;
        case '%':
            if (afterFirst && found == 0)
                found = '%';
            // An escaped percent sign is literal text, so this goes on to the next character
            // without marking a first conversion as seen.
            continue;
        default:
            break;
        }
        // Conversions that are no date part, such as a weekday name, also count as the first
        // conversion.
        afterFirst = true;
    }
    int32_t result = kNativeDateOrderMDY;
    if (dayAt >= 0 && monthAt >= 0 && yearAt >= 0) {
        if (yearAt == 0)
            result = kNativeDateOrderYMD;
        else if (dayAt < monthAt)
            result = kNativeDateOrderDMY;
    }
    if (order != nullptr)
        *order = result;
    if (separator != nullptr)
        *separator = found;
}

uint16_t NativeTimeFormatSeparator(const uint16_t* format)
{
    bool afterFirst = false;
    for (const uint16_t* p = format; p != nullptr && *p != 0; ++p) {
        if (*p != '%') {
            if (afterFirst && IsSeparator(*p))
                return *p;
            continue;
        }
        uint16_t c = p[1];
        int32_t skip = 1;
        while (c == '-' || c == '_' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O'
            || (c >= '1' && c <= '9')) {
            ++skip;
            c = p[skip];
        }
        if (c == 0)
            break;
        p += skip;
        // These forms contain their colons implicitly, so the answer is known without a literal
        // character.
        if (c == 'T' || c == 'R' || c == 'r')
            return ':';
        if (c == '%') {
            if (afterFirst)
                return '%';
            continue;
        }
        afterFirst = true;
    }
    return 0;
}

int32_t NativeFirstDayOfWeek(uint32_t weekFirstDay, int32_t firstWeekday)
{
    const int32_t year = static_cast<int32_t>(weekFirstDay / 10000);
    // 19971201 splits into year 1997, month 12 and day 1.
    const int32_t month = static_cast<int32_t>(weekFirstDay / 100 % 100);
    const int32_t day = static_cast<int32_t>(weekFirstDay % 100);
    const int32_t base = weekFirstDay == 0 ? 0 : DayOfWeek(year, month, day);
    const int32_t offset = firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday - 1 : 0;
    // Two spellings of a Monday start agree: 19971130 (a Sunday, 0) with weekday 2 gives 0 + 1,
    // and 19971201 (a Monday, 1) with weekday 1 gives 1 + 0. A zero date counts as Sunday and a
    // weekday outside 1 to 7 as the date's own day.
    return (base + offset) % 7;
}

bool NativeReadLocaleConventions(const char* localeName, NativeLocaleConventions* out)
{
    if (out == nullptr)
        return false;
    *out = NativeLocaleConventions{};
    // A locale object of its own, which must be freed on each path after this point.
    locale_t locale = newlocale(LC_ALL_MASK, localeName != nullptr ? localeName : "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return false;
    const char* codeSet = nl_langinfo_l(CODESET, locale);

    // The current default is passed as the value to keep, so an empty or unconvertible separator
    // leaves it standing.
    out->decimalSeparator = FirstUnitOr(ToUnits(nl_langinfo_l(RADIXCHAR, locale), codeSet), out->decimalSeparator);
    out->thousandsSeparator = FirstUnitOr(ToUnits(nl_langinfo_l(THOUSEP, locale), codeSet), out->thousandsSeparator);

    const Units dateFormat = ToUnits(nl_langinfo_l(D_FMT, locale), codeSet);
    int32_t order = kNativeDateOrderMDY;
    uint16_t dateSeparator = 0;
    NativeDateFormatFacts(reinterpret_cast<const uint16_t*>(dateFormat.c_str()), &order, &dateSeparator);
    out->dateOrder = order;
    if (dateSeparator != 0)
        out->dateSeparator = dateSeparator;
    const Units timeFormat = ToUnits(nl_langinfo_l(T_FMT, locale), codeSet);
    const uint16_t timeSeparator = NativeTimeFormatSeparator(reinterpret_cast<const uint16_t*>(timeFormat.c_str()));
    if (timeSeparator != 0)
        out->timeSeparator = timeSeparator;

    // Unlike the separators, the designators are overwritten even by an empty text, which is how a
    // 24-hour locale ends up without them.
    CopyDesignator(ToUnits(nl_langinfo_l(AM_STR, locale), codeSet), out->morning);
    CopyDesignator(ToUnits(nl_langinfo_l(PM_STR, locale), codeSet), out->evening);

    // The week data: a date that begins a week, and the first weekday
    // counted from it.
    const uint32_t weekFirstDay = static_cast<uint32_t>(
        reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, locale)));
    // This item is a raw byte holding a small number, not a digit character, so its value is used
    // directly.
    const char* firstWeekday = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, locale);
    out->firstDayOfWeek = NativeFirstDayOfWeek(weekFirstDay,
        firstWeekday != nullptr ? static_cast<int32_t>(static_cast<unsigned char>(firstWeekday[0])) : 1);

    // The strings above belong to the locale, so everything has been converted or copied before it
    // is freed.
    freelocale(locale);
    return true;
}

bool NativeRandomBytes(void* buffer, size_t count)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        // A call may deliver fewer bytes than asked for, so the loop goes on from where it
        // stopped. An interrupted call is repeated; after any other error the buffer may be partly
        // filled. A count of 0 succeeds without a call.
        ssize_t got = getrandom(out + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(got);
    }
    return true;
}
