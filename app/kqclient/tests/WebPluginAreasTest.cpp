// The plug-in areas of the forms served in browser sessions, on the real
// kqclient's web server with the test plug-in installed: the forms of a
// table of the test's show two areas of the test plug-in's area routine,
// one that answers with its own text (128: 1) and one that shows its GIF
// picture as an image map (128: 3, 129). curl reads the pages (xmllint
// takes them), the picture (the plug-in's bytes, as a GIF), clicks the map
// (the plug-in gets the point, 131) and ends the forms, which releases each
// area once (17 with 130). The areas live in a window of their own (their
// properties name it). The input form's session runs in cookie mode: its
// page's links are relative to its BASE, which names the session, and
// Python's URL resolver joins them as a browser does; the list form's
// session starts with a Host header that names no host and the dialog's
// without one: their links carry the session. The plug-in's log says what
// it was sent.
#include "app/kqclient/tests/TestPluginSample.h"
#include "app/kqclient/tests/WebServerFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr const char* kGaugesStructure = R"(
table Gauges
    field Label alpha length 20
    form Input
    form List list-lines 60 80
    form Dialog
end
form-layout Gauges Input
    font 3 "Liberation Sans"
    page
        text 10 12 30 200 "Gauge" font 3 size 12
        active 40 12 100 132 vWebArea 11 title KqtArea
        active 40 150 60 300 vWebNote 11 title KqtArea
        field 110 12 128 200 Label font 3 size 12 entry
        active 140 150 164 220 bOK 2 title OK
        active 140 230 164 300 bCancel 2 title Cancel
    end
    page
        text 10 12 30 200 "Second page" font 3 size 12
        active 140 150 164 220 bOK 2 title OK
    end
end
form-layout Gauges List
    font 3 "Liberation Sans"
    page
        rectangle 2 8 82 304
        active 4 12 50 132 vWebArea 11 title KqtArea
        active 4 150 50 300 vWebNote 11 title KqtArea
        field 62 12 78 200 Label font 3 size 12
    end
end
form-layout Gauges Dialog
    font 3 "Liberation Sans"
    page
        text 10 12 30 200 "Gauge dialog" font 3 size 12
        active 40 12 100 132 vWebArea 11 title KqtArea
        active 40 150 60 300 vWebNote 11 title KqtArea
        active 140 150 164 220 bOK 2 title OK
        active 140 230 164 300 bCancel 2 title Cancel
    end
end
method "Web gauge" web
    Add record([Gauges])
end method
method "Web gauge list" web
    Prepare new record([Gauges])
    [Gauges]Label:="First gauge"
    Save record([Gauges])
    Select all records([Gauges])
    Modify selection([Gauges];*)
end method
method "Web gauge dialog" web
    Select all records([Gauges])
    Show form as dialog([Gauges];"Dialog")
end method
method "Web filter" web
    $answer:=KqtWebFilter
    Reply with HTML text("<P>KqFilterMe installed "+Value to text($answer)+"</P>")
end method
plugin 13000 KqtReport KqtRecords KqtStructure KqtLanguage KqtProcesses KqtDialogs KqtResources KqtTable KqtText KqtUtilities KqtEntry KqtAdd KqtSets KqtCode KqtModelessOpen KqtModelessPoll KqtDialogArrays KqtModalAsk KqtArea KqtAreaLog KqtAreaClose KqtAreaWatch KqtAreaBroadcast KqtAreaUnwatch KqtDialogDrag KqtAreaTakeDrops KqtDialogLinked KqtDialogChoices KqtWebFilter
)";

// The picture the plug-in gives: a GIF of one white pixel.
const std::string kAreaGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF\x21\xF9\x04\x01\x00\x00\x00\x00"
                           "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
    43);

class WebPluginAreasTest : public webserver::WebServerFixture {
protected:
    WebPluginAreasTest()
    {
        fShippedSample = false;
        fQuickStart = true;
        fStructureOptions = kGaugesStructure;
    }

