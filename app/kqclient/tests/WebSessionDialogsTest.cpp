// What a session's methods ask of the browser, on the real kqclient's web
// server with curl: the program's own dialogs a method opens (its alert,
// confirmation and request) come to the browser as pages of their forms,
// and the browser's answers end them as a click on their buttons would; a
// method a URL names gets the rest of the URL as $1; a served form takes
// the variables the browser typed into, and only those the form lets it
// type into. The generated pages validate with xmllint. A reply a method
// streams goes in chunks to an HTTP/1.1 client and collected, with its
// length, to an older one. A process a session's method starts serves a
// session of its own, on which the starting session's next page opens a
// browser window (headless Chromium opens it).
#include "app/kqclient/tests/WebServerFixture.h"

#include <fstream>
#include <string>

namespace {

std::string SessionDialogsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Notes
    field Text alpha length 40
    form Input method )" + std::to_string(first) + R"(
end
form-layout Notes Input
    form-events 1
    font 3 "Liberation Sans"
    page
        text 10 12 30 200 "Notes" font 3 size 12
        active 40 12 58 200 vNoteText 0 font 3 size 12 entry
        active 64 12 82 200 vNoteShown 0 font 3 size 12
        active 90 12 108 200 vNoteBox 4 title Box font 3 size 12
        active 120 12 144 100 bOK 2 title OK
        active 120 110 144 200 bCancel 2 title Cancel
        active 150 12 174 100 bAsk 2 title Ask code )" + std::to_string(first + 8) + R"( events 4
    end
end
method "Notes form"
    vNoteEvents:=vNoteEvents+"form"+Value to text(Call frame flag)+" "
end method
method "Web echo" web
    Reply with HTML text("<P>arg=["+$1+"]</P>")
end method
method "Web ask" web
    vAsked:=""
    Show alert("Hello "+$1)
    vAsked:="alert "
    Confirm("Go on?")
    vAsked:=vAsked+"confirm"+Value to text(OK)+" "
    $answer:=Request text("Your name?";"nobody")
    vAsked:=vAsked+"request"+Value to text(OK)+" ["+$answer+"]"
    Reply with HTML text("<P>"+vAsked+"</P>")
end method
method "Web chunks" web
    $block:="HTTP/1.1 200 OK"+Character(13)+Character(10)+"Content-Type: text/plain"+Character(13)+Character(10)
    $block:=$block+"X-Streamed: yes"+Character(13)+Character(10)+Character(13)+Character(10)+"first,"
    Send web BLOB($block;*)
    $block:="second, the last"
    Send web BLOB($block;*)
end method
method "Web streamed" web
    $block:="HTTP/1.0 201 Made"+Character(13)+Character(10)+Character(13)+Character(10)+"one block"
    Send web BLOB($block)
end method
method "Web two windows" web
    vNoteText:="first window"
    $started:=New process("Notes second";0;"Second window")
    Add record([Notes])
end method
method "Notes second"
    vNoteText:="second window"
    Add record([Notes])
end method
method "Web notes entry" web
    vNoteEvents:=""
    vNoteText:="start"
    vNoteShown:="kept"
    vNoteBox:=0
    Add record([Notes])
    Reply with HTML text("<P>text="+vNoteText+" shown="+vNoteShown+" box="+Value to text(vNoteBox)+" ok="+Value to text(OK)+" "+vNoteEvents+"</P>")
end method
method "Notes ask"
    Show alert("From the form: "+vNoteText)
    vNoteEvents:=vNoteEvents+"asked "
end method
method "Web pages" web
    vPageStep:="first"
    Reply with HTML text("<P>page one</P>")
    vPageStep:="second"
    Reply with HTML text("<P>page two "+vPageStep+" ok="+Value to text(OK)+"</P>")
    vPageStep:="done"
end method
method "Web picture" web
    Read picture file(")" + std::string(KQ_TEST_DATA_DIR) + R"(/about-window.png";vNotePict)
    Reply with file("pict.shtml")
end method
method "Web step" web
    Reply with HTML text("<P>step="+vPageStep+" args="+Value to text(Count parameters)+"</P>")
end method
)";
}

