/*
 * Builds the file-form tables of one side from the system's code-page conversion and joins two
 * sides into a file image. BuildUcvtTables makes a first pass over the UTF-16 units, which fills
 * the from-Unicode table and the decodings of reversible units, with corrections for particular
 * code pages. A second pass over the codes fills decodings the first left open; the decoded flags
 * connect the two. UcvtFileImage then places a header from UcvtFileHeader before the four tables.
 */
#include "framework/intl/UcvtBuilder.h"

#include "framework/core/IntlTables.h"
#include "framework/core/UcvtFormat.h"
#include "platform/native/NativeCodePages.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint16_t kEuroSign = 0x20AC;
constexpr uint16_t kAppleLogo = 0xF8FF;
constexpr uint16_t kSuperscriptTwo = 0x00B2;
constexpr uint16_t kSquareRoot = 0x221A;
constexpr uint16_t kOneHalf = 0x00BD;
constexpr uint16_t kYenSign = 0x00A5;
constexpr int32_t kMacRoman = 10000;
constexpr int32_t kShiftJis = 932;

// One converted character. Value gives the index used in the double-byte tables: the byte itself,
// or lead x 256 + trail, so 81 8F becomes 0x818F.
struct Code {
    uint8_t bytes[4] = {};
    int32_t length = 0;

    uint32_t Value() const { return length == 2 ? (uint32_t(bytes[0]) << 8) | bytes[1] : bytes[0]; }
    bool IsSingle(uint8_t b) const { return length == 1 && bytes[0] == b; }
    void SetSingle(uint8_t b)
    {
        bytes[0] = b;
        length = 1;
    }
    void SetDouble(uint8_t lead, uint8_t trail)
    {
        bytes[0] = lead;
        bytes[1] = trail;
        length = 2;
    }
};

void AppendHex(std::string* text, uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", value);
    *text += buffer;
}

void Note(std::string* diagnostics, const char* line)
{
    if (diagnostics != nullptr)
        *diagnostics += line;
}

// The table must already be sized and zeroed. The count field is left at zero here and written by
// BuildUcvtTables once both passes are done.
void WriteHeader(std::vector<uint8_t>& table, uint32_t type, int32_t codePage, int16_t kind)
{
    UcvtWrite32(table.data(), type);
    table[4] = 0;
    table[5] = 1;
    UcvtWrite16(table.data() + kUcvtTableCodePageOffset, static_cast<uint16_t>(codePage));
    UcvtWrite16(table.data() + kUcvtTableKindOffset, static_cast<uint16_t>(kind));
}

} // namespace

