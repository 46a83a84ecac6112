#include "web/WebReplyCommands.h"

#include "web/WebServer.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/WebProcessCommands.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/TbMemory.h"

#include <string>

namespace {

std::string ArgText(const CommandFrame* frame, int16_t n)
{
    Handle text = GetArgTextHandle(frame, n);
    if (text == nullptr)
        return ArgPStringText(frame, n);
    std::string bytes(reinterpret_cast<const char*>(*text), size_t(TbGetHandleSize(text)));
    TbDisposeHandle(text);
    return bytes;
}

void SetOK(int16_t flag)
{
    SetOKStatus(flag);
    UpdateOKVariable();
}

void CmdReplyWithFile(CommandFrame* frame)
{
    SetOK(0);
    if (!IsWebProcessRunning())
        return;
    SetOK(1);
    SetOK(WebSetReplyFile(ArgText(frame, 1)) ? 1 : 0);
}

void CmdReplyWithHtmlText(CommandFrame* frame)
{
    SetOK(0);
    if (WebSetReplyData("text/html", ArgText(frame, 1)))
        SetOK(1);
}

// The URL as the Location field takes it: after "scheme://host/" the
// bytes that may not stand in a URL are %-encoded.
std::string PreparedURL(const std::string& text)
{
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return text;
    const size_t slash = text.find('/', scheme + 3);
    if (slash == std::string::npos)
        return text;
    std::string out = text.substr(0, slash + 1);
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = slash + 1; i < text.size(); ++i) {
        const auto c = uint8_t(text[i]);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

void CmdReplyWithRedirect(CommandFrame* frame)
{
    const bool star = frame->argumentCount >= 2 && IsArgOmitted(frame, 2);
    const std::string text = ArgText(frame, 1);
    (void)WebSetRedirect(star ? text : PreparedURL(text));   // outside a web process: nothing
}

} // namespace

void RegisterWebReplyCommands()
{
    RegisterCommand(kCommandReplyWithFile, &CmdReplyWithFile);
    RegisterCommand(kCommandReplyWithHtmlText, &CmdReplyWithHtmlText);
    RegisterCommand(kCommandReplyWithRedirect, &CmdReplyWithRedirect);
}
