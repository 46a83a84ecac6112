// The layout of converter files ('UCVT'): a 44-byte header followed by four
// tables, each a 12-byte table header and its entries; every multi-byte field
// is big-endian. Shared by the reader (the converters), the coders and the
// writers (the build's generator and the table builder). No dependencies.
#pragma once

#include <cstdint>

constexpr uint32_t kUcvtMagic = 0x55435654;          // "UCVT"
constexpr int32_t kUcvtHeaderSize = 44;
constexpr int32_t kUcvtConverterIdOffset = 8;
constexpr int32_t kUcvtMacToUnicodeOffset = 12;       // offsets of the four table offsets
constexpr int32_t kUcvtUnicodeToMacOffset = 16;
constexpr int32_t kUcvtWinToUnicodeOffset = 20;
constexpr int32_t kUcvtUnicodeToWinOffset = 24;

// Table types (the first four bytes of each table).
constexpr uint32_t kUcvtTableMacToUnicode = 0x6D616375;  // "macu"
constexpr uint32_t kUcvtTableUnicodeToMac = 0x756D6163;  // "umac"
constexpr uint32_t kUcvtTableWinToUnicode = 0x77696E75;  // "winu"
constexpr uint32_t kUcvtTableUnicodeToWin = 0x7577696E;  // "uwin"

// Table header fields.
constexpr int32_t kUcvtTableHeaderSize = 12;
constexpr int32_t kUcvtTableCodePageOffset = 6;
constexpr int32_t kUcvtTableKindOffset = 8;
constexpr int32_t kUcvtTableCountOffset = 10;

constexpr int16_t kUcvtKindSingleByte = 1;
constexpr int16_t kUcvtKindDoubleByte = 2;

// Entries of the to-Unicode tables: kind 1, 256 units; kind 2, lead-byte
// flags, trail-byte flags and 65,536 units indexed by code.
constexpr int32_t kUcvtLeadFlagsOffset = 12;
constexpr int32_t kUcvtTrailFlagsOffset = 268;
constexpr int32_t kUcvtDoubleByteUnitsOffset = 524;
constexpr int32_t kUcvtEntriesOffset = 12;

constexpr int32_t kUcvtToUnicodeSize1 = kUcvtTableHeaderSize + 256 * 2;
constexpr int32_t kUcvtToUnicodeSize2 = kUcvtDoubleByteUnitsOffset + 65536 * 2;
constexpr int32_t kUcvtFromUnicodeSize1 = kUcvtTableHeaderSize + 65536;
constexpr int32_t kUcvtFromUnicodeSize2 = kUcvtTableHeaderSize + 65536 * 2;

constexpr int32_t UcvtToUnicodeSize(int16_t kind)
{
    return kind == kUcvtKindSingleByte ? kUcvtToUnicodeSize1 : kUcvtToUnicodeSize2;
}
constexpr int32_t UcvtFromUnicodeSize(int16_t kind)
{
    return kind == kUcvtKindSingleByte ? kUcvtFromUnicodeSize1 : kUcvtFromUnicodeSize2;
}

inline uint16_t UcvtRead16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t UcvtRead32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void UcvtWrite16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}
inline void UcvtWrite32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}
