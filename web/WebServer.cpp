#include "web/WebServer.h"

#include "web/HTTPHeader.h"
#include "web/SoapServer.h"
#include "web/WsdlGenerator.h"
#include "web/VWebContext.h"
#include "web/WebContextSessions.h"
#include "web/WebCgi.h"
#include "web/WebIsapi.h"
#include "web/WebFormPost.h"
#include "web/WebLanguage.h"
#include "web/WebPageTags.h"
#include "web/WebPictures.h"
#include "web/WebHelpers.h"
#include "web/WebPageCache.h"

#include "app/shell/Diagnostics.h"
#include "language/commands/CommandFrame.h"
#include "language/runtime/DatabaseMethodCalls.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "transport/Security.h"
#include "platform/native/NativeSocket.h"
#include "platform/native/NativeSpawn.h"
#include "platform/native/NativeTls.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <sys/stat.h>

// The server's states and who changes them:
//   1. stopped: no listener (fListener 0). WebServerStart creates the
//      listener process and waits until it set fListener.
//   2. starting: fListener -1 while the listener opens its socket; a
//      failure leaves fListenerError set and the listener ends.
//   3. running: fListener is the listener's process number; the listener
//      accepts and hands each connection over (WebAcceptConnection).
//   4. stopping: StopWebServer sets fStopping and tells every web process
//      to quit, yielding until none is left; connections get the 503 page.
//   5. stopped flag: StopWebServer sets fStopped; the listener's loop ends,
//      it closes its socket, clears both flags and fListener (state 1).
// A web process is serving (its socket set), idle in the pool (idleInPool
// 1: the hand-over writes 0, which wakes it), or finished (its record is
// dropped at the next hand-over; its fiber is gone).

namespace {

constexpr int16_t kErrFileNotFound = -43;
constexpr int16_t kErrNoMemory = -108;
constexpr int16_t kErrConnectionGone = -10002;
constexpr int16_t kErrConnectionTimedOut = -10004;
constexpr int16_t kErrTooLarge = 1;
constexpr int16_t kErrListen = -10048;
constexpr int32_t kLargeFile = 32000;
constexpr int32_t kLargeImage = 0x20000;
constexpr int32_t kSendPiece = 8192;
constexpr uint32_t kPoolWaitTicks = 300;
constexpr int16_t kWebProcessStackClass = 8;
constexpr int32_t kListenerStack = 22000;
// The largest page file read for its tags.
constexpr int32_t kLargestTagPage = 8 * 1024 * 1024;
// While the server saw a byte in the last moments, a waiting web process
// only yields; after that it sleeps a tick between looks.
constexpr uint64_t kBusyWindowMs = 50;

// The connection of a web process when a plug-in's connection provider
// gave it (its handle is the process's providedConnection).
constexpr int32_t kProvidedConnection = -3;

struct WebProcess {
    int16_t process = 0;
    int32_t webConnection = kNativeNoSocket;
    intptr_t providedConnection = 0;
    // The TLS session over webConnection when it came to the secure port.
    NativeTlsSession* tls = nullptr;
    uint32_t webRemoteAddress = 0;
    int16_t idleInPool = 0;
    uint32_t poolSince = 0;
    bool quit = false;
    bool finished = false;
    std::unique_ptr<VWebContext> webContext;
    std::string requestBuffer;
    bool replySent = false;
    int16_t readStatus = 0;
    int64_t bytesSent = 0;
    int32_t pieces = 0;
    // The reply a method left: a file, a block with its type, a redirect.
    std::string replyFile;
    // The root folder (below the web folder) of the session whose reply
    // the process sends; empty: the web folder.
    std::string sessionFolder;
    bool replyIsData = false;
    std::string replyType;
    std::string replyData;
    std::string redirect;
    std::string body;   // the request's posted body
    // The process ran the application's code (tags, methods, posted
    // variables): its variables are that request's, so it is not reused
    // unless the settings reuse such processes ('wcon').
    bool ranLanguageCode = false;
    // A reply the code streams (WebSendRawReply): begun, chunked or
    // collected (the body kept for the end of the request), and the bytes
    // sent as chunks so far.
    bool streamBegun = false;
    bool streamChunked = false;
    bool streamCollecting = false;
    std::string streamBody;
    int64_t chunkTotal = 0;
};

struct ServerState {
    int16_t listener = 0;
    bool stopping = false;
    bool stopped = false;
    int16_t listenerError = 0;
    int32_t listenSocket = kNativeNoSocket;
    uint16_t boundPort = 0;
    // The secure listener: its socket and port, the configuration of its
    // sessions, and why the last start left it closed.
    int32_t secureSocket = kNativeNoSocket;
    uint16_t secureBoundPort = 0;
    NativeTlsConfig* tlsConfig = nullptr;
    std::string secureError;
    WebServerSettings settings;
    WebServerStartOptions options;
    std::string webFolder;
    WebServerStatistics statistics;
    uint64_t lastActivity = 0;
    // The web log: its file, the lines not yet written, and the hours from
    // GMT of the local clock (1000: not computed yet).
    int32_t logFile = kTbNoFile;
    std::string logBuffer;
    int32_t hoursFromGMT = 1000;
    // Counts the listener's starts: it changes once the socket is open or failed.
    uint32_t startSerial = 0;
    std::vector<std::unique_ptr<WebProcess>> processes;
};

ServerState sServer;
// The home page the language set outside the web's processes: it stands
// for the settings' one from then on.
std::string sDefaultHomePage;
bool sDefaultHomePageSet = false;
// The connection provider a plug-in installed, and the one the running
// listener takes its connections from (fixed at its start, so that every
// connection it gave is read, written and closed by the provider that gave
// it).
WebConnectionProvider sProvider;
WebConnectionProvider sActiveProvider;
// A method's default time-out for the web processes (0: the setting's).
int32_t sDefaultTimeoutTicks = 0;
NullWebAuthenticationDelegate sNullAuthentication;
WebAuthenticationDelegate* sAuthentication = &sNullAuthentication;
const bool kAuthenticationSlotListed = (RegisterDelegateSlot("WebAuthenticationDelegate",
    [](const void*) { return sAuthentication != &sNullAuthentication; }, nullptr), true);

uint64_t Now()
{
    return NativeMonotonicMilliseconds();
}

uint32_t ClockSeconds()
{
    return uint32_t(std::time(nullptr));
}

int64_t ConnectionTimeoutMs()
{
    const int32_t seconds = sServer.settings.keepAliveTimeout > 0 ? sServer.settings.keepAliveTimeout : 5;
    return int64_t(seconds) * 1000;
}

// One turn of a process that waits for a socket.
void WaitTurn()
{
    if (Now() - sServer.lastActivity > kBusyWindowMs)
        DelayProcess(CurrentProcessNumber(), 1);
    YieldNow();
}

void NoteActivity()
{
    sServer.lastActivity = Now();
}

// --- the connection provider ---

bool IsProvided(const WebProcess& wp)
{
    return wp.webConnection == kProvidedConnection;
}

// Waits while the provider's status word is above 0 (it completes later,
// from its idle routine), at most the connection time-out; true when it
// ended at 0.
bool WaitForProvider(const int32_t* status)
{
    const uint64_t start = Now();
    while (*status > 0) {
        if (int64_t(Now() - start) > ConnectionTimeoutMs() || QuitRequested)
            return false;
        if (sActiveProvider.idle != nullptr)
            sActiveProvider.idle();
        WaitTurn();
    }
    return *status == 0;
}

// Bytes read from the connection; kNativeSocketWouldBlock when none came
// yet, below 0 when it is gone.
int32_t ConnectionRead(WebProcess& wp, char* buffer, int32_t size)
{
    if (wp.tls != nullptr)
        return NativeTlsRead(wp.tls, buffer, size);
    if (!IsProvided(wp))
        return NativeSocketRead(wp.webConnection, buffer, size);
    int32_t count = size;
    int32_t status = 1;
    sActiveProvider.receive(wp.providedConnection, buffer, &count, &status);
    if (!WaitForProvider(&status) || count < 0 || count > size)
        return -1;
    return count == 0 ? kNativeSocketWouldBlock : count;
}

// Bytes written; kNativeSocketWouldBlock when none could be now, below 0
// when the connection is gone. The provider takes all of them or none.
int32_t ConnectionWrite(int32_t socket, intptr_t provided, const uint8_t* bytes, int32_t count,
    NativeTlsSession* tls = nullptr)
{
    if (tls != nullptr)
        return NativeTlsWrite(tls, bytes, count);
    if (socket != kProvidedConnection)
        return NativeSocketWrite(socket, bytes, count);
    int32_t status = 1;
    sActiveProvider.send(provided, reinterpret_cast<const char*>(bytes), count, &status);
    return WaitForProvider(&status) ? count : -1;
}

void ConnectionClose(int32_t socket, intptr_t provided, NativeTlsSession* tls = nullptr)
{
    // The session's end notice goes first, when the socket takes it now.
    NativeTlsFree(tls);
    if (socket != kProvidedConnection) {
        NativeSocketClose(socket);
        return;
    }
    int32_t status = 1;
    sActiveProvider.close(provided, &status);
    (void)WaitForProvider(&status);   // a close that fails leaves nothing to do
}

uint32_t ConnectionLocalAddress(const WebProcess& wp)
{
    return IsProvided(wp) ? 0 : NativeSocketLocalAddress(wp.webConnection);
}

// No context process could be made for the connection: the provider
// hears it with the start's result.
void NotifyNoContextProcess(int16_t code)
{
    if (sActiveProvider.accept != nullptr && sActiveProvider.noContext != nullptr)
        sActiveProvider.noContext(code);
}

std::string ResourceText(uint32_t type, int16_t id, bool* found)
{
    Handle resource = TbGetResource(type, id);
    *found = resource != nullptr && *resource != nullptr;
    if (!*found)
        return "";
    return std::string(reinterpret_cast<const char*>(*resource), size_t(TbGetHandleSize(resource)));
}

std::string ListItem(int16_t list, int16_t item, const char* fallback)
{
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    if (text[0] == 0)
        return fallback;
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// --- sending ---

int16_t WebSendBytes(WebProcess& wp, const void* data, size_t length)
{
    if (sServer.stopping)
        return 0;
    if (wp.readStatus != 0)
        return wp.readStatus;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    uint64_t last = Now();
    while (sent < length) {
        const int32_t chunk = int32_t(std::min<size_t>(length - sent, 1 << 20));
        const int32_t n = ConnectionWrite(wp.webConnection, wp.providedConnection, bytes + sent, chunk, wp.tls);
        if (n > 0) {
            sent += size_t(n);
            wp.bytesSent += n;
            last = Now();
            NoteActivity();
            continue;
        }
        if (n != kNativeSocketWouldBlock) {
            wp.readStatus = kErrConnectionGone;
            return wp.readStatus;
        }
        if (int64_t(Now() - last) > ConnectionTimeoutMs()) {
            wp.readStatus = kErrConnectionTimedOut;
            return wp.readStatus;
        }
        // A stop under way does not wait for a peer that reads nothing.
        if (sServer.stopping || wp.quit || QuitRequested) {
            wp.readStatus = kErrConnectionGone;
            return wp.readStatus;
        }
        WaitTurn();
    }
    return 0;
}

// The four bytes of an address from the highest, joined by ".".
std::string IPv4ToText(uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255)
        + "." + std::to_string(ip & 255);
}

// The request's "User-Agent" value; empty without one.
std::string GetUserAgent(const WebProcess& wp)
{
    std::string agent;
    (void)wp.webContext->GetRequestHeaderValue("User-Agent", &agent);   // none: the empty agent
    return agent;
}

int16_t SendText(WebProcess& wp, const std::string& text)
{
    return WebSendBytes(wp, text.data(), text.size());
}

// True after every (2 x priority)-th piece sent (after every piece with
// priority 0); the count restarts then.
bool CountSentPiece(WebProcess& wp)
{
    const int32_t every = 2 * sServer.settings.priority;
    if (every > 0 && ++wp.pieces < every)
        return false;
    wp.pieces = 0;
    return true;
}

// Pieces of 8192 bytes, with a time-slice check after every (2 x
// priority)-th piece.
int16_t WebSendBuffered(WebProcess& wp, const uint8_t* data, size_t length)
{
    if (wp.readStatus != 0 || length == 0)
        return wp.readStatus;
    size_t at = 0;
    while (length - at > size_t(kSendPiece) - 1 && wp.readStatus == 0) {
        (void)WebSendBytes(wp, data + at, kSendPiece);   // the send state holds the error
        at += kSendPiece;
        if (CountSentPiece(wp))
            CheckTimeSlice();
    }
    if (wp.readStatus == 0 && at < length)
        (void)WebSendBytes(wp, data + at, length - at);   // the send state holds the error
    return wp.readStatus;
}

// The header into a buffer, then sent.
int16_t SendHeader(WebProcess& wp)
{
    std::string header;
    wp.webContext->ReplyHeader().WriteHeader(&header);
    return SendText(wp, header);
}

// --- reading ---

int16_t WebReadRequest(WebProcess& wp)
{
    const uint64_t start = Now();
    uint64_t last = start;
    const int64_t timeout = ConnectionTimeoutMs();
    char buffer[4096];
    while (true) {
        const int32_t n = ConnectionRead(wp, buffer, sizeof buffer);
        if (n > 0) {
            const size_t from = wp.requestBuffer.size() > 3 ? wp.requestBuffer.size() - 3 : 0;
            wp.requestBuffer.append(buffer, size_t(n));
            last = Now();
            NoteActivity();
            if (wp.requestBuffer.find("\r\n\r\n", from) != std::string::npos)
                return 0;
            if (wp.requestBuffer.size() > size_t(kWebHeaderLimit) || wp.requestBuffer.size() > size_t(sServer.settings.requestMaximum))
                return kErrTooLarge;
            continue;
        }
        if (n != kNativeSocketWouldBlock)
            return kErrConnectionGone;
        const uint64_t now = Now();
        if (int64_t(now - last) > timeout || int64_t(now - start) > 4 * timeout)
            return kErrConnectionTimedOut;
        if (wp.quit || sServer.stopping || QuitRequested)
            return kErrConnectionGone;
        WaitTurn();
    }
}

// The body after the header, up to the request's Content-Length.
int16_t ReadRequestBody(WebProcess& wp, std::string* body)
{
    const int64_t length = wp.webContext->RequestContentLength();
    *body = wp.requestBuffer.substr(std::min(wp.webContext->HeaderEnd(), wp.requestBuffer.size()));
    if (length <= 0)
        return 0;
    const int64_t limit = std::min<int64_t>(sServer.settings.requestMaximum, kWebBodyLimit);
    if (length > limit)
        return kErrTooLarge;
    uint64_t last = Now();
    const uint64_t start = last;
    const int64_t timeout = ConnectionTimeoutMs();
    char buffer[4096];
    while (int64_t(body->size()) < length) {
        const int32_t n = ConnectionRead(wp, buffer,
            int32_t(std::min<int64_t>(sizeof buffer, length - int64_t(body->size()))));
        if (n > 0) {
            body->append(buffer, size_t(n));
            last = Now();
            NoteActivity();
            continue;
        }
        if (n != kNativeSocketWouldBlock)
            return kErrConnectionGone;
        const uint64_t now = Now();
        if (int64_t(now - last) > timeout || int64_t(now - start) > 4 * timeout)
            return kErrConnectionTimedOut;
        if (wp.quit || sServer.stopping || QuitRequested)
            return kErrConnectionGone;
        WaitTurn();
    }
    body->resize(size_t(length));
    return 0;
}

// --- the web folder ---

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/:\\") == std::string::npos;
}

