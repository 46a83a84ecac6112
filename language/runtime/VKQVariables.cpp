// Variable sets: the sorted records array, the lookup with its one-name
// cache, and storing values into packed variable records.
#include "language/runtime/VKQVariables.h"

#include "language/runtime/ResolvedVariables.h"

#include "language/runtime/CellReset.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/TextCompare.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Keeps a set of named variables, each in its own handle, reached through one array of handles
// sorted by name. FindIndex turns a name into a position counted from 1, through a small hashed
// cache or a binary search, and on a miss answers where the name belongs, which SetValue passes on
// to Insert. Cached positions are trusted unchecked, so whatever shifts the array must call
// ResetCache before the next lookup. Values go in through StoreInRecord, which also keeps each
// record's flags and change counter. AssignValue adds type conversion and copying of the value in
// front of it.
constexpr int32_t kSlotSize = int32_t(sizeof(Handle));
// The not-found mark a reader leaves in byte 2 of an undefined cell.
constexpr uint8_t kNotFoundMark = kCellUndefined;

// The index counts from 0 here, while positions elsewhere in the set count from 1, hence the
// "position - 1" at the callers. The block is dereferenced afresh at each call, so no pointer
// outlives a move of the array.
Handle SlotAt(Handle records, int32_t index)
{
    Handle h;
    std::memcpy(&h, *records + index * kSlotSize, sizeof h);
    return h;
}

void SetSlotAt(Handle records, int32_t index, Handle h)
{
    std::memcpy(*records + index * kSlotSize, &h, sizeof h);
}

// Names compare in the collation's matching order, "@" taken as itself.
int16_t CompareNames(const unsigned char* a, const unsigned char* b)
{
    return CompareNamesLiteral(a, b);
}

