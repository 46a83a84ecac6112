/*
 * Turns the raw text of an HTTP request into a method, a decoded path and query, context numbers
 * and header fields. Parse drives the work: ParseRequestLine splits the URL with SplitURL, takes a
 * ## reference out of the path and lets ParseHeaderFields read the fields, whose end is kept in
 * fHeaderEnd. The steps move one position through the same text, so their order is fixed. A reused
 * object needs Reset before Parse, because header fields are appended and a lookup returns the
 * first match. Credentials are decoded when first asked for.
 */
#include "web/VWebContext.h"

#include "web/WebHelpers.h"

#include "xml/soap/HttpClient.h"

#include <algorithm>
#include <cstdlib>

namespace {

// URL classes of the request line.
constexpr uint8_t kUrlControl = 1;
constexpr uint8_t kUrlBlank = 2;
constexpr uint8_t kUrlLineBreak = 4;

// SplitURL looks for the blank and line-break classes, while ParseRequestLine wants a value above
// 7 at the start of a URL: '/' (8) and 'h' (64) pass, a control character (1) or ':' (0) does not.
uint8_t UrlClass(uint8_t c)
{
    if (c == '\t' || c == ' ')
        return kUrlBlank;
    if (c == '\n' || c == '\r')
        return kUrlLineBreak;
    if (c < 32 || c == 127)
        return kUrlControl;
    if (c >= '0' && c <= '9')
        return 16;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return 64;
    if (c == '=' || (c >= 128 && c <= 254))
        return 32;
    switch (c) {
    case '!': case '#': case '%': case '\'': case '(': case ')': case '*': case ',': case '/': case '?':
        return 8;
    case '$': case '-': case '.': case '_':
        return 128;
    default:
        return 0;
    }
}

// Decides what may stand in a method or a header name and what may begin the version. A header
// name with another character in it, such as a dot, makes the whole parse fail.
bool IsTokenCharacter(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '~' || c == ','
        || c == '-' || c == '_';
}

bool IsBlank(uint8_t c)
{
    return c == ' ' || c == '\t';
}

bool IsLineBreak(uint8_t c)
{
    return c == '\r' || c == '\n';
}

// At most 80 digits count; the value saturates.
bool ReadDecimal(const std::string& text, size_t* position, int32_t* number)
{
    // Works on a copy of the position, so text without a leading digit leaves both outputs
    // untouched.
    size_t i = *position;
    int64_t value = 0;
    size_t count = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Digits stop adding once the value reaches INT32_MAX, which keeps the int64_t from
        // overflowing, but they are still consumed: 99999999999 gives 2147483647 with the position
        // after the last digit.
        if (count < 80 && value < INT32_MAX)
            value = value * 10 + (text[i] - '0');
        ++count;
        ++i;
    }
    if (count == 0)
        return false;
    *number = value > INT32_MAX ? INT32_MAX : int32_t(value);
    *position = i;
    return true;
}

} // namespace

