// The program's own HTTP/1.1 client: one HTTP object per request, carried
// by a plain stream of the TCP network component (optionally through TLS),
// with the proxy of the process-wide settings (or of the http_proxy and
// no_proxy environment variables) and its bypass list, a CONNECT tunnel
// for https through a proxy, Basic authorisation from the URL or the
// caller, replies with status 100, and bodies framed by Content-Length,
// by chunks or by the end of the connection. Every size a reply gives is
// checked against the limits before anything is kept, so a reply that
// lies about its sizes costs bounded memory. Net_BufferPool holds the
// request: the request line and headers in its first node, the body in
// the others. One thread; waits on the network yield to other processes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Results beside the network component's codes.
constexpr int16_t kHttpErrNoComponent = 1;
constexpr int16_t kHttpErrNoPool = -1;
// A reply whose header block, a line, a chunk or the body passes its limit.
constexpr int16_t kHttpErrTooLarge = -10090;
// A reply that is not HTTP: a status line or a chunk size that cannot be read.
constexpr int16_t kHttpErrBadReply = -10091;
// The proxy refused the tunnel of an https request: nothing is sent in the clear.
constexpr int16_t kHttpErrTunnelRefused = -10092;

// The most a reply may hold.
struct HttpReplyLimits {
    int32_t headerBytes = 64 * 1024;
    int64_t bodyBytes = 64 * 1024 * 1024;
};

// --- the request body ---

class Net_BufferPool {
public:
    // Text states of a node.
    static constexpr int32_t kRawBytes = 0;
    static constexpr int32_t kMacText = 1;
    static constexpr int32_t kConvertedText = 2;

    Net_BufferPool() = default;
    Net_BufferPool(const Net_BufferPool&) = delete;
    Net_BufferPool& operator=(const Net_BufferPool&) = delete;

    // A new node at the end, which becomes the cursor; its bytes.
    std::string& AddBuffer(int32_t textState);
    void AddBlock(const void* bytes, size_t size, int32_t textState);
    // The first node's bytes (null for an empty pool) and the next node's
    // after the cursor (null at the end); both move the cursor.
    const std::string* First();
    const std::string* Next();
    size_t TotalSize() const;
    // Every node still in the Mac character set becomes UTF-8.
    void ConvertTextToUtf8();
    size_t CountNodes() const { return fNodes.size(); }

private:
    struct Node {
        int32_t textState = kRawBytes;
        std::string bytes;
    };
    std::vector<Node> fNodes;
    size_t fCursor = 0;
};

// --- the connection a request travels over ---

// A byte stream to the server. ReadLine appends the next line with its CR
// LF; ReadBytes exactly count bytes; ReadSome at most count (0 at the
// end). A peer that closes makes them answer kNetErrClosed.
class HttpLink {
public:
    virtual ~HttpLink() = default;
    virtual int16_t Send(const void* bytes, int32_t count) = 0;
    virtual int16_t ReadLine(std::string* line) = 0;
    virtual int16_t ReadBytes(void* out, int32_t count) = 0;
    virtual int16_t ReadSome(void* out, int32_t capacity, int32_t* count) = 0;
    virtual int16_t StartTls() = 0;
};

// The reply of one request: the status line and headers as received
// (after any status 100), and the body.
struct HttpReply {
    std::string header;
    std::string body;
    bool hasBody = false;
};

// Reads one reply from the link: header blocks (a status 100 block is
// dropped), then the body by its framing. 0 or the first error; what the
// chunked and until-closed bodies read before an error is kept.
int16_t ReadHttpReply(HttpLink& link, HttpReply* reply, const HttpReplyLimits& limits = HttpReplyLimits());

// The header blocks alone (a status 100 block dropped): what a proxy
// answers a tunnel request with.
int16_t ReadHttpHeader(HttpLink& link, HttpReply* reply, const HttpReplyLimits& limits = HttpReplyLimits());

// --- header helpers ---

// The Content-Length value; -1 for a chunked reply, none, or a value text
// longer than 80 characters or without a CR after it.
int64_t GetContentLength(const std::string& header);
// The value of the named header (name without regard to case, at a line
// start), or false.
bool GetHeaderValue(const std::string& header, const std::string& name, std::string* value);
// The leading hexadecimal digits' value (a size with an extension after
// ";" reads up to it); -1 when there is none or it passes the limit.
int64_t ParseHexNumber(const std::string& text, int64_t limit);
// Status code: the three characters after the first space; 0 when none.
int32_t StatusCodeOf(const std::string& header);

// --- proxy settings, process-wide ---