// The URL path (relative, no leading "/") to a file inside the web folder:
// ".." leaves a folder that the path entered and is ignored at the web
// folder itself; the canonical path of what it names (symbolic links
// resolved) must lie inside the web folder's.
// Whether each name of the path below the (canonical) web folder exists and
// none is a symbolic link: the joined path is then canonical as it stands,
// and the whole path needs no resolving.
bool NoLinkBelow(const std::string& folder, const std::vector<std::string>& segments)
{
    std::string at = folder;
    for (const std::string& segment : segments) {
        at += "/";
        at += segment;
        struct stat entry = {};
        if (lstat(at.c_str(), &entry) != 0 || S_ISLNK(entry.st_mode))
            return false;
    }
    return true;
}

WebProcess* CurrentWebProcess();

// The root folder of the session whose files the running process finds:
// the session's own in its process, the one of the session whose reply a
// web process sends.
std::string SessionFolderOfRequest()
{
    if (const WebProcess* wp = CurrentWebProcess())
        return wp->sessionFolder;
    return WebRunningSessionFolder();
}

int16_t ResolveURLToFile(const std::string& path, std::string* real, TbNativeInfo* info)
{
    if (sServer.webFolder.empty() || path.empty() || path[0] == '/' || path[0] == '_')
        return kErrFileNotFound;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return kErrFileNotFound;
    std::vector<std::string> segments;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) {
            if (!IsPlainFileName(segment))
                return kErrFileNotFound;
            segments.push_back(segment);
            break;
        }
        if (segment == ".." || segment == "__") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    // A session's files are found from its root folder.
    const std::string root = SessionFolderOfRequest();
    if (!root.empty()) {
        std::vector<std::string> rooted;
        size_t at = 0;
        while (at <= root.size()) {
            const size_t slash = root.find('/', at);
            rooted.push_back(root.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
            if (slash == std::string::npos)
                break;
            at = slash + 1;
        }
        segments.insert(segments.begin(), rooted.begin(), rooted.end());
    }
    std::string candidate = sServer.webFolder;
    for (const std::string& segment : segments)
        candidate += "/" + segment;
    std::string canonical = candidate;
    if (!NoLinkBelow(sServer.webFolder, segments)) {
        char resolved[4096];
        if (TbNativeRealPath(candidate.c_str(), resolved, sizeof resolved) != 0)
            return kErrFileNotFound;
        canonical = resolved;
    }
    if (canonical.compare(0, sServer.webFolder.size() + 1, sServer.webFolder + "/") != 0)
        return kErrFileNotFound;
    if (TbNativeGetInfo(canonical.c_str(), info) != 0 || info->isFolder)
        return kErrFileNotFound;
    *real = canonical;
    return 0;
}

// The web folder: the setting, relative to the default folder unless it is
// absolute; made when missing, with the program's index page.
std::string SetUpWebFolder()
{
    std::string folder = sServer.settings.webFolder;
    if (folder.empty() || folder == "/")
        folder = sServer.options.defaultFolder;
    else if (folder[0] != '/')
        folder = sServer.options.defaultFolder + "/" + folder;
    TbNativeInfo info = {};
    if (TbNativeGetInfo(folder.c_str(), &info) != 0) {
        if (TbNativeMakeFolder(folder.c_str()) == 0) {
            bool found = false;
            const std::string page = ResourceText(FourCC("Html"), 1, &found);
            int32_t file = kTbNoFile;
            if (found && TbNativeCreateNew((folder + "/index.html").c_str(), &file) == 0) {
                int32_t written = 0;
                // A page that cannot be written leaves the folder without one; nothing else depends on it.
                (void)TbNativeWrite(file, page.data(), int32_t(page.size()), &written);
                (void)TbNativeClose(file);
            }
        }
    }
    char resolved[4096];
    if (TbNativeRealPath(folder.c_str(), resolved, sizeof resolved) != 0)
        return "";
    return resolved;
}

// --- the web log ---

constexpr size_t kLogBlock = 2048;

void OpenWebLog()
{
    if (!sServer.settings.webLog || sServer.logFile != kTbNoFile)
        return;
    const std::string path = sServer.options.defaultFolder + "/" + ListItem(401, 5, "logweb.txt");
    int32_t file = kTbNoFile;
    if (TbNativeOpen(path.c_str(), kTbNativeReadWrite, &file) != 0 && TbNativeCreateNew(path.c_str(), &file) != 0)
        return;
    int64_t size = 0;
    if (TbNativeGetSize(file, &size) != 0 || TbNativeSeek(file, size, /*fromStart=*/true) != 0) {
        (void)TbNativeClose(file);   // no log rather than one written over
        return;
    }
    sServer.logFile = file;
    sServer.logBuffer.clear();
}

// Writes the collected lines in blocks of at least 2048 bytes, or all of
// them with force. The file layer does not yield, so no other process can
// write the buffer meanwhile.
void FlushWebLog(bool force)
{
    if (sServer.logFile == kTbNoFile)
        return;
    if (sServer.logBuffer.size() < kLogBlock && !(force && !sServer.logBuffer.empty()))
        return;
    int32_t written = 0;
    // A line that cannot be written is lost; the server goes on serving.
    (void)TbNativeWrite(sServer.logFile, sServer.logBuffer.data(), int32_t(sServer.logBuffer.size()), &written);
    sServer.logBuffer.clear();
}

void CloseWebLog()
{
    if (sServer.logFile == kTbNoFile)
        return;
    FlushWebLog(/*force=*/true);
    (void)TbNativeClose(sServer.logFile);   // written and flushed above
    sServer.logFile = kTbNoFile;
}

int32_t HoursFromGMT()
{
    if (sServer.hoursFromGMT == 1000) {
        const int64_t now = int64_t(std::time(nullptr));
        TbNativeTimeParts local = {};
        TbNativeTimeParts gmt = {};
        TbNativeSplitTime(now, /*local=*/true, &local);
        TbNativeSplitTime(now, /*local=*/false, &gmt);
        int32_t hours = local.hour - gmt.hour;
        if (local.day != gmt.day)
            hours += (local.year * 400 + local.month * 32 + local.day > gmt.year * 400 + gmt.month * 32 + gmt.day) ? 24 : -24;
        sServer.hoursFromGMT = hours;
    }
    return sServer.hoursFromGMT;
}

// The log record of a request as it arrives: its client and its time.
WebLogRecord BeginLogRecord(const WebProcess& wp)
{
    WebLogRecord record;
    record.clientAddress = wp.webRemoteAddress;
    record.seconds = int64_t(std::time(nullptr));
    return record;
}

// The rest of the record once the request was served: the user, the
// request line, the status and the bytes of the reply. False when there is
// nothing to log (no log file, or no request that could be read).
bool EndLogRecord(const WebProcess& wp, WebLogRecord* record)
{
    if (sServer.logFile == kTbNoFile || wp.webContext == nullptr || !wp.webContext->IsParsed())
        return false;
    record->user = wp.webContext->UserName();
    for (char& c : record->user)
        if (c == '\n' || c == '\r' || c == ' ')
            c = '_';
    record->hoursFromGMT = HoursFromGMT();
    record->requestLine = wp.requestBuffer.substr(0, std::min<size_t>(wp.requestBuffer.find_first_of("\r\n"), 255));
    record->status = wp.webContext->ReplyHeader().GetStatus();
    record->bytes = wp.replySent ? wp.webContext->ReplyHeader().GetContentLength() : 0;
    return true;
}