// Makes one pass over the URL and notes offsets into it instead of copying. "/a?b=1" gives a path
// at 0 with length 2 and a query at 3 with length 3; without a scheme the host and port states are
// never entered.
bool SplitURL(const std::string& url, URLParts* parts)
{
    *parts = URLParts();
    enum { kPath, kHost, kPort, kQuery } state = kPath;
    size_t i = 0;
    while (i < url.size() && (UrlClass(uint8_t(url[i])) == kUrlBlank || UrlClass(uint8_t(url[i])) == kUrlLineBreak))
        ++i;
    parts->pathStart = i;
    size_t hostStart = 0;
    for (; i < url.size(); ++i) {
        const char c = url[i];
        switch (state) {
        case kPath:
            if (c == '?') {
                parts->pathLength = i - parts->pathStart;
                parts->hasQuery = true;
                parts->queryStart = i + 1;
                state = kQuery;
            } else if (c == ':' && i + 2 < url.size() && url[i + 1] == '/' && url[i + 2] == '/'
                && ((i == parts->pathStart + 4 && EqualsNoCase(url.substr(parts->pathStart, 4), "http"))
                    || (i == parts->pathStart + 5 && EqualsNoCase(url.substr(parts->pathStart, 5), "https")))) {
                // What was taken for the path so far is the scheme. i moves to the second slash,
                // and the loop's own ++i then reaches the first character of the host.
                parts->schemeStart = parts->pathStart;
                parts->schemeLength = i - parts->pathStart;
                hostStart = i + 3;
                parts->hostStart = hostStart;
                i += 2;
                state = kHost;
            }
            break;
        case kHost:
            if (c == ':') {
                parts->hostLength = i - parts->hostStart;
                parts->portStart = i + 1;
                state = kPort;
            } else if (c == '@') {
                // The text read as the host was the user name; the host starts after the @.
                parts->userStart = parts->hostStart;
                parts->userLength = i - parts->hostStart;
                parts->hostStart = i + 1;
            } else if (c == '/') {
                parts->hostLength = i - parts->hostStart;
                parts->pathStart = i;
                state = kPath;
            }
            break;
        case kPort:
            if (c == '/') {
                parts->portLength = i - parts->portStart;
                parts->pathStart = i;
                state = kPath;
            } else if (c == '@') {
                // An @ after a colon shows that the supposed host and port were user and password.
                // In "user:pw@host/", user was noted as host and pw as port; both are moved over
                // and the host is read afresh.
                parts->userStart = parts->hostStart;
                parts->userLength = parts->hostLength;
                parts->passwordStart = parts->portStart;
                parts->passwordLength = i - parts->portStart;
                parts->hostStart = i + 1;
                parts->hostLength = 0;
                parts->portLength = 0;
                state = kHost;
            }
            break;
        case kQuery:
            break;
        }
    }
    // Host and port must be ended by a slash, so a URL that stops inside either is refused.
    if (state == kHost || state == kPort)
        return false;
    if (state == kPath)
        parts->pathLength = url.size() - parts->pathStart;
    else
        parts->queryLength = url.size() - parts->queryStart;
    return true;
}

bool ParseHeaderFields(const std::string& text, size_t* position, std::vector<std::string>* names,
    std::vector<std::string>* values)
{
    // Names and values grow together, so one index serves both. On false they may already hold
    // some fields, while *position is unchanged.
    size_t i = std::min(*position, text.size());
    // No ":" near the start: there are no fields.
    if (text.substr(i, 150).find(':') == std::string::npos) {
        *position = i;
        return true;
    }
    while (true) {
        // Text that runs out before the empty line is an incomplete block and fails.
        if (i >= text.size())
            return false;
        if (IsLineBreak(uint8_t(text[i]))) {
            // An empty line ends the block.
            ++i;
            if (text[i - 1] == '\r' && i < text.size() && text[i] == '\n')
                ++i;
            *position = i;
            return true;
        }
        const size_t nameStart = i;
        while (i < text.size() && IsTokenCharacter(uint8_t(text[i])))
            ++i;
        // The colon must follow the name directly. A line that begins with a blank has no name and
        // fails too, so values continued on a second line are not accepted.
        if (i == nameStart || i >= text.size() || text[i] != ':')
            return false;
        const std::string name = text.substr(nameStart, i - nameStart);
        ++i;
        while (i < text.size() && IsBlank(uint8_t(text[i])))
            ++i;
        const size_t valueStart = i;
        while (i < text.size() && !IsLineBreak(uint8_t(text[i])))
            ++i;
        names->push_back(name);
        values->push_back(text.substr(valueStart, i - valueStart));
        if (i >= text.size())
            return false;
        // The line break: CR LF, CR or LF.
        if (text[i] == '\r') {
            ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
        } else {
            ++i;
        }
    }
}

VWebContext::VWebContext()
{
    Reset();
}

