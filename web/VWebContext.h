// The request and reply state of one web process: the parsed request
// (method, version, URL parts, header fields, body, Basic authorization)
// and the reply header. Parse reads only the bytes it is given and never
// past them; a request it cannot read leaves IsParsed() false (the web
// process answers 400). One per web process, reset between requests.
#pragma once

#include "web/HTTPHeader.h"

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The parts of a URL, as offsets into its text.
struct URLParts {
    size_t schemeStart = 0, schemeLength = 0;
    size_t userStart = 0, userLength = 0;
    size_t passwordStart = 0, passwordLength = 0;
    size_t hostStart = 0, hostLength = 0;
    size_t portStart = 0, portLength = 0;
    size_t pathStart = 0, pathLength = 0;
    size_t queryStart = 0, queryLength = 0;
    bool hasQuery = false;
};
// Splits a URL; false when it ends in the host or port (it does not split).
bool SplitURL(const std::string& url, URLParts* parts);

// Parses header fields from text at *position; the position after the
// block. False when a line does not have the field form.
bool ParseHeaderFields(const std::string& text, size_t* position, std::vector<std::string>* names,
    std::vector<std::string>* values);

class VWebContext : public VObject {
public:
    VWebContext();
    ~VWebContext() override = default;
    VWebContext(const VWebContext&) = delete;
    VWebContext& operator=(const VWebContext&) = delete;

    // Clears the request and makes a new reply header.
    void Reset();
    // Parses the request line and the header block of the request bytes.
    void Parse(const std::string& request);

    bool IsParsed() const { return fParsed; }
    int16_t Kind() const { return fKind; }
    const std::string& Method() const { return fMethod; }
    int16_t Version() const { return fVersion; }
    // The decoded path (the "##" part removed), the raw and decoded query.
    const std::string& Path() const { return fPath; }
    const std::string& RawQuery() const { return fRawQuery; }
    const std::string& Query() const { return fQuery; }
    bool HasQuery() const { return fHasQuery; }
    // The path, then "?" and the decoded query when there was one.
    std::string URL() const;
    // The request line as sent (for the log).
    const std::string& RequestLine() const { return fRequestLine; }
    int32_t ContextNumber() const { return fContextNumber; }
    int32_t SequenceNumber() const { return fSequenceNumber; }
    int32_t FirstQueryNumber() const { return fFirstQueryNumber; }
    int32_t SecondQueryNumber() const { return fSecondQueryNumber; }
    // -1 without a Content-Length field (or a value that is no number).
    int64_t RequestContentLength() const { return fContentLength; }
    // Where the header block ends in the request bytes.
    size_t HeaderEnd() const { return fHeaderEnd; }

    int32_t GetRequestHeaderCount() const { return int32_t(fHeaderNames.size()); }
    bool GetRequestHeaderValue(const std::string& name, std::string* value) const;

    // From the Basic Authorization field, at most 31 characters each.
    const std::string& UserName();
    const std::string& Password();

    VHTTPHeader& ReplyHeader() { return *fReply; }
    uint32_t RequestCount() const { return fRequestCount; }

private:
    bool ParseRequestLine(const std::string& request);
    void ParseAuthorization();

    int16_t fKind = 0;
    std::string fMethod;
    int16_t fVersion = kHttpVersion10;
    uint32_t fRequestCount = 0;
    int32_t fSecondQueryNumber = -1;
    int32_t fFirstQueryNumber = -1;
    int32_t fContextNumber = 0;
    int32_t fSequenceNumber = 0;
    std::string fPath;
    std::string fRawQuery;
    std::string fQuery;
    std::string fRequestLine;
    bool fHasQuery = false;
    std::vector<std::string> fHeaderNames;
    std::vector<std::string> fHeaderValues;
    bool fParsed = false;
    int64_t fContentLength = -1;
    size_t fHeaderEnd = 0;
    std::unique_ptr<VHTTPHeader> fReply;
    std::string fUserName;
    std::string fPassword;
    bool fAuthorizationParsed = false;
};
