#include "framework/core/StringTextForms.h"

#include "framework/core/VString.h"

#include <charconv>
#include <string>

// TODO: the localised text forms (separators and formats of the user's
// settings, date and time forms, the boolean words of the dialect) arrive
// with the text forms of values; these plain forms stand in until then.

namespace {

bool IsDigit(UniChar u)
{
    return u >= '0' && u <= '9';
}

// The leading "[spaces][sign]digits[.digits]" part of the text as ASCII.
std::string LeadingNumber(const VString& text, bool allowFraction)
{
    std::string out;
    int32_t length = text.GetLength();
    int32_t p = 1;
    while (p <= length && text.GetUniChar(p) == ' ')
        ++p;
    if (p <= length && (text.GetUniChar(p) == '-' || text.GetUniChar(p) == '+')) {
        if (text.GetUniChar(p) == '-')
            out.push_back('-');
        ++p;
    }
    bool digits = false;
    while (p <= length && IsDigit(text.GetUniChar(p))) {
        out.push_back(char(text.GetUniChar(p)));
        digits = true;
        ++p;
    }
    if (allowFraction && p <= length && text.GetUniChar(p) == '.') {
        ++p;
        std::string fraction;
        while (p <= length && IsDigit(text.GetUniChar(p))) {
            fraction.push_back(char(text.GetUniChar(p)));
            ++p;
        }
        if (!fraction.empty()) {
            out += '.';
            out += fraction;
            digits = true;
        }
    }
    if (!digits)
        out.clear();
    return out;
}

void SetAscii(VString& out, const char* first, const char* last)
{
    UniChar units[512];
    int32_t n = 0;
    for (const char* c = first; c != last && n < 512; ++c)
        units[n++] = UniChar(static_cast<unsigned char>(*c));
    out.FromUniChars(units, 0, n);
}

} // namespace

int64_t ParseDecimalInteger(const VString& text)
{
    std::string number = LeadingNumber(text, /*allowFraction=*/false);
    bool negative = !number.empty() && number[0] == '-';
    uint64_t value = 0;
    for (char c : number)
        if (c >= '0' && c <= '9')
            value = value * 10 + uint64_t(c - '0');   // wraps, as integers do
    return negative ? int64_t(0 - value) : int64_t(value);
}

double ParseDecimalReal(const VString& text)
{
    std::string number = LeadingNumber(text, /*allowFraction=*/true);
    if (number.empty())
        return 0.0;
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

void FormatDecimalInteger(int64_t value, VString& out)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetAscii(out, buffer, result.ptr);
}

// Plain decimal notation, the fewest digits that read back to the same value.
void FormatDecimalReal(double value, VString& out)
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetAscii(out, buffer, result.ptr);
}

bool ParseBooleanText(const VString& text)
{
    static const UniChar kTrue[] = {'T', 'r', 'u', 'e', 0};
    int32_t length = text.GetLength();
    if (length == 4) {
        bool same = true;
        for (int32_t i = 0; i < 4 && same; ++i) {
            UniChar u = text.GetUniChar(i + 1);
            same = u == kTrue[i] || u == UniChar(kTrue[i] ^ 0x20);
        }
        if (same)
            return true;
    }
    return ParseDecimalInteger(text) != 0;
}

void FormatBooleanText(bool value, VString& out)
{
    out.FromAnsiCString(value ? "True" : "False");
}

VDateRecord ParseDateText(const VString&)
{
    return VDateRecord{0, 0, 0};
}

void FormatDateText(const VDateRecord*, VString& out)
{
    out.FromAnsiCString("");
}

int32_t ParseTimeText(const VString& text)
{
    return int32_t(ParseDecimalInteger(text));
}

void FormatTimeText(int32_t seconds, VString& out)
{
    FormatDecimalInteger(seconds, out);
}