// Whether two names of at most 31 characters are the same bytes: a short
// loop, cheaper than a library call for names this short.
bool SameName(const unsigned char* a, const unsigned char* b)
{
    // Equal length bytes come first, so the loop's bound holds for both names.
    if (a[0] != b[0])
        return false;
    for (int32_t i = 1; i <= a[0]; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The last stamp given to a set; stamps only grow.
uint64_t sLastStamp = 0;

void NotFound(ValueCell* cell)
{
    if (cell == nullptr)
        return;
    ResetCellFields(cell);
    cell->bytes[kCellPayloadOffset] = kNotFoundMark;
}

// Writes the cell's packed bytes into the record, which is large enough.
void WriteRecordValue(Handle record, const ValueCell* cell)
{
    // The stored size counts the record from its start, name and flags included; taking off the
    // value's offset leaves the bytes that come from the cell.
    const int32_t bytes = ValueStoredSize(cell) - kVariableValueOffset;
    std::memcpy(*record + kVariableValueOffset, cell->bytes, size_t(bytes));
    (*record)[kVariableValueOffset + kCellArgumentKindOffset] = 0;
}

void SetCounter(Handle record, int32_t counter)
{
    std::memcpy(*record + kVariableCounterOffset, &counter, sizeof counter);
}

} // namespace

// --- record helpers ---

void VariableRecordName(Handle record, unsigned char* name)
{
    // Set before the test, so that a null or short record reads as an empty name.
    name[0] = 0;
    if (record == nullptr || TbGetHandleSize(record) < kVariableValueOffset)
        return;
    const uint8_t length = uint8_t((*record)[kVariableNameOffset]);
    // The clamp bounds the copy even when the stored length byte is larger than a name may be.
    name[0] = length > kMaxVariableName ? kMaxVariableName : length;
    std::memcpy(name + 1, *record + kVariableNameOffset + 1, name[0]);
}

// The flag and counter helpers need a record that is not null and holds its full header; they test
// neither.
uint16_t VariableRecordFlags(Handle record)
{
    uint16_t flags;
    std::memcpy(&flags, *record + kVariableFlagsOffset, sizeof flags);
    return flags;
}

void SetVariableRecordFlags(Handle record, uint16_t flags)
{
    std::memcpy(*record + kVariableFlagsOffset, &flags, sizeof flags);
}

int32_t VariableRecordCounter(Handle record)
{
    int32_t counter;
    std::memcpy(&counter, *record + kVariableCounterOffset, sizeof counter);
    return counter;
}

void LoadVariableRecordValue(Handle record, ValueCell* cell)
{
    // The copy is shallow: storage the value refers to still belongs to the record. Clearing the
    // loaded cell is therefore right only when the record is then disposed of or overwritten.
    ResetCellFields(cell);
    int32_t bytes = TbGetHandleSize(record) - kVariableValueOffset;
    // A record longer than a cell is cut here, or the copy would run past the cell's end.
    if (bytes > kValueCellSize)
        bytes = kValueCellSize;
    const uint8_t* value = reinterpret_cast<const uint8_t*>(*record) + kVariableValueOffset;
    if (bytes >= 8 && bytes <= kCellFixedFieldsSize) {
        // A number's record (the common case): two fixed-size moves that
        // overlap, within the record's bytes.
        std::memcpy(cell->bytes, value, 8);
        // The second move ends exactly at the last byte: 10 bytes would be copied as 0-7 and then
        // 2-9. This leaves no gap only while the upper bound of this branch is at most 16.
        std::memcpy(cell->bytes + bytes - 8, value + bytes - 8, 8);
    } else if (bytes > 0) {
        std::memcpy(cell->bytes, value, size_t(bytes));
    }
    cell->bytes[kCellArgumentKindOffset] = 0;
}

// --- the set ---

VKQVariables::VKQVariables() : fStamp(++sLastStamp)
{
    MoveStatementEpoch();
    MoveVariableSetEpoch();
}

VKQVariables::~VKQVariables()
{
    // Another set may be made where this one was.
    MoveStatementEpoch();
    MoveVariableSetEpoch();
    if (fRecords == nullptr)
        return;
    ValueCell value;
    for (int32_t i = 0; i < fCount; ++i) {
        Handle record = SlotAt(fRecords, i);
        if (record == nullptr)
            continue;
        // The record holds the reference to its value's storage, so the value is loaded and
        // cleared before the handle goes.
        LoadVariableRecordValue(record, &value);
        ClearValue(&value);
        TbDisposeHandle(record);
    }
    TbDisposeHandle(fRecords);
}

bool VKQVariables::RenewEmpty()
{
    // Having no variables is not enough: a set whose variables were all removed still has its
    // array and is refused.
    if (fRecords != nullptr || fCount != 0)
        return false;
    ResetCache();
    fLastCached = false;
    return true;
}

void VKQVariables::ResetCache()
{
    // All sets draw on one counter, so no two sets, and no two states of one set, share a stamp.
    fStamp = ++sLastStamp;
    // Which set is current for a call does not change: the variable-set
    // epoch stays.
    MoveStatementEpoch();
    // Nothing was cached since the last reset, so the entries are already empty and the loop is
    // spared; repeated resets cost little.
    if (!fCacheUsed)
        return;
    fCacheUsed = false;
    for (CachedName& entry : fCache)
        entry.position = 0;
}

int32_t VKQVariables::CacheSlot(const unsigned char* name)
{
    // The hash starts from the length and runs over the raw bytes: "A" gives 1 * 31 + 65 = 96.
    // Spellings that differ in bytes but match in CompareNames may take separate slots, each with
    // the same position.
    uint32_t hash = name[0];
    for (int32_t i = 1; i <= name[0]; ++i)
        hash = hash * 31 + name[i];
    return int32_t(hash % kCachedNames);
}

VariableRecord VKQVariables::RecordAt(int32_t position) const
{
    // An empty set has a count of 0, so every position fails here before the null array is
    // touched.
    if (position < 1 || position > fCount)
        return nullptr;
    return SlotAt(fRecords, position - 1);
}

int32_t VKQVariables::RecordsCapacityBytes() const
{
    return fRecords != nullptr ? TbGetHandleSize(fRecords) : 0;
}

bool VKQVariables::FindIndex(const unsigned char* name, int32_t* position)
{
    // Tells afterwards whether the last lookup was answered from the cache.
    fLastCached = false;
    // Only names a record can hold are cached; a longer one is looked up.
    CachedName* entry = name[0] <= kMaxVariableName ? &fCache[CacheSlot(name)] : nullptr;
    if (entry != nullptr && entry->position != 0 && SameName(entry->name, name)) {
        fLastCached = true;
        *position = entry->position;
        return true;
    }
    // The range is half open. With three records and a name that falls between the second and
    // third, mid 1 moves lo to 2, mid 2 moves hi to 2, and the answer is position 3, where the
    // name would be inserted.
    int32_t lo = 0;
    int32_t hi = fCount;
    if (fRecords != nullptr && fCount > 0) {
        HandleLockGuard lock(fRecords);
        unsigned char recordName[256];
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            VariableRecordName(SlotAt(fRecords, mid), recordName);
            const int16_t order = CompareNames(recordName, name);
            if (order == kTextEqual) {
                *position = mid + 1;
                // The name is kept as the caller spelled it, since the next hit compares bytes.
                // Misses are not cached.
                if (entry != nullptr) {
                    fCacheUsed = true;
                    entry->position = mid + 1;
                    std::memcpy(entry->name, name, size_t(name[0]) + 1);
                }
                return true;
            }
            if (order == kTextAfter)
                hi = mid;
            else
                lo = mid + 1;
        }
    }
    *position = lo + 1;
    return false;
}

