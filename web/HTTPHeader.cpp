/*
 * Gathers the status, version and fields of a reply and writes them out as header text. Names and
 * values sit in two parallel vectors, and a removed field keeps its slot with an empty name so
 * that the indexes go on matching. Fields set by the caller and fields parsed from application
 * output both pass through SetField, which strips line ends. WriteHeader belongs at the end: it
 * uses up control fields such as "Status" and may change the status before the first line is
 * written.
 */
#include "web/HTTPHeader.h"

#include "web/VWebContext.h"
#include "web/WebHelpers.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace {

// Shared by the headers of the whole process, and stored already stripped of line ends because
// WriteHeader copies it straight into the output.
std::string sRealm;

// Field texts keep no byte that ends a line.
std::string WithoutLineBreaks(const std::string& text)
{
    // Drops the bytes and puts nothing in their place: "a\r\nb" becomes "ab".
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            clean += c;
    return clean;
}

// Header names are the same in either case, and IsChunked compares its value this way too.
bool SameName(const std::string& a, const std::string& b)
{
    return EqualsNoCase(a, b);
}

} // namespace

const char* ReplyStatusReason(int32_t status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Contents";
    case 301: return "Moved Permanently.";
    case 302: return "Redirect.";
    case 304: return "Not Modified";
    case 400: return "Bad Request.";
    case 401: return "Authorization Required.";
    case 403: return "Forbidden.";
    case 404: return "Not Found";
    case 500: return "Server Internal Error.";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Arg.";
    }
}

// A version that is neither 0.9 nor 1.0 is written as HTTP/1.1. A null reason takes the text for
// the status: version 256 with 404 gives "HTTP/1.0 404 Not Found".
void WriteReplyStatusLine(std::string* out, int16_t version, int32_t status, const char* reason)
{
    *out += version == kHttpVersion09 ? "HTTP/0.9 " : version == kHttpVersion10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    *out += std::to_string(status);
    *out += ' ';
    *out += reason != nullptr ? reason : ReplyStatusReason(status);
    *out += "\r\n";
}

std::string GetServerName(bool withLabel)
{
    return withLabel ? "Server: KQ_Quillon_D/2004" : "KQ_Quillon_D/2004";
}

void SetWebRealmName(const std::string& name)
{
    sRealm = WithoutLineBreaks(name);
}

int32_t VHTTPHeader::Find(const std::string& name) const
{
    // Slots with an empty name are removed fields, so they are passed over and the first live
    // match wins.
    for (size_t i = 0; i < fNames.size(); ++i)
        if (!fNames[i].empty() && SameName(fNames[i], name))
            return int32_t(i);
    return -1;
}

bool VHTTPHeader::HasField(const std::string& name) const
{
    return Find(name) >= 0;
}

bool VHTTPHeader::GetField(const std::string& name, std::string* value) const
{
    const int32_t at = Find(name);
    if (at < 0)
        return false;
    *value = fValues[size_t(at)];
    return true;
}

int64_t VHTTPHeader::GetContentLength() const
{
    std::string value;
    if (!GetField("Content-Length", &value))
        return 0;
    // Text that does not start with a number gives 0, the same answer as a missing field.
    return std::strtoll(value.c_str(), nullptr, 10);
}

void VHTTPHeader::RemoveField(const std::string& name)
{
    // The value stays in its slot, and CountFields still counts it. Setting the same name later
    // appends a new slot at the end, so the field loses its old place in the order.
    const int32_t at = Find(name);
    if (at >= 0)
        fNames[size_t(at)].clear();
}

void VHTTPHeader::SetField(const std::string& name, const std::string& value, bool replace)
{
    const std::string cleanName = WithoutLineBreaks(name);
    // Looks up the stripped name, since that is the form the list holds; searching for the raw one
    // could miss the field and add it twice.
    const int32_t at = Find(cleanName);
    if (at >= 0) {
        if (replace)
            fValues[size_t(at)] = WithoutLineBreaks(value);
        return;
    }
    fNames.push_back(cleanName);
    fValues.push_back(WithoutLineBreaks(value));
}

void VHTTPHeader::SetContentLength(int64_t length)
{
    SetField("Content-Length", std::to_string(length), /*replace=*/true);
}

void VHTTPHeader::SetHTMLContentType(bool replace)
{
    const std::string name = WebCharSetName();
    // With no character set name the field is left as it was, and WriteHeader may still supply a
    // plain text/html.
    if (!name.empty())
        SetField("Content-Type", "text/html;Charset=" + name, replace);
}

void VHTTPHeader::SetLastModified(bool replace)
{
    SetField("Last-Modified", FormatHTTPDate(int64_t(std::time(nullptr))), replace);
}

void VHTTPHeader::SetExpires(int32_t kind, bool replace)
{
    int64_t offset = 0;
    // One day is 86400 seconds. Kinds other than 2 and -1 leave the offset at 0, which makes the
    // reply expire now.
    if (kind == 2)
        offset = 86400;
    else if (kind == -1)
        offset = -86400;
    SetField("Expires", FormatHTTPDate(int64_t(std::time(nullptr)) + offset), replace);
}

