// The reply header: the status line, the fields, and no line break from data.
#include "web/HTTPHeader.h"
#include "web/WebPageCache.h"

#include <gtest/gtest.h>

namespace {

TEST(HTTPHeaderTest, ALocationMakesARedirect)
{
    VHTTPHeader header;
    header.SetField("Location", "/b", false);
    std::string out;
    header.WriteHeader(&out);
    EXPECT_EQ(out.rfind("HTTP/1.0 302 Redirect.\r\n", 0), 0u) << out;
}

TEST(HTTPHeaderTest, StatusAndVersionFieldsAreTakenOut)
{
    VHTTPHeader header;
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
    header.SetField("X-Name\r\nSet-Cookie", "a\r\nSet-Cookie: b=c\n", false);
    std::string out;
    header.WriteHeader(&out);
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
    EXPECT_EQ(header.CountFields(), 2);
}

TEST(WebPageCacheTest, HitsOrderTheEntriesAndEvictionTakesTheLeastHit)
{
    WebPageCache cache;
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
    EXPECT_EQ(cache.Entries().front().record.name, "c");
    WebCacheRecord d;
    d.name = "d";
    ASSERT_TRUE(cache.WebCacheAdd(d, data.data(), data.size(), 3));
    EXPECT_EQ(cache.Count(), 3);
    WebCacheRecord b;
    b.name = "b";
    EXPECT_EQ(cache.CacheLookup(&b, 4), nullptr) << "the last of the least-hit went";
    EXPECT_EQ(WebPageCache::EntryCost(0), 292);
    WebPageCache off;
    WebCacheRecord any;
    any.name = "a";
    EXPECT_FALSE(off.WebCacheAdd(any, data.data(), data.size(), 0));
    EXPECT_EQ(off.CacheUsage(), 0);
}

} // namespace
