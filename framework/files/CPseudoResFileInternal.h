// Helpers shared by the source files of CPseudoResFile: numbers in a pseudo
// file's byte order and the layout of a type block in memory. Not for use
// outside the class's own sources.
#pragma once

#include "framework/core/ByteSwap.h"
#include "framework/files/CPseudoResFile.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace pseudo {

// A type block in memory: this header, then count PseudoResEntry records.
struct TypeBlockHeader {
    int16_t count;
    int16_t reserved;
    uint32_t type;
};
constexpr int32_t kTypeBlockHeaderSize = int32_t(sizeof(TypeBlockHeader));

// One unit's cached bitmap: 512 bytes, then the changed byte.
constexpr int32_t kBitmapCacheSize = kPseudoBitmapSize + 2;
constexpr int32_t kBitmapChangedOffset = kPseudoBitmapSize;

// The map's area is reserved in whole kilobytes.
constexpr int32_t kMapAreaUnit = 1024;
// The unit table at offset 64 has room up to offset 4,160; it moves when it
// must hold more than 1,022 entries, to an area of 32,768 bytes.
constexpr int32_t kUnitTableFirstOffset = 64;
constexpr int32_t kUnitTableFirstArea = 4096;
constexpr int32_t kUnitTableMoveAbove = 1022;
constexpr int32_t kUnitTableMovedArea = 32768;
// The most types, and entries of one type, a map holds: the counts are signed
// 16 bits, and an index loop over them must still pass the count by one.
constexpr int16_t kMaxMapCount = INT16_MAX - 1;
// The largest data size this layer lets a file reach: offsets are 32-bit.
constexpr int32_t kMaxDataSize = 0x7F000000;

// The lookup index of a file's map. typeIndex holds the 1-based index of
// each type's first block (the one lookups search). blocks runs parallel to
// the map's type blocks: per block, once a lookup has asked for it, the
// sorted keys IdKey(id, entry index) of its entries, so that the entries of
// an id are found by binary search in map order. Only the map editing
// functions (CPseudoResFileMap.cpp) change either.
struct MapIndex {
    struct Block {
        std::vector<uint32_t> keys;
        bool built = false;
    };
    std::unordered_map<uint32_t, int16_t> typeIndex;
    std::vector<Block> blocks;
};

// Ids sort as signed numbers, entries of one id in map order.
inline uint32_t IdKey(int16_t id, int16_t entryIndex)
{
    return (uint32_t(uint16_t(id) ^ 0x8000u) << 16) | uint16_t(entryIndex);
}

inline int16_t EntryIndexOfKey(uint32_t key)
{
    return int16_t(key & 0xFFFF);
}

inline int32_t RoundUp(int32_t value, int32_t unit)
{
    return int32_t((int64_t(value) + unit - 1) / unit * unit);
}

inline int32_t BlocksOf(int32_t bytes)
{
    return int32_t((int64_t(bytes) + kPseudoBlockSize - 1) / kPseudoBlockSize);
}

inline uint16_t Get16(const void* p, bool hostOrder)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return hostOrder ? v : SwapBytes16(v);
}

inline uint32_t Get32(const void* p, bool hostOrder)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return hostOrder ? v : SwapBytes32(v);
}

inline void Put16(void* p, uint16_t v, bool hostOrder)
{
    if (!hostOrder)
        v = SwapBytes16(v);
    std::memcpy(p, &v, 2);
}

inline void Put32(void* p, uint32_t v, bool hostOrder)
{
    if (!hostOrder)
        v = SwapBytes32(v);
    std::memcpy(p, &v, 4);
}

} // namespace pseudo
