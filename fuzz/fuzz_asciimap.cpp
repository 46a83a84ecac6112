// Fuzz target: ASCII map files, which users bring from other machines, and
// the codes typed for a character. A map is taken only from 256 bytes or
// more, and then is those first 256 bytes; a code is a number's low byte.
#include "user/AsciiMapDialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    AsciiMap map{};
    map.fill(7);
    const bool read = ReadAsciiMapBytes(data, size, &map);
    if (read != (size >= map.size()))
        std::abort();
    if (read ? std::memcmp(map.data(), data, map.size()) != 0 : map[0] != 7 || map[255] != 7)
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint8_t code = 0;
    if (AsciiCodeOfText(text, &code)) {
        uint32_t value = 0;
        for (const char c : text)
            if (c >= '0' && c <= '9')
                value = (value * 10 + uint32_t(c - '0')) % 256;
            else if (c != ' ')
                std::abort();
        if (value != code)
            std::abort();
    }
    return 0;
}
