// The reply header a web process builds for one request: status, HTTP
// version and an ordered list of fields. WriteHeader turns it into the
// status line, the standard fields, the list and an empty line. No byte of
// a field's name or value can end a line early: CR, LF and NUL never reach
// the output from a field (they are dropped when the field is set), so data
// cannot split a header. One thread; owned by the web context.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <string>
#include <vector>

// The request and reply versions as the server numbers them.
constexpr int16_t kHttpVersion09 = 144;
constexpr int16_t kHttpVersion10 = 256;
constexpr int16_t kHttpVersion11 = 272;

class VHTTPHeader : public VObject {
public:
    VHTTPHeader() = default;
    ~VHTTPHeader() override = default;
    VHTTPHeader(const VHTTPHeader&) = delete;
    VHTTPHeader& operator=(const VHTTPHeader&) = delete;

    int32_t GetStatus() const { return fStatus; }
    // 0 stands for 500.
    void SetStatus(int32_t code) { fStatus = code == 0 ? 500 : code; }
    int16_t Version() const { return fVersion; }
    void SetVersion(int16_t version) { fVersion = version; }

    bool HasField(const std::string& name) const;
    // True when the name exists with a value.
    bool GetField(const std::string& name, std::string* value) const;
    // The number of the "Content-Length" value, 0 when absent.
    int64_t GetContentLength() const;
    // Gives the first field of that name an empty name (it keeps its place
    // and is skipped when written).
    void RemoveField(const std::string& name);
    // Replaces an existing field's value only with replace; else appends.
    void SetField(const std::string& name, const std::string& value, bool replace);
    void SetContentLength(int64_t length);
    // "Content-Type" text/html with the web character set's name.
    void SetHTMLContentType(bool replace);
    // "Last-Modified" with the current date.
    void SetLastModified(bool replace);
    // "Expires" now plus: kind 0 nothing, 2 one day, -1 minus one day.
    void SetExpires(int32_t kind, bool replace);

    // The reply goes with chunked transfer coding: set so, or its
    // "Transfer-Encoding" field says "chunked".
    bool IsChunked() const;
    // Chunked, with "Transfer-Encoding: chunked".
    void UseChunked();
    // A chunked reply to a client older than HTTP/1.1 (the request's
    // version given) drops "Transfer-Encoding" and answers true: the body
    // is then collected and sent with a Content-Length. False otherwise.
    bool FallBackFromChunked(int16_t requestVersion);
    // Reads a header application code wrote at the start of its output: a
    // status line ("HTTP/" and a version in either case, then three
    // digits) sets the version and status, and the fields that follow
    // (up to the empty line) are set, replacing. The bytes it took: 0 when
    // the output starts with no header. Never reads past the bytes.
    size_t ParseWrittenHeader(const std::string& bytes);
    bool StatusLineSeen() const { return fStatusLineSeen; }

    // The header pass: appends the whole header to out.
    void WriteHeader(std::string* out);

    int32_t CountFields() const { return int32_t(fNames.size()); }

private:
    int32_t Find(const std::string& name) const;

    int16_t fVersion = kHttpVersion10;
    std::vector<std::string> fNames;
    std::vector<std::string> fValues;
    int32_t fStatus = 200;
    bool fChunked = false;
    bool fStatusLineSeen = false;
};

// The reason of a status ("Arg." for an unknown one).
const char* ReplyStatusReason(int32_t status);
// "HTTP/1.x STATUS REASON\r\n" into out.
void WriteReplyStatusLine(std::string* out, int16_t version, int32_t status, const char* reason);
// The server's name, with "Server: " before it when labelled.
std::string GetServerName(bool withLabel);
// The name of the structure that the 401 realm names; set by the server.
void SetWebRealmName(const std::string& name);