// The line of the request just served.
void WebLogRequest(const WebLogRecord& record)
{
    sServer.logBuffer += WebLogLine(record);
    FlushWebLog(/*force=*/false);
}

// --- replies ---

void PutNoCacheHeaders(VHTTPHeader& header)
{
    header.SetField("Pragma", "no-cache", true);
}

int16_t WebSendErrorPage(WebProcess& wp, int16_t page, const std::string& errorText = std::string())
{
    if (wp.replySent)
        return 0;
    int32_t status = 200;
    if (page == 45)
        status = 404;
    else if (page == 46 || page == 48 || page == 50 || page == 51 || page == 53)
        status = 500;
    else if (page == 54)
        status = 403;
    else if (page == 55)
        status = 502;
    else if (page == 56 || page == 57)
        status = 503;
    bool found = false;
    std::string body = ResourceText(FourCC("Html"), page, &found);
    // The error that made the page, when one is told, above the page's end.
    if (!errorText.empty()) {
        const std::string said = "<P><B>" + WebEncodeText(errorText, kEncodeHtml, false, true) + "</B></P>\r\n";
        const size_t end = body.rfind("</BODY>");
        body.insert(end == std::string::npos ? body.size() : end, said);
    }
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetStatus(status);
    header.SetField("Connection", "close", true);
    header.SetContentLength(int64_t(body.size()));
    header.SetHTMLContentType(true);
    std::string reply;
    header.WriteHeader(&reply);
    reply += body;
    wp.replySent = true;
    return SendText(wp, reply);
}

// Empties the page cache and gives it the size the settings allow.
void CacheReset()
{
    TheWebPageCache().CacheReset(sServer.settings.pageCache ? sServer.settings.pageCacheBytes : 0);
}

// True when the request's "If-Modified-Since" date is not before the
// file's modification date; false without the field or a date in it.
bool IsNotModifiedSince(const WebProcess& wp, int64_t modified)
{
    std::string since;
    int64_t sinceSeconds = 0;
    return wp.webContext->GetRequestHeaderValue("If-Modified-Since", &since)
        && ParseHTTPDate(since.substr(0, 255), &sinceSeconds) && modified <= sinceSeconds;
}

int16_t WebSendFile(WebProcess& wp, std::string path)
{
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    std::string type;
    const int32_t flags = MimeTypeForPath(path, &type);
    WebPageCache& cache = TheWebPageCache();
    const bool cacheable = (flags & (kMimeTagPage | kMimePicture)) != 0 && cache.Limit() > 0;
    WebCacheRecord record;
    record.name = path.substr(0, 255);
    const uint32_t now = ClockSeconds();
    std::vector<uint8_t> data;
    bool haveData = false;
    bool large = false;
    bool justCached = false;
    int64_t size = 0;
    int64_t modified = 0;
    std::string real;
    TbNativeInfo info = {};
    if (cacheable) {
        // A copy: sending yields, and another process may change the cache meanwhile.
        if (const std::vector<uint8_t>* cached = cache.CacheLookup(&record, now)) {
            data = *cached;
            haveData = true;
            if (now - record.checkTime > 60) {
                record.checkTime = now;
                if (ResolveURLToFile(path, &real, &info) != 0) {
                    cache.CacheRemove(record.name, 0, 0);
                    return kErrFileNotFound;
                }
                if (info.modificationSeconds != record.catalogDate) {
                    cache.CacheRemove(record.name, 0, 0);
                    haveData = false;
                } else {
                    cache.CacheUpdateRecord(record);
                }
            }
            modified = record.catalogDate;
            size = int64_t(data.size());
        }
    }
    if (!haveData) {
        const int16_t err = ResolveURLToFile(path, &real, &info);
        if (err != 0)
            return err;
        size = info.size;
        modified = info.modificationSeconds;
        if (size > kLargeFile) {
            large = true;
        } else {
            const int32_t readError = TbNativeReadWholeFile(real.c_str(), kLargeFile, &data);
            if (readError != 0)
                return TbNativeIsNotFound(readError) ? kErrFileNotFound : kErrNoMemory;
            size = int64_t(data.size());
            haveData = true;
            const bool bigImage = (flags & kMimePicture) != 0 && size > kLargeImage;
            if (cacheable && !bigImage) {
                record.catalogDate = modified;
                record.checkTime = now;
                justCached = cache.WebCacheAdd(record, data.data(), data.size(), now);
            }
        }
    }
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    if (!justCached && IsNotModifiedSince(wp, modified)) {
        header.SetStatus(304);
        wp.replySent = true;
        return SendHeader(wp);
    }
    if (!type.empty())
        header.SetField("Content-Type", type, true);
    header.SetContentLength(size);
    header.SetField("Last-Modified", FormatHTTPDate(modified), true);
    header.SetField("Connection", "close", true);
    if (!large && wp.webContext->Kind() != kRequestHead) {
        // A small file goes out with its header, in the same pieces.
        std::string reply;
        header.WriteHeader(&reply);
        reply.append(reinterpret_cast<const char*>(data.data()), data.size());
        (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());   // the send state holds the error
        wp.replySent = true;
        return wp.readStatus;
    }
    (void)SendHeader(wp);   // the send state holds the error
    if (wp.readStatus == 0 && wp.webContext->Kind() != kRequestHead) {
        if (large) {
            int32_t file = kTbNoFile;
            if (TbNativeOpen(real.c_str(), kTbNativeRead, &file) != 0)
                return kErrFileNotFound;
            std::vector<uint8_t> piece(kSendPiece);
            int64_t done = 0;
            while (wp.readStatus == 0 && done < size) {
                int32_t count = kSendPiece;
                if (TbNativeRead(file, piece.data(), &count) != 0 || count <= 0)
                    break;
                (void)WebSendBytes(wp, piece.data(), size_t(count));   // the send state holds the error
                done += count;
                CheckTimeSlice();
            }
            (void)TbNativeClose(file);   // read only: nothing to lose
        } else {
            (void)WebSendBuffered(wp, data.data(), data.size());   // the send state holds the error
        }
    }
    wp.replySent = true;
    return wp.readStatus;
}

int16_t WebSendStatsPage(WebProcess& wp, bool pagesOnly)
{
    const std::string page = WebStatisticsText(pagesOnly);
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetField("Content-Type", "text/plain", true);
    header.SetContentLength(int64_t(page.size()));
    PutNoCacheHeaders(header);
    header.SetExpires(-1, true);
    std::string reply;
    header.WriteHeader(&reply);
    reply += page;
    wp.replySent = true;
    return SendText(wp, reply);
}

int16_t SendTestPage(WebProcess& wp)
{
    const std::string agent = GetUserAgent(wp);
    const std::string address = IPv4ToText(wp.webRemoteAddress);
    const std::string body = "Date: " + FormatHTTPDate(int64_t(std::time(nullptr))) + "\r\n" + GetServerName(true)
        + "\r\n" + "User-Agent:" + agent + " @ " + address + "\r\n";
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetField("Pragma", "no-cache", true);
    header.SetField("Content-Type", "text/plain", true);
    header.SetContentLength(int64_t(body.size()));
    std::string reply;
    header.WriteHeader(&reply);
    reply += body;
    wp.replySent = true;
    return SendText(wp, reply);
}

int16_t SendBlankPage(WebProcess& wp)
{
    static const char kBody[] = "<HTML>\r\n<HEAD>\r\n<TITLE>\r\n&nbsp;\r\n</TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n";
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetField("Content-Type", "text/html;Charset=ISO-8859-1", true);
    header.SetContentLength(int64_t(sizeof kBody - 1));
    std::string reply;
    header.WriteHeader(&reply);
    reply.append(kBody, sizeof kBody - 1);
    wp.replySent = true;
    return SendText(wp, reply);
}

int16_t SendUnauthorized(WebProcess& wp)
{
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetStatus(401);
    header.SetContentLength(0);
    header.SetField("Connection", "close", true);
    wp.replySent = true;
    return SendHeader(wp);
}

// --- pages with tags and methods ---

WebCaller CallerOf(WebProcess& wp)
{
    WebCaller caller;
    caller.user = wp.webContext->UserName();
    caller.password = wp.webContext->Password();
    caller.passwordsOn = sServer.settings.passwordOptions[0] != 0;
    return caller;
}

// What lies between a page's BODY tags (the whole page without them).
std::string BodyOf(const std::string& page)
{
    const int64_t open = FindText("<BODY", page);
    if (open < 0)
        return page;
    const size_t start = page.find('>', size_t(open));
    if (start == std::string::npos)
        return page;
    const int64_t close = FindText("</BODY", page.substr(start + 1));
    return page.substr(start + 1, close < 0 ? std::string::npos : size_t(close));
}

// The folder part of a URL path relative to the web folder ("" or "a/b/").
std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string RunPageTags(WebProcess& wp, const std::string& page, const std::string& folder, const std::string& real,
    bool included)
{
    wp.ranLanguageCode = true;
    WebPageContext context;
    context.noIncludes = included;
    context.pageFile = real;
    context.bracketSyntax = sServer.settings.pageTags == 0;
    WebLanguageTagHost host(CallerOf(wp), [&wp, folder, real](const std::string& name,
                                              const WebPageContext& inner, std::string* out) {
        std::string path = name[0] == '/' ? name.substr(1) : folder + name;
        std::string file;
        TbNativeInfo info = {};
        if (ResolveURLToFile(path, &file, &info) != 0 || file == real || (MimeTypeForPath(path, nullptr) & kMimeTagPage) == 0)
            return false;
        std::vector<uint8_t> data;
        if (TbNativeReadWholeFile(file.c_str(), kLargestTagPage, &data) != 0)
            return false;
        WebLanguageTagHost none(CallerOf(wp), nullptr);
        WebPageContext context = inner;
        context.pageFile = file;
        *out = BodyOf(WebRunTagPasses(std::string(data.begin(), data.end()), none, context));
        return true;
    });
    return WebRunTagPasses(page, host, context);
}

int16_t WebSendPageFile(WebProcess& wp, std::string path)
{
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    std::string real;
    TbNativeInfo info = {};
    const int16_t resolved = ResolveURLToFile(path, &real, &info);
    if (resolved != 0)
        return resolved;
    std::vector<uint8_t> data;
    const int32_t readError = TbNativeReadWholeFile(real.c_str(), kLargestTagPage, &data);
    if (readError != 0)
        return TbNativeIsNotFound(readError) ? kErrFileNotFound : kErrNoMemory;
    const std::string page = RunPageTags(wp, std::string(data.begin(), data.end()), FolderOfPath(path), real, false);
    if (wp.replySent)
        return 0;
    std::string type;
    const int32_t flags = MimeTypeForPath(path, &type);
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetField("Connection", "close", true);
    header.SetField("Last-Modified", FormatHTTPDate(info.modificationSeconds), false);
    PutNoCacheHeaders(header);
    if ((flags & kMimeXml) != 0 && !type.empty())
        header.SetField("Content-Type", type, true);
    else if (!WebCharSetName().empty())
        header.SetHTMLContentType(true);
    else
        header.SetField("Content-Type", "text/html", true);
    header.SetContentLength(int64_t(page.size()));
    (void)SendHeader(wp);   // the send state holds the error
    if (wp.readStatus == 0 && wp.webContext->Kind() != kRequestHead)
        (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(page.data()), page.size());
    wp.replySent = true;
    return wp.readStatus;
}

