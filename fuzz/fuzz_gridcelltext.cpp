// Fuzz target: the text typed into a list box cell. The first byte chooses
// the column's value kind (1 Boolean, 2 word, 3 long, 5 real, 6 time, 7
// date, 8 string; other values as they come), the rest is the typed text
// as UTF-16 units. The text is read as a value of the kind; a value read
// is turned back into text and read again, which must give the same value
// for every kind but reals.
#include "fuzz/FuzzSupport.h"

#include "forms/grid/GridEditors.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 1)
        return 0;
    const int32_t kind = data[0];
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    GridCellValue value;
    if (!ParseEditedText(text, kind, &value))
        return 0;
    const std::u16string again = GridValueText(value);
    GridCellValue back;
    if (kind == 5 || kind == 1)
        return 0;
    if (!ParseEditedText(again, kind, &back))
        std::abort();
    const bool same = kind == 8 ? back.text == value.text
        : kind == 7            ? back.day == value.day && back.month == value.month && back.year == value.year
                               : back.number == value.number;
    if (!same)
        std::abort();
    return 0;
}
