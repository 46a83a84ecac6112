// Pages with tags served by the real kqclient's web server on the sample:
// the sample's pages (samples/web/) copied into the web folder and fetched
// with curl give the values the sample's web methods set, loops over a
// selection, an array and a method's answers, conditions both ways, method
// tags with their access checks, includes, and the error texts of faulty
// tags; a post to a method's URL stores its converted variables (numbers,
// dates, times, OK); a value
// with CR and LF stays in the body; 2,000 connections at once are bounded.
#include "app/kqclient/tests/WebServerFixture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace webserver {

class WebPagesTest : public WebServerFixture {
protected:
    WebPagesTest() { fServeSampleRecords = true; }

    // Starts the client's web server and copies the sample's pages into
    // its web folder.
    bool StartWithSamplePages()
    {
        if (!StartWithWebServer())
            return false;
        const std::filesystem::path pages = std::filesystem::path(KQ_TEST_DATA_DIR) / "../../../../samples/web";
        std::error_code error;
        std::filesystem::copy(pages, fWebFolder, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
        return !error;
    }

    // The text between "NAME=" and the end of its line of the page.
    static std::string Line(const std::string& page, const std::string& name)
    {
        const size_t at = page.find("<P>" + name + "=");
        if (at == std::string::npos)
            return "<no " + name + ">";
        const size_t start = at + name.size() + 4;
        const size_t end = page.find("</P>", start);
        return page.substr(start, end - start);
    }
};

TEST_F(WebPagesTest, TagsGiveTheValuesTheMethodsSet)
{
    ASSERT_TRUE(StartWithSamplePages());
    const Reply reply = Curl("/customers.shtml");
    ASSERT_EQ(reply.status, 200) << reply.head << reply.body;
    EXPECT_EQ(Field(reply, "Content-Type").rfind("text/html", 0), 0u) << reply.head;
    EXPECT_EQ(Field(reply, "Content-Length"), std::to_string(reply.body.size()));
    const std::string& page = reply.body;

    // Value tags: escaped, or as they are for KQHTMLVAR; a value's tag text
    // is never expanded again.
    EXPECT_NE(page.find("<H1>Customers &#38; friends</H1>"), std::string::npos) << page;
    EXPECT_EQ(Line(page, "count"), "24");
    EXPECT_EQ(Line(page, "markup"), "<B>bold</B> escaped=&#60;B&#62;bold&#60;/B&#62;");
    EXPECT_EQ(Line(page, "tag"), "<!--KQVAR vWebTitle-->");
    EXPECT_EQ(Line(page, "empty"), "[]");
    EXPECT_EQ(Line(page, "comment"), "<!--KQVARvWebCount-->");
    EXPECT_EQ(Line(page, "fault").rfind("&lt;!--KQVAR vWebNever--&gt; : ", 0), 0u) << Line(page, "fault");

    // The loop over the selection the method made: every customer by name,
    // in order.
    const size_t list = page.find("<UL>");
    ASSERT_NE(list, std::string::npos);
    const std::string items = page.substr(list, page.find("</UL>") - list);
    size_t rows = 0;
    for (size_t at = items.find("<LI>"); at != std::string::npos; at = items.find("<LI>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 24u) << items;
    const size_t acme = items.find("<LI>Acme Tools</LI>");
    const size_t baker = items.find("<LI>Baker &#38; Sons</LI>");
    const size_t blue = items.find("<LI>Blue Harbour</LI>");
    EXPECT_TRUE(acme != std::string::npos && baker != std::string::npos && blue != std::string::npos) << items;
    EXPECT_TRUE(acme < baker && baker < blue) << items;

    // Conditions both ways, nested, and one that is no Boolean.
    EXPECT_EQ(Line(page, "size"), "many,not huge,");
    EXPECT_EQ(Line(page, "nested"), "inner+outer");
    const std::string number = Line(page, "number");
    EXPECT_EQ(number.rfind("&lt;!--KQIF vWebCount--&gt; : ", 0), 0u) << number;
    EXPECT_EQ(number.find("unseen"), std::string::npos);

    // Loops over an array and over a method's answers; a text is no array.
    EXPECT_EQ(Line(page, "colors"), "(red)(green)(blue)");
    EXPECT_EQ(Line(page, "turns"), "turn 1;turn 2;");
    const std::string text = Line(page, "text loop");
    EXPECT_EQ(text.rfind("&lt;!--KQLOOP vWebTitle--&gt; : ", 0), 0u) << text;
    EXPECT_EQ(text.find("never"), std::string::npos);

    // Method tags: a web method's answer escaped; a method not marked for
    // the web does not run and leaves the escaped error text.
    EXPECT_EQ(Line(page, "echo"), "echo /a&#60;b");
    const std::string hidden = Line(page, "hidden");
    EXPECT_EQ(hidden.rfind("&#60;!--KQACTION/Web hidden--&#62; : ", 0), 0u) << hidden;
    EXPECT_EQ(Curl("/cities.shtml").body.find("Hidden"), std::string::npos);

    // The include: the footer's body with its own tags; it includes nothing.
    EXPECT_NE(page.find("<P>footer of 24 customers &lt;!--KQINCLUDE --&gt; : "), std::string::npos) << page;
    EXPECT_EQ(page.find("<HTML><BODY><P>footer"), std::string::npos);
}

TEST_F(WebPagesTest, DataNeverSplitsAHeaderAndPagesIncludeNoLoop)
{
    ASSERT_TRUE(StartWithSamplePages());
    const Reply reply = Curl("/customers.shtml");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.head.find("stolen"), std::string::npos) << reply.head;
    EXPECT_EQ(Field(reply, "Set-Cookie"), "");
    const std::string line = Line(reply.body, "break");
    EXPECT_EQ(line, "one\r\nSet-Cookie: stolen&#61;1") << line;

    // A page that includes itself, a tag left open, an unbalanced block.
    WriteFile("self.shtml", "<P>a=<!--KQINCLUDE self.shtml--></P>");
    const std::string self = Curl("/self.shtml").body;
    EXPECT_EQ(self.rfind("<P>a=&lt;!--KQINCLUDE self.shtml--&gt; : ", 0), 0u) << self;
    WriteFile("open.shtml", "<P>b=<!--KQVAR 1+1</P>");
    EXPECT_EQ(Curl("/open.shtml").body.rfind("<P>b=&lt;!--KQVAR ... : ", 0), 0u);
    WriteFile("unbalanced.shtml", "<P>c=<!--KQIF True-->x</P><P>d=<!--KQVAR 2+2--></P>");
    const std::string unbalanced = Curl("/unbalanced.shtml").body;
    EXPECT_EQ(unbalanced.rfind("<P>c=&lt;!--KQIF True--&gt; : ", 0), 0u) << unbalanced;
    EXPECT_NE(unbalanced.find("<P>d=4</P>"), std::string::npos) << unbalanced;
    // Blocks nested past the bound are written as their message, not run.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "<!--KQIF True-->";
    deep += "core";
    for (int i = 0; i < 40; ++i)
        deep += "<!--KQENDIF-->";
    WriteFile("deep.shtml", deep);
    const Reply nested = Curl("/deep.shtml");
    EXPECT_EQ(nested.status, 200);
    EXPECT_EQ(nested.body.find("core"), std::string::npos);
}

TEST_F(WebPagesTest, PostedVariablesReachTheMethodOfTheURL)
{
    ASSERT_TRUE(StartWithSamplePages());
    EXPECT_EQ(Line(Curl("/cities.shtml").body, "cities"), "110 Cork;120 Bergen;");
    // The method runs with its variables converted (a longint number); it
    // sends no page of its own, so the reply is the not-found page.
    const Reply posted = Curl("/KQACTION/Web%20new%20city", {"--data", "vWebNumber=0777&vWebName=Web+Town%21"});
    EXPECT_EQ(posted.status, 404) << posted.head;
    EXPECT_EQ(Line(Curl("/cities.shtml").body, "cities"), "110 Cork;120 Bergen;777 Web Town!;");
    // The query of a GET is form data too.
    EXPECT_EQ(Curl("/KQACTION/Web%20new%20city?vWebNumber=778&vWebName=Query").status, 404);
    EXPECT_EQ(Line(Curl("/cities.shtml").body, "cities"), "110 Cork;120 Bergen;777 Web Town!;778 Query;");
    // A web process that ran the application's code serves no other
    // request: what one request posted is not the next one's.
    WriteFile("leak.shtml", "<P>leak=<!--KQVAR vWebLeak--></P>");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Curl("/KQACTION/Web%20echo", {"--data", "vWebLeak=secret"}).status, 404);
        const std::string leak = Curl("/leak.shtml").body;
        EXPECT_EQ(leak.find("secret"), std::string::npos) << leak;
        EXPECT_NE(leak.find("leak=&lt;!--KQVAR vWebLeak--&gt; : "), std::string::npos) << leak;
    }
    // A posted OK sets the OK variable (0 for an empty value, and when the
    // form posts none); dates and times are read as the language reads
    // them from a text.
    const struct {
        const char* form;
        const char* expected;
    } kinds[] = {
        {"OK=yes&vWebDay=12%2F25%2F2026&vWebHour=13%3A05%3A10", "ok=1 day=25/12/2026 hour=13:05:10"},
        {"ok=&vWebDay=2%2F29%2F2004&vWebHour=0%3A00%3A01", "ok=0 day=29/2/2004 hour=00:00:01"},
        {"vWebDay=&vWebHour=", "ok=0 day=0/0/0 hour=00:00:00"},
    };
    for (const auto& k : kinds) {
        const Reply reply = Curl("/KQACTION/Web%20posted%20kinds", {"--data", k.form});
        EXPECT_EQ(reply.body, std::string("<P>") + k.expected + "</P>") << k.form << "\n" << reply.head;
    }
    // A method not marked for the web never runs from a URL.
    EXPECT_EQ(Curl("/KQACTION/Web%20hidden").status, 404);
    EXPECT_EQ(Curl("/KQACTION/Web%20hidden", {"--data", "x=1"}).status, 404);
    EXPECT_EQ(Curl("/KQACTION/Nothing").status, 404);
    EXPECT_EQ(Curl("/cities.shtml").body.find("Hidden"), std::string::npos);
}