// The form data of a post (or a method URL's query): OK is 0 unless the
// form posts a value for it; COMPILER_WEB declares the types the posted
// texts are read by.
// The multipart boundary of the request a web process serves; empty for
// any other body.
std::string RequestBoundary(const WebProcess& wp)
{
    return GetMultipartBoundary(wp.requestBuffer.substr(0, std::min(wp.webContext->HeaderEnd(), wp.requestBuffer.size())));
}

void BindPostedVariables(const std::string& body, const std::string& boundary = std::string())
{
    SetOKStatus(0);
    RunCompilerWebMethod();
    for (const WebPostedPair& pair : WebDecodePost(body, boundary).pairs)
        if (pair.kind == WebPostedKind::kProcessVariable || pair.kind == WebPostedKind::kOther)
            WebBindPostedVariable(pair.target, pair.value);
}

int16_t WebReplyAfterMethod(WebProcess& wp);

// A request of a browser session: served by the session's context
// process; the reply it leaves is sent here.
// A picture with its date (and, kept a day, its expiry) and its type; a
// missing one has no body.
int16_t WebSendPicture(WebProcess& wp, const WebPicture& picture)
{
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetStatus(200);
    header.SetLastModified(/*replace=*/true);
    if (picture.expires)
        header.SetExpires(2, true);
    if (picture.found)
        header.SetField("Content-Type", picture.type, true);
    header.SetContentLength(int64_t(picture.data.size()));
    wp.replySent = true;
    (void)SendHeader(wp);   // the send state holds the error
    if (wp.readStatus == 0 && wp.webContext->Kind() != kRequestHead)
        (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(picture.data.data()), picture.data.size());
    return wp.readStatus;
}

// "/KQimg/KQmenupict": the file "menu.gif" of the database's folder, sent
// as it is after a status line of its own; a missing file sends the lines
// alone.
int16_t SendMenuPicture(WebProcess& wp)
{
    constexpr int64_t kLargestMenuPicture = 8 * 1024 * 1024;
    std::vector<uint8_t> data;
    if (TbNativeReadWholeFile((sServer.options.defaultFolder + "/menu.gif").c_str(), kLargestMenuPicture, &data) != 0)
        data.clear();   // no file: the header alone
    wp.replySent = true;
    const std::string header = "HTTP/1.0 200 OK\r\nServer: KQ_Quillon_D/2004\r\nContent-Type: image/gif\r\n\r\n";
    (void)SendText(wp, header);   // the send state holds the error
    if (wp.readStatus == 0 && wp.webContext->Kind() != kRequestHead)
        (void)WebSendBuffered(wp, data.data(), data.size());   // the send state holds the error
    return wp.readStatus;
}

// "/KQImgField/T.F.R-...": the picture field F of record R of table T for
// a page without a session, read in the web process; the web
// authentication decides as for a method called from a URL. Anything else
// gets the empty picture reply.
int16_t WebFieldPictureReply(WebProcess& wp, const std::string& url)
{
    wp.ranLanguageCode = true;
    WebPicture picture;
    WebFieldPictureRequest request;
    std::string pict;
    if (WebImageFieldRequestOf(wp.webContext->Path().substr(12), &request) && WebAuthenticateCall(CallerOf(wp), url)
        && WebFieldPicture(request.table, request.field, request.record, &pict) && WebPictureAsImage(pict, &picture))
        picture.expires = true;
    return WebSendPicture(wp, picture);
}

// startPath: not empty, a new session for that URL, which no file of the
// web folder answered (the contextual mode).
WebReplyFilter sReplyFilter;

// A session's request, shown to the plug-in's reply filter as it came.
void WebFilterRequest(const WebProcess& wp)
{
    if (sReplyFilter.request == nullptr)
        return;
    const std::string header = wp.requestBuffer.substr(0, std::min(wp.webContext->HeaderEnd(), wp.requestBuffer.size()));
    sReplyFilter.request(header.data(), int32_t(std::min<size_t>(header.size(), INT32_MAX)));
}

// A session's reply (header and body) shown to the plug-in's reply filter:
// the bytes it answers instead, or null (none, or no filter).
char* WebFilterContextReply(const std::string& bytes, int32_t* count)
{
    char* given = nullptr;
    *count = 0;
    if (sReplyFilter.reply != nullptr && bytes.size() <= size_t(INT32_MAX))
        sReplyFilter.reply(bytes.data(), int32_t(bytes.size()), &given, count);
    if (given != nullptr && *count < 0) {
        if (sReplyFilter.release != nullptr)
            sReplyFilter.release(given, *count);
        return nullptr;
    }
    return given;
}

// The send step of a session's reply: its header and body, or the bytes
// the plug-in's reply filter answers instead, handed back to it once sent.
int16_t WebSendReply(WebProcess& wp, const std::string& body)
{
    std::string bytes;
    wp.webContext->ReplyHeader().WriteHeader(&bytes);
    if (wp.webContext->Kind() != kRequestHead)
        bytes += body;
    int32_t givenCount = 0;
    char* given = WebFilterContextReply(bytes, &givenCount);
    if (given != nullptr)
        (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(given), size_t(givenCount));   // the send state holds the error
    else
        (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());   // the same
    if (given != nullptr && sReplyFilter.release != nullptr)
        sReplyFilter.release(given, givenCount);
    wp.replySent = true;
    return wp.readStatus;
}

int16_t ServeContextual(WebProcess& wp, bool post, const std::string& body, const std::string& startPath = "")
{
    WebContextRequest request;
    request.post = post;
    request.path = startPath.empty() ? wp.webContext->Path() : startPath;
    request.hasQuery = startPath.empty() && wp.webContext->HasQuery();
    request.query = request.hasQuery ? wp.webContext->RawQuery() : std::string();
    request.contextSession = wp.webContext->ContextNumber();
    request.sequence = wp.webContext->SequenceNumber();
    request.firstQueryNumber = wp.webContext->FirstQueryNumber();
    request.secondQueryNumber = wp.webContext->SecondQueryNumber();
    request.body = body;
    request.peerAddress = wp.webRemoteAddress;
    request.localAddress = ConnectionLocalAddress(wp);
    request.header = wp.requestBuffer.substr(0, std::min(wp.webContext->HeaderEnd(), wp.requestBuffer.size()));
    request.caller = CallerOf(wp);
    request.timeoutTicks = sDefaultTimeoutTicks > 0 ? sDefaultTimeoutTicks : sServer.settings.contextTimeoutTicks;
    request.userAgent = GetUserAgent(wp);   // empty without one: the table layout
    request.cookies = sServer.settings.cookies;
    request.hasHost = wp.webContext->GetRequestHeaderValue("Host", &request.host);
    if (request.contextSession == 0)
        ++sServer.statistics.sessions;
    wp.ranLanguageCode = true;
    if (request.contextSession != 0)
        WebFilterRequest(wp);
    WebContextReply reply;
    const int16_t result = startPath.empty() ? (post ? WebContextPost(request, &reply) : WebContextGet(request, &reply))
                                             : WebStartSessionForURL(request, &reply);   // a failure leaves its error page
    // A session the request needed could not be made.
    if (result != 0 && request.contextSession == 0)
        NotifyNoContextProcess(kErrNoMemory);
    if (reply.errorPage != 0)
        return WebSendErrorPage(wp, reply.errorPage, reply.errorText);
    if (reply.picture) {
        WebPicture picture;
        picture.found = !reply.body.empty();
        picture.expires = reply.pictureExpires;
        picture.type = reply.type;
        picture.data = std::move(reply.body);
        return WebSendPicture(wp, picture);
    }
    if (!reply.file.empty()) {
        wp.replyIsData = false;
        wp.replyFile = reply.file;
        wp.sessionFolder = reply.folder;
        return WebReplyAfterMethod(wp);
    }
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    header.SetStatus(reply.status);
    header.SetField("Connection", "close", true);
    PutNoCacheHeaders(header);
    header.SetExpires(-1, true);
    if (reply.status == 302)
        header.SetField("Location", reply.location, true);
    if (reply.status != 200) {
        header.SetContentLength(0);
        wp.replySent = true;
        return SendHeader(wp);
    }
    if (reply.type.empty() || EqualsNoCase(reply.type, "text/html"))
        header.SetHTMLContentType(true);
    else
        header.SetField("Content-Type", reply.type, true);
    header.SetContentLength(int64_t(reply.body.size()));
    return WebSendReply(wp, reply.body);
}

// The reply the method left: a redirect, a block of data, or a file (a
// page with tags has them done); none is the not-found page.
int16_t WebReplyAfterMethod(WebProcess& wp)
{
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    if (!wp.redirect.empty()) {
        header.SetStatus(302);
        header.SetField("Location", wp.redirect, true);
        header.SetField("Connection", "close", true);
        header.SetContentLength(0);
        wp.replySent = true;
        return SendHeader(wp);
    }
    if (wp.replyIsData) {
        const std::string data = wp.replyData;   // a copy: sending yields
        header.SetField("Content-Type", wp.replyType, true);
        header.SetField("Connection", "close", true);
        PutNoCacheHeaders(header);
        header.SetContentLength(int64_t(data.size()));
        (void)SendHeader(wp);   // the send state holds the error
        if (wp.readStatus == 0 && wp.webContext->Kind() != kRequestHead)
            (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(data.data()), data.size());
        wp.replySent = true;
        return wp.readStatus;
    }
    if (wp.replyFile.empty())
        return kErrFileNotFound;
    const std::string file = wp.replyFile;
    if ((MimeTypeForPath(file, nullptr) & kMimeTagPage) != 0)
        return WebSendPageFile(wp, file);
    return WebSendFile(wp, file);
}

WebProcess* CurrentWebProcess()
{
    const int16_t current = CurrentProcessNumber();
    for (const auto& wp : sServer.processes)
        if (!wp->finished && wp->process == current && current != 0)
            return wp.get();
    return nullptr;
}

// "/KQACTION/NAME...": the form data (the body of a POST, the query of a
// GET) bound to variables first, then the method. It sends nothing itself:
// without a reply of the method's the request ends with page 45.
int16_t WebPostToMethod(WebProcess& wp, const std::string& url, const std::string* body)
{
    wp.ranLanguageCode = true;
    if (body != nullptr)
        BindPostedVariables(*body, RequestBoundary(wp));
    else if (wp.webContext->HasQuery())
        BindPostedVariables(wp.webContext->RawQuery());
    const int16_t error = WebCallMethod(url, CallerOf(wp), true, nullptr);
    if (error != 0 || wp.replySent)
        return error;
    return WebReplyAfterMethod(wp);
}

// --- the CGI gateway ---

