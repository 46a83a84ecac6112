// The web server's session start and the events of a form a browser is
// served, on the real kqclient's web server with curl: a URL that no file
// of the web folder answers runs the database's web connection method in
// the web process (the non-contextual mode the structure's settings give
// by default) with the URL, the request's header and both addresses, and
// the reply it leaves is sent; a method that leaves none gives the
// not-found page. A form shown in a session gives its form method the load
// event as it opens, the timer event at each refresh of its page and the
// unload event as it closes; the page validates with xmllint.
#include "app/kqclient/tests/WebServerFixture.h"

#include <fstream>
#include <string>

namespace {

// A picture of 40 by 40 pixels, its header words big-endian as a file
// holds them: the checks' structure keeps it as its picture 1001 too.
constexpr const char* kPictureHex = "00720000000000280028001102FF0C00FFFE00000048000000480000000000000028002800000000001A"
    "FFFF0000000000310000000000140014001A00008000000000310000001400140028001A00000000FFFF00310014000000280014001AFFFF"
    "FFFF00000031001400140028002800FF";

// A form description in the form editor's chunk format, as this program's
// byte order writes it, in hexadecimal: on page 0 a picture shown as the
// page's background at the top left corner, on page 1 a picture of the
// picture library (1001) and a picture of its own.
std::string ChunkFormHex()
{
    const auto int16 = [](int32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    const auto int32 = [&](int32_t v) { return int16(v & 0xFFFF) + int16((v >> 16) & 0xFFFF); };
    const auto code = [](const char* c) { return std::string{c[3], c[2], c[1], c[0]}; };
    const auto chunk = [&](const char* id, const std::string& body) {
        return code(id) + int32(int32_t(body.size())) + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
    };
    const auto bounds = [&](int t, int l, int b, int r) { return int16(t) + int16(l) + int16(b) + int16(r); };
    std::string picture;
    for (size_t i = 0; kPictureHex[i] != 0; i += 2)
        picture += char(std::stoi(std::string(kPictureHex + i, 2), nullptr, 16));
    for (size_t i = 0; i < 10; i += 2)
        std::swap(picture[i], picture[i + 1]);   // the header words in this program's order
    const auto own = [&](int t, int l, int b, int r, char mode) {
        return chunk("PICT", bounds(t, l, b, r) + int32(int32_t(picture.size())) + picture + std::string("\x03pic", 4)
                + std::string{'\0', '\0', mode});
    };
    std::string inner = chunk("Vers", int16(3) + int32(0)) + chunk("PAG#", int16(1));
    inner += own(0, 0, 40, 40, 2) + chunk("PAGE", int16(0));
    inner += chunk("SPIC", bounds(10, 60, 50, 100) + int16(1001) + std::string("\x04Logo\x03lib", 9) + '\0')
        + own(60, 10, 100, 50, 0) + chunk("PAGE", int16(1));
    const std::string body = code("LAYO") + inner;
    const std::string form = code("FORM") + int32(int32_t(body.size())) + body;
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : form)
        hex += std::string{kDigits[uint8_t(c) >> 4], kDigits[uint8_t(c) & 0x0F]};
    return hex;
}

std::string SessionStartStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Visits
    field Note alpha length 40
    form Input method )" + std::to_string(first) + R"(
    form List method )" + std::to_string(first + 10) + R"( list-lines 24 44
end
form-layout Visits List
    form-events 5
    font 3 "Liberation Sans"
    page
        text 4 8 20 200 "Note" font 3 size 12 style 1
        field 26 8 42 200 Note font 3 size 12
    end
end
table Gallery
    field Title alpha length 20
    form Input
end
form-chunks Gallery Input )" + ChunkFormHex() + R"(
form-layout Visits Input
    form-events 1,4,24,27
    font 3 "Liberation Sans"
    page
        text 10 12 30 200 "Visit" font 3 size 12
        field 40 12 58 200 Note font 3 size 12 entry code )" + std::to_string(first + 3) + R"( events 1,24
        active 70 12 94 100 bOK 2 title OK
        active 70 110 94 200 bCancel 2 title Cancel
        active 70 210 94 300 bMark 2 title Mark code )" + std::to_string(first + 4) + R"( events 4
        active 100 12 120 200 vVisitTicks 1 font 3 size 12
        active 70 310 94 400 bBreak 2 title Break code )" + std::to_string(first + 7) + R"( events 4
    end
    page
        text 130 12 150 200 "Second page" font 3 size 12
    end
end
method "Visits form"
    Case of
        When(Call frame flag=1)
            vVisitEvents:=vVisitEvents+"load "
            Set form timer(30)
        When(Call frame flag=4)
            vVisitEvents:=vVisitEvents+"click"+Value to text(bMark)+" "
        When(Call frame flag=27)
            vVisitEvents:=vVisitEvents+"timer "
            vVisitTicks:=vVisitTicks+1
        When(Call frame flag=24)
            vVisitEvents:=vVisitEvents+"unload "
    End case
end method
method "Web visit entry" web
    vVisitEvents:=""
    vVisitTicks:=0
    Add record([Visits])
    Reply with HTML text("<P>events="+vVisitEvents+"</P>")
end method
method "Web opening"
    If(Substring($1;1;8)="/welcome")
        $agent:="0"
        If(Text length(Replace text($2;"User-Agent: kq-start";""))<Text length($2))
            $agent:="1"
        End if
        Reply with HTML text("<P>welcome "+$1+" from "+$3+" to "+$4+" "+$agent+"</P>")
    End if
    If(Substring($1;1;6)="/away/")
        Reply with redirect("/index.html")
    End if
end method
method "Visits note"
    vVisitEvents:=vVisitEvents+"note"+Value to text(Call frame flag)+" "
end method
method "Visits mark"
    vVisitEvents:=vVisitEvents+"mark"+Value to text(bMark)+" "
end method
method "Web visit page" web
    vVisitPage:="seen in the session"
    Reply with file("visit.shtml")
end method
method "Web plain visit page" web
    vVisitPage:="seen in the session"
    Reply with file("visit.shtml";1)
end method
method "Visits break"
    vVisitEvents:=vVisitEvents+"break "
    vVisitBroken:=1+"a"
end method
method "Web gallery entry" web
    Add record([Gallery])
end method
method "Web broken" web
    $0:="never"
    vVisitBroken:=1+"a"
end method
method "Visits list form"
    If(Call frame flag=5)
        Set form timer(60)
    End if
end method
method "Web visit list" web
    Prepare new record([Visits])
    [Visits]Note:="listed"
    Save record([Visits])
    Select all records([Visits])
    Modify selection([Visits];*)
end method
database-method 6 "Web opening"
)";
}

