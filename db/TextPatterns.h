// Small routines where the application meets text protocols: matching a
// text against a pattern with "*" (and "?"), deciding whether a text may
// serve as a name, the language's array kinds and their element kinds, the
// number written between square brackets, and the date texts HTTP headers
// and cookies carry.
#pragma once

#include <cstdint>

class VString;

// Zero-terminated byte strings; "*" matches any run of characters (also
// none); every other character matches itself, case-sensitively.
bool MatchPattern(const char* text, const char* pattern);
// The same, with "?" matching any single character.
bool MatchPatternWithAny(const char* text, const char* pattern);
// Not empty, no space, not beginning with a digit.
bool IsValidName(const unsigned char* name);
uint8_t ArrayElementKind(uint8_t arrayKind);
bool IsArrayKind(uint8_t kind);
// The integer between the first "[" and the first "]" when the "[" comes
// first; 0 otherwise.
int32_t NumberInBrackets(const VString& text);

struct HttpDateTime {
    int16_t year;
    int16_t month;      // 1 to 12
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t weekday;    // 1 = Sunday to 7 = Saturday
};
// "Sun, 06 Nov 1994 08:49:37 GMT" as a Pascal string.
void FormatHttpDate(const HttpDateTime& date, unsigned char* out);
// Modes: -1 a day ago; 0 now; 1 now plus the process's web time-out; 2 a
// day from now. Modes 1 and 2 give an empty text when there is no time-out.
void FormatHttpDateFromNow(unsigned char* out, int32_t mode);
// The local offset from UTC in seconds, positive east of Greenwich.
int32_t LocalUtcOffset();

constexpr int32_t kNoWebTimeout = 0x7FFFFFFE;
// The current process's web time-out in ticks (kNoWebTimeout: none), from
// the web server above, which the composition root hands in; the null one
// answers none.
class WebTimeoutDelegate {
public:
    virtual ~WebTimeoutDelegate() = default;
    virtual int32_t ProcessWebTimeout() = 0;
};
class NullWebTimeoutDelegate final : public WebTimeoutDelegate {
public:
    int32_t ProcessWebTimeout() override { return kNoWebTimeout; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetWebTimeoutDelegate(WebTimeoutDelegate& delegate);
void ResetWebTimeoutDelegate();