// The program's reply: as it wrote it for an "nph-" program, else its
// header read into the reply header before its body.
int16_t WebSendScriptOutput(WebProcess& wp, const std::string& output, bool nonParsed)
{
    wp.replySent = true;
    if (nonParsed)
        return WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(output.data()), output.size());
    std::vector<std::pair<std::string, std::string>> fields;
    size_t bodyStart = 0;
    if (!ParseWrittenHeader(output, &fields, &bodyStart)) {
        fields.clear();
        bodyStart = 0;
    }
    VHTTPHeader& header = wp.webContext->ReplyHeader();
    bool statusGiven = false;
    for (const auto& field : fields) {
        if (EqualsNoCase(field.first, "Status")) {
            const int32_t status = std::atoi(field.second.c_str());
            if (status >= 100 && status <= 999) {
                header.SetStatus(status);
                statusGiven = true;
            }
        } else if (EqualsNoCase(field.first, "Location")) {
            header.SetField("Location", field.second, true);
            if (!statusGiven)
                header.SetStatus(302);
        } else if (!EqualsNoCase(field.first, "Content-Length") && !EqualsNoCase(field.first, "Connection")) {
            header.SetField(field.first, field.second, true);
        }
    }
    header.SetField("Connection", "close", true);
    header.SetContentLength(int64_t(output.size() - bodyStart));
    (void)SendHeader(wp);   // the send state holds the error
    if (wp.readStatus == 0 && wp.webContext->Kind() != kRequestHead)
        (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(output.data()) + bodyStart, output.size() - bodyStart);
    return wp.readStatus;
}

int16_t WebScriptGateway(WebProcess& wp, const char* method, const std::string* body)
{
    VWebContext& context = *wp.webContext;
    int32_t status = 0;
    WebCgiScript script;
    std::string file;
    TbNativeInfo info = {};
    int32_t flags = 0;
    if (!SplitCgiURL(context.Path(), &script) || ResolveURLToFile(script.path, &file, &info) != 0) {
        status = 404;
    } else {
        flags = MimeTypeForPath(script.path, nullptr);
        // Only what a "cgi-bin" folder of the web folder holds runs.
        if (file.find("/cgi-bin/", sServer.webFolder.size()) == std::string::npos)
            status = 403;
        else if ((flags & (kMimeExecutable | kMimeScript | kMimeLibrary)) == 0)
            status = 403;
        else if (script.pathInfo.find("..") != std::string::npos || script.pathInfo.find("//") != std::string::npos)
            status = 403;
    }
    script.query = context.RawQuery();
    std::string output;
    bool nonParsed = false;
    if (status == 0) {
        WebCgiRequest request;
        request.method = method;
        request.decodedPath = context.Path();
        request.url = context.RequestLine();
        const size_t space = request.url.find(' ');
        request.url = space == std::string::npos ? std::string() : request.url.substr(space + 1);
        request.url = request.url.substr(0, request.url.find(' '));
        request.header = wp.requestBuffer.substr(0, context.HeaderEnd());
        size_t line = request.header.find('\n');
        while (line != std::string::npos && line + 1 < request.header.size()) {
            const size_t end = request.header.find('\n', line + 1);
            std::string text = request.header.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            const size_t colon = text.find(':');
            if (colon != std::string::npos && colon > 0) {
                std::string value;
                (void)context.GetRequestHeaderValue(text.substr(0, colon), &value);   // absent: empty
                request.fields.emplace_back(text.substr(0, colon), value);
            }
            line = end;
        }
        if (body != nullptr)
            request.body = *body;
        request.user = context.UserName();
        request.serverAddress = IPv4ToText(ConnectionLocalAddress(wp));
        request.remoteAddress = IPv4ToText(wp.webRemoteAddress);
        request.secure = wp.tls != nullptr;
        request.port = request.secure ? sServer.secureBoundPort : sServer.boundPort;
        const std::string name = file.substr(file.rfind('/') + 1);
        nonParsed = name.size() > 3 && StartsWithNoCase(name, "nph-");
        const std::vector<std::string> environment = BuildCgiEnvironment(request, script, file, sServer.webFolder);
        const std::string input = body != nullptr && std::string(method) == "POST" ? *body : std::string();
        if ((flags & kMimeLibrary) != 0) {
            // An extension library writes the whole reply itself.
            status = RunIsapiExtension(file, environment, input, sServer.webFolder, [] { WaitTurn(); }, &output);
            nonParsed = true;
        } else {
            status = RunCgiProgram(file, (flags & kMimeScript) != 0, environment, input, [] { WaitTurn(); }, &output);
        }
    }
    if (status == 0)
        return WebSendScriptOutput(wp, output, nonParsed);
    switch (status) {
    case 403:
        return WebSendErrorPage(wp, 54);
    case 404:
        return WebSendErrorPage(wp, 45);
    case 502:
        return WebSendErrorPage(wp, 55);
    case 504:
        return WebSendErrorPage(wp, 53);
    default:
        return WebSendErrorPage(wp, 51);
    }
}

// --- the session start ---

// A URL no file of the web folder answers starts a session. In the
// non-contextual mode (the setting's default) the database's web
// connection method runs in the web process itself, with the URL, the
// request's header and the two addresses, after the authentication step;
// the reply it left is sent (none: the not-found page). In the contextual
// mode the URL opens a session whose context process runs the method.
int16_t WebBeginSession(WebProcess& wp, const std::string& url)
{
    wp.ranLanguageCode = true;
    // The URL as the method gets it: its query stays.
    std::string path = url;
    if (sServer.settings.removeSlash && path.size() > 1 && path[0] == '/')
        path.erase(0, 1);
    if (!sServer.settings.nonContextual)
        return ServeContextual(wp, false, std::string(), path.substr(0, kWebMaxCellText));
    if (!WebAuthenticateCall(CallerOf(wp), path))
        return kErrFileNotFound;
    WebDatabaseMethodArgs args;
    args.url = path.substr(0, kWebMaxCellText);
    args.header = wp.requestBuffer.substr(0, std::min(wp.webContext->HeaderEnd(), kWebMaxCellText));
    args.browserAddress = IPv4ToText(wp.webRemoteAddress);
    args.serverAddress = IPv4ToText(ConnectionLocalAddress(wp));
    args.user = wp.webContext->UserName();
    (void)WebRunDatabaseMethod(kWebConnectionMethodKind, args, false, nullptr);   // none: nothing ran, nothing to send
    if (wp.replySent)
        return 0;
    return WebReplyAfterMethod(wp);
}

// --- dispatch ---

int16_t WebDispatchURL(WebProcess& wp, std::string url)
{
    wp.replySent = false;
    CheckTimeSlice();
    if (FindText("/cgi-bin/", url) >= 0)
        return WebScriptGateway(wp, "GET", nullptr);
    if (StartsWithNoCase(url, "/KQSSI"))
        return WebSendErrorPage(wp, 54);
    if (StartsWithNoCase(url, "/KQImgField/"))
        return WebFieldPictureReply(wp, url);
    if (IsWsdlURL(url)) {
        wp.replySent = true;
        const bool secure = wp.tls != nullptr;
        return SendText(wp, GenerateWsdl(*wp.webContext, sServer.settings,
            secure ? sServer.secureBoundPort : sServer.boundPort, secure));
    }
    if (StartsWithNoCase(url, "/KQWSDL") && (url.size() == 7 || url[7] == '/'))
        return kErrFileNotFound;
    if (StartsWithNoCase(url, "/KQWEBTEST"))
        return SendTestPage(wp);
    if (StartsWithNoCase(url, "/KQBLANK"))
        return SendBlankPage(wp);
    if (StartsWithNoCase(url, "/KQACTION/"))
        return WebPostToMethod(wp, url, nullptr);
    if (const std::string& path = wp.webContext->Path(); StartsWithNoCase(path, "/KQimg/KQmenupict")
        && (path.size() == 17 || path[17] == '/'))
        return SendMenuPicture(wp);
    // Pictures of the structure and the program need no session.
    if (StartsWithNoCase(url, "/KQimg/") && wp.webContext->ContextNumber() == 0)
        return WebSendPicture(wp, WebPictureOfPath(wp.webContext->Path()));
    if (IsContextualRequest(wp.webContext->Path(), wp.webContext->ContextNumber()))
        return ServeContextual(wp, false, std::string());
    if (StartsWithNoCase(url, "/KQCGI/") || StartsWithNoCase(url, "/KQCGI?"))
        return kErrFileNotFound;   // sessions have no start here
    const bool clearCache = StartsWithNoCase(url, "/KQCACHECLEAR");
    const bool htmlStatistics = StartsWithNoCase(url, "/KQHTMLSTATS");
    if (StartsWithNoCase(url, "/KQSTATS") || htmlStatistics || clearCache) {
        if (!sAuthentication->MayReadStatistics(wp.webContext->UserName(), wp.webContext->Password()))
            return SendUnauthorized(wp);
        if (clearCache)
            CacheReset();
        return WebSendStatsPage(wp, htmlStatistics);
    }
    if (!url.empty() && url.back() == '/') {
        if (sServer.settings.homePage.empty())
            return WebBeginSession(wp, url);
        url += sServer.settings.homePage;
    }
    std::string copy = url;
    for (char cut : {'?', '$'}) {
        const size_t at = copy.find(cut);
        if (at != std::string::npos && at > 0)
            copy.erase(at);
    }
    const int32_t flags = MimeTypeForPath(copy, nullptr);
    if ((flags & kMimePhp) != 0)
        return kErrFileNotFound;
    // Pages with tags go out with their tags done.
    if ((flags & kMimeServerPage) != 0) {
        const int16_t result = WebSendPageFile(wp, copy);
        return result == kErrFileNotFound && !wp.replySent ? WebBeginSession(wp, url) : result;
    }
    const int16_t result = WebSendFile(wp, copy);
    if (result == 0 || result == kErrNoMemory || (result >= -10051 && result <= -10000) || wp.replySent)
        return result;
    // A file that could not be sent: the URL starts a session.
    return WebBeginSession(wp, url);
}

int16_t WebDispatchPost(WebProcess& wp)
{
    wp.replySent = false;
    std::string body;
    if (IsSoapRequestURL(wp.webContext->URL())) {
        const bool tooBig = wp.webContext->RequestContentLength() >= sServer.settings.requestMaximum;
        const int16_t soapRead = tooBig ? int16_t(0) : ReadRequestBody(wp, &body);
        if (soapRead == kErrTooLarge)
            return soapRead;
        wp.replySent = true;
        return SendText(wp, HandleSoapRequest(*wp.webContext, body, soapRead, sServer.settings));
    }
    const int16_t read = ReadRequestBody(wp, &body);
    if (read != 0)
        return read;
    wp.body = body;
    const std::string url = wp.webContext->URL();
    if (StartsWithNoCase(url, "/KQSSI"))
        return kErrFileNotFound;
    if (FindText("/cgi-bin/", url) >= 0)
        return WebScriptGateway(wp, "POST", &body);
    // The posted variables are bound; a method URL runs its method.
    if (StartsWithNoCase(url, "/KQACTION/"))
        return WebPostToMethod(wp, url, &body);
    if (IsContextualRequest(wp.webContext->Path(), wp.webContext->ContextNumber()))
        return ServeContextual(wp, true, body);
    wp.ranLanguageCode = true;
    BindPostedVariables(body, RequestBoundary(wp));
    return kErrFileNotFound;
}

int16_t PageOfResult(int16_t result)
{
    switch (result) {
    case 0:
    case -120:
    case -43:
    case -35:
        return 45;
    case -108:
        return 46;
    case -10:
        return 57;
    case -3:
        return 48;
    case -2:
        return 52;
    default:
        return result >= -10051 && result <= -10001 ? 0 : 51;
    }
}

