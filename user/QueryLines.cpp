// The query editor's lines, their text forms and the query files.
#include "user/QueryLines.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/Dates.h"
#include "framework/core/ExtendedReal.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VValue.h"

#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbResources.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// The true and false words of the editor's boolean values.
constexpr int16_t kBooleanWordsList = 1060;
constexpr int16_t kTrueWordItem = 15;
constexpr int16_t kFalseWordItem = 16;

// The short date form that keeps two-digit years inside the century window.
constexpr int16_t kQueryDateForm = 4;
constexpr int16_t kQueryTimeForm = 1;

// Offsets in a stored line.
constexpr size_t kFieldAt = 0;
constexpr size_t kTableAt = 2;
constexpr size_t kComparatorAt = 4;
constexpr size_t kKindAt = 6;
// The value area runs from byte 8 up to the conjunction at byte 92, 84 bytes in all. The longest
// value, a text of 80 characters behind its length byte, takes 81 of them, so raising
// kQueryTextLimit above 83 would run into the conjunction.
constexpr size_t kValueAt = 8;
constexpr size_t kConjunctionAt = 92;

// The most lines a file may hold: its sizes stay within a 16-bit count.
constexpr int32_t kMostLines = 1024;

// The first byte holds the length, so the text needs no closing zero and may itself contain zero
// bytes.
std::string Pascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The caller's buffer must have room for 256 bytes: the length byte and up to 255 characters.
// Longer text is cut there, since one byte cannot count further, and no closing zero is written.
void ToPascal(const std::string& text, unsigned char* out)
{
    const size_t n = text.size() > 255 ? 255 : text.size();
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
}

std::string ListWord(int16_t item, const char* fallback)
{
    // The buffer starts zeroed, so a list item that is empty or was not filled in has length 0 and
    // gives way to the fallback word.
    unsigned char word[256] = {};
    TbGetIndString(word, kBooleanWordsList, item);
    return word[0] != 0 ? Pascal(word) : std::string(fallback);
}

bool SameWord(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The cast to uint8_t matters because std::tolower is undefined for negative values, which a
    // plain char above 127 can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return true;
}

