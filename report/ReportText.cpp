/*
 * Turns framework values and strings into plain byte strings and back, and keeps formatted texts
 * so that repeated values need not be formatted again. The converters go through a temporary
 * framework text in the wanted character set and copy its bytes out. ReportNumberTexts::Text turns
 * a real or string value into a key and hands it to Known, which looks under the display format
 * first, then under the key, and calls a converter only on a miss. Values of other kinds bypass
 * the cache.
 */
#include "report/ReportText.h"

#include "framework/core/VAnsiText.h"
#include "framework/core/VMacText.h"
#include "framework/core/VString.h"
#include "framework/core/VValue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>

namespace {

// The length counts characters and is used as a byte count, so the text has to be in a single-byte
// set. The copy is made while the characters are locked.
std::string BytesOf(const VString& text)
{
    const int32_t length = text.GetLength();
    if (length <= 0)
        return {};
    const char* chars = static_cast<const char*>(text.LockChars());
    std::string bytes(chars, size_t(length));
    text.UnlockChars();
    return bytes;
}

} // namespace

std::string MacBytesOf(const VString& text)
{
    VMacText mac;
    mac.FromVString(text);
    return BytesOf(mac);
}

VValueSingle* NewTextValue(const std::string& mac)
{
    auto* text = new VMacText;
    text->FromChars(mac.data(), 0, int32_t(mac.size()), kCharSetMacRoman);
    return text;
}

std::string ValueMacText(const VValueSingle& value, const std::string& format)
{
    VMacText text;
    if (format.empty()) {
        value.GetText(text, nullptr);
    } else {
        VMacText shape;
        shape.FromChars(format.data(), 0, int32_t(format.size()), kCharSetMacRoman);
        value.GetText(text, &shape);
    }
    return BytesOf(text);
}

std::string ValueAnsiText(const VValueSingle& value, const std::string& format)
{
    VAnsiText text;
    if (format.empty()) {
        value.GetText(text, nullptr);
    } else {
        VMacText shape;
        shape.FromChars(format.data(), 0, int32_t(format.size()), kCharSetMacRoman);
        value.GetText(text, &shape);
    }
    return BytesOf(text);
}

const VString* AsString(const VValueSingle& value)
{
    if (value.GetValueKind() != kValueString)
        return nullptr;
    // A failing cast walks the class tree: the answer is kept for the few
    // classes of values a run meets, by the value's own class.
    struct Known {
        const std::type_info* type = nullptr;
        bool string = false;
    };
    static Known known[4];
    static size_t next = 0;
    const std::type_info& type = typeid(value);
    // A match on the exact class makes the static_cast valid, since dynamic_cast succeeded for
    // that class before.
    for (const Known& entry : known)
        if (entry.type != nullptr && *entry.type == type)
            return entry.string ? static_cast<const VString*>(&value) : nullptr;
    const auto* string = dynamic_cast<const VString*>(&value);
    known[next] = {&type, string != nullptr};
    // The slots are reused in turn: a fifth class replaces the first.
    next = (next + 1) % std::size(known);
    return string;
}

bool SameCharacters(const VString& a, const VString& b)
{
    const int32_t length = a.GetLength();
    if (length != b.GetLength() || a.IsUnicode() != b.IsUnicode() || a.GetCharSet() != b.GetCharSet()
        || a.IsNull(-1) != b.IsNull(-1))
        return false;
    if (length <= 0)
        return true;
    VStringCharsLock first(a);
    VStringCharsLock second(b);
    return std::memcmp(first.Bytes(), second.Bytes(), size_t(length) * (a.IsUnicode() ? 2 : 1)) == 0;
}

const std::string& ReportNumberTexts::Text(const VValueSingle& value, const std::string& format)
{
    // The limit counts both caches together. Only the inner maps are emptied: the outer entries
    // stay, so fLast, fLastStrings and the format pointers remain valid.
    if (fCount >= 100000) {
        // A run of ever new values keeps no more than these.
        for (auto& entry : fTexts)
            entry.second.clear();
        for (auto& entry : fStrings)
            entry.second.clear();
        fCount = 0;
    }
    if (value.GetValueKind() != kValueReal) {
        const VString* string = AsString(value);
        if (string == nullptr) {
            fScratch = fAnsi ? ValueAnsiText(value, format) : ValueMacText(value, format);
            return fScratch;
        }
        const int32_t length = std::max<int32_t>(0, string->GetLength());
        const int32_t charSet = string->GetCharSet();
        // The flags and the set come first at a fixed size, so a non-null single-byte "AB" makes a
        // key of 1 + 1 + 4 + 2 = 8 bytes, and equal bytes in different sets stay apart.
        fKey.assign(1, string->IsNull(-1) ? '\0' : '\1');
        fKey.append(1, string->IsUnicode() ? '\1' : '\0');
        fKey.append(reinterpret_cast<const char*>(&charSet), sizeof charSet);
        if (length > 0) {
            VStringCharsLock chars(*string);
            fKey.append(reinterpret_cast<const char*>(chars.Bytes()), size_t(length) * (string->IsUnicode() ? 2 : 1));
        }
        return Known(fStrings, format, &fLastStringFormat, &fLastStrings, fKey, value);
    }
    const double number = value.GetReal();
    uint64_t bits = 0;
    // Keying by the bits lets a NaN find its entry again, which comparing doubles would not; 0.0
    // and -0.0 get separate entries.
    std::memcpy(&bits, &number, sizeof bits);
    return Known(fTexts, format, &fLastFormat, &fLast, bits, value);
}

template <typename Texts, typename Key>
const std::string& ReportNumberTexts::Known(std::unordered_map<std::string, Texts>& byFormat,
    const std::string& format, const std::string** lastFormat, Texts** last, const Key& key, const VValueSingle& value)
{
    // *last is null at the start and after Clear, so the format pointer is read only when it
    // points at a live entry.
    if (*last == nullptr || **lastFormat != format) {
        const auto entry = byFormat.try_emplace(format).first;
        *lastFormat = &entry->first;
        *last = &entry->second;
    }
    if (const auto found = (*last)->find(key); found != (*last)->end())
        return found->second;
    ++fCount;
    return (*last)->emplace(key, fAnsi ? ValueAnsiText(value, format) : ValueMacText(value, format)).first->second;
}
