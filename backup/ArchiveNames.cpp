/*
 * Converts names between UTF-8 and UTF-16, reduces a stored name to a path below a destination
 * folder, and builds or strips the segment numbers of split archives. The two conversions report
 * no failure: a broken sequence or a lone surrogate becomes U+FFFD and the walk goes on. The
 * functions keep no state between calls; ArchiveSegmentName answers by changing its string
 * arguments, since it has the shape of a SegmentNameCallback.
 */
#include "backup/ArchiveNames.h"

#include <cctype>
#include <cstdio>
#include <vector>

std::u16string Utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t c = uint8_t(text[i]);
        // A stray continuation byte or a byte of 0xF8 and above matches no lead pattern, so it
        // keeps these defaults and turns into one U+FFFD.
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1) {
            if (i + length > text.size()) {
                length = 1;
            } else {
                // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07
                // for four.
                code = c & (0x3F >> (length - 1));
                for (size_t k = 1; k < length; ++k) {
                    const uint8_t next = uint8_t(text[i + k]);
                    if ((next & 0xC0) != 0x80) {
                        code = 0xFFFD;
                        // Only the lead byte is consumed, so the byte that broke the sequence is
                        // decoded afresh.
                        length = 1;
                        break;
                    }
                    code = (code << 6) | (next & 0x3F);
                }
            }
        }
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which gives the pair D83D DE00.
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        i += length;
    }
    return out;
}

std::string Utf8FromUtf16(const std::u16string& units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t code = units[i];
        // A high surrogate counts only with a low one right after it; either half alone becomes
        // U+FFFD.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

bool RelativeTargetOf(const std::string& storedName, std::string* path)
{
    path->clear();
    std::string name = storedName.substr(0, storedName.find("::"));
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes the size itself, so an empty name or one ending in a slash yields an
    // empty last part, which is dropped.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        // Refused wherever it stands: "a/../b" fails too, although it would stay inside.
        if (part == "..")
            return false;
        if (!part.empty() && part != "." && part.find('\0') == std::string::npos)
            parts.push_back(part);
        else if (part.find('\0') != std::string::npos)
            return false;
        start = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path->push_back('/');
        *path += parts[i];
    }
    return !path->empty();
}

namespace {

// Removes a segment suffix "-NNNN" before the last "]" of the file name:
// scanning back from the end to the last "/", a "-" met after a "]" and
// before any "[" starts it.
void StripSegmentSuffix(std::string& text)
{
    bool closed = false;
    size_t close = 0;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == '/' || c == '[')
            return;
        if (c == ']' && !closed) {
            closed = true;
            close = i;
        } else if (c == '-' && closed) {
            // Base[0005-0002] becomes Base[0005]; the dash of my-db[0005] stays, as the scan stops
            // at the "[".
            text.erase(i, close - i);
            return;
        }
    }
}

// The text with "-NNNN" inserted before its last character (the "]").
std::string WithSegmentNumber(const std::string& text, int32_t segment)
{
    if (text.empty())
        return text;
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", int(segment));
    return text.substr(0, text.size() - 1) + number + text.substr(text.size() - 1);
}

} // namespace

void ArchiveSegmentName(std::string& basePath, std::string& baseName, std::string& extension, std::string& name,
    int32_t segment, bool renameFirst)
{
    if (segment == 0) {
        StripSegmentSuffix(basePath);
        StripSegmentSuffix(baseName);
    } else if (segment == 1) {
        // The new name of segment 1 is a bare file name built from baseName; the other names start
        // from basePath and so keep its folder.
        name = renameFirst ? WithSegmentNumber(baseName, 1) + extension : basePath + extension;
    } else {
        name = WithSegmentNumber(basePath, segment) + extension;
    }
}

bool IsArchiveFileName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t first = folded.find(".kbk");
    return first != std::string::npos && first + 4 == folded.size();
}