class WebSessionDialogsTest : public webserver::WebServerFixture {
protected:
    WebSessionDialogsTest()
    {
        fShippedSample = false;
        fQuickStart = true;
        fStructureOptions = SessionDialogsStructure();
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
        const std::string path = fFolder + "/dialog.html";
        std::ofstream(path, std::ios::binary) << page;
        int32_t status = -1;
        std::string output = Run({"xmllint", "--html", "--noout", path}, &status);
        return status == 0 ? output : output + "\nexit " + std::to_string(status);
    }

    // Opens a session on the method's URL: its first page.
    Reply Open(const std::string& url, const std::vector<std::string>& extra = {})
    {
        const Reply start = Curl(url, extra);
        if (start.status != 302) {
            ADD_FAILURE() << url << "\n" << start.head << start.body;
            return start;
        }
        return Curl(Field(start, "Location"), extra);
    }

    // Posts the body to the page's data-entry action.
    Reply Answer(const Reply& page, const std::string& body, const std::vector<std::string>& extra = {})
    {
        const std::string action = LinkWith(page.body, "/KQdataentry/");
        if (action.empty()) {
            ADD_FAILURE() << "no data-entry action\n" << page.body;
            return Reply();
        }
        std::vector<std::string> arguments = {"--data", body};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return Curl(action, arguments);
    }
};

TEST_F(WebSessionDialogsTest, AMethodsDialogsAreAnsweredByTheBrowser)
{
    ASSERT_TRUE(StartWithWebServer());
    // The alert's message carries what the URL gave the method: escaped
    // on the page.
    for (const bool positioned : {false, true}) {
        SCOPED_TRACE(positioned ? "positioned" : "table");
        const std::vector<std::string> agent = {"-A", positioned ? "Mozilla/5.0 (X11; Linux x86_64)" : "kq-test"};
        const Reply alert = Open("/KQMethod/Web%20ask/%3CSCRIPT%3Ex", agent);
        ASSERT_EQ(alert.status, 200) << alert.head << alert.body;
        EXPECT_NE(alert.body.find("<TITLE>KQ Dialog</TITLE>"), std::string::npos) << alert.body;
        EXPECT_NE(alert.body.find("Hello /&#60;SCRIPT&#62;x"), std::string::npos) << alert.body;
        EXPECT_EQ(alert.body.find("<SCRIPT>"), std::string::npos) << alert.body;
        EXPECT_NE(alert.body.find("Name=\"KQVar.bOK\""), std::string::npos) << alert.body;
        EXPECT_NE(alert.body.find(positioned ? "HTML 4.0" : "HTML 3.2"), std::string::npos) << alert.body;
        EXPECT_EQ(Lint(alert.body), "") << alert.body;
        // A post that names nothing of the dialog leaves it open: its page
        // again.
        const Reply again = Answer(alert, "KQVar.bElsewhere=1&stray=2", agent);
        ASSERT_EQ(again.status, 200) << again.head << again.body;
        EXPECT_NE(again.body.find("Hello /&#60;SCRIPT&#62;x"), std::string::npos) << again.body;
        // OK ends the alert; the confirmation follows, whose Cancel ends
        // it with OK 0; the request shows its preset answer and takes what
        // the browser typed.
        const Reply confirm = Answer(again, "KQVar.bOK=OK", agent);
        ASSERT_EQ(confirm.status, 200) << confirm.head << confirm.body;
        EXPECT_NE(confirm.body.find("Go on?"), std::string::npos) << confirm.body;
        EXPECT_NE(confirm.body.find("Name=\"KQVar.bCancel\""), std::string::npos) << confirm.body;
        const Reply request = Answer(confirm, "KQVar.bCancel=Cancel", agent);
        ASSERT_EQ(request.status, 200) << request.head << request.body;
        EXPECT_NE(request.body.find("Your name?"), std::string::npos) << request.body;
        EXPECT_NE(request.body.find("Value=\"nobody\""), std::string::npos) << request.body;
        EXPECT_EQ(Lint(request.body), "") << request.body;
        const Reply done = Answer(request, "KQVar.Ent0=Zed+%26+Co&KQVar.bOK=OK", agent);
        ASSERT_EQ(done.status, 200) << done.head << done.body;
        EXPECT_EQ(done.body, "<P>alert confirm0 request1 [Zed & Co]</P>");
    }
    // None of them waited for the screen.
    EXPECT_EQ(fOutput.find("dialog cancelled"), std::string::npos) << fOutput;
}

