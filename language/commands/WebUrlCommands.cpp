// Opening a URL with the user's browser.
#include "language/commands/WebUrlCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "framework/core/VString.h"
#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

bool KeptInPath(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("-._~/?#[]@!$&'()*+,;=:%", c) != nullptr && c != 0;
}

std::string TextOfArgument(const CommandFrame* frame, int16_t n)
{
    Handle text = GetArgTextHandle(frame, n);
    if (text == nullptr)
        return std::string();
    std::string bytes;
    if (*text != nullptr)
        bytes.assign(*text, size_t(TbGetHandleSize(text)));
    TbDisposeHandle(text);
    // The text ends at its first zero byte, if it has one.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    // The language's characters are the Mac set's; the browser reads UTF-8.
    // Each character converts alone, so the text converts in pieces.
    std::string utf8;
    constexpr size_t kPiece = 255;
    for (size_t at = 0; at < bytes.size(); at += kPiece)
        utf8 += MacTextToUtf8(bytes.substr(at, kPiece));
    return utf8;
}

} // namespace

std::string PrepareUrl(const std::string& text, bool asIs)
{
    if (text.empty() || asIs)
        return text;
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return text;
    const size_t slash = text.find('/', scheme + 3);
    if (slash == std::string::npos)
        return text;
    std::string url = text.substr(0, slash + 1);
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = slash + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (KeptInPath(c)) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

void CmdOpenUrl(CommandFrame* frame)
{
    const bool asIs = frame->argumentCount >= 2 && IsArgOmitted(frame, 2);
    const std::string url = PrepareUrl(TextOfArgument(frame, 1), asIs);
    if (url.empty() || url[0] == '-')
        return;
    // A browser that cannot be started opens nothing; the command reports
    // nothing either way.
    (void)NativeOpenWithDesktop(url, "KQ_WEB_BROWSER");
}

void RegisterWebUrlCommands()
{
    RegisterCommand(kCommandOpenUrl, CmdOpenUrl);
}
