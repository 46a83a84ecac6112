// Text patterns, names and HTTP dates.
#include "db/TextPatterns.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/core/VStr.h"
#include "framework/core/VString.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbScript.h"

namespace {

NullWebTimeoutDelegate sNullDelegate;
// Starts at the null delegate and is only ever set from a reference, so callers use it without a
// null check.
WebTimeoutDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("WebTimeoutDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
    "Nov", "Dec"};
constexpr int64_t kSecondsPerDay = 86400;

// Scans without recursion and goes back only to the latest "*". Matching "abcbd" against "a*bd":
// after "a" the star is noted at text "bcbd"; "b" fits but "c" is not "d", so the star swallows
// "b" and then "c", and "bd" fits the rest. Earlier stars need no retry, because the latest one
// can absorb whatever they could have.
bool Match(const char* text, const char* pattern, bool any)
{
    auto same = [any](char t, char p) { return t == p || (any && p == '?'); };
    const char* starPattern = nullptr;   // after the latest "*"
    const char* starText = nullptr;      // where that "*" will take one more character
    while (*text != '\0') {
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            if (*pattern == '\0')
                return true;
            starPattern = pattern;
            starText = text;
            continue;
        }
        if (*pattern != '\0' && same(*text, *pattern)) {
            ++text;
            ++pattern;
            continue;
        }
        if (starPattern == nullptr)
            return false;
        pattern = starPattern;
        text = ++starText;
    }
    // The text is used up, so only stars, which also match nothing, may remain in the pattern.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace

bool MatchPattern(const char* text, const char* pattern)
{
    return Match(text, pattern, false);
}

bool MatchPatternWithAny(const char* text, const char* pattern)
{
    return Match(text, pattern, true);
}

bool IsValidName(const unsigned char* name)
{
    if (name == nullptr || name[0] == 0)
        return false;
    for (int16_t i = 1; i <= name[0]; ++i) {
        // Bytes belonging to a multi-byte character are skipped, so one that happens to equal a
        // space or a digit does not spoil the name. The byte offset passed here counts from 0,
        // while i counts from 1.
        if (TbCharByteType(name + 1, int16_t(i - 1), kTbCurrentScript) != kTbSingleByte)
            continue;
        if (name[i] == ' ')
            return false;
        if (i == 1 && name[i] >= '0' && name[i] <= '9')
            return false;
    }
    return true;
}

uint8_t ArrayElementKind(uint8_t arrayKind)
{
    switch (arrayKind) {
    case 14: return 1;
    case 15:
    case 16: return 9;
    case 17: return 4;
    case 21: return 0;
    case 22: return 6;
    default: return 2;
    }
}

bool IsArrayKind(uint8_t kind)
{
    return (kind >= 14 && kind <= 18) || kind == 21 || kind == 22;
}

int32_t NumberInBrackets(const VString& text)
{
    VStr<1> open;
    open.FromUniChar(u'[');
    VStr<1> close;
    close.FromUniChar(u']');
    int32_t from = text.Find(open, 1, 1);
    int32_t to = text.Find(close, 1, 1);
    // Only the first bracket of each sort is considered: "a]b[3]" gives 0 although a complete pair
    // follows.
    if (from <= 0 || to <= 0 || to < from)
        return 0;
    VStr<255> inside;
    inside.FromString(text);
    inside.KeepRange(from, to - from);
    return inside.GetLong();
}

void FormatHttpDate(const HttpDateTime& date, unsigned char* out)
{
    const char* day = date.weekday >= 1 && date.weekday <= 7 ? kDayNames[date.weekday - 1] : "";
    const char* month = date.month >= 1 && date.month <= 12 ? kMonthNames[date.month - 1] : "";
    char text[256];
    int n = std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", day, int(date.day), month,
        int(date.year), int(date.hour), int(date.minute), int(date.second));
    if (n < 0)
        n = 0;
    // snprintf returns the length the whole text would have had, so it is cut to what the buffer
    // and a Pascal length byte can hold.
    if (n > 255)
        n = 255;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text, size_t(n));
}

void FormatHttpDateFromNow(unsigned char* out, int32_t mode)
{
    // Set first, so that the early returns below leave an empty text.
    out[0] = 0;
    int64_t t = int64_t(std::time(nullptr));
    int32_t timeout = sDelegate->ProcessWebTimeout();
    switch (mode) {
    case -1:
        t -= kSecondsPerDay;
        break;
    case 1:
        if (timeout == kNoWebTimeout)
            return;
        // The time-out is in ticks, sixty to the second: 3600 ticks move the date on by 60
        // seconds.
        t += timeout / 60;
        break;
    case 2:
        if (timeout == kNoWebTimeout)
            return;
        t += kSecondsPerDay;
        break;
    default:
        break;
    }
    std::time_t when = std::time_t(t);
    std::tm utc {};
    if (gmtime_r(&when, &utc) == nullptr)
        return;
    HttpDateTime date = {int16_t(utc.tm_year + 1900), int16_t(utc.tm_mon + 1), int16_t(utc.tm_mday),
        int16_t(utc.tm_hour), int16_t(utc.tm_min), int16_t(utc.tm_sec), int16_t(utc.tm_wday + 1)};
    FormatHttpDate(date, out);
}

int32_t LocalUtcOffset()
{
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    if (gmtime_r(&now, &utc) == nullptr)
        return 0;
    // Lets mktime decide whether daylight saving applies. The UTC fields are then read as local
    // time, and the difference is the offset: one hour east, 12:00 UTC read as local is 11:00 UTC,
    // which gives 3600.
    utc.tm_isdst = -1;
    std::time_t asLocal = std::mktime(&utc);
    return int32_t(now - asLocal);
}

void SetWebTimeoutDelegate(WebTimeoutDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetWebTimeoutDelegate()
{
    sDelegate = &sNullDelegate;
}
