#include "web/WebRequestCommands.h"

#include "web/WebContextSessions.h"
#include "web/WebFormPost.h"
#include "web/WebHelpers.h"
#include "web/WebPageCache.h"
#include "web/WebServer.h"
#include "web/HTTPHeader.h"
#include "web/VWebContext.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"
#include "language/commands/WebProcessCommands.h"
#include "language/commands/WebUrlCommands.h"
#include "language/runtime/LanguageErrors.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
CommandHandler sOutsideSetHeader = nullptr;
CommandHandler sOpenUrl = nullptr;
// A reply field's name holds at most this many characters.
constexpr size_t kLongestFieldName = 80;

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

// 658: the page cache's entries from the most hit down, their names (the
// files' paths in the web folder) and hit counts, and the percent of the
// cache's room they use; empty arrays and 0 while the cache is off. The
// cache is the program's: any process may ask.
void CmdGetWebCacheStatistics(CommandFrame* frame)
{
    const WebPageCache& cache = TheWebPageCache();
    const int32_t count = cache.Limit() >= 1024 ? cache.Count() : 0;
    ValueCell hits;
    ResetCell(&hits);
    if (PrepareNumericArrayArg(frame, 2, count, &hits))
        return;
    PrepareStringArrayArg(frame, 1, count);
    if (LastLanguageError != 0) {
        ClearValue(&hits);
        return;
    }
    int32_t i = 0;
    for (const WebPageCache::Entry& entry : cache.Entries()) {
        if (++i > count)
            break;
        const std::string text = entry.record.name.substr(0, 255);
        unsigned char name[256];
        name[0] = uint8_t(text.size());
        std::memcpy(name + 1, text.data(), text.size());
        SetScratchArrayString(i, name);
        SetNumericArrayElement(&hits, i, int32_t(std::min<uint32_t>(entry.hits, INT32_MAX)));
    }
    StoreScratchArrayToVarArg(frame, 1);
    StoreArrayToVarArg(frame, 2, &hits);
    if (LastLanguageError == 0)
        SetVarArgLong(frame, 3, count > 0 ? cache.CacheUsage() : 0);
}

// 657: true in a process that serves a session's requests (the contextual
// mode); a web process serving a request by itself is not contextual.
void CmdIsContextualWebProcess(CommandFrame* frame)
{
    if (!IsWebProcessRunning() && !IsContextProcessRunning())
        return sOutsideContextual(frame);
    SetResultBooleanValue(frame, IsContextProcessRunning());
}

