// The program's diagnostic and asked-for lines, converted to UTF-8.
#include "app/shell/Diagnostics.h"

#include "platform/toolbox/TbNativeText.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

bool sVerbose = false;

// Judges the lead byte, then its continuation bytes. A Mac Roman text with one accented letter
// between plain ones fails here, since the letter's byte has no continuation byte after it.
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = uint8_t(text[i]);
        size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // A sequence cut off by the end of the text is refused here, which also keeps the loop
        // below inside the string.
        if (i + follow >= text.size())
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

void WriteLine(std::FILE* stream, const std::string& text)
{
    const std::string line = "kqclient: " + DiagnosticText(text) + "\n";
    // The explicit length lets zero bytes inside the text through.
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

} // namespace

std::string DiagnosticText(const std::string& text)
{
    if (IsUtf8(text))
        return text;
    // A Mac Roman character takes at most three bytes in UTF-8, so the converted text fits.
    std::vector<uint8_t> out(text.size() * 3 + 1);
    const int32_t n = TbTextMacToNative(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()),
        out.data(), int32_t(out.size()));
    // A count of zero or less gives an empty text.
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(n > 0 ? n : 0));
}

void ReportLine(const std::string& text)
{
    WriteLine(stderr, text);
}

void ReportOutputLine(const std::string& text)
{
    WriteLine(stdout, text);
}

bool VerboseReports()
{
    return sVerbose;
}

void SetVerboseReports(bool verbose)
{
    sVerbose = verbose;
}
