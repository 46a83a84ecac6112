// Conversions that need no string: Mac and ANSI bytes of the default
// dialect, and UTF-8 to and from UTF-16 (the Unicode reference conversion,
// lenient). Both kinds advance their cursors and never read or write outside
// the given ranges.
#include "framework/core/VIntlMgr.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Mac Roman to Windows-1252 for bytes 0x80..0xFF.
constexpr uint8_t kMacToWindows[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x80, 0xC6, 0xD8,
    0x81, 0xB1, 0x8D, 0x8E, 0xA5, 0xB5, 0x8F, 0x90, 0xDE, 0xFE, 0x9D, 0xAA, 0xBA, 0xA6, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xB2, 0x83, 0xB3, 0xB9, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xBE, 0xFF, 0x9F, 0xBD, 0x80, 0x8B, 0x9B, 0x8A, 0x9A,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xAD, 0xD2, 0xDA, 0xDB, 0xD9, 0xD0, 0x88, 0x98, 0xAF, 0xBC, 0xDD, 0xD7, 0xB8, 0x9E, 0xF0, 0xFD,
};

// Windows-1252 to Mac Roman for bytes 0x80..0xFF.
constexpr uint8_t kWindowsToMac[128] = {
    0xDB, 0xB0, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0xDE, 0xDC, 0xCE, 0xB2, 0xB3, 0xB6,
    0xB7, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0xDF, 0xDD, 0xCF, 0xBA, 0xFD, 0xD9,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0xBD, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0xF0, 0xA8, 0xF8,
    0xA1, 0xB1, 0xC3, 0xC5, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0xC6, 0xBC, 0xC8, 0xF9, 0xDA, 0xD7, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0xF5, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0xFB, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0xFA, 0xB8, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0xFE, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0xFF, 0xB9, 0xD8,
};

enum class ByteRoute { kTable, kCopy, kUnicode };

ByteRoute RouteOfDialect(int32_t dialect)
{
    switch (dialect) {
    case 1030:
    case 1031:
    case 1033:
    case 1036:
    case 1040:
    case 1044:
    case 1053:
    case 2070:
    case 3082:
        return ByteRoute::kTable;
    case 1028:
    case 1041:
    case 1042:
    case 2052:
        return ByteRoute::kCopy;
    default:
        return ByteRoute::kUnicode;
    }
}

bool ConvertBytes(const uint8_t** source, uint8_t** destination, const uint8_t* limit,
    int32_t sourceLength, bool macToAnsi)
{
    if (sourceLength <= 0)
        return true;
    VIntlMgr* manager = GetDefaultIntlMgr();
    const int32_t dialect = manager != nullptr ? manager->Dialect() : kDialectEnglishUS;
    const uint8_t* end = *source + sourceLength;
    switch (RouteOfDialect(dialect)) {
    case ByteRoute::kTable: {
        const uint8_t* table = macToAnsi ? kMacToWindows : kWindowsToMac;
        while (*source < end && *destination < limit) {
            const uint8_t b = **source;
            **destination = b < 0x80 ? b : table[b - 0x80];
            ++*source;
            ++*destination;
        }
        return *source == end;
    }
    case ByteRoute::kCopy:
        while (*source < end && *destination < limit)
            *(*destination)++ = *(*source)++;
        return *source == end;
    case ByteRoute::kUnicode:
        break;
    }

    // Through UTF-16: n source bytes, at most n bytes written.
    const int64_t room = limit - *destination;
    const int32_t n = static_cast<int32_t>(room < sourceLength ? room : sourceLength);
    if (n <= 0)
        return false;
    std::vector<uint16_t> units(static_cast<size_t>(n) + 1);
    const uint8_t* in = *source;
    uint16_t* unitEnd = units.data();
    if (macToAnsi)
        manager->MacToUnicode(&in, &unitEnd, units.data() + units.size(), n);
    else
        manager->AnsiToUnicode(&in, &unitEnd, units.data() + units.size(), n);
    const uint16_t* unitCursor = units.data();
    const int32_t count = static_cast<int32_t>(unitEnd - units.data());
    uint8_t* out = *destination;
    if (macToAnsi)
        manager->UnicodeToAnsi(&unitCursor, &out, *destination + n, count);
    else
        manager->UnicodeToMac(&unitCursor, &out, *destination + n, count);
    *source += n;
    *destination = out;
    return *source == end;
}

// --- UTF-8 ---

// Bytes that follow each lead byte (0x80..0xBF taken alone, as they come).
int32_t TrailingBytes(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

constexpr uint32_t kOffsetsFromUTF8[6] = {
    0x00000000UL, 0x00003080UL, 0x000E2080UL, 0x03C82080UL, 0xFA082080UL, 0x82082080UL};

constexpr uint32_t kMaxBmp = 0xFFFF;
constexpr uint32_t kMaxUtf16 = 0x10FFFF;
constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kHighSurrogateLast = 0xDBFF;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateLast = 0xDFFF;

// Whether the eight units from p are all below 0x80.
inline bool AllAscii8(const uint16_t* p)
{
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 4, sizeof b);
    return ((a | b) & 0xFF80FF80FF80FF80ULL) == 0;
}

} // namespace

