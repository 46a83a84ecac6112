// Mac Roman <-> UTF-8 through the 128 code points of Mac Roman's upper half.
#include "platform/toolbox/TbNativeText.h"

namespace {

// Unicode code points of Mac Roman 0x80..0xFF.
constexpr uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

} // namespace

// A Mac Roman byte grows to at most three bytes of UTF-8, so 3 * length bytes at out hold any text
// whole.
int32_t TbTextMacToNative(const uint8_t* text, int32_t length, uint8_t* out, int32_t size)
{
    int32_t written = 0;
    for (int32_t i = 0; i < length; ++i) {
        uint32_t c = text[i] < 0x80 ? text[i] : kMacRomanHigh[text[i] - 0x80];
        // Three bytes are enough because the highest code point in the table is 0xFB02, below the
        // 0x10000 where UTF-8 needs a fourth.
        uint8_t bytes[3];
        int32_t n = 0;
        if (c < 0x80) {
            bytes[n++] = uint8_t(c);
        } else if (c < 0x800) {
            // Mac Roman 0x8E is table entry 14, U+00E9, and leaves as 0xC3 0xA9.
            bytes[n++] = uint8_t(0xC0 | (c >> 6));
            bytes[n++] = uint8_t(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = uint8_t(0xE0 | (c >> 12));
            bytes[n++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = uint8_t(0x80 | (c & 0x3F));
        }
        // The whole character is tested before its first byte is stored. The loop ends here even
        // if a later, shorter character would still fit, so the output is a prefix of the text.
        if (written + n > size)
            break;
        for (int32_t k = 0; k < n; ++k)
            out[written++] = bytes[k];
    }
    return written;
}

int32_t TbTextNativeToMac(const uint8_t* text, int32_t length, uint8_t* out, int32_t size)
{
    int32_t written = 0;
    int32_t i = 0;
    while (i < length && written < size) {
        uint32_t c = text[i];
        int32_t n = 1;
        if (c >= 0x80) {
            // The lead byte tells how many bytes follow it; a stray continuation byte (0x80 to
            // 0xBF) or a byte from 0xF8 up gives -1.
            int32_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            bool ok = extra > 0 && i + extra < length;
            if (ok) {
                // Drops the length bits of the lead byte: 0x1F, 0x0F or 0x07 stays for 1, 2 or 3
                // following bytes.
                c &= (0x3F >> extra);
                for (int32_t k = 1; k <= extra && ok; ++k) {
                    if ((text[i + k] & 0xC0) != 0x80)
                        ok = false;
                    else
                        c = (c << 6) | (text[i + k] & 0x3F);
                }
            }
            if (ok) {
                // Only a well-formed sequence is skipped whole. After a malformed one the scan
                // moves on by one byte, so 0xE2 0x41 becomes '?' and then 'A'.
                n = 1 + extra;
                uint8_t mac = '?';
                // Only the upper half is searched, so an overlong form such as 0xC1 0x81, which
                // decodes to 0x41, becomes '?' and not 'A'.
                for (int32_t k = 0; k < 128; ++k) {
                    if (kMacRomanHigh[k] == c) {
                        mac = uint8_t(0x80 + k);
                        break;
                    }
                }
                c = mac;
            } else {
                c = '?';
            }
        }
        out[written++] = uint8_t(c);
        i += n;
    }
    return written;
}