class WebSessionStartTest : public webserver::WebServerFixture {
protected:
    WebSessionStartTest()
    {
        fShippedSample = false;
        fQuickStart = true;
        fStructureOptions = SessionStartStructure();
        // The requests name no host: the pages carry the session in every
        // link.
        fSendHost = false;
    }

    static std::string LinkWith(const std::string& page, const std::string& text)
    {
        const size_t at = page.find(text);
        if (at == std::string::npos)
            return std::string();
        const size_t start = page.rfind('"', at) + 1;
        return page.substr(start, page.find('"', at) - start);
    }

    std::string Lint(const std::string& page)
    {
        const std::string path = fFolder + "/visit.html";
        std::ofstream(path, std::ios::binary) << page;
        int32_t status = -1;
        std::string output = Run({"xmllint", "--html", "--noout", path}, &status);
        return status == 0 ? output : output + "\nexit " + std::to_string(status);
    }
};

TEST_F(WebSessionStartTest, AURLNoFileAnswersRunsTheConnectionMethodInTheWebProcess)
{
    ASSERT_TRUE(StartWithWebServer());
    // A page, a tag page and a folder without a home page that the web
    // folder does not have: each goes to the method with its URL.
    struct Case {
        const char* url;
        const char* seen;
    };
    for (const Case& c : {Case{"/welcome.html", "/welcome.html"}, Case{"/welcome/page.shtml?a=1", "/welcome/page.shtml?a=1"},
             Case{"/welcome/no-such-folder/index.htm", "/welcome/no-such-folder/index.htm"}}) {
        const Reply reply = Curl(c.url, {"-A", "kq-start"});
        ASSERT_EQ(reply.status, 200) << c.url << "\n" << reply.head << reply.body;
        EXPECT_EQ(reply.body, std::string("<P>welcome ") + c.seen + " from 127.0.0.1 to 127.0.0.1 1</P>") << c.url;
    }
    // A folder whose home page is missing goes to the method too (with
    // the home page's name); it leaves a redirect.
    const Reply away = Curl("/away/");
    EXPECT_EQ(away.status, 302) << away.head;
    EXPECT_EQ(Field(away, "Location"), "/index.html") << away.head;
    // A URL the method leaves nothing for: the not-found page; the files
    // the folder has are served as they are.
    EXPECT_EQ(Curl("/nowhere.html").status, 404);
    EXPECT_EQ(Curl("/index.html").status, 200);
}