bool BuildUcvtTables(const UcvtBuildOptions& options, UcvtSideTables& tables,
    std::string* diagnostics)
{
    // Clears the caller's tables before the first possible failure, so a code page that cannot be
    // opened leaves them empty.
    tables = UcvtSideTables();
    NativeCodePageConverter converter;
    if (!converter.Open(options.codePage))
        return false;
    Note(diagnostics, options.macTables ? "MAC \r\n" : "WIN \r\n");

    const int16_t kind = converter.MaxCharSize() > 1 ? kUcvtKindDoubleByte : kUcvtKindSingleByte;
    std::vector<uint8_t>& to = tables.toUnicode;
    std::vector<uint8_t>& from = tables.fromUnicode;
    to.assign(static_cast<size_t>(UcvtToUnicodeSize(kind)), 0);
    from.assign(static_cast<size_t>(UcvtFromUnicodeSize(kind)), 0);
    WriteHeader(to, options.macTables ? kUcvtTableMacToUnicode : kUcvtTableWinToUnicode,
        options.codePage, kind);
    WriteHeader(from, options.macTables ? kUcvtTableUnicodeToMac : kUcvtTableUnicodeToWin,
        options.codePage, kind);

    // Compares code pages and not the side: the corrections follow the Mac code page chosen for
    // the converter, whichever side's tables are being built.
    const bool isMac = options.codePage == options.entryMacCodePage;
    const uint8_t euroByte = isMac ? EuroByteOfMacCodePage(options.codePage) : 0;
    const bool macRoman = isMac && options.codePage == kMacRoman;
    uint16_t toCount = 0;
    uint16_t fromCount = 0;
    // The codes whose to-Unicode entry a unit wrote.
    std::vector<bool> decoded(kind == kUcvtKindSingleByte ? 0x100 : 0x10000, false);

    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const uint16_t u = static_cast<uint16_t>(unit);
        Code code;
        bool enter = false;
        bool reversible = false;

        // Skips the rest of the loop, so the corrections further down never see the euro sign when
        // this flag is set. The code is 0xDB for Mac tables and 0x80 for Windows ones.
        if (options.patchEuro && u == kEuroSign) {
            // Entered in the from-Unicode table only.
            code.SetSingle(options.macTables ? 0xDB : 0x80);
            if (kind == kUcvtKindSingleByte)
                from[kUcvtEntriesOffset + u] = code.bytes[0];
            else
                UcvtWrite16(from.data() + kUcvtEntriesOffset + 2 * u, code.bytes[0]);
            ++fromCount;
            continue;
        }

        // Codes longer than two bytes do not fit the table layouts. Such a unit gets in only if a
        // correction below gives it a code.
        if (converter.FromUnicode(u, code.bytes, &code.length) && code.length <= 2) {
            enter = true;
            uint16_t back[4];
            const int32_t backCount = converter.ToUnicode(code.bytes, code.length, back, 4);
            const uint16_t result = backCount >= 1 ? back[0] : 0;
            reversible = backCount == 1 && result == u;
            if (!reversible) {
                if (diagnostics != nullptr) {
                    *diagnostics += "no reversible :";
                    AppendHex(diagnostics, u);
                    *diagnostics += " -> ";
                    AppendHex(diagnostics, code.Value());
                    *diagnostics += " -> ";
                    AppendHex(diagnostics, result);
                    *diagnostics += "\r\n";
                }
                // Only drops the conversion the code page gave. The corrections come afterwards
                // and can enter the unit again, so the entries they force do not depend on this
                // flag.
                if (options.checkReversible)
                    enter = false;
            }
        }

        // Corrections of the Mac code pages and of Shift-JIS.
        if (isMac && euroByte != 0 && enter && code.IsSingle(euroByte) && u != kEuroSign) {
            Note(diagnostics, "pb euro\r\n");
            // The unit still converts to the euro's byte, but no longer supplies the decoding of
            // that byte, which belongs to U+20AC.
            reversible = false;
        }
        // Lets 0xF0 decode to U+F8FF even when the code page's own round trip failed, unless the
        // check flag has already dropped the unit.
        if (isMac && u == kAppleLogo && enter && code.IsSingle(0xF0))
            reversible = true;
        // In this code page 0xC3 decodes to U+00B2 alone. U+221A also converts to 0xC3, but one
        // way, and other units that land on it are dropped. The two named units must be tested
        // before the general case, which would drop them too.
        if (macRoman && u == kSuperscriptTwo) {
            code.SetSingle(0xC3);
            Note(diagnostics, "found exposant 2\r\n");
            enter = reversible = true;
        } else if (macRoman && u == kSquareRoot) {
            code.SetSingle(0xC3);
            Note(diagnostics, "found 0x221a 2\r\n");
            enter = true;
            reversible = false;
        } else if (macRoman && enter && code.IsSingle(0xC3)) {
            Note(diagnostics, "pb exposant 2\r\n");
            enter = false;
        }
        // Forces the euro sign in both directions, even if the system's code page gave it another
        // code or none.
        if (isMac && u == kEuroSign && euroByte != 0) {
            code.SetSingle(euroByte);
            enter = reversible = true;
        }
        // U+00BD takes 0xDA in both directions. Other units that convert to 0xDA keep that
        // conversion but lose the decoding, unlike those at 0xC3, which are left out.
        if (macRoman && u == kOneHalf) {
            code.SetSingle(0xDA);
            enter = reversible = true;
        } else if (macRoman && enter && code.IsSingle(0xDA)) {
            reversible = false;
        }
        // Replaces whatever the code page gave the yen sign with the two-byte code 0x818F.
        if (options.codePage == kShiftJis && u == kYenSign) {
            code.SetDouble(0x81, 0x8F);
            enter = reversible = true;
        }

        if (!enter)
            continue;
        if (kind == kUcvtKindSingleByte) {
            if (code.length != 1)
                continue;
            ++fromCount;
            from[kUcvtEntriesOffset + u] = code.bytes[0];
            // A one-way unit is entered and counted in the from-Unicode table alone. Marking the
            // code as decoded keeps the second pass from replacing this entry.
            if (reversible) {
                UcvtWrite16(to.data() + kUcvtEntriesOffset + 2 * code.bytes[0], u);
                decoded[code.bytes[0]] = true;
                ++toCount;
            }
        } else {
            ++fromCount;
            if (code.length == 2) {
                // The flags record which bytes occur as lead and as trail, so they are set for
                // one-way codes as well.
                to[kUcvtLeadFlagsOffset + code.bytes[0]] = 1;
                to[kUcvtTrailFlagsOffset + code.bytes[1]] = 1;
            }
            UcvtWrite16(from.data() + kUcvtEntriesOffset + 2 * u, static_cast<uint16_t>(code.Value()));
            if (reversible) {
                // One- and two-byte codes share this array of units, one-byte codes taking its
                // first 256 places.
                UcvtWrite16(to.data() + kUcvtDoubleByteUnitsOffset + 2 * code.Value(), u);
                decoded[code.Value()] = true;
                ++toCount;
            }
        }
    }

    // Codes no unit converts to but that the code page decodes to one unit
    // (a character with two codes, of which the code page writes the other:
    // the NEC and IBM extensions of Shift-JIS, the duplicates of Big5) decode
    // as the code page decodes them. The code the euro flag took for U+20AC
    // keeps its entry.
    const uint32_t euroPatchCode = options.patchEuro ? (options.macTables ? 0xDB : 0x80) : 0x10000;
    const uint32_t codeCount = kind == kUcvtKindSingleByte ? 0x100 : 0x10000;
    for (uint32_t value = 0; value < codeCount; ++value) {
        // This also protects the corrections: 0xC3 of Mac Roman was marked for U+00B2 and is not
        // decoded again here.
        if (decoded[value] || value == euroPatchCode)
            continue;
        Code code;
        // Rebuilds the bytes from the index: 0x41 is one byte, 0x8754 is lead 0x87 and trail 0x54,
        // and 0x0100 to 0x7FFF are passed over.
        if (value <= 0xFF)
            code.SetSingle(static_cast<uint8_t>(value));
        else if (value >= 0x8000)
            code.SetDouble(static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
        else
            continue;   // a byte below 0x80 never leads a two-byte character
        uint16_t units[4];
        // Codes that are invalid or decode to several units keep their zero entry and are not
        // counted.
        if (converter.ToUnicode(code.bytes, code.length, units, 4) != 1)
            continue;
        if (kind == kUcvtKindSingleByte) {
            UcvtWrite16(to.data() + kUcvtEntriesOffset + 2 * value, units[0]);
        } else {
            if (code.length == 2) {
                to[kUcvtLeadFlagsOffset + code.bytes[0]] = 1;
                to[kUcvtTrailFlagsOffset + code.bytes[1]] = 1;
            }
            UcvtWrite16(to.data() + kUcvtDoubleByteUnitsOffset + 2 * value, units[0]);
        }
        ++toCount;
    }
    UcvtWrite16(to.data() + kUcvtTableCountOffset, toCount);
    UcvtWrite16(from.data() + kUcvtTableCountOffset, fromCount);
    return true;
}