VariableRecord VKQVariables::FindVariable(const unsigned char* name)
{
    int32_t position = 0;
    if (name == nullptr || name[0] == 0 || !FindIndex(name, &position))
        return nullptr;
    return SlotAt(fRecords, position - 1);
}

bool VKQVariables::GetValue(const unsigned char* name, ValueCell* cell, uint8_t* fixedType, uint8_t* marker,
    int32_t* counter)
{
    // When the name is missing only the cell is written; the type, marker and counter outputs keep
    // what the caller had in them.
    Handle record = FindVariable(name);
    if (record == nullptr) {
        NotFound(cell);
        return false;
    }
    if (cell != nullptr)
        LoadVariableRecordValue(record, cell);
    const uint16_t flags = VariableRecordFlags(record);
    if (fixedType != nullptr)
        *fixedType = (flags & kVariableFixedTypeFlag) != 0 ? 1 : 0;
    if (marker != nullptr)
        *marker = (flags & kVariableMarkerFlag) != 0 ? 1 : 0;
    if (counter != nullptr)
        *counter = VariableRecordCounter(record);
    return true;
}

// The position runs from 1 to the count plus 1. On failure array and count stay as they were, and
// the record still belongs to the caller.
bool VKQVariables::Insert(Handle record, int32_t position)
{
    const int32_t capacity = fRecords != nullptr ? TbGetHandleSize(fRecords) / kSlotSize : 0;
    if (fRecords == nullptr) {
        fRecords = NewHandleKeepErr(kFirstRecordSlots * kSlotSize);
        if (fRecords == nullptr)
            return false;
    } else if (fCount >= capacity) {
        // Rounds up to the next multiple of the step above the count: with a step of 10, a full
        // array of 20 would grow to 30.
        const int32_t slots = ((fCount + kRecordSlotStep) / kRecordSlotStep) * kRecordSlotStep;
        if (SetHandleSizeKeepErr(fRecords, slots * kSlotSize) != kTbNoErr)
            return false;
    }
    // Inserting at position 3 of 5 moves three handles from index 2 to index 3; the ranges
    // overlap, hence memmove. Appending moves nothing.
    std::memmove(*fRecords + position * kSlotSize, *fRecords + (position - 1) * kSlotSize,
        size_t(fCount - position + 1) * kSlotSize);
    SetSlotAt(fRecords, position - 1, record);
    ++fCount;
    return true;
}

