// The links of a session's pages, rewritten to come back to the session:
// a table of links and what each becomes.
#include "web/WebContextSessions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LinkCase {
    const char* name;
    std::string page;
    std::string expected;
};

TEST(WebSessionLinksTest, LinksComeBackToTheSession)
{
    const std::string ref = "/%23%2377.3";
    const std::string longName(300, 'a');
    const LinkCase cases[] = {
        {"a page beside", "<A HREF=\"next.html\">", "<A HREF=\"/KQfile/next.html" + ref + "\">"},
        {"a page from the top", "<a href=\"/sub/p.html\">", "<a href=\"/KQfile/_sub/p.html" + ref + "\">"},
        {"a fragment alone is the page itself", "<A HREF=\"#top\">", "<A HREF=\"/KQfile/self.html" + ref + "#top\">"},
        {"a page with a fragment", "<A HREF=\"n.htm#x\">", "<A HREF=\"/KQfile/n.htm" + ref + "#x\">"},
        {"a picture", "<IMG SRC=\"dot.gif\">", "<IMG SRC=\"/KQBin/dot.gif\">"},
        {"a frame", "<FRAME SRC=\"f.html\">", "<FRAME SRC=\"/KQframe/f.html" + ref + "\">"},
        {"after a frame", "<FRAME SRC=\"f.html\"><A HREF=\"g.html\">",
            "<FRAME SRC=\"/KQframe/f.html" + ref + "\"><A HREF=\"/KQfile/g.html" + ref + "\">"},
        {"a method", "<A HREF=\"/KQMETHOD/Do\">", "<A HREF=\"/KQMETHOD/Do" + ref + "\">"},
        {"an action", "<FORM ACTION = \"/KQACTION/Do\">", "<FORM ACTION = \"/KQACTION/Do" + ref + "\">"},
        {"blanks encoded", "<A HREF=\"my%20page.html\">", "<A HREF=\"/KQfile/my%20page.html" + ref + "\">"},
        {"another site", "<A HREF=\"http://x.invalid//y\">", "<A HREF=\"http://x.invalid//y\">"},
        {"mail", "<A HREF=\"mailto:a@b\">", "<A HREF=\"mailto:a@b\">"},
        {"script", "<A HREF=\"javascript:go()\">", "<A HREF=\"javascript:go()\">"},
        {"a program", "<A HREF=\"/cgi-bin/x\">", "<A HREF=\"/cgi-bin/x\">"},
        {"unquoted", "<A HREF=plain.html>", "<A HREF=plain.html>"},
        {"too long", "<A HREF=\"" + longName + "\">", "<A HREF=\"" + longName + "\">"},
        {"a word that only ends like an attribute", "<A XHREF=\"n.html\">", "<A XHREF=\"n.html\">"},
        {"text outside tags", "src = \"a.gif\" and more", "src = \"/KQBin/a.gif\" and more"},
        {"a value never closed", "<A HREF=\"n.html", "<A HREF=\"/KQfile/n.html" + ref},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(WebRewriteLinks(c.page, "77.3", "self.html"), c.expected) << c.name;
}

} // namespace
