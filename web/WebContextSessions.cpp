#include "web/WebContextSessions.h"

#include "web/WebFormPages.h"
#include "web/WebFormPost.h"
#include "web/WebHelpers.h"
#include "web/WebPictures.h"
#include "web/WebServedForm.h"
#include "web/WebSelectionLists.h"
#include "web/WebServer.h"

#include "app/dialogs/DialogLayer.h"
#include "app/shell/ApplicationMenuBars.h"
#include "app/shell/Diagnostics.h"
#include "db/TableState.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/VFormContext.h"
#include "language/commands/ProcessCommands.h"
#include "language/runtime/DatabaseMethodCalls.h"
#include "platform/native/NativeSystem.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbTypes.h"
#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "structure/FormChunkPictures.h"
#include "structure/FormObjects.h"
#include "structure/SecurityHooks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr uint32_t kAttachWaitTicks = 18000;
// How long a window's page waits for its process to come to its first page.
constexpr uint32_t kFirstPageWaitTicks = 600;
constexpr int16_t kContextStackClass = 8;
constexpr size_t kMaxMethodText = 255;
constexpr size_t kMaxFieldValue = 32767;
// The process variable a field's picture is read through.
constexpr const char* kFieldPictureVariable = "vKQWebPicture";

// The form a context process shows to the browser.
struct WebForm {
    int16_t kind = 0;   // 0 none, 1 input form, 2 list form, 3 a form shown as a dialog
    int16_t table = 0;
    bool webWaitingForCommand = false;   // waiting for the browser's next command
    int16_t page = 1;       // the page of the form the browser sees
};

constexpr int16_t kWebFormInput = 1;
constexpr int16_t kWebFormList = 2;
constexpr int16_t kWebFormDialog = 3;
// One of the program's own dialogs (an alert, a confirmation, a request).
constexpr int16_t kWebFormInternalDialog = 4;

// What a posted command carries into the context process.
struct WebCommandSlot {
    int16_t command = 0;
    int32_t number = 0;
    std::string text;
    std::string body;
    int16_t clickV = 0;
    int16_t clickH = 0;
    // Its poster was answered meanwhile (by the page a method left next).
    bool answered = false;
};

// A command that only asks for something to show (a page, a picture, the
// session's number again): once its poster was answered, nothing is left
// to do for it.
bool OnlyShows(int16_t command)
{
    return command == kWebCommandResync || command == kWebCommandSendPage || command == kWebCommandRefresh
        || command == kWebCommandFormPage || command == kWebCommandSelectionPage;
}

struct WebSession {
    int32_t sessionNumber = 0;
    int32_t sequenceNumber = 0;
    int32_t webNextSequence = -1;
    uint32_t webRemoteAddress = 0;
    int32_t sessionTimeout = 18000;
    int16_t contextProcess = 0;
    // The command slot.
    int16_t webOwner = 0;
    int16_t webWaiting = 0;
    int16_t webBusy = 0;
    int16_t webCommand = 0;
    int32_t webCommandNumber = 0;
    int16_t webCurrentMenuBar = 0;   // the bar the session shows; 0: bar 1
    // The page of the web folder the session's home shows ("Set web home
    // page" in its process); empty, or a page that is not there: its menu
    // bar.
    std::string homePage;
    // Its root folder below the web folder ("Set web root folder"), its
    // files found from there; empty: the web folder.
    std::string webFolder;
    std::string webCommandText;
    // The click of an image map (from the picture's top left).
    int16_t clickV = 0;
    int16_t clickH = 0;
    std::string webCommandBody;   // a post's body in; a page out
    // The type of a picture body: empty for 'PICT' bytes, else the
    // browser's type of the image file it holds.
    std::string bodyType;
    std::string webRedirectURL;
    // The page or data a method left for the browser.
    bool webPendingBlobFlag = false;
    std::string webPendingBlobType;
    std::string webPendingFile;
    std::string webPendingPage;
    bool pendingNotFound = false;
    // The start gate.
    int16_t startGate = 0;
    bool quit = false;
    bool ended = false;
    // The text of the language error a method of the session stopped on;
    // the session ends with it, and the browser is told.
    std::string errorText;
    WebForm form;
    WebSelectionLimits limits;
    std::string userAgent;   // of the request being served
    // Cookie mode: the session's pages link relative to a BASE made of the
    // Host of the request being served.
    bool webCookies = false;
    bool hasHost = false;
    std::string host;
    std::string url;         // of the request that started the session
    std::string header;      // its header
    uint32_t webLocalAddress = 0;
    // A process the session's process started serves a session of its
    // own: the session's next page opens a browser window on it.
    bool openNewWindow = false;
    int32_t newWindowSession = 0;
    // The session of a process the session's process started, which runs
    // the method it was given (not the context body).
    bool methodProcess = false;
    // Commands that came while a method waited for its page to be
    // delivered and that the wait does not run: kept, in order, for the
    // next wait for a command, which takes them before it waits.
    std::deque<WebCommandSlot> queuedCommands;
};

std::map<int32_t, std::unique_ptr<WebSession>> sSessions;
// The session of the context process that runs, null in other processes.
std::map<int16_t, WebSession*> sByProcess;
WebSession* sStarting = nullptr;

WebSession* RunningSession()
{
    const auto found = sByProcess.find(CurrentProcessNumber());
    return found == sByProcess.end() ? nullptr : found->second;
}

// The program's end, or the running process asked to quit.
bool AskedToQuit()
{
    const taskuser* self = CurrentLanguageContext();
    return QuitRequested || (self != nullptr && self->quitRequested);
}

// Ends the delay of a process that waits for a word it was given.
void Wake(int16_t process)
{
    if (process > 0 && IsProcessInUse(process))
        DelayProcess(process, 0);
}

// Waits until the word reads 0 or the ticks ran out (0: no limit); true
// when it reads 0.
bool WaitForZero(const int16_t* word, uint32_t ticks)
{
    const uint32_t start = SchedulerTicks();
    const int16_t process = CurrentProcessNumber();
    while (*word != 0) {
        const uint32_t spent = SchedulerTicks() - start;
        if ((ticks != 0 && spent >= ticks) || AskedToQuit())
            return false;
        // Whoever clears the word wakes the waiting process (Wake); the
        // program's end wakes it too, and a second's delay bounds the rest.
        DelayProcess(process, ticks != 0 ? int32_t(std::min<uint32_t>(ticks - spent, 60)) : 60);
        YieldNow();
        DelayProcess(process, 0);
    }
    return true;
}

// A positive session number from the system's random source, never -2 nor
// one of a living session.
int32_t DrawSessionNumber()
{
    for (int tries = 0; tries < 64; ++tries) {
        uint32_t random = 0;
        if (!NativeRandomBytes(&random, sizeof random))
            return 0;
        const int32_t number = int32_t(random & 0x7fffffff);
        if (number != 0 && sSessions.find(number) == sSessions.end())
            return number;
    }
    return 0;
}

std::string MakeContextReference(const WebSession& session)
{
    return std::to_string(session.sessionNumber) + "." + std::to_string(session.sequenceNumber);
}

// A Host header a BASE address may be made of: a host name or address and
// a port, nothing that could end the attribute or the address's host part.
bool IsHostName(const std::string& host)
{
    if (host.empty() || host.size() > 255)
        return false;
    for (const char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
                || c == ':' || c == '[' || c == ']'))
            return false;
    return true;
}

// How the page built now names the session: in cookie mode relative links
// below a BASE of the request's host and the session's reference; a
// request without a host it can name turns the session's cookie mode off
// for good, and its pages carry the reference in every link.
WebLinkMode LinkModeOf(WebSession& session)
{
    WebLinkMode mode;
    if (!session.webCookies)
        return mode;
    if (!session.hasHost || !IsHostName(session.host)) {
        session.webCookies = false;
        return mode;
    }
    mode.relative = true;
    // The scheme of the connection the page goes out on.
    mode.base = std::string(IsSecureWebConnection() ? "https://" : "http://") + session.host + "/%23%23"
        + MakeContextReference(session) + "/";
    return mode;
}

// The links of a page the session is sent: once a process of the
// session started one of its own, the first such page opens a window on
// that session.
WebLinkMode PageLinkModeOf(WebSession& session)
{
    WebLinkMode mode = LinkModeOf(session);
    if (session.openNewWindow) {
        session.openNewWindow = false;
        mode.newWindowSession = session.newWindowSession;
    }
    return mode;
}

// The context process: waits for commands with the session time-out and
// handles those its idle loop handles, until the time-out, its quit flag
// or the program's end.
int16_t WaitForWebCommand(WebSession& session, bool takeQueued = true)
{
    // A command kept while a method waited for its page: its poster still
    // waits (webBusy stays 1) and is answered after it, at the next real
    // wait.
    while (takeQueued && !session.queuedCommands.empty() && session.queuedCommands.front().answered
        && OnlyShows(session.queuedCommands.front().command))
        session.queuedCommands.pop_front();
    if (takeQueued && !session.queuedCommands.empty() && !session.quit && !AskedToQuit()) {
        const WebCommandSlot slot = std::move(session.queuedCommands.front());
        session.queuedCommands.pop_front();
        session.webCommand = slot.command;
        session.webCommandNumber = slot.number;
        session.webCommandText = slot.text;
        session.webCommandBody = slot.body;
        session.clickV = slot.clickV;
        session.clickH = slot.clickH;
        return session.webCommand;
    }
    // The wait answers whoever waits for the session.
    for (WebCommandSlot& slot : session.queuedCommands)
        slot.answered = true;
    session.webBusy = 0;
    // A session told to end waits for nothing more.
    if (session.quit) {
        session.webWaiting = 0;
        Wake(session.webOwner);
        return 0;
    }
    session.webWaiting = 1;
    Wake(session.webOwner);
    const bool answered = WaitForZero(&session.webWaiting, uint32_t(session.sessionTimeout));
    if (!answered || session.quit || AskedToQuit()) {
        if (!answered)
            ReportLine("web session ended: its time-out passed");
        session.webWaiting = 0;
        session.quit = true;
        return 0;
    }
    return session.webCommand;
}

// A language error a method of the session stopped on ends the session
// (all but the one that keeps it); its text is kept for the browser.
void EndSessionOnError(WebSession& session, int16_t languageError)
{
    constexpr int16_t kErrorKeepingTheSession = 2000;
    if (languageError == 0 || languageError == kErrorKeepingTheSession || session.quit)
        return;
    session.errorText = WebMethodErrorText(languageError);
    session.quit = true;
    session.webWaiting = 0;
    ReportLine("web session ended: its method stopped on error " + std::to_string(languageError));
}

void RunWebCommandMethod(WebSession& session)
{
    const std::string text = session.webCommandText;
    session.webCommandText.clear();
    // The method's web flag, its group and the authentication are checked
    // by the call as for "/KQACTION/".
    WebCaller caller;
    int16_t languageError = 0;
    (void)WebCallMethod(text, caller, /*fromUrl=*/true, nullptr, true, &languageError);   // refused: nothing ran
    EndSessionOnError(session, languageError);
}

// A method post (code 10): the posted variables go to the session's
// process variables, no form taking any, and the method runs without
// arguments.
void RunWebPostedMethod(WebSession& session)
{
    const std::string text = session.webCommandText;
    const std::string body = session.webCommandBody;
    session.webCommandText.clear();
    session.webCommandBody.clear();
    for (const WebPostedPair& pair : WebDecodeFormPost(body).pairs)
        if (pair.kind == WebPostedKind::kProcessVariable || pair.kind == WebPostedKind::kOther)
            WebBindPostedVariable(pair.name, pair.value);
    WebCaller caller;
    int16_t languageError = 0;
    (void)WebCallMethod(text, caller, /*fromUrl=*/true, nullptr, /*withArguments=*/false, &languageError);   // refused: nothing ran
    EndSessionOnError(session, languageError);
}

bool IsMethodCommand(int16_t command)
{
    return command == kWebCommandMethod || command == kWebCommandMethodPost;
}

void RunMethodCommand(WebSession& session)
{
    if (session.webCommand == kWebCommandMethodPost)
        RunWebPostedMethod(session);
    else
        RunWebCommandMethod(session);
}

bool HasPendingPage(const WebSession& session)
{
    return session.webPendingBlobFlag || !session.webPendingPage.empty();
}

// Keeps the command in the slot for the next wait for a command.
void QueueCommand(WebSession& session)
{
    WebCommandSlot slot;
    slot.command = session.webCommand;
    slot.number = session.webCommandNumber;
    slot.text = std::move(session.webCommandText);
    slot.body = std::move(session.webCommandBody);
    slot.clickV = session.clickV;
    slot.clickH = session.clickH;
    session.webCommandText.clear();
    session.webCommandBody.clear();
    session.webCommand = 0;
    session.queuedCommands.push_back(std::move(slot));
}