bool VKQVariables::SetValue(const unsigned char* name, const ValueCell* cell, int16_t marker, const int32_t* counter)
{
    if (name == nullptr || name[0] == 0)
        return false;
    int32_t position = 0;
    if (FindIndex(name, &position))
        return StoreInRecord(SlotAt(fRecords, position - 1), cell, /*force=*/true, marker, counter);
    ResetCache();
    Handle record = NewHandleKeepErr(cell != nullptr ? ValueStoredSize(cell) : kVariableRecordHeader);
    if (record == nullptr) {
        ReportVariableSetError(kVariableCreateMemoryMessage, LastToolboxError);
        return false;
    }
    // Flags and counter start at 0, and the type set next makes the record a valid undefined
    // value, which StoreInRecord reads as the old one.
    std::memset(*record, 0, size_t(TbGetHandleSize(record)));
    (*record)[kVariableValueOffset + kCellTypeOffset] = char(kCellUndefined);
    const uint8_t length = name[0] > kMaxVariableName ? kMaxVariableName : name[0];
    (*record)[kVariableNameOffset] = char(length);
    std::memcpy(*record + kVariableNameOffset + 1, name + 1, length);
    if (!Insert(record, position)) {
        // Saved first, because disposing of the handle may change the global error.
        const OSErr error = LastToolboxError;
        TbDisposeHandle(record);
        ReportVariableSetError(kVariableCreateMemoryMessage, error);
        return false;
    }
    // The cache is still empty from the reset above; this call gives the set a fresh stamp now
    // that the array has changed.
    ResetCache();
    return StoreInRecord(record, cell, /*force=*/true, marker, counter);
}

// Writes the cell's bytes as they are, so the record takes over any storage they refer to. A null
// cell changes only marker and counter. A given counter is stored as is; otherwise the counter
// rises by one when the marker flips, the store is forced or the value differs.
bool VKQVariables::StoreInRecord(VariableRecord record, const ValueCell* cell, bool force, int16_t marker,
    const int32_t* counter)
{
    if (record == nullptr)
        return false;
    if (cell != nullptr && force && marker == kKeepMarker && counter == nullptr) {
        // A number forced over a number of its type (a loop's step, an
        // assignment): the record keeps its size and flags.
        const uint8_t type = cell->bytes[kCellTypeOffset];
        if ((type == kCellReal || type == kCellLongint)
            && uint8_t((*record)[kVariableValueOffset + kCellTypeOffset]) == type) {
            SetCounter(record, VariableRecordCounter(record) + 1);
            WriteRecordValue(record, cell);
            return true;
        }
    }
    uint16_t flags = VariableRecordFlags(record);
    const bool markerOn = (flags & kVariableMarkerFlag) != 0;
    const bool markerChanges = marker != kKeepMarker && (marker != 0) != markerOn;
    if (marker != kKeepMarker)
        flags = marker != 0 ? uint16_t(flags | kVariableMarkerFlag) : uint16_t(flags & ~kVariableMarkerFlag);
    if (cell == nullptr) {
        SetVariableRecordFlags(record, flags);
        if (counter != nullptr)
            SetCounter(record, *counter);
        else if (markerChanges)
            SetCounter(record, VariableRecordCounter(record) + 1);
        return true;
    }
    ValueCell old;
    LoadVariableRecordValue(record, &old);
    const uint8_t type = CellType(cell);
    // Strings are resized at every store, so their record fits the text exactly; other values of
    // an unchanged type resize only when the record is too small.
    if (CellType(&old) != type || type == kCellString || type == kCellFixedString
        || TbGetHandleSize(record) < ValueStoredSize(cell)) {
        // The resize comes before any change to flags, counter or value, so a failure leaves the
        // record as it was.
        if (SetHandleSizeKeepErr(record, ValueStoredSize(cell)) != kTbNoErr) {
            ReportVariableSetError(kVariableResizeMemoryMessage, LastToolboxError);
            return false;
        }
    }
    SetVariableRecordFlags(record, flags);
    if (counter != nullptr)
        SetCounter(record, *counter);
    else if (markerChanges || force || ValuesDiffer(&old, cell))
        SetCounter(record, VariableRecordCounter(record) + 1);
    WriteRecordValue(record, cell);
    return true;
}

