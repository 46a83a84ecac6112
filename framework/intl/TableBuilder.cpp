/*
 * Builds pairs of conversion tables for one side of a dialect's script, in two layouts. Both
 * builders first settle the code pages through ChooseCodePages and publish their two handles only
 * when both exist. The file form is delegated to BuildUcvtTables and copied into handles; the
 * resource form is collected here by converting every UTF-16 unit and is then laid out by the two
 * NewResource functions. These assemble a byte vector first, so the final size is known when the
 * movable block is made.
 */
#include "framework/intl/TableBuilder.h"

#include "framework/core/IntlTables.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/intl/UcvtBuilder.h"
#include "platform/native/NativeCodePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxTableCount = 0xFFFF;

// The code pages of a side: the script's, each replaced by its argument.
bool ChooseCodePages(int32_t dialect, int32_t macArgument, int32_t windowsArgument, int32_t* macCodePage,
    int32_t* windowsCodePage)
{
    // The lookup comes first even when both arguments are given, so a dialect without a script
    // fails whatever code pages the caller names.
    if (!GetScriptInfo(dialect, macCodePage, windowsCodePage, nullptr, nullptr))
        return false;
    if (macArgument != kScriptCodePage)
        *macCodePage = macArgument;
    if (windowsArgument != kScriptCodePage)
        *windowsCodePage = windowsArgument;
    return true;
}

Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    return gMemoryMgr->NewHandleFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Remarks are gathered in a std::string and appended to the caller's VString in one step, instead
// of once for each of up to 65,536 units.
void AppendNotes(VString* diagnostics, const std::string& notes)
{
    if (diagnostics != nullptr && !notes.empty())
        diagnostics->AppendCString(notes.c_str(), kSourceAnsi);
}

// The value the diagnostics show for a code: one byte, or lead x 256 + trail.
uint32_t CodeValue(const uint8_t* bytes, int32_t length)
{
    return length >= 2 ? (uint32_t(bytes[0]) << 8) | bytes[1] : bytes[0];
}

void NoteIrreversible(std::string& notes, uint16_t unit, uint32_t code, uint16_t back)
{
    char line[64];
    std::snprintf(line, sizeof line, "no reversible :0x%04X -> 0x%04X -> 0x%04X\r\n", unsigned(unit),
        unsigned(code), unsigned(back));
    notes += line;
}

// Copies the value in host byte order; the vector must already reach offset + 2.
void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    std::memcpy(bytes.data() + offset, &value, 2);
}

int32_t EntrySize(int32_t bytesPerChar)
{
    // Rounds up to an even size, so 1 and 2 both give 2: single-byte codes carry one byte of
    // padding.
    return (bytesPerChar + 1) & ~1;
}

// The character's bytes padded with zeros to the entry size.
bool BytesBefore(const ResourceTableChar& a, const ResourceTableChar& b, int32_t size)
{
    // The zero padding puts a one-byte code before the two-byte codes with the same first byte:
    // 0x81 compares as 81 00, ahead of 81 40.
    for (int32_t i = 0; i < size; ++i) {
        const uint8_t x = i < a.length ? a.bytes[i] : 0;
        const uint8_t y = i < b.length ? b.bytes[i] : 0;
        if (x != y)
            return x < y;
    }
    return false;
}

} // namespace

bool BuildFileTables(int32_t dialect, Handle* fromUnicode, Handle* toUnicode, int32_t macCodePage,
    int32_t windowsCodePage, bool macSide, bool checkReversible, bool patchEuro, VString* diagnostics)
{
    *fromUnicode = nullptr;
    *toUnicode = nullptr;
    int32_t mac = 0;
    int32_t windows = 0;
    if (!ChooseCodePages(dialect, macCodePage, windowsCodePage, &mac, &windows))
        return false;

    UcvtBuildOptions options;
    options.codePage = macSide ? mac : windows;
    // Passed for the Windows side too, because the builder compares it with the side's own code
    // page to decide whether the Mac corrections apply.
    options.entryMacCodePage = mac;
    options.macTables = macSide;
    options.checkReversible = checkReversible;
    options.patchEuro = patchEuro;
    UcvtSideTables tables;
    std::string notes;
    const bool built = BuildUcvtTables(options, tables, diagnostics != nullptr ? &notes : nullptr);
    AppendNotes(diagnostics, notes);
    if (!built)
        return false;

    Handle from = HandleOf(tables.fromUnicode);
    Handle to = HandleOf(tables.toUnicode);
    // Either allocation may have failed alone, so the one that succeeded is freed here; the
    // caller's outputs are still null.
    if (from == nullptr || to == nullptr) {
        if (from != nullptr)
            gMemoryMgr->DisposeHandle(from);
        if (to != nullptr)
            gMemoryMgr->DisposeHandle(to);
        return false;
    }
    *fromUnicode = from;
    *toUnicode = to;
    return true;
}