TEST_F(WebSessionStartTest, AFormInASessionHearsItsLoadTimerAndUnloadEvents)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply start = Curl("/KQMethod/Web%20visit%20entry");
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply page = Curl(Field(start, "Location"));
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_NE(page.body.find("Name=\"KQVar.bCancel\""), std::string::npos) << page.body;
    EXPECT_EQ(Lint(page.body), "") << page.body;
    const std::string location = Field(start, "Location");
    const std::string session = location.substr(location.find("%23%23") + 6);
    const std::string number = session.substr(0, session.find('.'));
    // Two refreshes of the page's timer: the form's page each time.
    for (int i = 0; i < 2; ++i) {
        const Reply refreshed = Curl("/KQREFRESH/%23%23" + number + ".0");
        ASSERT_EQ(refreshed.status, 200) << refreshed.head << refreshed.body;
        EXPECT_NE(refreshed.body.find("Name=\"KQVar.bCancel\""), std::string::npos) << refreshed.body;
    }
    const std::string action = LinkWith(page.body, "/KQdataentry/");
    ASSERT_FALSE(action.empty()) << page.body;
    const Reply cancelled = Curl(action, {"--data", "KQVar.bCancel=Cancel"});
    ASSERT_EQ(cancelled.status, 200) << cancelled.head << cancelled.body;
    EXPECT_EQ(cancelled.body, "<P>events=note1 load timer timer click0 note24 unload </P>") << cancelled.body;
}

TEST_F(WebSessionStartTest, AServedFormsTimerAndObjectsTakeTheirEventsInTheirOrder)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply start = Curl("/KQMethod/Web%20visit%20entry");
    ASSERT_EQ(start.status, 302) << start.head;
    const std::string location = Field(start, "Location");
    const std::string number = location.substr(location.find("%23%23") + 6,
        location.rfind('.') - location.find("%23%23") - 6);
    const Reply page = Curl(location);
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    // The timer the form's method set as it loaded (30 ticks) is the
    // page's: its script asks for the session's refresh keyword.
    const std::string refresh = "/KQREFRESH/%23%23" + number + ".0";
    for (const std::string& part : {std::string("<BODY onload=\"wtimer=window.setTimeout('fdrefresh()',500)\">\r\n"),
             "<script language=\"JavaScript\">\r\nwindow.onerror = null;\r\nfunction fdrefresh()\r\n{\r\n"
             "\tlocation.href=\"" + refresh + "\";\r\n\twtimer=window.setTimeout('fdrefresh()',500);\r\n}\r\n</script>\r\n"})
        EXPECT_NE(page.body.find(part), std::string::npos) << part << "\n" << page.body;
    EXPECT_EQ(Lint(page.body), "") << page.body;
    const Reply refreshed = Curl(refresh);
    ASSERT_EQ(refreshed.status, 200) << refreshed.head << refreshed.body;
    // The second page: the form closes and opens again on it.
    std::string action = LinkWith(refreshed.body, "/KQdataentry/");
    ASSERT_FALSE(action.empty()) << refreshed.body;
    const std::string reference = action.substr(action.find("%23%23"));
    const Reply second = Curl("/KQTab/KQVar.vPages=2/" + reference);
    ASSERT_EQ(second.status, 200) << second.head << second.body;
    EXPECT_NE(second.body.find("Second page"), std::string::npos) << second.body;
    EXPECT_NE(second.body.find("fdrefresh()"), std::string::npos) << second.body;
    // A post that presses a button: its method hears the click with its
    // variable at 1, then the form's method; at the next post, which
    // presses another, it reads 0.
    action = LinkWith(second.body, "/KQdataentry/");
    const Reply marked = Curl(action, {"--data", "KQVar.bMark=Mark"});
    ASSERT_EQ(marked.status, 200) << marked.head << marked.body;
    action = LinkWith(marked.body, "/KQdataentry/");
    ASSERT_FALSE(action.empty()) << marked.body;
    const Reply cancelled = Curl(action, {"--data", "KQVar.bCancel=Cancel"});
    ASSERT_EQ(cancelled.status, 200) << cancelled.head << cancelled.body;
    EXPECT_EQ(cancelled.body,
        "<P>events=note1 load timer note24 unload note1 load mark1 click1 click0 note24 unload </P>")
        << cancelled.body;
}

