// Fuzz target: cell references and column names typed by the user ("B12",
// "AA"). A reference that parses names its column and row again when
// written back, and a column name read back from its letters is the same
// column.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/VCellRange.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size > 4096 ? 4096 : size);
    int32_t column = 0, row = 0;
    if (ParseCellReference(text, &column, &row)) {
        if (column < 0 || row < 0)
            std::abort();
        if (column > 0) {
            const std::string letters = CellColumnToLetters(column);
            if (CellLettersToColumn(letters) != column)
                std::abort();
            int32_t again = 0, againRow = 0;
            const std::string written = letters + (row > 0 ? std::to_string(row) : "");
            if (!ParseCellReference(written, &again, &againRow) || again != column || againRow != row)
                std::abort();
        }
    }
    const int32_t named = CellLettersToColumn(text);
    if (named < 0 || (named > 0 && CellLettersToColumn(CellColumnToLetters(named)) != named))
        std::abort();
    return 0;
}