// The caller's buffer must hold kUcvtHeaderSize bytes. The sizes come in the order of the offset
// fields below: Mac to-Unicode, Mac from-Unicode, then the same two for Windows.
void UcvtFileHeader(int32_t converterId, const uint32_t tableSizes[4], uint8_t* header)
{
    std::fill(header, header + kUcvtHeaderSize, uint8_t(0));
    UcvtWrite32(header, kUcvtMagic);
    UcvtWrite32(header + kUcvtConverterIdOffset, static_cast<uint32_t>(converterId));
    const int32_t offsetFields[4] = {kUcvtMacToUnicodeOffset, kUcvtUnicodeToMacOffset,
        kUcvtWinToUnicodeOffset, kUcvtUnicodeToWinOffset};
    uint32_t offset = kUcvtHeaderSize;
    for (int32_t i = 0; i < 4; ++i) {
        // Each table starts where the one before ends: sizes 10 and 20 put the first three tables
        // at the header size plus 0, 10 and 30.
        UcvtWrite32(header + offsetFields[i], offset);
        offset += tableSizes[i];
    }
}

std::vector<uint8_t> UcvtFileImage(int32_t converterId, const UcvtSideTables& mac,
    const UcvtSideTables& windows)
{
    // This order must match the offset fields in UcvtFileHeader, because the tables are appended
    // in it without gaps.
    const std::vector<uint8_t>* tables[4] = {
        &mac.toUnicode, &mac.fromUnicode, &windows.toUnicode, &windows.fromUnicode};
    uint32_t sizes[4];
    for (int32_t i = 0; i < 4; ++i)
        sizes[i] = static_cast<uint32_t>(tables[i]->size());
    std::vector<uint8_t> image(kUcvtHeaderSize, 0);
    UcvtFileHeader(converterId, sizes, image.data());
    for (const std::vector<uint8_t>* table : tables)
        image.insert(image.end(), table->begin(), table->end());
    return image;
}
