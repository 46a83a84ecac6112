/*
 * Sends HTTP requests over the TCP component and collects their replies. An HTTP object splits the
 * URL and gathers header lines, while a buffer pool holds the body. SendRequest measures the pool,
 * then writes the request head into its first buffer, which must be left empty for that. Send
 * opens a stream and wraps it in a TcpStreamLink, which waits out each operation; SendOver writes
 * the pool and reads the reply within the header and body limits. An https request through a proxy
 * first opens a tunnel and switches to TLS.
 */
#include "xml/soap/HttpClient.h"

#include "xml/XmlLibrary.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"

#include "transport/PlainStreams.h"
#include "transport/Security.h"
#include "transport/TcpComponent.h"

#include "framework/core/VString.h"

#include <xercesc/util/Base64.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int32_t kReadPiece = 32 * 1024;
constexpr size_t kLongestLengthText = 80;
// Added to the stream's own time-out, which so gets the first chance to end a stalled operation.
constexpr int32_t kWaitMarginSeconds = 10;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives the first match at or after from; an empty what finds nothing. In "Content-Length: 5" the
// search for "length:" gives 8.
size_t FindNoCase(const std::string& text, const std::string& what, size_t from = 0)
{
    if (what.empty() || text.size() < what.size())
        return std::string::npos;
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < what.size()
            && std::tolower(static_cast<unsigned char>(text[i + j])) == std::tolower(static_cast<unsigned char>(what[j])))
            ++j;
        if (j == what.size())
            return i;
    }
    return std::string::npos;
}

bool EndsWithCrLf(const std::string& line)
{
    return line.size() >= 2 && line[line.size() - 2] == '\r' && line[line.size() - 1] == '\n';
}

bool IsLoopback(const std::string& host)
{
    return host == "localhost" || host == "127.0.0.1";
}

