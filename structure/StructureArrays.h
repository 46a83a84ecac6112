// Sorted arrays of the structure's numbers that the design and debugging
// tools keep: field numbers in field-name order, table numbers in
// table-name order, (table, field) pairs, and the registry of handles with
// their ids. Each is a VArray whose element comparison is its order; the
// name orders read the structure given at construction, which must outlive
// the array.
#pragma once

#include "framework/core/VArray.h"

class VStructure;
class VTableDef;

// Field numbers (16-bit) of one table (1 by default), in the order of their
// names.
class AFieldNumberArray : public VArray {
public:
    explicit AFieldNumberArray(const VStructure* structure);

    // The array's table becomes the table; all its field numbers go in,
    // sorted by name.
    void FillWithAllFields(int16_t table);
    int16_t TableNumber() const { return fTable; }
    int16_t FieldAt(int32_t index) const;

    int32_t CompareElements(const void* a, const void* b) const override;

private:
    const VStructure* fStructure;
    int16_t fTable = 1;
};

// Table numbers (16-bit) in the order of their names.
class AFileNumberArray : public VArray {
public:
    explicit AFileNumberArray(const VStructure* structure);

    void FillWithAllTables();
    int16_t TableAt(int32_t index) const;

    int32_t CompareElements(const void* a, const void* b) const override;

private:
    const VStructure* fStructure;
};

// 32-bit elements compared as unsigned numbers.
class AFieldDescArray : public VArray {
public:
    AFieldDescArray();
    int32_t CompareElements(const void* a, const void* b) const override;
};

// (table, field) pairs: the table number in the high half of each 32-bit
// element, the field number in the low half.
class AFieldGroup : public AFieldDescArray {
public:
    using AFieldDescArray::GetAt;   // the raw element copy stays reachable beside the pair reader
    // The new element's index, or -1 when memory is short.
    int32_t AddField(int16_t table, int16_t field);
    // Every field of the definition's table except those whose type is in
    // the filter (type bytes ended by 255; null: no filter); stops at the
    // first failed add. The number added.
    int32_t AddFieldsOfTable(const VTableDef* definition, const uint8_t* typeFilter);
    // The table number of element index (0-based) and its field number.
    int16_t GetAt(int32_t index, int16_t* field) const;
};

// Handles registered under 16-bit ids, sorted by handle.
class AHandleRegistrator : public VArray {
public:
    AHandleRegistrator();

    bool FindId(Handle handle, int16_t* id);
    // The first element at or after *start whose id matches: true with its
    // handle and *start on it; false at the end.
    bool FindNextHandleById(int16_t id, int32_t* start, Handle* handle) const;
    // The element's index (a registered handle keeps its first id); 0 for a
    // null handle, -1 when memory is short.
    int32_t Register(int16_t id, Handle handle);
    // Registers the new handle under the id of the registered one; that id,
    // or 0 when either handle is null or the first is not registered.
    int16_t RegisterAlias(Handle registered, Handle alias);
    // The id the handle had (0 when absent or null); its element goes.
    int16_t Unregister(Handle handle);

    int32_t CompareElements(const void* a, const void* b) const override;

private:
    struct Entry {
        Handle handle;
        int16_t id;
    };
};
