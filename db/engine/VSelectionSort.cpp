/*
 * Gathers sort lines, field pairs or array names and turns them into host calls that sort a
 * selection, copy a selection's fields into arrays, or sort arrays. Both sorts lay their lines out
 * as fixed-size entries directly behind a parameter block, while the array request keeps a growing
 * handle with a header and table/field pairs. That request needs at least one field before
 * Execute, whose result is read with HostGetResultArray and released with HostDisposeResult.
 */
#include "db/engine/VSelectionSort.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// A block followed by room for count entries, cleared; the block's storage
// is 16-byte aligned like any allocation.
struct EntryBlock {
    std::unique_ptr<unsigned char[]> storage;
    // Points into storage, so it is valid only as long as this object lives.
    HostParamBlock* block = nullptr;

    explicit EntryBlock(int32_t count)
    {
        const size_t size = sizeof(HostParamBlock) + size_t(count) * kHostBlockEntrySize;
        // The trailing parentheses zero the memory, so fields and entry bytes nobody sets go out
        // as 0. A failed allocation leaves block null, which callers must test before using Entry.
        storage.reset(new (std::nothrow) unsigned char[size]());
        block = reinterpret_cast<HostParamBlock*>(storage.get());
    }
    // Counts from 0 and is not range-checked, unlike the lists, whose GetAt counts from 1.
    unsigned char* Entry(int32_t i) const { return HostBlockEntries(block) + i * kHostBlockEntrySize; }
};

// These four helpers copy bytewise because the numbers may lie at unaligned addresses, such as the
// long at offset 2 of a result descriptor.
void PutWord(unsigned char* p, int16_t value)
{
    std::memcpy(p, &value, sizeof value);
}