TEST_F(WebPagesTest, MethodsOfURLsReplyWithTextFilesAndRedirects)
{
    ASSERT_TRUE(StartWithSamplePages());
    const Reply text = Curl("/KQACTION/Web%20reply");
    EXPECT_EQ(text.status, 200) << text.head;
    EXPECT_EQ(Field(text, "Content-Type"), "text/html");
    EXPECT_EQ(text.body, "<P>written by the method</P>");
    const Reply file = Curl("/KQACTION/Web%20file");
    EXPECT_EQ(file.status, 200) << file.head;
    EXPECT_NE(file.body.find("<P>cities="), std::string::npos) << file.body;
    EXPECT_EQ(file.body.find("KQLOOP"), std::string::npos) << "its tags are done";
    const Reply body = Curl("/KQACTION/Web%20body", {"--data-binary", "a=1&b=<2>"});
    EXPECT_EQ(body.status, 200) << body.head;
    EXPECT_EQ(Field(body, "Content-Type"), "text/plain");
    EXPECT_EQ(body.body, "a=1&b=<2>");
    EXPECT_EQ(Curl("/KQACTION/Web%20tagged").body, "<P>n=7</P>");
    WriteFile("root.shtml", "<P>root=<!--KQVAR Web root folder--></P>");
    EXPECT_EQ(Curl("/root.shtml").body, "<P>root=" + fWebFolder + "/</P>");
    // The redirect's CR and LF never split the header.
    const Reply away = Curl("/KQACTION/Web%20away");
    EXPECT_EQ(away.status, 302) << away.head;
    EXPECT_EQ(Field(away, "Location"), "/customers.shtml?x=Set-Cookie: stolen=1");
    EXPECT_EQ(away.head.find("\r\nSet-Cookie"), std::string::npos) << away.head;
    size_t lines = 0;
    for (size_t at = away.head.find('\n'); at != std::string::npos; at = away.head.find('\n', at + 1)) {
        EXPECT_EQ(away.head[at - 1], '\r');
        ++lines;
    }
    EXPECT_GE(lines, 3u);
    // Inside the web process the request commands read its request: the
    // header with three fields of the request line first, the posted
    // variables, the header's text to its empty line; not a session's. The
    // method's header text gives the status and a field, its arrays a
    // field; arrays of two sizes set nothing.
    const Reply parts = Curl("/KQACTION/Web%20request%20parts",
        {"-H", "X-Probe: yes", "--data", "vWebPostA=1&vWebPostB=two+words"});
    EXPECT_EQ(parts.status, 202) << parts.head;
    EXPECT_EQ(Field(parts, "X-Line"), "from the text") << parts.head;
    EXPECT_EQ(Field(parts, "X-Answer"), "42") << parts.head;
    EXPECT_EQ(parts.head.find("X-Never"), std::string::npos) << parts.head;
    EXPECT_EQ(parts.body.rfind("contextual=0\nX-METHOD=POST\nX-URL=/KQACTION/Web request parts\n"
                               "X-VERSION=HTTP/1.1\n",
                  0),
        0u)
        << parts.body;
    EXPECT_NE(parts.body.find("\nX-Probe=yes\n"), std::string::npos) << parts.body;
    EXPECT_NE(parts.body.find("\nform vWebPostA=1\nform vWebPostB=two words\n"), std::string::npos) << parts.body;
    EXPECT_NE(parts.body.find("\ntext POST  1310"), std::string::npos) << parts.body;

    // A multipart/form-data body (curl -F): its fields' values as they
    // came, a file's with the rest of its part's header first; a field
    // named for a process variable is bound to it before the method runs.
    const std::string upload = fFolder + "/upload.txt";
    std::ofstream(upload, std::ios::binary) << "line 1\nline 2";
    const Reply multipart = Curl("/KQACTION/Web%20request%20parts",
        {"-F", "vWebPostA=first & second", "-F", "vWebFile=@" + upload + ";type=text/plain", "-F", "vWebPostB=last"});
    EXPECT_EQ(multipart.status, 202) << multipart.head;
    EXPECT_NE(multipart.body.find("\nform vWebPostA=first & second\nform vWebFile=; filename=\"upload.txt\"\r\n"
                                  "Content-Type: text/plain\r\n\r\nline 1\nline 2\nform vWebPostB=last\n"),
        std::string::npos)
        << multipart.body;
    // A GET's form data is its query.
    const Reply queried = Curl("/KQACTION/Web%20request%20parts?vWebPostA=q1&vWebPostB=q+%32");
    EXPECT_NE(queried.body.find("\nform vWebPostA=q1\nform vWebPostB=q 2\n"), std::string::npos) << queried.body;
    const Reply posted = Curl("/KQACTION/Web%20posted%20kinds", {"-F", "OK=1", "-F", "vWebDay=2/29/2004"});
    EXPECT_EQ(posted.body, "<P>ok=1 day=29/2/2004 hour=00:00:00</P>") << posted.head;
}

