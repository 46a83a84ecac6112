/*
 * Turns resource source text into typed byte blocks, one line at a time. ParseResourceSource
 * switches between two states, waiting for a header and reading a body, and gives each line to a
 * fresh Lexer that moves forward through it. Body lines go to ParseBodyLine, which appends
 * big-endian numbers or Mac Roman text to the resource being built. Helpers pass a reason back as
 * text, and the parser puts the file and line in front of it.
 */
#include "tools/rescomp/ResourceSource.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

constexpr uint32_t kStrList = 0x53545223;   // 'STR#'
constexpr uint32_t kStr = 0x53545220;       // 'STR '

class Lexer {
public:
    explicit Lexer(const std::string& line)
        : fLine(line)
    {
    }

    // A '#' ends the line here, so comments may follow any complete line. One inside quotes is not
    // affected, because Quoted has already moved past it.
    bool AtEnd()
    {
        SkipSpace();
        return fPos >= fLine.size() || fLine[fPos] == '#';
    }

    bool Word(std::string& out)
    {
        SkipSpace();
        size_t start = fPos;
        while (fPos < fLine.size() && (std::isalnum(uint8_t(fLine[fPos])) || fLine[fPos] == '_'))
            ++fPos;
        out = fLine.substr(start, fPos - start);
        return !out.empty();
    }

    bool Number(int64_t& out)
    {
        SkipSpace();
        size_t start = fPos;
        if (fPos < fLine.size() && (fLine[fPos] == '-' || fLine[fPos] == '+'))
            ++fPos;
        // Takes the whole run of letters and digits, so "12ab" fails as one bad number instead of
        // leaving "ab" behind for the next read.
        while (fPos < fLine.size() && std::isalnum(uint8_t(fLine[fPos])))
            ++fPos;
        std::string text = fLine.substr(start, fPos - start);
        if (text.empty())
            return false;
        char* end = nullptr;
        // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is ten. A value too large for
        // 64 bits is clamped, and the callers' range checks then refuse it.
        out = std::strtoll(text.c_str(), &end, 0);
        return end != nullptr && *end == 0;
    }

    // A four-character code between single quotes.
    bool Code(uint32_t& out)
    {
        SkipSpace();
        // Six bytes are needed, the four of the code and both quotes. Spaces inside count, so 'STR
        // ' must keep its trailing one.
        if (fPos + 6 > fLine.size() || fLine[fPos] != '\'' || fLine[fPos + 5] != '\'')
            return false;
        out = 0;
        for (size_t i = 1; i <= 4; ++i)
            out = (out << 8) | uint8_t(fLine[fPos + i]);
        fPos += 6;
        return true;
    }

    // A double-quoted string with \n \t \r \" \\ \xHH escapes, as UTF-8.
    bool Quoted(std::string& out)
    {
        SkipSpace();
        if (fPos >= fLine.size() || fLine[fPos] != '"')
            return false;
        ++fPos;
        out.clear();
        while (fPos < fLine.size() && fLine[fPos] != '"') {
            char c = fLine[fPos++];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (fPos >= fLine.size())
                return false;
            char e = fLine[fPos++];
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case 'x': {
                if (fPos + 2 > fLine.size())
                    return false;
                // Takes exactly two digits and appends one raw byte. Characters beyond ASCII
                // therefore need their full UTF-8 sequence: \xC3\xA9 gives the two bytes that are
                // later converted together into one é.
                std::string hex = fLine.substr(fPos, 2);
                char* end = nullptr;
                long v = std::strtol(hex.c_str(), &end, 16);
                if (*end != 0)
                    return false;
                out.push_back(char(v));
                fPos += 2;
                break;
            }
            default:
                return false;
            }
        }
        // The loop also stops when the line runs out, which means the closing quote is absent; a
        // text cannot continue on the next line.
        if (fPos >= fLine.size())
            return false;
        ++fPos;
        return true;
    }