// The date of a request header: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string Rfc1123Now()
{
    // The English names are fixed here because strftime would follow the locale. The remainders
    // below keep the indexes inside the tables, and the 29 characters of the date fit the buffer
    // with their zero.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
        "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7], utc.tm_mday,
        kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string UrlEncodePath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // A percent sign passes unchanged, so a path already encoded is not encoded twice. strchr
        // would also match a zero byte, but SetURL refuses control characters beforehand. A space,
        // 0x20, becomes %20 from its two hex digits.
        if (std::isalnum(c) || std::strchr("/-_.~!$&'()*+,;=:@%?#", c) != nullptr) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool WildcardMatch(const char* pattern, const char* text)
{
    if (*pattern == 0)
        return *text == 0;
    // A star either matches nothing more or takes one character and stays: in "a*c" against "abbc"
    // it takes both b's before the c matches.
    if (*pattern == '*')
        return WildcardMatch(pattern + 1, text) || (*text != 0 && WildcardMatch(pattern, text + 1));
    if (*text == 0)
        return false;
    if (*pattern == '?' || *pattern == *text)
        return WildcardMatch(pattern + 1, text + 1);
    return false;
}

// --- the link through the TCP component's plain streams ---

class TcpStreamLink final : public HttpLink {
public:
    // The link takes over the open stream; its destructor closes it, so an early return after an
    // error needs no close of its own.
    TcpStreamLink(int16_t component, void* stream) : fComponent(component), fStream(stream) {}
    ~TcpStreamLink() override
    {
        NetParamBlock block = Block(kNetSelAltClose);
        CallNetworkComponent(&block, fComponent);   // a close ends at once
    }
    TcpStreamLink(const TcpStreamLink&) = delete;
    TcpStreamLink& operator=(const TcpStreamLink&) = delete;

    int16_t Send(const void* bytes, int32_t count) override
    {
        if (count <= 0)
            return 0;
        NetParamBlock block = Block(kNetSelAltWrite);
        block.data = const_cast<void*>(bytes);
        block.length = count;
        return Run(&block);
    }
    int16_t ReadLine(std::string* line) override
    {
        fBuffer.resize(kPlainStreamLineLimit);
        NetParamBlock block = Block(kNetSelAltRead);
        block.data = fBuffer.data();
        // The length selects the kind of read: 0 asks for one line, a positive count for exactly
        // that many bytes, a negative one for some bytes up to that size. The count obtained comes
        // back in the same field.
        block.length = 0;
        int16_t err = Run(&block);
        // Appends and does not replace, so a caller that reuses a string clears it first, as
        // ReadBody does.
        if (err == 0)
            line->append(fBuffer.data(), size_t(std::max<int32_t>(block.length, 0)));
        return err;
    }
    int16_t ReadBytes(void* out, int32_t count) override
    {
        if (count <= 0)
            return 0;
        NetParamBlock block = Block(kNetSelAltRead);
        block.data = out;
        block.length = count;
        return Run(&block);
    }
    int16_t ReadSome(void* out, int32_t capacity, int32_t* count) override
    {
        *count = 0;
        NetParamBlock block = Block(kNetSelAltRead);
        block.data = out;
        block.length = -capacity;
        int16_t err = Run(&block);
        if (err == 0)
            *count = block.length;
        return err;
    }
    int16_t StartTls() override
    {
        // The security library has to be loaded before GetSecurity is used. The stream stays open,
        // and the same link carries on encrypted.
        if (!LoadSecurityLibrary())
            return kNetErrNoLink;
        NetParamBlock block = Block(kNetSelAltSwitchToSsl);
        block.security = GetSecurity();
        return Run(&block);
    }
    int16_t SetTimeout(int32_t seconds)
    {
        NetParamBlock block = Block(kNetSelSetOption);
        block.option = FourCC("altT");
        // Zero or less becomes 5 seconds. The value is kept as well, since Run derives its own
        // limit from it.
        block.value = seconds > 0 ? seconds : 5;
        fTimeout = int32_t(block.value);
        return Run(&block);
    }

private:
    NetParamBlock Block(int32_t selector) const
    {
        NetParamBlock block;
        std::memset(static_cast<void*>(&block), 0, sizeof block);
        block.selector = selector;
        block.link = fStream;
        return block;
    }
    // Starts the operation and waits for its end, letting other processes
    // run; the plain streams move when the component's stream poll runs.
    // The stream's own time-out ends an operation that makes no progress;
    // one that goes on past the time-out and a margin is ended by closing
    // the stream.
    int16_t Run(NetParamBlock* block)
    {
        // A result above 0 means the operation is still pending; 0 is success, and any other value
        // is the error.
        CallNetworkComponent(block, fComponent);
        WaitForStream(fComponent, block, fTimeout, fStream);
        return int16_t(block->result);
    }

public:
    // Static so that Send can wait for an open before a link exists. The operation's result
    // arrives in the caller's block, which lies on the stack, so the loop must not leave while
    // that result is above 0. Even past the time limit it closes the stream and goes on until the
    // block is done.
    static void WaitForStream(int16_t component, NetParamBlock* block, int32_t timeoutSeconds, void* stream)
    {
        const auto start = std::chrono::steady_clock::now();
        // At least 5 seconds plus the margin: a time-out of 120 gives 130 seconds, one of 2 gives
        // 15.
        const auto limit = std::chrono::seconds(std::max(timeoutSeconds, 5) + kWaitMarginSeconds);
        bool closed = false;
        const NetWaitScope registration(block, component, NetWaitKind::kStream);
        while (block->result > 0) {
            RequestChannelYield();
            if (block->result <= 0)
                break;
            NetParamBlock poll;
            std::memset(static_cast<void*>(&poll), 0, sizeof poll);
            poll.selector = kNetSelAltIdle;
            CallNetworkComponent(&poll, component);
            (void)NetIdle(component);   // the secure streams and the connections
            if (block->result <= 0)
                break;
            NetWaitForTraffic(component, 5);
            // The flag keeps later rounds from closing again. With a null stream there is nothing
            // to close, and the wait lasts until the component ends the operation.
            if (!closed && stream != nullptr && std::chrono::steady_clock::now() - start > limit) {
                closed = true;
                NetParamBlock close;
                std::memset(static_cast<void*>(&close), 0, sizeof close);
                close.selector = kNetSelAltClose;
                close.link = stream;
                CallNetworkComponent(&close, component);
            }
        }
    }
    void SetWaitTimeout(int32_t seconds) { fTimeout = seconds; }

private:

    int16_t fComponent;
    void* fStream;
    int32_t fTimeout = 120;
    std::vector<char> fBuffer;
};

// The address record of "host,port"; 0 or the component's error.
int16_t FindAddress(const std::string& host, int32_t port, int16_t component, void** address)
{
    std::string text = host + "," + std::to_string(port);
    // The length byte of a Pascal string holds at most 255: "localhost,80" becomes the byte 12 and
    // its 12 characters. An empty host, which a refused URL leaves, stops the request here.
    if (text.size() > 255 || host.empty() || host[0] == '^')
        return kNetErrNoAddress;
    unsigned char pascal[256];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    return OpenServerSession(pascal, address, component);
}

int16_t ReadBody(HttpLink& link, HttpReply* reply, const HttpReplyLimits& limits)
{
    // A positive length reads exactly that many bytes, 0 means no body, and -1 leaves it to the
    // chunks or the closing connection to mark the end.
    const int64_t length = GetContentLength(reply->header);
    std::vector<char> piece(kReadPiece);
    if (length > 0) {
        // Tested before reserve, so a claimed length above the limit costs no memory.
        if (length > limits.bodyBytes)
            return kHttpErrTooLarge;
        std::string body;
        body.reserve(size_t(length));
        while (int64_t(body.size()) < length) {
            // A length of 70000 is read as 32768, 32768 and 4464 bytes.
            const int32_t take = int32_t(std::min<int64_t>(kReadPiece, length - int64_t(body.size())));
            int16_t err = link.ReadBytes(piece.data(), take);
            if (err != 0)
                return err;   // a body cut short is not kept
            body.append(piece.data(), size_t(take));
        }
        // Handed over only when complete; the chunked and open-ended readings below fill
        // reply->body as they go and can leave a part there on an error.
        reply->body = std::move(body);
        reply->hasBody = true;
        return 0;
    }
    if (length == 0)
        return 0;
    reply->hasBody = true;
    if (FindNoCase(reply->header, "transfer-encoding: chunked") != std::string::npos) {
        for (;;) {
            std::string line;
            int16_t err = link.ReadLine(&line);
            // ReadBytes stops at the chunk's last byte, so the CR LF that closes the chunk arrives
            // as a line of its own before the next size. ReadLine appends, hence the clear.
            if (err == 0 && line == "\r\n") {
                line.clear();
                err = link.ReadLine(&line);
            }
            if (err != 0)
                return err;
            // Each chunk is measured against what the limit still allows: with 1000 allowed and
            // 900 held, room is 100, and a size line of "80", 128 bytes, is refused before its
            // data is read.
            const int64_t room = limits.bodyBytes - int64_t(reply->body.size());
            const int64_t size = ParseHexNumber(line, room);
            if (size == -2)
                return kHttpErrTooLarge;
            if (size < 0)
                return kHttpErrBadReply;
            if (size == 0)
                return 0;   // trailer lines are not read
            for (int64_t got = 0; got < size;) {
                const int32_t take = int32_t(std::min<int64_t>(kReadPiece, size - got));
                err = link.ReadBytes(piece.data(), take);
                if (err != 0)
                    return err;
                reply->body.append(piece.data(), size_t(take));
                got += take;
            }
        }
    }
    // Until the server closes the connection.
    for (;;) {
        int32_t count = 0;
        int16_t err = link.ReadSome(piece.data(), kReadPiece, &count);
        // Without a stated length a closed connection is the normal end of the body and not an
        // error.
        if (err == kNetErrClosed || (err == 0 && count == 0))
            return 0;
        if (err != 0)
            return err;
        if (int64_t(reply->body.size()) + count > limits.bodyBytes)
            return kHttpErrTooLarge;
        reply->body.append(piece.data(), size_t(count));
    }
}

} // namespace