// The method that left a page waits here until the page was delivered:
// the wait hands the page to the request that waits for the session, and
// the methods the browser calls meanwhile run inside it; the first
// command after the delivery ends it. A command the wait does not run is
// kept for the next wait for a command (nothing the browser asked for is
// dropped). False when the session's time-out or its end ended the wait
// (the page is then dropped).
void VariablePictureCommand(WebSession& session);
void FieldPictureCommand(WebSession& session);

bool SendPageAndWait(WebSession& session)
{
    if (!HasPendingPage(session))
        return true;
    for (;;) {
        const int16_t command = WaitForWebCommand(session, /*takeQueued=*/false);
        if (command == 0) {
            session.webPendingBlobFlag = false;
            session.webPendingBlobType.clear();
            session.webPendingFile.clear();
            session.webPendingPage.clear();
            return false;
        }
        // The pictures of the page are read from the session's process
        // as the browser loads them: they move the method on no more than
        // the page's own loading does.
        if (command == kWebCommandVariablePicture) {
            VariablePictureCommand(session);
        } else if (command == kWebCommandFieldPicture) {
            FieldPictureCommand(session);
        } else if (command == kWebCommandLayoutPicture) {
            session.webCommandBody.clear();   // no form of the method's page
        } else {
            if (IsMethodCommand(command))
                RunMethodCommand(session);
            else
                QueueCommand(session);
            session.webCommand = 0;
            if (!HasPendingPage(session))
                return true;
            continue;
        }
        session.webCommand = 0;
    }
}

// A menu item chosen in the session's menu-bar page: its method, run
// without arguments.
void RunMenuItemCommand(WebSession& session)
{
    const std::string name = session.webCommandText;
    session.webCommandText.clear();
    EndSessionOnError(session, WebRunPlainMethod(name));
}

// A page of the web folder with its tags done in the session's process
// and, unless it goes without context, its links rewritten for the
// session; left as the reply. False when it does not read.
bool LeavePage(WebSession& session, const std::string& path, bool withoutContext)
{
    std::string page;
    if (!WebReadFolderFile(path, &page))
        return false;
    page = WebProcessTagsOfText(page);
    const size_t slash = path.rfind('/');
    session.webPendingBlobFlag = true;
    session.webPendingBlobType = "text/html";
    session.webPendingFile = withoutContext ? std::move(page)
                                         : WebRewriteLinks(page, MakeContextReference(session),
                                               slash == std::string::npos ? path : path.substr(slash + 1));
    session.webPendingPage.clear();
    return true;
}

void SendPageCommand(WebSession& session)
{
    const std::string path = session.webCommandText;
    session.webCommandText.clear();
    if (!LeavePage(session, path, /*withoutContext=*/false))
        session.pendingNotFound = true;
}

// The picture a variable of the running session's process holds.
void VariablePictureCommand(WebSession& session)
{
    const std::string name = session.webCommandText;
    session.webCommandText.clear();
    if (!WebVariablePicture(name, &session.webCommandBody))
        session.webCommandBody.clear();
}

int16_t InputFormNumber(int16_t table);

// The picture a field of the running session's process holds, of its
// table's current record, or of the record of that number, read for the
// time of the read: the current record is made current again after it.
void FieldPictureCommand(WebSession& session)
{
    const std::string text = session.webCommandText;
    session.webCommandText.clear();
    session.webCommandBody.clear();
    WebFieldPictureRequest request;
    if (!WebFieldPictureRequestOf(text, &request))
        return;
    const int16_t table = request.table == 0 ? session.form.table : request.table;
    (void)WebFieldPicture(table, request.field, request.record, &session.webCommandBody);   // none: an empty reply
}

// The database's web connection method opens the session: the URL and
// the browser's address ($1, $3); its $0 means nothing. (In a function of
// its own: the process ends without unwinding its entry's locals.)
// The arguments of the web database methods for the session: the URL,
// the request's header, the browser's and the server's addresses.
WebDatabaseMethodArgs BuildWebMethodArgs(const WebSession& session)
{
    WebDatabaseMethodArgs args;
    args.url = session.url;
    const auto dotted = [](uint32_t a) {
        return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255)
            + "." + std::to_string(a & 255);
    };
    args.browserAddress = dotted(session.webRemoteAddress);
    args.serverAddress = dotted(session.webLocalAddress);
    args.header = session.header;
    return args;
}

void RunConnectionMethod(WebSession& session)
{
    const WebDatabaseMethodArgs args = BuildWebMethodArgs(session);
    session.webBusy = 1;
    (void)WebRunDatabaseMethod(kWebConnectionMethodKind, args, false, nullptr);   // none: nothing to run
    // A command kept while the method waited for its page is still to be
    // answered: its poster waits on.
    if (session.queuedCommands.empty())
        session.webBusy = 0;
}

// The body of a session's process: it opens at its gate, runs the web
// connection method, then serves the commands of its idle loop until the
// time-out, its quit flag or the program's end.
void RunContextProcessBody(WebSession& session)
{
    session.contextProcess = CurrentProcessNumber();
    sByProcess[session.contextProcess] = &session;
    session.startGate = 1;
    (void)WaitForZero(&session.startGate, uint32_t(session.sessionTimeout));   // a gate never opened: the first wait ends it
    RunConnectionMethod(session);
    while (!session.quit && !AskedToQuit()) {
        const int16_t command = WaitForWebCommand(session);
        if (IsMethodCommand(command))
            RunMethodCommand(session);
        else if (command == kWebCommandMenuItem)
            RunMenuItemCommand(session);
        else if (command == kWebCommandSendPage)
            SendPageCommand(session);
        else if (command == kWebCommandVariablePicture)
            VariablePictureCommand(session);
        else if (command == kWebCommandFieldPicture)
            FieldPictureCommand(session);
        else if (command == kWebCommandLayoutPicture)
            session.webCommandBody.clear();   // no form shown: no picture of one
        session.webCommand = 0;
    }
}

void ContextProcessEntry(void*)
{
    WebSession* session = sStarting;
    sStarting = nullptr;
    if (session == nullptr) {
        EndCurrentProcess();
        return;
    }
    RunContextProcessBody(*session);
    session->webBusy = 0;
    session->webWaiting = 0;
    session->ended = true;
    Wake(session->webOwner);
    sByProcess.erase(session->contextProcess);
    WebForgetMessage(session->contextProcess);
    EndCurrentProcess();
}


void DropEndedSessions()
{
    std::erase_if(sSessions, [](const auto& entry) {
        const WebSession& session = *entry.second;
        return session.ended && session.webOwner == 0 && !IsProcessInUse(session.contextProcess);
    });
}

WebSession* StartContextProcess(const WebContextRequest& request)
{
    DropEndedSessions();
    const int32_t number = DrawSessionNumber();
    if (number == 0)
        return nullptr;
    auto session = std::make_unique<WebSession>();
    session->sessionNumber = number;
    session->webRemoteAddress = request.peerAddress;
    session->url = request.path;
    session->header = request.header.substr(0, kMaxFieldValue);
    session->webLocalAddress = request.localAddress;
    session->webCookies = request.cookies;
    session->sessionTimeout = request.timeoutTicks > 0 ? request.timeoutTicks : 18000;
    WebSession* raw = session.get();
    sSessions[number] = std::move(session);
    sStarting = raw;
    std::string name = "Web session " + std::to_string(number);
    unsigned char pascal[32];
    pascal[0] = uint8_t(std::min<size_t>(name.size(), 31));
    std::copy_n(name.data(), pascal[0], pascal + 1);
    if (NewLanguageProcess(&ContextProcessEntry, -1, GetDefaultStackSize(kContextStackClass), pascal, false,
            kInternalProcessKind, raw) == 0) {
        sStarting = nullptr;
        sSessions.erase(number);
        return nullptr;
    }
    // Lets the session start once it stands at its gate.
    while (raw->startGate == 0 && !raw->ended)
        YieldNow();
    raw->startGate = 0;
    Wake(raw->contextProcess);
    while (raw->webWaiting == 0 && !raw->ended)
        YieldNow();
    return raw->ended ? nullptr : raw;
}

bool AttachContextProcess(WebSession& session)
{
    const int16_t self = CurrentProcessNumber();
    if (session.webOwner != 0 && session.webOwner != self && !WaitForZero(&session.webOwner, kAttachWaitTicks))
        return false;
    if (session.ended || session.quit)
        return false;
    session.webOwner = self;
    return true;
}

void DetachContextProcess(WebSession& session)
{
    if (session.webOwner == CurrentProcessNumber())
        session.webOwner = 0;   // a web process waiting to attach looks again within a second
    CheckTimeSlice();
}

// Posts a command and waits until the context process handled it.
bool Post(WebSession& session, int16_t command)
{
    if (!WaitForZero(&session.webBusy, 0) || session.ended)
        return false;
    session.webCommand = command;
    session.webBusy = 1;
    session.webWaiting = 0;
    Wake(session.contextProcess);
    (void)WaitForZero(&session.webBusy, 0);   // only the program's end cuts it short: seen by the caller
    return !session.ended;
}

// The sequence check: the request's number must be the session's; with
// allowLater any number not below the highest still accepted passes.
bool WebCheckSequence(WebSession& session, int32_t sequence, bool allowLater)
{
    if (sequence == session.sequenceNumber) {
        ++session.sequenceNumber;
        return true;
    }
    if (allowLater && session.webNextSequence != -1 && sequence >= session.webNextSequence) {
        ++session.sequenceNumber;
        return true;
    }
    return false;
}

// The first segment of the path and what follows it.
std::string Segment(const std::string& path, size_t index)
{
    size_t at = 0;
    for (size_t i = 0; i <= index; ++i) {
        while (at < path.size() && path[at] == '/')
            ++at;
        const size_t end = path.find('/', at);
        if (i == index)
            return path.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos)
            return std::string();
        at = end;
    }
    return std::string();
}