    // The value of the page's first attribute in double quotes that holds
    // the text.
    static std::string LinkWith(const std::string& page, const std::string& text)
    {
        const size_t at = page.find(text);
        if (at == std::string::npos)
            return std::string();
        const size_t start = page.rfind('"', at) + 1;
        return page.substr(start, page.find('"', at) - start);
    }

    // The address of the page's BASE element; empty without one.
    static std::string BaseOf(const std::string& page)
    {
        const std::string mark = "<BASE HREF=\"";
        const size_t at = page.find(mark);
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + mark.size();
        return page.substr(start, page.find('"', start) - start);
    }

    // The link as a browser follows it from the page: joined with the
    // page's BASE by Python's URL resolver; the path of the address.
    std::string Resolved(const std::string& page, const std::string& link)
    {
        const std::string base = BaseOf(page);
        if (base.empty())
            return link;
        const std::string url = Run({"python3", "-c",
            "import sys, urllib.parse\nsys.stdout.write(urllib.parse.urljoin(sys.argv[1], sys.argv[2]))", base, link});
        const std::string origin = "http://127.0.0.1:" + std::to_string(fPort);
        EXPECT_EQ(url.rfind(origin + "/", 0), 0u) << url;
        return url.substr(std::min(url.size(), origin.size()));
    }

    // The plug-in's log as it stood at the last release.
    std::string AreaLog()
    {
        std::ifstream in(fFolder + "/tmp/kq-web-area-events");
        std::string log;
        std::getline(in, log);
        return log;
    }

    // kqclient with the test plug-in installed and its web server.
    bool StartWithPlugin()
    {
        kqtest::OfferTestPluginArchives(fFolder);
        int32_t status = -1;
        const std::string first = RunClient("Alice", "alice-pw", &status);
        EXPECT_EQ(status, 0) << first;
        kqtest::InstallTestPluginIn(fFolder);
        return status == 0 && StartWithWebServer();
    }

    std::string Lint(const std::string& page)
    {
        const std::string path = fFolder + "/gauge.html";
        std::ofstream(path, std::ios::binary) << page;
        int32_t status = -1;
        std::string output = Run({"xmllint", "--html", "--noout", path}, &status);
        return status == 0 ? output : output + "\nexit " + std::to_string(status);
    }
};

// The file's content once it reads as expected, watching its folder for
// each write closed; what it holds after a minute otherwise (the plug-in
// writes its log whole at every line).
std::string ContentOnceWritten(const std::string& path, const std::string& expected)
{
    const auto read = [&path] {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const int watcher = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const bool watched = watcher >= 0 && inotify_add_watch(watcher, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) >= 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The read after the watch is set catches a write before it.
    std::string content = read();
    while (watched && content != expected) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd ready = {watcher, POLLIN, 0};
        if (poll(&ready, 1, int(left)) > 0) {
            char events[4096];
            while (::read(watcher, events, sizeof events) > 0) {
            }
        }
        content = read();
    }
    if (watcher >= 0)
        close(watcher);
    return content;
}

