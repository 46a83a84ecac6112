// Fuzz target: the structure's picture library index and the string lists
// of resource files, both read from resources the program did not write.
// What reads must write and read again the same, and nothing may be read
// outside the input.
#include "fuzz/FuzzSupport.h"

#include "language/commands/ValueFormats.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const int32_t n = int32_t(size);
    const std::vector<LibraryEntry> entries = ReadLibraryIndexBytes(data, n);
    std::vector<uint8_t> index;
    if (!WriteLibraryIndexBytes(entries, &index))
        std::abort();
    const std::vector<LibraryEntry> again = ReadLibraryIndexBytes(index.data(), int32_t(index.size()));
    if (again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].name != entries[i].name || again[i].id != entries[i].id || entries[i].name.size() > 31)
            std::abort();

    const std::vector<std::string> items = ReadStringListBytes(data, n);
    for (size_t i = 0; i < items.size() && i < 64; ++i) {
        std::string item;
        if (!StringListItem(data, n, int32_t(i + 1), &item) || item != items[i])
            std::abort();
    }
    std::string none;
    if (StringListItem(data, n, 0, &none) || StringListItem(data, n, -1, &none))
        std::abort();
    const std::vector<uint8_t> list = WriteStringListBytes(items);
    if (ReadStringListBytes(list.data(), int32_t(list.size())) != items)
        std::abort();
    return 0;
}
