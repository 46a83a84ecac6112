/*
 * Text helpers for the web code that work on single bytes: search and comparison without regard to
 * case, HTTP dates in both directions, a MIME type lookup, and percent and HTML encoding. Whatever
 * ignores case goes through Lower, and the MIME lookup is built on FindText. Results depend on the
 * arguments alone, except for the character set: SetWebCharSetIndex stores an index that later
 * WebCharSetName calls read, and until then it is 0, which names ISO-8859-1.
 */
#include "web/WebHelpers.h"

#include "platform/toolbox/TbFiles.h"

#include <array>
#include <cstdio>

namespace {

// Folds A to Z only, whatever the locale. Bytes from 128 up pass unchanged, so accented letters
// match only byte for byte.
uint8_t Lower(uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c;
}

const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
    "Dec"};

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, which puts the leap day last: January and February become
    // months 10 and 11 of the year before. 1970-01-01 gives year 1969, era 4, yoe 369, doy 306 and
    // doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2;
    // Integer division rounds toward zero, so a negative year is moved down by 399 first; that
    // keeps yoe within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct MimeEntry {
    const char* suffix;
    const char* type;
    int32_t flags;
};
// In the table's order; the two placeholders first.
const MimeEntry kMimeTable[] = {
    {".****", "application/octet-stream", 0}, {".****", "", 0},
    {".htm", "text/html", 16}, {".html", "text/html", 16},
    {".shtml", "text/html", 144}, {".shtm", "text/html", 144},
    {".xml", "text/xml", 208}, {".dtd", "text/xml", 208}, {".xsl", "application/xml", 208},
    {".css", "text/css", 0}, {".wml", "text/vnd.wap.wml", 208}, {".js", "application/x-javascript", 0},
    {".asp", "text/html", 0}, {".exe", "application/octet-stream", 256}, {".dll", "", 512},
    {".pl", "", 1024}, {".cgi", "", 1024}, {".acgi", "", 1024}, {".php", "", 2048}, {".php3", "", 2048},
    {".gif", "image/gif", 32}, {".jpg", "image/jpeg", 32}, {".jpeg", "image/jpeg", 32},
    {".jpe", "image/jpeg", 32}, {".jfif", "image/jpeg", 0}, {".pic", "image/pict", 0},
    {".pict", "image/pict", 0}, {".tif", "image/tiff", 0}, {".tiff", "image/tiff", 0},
    {".wbmp", "image/vnd.wap.wbmp", 0}, {".pdf", "application/pdf", 0}, {".rtf", "application/rtf", 0},
    {".ps", "application/postscript", 0}, {".eps", "application/postscript", 0}, {".txt", "text/plain", 0},
    {".text", "text/plain", 0},
    {".hqx", "application/mac-binhex40", 0}, {".sit", "application/x-stuffit", 0},
    {".bin", "application/x-stuffit", 0}, {".z", "application/x-zip", 0}, {".zip", "application/x-zip", 0},
    {".gz", "application/x-gzip", 0}, {".tar", "application/x-tar", 0},
    {".mpeg", "video/mpeg", 0}, {".mpg", "video/mpeg", 0}, {".mov", "video/quicktime", 0},
    {".moov", "video/quicktime", 0},
    {".hqx", "application/mac-binhex40", 0}, {".sit", "application/x-stuffit", 0},
    {".bin", "application/x-stuffit", 0}, {".z", "application/x-zip", 0}, {".zip", "application/x-zip", 0},
    {".gz", "application/x-gzip", 0}, {".tar", "application/x-tar", 0},
    {".wmlc", "application/vnd.wap.wmlc", 0}, {".wmlsc", "application/vnd.wap.wmlscriptc", 0},
    {".xls", "application/vnd.ms-excel", 0}, {".doc", "application/msword", 0},
    {".ppt", "application/ms-powerpoint", 0}, {".pps", "application/ms-powerpoint", 0},
    {".swf", "application/x-shockwave-flash", 0},
    // This system's extension libraries, beside the ".dll" name.
    {".so", "", 512},
};
// Stops the build when entries are added or dropped without changing the count. Their order
// matters too, since the lookup takes the first match.
static_assert(std::size(kMimeTable) == 62);

