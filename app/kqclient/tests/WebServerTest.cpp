// The web server of the real kqclient, started with --web-port on the
// sample as it ships: curl fetches every reply kind (200, 304, 400, 403,
// 404, 401 and the statistics behind a password), the traversal attacks
// are refused, and Python's http.client sends malformed and hostile
// requests (tests/data/web-requests.py): limits, a slow client, the crowd
// past the process maximum that gets the 503 page.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace webserver {

class WebServerTest : public ServedSampleTest {
protected:
    WebServerTest() { fShippedSample = true; }

    // Starts the client with its web server on a port the system chooses;
    // false (a failure added) when it does not listen.
    bool StartWithWebServer()
    {
        if (StartClient("Designer", "design-pw", &fClient, {"--web-port", "0"},
                {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}) != 0) {
            ADD_FAILURE() << "kqclient did not start";
            return false;
        }
        const std::string marker = "kqclient: web server listens on port ";
        if (!ReadUntil(&fClient, marker, &fOutput) || !ReadUntil(&fClient, "\n", &fOutput, fOutput.find(marker))) {
            ADD_FAILURE() << "the web server did not start\n" << fOutput;
            return false;
        }
        const size_t at = fOutput.find(marker) + marker.size();
        const size_t end = fOutput.find('\n', at);
        const std::string line = fOutput.substr(at, end - at);
        fPort = std::stoi(line);
        const std::string folderMark = ", web folder ";
        fWebFolder = line.substr(line.find(folderMark) + folderMark.size());
        return fPort > 0 && std::filesystem::is_directory(fWebFolder);
    }

    void TearDown() override
    {
        if (fPort != 0) {
            SendInput("keydown 17\nkey 81 113\nkeyup 17\n");
            int32_t status = -1;
            fOutput += ReadToEnd(&fClient, &status);
            EXPECT_EQ(status, 0) << fOutput;
            EXPECT_EQ(fOutput.find("language error"), std::string::npos) << fOutput;
        }
        ServedSampleTest::TearDown();
    }

    // Runs a program to its end; its output.
    static std::string Run(const std::vector<std::string>& arguments, int32_t* status = nullptr)
    {
        NativeChildProcess child;
        NativeSpawnRequest request;
        request.arguments = arguments;
        request.pipeOutput = true;
        request.joinError = true;
        if (child.Start(request) != 0)
            return "<not started>";
        std::string output;
        char buffer[4096];
        int32_t n;
        while ((n = child.Read(kNativeChildOutput, buffer, sizeof buffer, 120000)) > 0)
            output.append(buffer, size_t(n));
        int32_t exit = -1;
        EXPECT_TRUE(child.WaitExit(60000, &exit));
        if (status != nullptr)
            *status = exit;
        return output;
    }

    struct Reply {
        int status = 0;
        std::string head;
        std::string body;
    };

    // curl with the arguments, the path as it is; the reply's status,
    // header and body.
    Reply Curl(const std::string& path, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {"curl", "-s", "-i", "--max-time", "60", "--path-as-is"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back("http://127.0.0.1:" + std::to_string(fPort) + path);
        const std::string output = Run(arguments);
        Reply reply;
        const size_t end = output.find("\r\n\r\n");
        reply.head = output.substr(0, end);
        reply.body = end == std::string::npos ? "" : output.substr(end + 4);
        if (output.rfind("HTTP/", 0) == 0)
            reply.status = std::stoi(output.substr(9, 3));
        return reply;
    }

    static std::string Field(const Reply& reply, const std::string& name)
    {
        const size_t at = reply.head.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return "";
        const size_t start = at + name.size() + 4;
        return reply.head.substr(start, reply.head.find("\r\n", start) - start);
    }

    void WriteFile(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(fWebFolder) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    NativeChildProcess fClient;
    std::string fOutput;
    int fPort = 0;
    std::string fWebFolder;
};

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

TEST_F(WebServerTest, MalformedAndHostileRequestsAreBounded)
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

} // namespace webserver
