// Browser sessions on the real kqclient's web server, on the sample with
// the records kqserver serves: headless Chromium runs a session (the
// customer list a web method opens, a click to a record, a name changed
// and accepted) and the change is in kqserver's store, its links relative
// to each page's BASE, which names the session (cookie mode); curl's
// requests name no host, and their pages carry the session in every link;
// the generated
// selection and data-entry pages validate with xmllint; a stale sequence
// number and a session reference nobody holds are refused.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/WebServerFixture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace webserver {

class WebSessionsTest : public WebServerFixture {
protected:
    // curl's requests carry no Host header: the session's pages name it in
    // every link (the browser's requests carry one: its pages link
    // relative to their BASE).
    WebSessionsTest()
    {
        fServeSampleRecords = true;
        fSendHost = false;
    }

    // The customers' names in kqserver's store, one a line.
    std::string StoredNames()
    {
        return Run({"python3", "-c",
            "import sqlite3,sys\n"
            "c=sqlite3.connect('file:'+sys.argv[1]+'?mode=ro',uri=True)\n"
            "for (n,) in c.execute('select Name from Customers order by kq_record'):\n"
            "    print(bytes(n).decode('latin-1') if isinstance(n,(bytes,memoryview)) else n)\n",
            fFolder + "/served/Records.sqlite"});
    }

    // The page's first link that holds the text.
    static std::string LinkWith(const std::string& page, const std::string& text)
    {
        const size_t at = page.find(text);
        if (at == std::string::npos)
            return std::string();
        const size_t start = page.rfind('"', at) + 1;
        return page.substr(start, page.find('"', at) - start);
    }

    // Opens a session of "Web visits": the path of its visits and the
    // session's number; false (a failure added) when none opened.
    bool OpenVisitsSession(std::string* path, std::string* number)
    {
        const Reply opened = Curl("/KQMethod/Web%20visits");
        if (opened.status != 302) {
            ADD_FAILURE() << opened.head;
            return false;
        }
        const std::string location = Field(opened, "Location");
        *path = location.substr(0, location.find("%23%23"));
        const std::string session = location.substr(location.find("%23%23") + 6);
        *number = session.substr(0, session.find('.'));
        return true;
    }

    // xmllint's complaints about the page (empty when it validates).
    std::string Lint(const std::string& name, const std::string& page)
    {
        const std::string path = fFolder + "/" + name;
        std::ofstream(path, std::ios::binary) << page;
        int32_t status = -1;
        std::string output = Run({"xmllint", "--html", "--noout", path}, &status);
        if (status != 0)
            output += "\nexit " + std::to_string(status);
        return output;
    }
};

TEST_F(WebSessionsTest, ABrowserChangesACustomerThroughItsSession)
{
    ASSERT_TRUE(StartWithWebServer());
    ASSERT_NE(StoredNames().find("\n"), std::string::npos);
    const std::string newName = "Zed Changed In A Browser";
    ASSERT_EQ(StoredNames().find(newName), std::string::npos);
    int32_t status = -1;
    // Debian's Python: the one Debian's Selenium is installed for.
    const std::string output = Run({"/usr/bin/python3", std::string(KQ_TEST_DATA_DIR) + "/web-session.py",
        std::to_string(fPort), newName}, &status);
    EXPECT_EQ(status, 0) << output;
    ASSERT_NE(output.find("ok session"), std::string::npos) << output;
    // The list's first customer is the one changed: its old name is gone
    // from the store and the new one is there.
    const size_t listed = output.find("list ");
    ASSERT_NE(listed, std::string::npos) << output;
    const std::string listLine = output.substr(listed, output.find('\n', listed) - listed);
    const size_t urlEnd = listLine.find(' ', 5);
    ASSERT_NE(urlEnd, std::string::npos) << listLine;
    const std::string oldName = listLine.substr(urlEnd + 1);
    ASSERT_FALSE(oldName.empty()) << listLine;
    const std::string names = StoredNames();
    EXPECT_NE(names.find(newName + "\n"), std::string::npos) << names;
    EXPECT_EQ(names.find("\n" + oldName + "\n"), std::string::npos) << oldName << "\n" << names;
    EXPECT_NE(listLine.find("/%23%23"), std::string::npos) << listLine;
    // The record's link, relative, led below the list's BASE: the
    // session's reference first, the keyword after it; the input form's
    // page has its BASE too.
    const size_t entered = output.find("entry ");
    ASSERT_NE(entered, std::string::npos) << output;
    const std::string entryLine = output.substr(entered, output.find('\n', entered) - entered);
    const std::string origin = "http://127.0.0.1:" + std::to_string(fPort) + "/%23%23";
    EXPECT_EQ(entryLine.rfind("entry " + origin, 0), 0u) << entryLine;
    EXPECT_NE(entryLine.find("/KQdisprec/0/ " + origin), std::string::npos) << entryLine;
}