// The character sets' names by index; index 4 (the user's own set) sends none.
const char* const kCharSetNames[] = {"ISO-8859-1", "Shift_JIS", "Big5", "EUC-KR", "", "ISO-8859-1",
    "ISO-8859-2", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-9"};
int32_t sCharSet = 0;

// Gives -1 for a byte that is no hexadecimal digit, by which PercentDecode recognises a malformed
// escape.
int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendHex(std::string* out, uint8_t c)
{
    static const char kDigits[] = "0123456789ABCDEF";
    *out += '%';
    *out += kDigits[c >> 4];
    *out += kDigits[c & 15];
}

} // namespace

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(uint8_t(a[i])) != Lower(uint8_t(b[i])))
            return false;
    return true;
}

// The offset of the first match, or -1. Offset 0 is a valid match, so callers have to test for >=
// 0. An empty needle is found at 0, even in an empty text.
int64_t FindText(const std::string& needle, const std::string& text)
{
    if (needle.size() > text.size())
        return -1;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && Lower(uint8_t(text[i + j])) == Lower(uint8_t(needle[j])))
            ++j;
        if (j == needle.size())
            return int64_t(i);
    }
    return -1;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    // A text shorter than the prefix fails on the size test before anything past its end is read;
    // an empty prefix matches any text.
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || Lower(uint8_t(text[i])) != Lower(uint8_t(prefix[i])))
            return false;
    return true;
}

int16_t ParseRequestMethod(const uint8_t* line, size_t length)
{
    const auto starts = [&](const char* word, size_t size) {
        // The byte after the word is read below and must be a space, so the line has to be longer
        // than the word: "GET /" is a GET, while "GETX" and a bare "GET" end as kRequestOther.
        if (length <= size)
            return false;
        for (size_t i = 0; i < size; ++i)
            if (Lower(line[i]) != Lower(uint8_t(word[i])))
                return false;
        return line[size] == ' ';
    };
    if (starts("GET", 3))
        return kRequestGet;
    if (starts("POST", 4))
        return kRequestPost;
    if (starts("HEAD", 4))
        return kRequestHead;
    return kRequestOther;
}

std::string FormatHTTPDate(int64_t seconds)
{
    TbNativeTimeParts parts = {};
    TbNativeSplitTime(seconds, /*local=*/false, &parts);
    // Rounds down for times before 1970, where plain division would round toward zero: -1 second
    // belongs to day -1, not day 0.
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // Adding 7 lifts a negative remainder: day 0 gives 4, "Thu", and day -1 gives (-1 + 7 + 4) % 7
    // = 3, "Wed".
    const int weekday = int(((days % 7) + 7 + 4) % 7);   // 1970-01-01 was a Thursday
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDayNames[weekday], parts.day,
        kMonthNames[(parts.month + 11) % 12], parts.year, parts.hour, parts.minute, parts.second);
    return text;
}

// Reads the fixed columns that FormatHTTPDate writes: in "Thu, 01 Jan 1970 00:00:00 GMT" the day
// starts at column 6, the month at 9, the year at 13 and the time at 18, 21 and 24. The length
// test keeps these reads inside the text. The result is written only on success.
bool ParseHTTPDate(const std::string& text, int64_t* seconds)
{
    // Columns counted from 1, as the date's Pascal string counts them.
    if (text.size() < 26)
        return false;
    const auto at = [&](size_t column) { return uint8_t(text[column - 1]); };
    const auto digits = [&](size_t column, size_t count, int64_t* value) {
        *value = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t c = at(column + i);
            if (c < '0' || c > '9')
                return false;
            *value = *value * 10 + (c - '0');
        }
        return true;
    };
    const auto name = [&](size_t column, const char* word) {
        for (size_t i = 0; i < 3; ++i)
            if (Lower(at(column + i)) != Lower(uint8_t(word[i])))
                return false;
        return true;
    };
    // The weekday must be one of the seven names, but the result is computed from the day, month
    // and year.
    bool dayFound = false;
    for (const char* day : kDayNames)
        dayFound = dayFound || name(1, day);
    int64_t month = 0;
    for (int i = 0; i < 12 && month == 0; ++i)
        if (name(9, kMonthNames[i]))
            month = i + 1;
    int64_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!dayFound || month == 0 || !digits(6, 2, &day) || !digits(13, 4, &year) || !digits(18, 2, &hour)
        || !digits(21, 2, &minute) || !digits(24, 2, &second))
        return false;
    if (day <= 0 || year <= 0)
        return false;
    *seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