std::string Trimmed(const std::string& text)
{
    // Only spaces count as blanks here; tabs stay. For "  ab " the first kept position is 2 and
    // the last is 3, so 3 - 2 + 1 = 2 characters are taken.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A whole number of the text (an optional sign, then digits only) within
// the bounds.
bool ReadWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // A sign with nothing after it, like an empty text, is not a number.
    if (i == text.size())
        return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(uint8_t(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
        // The check after each digit keeps the running value small, so a long row of digits cannot
        // overflow it. It allows one more than high because the sign is applied later: for an
        // integer field "-32768" passes through 32768 here, while "32768" without the sign is
        // refused by the bounds test below.
        if (value > high + 1)
            return false;
    }
    value = negative ? -value : value;
    if (value < low || value > high)
        return false;
    *out = value;
    return true;
}

// A real of the text: digits with one decimal separator (the user's, or a
// dot) and an exponent.
bool ReadRealNumber(const std::string& text, double* out)
{
    // The number is rebuilt in plain with a dot for whichever separator was typed. Only one
    // separator is taken, whether the user's or the dot, so with a decimal comma "1,5" reads as
    // 1.5 but "1.234,5" stops at the comma and is refused.
    const unsigned char separator = TbGetIntlResource().decimalSeparator;
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        plain += text[i++];
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const unsigned char c = uint8_t(text[i]);
        if (std::isdigit(c)) {
            digits = true;
            plain += char(c);
        } else if ((c == separator || c == '.') && !point) {
            point = true;
            plain += '.';
        } else {
            break;
        }
    }
    // At least one digit must stand before any exponent, so "-", "." and "e5" are refused while
    // ".5" and "5." pass.
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            plain += text[i++];
        bool exponent = false;
        for (; i < text.size() && std::isdigit(uint8_t(text[i])); ++i) {
            exponent = true;
            plain += text[i];
        }
        if (!exponent)
            return false;
    }
    // Anything left after the number, such as a unit or a second separator, refuses the whole text
    // instead of being dropped.
    if (i != text.size())
        return false;
    char* end = nullptr;
    // strtod takes its decimal point from the C locale. Under a locale with another point it would
    // stop at the dot in plain, and the test of end would refuse the number. A value too large for
    // a double, such as "1e999", comes back infinite and is refused too.
    const double value = std::strtod(plain.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// The first run of digits of the text (with a minus sign right before it),
// as a number text; empty when it has none.
std::string DigitsOf(const std::string& text)
{
    // Only the first run counts: "12/03/99" gives "12" and "about -40 to 60" gives "-40". A
    // decimal part is lost as well, "12.5" giving "12".
    const size_t first = text.find_first_of("0123456789");
    if (first == std::string::npos)
        return {};
    const size_t end = text.find_first_not_of("0123456789", first);
    std::string digits = text.substr(first, end == std::string::npos ? std::string::npos : end - first);
    if (first > 0 && text[first - 1] == '-')
        digits.insert(digits.begin(), '-');
    return digits;
}

// Booleans count as numbers because they are held as 0 or 1 and can be read from a number. Dates
// and times do not, although a time is also held in longValue.
bool IsNumberKind(uint8_t kind)
{
    return kind == kQueryKindReal || kind == kQueryKindInteger || kind == kQueryKindLongint
        || kind == kQueryKindBoolean;
}

bool IsKnownKind(uint8_t kind)
{
    // The codes have gaps, so they are listed instead of compared with a range. A new kind must be
    // added here or the file reader refuses its lines, and it needs its own case in the text and
    // file switches as well.
    switch (kind) {
    case kQueryKindAlpha:
    case kQueryKindReal:
    case kQueryKindText:
    case kQueryKindDate:
    case kQueryKindNone:
    case kQueryKindBoolean:
    case kQueryKindInteger:
    case kQueryKindLongint:
    case kQueryKindTime:
    case kQueryKindUnconverted:
        return true;
    default:
        return false;
    }
}

void Put16(uint8_t* at, int16_t value)
{
    // Going through uint16_t gives negative numbers their two's complement bytes whatever the
    // sign: -2 is stored as FF FE. Subtable fields are negative, so this is used in ordinary
    // files.
    at[0] = uint8_t(uint16_t(value) >> 8);
    at[1] = uint8_t(value & 0xFF);
}

void Put32(uint8_t* at, int32_t value)
{
    const uint32_t v = uint32_t(value);
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

int16_t Get16(const uint8_t* at)
{
    return int16_t(uint16_t(at[0] << 8 | at[1]));
}

int32_t Get32(const uint8_t* at)
{
    // Each byte is widened to uint32_t before the shift, because a byte of 0x80 or more moved up
    // by 24 bits would not fit a signed int.
    return int32_t(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]));
}

// The 80-bit extended value, most significant byte first.
void PutExtended(uint8_t* at, double value)
{
    DoubleToExtended80BigEndian(value, at);
}

double GetExtended(const uint8_t* at)
{
    double value = 0;
    Extended80BigEndianToDouble(at, &value);
    return value;
}

} // namespace

// The result is meant to be read back by ReadQueryValueText: ChangeQueryLineKind carries a value
// from one kind to another through this text. A kind without a text form, such as
// kQueryKindUnconverted, gives an empty text, so its value does not survive a change of kind.
std::string QueryValueText(const QueryLine& line)
{
    const QueryValue& v = line.value;
    unsigned char text[256] = {};
    if (!v.given)
        return {};
    switch (line.kind) {
    case kQueryKindAlpha:
    case kQueryKindText:
        return v.text;
    case kQueryKindReal:
        RealToText(v.real, text, 0);
        return Pascal(text);
    case kQueryKindDate: {
        const VDateRecord date{v.date[0], v.date[1], v.date[2]};
        // The date words may come straight from a query file, whose reader does not test them as a
        // date, so a null or impossible date is shown as empty instead of being formatted.
        if (IsNullDate(date) || !IsValidDate(date))
            return {};
        FormatDate(date, text, kQueryDateForm);
        return Pascal(text);
    }
    case kQueryKindBoolean:
        return v.word != 0 ? ListWord(kTrueWordItem, "True") : ListWord(kFalseWordItem, "False");
    case kQueryKindInteger:
        return std::to_string(v.word);
    case kQueryKindLongint:
        return std::to_string(v.longValue);
    case kQueryKindTime:
        FormatTime(v.longValue, text, kQueryTimeForm);
        return Pascal(text);
    default:
        return {};
    }
}

