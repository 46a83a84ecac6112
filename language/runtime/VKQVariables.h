// A named set of language variables: a sorted array of variable records,
// one relocatable block per variable, each holding the name, the flags, a
// change counter and the value as a packed value cell. The set owns its
// records and their values; readers get shallow copies they never clear.
// Names compare by the database's collation (its ordered comparison, with
// "@" taken as itself), so a set that ignores case finds "B" under "b". Reference
// counted: a new set holds one reference, the last Release deletes it.
// One thread; no operation yields.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

struct ValueCell;

// --- the variable record ---
// One relocatable block per variable, sized by ValueStoredSize of its
// value: the layout below, the value cell packed from byte 38.
using VariableRecord = Handle;
constexpr int32_t kVariableNameOffset = 0;      // Pascal string, at most 31 characters
constexpr int32_t kVariableNameSize = 32;
constexpr int32_t kVariableFlagsOffset = 32;    // u16
constexpr int32_t kVariableCounterOffset = 34;  // s32 change counter
constexpr int32_t kVariableValueOffset = 38;    // the packed value cell
constexpr int32_t kMaxVariableName = 31;
constexpr uint16_t kVariableMarkerFlag = 0x8000;     // kept for the dialog and form layers
constexpr uint16_t kVariableFixedTypeFlag = 0x2000;  // an assignment of another type is refused

// Records array growth: room for 8 at the first variable, then in steps
// of 64 entries.
constexpr int32_t kFirstRecordSlots = 8;
constexpr int32_t kRecordSlotStep = 64;

// Messages of the runtime list when memory is short.
constexpr int16_t kVariableCreateMemoryMessage = 53;
constexpr int16_t kVariableResizeMemoryMessage = 54;

// A marker argument that leaves the record's marker bit as it is.
constexpr int16_t kKeepMarker = -1;

class VKQVariables : public VObject, public IRefCountable {
public:
    VKQVariables();
    ~VKQVariables() override;

    // Position of the name (1-based) and true when found; else the
    // position at which it would be inserted and false. Answers at once
    // from the cache when the name is exactly (byte for byte) one found
    // since the set last changed its list of names.
    bool FindIndex(const unsigned char* name, int32_t* position);
    // The variable's record, or null.
    VariableRecord FindVariable(const unsigned char* name);
    // A shallow copy of the value (argument kind 0) and, when wanted, the
    // fixed-type flag, the marker and the counter. Not found (or an empty
    // name): false, the cell undefined with byte 2 = 5.
    bool GetValue(const unsigned char* name, ValueCell* cell, uint8_t* fixedType = nullptr, uint8_t* marker = nullptr,
        int32_t* counter = nullptr);
    // Stores the cell (the variable takes over its storage), creating the
    // variable when missing; a null cell creates an undefined one. False
    // (set unchanged, runtime error 53 or 54) when memory is short, and for
    // an empty name.
    bool SetValue(const unsigned char* name, const ValueCell* cell, int16_t marker = kKeepMarker,
        const int32_t* counter = nullptr);
    // Stores into an existing record: resized for a value of another type
    // or for any string; the counter takes the given value, else moves when
    // the marker changes, force is set or the value differs. A null cell
    // updates only the marker and the counter. False when the record could
    // not be resized (it keeps its old value).
    bool StoreInRecord(VariableRecord record, const ValueCell* cell, bool force, int16_t marker = kKeepMarker,
        const int32_t* counter = nullptr);
    // Assignment with conversion to the variable's current type; a value
    // that does not convert replaces it (deep copy) unless the variable has
    // a fixed type, which refuses it (false). A missing variable is created
    // with a deep copy.
    bool AssignValue(const unsigned char* name, const ValueCell* cell, bool lenient, bool force,
        int16_t marker = kKeepMarker, const int32_t* counter = nullptr);
    // Removes the variable (and any duplicate of its name).
    void RemoveVariable(const unsigned char* name);
    // Sets the variable's fixed-type flag: from then on AssignValue (and
    // the statement interpreter) refuse a value that does not convert to
    // its type. False when there is no such variable.
    bool FixType(const unsigned char* name);

    int32_t CountVariables() const { return fCount; }
    // Makes a set that holds no variable (and no block of records) as a new
    // one would be: a new stamp, nothing cached. False, nothing changed,
    // for a set that holds anything.
    bool RenewEmpty();
    // The record at a 1-based position, null outside.
    VariableRecord RecordAt(int32_t position) const;
    // Size in bytes of the records array (its capacity).
    int32_t RecordsCapacityBytes() const;
    // Whether the last FindIndex answered from the cache.
    bool LastLookupCached() const { return fLastCached; }
    // A number that changes whenever the set inserts or removes a record,
    // unique among all sets over the program's run: a record found while
    // the stamp was S stays the variable's record for as long as the set
    // still answers S (records never move between handles).
    uint64_t Stamp() const { return fStamp; }

private:
    bool Insert(Handle record, int32_t position);
    void ResetCache();

    // Names found since the last insertion or removal, by a hash of their
    // bytes: a method's loop reads a handful of variables in turn, and each
    // keeps its slot.
    struct CachedName {
        int32_t position = 0;                        // 0: empty
        unsigned char name[kMaxVariableName + 1] = {};
    };
    static constexpr int32_t kCachedNames = 16;
    static int32_t CacheSlot(const unsigned char* name);

    Handle fRecords = nullptr;
    int32_t fCount = 0;
    uint64_t fStamp;
    CachedName fCache[kCachedNames];
    bool fCacheUsed = false;                         // an entry was filled since the last reset
    bool fLastCached = false;
};

// --- record helpers ---

// Name, flags and counter of a record.
void VariableRecordName(Handle record, unsigned char* name);
uint16_t VariableRecordFlags(Handle record);
void SetVariableRecordFlags(Handle record, uint16_t flags);
int32_t VariableRecordCounter(Handle record);
// The record's value as a full cell (a shallow copy, argument kind 0).
void LoadVariableRecordValue(Handle record, ValueCell* cell);