void CloseConnection(WebProcess& wp)
{
    if (wp.webConnection != kNativeNoSocket)
        ConnectionClose(wp.webConnection, wp.providedConnection, wp.tls);
    wp.webConnection = kNativeNoSocket;
    wp.providedConnection = 0;
    wp.tls = nullptr;
}

// The end of a streamed reply: a collected body goes with its length, a
// chunked one ends with its last chunk.
void EndReply(WebProcess& wp)
{
    if (wp.streamCollecting) {
        wp.webContext->ReplyHeader().SetContentLength(int64_t(wp.streamBody.size()));
        (void)SendHeader(wp);   // the send state holds the error
        (void)WebSendBuffered(wp, reinterpret_cast<const uint8_t*>(wp.streamBody.data()), wp.streamBody.size());
    } else if (wp.streamChunked) {
        // A chunked reply that sent no chunk ends with the last one alone.
        (void)SendText(wp, wp.chunkTotal == 0 ? std::string("0\r\n\r\n") : std::string("\r\n0\r\n\r\n"));
    }
    wp.streamBegun = false;
    wp.streamChunked = false;
    wp.streamCollecting = false;
    wp.streamBody.clear();
    wp.chunkTotal = 0;
}

void ServeConnection(WebProcess& wp)
{
    if (wp.webContext == nullptr)
        wp.webContext = std::make_unique<VWebContext>();
    else
        wp.webContext->Reset();
    wp.replySent = false;
    wp.replyFile.clear();
    wp.sessionFolder.clear();
    wp.replyIsData = false;
    wp.replyData.clear();
    wp.redirect.clear();
    wp.body.clear();
    wp.readStatus = 0;
    wp.bytesSent = 0;
    wp.pieces = 0;
    wp.requestBuffer.clear();
    ++sServer.statistics.requests;
    WebLogRecord logRecord = BeginLogRecord(wp);
    const int16_t read = WebReadRequest(wp);
    if (read == 0) {
        VWebContext& context = *wp.webContext;
        context.Parse(wp.requestBuffer);
        int16_t result = 0;
        switch (context.Kind()) {
        case kRequestGet:
            result = WebDispatchURL(wp, context.URL());
            break;
        case kRequestHead:
            context.ReplyHeader().SetContentLength(0);
            wp.replySent = true;
            result = SendHeader(wp);
            break;
        case kRequestPost:
        case kRequestOther:
            result = WebDispatchPost(wp);
            break;
        default: {
            static const char kBody[] = "HTTP/1.0 400 Bad request";
            context.ReplyHeader().SetStatus(400);
            context.ReplyHeader().SetContentLength(24);
            std::string reply;
            context.ReplyHeader().WriteHeader(&reply);
            reply.append(kBody, 24);
            wp.replySent = true;
            result = SendText(wp, reply);
            break;
        }
        }
        // Above the size limit: closed without a reply.
        if (result != kErrTooLarge) {
            const int16_t page = result == 0 && wp.replySent ? 0 : PageOfResult(result);
            if (page != 0)
                (void)WebSendErrorPage(wp, page);   // the connection closes either way
        }
    }
    EndReply(wp);
    CloseConnection(wp);
    if (EndLogRecord(wp, &logRecord))
        WebLogRequest(logRecord);
    wp.requestBuffer.clear();
    wp.requestBuffer.shrink_to_fit();
}

// --- the pool ---

int32_t CountLive(bool busyOnly, bool idleOnly)
{
    int32_t count = 0;
    for (const auto& wp : sServer.processes) {
        if (wp->finished)
            continue;
        if (busyOnly && wp->idleInPool != 0)
            continue;
        if (idleOnly && wp->idleInPool == 0)
            continue;
        ++count;
    }
    return count;
}

void DropFinishedProcesses()
{
    std::erase_if(sServer.processes, [](const std::unique_ptr<WebProcess>& wp) {
        return wp->finished && !IsProcessInUse(wp->process);
    });
}

WebProcess* WebPickIdleProcess()
{
    WebProcess* best = nullptr;
    for (const auto& wp : sServer.processes) {
        if (wp->finished || wp->quit || wp->idleInPool == 0)
            continue;
        if (best == nullptr || uint32_t(wp->poolSince) <= uint32_t(best->poolSince))
            best = wp.get();
    }
    return best;
}

bool WebCanCreateProcess()
{
    const int32_t count = CountLive(false, false);
    sServer.statistics.highestProcessCount = std::max(sServer.statistics.highestProcessCount, count);
    return sServer.settings.processMaximum <= 0 || count < sServer.settings.processMaximum;
}

void WebProcessMain(void* argument)
{
    auto* wp = static_cast<WebProcess*>(argument);
    wp->process = CurrentProcessNumber();
    while (true) {
        ServeConnection(*wp);
        const bool mayReuse = !QuitRequested && !sServer.stopping && !wp->quit
            && (!wp->ranLanguageCode || sServer.settings.reuseContexts);
        if (!mayReuse || WebCountIdleProcesses() >= sServer.settings.idleMaximum)
            break;
        bool handed = false;
        while (true) {
            wp->poolSince = SchedulerTicks();
            wp->idleInPool = 1;
            SetProcessWaitFlag(&wp->idleInPool);
            DelayProcess(wp->process, int32_t(kPoolWaitTicks));
            YieldNow();
            DelayProcess(wp->process, 0);
            SetProcessWaitFlag(nullptr);
            if (wp->idleInPool == 0 && wp->webConnection != kNativeNoSocket) {
                handed = true;
                break;
            }
            if (wp->quit || QuitRequested || sServer.stopping)
                break;
            if (WebCountIdleProcesses() > sServer.settings.idleMinimum || sServer.settings.idleMinimum == 0)
                break;
        }
        wp->idleInPool = 0;
        if (!handed)
            break;
    }
    CloseConnection(*wp);
    wp->webContext.reset();
    // A message no page showed ends with the process.
    WebForgetMessage(wp->process);
    wp->finished = true;
    EndCurrentProcess();
}

// The literal 503 reply on a connection no web process takes.
std::string Reply503()
{
    bool found = false;
    std::string body = ResourceText(FourCC("Html"), 56, &found);
    if (!found)
        body = "<H1>HTTP/1.0 503 Service Unavailable<H1>";
    return "HTTP/1.0 503 Service Unavailable\r\n" + GetServerName(true) + "\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nContent-Type: text/html\r\n\r\n" + body;
}

// Never waits.
void WebSend503(int32_t socket, intptr_t provided)
{
    const std::string reply = Reply503();
    // One try: the listener never waits for a connection it refuses.
    (void)ConnectionWrite(socket, provided, reinterpret_cast<const uint8_t*>(reply.data()), int32_t(reply.size()));
}

// TLS connections no web process took: the listener goes on with their
// handshakes and 503 pages at each of its turns, never waiting, at most
// kRefusedTlsLimit at a time and each for one connection time-out.
struct RefusedTls {
    int32_t socket = kNativeNoSocket;
    NativeTlsSession* tls = nullptr;
    std::string reply;
    size_t sent = 0;
    uint64_t since = 0;
};
constexpr size_t kRefusedTlsLimit = 64;
std::vector<RefusedTls> sRefusedTls;

void CloseRefused(RefusedTls& refused)
{
    ConnectionClose(refused.socket, 0, refused.tls);
    refused.socket = kNativeNoSocket;
    refused.tls = nullptr;
}

// One step of each: the handshake and the page as far as the socket takes
// them now; a connection whose page went, failed or timed out is closed.
void ServeRefusedTls()
{
    const uint64_t now = Now();
    for (RefusedTls& refused : sRefusedTls) {
        bool done = int64_t(now - refused.since) > ConnectionTimeoutMs();
        while (!done && refused.sent < refused.reply.size()) {
            const int32_t n = NativeTlsWrite(refused.tls,
                refused.reply.data() + refused.sent, int32_t(refused.reply.size() - refused.sent));
            if (n == kNativeSocketWouldBlock)
                break;
            if (n <= 0)
                done = true;
            else
                refused.sent += size_t(n);
        }
        if (refused.sent == refused.reply.size()) {
            // The request that came is read and dropped: a close with bytes
            // unread would reset the connection before the peer read the page.
            char scratch[4096];
            while (NativeTlsRead(refused.tls, scratch, sizeof scratch) > 0) {
            }
            done = true;
        }
        if (done)
            CloseRefused(refused);
    }
    std::erase_if(sRefusedTls, [](const RefusedTls& refused) { return refused.tls == nullptr; });
}

void CloseRefusedTls()
{
    for (RefusedTls& refused : sRefusedTls)
        CloseRefused(refused);
    sRefusedTls.clear();
}

// A connection no web process takes: the 503 page (on a TLS connection
// once its handshake is through, which the listener does not wait for;
// closed at once when too many wait for theirs).
void RefuseConnection(int32_t socket, intptr_t provided, NativeTlsSession* tls)
{
    if (tls == nullptr) {
        WebSend503(socket, provided);
    } else if (sRefusedTls.size() < kRefusedTlsLimit) {
        RefusedTls refused;
        refused.socket = socket;
        refused.tls = tls;
        refused.reply = Reply503();
        refused.since = Now();
        sRefusedTls.push_back(std::move(refused));
        return;
    }
    ConnectionClose(socket, provided, tls);
}

// A connection of the network layer (a socket, with its TLS session when
// it came to the secure port), or one a provider gave (socket
// kProvidedConnection, its handle provided).
void WebAcceptConnection(int32_t socket, intptr_t provided, uint32_t peer, NativeTlsSession* tls = nullptr)
{
    NoteActivity();
    DropFinishedProcesses();
    if (sServer.stopping) {
        RefuseConnection(socket, provided, tls);
        return;
    }
    if (socket != kProvidedConnection)
        (void)NativeSocketSetNoDelay(socket, true);   // only a matter of speed
    if (WebProcess* idle = WebPickIdleProcess()) {
        idle->webConnection = socket;
        idle->providedConnection = provided;
        idle->tls = tls;
        idle->webRemoteAddress = peer;
        idle->idleInPool = 0;   // wakes it
        return;
    }
    if (WebCanCreateProcess()) {
        auto wp = std::make_unique<WebProcess>();
        wp->webConnection = socket;
        wp->providedConnection = provided;
        wp->tls = tls;
        wp->webRemoteAddress = peer;
        WebProcess* raw = wp.get();
        sServer.processes.push_back(std::move(wp));
        static const unsigned char kName[] = "\x0bWeb process";
        if (NewLanguageProcess(&WebProcessMain, -1, GetDefaultStackSize(kWebProcessStackClass), kName, false,
                kWebProcessKind, raw) != 0)
            return;
        raw->webConnection = kNativeNoSocket;
        raw->providedConnection = 0;
        raw->tls = nullptr;
        raw->finished = true;
    }
    RefuseConnection(socket, provided, tls);
}

// With a connection provider: its accept gives each connection (status 1
// when asked; it sets 0 with a connection, or another value when it has
// none); the network layer is not used at all.
void ProvidedConnectionLoop()
{
    taskuser* self = CurrentLanguageContext();
    while (!QuitRequested && !sServer.stopped && (self == nullptr || !self->quitRequested)) {
        int32_t status = 1;
        intptr_t connection = 0;
        sActiveProvider.accept(&status, &connection);
        while (status > 0 && !QuitRequested && !sServer.stopped && (self == nullptr || !self->quitRequested)) {
            if (sActiveProvider.idle != nullptr)
                sActiveProvider.idle();
            WaitTurn();
        }
        if (status == 0 && connection != 0) {
            WebAcceptConnection(kProvidedConnection, connection, 0);
            YieldNow();
            continue;
        }
        if (sActiveProvider.idle != nullptr)
            sActiveProvider.idle();
        WaitTurn();
    }
}