// --- Net_BufferPool ---

std::string& Net_BufferPool::AddBuffer(int32_t textState)
{
    fNodes.push_back(Node {textState, std::string()});
    // The cursor moves to the new buffer, so Next then finds nothing; a walk has to begin with
    // First.
    fCursor = fNodes.size() - 1;
    return fNodes.back().bytes;
}

void Net_BufferPool::AddBlock(const void* bytes, size_t size, int32_t textState)
{
    AddBuffer(textState).assign(static_cast<const char*>(bytes), size);
}

const std::string* Net_BufferPool::First()
{
    fCursor = 0;
    return fNodes.empty() ? nullptr : &fNodes[0].bytes;
}

const std::string* Net_BufferPool::Next()
{
    // Written as an addition because size() - 1 would wrap round in an empty pool. At the end the
    // cursor stays, and further calls keep giving null.
    if (fCursor + 1 >= fNodes.size())
        return nullptr;
    ++fCursor;
    return &fNodes[fCursor].bytes;
}

size_t Net_BufferPool::TotalSize() const
{
    size_t total = 0;
    for (const Node& node : fNodes)
        total += node.bytes.size();
    return total;
}

// Marking each converted buffer keeps a second call from converting it again. Conversion can
// lengthen text, so it has to come before SendRequest takes the size for Content-Length.
void Net_BufferPool::ConvertTextToUtf8()
{
    for (Node& node : fNodes) {
        if (node.textState != kMacText)
            continue;
        node.bytes = MacToUtf8(node.bytes);
        node.textState = kConvertedText;
    }
}

