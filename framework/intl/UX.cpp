/*
 * Turns a from-Unicode table into a list of unit and code pairs. Both loaders clear the previous
 * pairs first and test sizes before they read entries, the file form once for the whole table and
 * the resource form range by range.
 */
#include "framework/intl/UX.h"

#include "framework/core/UcvtFormat.h"

#include <cstring>

namespace {

uint16_t Host16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

} // namespace

bool UX::LoadFileTable(const uint8_t* table, int32_t size)
{
    fPairs.clear();
    if (table == nullptr || size < kUcvtTableHeaderSize)
        return false;
    const int16_t kind = static_cast<int16_t>(UcvtRead16(table + kUcvtTableKindOffset));
    // The kind decides how many bytes the entries take, so the full size can be checked only now;
    // after that the loop needs no bounds test.
    if ((kind != kUcvtKindSingleByte && kind != kUcvtKindDoubleByte) || size < UcvtFromUnicodeSize(kind))
        return false;
    fPairs.reserve(65536);
    const uint8_t* entries = table + kUcvtEntriesOffset;
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const uint16_t code = kind == kUcvtKindSingleByte ? entries[unit] : UcvtRead16(entries + 2 * unit);
        fPairs.emplace_back(static_cast<uint16_t>(unit), code);
    }
    return true;
}

bool UX::LoadResourceTable(const uint8_t* table, int32_t size)
{
    fPairs.clear();
    if (table == nullptr || size < 4)
        return false;
    const int32_t n = Host16(table);
    if (n < 1)
        return false;
    const int32_t entrySize = (n + 1) & ~1;
    const int32_t ranges = Host16(table + 2);
    int64_t offset = 4;
    for (int32_t i = 0; i < ranges; ++i) {
        if (offset + 4 > size)
            return false;
        const uint16_t first = Host16(table + offset);
        const uint16_t last = Host16(table + offset + 2);
        // Needs 64 bits: a full range of 65,536 units with the largest entry size, 65,536, comes
        // to 2^32 bytes.
        const int64_t entries = (int64_t(last) - first + 1) * entrySize;
        // Pairs from earlier ranges stay in the list when this fails.
        if (last < first || offset + 4 + entries > size)
            return false;
        const uint8_t* bytes = table + offset + 4;
        for (uint32_t unit = first; unit <= last; ++unit, bytes += entrySize) {
            // A zero second byte marks a one-byte code: 41 00 gives 0x41, while 81 40 gives
            // 0x8140.
            const uint16_t code = n >= 2 && bytes[1] != 0 ? static_cast<uint16_t>((bytes[0] << 8) | bytes[1]) : bytes[0];
            fPairs.emplace_back(static_cast<uint16_t>(unit), code);
        }
        offset += 4 + entries;
    }
    return true;
}