// A path %-encoded for a URL, its slashes kept.
std::string EncodedPath(const std::string& path, bool escapeColon)
{
    const std::string encoded = WebEncodeText(path, kEncodeUrl, escapeColon, true);
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded.compare(i, 3, "%2F") == 0) {
            out += '/';
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

bool IsMethodKeyword(const std::string& keyword)
{
    return EqualsNoCase(keyword, "KQMethod") || EqualsNoCase(keyword, "KQMethnc");
}

// The reply after a command: a redirect, the page of the form the session
// shows, or the session's plain page.
void MenuBarReply(WebSession& session, WebContextReply* reply);
void HomeReply(WebSession& session, WebContextReply* reply);

// The page of the form the session shows, made in its process (commands
// 16 and 17); false when the session ended meanwhile.
bool RequestPageOfForm(WebSession& session, int16_t command, std::string* page)
{
    session.webCommandBody.clear();
    if (!Post(session, command))
        return false;
    *page = std::move(session.webCommandBody);
    session.webCommandBody.clear();
    return true;
}

bool WebRequestFormPage(WebSession& session, std::string* page)
{
    return RequestPageOfForm(session, kWebCommandFormPage, page);
}

bool WebRequestSelectionPage(WebSession& session, std::string* page)
{
    return RequestPageOfForm(session, kWebCommandSelectionPage, page);
}

void ContextReply(WebSession& session, WebContextReply* reply, bool home)
{
    const bool ended = session.ended;
    if (!session.webRedirectURL.empty()) {
        reply->status = 302;
        reply->location = session.webRedirectURL;
        session.webRedirectURL.clear();
        // A session sent elsewhere ends, unless it was its own page.
        if (!ended && !home) {
            session.quit = true;
            session.webWaiting = 0;
            Wake(session.contextProcess);
        }
        return;
    }
    if (session.pendingNotFound) {
        session.pendingNotFound = false;
        reply->errorPage = kWebPageNotFound;
        return;
    }
    if (session.webPendingBlobFlag || !session.webPendingPage.empty()) {
        if (session.webNextSequence == -1)
            session.webNextSequence = session.sequenceNumber;
        if (session.webPendingBlobFlag) {
            reply->type = session.webPendingBlobType.empty() ? "application/octet-stream" : session.webPendingBlobType;
            reply->body = std::move(session.webPendingFile);
        } else {
            reply->file = session.webPendingPage;
        }
        session.webPendingBlobFlag = false;
        session.webPendingBlobType.clear();
        session.webPendingFile.clear();
        session.webPendingPage.clear();
        return;
    }
    if (session.form.kind != 0 && session.form.webWaitingForCommand) {
        session.webNextSequence = -1;
        const bool made = session.form.kind == kWebFormList ? WebRequestSelectionPage(session, &reply->body)
                                                            : WebRequestFormPage(session, &reply->body);
        if (!made)
            reply->errorPage = kWebPageNoContext;
        return;
    }
    if (session.webNextSequence == -1)
        session.webNextSequence = session.sequenceNumber;
    if (session.form.kind != 0) {
        reply->status = 204;
        return;
    }
    // Nothing to show: the session's home, its home page or its menu bar.
    if (!ended) {
        HomeReply(session, reply);
        return;
    }
    // The context process has ended: the session's end page.
    reply->body = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<HTML>\n<HEAD>\n<TITLE>"
        + WebListItem(401, 3, "Session") + "</TITLE>\n</HEAD>\n<BODY BGCOLOR=\"#EEEEEE\">\n<P>"
        + WebListItem(401, 4, "Nothing more to show.") + "</P>\n</BODY>\n</HTML>\n";
    session.quit = true;
    session.webWaiting = 0;
    Wake(session.contextProcess);
}

// The session's home: its home page when it has one that can be sent,
// made in the session's process as a "KQfile" page is (its tags, its links
// led back to the session), else its menu bar's page.
void HomeReply(WebSession& session, WebContextReply* reply)
{
    if (!session.homePage.empty() && WebFileExists(session.homePage)) {
        session.webCommandText = session.homePage;
        if (Post(session, kWebCommandSendPage) && session.webPendingBlobFlag) {
            ContextReply(session, reply, /*home=*/true);
            return;
        }
    }
    MenuBarReply(session, reply);
}

// The method of the menu item a "bar-menu-item" segment names (decimal
// numbers, anything else in them skipped); false when there is none.
bool MenuItemOfSegment(const std::string& segment, std::string* method)
{
    int32_t numbers[3] = {0, 0, 0};
    size_t part = 0;
    for (const char c : segment) {
        if (c == '-') {
            if (++part == 3)
                return false;
        } else if (c >= '0' && c <= '9' && numbers[part] < 100000) {
            numbers[part] = numbers[part] * 10 + (c - '0');
        }
    }
    if (part != 2)
        return false;
    for (const int32_t number : numbers)
        if (number < 1 || number > INT16_MAX)
            return false;
    MenuBarListing listing;
    if (!ReadMenuBarListing(int16_t(numbers[0]), &SecurityStructureResource, &listing)
        || size_t(numbers[1]) > listing.menus.size() || size_t(numbers[2]) > listing.menus[size_t(numbers[1] - 1)].items.size())
        return false;
    *method = listing.menus[size_t(numbers[1] - 1)].items[size_t(numbers[2] - 1)].method;
    return !method->empty();
}

std::string Escaped(const std::string& text)
{
    return WebEncodeText(text, kEncodeHtml, false, true);
}

// The page of the session's menu bar: its menus in rows of at most five,
// a title cell over a cell of items each; an item the user may choose is
// a link that runs it in the session, the others are grey.
std::string WebMenuBarPage(int16_t bar, const MenuBarListing& listing, WebSession& session)
{
    const WebLinkMode links = PageLinkModeOf(session);
    std::string b;
    const auto line = [&b](const std::string& text) { b += text + "\r\n"; };
    line(std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML ") + (IsMozillaBrowser(session.userAgent) ? "4.0" : "3.2")
        + " Final//EN\">");
    line("<HTML>");
    line("<HEAD>");
    b += WebBaseElement(links);
    line("<META NAME=\"GENERATOR\" CONTENT=\"Korvana - KQ\">");
    line("<TITLE>Menu Bar " + std::to_string(bar) + "</TITLE>");
    line("</HEAD>");
    line("<BODY" + WebBodyOnload(links, "") + " BGCOLOR=\"#EEEEEE\">");
    constexpr size_t kMenusInRow = 5;
    for (size_t first = 0; first < listing.menus.size(); first += kMenusInRow) {
        const size_t count = std::min(kMenusInRow, listing.menus.size() - first);
        line("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"1\" BGCOLOR=\"#CCCCCC\">");
        line("<TR><TD VALIGN=\"TOP\">");
        line("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"1\">");
        line("<TR>");
        const int width = int(100 / count);
        for (size_t i = 0; i < count; ++i) {
            const int own = i + 1 == count ? 100 - width * int(count - 1) : width;
            line("<TD NOWRAP WIDTH=\"" + std::to_string(own) + "%\" HEIGHT=\"20\" VALIGN=\"MIDDLE\" BGCOLOR=\"#000000\">"
                + "&nbsp;<FONT COLOR=\"#FFFFFF\"><B>" + Escaped(listing.menus[first + i].title)
                + "</B></FONT>&nbsp;&nbsp;&nbsp;</TD>");
        }
        line("</TR>");
        line("<TR>");
        for (size_t i = 0; i < count; ++i) {
            line("<TD VALIGN=\"TOP\" BGCOLOR=\"#FFFFFF\">");
            const MenuBarListing::Menu& menu = listing.menus[first + i];
            for (size_t j = 0; j < menu.items.size(); ++j) {
                const MenuBarListing::Item& item = menu.items[j];
                const std::string text = Escaped(item.separator ? std::string("-") : item.text);
                if (item.enabled && !item.separator && WebPlainMethodAllowed(item.method))
                    line("<BR><A Href=\""
                        + WebSessionLink(links,
                            "KQmenu/" + std::to_string(bar) + "-" + std::to_string(first + i + 1) + "-"
                                + std::to_string(j + 1),
                            MakeContextReference(session))
                        + "\">" + text + "</A>");
                else
                    line("<BR><FONT COLOR=\"#777777\">" + text + "</FONT>");
            }
            line("</TD>");
        }
        line("</TR>");
        line("</TABLE>");
        line("</TD></TR>");
        line("</TABLE>");
    }
    // The bar's own picture, when the structure has one, below its menus.
    constexpr uint32_t kMenuBarPictType = 0x4D455049;   // 'MEPI'
    std::string picture;
    if (bar <= INT16_MAX - 500 && WebStructurePicture(kMenuBarPictType, int16_t(bar + 500), &picture))
        line("<CENTER><IMG SRC=\"/KQimg/KQmbarpict/" + std::to_string(bar + 500) + "\" ALT=\"Image\"></CENTER>");
    line("</BODY>");
    line("</HTML>");
    return b;
}

// The session ends after this reply.
void EndSession(WebSession& session)
{
    session.quit = true;
    session.webWaiting = 0;
    Wake(session.contextProcess);
}

// The menu-bar page of the session, or, without the bar, page 49 and the
// session's end.
void MenuBarReply(WebSession& session, WebContextReply* reply)
{
    const int16_t bar = session.webCurrentMenuBar == 0 ? int16_t(1) : session.webCurrentMenuBar;
    MenuBarListing listing;
    if (!ReadMenuBarListing(bar, &SecurityStructureResource, &listing)) {
        reply->errorPage = kWebPageNoMenuBar;
        EndSession(session);
        return;
    }
    if (session.webNextSequence == -1)
        session.webNextSequence = session.sequenceNumber;
    reply->body = WebMenuBarPage(bar, listing, session);
}

// The variable of a picture link's "KQVar.NAME" or "KQVar-NAME" segment
// (an interprocess variable keeps its "<>"); empty for any other segment.
std::string PictureVariableOfSegment(const std::string& segment)
{
    if (segment.size() <= 6 || !StartsWithNoCase(segment, "KQVar") || (segment[5] != '.' && segment[5] != '-'))
        return std::string();
    return segment.substr(6, 31);
}

// The variable a "KQvar-NAME" (a process or interprocess variable) or
// "KQvar.NAME" segment names: at most 31 characters; empty when the
// segment names none.
std::string AreaVariableOfSegment(const std::string& segment)
{
    const int64_t at = FindText("KQvar", segment);
    if (at < 0)
        return std::string();
    const size_t separator = segment.find_first_of("-.", size_t(at) + 5);
    if (separator == std::string::npos)
        return std::string();
    return segment.substr(separator + 1, 31);
}

// What a keyword's handler answers when the session's reply follows it;
// otherwise its answer is the request's result (0, or -1 when the session
// could not be reached).
constexpr int16_t kContextReplyFollows = 1;

// The URL of a method keyword as its method takes it: the path without
// the "/" the session's reference stood behind, then "?" and the query.
std::string MethodURLText(const WebContextRequest& request)
{
    std::string text = request.path;
    if (request.contextSession != 0 && !text.empty() && text.back() == '/')
        text.pop_back();
    if (request.hasQuery)
        text += "?" + PercentDecode(request.query);
    return text.substr(0, kMaxMethodText);
}

// A method the URL names, run in the session's process; a refused method
// changes nothing, not even the sequence.
int16_t WebRunMethod(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (!WebMethodCallable(request.path, request.caller)) {
        reply->errorPage = kWebPageNotFound;
        return 0;
    }
    if (!WebCheckSequence(session, request.sequence, true)) {
        reply->errorPage = kWebPageSequence;
        return 0;
    }
    session.webCommandText = MethodURLText(request);
    if (!Post(session, kWebCommandMethod))
        return -1;
    return kContextReplyFollows;
}

// A data-entry page posted: its values go to the form the session shows.
int16_t WebDataEntryPost(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (!WebCheckSequence(session, request.sequence, false)) {
        reply->errorPage = kWebPageSequence;
        return 0;
    }
    session.webCommandBody = request.body;
    if (session.form.kind == 0 || !Post(session, kWebCommandDataEntry))
        return session.ended ? int16_t(-1) : int16_t(0);
    return kContextReplyFollows;
}

// "KQfile", "KQframe" and "KQBin": a file of the web folder, the first two
// with the session's tags and links, "KQBin" as it is.
int16_t WebSendFileInContext(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (!EqualsNoCase(keyword, "KQframe") && !WebCheckSequence(session, request.sequence, true)) {
        reply->errorPage = kWebPageSequence;
        return 0;
    }
    // The path after the keyword; "_" first marks one from the web
    // folder's top.
    std::string path = request.path.substr(std::min(request.path.size(), keyword.size() + 2));
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    if (!path.empty() && path[0] == '_')
        path.erase(0, 1);
    if (EqualsNoCase(keyword, "KQBin")) {
        reply->file = path;
        return 0;
    }
    session.webCommandText = path;
    if (!Post(session, kWebCommandSendPage))
        return -1;
    return kContextReplyFollows;
}

// A record of the list the session shows, by its number.
int16_t WebShowRecord(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (!WebCheckSequence(session, request.sequence, false)) {
        reply->errorPage = kWebPageSequence;
        return 0;
    }
    session.webCommandNumber = std::atoi(Segment(request.path, 1).c_str());
    if (session.form.kind != 0 && !Post(session, kWebCommandShowRecord))
        return -1;
    return kContextReplyFollows;
}

// A page of the selection the session shows.
int16_t WebSelectionPage(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (!WebCheckSequence(session, request.sequence, false)) {
        reply->errorPage = kWebPageSequence;
        return 0;
    }
    // Page n of the selection.
    const int32_t n = std::atoi(Segment(request.path, 1).c_str());
    const int32_t perPage = session.limits.selectionRowsPerPage;
    if (n - 1 >= 0 && perPage > 0 && n - 1 <= INT32_MAX / perPage)
        session.limits.selectionFirstRow = (n - 1) * perPage;
    return kContextReplyFollows;
}

// An item of the session's menu bar.
int16_t WebRunMenuItem(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (!WebCheckSequence(session, request.sequence, false)) {
        reply->errorPage = kWebPageSequence;
        return 0;
    }
    // "bar-menu-item"; an item that does not exist, has no method or
    // whose method the user may not run posts nothing.
    std::string method;
    if (MenuItemOfSegment(Segment(request.path, 1), &method) && WebPlainMethodAllowed(method)) {
        session.webCommandText = method;
        if (!Post(session, kWebCommandMenuItem))
            return -1;
    }
    return kContextReplyFollows;
}

// A picture of a page of the session.
int16_t WebPictureReply(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    // A picture of the structure, the program or a menu bar; those of
    // the session's form, records and variables are not kept for a
    // browser here and come back empty.
    WebPicture picture = WebPictureOfPath(request.path);
    // "KQVar.NAME" or "KQVar-NAME": the picture a variable of the
    // session holds, read in its process; "KQlayout/N" the picture
    // object N of the form it shows; "KQfield" and "T-F" (or "/T-F"),
    // "*R" after it for record R, the picture of a field.
    const std::string segment = Segment(request.path, 1);
    const std::string variable = PictureVariableOfSegment(segment);
    int16_t command = 0;
    if (!picture.found && !variable.empty()) {
        command = kWebCommandVariablePicture;
        session.webCommandText = variable;
    } else if (EqualsNoCase(segment, "KQlayout")) {
        command = kWebCommandLayoutPicture;
        session.webCommandNumber = WebSegmentNumber(Segment(request.path, 2));
    } else if (StartsWithNoCase(segment, "KQfield")) {
        command = kWebCommandFieldPicture;
        session.webCommandText = segment.size() > 8 ? segment.substr(8) : Segment(request.path, 2);
    }
    if (command != 0) {
        session.webCommandBody.clear();
        session.bodyType.clear();
        if (!Post(session, command))
            return -1;
        if (!session.bodyType.empty() && !session.webCommandBody.empty()) {
            // An image file as the plug-in of an area made it.
            picture.found = true;
            picture.expires = true;
            picture.type = session.bodyType;
            picture.data = session.webCommandBody;
        } else if (WebPictureAsImage(session.webCommandBody, &picture)) {
            picture.expires = true;
        }
        session.webCommandBody.clear();
        session.bodyType.clear();
    }
    reply->picture = true;
    reply->pictureExpires = picture.expires;
    reply->type = picture.type;
    reply->body = picture.data;
    return 0;
}

// A page of a tab control of the form the session shows.
int16_t WebSwitchTab(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (!WebCheckSequence(session, request.sequence, false)) {
        reply->errorPage = kWebPageSequence;
        return 0;
    }
    // "KQTab/NAME=PAGE": the tab control's page to show.
    session.webCommandNumber = 0;
    session.webCommandText = request.path.substr(std::min(request.path.size(), keyword.size() + 2));
    if (session.form.kind != 0 && !session.webCommandText.empty() && !Post(session, kWebCommandTab))
        return -1;
    return kContextReplyFollows;
}

// A click on the image map of a plug-in area of the form's page: "?x,y"
// after the link is the point, which the area gets; then the page again.
int16_t WebAreaClick(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    const std::string variable = AreaVariableOfSegment(Segment(request.path, 1));
    if (session.form.kind != 0 && !variable.empty()) {
        session.webCommandText = variable;
        session.clickH = int16_t(std::clamp<int32_t>(request.firstQueryNumber, 0, INT16_MAX));
        session.clickV = int16_t(std::clamp<int32_t>(request.secondQueryNumber, 0, INT16_MAX));
        if (!Post(session, kWebCommandAreaClick))
            return -1;
    }
    return kContextReplyFollows;
}

// "KQlayout/a-b": its segment is read and nothing more is done with it;
// what the session shows follows.
int16_t WebLayoutSegment(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    return kContextReplyFollows;
}

// A page's timer asks for the form again, its values as they stand now;
// the timer's link carries no sequence number to check.
int16_t WebRefresh(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    if (session.form.kind != 0 && !Post(session, kWebCommandRefresh))
        return -1;
    return kContextReplyFollows;
}

// The browser takes the session's number again from the page that follows.
int16_t WebResync(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    return kContextReplyFollows;
}

// The browser's window closes; a session that still shows a form or has a
// page or a redirect waiting lives on.
int16_t WebClosePage(WebSession& session, const WebContextRequest& request, const std::string& keyword,
    WebContextReply* reply)
{
    // A window's process that has not come to its first page yet (it
    // opens its own link to the server first) is given the time to.
    const uint32_t start = SchedulerTicks();
    while (session.contextProcess > 0 && session.form.kind == 0 && session.webWaiting == 0 && !session.ended
        && session.webRedirectURL.empty() && !session.webPendingBlobFlag && session.webPendingPage.empty()
        && SchedulerTicks() - start < kFirstPageWaitTicks && !AskedToQuit()) {
        DelayProcess(CurrentProcessNumber(), 1);
        YieldNow();
        DelayProcess(CurrentProcessNumber(), 0);
    }
    // What it shows or has waiting follows: a session a process of another
    // started opens its window so.
    if (session.form.kind != 0 || !session.webRedirectURL.empty() || session.webPendingBlobFlag
        || !session.webPendingPage.empty())
        return kContextReplyFollows;
    session.quit = true;
    session.webWaiting = 0;
    Wake(session.contextProcess);
    reply->body = "<HTML>\r\n<BODY onload=\"window.close();\">\r\n</BODY>\r\n</HTML>\r\n";
    return 0;
}

int16_t WebMatchContextKeyword(WebSession& session, const WebContextRequest& request, WebContextReply* reply)
{
    const std::string keyword = Segment(request.path, 0);
    int16_t result = kContextReplyFollows;
    if (request.post) {
        if (EqualsNoCase(keyword, "KQdataentry")) {
            result = WebDataEntryPost(session, request, keyword, reply);
        } else if (IsMethodKeyword(keyword) && !WebMethodCallable(request.path, request.caller)) {
            reply->errorPage = kWebPageNotFound;
            return 0;
        } else if (IsMethodKeyword(keyword) && WebCheckSequence(session, request.sequence, true)) {
            // The posted variables are the session's: they are taken in
            // its process, and the method runs without arguments.
            session.webCommandText = MethodURLText(request);
            session.webCommandBody = request.body;
            if (!Post(session, kWebCommandMethodPost))
                return -1;
        }
    } else if (request.path == "/" || request.path.empty()) {
        // The session's page as it stands; with nothing waiting, its menu
        // bar, through the home keyword.
        const bool waiting = !session.webRedirectURL.empty() || session.webPendingBlobFlag || !session.webPendingPage.empty()
            || session.pendingNotFound || (session.form.kind != 0 && session.form.webWaitingForCommand);
        const bool homePage = !session.homePage.empty() && WebFileExists(session.homePage);
        if (!waiting && homePage) {
            reply->status = 302;
            reply->location = "/KQHome/%23%23" + MakeContextReference(session);
            return 0;
        }
        if (!waiting) {
            MenuBarListing listing;
            if (!ReadMenuBarListing(session.webCurrentMenuBar == 0 ? int16_t(1) : session.webCurrentMenuBar, &SecurityStructureResource,
                    &listing)) {
                reply->errorPage = kWebPageNoMenuBar;
                EndSession(session);
                return 0;
            }
            reply->status = 302;
            reply->location = "/KQHome/%23%23" + MakeContextReference(session);
            return 0;
        }
    } else if (EqualsNoCase(keyword, "KQHome")) {
        HomeReply(session, reply);
        return 0;
    } else if (IsMethodKeyword(keyword)) {
        result = WebRunMethod(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQfile") || EqualsNoCase(keyword, "KQframe") || EqualsNoCase(keyword, "KQBin")) {
        result = WebSendFileInContext(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQdisprec")) {
        result = WebShowRecord(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQDisplaySel")) {
        result = WebSelectionPage(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQmenu")) {
        result = WebRunMenuItem(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQimg")) {
        result = WebPictureReply(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQTab")) {
        result = WebSwitchTab(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQmap")) {
        result = WebAreaClick(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQlayout")) {
        result = WebLayoutSegment(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQRefresh")) {
        result = WebRefresh(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQresync")) {
        result = WebResync(session, request, keyword, reply);
    } else if (EqualsNoCase(keyword, "KQProcess")) {
        result = WebClosePage(session, request, keyword, reply);
    } else {
        reply->errorPage = kWebPageNotFound;
        return 0;
    }
    if (result != kContextReplyFollows)
        return result;
    ContextReply(session, reply, request.path == "/" || request.path.empty());
    return 0;
}

// A request of a session, a GET or a POST as the request says.
int16_t ServeContextRequest(const WebContextRequest& request, WebContextReply* reply)
{
    *reply = WebContextReply();
    if (request.contextSession == 0) {
        // A method that may not be called from the web opens no session.
        if (!WebMethodCallable(request.path, request.caller)) {
            reply->errorPage = kWebPageNotFound;
            return 0;
        }
        // A new session: the browser is sent to the same URL with the
        // session's reference.
        WebSession* session = StartContextProcess(request);
        if (session == nullptr) {
            reply->errorPage = kWebPageNoContext;
            return -1;
        }
        reply->status = 302;
        reply->location = EncodedPath(request.path, false) + "/%23%23" + MakeContextReference(*session)
            + (request.hasQuery ? "?" + request.query : "");   // the header drops what could end its line
        return 0;
    }
    const auto found = sSessions.find(request.contextSession);
    if (found == sSessions.end() || found->second->ended || found->second->webRemoteAddress != request.peerAddress) {
        reply->errorPage = kWebPageNoContext;
        return -1;
    }
    WebSession& session = *found->second;
    session.userAgent = request.userAgent;
    session.hasHost = request.hasHost;
    session.host = request.host;
    if (!AttachContextProcess(session)) {
        reply->errorPage = kWebPageNoContext;
        return -1;
    }
    int16_t result = WebMatchContextKeyword(session, request, reply);
    // A method's language error ended the session: whatever the command
    // left, the browser gets the server's error page with the error's text.
    if (!session.errorText.empty()) {
        *reply = WebContextReply();
        reply->errorPage = kWebPageServerError;
        reply->errorText = std::move(session.errorText);
        session.errorText.clear();
        result = 0;
    }
    reply->folder = session.webFolder;
    DetachContextProcess(session);
    return result;
}

} // namespace

bool IsContextualRequest(const std::string& path, int32_t context)
{
    return context != 0 || IsMethodKeyword(Segment(path, 0));
}

int16_t WebContextGet(const WebContextRequest& request, WebContextReply* reply)
{
    WebContextRequest get = request;
    get.post = false;
    return ServeContextRequest(get, reply);
}

int16_t WebContextPost(const WebContextRequest& request, WebContextReply* reply)
{
    WebContextRequest post = request;
    post.post = true;
    return ServeContextRequest(post, reply);
}

int16_t WebStartSessionForURL(const WebContextRequest& request, WebContextReply* reply)
{
    *reply = WebContextReply();
    if (!WebAuthenticateCall(request.caller, request.path)) {
        reply->errorPage = kWebPageNotFound;
        return 0;
    }
    WebSession* session = StartContextProcess(request);
    if (session == nullptr) {
        reply->errorPage = kWebPageNoContext;
        return -1;
    }
    reply->status = 302;
    reply->location = "/%23%23" + MakeContextReference(*session) + "/";
    return 0;
}

void EndWebSessions()
{
    for (auto& [number, session] : sSessions) {
        session->quit = true;
        session->webWaiting = 0;
        Wake(session->contextProcess);
    }
}

int32_t CountWebSessions()
{
    int32_t count = 0;
    for (const auto& [number, session] : sSessions)
        count += session->ended ? 0 : 1;
    return count;
}

bool WebSessionSetReplyData(const std::string& type, const std::string& data, bool withoutContext)
{
    WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    // An empty HTML text takes the page back.
    if (data.empty() && EqualsNoCase(type, "text/html")) {
        session->webPendingBlobFlag = false;
        session->webPendingBlobType.clear();
        session->webPendingFile.clear();
        session->webPendingPage.clear();
        return true;
    }
    session->webPendingBlobFlag = true;
    session->webPendingBlobType = type;
    // An HTML text leads back to the session.
    session->webPendingFile = EqualsNoCase(type, "text/html") && !withoutContext
        ? WebRewriteLinks(data, MakeContextReference(*session), "")
        : data;
    session->webPendingPage.clear();
    return true;
}

bool SendPageAndWait()
{
    WebSession* session = RunningSession();
    return session == nullptr || SendPageAndWait(*session);
}

bool WebSessionSetReplyFile(const std::string& path, bool withoutContext)
{
    WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    if (!path.empty() && (MimeTypeForPath(path, nullptr) & kMimeTagPage) != 0)
        return LeavePage(*session, path, withoutContext);
    session->webPendingBlobFlag = false;
    session->webPendingFile.clear();
    session->webPendingPage = path;
    return true;
}

bool WebSessionSetRedirect(const std::string& url)
{
    WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    session->webRedirectURL = url;
    return true;
}

bool WebSessionSetListLimits(const WebListLimits& limits)
{
    WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    session->limits.selectionRowsPerPage = limits.rowsPerPage;
    if (limits.pageLinks != -1)
        session->limits.selectionPageLinks = limits.pageLinks;
    if (limits.iconGiven) {
        session->limits.recordIconId = limits.iconId;
        session->limits.recordIconDefault = limits.iconId == 0;
    }
    return true;
}

bool WebSessionSetTimeout(int32_t ticks)
{
    WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    session->sessionTimeout = ticks;
    return true;
}

bool WebSessionSetHomePage(const std::string& page)
{
    WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    session->homePage = page.substr(0, 255);
    return true;
}

bool WebSessionSetRootFolder(const std::string& path, int16_t* error)
{
    *error = 0;
    WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    std::vector<std::string> segments;
    if (!path.empty() && path[0] != '/' && !session->webFolder.empty()) {
        size_t start = 0;
        while (start <= session->webFolder.size()) {
            const size_t slash = session->webFolder.find('/', start);
            segments.push_back(session->webFolder.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    std::string folder = WebFolderPath();
    if (folder.empty()) {
        *error = kTbDirNotFoundErr;
        return true;
    }
    for (const std::string& segment : segments)
        folder += "/" + segment;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == ".." || segment == "__") {
            if (segments.empty()) {
                *error = kTbDirNotFoundErr;   // the web folder is the top
                return true;
            }
            segments.pop_back();
            folder.erase(folder.rfind('/'));
            continue;
        }
        struct stat entry = {};
        if (segment.find('\\') != std::string::npos || lstat((folder + "/" + segment).c_str(), &entry) != 0
            || !S_ISDIR(entry.st_mode)) {
            *error = kTbDirNotFoundErr;
            return true;
        }
        segments.push_back(segment);
        folder += "/" + segment;
    }
    std::string joined;
    for (const std::string& segment : segments)
        joined += (joined.empty() ? "" : "/") + segment;
    session->webFolder = joined;
    return true;
}

std::string WebRunningSessionFolder()
{
    const WebSession* session = RunningSession();
    return session == nullptr ? std::string() : session->webFolder;
}

bool IsContextProcessRunning()
{
    return RunningSession() != nullptr;
}

bool WebRunningSessionReference(std::string* reference)
{
    const WebSession* session = RunningSession();
    if (session == nullptr)
        return false;
    *reference = MakeContextReference(*session);
    return true;
}

int16_t WebRunningSessionOwner()
{
    const WebSession* session = RunningSession();
    return session != nullptr ? session->webOwner : int16_t(0);
}

// --- forms served to the browser ---

namespace {

constexpr uint32_t kPictType = 0x50494354;   // 'PICT'
constexpr int16_t kRecordIconId = 996;

const VTableDef* TableDefinition(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return nullptr;
    return structure->TableDef(table);
}

std::string FieldName(const VTableDef& definition, int16_t field)
{
    unsigned char name[32] = {};
    definition.FieldName(field, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::string TableName(int16_t table)
{
    std::string name;
    if (!WebEvaluateText("Table name(" + std::to_string(table) + ")", &name))
        return std::string();
    return name;
}

// The fields a page shows: those of the types a browser edits as text.
bool IsShownType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldText:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongInteger:
    case kFieldTime:
        return true;
    default:
        return false;
    }
}

std::string FieldReference(int16_t table, const VTableDef& definition, int16_t field)
{
    return "[" + TableName(table) + "]" + FieldName(definition, field);
}

// The table's input form as the process chose it, else its first.
int16_t InputFormNumber(int16_t table)
{
    const TableState* state = GetTableState(table);
    return state != nullptr && state->inputForm.IndexInList() > 0 ? state->inputForm.IndexInList() : int16_t(1);
}

std::string FieldValueText(int16_t table, const VTableDef& definition, int16_t field)
{
    std::string text;
    const std::string reference = FieldReference(table, definition, field);
    if (!WebEvaluateText(reference, &text))
        return std::string();
    if (definition.FieldType(field) == kFieldBoolean)
        return EqualsNoCase(text, "true") || text == "1" ? "on" : "";
    return text;
}

// The buttons of the standard actions are known by their variables, as
// the form runtime knows them; "zzzdone" is the list's own accept button.
bool IsAcceptButton(const std::string& variable)
{
    return EqualsNoCase(variable, "zzzdone") || EqualsNoCase(variable, "bOK") || EqualsNoCase(variable, "bValidate");
}

bool IsCancelButton(const std::string& variable)
{
    return EqualsNoCase(variable, "zzzcancel") || EqualsNoCase(variable, "bCancel");
}

// A field's text for the form's page: booleans as true or false.
std::string WebFieldText(int16_t table, int16_t field)
{
    const VTableDef* definition = TableDefinition(table);
    if (definition == nullptr)
        return std::string();
    const std::string text = FieldValueText(table, *definition, field);
    if (definition->FieldType(field) == kFieldBoolean)
        return text == "on" ? "true" : "false";
    return text;
}

std::string Html(const std::string& text)
{
    return WebEncodeText(text, kEncodeHtml, false, true);
}

std::string WritePageHead(const std::string& title, const WebLinkMode& links, int32_t timerTicks = 0,
    const std::string& reference = std::string(), const std::string& background = std::string())
{
    WebFormPageInput body;
    body.links = links;
    body.reference = reference;
    body.timerTicks = timerTicks;
    body.background = background;
    std::string bodyLine;
    WritePageBody(&bodyLine, body);
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
           "<HTML>\n<HEAD>\n"
        + WebBaseElement(links) + "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n"
          "<META NAME=\"GENERATOR\" CONTENT=\"Korvana - KQ\">\n<TITLE>"
        + Html(title) + "</TITLE>\n</HEAD>\n" + bodyLine;
}

} // namespace

namespace {

// What a page of the session's forms reads in its process: fields and
// variables as text, pictures, arrays and pages of the web folder.
WebFormPageInput SessionPageInput(int16_t table, const std::string& reference, const WebLinkMode& links)
{
    WebFormPageInput input;
    input.table = table;
    input.reference = reference;
    input.links = links;
    input.entryChecks = WebEntryChecksOn();
    input.fieldText = &WebFieldText;
    input.variableText = [](const std::string& name, std::string* text) { return WebEvaluateText(name, text); };
    input.variableIsPicture = [](const std::string& name) {
        std::string picture;
        return WebVariablePicture(name, &picture);
    };
    input.fieldHasPicture = [](int16_t fieldTable, int16_t field) {
        std::string picture;
        return WebFieldPicture(fieldTable, field, -1, &picture);
    };
    input.chartPictureNumber = [](const std::string& variable) {
        int32_t area = 0;
        (void)WebVariableLong(variable, &area);   // undefined: no chart
        return ChartPictureNumber(area);
    };
    input.arrayTexts = [](const std::string& name, std::vector<std::string>* elements) {
        constexpr int32_t kMostTabs = 100;
        std::string size;
        if (!WebEvaluateText("Size of array(" + name + ")", &size))
            return false;
        const int32_t count = std::min(std::atoi(size.c_str()), kMostTabs);
        for (int32_t i = 1; i <= count; ++i) {
            std::string element;
            (void)WebEvaluateText(name + "{" + std::to_string(i) + "}", &element);   // one that does not read: its number
            elements->push_back(element);
        }
        return count > 0;
    };
    input.includedPage = [reference](const std::string& name, std::string* text) {
        if (!WebReadFolderFile(name, text))
            return false;
        const size_t slash = name.rfind('/');
        *text = WebRewriteLinks(WebProcessTagsOfText(*text), reference,
            slash == std::string::npos ? name : name.substr(slash + 1));
        return true;
    };
    return input;
}

// The rows a selection page shows: from first, count of the n records.
struct SelectionRows {
    int32_t n = 0;
    int32_t first = 0;
    int32_t count = 0;
};

SelectionRows RowsToShow(int16_t table, const WebSelectionLimits& limits)
{
    SelectionRows rows;
    std::string countText;
    if (TableDefinition(table) != nullptr
        && WebEvaluateText("Records in selection([" + TableName(table) + "])", &countText))
        rows.n = std::max(std::atoi(countText.c_str()), 0);
    rows.count = rows.n;
    if (limits.selectionRowsPerPage > 0 && rows.n > 0) {
        rows.first = std::clamp(limits.selectionFirstRow, 0, rows.n - 1);
        rows.count = std::min(limits.selectionRowsPerPage, rows.n - rows.first);
    }
    return rows;
}

// The picture of each row's link: the program's record icon or the
// structure's picture, with its frame's size when it exists.
std::string RecordIconTag(const WebSelectionLimits& limits)
{
    std::string pict;
    const bool found = limits.recordIconDefault ? WebProgramPicture(kRecordIconId, &pict)
                                                : WebStructurePicture(kPictType, limits.recordIconId, &pict);
    std::string icon = std::string("<IMG Src=\"") + (limits.recordIconDefault ? "/KQimg/KQtrueres/996"
                                                           : "/KQimg/kqres/" + std::to_string(limits.recordIconId))
        + "\"";
    int32_t width = 0;
    int32_t height = 0;
    if (found && WebPictureFrameSize(pict, &width, &height))
        icon += " Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\"";
    return icon + " Border=\"0\" alt=\"Image Field\">";
}

// Links to the other pages of the selection, the page shown as plain text.
std::string PageLinks(const SelectionRows& rows, const WebSelectionLimits& limits, const std::string& reference,
    const WebLinkMode& mode)
{
    if (limits.selectionRowsPerPage <= 0 || rows.n <= limits.selectionRowsPerPage)
        return std::string();
    const int32_t pages = std::min((rows.n + limits.selectionRowsPerPage - 1) / limits.selectionRowsPerPage,
        std::max(limits.selectionPageLinks, 0));
    std::string links;
    for (int32_t k = 1; k <= pages; ++k) {
        if (k - 1 == rows.first / limits.selectionRowsPerPage)
            links += std::to_string(k) + " ";
        else
            links += "<A Href=\"" + WebSessionLink(mode, "KQDisplaySel/" + std::to_string(k), reference) + "\">"
                + std::to_string(k) + "</A> ";
    }
    return links;
}

int16_t EntryWordAt(const uint8_t* entry, int32_t offset)
{
    int16_t word = 0;
    std::memcpy(&word, entry + offset, sizeof word);
    return word;
}

// The table's list form (the one the process chose, else its first form
// with a row band) and its list lines; 0 when there is none.
int16_t ListFormOf(int16_t table, WebListLines* lines)
{
    const VTableDef* definition = TableDefinition(table);
    const VFormList* list = definition != nullptr ? definition->Forms() : nullptr;
    if (list == nullptr)
        return 0;
    const auto linesOf = [list, lines](int16_t position) {
        const uint8_t* entry = list->EntryAt(position);
        if (entry == nullptr)
            return false;
        // The entry keeps footer, header, detail and break in that order.
        const int16_t footer = EntryWordAt(entry, kFormEntryListLines);
        lines->rowTop = EntryWordAt(entry, kFormEntryListLines + 2);
        lines->rowBottom = EntryWordAt(entry, kFormEntryListLines + 4);
        const int16_t breakLine = std::max(lines->rowBottom, EntryWordAt(entry, kFormEntryListLines + 6));
        lines->footerTop = breakLine;
        lines->footerBottom = std::max(breakLine, footer);
        return lines->rowBottom > lines->rowTop;
    };
    const TableState* state = GetTableState(table);
    if (state != nullptr && state->outputForm.IndexInList() > 0 && linesOf(state->outputForm.IndexInList()))
        return state->outputForm.IndexInList();
    for (int16_t position = 1; position <= list->CountForms(); ++position)
        if (linesOf(position))
            return position;
    return 0;
}

// The list form's method hears the header event before the page and the
// display event for each row, when the form takes them.
// A list form served runs its method in the served form's context, so
// that what the method sets (its timer) is the form's.
struct ListFormEvents {
    int16_t method = 0;
    bool header = false;
    bool row = false;
    WebServedForm* served = nullptr;

    ListFormEvents(const WebLoadedForm& form, WebServedForm* servedForm)
        : method(form.MethodId()), header(ObjectHasEvent(form.FormRecord(), kFormEventHeader)),
          row(ObjectHasEvent(form.FormRecord(), kFormEventDisplayDetail)),
          served(servedForm != nullptr && servedForm->Context() != nullptr ? servedForm : nullptr)
    {
    }
    ListFormEvents() = default;
    void Header(int16_t table) const
    {
        if (header)
            Run(table, kFormEventHeader);
    }
    void Row(int16_t table) const
    {
        if (row)
            Run(table, kFormEventDisplayDetail);
    }
    void Run(int16_t table, uint8_t event) const
    {
        if (served != nullptr)
            served->RunFormMethod(event);
        else
            WebRunFormEventMethod(method, table, event);
    }
};

// The selection page of the table's list form: its header, a row a record
// with the form's columns, its footer; false when the form does not load or
// has no column.
bool ListFormSelectionPage(int16_t table, const std::string& reference, const WebSelectionLimits& limits,
    bool positioned, const WebLinkMode& links, WebServedForm* served, std::string* page)
{
    WebListLines lines;
    const int16_t formNumber = ListFormOf(table, &lines);
    if (formNumber == 0)
        return false;
    std::string formName;
    WebListContainer rows;
    WebListContainer headerCells;
    ListFormEvents events;
    {
        const WebLoadedForm form(table, formNumber);
        if (form.First() == nullptr)
            return false;
        formName = form.Name();
        events = ListFormEvents(form, served);
        BuildListFormWebLists(form.First(), lines, WebListItem(26, 4, "OK"), &rows, &headerCells);
    }
    const auto hasObjects = [](const WebListContainer& container) {
        for (size_t i = kWebListFirstColumn; i < container.sections.size(); ++i)
            if (container.sections[i].HasObjects())
                return true;
        return false;
    };
    if (!hasObjects(rows))
        return false;
    WebFormPageInput input = SessionPageInput(table, reference, links);
    input.formNumber = formNumber;
    if (served != nullptr) {
        input.pluginAreaShape = [served](const std::string& variable, std::string* html) {
            return served->Shape(variable, html);
        };
        input.timerTicks = served->TimerTicks();
    }
    input.tickCount = [] { return TbTickCount(); };
    input.objectPlace = [&rows, &headerCells](const FormObject& object) {
        for (const WebListContainer* container : {&rows, &headerCells})
            if (const auto found = container->places.find(&object); found != container->places.end())
                return found->second;
        return 0;
    };
    input.formName = formName;
    const auto fragment = [&input](const WebListSection& section) {
        std::string html;
        WebFormObjectsFragment(input, section.First(), &html);
        return html;
    };
    std::string& b = *page;
    // Browsers that take positioned blocks get the HTML 4.0 page; its
    // pieces keep the table layout.
    b = std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML ") + (positioned ? "4.0" : "3.2")
        + " Final//EN\">\r\n<HTML>\r\n<HEAD>\r\n" + WebBaseElement(links)
        + "<META NAME=\"GENERATOR\" CONTENT=\"Korvana - KQ\">\r\n<TITLE>Display Selection: "
        + Html(input.formName) + "</TITLE>\r\n</HEAD>\r\n";
    // The header event comes first: the timer the method sets is the page's.
    events.Header(table);
    if (served != nullptr)
        input.timerTicks = served->TimerTicks();
    WritePageBody(&b, input);
    const SelectionRows shown = RowsToShow(table, limits);
    b += fragment(rows.sections[kWebListHeader]) + "<BR><BR>\r\n\r\n";
    b += "<TABLE Border Cellpadding=\"10\">\r\n<TR>\r\n<TH>\r\n</TH>\r\n";
    for (size_t i = kWebListFirstColumn; i < headerCells.sections.size(); ++i)
        if (headerCells.sections[i].HasObjects())
            b += "<TH>\r\n" + fragment(headerCells.sections[i]) + "</TH>\r\n";
    b += "</TR>\r\n";
    const std::string icon = RecordIconTag(limits);
    const std::string tableRef = "[" + TableName(table) + "]";
    input.listRecordNumber = [](int16_t fieldTable) {
        std::string number;
        return WebEvaluateText("Record number([" + TableName(fieldTable) + "])", &number) ? std::atoi(number.c_str())
                                                                                          : -1;
    };
    for (int32_t i = shown.first; i < shown.first + shown.count; ++i) {
        if (!WebRunStatement("Go to selected record(" + tableRef + ";" + std::to_string(i + 1) + ")"))
            break;
        events.Row(table);
        b += "<TR>\r\n<TD>\r\n<A Href=\"" + WebSessionLink(links, "KQdisprec/" + std::to_string(i), reference) + "\">"
            + icon + "</A>\r\n</TD>\r\n";
        for (size_t k = kWebListFirstColumn; k < rows.sections.size(); ++k)
            if (rows.sections[k].HasObjects())
                b += "<TD>\r\n" + fragment(rows.sections[k]) + "</TD>\r\n";
        b += "</TR>\r\n";
    }
    b += "</TABLE>\r\n\r\n" + PageLinks(shown, limits, reference, links) + "\r\n\r\n";
    // The footer, with the button that accepts the list, posts the list.
    b += "<FORM Method=\"POST\" Action=\""
        + WebSessionLink(links, "KQdataentry/" + std::to_string(table) + "/" + std::to_string(formNumber), reference)
        + "\">\r\n" + fragment(rows.sections[kWebListFooter]) + "</FORM>\r\n</BODY>\r\n</HTML>\r\n";
    return true;
}

} // namespace

std::string WriteSelectionPage(int16_t table, const std::string& reference, const WebSelectionLimits& limits,
    const std::string& userAgent, const WebLinkMode* givenLinks, WebServedForm* served)
{
    const WebLinkMode links = givenLinks != nullptr ? *givenLinks : WebLinkMode();
    std::string formPage;
    if (ListFormSelectionPage(table, reference, limits, IsMozillaBrowser(userAgent), links, served, &formPage))
        return formPage;
    // A list form without columns: every field of the types a row shows.
    const VTableDef* definition = TableDefinition(table);
    const std::string name = TableName(table);
    const std::string tableRef = "[" + name + "]";
    // The list form's events, as on the page of its columns.
    ListFormEvents events;
    if (WebListLines lines; const int16_t formNumber = ListFormOf(table, &lines))
        events = ListFormEvents(WebLoadedForm(table, formNumber), served);
    events.Header(table);
    std::string page = WritePageHead("Display Selection: " + name, links, served != nullptr ? served->TimerTicks() : 0,
        reference);
    const SelectionRows shown = RowsToShow(table, limits);
    page += "<TABLE Border=\"1\" Cellpadding=\"10\">\n<TR>\n<TH></TH>\n";
    std::vector<int16_t> columns;
    for (int16_t f = 1; definition != nullptr && f <= definition->CountFields(); ++f)
        if (IsShownType(definition->FieldType(f)) && definition->FieldType(f) != kFieldText) {
            columns.push_back(f);
            page += "<TH>" + Html(FieldName(*definition, f)) + "</TH>\n";
        }
    page += "</TR>\n";
    const std::string icon = RecordIconTag(limits);
    for (int32_t i = shown.first; definition != nullptr && i < shown.first + shown.count; ++i) {
        if (!WebRunStatement("Go to selected record(" + tableRef + ";" + std::to_string(i + 1) + ")"))
            break;
        events.Row(table);
        // The record icon and the row's number are the link.
        page += "<TR>\n<TD><A Href=\"" + WebSessionLink(links, "KQdisprec/" + std::to_string(i), reference) + "\">"
            + icon + std::to_string(i + 1) + "</A></TD>\n";
        for (const int16_t f : columns)
            page += "<TD>" + Html(FieldValueText(table, *definition, f)) + "</TD>\n";
        page += "</TR>\n";
    }
    page += "</TABLE>\n";
    if (const std::string pages = PageLinks(shown, limits, reference, links); !pages.empty())
        page += "<P>" + pages + "</P>\n";
    // The footer's accept button ends the list.
    page += "<FORM Method=\"POST\" Action=\""
        + WebSessionLink(links, "KQdataentry/" + std::to_string(table) + "/2", reference)
        + "\">\n<P><INPUT type=\"submit\" Name=\"KQVar-zzzdone\" id=\"accept\" Value=\""
        + Html(WebListItem(26, 4, "OK")) + "\"></P>\n</FORM>\n</BODY>\n</HTML>\n";
    return page;
}

std::string WebDataEntryPage(int16_t table, const std::string& reference, const std::string& userAgent, int16_t shownPage,
    WebServedForm* served, const WebLinkMode* givenLinks, int16_t formNumber)
{
    const WebLinkMode links = givenLinks != nullptr ? *givenLinks : WebLinkMode();
    // The table's input form, as the process chose it (else its first).
    WebFormPageInput input = SessionPageInput(table, reference, links);
    input.formNumber = formNumber > 0 ? formNumber : InputFormNumber(table);
    input.page = shownPage;
    input.positioned = IsMozillaBrowser(userAgent);
    // The message an error of the session raised is shown once, by the
    // positioned layout; it waits for one.
    if (input.positioned)
        (void)WebTakeMessage(&input.message);   // none: no message block
    if (served != nullptr) {
        input.pluginAreaShape = [served](const std::string& variable, std::string* html) {
            return served->Shape(variable, html);
        };
        input.timerTicks = served->TimerTicks();
    }
    input.tickCount = [] { return TbTickCount(); };
    std::string formPage;
    if (WriteDataEntryPage(input, &formPage))
        return formPage;
    // A table without a form that loads: every field it shows, in a list,
    // under the pictures of a form stored in the form editor's format.
    std::vector<FormChunkPicture> pictures;
    std::string background;
    std::string pictureElements;
    if (WebChunkFormPictures(table, input.formNumber, shownPage, &pictures))
        WebChunkPictureElements(input, pictures, &background, &pictureElements);
    const VTableDef* definition = TableDefinition(table);
    std::string page = WritePageHead(TableName(table), links, served != nullptr ? served->TimerTicks() : 0, reference,
        background);
    if (!pictureElements.empty())
        page += "<P>\n" + pictureElements + "</P>\n";
    page += "<FORM Method=\"POST\" Action=\""
        + WebSessionLink(links, "KQdataentry/" + std::to_string(table) + "/1", reference)
        + "\">\n<TABLE BORDER=\"0\">\n";
    for (int16_t f = 1; definition != nullptr && f <= definition->CountFields(); ++f) {
        const uint8_t type = definition->FieldType(f);
        if (!IsShownType(type))
            continue;
        const std::string inputName = MakeFieldInputName(table, f);
        const std::string value = FieldValueText(table, *definition, f);
        page += "<TR>\n<TD><LABEL for=\"" + inputName + "\">" + Html(FieldName(*definition, f))
            + "</LABEL></TD>\n<TD>";
        if (type == kFieldText)
            page += "<TEXTAREA id=\"" + inputName + "\" Name=\"" + inputName + "\" rows=\"4\" cols=\"40\">"
                + Html(value) + "</TEXTAREA>";
        else if (type == kFieldBoolean)
            page += "<INPUT type=\"checkbox\" id=\"" + inputName + "\" Name=\"" + inputName + "\""
                + (value == "on" ? " checked" : "") + ">";
        else
            page += "<INPUT type=\"text\" id=\"" + inputName + "\" Name=\"" + inputName + "\" Value=\"" + Html(value)
                + "\"" + (type == kFieldAlpha ? " maxlength=\"" + std::to_string(definition->AlphaLength(f)) + "\"" : "")
                + ">";
        page += "</TD>\n</TR>\n";
    }
    page += "</TABLE>\n<P>\n<INPUT type=\"submit\" Name=\"KQVar-zzzdone\" id=\"accept\" Value=\""
        + Html(WebListItem(26, 4, "OK")) + "\">\n<INPUT type=\"submit\" Name=\"KQVar-zzzcancel\" id=\"cancel\" Value=\""
        + Html(WebListItem(26, 5, "Cancel")) + "\">\n</P>\n</FORM>\n</BODY>\n</HTML>\n";
    return page;
}

namespace {

// A posted "T-F" of a field of the table (T 0 or the table): the value
// reaches the field of the current record by the field's type; false for
// a name of no field the page shows.
bool AssignPostedField(int16_t table, const VTableDef& definition, const WebPostedPair& pair, int16_t* field)
{
    const size_t dash = pair.target.find('-');
    if (dash == std::string::npos)
        return false;
    const int32_t t = std::atoi(pair.target.substr(0, dash).c_str());
    const int32_t f = std::atoi(pair.target.substr(dash + 1).c_str());
    if ((t != 0 && t != table) || !definition.IsValidField(int16_t(f)))
        return false;
    const uint8_t type = definition.FieldType(int16_t(f));
    if (!IsShownType(type))
        return false;
    *field = int16_t(f);
    std::string value = pair.value.substr(0, kMaxFieldValue);
    if (type == kFieldAlpha)
        value = value.substr(0, size_t(std::max<int16_t>(definition.AlphaLength(int16_t(f)), 0)));
    // The value reaches the field through a variable: posted text is
    // never read as code.
    AssignPostedProcessVariable("vKQWebEntry", value);
    const std::string reference = FieldReference(table, definition, int16_t(f));
    std::string source = "vKQWebEntry";
    switch (type) {
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongInteger:
        source = "Text to number(vKQWebEntry)";
        break;
    case kFieldDate:
        source = "Text to date(vKQWebEntry)";
        break;
    case kFieldTime:
        source = "Text to time(vKQWebEntry)";
        break;
    case kFieldBoolean:
        source = "(vKQWebEntry=\"on\")";
        break;
    default:
        break;
    }
    (void)WebRunStatement(reference + ":=" + source);   // a value that does not read leaves the field
    return true;
}

} // namespace

int WebApplyDataEntry(int16_t table, const std::string& body, bool fields, const std::string& clickedButton)
{
    const WebDecodedPost post = WebDecodeFormPost(body);
    bool accepted = post.accept || IsAcceptButton(clickedButton);
    bool cancelled = (post.cancel && !post.accept) || (IsCancelButton(clickedButton) && !accepted);
    for (const WebPostedPair& pair : post.pairs)
        if (pair.kind == WebPostedKind::kVariableObject && IsAcceptButton(pair.target))
            accepted = true;
        else if (pair.kind == WebPostedKind::kVariableObject && IsCancelButton(pair.target))
            cancelled = !accepted;
    if (cancelled && !accepted)
        return -1;
    const VTableDef* definition = TableDefinition(table);
    if (definition == nullptr)
        return -1;
    if (!fields)
        return accepted ? 1 : 0;
    // Check boxes the browser does not post are off.
    std::vector<bool> posted(size_t(definition->CountFields()) + 1, false);
    for (const WebPostedPair& pair : post.pairs)
        if (int16_t f = 0; pair.kind == WebPostedKind::kField && AssignPostedField(table, *definition, pair, &f))
            posted[size_t(f)] = true;
    for (int16_t f = 1; f <= definition->CountFields(); ++f)
        if (definition->FieldType(f) == kFieldBoolean && !posted[size_t(f)] && accepted)
            (void)WebRunStatement(FieldReference(table, *definition, f) + ":=False");   // cannot fail for a boolean field
    return accepted ? 1 : 0;
}

namespace {

// The picture button a post's image click ("N.x" and "N.y", N the
// picture's place in the form) presses; empty for none.
std::string RouteImageClick(int16_t table, int16_t formNumber, int16_t page, const std::string& body)
{
    int32_t object = 0;
    int32_t x = 0;
    int32_t y = 0;
    for (const WebPostedPair& pair : WebDecodeFormPost(body).pairs) {
        const size_t dot = pair.name.find('.');
        if (dot == std::string::npos || dot == 0 || dot > 9 || dot + 2 != pair.name.size()
            || pair.name.substr(0, dot).find_first_not_of("0123456789") != std::string::npos)
            continue;
        object = std::atoi(pair.name.substr(0, dot).c_str());
        const int32_t value = std::clamp(std::atoi(pair.value.substr(0, 9).c_str()), -32768, 32767);
        if (pair.name[dot + 1] == 'x' || pair.name[dot + 1] == 'X')
            x = value;
        else
            y = value;
    }
    return object > 0 ? WebFormPictureClickTarget(table, formNumber, page, object, x, y) : std::string();
}

// The button a data-entry post pressed: the last posted variable a button
// of the form is bound to (a browser posts the one pressed), as the form
// names it; empty for none.
std::string PostedButton(const WebServedForm& served, const std::string& body)
{
    std::string pressed;
    for (const WebPostedPair& pair : WebDecodeFormPost(body).pairs)
        if (pair.kind == WebPostedKind::kVariableObject)
            if (std::string button = served.PostedButton(pair.target); !button.empty())
                pressed = std::move(button);
    return pressed;
}

// The loop of a form shown to the browser: the commands of the session
// until the browser accepts or cancels it, or the session ends.
// formNumber: the form of a dialog (the input form's and the list form's
// are the table's).
int16_t ServeDialogOverWeb(WebSession& session, int16_t kind, int16_t table, bool newRecord, bool* accepted,
    int16_t formNumber = 0)
{
    *accepted = false;
    const WebForm saved = session.form;
    WebListLines lines;
    if (kind == kWebFormInput)
        formNumber = InputFormNumber(table);
    else if (kind == kWebFormList)
        formNumber = ListFormOf(table, &lines);
    session.form = WebForm{kind, table, false};
    // A form of entry: the input form and a form shown as a dialog.
    const bool entry = kind != kWebFormList;
    const std::string tableRef = "[" + TableName(table) + "]";
    if (kind == kWebFormInput && newRecord)
        (void)WebRunStatement("Prepare new record(" + tableRef + ")");   // its error is the language's, on the page
    // The form lives in a form context of its own while it is served, over
    // every page it shows: its methods run there, its plug-in areas live.
    std::unique_ptr<WebServedForm> served;
    if (formNumber > 0)
        served = std::make_unique<WebServedForm>(table, formNumber, kind == kWebFormDialog, kind == kWebFormList);
    if (served != nullptr && served->Context() == nullptr)
        served.reset();   // a form that does not load shows its fields, with no events
    if (served != nullptr)
        served->Broadcast(kFormEventLoad);
    // The command that opened the form is done: the web process answers
    // with the form's page.
    bool done = false;
    while (!done) {
        session.form.webWaitingForCommand = true;
        const int16_t command = WaitForWebCommand(session);
        session.form.webWaitingForCommand = false;
        switch (command) {
        case 0:
            done = true;
            break;
        case kWebCommandSelectionPage:
        case kWebCommandFormPage: {
            const WebLinkMode links = PageLinkModeOf(session);
            session.webCommandBody = kind == kWebFormList
                ? WriteSelectionPage(table, MakeContextReference(session), session.limits, session.userAgent, &links, served.get())
                : WebDataEntryPage(table, MakeContextReference(session), session.userAgent, session.form.page, served.get(),
                      &links, formNumber);
            break;
        }
        case kWebCommandShowRecord:
            if (kind == kWebFormList && WebRunStatement("Go to selected record(" + tableRef + ";"
                                 + std::to_string(session.webCommandNumber + 1) + ")")) {
                bool entered = false;
                (void)ServeDialogOverWeb(session, kWebFormInput, table, false, &entered);   // the list goes on either way
            }
            break;
        case kWebCommandDataEntry: {
            // Only the button the post presses reads 1; the variables the
            // browser typed into take what it typed.
            if (served != nullptr) {
                served->ResetPostedControls();
                served->AssignPostedVariables(session.webCommandBody);
            }
            // A click on a picture presses the picture button under it.
            const std::string clicked = entry
                ? RouteImageClick(table, formNumber, session.form.page, session.webCommandBody)
                : std::string();
            if (!clicked.empty())
                (void)WebRunStatement(clicked + ":=1");   // a button of the stored form: its variable takes the press
            // A button the browser posts as it is pressed: its variable, as
            // the form names it, takes the press.
            const std::string pressed = clicked.empty() && served != nullptr ? PostedButton(*served, session.webCommandBody)
                                                                             : std::string();
            if (!pressed.empty())
                (void)WebRunStatement(pressed + ":=1");   // a button of the stored form
            // A dialog's fields go to the record as it is, which it does
            // not save.
            const int answer = WebApplyDataEntry(table, session.webCommandBody, entry, clicked);
            session.webCommandBody.clear();
            // The values are in: the clicked object's method, the table's
            // and the form's hear the click.
            if (served != nullptr && !(clicked.empty() && pressed.empty()))
                (void)served->RunClickMethods(clicked.empty() ? pressed : clicked);   // the button is the form's
            if (kind == kWebFormInput && answer == 1) {
                *accepted = WebRunStatement("Save record(" + tableRef + ")");
                done = true;
            } else if (answer != 0) {
                done = true;
                *accepted = answer == 1;
            }
            break;
        }
        case kWebCommandTab: {
            // "NAME=PAGE": the page the tab control shows; a page the
            // form does not have shows the first.
            const size_t equals = session.webCommandText.rfind('=');
            const int32_t page = equals == std::string::npos ? 0
                                                              : WebSegmentNumber(session.webCommandText.substr(equals + 1));
            session.webCommandText.clear();
            if (page >= 1 && page <= INT16_MAX) {
                if (served != nullptr)
                    served->ChangePage(int16_t(page));
                session.form.page = int16_t(page);
            }
            break;
        }
        case kWebCommandRefresh:
            // The form's page follows, after its timer event.
            if (served != nullptr)
                served->Timer();
            break;
        case kWebCommandMethod:
        case kWebCommandMethodPost:
            RunMethodCommand(session);
            break;
        case kWebCommandSendPage:
            SendPageCommand(session);
            break;
        case kWebCommandVariablePicture: {
            // A variable that holds no picture may be the reference of a
            // chart area of the form's page: the chart module's picture.
            const std::string name = session.webCommandText;
            VariablePictureCommand(session);
            const std::string area = session.webCommandBody.empty()
                ? WebFormChartAreaVariable(table, formNumber, entry ? session.form.page : int16_t(1), name)
                : std::string();
            int32_t reference = 0;
            if (!area.empty() && WebVariableLong(area, &reference))
                (void)WebChartPicture(reference, &session.webCommandBody);   // none: an empty reply
            // Else the variable may be that of a plug-in area: its picture.
            if (session.webCommandBody.empty() && served != nullptr)
                (void)served->Picture(name, &session.webCommandBody, &session.bodyType);   // none: an empty reply
            break;
        }
        case kWebCommandAreaClick:
            if (served != nullptr)
                (void)served->AreaClick(session.webCommandText, session.clickV, session.clickH);   // no such area: the page again
            session.webCommandText.clear();
            break;
        case kWebCommandFieldPicture:
            FieldPictureCommand(session);
            break;
        case kWebCommandLayoutPicture: {
            // Of the input form's page shown, or of the list form's page.
            if (!WebFormObjectPicture(table, formNumber, entry ? session.form.page : int16_t(1),
                    session.webCommandNumber, &session.webCommandBody))
                session.webCommandBody.clear();
            break;
        }
        default:
            break;
        }
        session.webCommand = 0;
    }
    if (served != nullptr)
        served->Broadcast(kFormEventUnload);
    served.reset();
    session.form = saved;
    // The command the form ended on is answered by the form around it, or
    // by the idle loop's next wait.
    return 0;
}

// --- the program's own dialogs ---

// The variable an active object of a dialog's form is bound to, as the
// form names it.
std::string DialogObjectVariable(const FormObject& o)
{
    if (o.kind != FormObjectKind::kActive || o.block.size() <= size_t(kActiveName))
        return std::string();
    const size_t length = std::min<size_t>(o.block[kActiveName], size_t(kActiveNameMax));
    if (o.block.size() <= size_t(kActiveName) + length)
        return std::string();
    return std::string(reinterpret_cast<const char*>(o.block.data()) + kActiveName + 1, length);
}

constexpr uint8_t kDialogEnterable = 0;
constexpr uint8_t kDialogButton = 2;
constexpr uint8_t kDialogRadio = 3;
constexpr uint8_t kDialogCheckBox = 4;
constexpr uint8_t kDialogDefaultButton = 28;

// The page of the dialog's form as its page shows it, its variables those
// of the dialog; the form's own OK and Cancel when nothing of it shows.
std::string WebDialogPage(WebSession& session, DialogRecord* record)
{
    const WebLinkMode links = PageLinkModeOf(session);
    WebFormPageInput input = SessionPageInput(0, MakeContextReference(session), links);
    input.formNumber = record->formId;
    input.internalDialog = true;
    input.entryChecks = false;
    input.positioned = IsMozillaBrowser(session.userAgent);
    if (input.positioned)
        (void)WebTakeMessage(&input.message);   // none: no message block
    input.tickCount = [] { return TbTickCount(); };
    std::string page;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    FormObject* first = record->context != nullptr && record->context->FormRecord() != nullptr
        ? GetFormPageObjects(record->context->FormRecord(), int16_t(std::clamp(GetDialogPage(record), 1, 32767)))
        : nullptr;
    const bool written = first != nullptr && WebFormObjectsPage(input, first, &page);
    LeaveDialogContext(record, &save);
    if (written)
        return page;
    return WritePageHead("KQ Dialog", links, 0, input.reference) + "<FORM Method=\"POST\" Action=\""
        + WebSessionLink(links, "KQdataentry/0/" + std::to_string(record->formId), input.reference)
        + "\">\n<P>\n<INPUT type=\"submit\" Name=\"KQVar-bOK\" id=\"accept\" Value=\""
        + Html(WebListItem(26, 4, "OK")) + "\">\n<INPUT type=\"submit\" Name=\"KQVar-bCancel\" id=\"cancel\" Value=\""
        + Html(WebListItem(26, 5, "Cancel")) + "\">\n</P>\n</FORM>\n</BODY>\n</HTML>\n";
}

// The button pressed ends the pass as a click on it does: Cancel
// cancels, OK (or the default button) accepts, another names itself.
void ApplyButtonAction(DialogRecord* record, const std::string& button, uint8_t kind)
{
    if (EqualsNoCase(button, "bCancel"))
        EndDialogPass(record, button, true, true);
    else if (EqualsNoCase(button, "bOK") || kind == kDialogDefaultButton)
        EndDialogPass(record, button, true, false);
    else
        EndDialogPass(record, button, false, false);
}

// A post of the dialog's page: every name is checked against the dialog's
// form, and only the objects it shows take values: its enterable variables
// the text posted (by their type), its check boxes and radio buttons 1 when
// posted and 0 when not. The button pressed ends the pass as a click on it
// does: Cancel cancels, OK (or the default button) accepts, another names
// itself; a post that names no button accepts or cancels by its words.
// False when the pass goes on (the page again).
bool ApplyDialogPost(DialogRecord* record, const std::string& body)
{
    const WebDecodedPost post = WebDecodeFormPost(body);
    if (record->context == nullptr || record->context->FormRecord() == nullptr)
        return false;
    std::string pressed;
    uint8_t pressedKind = 0;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    // A box or a radio button the browser does not post is off.
    for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next()) {
        const FormObject& o = *it.Current();
        const std::string variable = DialogObjectVariable(o);
        if (!variable.empty() && (o.objectType == kDialogCheckBox || o.objectType == kDialogRadio))
            AssignPostedProcessVariable(variable, "0");
    }
    for (const WebPostedPair& pair : post.pairs) {
        if (pair.kind != WebPostedKind::kVariableObject && pair.kind != WebPostedKind::kRadio)
            continue;
        const std::string& named = pair.kind == WebPostedKind::kRadio ? pair.value : pair.target;
        const FormObject* object = nullptr;
        for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr && object == nullptr;
             it.Next())
            if (EqualsNoCase(DialogObjectVariable(*it.Current()), named))
                object = it.Current();
        if (object == nullptr)
            continue;   // nothing of the dialog shows it: ignored
        const std::string variable = DialogObjectVariable(*object);
        switch (object->objectType) {
        case kDialogEnterable:
            if (object->block.size() > size_t(kActiveEntryByte) && object->block[kActiveEntryByte] != 0) {
                if (!record->secretVariable.empty() && EqualsNoCase(variable, record->secretVariable))
                    record->secretText = pair.value.substr(0, 255);   // a secret stays out of the variables
                else
                    AssignPostedProcessVariable(variable, pair.value);
            }
            break;
        case kDialogCheckBox:
        case kDialogRadio:
            AssignPostedProcessVariable(variable, "1");
            break;
        case kDialogButton:
        case kDialogDefaultButton:
            pressed = variable;
            pressedKind = object->objectType;
            break;
        default:
            break;
        }
    }
    LeaveDialogContext(record, &save);
    if (!pressed.empty()) {
        ApplyButtonAction(record, pressed, pressedKind);
        return true;
    }
    if (post.accept || post.cancel) {
        EndDialogPass(record, post.accept ? "bOK" : "bCancel", true, !post.accept);
        return true;
    }
    return false;
}

// One pass of a dialog the session's process opened: served to the browser
// until a post ends it, or the session ends (the pass is then left open,
// which cancels the dialog).
void ServeInternalDialog(WebSession& session, DialogRecord* record)
{
    const WebForm saved = session.form;
    session.form = WebForm{kWebFormInternalDialog, 0, false};
    bool ended = false;
    while (!ended && IsDialogRecordAlive(record)) {
        session.form.webWaitingForCommand = true;
        const int16_t command = WaitForWebCommand(session);
        session.form.webWaitingForCommand = false;
        switch (command) {
        case 0:
            ended = true;
            break;
        case kWebCommandSelectionPage:
        case kWebCommandFormPage:
            session.webCommandBody = WebDialogPage(session, record);
            break;
        case kWebCommandDataEntry:
            ended = ApplyDialogPost(record, session.webCommandBody);
            session.webCommandBody.clear();
            break;
        case kWebCommandMethod:
        case kWebCommandMethodPost:
            RunMethodCommand(session);
            break;
        case kWebCommandSendPage:
            SendPageCommand(session);
            break;
        case kWebCommandVariablePicture: {
            DialogContextSave save;
            EnterDialogContext(record, &save);
            VariablePictureCommand(session);
            LeaveDialogContext(record, &save);
            break;
        }
        case kWebCommandLayoutPicture:
        case kWebCommandFieldPicture:
            session.webCommandText.clear();
            session.webCommandBody.clear();
            break;
        default:
            session.webCommandText.clear();
            break;
        }
        session.webCommand = 0;
    }
    session.form = saved;
}

// The dialogs of the web's processes: a session's go to its browser; a web
// process's own request has no browser to answer one, and its dialog ends
// at once, cancelled.
class WebServedDialogDelegate final : public DialogWebDelegate {
public:
    bool ServesWeb() override { return RunningSession() != nullptr || IsWebProcessRunning(); }
    void ServeDialogOverWeb(DialogRecord* record) override
    {
        if (WebSession* session = RunningSession(); session != nullptr && record != nullptr)
            ServeInternalDialog(*session, record);
    }
};
WebServedDialogDelegate sServedDialogs;

} // namespace

DialogWebDelegate& WebServedDialogs()
{
    return sServedDialogs;
}

namespace {

// The processes a session's process starts to run a method serve a session
// of their own: its number is drawn as the process is made, the starting
// session's next page opens a browser window on it, and the process's
// forms and dialogs are served to that window. The body is the wrapped
// delegate's; the session ends with it.
class WebMethodProcessDelegate final : public MethodProcessDelegate {
public:
    void (*Body())(void*) override { return fInner != nullptr && fInner->Body() != nullptr ? &WebMethodProcessBody : nullptr; }
    void SetStart(const MethodProcessParameters& start) override
    {
        fInner->SetStart(start);
        // A session no process took (its process could not be made) ends.
        if (sPendingWindow != nullptr)
            sPendingWindow->ended = true;
        sPendingWindow = nullptr;
        sPendingCreator = nullptr;
        WebSession* creator = RunningSession();
        if (creator == nullptr || start.codeId == 0)
            return;   // not a session's process, or nothing is made
        DropEndedSessions();
        const int32_t number = DrawSessionNumber();
        if (number == 0)
            return;
        auto session = std::make_unique<WebSession>();
        session->sessionNumber = number;
        session->methodProcess = true;
        session->webRemoteAddress = creator->webRemoteAddress;
        session->webLocalAddress = creator->webLocalAddress;
        session->sessionTimeout = creator->sessionTimeout;
        session->webCookies = creator->webCookies;
        session->userAgent = creator->userAgent;
        session->limits = creator->limits;
        // No process until the new one takes it.
        session->contextProcess = -1;
        sPendingWindow = session.get();
        sPendingCreator = creator;
        sSessions[number] = std::move(session);
    }
    MethodProcessDelegate* fInner = nullptr;

private:
    static void WebMethodProcessBody(void* argument)
    {
        WebSession* session = sPendingWindow;
        WebSession* creator = sPendingCreator;
        sPendingWindow = nullptr;
        sPendingCreator = nullptr;
        if (session != nullptr) {
            session->contextProcess = CurrentProcessNumber();
            sByProcess[session->contextProcess] = session;
            if (creator != nullptr && !creator->ended) {
                creator->openNewWindow = true;
                creator->newWindowSession = session->sessionNumber;
            }
        }
        sWrapped->Body()(argument);
        if (session != nullptr) {
            session->webBusy = 0;
            session->webWaiting = 0;
            session->ended = true;
            Wake(session->webOwner);
            sByProcess.erase(session->contextProcess);
            WebForgetMessage(session->contextProcess);
        }
    }
    static WebSession* sPendingWindow;
    static WebSession* sPendingCreator;

public:
    static MethodProcessDelegate* sWrapped;
};
WebSession* WebMethodProcessDelegate::sPendingWindow = nullptr;
WebSession* WebMethodProcessDelegate::sPendingCreator = nullptr;
MethodProcessDelegate* WebMethodProcessDelegate::sWrapped = nullptr;
WebMethodProcessDelegate sMethodProcesses;

} // namespace

MethodProcessDelegate& WebMethodProcesses(MethodProcessDelegate& inner)
{
    sMethodProcesses.fInner = &inner;
    WebMethodProcessDelegate::sWrapped = &inner;
    return sMethodProcesses;
}

int16_t WebServeInputForm(int16_t table, bool newRecord, bool* accepted)
{
    WebSession* session = RunningSession();
    if (session == nullptr) {
        *accepted = false;
        return -1;
    }
    return ServeDialogOverWeb(*session, kWebFormInput, table, newRecord, accepted);
}

int16_t WebServeListForm(int16_t table, bool* accepted)
{
    WebSession* session = RunningSession();
    if (session == nullptr) {
        *accepted = false;
        return -1;
    }
    return ServeDialogOverWeb(*session, kWebFormList, table, false, accepted);
}

int16_t WebServeDialogForm(int16_t table, int16_t formNumber, bool* accepted)
{
    WebSession* session = RunningSession();
    if (session == nullptr || formNumber <= 0) {
        *accepted = false;
        return -1;
    }
    return ServeDialogOverWeb(*session, kWebFormDialog, table, false, accepted, formNumber);
}

namespace {

bool IsLinkAttribute(const std::string& word)
{
    for (const char* name : {"HREF", "SRC", "BACKGROUND", "ACTION", "CODEBASE"})
        if (EqualsNoCase(word, name))
            return true;
    return false;
}

bool LinkStaysAsItIs(const std::string& value)
{
    if (value.find("//") != std::string::npos || value.size() > 255)
        return true;
    for (const char* prefix : {"mailto:", "javascript:", "ftp:", "news:", "gopher:", "telnet:", "nntp:", "wais:",
             "prospero:", "/KQImg/KQVar", "/KQImg/KQField", "/KQCGI"})
        if (StartsWithNoCase(value, prefix))
            return true;
    return FindText("cgi-bin/", value) >= 0;
}

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::string RewrittenLink(const std::string& value, const std::string& reference, const std::string& pageName,
    bool frame)
{
    const size_t hash = value.find('#');
    const std::string fragment = hash == std::string::npos ? std::string() : value.substr(hash);
    std::string path = value.substr(0, hash);
    std::string out;
    if (StartsWithNoCase(path, "/KQMETHOD") || StartsWithNoCase(path, "/KQresync")
        || StartsWithNoCase(path, "/KQACTION")) {
        out = path + "/%23%23" + reference;
    } else {
        if (path.empty())
            path = pageName;
        path = PercentDecode(path);
        const bool page = path.empty() || (MimeTypeForPath(path, nullptr) & kMimeTagPage) != 0;
        const bool rooted = !path.empty() && path[0] == '/';
        const std::string cleaned = EncodedPath(rooted ? path.substr(1) : path, true).substr(0, 255);
        const char* prefix = page ? (frame ? "/KQframe/" : "/KQfile/") : "/KQBin/";
        out = std::string(prefix) + (rooted ? "_" : "") + cleaned;
        if (page)
            out += "/%23%23" + reference;
    }
    return out + fragment;
}

} // namespace

std::string WebRewriteLinks(const std::string& page, const std::string& reference, const std::string& pageName)
{
    std::string out;
    out.reserve(page.size() + page.size() / 8);
    bool frame = false;
    size_t i = 0;
    while (i < page.size()) {
        const char c = page[i];
        if (c == '<') {
            size_t at = i + 1;
            if (at < page.size() && page[at] == '/')
                ++at;
            size_t end = at;
            while (end < page.size() && IsNameCharacter(page[end]))
                ++end;
            frame = EqualsNoCase(page.substr(at, end - at), "FRAME");
            out.append(page, i, end - i);
            i = end;
            continue;
        }
        if (!IsNameCharacter(c) || (i > 0 && IsNameCharacter(page[i - 1]))) {
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < page.size() && IsNameCharacter(page[end]))
            ++end;
        const std::string word = page.substr(i, end - i);
        size_t at = end;
        while (at < page.size() && (page[at] == ' ' || page[at] == '\t' || page[at] == '\r' || page[at] == '\n'))
            ++at;
        bool quoted = false;
        if (IsLinkAttribute(word) && at < page.size() && page[at] == '=') {
            ++at;
            while (at < page.size() && (page[at] == ' ' || page[at] == '\t' || page[at] == '\r' || page[at] == '\n'))
                ++at;
            quoted = at < page.size() && page[at] == '"';
        }
        if (!quoted) {
            out.append(page, i, end - i);
            i = end;
            continue;
        }
        const size_t open = at;
        size_t close = page.find('"', open + 1);
        if (close == std::string::npos)
            close = page.size();
        const std::string value = page.substr(open + 1, close - open - 1);
        out.append(page, i, open + 1 - i);
        out += LinkStaysAsItIs(value) ? value : RewrittenLink(value, reference, pageName, frame);
        if (close < page.size())
            out += '"';
        i = close < page.size() ? close + 1 : close;
    }
    return out;
}

bool WebFieldPicture(int16_t table, int16_t field, int32_t record, std::string* pict)
{
    pict->clear();
    const VTableDef* definition = TableDefinition(table);
    if (definition == nullptr || !definition->IsValidField(field) || definition->FieldType(field) != kFieldPicture)
        return false;
    const std::string tableRef = "[" + TableName(table) + "]";
    // A record by its number: the selection and the place in it are kept
    // aside and taken back after the read.
    const std::string keptSelection = "\"" + std::string(kFieldPictureVariable) + "\"";
    std::string position;
    if (record >= 0) {
        if (!WebEvaluateText("Selected record number(" + tableRef + ")", &position)
            || !WebRunStatement("Copy named selection(" + tableRef + ";" + keptSelection + ")"))
            return false;
        // Read only: the record is not locked for the read.
        const TableState* state = GetTableState(table);
        const uint8_t readOnly = state != nullptr ? state->tableReadOnly : uint8_t(0);
        if (TableState* writable = GetTableState(table))
            writable->tableReadOnly = 1;
        if (!WebRunStatement("Go to record(" + tableRef + ";" + std::to_string(record) + ")"))
            position.clear();   // the record does not read: nothing to show, the selection given back
        if (TableState* after = GetTableState(table))
            after->tableReadOnly = readOnly;
    }
    const std::string variable = kFieldPictureVariable;
    const bool read = (record < 0 || !position.empty())
        && WebRunStatement(variable + ":=" + FieldReference(table, *definition, field))
        && WebVariablePicture(variable, pict);
    (void)WebRunStatement("Clear variable(" + variable + ")");   // cannot fail for a variable
    if (record >= 0) {
        (void)WebRunStatement("Use named selection(" + keptSelection + ")");   // kept just above
        (void)WebRunStatement("Clear named selection(" + keptSelection + ")");
        if (std::atoi(position.c_str()) > 0)
            (void)WebRunStatement("Go to selected record(" + tableRef + ";" + position + ")");   // where it was
    }
    return read;
}
