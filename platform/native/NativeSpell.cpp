// Spelling dictionaries over Hunspell's C interface.
#include "platform/native/NativeSpell.h"

#include <hunspell/hunspell.h>

#include <iconv.h>

// Each call works on an opaque handle that pairs a Hunspell instance with the encoding its
// dictionary wants. A UTF-16 word is first turned into UTF-8 and then, unless the dictionary is
// UTF-8 itself, recoded with iconv; suggestions take the same path backwards. An empty byte string
// doubles as the failure signal on the way in, so checking, suggesting and adding all stop on it
// before they reach Hunspell. The handle comes from the open call and must go back through the
// close call.
struct NativeSpellDictionary {
    Hunhandle* handle = nullptr;
    // Settled once at opening, so that words for a UTF-8 dictionary skip iconv.
    bool utf8 = true;
    std::string encoding;
};

namespace {

std::string Utf8Of_(const std::u16string& units)
{
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        // A high surrogate counts as half of a pair when a low one follows within the string. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step of i consumes
        // the second unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string UnitsOfUtf8(const std::string& bytes)
{
    std::u16string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b = uint8_t(bytes[i]);
        // The replacement character stays in place for a byte that cannot start a sequence, such
        // as a stray continuation byte.
        uint32_t c = 0xFFFD;
        size_t extra = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        }
        ++i;
        for (size_t k = 0; k < extra; ++k, ++i) {
            // The break leaves i on the offending byte, which is then read as a new start: E2 41
            // gives U+FFFD followed by "A", so a truncated sequence does not swallow the next
            // character.
            if (i >= bytes.size() || (uint8_t(bytes[i]) & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (uint8_t(bytes[i]) & 0x3F);
        }
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c > 0x10FFFF ? 0xFFFD : c));
        }
    }
    return out;
}

// Between UTF-8 and the dictionary's own encoding.
std::string Recode(const std::string& bytes, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    // Four output bytes per input byte plus a small reserve; the unused tail is cut off below by
    // what iconv left over. A result that does not fit counts as a failure too.
    std::string out(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};   // a word the dictionary cannot spell
    out.resize(out.size() - outLeft);
    return out;
}

std::string ToDictionary(const NativeSpellDictionary* d, const std::string& utf8)
{
    return d->utf8 ? utf8 : Recode(utf8, "UTF-8", d->encoding.c_str());
}

std::u16string FromDictionary(const NativeSpellDictionary* d, const char* bytes)
{
    const std::string text(bytes);
    return UnitsOfUtf8(d->utf8 ? text : Recode(text, d->encoding.c_str(), "UTF-8"));
}

} // namespace

std::string NativeSpellUtf8Of(const std::u16string& units)
{
    return Utf8Of_(units);
}

NativeSpellDictionary* NativeSpellOpen(const char* affPath, const char* dicPath)
{
    Hunhandle* handle = Hunspell_create(affPath, dicPath);
    if (handle == nullptr)
        return nullptr;
    auto* d = new NativeSpellDictionary;
    d->handle = handle;
    const char* encoding = Hunspell_get_dic_encoding(handle);
    // The name is copied into the struct, and iconv later gets it as a code set name. Without a
    // reported encoding Latin-1 is assumed.
    d->encoding = encoding != nullptr ? encoding : "ISO8859-1";
    d->utf8 = d->encoding == "UTF-8";
    return d;
}

void NativeSpellClose(NativeSpellDictionary* dictionary)
{
    if (dictionary == nullptr)
        return;
    Hunspell_destroy(dictionary->handle);
    delete dictionary;
}

bool NativeSpellCheck(NativeSpellDictionary* dictionary, const std::u16string& word)
{
    const std::string bytes = ToDictionary(dictionary, Utf8Of_(word));
    // An empty word and a word that fails to convert both count as misspelt.
    return !bytes.empty() && Hunspell_spell(dictionary->handle, bytes.c_str()) != 0;
}

void NativeSpellSuggest(NativeSpellDictionary* dictionary, const std::u16string& word, std::vector<std::u16string>& out)
{
    out.clear();
    const std::string bytes = ToDictionary(dictionary, Utf8Of_(word));
    if (bytes.empty())
        return;
    char** list = nullptr;
    const int count = Hunspell_suggest(dictionary->handle, &list, bytes.c_str());
    for (int i = 0; i < count; ++i)
        out.push_back(FromDictionary(dictionary, list[i]));
    // The list belongs to Hunspell and is released through it, after the loop has copied each
    // entry into a string of its own.
    if (list != nullptr)
        Hunspell_free_list(dictionary->handle, &list, count);
}

void NativeSpellAdd(NativeSpellDictionary* dictionary, const std::u16string& word)
{
    NativeSpellAddUtf8(dictionary, Utf8Of_(word));
}

void NativeSpellAddUtf8(NativeSpellDictionary* dictionary, const std::string& word)
{
    const std::string bytes = ToDictionary(dictionary, word);
    if (!bytes.empty())
        Hunspell_add(dictionary->handle, bytes.c_str());
}