TEST_F(WebSessionsTest, SelectionAndDataEntryPagesValidateAndSequencesAreChecked)
{
    ASSERT_TRUE(StartWithWebServer());
    // A new session: redirected to the same URL with its reference.
    const Reply opened = Curl("/KQMethod/Web%20customer%20list");
    ASSERT_EQ(opened.status, 302) << opened.head;
    const std::string location = Field(opened, "Location");
    ASSERT_EQ(location.rfind("/KQMethod/Web%20customer%20list/%23%23", 0), 0u) << location;
    EXPECT_EQ(location.substr(location.size() - 2), ".0") << location;

    const Reply list = Curl(location);
    ASSERT_EQ(list.status, 200) << list.head << list.body;
    EXPECT_NE(list.body.find("<TH>Name</TH>"), std::string::npos) << list.body;
    EXPECT_EQ(Lint("selection.html", list.body), "") << list.body;
    const std::string record = LinkWith(list.body, "/KQdisprec/2/");
    ASSERT_FALSE(record.empty()) << list.body;

    const Reply entry = Curl(record);
    ASSERT_EQ(entry.status, 200) << entry.head << entry.body;
    EXPECT_NE(entry.body.find("Name=\"KQField-1-1\""), std::string::npos) << entry.body;
    EXPECT_NE(entry.body.find("Action=\"/KQdataentry/1/1/%23%23"), std::string::npos) << entry.body;
    EXPECT_EQ(Lint("entry.html", entry.body), "") << entry.body;
    // The page is the table's input form, laid out in cells of 5 pixels:
    // its title in bold, its rule, the notes (60 pixels high) as a text
    // area, its buttons bound to their variables.
    for (const char* part : {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">",
             "<TITLE>Data Entry: Input</TITLE>", "<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\"",
             "<B>Customer</B>", "<HR>", "<TEXTAREA Name=\"KQField-1-4\" rows=",
             "<INPUT Type=\"submit\" Name=\"KQVar.bOK\" Value=\"OK\">",
             "<INPUT Type=\"submit\" Name=\"KQVar.bCancel\" Value=\"Cancel\">"})
        EXPECT_NE(entry.body.find(part), std::string::npos) << part << "\n" << entry.body;

    // The same link again carries a number the session has passed.
    const Reply again = Curl(record);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body.find("KQField-1-1"), std::string::npos) << again.body;
    // The refresh keyword of a page's timer sends the form again, whatever
    // its sequence number; the entry goes on from it.
    const std::string session = record.substr(record.find("%23%23") + 6);
    const Reply refreshed = Curl("/KQREFRESH/%23%23" + session.substr(0, session.find('.')) + ".0");
    ASSERT_EQ(refreshed.status, 200) << refreshed.head << refreshed.body;
    EXPECT_NE(refreshed.body.find("Name=\"KQField-1-1\""), std::string::npos) << refreshed.body;
    EXPECT_EQ(LinkWith(refreshed.body, "/KQdataentry/"), LinkWith(entry.body, "/KQdataentry/")) << refreshed.body;

    // Cancelled: the list again, nothing stored.
    const std::string action = LinkWith(entry.body, "/KQdataentry/");
    const std::string before = StoredNames();
    const Reply cancelled = Curl(action, {"--data", "KQField-1-1=Nobody&KQVar.bCancel=Cancel"});
    ASSERT_EQ(cancelled.status, 200) << cancelled.head << cancelled.body;
    EXPECT_NE(cancelled.body.find("<TH>Name</TH>"), std::string::npos) << cancelled.body;
    EXPECT_EQ(StoredNames(), before);

    // A method that is not marked for the web opens no session, and a
    // session does not run it either.
    EXPECT_EQ(Curl("/KQMethod/Web%20hidden").status, 404);
    EXPECT_EQ(Curl("/KQMethod/No%20such%20method").status, 404);
    const std::string current = LinkWith(cancelled.body, "/KQdisprec/1/");
    const std::string reference = current.substr(current.find("%23%23"));
    EXPECT_EQ(Curl("/KQMethod/Web%20hidden/" + reference).status, 404);

    // The sample's 24 customers fill two pages of 20: the second shows the
    // last four.
    const std::string second = LinkWith(cancelled.body, "/KQDisplaySel/2/");
    ASSERT_FALSE(second.empty()) << cancelled.body;
    const Reply paged = Curl(second);
    ASSERT_EQ(paged.status, 200) << paged.head;
    EXPECT_NE(paged.body.find("/KQdisprec/20/"), std::string::npos) << paged.body;
    EXPECT_NE(paged.body.find("/KQdisprec/23/"), std::string::npos) << paged.body;
    EXPECT_EQ(paged.body.find("/KQdisprec/19/"), std::string::npos) << paged.body;
    EXPECT_EQ(paged.body.find("/KQdisprec/24/"), std::string::npos) << paged.body;
    EXPECT_NE(paged.body.find("/KQDisplaySel/1/"), std::string::npos) << paged.body;

    // A Mozilla browser gets the form in positioned blocks, one style rule
    // and one block per object.
    const Reply positioned = Curl(LinkWith(paged.body, "/KQdisprec/20/"), {"-A", "Mozilla/5.0 (X11; Linux x86_64)"});
    ASSERT_EQ(positioned.status, 200) << positioned.head << positioned.body;
    EXPECT_EQ(Lint("positioned.html", positioned.body), "") << positioned.body;
    for (const char* part : {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Final//EN\">", "<STYLE TYPE=\"text/css\">",
             "DIV.x1 { position: absolute; top: 10px; left: 12px; height: 20px; width: 288px; font-size: 16pt; "
             "overflow: hidden; }",
             "<DIV CLASS=x1>\r\n<B>Customer</B></DIV>", "Name=\"KQField-1-1\"", "Name=\"KQVar.bOK\""})
        EXPECT_NE(positioned.body.find(part), std::string::npos) << part << "\n" << positioned.body;
    EXPECT_EQ(positioned.body.find("<TABLE"), std::string::npos) << positioned.body;
    const Reply relisted = Curl(LinkWith(positioned.body, "/KQdataentry/"), {"--data", "KQVar.bCancel=Cancel"});
    ASSERT_EQ(relisted.status, 200) << relisted.head << relisted.body;

    // The list's own accept button ends the list and the method: the
    // session shows its home, the menu bar, and takes no old link.
    const Reply closed = Curl(LinkWith(relisted.body, "/KQdataentry/"), {"--data", "KQVar-zzzdone=OK"});
    ASSERT_EQ(closed.status, 200) << closed.head << closed.body;
    EXPECT_EQ(closed.body.find("KQdisprec"), std::string::npos) << closed.body;
    EXPECT_NE(closed.body.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << closed.body;
    const Reply stale = Curl(LinkWith(paged.body, "/KQDisplaySel/1/"));
    EXPECT_EQ(stale.status, 200) << stale.head;
    EXPECT_EQ(stale.body.find("KQdisprec"), std::string::npos) << stale.body;

    // A reference no session holds.
    const Reply stranger = Curl("/KQdisprec/1/%23%23123.1");
    EXPECT_EQ(stranger.status, 500) << stranger.head;
}

} // namespace webserver

namespace webserver {

TEST_F(WebSessionsTest, ASessionKeepsItsVariablesAndAnswersWithTheMethodsReply)
{
    ASSERT_TRUE(StartWithWebServer());
    std::string path;
    std::string number;
    ASSERT_TRUE(OpenVisitsSession(&path, &number));
    for (int visit = 1; visit <= 3; ++visit) {
        // The method keyword takes the numbers the session reached.
        const Reply reply = Curl(path + "%23%23" + number + "." + std::to_string(visit - 1));
        ASSERT_EQ(reply.status, 200) << reply.head << reply.body;
        EXPECT_EQ(reply.body, "<P>visits=" + std::to_string(visit) + "</P>");
        EXPECT_EQ(Field(reply, "Content-Type").rfind("text/html", 0), 0u) << reply.head;
    }
    // Another session starts from nothing.
    const Reply other = Curl("/KQMethod/Web%20visits", {"-L"});
    EXPECT_NE(other.body.find("<P>visits=1</P>"), std::string::npos) << other.head << other.body;
    // A reply sent without context keeps its links as written; its
    // process serves a session.
    const Reply kept = Curl("/KQMethod/Web%20link%20kept", {"-L"});
    // (The redirect's answer comes first: the page ends the body.)
    const std::string keptPage = "\r\n\r\n<A HREF=\"cities.shtml\">1</A>";
    EXPECT_EQ(kept.body.size() >= keptPage.size() ? kept.body.substr(kept.body.size() - keptPage.size()) : kept.body,
        keptPage)
        << kept.head << kept.body;
    // Session numbers are drawn at random: two sessions never follow each
    // other.
    const std::string second = Field(Curl("/KQMethod/Web%20visits"), "Location");
    const std::string secondNumber = second.substr(second.find("%23%23") + 6);
    EXPECT_NE(secondNumber.substr(0, secondNumber.find('.')), number);
    EXPECT_NE(std::stoll(secondNumber.substr(0, secondNumber.find('.'))), std::stoll(number) + 1);
}

} // namespace webserver

namespace webserver {

// Set web timeout in a session: it waits that long for its next request
// (one second here, five minutes by the setting), then ends, and its
// reference is refused.
TEST_F(WebSessionsTest, ASessionEndsWhenItsOwnTimeoutPasses)
{
    ASSERT_TRUE(StartWithWebServer());
    const Reply opened = Curl("/KQMethod/Web%20short%20session");
    ASSERT_EQ(opened.status, 302) << opened.head;
    const std::string location = Field(opened, "Location");
    const std::string path = location.substr(0, location.find("%23%23"));
    const std::string session = location.substr(location.find("%23%23") + 6);
    const std::string number = session.substr(0, session.find('.'));
    ASSERT_EQ(Curl(location).body, "<P>short</P>");
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: web session ended: its time-out passed\n", &fOutput)) << fOutput;
    EXPECT_EQ(Curl(path + "%23%23" + number + ".1").status, 500);
}

TEST_F(WebSessionsTest, PagesOfASessionShowItsVariablesAndLeadBackToIt)
{
    ASSERT_TRUE(StartWithWebServer());
    WriteFile("session/visits.html",
        "<HTML><BODY><P>visits=<!--KQVAR vWebVisits--></P>\n"
        "<A HREF=\"next.html#part\">next</A> <IMG SRC=\"/pictures/dot.gif\">\n"
        "<FRAME SRC=\"frame.html\"> <A HREF=\"/KQMETHOD/Web%20visits\">again</A>\n"
        "<A HREF=\"http://example.invalid//x\">away</A> <A HREF=\"mailto:a@b\">mail</A> <A HREF=plain.html>bare</A>\n"
        "</BODY></HTML>\n");
    const Reply opened = Curl("/KQMethod/Web%20visits", {"-L"});
    ASSERT_NE(opened.body.find("visits=1"), std::string::npos) << opened.head << opened.body;
    const std::string location = Field(Curl("/KQMethod/Web%20visits"), "Location");
    const std::string number = location.substr(location.find("%23%23") + 6, location.rfind('.') - location.find("%23%23") - 6);
    // The new session counts its own visits: one after its first method.
    ASSERT_EQ(Curl(location).body, "<P>visits=1</P>");
    const Reply page = Curl("/KQfile/_session/visits.html/%23%23" + number + ".1");
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    const std::string reference = "/%23%23" + number + ".2";
    const std::string& body = page.body;
    EXPECT_NE(body.find("<P>visits=1</P>"), std::string::npos) << body;
    EXPECT_NE(body.find("HREF=\"/KQfile/next.html" + reference + "#part\""), std::string::npos) << body;
    EXPECT_NE(body.find("SRC=\"/KQBin/_pictures/dot.gif\""), std::string::npos) << body;
    EXPECT_NE(body.find("<FRAME SRC=\"/KQframe/frame.html" + reference + "\""), std::string::npos) << body;
    EXPECT_NE(body.find("HREF=\"/KQMETHOD/Web%20visits" + reference + "\""), std::string::npos) << body;
    EXPECT_NE(body.find("HREF=\"http://example.invalid//x\""), std::string::npos) << body;
    EXPECT_NE(body.find("HREF=\"mailto:a@b\""), std::string::npos) << body;
    EXPECT_NE(body.find("HREF=plain.html>"), std::string::npos) << body;
    // Files outside the web folder are refused inside a session too.
    EXPECT_EQ(Curl("/KQfile/_../../etc/passwd/%23%23" + number + ".2").status, 404);
    EXPECT_EQ(Curl("/KQBin/_session/visits.html/%23%23" + number + ".3").status, 200);
}

} // namespace webserver

