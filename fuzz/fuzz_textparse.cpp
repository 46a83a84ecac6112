// Fuzz target: numbers, dates and times read from text. The input is a
// typed text (its first byte picks the character set of the string form:
// Mac Roman, ANSI, UTF-8 or UTF-16). It is read as a date, a time, an ISO
// date and time and a real from the Pascal-string form, as a long, a long 8,
// a real, a date and a time through the string values, and used as a number
// display format and an alphanumeric format, as typed formats are.
#include "fuzz/FuzzSupport.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VString.h"
#include "framework/core/VText.h"

#include <cstring>
#include <vector>

namespace {

// The input as a Pascal string in a 256-byte buffer.
void PascalOf(const uint8_t* data, size_t size, unsigned char* out)
{
    size_t n = size < 255 ? size : 255;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, data, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 1)
        return 0;
    static const int32_t kCharSets[] = { kCharSetMacRoman, kCharSetAnsi, kCharSetUTF8, kCharSetUnicode };
    int32_t charSet = kCharSets[data[0] % 4];
    const uint8_t* text = data + 1;
    size_t textSize = size - 1;

    // --- Pascal strings ---
    unsigned char pascal[256];
    PascalOf(text, textSize, pascal);
    VDateRecord date = {};
    TextToDate(pascal, &date);
    int32_t seconds = 0;
    TextToTime(pascal, &seconds);
    (void)ParseISODateTime(pascal, &date, &seconds);   // only a crash or a leak counts
    double real = 0;
    (void)TextToReal(pascal, &real, /*dot=*/false);   // only a crash or a leak counts
    (void)TextToReal(pascal, &real, /*dot=*/true);   // only a crash or a leak counts

    // Typed text as a display format for a number read from it.
    unsigned char formatted[256];
    RealToText(real, formatted, 0);
    ApplyNumberFormat(formatted, pascal);
    RealToText(-real, formatted, 1);
    ApplyNumberFormat(formatted, pascal);
    unsigned char named[256];
    LookupNamedFormat(named, pascal);
    unsigned char alpha[256];
    PascalOf(text, textSize, alpha);
    (void)ApplyTextFormat(alpha, pascal);   // only a crash or a leak counts
    unsigned char shown[256];
    FormatDate(date, shown, kDateShort);
    FormatTime(seconds, shown, kTimeHMS);

    // --- string values ---
    VText value;
    if (charSet == kCharSetUnicode) {
        std::vector<uint16_t> units(textSize / 2);
        if (!units.empty())
            std::memcpy(units.data(), text, units.size() * 2);
        value.FromChars(units.data(), 0, int32_t(units.size()), charSet);
    } else
        value.FromChars(text, 0, int32_t(textSize), charSet);
    (void)value.GetLong(-1);   // only a crash or a leak counts
    (void)value.GetLong8(-1);   // only a crash or a leak counts
    (void)value.GetReal(-1);   // only a crash or a leak counts
    (void)value.GetDate(-1);   // only a crash or a leak counts
    (void)value.GetTime(-1);   // only a crash or a leak counts
    return 0;
}
