/*
 * Holds one key for the whole process, where a zero length byte in sKey means the default applies,
 * and XORs password characters with it.
 */
#include "protocol/PasswordScramble.h"

#include <cstring>

const unsigned char kDefaultPasswordScrambleKey[12] = {11, 'K', 'Q', '-', 'p', 'a', 's', 's', 'k', 'e', 'y', '1'};

namespace {

unsigned char sKey[256] = {};

} // namespace

void SetPasswordScrambleKey(const unsigned char* pascal)
{
    if (pascal == nullptr || pascal[0] == 0)
        std::memset(sKey, 0, sizeof sKey);
    else
        std::memcpy(sKey, pascal, size_t(pascal[0]) + 1);
}

const unsigned char* PasswordScrambleKey()
{
    return sKey[0] != 0 ? sKey : kDefaultPasswordScrambleKey;
}

void XorWithKey(void* buffer, int32_t length, const unsigned char* key)
{
    if (buffer == nullptr || key == nullptr || length <= 0 || key[0] == 0)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // The index steps over the length byte: with an 11-character key, i = 10 uses key[11] and i =
    // 11 returns to key[1].
    for (int32_t i = 0; i < length; ++i)
        bytes[i] ^= key[i % key[0] + 1];
}

void ScramblePassword(const unsigned char* in, unsigned char* out)
{
    unsigned char buffer[256];
    std::memcpy(buffer, in, size_t(in[0]) + 1);
    XorWithKey(buffer + 1, buffer[0], PasswordScrambleKey());
    std::memcpy(out, buffer, size_t(buffer[0]) + 1);
}