namespace webserver {

TEST_F(WebSessionsTest, TheServerStopsAndStartsAgainFromAMethod)
{
    ASSERT_TRUE(StartWithWebServer());
    const int firstPort = fPort;
    const Reply reply = Curl("/KQACTION/Web%20restart");
    ASSERT_EQ(reply.status, 200) << reply.head << reply.body;
    EXPECT_EQ(reply.body, "<P>restarting</P>");
    const std::string marker = "kqclient: web server listens on port ";
    const size_t first = fOutput.find(marker);
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: web server stopped\n", &fOutput, first + 1)) << fOutput;
    const size_t stopped = fOutput.find("kqclient: web server stopped\n");
    ASSERT_TRUE(ReadUntil(&fClient, marker, &fOutput, stopped)) << fOutput;
    const size_t again = fOutput.find(marker, stopped);
    ASSERT_TRUE(ReadUntil(&fClient, "\n", &fOutput, again)) << fOutput;
    fPort = std::stoi(fOutput.substr(again + marker.size()));
    ASSERT_GT(fPort, 0) << fOutput;
    EXPECT_EQ(Curl("/KQWEBTEST").status, 200);
    if (fPort != firstPort) {
        const int newPort = fPort;
        fPort = firstPort;
        EXPECT_EQ(Curl("/KQWEBTEST").status, 0) << "the old port still answers";
        fPort = newPort;
    }
}

} // namespace webserver

namespace webserver {

// The database's web methods: the connection method opens each session
// (here, for a browser on this machine, its $3, it starts the visits at
// 100), and the authentication method decides every call: it lets the
// calls through until the visits reach 102, then refuses.
const char* const kWebDatabaseMethods = R"(
method "Web opening"
    Longint variables(vWebVisits)
    If($3="127.0.0.1")
        vWebVisits:=100
    End if
end method

method "Web gate"
    Longint variables(vWebVisits)
    $0:=(vWebVisits<102)
end method

database-method 6 "Web opening"
database-method 8 "Web gate"
)";

class WebDatabaseMethodsTest : public WebSessionsTest {
protected:
    WebDatabaseMethodsTest() { fStructureOptions = kWebDatabaseMethods; }
};

TEST_F(WebDatabaseMethodsTest, TheConnectionMethodOpensASessionAndTheAuthenticationMethodDecidesItsCalls)
{
    ASSERT_TRUE(StartWithWebServer());
    std::string path;
    std::string number;
    ASSERT_TRUE(OpenVisitsSession(&path, &number));
    for (int visit = 1; visit <= 3; ++visit) {
        const Reply reply = Curl(path + "%23%23" + number + "." + std::to_string(visit - 1));
        if (visit < 3) {
            ASSERT_EQ(reply.status, 200) << reply.head << reply.body;
            EXPECT_EQ(reply.body, "<P>visits=" + std::to_string(100 + visit) + "</P>");
        } else {
            EXPECT_EQ(reply.body.find("visits="), std::string::npos) << reply.head << reply.body;
        }
    }
}

} // namespace webserver

namespace webserver {

// The session's menu keyword runs the method of an item of the
// structure's menu bars: bar 9's items are "Web visits" (a web method),
// a line, and a method without the web mark that counts in a variable of
// its own.
const char* const kWebMenuBar = R"(
method "Menu visits"
    Longint variables(vMenuVisits)
    vMenuVisits:=vMenuVisits+1
    Reply with HTML text("<P>menu visits="+Value to text(vMenuVisits)+"</P>")
end method

method "Menu broken"
    vMenuBroken:=1+"a"
end method

method "Web home" web
    Set web home page("home.shtml")
    Reply with HTML text("<P>home set</P>")
end method

method "Web root" web
    Set web root folder($1)
    Reply with HTML text("<P>root="+Web root folder+"</P>")
end method

menu-bar 9 "Web"
menu-item "Visits" method "Web visits"
menu-item "-"
menu-item "Menu visits" method "Menu visits"
menu-item "Menu broken" method "Menu broken"
)";

class WebMenuItemsTest : public WebSessionsTest {
protected:
    WebMenuItemsTest() { fStructureOptions = kWebMenuBar; }
};

