/*
 * Keeps copies of fixed-size records in a doubly linked chain of blocks taken from gBlockHeap,
 * with one cursor to walk them. Append fills only the last block and adds another when it is full,
 * while removal closes the gap within a block and frees a block that becomes empty. Earlier blocks
 * may therefore be partly filled, but no linked block is empty. Next and Previous move the cursor,
 * and RemoveCurrent sets it back one record so that a following Next gives the record after the
 * removed one.
 */
#include "framework/core/ListByBlockGen.h"

#include "framework/core/BlockHeap.h"
#include "platform/toolbox/TbTypes.h"

#include <climits>
#include <cstring>

// Header of a block; its records follow directly behind it in the same allocation.
struct ListByBlockGen::Block {
    Block* next;
    Block* previous;
    int32_t count;      // records in this block
    int32_t reserved;
};

// Sizes below 1 are raised to 1, so a block has room for at least one record. A null block with
// index -1 means that the cursor stands on no record.
ListByBlockGen::ListByBlockGen(int32_t recordSize, int32_t recordsPerBlock)
    : fFirst(nullptr)
    , fCount(0)
    , fCurrent(nullptr)
    , fLast(nullptr)
    , fCurrentIndex(-1)
    , fLastCount(0)
    , fRecordSize(recordSize < 1 ? 1 : recordSize)
    , fRecordsPerBlock(recordsPerBlock < 1 ? 1 : recordsPerBlock)
{
}

ListByBlockGen::~ListByBlockGen()
{
    RemoveAll();
}

char* ListByBlockGen::RecordAddress(Block* block, int32_t index) const
{
    // With records of 12 bytes, index 3 lies 36 bytes past the header. The 64-bit product cannot
    // overflow for any pair of 32-bit values.
    return reinterpret_cast<char*>(block + 1) + int64_t(index) * fRecordSize;
}

void ListByBlockGen::FreeBlock(Block* block)
{
    if (gBlockHeap != nullptr)
        gBlockHeap->FreeBlock(block);
}

void ListByBlockGen::RemoveAll()
{
    Block* block = fFirst;
    while (block != nullptr) {
        // The link is read before the block that holds it is freed.
        Block* next = block->next;
        FreeBlock(block);
        block = next;
    }
    fFirst = fLast = fCurrent = nullptr;
    fCount = 0;
    fCurrentIndex = -1;
    fLastCount = 0;
}

int16_t ListByBlockGen::Append(const void* record)
{
    if (fCount == INT32_MAX)
        return kTbMemFullErr;
    if (fLast == nullptr || fLast->count >= fRecordsPerBlock) {
        // Computed in 64 bits so that a size too large for the heap's 32-bit argument is refused
        // instead of wrapping.
        int64_t bytes = int64_t(sizeof(Block)) + int64_t(fRecordSize) * fRecordsPerBlock;
        if (gBlockHeap == nullptr || bytes > INT32_MAX)
            return kTbMemFullErr;
        Block* block = static_cast<Block*>(gBlockHeap->AllocateWithRetry(int32_t(bytes)));
        // Nothing has been linked or counted yet, so a failed Append leaves the list as it was.
        if (block == nullptr)
            return kTbMemFullErr;
        block->next = nullptr;
        block->previous = fLast;
        block->count = 0;
        block->reserved = 0;
        if (fLast != nullptr)
            fLast->next = block;
        else
            fFirst = block;
        fLast = block;
    }
    std::memcpy(RecordAddress(fLast, fLast->count), record, size_t(fRecordSize));
    ++fLast->count;
    fLastCount = fLast->count;
    ++fCount;
    return 0;
}

// --- the cursor ---

void ListByBlockGen::ResetIteration()
{
    fCurrent = nullptr;
    fCurrentIndex = -1;
}

void* ListByBlockGen::Current() const
{
    if (fCurrent == nullptr || fCurrentIndex < 0 || fCurrentIndex >= fCurrent->count)
        return nullptr;
    return RecordAddress(fCurrent, fCurrentIndex);
}

void* ListByBlockGen::Next()
{
    Block* block = fCurrent;
    int32_t index = fCurrentIndex + 1;
    // With no current record the walk starts at the front, so calling Next again after it answered
    // null begins a new pass.
    if (block == nullptr) {
        block = fFirst;
        index = 0;
    }
    while (block != nullptr && index >= block->count) {
        block = block->next;
        index = 0;
    }
    fCurrent = block;
    fCurrentIndex = block != nullptr ? index : -1;
    return Current();
}

void* ListByBlockGen::Previous()
{
    Block* block = fCurrent;
    int32_t index = fCurrentIndex - 1;
    // Likewise, without a current record Previous starts from the last one.
    if (block == nullptr) {
        block = fLast;
        index = block != nullptr ? block->count - 1 : -1;
    }
    while (block != nullptr && index < 0) {
        block = block->previous;
        index = block != nullptr ? block->count - 1 : -1;
    }
    fCurrent = block;
    fCurrentIndex = block != nullptr ? index : -1;
    return Current();
}

void ListByBlockGen::RemoveCurrent()
{
    Block* block = fCurrent;
    int32_t index = fCurrentIndex;
    if (Current() == nullptr)
        return;
    int32_t after = block->count - index - 1;
    // Removing index 1 of 5 moves 3 records down. Pointers obtained earlier to those records then
    // point at different data.
    if (after > 0)
        std::memmove(RecordAddress(block, index), RecordAddress(block, index + 1),
            size_t(after) * size_t(fRecordSize));
    --block->count;
    --fCount;

    if (block->count > 0) {
        // The record before the removed one, possibly in an earlier block.
        fCurrentIndex = index - 1;
        // With no earlier block the cursor becomes unset, and Next then starts at the first
        // remaining record.
        if (fCurrentIndex < 0) {
            Block* previous = block->previous;
            fCurrent = previous;
            fCurrentIndex = previous != nullptr ? previous->count - 1 : -1;
        }
    } else {
        Block* previous = block->previous;
        Block* next = block->next;
        // The neighbours, or the list ends, are joined before the block is freed.
        if (previous != nullptr)
            previous->next = next;
        else
            fFirst = next;
        if (next != nullptr)
            next->previous = previous;
        else
            fLast = previous;
        FreeBlock(block);
        fCurrent = previous;
        fCurrentIndex = previous != nullptr ? previous->count - 1 : -1;
    }
    // The last block may have shrunk or been replaced by its predecessor.
    fLastCount = fLast != nullptr ? fLast->count : 0;
}