TEST_F(WebSessionStartTest, AServedListFormsTimerIsItsSelectionPages)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply start = Curl("/KQMethod/Web%20visit%20list");
    ASSERT_EQ(start.status, 302) << start.head;
    const std::string location = Field(start, "Location");
    const std::string number = location.substr(location.find("%23%23") + 6,
        location.rfind('.') - location.find("%23%23") - 6);
    // The timer the header event set (60 ticks): a second between pages.
    const std::string script = "<BODY onload=\"wtimer=window.setTimeout('fdrefresh()',1000)\">\r\n"
                               "<script language=\"JavaScript\">\r\n";
    const std::string refresh = "\tlocation.href=\"/KQREFRESH/%23%23" + number + ".0\";";
    for (int i = 0; i < 2; ++i) {
        const Reply page = Curl(i == 0 ? location : "/KQREFRESH/%23%23" + number + ".0");
        ASSERT_EQ(page.status, 200) << page.head << page.body;
        EXPECT_NE(page.body.find("listed"), std::string::npos) << page.body;
        EXPECT_NE(page.body.find(script), std::string::npos) << page.body;
        EXPECT_NE(page.body.find(refresh), std::string::npos) << page.body;
        EXPECT_EQ(Lint(page.body), "") << page.body;
    }
}

TEST_F(WebSessionStartTest, ASessionsPageFileLeadsBackToItUnlessSentWithoutContext)
{
    ASSERT_TRUE(StartWithWebServer());
    WriteFile("visit.shtml", "<HTML><BODY><P>v=<!--KQVAR vVisitPage--></P>"
                             "<A HREF=\"next.html\">next</A> <IMG SRC=\"logo.gif\"></BODY></HTML>");
    struct Case {
        const char* method;
        bool rewritten;
    };
    for (const Case& c : {Case{"Web%20visit%20page", true}, Case{"Web%20plain%20visit%20page", false}}) {
        const Reply start = Curl(std::string("/KQMethod/") + c.method);
        ASSERT_EQ(start.status, 302) << c.method << "\n" << start.head;
        const std::string location = Field(start, "Location");
        const std::string reference = location.substr(location.find("%23%23"));
        const Reply page = Curl(location);
        ASSERT_EQ(page.status, 200) << c.method << "\n" << page.head << page.body;
        // The tags are done in the session's process, which holds the
        // method's variables, either way.
        EXPECT_NE(page.body.find("<P>v=seen in the session</P>"), std::string::npos) << c.method << "\n" << page.body;
        const std::string next = c.rewritten ? "/KQfile/next.html/" + reference.substr(0, reference.rfind('.'))
                                             : std::string("\"next.html\"");
        EXPECT_NE(page.body.find(next), std::string::npos) << c.method << "\n" << next << "\n" << page.body;
        EXPECT_EQ(page.body.find("\"/KQBin/logo.gif\"") != std::string::npos, c.rewritten)
            << c.method << "\n" << page.body;
    }
}

