// The web server's processes: the listener process accepts TCP connections
// on the program's own sockets and hands each at once to a web process, an
// idle one of the pool or a new one; a web process reads and parses the
// request, dispatches it by URL (the server's own pages, files of the web
// folder), replies, closes the connection and waits in the pool for the
// next one or ends. Every process is a language process of the cooperative
// scheduler; they hand work to each other through words the scheduler's
// waits watch. Nothing is locked: one thread.
//
// With secure connections on (the SSL binding's web switch, which the
// stored settings set), the listener also accepts TLS connections (TLS 1.2
// and later) on the secure port with the certificate and key the start
// names, and serves them as the plain ones. A certificate or key that
// cannot be used, or a port that cannot be opened, leaves the secure
// listener closed with the reason in the web log; the plain one serves on.
// The handshake runs within the request's reading, under the same time
// bounds; a peer that sends no TLS hello is dropped. A TLS connection that
// no web process can take gets the 503 page once the listener, never
// waiting, has gone through its handshake; at most 64 wait for theirs at a
// time, one more is closed without a reply.
//
// Bounds: a request header above kWebHeaderLimit bytes, a body above the
// smaller of the 'rmax' setting and kWebBodyLimit, or a connection silent
// for the connection time-out ('keTI' seconds) is closed without a reply;
// the whole request must arrive within four such time-outs. A connection
// that no web process can take (the process maximum reached, a stop under
// way) gets the 503 page.
#pragma once

#include "app/shell/WebServerSettings.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kWebHeaderLimit = 65536;
constexpr int64_t kWebBodyLimit = 8 * 1024 * 1024;

// The server's answers to the user names and passwords of its requests:
// whether they are those of a user that may read the server's statistics,
// and whether they are those of a user of the structure whose password
// passes (the login a request needs to run code when web passwords are
// on). The composition root hands in the structure's; the null one refuses
// everybody.
class WebAuthenticationDelegate {
public:
    virtual ~WebAuthenticationDelegate() = default;
    virtual bool MayReadStatistics(const std::string& user, const std::string& password) = 0;
    virtual bool LoginPasses(const std::string& user, const std::string& password) = 0;
};
class NullWebAuthenticationDelegate final : public WebAuthenticationDelegate {
public:
    bool MayReadStatistics(const std::string&, const std::string&) override { return false; }
    bool LoginPasses(const std::string&, const std::string&) override { return false; }
};
void SetWebAuthenticationDelegate(WebAuthenticationDelegate& delegate);
void ResetWebAuthenticationDelegate();
bool IsWebAuthenticationDelegateSet();
WebAuthenticationDelegate& CurrentWebAuthenticationDelegate();

// What the start takes besides the stored settings: the folder the web
// folder setting is relative to, and a port that replaces the stored one
// (-1: the stored one; 0: one the system chooses).
struct WebServerStartOptions {
    std::string defaultFolder;
    int32_t portOverride = -1;
    std::string structureName;
    // The secure listener's port in place of the stored one (-1: the
    // stored one, 443 when it is 0; 0: one the system chooses), and the
    // PEM files of its certificate (chain) and private key.
    int32_t securePortOverride = -1;
    std::string certificatePath;
    std::string keyPath;
};

// Starts the server with the settings; true when the listener runs. At
// connection time with the automatic start off, true without starting.
// Call from a process (it yields until the listener runs).
bool WebServerStart(const WebServerSettings& settings, const WebServerStartOptions& options, bool atConnection);
// Stops the server: the web processes end, then the listener; returns when
// the listener has ended. Call from a process.
void StopWebServer();
// Closes the listening socket at once (the program's end, when no process
// runs any more).
void AbandonWebServer();
// Process n is disposed of: a web process or the listener ended by force
// (never resumed to end its own way) counts as ended, its connection or
// listening socket closed, so that the server's stop does not wait for it.
void WebProcessDisposed(int16_t process);

// The routines below are a plug-in's own, as its interface record gives
// them to the host: plain C functions, none of this program's objects.
//
// A plug-in's reply filter (all null: none). request sees each request of
// a browser session as it came (its header) before the session serves it;
// reply sees each page or data reply of a session, header and body, as it
// goes out, and may answer bytes of its own that go out instead, handed to
// release once sent. The session's pages are written in the web
// character set as they are made, so the filter sees them so whatever
// beforeConversion says.
struct WebReplyFilter {
    void (*request)(const char* bytes, int32_t count) = nullptr;
    void (*reply)(const char* bytes, int32_t count, char** newBytes, int32_t* newCount) = nullptr;
    void (*release)(char* bytes, int32_t count) = nullptr;
    bool beforeConversion = false;
};
void InstallWebReplyFilter(const WebReplyFilter& filter);
// A plug-in's connection provider (all null: none; one without accept,
// close, receive or send is none), taken at the server's next start: the
// network layer is then not used at all. Each routine completes through a
// status word it is given at 1: 0 when done, another value when it
// failed; it may complete later, from idle, which the server calls while
// it waits. accept gives a connection (0: none this time); receive gives
// at most *count bytes and sets *count (0: none yet); send takes all the
// bytes; close ends the connection. noContext hears that no session could
// be made for a connection, with the start's result.
struct WebConnectionProvider {
    void (*accept)(int32_t* status, intptr_t* connection) = nullptr;
    void (*close)(intptr_t connection, int32_t* status) = nullptr;
    void (*receive)(intptr_t connection, char* buffer, int32_t* count, int32_t* status) = nullptr;
    void (*send)(intptr_t connection, const char* bytes, int32_t count, int32_t* status) = nullptr;
    void (*idle)() = nullptr;
    void (*noContext)(int16_t code) = nullptr;
};
void InstallWebConnectionProvider(const WebConnectionProvider& provider);
// True while the running server takes its connections from a provider.
bool WebUsesConnectionProvider();

