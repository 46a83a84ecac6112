#include "protocol/RequestFrames.h"

#include <cstring>

void XorMaskBuffer(void* data, int32_t length, uint32_t mask)
{
    if (data == nullptr || length < 4 || mask == 0)
        return;
    uint8_t* p = static_cast<uint8_t*>(data);
    for (int32_t at = 0; at + 4 <= length; at += 4) {
        uint32_t word;
        std::memcpy(&word, p + at, 4);
        word ^= mask;
        std::memcpy(p + at, &word, 4);
    }
}
