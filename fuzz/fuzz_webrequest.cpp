// Fuzz target: the web server's request reader. The input is the bytes a
// browser sent on a connection: the request line, the header fields and
// a body. They are parsed as the web process parses them; the parts read
// back (path, query, the contextual reference, the fields, the Basic
// authorization) are written into a reply header, which must never hold
// a line break from the data; the path keeps nothing of the reference,
// wherever in the path it stood. The URL splitter, the HTTP date reader and
// the reader of a header a method writes at the start of a reply it
// streams read the same bytes: that header takes no more than the bytes,
// and written out again it ends every line with CR LF. Nothing may read
// outside the input or crash.
#include "web/HTTPHeader.h"
#include "web/VWebContext.h"
#include "web/WebHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VWebContext context;
    context.Parse(bytes);
    VHTTPHeader& header = context.ReplyHeader();
    if (context.IsParsed()) {
        std::string value;
        (void)context.GetRequestHeaderValue("If-Modified-Since", &value);
        int64_t seconds = 0;
        (void)ParseHTTPDate(value, &seconds);
        header.SetField("X-Path", context.Path(), false);
        header.SetField("X-Query", context.Query(), false);
        header.SetField(context.UserName(), context.Password(), false);
        std::string type;
        (void)MimeTypeForPath(context.URL(), &type);
        if (context.HeaderEnd() > bytes.size() || context.Path().find("##") != std::string::npos)
            std::abort();
    }
    std::string out;
    header.WriteHeader(&out);
    // Every line of the header ends with CR LF; none is cut by the data.
    const size_t end = out.find("\r\n\r\n");
    if (end == std::string::npos || end + 4 != out.size())
        std::abort();
    for (size_t i = 0; i < end; ++i)
        if ((out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) || (out[i] == '\r' && out[i + 1] != '\n'))
            std::abort();
    VHTTPHeader written;
    if (written.ParseWrittenHeader(bytes) > bytes.size())
        std::abort();
    (void)written.FallBackFromChunked(kHttpVersion10);   // only its effect on the fields is wanted
    std::string again;
    written.WriteHeader(&again);
    if (again.size() < 4 || again.compare(again.size() - 4, 4, "\r\n\r\n") != 0)
        std::abort();
    for (size_t i = 0; i + 4 < again.size(); ++i)
        if ((again[i] == '\n' && (i == 0 || again[i - 1] != '\r')) || (again[i] == '\r' && again[i + 1] != '\n'))
            std::abort();
    URLParts parts;
    if (SplitURL(bytes, &parts) && (parts.pathStart + parts.pathLength > bytes.size()
            || parts.queryStart + parts.queryLength > bytes.size()))
        std::abort();
    (void)PercentDecode(bytes);
    (void)WebEncodeText(bytes, kEncodeHtml, true, false);
    (void)WebEncodeText(bytes, kEncodeUrl, true, false);
    return 0;
}