bool IsWebServerRunning();
// True when the running server's pages carry the browser's entry checks.
bool WebEntryChecksOn();
// True while the running process is one of the server's web processes.
bool IsWebProcessRunning();
// The reply a method of the running web process leaves for its request
// (sent after the method of a "/KQACTION/" URL): a file of the web folder
// (false when there is none of that name; an empty path drops the reply),
// a block of data with its MIME type, or a redirect. Nothing outside a web
// process (false). A page or a block sent without context keeps its links
// as they are in a session.
bool WebSetReplyFile(const std::string& path, bool withoutContext = false);
bool WebSetReplyData(const std::string& type, const std::string& data, bool withoutContext = false);
bool WebSetRedirect(const std::string& url);
// The time-out the web processes started from now on wait for their next
// request, in ticks, in place of the stored setting's (a method's "Set web
// timeout" outside a web process); it lasts as long as the program.
void SetWebProcessDefaultTimeout(int32_t ticks);
// The body of the request the running web process serves (false outside
// one); bytes sent as they are on its connection, as its whole reply.
bool WebRequestBody(std::string* body);
// The request the running web process serves, for the language's request
// commands (false outside one): its method code (WebHelpers.h) and the
// request line's word, its HTTP version code, its URL, its header fields
// in their order, its text before the body, and its body.
struct WebRequestView {
    int16_t kind = 0;
    std::string method;
    int16_t version = 0;
    std::string url;
    std::vector<std::string> names;
    std::vector<std::string> values;
    std::string headerText;
    std::string body;
    bool hasQuery = false;
    std::string rawQuery;   // the URL's query as it came
};
bool WebCurrentRequest(WebRequestView* view);
// The header of the reply the running web process will send (null outside
// one), for the language's header command.
class VHTTPHeader;
VHTTPHeader* WebCurrentReplyHeader();
// Streams the bytes on the running web process's connection as its reply
// (false outside one). The first bytes may begin with a header the code
// wrote: it is read into the reply's header, which goes out first (with
// the Content-Length of that first block unless the header gives one).
// Chunked: the reply goes with chunked transfer coding, each call's bytes
// one chunk; to a client older than HTTP/1.1 it is collected and sent with
// its length once the request is done.
bool WebSendRawReply(const std::string& bytes, bool chunked = false);
// A text with its page tags done, in the running process (a web process
// checks its request's user for the methods the tags call).
std::string WebProcessTagsOfText(const std::string& text);
// The bytes of a file of the web folder (a path relative to it; false when
// it resolves to no file inside the folder or cannot be read).
bool WebReadFolderFile(const std::string& path, std::string* bytes);
// True when the path (relative to the web folder, a leading "/" allowed)
// names a file inside the folder, not a folder.
bool WebFileExists(const std::string& path);
// The server-wide home page that a URL ending in "/" gets (at most 255
// characters, empty for none), as the language sets it outside the web's
// processes: the running server takes it at once, a later start keeps it.
void WebSetDefaultHomePage(const std::string& page);
// The port the listener is bound to, 0 when none.
uint16_t WebServerPort();
// The port the secure listener is bound to, 0 when none (secure
// connections off, or the last start could not open it: the reason is
// then WebSecureListenerError's, also written to the web log).
uint16_t WebServerSecurePort();
const std::string& WebSecureListenerError();
// True when the running web process's connection (in a session's context
// process: the connection of the web process it serves) is a TLS one.
bool IsSecureWebConnection();
// The URL of the server's own root page on the loopback host: the port
// follows the host after ":" when it is not 80.
std::string WebServerTestPageUrl(uint16_t port);
// Opens the running server's root page in the default browser; false when
// the server does not run or the browser could not be started.
bool OpenWebServerTestPage();
// The web folder's canonical path (no trailing "/"), empty before a start.
const std::string& WebFolderPath();
// The listener error of the last start (0: none).
int16_t WebListenerError();

// The page cache takes the size the stored settings give it now (the
// properties dialog was confirmed): a smaller one drops the entries with
// the fewest hits first.
void CacheApplySettings();

// Counters of the statistics page.
struct WebServerStatistics {
    int64_t startSeconds = 0;
    uint32_t requests = 0;
    uint32_t sessions = 0;
    uint32_t third = 0;
    uint32_t rightsMisses = 0;
    int32_t highestProcessCount = 0;
};
const WebServerStatistics& CurrentWebStatistics();
int32_t WebCountProcesses(bool busyOnly);
int32_t WebCountIdleProcesses();
// What the runtime explorer's web watch shows: the web processes now and
// the highest count since the settings were last read.
void WebGetProcessCounts(int32_t* current, int32_t* highest);
// While the server runs, the requests it served and the seconds since it
// started; both 0 otherwise.
void GetWebServerUptime(uint32_t* requests, int64_t* seconds);

// The statistics page's text (plain text; with pagesOnly only the cached
// pages).
std::string WebStatisticsText(bool pagesOnly);

// The log line of one request in the Common Log Format ("\n" ended).
struct WebLogRecord {
    uint32_t clientAddress = 0;
    std::string identity;
    std::string user;
    int64_t seconds = 0;   // since 1970, GMT
    int32_t hoursFromGMT = 0;
    std::string requestLine;
    int32_t status = 0;
    int64_t bytes = 0;
};
std::string WebLogLine(const WebLogRecord& record);