TEST_F(WebMenuItemsTest, TheMenuKeywordRunsTheItemsMethodInTheSession)
{
    ASSERT_TRUE(StartWithWebServer());
    std::string path;
    std::string number;
    ASSERT_TRUE(OpenVisitsSession(&path, &number));
    ASSERT_EQ(Curl(path + "%23%23" + number + ".0").body, "<P>visits=1</P>");
    const auto menu = [&](const std::string& item, int sequence) {
        return Curl("/KQmenu/" + item + "/%23%23" + number + "." + std::to_string(sequence));
    };
    // Bar 9, menu 1, item 3: a method that needs no web mark, as a menu's.
    Reply reply = menu("9-1-3", 1);
    ASSERT_EQ(reply.status, 200) << reply.head << reply.body;
    EXPECT_EQ(reply.body, "<P>menu visits=1</P>");
    // Item 1: the session's own variables go on.
    reply = menu("9-1-1", 2);
    EXPECT_EQ(reply.body, "<P>visits=2</P>") << reply.head;
    reply = menu("9-1-3", 3);
    EXPECT_EQ(reply.body, "<P>menu visits=2</P>") << reply.head;
    // The same link again: its number is passed, nothing runs.
    reply = menu("9-1-3", 3);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.find("visits="), std::string::npos) << reply.body;
    // The menu's method is not a web method: the method keyword refuses it.
    EXPECT_EQ(Curl("/KQMethod/Menu%20visits/%23%23" + number + ".4").status, 404);
    // The session's own root, with nothing waiting, leads to its home: the
    // page of menu bar 1, whose items link back to the session.
    const Reply root = Curl("/%23%23" + number + ".4");
    ASSERT_EQ(root.status, 302) << root.head << root.body;
    const std::string home = Field(root, "Location");
    EXPECT_EQ(home, "/KQHome/%23%23" + number + ".4");
    const Reply bar = Curl(home);
    ASSERT_EQ(bar.status, 200) << bar.head << bar.body;
    for (const std::string part : {std::string("<TITLE>Menu Bar 1</TITLE>"), std::string("<BODY BGCOLOR=\"#EEEEEE\">"),
             "<BR><A Href=\"/KQmenu/1-1-1/%23%23" + number + ".4\">Customers</A>",
             "<BR><A Href=\"/KQmenu/1-1-9/%23%23" + number + ".4\">Pie of orders</A>",
             std::string("<BR><FONT COLOR=\"#777777\">-</FONT>"), std::string("BGCOLOR=\"#000000\">&nbsp;<FONT COLOR=\"#FFFFFF\"><B>")})
        EXPECT_NE(bar.body.find(part), std::string::npos) << part << "\n" << bar.body;
    EXPECT_EQ(Lint("menubar.html", bar.body), "") << bar.body;
    // The session goes on from its page.
    EXPECT_EQ(menu("9-1-3", 4).body, "<P>menu visits=3</P>");
    // Items that do not exist or run nothing post nothing: the session
    // shows its home, the page of menu bar 1.
    for (const char* item : {"9-1-2", "9-1-5", "9-2-1", "8-1-1", "9-1", "0-1-1", "9-1-3-1", "99999-1-1"}) {
        std::string other;
        std::string session;
        ASSERT_TRUE(OpenVisitsSession(&other, &session));
        const Reply nothing = Curl("/KQmenu/" + std::string(item) + "/%23%23" + session + ".0");
        EXPECT_EQ(nothing.status, 200) << item << "\n" << nothing.head;
        EXPECT_EQ(nothing.body.find("visits="), std::string::npos) << item << "\n" << nothing.body;
        EXPECT_NE(nothing.body.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << item << "\n" << nothing.body;
    }

    // A session whose requests name their host (cookie mode): the page of
    // its menu bar links relative to its BASE, which names the session; a
    // link joined with it reaches the session with the reference first.
    const std::vector<std::string> host = {"-H", "Host: 127.0.0.1:" + std::to_string(fPort)};
    const Reply opened = Curl("/KQMethod/Web%20visits", host);
    ASSERT_EQ(opened.status, 302) << opened.head;
    const std::string location = Field(opened, "Location");
    const std::string cookieNumber = location.substr(location.find("%23%23") + 6,
        location.rfind('.') - location.find("%23%23") - 6);
    EXPECT_EQ(Curl(location, host).body, "<P>visits=1</P>");
    const Reply cookieRoot = Curl("/%23%23" + cookieNumber + ".1/", host);
    ASSERT_EQ(cookieRoot.status, 302) << cookieRoot.head << cookieRoot.body;
    const Reply cookieBar = Curl(Field(cookieRoot, "Location"), host);
    ASSERT_EQ(cookieBar.status, 200) << cookieBar.head << cookieBar.body;
    const std::string base = "http://127.0.0.1:" + std::to_string(fPort) + "/%23%23" + cookieNumber + ".1/";
    for (const std::string part : {"<HEAD>\r\n<BASE HREF=\"" + base + "\">\r\n",
             std::string("<BR><A Href=\"KQmenu/1-1-1/\">Customers</A>"),
             std::string("<BR><A Href=\"KQmenu/1-1-9/\">Pie of orders</A>")})
        EXPECT_NE(cookieBar.body.find(part), std::string::npos) << part << "\n" << cookieBar.body;
    EXPECT_EQ(cookieBar.body.find("/KQmenu/"), std::string::npos) << cookieBar.body;
    EXPECT_EQ(Lint("cookie-menubar.html", cookieBar.body), "") << cookieBar.body;
    const Reply followed = Curl("/%23%23" + cookieNumber + ".1/KQmenu/9-1-3/", host);
    EXPECT_EQ(followed.body, "<P>menu visits=1</P>") << followed.head;
}

// A session's method sets its home page ("Set web home page"): the
// session's root and home show that page of the web folder with its tags,
// in the session's process; without the page, the menu bar again.
// A menu item's method that stops on an error ends the session: the
// browser gets the server's error page saying the error, and the session's
// items lead nowhere after it.
TEST_F(WebMenuItemsTest, AMenuItemsErrorEndsTheSessionAndIsShown)
{
    ASSERT_TRUE(StartWithWebServer());
    std::string path;
    std::string number;
    ASSERT_TRUE(OpenVisitsSession(&path, &number));
    ASSERT_EQ(Curl(path + "%23%23" + number + ".0").body, "<P>visits=1</P>");
    const Reply broken = Curl("/KQmenu/9-1-4/%23%23" + number + ".1");
    EXPECT_EQ(broken.status, 500) << broken.head << broken.body;
    EXPECT_NE(broken.body.find("<P><B>These two values cannot be combined by this operator."), std::string::npos)
        << broken.body;
    const Reply after = Curl("/KQmenu/9-1-3/%23%23" + number + ".2");
    EXPECT_EQ(after.status, 500) << after.head << after.body;
    EXPECT_EQ(after.body.find("menu visits="), std::string::npos) << after.body;
}

