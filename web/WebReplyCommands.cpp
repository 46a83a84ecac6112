#include "web/WebReplyCommands.h"

#include "web/WebServer.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/WebProcessCommands.h"
#include "language/commands/WebUrlCommands.h"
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

void CmdReplyWithRedirect(CommandFrame* frame)
{
    const bool star = frame->argumentCount >= 2 && IsArgOmitted(frame, 2);
    const std::string text = ArgText(frame, 1);
    (void)WebSetRedirect(PrepareUrl(text, star));   // outside a web process: nothing
}

} // namespace

void RegisterWebReplyCommands()
{
    RegisterCommand(kCommandReplyWithFile, &CmdReplyWithFile);
    RegisterCommand(kCommandReplyWithHtmlText, &CmdReplyWithHtmlText);
    RegisterCommand(kCommandReplyWithRedirect, &CmdReplyWithRedirect);
}
