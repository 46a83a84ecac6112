// The request reader's parts: request lines, header fields, URLs, the
// contextual reference, %-decoding, Basic authorization, dates and types.
#include "web/VWebContext.h"
#include "web/WebHelpers.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>

namespace {

TEST(WebRequestTest, RequestLinesParseOrFailByTheirVersion)
{
    struct Case {
        const char* request;
        bool parsed;
        int16_t version;
        int16_t kind;
    };
    const Case cases[] = {
        {"GET /a.html HTTP/1.1\r\nHost: x\r\n\r\n", true, kHttpVersion11, kRequestGet},
        {"GET /a.html HTTP/1.0\r\n\r\n", true, kHttpVersion10, kRequestGet},
        {"get /a.html HTTP/1.0\r\n\r\n", true, kHttpVersion10, kRequestGet},
        {"HEAD /x HTTP/0.9\r\n\r\n", true, kHttpVersion09, kRequestHead},
        {"POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", true, kHttpVersion11, kRequestPost},
        {"GETX / HTTP/1.1\r\n\r\n", true, kHttpVersion11, kRequestOther},
        {"GET /a.html HTTP/2.0\r\n\r\n", false, 0, kRequestNotParsed},
        {"GET /a.html http/1.1\r\n\r\n", false, 0, kRequestNotParsed},
        {"GET /a.html\r\n\r\n", false, 0, kRequestNotParsed},
        {"GET /a HTTP/1.1\r\nHost : x\r\n\r\n", false, 0, kRequestNotParsed},
        {"GET http://host HTTP/1.1\r\n\r\n", false, 0, kRequestNotParsed},
        {"", false, 0, kRequestNotParsed},
        {"GET \x01 HTTP/1.1\r\n\r\n", false, 0, kRequestNotParsed},
    };
    for (const Case& c : cases) {
        VWebContext context;
        context.Parse(c.request);
        EXPECT_EQ(context.IsParsed(), c.parsed) << c.request;
        EXPECT_EQ(context.Kind(), c.kind) << c.request;
        if (c.parsed)
            EXPECT_EQ(context.Version(), c.version) << c.request;
    }
}

TEST(WebRequestTest, HeaderFieldsKeepOrderAndContentLength)
{
    VWebContext context;
    context.Parse("POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 12\r\nX-A:  two words\r\n\r\nbody");
    ASSERT_TRUE(context.IsParsed());
    EXPECT_EQ(context.GetRequestHeaderCount(), 3);
    std::string value;
    EXPECT_TRUE(context.GetRequestHeaderValue("x-a", &value));
    EXPECT_EQ(value, "two words");
    EXPECT_EQ(context.RequestContentLength(), 12);
    EXPECT_EQ(std::string("POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 12\r\nX-A:  two words\r\n\r\n").size(),
        context.HeaderEnd());
}

TEST(WebRequestTest, AURLSplitsIntoItsSevenParts)
{
    const std::string url = "http://user:pw@host:8080/path/x?q=1";
    URLParts p;
    ASSERT_TRUE(SplitURL(url, &p));
    EXPECT_EQ(url.substr(p.schemeStart, p.schemeLength), "http");
    EXPECT_EQ(url.substr(p.userStart, p.userLength), "user");
    EXPECT_EQ(url.substr(p.passwordStart, p.passwordLength), "pw");
    EXPECT_EQ(url.substr(p.hostStart, p.hostLength), "host");
    EXPECT_EQ(url.substr(p.portStart, p.portLength), "8080");
    EXPECT_EQ(url.substr(p.pathStart, p.pathLength), "/path/x");
    EXPECT_EQ(url.substr(p.queryStart, p.queryLength), "q=1");
    EXPECT_FALSE(SplitURL("http://host", &p));
    EXPECT_FALSE(SplitURL("http://host:80", &p));
}

// The reference stands at the path's end, or, as a link relative to a
// session page's BASE gives it, as the path's first segment: the same path
// and numbers either way.
TEST(WebRequestTest, TheContextualReferenceIsTakenOutOfThePath)
{
    struct Case {
        const char* line;
        const char* path;
        int32_t context, sequence, first, second;
        const char* query;
    };
    const Case cases[] = {
        {"GET /page/%23%2312.3?4,5 HTTP/1.0", "/page/", 12, 3, 4, 5, "4,5"},
        {"GET /%23%23123.4/KQMethod/x?a=1 HTTP/1.0", "/KQMethod/x/", 123, 4, -1, -1, "a=1"},
        {"GET /KQMethod/x/%23%23123.4?a=1 HTTP/1.0", "/KQMethod/x/", 123, 4, -1, -1, "a=1"},
        {"GET /%23%2377.2/KQmap/KQVar.vArea/9/?34,12 HTTP/1.1", "/KQmap/KQVar.vArea/9/", 77, 2, 34, 12, "34,12"},
        {"GET /%23%2377.2/KQdataentry/1/1/ HTTP/1.1", "/KQdataentry/1/1/", 77, 2, -1, -1, ""},
        {"GET /%23%2377.2/ HTTP/1.1", "/", 77, 2, -1, -1, ""},
        {"GET /%23%2377.2 HTTP/1.1", "/", 77, 2, -1, -1, ""},
    };
    for (const Case& c : cases) {
        VWebContext context;
        context.Parse(std::string(c.line) + "\r\nHost: h\r\n\r\n");
        ASSERT_TRUE(context.IsParsed()) << c.line;
        EXPECT_EQ(context.Path(), c.path) << c.line;
        EXPECT_EQ(context.ContextNumber(), c.context) << c.line;
        EXPECT_EQ(context.SequenceNumber(), c.sequence) << c.line;
        EXPECT_EQ(context.FirstQueryNumber(), c.first) << c.line;
        EXPECT_EQ(context.SecondQueryNumber(), c.second) << c.line;
        EXPECT_EQ(context.RawQuery(), c.query) << c.line;
    }
}

TEST(WebRequestTest, PercentDecodingReadsNothingBeyondTheText)
{
    EXPECT_EQ(PercentDecode("a+b%41%2e%2E%"), "a bA..%");
    EXPECT_EQ(PercentDecode("%4"), "%4");
    EXPECT_EQ(PercentDecode("%zz"), "%zz");
}

TEST(WebRequestTest, BasicAuthorizationGivesNameAndPassword)
{
    VWebContext context;
    // "Designer:design-pw", the scheme word in lower case.
    context.Parse("GET / HTTP/1.0\r\nAuthorization: basic RGVzaWduZXI6ZGVzaWduLXB3\r\n\r\n");
    EXPECT_EQ(context.UserName(), "Designer");
    EXPECT_EQ(context.Password(), "design-pw");
    VWebContext other;
    other.Parse("GET / HTTP/1.0\r\nAuthorization: Digest abc\r\n\r\n");
    EXPECT_EQ(other.UserName(), "");
}

TEST(WebRequestTest, HttpDatesGoBothWays)
{
    int64_t seconds = 0;
    ASSERT_TRUE(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT", &seconds));
    EXPECT_EQ(seconds, 784111777);
    EXPECT_EQ(FormatHTTPDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_FALSE(ParseHTTPDate("Xyz, 06 Nov 1994 08:49:37 GMT", &seconds));
    EXPECT_FALSE(ParseHTTPDate("Sun, 06 Nov", &seconds));
}

TEST(WebRequestTest, MimeTypesComeFromTheSuffix)
{
    struct Case {
        const char* path;
        const char* type;
        int32_t flags;
    };
    const Case cases[] = {{"index.HTML", "text/html", 16}, {"a.JPEG", "image/jpeg", 32}, {"x.shtml", "text/html", 144},
        {"noext", "", 0}, {"a.php", "", 2048}, {"s.css", "text/css", 0}};
    for (const Case& c : cases) {
        std::string type;
        EXPECT_EQ(MimeTypeForPath(c.path, &type), c.flags) << c.path;
        EXPECT_EQ(type, c.type) << c.path;
    }
}

TEST(WebRequestTest, HtmlAndUrlEscaping)
{
    EXPECT_EQ(WebEncodeText("<a=\"&\">/ x", kEncodeHtml, true, false), "&#60;a&#61;&#34;&#38;&#34;&#62;/ x");
    EXPECT_EQ(WebEncodeText("a b:c", kEncodeUrl, false, false), "a%20b:c");
    EXPECT_EQ(WebEncodeText("a b:c", kEncodeUrl, true, false), "a%20b%3Ac");
    EXPECT_EQ(WebEncodeText("\x8e", kEncodeHtml, false, true), "\x8e");
}

} // namespace

namespace {

TEST(WebRequestTest, TheTestPageIsTheLoopbackRootWithThePortUnlessItIs80)
{
    EXPECT_EQ(WebServerTestPageUrl(80), "http://127.0.0.1/");
    EXPECT_EQ(WebServerTestPageUrl(8080), "http://127.0.0.1:8080/");
    EXPECT_EQ(WebServerTestPageUrl(65535), "http://127.0.0.1:65535/");
    // Not running: nothing opens.
    EXPECT_FALSE(OpenWebServerTestPage());
}

} // namespace