TEST_F(WebSessionStartTest, AMethodsErrorReachesTheBrowser)
{
    ASSERT_TRUE(StartWithWebServer());
    // A web method a page's tag calls: its error text carries the error's
    // message.
    WriteFile("broken.shtml", "<P>x=<!--KQSCRIPT/Web broken--></P>");
    const Reply tagged = Curl("/broken.shtml");
    ASSERT_EQ(tagged.status, 200) << tagged.head << tagged.body;
    const size_t open = tagged.body.find("  ( ");
    ASSERT_NE(open, std::string::npos) << tagged.body;
    EXPECT_GT(tagged.body.find(" )", open), open) << tagged.body;
    EXPECT_EQ(tagged.body.find("never"), std::string::npos) << tagged.body;
    // Each call's error text carries its own message.
    EXPECT_EQ(Curl("/broken.shtml").body, tagged.body);

    // The same method run by a session ends it: the browser gets the
    // server's error page saying the error and its message, once; the
    // session's links lead nowhere after it.
    const Reply opened = Curl("/KQMethod/Web%20broken");
    ASSERT_EQ(opened.status, 302) << opened.head;
    const Reply failed = Curl(Field(opened, "Location"));
    EXPECT_EQ(failed.status, 500) << failed.head << failed.body;
    EXPECT_NE(failed.body.find("<TITLE>Server error</TITLE>"), std::string::npos) << failed.body;
    const size_t said = failed.body.find("<P><B>");
    ASSERT_NE(said, std::string::npos) << failed.body;
    const size_t text = tagged.body.find(" : ") + 3;
    const std::string errorText = tagged.body.substr(text, tagged.body.find(" )", open) + 2 - text);
    EXPECT_EQ(failed.body.substr(said + 6, failed.body.find("</B></P>", said) - said - 6), errorText) << failed.body;
    EXPECT_EQ(Lint(failed.body), "") << failed.body;
    const Reply gone = Curl(Field(opened, "Location"));
    EXPECT_EQ(gone.status, 500) << gone.head << gone.body;
    EXPECT_EQ(gone.body.find("<P><B>"), std::string::npos) << gone.body;

    // In a session, an error of a button's method: the next page of the
    // positioned layout shows its message once, below the form.
    const std::vector<std::string> mozilla = {"-A", "Mozilla/5.0 (X11; Linux x86_64)"};
    const Reply start = Curl("/KQMethod/Web%20visit%20entry", mozilla);
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply page = Curl(Field(start, "Location"), mozilla);
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_EQ(page.body.find("xmessage"), std::string::npos) << page.body;
    const Reply broken = Curl(LinkWith(page.body, "/KQdataentry/"), {"--data", "KQVar.bBreak=Break", "-A", mozilla[1]});
    ASSERT_EQ(broken.status, 200) << broken.head << broken.body;
    const size_t block = broken.body.find("<DIV CLASS=xmessage>\r\n<B>\r\n");
    ASSERT_NE(block, std::string::npos) << broken.body;
    const std::string message = tagged.body.substr(open + 4, tagged.body.find(" )", open) - open - 4);
    EXPECT_NE(broken.body.find(message, block), std::string::npos) << message << "\n" << broken.body;
    EXPECT_NE(broken.body.find("DIV.xmessage { position: absolute; top: "), std::string::npos) << broken.body;
    EXPECT_EQ(Lint(broken.body), "") << broken.body;
    const Reply again = Curl(LinkWith(broken.body, "/KQdataentry/"), {"--data", "KQVar.bMark=Mark", "-A", mozilla[1]});
    ASSERT_EQ(again.status, 200) << again.head << again.body;
    EXPECT_EQ(again.body.find("xmessage"), std::string::npos) << again.body;
    const Reply cancelled = Curl(LinkWith(again.body, "/KQdataentry/"), {"--data", "KQVar.bCancel=Cancel"});
    EXPECT_NE(cancelled.body.find("break "), std::string::npos) << cancelled.body;
}