void VWebContext::Reset()
{
    fKind = 0;
    fMethod.clear();
    fVersion = kHttpVersion10;
    // -1 stands for no number given, since 0 is a number that a URL can carry.
    fSecondQueryNumber = fFirstQueryNumber = -1;
    fContextNumber = fSequenceNumber = 0;
    fPath.clear();
    fRawQuery.clear();
    fQuery.clear();
    fRequestLine.clear();
    fHasQuery = false;
    fHeaderNames.clear();
    fHeaderValues.clear();
    fParsed = false;
    fContentLength = -1;
    fHeaderEnd = 0;
    // The earlier reply object is destroyed here, so pointers to it must not be kept across a
    // Reset.
    fReply = std::make_unique<VHTTPHeader>();
    fUserName.clear();
    fPassword.clear();
    fAuthorizationParsed = false;
}

void VWebContext::Parse(const std::string& request)
{
    ++fRequestCount;
    fKind = ParseRequestMethod(reinterpret_cast<const uint8_t*>(request.data()), request.size());
    fParsed = ParseRequestLine(request);
    // A parse that fails midway can leave the path or some fields filled in; the overriding kind
    // is what marks the request as unusable.
    if (!fParsed) {
        fKind = kRequestNotParsed;
        return;
    }
    std::string length;
    if (GetRequestHeaderValue("Content-Length", &length)) {
        char* end = nullptr;
        // Leading digits are enough, so "12abc" gives 12. Text without digits and negative numbers
        // give -1, the same as a missing field.
        const long long value = std::strtoll(length.c_str(), &end, 10);
        fContentLength = end != length.c_str() && value >= 0 ? value : -1;
    }
    fReply->SetVersion(fVersion);
}

bool VWebContext::ParseRequestLine(const std::string& request)
{
    size_t i = 0;
    while (i < request.size() && IsTokenCharacter(uint8_t(request[i])))
        ++i;
    fMethod = request.substr(0, i);
    while (i < request.size() && IsBlank(uint8_t(request[i])))
        ++i;
    if (i >= request.size() || UrlClass(uint8_t(request[i])) <= 7)
        return false;
    const size_t urlStart = i;
    while (i < request.size() && !IsBlank(uint8_t(request[i])) && !IsLineBreak(uint8_t(request[i])))
        ++i;
    const std::string url = request.substr(urlStart, i - urlStart);
    URLParts parts;
    if (!SplitURL(url, &parts))
        return false;
    // The URL is split before decoding, so an encoded "?" stays in the path instead of opening the
    // query. The ## tests come after decoding, so "%23%23" counts as well.
    std::string path = PercentDecode(url.substr(parts.pathStart, parts.pathLength));
    // A path whose first segment is the context part ("/##" and the
    // reference: a relative link below a session page's BASE) names what
    // the path with that part at its end names.
    if (path.compare(0, 3, "/##") == 0) {
        // "/##5.2/page/" becomes "/page/##5.2", the order the code below reads; cutting the
        // reference off then leaves "/page/".
        const size_t slash = path.find('/', 1);
        if (slash != std::string::npos) {
            std::string rest = path.substr(slash);
            if (rest.size() > 1 && rest.back() == '/')
                rest.pop_back();
            if (rest == "/")
                rest.clear();
            path = rest + path.substr(0, slash);
        }
    }
    // The contextual reference: "##" context [. sequence], then ?first[,second].
    const size_t marks = path.find("##");
    if (marks != std::string::npos) {
        size_t at = marks + 2;
        int32_t number = 0;
        if (ReadDecimal(path, &at, &number))
            fContextNumber = number;
        if (at < path.size() && path[at] == '.') {
            ++at;
            if (ReadDecimal(path, &at, &number))
                fSequenceNumber = number;
        }
        // The numbers after the "?": in the path when it came encoded, else
        // the query's.
        const size_t question = path.find('?', at);
        // "/page##5%3F1,2" has its numbers in the decoded path, "/page##5?1,2" in the query; both
        // give 1 as the first and 2 as the second.
        const std::string numbers = question != std::string::npos ? path.substr(question + 1)
            : parts.hasQuery ? url.substr(parts.queryStart, parts.queryLength) : std::string();
        size_t q = 0;
        if (ReadDecimal(numbers, &q, &number))
            fFirstQueryNumber = number;
        if (q < numbers.size() && numbers[q] == ',') {
            ++q;
            if (ReadDecimal(numbers, &q, &number))
                fSecondQueryNumber = number;
        }
        path.erase(marks);
    }
    fPath = path;
    fHasQuery = parts.hasQuery;
    fRawQuery = url.substr(parts.queryStart, parts.queryLength);
    fQuery = PercentDecode(fRawQuery);
    while (i < request.size() && IsBlank(uint8_t(request[i])))
        ++i;
    // A version is required. A token that does not begin with HTTP/ skips the next block and fails
    // at the line-break test after it.
    if (i >= request.size() || !IsTokenCharacter(uint8_t(request[i])))
        return false;
    if (request.compare(i, 5, "HTTP/") == 0) {
        const std::string version = request.substr(i, 8);
        if (version == "HTTP/1.1")
            fVersion = kHttpVersion11;
        else if (version == "HTTP/1.0")
            fVersion = kHttpVersion10;
        else if (version == "HTTP/0.9")
            fVersion = kHttpVersion09;
        else
            return false;
        i += 8;
    }
    if (i >= request.size() || !IsLineBreak(uint8_t(request[i])))
        return false;
    fRequestLine = request.substr(0, i);
    if (request[i] == '\r' && i + 1 < request.size() && request[i + 1] == '\n')
        i += 2;
    else
        ++i;
    if (!ParseHeaderFields(request, &i, &fHeaderNames, &fHeaderValues))
        return false;
    // Offset of the first byte after the header block, where a body begins.
    fHeaderEnd = i;
    return true;
}