TEST_F(WebSessionDialogsTest, AMethodTheURLNamesGetsTheRestOfTheURL)
{
    ASSERT_TRUE(StartWithWebServer());
    struct Case {
        const char* url;
        const char* argument;
    };
    for (const Case& c : {Case{"/KQMethod/Web%20echo/bar/baz", "/bar/baz"}, Case{"/KQMethod/Web%20echo", ""},
             Case{"/KQMethod/Web%20echo/a%20b", "/a b"}, Case{"/KQMethod/Web%20echo/q?a=1&b=x%20y", "/q?a=1&b=x y"},
             Case{"/KQMethod/Web%20echo?c=3", "?c=3"}}) {
        const Reply page = Open(c.url);
        ASSERT_EQ(page.status, 200) << c.url << "\n" << page.head << page.body;
        EXPECT_EQ(page.body, std::string("<P>arg=[") + c.argument + "]</P>") << c.url;
    }
}

TEST_F(WebSessionDialogsTest, AServedFormTakesTheVariablesTheBrowserTypedInto)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply page = Open("/KQMethod/Web%20notes%20entry");
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_NE(page.body.find("Name=\"KQVar.vNoteText\" Value=\"start\""), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("Name=\"KQVar.vNoteBox\""), std::string::npos) << page.body;
    // The text typed and the box checked are the form's; the variable it
    // only shows and one it does not have keep theirs.
    const Reply done = Answer(page, "KQVar.vNoteText=typed+in&KQVar.vNoteShown=forged&KQVar.vNoteBox=on"
                                    "&KQVar.vNoteEvents=forged&KQVar.bOK=OK");
    ASSERT_EQ(done.status, 200) << done.head << done.body;
    // The form's events list takes the load event only: its method hears
    // no click.
    EXPECT_EQ(done.body, "<P>text=typed in shown=kept box=1 ok=1 form1 </P>");

    // A button's method's alert, over the form: its page, then the form's
    // again with what was typed before the click.
    const Reply form = Open("/KQMethod/Web%20notes%20entry");
    ASSERT_EQ(form.status, 200) << form.head << form.body;
    const Reply alert = Answer(form, "KQVar.vNoteText=asked+first&KQVar.bAsk=Ask");
    ASSERT_EQ(alert.status, 200) << alert.head << alert.body;
    EXPECT_NE(alert.body.find("<TITLE>KQ Dialog</TITLE>"), std::string::npos) << alert.body;
    EXPECT_NE(alert.body.find("From the form: asked first"), std::string::npos) << alert.body;
    const Reply back = Answer(alert, "KQVar.bOK=OK");
    ASSERT_EQ(back.status, 200) << back.head << back.body;
    EXPECT_NE(back.body.find("Name=\"KQVar.vNoteText\" Value=\"asked first\""), std::string::npos) << back.body;
    const Reply ended = Answer(back, "KQVar.bOK=OK");
    ASSERT_EQ(ended.status, 200) << ended.head << ended.body;
    EXPECT_EQ(ended.body, "<P>text=asked first shown=kept box=0 ok=1 form1 asked </P>");
}

