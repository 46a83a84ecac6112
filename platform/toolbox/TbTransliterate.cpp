// Transliteration in the system script. The two-byte forms of the Roman
// characters are looked up once per script in the script's code page
// (the full-width forms U+FF01 to U+FF5E and the ideographic space), so
// each double-byte script converts through its own encoding.
#include "platform/toolbox/TbTransliterate.h"

#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbScript.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Mac Roman capitals and their small letters beyond A to Z.
constexpr uint8_t kMacRomanPairs[][2] = {
    {0x80, 0x8A}, {0x81, 0x8C}, {0x82, 0x8D}, {0x83, 0x8E}, {0x84, 0x96}, {0x85, 0x9A}, {0x86, 0x9F},
    {0xAE, 0xBE}, {0xAF, 0xBF}, {0xCB, 0x88}, {0xCC, 0x8B}, {0xCD, 0x9B}, {0xCE, 0xCF}, {0xEF, 0x99},
};

// The printable one-byte characters 0x20 to 0x7E and their two-byte codes
// in one script's code page (0 where the code page has none).
using WideForms = std::array<uint16_t, 0x5F>;

// Null marks a script without a code page here. BuildWideForms then leaves its table all zero, and
// no character converts between widths.
const char* CodePageOf(int16_t script)
{
    switch (script) {
    case kTbScriptJapanese: return "CP932";
    case kTbScriptTradChinese: return "CP950";
    case kTbScriptKorean: return "CP949";
    case kTbScriptSimpChinese: return "CP936";
    default: return nullptr;
    }
}

WideForms BuildWideForms(int16_t script)
{
    WideForms forms{};
    const char* codePage = CodePageOf(script);
    if (codePage == nullptr)
        return forms;
    // iconv_open takes the target encoding first. If the converter can't be opened, the zero table
    // is returned and kept by WideFormsOf like any other.
    iconv_t cd = iconv_open(codePage, "UTF-16LE");
    if (cd == iconv_t(-1))
        return forms;
    for (int c = 0x20; c <= 0x7E; ++c) {
        // The full-width forms run parallel to ASCII from '!' on, so 'A' (0x41) becomes 0xFF21.
        // The space lies outside that run and is mapped by itself. The bytes go in low half first,
        // as UTF-16LE asks.
        const uint16_t wide = c == 0x20 ? 0x3000 : uint16_t(0xFF01 + (c - 0x21));
        char in[2] = {char(wide & 0xFF), char(wide >> 8)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = 2;
        size_t outLeft = sizeof out;
        // Returns the converter to its initial state, so that a failed character can't affect the
        // next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Results of any other length leave the entry 0. The lead byte is stored in the high half:
        // full-width 'A' in CP932 is 0x8260.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outPtr - out == 2)
            forms[size_t(c - 0x20)] = uint16_t((uint8_t(out[0]) << 8) | uint8_t(out[1]));
    }
    iconv_close(cd);
    return forms;
}

const WideForms& WideFormsOf(int16_t script)
{
    // Tables are built on first use under the lock. The reference stays good after the lock is
    // released, because a map doesn't move its entries when others are added and no entry is
    // changed later.
    static std::mutex lock;
    static std::map<int16_t, WideForms> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto found = tables.find(script);
    if (found == tables.end())
        found = tables.emplace(script, BuildWideForms(script)).first;
    return found->second;
}

// The one-byte character of a two-byte code, 0 when it has none.
unsigned char NarrowFormOf(const WideForms& forms, uint16_t code)
{
    // The index is the character less 0x20, so a match at 0x21 gives 0x41, 'A'. Empty entries are
    // skipped, or a code of 0 would match them.
    for (size_t i = 0; i < forms.size(); ++i)
        if (forms[i] != 0 && forms[i] == code)
            return static_cast<unsigned char>(0x20 + i);
    return 0;
}

unsigned char RomanUpper(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - ('a' - 'A'));
    for (const auto& pair : kMacRomanPairs)
        if (pair[1] == c)
            return pair[0];
    return c;
}

unsigned char RomanLower(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + ('a' - 'A'));
    for (const auto& pair : kMacRomanPairs)
        if (pair[0] == c)
            return pair[1];
    return c;
}

unsigned char AsciiCase(unsigned char c, int32_t target)
{
    if ((target & kTbTransUpper) != 0 && c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - ('a' - 'A'));
    if ((target & kTbTransLower) != 0 && c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + ('a' - 'A'));
    return c;
}

bool KnownForm(int32_t form)
{
    return form == kTbTransAscii || form == kTbTransNative || form == kTbTransAscii1 || form == kTbTransAscii2
        || form == kTbTransCase || form == kTbTransSystem;
}

