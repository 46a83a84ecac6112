// Fuzz target: variable names typed by the user (the name a pointer is
// made from), with an optional {index} at their end. Whatever the bytes
// are, the split must stay inside the name, keep a refused name as it was
// and leave an accepted one shorter than the brace, with an index that is
// -1 only when no braces were given.
#include "language/commands/PointerCommands.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char name[256] = {};
    name[0] = uint8_t(size > 255 ? 255 : size);
    std::memcpy(name + 1, data, name[0]);
    unsigned char before[256];
    std::memcpy(before, name, sizeof before);
    int32_t index = 0;
    const bool braces = std::memchr(name + 1, '{', name[0]) != nullptr || std::memchr(name + 1, '}', name[0]) != nullptr;
    if (!SplitVariableIndex(name, &index)) {
        if (std::memcmp(name, before, sizeof name) != 0 || !braces)
            std::abort();
        return 0;
    }
    if (braces ? (index < 0 || name[0] >= before[0] || name[name[0] + 1] != '{')
               : (index != -1 || name[0] != before[0]))
        std::abort();
    return 0;
}