bool ReadQueryValueText(const std::string& typed, QueryLine* line)
{
    // The new value is built from scratch and replaces the old one whole at the end, so nothing
    // held for an earlier kind lingers. This also happens on a refusal: "12a" typed into an
    // integer line returns false and wipes the number that was there.
    QueryValue value;
    const std::string text = Trimmed(typed);
    bool taken = true;
    int64_t whole = 0;
    unsigned char pascal[256] = {};
    switch (line->kind) {
    case kQueryKindAlpha:
    case kQueryKindText:
        // A text keeps its blanks; only its length is checked.
        value.text = typed.substr(0, size_t(kQueryTextLimit));
        // An overlong text is refused, not shortened; a caller that wants it cut, as
        // ExampleQueryLine does, must cut it before the call.
        taken = typed.size() <= size_t(kQueryTextLimit);
        break;
    case kQueryKindReal:
        taken = text.empty() || ReadRealNumber(text, &value.real);
        break;
    case kQueryKindDate: {
        if (text.empty())
            break;
        ToPascal(text, pascal);
        VDateRecord date{0, 0, 0};
        // The date starts as zeros and is judged only by what it holds after this call, so a text
        // that yields no date stays null and is refused below.
        TextToDate(pascal, &date);
        taken = !IsNullDate(date) && IsValidDate(date);
        if (taken) {
            value.date[0] = date.day;
            value.date[1] = date.month;
            value.date[2] = date.year;
        }
        break;
    }
    case kQueryKindBoolean:
        if (text.empty())
            break;
        // The words of the user's list are tried first, without regard to case, and a number only
        // after them. "0" and "0.0" give 0, "2" and "-1" give 1, and any other text is refused.
        if (SameWord(text, ListWord(kTrueWordItem, "True")))
            value.word = 1;
        else if (SameWord(text, ListWord(kFalseWordItem, "False")))
            value.word = 0;
        else if (ReadRealNumber(text, &value.real))
            value.word = value.real != 0 ? 1 : 0;
        else
            taken = false;
        // The real member only served to read the number; it is cleared so that a boolean value
        // carries nothing but its word.
        value.real = 0;
        break;
    case kQueryKindInteger:
        // An empty text skips the reading and leaves whole at 0; given then stays false below,
        // which is what tells it apart from a typed 0.
        taken = text.empty() || ReadWholeNumber(text, INT16_MIN, INT16_MAX, &whole);
        value.word = int16_t(whole);
        break;
    case kQueryKindLongint:
        taken = text.empty() || ReadWholeNumber(text, INT32_MIN, INT32_MAX, &whole);
        value.longValue = int32_t(whole);
        break;
    case kQueryKindTime: {
        if (text.empty())
            break;
        // hh:mm:ss, hh:mm or hh, each part digits only.
        int64_t parts[3] = {};
        // Parts are read from the left and those not typed stay 0: "7" is 25200 seconds, "1:30" is
        // 5400 and "1:02:03" is 3723. Hours have their own bound, since a time may exceed a day;
        // minutes and seconds stop at 59.
        int32_t count = 0;
        size_t start = 0;
        while (taken && count < 3) {
            const size_t colon = text.find(':', start);
            const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            // ReadWholeNumber accepts a leading sign, so signs are turned away here first;
            // otherwise "1:+5" would pass. An empty part, as in "1::5" or "1:", is refused as
            // well.
            taken = !part.empty() && part[0] != '-' && part[0] != '+'
                && ReadWholeNumber(part, 0, count == 0 ? 596523 : 59, &parts[count]);
            ++count;
            if (colon == std::string::npos)
                break;
            // Reaching this point means a colon followed the part just read. After the third part
            // nothing may follow, so "1:2:3:" and "1:2:3:4" are refused.
            start = colon + 1;
            if (count == 3)
                taken = false;
        }
        value.longValue = int32_t(parts[0] * 3600 + parts[1] * 60 + parts[2]);
        break;
    }
    default:
        break;
    }
    // The test is on the trimmed text, so an alpha value of blanks alone counts as not given,
    // though the blanks stay in value.text.
    value.given = taken && !text.empty();
    line->value = taken ? value : QueryValue{};
    return taken;
}