// --- header helpers ---

int64_t GetContentLength(const std::string& header)
{
    // Chunked transfer wins over a stated length. The answer -1 means that no usable length was
    // found.
    if (FindNoCase(header, "transfer-encoding: chunked") != std::string::npos)
        return -1;
    size_t at = std::string::npos;
    for (size_t from = 0; (at = FindNoCase(header, "content-length:", from)) != std::string::npos; from = at + 1) {
        // Accepted only at the start of a line, so "X-Content-Length:" is passed over and the
        // search goes on.
        if (at == 0 || header[at - 1] == '\n' || header[at - 1] == '\r')
            break;
    }
    if (at == std::string::npos)
        return -1;
    at += std::strlen("content-length:");
    const size_t cr = header.find('\r', at);
    if (cr == std::string::npos || cr - at > kLongestLengthText)
        return -1;
    int64_t value = 0;
    for (size_t i = at; i < cr; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(header[i])))
            continue;
        // Below this bound value * 10 + 9 still fits. The largest number makes ReadBody refuse the
        // reply as too large instead of working with a wrapped length.
        if (value > (INT64_MAX - 9) / 10)
            return INT64_MAX;   // past every limit
        value = value * 10 + (header[i] - '0');
    }
    return value;
}

bool GetHeaderValue(const std::string& header, const std::string& name, std::string* value)
{
    for (size_t from = 0;;) {
        const size_t at = FindNoCase(header, name, from);
        if (at == std::string::npos)
            return false;
        from = at + 1;
        // A name found in the middle of a line, for instance inside another header's value, does
        // not count.
        if (at == 0 || (header[at - 1] != '\r' && header[at - 1] != '\n'))
            continue;
        size_t colon = header.find(':', at + name.size());
        if (colon == std::string::npos)
            return false;
        size_t start = colon + 1;
        // One blank after the colon is dropped: "Content-Type: text/xml" gives "text/xml".
        if (start < header.size() && header[start] == ' ')
            ++start;
        size_t end = header.find('\r', start);
        if (end == std::string::npos)
            end = header.size();
        *value = header.substr(start, end - start);
        return true;
    }
}

