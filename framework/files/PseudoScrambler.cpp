// The scrambler of pseudo resource data: sixteen fixed table words and the
// factor of the multiplied key. Changing any of them makes every scrambled
// resource written before unreadable.
#include "framework/files/PseudoScrambler.h"

#include "framework/core/ByteSwap.h"

#include <cstring>

const uint32_t kPseudoScrambleTable[kPseudoScrambleTableSize] = {
    0x7A3C91E5u, 0x1F64D2B8u, 0xC58E0A47u, 0x3B9F6C21u,
    0xE2175DA9u, 0x48C3B07Eu, 0x9D5A2F13u, 0x06E8C4BDu,
    0xB41D7962u, 0x5F02E83Cu, 0x8A6B1DF4u, 0x21F7A590u,
    0xD39C4E0Bu, 0x6E45B2C7u, 0x1A8D3F56u, 0xF07629E8u,
};

void PseudoScramble(void* data, int32_t size, uint32_t key)
{
    if (data == nullptr || size < 4)
        return;
    auto* bytes = static_cast<uint8_t*>(data);
    int32_t words = size / 4;
    for (int32_t i = 0; i < words; ++i) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * i, 4);
        word ^= kPseudoScrambleTable[i % kPseudoScrambleTableSize] ^ key;
        std::memcpy(bytes + 4 * i, &word, 4);
    }
}

uint32_t PseudoStampKey(int32_t stamp, bool multiplied)
{
    uint32_t key = uint32_t(stamp);
    if (multiplied)
        key *= kPseudoScrambleFactor;
    return SwapBytes32(key);
}
