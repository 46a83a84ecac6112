// Fuzz target: the readers that fill the text arrays of dialog variables.
// The first byte chooses the reader of the rest: 0 a 'TXT#' text list, 1 a
// 'STR#' string list, 2 to 5 a text split by mode 0 to 3. No reader gives
// more entries than a list's count, an empty string-list item, or an
// element of a split text longer than 255 bytes; the elements made into a
// text array read back the same.
#include "app/dialogs/DialogArrays.h"

#include "framework/util/ValueCell.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    const uint8_t selector = data[0] % 6;
    const uint8_t* rest = data + 1;
    const size_t length = size - 1;
    int16_t count = 0;
    if (length >= 2)
        std::memcpy(&count, rest, 2);
    std::vector<std::string> elements;
    if (selector == 0) {
        elements = ReadTextListEntries(rest, length);
        if (int32_t(elements.size()) > (count > 0 ? count : 0))
            std::abort();
    } else if (selector == 1) {
        elements = ReadStringListItems(rest, length);
        if (int32_t(elements.size()) > (count > 0 ? count : 0))
            std::abort();
        for (const std::string& item : elements)
            if (item.empty())
                std::abort();
    } else {
        elements = SplitTextForArray(reinterpret_cast<const char*>(rest), length, int16_t(selector - 2));
        for (const std::string& element : elements)
            if (element.size() > 255)
                std::abort();
    }
    ValueCell cell;
    if (MakeTextArrayCell(elements, &cell)) {
        if (GetArrayValueSize(&cell) != int32_t(elements.size()) || TextArrayElements(&cell) != elements)
            std::abort();
        ClearValue(&cell);
    }
    return 0;
}
