// Fuzz target: the command lists kept in a resource file (the command
// list, the theme table and the theme list, 16-bit words in host order,
// count first). The input's first two bytes give the length of the command
// list's bytes and the next two that of the theme table's (big-endian, cut
// to what remains); the rest is the theme list. Every list read whole holds
// only numbers from 1 and themes of at most 50 commands; a damaged one is
// empty.
#include "fuzz/FuzzSupport.h"

#include "app/shell/CommandLists.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1 << 16))
        return 0;
    size_t rest = size - 4;
    const size_t commandsSize = std::min<size_t>(size_t((data[0] << 8) | data[1]), rest);
    rest -= commandsSize;
    const size_t tableSize = std::min<size_t>(size_t((data[2] << 8) | data[3]), rest);
    rest -= tableSize;
    // Exact-size copies: the sanitizer sees any read past one.
    const std::vector<uint8_t> commands(data + 4, data + 4 + commandsSize);
    const std::vector<uint8_t> table(data + 4 + commandsSize, data + 4 + commandsSize + tableSize);
    const std::vector<uint8_t> themes(data + size - rest, data + size);
    CommandLists lists;
    (void)ParseCommandListResources(commands.data(), int32_t(commands.size()), table.data(), int32_t(table.size()),
        themes.data(), int32_t(themes.size()), &lists);   // a damaged list is empty; checked below
    for (const std::vector<int16_t>* list : {&lists.commands, &lists.themeList})
        for (int16_t number : *list)
            if (number < 1)
                std::abort();
    for (const std::vector<int16_t>& theme : lists.themes) {
        if (theme.size() > size_t(kMaxThemeCommands))
            std::abort();
        for (int16_t number : theme)
            if (number < 1)
                std::abort();
    }
    return 0;
}
