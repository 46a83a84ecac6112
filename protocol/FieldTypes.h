// The type codes of fields: the type byte of a field entry in a table
// definition, of a record buffer's field slot and of a record image's entry.
// Codes 5, 10, 12 to 24 and 26 to 29 are not field types: a slot carrying
// one holds nothing and yields nothing.
#pragma once

#include <cstdint>

constexpr uint8_t kFieldAlpha = 0;
constexpr uint8_t kFieldReal = 1;
constexpr uint8_t kFieldText = 2;
constexpr uint8_t kFieldPicture = 3;
constexpr uint8_t kFieldDate = 4;
constexpr uint8_t kFieldBoolean = 6;
constexpr uint8_t kFieldSubtable = 7;
constexpr uint8_t kFieldInteger = 8;
constexpr uint8_t kFieldLongInteger = 9;
constexpr uint8_t kFieldTime = 11;
constexpr uint8_t kFieldInteger64 = 25;
constexpr uint8_t kFieldBlob = 30;

// A table has at most this many fields, numbered from 1.
constexpr int16_t kMaxFieldCount = 511;
// An alpha value holds at most this many characters.
constexpr int16_t kMaxAlphaLength = 80;

// Bytes a value of the type takes in a record's fixed data block; alpha
// counts its smallest place (an empty string and its pad); 0 for the types
// whose values live in value blocks and for codes that are not types.
int16_t FixedFieldSize(uint8_t type);
// Text, picture and BLOB: their values live in separate value blocks.
inline bool IsBlockFieldType(uint8_t type)
{
    return type == kFieldText || type == kFieldPicture || type == kFieldBlob;
}
// One of the codes that name a field type.
bool IsFieldType(uint8_t type);
