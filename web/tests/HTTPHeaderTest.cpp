// The reply header: the status line, the fields, and no line break from data.
#include "web/HTTPHeader.h"
#include "web/WebPageCache.h"

#include <gtest/gtest.h>

namespace {

// No status is set here. The Location field alone turns the reply into a 302, and the version
// stays at the 1.0 a new header starts with.
TEST(HTTPHeaderTest, ALocationMakesARedirect)
{
    VHTTPHeader header;
    header.SetField("Location", "/b", false);
    std::string out;
    header.WriteHeader(&out);
    // A search from the end limited to position 0 can match only at the very start, so this is a
    // test of the prefix.
    EXPECT_EQ(out.rfind("HTTP/1.0 302 Redirect.\r\n", 0), 0u) << out;
}

TEST(HTTPHeaderTest, StatusAndVersionFieldsAreTakenOut)
{
    VHTTPHeader header;
    // These two names steer the status line and are not sent as fields. A status of 0 comes out as
    // 500, and the unknown version 2.0 is written as 1.1, unlike in ParseWrittenHeader, where it
    // leaves 1.0.
    header.SetField("Status", "0", false);
    header.SetField("X-VERSION", "HTTP/2.0", false);
    std::string out;
    header.WriteHeader(&out);
    EXPECT_EQ(out.rfind("HTTP/1.1 500 Server Internal Error.\r\n", 0), 0u) << out;
    EXPECT_EQ(out.find("Status:"), std::string::npos);
    EXPECT_EQ(out.find("X-VERSION"), std::string::npos);
}

TEST(HTTPHeaderTest, LineBreaksInDataNeverSplitTheHeader)
{
    VHTTPHeader header;
    // CR and LF are dropped from the name as well as from the value, and the text around them is
    // joined: "a\r\nSet-Cookie: b=c\n" is written as "aSet-Cookie: b=c".
    header.SetField("X-Name\r\nSet-Cookie", "a\r\nSet-Cookie: b=c\n", false);
    std::string out;
    header.WriteHeader(&out);
    // The words Set-Cookie may stay in the output, but never at the start of a line, where a
    // client would read them as a field of their own.
    EXPECT_EQ(out.find("\r\nSet-Cookie"), std::string::npos) << out;
    EXPECT_NE(out.find("X-NameSet-Cookie: aSet-Cookie: b=c\r\n"), std::string::npos) << out;
}

TEST(HTTPHeaderTest, ARemovedFieldSetAgainIsAppendedAnew)
{
    VHTTPHeader header;
    header.SetField("A", "1", false);
    header.RemoveField("A");
    header.SetField("A", "2", true);
    std::string out;
    header.WriteHeader(&out);
    EXPECT_NE(out.find("A: 2\r\n"), std::string::npos);
    EXPECT_EQ(out.find("A: 1"), std::string::npos);
    // One field is written but two are counted: the removed entry keeps its place in the count, so
    // CountFields is not the number of lines sent.
    EXPECT_EQ(header.CountFields(), 2);
}

TEST(HTTPHeaderTest, AWrittenHeaderIsReadUpToItsEmptyLine)
{
    struct Case {
        const char* written;
        // The bytes of the header including its empty line, thus the offset where the body starts;
        // 0 means that all of the text is body.
        size_t taken;
        int32_t status;
        int16_t version;
        const char* field;   // a field it sets, "Name: value" (empty: none)
    };
    const Case cases[] = {
        {"HTTP/1.1 201 Made\r\nX-A: 1\r\n\r\nbody", 29, 201, kHttpVersion11, "X-A: 1"},
        {"http/1.0 404\nX-B: two\n\nbody", 23, 404, kHttpVersion10, "X-B: two"},
        {"HTTP/1.1 200 OK\r\n\r\nbody", 19, 200, kHttpVersion11, ""},
        // An unknown version leaves the status to the digits after it.
        {"HTTP/2.0 200 OK\r\n\r\n", 19, 200, kHttpVersion10, ""},
        // Fields without a status line; a body with no header.
        {"Content-Type: text/plain\r\n\r\nbody", 28, 200, kHttpVersion10, "Content-Type: text/plain"},
        {"just a body", 0, 200, kHttpVersion10, ""},
        {"body: with a colon but no end", 0, 200, kHttpVersion10, ""},
        // A status line whose fields never end: the status line alone.
        {"HTTP/1.0 500 x\r\nX-C: 3", 16, 500, kHttpVersion10, ""},
        {"HTTP/", 0, 200, kHttpVersion10, ""},
    };
    for (const Case& c : cases) {
        // A new header for each row, so that the 200 and version 1.0 expected of unreadable text
        // are the untouched starting values.
        VHTTPHeader header;
        EXPECT_EQ(header.ParseWrittenHeader(c.written), c.taken) << c.written;
        EXPECT_EQ(header.GetStatus(), c.status) << c.written;
        EXPECT_EQ(header.Version(), c.version) << c.written;
        std::string out;
        header.WriteHeader(&out);
        // The line break in front of the field makes sure that it starts a line of its own, and
        // the CRLF behind it that a field read with a bare line feed is written with a full line
        // end.
        if (c.field[0] != 0)
            EXPECT_NE(out.find(std::string("\r\n") + c.field + "\r\n"), std::string::npos) << c.written << "\n" << out;
        else
            EXPECT_EQ(header.CountFields(), 0) << c.written << "\n" << out;
    }
}

TEST(HTTPHeaderTest, AChunkedReplyFallsBackForClientsOlderThanHTTP11)
{
    for (const int16_t version : {kHttpVersion09, kHttpVersion10, kHttpVersion11}) {
        VHTTPHeader header;
        EXPECT_FALSE(header.IsChunked());
        // Without chunking there is nothing to fall back from, so the answer is false for old
        // versions too.
        EXPECT_FALSE(header.FallBackFromChunked(version));
        header.UseChunked();
        EXPECT_TRUE(header.IsChunked());
        // True tells the caller that chunking has just been switched off. Chunked coding came with
        // HTTP/1.1, so 0.9 and 1.0 fall back, and the Transfer-Encoding field must then be gone
        // from the output.
        const bool fallsBack = header.FallBackFromChunked(version);
        EXPECT_EQ(fallsBack, version != kHttpVersion11) << version;
        EXPECT_EQ(header.IsChunked(), !fallsBack) << version;
        std::string out;
        header.WriteHeader(&out);
        EXPECT_EQ(out.find("Transfer-Encoding: chunked\r\n") != std::string::npos, !fallsBack) << out;
    }
    // The field written by code counts too.
    VHTTPHeader written;
    (void)written.ParseWrittenHeader("Transfer-Encoding: Chunked\r\n\r\n");   // the field is what counts
    // The value is compared without case: "Chunked" counts as chunked.
    EXPECT_TRUE(written.IsChunked());
}

TEST(WebPageCacheTest, HitsOrderTheEntriesAndEvictionTakesTheLeastHit)
{
    WebPageCache cache;
    // Room for exactly three entries of 100 bytes, so a fourth can only go in when another leaves.
    cache.CacheReset(3 * WebPageCache::EntryCost(100));
    const std::vector<uint8_t> data(100, 7);
    for (const char* name : {"a", "b", "c"}) {
        WebCacheRecord record;
        record.name = name;
        ASSERT_TRUE(cache.WebCacheAdd(record, data.data(), data.size(), 0));
    }
    WebCacheRecord c;
    c.name = "C";   // names compare without case
    ASSERT_NE(cache.CacheLookup(&c, 1), nullptr);
    ASSERT_NE(cache.CacheLookup(&c, 2), nullptr);
    // Two hits bring the entry to the front. It keeps the name it was stored under, not the "C" it
    // was asked by.
    EXPECT_EQ(cache.Entries().front().record.name, "c");
    WebCacheRecord d;
    d.name = "d";
    // The order is now c, a, b, with a and b both without a hit; the one at the end makes room.
    ASSERT_TRUE(cache.WebCacheAdd(d, data.data(), data.size(), 3));
    EXPECT_EQ(cache.Count(), 3);
    WebCacheRecord b;
    b.name = "b";
    EXPECT_EQ(cache.CacheLookup(&b, 4), nullptr) << "the last of the least-hit went";
    // An entry without data still has a cost, which has to be allowed for when a cache size is
    // chosen.
    EXPECT_EQ(WebPageCache::EntryCost(0), 292);
    WebPageCache off;
    WebCacheRecord any;
    any.name = "a";
    // A cache that was never given a size by CacheReset refuses the entry and its usage stays 0.
    EXPECT_FALSE(off.WebCacheAdd(any, data.data(), data.size(), 0));
    EXPECT_EQ(off.CacheUsage(), 0);
}

} // namespace