// A method's page goes to the browser before the method goes on: the
// methods the browser calls meanwhile run inside the wait (a post's with
// its variables in the session and no argument), and the first other
// request moves the method on, whose next page answers that request; that
// request is kept for the session, not dropped.
TEST_F(WebSessionDialogsTest, AMethodWaitsUntilItsPageWasDelivered)
{
    ASSERT_TRUE(StartWithWebServer());
    WriteFile("note.html", "<P>the note</P>");
    const Reply start = Curl("/KQMethod/Web%20pages");
    ASSERT_EQ(start.status, 302) << start.head << start.body;
    const std::string location = Field(start, "Location");
    const size_t mark = location.find("%23%23");
    ASSERT_NE(mark, std::string::npos) << location;
    const std::string session = location.substr(mark + 6, location.find('.', mark) - mark - 6);
    int sequence = std::stoi(location.substr(location.find('.', mark) + 1));
    const auto in = [&](const std::string& path) { return path + "/%23%23" + session + "." + std::to_string(++sequence); };

    EXPECT_EQ(Curl(location).body, "<P>page one</P>");
    // Inside the wait: the method's variable as it stands at its page.
    EXPECT_EQ(Curl(in("/KQMethod/Web%20step")).body, "<P>step=first args=1</P>");
    const Reply posted = Curl(in("/KQMethod/Web%20step"), {"--data", "vPageStep=posted"});
    EXPECT_EQ(posted.body, "<P>step=posted args=0</P>");
    // A file asked for moves the methods on: the waiting method's next page
    // answers it.
    EXPECT_EQ(Curl(in("/KQfile/note.html")).body, "<P>page two second ok=1</P>");
    EXPECT_EQ(Curl(in("/KQMethod/Web%20step")).body, "<P>step=second args=1</P>");
    // The method ends; the file asked for last is still served.
    const Reply note = Curl(in("/KQfile/note.html"));
    EXPECT_NE(note.body.find("<P>the note</P>"), std::string::npos) << note.body;
    EXPECT_EQ(Curl(in("/KQMethod/Web%20step")).body, "<P>step=done args=1</P>");
}

// A picture variable a session's page shows with a value tag is an IMG
// whose URL names the variable and the session, a new picture number
// before the sequence number in each tag; the URL gives the picture.
TEST_F(WebSessionDialogsTest, APictureVariableOfAPageIsAnImageOfTheSession)
{
    ASSERT_TRUE(StartWithWebServer());
    WriteFile("pict.shtml", "<P>a=<!--KQVAR vNotePict--></P><P>b=<!--KQHTMLVAR vNotePict--></P>");
    const Reply page = Open("/KQMethod/Web%20picture");
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    const std::string head = "<IMG Src=\"/KQimg/KQVar.vNotePict/%23%23";
    const size_t first = page.body.find("<P>a=" + head);
    const size_t second = page.body.find("<P>b=" + head);
    ASSERT_NE(first, std::string::npos) << page.body;
    ASSERT_NE(second, std::string::npos) << page.body;
    const auto source = [&](size_t at) {
        const size_t start = page.body.find('"', at) + 1;
        return page.body.substr(start, page.body.find('"', start) - start);
    };
    const std::string a = source(first);
    const std::string b = source(second);
    EXPECT_NE(a, b) << "each tag its own picture number";
    EXPECT_NE(page.body.find(a + "\" alt=\"Image Variable\"></P>"), std::string::npos) << page.body;
    // The reference: the session, ".", the picture number and the
    // sequence number, digits only.
    const std::string tail = a.substr(a.find('.', a.find("%23%23")) + 1);
    EXPECT_FALSE(tail.empty());
    EXPECT_EQ(tail.find_first_not_of("0123456789"), std::string::npos) << a;
    for (const std::string& link : {a, b}) {
        const Reply image = Curl(link);
        EXPECT_EQ(image.status, 200) << link << "\n" << image.head;
        const std::string type = Field(image, "Content-Type");
        EXPECT_TRUE(type == "image/jpeg" || type == "image/gif") << image.head;
        EXPECT_GT(image.body.size(), 100u) << image.head;
    }
    EXPECT_EQ(Lint(page.body), "") << page.body;
}