bool VHTTPHeader::IsChunked() const
{
    std::string value;
    return fChunked || (GetField("Transfer-Encoding", &value) && SameName(value, "chunked"));
}

void VHTTPHeader::UseChunked()
{
    fChunked = true;
    SetField("Transfer-Encoding", "chunked", /*replace=*/true);
}

bool VHTTPHeader::FallBackFromChunked(int16_t requestVersion)
{
    // Versions are whole numbers, so 272 and above keep chunked coding while 256 falls back.
    if (!IsChunked() || requestVersion > kHttpVersion11 - 1)
        return false;
    // The flag and the field both have to go, because IsChunked answers true for either one.
    fChunked = false;
    RemoveField("Transfer-Encoding");
    return true;
}

size_t VHTTPHeader::ParseWrittenHeader(const std::string& bytes)
{
    size_t at = 0;
    // More than 8 bytes are required first, which covers the prefix tests and the three version
    // characters at 5 to 7.
    if (bytes.size() > 8 && (bytes[0] == 'H' || bytes[0] == 'h') && (bytes[1] == 'T' || bytes[1] == 't')
        && (bytes[2] == 'T' || bytes[2] == 't') && (bytes[3] == 'P' || bytes[3] == 'p') && bytes[4] == '/') {
        fStatusLineSeen = true;
        at = 5;
        const std::string version = bytes.substr(5, 3);
        if (version == "1.1" || version == "1.0" || version == "0.9") {
            fVersion = version == "1.1" ? kHttpVersion11 : version == "1.0" ? kHttpVersion10 : kHttpVersion09;
            at = 8;
        }
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t'))
            ++at;
        if (at + 3 <= bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))
            && std::isdigit(static_cast<unsigned char>(bytes[at + 1]))
            && std::isdigit(static_cast<unsigned char>(bytes[at + 2]))) {
            // Goes through SetStatus, so a written 000 becomes 500.
            SetStatus(std::atoi(bytes.substr(at, 3).c_str()));
            at += 3;
        }
        // The reason text is skipped and not kept; WriteHeader picks its own from the status. For
        // "HTTP/1.1 404 Not Found\r\n" the position goes from 8 to 9, 12, 22 and ends at 24.
        while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n')
            ++at;
        if (at < bytes.size() && bytes[at] == '\r')
            ++at;
        if (at < bytes.size() && bytes[at] == '\n')
            ++at;
    }
    std::vector<std::string> names;
    std::vector<std::string> values;
    size_t end = at;
    // Without a status line the position is still 0, so returning it leaves the whole output to
    // the body.
    if (!ParseHeaderFields(bytes, &end, &names, &values) || (end == at && !fStatusLineSeen))
        return at;   // no fields: the output's bytes follow the status line, if any
    // Replacing means that of two fields with the same name the later value stays, in the place of
    // the earlier one.
    for (size_t i = 0; i < names.size(); ++i)
        SetField(names[i], values[i], /*replace=*/true);
    // A status line alone still ends at its empty line.
    if (end == at && end < bytes.size() && (bytes[end] == '\r' || bytes[end] == '\n')) {
        if (bytes[end] == '\r')
            ++end;
        if (end < bytes.size() && bytes[end] == '\n')
            ++end;
    }
    return end;
}

void VHTTPHeader::WriteHeader(std::string* out)
{
    std::string value;
    // These fields are instructions to this function and are removed so that they are not sent.
    // "X-STATUS" is read second and so wins over "Status"; a value without a number turns into
    // 500.
    for (const char* name : {"Status", "X-STATUS"}) {
        if (GetField(name, &value)) {
            SetStatus(std::atoi(value.c_str()));
            RemoveField(name);
        }
    }
    if (GetField("X-VERSION", &value)) {
        fVersion = value == "HTTP/1.0" ? kHttpVersion10 : value == "HTTP/0.9" ? kHttpVersion09 : kHttpVersion11;
        RemoveField("X-VERSION");
    }
    if (GetContentLength() != 0 && !HasField("Content-Type"))
        SetField("Content-Type", "text/html", false);
    // A redirect needs a 3xx status: 200 with a "Location" becomes 302, while 301 stays. This has
    // to come before the status line is written.
    if (HasField("Location") && (fStatus < 300 || fStatus > 399))
        fStatus = 302;
    WriteReplyStatusLine(out, fVersion, fStatus, nullptr);
    // The defaults go straight to the output and are not stored, so a field set by the application
    // takes their place and appears once, with the list below.
    if (!HasField("Server"))
        *out += GetServerName(true) + "\r\n";
    if (!HasField("Date"))
        *out += "Date: " + FormatHTTPDate(int64_t(std::time(nullptr))) + "\r\n";
    if (fStatus == 401 && !HasField("WWW-Authenticate"))
        *out += "WWW-Authenticate: Basic realm=\"" + sRealm + "\"\r\n";
    for (size_t i = 0; i < fNames.size(); ++i) {
        if (fNames[i].empty())
            continue;
        *out += fNames[i];
        *out += ": ";
        *out += fValues[i];
        *out += "\r\n";
    }
    *out += "\r\n";
}