// A line of the web log outside the request lines (written at once).
void WebLogNote(const std::string& text)
{
    if (sServer.logFile == kTbNoFile)
        return;
    sServer.logBuffer += text;
    sServer.logBuffer += "\n";
    FlushWebLog(/*force=*/true);
}

bool IsReadableFile(const std::string& path)
{
    TbNativeInfo info = {};
    if (path.empty() || TbNativeGetInfo(path.c_str(), &info) != 0 || info.isFolder)
        return false;
    int32_t file = kTbNoFile;
    if (TbNativeOpen(path.c_str(), kTbNativeRead, &file) != 0)
        return false;
    (void)TbNativeClose(file);   // opened only to learn that it can be
    return true;
}

// The secure listener beside the plain one at address ip, when the SSL
// binding's web switch is on: the configuration of the start's certificate
// and key, then the port. A failure leaves it closed with its reason.
void OpenSecureListener(uint32_t ip)
{
    sServer.secureError.clear();
    if (!GetSslForWeb())
        return;
    const std::string& certificate = sServer.options.certificatePath;
    const std::string& key = sServer.options.keyPath;
    if (!IsReadableFile(certificate)) {
        sServer.secureError = "the certificate file \"" + certificate + "\" cannot be read";
    } else if (!IsReadableFile(key)) {
        sServer.secureError = "the key file \"" + key + "\" cannot be read";
    } else {
        sServer.tlsConfig = NativeTlsServerConfig(certificate.c_str(), key.c_str());
        if (sServer.tlsConfig == nullptr) {
            const std::string reason = NativeTlsLastError();
            sServer.secureError = "the certificate \"" + certificate + "\" and the key \"" + key
                + "\" cannot be used" + (reason.empty() ? std::string() : " (" + reason + ")");
        }
    }
    if (sServer.tlsConfig != nullptr) {
        int32_t port = sServer.options.securePortOverride;
        if (port < 0)
            port = sServer.settings.sslPort != 0 ? sServer.settings.sslPort : 443;
        sServer.secureSocket = NativeSocketListen(ip, uint16_t(port), kNativeSocketMaxBacklog);
        if (sServer.secureSocket == kNativeNoSocket) {
            sServer.secureError = "the secure port " + std::to_string(port) + " cannot be opened";
            NativeTlsFreeConfig(sServer.tlsConfig);
            sServer.tlsConfig = nullptr;
        } else {
            sServer.secureBoundPort = NativeSocketLocalPort(sServer.secureSocket);
        }
    }
    if (!sServer.secureError.empty())
        WebLogNote("secure connections are not served: " + sServer.secureError);
}

void CloseSecureListener()
{
    if (sServer.secureSocket != kNativeNoSocket)
        NativeSocketClose(sServer.secureSocket);
    sServer.secureSocket = kNativeNoSocket;
    sServer.secureBoundPort = 0;
    // Sessions still open hold their own reference.
    NativeTlsFreeConfig(sServer.tlsConfig);
    sServer.tlsConfig = nullptr;
}

void WebListenerProcess(void*)
{
    sServer.stopped = false;
    OpenWebLog();
    FreeIsapiCache();
    CacheReset();
    sServer.stopping = false;
    sActiveProvider = sProvider;
    if (sActiveProvider.accept != nullptr) {
        // A plug-in gives the connections: no port is opened.
        sServer.listenerError = 0;
        sServer.boundPort = 0;
        sServer.listener = CurrentProcessNumber();
        ++sServer.startSerial;
        ProvidedConnectionLoop();
    } else {
        sServer.listener = -1;
        const uint8_t* a = sServer.settings.listenAddress;
        const uint32_t ip = (uint32_t(a[0]) << 24) | (uint32_t(a[1]) << 16) | (uint32_t(a[2]) << 8) | a[3];
        const int32_t port = sServer.options.portOverride >= 0 ? sServer.options.portOverride : sServer.settings.port;
        sServer.listenSocket = NativeSocketListen(ip, uint16_t(port), kNativeSocketMaxBacklog);
        sServer.listenerError = sServer.listenSocket == kNativeNoSocket ? kErrListen : int16_t(0);
        sServer.boundPort = sServer.listenSocket != kNativeNoSocket ? NativeSocketLocalPort(sServer.listenSocket) : 0;
        if (sServer.listenerError == 0)
            OpenSecureListener(ip);
        sServer.listener = CurrentProcessNumber();
        ++sServer.startSerial;
        taskuser* self = CurrentLanguageContext();
        while (sServer.listenerError == 0 && !QuitRequested && !sServer.stopped
            && (self == nullptr || !self->quitRequested)) {
            bool accepted = false;
            for (int i = 0; i < 64; ++i) {
                uint32_t peer = 0;
                uint16_t peerPort = 0;
                const int32_t socket = NativeSocketAccept(sServer.listenSocket, &peer, &peerPort);
                if (socket < 0)
                    break;
                accepted = true;
                WebAcceptConnection(socket, 0, peer);
            }
            for (int i = 0; i < 64 && sServer.secureSocket != kNativeNoSocket; ++i) {
                uint32_t peer = 0;
                uint16_t peerPort = 0;
                const int32_t socket = NativeSocketAccept(sServer.secureSocket, &peer, &peerPort);
                if (socket < 0)
                    break;
                accepted = true;
                // The handshake runs in the web process's first reads.
                NativeTlsSession* tls = NativeTlsAttach(sServer.tlsConfig, socket, /*accepting=*/true, peer);
                if (tls == nullptr) {
                    NativeSocketClose(socket);
                    continue;
                }
                WebAcceptConnection(socket, 0, peer, tls);
            }
            ServeRefusedTls();
            if (!accepted)
                WaitTurn();
            else
                YieldNow();
        }
    }
    if (sServer.listenSocket != kNativeNoSocket)
        NativeSocketClose(sServer.listenSocket);
    sServer.listenSocket = kNativeNoSocket;
    sServer.boundPort = 0;
    CloseSecureListener();
    CloseRefusedTls();
    // A listener that ends on its own (the program quits, or its process
    // was asked to) lets the idle web processes go with it: none is left
    // waiting in the pool for a connection that can no longer come.
    for (const auto& wp : sServer.processes) {
        if (!wp->finished && wp->idleInPool != 0) {
            wp->quit = true;
            wp->idleInPool = 0;
            DelayProcess(wp->process, 0);
        }
    }
    TheWebPageCache().CacheClear();
    FreeIsapiCache();
    CloseWebLog();
    sServer.listener = 0;
    sServer.stopping = false;
    sServer.stopped = false;
    EndCurrentProcess();
}

} // namespace

void SetWebAuthenticationDelegate(WebAuthenticationDelegate& delegate)
{
    sAuthentication = &delegate;
}

void ResetWebAuthenticationDelegate()
{
    sAuthentication = &sNullAuthentication;
}

bool IsWebAuthenticationDelegateSet()
{
    return sAuthentication != &sNullAuthentication;
}

WebAuthenticationDelegate& CurrentWebAuthenticationDelegate()
{
    return *sAuthentication;
}

bool WebServerStart(const WebServerSettings& settings, const WebServerStartOptions& options, bool atConnection)
{
    sServer.statistics = WebServerStatistics();
    sServer.statistics.startSeconds = int64_t(std::time(nullptr));
    if (sServer.listener != 0)
        return sServer.listenerError == 0;
    if (atConnection && !settings.startAtOpening && options.portOverride < 0)
        return true;
    sServer.settings = settings;
    if (sDefaultHomePageSet)
        sServer.settings.homePage = sDefaultHomePage;
    sServer.options = options;
    SetWebCharSetIndex(settings.charSet);
    SetWebRealmName(options.structureName);
    sServer.webFolder = SetUpWebFolder();
    static const unsigned char kName[] = "\x0aWeb server";
    const uint32_t serial = sServer.startSerial;
    const int16_t made = NewLanguageProcess(&WebListenerProcess, 1, kListenerStack, kName, false, kInternalProcessKind);
    if (made == 0)
        return false;
    while (sServer.startSerial == serial)
        YieldNow();
    // A listener that could not open its port has ended by itself.
    return sServer.listenerError == 0;
}

void StopWebServer()
{
    if (sServer.listener == 0 || sServer.stopped)
        return;
    sServer.stopping = true;
    EndWebSessions();
    const int16_t self = CurrentProcessNumber();
    while (true) {
        int32_t others = 0;
        for (const auto& wp : sServer.processes) {
            if (wp->finished)
                continue;
            if (wp->process != self)
                ++others;
            wp->quit = true;
            wp->idleInPool = 0;
            DelayProcess(wp->process, 0);
        }
        if (others == 0)
            break;
        YieldNow();
    }
    sServer.stopped = true;
    while (sServer.listener != 0)
        YieldNow();
    sServer.processes.clear();
}

void AbandonWebServer()
{
    CloseWebLog();
    if (sServer.listenSocket != kNativeNoSocket)
        NativeSocketClose(sServer.listenSocket);
    sServer.listenSocket = kNativeNoSocket;
    CloseSecureListener();
    CloseRefusedTls();
}

void WebProcessDisposed(int16_t process)
{
    if (process <= 0)
        return;
    for (const auto& wp : sServer.processes) {
        if (wp->finished || wp->process != process)
            continue;
        // Ended by force: it is not resumed to close its connection.
        CloseConnection(*wp);
        wp->idleInPool = 0;
        wp->finished = true;
    }
    if (sServer.listener == process) {
        if (sServer.listenSocket != kNativeNoSocket)
            NativeSocketClose(sServer.listenSocket);
        sServer.listenSocket = kNativeNoSocket;
        sServer.boundPort = 0;
        CloseSecureListener();
        CloseRefusedTls();
        sServer.listener = 0;
        sServer.stopping = false;
        sServer.stopped = false;
    }
}

bool IsWebProcessRunning()
{
    return CurrentWebProcess() != nullptr;
}

bool WebSetReplyFile(const std::string& given, bool withoutContext)
{
    WebProcess* wp = CurrentWebProcess();
    const bool session = wp == nullptr && IsContextProcessRunning();
    if (wp == nullptr && !session)
        return false;
    if (wp != nullptr) {
        wp->replyIsData = false;
        wp->replyFile.clear();
    }
    if (given.empty())
        return session ? WebSessionSetReplyFile(std::string()) : true;
    std::string path = given[0] == '/' ? given.substr(1) : given;
    std::string real;
    TbNativeInfo info = {};
    if (ResolveURLToFile(path, &real, &info) != 0)
        return false;
    if (session)
        return WebSessionSetReplyFile(path, withoutContext);
    wp->replyFile = path;
    return true;
}

