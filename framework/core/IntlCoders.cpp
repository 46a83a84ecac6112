#include "framework/core/IntlCoders.h"

#include "framework/core/UcvtFormat.h"

#include <cstring>

// File tables reach the coders only after the converter checked that each
// lies whole inside its file (VIntlConverterData), so the file coders index
// them directly. Resource tables come as they were stored: every read of
// theirs is checked against the table's size.

namespace {

// Writes one unit when there is room.
bool PutUnit(uint16_t unit, uint16_t** destination, const uint16_t* limit)
{
    if (*destination >= limit)
        return false;
    **destination = unit;
    ++*destination;
    return true;
}

// Writes count bytes when they all fit.
bool PutBytes(const uint8_t* bytes, int32_t count, uint8_t** destination, const uint8_t* limit)
{
    if (limit - *destination < count)
        return false;
    std::memcpy(*destination, bytes, static_cast<size_t>(count));
    *destination += count;
    return true;
}

uint16_t Native16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A unit read from a file table: 0 stands for "no character" except for code 0.
uint16_t MappedUnit(uint16_t entry, uint32_t code)
{
    return (entry == 0 && code != 0) ? kIntlReplacementChar : entry;
}

} // namespace

// --- file tables ---

bool DecodeSingleByte(const VIntlTable& table, const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* limit)
{
    const uint8_t b = **source;
    const uint16_t entry = UcvtRead16(table.data + kUcvtEntriesOffset + 2 * b);
    if (!PutUnit(MappedUnit(entry, b), destination, limit))
        return false;
    ++*source;
    return true;
}

void BuildSingleByteUnits(const VIntlTable& table, uint16_t units[256])
{
    for (uint32_t b = 0; b < 256; ++b)
        units[b] = MappedUnit(UcvtRead16(table.data + kUcvtEntriesOffset + 2 * b), b);
}

bool DecodeSingleByteRun(const uint16_t units[256], const uint8_t** source, int32_t length,
    uint16_t** destination, const uint16_t* limit)
{
    const int64_t room = limit - *destination;
    const int32_t count = room < length ? static_cast<int32_t>(room < 0 ? 0 : room) : length;
    const uint8_t* in = *source;
    uint16_t* out = *destination;
    // Eight bytes are read before their eight units are written, so that
    // the stores (which may alias the bytes) do not hold up the next loads.
    int32_t i = 0;
    for (; count - i >= 8; i += 8) {
        uint8_t bytes[8];
        std::memcpy(bytes, in + i, sizeof bytes);
        uint16_t eight[8];
        for (int32_t k = 0; k < 8; ++k)
            eight[k] = units[bytes[k]];
        std::memcpy(out + i, eight, sizeof eight);
    }
    for (; i < count; ++i)
        out[i] = units[in[i]];
    *source = in + count;
    *destination = out + count;
    return count == length;
}

bool DecodeDoubleByte(const VIntlTable& table, const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* limit)
{
    const uint8_t* p = *source;
    const uint8_t b = *p;
    if (b < 0x80) {
        if (!PutUnit(b, destination, limit))
            return false;
        *source = p + 1;
        return true;
    }
    if (table.data[kUcvtLeadFlagsOffset + b] == 1) {
        // A lead byte whose trail lies outside the source range is a cut
        // character: it becomes the replacement character, and nothing past
        // the range is read.
        if (sourceEnd - p < 2) {
            if (!PutUnit(kIntlReplacementChar, destination, limit))
                return false;
            *source = p + 1;
            return true;
        }
        const uint32_t code = (uint32_t(b) << 8) | p[1];
        const uint16_t entry = UcvtRead16(table.data + kUcvtDoubleByteUnitsOffset + 2 * code);
        if (!PutUnit(MappedUnit(entry, code), destination, limit))
            return false;
        *source = p + 2;
        return true;
    }
    const uint16_t entry = UcvtRead16(table.data + kUcvtDoubleByteUnitsOffset + 2 * b);
    if (!PutUnit(MappedUnit(entry, b), destination, limit))
        return false;
    *source = p + 1;
    return true;
}

