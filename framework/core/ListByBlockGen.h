// A list of fixed-size records kept in chained blocks of the block heap.
// Records are appended at the end; a cursor walks them forwards and
// backwards and can remove the record it stands on, which closes the gap in
// its block and gives an emptied block back to the heap. Record addresses
// stay valid until their record is removed or moved up by a removal before
// it in the same block.
#pragma once

#include "framework/core/VObject.h"

class ListByBlockGen : public VObject {
public:
    // Sizes below 1 count as 1.
    ListByBlockGen(int32_t recordSize, int32_t recordsPerBlock);
    // Gives every block back.
    ~ListByBlockGen() override;

    ListByBlockGen(const ListByBlockGen&) = delete;
    ListByBlockGen& operator=(const ListByBlockGen&) = delete;

    // Copies a record to the end: 0, or kTbMemFullErr when no block was to
    // be had (the list unchanged).
    [[nodiscard]] int16_t Append(const void* record);
    void RemoveAll();
    int32_t GetCount() const { return fCount; }

    // The cursor: no current record after ResetIteration, after the last
    // Next or the first Previous has run out, and after removing the first
    // record. Next from no record gives the first, Previous the last.
    void ResetIteration();
    void* Next();
    void* Previous();
    void* Current() const;
    // Removes the current record; the record before it becomes current, so
    // that Next gives the record that followed.
    void RemoveCurrent();

    int32_t RecordSize() const { return fRecordSize; }
    int32_t RecordsPerBlock() const { return fRecordsPerBlock; }

private:
    struct Block;

    char* RecordAddress(Block* block, int32_t index) const;
    void FreeBlock(Block* block);

    Block* fFirst;
    int32_t fCount;
    Block* fCurrent;
    Block* fLast;
    int32_t fCurrentIndex;
    int32_t fLastCount;
    int32_t fRecordSize;
    int32_t fRecordsPerBlock;
};