std::string VWebContext::URL() const
{
    // Joined from the decoded parts without the ## reference, so it can differ from what the
    // client sent. A "?" with nothing after it is kept.
    return fHasQuery ? fPath + "?" + fQuery : fPath;
}

bool VWebContext::GetRequestHeaderValue(const std::string& name, std::string* value) const
{
    // The first match wins, whatever its case. Without a match *value is left alone, so the caller
    // keeps what it put there.
    for (size_t i = 0; i < fHeaderNames.size(); ++i) {
        if (EqualsNoCase(fHeaderNames[i], name)) {
            *value = fHeaderValues[i];
            return true;
        }
    }
    return false;
}

const std::string& VWebContext::UserName()
{
    ParseAuthorization();
    return fUserName;
}

const std::string& VWebContext::Password()
{
    ParseAuthorization();
    return fPassword;
}

void VWebContext::ParseAuthorization()
{
    if (fAuthorizationParsed)
        return;
    // Set before the work, so a missing or malformed field is not examined again; name and
    // password then stay empty until the next Reset.
    fAuthorizationParsed = true;
    std::string value;
    if (!GetRequestHeaderValue("Authorization", &value))
        return;
    size_t i = 0;
    while (i < value.size() && IsBlank(uint8_t(value[i])))
        ++i;
    if (value.size() < i + 6 || !EqualsNoCase(value.substr(i, 5), "Basic"))
        return;
    i += 5;
    while (i < value.size() && IsBlank(uint8_t(value[i])))
        ++i;
    size_t end = i;
    while (end < value.size() && !IsBlank(uint8_t(value[end])) && !IsLineBreak(uint8_t(value[end])))
        ++end;
    std::string decoded;
    if (!Base64Decode(value.substr(i, end - i), &decoded))
        return;
    decoded = decoded.substr(0, 255);
    // The first colon divides, so "user:a:b" gives the name "user" and the password "a:b". Each is
    // cut to 31 characters.
    const size_t colon = decoded.find(':');
    if (colon == std::string::npos)
        return;
    fUserName = decoded.substr(0, std::min<size_t>(colon, 31));
    fPassword = decoded.substr(colon + 1, 31);
}