TEST_F(WebPagesTest, TwoThousandConnectionsAtOnceAreBounded)
{
    ASSERT_TRUE(StartWithSamplePages());
    int32_t status = -1;
    const std::string output = Run({"python3", std::string(KQ_TEST_DATA_DIR) + "/web-crowd.py",
        std::to_string(fPort), "/customers.shtml", "2000"}, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    EXPECT_NE(output.find("ok crowd 2000"), std::string::npos) << output;
}

} // namespace webserver

namespace webserver {

TEST_F(WebPagesTest, CgiProgramsRunOnlyFromCgiBinAndAreStoppedAtTheirLimit)
{
    ASSERT_TRUE(StartWithSamplePages());
    WriteFile("cgi-bin/hello.pl",
        "binmode STDOUT;\n"
        "my $in = do { local $/; <STDIN> };\n"
        "print \"Content-Type: text/plain\\r\\nX-Script: yes\\r\\n\\r\\n\";\n"
        "print \"method=$ENV{REQUEST_METHOD} query=$ENV{QUERY_STRING} info=$ENV{PATH_INFO} \";\n"
        "print \"gateway=$ENV{GATEWAY_INTERFACE} home=\", (defined $ENV{HOME} ? 'set' : 'unset'), \"\\n\";\n"
        "print \"body=$in form=$ENV{FORMVAR_NAME} agent=$ENV{HTTP_USER_AGENT}\\n\";\n");
    WriteFile("cgi-bin/nph-raw.pl", "print \"HTTP/1.0 201 Created\\r\\nX-Raw: 1\\r\\n\\r\\nraw\";\n");
    WriteFile("cgi-bin/moved.pl", "print \"Location: /customers.shtml\\r\\n\\r\\n\";\n");
    WriteFile("cgi-bin/forever.pl", "$| = 1;\nwhile (1) { sleep 1; }\n");
    WriteFile("outside.pl", "print \"Content-Type: text/plain\\r\\n\\r\\nOUTSIDE\";\n");
    WriteFile("cgi-bin/data.txt", "plain");

    const Reply hello = Curl("/cgi-bin/hello.pl/extra?a=1&b=2", {"-A", "probe"});
    EXPECT_EQ(hello.status, 200) << hello.head << hello.body;
    EXPECT_EQ(Field(hello, "X-Script"), "yes");
    EXPECT_EQ(Field(hello, "Content-Type"), "text/plain");
    EXPECT_EQ(hello.body, "method=GET query=a=1&b=2 info=/extra gateway=CGI/1.1 home=unset\nbody= form= agent=probe\n");
    const Reply posted = Curl("/cgi-bin/hello.pl", {"--data", "name=Bob+Baker"});
    EXPECT_EQ(posted.status, 200) << posted.head;
    EXPECT_NE(posted.body.find("method=POST "), std::string::npos) << posted.body;
    EXPECT_NE(posted.body.find("body=name=Bob+Baker form=Bob Baker "), std::string::npos) << posted.body;
    const Reply raw = Curl("/cgi-bin/nph-raw.pl");
    EXPECT_EQ(raw.status, 201) << raw.head;
    EXPECT_EQ(raw.body, "raw");
    const Reply moved = Curl("/cgi-bin/moved.pl");
    EXPECT_EQ(moved.status, 302) << moved.head;
    EXPECT_EQ(Field(moved, "Location"), "/customers.shtml");

    // Only programs of a cgi-bin folder, of a program's type, with no
    // climbing path info.
    EXPECT_EQ(Curl("/cgi-bin/../outside.pl").status, 404);
    EXPECT_EQ(Curl("/cgi-bin/%2e%2e/outside.pl").status, 404);
    EXPECT_NE(Curl("/outside.pl").body, "OUTSIDE") << "a script outside cgi-bin is only a file";
    EXPECT_EQ(Curl("/cgi-bin/data.txt").status, 403);
    EXPECT_EQ(Curl("/cgi-bin/hello.pl/../x").status, 403);
    EXPECT_EQ(Curl("/cgi-bin/missing.pl").status, 404);

    // A program that never ends is stopped at its limit; meanwhile the
    // server answers others.
    NativeChildProcess slow;
    NativeSpawnRequest request;
    request.arguments = {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "120",
        "http://127.0.0.1:" + std::to_string(fPort) + "/cgi-bin/forever.pl"};
    request.pipeOutput = true;
    ASSERT_EQ(slow.Start(request), 0);
    EXPECT_EQ(Curl("/customers.shtml").status, 200);
    std::string code;
    char buffer[64];
    int32_t n;
    while ((n = slow.Read(kNativeChildOutput, buffer, sizeof buffer, 120000)) > 0)
        code.append(buffer, size_t(n));
    int32_t exit = -1;
    EXPECT_TRUE(slow.WaitExit(60000, &exit));
    EXPECT_EQ(code, "500");
    // The program itself is gone.
    const std::string left = Run({"pgrep", "-f", fWebFolder + "/cgi-bin/forever.pl"});
    EXPECT_EQ(left, "") << left;
}

} // namespace webserver

namespace webserver {

// A value tag whose expression calls a method that does not exist gives
// the unknown name's error, not the value in its parentheses.
TEST_F(WebPagesTest, AValueTagCallingAnUnknownMethodGivesItsError)
{
    ASSERT_TRUE(StartWithSamplePages());
    WriteFile("unknown.shtml", "<P>u=<!--KQVAR unknown(5)--></P><P>h=<!--KQHTMLVAR unknown (5)--></P>"
                               "<P>k=<!--KQVAR Value to text(5)--></P>");
    const std::string page = Curl("/unknown.shtml").body;
    EXPECT_NE(page.find("<P>u=&lt;!--KQVAR unknown(5)--&gt; : This name is not known"), std::string::npos) << page;
    EXPECT_NE(page.find("<P>h=&lt;!--KQHTMLVAR unknown (5)--&gt; : This name is not known"), std::string::npos) << page;
    EXPECT_NE(page.find("<P>k=5</P>"), std::string::npos) << page;
}

} // namespace webserver
