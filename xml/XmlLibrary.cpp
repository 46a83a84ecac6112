/*
 * Starts the XML library once and converts text between the framework's strings, the library's
 * UTF-16, UTF-8 and Mac Roman. The Mac Roman conversions go through UTF-16 and let VText do the
 * character mapping. A separate scan measures element nesting on the raw bytes, without the
 * parser, so a document can be judged before it is parsed.
 */
#include "xml/XmlLibrary.h"

#include "framework/core/VText.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// kFailed is final: only kDown leads to an attempt, so a failed start is not repeated.
enum class LibraryState { kDown, kUp, kFailed };
LibraryState gState = LibraryState::kDown;

} // namespace

bool XmlLibraryInitialize()
{
    if (gState == LibraryState::kDown) {
        try {
            xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale);
            // Without a net accessor the library cannot fetch network addresses. The pointer is
            // cleared so that the library does not use or delete the freed object later.
            delete xercesc::XMLPlatformUtils::fgNetAccessor;
            xercesc::XMLPlatformUtils::fgNetAccessor = nullptr;
            gState = LibraryState::kUp;
        } catch (...) {
            gState = LibraryState::kFailed;
        }
    }
    return gState == LibraryState::kUp;
}

std::u16string ToXmlText(const VString& text)
{
    std::u16string out;
    if (text.GetLength() <= 0)
        return out;
    if (text.IsUnicode()) {
        VStringCharsLock lock(text);
        const UniChar* units = lock.Units();
        out.assign(reinterpret_cast<const char16_t*>(units), size_t(text.GetLength()));
    } else {
        // Other text is converted through a VText first; the length must come from that copy, as
        // the unit count can differ from the source's.
        VText copy(text);
        VStringCharsLock lock(copy);
        out.assign(reinterpret_cast<const char16_t*>(lock.Units()), size_t(copy.GetLength()));
    }
    // A zero unit would end the text early inside the library.
    std::u16string::size_type zero = out.find(u'\0');
    if (zero != std::u16string::npos)
        out.resize(zero);
    return out;
}

std::u16string AnsiToXmlText(const char* text)
{
    VText converted;
    converted.FromAnsiCString(text != nullptr ? text : "");
    return ToXmlText(converted);
}

void FromXmlText(const XMLCh* text, VString& out)
{
    static const UniChar kEmpty[1] = {0};
    out.FromUniCString(text != nullptr ? reinterpret_cast<const UniChar*>(text) : kEmpty);
}

std::string Utf16ToUtf8(const char16_t* units, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex), written
            // below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner cannot be written in UTF-8 and becomes the
            // replacement character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string MacToUtf16(const std::string& mac)
{
    std::string zeroless = mac;
    // FromCString stops at a zero byte, so zeros are removed to keep the text behind them.
    zeroless.erase(std::remove(zeroless.begin(), zeroless.end(), '\0'), zeroless.end());
    VText text;
    text.FromCString(zeroless.c_str(), kSourceMacRoman);
    std::u16string units(size_t(text.GetLength()), u'\0');
    if (text.GetLength() > 0)
        text.ToUniChars(reinterpret_cast<UniChar*>(units.data()), 0, text.GetLength());
    return units;
}

std::string MacToUtf8(const std::string& mac)
{
    size_t plain = 0;
    // A zero byte also ends the plain run, so such text takes the long way and loses its zeros in
    // MacToUtf16.
    while (plain < mac.size() && static_cast<unsigned char>(mac[plain]) < 0x80 && mac[plain] != 0)
        ++plain;
    if (plain == mac.size())
        return mac;   // ASCII is the same in both
    const std::u16string units = MacToUtf16(mac);
    return Utf16ToUtf8(units.data(), units.size());
}

std::string Utf16ToMac(const char16_t* units, size_t count)
{
    if (units == nullptr || count == 0)
        return std::string();
    std::vector<char16_t> copy(units, units + count);
    copy.push_back(0);
    // Embedded zeros become question marks, or the text would end at the first one; the terminator
    // just added is spared.
    std::replace(copy.begin(), copy.end() - 1, u'\0', u'?');
    VText text;
    text.FromUniCString(reinterpret_cast<const UniChar*>(copy.data()));
    std::string out(size_t(text.GetLength()) + 1, '\0');
    text.ToCString(out.data(), int32_t(out.size()), kSourceMacRoman);
    // Drops the terminator and any room the conversion did not use.
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string Utf8ToMac(const std::string& utf8)
{
    std::u16string units;
    units.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // A byte that starts no complete sequence is replaced by this character and skipped alone.
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // Five bits of the lead byte and six of the next: C3 A9 gives C0 | 29 = E9 (hex).
            c = (uint32_t(b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            n = 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            c = (uint32_t(b & 0x0F) << 12) | (uint32_t(utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            n = 3;
        } else if ((b & 0xF8) == 0xF0 && i + 3 < utf8.size()) {
            // Mac Roman has no characters beyond U+FFFF, so the whole sequence becomes one
            // question mark.
            c = '?';
            n = 4;
        }
        units += char16_t(c);
        i += n;
    }
    return Utf16ToMac(units.data(), units.size());
}

bool XmlNestsDeeperThan(const char* bytes, size_t length, int32_t limit)
{
    int32_t depth = 0;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != '<')
            continue;
        const char* rest = bytes + i + 1;
        const size_t left = length - i - 1;
        auto skipTo = [&](const char* end) {
            const std::string_view view(rest, left);
            const size_t at = view.find(end);
            // Leaves i on the first character of the end mark, or at length, which ends the scan,
            // when there is none.
            i = at == std::string_view::npos ? length : i + 1 + at;
        };
        if (left >= 3 && std::memcmp(rest, "!--", 3) == 0) {
            // A "<" inside a comment or CDATA section opens no element, so these are passed over
            // whole.
            skipTo("-->");
        } else if (left >= 8 && std::memcmp(rest, "![CDATA[", 8) == 0) {
            skipTo("]]>");
        } else if (left >= 1 && (rest[0] == '?' || rest[0] == '!')) {
            skipTo(">");
        } else if (left >= 1 && rest[0] == '/') {
            --depth;
        } else {
            const void* close = std::memchr(rest, '>', left);
            if (close == nullptr)
                return false;
            const size_t end = static_cast<const char*>(close) - bytes;
            // An element closed in its own tag adds no depth. With limit 2, "<a><b><c/>" stays at
            // 2, while "<a><b><c>" reaches 3 and answers true at once.
            if (end == 0 || bytes[end - 1] != '/') {
                if (++depth > limit)
                    return true;
            }
            i = end;
        }
    }
    return false;
}