private:
    void SkipSpace()
    {
        while (fPos < fLine.size() && std::isspace(uint8_t(fLine[fPos])))
            ++fPos;
    }

    // Held by reference, so the line must outlive the lexer and stay unchanged while it is read.
    const std::string& fLine;
    size_t fPos = 0;
};

// Appends the low bytes of v, highest first. A negative number arrives sign-extended, so -1 as a
// word gives FF FF.
void PutBE(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

bool AppendPString(std::vector<uint8_t>& out, const std::string& utf8, std::string& why)
{
    std::string mac;
    if (!Utf8ToMacRoman(utf8, mac)) {
        why = "text has characters without a Mac Roman form";
        return false;
    }
    // The limit applies after conversion, since é takes two bytes in UTF-8 but one in Mac Roman.
    // Nothing has been appended yet when a text is refused.
    if (mac.size() > 255) {
        why = "text longer than 255 characters";
        return false;
    }
    out.push_back(uint8_t(mac.size()));
    out.insert(out.end(), mac.begin(), mac.end());
    return true;
}

// One line of a body; false with the reason when it is not understood.
bool ParseBodyLine(Lexer& lex, SourceResource& res, int& itemCount, std::string& why)
{
    if (res.type == kStrList || res.type == kStr) {
        std::string text;
        if (!lex.Quoted(text)) {
            why = "expected a quoted text";
            return false;
        }
        if (res.type == kStr && itemCount > 0) {
            why = "a 'STR ' resource holds one text";
            return false;
        }
        ++itemCount;
        return AppendPString(res.data, text, why);
    }
    std::string kind;
    if (!lex.Word(kind)) {
        why = "expected a field kind";
        return false;
    }
    if (kind == "byte" || kind == "word" || kind == "long") {
        int64_t v;
        if (!lex.Number(v)) {
            why = "expected a number";
            return false;
        }
        int bytes = kind == "byte" ? 1 : kind == "word" ? 2 : 4;
        // The range joins the signed and unsigned readings of the width: a byte takes -128 to 255
        // and a word -32768 to 65535, so 70000 is refused as a word.
        int64_t low = -(int64_t(1) << (8 * bytes - 1)), high = (int64_t(1) << (8 * bytes)) - 1;
        if (v < low || v > high) {
            why = "number out of range for a " + kind;
            return false;
        }
        PutBE(res.data, uint64_t(v), bytes);
        return true;
    }
    if (kind == "ostype") {
        uint32_t code;
        if (!lex.Code(code)) {
            why = "expected a four-character code in single quotes";
            return false;
        }
        PutBE(res.data, code, 4);
        return true;
    }
    // Checked before the text is read, so that "float 1" is reported as an unknown kind and not as
    // a missing quote.
    if (kind != "pstring" && kind != "cstring" && kind != "text" && kind != "hex") {
        why = "unknown field kind " + kind;
        return false;
    }
    std::string text;
    if (!lex.Quoted(text)) {
        why = "expected a quoted text";
        return false;
    }
    if (kind == "pstring")
        return AppendPString(res.data, text, why);
    if (kind == "cstring" || kind == "text") {
        std::string mac;
        if (!Utf8ToMacRoman(text, mac)) {
            why = "text has characters without a Mac Roman form";
            return false;
        }
        res.data.insert(res.data.end(), mac.begin(), mac.end());
        if (kind == "cstring")
            res.data.push_back(0);
        return true;
    }
    if (kind == "hex") {
        if (text.size() % 2 != 0) {
            why = "hex needs pairs of digits";
            return false;
        }
        for (size_t i = 0; i < text.size(); i += 2) {
            std::string pair = text.substr(i, 2);
            char* end = nullptr;
            long v = std::strtol(pair.c_str(), &end, 16);
            // strtol would skip a leading space or accept a sign, so the first character is tested
            // separately; a bad second one shows up as unread input at end.
            if (*end != 0 || !std::isxdigit(uint8_t(pair[0]))) {
                why = "bad hex digits";
                return false;
            }
            res.data.push_back(uint8_t(v));
        }
        return true;
    }
    return true;
}

} // namespace

