// The byte formats of the resource and value commands, apart from the
// commands so that they can be checked on their own: string lists and the
// picture library's index as resources hold them, a variable's tagged
// record and a hierarchical list's record in a BLOB, the entries of a
// variables document, and Base64.
//
// All of these bytes are outside input: every reader checks each count and
// length against the bytes that remain before it takes them, and a damaged
// record gives an error or a shorter result, never a read outside the
// bytes. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ValueCell;
namespace hier {
struct HListRecord;
}

// The most items a string list takes from an array.
constexpr int32_t kMaxStringListItems = 32000;
// Names of the picture library: 32 bytes stored, 30 compared.
constexpr int32_t kLibraryNameBytes = 32;
constexpr int32_t kLibraryEntrySize = 34;
constexpr int32_t kMaxLibraryNameArgument = 30;

// --- string lists ('STR#': a count word in the machine's order, then
// Pascal strings) ---

// The items of a list's bytes; items the bytes do not hold whole are not
// there (the count is cut to what the bytes hold).
std::vector<std::string> ReadStringListBytes(const uint8_t* bytes, int32_t size);
// Item index (from 1) of the bytes; false when the list has no such item.
bool StringListItem(const uint8_t* bytes, int32_t size, int32_t index, std::string* item);
// The bytes of a list of the items, each cut to 255 characters, at most
// kMaxStringListItems of them.
std::vector<uint8_t> WriteStringListBytes(const std::vector<std::string>& items);

// --- the picture library's index ---

struct LibraryEntry {
    std::string name;   // at most 31 characters
    int16_t id = 0;
};

// The entries of an index's bytes (an s16 count in the machine's order,
// then 34-byte entries); entries the bytes do not hold whole are not there.
std::vector<LibraryEntry> ReadLibraryIndexBytes(const uint8_t* bytes, int32_t size);
// The index's bytes; false when the entries are more than an s16 counts.
bool WriteLibraryIndexBytes(const std::vector<LibraryEntry>& entries, std::vector<uint8_t>* out);

// The tags, as 32-bit numbers in their writer's order.
constexpr uint32_t kVariableBlobTag = 0x424C5652;
constexpr uint32_t kListBlobTag = 0x424C4C53;
// The errors of the readers: the bytes are no such record, or end inside it.
constexpr int16_t kErrNotAValueRecord = -1;
constexpr int16_t kErrValueRecordShort = -39;
// The largest variables document read.
constexpr int32_t kMaxVariablesDocument = 256 * 1024 * 1024;

// --- variable records ---

// The record of the cell: the tag, then the typed value, both in the
// machine's order, or reversed when swapped (the writer of the other byte
// order). 0 or the writer's error.
int16_t WriteVariableRecord(const ValueCell* cell, bool swapped, std::vector<uint8_t>* out);
// Reads a record at the offset into a cell that owns nothing; *end is the
// offset behind it. 0, kErrNotAValueRecord for another tag, or the value
// reader's error (the cell then undefined).
int16_t ReadVariableRecord(const uint8_t* bytes, int32_t size, int32_t offset, ValueCell* cell, int32_t* end);

// --- list records (big-endian) ---

int16_t WriteListRecord(const hier::HListRecord* list, std::vector<uint8_t>* out);
// Reads a record at the offset into the list (cleared first); *end is the
// offset behind it.
int16_t ReadListRecord(const uint8_t* bytes, int32_t size, int32_t offset, hier::HListRecord* list, int32_t* end);

// --- variables documents ---

// Appends the entry of the cell (its type, a spare byte, its data).
void AppendVariablesEntry(const ValueCell* cell, std::vector<uint8_t>* out);
// The closing entry.
void AppendVariablesEnd(std::vector<uint8_t>* out);
// Reads the entry at *at into a cell that owns nothing (undefined for the
// kinds without data) and moves *at behind it; *kind is its type byte.
// 0, or kErrValueRecordShort when the bytes end inside it.
int16_t ReadVariablesEntry(const uint8_t* bytes, int32_t size, int32_t* at, uint8_t* kind, ValueCell* cell);

