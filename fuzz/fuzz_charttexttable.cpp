// Fuzz target: tab-delimited text read as chart data. Whatever the bytes,
// the reader answers an error and keeps nothing, or series, categories and
// names of the table's size.
#include "fuzz/FuzzSupport.h"

#include "chart/charts/ChartData.h"
#include "chart/objects/ChartTextTable.h"

#include <cstdlib>

using namespace plotwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size > 1 << 20)
        return 0;
    int32_t columns = 0;
    int32_t rows = 0;
    const bool consistent = CountTextTable(data, int32_t(size), &columns, &rows);
    Handle series = nullptr;
    Handle categories = nullptr;
    Handle names = nullptr;
    if (ReadTextTableAsSeries(data, int32_t(size), &series, &categories, &names) != 0) {
        if (series != nullptr || categories != nullptr || names != nullptr)
            std::abort();   // a refused text keeps nothing
        return 0;
    }
    const int16_t count = SeriesCount(series);
    const int32_t entries = ValueCount(categories);
    if (count < 1 || ValueCount(names) != count || entries < 1 || (consistent && rows > 0 && entries > rows - 1))
        std::abort();
    for (int16_t s = 1; s <= count; ++s)
        if (ValueCount(SeriesAt(series, s)->values) != entries)
            std::abort();   // every series has a value per category
    DisposeSeriesTable(&series);
    DisposeValueArray(&categories);
    DisposeValueArray(&names);
    return 0;
}
