// The values of a run of a table's selection moved in one exchange with the
// server: every field's values of a chunk of records come as arrays, one
// request a chunk. The import and export engine and the quick report's run
// read selections so. Layer: import and export.
#pragma once

#include "framework/util/ValueCell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ACVCritArray;

enum class SelectionChunkResult : int8_t {
    kDone,
    kTransferFailed,   // the request failed (reported by the transfer)
    kValuesMissing,    // a chunk's arrays did not come
    kStopped,          // the taker stopped the run
};

// One chunk at a time: the fields' values of the chunk of the table's
// selection that starts at position first (of count positions), in one
// request, the chunk as large as the engine's chunks (a first one smaller);
// the arrays (one per field, element r + 1 the record at position
// First() + r) stay the loader's until the next load.
class SelectionChunkLoader {
public:
    // largestChunk: 0, the chunks of the engine's sizes; else they start
    // so and each next one is twice the last, up to that many records.
    SelectionChunkLoader(int16_t table, std::vector<int16_t> fields, int32_t largestChunk = 0);
    ~SelectionChunkLoader();
    SelectionChunkResult LoadFrom(int32_t first, int32_t count);
    // Each load asks ahead for the chunk that follows it (up to count), for
    // a caller that takes the chunks one after the other and sends nothing
    // else in between: the next LoadFrom then finds its values on the way.
    void SetAskAhead(bool ask) { fAskAhead = ask; }
    const std::vector<ValueCell>& Arrays() const { return fArrays; }
    int32_t First() const { return fFirst; }
    int32_t Size() const { return fSize; }
    bool Holds(int32_t position) const { return position >= fFirst && position < fFirst + fSize; }

private:
    // The size of the next chunk loaded.
    int32_t PlannedSize() const;

    int16_t fTable;
    std::vector<int16_t> fFields;
    std::unique_ptr<ACVCritArray> fList;
    std::vector<ValueCell> fArrays;
    int32_t fFirst = 0;
    int32_t fSize = 0;
    int32_t fLargestChunk = 0;
    int32_t fNextSize = 0;
    bool fFirstPass = true;
    bool fAskAhead = false;
};

// Positions 0..count-1 of the table's selection, in chunks of the import
// and export engine's sizes; take gets each chunk's arrays (one per field,
// element r + 1 the record at position first + r), the chunk's first
// position and its size, and returns false to stop. The arrays are the
// loader's and released after take returns.
SelectionChunkResult ForEachSelectionChunk(int16_t table, const std::vector<int16_t>& fields, int32_t count,
    const std::function<bool(const std::vector<ValueCell>& arrays, int32_t first, int32_t n)>& take);