TEST_F(WebMenuItemsTest, ASessionsHomeIsTheHomePageItsMethodSet)
{
    ASSERT_TRUE(StartWithWebServer());
    std::string path;
    std::string number;
    ASSERT_TRUE(OpenVisitsSession(&path, &number));
    ASSERT_EQ(Curl(path + "%23%23" + number + ".0").body, "<P>visits=1</P>");
    WriteFile("home.shtml", "<P>home of visits=<!--KQVAR vWebVisits--></P>");
    EXPECT_EQ(Curl("/KQMethod/Web%20home/%23%23" + number + ".1").body, "<P>home set</P>");
    const Reply root = Curl("/%23%23" + number + ".2");
    ASSERT_EQ(root.status, 302) << root.head << root.body;
    const std::string home = Field(root, "Location");
    EXPECT_EQ(home, "/KQHome/%23%23" + number + ".2");
    const Reply page = Curl(home);
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_EQ(page.body, "<P>home of visits=1</P>");
    std::filesystem::remove(std::filesystem::path(fWebFolder) / "home.shtml");
    const Reply bar = Curl(home);
    ASSERT_EQ(bar.status, 200) << bar.head << bar.body;
    EXPECT_NE(bar.body.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << bar.body;
    // Another session's home is its menu bar still.
    std::string otherPath;
    std::string other;
    ASSERT_TRUE(OpenVisitsSession(&otherPath, &other));
    WriteFile("home.shtml", "<P>home</P>");
    const Reply otherHome = Curl("/KQHome/%23%23" + other + ".0");
    EXPECT_NE(otherHome.body.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << otherHome.body;
}

// A session's method moves its root folder ("Set web root folder", the
// rest of the URL as the path): the session's files are found from there,
// and "Web root folder" names it; an empty path is the web folder again.
// What the browser is told of a root folder the method may not set.
constexpr const char* kRootErrorText = "Error -120";

TEST_F(WebMenuItemsTest, ASessionsFilesAreFoundFromTheRootFolderItsMethodSet)
{
    ASSERT_TRUE(StartWithWebServer());
    std::string path;
    std::string number;
    ASSERT_TRUE(OpenVisitsSession(&path, &number));
    ASSERT_EQ(Curl(path + "%23%23" + number + ".0").body, "<P>visits=1</P>");
    WriteFile("page.shtml", "<P>top</P>");
    WriteFile("docs/inner/page.shtml", "<P>inner visits=<!--KQVAR vWebVisits--></P>");
    const struct {
        const char* root;
        const char* folder;   // below the web folder
        const char* page;
    } cases[] = {
        {"/docs/inner", "docs/inner/", "<P>inner visits=1</P>"},
        {"", "", "<P>top</P>"},
        {"/docs/./inner/../inner", "docs/inner/", "<P>inner visits=1</P>"},
    };
    int sequence = 1;
    for (const auto& c : cases) {
        const Reply set = Curl("/KQMethod/Web%20root" + std::string(c.root) + "/%23%23" + number + "." + std::to_string(sequence++));
        EXPECT_EQ(set.body, "<P>root=" + fWebFolder + "/" + c.folder + "</P>") << c.root << "\n" << set.head;
        const Reply page = Curl("/KQfile/page.shtml/%23%23" + number + "." + std::to_string(sequence++));
        EXPECT_EQ(page.body, c.page) << c.root << "\n" << page.head;
    }
    // A path out of the web folder or to no folder is the method's runtime
    // error, which ends its session: the browser gets the server's error
    // page saying the error, and the session's links lead nowhere after it.
    for (const char* wrong : {"/..", "/docs/inner/../../..", "/docs/missing", "/page.shtml"}) {
        std::string wrongPath;
        std::string wrongNumber;
        ASSERT_TRUE(OpenVisitsSession(&wrongPath, &wrongNumber));
        const Reply refused = Curl("/KQMethod/Web%20root" + std::string(wrong) + "/%23%23" + wrongNumber + ".0");
        EXPECT_EQ(refused.status, 500) << wrong << "\n" << refused.head;
        EXPECT_EQ(refused.body.find("<P>root="), std::string::npos) << wrong << "\n" << refused.body;
        EXPECT_NE(refused.body.find("<P><B>" + std::string(kRootErrorText) + "</B></P>"), std::string::npos)
            << wrong << "\n" << refused.body;
        const Reply page = Curl("/KQfile/page.shtml/%23%23" + wrongNumber + ".1");
        EXPECT_EQ(page.status, 500) << wrong << "\n" << page.head;
        EXPECT_EQ(page.body.find("<P><B>"), std::string::npos) << wrong << "\n" << page.body;
    }
    // The session whose root moved finds its files there still.
    EXPECT_EQ(Curl("/KQfile/page.shtml/%23%23" + number + "." + std::to_string(sequence++)).body, "<P>inner visits=1</P>");
    // Another session finds its files from the web folder.
    std::string otherPath;
    std::string other;
    ASSERT_TRUE(OpenVisitsSession(&otherPath, &other));
    EXPECT_EQ(Curl("/KQfile/page.shtml/%23%23" + other + ".0").body, "<P>top</P>");
}

} // namespace webserver

namespace webserver {

namespace {

// The width and height a GIF or a baseline/progressive JPEG file gives
// itself; false for anything else.
bool ImageSize(const std::string& data, int* width, int* height)
{
    const auto byte = [&data](size_t i) { return i < data.size() ? int(uint8_t(data[i])) : -1; };
    if (data.rfind("GIF8", 0) == 0 && data.size() >= 10) {
        *width = byte(6) | (byte(7) << 8);
        *height = byte(8) | (byte(9) << 8);
        return true;
    }
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    for (size_t at = 2; at + 9 < data.size();) {
        if (byte(at) != 0xFF)
            return false;
        const int marker = byte(at + 1);
        const size_t length = size_t(byte(at + 2) << 8 | byte(at + 3));
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            *height = byte(at + 5) << 8 | byte(at + 6);
            *width = byte(at + 7) << 8 | byte(at + 8);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

} // namespace

TEST_F(WebSessionsTest, PicturesTabsAndAreaClicksOfASession)
{
    ASSERT_TRUE(StartWithWebServer());
    // The program's own about picture (a card of 320 by 140), by its
    // number and as a static picture's file name, with or without a
    // session; pictures the structure lacks come back empty.
    const Reply own = Curl("/KQimg/KQtrueres/4423");
    ASSERT_EQ(own.status, 200) << own.head;
    const std::string type = Field(own, "Content-Type");
    EXPECT_TRUE(type == "image/jpeg" || type == "image/gif") << own.head;
    EXPECT_EQ(Field(own, "Content-Length"), std::to_string(own.body.size())) << own.head;
    EXPECT_FALSE(Field(own, "Last-Modified").empty()) << own.head;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ImageSize(own.body, &width, &height)) << own.head << "\n" << own.body.substr(0, 16);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 140);
    const Reply statics = Curl("/KQimg/KQstatic/-4423.gif");
    EXPECT_EQ(statics.status, 200) << statics.head;
    EXPECT_EQ(statics.body, own.body);
    for (const char* missing : {"/KQimg/KQres/4423", "/KQimg/KQstatic/4423.jpg", "/KQimg/KQtrueres/31999",
             "/KQimg/KQmbarpict/501", "/KQimg/KQfield/1-1", "/KQimg/vNoPicture"}) {
        const Reply empty = Curl(missing);
        EXPECT_EQ(empty.status, 200) << missing << "\n" << empty.head;
        EXPECT_EQ(Field(empty, "Content-Length"), "0") << missing << "\n" << empty.head;
        EXPECT_TRUE(empty.body.empty()) << missing;
        EXPECT_EQ(Field(empty, "Content-Type"), "") << missing << "\n" << empty.head;
    }

    // A session with a customer's form open.
    const Reply start = Curl("/KQMethod/Web%20customer%20list");
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply opened = Curl(Field(start, "Location"));
    ASSERT_EQ(opened.status, 200) << opened.head << opened.body;
    const Reply entry = Curl(LinkWith(opened.body, "/KQdisprec/1/"));
    ASSERT_NE(entry.body.find("Name=\"KQField-1-1\""), std::string::npos) << entry.body;
    const std::string action = LinkWith(entry.body, "/KQdataentry/");
    const std::string reference = action.substr(action.find("%23%23") + 6);
    const std::string number = reference.substr(0, reference.find('.'));
    const int sequence = std::stoi(reference.substr(reference.find('.') + 1));
    const auto at = [&number](int n) { return "/%23%23" + number + "." + std::to_string(n); };
    // A picture link takes no turn of the session.
    const Reply inSession = Curl("/KQimg/KQtrueres/4423" + at(sequence));
    EXPECT_EQ(inSession.body, own.body) << inSession.head;
    // A tab link takes its turn: the form's page again (its only page
    // stands for the one asked that it lacks); an old turn is refused.
    const Reply tab = Curl("/KQTab/KQVar.vPages=2" + at(sequence));
    ASSERT_EQ(tab.status, 200) << tab.head << tab.body;
    EXPECT_NE(tab.body.find("Name=\"KQField-1-1\""), std::string::npos) << tab.body;
    EXPECT_NE(tab.body.find("/KQdataentry/1/1" + at(sequence + 1)), std::string::npos) << tab.body;
    const Reply stale = Curl("/KQTab/KQVar.vPages=1" + at(sequence));
    EXPECT_EQ(stale.status, 200) << stale.head;
    EXPECT_EQ(stale.body.find("KQField-1-1"), std::string::npos) << stale.body;
    // A click on an area the page does not hold sends the form again.
    const Reply click = Curl("/KQmap/KQvar.vArea" + at(sequence + 1));
    ASSERT_EQ(click.status, 200) << click.head << click.body;
    EXPECT_NE(click.body.find("Name=\"KQField-1-1\""), std::string::npos) << click.body;
    // The form goes on from its page: cancelled, the list again, each row
    // led to by the record icon (the program has none: no size given).
    const Reply cancelled = Curl(LinkWith(click.body, "/KQdataentry/"), {"--data", "KQVar.bCancel=Cancel"});
    EXPECT_NE(cancelled.body.find("<TH>Name</TH>"), std::string::npos) << cancelled.body;
    EXPECT_NE(cancelled.body.find("<IMG Src=\"/KQimg/KQtrueres/996\" Border=\"0\" alt=\"Image Field\">"),
        std::string::npos) << cancelled.body;

    // A method sets its session's list limits: five rows a page, links to
    // two pages of the 24 customers.
    const Reply shortStart = Curl("/KQMethod/Web%20short%20list");
    ASSERT_EQ(shortStart.status, 302) << shortStart.head;
    const Reply shortList = Curl(Field(shortStart, "Location"));
    ASSERT_EQ(shortList.status, 200) << shortList.head << shortList.body;
    EXPECT_EQ(Lint("short.html", shortList.body), "") << shortList.body;
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(shortList.body.find("/KQdisprec/" + std::to_string(row) + "/") != std::string::npos, row < 5)
            << row << "\n" << shortList.body;
    EXPECT_NE(shortList.body.find("<P>1 <A Href=\"/KQDisplaySel/2/"), std::string::npos) << shortList.body;
    EXPECT_EQ(shortList.body.find("/KQDisplaySel/3/"), std::string::npos) << shortList.body;
    const Reply secondPage = Curl(LinkWith(shortList.body, "/KQDisplaySel/2/"));
    EXPECT_NE(secondPage.body.find("/KQdisprec/9/"), std::string::npos) << secondPage.body;
    EXPECT_EQ(secondPage.body.find("/KQdisprec/10/"), std::string::npos) << secondPage.body;
    EXPECT_EQ(secondPage.body.find("/KQdisprec/4/"), std::string::npos) << secondPage.body;

    // A picture a method left in a variable of its session: its link
    // stays as the method wrote it and gives the picture, kept a day;
    // another session's variable holds none.
    const Reply pictureStart = Curl("/KQMethod/Web%20picture");
    ASSERT_EQ(pictureStart.status, 302) << pictureStart.head;
    const std::string pictureAt = Field(pictureStart, "Location");
    const Reply picturePage = Curl(pictureAt);
    ASSERT_NE(picturePage.body.find("<IMG SRC=\"/KQimg/KQVar.vWebPicture\" ALT=\"About\">"), std::string::npos)
        << picturePage.body;
    const std::string pictureSession = pictureAt.substr(pictureAt.find("%23%23"));
    const Reply variable = Curl("/KQimg/KQVar.vWebPicture/" + pictureSession);
    ASSERT_EQ(variable.status, 200) << variable.head;
    EXPECT_FALSE(Field(variable, "Expires").empty()) << variable.head;
    ASSERT_TRUE(ImageSize(variable.body, &width, &height)) << variable.head;
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 140);
    const Reply elsewhere = Curl("/KQimg/KQVar.vWebPicture" + at(sequence + 2));
    EXPECT_EQ(Field(elsewhere, "Content-Length"), "0") << elsewhere.head;
    const Reply notPicture = Curl("/KQimg/KQVar-vWebTitle/" + pictureSession);
    EXPECT_EQ(Field(notPicture, "Content-Length"), "0") << notPicture.head;
}

} // namespace webserver

