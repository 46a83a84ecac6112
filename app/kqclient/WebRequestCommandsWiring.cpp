#include "app/kqclient/WebRequestCommandsWiring.h"

#include "web/WebContextSessions.h"
#include "web/WebFormPost.h"
#include "web/WebHelpers.h"
#include "web/WebServer.h"
#include "web/HTTPHeader.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"
#include "language/commands/WebProcessCommands.h"
#include "language/runtime/LanguageErrors.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A form variable's name and value are cut to this many bytes; a text
// holds at most kLongestText.
constexpr size_t kLongestFormText = 31999;
constexpr size_t kLongestText = 32000;

CommandHandler sOutsideContextual = nullptr;
CommandHandler sOutsideFormVariables = nullptr;
CommandHandler sOutsideHeader = nullptr;

// Fills text array argument n with the texts, in order, from element 1.
void StoreTextArray(const CommandFrame* frame, int16_t n, const std::vector<std::string>& texts)
{
    PrepareStringArrayArg(frame, n, int32_t(texts.size()));
    if (LastLanguageError != 0)
        return;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        ValueCell value;
        ResetCell(&value);
        Handle characters = TbNewHandle(int32_t(text.size()));
        if (characters == nullptr)
            continue;   // without memory the element is left out
        if (!text.empty())
            std::memcpy(*characters, text.data(), text.size());
        SetCellType(&value, kCellText);
        SetCellWord(&value, kCellTextLengthOffset, int16_t(text.size()));
        SetCellHandle(&value, kCellTextHandleOffset, characters);
        (void)StoreArrayElement(ScratchCell(), int32_t(i + 1), &value);   // a refused element is left out
        ClearValue(&value);
    }
    StoreScratchArrayToVarArg(frame, n);
}

// 657: true in a process that serves a session's requests (the contextual
// mode); a web process serving a request by itself is not contextual.
void CmdIsContextualWebProcess(CommandFrame* frame)
{
    if (!IsWebProcessRunning() && !IsContextProcessRunning())
        return sOutsideContextual(frame);
    SetResultBooleanValue(frame, IsContextProcessRunning());
}

// 683: the variables a web process's request posted in its body. The
// server's form decoder reads URL-encoded bodies; a multipart body gives
// no variables.
void CmdGetWebFormVariables(CommandFrame* frame)
{
    WebRequestView request;
    if (!WebCurrentRequest(&request))
        return sOutsideFormVariables(frame);
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (!request.body.empty()) {
        for (const WebPostedPair& pair : WebDecodeFormPost(request.body).pairs) {
            names.push_back(pair.name.substr(0, kLongestFormText));
            values.push_back(pair.value.substr(0, kLongestFormText));
        }
    }
    StoreTextArray(frame, 1, names);
    if (LastLanguageError == 0)
        StoreTextArray(frame, 2, values);
}

std::string MethodText(const WebRequestView& request)
{
    switch (request.kind) {
    case kRequestGet: return "GET";
    case kRequestPost: return "POST";
    case kRequestHead: return "HEAD";
    default: return request.method;
    }
}

std::string VersionText(int16_t version)
{
    if (version == kHttpVersion09)
        return "HTTP/0.9";
    return version == kHttpVersion11 ? "HTTP/1.1" : "HTTP/1.0";
}

// 697: the header of the request a web process serves by itself: as the
// request's text before its body (one argument), or as its fields after
// three of the request line's (two arrays). A session's process, which
// serves no request of its own, gets the empty answers.
void CmdGetHttpHeader(CommandFrame* frame)
{
    WebRequestView request;
    if (IsContextProcessRunning() || !WebCurrentRequest(&request))
        return sOutsideHeader(frame);
    if (frame->argumentCount < 2) {
        SetVarArgBytes(frame, 1, request.headerText.data(),
            int32_t(std::min(request.headerText.size(), kLongestText)));
        return;
    }
    std::vector<std::string> names = {"X-METHOD", "X-URL", "X-VERSION"};
    std::vector<std::string> values = {MethodText(request), request.url, VersionText(request.version)};
    names.insert(names.end(), request.names.begin(), request.names.end());
    values.insert(values.end(), request.values.begin(), request.values.end());
    StoreTextArray(frame, 1, names);
    if (LastLanguageError == 0)
        StoreTextArray(frame, 2, values);
}

} // namespace

void RegisterWebRequestCommands()
{
    sOutsideContextual = CommandHandlerFor(kCommandIsContextualWebProcess);
    sOutsideFormVariables = CommandHandlerFor(kCommandGetWebFormVariables);
    sOutsideHeader = CommandHandlerFor(kCommandGetHttpHeader);
    if (sOutsideContextual == nullptr || sOutsideFormVariables == nullptr || sOutsideHeader == nullptr)
        return;   // the language's commands are not registered: nothing to widen
    RegisterCommand(kCommandIsContextualWebProcess, &CmdIsContextualWebProcess);
    RegisterCommand(kCommandGetWebFormVariables, &CmdGetWebFormVariables);
    RegisterCommand(kCommandGetHttpHeader, &CmdGetHttpHeader);
}