bool EncodeSingleByte(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit)
{
    const uint16_t u = **source;
    uint8_t b = table.data[kUcvtEntriesOffset + u];
    if (b == 0 && u != 0)
        b = kIntlUnmappedByte;
    if (!PutBytes(&b, 1, destination, limit))
        return false;
    ++*source;
    return true;
}

bool EncodeDoubleByte(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit)
{
    const uint16_t u = **source;
    uint8_t bytes[2];
    int32_t count = 1;
    if (u < 0x80) {
        bytes[0] = static_cast<uint8_t>(u);
    } else {
        const uint16_t entry = UcvtRead16(table.data + kUcvtEntriesOffset + 2 * u);
        if (entry == 0) {
            bytes[0] = kIntlUnmappedByte;
        } else if (entry <= 0xFF) {
            bytes[0] = static_cast<uint8_t>(entry);
        } else {
            bytes[0] = static_cast<uint8_t>(entry >> 8);
            bytes[1] = static_cast<uint8_t>(entry);
            count = 2;
        }
    }
    if (!PutBytes(bytes, count, destination, limit))
        return false;
    ++*source;
    return true;
}

// --- resource tables ---

bool DecodeFromResource(const VIntlTable& table, const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* limit)
{
    const uint8_t* p = *source;
    const uint8_t b = *p;
    if (b < 0x80) {
        if (!PutUnit(b, destination, limit))
            return false;
        *source = p + 1;
        return true;
    }
    const int32_t n = table.data != nullptr && table.size >= 2 ? Native16(table.data) : 0;
    if (n == 1) {
        if (table.size >= 2 + 256 * 2) {
            if (!PutUnit(Native16(table.data + 2 + 2 * b), destination, limit))
                return false;
        }
        *source = p + 1;
        return true;
    }
    if (n > 1 && table.size >= 4) {
        const int32_t padded = (n + 1) & ~1;
        const int32_t entrySize = padded + 2;
        int32_t count = Native16(table.data + 2);
        if (count > (table.size - 4) / entrySize)
            count = (table.size - 4) / entrySize;
        const int64_t available = sourceEnd - p;
        int32_t low = 0;
        int32_t high = count - 1;
        while (low <= high) {
            const int32_t middle = low + (high - low) / 2;
            const uint8_t* entry = table.data + 4 + middle * entrySize;
            const uint8_t* bytes = entry + 2;
            int32_t order = 0;   // the source against the entry
            int32_t length = 0;
            while (length < n && bytes[length] != 0) {
                if (length >= available) {
                    order = -1;  // the source ends inside the entry's sequence
                    break;
                }
                if (p[length] != bytes[length]) {
                    order = p[length] > bytes[length] ? 1 : -1;
                    break;
                }
                ++length;
            }
            if (order == 0 && length > 0) {
                if (!PutUnit(Native16(entry), destination, limit))
                    return false;
                *source = p + length;
                return true;
            }
            if (order > 0)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }
    // A sequence the table does not hold is dropped one byte at a time.
    *source = p + 1;
    return true;
}

bool EncodeFromResource(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit)
{
    const uint16_t u = **source;
    if (u < 0x80) {
        const uint8_t b = static_cast<uint8_t>(u);
        if (!PutBytes(&b, 1, destination, limit))
            return false;
        ++*source;
        return true;
    }
    const int32_t n = table.data != nullptr && table.size >= 4 ? Native16(table.data) : 0;
    if (n > 0) {
        const int32_t entrySize = (n + 1) & ~1;
        const int32_t rangeCount = Native16(table.data + 2);
        int64_t offset = 4;
        for (int32_t i = 0; i < rangeCount && offset + 4 <= table.size; ++i) {
            const uint16_t first = Native16(table.data + offset);
            const uint16_t last = Native16(table.data + offset + 2);
            const int64_t entries = (int64_t(last) - first + 1) * entrySize;
            if (last < first || u < first || offset + 4 + entries > table.size)
                break;
            if (u <= last) {
                const uint8_t* bytes = table.data + offset + 4 + (u - first) * entrySize;
                int32_t length = 0;
                while (length < n && bytes[length] != 0)
                    ++length;
                if (!PutBytes(bytes, length, destination, limit))
                    return false;
                break;
            }
            offset += 4 + entries;
        }
    }
    // A unit in no range writes nothing.
    ++*source;
    return true;
}