void TransliterateRoman(const unsigned char* text, int32_t length, int32_t target, int32_t mask, std::string* out)
{
    for (int32_t i = 0; i < length; ++i) {
        unsigned char c = text[i];
        // A byte below 0x80 is converted when either ASCII bit is in the mask. Bytes the mask
        // leaves out are copied as they are, so the output is as long as the input.
        const int32_t kind = c < 0x80 ? (kTbMaskAscii | kTbMaskAscii1) : kTbMaskNative;
        if ((mask & kind) != 0) {
            if ((target & kTbTransUpper) != 0)
                c = RomanUpper(c);
            else if ((target & kTbTransLower) != 0)
                c = RomanLower(c);
        }
        out->push_back(static_cast<char>(c));
    }
}

void TransliterateDoubleByte(const unsigned char* text, int32_t length, int32_t target, int32_t mask,
    int16_t script, std::string* out)
{
    const WideForms& forms = WideFormsOf(script);
    const int32_t form = target & kTbTransFormMask;
    const bool toNarrow = form == kTbTransAscii || form == kTbTransAscii1;
    const bool toWide = form == kTbTransAscii2 || form == kTbTransNative || form == kTbTransSystem;
    int32_t i = 0;
    while (i < length) {
        const unsigned char c = text[i];
        // The second test keeps the read of the trail byte inside the text. A lead byte that ends
        // the text falls through to the one-byte path.
        if (TbIsLeadByte(c, script) && i + 1 < length) {
            const uint16_t code = uint16_t((c << 8) | text[i + 1]);
            i += 2;
            const unsigned char narrow = NarrowFormOf(forms, code);
            // Characters with no one-byte form, such as kanji, are copied as a pair so that their
            // bytes stay together.
            if (narrow == 0 || (mask & (kTbMaskNative | kTbMaskAscii2)) == 0) {
                out->push_back(static_cast<char>(code >> 8));
                out->push_back(static_cast<char>(code & 0xFF));
                continue;
            }
            const unsigned char cased = AsciiCase(narrow, target);
            // Case is changed on the one-byte form and looked up again: full-width 'a' goes
            // through 0x61 to 0x41 and entry 0x21. If the code page lacks the result, the original
            // code stays.
            const uint16_t wide = forms[size_t(cased - 0x20)] != 0 ? forms[size_t(cased - 0x20)] : code;
            if (toNarrow) {
                out->push_back(static_cast<char>(cased));
            } else {
                out->push_back(static_cast<char>(wide >> 8));
                out->push_back(static_cast<char>(wide & 0xFF));
            }
            continue;
        }
        ++i;
        // Single bytes from 0x80 up, such as CP932's half-width katakana, pass through unchanged.
        if (c >= 0x80 || (mask & (kTbMaskAscii | kTbMaskAscii1)) == 0) {
            out->push_back(static_cast<char>(c));
            continue;
        }
        const unsigned char cased = AsciiCase(c, target);
        // Control characters and 0x7F lie outside the table, so they stay one byte even when wide
        // forms are asked for.
        const uint16_t wide = cased >= 0x20 && cased <= 0x7E ? forms[size_t(cased - 0x20)] : 0;
        if (toWide && wide != 0) {
            out->push_back(static_cast<char>(wide >> 8));
            out->push_back(static_cast<char>(wide & 0xFF));
        } else {
            out->push_back(static_cast<char>(cased));
        }
    }
}

} // namespace

int16_t TbTransliterateText(const unsigned char* text, int32_t length, int32_t target, int32_t sourceMask,
    int16_t script, std::string* out)
{
    // Cleared before the checks, so a refused call leaves an empty string. The text must not point
    // into this string.
    out->clear();
    if (script != kTbSystemScript && script != kTbCurrentScript)
        return kTbTransUnsupported;
    // Bits outside the form and the two case flags are refused, not ignored. This comes before the
    // test for empty text, so a bad target is reported even then.
    if (!KnownForm(target & kTbTransFormMask) || (target & ~(kTbTransFormMask | kTbTransLower | kTbTransUpper)) != 0)
        return kTbTransUnsupported;
    if (text == nullptr || length <= 0)
        return 0;
    // Both accepted script arguments are served by the system script.
    const int16_t system = TbGetScriptVariable(kTbScriptSysScript);
    if (TbIsDoubleByteScript(system)) {
        TransliterateDoubleByte(text, length, target, sourceMask, system, out);
        return 0;
    }
    const int32_t form = target & kTbTransFormMask;
    if (form == kTbTransAscii2) {
        // A single-byte script has no two-byte forms.
        return kTbTransUnsupported;
    }
    // In a single-byte script the other forms change nothing but case, as the target's case flags
    // ask.
    TransliterateRoman(text, length, target, sourceMask, out);
    return 0;
}

int32_t TbFirstCharacterCode(const unsigned char* text, int32_t length)
{
    if (text == nullptr || length <= 0)
        return 0;
    // The bytes 0x82 0x60 give 0x8260 in a script where 0x82 is a lead byte. A lone lead byte is
    // returned by itself.
    if (length >= 2 && TbIsLeadByte(text[0], kTbSystemScript))
        return (int32_t(text[0]) << 8) | text[1];
    return text[0];
}