bool Utf8ToMacRoman(const std::string& utf8, std::string& out)
{
    UErrorCode status = U_ZERO_ERROR;
    // UTF-16 never needs more units than UTF-8 has bytes; the extra unit leaves room for the
    // terminator.
    std::u16string units(utf8.size() + 1, u'\0');
    int32_t unitCount = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), int32_t(units.size()), &unitCount,
        utf8.data(), int32_t(utf8.size()), &status);
    if (U_FAILURE(status))
        return false;
    UConverter* mac = ucnv_open("macintosh", &status);
    if (U_FAILURE(status))
        return false;
    // Stop at a character that has no Mac Roman form instead of substituting.
    ucnv_setFromUCallBack(mac, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    out.assign(size_t(unitCount) * 2 + 4, '\0');
    int32_t n = ucnv_fromUChars(mac, out.data(), int32_t(out.size()),
        reinterpret_cast<const UChar*>(units.data()), unitCount, &status);
    // Closed before the status is tested, so the converter is released on failure too. ICU calls
    // do nothing once status holds an error, so this one test also covers the callback setup.
    ucnv_close(mac);
    if (U_FAILURE(status))
        return false;
    out.resize(size_t(n));
    return true;
}

// Resources are appended to out without clearing it, so several sources can be gathered in one
// list. After a failure, out still holds the resources completed before the mistake.
bool ParseResourceSource(const std::string& text, const std::string& fileName,
    std::vector<SourceResource>& out, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool inBody = false;
    int itemCount = 0;
    SourceResource current;
    // Uses the line number at the time of the call. A missing 'end' is noticed after the loop and
    // so names the last line read.
    auto fail = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        Lexer lex(line);
        if (lex.AtEnd())
            continue;
        if (!inBody) {
            std::string keyword;
            if (!lex.Word(keyword) || keyword != "resource")
                return fail("expected 'resource'");
            int64_t id;
            if (!lex.Code(current.type))
                return fail("expected a four-character type in single quotes");
            if (!lex.Number(id) || id < INT16_MIN || id > INT16_MAX)
                return fail("expected a 16-bit id");
            current.id = int16_t(id);
            std::string name;
            // current is reused from one resource to the next, so its name and data must be
            // emptied or they would carry over.
            current.name.clear();
            if (!lex.AtEnd()) {
                if (!lex.Quoted(name))
                    return fail("expected a quoted name");
                if (!Utf8ToMacRoman(name, current.name) || current.name.size() > 255)
                    return fail("name not representable in 255 Mac Roman characters");
            }
            if (!lex.AtEnd())
                return fail("unexpected text after the resource's name");
            current.data.clear();
            current.where = fileName + ":" + std::to_string(lineNumber);
            itemCount = 0;
            // Two bytes are reserved for the item count, which is unknown until 'end' is reached.
            if (current.type == kStrList)
                PutBE(current.data, 0, 2);
            inBody = true;
            continue;
        }
        // A second lexer looks for 'end' because reading a word moves the position, and
        // ParseBodyLine needs lex still at the start of the line.
        Lexer endCheck(line);
        std::string word;
        if (endCheck.Word(word) && word == "end" && endCheck.AtEnd()) {
            if (current.type == kStrList) {
                // The count is stored as a signed 16-bit number, so 32767 items pass and 32768 do
                // not. For 300 items the two bytes become 1 and 44.
                if (itemCount > INT16_MAX)
                    return fail("too many items");
                current.data[0] = uint8_t(itemCount >> 8);
                current.data[1] = uint8_t(itemCount);
            }
            out.push_back(current);
            inBody = false;
            continue;
        }
        std::string why;
        if (!ParseBodyLine(lex, current, itemCount, why))
            return fail(why);
        if (!lex.AtEnd())
            return fail("unexpected text at the end of the line");
    }
    if (inBody)
        return fail("missing 'end'");
    return true;
}