bool BuildResourceTables(int32_t dialect, Handle* fromUnicode, Handle* toUnicode, int32_t macCodePage,
    int32_t windowsCodePage, bool macSide, bool checkReversible, VString* diagnostics)
{
    *fromUnicode = nullptr;
    *toUnicode = nullptr;
    int32_t mac = 0;
    int32_t windows = 0;
    if (!ChooseCodePages(dialect, macCodePage, windowsCodePage, &mac, &windows))
        return false;
    NativeCodePageConverter converter;
    if (!converter.Open(macSide ? mac : windows))
        return false;
    // An entry holds at most two bytes. Units whose code is longer than this are left out by the
    // loop below.
    const int32_t bytesPerChar = std::clamp(converter.MaxCharSize(), 1, 2);

    // Every unit that converts (and, with the check flag, converts back to
    // itself) joins the tables; the others leave a gap, which closes the
    // current range of the from-Unicode table.
    std::vector<ResourceTableChar> chars;
    std::string notes;
    // The counter is wider than a unit because a 16-bit one would wrap at 0xFFFF and never end the
    // loop. Its ascending order is also what NewResourceFromUnicodeTable relies on to form ranges.
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        ResourceTableChar c = {static_cast<uint16_t>(unit), {}, 0};
        uint8_t bytes[4] = {};
        int32_t length = 0;
        if (!converter.FromUnicode(c.unit, bytes, &length) || length > bytesPerChar)
            continue;
        uint16_t back[4];
        const int32_t backCount = converter.ToUnicode(bytes, length, back, 4);
        const uint16_t result = backCount >= 1 ? back[0] : 0;
        // The count is tested as well as the unit: a failed decoding gives result 0, which would
        // otherwise pass as a correct round trip for U+0000.
        if (backCount != 1 || result != c.unit) {
            NoteIrreversible(notes, c.unit, CodeValue(bytes, length), result);
            // Without the check flag the unit stays, so several units may share the same bytes in
            // the list handed to both layouts.
            if (checkReversible)
                continue;
        }
        std::memcpy(c.bytes, bytes, sizeof c.bytes);
        c.length = length;
        chars.push_back(c);
    }
    AppendNotes(diagnostics, notes);

    const int32_t count = static_cast<int32_t>(chars.size());
    Handle from = NewResourceFromUnicodeTable(bytesPerChar, chars.data(), count);
    Handle to = NewResourceToUnicodeTable(bytesPerChar, chars.data(), count);
    if (from == nullptr || to == nullptr) {
        if (from != nullptr)
            gMemoryMgr->DisposeHandle(from);
        if (to != nullptr)
            gMemoryMgr->DisposeHandle(to);
        return false;
    }
    *fromUnicode = from;
    *toUnicode = to;
    return true;
}

Handle NewResourceToUnicodeTable(int32_t bytesPerChar, const ResourceTableChar* chars, int32_t count)
{
    std::vector<uint8_t> table;
    if (bytesPerChar <= 1) {
        // Filling with 0xFF bytes makes every unused unit 0xFFFF. The table is always 514 bytes;
        // byte 0x41, for example, has its unit at offset 2 + 2 x 65 = 132.
        table.assign(2 + 256 * 2, 0xFF);
        Put16(table, 0, 1);
        std::vector<bool> taken(256, false);
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t b = chars[i].bytes[0];
            // A separate flag marks used bytes, since the filler 0xFFFF is also a possible unit.
            // The first character in the list wins.
            if (!taken[b]) {
                taken[b] = true;
                Put16(table, 2 + 2 * size_t(b), chars[i].unit);
            }
        }
        return HandleOf(table);
    }

    const int32_t entrySize = EntrySize(bytesPerChar);
    std::vector<ResourceTableChar> sorted(chars, chars + count);
    // The sort must be stable so that characters with equal bytes stay in list order, which is
    // unit order when BuildResourceTables calls.
    std::stable_sort(sorted.begin(), sorted.end(),
        [entrySize](const ResourceTableChar& a, const ResourceTableChar& b) { return BytesBefore(a, b, entrySize); });
    if (sorted.size() > size_t(kMaxTableCount))
        sorted.resize(kMaxTableCount);
    // Each entry is the unit followed by its padded bytes: three characters with two-byte codes
    // take 4 + 3 x 4 = 16 bytes.
    table.assign(4 + sorted.size() * size_t(entrySize + 2), 0);
    Put16(table, 0, static_cast<uint16_t>(bytesPerChar));
    Put16(table, 2, static_cast<uint16_t>(sorted.size()));
    size_t offset = 4;
    for (const ResourceTableChar& c : sorted) {
        Put16(table, offset, c.unit);
        std::memcpy(table.data() + offset + 2, c.bytes, size_t(std::min(c.length, entrySize)));
        offset += size_t(entrySize) + 2;
    }
    return HandleOf(table);
}

Handle NewResourceFromUnicodeTable(int32_t bytesPerChar, const ResourceTableChar* chars, int32_t count)
{
    const int32_t entrySize = EntrySize(std::max(bytesPerChar, 1));
    // Starts with the table header alone, whose range count is filled in at the end. Units 0x20,
    // 0x21 and 0x25 with one-byte codes give two ranges and 4 + (4 + 4) + (4 + 2) = 18 bytes.
    std::vector<uint8_t> table(4, 0);
    Put16(table, 0, static_cast<uint16_t>(std::max(bytesPerChar, 1)));
    int32_t ranges = 0;
    size_t rangeStart = 0;   // offset of the open range's header, 0 when none
    uint16_t last = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ResourceTableChar& c = chars[i];
        // The sum is computed as int, so after 0xFFFF it is 65,536 and matches no unit. A repeated
        // or lower unit opens a new range.
        const bool continues = rangeStart != 0 && c.unit == last + 1;
        if (!continues) {
            if (ranges == kMaxTableCount)
                break;
            ++ranges;
            // The header is remembered by offset because later resizes may move the vector's
            // storage. Zero can stand for none, as the first range begins at 4.
            rangeStart = table.size();
            table.resize(table.size() + 4, 0);
            Put16(table, rangeStart, c.unit);
        }
        last = c.unit;
        // The range's last unit is rewritten with each character, so its header is already
        // complete when the loop ends or breaks off.
        Put16(table, rangeStart + 2, last);
        const size_t at = table.size();
        table.resize(at + size_t(entrySize), 0);
        std::memcpy(table.data() + at, c.bytes, size_t(std::min(c.length, entrySize)));
    }
    Put16(table, 2, static_cast<uint16_t>(ranges));
    return HandleOf(table);
}
