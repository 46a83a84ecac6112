#include "platform/toolbox/TbTextCompare.h"

#include <cstring>

namespace {

// Base letters of the Mac Roman characters 0x80 to 0xFF (0 keeps the byte).
constexpr char kMacRomanBase[128] = {
    // 0x80: Ä Å Ç É Ñ Ö Ü á à â ä ã å ç é è
    'A', 'A', 'C', 'E', 'N', 'O', 'U', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E',
    // 0x90: ê ë í ì î ï ñ ó ò ô ö õ ú ù û ü
    'E', 'E', 'I', 'I', 'I', 'I', 'N', 'O', 'O', 'O', 'O', 'O', 'U', 'U', 'U', 'U',
    // 0xA0: † ° ¢ £ § • ¶ ß ® © ™ ´ ¨ ≠ Æ Ø
    0, 0, 0, 0, 0, 0, 0, 'S', 0, 0, 0, 0, 0, 0, 'A', 'O',
    // 0xB0: ∞ ± ≤ ≥ ¥ µ ∂ ∑ ∏ π ∫ ª º Ω æ ø
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'O',
    // 0xC0: ¿ ¡ ¬ √ ƒ ≈ ∆ « » … nbsp À Ã Õ Œ œ
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'A', 'O', 'O', 'O',
    // 0xD0: – — “ ” ‘ ’ ÷ ◊ ÿ Ÿ ⁄ € ‹ › ﬁ ﬂ
    0, 0, 0, 0, 0, 0, 0, 0, 'Y', 'Y', 0, 0, 0, 0, 0, 0,
    // 0xE0: ‡ · ‚ „ ‰ Â Ê Á Ë È Í Î Ï Ì Ó Ô
    0, 0, 0, 0, 0, 'A', 'E', 'A', 'E', 'E', 'I', 'I', 'I', 'I', 'O', 'O',
    // 0xF0: Apple Ò Ú Û Ù ı ˆ ˜ ¯ ˘ ˙ ˚ ¸ ˝ ˛ ˇ
    0, 'O', 'U', 'U', 'U', 'I', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Lower-case letters among 0x80 to 0xFF.
bool IsMacLower(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return true;
    return (c >= 0x87 && c <= 0x9F) || c == 0xA7 || c == 0xBE || c == 0xBF || c == 0xCF || c == 0xD8
        || c == 0xF5;
}

// The primary weight: the base letter in upper case, or the byte itself.
unsigned char Primary(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 0x80 && kMacRomanBase[c - 0x80] != 0)
        return static_cast<unsigned char>(kMacRomanBase[c - 0x80]);
    return c;
}

bool IsAccented(unsigned char c)
{
    return c >= 0x80 && kMacRomanBase[c - 0x80] != 0;
}

int16_t Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

int16_t TbCompareText(const void* a, const void* b, int16_t lengthA, int16_t lengthB)
{
    int n = lengthA < 0 ? 0 : lengthA;
    int m = lengthB < 0 ? 0 : lengthB;
    if (n != m)
        return 1;
    if (n == 0)
        return 0;
    return std::memcmp(a, b, size_t(n)) == 0 ? 0 : 1;
}

int16_t TbCompareTextOrder(const void* a, const void* b, int16_t lengthA, int16_t lengthB)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    int n = lengthA < 0 ? 0 : lengthA;
    int m = lengthB < 0 ? 0 : lengthB;
    int common = n < m ? n : m;
    for (int i = 0; i < common; ++i) {
        int d = int(Primary(x[i])) - int(Primary(y[i]));
        if (d != 0)
            return Sign(d);
    }
    if (n != m)
        return Sign(n - m);
    // Same letters: the first difference in diacritics, then in case, decides.
    for (int i = 0; i < common; ++i) {
        if (x[i] == y[i])
            continue;
        if (IsAccented(x[i]) != IsAccented(y[i]))
            return IsAccented(x[i]) ? 1 : -1;
        if (IsMacLower(x[i]) != IsMacLower(y[i]))
            return IsMacLower(x[i]) ? 1 : -1;
        return Sign(int(x[i]) - int(y[i]));
    }
    return 0;
}