void ChangeQueryLineKind(QueryLine* line, uint8_t kind)
{
    // An unchanged kind must return here: the way through text below would lose the raw bytes of
    // an unconverted value and could lose digits of a real.
    if (line->kind == kind)
        return;
    const bool texts = (line->kind == kQueryKindAlpha || line->kind == kQueryKindText)
        && (kind == kQueryKindAlpha || kind == kQueryKindText);
    // A value that was a number is read again from its whole text, so a real 2.5 changed to an
    // integer is refused and leaves no value instead of 2. A date or time changed to a number
    // gives only its first run of digits: 01:02:03 becomes 1 as a long integer.
    const bool fromNumber = IsNumberKind(line->kind) || line->kind == kQueryKindUnconverted;
    // The text must be taken before the kind changes, because both QueryValueText and
    // ReadQueryValueText go by line->kind: the old kind here, the new one below.
    std::string text = QueryValueText(*line);
    if (!texts && !fromNumber && kind != kQueryKindAlpha && kind != kQueryKindText
        && (IsNumberKind(kind) || kind == kQueryKindUnconverted))
        text = DigitsOf(text);
    else if ((line->kind == kQueryKindAlpha || line->kind == kQueryKindText) && IsNumberKind(kind)
        && kind != kQueryKindBoolean)
        text = DigitsOf(text);
    line->kind = kind;
    if (!ReadQueryValueText(text, line))
        line->value = QueryValue{};
}

// --- query files ---

bool ExampleQueryLine(int16_t field, uint8_t kind, const std::string& typed, bool prefixes, QueryLine* line)
{
    // Only a text that is empty as typed is turned away. "=" alone passes this test and ends as a
    // line comparing with the empty value.
    if (typed.empty())
        return false;
    struct Prefix {
        const char* text;
        uint8_t comparator;
    };
    // The two-character prefixes come before their first characters alone.
    static const Prefix kPrefixes[] = {{"#", kQueryNotEqual}, {"<=", kQueryLessOrEqual}, {"<", kQueryLess},
        {">=", kQueryGreaterOrEqual}, {">", kQueryGreater}, {"=", kQueryEqual}};
    // The line is built apart and moved into the caller's only at the end, so a refusal leaves
    // *line untouched. Its table stays 0, which stands for the table queried.
    QueryLine made;
    made.field = field;
    made.kind = kind;
    made.comparator = kQueryEqual;
    made.conjunction = kQueryConjunctionAnd;
    std::string value = typed;
    // For "<=10" the entry "<=" matches before "<" is tried, leaving "10" as the value; the other
    // order would leave "=10", which no number kind can read. Without prefixes the text stays
    // whole, so "<5" in an integer field is refused.
    for (const Prefix& prefix : kPrefixes) {
        const size_t length = std::strlen(prefix.text);
        if (prefixes && typed.compare(0, length, prefix.text) == 0) {
            made.comparator = prefix.comparator;
            value = typed.substr(length);
            break;
        }
    }
    // The cut comes after the prefix is removed, so the prefix does not use up any of the 80
    // characters. It also keeps a long example from being refused for its length by the reader.
    value = value.substr(0, size_t(kQueryTextLimit));
    if (!ReadQueryValueText(value, &made))
        return false;
    // "=" alone asks for the empty value: it is a value given.
    made.value.given = true;
    *line = std::move(made);
    return true;
}

