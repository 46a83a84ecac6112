// The web server of the real kqclient, started with --web-port on the
// sample as it ships: curl fetches every reply kind (200, 304, 400, 403,
// 404, 401 and the statistics behind a password), the traversal attacks
// are refused, and Python's http.client sends malformed and hostile
// requests (tests/data/web-requests.py): limits, a slow client, the crowd
// past the process maximum that gets the 503 page; a method lists the
// page cache.
#include "app/kqclient/tests/WebServerFixture.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace webserver {

class WebServerTest : public WebServerFixture {};

TEST_F(WebServerTest, CurlGetsEveryReplyKind)
{
    ASSERT_TRUE(StartWithWebServer());
    WriteFile("page.html", "<HTML>hello</HTML>");
    WriteFile("sub/index.html", "<HTML>inner</HTML>");
    WriteFile("big.bin", std::string(40000, 'z'));

    const Reply page = Curl("/page.html");
    EXPECT_EQ(page.status, 200) << page.head;
    EXPECT_EQ(page.body, "<HTML>hello</HTML>");
    EXPECT_EQ(Field(page, "Content-Type"), "text/html");
    EXPECT_EQ(Field(page, "Content-Length"), "18");
    EXPECT_EQ(Field(page, "Connection"), "close");
    const std::string modified = Field(page, "Last-Modified");
    ASSERT_EQ(modified.size(), 29u) << page.head;

    const Reply same = Curl("/page.html", {"-H", "If-Modified-Since: " + modified});
    EXPECT_EQ(same.status, 304) << same.head;
    EXPECT_EQ(same.body, "");
    const Reply older = Curl("/page.html", {"-H", "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT"});
    EXPECT_EQ(older.status, 200) << older.head;
    EXPECT_EQ(older.body, "<HTML>hello</HTML>");

    const Reply big = Curl("/big.bin");
    EXPECT_EQ(big.status, 200);
    EXPECT_EQ(big.body, std::string(40000, 'z'));
    EXPECT_EQ(Curl("/sub/").body, "<HTML>inner</HTML>");

    EXPECT_EQ(Curl("/missing.html").status, 404);
    EXPECT_EQ(Curl("/page.html", {"-X", "GE T"}).status, 400);
    const Reply head = Curl("/page.html", {"-I"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(Field(head, "Content-Length"), "0");
    EXPECT_EQ(Curl("/KQSSI").status, 403);
    const Reply blank = Curl("/KQBLANK");
    EXPECT_EQ(blank.status, 200);
    EXPECT_EQ(blank.body.size(), 78u);
    EXPECT_EQ(Field(blank, "Content-Length"), "78");
    EXPECT_NE(Curl("/KQWEBTEST", {"-A", "probe"}).body.find("User-Agent:probe @ 127.0.0.1\r\n"), std::string::npos);
    EXPECT_EQ(Curl("/page.php").status, 404);

    // The statistics are the designer's: no password, a clerk and a wrong
    // password are asked for one.
    const Reply asked = Curl("/KQSTATS");
    EXPECT_EQ(asked.status, 401);
    EXPECT_EQ(Field(asked, "WWW-Authenticate"), "Basic realm=\"Sample\"");
    EXPECT_EQ(Curl("/KQSTATS", {"-u", "Bob:bob-pw"}).status, 401);
    EXPECT_EQ(Curl("/KQSTATS", {"-u", "Designer:wrong"}).status, 401);
    const Reply statistics = Curl("/KQSTATS", {"-u", "Designer:design-pw"});
    EXPECT_EQ(statistics.status, 200);
    EXPECT_EQ(Field(statistics, "Content-Type"), "text/plain");
    EXPECT_NE(statistics.body.find("Requests served: "), std::string::npos) << statistics.body;
}

TEST_F(WebServerTest, PathsOutOfTheWebFolderAreRefused)
{
    ASSERT_TRUE(StartWithWebServer());
    const std::filesystem::path outside = std::filesystem::path(fWebFolder).parent_path();
    std::ofstream(outside / "secret.txt") << "SECRET";
    std::filesystem::create_directories(outside / "private");
    std::ofstream(outside / "private" / "data.txt") << "SECRET";
    WriteFile("page.html", "<HTML>hello</HTML>");
    WriteFile("docs/readme.txt", "readme");
    std::filesystem::create_symlink(outside / "secret.txt", std::filesystem::path(fWebFolder) / "link-out.txt");
    std::filesystem::create_directory_symlink(outside / "private", std::filesystem::path(fWebFolder) / "dir-out");
    std::filesystem::create_symlink("page.html", std::filesystem::path(fWebFolder) / "alias.html");

    const char* const attacks[] = {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
        "/docs/../../secret.txt", "/docs/..%2f..%2fsecret.txt", "//etc/passwd", "/%2fetc%2fpasswd",
        "/link-out.txt", "/dir-out/data.txt", "/..\\secret.txt", "/__/secret.txt", "/docs/%00readme.txt",
        "/docs/", "/docs"};
    for (const char* attack : attacks) {
        const Reply reply = Curl(attack);
        EXPECT_EQ(reply.status, 404) << attack << "\n" << reply.head;
        EXPECT_EQ(reply.body.find("SECRET"), std::string::npos) << attack;
    }
    // Inside the folder, ".." that leaves what the path entered and a link
    // that stays inside are served.
    EXPECT_EQ(Curl("/docs/../page.html").body, "<HTML>hello</HTML>");
    EXPECT_EQ(Curl("/../page.html").body, "<HTML>hello</HTML>") << "the web folder has no parent for a URL";
    EXPECT_EQ(Curl("/alias.html").body, "<HTML>hello</HTML>");
    EXPECT_EQ(Curl("/docs/readme.txt").body, "readme");
}

// The structure's keep-alive time-out of 3 seconds: a request that trickles
// in a byte a second meets the bound of four time-outs (12 seconds) sooner
// than at the 5 seconds the server takes with none set.
class WebServerBoundsTest : public WebServerTest {
protected:
    WebServerBoundsTest() { fStructureOptions = "web-setting keTI 3\n"; }
};

TEST_F(WebServerBoundsTest, MalformedAndHostileRequestsAreBounded)
{
    ASSERT_TRUE(StartWithWebServer());
    WriteFile("page.html", "<HTML>hello</HTML>");
    int32_t status = -1;
    const std::string output = Run({"python3", std::string(KQ_TEST_DATA_DIR) + "/web-requests.py",
        std::to_string(fPort)}, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    EXPECT_NE(output.find("ok holders-served"), std::string::npos) << output;
}

// The structure allows the page cache (of 512 KB): the pictures the server
// sent are kept, and a method's "Get web cache statistics" lists them from
// the most asked for, with their hits and the room they use.
class WebPageCacheTest : public WebServerTest {
protected:
    WebPageCacheTest()
    {
        fStructureOptions = R"(web-setting wpgo 1
method "Web cache" web
    Get web cache statistics(aWebCached;aWebHits;vWebUsed)
    $text:=""
    For($i;1;Array size(aWebCached))
        $text:=$text+aWebCached{$i}+"="+Value to text(aWebHits{$i})+";"
    End for
    Reply with HTML text("<P>"+$text+" used="+Value to text(vWebUsed)+"</P>")
end method
)";
    }
};

TEST_F(WebPageCacheTest, AMethodListsTheCachedPagesByTheirHits)
{
    ASSERT_TRUE(StartWithWebServer());
    EXPECT_EQ(Curl("/KQACTION/Web%20cache").body, "<P> used=0</P>");
    // Two files of 30,000 bytes (below the 32,000 of a file sent in
    // pieces, which is never kept) and a small one, with their entries'
    // headers: 11 percent of the 524,288 bytes.
    WriteFile("a.gif", std::string(30000, 'a'));
    WriteFile("b.gif", "GIF89a");
    WriteFile("c.gif", std::string(30000, 'c'));
    const struct {
        const char* path;
        int asked;
    } pictures[] = {{"/a.gif", 1}, {"/b.gif", 3}, {"/c.gif", 2}};
    for (const auto& p : pictures)
        for (int i = 0; i < p.asked; ++i)
            EXPECT_EQ(Curl(p.path).status, 200) << p.path;
    // The first request of each kept it; each later one is a hit.
    EXPECT_EQ(Curl("/KQACTION/Web%20cache").body, "<P>b.gif=2;c.gif=1;a.gif=0; used=11</P>");
}

// The Database Properties dialog confirmed with another page cache: a
// smaller size drops the pages with the fewest hits until the rest fit,
// caching turned off empties it.
TEST_F(WebPageCacheTest, TheConfirmedSettingsResizeTheCacheOfTheRunningServer)
{
    // The dialog takes the scripted input.
    ASSERT_TRUE(StartWithWebServer({"KQ_DIALOG_INPUT=1"}));
    WriteFile("a.gif", std::string(30000, 'a'));
    WriteFile("b.gif", "GIF89a");
    WriteFile("c.gif", std::string(30000, 'c'));
    for (const auto& [path, asked] : {std::pair<const char*, int>{"/a.gif", 1}, {"/b.gif", 3}, {"/c.gif", 2}})
        for (int i = 0; i < asked; ++i)
            EXPECT_EQ(Curl(path).status, 200) << path;
    ASSERT_EQ(Curl("/KQACTION/Web%20cache").body, "<P>b.gif=2;c.gif=1;a.gif=0; used=11</P>");
    // The page cache's switch and its size (KB) on the dialog's SOAP page.
    const auto confirm = [this](const std::string& kilobytes, const std::string& allowed, const std::string& cache) {
        using namespace kqtest;
        const size_t from = fOutput.size();
        // The User environment's Edit menu ends with Preferences (Alt+E, Up).
        SendInput(kIdle + "keydown 18\nkey 69 101\nkeyup 18\nkey 38\nkey 13 13\n");
        const std::string shown = "kqclient: dialog shown: Database Properties at ";
        if (!ReadUntil(&fClient, shown, &fOutput, from)
            || !ReadUntil(&fClient, "\n", &fOutput, fOutput.find(shown, from))) {
            ADD_FAILURE() << "the dialog did not open\n" << fOutput.substr(from);
            return;
        }
        int32_t h = 0;
        int32_t v = 0;
        std::istringstream(fOutput.substr(fOutput.find(shown, from) + shown.size())) >> h >> v;
        // The page of pages, whose first field takes the keys when it is
        // shown from another page; the dialog is left on the first page,
        // which it shows first at its next opening.
        const auto page = [h, v](int32_t n) {
            return "click " + std::to_string(h + 69) + " " + std::to_string(v + 45 + 20 * (n - 1)) + "\n";
        };
        SendInput(page(11) + Repeated(kTabKey, 6) + Repeated(kBackspaceKey, 2) + TypedKeys(allowed) + kTabKey
            + Repeated(kBackspaceKey, 6) + TypedKeys(kilobytes) + page(1) + kReturnKey);
        EXPECT_TRUE(ReadUntil(&fClient, "kqclient: web page cache: " + cache + "\n", &fOutput, from))
            << fOutput.substr(from);
    };
    // 40 KB hold the two pages asked most (29 KB of 40).
    confirm("40", "1", "40960 bytes, 2 pages");
    EXPECT_EQ(Curl("/KQACTION/Web%20cache").body, "<P>b.gif=2;c.gif=1; used=72</P>");
    confirm("40", "0", "0 bytes, 0 pages");
    EXPECT_EQ(Curl("/KQACTION/Web%20cache").body, "<P> used=0</P>");
    EXPECT_EQ(Curl("/b.gif").body, "GIF89a");
    EXPECT_EQ(Curl("/KQACTION/Web%20cache").body, "<P> used=0</P>");
}

} // namespace webserver
