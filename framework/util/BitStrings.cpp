// Bit strings, word sets and byte operations. The allocation-map search reads
// the map as 32-bit words assembled from the bytes in order, so that bit k of
// a word is bit k of the string on every processor.
#include "framework/util/BitStrings.h"

#include <cstring>

namespace {

// The bytes 01 00 00 80 give 0x80000001, so bits 0 and 31 are set. Reading byte by byte also puts
// no alignment demand on the map.
uint32_t WordAt(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16)
        | (uint32_t(bytes[3]) << 24);
}

} // namespace

// --- word sets ---

void AndWords(uint16_t* destination, const uint16_t* source, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        destination[i] &= source[i];
}

void OrWords(uint16_t* destination, const uint16_t* source, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        destination[i] |= source[i];
}

void AndNotWords(uint16_t* destination, const uint16_t* source, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        destination[i] &= uint16_t(~source[i]);
}

// --- bit strings ---

int32_t ListSetBits(const void* bits, int32_t* indices, int32_t bitCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(bits);
    int32_t listed = 0;
    // The loop ends at the byte holding the last counted bit: for 10 bits it reads bytes 0 and 1,
    // and the inner break drops bits 10 to 15. The test on bitCount is needed because (0 - 1) / 8
    // is 0 in C++, which would still read byte 0.
    for (int32_t byteIndex = 0; bitCount > 0 && byteIndex <= (bitCount - 1) / 8; ++byteIndex) {
        uint8_t byte = bytes[byteIndex];
        if (byte == 0)
            continue;
        for (int32_t bit = 0; bit < 8; ++bit) {
            int32_t index = byteIndex * 8 + bit;
            if (index >= bitCount)
                break;
            if ((byte >> bit) & 1)
                indices[listed++] = index;
        }
    }
    return listed;
}

int32_t FindClearRun(const void* map, int32_t* run, int32_t needed)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(map);
    int32_t length = run != nullptr && *run > 0 ? *run : 0;
    int32_t start = length > 0 ? -1 : 0;
    // A carried run that already reaches needed skips the loop, so the answer is -1 and *run is
    // unchanged.
    for (int32_t base = 0; base < kAllocationMapBits && length < needed; base += 32) {
        uint32_t word = WordAt(bytes + base / 8);
        // A fully clear word extends the run and leaves start alone, so a run from the previous
        // map keeps its -1.
        if (word == 0) {
            length += 32;
            continue;
        }
        if (word == 0xFFFFFFFFu) {
            start = base + 32;
            length = 0;
            continue;
        }
        int32_t bit = 0;
        for (; bit < 32; ++bit) {
            if (((word >> bit) & 1u) == 0) {
                ++length;
                continue;
            }
            // With needed 4 and bits 0 and 6 set, bit 0 moves start to 1, bits 1 to 5 bring length
            // to 5, and bit 6 stops the search there. A shorter run is dropped and counting
            // restarts behind the set bit.
            if (length >= needed)
                break;
            start = base + bit + 1;
            length = 0;
        }
        if (bit < 32)
            break;   // a set bit ended a run long enough
    }
    if (run != nullptr)
        *run = length;
    return start;
}

// --- bytes ---

int32_t FindByteFrom(uint8_t value, const void* bytes, int32_t start, int32_t end)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    for (int32_t i = start; i < end; ++i) {
        if (data[i] == value)
            return i;
    }
    return -1;
}

void EncodeNibbles(const void* bytes, int32_t n, char* characters)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < n; ++i) {
        // The byte 0xA7 becomes 0x4A and 0x47.
        characters[2 * i] = char(0x40 + (data[i] >> 4));
        characters[2 * i + 1] = char(0x40 + (data[i] & 0x0F));
    }
}

void DecodeNibbles(const char* characters, int32_t n, void* bytes)
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(characters);
    uint8_t* data = static_cast<uint8_t*>(bytes);
    // Shifting 0x4A left by 4 gives 0x4A0, and the cut to 8 bits leaves 0xA0, so the 0x40 drops
    // out by itself; the low half has to subtract it.
    for (int32_t i = 0; i < n; ++i)
        data[i] = uint8_t(uint8_t(text[2 * i] << 4) | uint8_t(text[2 * i + 1] - 0x40));
}

void* CopyShortsForward(void* destination, const void* source, int32_t byteCount)
{
    if (byteCount < 2)
        return nullptr;
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    int32_t units = byteCount / 2;
    // The order is part of the result: units A B C copied to one unit above the source leave A A A
    // A, where memmove would keep A B C.
    for (int32_t i = 0; i < units; ++i) {
        // One unit at a time, read before it is written, in increasing order.
        uint8_t unit[2] = {from[2 * i], from[2 * i + 1]};
        to[2 * i] = unit[0];
        to[2 * i + 1] = unit[1];
    }
    return to + 2 * units;
}
