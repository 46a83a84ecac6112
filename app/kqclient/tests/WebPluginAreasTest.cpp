// The plug-in areas of a form served in a browser session, on the real
// kqclient's web server with the test plug-in installed: the form of a
// table of the test's shows two areas of the test plug-in's area routine,
// one that answers with its own text (128: 1) and one that shows its GIF
// picture as an image map (128: 3, 129). curl reads the page (xmllint
// takes it), the picture (the plug-in's bytes, as a GIF), clicks the map
// (the plug-in gets the point, 131), changes the form's page there and
// back (the areas are not set up again) and cancels the form, which
// releases each area once (17 with 130). The plug-in's log says what it
// was sent.
#include "app/kqclient/tests/TestPluginSample.h"
#include "app/kqclient/tests/WebServerFixture.h"

#include <fstream>
#include <string>

namespace {

constexpr const char* kGaugesStructure = R"(
table Gauges
    field Label alpha length 20
    form Input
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
method "Web gauge" web
    Add record([Gauges])
end method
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

    std::string Lint(const std::string& page)
    {
        const std::string path = fFolder + "/gauge.html";
        std::ofstream(path, std::ios::binary) << page;
        int32_t status = -1;
        std::string output = Run({"xmllint", "--html", "--noout", path}, &status);
        return status == 0 ? output : output + "\nexit " + std::to_string(status);
    }
};

TEST_F(WebPluginAreasTest, AFormsPluginAreasShowTheirTextAndPictureTakeClicksAndAreReleasedOnce)
{
    kqtest::OfferTestPluginArchives(fFolder);
    int32_t status = -1;
    const std::string first = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << first;
    kqtest::InstallTestPluginIn(fFolder);
    ASSERT_TRUE(StartWithWebServer());

    const Reply start = Curl("/KQMethod/Web%20gauge");
    ASSERT_EQ(start.status, 302) << start.head;
    const Reply page = Curl(Field(start, "Location"));
    ASSERT_EQ(page.status, 200) << page.head << page.body;
    EXPECT_EQ(Lint(page.body), "") << page.body;
    // The note's own text stands in the page; the map area is a link
    // around its picture, both carrying the session.
    EXPECT_NE(page.body.find("<B>Kq web note</B>"), std::string::npos) << page.body;
    const std::string map = LinkWith(page.body, "/KQmap/KQVar.vWebArea/");
    const std::string picture = LinkWith(page.body, "/KQimg/KQVar.vWebArea/");
    ASSERT_FALSE(map.empty()) << page.body;
    ASSERT_FALSE(picture.empty()) << page.body;
    EXPECT_NE(page.body.find("<A HREF=\"" + map + "\"><IMG ISMAP Src=\"" + picture + "\" "), std::string::npos)
        << page.body;
    EXPECT_NE(map.find("/%23%23"), std::string::npos) << map;
    EXPECT_NE(picture.find("/%23%23"), std::string::npos) << picture;

    // The picture: the plug-in's bytes as they are, a GIF kept a day.
    const Reply image = Curl(picture);
    ASSERT_EQ(image.status, 200) << image.head;
    EXPECT_EQ(Field(image, "Content-Type"), "image/gif") << image.head;
    EXPECT_FALSE(Field(image, "Expires").empty()) << image.head;
    EXPECT_EQ(image.body, kAreaGif);

    // A click on the map at x 34, y 12: the form's page again.
    const Reply clicked = Curl(map + "?34,12");
    ASSERT_EQ(clicked.status, 200) << clicked.head << clicked.body;
    EXPECT_NE(clicked.body.find("/KQmap/KQVar.vWebArea/"), std::string::npos) << clicked.body;

    // The second page, without the areas, and back to the first.
    const std::string action = LinkWith(clicked.body, "/KQdataentry/");
    const std::string reference = action.substr(action.find("%23%23"));
    const Reply second = Curl("/KQTab/KQVar.vPages=2/" + reference);
    ASSERT_EQ(second.status, 200) << second.head << second.body;
    EXPECT_NE(second.body.find("Second page"), std::string::npos) << second.body;
    EXPECT_EQ(second.body.find("KQVar.vWebArea"), std::string::npos) << second.body;
    const std::string secondAction = LinkWith(second.body, "/KQdataentry/");
    const Reply back = Curl("/KQTab/KQVar.vPages=1/" + secondAction.substr(secondAction.find("%23%23")));
    ASSERT_EQ(back.status, 200) << back.head << back.body;
    EXPECT_NE(back.body.find("/KQmap/KQVar.vWebArea/"), std::string::npos) << back.body;

    // Cancelled: the form ends, and its areas with it.
    const Reply cancelled = Curl(LinkWith(back.body, "/KQdataentry/"), {"--data", "KQVar.bCancel=Cancel"});
    ASSERT_EQ(cancelled.status, 200) << cancelled.head << cancelled.body;
    EXPECT_EQ(cancelled.body.find("KQVar.vWebArea"), std::string::npos) << cancelled.body;

    std::ifstream in(fFolder + "/tmp/kq-web-area-events");
    std::string log;
    std::getline(in, log);
    // Set up once for a web page (the extended initialisation the plug-in
    // declares, 602, then 16 with -2, a record that may be modified, the
    // form's table, where.h 1), asked on each page that shows
    // them (the note's text handed back each time), the picture handed
    // back, the click at v 12, h 34, and released once.
    const std::string shape = "128,n128,n130/own/18";
    EXPECT_EQ(log, "602,16/-2/1/1/1,n602,n16/-2/1/1/1," + shape + ",129,130/own/43,131/12/34," + shape + "," + shape
            + ",17/130,n17/130")
        << log;
}

} // namespace
