/*
 * Keeps a keyboard mapping in two memory-manager blocks: a fixed record with the version, flags,
 * entry count and entry size, and a block of equal-sized entries whose handle is stored inside the
 * record. A caller makes the record, sets its values, appends entries and reads them back by index
 * from 0. Appending and reading both go through ReadKeyboardMappingHeader, which limits the count
 * to what the entries block can hold. Disposing of the record frees the entries block with it.
 */
#include "framework/intl/KeyboardMappingHandle.h"

#include "framework/intl/KeyboardMapping.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdint>
#include <cstring>

namespace {

// Copying the bytes lets a field lie at any offset, aligned or not; values are in host byte order.
int32_t Get32(const char* base, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

void Put32(char* base, int32_t offset, int32_t value)
{
    std::memcpy(base + offset, &value, sizeof value);
}

// The entries block, or null when the record names none or names a block
// this layer did not make (a damaged record).
Handle EntriesOf(Handle mapping)
{
    Handle entries;
    std::memcpy(&entries, *mapping + kKeyboardMappingEntriesOffset, sizeof entries);
    return entries != nullptr && TbIsHandleValid(entries) ? entries : nullptr;
}

bool IsRecord(Handle mapping)
{
    // The size is asked for only once the handle and its master pointer are known not to be null.
    return mapping != nullptr && *mapping != nullptr
        && TbGetHandleSize(mapping) >= kKeyboardMappingHandleSize;
}

// Copies a text into a fixed field of units, cut to 255 units, zero-filled.
void PutText(char* field, const VString& text)
{
    UniChar units[kKeyboardEntryTextUnits + 1] = {};
    int32_t length = text.GetLength();
    if (length > kKeyboardEntryTextUnits)
        length = kKeyboardEntryTextUnits;
    for (int32_t i = 0; i < length; ++i)
        units[i] = text.GetUniChar(i + 1);
    // Exactly 255 units are copied, so a text of 255 units or more fills the field and leaves no
    // zero unit at its end.
    std::memcpy(field, units, kKeyboardEntryTextUnits * sizeof(UniChar));
}

// Reads a fixed field of at most 255 units, ending at its first zero unit.
void GetText(const char* field, VString& out)
{
    UniChar units[kKeyboardEntryTextUnits];
    std::memcpy(units, field, sizeof units);
    int32_t length = 0;
    // The length bound is tested first because a full field has no zero unit to stop at.
    while (length < kKeyboardEntryTextUnits && units[length] != 0)
        ++length;
    out.FromUniChars(units, 0, length);
}

} // namespace

Handle NewKeyboardMappingHandle()
{
    // The cleared block leaves the entries handle null, which EntriesOf reads as "no entries yet";
    // the first append makes that block.
    Handle mapping = TbNewHandleClear(kKeyboardMappingHandleSize);
    if (mapping == nullptr)
        return nullptr;
    Put32(*mapping, kKeyboardMappingVersionOffset, kKeyboardMappingNoFile);
    Put32(*mapping, kKeyboardMappingSwitchingOffset, kKeyboardSwitchingEnabled);
    Put32(*mapping, kKeyboardMappingSyncOffset, kKeyboardSyncUnset);
    Put32(*mapping, kKeyboardMappingCountOffset, 0);
    Put32(*mapping, kKeyboardMappingEntrySizeOffset, kKeyboardMappingEntrySize);
    return mapping;
}

bool SetKeyboardMappingValues(Handle mapping, int32_t version, int32_t switchingEnabled,
    int32_t keyboardSync)
{
    if (!IsRecord(mapping))
        return false;
    Put32(*mapping, kKeyboardMappingVersionOffset, version);
    Put32(*mapping, kKeyboardMappingSwitchingOffset, switchingEnabled);
    Put32(*mapping, kKeyboardMappingSyncOffset, keyboardSync);
    return true;
}

bool AppendKeyboardMappingEntry(Handle mapping, const VKeyboardInfo& entry)
{
    VKeyboardMappingHeader header;
    // New records are laid out with this file's entry size, so a block with another stride is
    // refused here, though one with larger entries can still be read.
    if (!ReadKeyboardMappingHeader(mapping, &header) || header.entrySize != kKeyboardMappingEntrySize)
        return false;
    // Keeps (entryCount + 1) * kKeyboardMappingEntrySize within 32 bits.
    if (header.entryCount >= INT32_MAX / kKeyboardMappingEntrySize - 1)
        return false;
    Handle entries = EntriesOf(mapping);
    const int32_t newSize = (header.entryCount + 1) * kKeyboardMappingEntrySize;
    if (entries == nullptr) {
        entries = TbNewHandleClear(newSize);
        if (entries == nullptr)
            return false;
        // The record is dereferenced again here, after the allocation, since allocating may move a
        // block that is not locked.
        std::memcpy(*mapping + kKeyboardMappingEntriesOffset, &entries, sizeof entries);
    } else {
        TbSetHandleSize(entries, newSize);
        // A failed resize returns before the count changes, so the entries already there stay
        // readable.
        if (TbMemError() != kTbNoErr || TbGetHandleSize(entries) != newSize)
            return false;
    }
    // The entry is put together in a zeroed local buffer, so no pointer into a movable block is
    // held while its texts are fetched.
    char record[kKeyboardMappingEntrySize] = {};
    PutText(record + kKeyboardEntryNameOffset, entry.KeyboardName());
    Put32(record, kKeyboardEntryIdOffset, entry.KeyboardId());
    Put32(record, kKeyboardEntryDialectOffset, entry.DialectCode());
    PutText(record + kKeyboardEntryDialectNameOffset, entry.DialectName());
    int16_t mode = entry.MappingMode();
    std::memcpy(record + kKeyboardEntryModeOffset, &mode, sizeof mode);
    // Entries count from 0: with two present, the third starts at twice the entry size.
    std::memcpy(*entries + header.entryCount * kKeyboardMappingEntrySize, record, sizeof record);
    // The count goes up last, once the entry's bytes are in place.
    Put32(*mapping, kKeyboardMappingCountOffset, header.entryCount + 1);
    return true;
}

bool ReadKeyboardMappingHeader(Handle mapping, VKeyboardMappingHeader* header)
{
    if (!IsRecord(mapping) || header == nullptr)
        return false;
    const char* base = *mapping;
    header->version = Get32(base, kKeyboardMappingVersionOffset);
    header->switchingEnabled = Get32(base, kKeyboardMappingSwitchingOffset);
    header->keyboardSync = Get32(base, kKeyboardMappingSyncOffset);
    header->entryCount = Get32(base, kKeyboardMappingCountOffset);
    header->entrySize = Get32(base, kKeyboardMappingEntrySizeOffset);
    // Never trust the count beyond what the entries block holds.
    Handle entries = EntriesOf(mapping);
    int32_t held = 0;
    // An entry size below the known one, zero included, leaves held at 0, which also keeps the
    // division from having a zero divisor.
    if (entries != nullptr && *entries != nullptr && header->entrySize >= kKeyboardMappingEntrySize)
        held = TbGetHandleSize(entries) / header->entrySize;
    // A count of 5 over a block with room for 3 entries becomes 3; a count of -1 becomes 0.
    if (header->entryCount < 0 || header->entryCount > held)
        header->entryCount = header->entryCount < 0 ? 0 : held;
    return true;
}

bool ReadKeyboardMappingEntry(Handle mapping, int32_t index, VKeyboardInfo& entry)
{
    VKeyboardMappingHeader header;
    // An index below the limited count also means that the entries block exists, so its handle can
    // be used without another null test.
    if (!ReadKeyboardMappingHeader(mapping, &header) || index < 0 || index >= header.entryCount)
        return false;
    Handle entries = EntriesOf(mapping);
    // The record pointer points into the block while the setters below copy texts, so the block is
    // locked until return.
    HandleLockGuard lock(entries);
    // The step is the size stored in the record, not the constant, so larger entries are stepped
    // over whole; the product is formed in 64 bits.
    const char* record = *entries + int64_t(index) * header.entrySize;
    VText text;
    GetText(record + kKeyboardEntryNameOffset, text);
    entry.SetKeyboardName(text);
    entry.SetKeyboardId(Get32(record, kKeyboardEntryIdOffset));
    entry.SetDialectCode(Get32(record, kKeyboardEntryDialectOffset));
    GetText(record + kKeyboardEntryDialectNameOffset, text);
    entry.SetDialectName(text);
    int16_t mode;
    std::memcpy(&mode, record + kKeyboardEntryModeOffset, sizeof mode);
    entry.SetMappingMode(mode);
    return true;
}

void DisposeKeyboardMappingHandle(Handle mapping)
{
    if (mapping == nullptr)
        return;
    // The entries block goes first, because its handle is kept in the record. A handle too small
    // to be a record is disposed of by itself.
    if (IsRecord(mapping)) {
        Handle entries = EntriesOf(mapping);
        if (entries != nullptr)
            TbDisposeHandle(entries);
    }
    TbDisposeHandle(mapping);
}