bool VKQVariables::AssignValue(const unsigned char* name, const ValueCell* cell, bool lenient, bool force,
    int16_t marker, const int32_t* counter)
{
    Handle record = FindVariable(name);
    if (record == nullptr) {
        // The new record needs storage of its own, not the caller's; on success it takes over the
        // copy's, and only on failure is the copy cleared.
        ValueCell copy;
        ResetCellFields(&copy);
        DuplicateValue(cell, &copy);
        if (!SetValue(name, &copy, marker, counter)) {
            ClearValue(&copy);
            return false;
        }
        return true;
    }
    ValueCell current;
    LoadVariableRecordValue(record, &current);
    // A shallow copy of the variable's own value: converting it would
    // release the storage it is copied from.
    const int32_t payload = ValueStoredSize(cell) - kVariableRecordHeader;
    // Equal payload bytes mean the same storage or the same plain value. Storing the variable's
    // own value back still lets marker, counter and force take effect.
    if (CellType(cell) == CellType(&current) && ValueStoredSize(&current) == ValueStoredSize(cell)
        && std::memcmp(cell->bytes + kCellPayloadOffset, current.bytes + kCellPayloadOffset, size_t(payload)) == 0)
        return StoreInRecord(record, &current, force, marker, counter);
    // A value that cannot be converted to the variable's type replaces that type, unless the type
    // is fixed; then the assignment is refused.
    if (!AssignWithConversion(cell, &current, lenient)) {
        if ((VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0)
            return false;
        // The record takes the new type's size before the old value is
        // released, so that a refusal leaves the variable as it was.
        if (TbGetHandleSize(record) < ValueStoredSize(cell)
            && SetHandleSizeKeepErr(record, ValueStoredSize(cell)) != kTbNoErr) {
            ReportVariableSetError(kVariableResizeMemoryMessage, LastToolboxError);
            return false;
        }
        DuplicateValue(cell, &current);
    }
    return StoreInRecord(record, &current, force, marker, counter);
}

bool VKQVariables::FixType(const unsigned char* name)
{
    Handle record = FindVariable(name);
    if (record == nullptr)
        return false;
    // StoreInRecord changes only the marker bit, so this one survives later stores. AssignValue
    // respects it; SetValue stores a value of another type regardless.
    SetVariableRecordFlags(record, uint16_t(VariableRecordFlags(record) | kVariableFixedTypeFlag));
    return true;
}

void VKQVariables::RemoveVariable(const unsigned char* name)
{
    ResetCache();
    int32_t position = 0;
    // Repeats until no record matches, so several records that match the name all go.
    while (name != nullptr && name[0] != 0 && fCount > 0 && FindIndex(name, &position)) {
        // FindIndex has just cached the position of the record about to go; left there, the next
        // turn would find it again and use a disposed handle.
        ResetCache();
        Handle record = SlotAt(fRecords, position - 1);
        ValueCell value;
        LoadVariableRecordValue(record, &value);
        ClearValue(&value);
        TbDisposeHandle(record);
        // Removing position 2 of 5 moves three handles from index 2 to index 1. The array keeps
        // its size, leaving room for later inserts.
        std::memmove(*fRecords + (position - 1) * kSlotSize, *fRecords + position * kSlotSize,
            size_t(fCount - position) * kSlotSize);
        --fCount;
    }
}