TEST_F(WebSessionDialogsTest, AStreamedReplyGoesInChunksToTheClientsThatTakeThem)
{
    ASSERT_TRUE(StartWithWebServer());
    // HTTP/1.1: each block a chunk, the last chunk after them; curl reads
    // the coding back.
    const Reply raw = Curl("/KQACTION/Web%20chunks", {"--raw"});
    ASSERT_EQ(raw.status, 200) << raw.head << raw.body;
    EXPECT_NE(raw.head.find("\r\nTransfer-Encoding: chunked"), std::string::npos) << raw.head;
    EXPECT_NE(raw.head.find("\r\nX-Streamed: yes"), std::string::npos) << raw.head;
    EXPECT_NE(raw.head.find("\r\nContent-Type: text/plain"), std::string::npos) << raw.head;
    EXPECT_EQ(raw.head.find("Content-Length"), std::string::npos) << raw.head;
    EXPECT_EQ(raw.body, "6\r\nfirst,\r\n10\r\nsecond, the last\r\n0\r\n\r\n");
    const Reply decoded = Curl("/KQACTION/Web%20chunks");
    EXPECT_EQ(decoded.body, "first,second, the last");
    // HTTP/1.0: collected and sent with its length.
    const Reply old = Curl("/KQACTION/Web%20chunks", {"--http1.0"});
    ASSERT_EQ(old.status, 200) << old.head << old.body;
    EXPECT_EQ(old.head.find("Transfer-Encoding"), std::string::npos) << old.head;
    EXPECT_NE(old.head.find("\r\nContent-Length: 22"), std::string::npos) << old.head;
    EXPECT_EQ(old.body, "first,second, the last");
    // Without the asterisk: the header the method wrote, the block's length.
    const Reply plain = Curl("/KQACTION/Web%20streamed");
    EXPECT_EQ(plain.status, 201) << plain.head;
    EXPECT_EQ(plain.head.rfind("HTTP/1.0 201 ", 0), 0u) << plain.head;
    EXPECT_NE(plain.head.find("\r\nContent-Length: 9"), std::string::npos) << plain.head;
    EXPECT_EQ(plain.body, "one block");
}

TEST_F(WebSessionDialogsTest, AProcessTheSessionStartsOpensAWindowOfItsOwn)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply first = Open("/KQMethod/Web%20two%20windows");
    ASSERT_EQ(first.status, 200) << first.head << first.body;
    EXPECT_NE(first.body.find("Value=\"first window\""), std::string::npos) << first.body;
    const std::string script = "function loadtwo() {\r\nsx = \"/KQProcess/%23%23";
    const size_t at = first.body.find(script);
    ASSERT_NE(at, std::string::npos) << first.body;
    const size_t numberAt = at + script.size();
    const std::string number = first.body.substr(numberAt, first.body.find('"', numberAt) - numberAt);
    ASSERT_FALSE(number.empty()) << first.body;
    EXPECT_NE(first.body.find("<BODY onload=\"loadtwo();\""), std::string::npos) << first.body;
    EXPECT_EQ(Lint(first.body), "") << first.body;
    // The window's URL shows the new process's form; the first session's
    // next page opens no window again.
    const Reply second = Curl("/KQProcess/%23%23" + number);
    ASSERT_EQ(second.status, 200) << second.head << second.body;
    EXPECT_NE(second.body.find("Value=\"second window\""), std::string::npos) << second.body;
    EXPECT_EQ(second.body.find("loadtwo"), std::string::npos) << second.body;
    const Reply again = Answer(first, "stray=1");
    ASSERT_EQ(again.status, 200) << again.head << again.body;
    EXPECT_NE(again.body.find("Value=\"first window\""), std::string::npos) << again.body;
    EXPECT_EQ(again.body.find("loadtwo"), std::string::npos) << again.body;
    // Each window's form ends with its own answer.
    EXPECT_EQ(Answer(second, "KQVar.bCancel=Cancel").status, 200);
    EXPECT_EQ(Answer(again, "KQVar.bCancel=Cancel").status, 200);
    // A browser opens the window as the page loads.
    int32_t status = -1;
    const std::string output = Run({"/usr/bin/python3", std::string(KQ_TEST_DATA_DIR) + "/web-windows.py",
        std::to_string(fPort)}, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("ok windows"), std::string::npos) << output;
}

} // namespace