int32_t MimeTypeForPath(const std::string& path, std::string* type)
{
    for (const MimeEntry& entry : kMimeTable) {
        const std::string suffix = entry.suffix;
        const int64_t at = FindText(suffix, path);
        // The suffix has to end the path: in "x.html" the entry ".htm" is found but stops one byte
        // short, so the search goes on to ".html".
        bool match = at >= 0 && size_t(at) + suffix.size() == path.size();
        // A MIME type can stand in for the path: "image/gif" yields flags 32.
        // "application/octet-stream" stops at the first placeholder with flags 0, ahead of the
        // ".exe" entry. Empty types are left out because an empty path would match them.
        if (!match && entry.type[0] != '\0') {
            const std::string typeText = entry.type;
            const int64_t typeAt = FindText(typeText, path);
            match = typeAt >= 0 && size_t(typeAt) + typeText.size() == path.size();
        }
        if (match) {
            if (type != nullptr)
                *type = entry.type;
            return entry.flags;
        }
    }
    // Known types such as ".css" have flags 0 as well, so only 0 together with an empty type means
    // that nothing matched.
    if (type != nullptr)
        type->clear();
    return 0;
}

std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == '+') {
            // An escape needs two hexadecimal digits after the "%": "%41+b" becomes "A b", while
            // "100%" and "%zz" come out as they stand.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() + 0 && HexValue(uint8_t(text[i + 1])) >= 0
            && HexValue(uint8_t(text[i + 2])) >= 0) {
            out += char(HexValue(uint8_t(text[i + 1])) * 16 + HexValue(uint8_t(text[i + 2])));
            // Skips the digits just used. The output is not decoded again, so "%2541" gives "%41"
            // and not "A".
            i += 2;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string WebEncodeText(const std::string& text, int16_t mode, bool escapeColon, bool extendedCharacters)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const uint8_t c = uint8_t(ch);
        // Special bytes become decimal references, "<" giving "&#60;". extendedCharacters matters
        // only in this mode and lets bytes above 126 through; escapeColon matters only for URLs. A
        // mode that is none of the three yields an empty string.
        if (mode == kEncodeHtml) {
            const bool special = c == '"' || c == '%' || c == '&' || c == '<' || c == '=' || c == '>';
            if (special || (c > 126 && !extendedCharacters))
                out += "&#" + std::to_string(c) + ";";
            else
                out += char(c);
        } else if (mode == kEncodeUrl) {
            const bool special = c == ' ' || c == '"' || c == '%' || c == '&' || c == '<' || c == '=' || c == '>'
                || c >= 127 || (escapeColon && c == ':');
            if (special)
                AppendHex(&out, c);
            else
                out += char(c);
        } else if (mode == kEncodeConvertOnly) {
            out += char(c);
        }
    }
    return out;
}

std::string WebCharSetName()
{
    if (sCharSet < 0 || size_t(sCharSet) >= std::size(kCharSetNames))
        return "";
    return kCharSetNames[sCharSet];
}

// Stored without a check: WebCharSetName tests the range on each read and gives an empty name for
// an index outside 0 to 11.
void SetWebCharSetIndex(int32_t index)
{
    sCharSet = index;
}