struct HttpProxySettings {
    bool useProxy = true;
    std::string host;   // empty: none
    uint16_t port = 80;
    std::vector<std::string> bypass;
};
HttpProxySettings& ProxySettings();
// Reads http_proxy (or HTTP_PROXY) and no_proxy (or NO_PROXY) into the
// settings: the proxy's host and port, and the bypass list split at "," or
// ";". Nothing changes when http_proxy is unset.
void ReadSystemProxySettings();
// Whether the host matches an entry of the list ('*' any run, '?' one
// character; entries are lower-cased first; an entry ".x" also matches
// every host ending in ".x", as no_proxy lists write them).
bool IsBypassed(const std::string& host, const std::vector<std::string>& list);

// --- Base64 ---
// One line, for a header or a SOAP value: the library's line feeds taken out.
std::string Base64Encode(const std::string& bytes);
// The library's own lines (a line feed after every 60 characters) without
// the one after the last: what the language's encode command stores.
std::string Base64EncodeLines(const std::string& bytes);
// False for a text that is not Base64; leading tabs and line ends skipped.
bool Base64Decode(const std::string& text, std::string* bytes);

// --- the request ---

// The outgoing requests under way in the program (all processes): raised
// when a request's link opens, lowered when it closes.
int32_t HttpRequestsInProgress();

// Progress of a request: kind 0 with a percentage while sending (16 to 25)
// and reading the reply's header (on to 40), kind 3 with 101 once the
// request is sent.
using HttpProgress = std::function<void(int32_t kind, int32_t value)>;

class HTTP {
public:
    static constexpr int32_t kPost = 1;
    static constexpr int32_t kGet = 2;

    HTTP(const std::string& url, bool encodePath, const char* contentType, bool addDate, bool keepAlive,
        bool addHost);
    virtual ~HTTP();
    HTTP(const HTTP&) = delete;
    HTTP& operator=(const HTTP&) = delete;

    // 0, or 1 for a URL holding a control character (no host is kept).
    int16_t SetURL(const std::string& url, bool encodePath);
    // The line "name: value"; line breaks inside either are dropped.
    void AddHeader(const std::string& name, const std::string& value);
    void AddConnectionHeader(bool keepAlive);
    // 1 when no user was given (nothing added), else 0.
    int16_t SetBasicAuthorization(const char* user, const char* password);
    int16_t SetProxy(const std::string& host, uint16_t port);

    void SetBodyPool(Net_BufferPool* pool) { fPool = pool; }
    void SetTimeout(int32_t seconds) { fTimeout = seconds; }
    void SetLimits(const HttpReplyLimits& limits) { fLimits = limits; }
    void SetProgress(HttpProgress progress) { fProgress = std::move(progress); }
    // The request line and headers written into the pool's first node, as a
    // POST or a GET with the body behind it sends them.
    void WriteRequestHead(int32_t method, size_t bodySize);
    // Writes the request head into the pool's first node and sends.
    int16_t SendRequest(int32_t method);
    // Sends the pool as it stands and reads the reply.
    virtual int16_t Send();
    // Sends over the link given (tests and the fuzz target), tunnel included.
    int16_t SendOver(HttpLink& link);

    int32_t GetStatusCode() const { return StatusCodeOf(fReply.header); }
    std::string GetStatusLine() const;
    // The header's value, lower-cased as the header is read; false when absent.
    bool GetHeaderValue(const std::string& name, std::string* value) const;
    const std::string& ResponseText() const { return fReply.header; }
    const std::string& ResponseBody() const { return fReply.body; }
    bool HasResponseBody() const { return fReply.hasBody; }

    const std::string& Host() const { return fHost; }
    const std::string& Path() const { return fPath; }
    bool HasPath() const { return fHasPath; }
    int32_t Port() const { return fPort; }
    bool Secure() const { return fSecure; }
    const std::string& ProxyHost() const { return fProxyHost; }
    uint16_t ProxyPort() const { return fProxyPort; }
    const std::string& HeaderText() const { return fHeaders; }

private:
    bool UsesProxy() const;
    std::string TunnelRequest() const;

    std::string fHeaders;
    HttpReply fReply;
    Net_BufferPool* fPool = nullptr;
    std::string fHost;
    std::string fPath;
    bool fHasPath = false;
    std::string fProxyHost;
    uint16_t fProxyPort = 80;
    int32_t fTimeout = 120;
    int32_t fPort = 80;
    bool fSecure = false;
    HttpReplyLimits fLimits;
    HttpProgress fProgress;
};