std::vector<uint8_t> WriteQueryFileBytes(const QueryLines& query)
{
    const size_t n = query.lines.size();
    // All bytes start at 0, so the gaps in a line, the unused end of its value area and the whole
    // value of a kQueryKindNone line are written as zeros without further code.
    std::vector<uint8_t> bytes(2 + n * size_t(kQueryLineBytes + kQueryCompanionBytes), 0);
    Put16(bytes.data(), int16_t(n));
    for (size_t i = 0; i < n; ++i) {
        const QueryLine& line = query.lines[i];
        // All lines come first and all companions after them. With two lines, the second starts at
        // 2 + 96 = 98 and its companion at 2 + 2 * 96 + 12 = 206.
        uint8_t* at = bytes.data() + 2 + i * size_t(kQueryLineBytes);
        Put16(at + kFieldAt, line.field);
        Put16(at + kTableAt, line.table);
        at[kComparatorAt] = line.comparator;
        at[kKindAt] = line.kind;
        uint8_t* value = at + kValueAt;
        const QueryValue& v = line.value;
        switch (line.kind) {
        case kQueryKindAlpha:
        case kQueryKindText: {
            // The length is held to 80 whatever the line contains, because the reader refuses a
            // longer text and the copy must stay inside the value area.
            const size_t length = v.text.size() > size_t(kQueryTextLimit) ? size_t(kQueryTextLimit) : v.text.size();
            value[0] = uint8_t(length);
            std::memcpy(value + 1, v.text.data(), length);
            break;
        }
        case kQueryKindReal:
            PutExtended(value, v.real);
            break;
        case kQueryKindDate:
            Put16(value, v.date[0]);
            Put16(value + 2, v.date[1]);
            Put16(value + 4, v.date[2]);
            break;
        case kQueryKindBoolean:
        case kQueryKindInteger:
            Put16(value, v.word);
            break;
        case kQueryKindLongint:
        case kQueryKindTime:
            Put32(value, v.longValue);
            break;
        case kQueryKindUnconverted:
            std::memcpy(value, v.raw, sizeof v.raw);
            break;
        default:
            break;
        }
        at[kConjunctionAt] = line.conjunction;
        // A query may hold fewer companions than lines; a missing one is written as an empty path,
        // so that the file still has one entry per line as its size requires.
        const QueryCompanion companion = i < query.companions.size() ? query.companions[i] : QueryCompanion{};
        uint8_t* c = bytes.data() + 2 + n * size_t(kQueryLineBytes) + i * size_t(kQueryCompanionBytes);
        Put16(c, companion.pathLength);
        // All five path words are written, whatever pathLength says, which keeps each entry at 12
        // bytes.
        for (int16_t k = 0; k < kQueryPathLimit; ++k)
            Put16(c + 2 + 2 * k, companion.path[k]);
    }
    return bytes;
}

