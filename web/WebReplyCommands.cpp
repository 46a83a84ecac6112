#include "web/WebReplyCommands.h"

#include "web/WebContextSessions.h"
#include "web/WebServer.h"

#include "language/commands/ArgumentHandles.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/WebProcessCommands.h"
#include "language/commands/VariableArguments.h"
#include "language/commands/WebUrlCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include "framework/util/ValueCell.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr int16_t kCommandSetWebListLimits = 620;
constexpr int16_t kCommandSetWebTimeout = 622;
// A time-out of 0 seconds or less: none (the most ticks a wait takes).
constexpr int32_t kNoWebTimeoutTicks = 2147483646;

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

// The reply option: the value byte of the optional argument n; 1 sends a
// session's page without its links led back to the session. No command
// here keeps a process's reply back, so nothing forces the option.
bool ReplyWithoutContext(const CommandFrame* frame, int16_t n)
{
    if (frame->argumentCount < n)
        return false;
    const ValueCell* value = ArgValue(frame, n);
    if (value != nullptr && CellType(value) == kCellBoolean)
        return value->bytes[kCellValueOffset] != 0;
    return (GetArgLong(frame, n) & 0xFF) != 0;
}

void CmdReplyWithFile(CommandFrame* frame)
{
    // Outside a web process or a session's process the file is refused. A
    // session's page leads back to the session unless the reply option
    // (argument 2) sends it without context; a web process's reply has no
    // session to lead back to.
    if (!WebSetReplyFile(ArgText(frame, 1), ReplyWithoutContext(frame, 2))) {
        SetOK(0);
        return;
    }
    // A session's method goes on once its page was delivered.
    SetOK(1);
    if (!SendPageAndWait())
        SetOK(0);
}

void CmdReplyWithHtmlText(CommandFrame* frame)
{
    SetOK(0);
    if (!WebSetReplyData("text/html", ArgText(frame, 1), ReplyWithoutContext(frame, 2)))
        return;
    // A session's method goes on once its page was delivered.
    SetOK(1);
    if (!SendPageAndWait())
        SetOK(0);
}

void CmdReplyWithRedirect(CommandFrame* frame)
{
    const bool star = frame->argumentCount >= 2 && IsArgOmitted(frame, 2);
    const std::string text = ArgText(frame, 1);
    (void)WebSetRedirect(PrepareUrl(text, star));   // outside a web process: nothing
}

// Set web list limits(rows per page {; page links {; record icon}}): the
// selection pages of the running session; outside one nothing.
void SetSelectionPageLimitsCommand(CommandFrame* frame)
{
    WebListLimits limits;
    limits.rowsPerPage = GetArgLong(frame, 1);
    if (frame->argumentCount >= 2)
        limits.pageLinks = GetArgLong(frame, 2);
    if (frame->argumentCount >= 3) {
        const int32_t icon = GetArgLong(frame, 3);
        limits.iconGiven = true;
        limits.iconId = icon >= INT16_MIN && icon <= INT16_MAX ? int16_t(icon) : int16_t(0);
    }
    if (LastLanguageError == 0)
        (void)WebSessionSetListLimits(limits);   // outside a session: nothing
}

// Set web timeout(seconds): how long a web process waits for its next
// request; in a web process its own, elsewhere the default of the web
// processes started after it.
void CmdSetWebTimeout(CommandFrame* frame)
{
    const int64_t ticks = int64_t(GetArgLong(frame, 1)) * 60;
    if (LastLanguageError != 0)
        return;
    const int32_t timeout = ticks <= 0 || ticks > kNoWebTimeoutTicks ? kNoWebTimeoutTicks : int32_t(ticks);
    if (!WebSessionSetTimeout(timeout))
        SetWebProcessDefaultTimeout(timeout);
}

// The runtime error message of a web root folder that cannot be reached.
constexpr int16_t kWebFolderRuntimeMessage = 104;

// Set web home page(page): the page a session's home shows, in its
// process; in a web process serving a request by itself nothing lasts (its
// next request takes the server's); elsewhere the server's home page of
// URLs ending in "/". At most 255 characters; an empty text: none.
void CmdSetWebHomePage(CommandFrame* frame)
{
    const std::string page = frame->argumentCount >= 1 ? ArgText(frame, 1).substr(0, 255) : std::string();
    if (LastLanguageError != 0)
        return;
    if (WebSessionSetHomePage(page) || IsWebProcessRunning())
        return;
    WebSetDefaultHomePage(page);
}

// Set web root folder(path): the root folder of a session's files, in
// its process (a web process serving a request by itself and any other
// process keep none); a path that does not lead to a folder below the web
// folder is runtime error 104 with its code, the root unchanged.
void CmdSetWebRootFolder(CommandFrame* frame)
{
    const std::string path = frame->argumentCount >= 1 ? ArgText(frame, 1) : std::string();
    if (LastLanguageError != 0)
        return;
    int16_t error = 0;
    if (WebSessionSetRootFolder(path, &error) && error != 0)
        ReportRuntimeError(kWebFolderRuntimeMessage, error);
}

