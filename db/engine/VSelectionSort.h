// The request objects that hand list-shaped work to the engine in one host
// call each: sorting a table's selection by several fields (VSelectionSort,
// selector 13), copying fields of a range of the selection into arrays
// (VSelectionToArrayRequest, selector 504) and sorting language arrays in
// parallel (ArraySortRequest, selector 518). Each collects its items and
// then builds the block (sort lines after the block) or data the engine reads.
#pragma once

#include "framework/core/VArrayListOf.h"
#include "framework/core/VObject.h"

class VArrayValue;
class VString;

// One sort line.
struct VFieldSort {
    int16_t sortTable = 0;
    int16_t sortField = 0;
    uint8_t ascending = 1;
    bool operator==(const VFieldSort& other) const
    {
        return sortTable == other.sortTable && sortField == other.sortField && ascending == other.ascending;
    }
};

// Order codes of a sort line entry.
constexpr uint8_t kSortEntryAscending = 3;
constexpr uint8_t kSortEntryDescending = 5;
// A sort line entry: u8 0 at 0, s16 field at 2, s16 table at 4, order at 6,
// name or handle at 8.
constexpr int32_t kSortEntryFieldOffset = 2;
constexpr int32_t kSortEntryTableOffset = 4;
constexpr int32_t kSortEntryOrderOffset = 6;
constexpr int32_t kSortEntryNameOffset = 8;
constexpr int32_t kSortEntryNameField = 40;
// Lines beyond what the block's 16-bit count holds are refused.
constexpr int32_t kMaxSortLines = 32767;

class VSelectionSort : public VObject {
public:
    explicit VSelectionSort(int16_t table);
    ~VSelectionSort() override;

    void AddField(int16_t table, int16_t field, bool ascending);
    void AddLine(const VFieldSort& line);
    void Clear();
    int32_t CountLines() const { return sortLines.GetCount(); }
    // Replaces the table's sort criteria by the lines and sorts its
    // selection. Without lines nothing is sent and the answer is the count;
    // more lines than a block holds are refused (the answer is then -1).
    int32_t Sort();

private:
    int16_t selectionTable = 0;
    VArrayListOf<VFieldSort> sortLines;
};

// Request data: s32 first (1-based, 0 = the whole selection), s32 count,
// s16 table, s16 field count n, then n pairs (s16 table, s16 field).
constexpr int32_t kRequestFirstOffset = 0;
constexpr int32_t kRequestCountOffset = 4;
constexpr int32_t kRequestTableOffset = 8;
constexpr int32_t kRequestFieldCountOffset = 10;
constexpr int32_t kRequestPairsOffset = 12;
// Result data: s16 array count, then per array s16 kind, s32 element count
// and the elements' handle (machine-wide).
constexpr int32_t kResultDescriptorSize = 6 + int32_t(sizeof(Handle));

class VSelectionToArrayRequest : public VObject {
public:
    explicit VSelectionToArrayRequest(int16_t table);
    ~VSelectionToArrayRequest() override;
    VSelectionToArrayRequest(const VSelectionToArrayRequest&) = delete;
    VSelectionToArrayRequest& operator=(const VSelectionToArrayRequest&) = delete;

    void Reset(int16_t table);
    bool AddField(int16_t table, int16_t field);
    int16_t GetFieldCount() const;
    // The result handle (the caller disposes it with HostDisposeResult), or
    // null when the engine refused.
    Handle Execute(int32_t first, int32_t count);
    Handle RequestData() const { return requestHandle; }

private:
    int16_t requestTable = 0;
    Handle requestHandle = nullptr;
};

int16_t HostGetRequestFieldCount(Handle requestData);
void HostSetRequestFieldCount(Handle requestData, int16_t count);
// Array descriptor i (1-based): its kind and a one-dimensional array header
// (element count, handle, current element 0) in a variable record's form.
bool HostGetResultArray(Handle result, int32_t index, int16_t* kind, struct HostVariable* header);
void HostDisposeResult(Handle result);

struct ArraySortItem {
    unsigned char arrayName[32] = {};
    int16_t arrayScope = 0;
    int8_t sortOrder = 0;
    bool operator==(const ArraySortItem& other) const
    {
        return arrayScope == other.arrayScope && sortOrder == other.sortOrder
            && arrayName[0] == other.arrayName[0];
    }
};

class ArraySortRequest {
public:
    void AddArray(const VString& name, int32_t kind, int32_t order);
    void AddItem(const ArraySortItem& item);
    void Clear();
    // Sorts the arrays; with an index array, it receives the element
    // numbers in their new order.
    void Sort(VArrayValue* indexArray);

private:
    VArrayListOf<ArraySortItem> fItems;
};
