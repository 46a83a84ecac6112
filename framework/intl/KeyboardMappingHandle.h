// The mapping handle: the record in which the host hands the contents of
// "KeyboardMapping.xml" to the keyboard manager. A movable block of 64 bytes
// in host byte order, its unused bytes zero, pointing to a second block of
// fixed-size entries. Both blocks are the toolbox layer's handles; the host
// makes them and DisposeKeyboardMappingHandle frees them. Readers check
// every count against the blocks' sizes.
//
// Layout of the 64-byte record on this 64-bit system (the entries handle
// needs 8 bytes, so it moves from offset 20 to the aligned offset 24):
//   0 s32 version (-1 when the file was absent or unreadable)
//   4 s32 keyboard switching enabled      8 s32 keyboard sync
//  12 s32 entry count                    16 s32 entry size (1030)
//  24 handle of the entries (8 bytes)
// Entry (1030 bytes): 0 keyboard name, UTF-16, at most 255 units, zero-
// terminated when shorter; 510 s32 keyboard id; 514 s32 dialect code;
// 518 dialect name as the keyboard name; 1028 s16 mapping mode.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VKeyboardInfo;

constexpr int32_t kKeyboardMappingHandleSize = 64;
constexpr int32_t kKeyboardMappingVersionOffset = 0;
constexpr int32_t kKeyboardMappingSwitchingOffset = 4;
constexpr int32_t kKeyboardMappingSyncOffset = 8;
constexpr int32_t kKeyboardMappingCountOffset = 12;
constexpr int32_t kKeyboardMappingEntrySizeOffset = 16;
constexpr int32_t kKeyboardMappingEntriesOffset = 24;

constexpr int32_t kKeyboardMappingEntrySize = 1030;
constexpr int32_t kKeyboardEntryNameOffset = 0;
constexpr int32_t kKeyboardEntryIdOffset = 510;
constexpr int32_t kKeyboardEntryDialectOffset = 514;
constexpr int32_t kKeyboardEntryDialectNameOffset = 518;
constexpr int32_t kKeyboardEntryModeOffset = 1028;
constexpr int32_t kKeyboardEntryTextUnits = 255;

// The version of a mapping made from no readable file.
constexpr int32_t kKeyboardMappingNoFile = -1;

struct VKeyboardMappingHeader {
    int32_t version;
    int32_t switchingEnabled;
    int32_t keyboardSync;
    int32_t entryCount;
    int32_t entrySize;
};

// A new mapping record: version -1, switching 1, sync -1, no entries; null
// when memory is short.
Handle NewKeyboardMappingHandle();
// Writes the version, switching flag and sync; false for a null or short
// record.
bool SetKeyboardMappingValues(Handle mapping, int32_t version, int32_t switchingEnabled,
    int32_t keyboardSync);
// Appends one entry (texts cut to 255 units); false, with the record as it
// was, when memory is short or the record is damaged.
bool AppendKeyboardMappingEntry(Handle mapping, const VKeyboardInfo& entry);
// The record's fields; false for a null or short record. The entry count is
// cut to what the entries block really holds.
bool ReadKeyboardMappingHeader(Handle mapping, VKeyboardMappingHeader* header);
// Entry index (0-based) into entry; false outside the entries the block holds.
bool ReadKeyboardMappingEntry(Handle mapping, int32_t index, VKeyboardInfo& entry);
// Frees the entries block and the record (nothing for null).
void DisposeKeyboardMappingHandle(Handle mapping);