bool MacToAnsiBytes(const uint8_t** source, uint8_t** destination, const uint8_t* limit,
    int32_t sourceLength)
{
    return ConvertBytes(source, destination, limit, sourceLength, /*macToAnsi=*/true);
}

bool AnsiToMacBytes(const uint8_t** source, uint8_t** destination, const uint8_t* limit,
    int32_t sourceLength)
{
    return ConvertBytes(source, destination, limit, sourceLength, /*macToAnsi=*/false);
}

bool ConvertUTF8ToUTF16(const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* destinationEnd)
{
    const uint8_t* in = *source;
    uint16_t* out = *destination;
    bool ok = true;
    while (in < sourceEnd) {
        if (*in < 0x80) {
            // A run of ASCII, one unit per byte, as far as both ranges allow.
            const int64_t run = std::min<int64_t>(sourceEnd - in, destinationEnd - out);
            if (run <= 0) {
                ok = false;
                break;
            }
            const uint8_t* stop = in + run;
            do
                *out++ = *in++;
            while (in < stop && *in < 0x80);
            continue;
        }
        const int32_t extra = TrailingBytes(*in);
        if (sourceEnd - in <= extra)
            break;   // a sequence cut by the source's end: stop before it
        // The bytes summed without checking the trail bytes (lenient), as
        // the reference conversion does; the sum wraps in 32 bits.
        uint32_t ch = in[0];
        for (int32_t i = 1; i <= extra; ++i)
            ch = (ch << 6) + in[i];
        ch -= kOffsetsFromUTF8[extra];
        if (ch <= kMaxBmp) {
            if (out >= destinationEnd) {
                ok = false;
                break;
            }
            *out++ = static_cast<uint16_t>(ch);
        } else if (ch > kMaxUtf16) {
            ok = false;
            break;
        } else {
            if (destinationEnd - out < 2) {
                ok = false;
                break;
            }
            ch -= 0x10000;
            *out++ = static_cast<uint16_t>((ch >> 10) + kHighSurrogateFirst);
            *out++ = static_cast<uint16_t>((ch & 0x3FF) + kLowSurrogateFirst);
        }
        in += extra + 1;
    }
    *source = in;
    *destination = out;
    return ok;
}

// Each character class converts in runs: the loop of a class goes on while
// the next unit is of the same class and its bytes fit, so mixed text costs
// one branch per character rather than a chain of them.
bool ConvertUTF16ToUTF8(const uint16_t** source, const uint16_t* sourceEnd,
    uint8_t** destination, const uint8_t* destinationEnd)
{
    const uint16_t* in = *source;
    uint8_t* out = *destination;
    bool ok = true;
    // The characters of width bytes that fit in both ranges from here.
    const auto fitting = [&](int64_t width) {
        return std::min<int64_t>(sourceEnd - in, (destinationEnd - out) / width);
    };
    while (in < sourceEnd) {
        const uint32_t ch = *in;
        if (ch < 0x80) {
            const int64_t run = fitting(1);
            if (run <= 0) {
                ok = false;
                break;
            }
            const uint16_t* stop = in + run;
            // Eight units at a time while all eight are ASCII, then one by one.
            while (stop - in >= 8 && AllAscii8(in)) {
                for (int k = 0; k < 8; ++k)
                    out[k] = static_cast<uint8_t>(in[k]);
                in += 8;
                out += 8;
            }
            while (in < stop && *in < 0x80)
                *out++ = static_cast<uint8_t>(*in++);
        } else if (ch < 0x800) {
            const int64_t run = fitting(2);
            if (run <= 0) {
                ok = false;
                break;
            }
            const uint16_t* stop = in + run;
            do {
                const uint32_t u = *in++;
                out[0] = static_cast<uint8_t>(0xC0 | (u >> 6));
                out[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
                out += 2;
            } while (in < stop && *in >= 0x80 && *in < 0x800);
        } else if (ch < kHighSurrogateFirst || ch > kHighSurrogateLast) {
            // Three bytes; a low surrogate without its high one is written
            // as a character of its own.
            const int64_t run = fitting(3);
            if (run <= 0) {
                ok = false;
                break;
            }
            const uint16_t* stop = in + run;
            do {
                const uint32_t u = *in++;
                out[0] = static_cast<uint8_t>(0xE0 | (u >> 12));
                out[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
                out[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
                out += 3;
            } while (in < stop && *in >= 0x800 && (*in < kHighSurrogateFirst || *in > kHighSurrogateLast));
        } else {
            if (sourceEnd - in < 2)
                break;   // a high surrogate in the last position ends the text
            const uint32_t low = in[1];
            // Only a low surrogate completes the pair; any other unit stays a
            // character of its own and the high surrogate is written alone.
            if (low < kLowSurrogateFirst || low > kLowSurrogateLast) {
                if (destinationEnd - out < 3) {
                    ok = false;
                    break;
                }
                out[0] = static_cast<uint8_t>(0xE0 | (ch >> 12));
                out[1] = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
                out[2] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
                out += 3;
                in += 1;
                continue;
            }
            if (destinationEnd - out < 4) {
                ok = false;
                break;
            }
            const uint32_t c = ((ch - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst) + 0x10000;
            out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
            out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            out += 4;
            in += 2;
        }
    }
    *source = in;
    *destination = out;
    return ok;
}