namespace webserver {

// A table of pictures besides the sample's: a picture field, a form with a
// picture of its own, and a method that fills two records (one with its
// picture, one without) and shows them in a session.
constexpr const char* kPhotosStructure = R"(
picture-resource 1001 00720000000000280028001102FF0C00FFFE00000048000000480000000000000028002800000000001AFFFF0000000000310000000000140014001A00008000000000310000001400140028001A00000000FFFF00310014000000280014001AFFFFFFFF00000031001400140028002800FF
table Photos
    field Caption alpha length 20
    field Photo picture
    form Input
    form List method @LISTMETHOD@ list-lines 24 70 70 200
end
help-tip PhotoKeep "Keeps this photo & its caption"
form-layout Photos Input
    font 3 "Liberation Sans"
    page
        picture 10 120 50 160 00720000000000280028001102FF0C00FFFE00000048000000480000000000000028002800000000001AFFFF0000000000310000000000140014001A00008000000000310000001400140028001A00000000FFFF00310014000000280014001AFFFFFFFF00000031001400140028002800FF
        text 10 12 30 100 "Photo" font 3 size 12
        field 60 12 100 52 Photo
        field 110 12 128 200 Caption font 3 size 12 entry
        active 140 150 164 220 bOK 2 title OK
        picture 140 12 180 52 00720000000000280028001102FF0C00FFFE00000048000000480000000000000028002800000000001AFFFF0000000000310000000000140014001A00008000000000310000001400140028001A00000000FFFF00310014000000280014001AFFFFFFFF00000031001400140028002800FF
        active 140 12 180 52 bValidate 7 tip PhotoKeep
        active 190 12 290 212 vPhotoChart 10
        active 300 12 340 212 vPhotoNoChart 10
    end
end
form-layout Photos List
    font 3 "Liberation Sans"
    page
        text 4 8 20 100 "Caption" font 3 size 12 style 1
        text 4 110 20 200 "Photo" font 3 size 12 style 1
        rectangle 2 4 70 200
        line 2 104 70 104
        field 26 8 42 100 Caption font 3 size 12
        field 26 110 66 150 Photo
        text 130 8 146 200 "Pictures of the sample" font 3 size 10
        picture 0 210 40 250 00720000000000280028001102FF0C00FFFE00000048000000480000000000000028002800000000001AFFFF0000000000310000000000140014001A00008000000000310000001400140028001A00000000FFFF00310014000000280014001AFFFFFFFF00000031001400140028002800FF
        active 4 260 20 400 vPhotoHead 1
        active 46 8 62 100 vPhotoMark 1
    end
end
table Notes
    field Line alpha length 20
    form Input
    form List method @NOTESMETHOD@ list-lines 24 44
end
form-layout Notes List
    font 3 "Liberation Sans"
    page
        text 4 8 20 100 "Line" font 3 size 12 style 1
        field 26 8 42 100 Line font 3 size 12
    end
end
method "Photos list events"
    If(In header phase)
        vPhotoHead:="Photos: "+Value to text(Records in selection([Photos]))
    End if
    If(In before phase)
        vPhotoMark:=Uppercase([Photos]Caption)+"!"
    End if
end method
method "Notes list events"
    If(In header phase)
        vNoteRows:=0
    End if
    If(In before phase)
        vNoteRows:=vNoteRows+1
    End if
end method
method "Web notes" web
    Prepare new record([Notes])
    [Notes]Line:="first"
    Save record([Notes])
    Prepare new record([Notes])
    [Notes]Line:="second"
    Save record([Notes])
    Select all records([Notes])
    Modify selection([Notes];*)
end method
method "Web photos" web
    String array(20;aPhotoLabels;2)
    aPhotoLabels{1}:="With"
    aPhotoLabels{2}:="Without"
    String array(20;aPhotoSeries;1)
    aPhotoSeries{1}:="Pictures"
    Real array(aPhotoValues;2)
    aPhotoValues{1}:=3
    aPhotoValues{2}:=5
    vPhotoChart:=ChartNewOffscreenArea
    vPhotoMade:=ChartFromArrays(vPhotoChart;2;1;aPhotoLabels;aPhotoSeries;aPhotoValues)
    Get picture resource(1001;vPhoto)
    Prepare new record([Photos])
    [Photos]Caption:="With"
    [Photos]Photo:=vPhoto
    Save record([Photos])
    Prepare new record([Photos])
    [Photos]Caption:="Without"
    Save record([Photos])
    Select all records([Photos])
    Modify selection([Photos];*)
end method
method "Web first photo" web
    Select all records([Photos])
    First record([Photos])
end method
method "Web photo lock" web
    Select all records([Photos])
    First record([Photos])
    If (Is table locked for reading([Photos]))
        Reply with HTML text("<P>locked</P>")
    Else
        Reply with HTML text("<P>free</P>")
    End if
end method
)";

class WebSessionPicturesTest : public WebSessionsTest {
protected:
    WebSessionPicturesTest()
    {
        // The list form's method is named by its place: the first method
        // after those of the structure it follows.
        std::ifstream in(fShippedSample ? KQ_SAMPLE_SOURCE : KQ_CHECKS_SOURCE);
        int32_t methods = 0;
        for (std::string line; std::getline(in, line);)
            methods += line.rfind("method ", 0) == 0 ? 1 : 0;
        fStructureOptions = std::string(kPhotosStructure) + "\n"
            + kqtest::ChartPluginLine(27, {{10, "ChartNewOffscreenArea"}, {27, "ChartFromArrays"}});
        for (const auto& [mark, place] : {std::pair<std::string, int32_t>{"@LISTMETHOD@", 1}, {"@NOTESMETHOD@", 2}}) {
            const size_t at = fStructureOptions.find(mark);
            fStructureOptions.replace(at, mark.size(), std::to_string(methods + place));
        }
    }
};