TEST_F(WebSessionStartTest, TheFormEditorsPicturesOfAServedFormReachTheBrowser)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply start = Curl("/KQMethod/Web%20gallery%20entry");
    ASSERT_EQ(start.status, 302) << start.head;
    const std::string location = Field(start, "Location");
    const std::string number = location.substr(location.find("%23%23") + 6,
        location.rfind('.') - location.find("%23%23") - 6);
    const Reply page = Curl(location);
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    // The background picture, the library's by its number, the form's own
    // through the session's links, each named by its place.
    for (const std::string& part : {"<BODY BACKGROUND =\"/KQimg/KQlayout/1/%23%23" + number + ".1\">",
             std::string("<IMG Src=\"/KQimg/KQstatic/1001.2\" Width=\"40\" Height=\"40\" alt=\"Image\">"),
             "<IMG Src=\"/KQimg/KQlayout/3/%23%23" + number + ".3\" Width=\"40\" Height=\"40\" alt=\"Image\">",
             std::string("Name=\"KQField-")})
        EXPECT_NE(page.body.find(part), std::string::npos) << part << "\n" << page.body;
    EXPECT_EQ(Lint(page.body), "") << page.body;
    for (const std::string& link : {"/KQimg/KQlayout/1/%23%23" + number + ".1", std::string("/KQimg/KQstatic/1001.2"),
             "/KQimg/KQlayout/3/%23%23" + number + ".3"}) {
        const Reply picture = Curl(link);
        EXPECT_EQ(picture.status, 200) << link << "\n" << picture.head;
        EXPECT_FALSE(picture.body.empty()) << link << "\n" << picture.head;
        EXPECT_EQ(Field(picture, "Content-Type").rfind("image/", 0), 0u) << link << "\n" << picture.head;
    }
    // A place the form has no picture at gives none.
    EXPECT_TRUE(Curl("/KQimg/KQlayout/4/%23%23" + number + ".4").body.empty());
}

TEST_F(WebSessionStartTest, ABrowserRunsAServedFormsTimer)
{
    ASSERT_TRUE(StartWithWebServer());
    // Chromium follows the page's refresh script: each run of it is a
    // timer event of the form, whose method counts them on the page. The
    // browser names its host: the page links relative to its BASE.
    int32_t status = -1;
    const std::string output = Run({"/usr/bin/python3", std::string(KQ_TEST_DATA_DIR) + "/web-timer.py",
        std::to_string(fPort)}, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("ok timer"), std::string::npos) << output;
}

} // namespace

namespace {

// The structure's web settings turn the non-contextual mode off: a URL no
// file answers opens a session whose context process runs the connection
// method; the browser is sent to the session's root, which gives the page
// the method left, and then the session's menu bar.
class WebContextualStartTest : public WebSessionStartTest {
protected:
    WebContextualStartTest()
    {
        fStructureOptions = SessionStartStructure() + R"(
method "Web count" web
    Longint variables(vWelcomes)
    vWelcomes:=vWelcomes+1
    Reply with HTML text("<P>count="+Value to text(vWelcomes)+"</P>")
end method
web-setting wcgi 0
)";
    }
};

TEST_F(WebContextualStartTest, AURLNoFileAnswersOpensASessionThatRunsTheConnectionMethod)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply opened = Curl("/welcome.html?a=1", {"-A", "kq-start"});
    ASSERT_EQ(opened.status, 302) << opened.head << opened.body;
    const std::string location = Field(opened, "Location");
    ASSERT_EQ(location.rfind("/%23%23", 0), 0u) << location;
    EXPECT_EQ(location.substr(location.size() - 3), ".0/") << location;
    const Reply page = Curl(location);
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_EQ(page.body, "<P>welcome /welcome.html?a=1 from 127.0.0.1 to 127.0.0.1 1</P>") << page.body;
    // The session lives on: its root, with nothing left to send, is its
    // menu bar; the session's methods run in its process, which keeps
    // their variables.
    const std::string number = location.substr(7, location.find('.') - 7);
    const Reply root = Curl("/%23%23" + number + ".0/");
    ASSERT_EQ(root.status, 302) << root.head << root.body;
    EXPECT_EQ(Field(root, "Location"), "/KQHome/%23%23" + number + ".0") << root.head;
    for (int i = 1; i <= 2; ++i) {
        const Reply counted = Curl("/KQMethod/Web%20count/%23%23" + number + "." + std::to_string(i - 1));
        ASSERT_EQ(counted.status, 200) << counted.head << counted.body;
        EXPECT_EQ(counted.body, "<P>count=" + std::to_string(i) + "</P>") << counted.head;
    }
    // A URL the method leaves nothing for opens a session too, whose root
    // is the menu bar (none here: its error page).
    const Reply other = Curl("/nowhere.html");
    EXPECT_EQ(other.status, 302) << other.head;
}

} // namespace