bool WebSetReplyData(const std::string& type, const std::string& data, bool withoutContext)
{
    WebProcess* wp = CurrentWebProcess();
    if (wp == nullptr && !IsContextProcessRunning())
        return false;
    std::string mime = type.substr(0, 63);
    if (mime.find('.') != std::string::npos) {
        std::string derived;
        (void)MimeTypeForPath(mime, &derived);   // an unknown suffix leaves the type empty
        mime = derived.empty() ? "application/octet-stream" : derived;
    }
    if (wp == nullptr)
        return WebSessionSetReplyData(mime, data, withoutContext);
    wp->replyType = mime;
    wp->replyData = data;
    wp->replyIsData = true;
    wp->replyFile.clear();
    return true;
}

bool WebRequestBody(std::string* body)
{
    WebProcess* wp = CurrentWebProcess();
    if (wp == nullptr)
        return false;
    *body = wp->body;
    return true;
}

bool WebCurrentRequest(WebRequestView* view)
{
    WebProcess* wp = CurrentWebProcess();
    if (wp == nullptr || wp->webContext == nullptr)
        return false;
    const VWebContext& context = *wp->webContext;
    view->kind = context.Kind();
    view->method = context.Method();
    view->version = context.Version();
    view->url = context.URL();
    view->hasQuery = context.HasQuery();
    view->rawQuery = context.RawQuery();
    view->headerText = wp->requestBuffer.substr(0, std::min(context.HeaderEnd(), wp->requestBuffer.size()));
    view->body = wp->body;
    view->names.clear();
    view->values.clear();
    size_t position = view->headerText.find('\n');
    if (position != std::string::npos) {
        ++position;
        (void)ParseHeaderFields(view->headerText, &position, &view->names, &view->values);   // the fields before a faulty line
    }
    return true;
}

VHTTPHeader* WebCurrentReplyHeader()
{
    WebProcess* wp = CurrentWebProcess();
    return wp != nullptr && wp->webContext != nullptr ? &wp->webContext->ReplyHeader() : nullptr;
}

namespace {

// Writing a reply the code streams: the first bytes' header, then each
// block as it comes (a chunk, collected, or as it is).
void WriteReply(WebProcess* wp, const std::string& bytes, bool chunked)
{
    wp->replySent = true;
    if (bytes.empty())
        return;
    size_t at = 0;
    VHTTPHeader& header = wp->webContext->ReplyHeader();
    if (!wp->streamBegun) {
        wp->streamBegun = true;
        at = header.ParseWrittenHeader(bytes);
        if (chunked)
            header.UseChunked();
        wp->streamChunked = header.IsChunked();
        if (header.FallBackFromChunked(wp->webContext->Version())) {
            wp->streamChunked = false;
            wp->streamCollecting = true;
        }
        // The first block's length, unless the code gave its own.
        if (at < bytes.size() && !wp->streamChunked && !wp->streamCollecting && !header.HasField("Content-Length"))
            header.SetContentLength(int64_t(bytes.size() - at));
        if (!wp->streamCollecting)
            (void)SendHeader(*wp);   // the send state holds the error
    }
    const auto* rest = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    const size_t length = bytes.size() - at;
    if (length == 0)
        return;
    if (wp->streamChunked) {
        char size[32];
        std::snprintf(size, sizeof size, wp->chunkTotal == 0 ? "%llX\r\n" : "\r\n%llX\r\n",
            static_cast<unsigned long long>(length));
        (void)SendText(*wp, size);   // the send state holds the error
        (void)WebSendBuffered(*wp, rest, length);   // the send state holds the error
        wp->chunkTotal += int64_t(length);
    } else if (wp->streamCollecting) {
        wp->streamBody.append(reinterpret_cast<const char*>(rest), length);
    } else {
        (void)WebSendBuffered(*wp, rest, length);   // the send state holds the error
    }
}

} // namespace

bool WebSendRawReply(const std::string& bytes, bool chunked)
{
    WebProcess* wp = CurrentWebProcess();
    if (wp == nullptr || wp->webConnection == kNativeNoSocket)
        return false;
    WriteReply(wp, bytes, chunked);
    return true;
}

bool WebFileExists(const std::string& given)
{
    const std::string path = !given.empty() && given[0] == '/' ? given.substr(1) : given;
    std::string real;
    TbNativeInfo info = {};
    return !path.empty() && ResolveURLToFile(path, &real, &info) == 0 && !info.isFolder;
}

void WebSetDefaultHomePage(const std::string& page)
{
    sDefaultHomePage = page.substr(0, 255);
    sDefaultHomePageSet = true;
    sServer.settings.homePage = sDefaultHomePage;
}

bool WebReadFolderFile(const std::string& given, std::string* bytes)
{
    bytes->clear();
    const std::string path = !given.empty() && given[0] == '/' ? given.substr(1) : given;
    std::string real;
    TbNativeInfo info = {};
    if (path.empty() || ResolveURLToFile(path, &real, &info) != 0 || info.isFolder)
        return false;
    std::vector<uint8_t> data;
    if (TbNativeReadWholeFile(real.c_str(), kLargestTagPage, &data) != 0)
        return false;
    bytes->assign(data.begin(), data.end());
    return true;
}

std::string WebProcessTagsOfText(const std::string& text)
{
    WebProcess* wp = CurrentWebProcess();
    if (wp != nullptr)
        return RunPageTags(*wp, text, std::string(), std::string(), false);
    WebCaller caller;
    WebPageContext context;
    context.bracketSyntax = sServer.settings.pageTags == 0;
    WebLanguageTagHost host(caller, nullptr);
    return WebRunTagPasses(text, host, context);
}

void SetWebProcessDefaultTimeout(int32_t ticks)
{
    sDefaultTimeoutTicks = ticks;
}

bool WebSetRedirect(const std::string& url)
{
    WebProcess* wp = CurrentWebProcess();
    if (wp == nullptr)
        return WebSessionSetRedirect(url);
    wp->redirect = url;
    return true;
}

bool WebEntryChecksOn()
{
    return sServer.settings.javaScriptChecks != 0;
}

void InstallWebReplyFilter(const WebReplyFilter& filter)
{
    sReplyFilter = filter;
}

void InstallWebConnectionProvider(const WebConnectionProvider& provider)
{
    // Without its four routines of the connection, none.
    const bool whole = provider.accept != nullptr && provider.close != nullptr && provider.receive != nullptr
        && provider.send != nullptr;
    sProvider = whole ? provider : WebConnectionProvider();
}

bool WebUsesConnectionProvider()
{
    return sServer.listener > 0 && sActiveProvider.accept != nullptr;
}

bool IsWebServerRunning()
{
    return sServer.listener > 0 && sServer.listenerError == 0;
}

uint16_t WebServerPort()
{
    return sServer.boundPort;
}

uint16_t WebServerSecurePort()
{
    return sServer.secureBoundPort;
}

const std::string& WebSecureListenerError()
{
    return sServer.secureError;
}

bool IsSecureWebConnection()
{
    // A session's context process asks for the web process it serves.
    const int16_t process = IsContextProcessRunning() ? WebRunningSessionOwner() : CurrentProcessNumber();
    if (process == 0)
        return false;
    for (const auto& wp : sServer.processes)
        if (!wp->finished && wp->process == process)
            return wp->tls != nullptr;
    return false;
}

std::string WebServerTestPageUrl(uint16_t port)
{
    return "http://127.0.0.1" + (port == 80 ? std::string() : ":" + std::to_string(port)) + "/";
}

bool OpenWebServerTestPage()
{
    // The port the listener is bound to: the setting's, or the one the
    // system chose for a start that asked for any.
    if (!IsWebServerRunning() || sServer.boundPort == 0)
        return false;
    return NativeOpenWithDesktop(WebServerTestPageUrl(sServer.boundPort), "KQ_WEB_BROWSER");
}

const std::string& WebFolderPath()
{
    return sServer.webFolder;
}

int16_t WebListenerError()
{
    return sServer.listenerError;
}

const WebServerStatistics& CurrentWebStatistics()
{
    return sServer.statistics;
}

int32_t WebCountProcesses(bool busyOnly)
{
    return CountLive(busyOnly, false);
}

int32_t WebCountIdleProcesses()
{
    return CountLive(false, true);
}

void WebGetProcessCounts(int32_t* current, int32_t* highest)
{
    *current = WebCountProcesses(false);
    *highest = sServer.statistics.highestProcessCount;
}

void GetWebServerUptime(uint32_t* requests, int64_t* seconds)
{
    *requests = 0;
    *seconds = 0;
    if (!IsWebServerRunning())
        return;
    *requests = sServer.statistics.requests;
    *seconds = std::max<int64_t>(int64_t(std::time(nullptr)) - sServer.statistics.startSeconds, 0);
}

std::string WebStatisticsText(bool pagesOnly)
{
    const WebServerStatistics& s = sServer.statistics;
    const WebPageCache& cache = TheWebPageCache();
    std::vector<const WebPageCache::Entry*> listed;
    for (const WebPageCache::Entry& entry : cache.Entries())
        if (!pagesOnly || (MimeTypeForPath(entry.record.name, nullptr) & kMimeTagPage) != 0)
            listed.push_back(&entry);
    std::string page;
    const auto line = [&page](const std::string& text) { page += text + "\r\n"; };
    line(ListItem(401, 12, "Web server statistics"));
    line("");
    line(ListItem(401, 13, "Requests served: ") + std::to_string(s.requests));
    line("");
    line(ListItem(401, 14, "Sessions created: ") + std::to_string(s.sessions));
    line(ListItem(401, 15, "Other sessions: ") + std::to_string(s.third));
    line("");
    line(ListItem(401, 18, "Rights records missed: ") + std::to_string(s.rightsMisses));
    line("");
    line(ListItem(401, 19, "Page cache used (percent): ") + std::to_string(cache.CacheUsage()));
    line(ListItem(401, 20, "Page cache entries: ") + std::to_string(listed.size()));
    line("");
    line(ListItem(401, 22, "File") + "\t" + ListItem(401, 23, "Hits"));
    for (const WebPageCache::Entry* entry : listed)
        line(entry->record.name + "\t" + std::to_string(entry->hits));
    return page;
}

std::string WebLogLine(const WebLogRecord& record)
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
        "Nov", "Dec"};
    TbNativeTimeParts parts = {};
    TbNativeSplitTime(record.seconds + int64_t(record.hoursFromGMT) * 3600, /*local=*/false, &parts);
    const uint32_t ip = record.clientAddress;
    char when[64];
    std::snprintf(when, sizeof when, "[%02d/%s/%04d:%02d:%02d:%02d %c%02d00]", parts.day,
        kMonths[(parts.month + 11) % 12], parts.year, parts.hour, parts.minute, parts.second,
        record.hoursFromGMT >= 0 ? '+' : '-', record.hoursFromGMT >= 0 ? record.hoursFromGMT : -record.hoursFromGMT);
    return IPv4ToText(ip) + " " + (record.identity.empty() ? "-" : record.identity) + " "
        + (record.user.empty() ? "-" : record.user) + " " + when + " \"" + record.requestLine + "\" "
        + std::to_string(record.status) + " " + std::to_string(record.bytes) + "\n";
}

void CacheApplySettings()
{
    const WebServerSettings stored = ReadWebSettings();
    sServer.settings.pageCache = stored.pageCache;
    sServer.settings.pageCacheBytes = stored.pageCacheBytes;
    TheWebPageCache().CacheApplyLimit(stored.pageCache ? stored.pageCacheBytes : 0);
    ReportLine("web page cache: " + std::to_string(TheWebPageCache().Limit()) + " bytes, "
        + std::to_string(TheWebPageCache().Count()) + " pages");
}
