// Extension libraries of a web folder's cgi-bin run inside the real
// kqclient's web server: the test library (web/tests/extension) copied in,
// fetched with curl. It is loaded once and kept; its callbacks answer at
// their edges; a posted body is read in pieces; a pending extension is
// served through its asynchronous orders, and one that never ends is
// stopped at its limit; a library that is not an extension, or one outside
// cgi-bin, never runs.
#include "app/kqclient/tests/WebServerFixture.h"
#include "web/IsapiExtension.h"

#include <filesystem>
#include <string>

namespace webserver {

class WebExtensionsTest : public WebServerFixture {
protected:
    bool StartWithExtension()
    {
        if (!StartWithWebServer())
            return false;
        std::error_code error;
        const std::filesystem::path bin = std::filesystem::path(fWebFolder) / "cgi-bin";
        std::filesystem::create_directories(bin, error);
        std::filesystem::copy_file(KQ_TEST_EXTENSION, bin / "test.so", error);
        EXPECT_FALSE(error) << error.message();
        std::filesystem::copy_file(KQ_TEST_EXTENSION, bin / "old.dll", error);
        std::filesystem::copy_file(KQ_TEST_EXTENSION, std::filesystem::path(fWebFolder) / "outside.so", error);
        WriteFile("page.html", "<HTML>hello</HTML>");
        WriteFile("cgi-bin/broken.so", "not a library");
        return !error;
    }
};

TEST_F(WebExtensionsTest, AnExtensionIsLoadedOnceAndAnswersTheRequest)
{
    ASSERT_TRUE(StartWithExtension());
    // The web folder the server made holds the program's first page.
    const Reply home = Curl("/index.html");
    EXPECT_EQ(home.status, 200) << home.head;
    EXPECT_NE(home.body.find("<H1>Welcome</H1>"), std::string::npos) << home.body;
    const Reply first = Curl("/cgi-bin/test.so/more?hello");
    EXPECT_EQ(first.status, 200) << first.head << first.body;
    EXPECT_EQ(Field(first, "X-Extension"), "yes");
    EXPECT_EQ(first.body, "hello method=GET query=hello requests=1 terminations=0\n");
    // The second request finds the library in the cache: the same copy.
    const Reply second = Curl("/cgi-bin/test.so?hello");
    EXPECT_EQ(second.body, "hello method=GET query=hello requests=2 terminations=1\n") << second.head;
    // The old name of a library runs the same way.
    EXPECT_EQ(Curl("/cgi-bin/old.dll?hello").body, "hello method=GET query=hello requests=1 terminations=0\n");

    const Reply probe = Curl("/cgi-bin/test.so/extra/path?probe");
    EXPECT_EQ(probe.status, 200) << probe.head;
    const std::string mapped = fWebFolder + "/docs/a.txt";
    ASSERT_NE(probe.body.find("block="), std::string::npos) << probe.body;
    EXPECT_EQ(probe.body.substr(0, probe.body.find("block=")),
        "small=0,4,122 fits=1,4,GET missing=0,232 read=0,232 asyncread=0,87 keep=0 unknown=0 map=1,"
            + std::to_string(mapped.size()) + "," + mapped + " ");
    EXPECT_EQ(probe.body.substr(probe.body.find("block=")), "block=" + std::to_string(sizeof(EXTENSION_CONTROL_BLOCK))
            + ",393216,GET,/extra/path,0\n");

    const Reply posted = Curl("/cgi-bin/test.so?post", {"--data", "name=Bob+Baker&city=Nowhere"});
    EXPECT_EQ(posted.status, 200) << posted.head;
    EXPECT_EQ(posted.body, "total=27 type=application/x-www-form-urlencoded body=name=Bob+Baker&city=Nowhere end=122\n")
        << posted.body;
}

TEST_F(WebExtensionsTest, PendingExtensionsAreServedThroughTheirOrdersAndStoppedAtTheLimit)
{
    ASSERT_TRUE(StartWithExtension());
    const Reply pending = Curl("/cgi-bin/test.so?pending");
    EXPECT_EQ(pending.status, 200) << pending.head;
    EXPECT_EQ(pending.body, "first,(6,0)second(6,0)");
    const Reply sent = Curl("/cgi-bin/test.so?transmit");
    EXPECT_EQ(sent.status, 200) << sent.head;
    EXPECT_EQ(sent.body, "[TML>hello</HTML>](" + std::to_string(45 + 16 + 1) + ",0)");
    const Reply moved = Curl("/cgi-bin/test.so?redirect");
    EXPECT_EQ(moved.status, 302) << moved.head;
    EXPECT_EQ(Field(moved, "Location"), "/page.html");
    // The error pages the server sends carry their texts.
    const Reply failed = Curl("/cgi-bin/test.so?error");
    EXPECT_EQ(failed.status, 502);
    EXPECT_NE(failed.body.find("<H1>Bad gateway</H1>"), std::string::npos) << failed.body;
    const Reply broken = Curl("/cgi-bin/broken.so");
    EXPECT_EQ(broken.status, 404);
    EXPECT_NE(broken.body.find("<H1>Not found</H1>"), std::string::npos) << broken.body;
    EXPECT_EQ(Field(broken, "Content-Length"), std::to_string(broken.body.size()));
    EXPECT_NE(Curl("/KQSSI").body.find("<H1>Forbidden</H1>"), std::string::npos);
    EXPECT_EQ(Curl("/cgi-bin/missing.so").status, 404);
    EXPECT_NE(Curl("/outside.so?hello").body.rfind("hello", 0), 0u) << "a library outside cgi-bin is only a file";
    EXPECT_EQ(Curl("/cgi-bin/../outside.so?hello").status, 404);

    // One that never says it is done holds its own process only, until the
    // limit stops it.
    NativeChildProcess forever;
    NativeSpawnRequest request;
    request.arguments = {"curl", "-s", "-w", "%{http_code}", "--max-time", "120",
        "http://127.0.0.1:" + std::to_string(fPort) + "/cgi-bin/test.so?forever"};
    request.pipeOutput = true;
    ASSERT_EQ(forever.Start(request), 0);
    EXPECT_EQ(Curl("/page.html").body, "<HTML>hello</HTML>");
    std::string code;   // the page and the status
    char buffer[64];
    int32_t n;
    while ((n = forever.Read(kNativeChildOutput, buffer, sizeof buffer, 120000)) > 0)
        code.append(buffer, size_t(n));
    int32_t exit = -1;
    EXPECT_TRUE(forever.WaitExit(60000, &exit));
    // The gateway time-out page.
    ASSERT_GE(code.size(), 3u);
    EXPECT_NE(code.find("<H1>Gateway time-out</H1>"), std::string::npos) << code;
    EXPECT_EQ(code.substr(code.size() - 3), "500") << code;
}

} // namespace webserver
