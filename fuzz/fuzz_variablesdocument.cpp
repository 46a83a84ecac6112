// Fuzz target: variables documents, files a method loads values from. The
// entries are read up to the closing one; each entry read must write and
// read again to the same value, and nothing may be read outside the input.
#include "fuzz/FuzzSupport.h"

#include "language/commands/ValueFormats.h"

#include "framework/util/ValueCell.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    int32_t at = 0;
    for (int i = 0; i < 256; ++i) {
        uint8_t kind = 0;
        ValueCell cell;
        ResetCell(&cell);
        const int32_t before = at;
        if (ReadVariablesEntry(data, int32_t(size), &at, &kind, &cell) != 0)
            break;
        if (at <= before || at > int32_t(size))
            std::abort();
        if (kind == kCellUndefined)
            break;
        std::vector<uint8_t> written;
        AppendVariablesEntry(&cell, &written);
        int32_t again = 0;
        uint8_t againKind = 0;
        ValueCell back;
        ResetCell(&back);
        if (ReadVariablesEntry(written.data(), int32_t(written.size()), &again, &againKind, &back) != 0
            || again != int32_t(written.size()) || CellType(&back) != CellType(&cell))
            std::abort();
        std::vector<uint8_t> rewritten;
        AppendVariablesEntry(&back, &rewritten);
        if (rewritten != written)
            std::abort();
        ClearValue(&back);
        ClearValue(&cell);
    }
    return 0;
}