TEST_F(WebPluginAreasTest, AFormsPluginAreasShowTheirTextAndPictureTakeClicksAndAreReleasedOnce)
{
    ASSERT_TRUE(StartWithPlugin());

    const Reply start = Curl("/KQMethod/Web%20gauge");
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply page = Curl(Field(start, "Location"));
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_EQ(Lint(page.body), "") << page.body;
    // Cookie mode: the BASE names the host the request named and the
    // session, at the number of its next request; the links carry nothing
    // of the session.
    const std::string location = Field(start, "Location");
    const std::string session = location.substr(location.find("%23%23"));
    EXPECT_EQ(BaseOf(page.body),
        "http://127.0.0.1:" + std::to_string(fPort) + "/" + session.substr(0, session.rfind('.')) + ".1/")
        << page.body;
    // The note's own text stands in the page; the map area is a link
    // around its picture.
    EXPECT_NE(page.body.find("<B>Kq web note</B>"), std::string::npos) << page.body;
    const std::string map = LinkWith(page.body, "KQmap/KQVar.vWebArea/");
    const std::string picture = LinkWith(page.body, "KQimg/KQVar.vWebArea/");
    ASSERT_EQ(map.rfind("KQmap/", 0), 0u) << page.body;
    ASSERT_EQ(picture.rfind("KQimg/", 0), 0u) << page.body;
    EXPECT_NE(page.body.find("<A HREF=\"" + map + "\"><IMG ISMAP Src=\"" + picture + "\" "), std::string::npos)
        << page.body;
    const std::string action = LinkWith(page.body, "KQdataentry/");
    for (const std::string& link : {map, picture, action})
        EXPECT_EQ(link.find("%23%23"), std::string::npos) << link;

    // The picture: the plug-in's bytes as they are, a GIF kept a day.
    const Reply image = Curl(Resolved(page.body, picture));
    ASSERT_EQ(image.status, 200) << image.head;
    EXPECT_EQ(Field(image, "Content-Type"), "image/gif") << image.head;
    EXPECT_FALSE(Field(image, "Expires").empty()) << image.head;
    EXPECT_EQ(image.body, kAreaGif);

    // A click on the map at x 34, y 12: the form's page again.
    const Reply clicked = Curl(Resolved(page.body, map) + "?34,12");
    ASSERT_EQ(clicked.status, 200) << clicked.head << clicked.body;
    EXPECT_NE(clicked.body.find("KQmap/KQVar.vWebArea/"), std::string::npos) << clicked.body;

    // The second page, without the areas, and back to the first.
    const Reply second = Curl(Resolved(clicked.body, "KQTab/KQVar.vPages=2/"));
    ASSERT_EQ(second.status, 200) << second.head << second.body;
    EXPECT_NE(second.body.find("Second page"), std::string::npos) << second.body;
    EXPECT_EQ(second.body.find("KQVar.vWebArea"), std::string::npos) << second.body;
    const Reply back = Curl(Resolved(second.body, "KQTab/KQVar.vPages=1/"));
    ASSERT_EQ(back.status, 200) << back.head << back.body;
    EXPECT_NE(back.body.find("KQmap/KQVar.vWebArea/"), std::string::npos) << back.body;

    // Cancelled: the form ends, and its areas with it.
    const Reply cancelled = Curl(Resolved(back.body, LinkWith(back.body, "KQdataentry/")),
        {"--data", "KQVar.bCancel=Cancel"});
    ASSERT_EQ(cancelled.status, 200) << cancelled.head << cancelled.body;
    EXPECT_EQ(cancelled.body.find("KQVar.vWebArea"), std::string::npos) << cancelled.body;

    // Set up once for a web page in the form's hidden window (the
    // extended initialisation the plug-in declares, 602, its properties
    // naming the window, then 16 with -2, a record that may be modified,
    // the form's table, where.h 1), asked on each page that shows them (the
    // note's text handed back each time), the picture handed back, the
    // click at v 12, h 34, and released once.
    const std::string shape = "128,n128,n130/own/18";
    EXPECT_EQ(AreaLog(), "602/window,16/-2/1/1/1,n602/window,n16/-2/1/1/1," + shape + ",129,130/own/43,131/12/34,"
            + shape + "," + shape + ",17/130,n17/130");
}