constexpr int16_t kCommandSetWebRootFolder = 634;
constexpr int16_t kCommandSetWebHomePage = 639;
constexpr int16_t kCommandReplyWithBlob = 654;
constexpr int16_t kCommandWebRootFolder = 715;
constexpr int16_t kCommandGetWebRequestBody = 814;
constexpr int16_t kCommandSendWebBlob = 815;
constexpr int16_t kCommandProcessWebTags = 816;
constexpr int32_t kLongestArgumentText = 32000;

std::string BlobBytes(const CommandFrame* frame, int16_t n)
{
    Handle blob = GetArgBlobRef(frame, n);
    if (blob == nullptr || *blob == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(*blob), size_t(TbGetHandleSize(blob)));
}

// Argument n, a text variable (an undefined one becomes a text) or a
// BLOB, takes the bytes; other kinds take nothing.
void StoreBytes(const CommandFrame* frame, int16_t n, const std::string& bytes)
{
    int16_t type = -1;
    (void)GetArgHandleRef(frame, n, kHandleKindBlob, &type);   // only its type is wanted
    if (type == kHandleKindBlob) {
        Handle blob = TbNewHandle(int32_t(bytes.size()));
        if (blob == nullptr)
            return;
        if (!bytes.empty())
            std::memcpy(*blob, bytes.data(), bytes.size());
        SetBlobArg(frame, n, blob);
    } else if (type == kCellText || type == kCellString || type == kCellFixedString || type == kCellUndefined) {
        SetVarArgBytes(frame, n, bytes.data(), int32_t(std::min<size_t>(bytes.size(), kLongestArgumentText)));
    }
}

// A BLOB or a text argument as bytes.
std::string BytesOf(const CommandFrame* frame, int16_t n)
{
    int16_t type = -1;
    (void)GetArgHandleRef(frame, n, kHandleKindBlob, &type);   // only its type is wanted
    if (type == kHandleKindBlob)
        return BlobBytes(frame, n);
    // A text variable: its own characters.
    if (type == kCellText || type == kCellString || type == kCellFixedString) {
        const uint8_t* record = GetVarArg(frame, n);
        std::string bytes;
        if (record != nullptr && ReadVariableArgument(record)) {
            OwnedHandle text = ValueToTextHandle(VariableValueCell());
            if (text && *text.Get() != nullptr)
                bytes.assign(reinterpret_cast<const char*>(*text.Get()), size_t(TbGetHandleSize(text.Get())));
            ReleaseVariableValue(/*written=*/false);
        }
        return bytes;
    }
    return ArgText(frame, n);
}

void CmdReplyWithBlob(CommandFrame* frame)
{
    SetOK(0);
    const std::string type = frame->argumentCount >= 2 ? ArgText(frame, 2) : std::string();
    if (WebSetReplyData(type, BlobBytes(frame, 1), ReplyWithoutContext(frame, 3)))
        SetOK(1);
}

// The folder ends in this system's separator "/" (a backslash elsewhere).
void CmdWebRootFolder(CommandFrame* frame)
{
    SetOK(0);
    std::string folder = WebFolderPath();
    const std::string root = WebRunningSessionFolder();
    if (!folder.empty() && !root.empty())
        folder += "/" + root;   // a session's own root
    SetResultStringText(frame, folder.empty() ? std::string() : folder + "/");
    if (!folder.empty())
        SetOK(1);
}

void CmdGetWebRequestBody(CommandFrame* frame)
{
    std::string body;
    if (WebRequestBody(&body))
        StoreBytes(frame, 1, body);
}

// The asterisk (argument 2) sends the reply with chunked transfer coding.
void CmdSendWebBlob(CommandFrame* frame)
{
    SetOK(0);
    const bool chunked = frame->argumentCount >= 2 && IsAsteriskArg(frame, 2);
    if (WebSendRawReply(BytesOf(frame, 1), chunked))
        SetOK(1);
}

void CmdProcessWebTags(CommandFrame* frame)
{
    SetOK(0);
    StoreBytes(frame, 2, WebProcessTagsOfText(ArgText(frame, 1)));
    SetOK(1);
}

} // namespace

void RegisterWebReplyCommands()
{
    RegisterCommand(kCommandReplyWithBlob, &CmdReplyWithBlob);
    RegisterCommand(kCommandSetWebListLimits, &SetSelectionPageLimitsCommand);
    RegisterCommand(kCommandSetWebTimeout, &CmdSetWebTimeout);
    RegisterCommand(kCommandSetWebHomePage, &CmdSetWebHomePage);
    RegisterCommand(kCommandSetWebRootFolder, &CmdSetWebRootFolder);
    RegisterCommand(kCommandWebRootFolder, &CmdWebRootFolder);
    RegisterCommand(kCommandGetWebRequestBody, &CmdGetWebRequestBody);
    RegisterCommand(kCommandSendWebBlob, &CmdSendWebBlob);
    RegisterCommand(kCommandProcessWebTags, &CmdProcessWebTags);
    RegisterCommand(kCommandReplyWithFile, &CmdReplyWithFile);
    RegisterCommand(kCommandReplyWithHtmlText, &CmdReplyWithHtmlText);
    RegisterCommand(kCommandReplyWithRedirect, &CmdReplyWithRedirect);
}
