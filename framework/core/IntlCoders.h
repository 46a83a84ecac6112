// The character coders: each converts one character between an 8-bit code
// page and UTF-16 through one converter table and advances both cursors. The
// manager picks one decoder and one encoder once, for the table form of its
// converter (file tables of kind 1 or 2, or resource tables). A coder never
// reads outside its table or the source range and never writes at or past
// the limit: when the character's result does not fit it answers false and
// moves neither cursor.
#pragma once

#include "framework/core/VIntlMgr.h"

// One converter table: its first byte (the table header for file tables, the
// bytes-per-character word for resource tables) and its size in bytes. A
// table with null data is missing. A single-byte to-Unicode file table also
// carries its 256 units in native order (built once by its converter, which
// owns them), so that runs of bytes convert without a call per byte.
struct VIntlTable {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    const uint16_t* units = nullptr;
};

// The character written for a code that the table does not map.
constexpr uint16_t kIntlReplacementChar = 0xFFFD;
constexpr uint8_t kIntlUnmappedByte = '?';

// --- file tables (big-endian entries after the 12-byte table header) ---
bool DecodeSingleByte(const VIntlTable& table, const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* limit);
bool DecodeDoubleByte(const VIntlTable& table, const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* limit);
// The unit DecodeSingleByte writes for each byte of the table, to units.
void BuildSingleByteUnits(const VIntlTable& table, uint16_t units[256]);
// Converts length bytes through a table built by BuildSingleByteUnits, one
// unit per byte, as far as the destination allows: the same result and
// cursors as DecodeSingleByte called byte by byte. True when every byte was
// converted.
bool DecodeSingleByteRun(const uint16_t units[256], const uint8_t** source, int32_t length,
    uint16_t** destination, const uint16_t* limit);
bool EncodeSingleByte(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit);
bool EncodeDoubleByte(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit);

// --- resource tables (native order) ---
bool DecodeFromResource(const VIntlTable& table, const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* limit);
bool EncodeFromResource(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
    const uint8_t* limit);
