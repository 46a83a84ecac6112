// Fuzz target: variables kept in BLOBs, which come back from fields, files
// and other machines. The first byte picks the offset the record is read
// at; whatever reads as a value must write and read again to the same
// bytes, in the machine's order and in the other one, and nothing may be
// read outside the input.
#include "fuzz/FuzzSupport.h"

#include "language/commands/ValueFormats.h"

#include "framework/util/ValueCell.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const int32_t offset = data[0] % 8;
    ValueCell cell;
    ResetCell(&cell);
    int32_t end = 0;
    if (ReadVariableRecord(data + 1, int32_t(size - 1), offset, &cell, &end) != 0)
        return 0;
    if (end < offset + 5 || end > int32_t(size - 1))
        std::abort();
    for (bool swapped : {false, true}) {
        std::vector<uint8_t> written;
        if (WriteVariableRecord(&cell, swapped, &written) != 0)
            continue;
        ValueCell again;
        ResetCell(&again);
        int32_t againEnd = 0;
        if (ReadVariableRecord(written.data(), int32_t(written.size()), 0, &again, &againEnd) != 0
            || againEnd != int32_t(written.size()))
            std::abort();
        std::vector<uint8_t> rewritten;
        if (WriteVariableRecord(&again, swapped, &rewritten) != 0 || rewritten != written)
            std::abort();
        ClearValue(&again);
    }
    ClearValue(&cell);
    return 0;
}