// 683: the form data of a web process's request: a GET's query, else the
// body, a URL-encoded or a multipart/form-data one (a file's value holds
// the rest of its part's header before its bytes).
void CmdGetWebFormVariables(CommandFrame* frame)
{
    WebRequestView request;
    if (!WebCurrentRequest(&request))
        return sOutsideFormVariables(frame);
    std::vector<std::string> names;
    std::vector<std::string> values;
    const bool query = request.kind == kRequestGet && request.hasQuery;
    const std::string& data = query ? request.rawQuery : request.body;
    if (!data.empty()) {
        const std::string boundary = query ? std::string() : GetMultipartBoundary(request.headerText);
        for (const WebPostedPair& pair : WebDecodePost(data, boundary).pairs) {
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

// The characters of text variable argument n (a Text or a fixed string);
// false for another kind.
bool TextVariable(const CommandFrame* frame, int16_t n, std::string* text)
{
    if (GetVarArg(frame, n) == nullptr)
        return false;
    const ValueCell* cell = VariableValueCell();
    bool isText = true;
    if (CellType(cell) == kCellText) {
        Handle characters = CellHandle(cell, kCellTextHandleOffset);
        const int32_t length = CellWord(cell, kCellTextLengthOffset);
        if (characters != nullptr && *characters != nullptr && length > 0)
            text->assign(*characters, size_t(std::min(length, TbGetHandleSize(characters))));
    } else if (CellType(cell) == kCellFixedString) {
        text->assign(reinterpret_cast<const char*>(cell->bytes + kCellFixedStringOffset + 1),
            cell->bytes[kCellFixedStringOffset]);
    } else {
        isText = false;
    }
    ReleaseVariableValue(/*written=*/false);
    return isText;
}

// The elements of string array argument n from 1 (each read cut to 255
// characters, as the array reader gives them); false when it is none.
bool StringArray(const CommandFrame* frame, int16_t n, std::vector<std::string>* items)
{
    const int32_t count = GetStringArrayArgCount(frame, n);
    if (count < 0)
        return false;
    for (int32_t i = 1; i <= count; ++i) {
        unsigned char item[256] = {0};
        GetScratchArrayString(i, item);
        items->emplace_back(reinterpret_cast<const char*>(item + 1), item[0]);
    }
    return true;
}

// A status line "HTTP/..." (any case) gives the reply's status; the
// fields that follow it (or the whole text's, without one) replace those
// of the same name.
void ParseReplyHeader(const std::string& text, VHTTPHeader& header)
{
    size_t position = 0;
    if (text.size() >= 5 && EqualsNoCase(text.substr(0, 5), "HTTP/")) {
        const size_t space = text.find(' ');
        const size_t lineEnd = text.find_first_of("\r\n");
        if (space != std::string::npos && space < lineEnd) {
            const int32_t status = std::atoi(text.c_str() + space + 1);
            if (status >= 100 && status <= 999)
                header.SetStatus(status);
        }
        if (lineEnd == std::string::npos)
            return;
        position = lineEnd + 1;
        if (text[lineEnd] == '\r' && position < text.size() && text[position] == '\n')
            ++position;
    }
    std::vector<std::string> names;
    std::vector<std::string> values;
    (void)ParseHeaderFields(text, &position, &names, &values);   // the fields before a faulty line
    for (size_t i = 0; i < names.size(); ++i)
        header.SetField(names[i], values[i], /*replace=*/true);
}

// 660: the reply header of a web process serving a request by itself:
// from a header text, or fields from two arrays of the same size (a field
// whose name or value is empty is passed over).
void CmdSetHttpHeader(CommandFrame* frame)
{
    VHTTPHeader* header = IsContextProcessRunning() ? nullptr : WebCurrentReplyHeader();
    if (header == nullptr)
        return sOutsideSetHeader(frame);
    if (frame->argumentCount < 2) {
        std::string text;
        if (TextVariable(frame, 1, &text))
            ParseReplyHeader(text, *header);
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (!StringArray(frame, 1, &names) || !StringArray(frame, 2, &values) || names.size() != values.size())
        return;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && !values[i].empty())
            header->SetField(names[i].substr(0, kLongestFieldName), values[i], /*replace=*/true);
}

// 698: whether the request came over a TLS connection (false outside the
// web's processes).
void CmdIsWebConnectionSecured(CommandFrame* frame)
{
    SetResultBooleanValue(frame, IsSecureWebConnection());
}

// 673: a browser opens only for a process of the program's own, never for
// one that serves the web (its request comes from elsewhere).
void CmdOpenUrlOutsideTheWeb(CommandFrame* frame)
{
    if (IsWebProcessRunning() || IsContextProcessRunning())
        return;
    sOpenUrl(frame);
}

} // namespace

void RegisterWebRequestCommands()
{
    // Each command's handler outside the web, taken once: registering
    // again (without the web wiring's reset between) keeps the first.
    const struct {
        int16_t command;
        CommandHandler* outside;
        CommandHandler inside;
    } widened[] = {
        {kCommandIsContextualWebProcess, &sOutsideContextual, &CmdIsContextualWebProcess},
        {kCommandGetWebFormVariables, &sOutsideFormVariables, &CmdGetWebFormVariables},
        {kCommandGetHttpHeader, &sOutsideHeader, &CmdGetHttpHeader},
        {kCommandSetHttpHeader, &sOutsideSetHeader, &CmdSetHttpHeader},
        {kCommandOpenUrl, &sOpenUrl, &CmdOpenUrlOutsideTheWeb},
    };
    for (const auto& entry : widened) {
        const CommandHandler current = CommandHandlerFor(entry.command);
        if (current == nullptr)
            continue;   // the language's command is not registered: nothing to widen
        if (current != entry.inside)
            *entry.outside = current;
        RegisterCommand(entry.command, entry.inside);
    }
    if (CommandHandlerFor(kCommandIsWebConnectionSecured) != nullptr)
        RegisterCommand(kCommandIsWebConnectionSecured, &CmdIsWebConnectionSecured);
    if (CommandHandlerFor(kCommandGetWebCacheStatistics) != nullptr)
        RegisterCommand(kCommandGetWebCacheStatistics, &CmdGetWebCacheStatistics);
}