// The list form's areas stand in its header; the form shown as a dialog
// sets its areas up as a dialog's (modifiers 0). Neither session can name
// the host in a BASE: their links carry the session.
TEST_F(WebPluginAreasTest, TheAreasOfAListFormAndOfADialogLiveWhileTheyAreServed)
{
    ASSERT_TRUE(StartWithPlugin());

    // A Host header that is no host name: no BASE, absolute links.
    const std::vector<std::string> oddHost = {"-H", "Host: x\"><B>y"};
    const Reply start = Curl("/KQMethod/Web%20gauge%20list", oddHost);
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply list = Curl(Field(start, "Location"), oddHost);
    ASSERT_EQ(list.status, 200) << list.head << list.body;
    EXPECT_EQ(Lint(list.body), "") << list.body;
    EXPECT_EQ(BaseOf(list.body), "") << list.body;
    EXPECT_EQ(list.body.find("<B>y"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("First gauge"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("<B>Kq web note</B>"), std::string::npos) << list.body;
    const std::string map = LinkWith(list.body, "/KQmap/KQVar.vWebArea/");
    const std::string picture = LinkWith(list.body, "/KQimg/KQVar.vWebArea/");
    ASSERT_NE(map.find("/%23%23"), std::string::npos) << list.body;
    ASSERT_NE(picture.find("/%23%23"), std::string::npos) << list.body;
    const Reply image = Curl(picture);
    ASSERT_EQ(image.status, 200) << image.head;
    EXPECT_EQ(Field(image, "Content-Type"), "image/gif") << image.head;
    EXPECT_EQ(image.body, kAreaGif);
    const Reply clicked = Curl(map + "?7,5");
    ASSERT_EQ(clicked.status, 200) << clicked.head << clicked.body;
    EXPECT_NE(clicked.body.find("First gauge"), std::string::npos) << clicked.body;
    // The list's own accept button ends it.
    const Reply accepted = Curl(LinkWith(clicked.body, "/KQdataentry/"), {"--data", "KQVar.zzzdone=OK"});
    ASSERT_EQ(accepted.status, 200) << accepted.head << accepted.body;
    EXPECT_EQ(accepted.body.find("KQVar.vWebArea"), std::string::npos) << accepted.body;
    const std::string shape = "128,n128,n130/own/18";
    const std::string listLog = "602/window,16/-2/1/1/1,n602/window,n16/-2/1/1/1," + shape + ",129,130/own/43,131/5/7,"
        + shape + ",17/130,n17/130";
    EXPECT_EQ(AreaLog(), listLog);

    // Without a Host header: no BASE either.
    const std::vector<std::string> noHost = {"-H", "Host:"};
    const Reply opened = Curl("/KQMethod/Web%20gauge%20dialog", noHost);
    ASSERT_EQ(opened.status, 302) << opened.head;
    const Reply dialog = Curl(Field(opened, "Location"), noHost);
    ASSERT_EQ(dialog.status, 200) << dialog.head << dialog.body;
    EXPECT_EQ(Lint(dialog.body), "") << dialog.body;
    EXPECT_EQ(BaseOf(dialog.body), "") << dialog.body;
    EXPECT_NE(dialog.body.find("Gauge dialog"), std::string::npos) << dialog.body;
    EXPECT_NE(dialog.body.find("<B>Kq web note</B>"), std::string::npos) << dialog.body;
    const std::string dialogMap = LinkWith(dialog.body, "/KQmap/KQVar.vWebArea/");
    ASSERT_NE(dialogMap.find("/%23%23"), std::string::npos) << dialog.body;
    const Reply dialogClicked = Curl(dialogMap + "?3,4", noHost);
    ASSERT_EQ(dialogClicked.status, 200) << dialogClicked.head << dialogClicked.body;
    const Reply cancelled = Curl(LinkWith(dialogClicked.body, "/KQdataentry/"),
        {"-H", "Host:", "--data", "KQVar.bCancel=Cancel"});
    ASSERT_EQ(cancelled.status, 200) << cancelled.head << cancelled.body;
    EXPECT_EQ(cancelled.body.find("Gauge dialog"), std::string::npos) << cancelled.body;
    EXPECT_EQ(AreaLog(), listLog + ",602/window,16/-2/0/1/1,n602/window,n16/-2/0/1/1," + shape + ",131/4/3," + shape
            + ",17/130,n17/130");
}

// A plug-in's reply filter (host selector 171) sees each request of a
// session as it came and each of its replies as it goes out, and the bytes
// it answers go out instead and are handed back to it; a file served
// without a session passes it by.
TEST_F(WebPluginAreasTest, APluginsReplyFilterSeesTheSessionsRequestsAndReplies)
{
    ASSERT_TRUE(StartWithPlugin());
    WriteFile("plain.html", "<P>KqFilterMe</P>");
    const Reply start = Curl("/KQMethod/Web%20filter");
    ASSERT_EQ(start.status, 302) << start.head;
    const std::string location = Field(start, "Location");
    // The method installs the filter before its page goes out.
    const Reply first = Curl(location);
    ASSERT_EQ(first.status, 200) << first.head << first.body;
    EXPECT_EQ(first.body, "<P>KqFiltered installed 0</P>");
    EXPECT_EQ(Field(first, "Content-Length"), std::to_string(first.body.size()));
    const std::string session = location.substr(location.find("%23%23"), location.rfind('.') - location.find("%23%23"));
    const std::string again = "/KQMethod/Web%20filter/" + session + ".9";
    const Reply second = Curl(again);
    EXPECT_EQ(second.body, "<P>KqFiltered installed 0</P>");
    EXPECT_EQ(Curl("/plain.html").body, "<P>KqFilterMe</P>");
    std::ifstream in(fFolder + "/tmp/kq-web-filter");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string released = "released " + std::to_string(second.head.size() + 4 + second.body.size()) + "\n";
    EXPECT_EQ(log, released + "request GET " + again + " HTTP/1.1\n" + released) << log;
}

// A plug-in's connection provider (host selector 170): the web server
// opens no port and takes every connection from the provider, reads,
// writes and closes each through it; files and sessions are served as on
// the network layer's connections.
TEST_F(WebPluginAreasTest, APluginsConnectionProviderGivesTheServerItsConnections)
{
    kqtest::OfferTestPluginArchives(fFolder);
    int32_t status = -1;
    const std::string first = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << first;
    kqtest::InstallTestPluginIn(fFolder);
    ASSERT_EQ(StartClient("Designer", "design-pw", &fClient, {"--web-port", "0"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_TEST_WEB_PROVIDER=1"}),
        0);
    const std::string marker = "kqclient: web server takes its connections from a plug-in, web folder ";
    ASSERT_TRUE(ReadUntil(&fClient, marker, &fOutput)) << fOutput;
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: ready\n", &fOutput, fOutput.find(marker))) << fOutput;
    EXPECT_EQ(fOutput.find("web server listens on port"), std::string::npos) << fOutput;
    const size_t at = fOutput.find(marker) + std::string(marker).size();
    fWebFolder = fOutput.substr(at, fOutput.find('\n', at) - at);
    std::ifstream portFile(fFolder + "/tmp/kq-web-provider-port");
    int port = 0;
    int installed = -1;
    portFile >> port >> installed;
    ASSERT_GT(port, 0);
    EXPECT_EQ(installed, 0);
    fPort = port;

    WriteFile("given.html", "<P>through the provider</P>");
    const Reply file = Curl("/given.html");
    EXPECT_EQ(file.status, 200) << file.head;
    EXPECT_EQ(file.body, "<P>through the provider</P>");
    EXPECT_EQ(Curl("/missing.html").status, 404);
    const Reply start = Curl("/KQMethod/Web%20filter");
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply page = Curl(Field(start, "Location"));
    EXPECT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_NE(page.body.find("installed 0"), std::string::npos) << page.body;
    // curl has its reply when the body is in, which may be before the
    // server closes the connection: the log is awaited until it holds the
    // last close.
    const std::string expected = "accept\nclose\naccept\nclose\naccept\nclose\naccept\nclose\n";
    const std::string log = ContentOnceWritten(fFolder + "/tmp/kq-web-provider", expected);
    EXPECT_EQ(log, expected) << log;
}

} // namespace