TEST_F(WebSessionPicturesTest, FieldAndFormPicturesAndTheMenuPictureReachTheBrowser)
{
    size_t at = 0;
    while ((at = fStructureOptions.find("00720000000000280028001102FF0C00FFFE00000048000000480000000000000028002800000000001AFFFF0000000000310000000000140014001A00008000000000310000001400140028001A00000000FFFF00310014000000280014001AFFFFFFFF00000031001400140028002800FF")) != std::string::npos)
        fStructureOptions.replace(at, 5, "");
    ASSERT_TRUE(StartWithWebServer());
    // The database folder's "menu.gif", sent as it is after a status line
    // of HTTP/1.0 whatever the request's.
    const std::string gif = std::string("GIF89a\x01\x00\x01\x00", 10) + "the rest as it is";
    const std::filesystem::path folder = std::filesystem::path(fWebFolder).parent_path();
    std::ofstream(folder / "menu.gif", std::ios::binary) << gif;
    const Reply menu = Curl("/KQimg/KQmenupict");
    EXPECT_EQ(menu.head, "HTTP/1.0 200 OK\r\nServer: KQ_Quillon_D/2004\r\nContent-Type: image/gif") << menu.head;
    EXPECT_EQ(menu.body, gif);

    const Reply start = Curl("/KQMethod/Web%20photos");
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply list = Curl(Field(start, "Location"));
    ASSERT_EQ(list.status, 200) << list.head << list.body;
    // The list form's columns: a rectangle over the header and the rows,
    // cut in two by a line; each column's title above it, its field in
    // each row (the picture by its record's number); the footer's text and
    // the list's own accept button below.
    EXPECT_EQ(Lint("photos.html", list.body), "") << list.body;
    for (const char* part : {"<TITLE>Display Selection: List</TITLE>", "<TABLE Border Cellpadding=\"10\">",
             "<TH>\r\n<B>Caption</B></TH>\r\n<TH>\r\n<B>Photo</B></TH>", "With", "Without",
             "Pictures of the sample", "<INPUT Type=\"submit\" Name=\"KQVar.zzzdone\" Value=\"OK\">"})
        EXPECT_NE(list.body.find(part), std::string::npos) << part << "\n" << list.body;
    // The form's method hears the header event before the page (its
    // variable in the header) and the display event once per row, with
    // the row's record current (its variable in the row's column).
    EXPECT_NE(list.body.find("Photos: 2"), std::string::npos) << list.body;
    const size_t firstMark = list.body.find("WITH!");
    const size_t secondMark = list.body.find("WITHOUT!");
    ASSERT_NE(firstMark, std::string::npos) << list.body;
    ASSERT_NE(secondMark, std::string::npos) << list.body;
    EXPECT_LT(list.body.find("/KQdisprec/0/"), firstMark) << list.body;
    EXPECT_LT(firstMark, list.body.find("/KQdisprec/1/")) << list.body;
    EXPECT_LT(list.body.find("/KQdisprec/1/"), secondMark) << list.body;
    EXPECT_LT(list.body.find("Photos: 2"), list.body.find("<TABLE Border")) << list.body;
    EXPECT_NE(list.body.find("<IMG Src=\"/KQimg/KQField-5-2*0/%23%23"), std::string::npos) << list.body;
    EXPECT_EQ(list.body.find("KQField-5-2*1"), std::string::npos) << list.body;
    EXPECT_LT(list.body.find("With"), list.body.find("KQField-5-2*0")) << list.body;
    int width = 0;
    int height = 0;
    // A picture of the list form's header, by its place in the form.
    const std::string listReference = LinkWith(list.body, "/KQdisprec/0/");
    const std::string listNumber = listReference.substr(listReference.find("%23%23") + 6,
        listReference.rfind('.') - listReference.find("%23%23") - 6);
    EXPECT_NE(list.body.find("<IMG Src=\"/KQimg/KQlayout/8/%23%23" + listNumber + ".8\" Width=\"40\" Height=\"40\""),
        std::string::npos) << list.body;
    const Reply header = Curl(LinkWith(list.body, "/KQimg/KQlayout/8/"));
    EXPECT_TRUE(ImageSize(header.body, &width, &height)) << header.head;
    // A browser that takes positioned blocks gets the page as HTML 4.0,
    // its columns in the same table.
    const Reply mozilla = Curl("/KQREFRESH/%23%23" + listNumber + ".0", {"-A", "Mozilla/5.0 (X11; Linux x86_64)"});
    EXPECT_EQ(mozilla.body.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Final//EN\">", 0), 0u) << mozilla.body;
    EXPECT_NE(mozilla.body.find("<TH>\r\n<B>Caption</B></TH>"), std::string::npos) << mozilla.body;
    EXPECT_EQ(Lint("photos-positioned.html", mozilla.body), "") << mozilla.body;
    // The record with its picture: the field's link and the form's own
    // picture, by its place in the form (first), sized by its frame and
    // aligned on the text beside it.
    const Reply with = Curl(LinkWith(list.body, "/KQdisprec/0/"));
    ASSERT_EQ(with.status, 200) << with.head << with.body;
    EXPECT_EQ(Lint("photo.html", with.body), "") << with.body;
    const std::string action = LinkWith(with.body, "/KQdataentry/");
    const std::string reference = action.substr(action.find("%23%23") + 6);
    const std::string number = reference.substr(0, reference.find('.'));
    const std::string layout = "<IMG Src=\"/KQimg/KQlayout/1/%23%23" + number + ".1\" Width=\"40\" Height=\"40\""
        " Align=\"top\" alt=\"Image\">";
    EXPECT_NE(with.body.find(layout), std::string::npos) << with.body;
    const std::string fieldLink = LinkWith(with.body, "/KQimg/KQField-");
    ASSERT_FALSE(fieldLink.empty()) << with.body;
    EXPECT_NE(fieldLink.find("-2/%23%23" + reference), std::string::npos) << fieldLink;
    for (const std::string& link : {LinkWith(with.body, "/KQimg/KQlayout/1/"), fieldLink}) {
        const Reply picture = Curl(link);
        ASSERT_EQ(picture.status, 200) << link << "\n" << picture.head;
        EXPECT_FALSE(Field(picture, "Expires").empty()) << link << "\n" << picture.head;
        ASSERT_TRUE(ImageSize(picture.body, &width, &height)) << link << "\n" << picture.head;
        EXPECT_EQ(width, 40) << link;
        EXPECT_EQ(height, 40) << link;
    }
    // The same field of the record by its number, and of a record that
    // has no picture; objects that are not pictures give none.
    const std::string table = fieldLink.substr(fieldLink.find("KQField-") + 8,
        fieldLink.find('-', fieldLink.find("KQField-") + 8) - fieldLink.find("KQField-") - 8);
    const Reply byNumber = Curl("/KQimg/KQfield/" + table + "-2*0/%23%23" + reference);
    EXPECT_TRUE(ImageSize(byNumber.body, &width, &height)) << byNumber.head;
    for (const std::string& empty : {"/KQimg/KQfield/" + table + "-2*1", "/KQimg/KQfield/" + table + "-1",
             std::string("/KQimg/KQlayout/2"), std::string("/KQimg/KQlayout/99")}) {
        const Reply none = Curl(empty + "/%23%23" + reference);
        EXPECT_EQ(none.status, 200) << empty << "\n" << none.head;
        EXPECT_EQ(Field(none, "Content-Length"), "0") << empty << "\n" << none.head;
    }
    // The picture read by number left the form's record current: its
    // caption is posted back unchanged.
    const Reply back = Curl(action, {"--data", "KQVar.bOK=OK"});
    ASSERT_EQ(back.status, 200) << back.head << back.body;
    ASSERT_FALSE(LinkWith(back.body, "/KQdisprec/1/").empty()) << back.body;
    const Reply without = Curl(LinkWith(back.body, "/KQdisprec/1/"));
    ASSERT_EQ(without.status, 200) << without.head << without.body;
    EXPECT_NE(without.body.find("Value=\"Without\""), std::string::npos) << without.body;
    EXPECT_EQ(without.body.find("/KQimg/KQField-"), std::string::npos) << without.body;
    EXPECT_NE(without.body.find("/KQimg/KQlayout/1/"), std::string::npos) << without.body;
    // The form's chart area: the link of its variable, answered with the
    // picture of the chart the session's method made in the area.
    const std::string chartLink = "<IMG Src=\"/KQimg/KQVar.vPhotoChart/%23%23" + number + ".";
    ASSERT_NE(without.body.find(chartLink), std::string::npos) << without.body;
    const Reply chart = Curl(LinkWith(without.body, "/KQimg/KQVar.vPhotoChart/"));
    ASSERT_EQ(chart.status, 200) << chart.head;
    EXPECT_FALSE(Field(chart, "Expires").empty()) << chart.head;
    EXPECT_TRUE(ImageSize(chart.body, &width, &height)) << chart.head;
    EXPECT_GT(width, 20);
    EXPECT_GT(height, 20);
    // An area that shows no chart has the picture number 0 before the
    // sequence number; its link names no picture.
    const std::string noChartLink = LinkWith(without.body, "/KQimg/KQVar.vPhotoNoChart/");
    const std::string withoutAction = LinkWith(without.body, "/KQdataentry/");
    const std::string sequence = withoutAction.substr(withoutAction.rfind('.') + 1);
    EXPECT_EQ(noChartLink, "/KQimg/KQVar.vPhotoNoChart/%23%23" + number + ".0" + sequence) << without.body;
    const std::string chartNumber = LinkWith(without.body, "/KQimg/KQVar.vPhotoChart/");
    EXPECT_NE(chartNumber, "/KQimg/KQVar.vPhotoChart/%23%23" + number + ".0" + sequence) << without.body;
    const Reply noChart = Curl(noChartLink);
    EXPECT_EQ(noChart.status, 200) << noChart.head;
    EXPECT_EQ(Field(noChart, "Content-Length"), "0") << noChart.head;
    // In positioned blocks the picture has a block of its own.
    const Reply positioned = Curl("/KQREFRESH/%23%23" + number + ".0", {"-A", "Mozilla/5.0 (X11; Linux x86_64)"});
    EXPECT_EQ(Lint("positioned-photo.html", positioned.body), "") << positioned.body;
    EXPECT_NE(positioned.body.find("DIV.x1 { position: absolute; top: 10px; left: 120px; height: 40px; width: 40px; "),
        std::string::npos) << positioned.body;
    EXPECT_NE(positioned.body.find("<DIV CLASS=x1>\r\n<IMG Src=\"/KQimg/KQlayout/1/"), std::string::npos)
        << positioned.body;
    // A picture over a picture button is an image input; its click presses
    // the button, which accepts the form with its entry.
    const std::string imageInput = "<INPUT Type=\"image\" Src=\"/KQimg/KQlayout/6/%23%23" + number
        + ".\" Name=\"6\" Border=\"0\" Width=\"40\" Height=\"40\"";
    // The button's help tip is the picture's alternative text.
    EXPECT_NE(without.body.find("alt=\"Keeps this photo &#38; its caption\">"), std::string::npos) << without.body;
    EXPECT_NE(without.body.find(imageInput), std::string::npos) << without.body;
    const Reply relisted = Curl(LinkWith(without.body, "/KQdataentry/"),
        {"--data", "KQField-" + table + "-1=Clicked&6.x=7&6.y=9"});
    EXPECT_NE(relisted.body.find("<TITLE>Display Selection: List</TITLE>"), std::string::npos) << relisted.body;
    EXPECT_NE(relisted.body.find("Clicked"), std::string::npos) << relisted.body;
    EXPECT_EQ(relisted.body.find("Without"), std::string::npos) << relisted.body;
    // The list's accept button ends it: the session's menu bar follows.
    ASSERT_EQ(relisted.status, 200) << relisted.head << relisted.body;
    const Reply done = Curl(LinkWith(relisted.body, "/KQdataentry/"), {"--data", "KQVar.zzzdone=OK"});
    EXPECT_NE(done.body.find("<TITLE>Menu Bar 1</TITLE>"), std::string::npos) << done.body;

    // Tags of a page the session sends show pictures by their links: the
    // variable the method filled, the field of the table's record.
    WriteFile("photo.shtml", "<P>v=<!--KQVAR vPhoto--></P>\n<P>f=<!--KQVAR [Photos]Photo--></P>\n");
    const std::string later = LinkWith(done.body, "%23%23");
    ASSERT_FALSE(later.empty()) << done.body;
    const Reply tags = Curl("/KQfile/photo.shtml/" + later.substr(later.find("%23%23")));
    ASSERT_EQ(tags.status, 200) << tags.head << tags.body;
    EXPECT_NE(tags.body.find("<P>v=<IMG Src=\"/KQimg/KQVar.vPhoto/%23%23" + number + "."), std::string::npos)
        << tags.body;
    EXPECT_NE(tags.body.find("<P>f=<IMG Src=\"/KQimg/KQField-" + table + "-2*"), std::string::npos) << tags.body;
    const Reply tagged = Curl(LinkWith(tags.body, "/KQimg/KQVar.vPhoto/"));
    EXPECT_TRUE(ImageSize(tagged.body, &width, &height)) << tagged.head;

    // Without a session a field's tag is the image-field link, which names
    // the record; what names no picture gets an empty reply.
    WriteFile("plain.shtml", "<!--KQACTION/Web first photo--><P>f=<!--KQVAR [Photos]Photo--></P>\n");
    const Reply plain = Curl("/plain.shtml");
    const std::string imageField = "<P>f=<IMG SRC=\"/KQImgField/" + table + ".2.0-";
    ASSERT_NE(plain.body.find(imageField), std::string::npos) << plain.body;
    const Reply field = Curl(LinkWith(plain.body, "/KQImgField/"));
    EXPECT_FALSE(Field(field, "Expires").empty()) << field.head;
    EXPECT_TRUE(ImageSize(field.body, &width, &height)) << field.head;
    for (const std::string& empty : {"/KQImgField/" + table + ".1.0-1", "/KQImgField/" + table + ".2.1-1",
             std::string("/KQImgField/99.2.0-1"), std::string("/KQImgField/x")}) {
        const Reply none = Curl(empty);
        EXPECT_EQ(none.status, 200) << empty << "\n" << none.head;
        EXPECT_EQ(Field(none, "Content-Length"), "0") << empty << "\n" << none.head;
    }
    // A list form without columns shows the fields of its table; its
    // method hears the header event once a page and the display event once
    // a row: the count it keeps is the rows', page after page.
    const Reply notesStart = Curl("/KQMethod/Web%20notes");
    ASSERT_EQ(notesStart.status, 302) << notesStart.head;
    const Reply notes = Curl(Field(notesStart, "Location"));
    ASSERT_NE(notes.body.find("second"), std::string::npos) << notes.body;
    EXPECT_EQ(Lint("notes.html", notes.body), "") << notes.body;
    const std::string notesLink = LinkWith(notes.body, "/KQdisprec/0/");
    const std::string notesNumber = notesLink.substr(notesLink.find("%23%23") + 6,
        notesLink.rfind('.') - notesLink.find("%23%23") - 6);
    WriteFile("notes.shtml", "<P>rows=<!--KQVAR vNoteRows--></P>\n");
    for (int page = 0; page < 2; ++page) {
        const Reply refreshed = Curl("/KQREFRESH/%23%23" + notesNumber + ".0");
        ASSERT_NE(refreshed.body.find("second"), std::string::npos) << page << "\n" << refreshed.body;
        const std::string next = LinkWith(refreshed.body, "/KQdisprec/0/");
        const Reply rows = Curl("/KQfile/notes.shtml/" + next.substr(next.find("%23%23")));
        EXPECT_NE(rows.body.find("<P>rows=2</P>"), std::string::npos) << page << "\n" << rows.body;
    }
    // The record read for its picture is not kept locked: another process
    // loads it free.
    const Reply lockStart = Curl("/KQMethod/Web%20photo%20lock");
    ASSERT_EQ(lockStart.status, 302) << lockStart.head;
    const Reply lock = Curl(Field(lockStart, "Location"));
    EXPECT_NE(lock.body.find("<P>free</P>"), std::string::npos) << lock.body;
}

} // namespace webserver
