/*
 * Measures byte and UTF-16 strings and converts between zero-terminated and Pascal text in buffers
 * the caller owns. The routines share no state. Those that take a size clamp the length first,
 * move the bytes, then write the length byte or closing zero.
 */
#include "framework/core/VStringPrimitives.h"

#include <cstring>

int32_t CStringLength(const char* text)
{
    return text != nullptr ? int32_t(std::strlen(text)) : 0;
}

int32_t UniCStringLength(const uint16_t* text)
{
    int32_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

void CopyCString(const char* source, char* destination)
{
    if (destination == nullptr)
        return;
    if (source == nullptr) {
        destination[0] = 0;
        return;
    }
    // The + 1 carries the closing zero along; the destination must have room for it, since no size
    // is passed.
    std::memmove(destination, source, std::strlen(source) + 1);
}

void ExtractToPString(unsigned char* out, const void* source, int16_t offset, uint16_t count)
{
    if (out == nullptr)
        return;
    if (count > 255)
        count = 255;
    if (source == nullptr)
        count = 0;
    out[0] = uint8_t(count);
    if (count > 0)
        std::memmove(out + 1, static_cast<const unsigned char*>(source) + offset, count);
}

void CopyPStringMax(const unsigned char* source, unsigned char* out, int16_t size)
{
    if (out == nullptr || size <= 0)
        return;
    int32_t n = source != nullptr ? source[0] : 0;
    if (n > size - 1)
        n = size - 1;
    if (n > 0)
        std::memmove(out + 1, source + 1, size_t(n));
    out[0] = uint8_t(n);
}

void CStringToPStringMax(const char* text, unsigned char* out, int16_t size)
{
    if (out == nullptr || size <= 0)
        return;
    // One byte of size goes to the length byte, which itself cannot exceed 255: size 300 gives
    // 255, size 10 gives 9.
    int32_t max = size - 1 > 255 ? 255 : size - 1;
    int32_t n = 0;
    if (text != nullptr)
        while (n < max && text[n] != 0)
            ++n;
    if (n > 0)
        std::memmove(out + 1, text, size_t(n));
    out[0] = uint8_t(n);
}

void PStringToCStringMax(const unsigned char* text, char* out, int16_t size)
{
    if (out == nullptr || size <= 0)
        return;
    int32_t length = text != nullptr ? text[0] : 0;
    // Room is kept for the zero: length 5 and size 4 give n = 3.
    int32_t n = (length + 1 < size ? length + 1 : size) - 1;
    if (n > 0)
        std::memmove(out, text + 1, size_t(n));
    out[n] = 0;
}