int16_t GetWord(const unsigned char* p)
{
    int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

int32_t GetLong(const unsigned char* p)
{
    int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void PutLong(unsigned char* p, int32_t value)
{
    std::memcpy(p, &value, sizeof value);
}

} // namespace

// --- VSelectionSort ---

VSelectionSort::VSelectionSort(int16_t table)
    : selectionTable(table)
{
}

VSelectionSort::~VSelectionSort() = default;

// Lines reach the engine in the order they were added.
void VSelectionSort::AddField(int16_t table, int16_t field, bool ascending)
{
    VFieldSort line;
    line.sortTable = table;
    line.sortField = field;
    line.ascending = ascending ? 1 : 0;
    AddLine(line);
}

void VSelectionSort::AddLine(const VFieldSort& line)
{
    sortLines.AddTail(line);
}

void VSelectionSort::Clear()
{
    sortLines.RemoveAll(/*keep=*/false);
}

// An empty list returns 0 without a call; too many lines or no memory returns -1. Otherwise the
// answer is the entry point's.
int32_t VSelectionSort::Sort()
{
    const int32_t count = sortLines.GetCount();
    if (count < 1)
        return count;
    if (count > kMaxSortLines)
        return -1;
    EntryBlock entries(count);
    if (entries.block == nullptr)
        return -1;
    HostParamBlock& block = *entries.block;
    block.table = selectionTable;
    block.count = int16_t(count);
    for (int32_t i = 0; i < count; ++i) {
        const VFieldSort line = sortLines.GetAt(i + 1);
        unsigned char* entry = entries.Entry(i);
        PutWord(entry + kSortEntryFieldOffset, line.sortField);
        PutWord(entry + kSortEntryTableOffset, line.sortTable);
        entry[kSortEntryOrderOffset] = line.ascending ? kSortEntryAscending : kSortEntryDescending;
        // One line on another table's field is enough: sorting table 2 by fields of tables 2 and 5
        // sets the switch, by table 2 alone leaves it 0.
        if (line.sortTable != selectionTable)
            block.switch1 = 1;
    }
    // The constant is negative, so this sends selector 13, not -13.
    return CallHostEntry(-kSelSortSelection, block);
}

// --- VSelectionToArrayRequest ---

VSelectionToArrayRequest::VSelectionToArrayRequest(int16_t table)
    : requestTable(table)
{
}

VSelectionToArrayRequest::~VSelectionToArrayRequest()
{
    if (requestHandle != nullptr)
        TbDisposeHandle(requestHandle);
}

// Drops all collected pairs; the next AddField starts a new handle for the given table.
void VSelectionToArrayRequest::Reset(int16_t table)
{
    if (requestHandle != nullptr)
        TbDisposeHandle(requestHandle);
    requestHandle = nullptr;
    requestTable = table;
}

bool VSelectionToArrayRequest::AddField(int16_t table, int16_t field)
{
    if (requestHandle == nullptr) {
        // Room for the header and one 4-byte pair. The first and count fields stay 0 until Execute
        // fills them.
        Handle h = TbNewHandleClear(kRequestPairsOffset + 4);
        if (h == nullptr)
            return false;
        auto* bytes = reinterpret_cast<unsigned char*>(*h);
        PutWord(bytes + kRequestTableOffset, requestTable);
        PutWord(bytes + kRequestFieldCountOffset, 1);
        PutWord(bytes + kRequestPairsOffset, table);
        PutWord(bytes + kRequestPairsOffset + 2, field);
        requestHandle = h;
        return true;
    }
    const int16_t count = HostGetRequestFieldCount(requestHandle);
    // The count is stored as a 16-bit word, so it must not go past INT16_MAX.
    if (count >= INT16_MAX)
        return false;
    // With one pair present, the size becomes kRequestPairsOffset + 8 and the new pair goes to
    // kRequestPairsOffset + 4.
    const int32_t size = kRequestPairsOffset + 4 * (count + 1);
    TbSetHandleSize(requestHandle, size);
    // The stored count has not been raised yet, so after a failed resize the request still
    // describes its old pairs.
    if (TbGetHandleSize(requestHandle) != size)
        return false;
    // Dereferenced only after the resize, which may have moved the block.
    auto* bytes = reinterpret_cast<unsigned char*>(*requestHandle);
    PutWord(bytes + kRequestPairsOffset + 4 * count, table);
    PutWord(bytes + kRequestPairsOffset + 4 * count + 2, field);
    HostSetRequestFieldCount(requestHandle, int16_t(count + 1));
    return true;
}

int16_t VSelectionToArrayRequest::GetFieldCount() const
{
    return requestHandle != nullptr ? HostGetRequestFieldCount(requestHandle) : 0;
}

// The range is written anew on each call, so one request can be run repeatedly for different parts
// of the selection. Returns null without fields or on an engine error; otherwise the caller has to
// release the result with HostDisposeResult.
Handle VSelectionToArrayRequest::Execute(int32_t first, int32_t count)
{
    if (requestHandle == nullptr)
        return nullptr;
    // The engine gets a raw pointer into this block, which must not move until the call returns.
    TbLockHandle(requestHandle);
    auto* bytes = reinterpret_cast<unsigned char*>(*requestHandle);
    PutLong(bytes + kRequestFirstOffset, first);
    PutLong(bytes + kRequestCountOffset, count);
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = bytes;
    CallHostEntry(kSelSelectionToArrays, block);
    TbUnlockHandle(requestHandle);
    if (block.error != 0)
        return nullptr;
    // The same block field carries the request in and the result handle out.
    return static_cast<Handle>(block.pointer);
}

int16_t HostGetRequestFieldCount(Handle requestData)
{
    // A handle too short for the header counts as having no fields, which keeps the read inside
    // the block.
    if (requestData == nullptr || TbGetHandleSize(requestData) < kRequestPairsOffset)
        return 0;
    return GetWord(reinterpret_cast<unsigned char*>(*requestData) + kRequestFieldCountOffset);
}

void HostSetRequestFieldCount(Handle requestData, int16_t count)
{
    if (requestData != nullptr && TbGetHandleSize(requestData) >= kRequestPairsOffset)
        PutWord(reinterpret_cast<unsigned char*>(*requestData) + kRequestFieldCountOffset, count);
}

// The result starts with a word giving the number of arrays, followed by one descriptor each: kind
// at offset 0, a long at 2, the elements handle at 6. The index counts from 1. Both outputs are
// cleared first, so a false answer leaves kind 0 and an empty header.
bool HostGetResultArray(Handle result, int32_t index, int16_t* kind, HostVariable* header)
{
    *kind = 0;
    std::memset(header, 0, sizeof *header);
    if (result == nullptr || TbGetHandleSize(result) < 2)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(*result);
    const int16_t arrays = GetWord(bytes);
    // The size test makes sure the whole descriptor lies in the block, even if the count word
    // claims more arrays than fit.
    if (index < 1 || index > arrays || 2 + index * kResultDescriptorSize > TbGetHandleSize(result))
        return false;
    const unsigned char* descriptor = bytes + 2 + (index - 1) * kResultDescriptorSize;
    *kind = GetWord(descriptor);
    Handle elements;
    std::memcpy(&elements, descriptor + 6, sizeof elements);
    SetHostVariableKind(header, uint8_t(*kind));
    SetHostVariableLong(header, kVarValueOffset, GetLong(descriptor + 2));
    SetHostVariableHandle(header, elements);
    return true;
}

void HostDisposeResult(Handle result)
{
    if (result == nullptr)
        return;
    const int32_t arrays = TbGetHandleSize(result) >= 2 ? GetWord(reinterpret_cast<unsigned char*>(*result)) : 0;
    // The arrays are cleared before the outer handle goes, because their handles can only be found
    // through its descriptors.
    for (int32_t i = 1; i <= arrays; ++i) {
        int16_t kind = 0;
        HostVariable header;
        if (HostGetResultArray(result, i, &kind, &header))
            VEngine::ClearVariableRecord(&header);
    }
    TbDisposeHandle(result);
}

// --- ArraySortRequest ---

void ArraySortRequest::AddArray(const VString& name, int32_t kind, int32_t order)
{
    ArraySortItem item;
    unsigned char stripped[256];
    item.arrayScope = int16_t(StripVariablePrefix(stripped, name, kind));
    // Cut to 31 characters: a stripped name of 40 keeps its first 31, and the length byte says 31.
    item.arrayName[0] = stripped[0] > 31 ? 31 : stripped[0];
    std::memcpy(item.arrayName + 1, stripped + 1, item.arrayName[0]);
    // Only the sign is kept: 7 becomes 1, -3 becomes -1.
    item.sortOrder = int8_t(order > 0 ? 1 : (order < 0 ? -1 : 0));
    AddItem(item);
}

void ArraySortRequest::AddItem(const ArraySortItem& item)
{
    fItems.AddTail(item);
}

void ArraySortRequest::Clear()
{
    fItems.RemoveAll(/*keep=*/false);
}

// Sorts the arrays together in one call. If indexArray is given, it is filled from a list of longs
// the engine returns.
void ArraySortRequest::Sort(VArrayValue* indexArray)
{
    const int32_t items = fItems.GetCount();
    // A list of exactly kMaxSortLines items is refused as well, which leaves room for the extra
    // index entry.
    if (items == 0 || items >= kMaxSortLines)
        return;
    const int32_t count = items + (indexArray != nullptr ? 1 : 0);
    EntryBlock entries(count);
    if (entries.block == nullptr)
        return;
    HostParamBlock& block = *entries.block;
    block.count = int16_t(count);
    for (int32_t i = 0; i < items; ++i) {
        const ArraySortItem item = fItems.GetAt(i + 1);
        unsigned char* entry = entries.Entry(i);
        PutWord(entry + kSortEntryFieldOffset, item.arrayScope);
        entry[kSortEntryOrderOffset] = item.sortOrder < 0 ? kSortEntryAscending
            : item.sortOrder > 0                          ? kSortEntryDescending
                                                          : 0;
        VStr<255> name;
        name.FromMacPString(item.arrayName);
        int32_t formula = 0;
        // For a name such as a{3}, the part in braces is evaluated and its value goes into the
        // table word; without braces or an engine that word is 0. This has to precede
        // HostPutPString, since the evaluation is asked to remove the braces from the name.
        if (gEngine != nullptr && name.FindUniChar('{', 1, false) != 0) {
            formula = gEngine->EvaluateBracedFormula(name, /*remove=*/true);
        }
        PutWord(entry + kSortEntryTableOffset, int16_t(formula));
        // One byte less than the field, for the length byte.
        HostPutPString(entry + kSortEntryNameOffset, name, kSortEntryNameField - 1);
    }
    Handle order = nullptr;
    if (indexArray != nullptr) {
        unsigned char* entry = entries.Entry(items);
        // In this word the other entries hold a scope; -1 marks the entry for the index list. Its
        // name area carries a handle instead of text, empty for the engine to fill.
        PutWord(entry + kSortEntryFieldOffset, -1);
        order = TbNewHandle(0);
        std::memcpy(entry + kSortEntryNameOffset, &order, sizeof order);
    }
    CallHostEntry(kSelArraySort, block);
    // Null if no index was wanted or its handle could not be made; the sort call has been issued
    // in both cases.
    if (order == nullptr)
        return;
    // The first long is skipped: a 16-byte handle holds four longs and gives 3 values, read at
    // offsets 4, 8 and 12. Without values, indexArray stays unchanged.
    const int32_t values = TbGetHandleSize(order) / 4 - 1;
    if (values > 0) {
        indexArray->SetCount(values, /*exact=*/true);
        for (int32_t i = 1; i <= values; ++i)
            indexArray->SetLong(GetLong(reinterpret_cast<unsigned char*>(*order) + 4 * i), i);
    }
    TbDisposeHandle(order);
}