// Gives -1 without a digit and -2 above the limit. Reading stops at the first other character, so
// a chunk extension is ignored: "1A;x" gives 1, then 1 * 16 + 10 = 26. The limit is tested after
// each digit, which ends a long run of digits early.
int64_t ParseHexNumber(const std::string& text, int64_t limit)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int64_t value = 0;
    bool any = false;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        any = true;
        if (value > limit)
            return -2;
    }
    return any ? value : -1;
}

int32_t StatusCodeOf(const std::string& header)
{
    const size_t space = header.find(' ');
    // Three digits and at least one character after them are required. In "HTTP/1.1 200 OK" the
    // space is at 8 and the digits are at 9 to 11. The answer 0 stands for no valid code.
    if (space == std::string::npos || header.size() - space - 1 < 4)
        return 0;
    int32_t code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(header[i])))
            return 0;
        code = code * 10 + (header[i] - '0');
    }
    return code;
}

// --- the reply ---

int16_t ReadHttpReply(HttpLink& link, HttpReply* reply, const HttpReplyLimits& limits)
{
    int16_t err = ReadHttpHeader(link, reply, limits);
    return err != 0 ? err : ReadBody(link, reply, limits);
}

int16_t ReadHttpHeader(HttpLink& link, HttpReply* reply, const HttpReplyLimits& limits)
{
    reply->header.clear();
    reply->body.clear();
    reply->hasBody = false;
    // Each round reads one header block. A 100 reply is only an interim answer, so its block is
    // thrown away and the next one read; the header limit applies to each block anew.
    for (;;) {
        bool afterCrLf = false;
        for (;;) {
            std::string line;
            int16_t err = link.ReadLine(&line);
            if (err != 0)
                return err;   // a header block cut short is no reply
            if (int64_t(reply->header.size() + line.size()) > limits.headerBytes)
                return kHttpErrTooLarge;
            reply->header += line;
            // An empty line ends the block only after a complete line. A line longer than the
            // link's buffer can arrive in pieces, and its last piece may be a bare CR LF that must
            // not pass for the empty line.
            if (line == "\r\n" && afterCrLf)
                break;
            afterCrLf = line.size() > 1 && EndsWithCrLf(line);
        }
        if (reply->header.compare(0, 5, "HTTP/") != 0)
            return kHttpErrBadReply;
        if (StatusCodeOf(reply->header) != 100)
            break;
        reply->header.clear();
    }
    return 0;
}

// --- proxy settings ---

HttpProxySettings& ProxySettings()
{
    static HttpProxySettings settings;
    return settings;
}

