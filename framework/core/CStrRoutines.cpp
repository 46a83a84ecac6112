/*
 * Converts between Pascal and zero-terminated strings by moving the characters one byte and
 * writing a length byte or a closing zero; lengths going into a Pascal string pass through
 * ClampLength, as one byte counts to 255.
 */
#include "framework/core/CStrRoutines.h"

#include <cstring>

namespace {

constexpr int32_t kMaxPascalLength = 255;

int32_t ClampLength(int32_t count)
{
    if (count < 0)
        return 0;
    return count > kMaxPascalLength ? kMaxPascalLength : count;
}

} // namespace

void PStrToCStrInPlace(unsigned char* buffer)
{
    if (buffer == nullptr)
        return;
    // Read before the move overwrites it: 3 a b c becomes a b c 0 in the same four bytes.
    size_t length = buffer[0];
    std::memmove(buffer, buffer + 1, length);
    buffer[length] = 0;
}

unsigned char* CStrToPStrInPlace(char* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    int32_t length = ClampLength(int32_t(std::strlen(buffer)));
    std::memmove(buffer + 1, buffer, size_t(length));
    unsigned char* p = reinterpret_cast<unsigned char*>(buffer);
    p[0] = static_cast<unsigned char>(length);
    return p;
}

void PStrToCStr(const unsigned char* string, char* buffer)
{
    if (buffer == nullptr)
        return;
    if (string == nullptr) {
        buffer[0] = 0;
        return;
    }
    std::memcpy(buffer, string + 1, string[0]);
    buffer[string[0]] = 0;
}

void PStrFromBytes(const void* bytes, int32_t count, unsigned char* out)
{
    int32_t length = ClampLength(count);
    // The length byte is written after the move, so bytes may overlap out.
    if (length > 0)
        std::memmove(out + 1, bytes, size_t(length));
    out[0] = static_cast<unsigned char>(length);
}

void MakePascalString(const void* bytes, unsigned char* out, int32_t count)
{
    // The low 16 bits are taken as signed: 65537 gives 1 character, while 40000 becomes -25536 and
    // gives none.
    int16_t low = static_cast<int16_t>(count & 0xFFFF);
    PStrFromBytes(bytes, low, out);
}

void PascalChars(const unsigned char* string, void* out)
{
    std::memmove(out, string + 1, string[0]);
}

bool CStrEqualsPStr(const char* cString, const unsigned char* pString)
{
    size_t length = std::strlen(cString);
    return length == pString[0] && std::memcmp(cString, pString + 1, length) == 0;
}
