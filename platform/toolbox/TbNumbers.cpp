// Decimal text of numbers, written and read without the C library's locale.
#include "platform/toolbox/TbNumbers.h"

void TbNumToString(int32_t value, unsigned char* pstr)
{
    if (pstr == nullptr)
        return;
    // Work on the magnitude as unsigned so that -2147483648 has one too.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    unsigned char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<unsigned char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0)
        pstr[++length] = '-';
    while (count > 0)
        pstr[++length] = digits[--count];
    pstr[0] = static_cast<unsigned char>(length);
}

int32_t TbParseNumber(const char* text, int32_t length)
{
    if (text == nullptr || length <= 0)
        return 0;
    int32_t i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return int32_t(negative ? -value : value);
}