void ReadSystemProxySettings()
{
    const char* proxy = std::getenv("http_proxy");
    if (proxy == nullptr || *proxy == 0)
        proxy = std::getenv("HTTP_PROXY");
    // Without a proxy variable the settings stay as they were. This function does not touch
    // useProxy, which the HTTP constructor needs set before it uses the host.
    if (proxy == nullptr || *proxy == 0)
        return;
    std::string text = proxy;
    if (FindNoCase(text, "http://") == 0)
        text.erase(0, 7);
    const size_t at = text.rfind('@');
    if (at != std::string::npos)
        text.erase(0, at + 1);   // the proxy's own credentials are not used
    const size_t slash = text.find('/');
    if (slash != std::string::npos)
        text.resize(slash);
    HttpProxySettings& settings = ProxySettings();
    const size_t colon = text.find(':');
    settings.port = 80;
    if (colon != std::string::npos) {
        const long port = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        settings.port = port > 0 && port < 65536 ? uint16_t(port) : 80;
        text.resize(colon);
    }
    settings.host = text;
    settings.bypass.clear();
    const char* noProxy = std::getenv("no_proxy");
    if (noProxy == nullptr)
        noProxy = std::getenv("NO_PROXY");
    std::string list = noProxy != nullptr ? noProxy : "";
    size_t start = 0;
    // An entry of blanks trims to nothing, because erase with npos clears it, and is then left
    // out: "a, ,b" gives a and b.
    while (start <= list.size()) {
        size_t end = list.find_first_of(",;", start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        entry.erase(0, entry.find_first_not_of(' '));
        entry.erase(entry.find_last_not_of(' ') + 1);
        if (!entry.empty())
            settings.bypass.push_back(entry);
        start = end + 1;
    }
}

bool IsBypassed(const std::string& host, const std::vector<std::string>& list)
{
    for (const std::string& raw : list) {
        const std::string entry = Lower(raw);
        if (entry == "*" || WildcardMatch(entry.c_str(), host.c_str()))
            return true;
        // A leading dot covers the hosts below that domain: ".lan" matches "db.lan" but not "lan"
        // itself.
        if (entry.size() > 1 && entry[0] == '.' && host.size() > entry.size()
            && host.compare(host.size() - entry.size(), entry.size(), entry) == 0)
            return true;
    }
    return false;
}

// --- Base64 ---

std::string Base64EncodeLines(const std::string& bytes)
{
    if (bytes.empty() || !XmlLibraryInitialize())
        return std::string();
    XMLSize_t length = 0;
    XMLByte* encoded = xercesc::Base64::encode(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
        &length, xercesc::XMLPlatformUtils::fgMemoryManager);
    if (encoded == nullptr)
        return std::string();
    std::string out(reinterpret_cast<const char*>(encoded), length);
    // The buffer came from this manager and has to go back to it, not to delete.
    xercesc::XMLPlatformUtils::fgMemoryManager->deallocate(encoded);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string Base64Encode(const std::string& bytes)
{
    // A header's value cannot hold the library's line feeds: a long user
    // name and password would end the header inside its value.
    std::string out = Base64EncodeLines(bytes);
    out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
    return out;
}

bool Base64Decode(const std::string& text, std::string* bytes)
{
    bytes->clear();
    // Text of nothing but tabs and line ends decodes to nothing and counts as success.
    size_t start = text.find_first_not_of("\t\r\n");
    if (start == std::string::npos)
        return true;
    if (!XmlLibraryInitialize())
        return false;
    std::string source = text.substr(start);
    XMLSize_t length = 0;
    XMLByte* decoded = xercesc::Base64::decode(reinterpret_cast<const XMLByte*>(source.c_str()), &length,
        xercesc::XMLPlatformUtils::fgMemoryManager);
    if (decoded == nullptr)
        return false;
    bytes->assign(reinterpret_cast<const char*>(decoded), length);
    xercesc::XMLPlatformUtils::fgMemoryManager->deallocate(decoded);
    return true;
}

// --- HTTP ---

HTTP::HTTP(const std::string& url, bool encodePath, const char* contentType, bool addDate, bool keepAlive,
    bool addHost)
{
    (void)SetURL(url, encodePath);   // a URL that cannot be split leaves no host: the send fails
    // SetURL has run by now: the Host header and the proxy choice below need fHost, and
    // credentials in the URL have already added their Authorization line.
    AddHeader("User-Agent", "KQ built-in SOAP Client");
    if (addDate)
        AddHeader("Date", Rfc1123Now());
    if (contentType != nullptr)
        AddHeader("Content-Type", contentType);
    if (addHost)
        AddHeader("Host", fHost);
    AddConnectionHeader(keepAlive);
    const HttpProxySettings& settings = ProxySettings();
    // Decided once per object; later changes to the shared settings do not reach it.
    if (!IsLoopback(fHost) && settings.useProxy && !settings.host.empty()
        && !IsBypassed(fHost, settings.bypass))
        (void)SetProxy(settings.host, settings.port);   // a non-empty host is always taken
}

HTTP::~HTTP() = default;

int16_t HTTP::SetURL(const std::string& url, bool encodePath)
{
    fHost.clear();
    fPath.clear();
    fHasPath = false;
    // A control character would end the request line or a header where
    // the URL does not: such a URL is refused, and with no host nothing
    // is sent.
    for (const char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return 1;
    }
    std::string rest = url;
    size_t at = FindNoCase(url, "http://");
    if (at != std::string::npos) {
        rest = url.substr(at + 7);
    } else if ((at = FindNoCase(url, "https://")) != std::string::npos) {
        fSecure = true;
        fPort = 443;
        rest = url.substr(at + 8);
    }
    std::string hostPart = rest;
    const size_t slash = rest.find('/');
    // The path is kept without its leading slash, which WriteRequestHead puts back. "host:8443/a
    // b" gives the host "host", port 8443 and the path "a b", which encodePath turns into "a%20b".
    if (slash != std::string::npos) {
        hostPart = rest.substr(0, slash);
        fPath = rest.substr(slash + 1);
        fHasPath = true;
    }
    const size_t atSign = hostPart.find('@');
    if (atSign != std::string::npos) {
        const std::string credentials = hostPart.substr(0, atSign);
        // Split at the first colon, so the password may contain others.
        const size_t colon = credentials.find(':');
        if (colon != std::string::npos) {
            const std::string user = credentials.substr(0, colon);
            const std::string password = credentials.substr(colon + 1);
            (void)SetBasicAuthorization(user.c_str(), password.c_str());   // a user is given: always 0
        }
        hostPart.erase(0, atSign + 1);
    }
    const size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        fPort = int32_t(std::strtol(hostPart.c_str() + colon + 1, nullptr, 10));
        hostPart.resize(colon);
    }
    fHost = hostPart;
    if (encodePath && fHasPath)
        fPath = UrlEncodePath(fPath);
    return 0;
}

// Adds a line and does not replace an earlier one of the same name. The empty line that ends the
// headers comes from WriteRequestHead.
void HTTP::AddHeader(const std::string& name, const std::string& value)
{
    // A line break inside would start a header the caller did not add.
    const auto appendLine = [this](const std::string& text) {
        for (const char c : text) {
            if (c != '\r' && c != '\n')
                fHeaders += c;
        }
    };
    appendLine(name);
    fHeaders += ": ";
    appendLine(value);
    fHeaders += "\r\n";
}

void HTTP::AddConnectionHeader(bool keepAlive)
{
    AddHeader("Connection", keepAlive ? "Keep-Alive" : "Close");
}

int16_t HTTP::SetBasicAuthorization(const char* user, const char* password)
{
    std::string text;
    // User and password are joined by a colon before encoding: "a:b" is sent as "YTpi".
    if (user != nullptr)
        text = std::string(user) + ":";
    if (password != nullptr)
        text += password;
    if (!text.empty())
        AddHeader("Authorization", "Basic " + Base64Encode(text));
    return user == nullptr ? 1 : 0;
}

int16_t HTTP::SetProxy(const std::string& host, uint16_t port)
{
    if (host.empty())
        return 1;
    fProxyHost = host;
    fProxyPort = port;
    return 0;
}

bool HTTP::UsesProxy() const
{
    // A loopback host is reached directly even after an explicit SetProxy.
    return !fProxyHost.empty() && !IsLoopback(fHost);
}

std::string HTTP::TunnelRequest() const
{
    // This request reaches the proxy in the clear, so it names only host and port; the object's
    // own headers, credentials among them, are sent later inside the tunnel.
    const std::string target = fHost + ":" + std::to_string(fPort);
    return "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n\r\n";
}

void HTTP::WriteRequestHead(int32_t method, size_t bodySize)
{
    if (fPool == nullptr)
        return;
    const std::string* first = fPool->First();
    if (first == nullptr)
        fPool->AddBuffer(Net_BufferPool::kRawBytes);
    std::string head = method == kPost ? "POST " : "GET ";
    // A proxy picks the server from the full URL. An https request runs through a tunnel to the
    // server itself, so there the path is enough.
    if (UsesProxy() && !fSecure)
        head += "http://" + fHost + ":" + std::to_string(fPort);
    head += "/";
    head += fPath;
    head += " HTTP/1.1\r\n";
    head += fHeaders;
    if (method == kPost && bodySize != 0)
        head += "Content-Length: " + std::to_string(bodySize) + "\r\n\r\n";
    else
        head += "\r\n";
    const_cast<std::string&>(*fPool->First()) = head;
}

int16_t HTTP::SendRequest(int32_t method)
{
    if (fPool == nullptr)
        return kHttpErrNoPool;
    // Measured first, since the head written next would otherwise be counted as body.
    const size_t body = fPool->TotalSize();
    WriteRequestHead(method, body);
    return Send();
}

int16_t HTTP::SendOver(HttpLink& link)
{
    if (fPool == nullptr)
        return kHttpErrNoPool;
    if (UsesProxy() && fSecure) {
        const std::string tunnel = TunnelRequest();
        int16_t err = link.Send(tunnel.data(), int32_t(tunnel.size()));
        if (err != 0)
            return err;
        HttpReply answer;
        err = ReadHttpHeader(link, &answer, fLimits);
        // A proxy that does not open the tunnel gets nothing: an https
        // request never goes out in the clear.
        if (StatusCodeOf(answer.header) != 200)
            return kHttpErrTunnelRefused;
        // The pool holds the headers and the body, so none of it is sent until this switch has
        // succeeded.
        err = link.StartTls();
        if (err != 0)
            return err;
    }
    int32_t step = 16;
    // The head is in the first buffer, so walking in order sends head, then body. The reported
    // step rises from 16 by one a buffer and stays at 25 from the tenth on.
    for (const std::string* node = fPool->First(); node != nullptr; node = fPool->Next()) {
        int16_t err = link.Send(node->data(), int32_t(node->size()));
        if (err != 0)
            return err;
        if (fProgress)
            fProgress(0, step);
        step = std::min(step + 1, 25);
    }
    if (fProgress)
        fProgress(3, 101);
    const int16_t err = ReadHttpReply(link, &fReply, fLimits);
    if (fProgress)
        fProgress(0, 40);
    return err;
}

namespace {
// Can exceed 1, because a waiting request yields and another process may start its own meanwhile.
int32_t sRequestsInProgress = 0;
} // namespace

int32_t HttpRequestsInProgress()
{
    return sRequestsInProgress;
}

int16_t HTTP::Send()
{
    if (fPool == nullptr)
        return kHttpErrNoPool;
    const int16_t component = NetFindComponent(kNetKindTcp);
    if (component == 0)
        return kHttpErrNoComponent;
    const bool proxied = UsesProxy();
    void* address = nullptr;
    int16_t err = proxied ? FindAddress(fProxyHost, fProxyPort, component, &address)
                          : FindAddress(fHost, fPort, component, &address);
    if (err != 0)
        return err;
    // A direct https stream is opened with TLS; a proxied one opens plain, because the proxy must
    // first read the CONNECT.
    const bool tlsNow = fSecure && !proxied;
    if (tlsNow && !LoadSecurityLibrary()) {
        NetFreeAddress(address, component);
        return kNetErrNoLink;
    }
    ++sRequestsInProgress;
    NetParamBlock open;
    std::memset(static_cast<void*>(&open), 0, sizeof open);
    open.selector = kNetSelAltOpen;
    open.address = address;
    open.security = tlsNow ? GetSecurity() : nullptr;
    CallNetworkComponent(&open, component);
    TcpStreamLink::WaitForStream(component, &open, fTimeout, nullptr);
    err = int16_t(open.result);
    if (err == 0) {
        // The link lives in this block so that its stream is closed before the address is freed
        // below.
        TcpStreamLink link(component, open.link);
        err = link.SetTimeout(fTimeout);
        if (err == 0)
            err = SendOver(link);
    }
    --sRequestsInProgress;
    NetFreeAddress(address, component);
    return err;
}

std::string HTTP::GetStatusLine() const
{
    const size_t cr = fReply.header.find('\r');
    std::string line = fReply.header.substr(0, cr);
    if (line.size() > 254)
        line.resize(254);
    return line;
}

bool HTTP::GetHeaderValue(const std::string& name, std::string* value) const
{
    // The qualifier picks the free function, which this member's name hides. The value comes back
    // in lower case, so text whose case matters has to be taken through the free function.
    if (!::GetHeaderValue(fReply.header, name, value))
        return false;
    *value = Lower(*value);
    return true;
}