int16_t ReadQueryFileBytes(const uint8_t* data, size_t size, const VStructure* structure, int16_t table,
    QueryLines* query, std::string* reason)
{
    // The checks go from the outside in: two bytes for the count, then the count's range, then the
    // size that count needs. Nothing further is read before the size has passed, so the loop can
    // address lines and companions without testing each access.
    if (data == nullptr || size < 2) {
        *reason = "the query file is too short to hold its line count";
        return kQueryFileErrShort;
    }
    const int16_t count = Get16(data);
    if (count < 0 || count > kMostLines) {
        *reason = "the query file's line count " + std::to_string(count) + " is out of range";
        return kQueryFileErrCount;
    }
    const size_t n = size_t(count);
    // Three lines, for example, need 2 + 3 * 108 = 326 bytes. More bytes than needed are accepted
    // and the rest is ignored.
    if (size < 2 + n * size_t(kQueryLineBytes + kQueryCompanionBytes)) {
        *reason = "the query file holds fewer bytes than its " + std::to_string(count) + " lines need";
        return kQueryFileErrShort;
    }
    // Lines are gathered here and moved to *query only after the last one has passed, so an error
    // in any line leaves the caller's query as it was.
    QueryLines read;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* at = data + 2 + i * size_t(kQueryLineBytes);
        QueryLine line;
        line.field = Get16(at + kFieldAt);
        line.table = Get16(at + kTableAt);
        line.comparator = at[kComparatorAt];
        line.kind = at[kKindAt];
        line.conjunction = at[kConjunctionAt];
        const std::string where = "line " + std::to_string(i + 1) + " of the query file";
        if (!IsKnownKind(line.kind)) {
            *reason = where + " has the unknown value kind " + std::to_string(line.kind);
            return kQueryFileErrLine;
        }
        if (line.conjunction > kQueryConjunctionLast) {
            *reason = where + " has the conjunction " + std::to_string(line.conjunction);
            return kQueryFileErrLine;
        }
        const uint8_t* value = at + kValueAt;
        QueryValue& v = line.value;
        // The file has no mark for a value that was not given, so every kind but kQueryKindNone
        // comes back as given: a long integer line saved empty reads back as 0.
        v.given = line.kind != kQueryKindNone;
        switch (line.kind) {
        case kQueryKindAlpha:
        case kQueryKindText:
            // This must come before the assign below, which trusts the length byte; up to 255
            // characters would otherwise be taken, well past the end of the 96-byte line.
            if (value[0] > kQueryTextLimit) {
                *reason = where + " holds a text of " + std::to_string(value[0]) + " characters (at most 80)";
                return kQueryFileErrLine;
            }
            v.text.assign(reinterpret_cast<const char*>(value + 1), value[0]);
            break;
        case kQueryKindReal:
            v.real = GetExtended(value);
            break;
        case kQueryKindDate:
            v.date[0] = Get16(value);
            v.date[1] = Get16(value + 2);
            v.date[2] = Get16(value + 4);
            break;
        case kQueryKindBoolean:
            // Any value but 0 is true.
            v.word = Get16(value) != 0 ? 1 : 0;
            break;
        case kQueryKindInteger:
            v.word = Get16(value);
            break;
        case kQueryKindLongint:
        case kQueryKindTime:
            v.longValue = Get32(value);
            break;
        case kQueryKindUnconverted:
            std::memcpy(v.raw, value, sizeof v.raw);
            break;
        default:
            break;
        }
        const uint8_t* c = data + 2 + n * size_t(kQueryLineBytes) + i * size_t(kQueryCompanionBytes);
        QueryCompanion companion;
        companion.pathLength = Get16(c);
        for (int16_t k = 0; k < kQueryPathLimit; ++k)
            companion.path[k] = Get16(c + 2 + 2 * k);
        // A negative field and a path must go together. Field -3 with a path length of 0 is
        // refused, and so is field 3 with a path length of 2. The length is also held to the five
        // words an entry has.
        if (companion.pathLength < 0 || companion.pathLength > kQueryPathLimit
            || (line.field < 0) != (companion.pathLength > 0)) {
            *reason = where + " has a subtable path of " + std::to_string(companion.pathLength) + " fields";
            return kQueryFileErrLine;
        }
        if (structure != nullptr) {
            // A line's own table wins and 0 falls back to the table passed in. The definition is
            // fetched only for a valid table number; otherwise it stays null and the line is
            // refused with the field error. Without a structure this whole step is skipped.
            const int16_t ofTable = line.table != 0 ? line.table : table;
            const VTableDef* definition = structure->IsValidTable(ofTable) ? structure->TableDef(ofTable) : nullptr;
            if (definition == nullptr || line.field == 0
                || (line.field > 0 && line.field > definition->CountFields())) {
                *reason = where + " names field " + std::to_string(line.field) + " of table "
                    + std::to_string(ofTable) + ", which the structure does not have";
                return kQueryFileErrField;
            }
        }
        read.lines.push_back(line);
        read.companions.push_back(companion);
    }
    *query = std::move(read);
    return 0;
}
