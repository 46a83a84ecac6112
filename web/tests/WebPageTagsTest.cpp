// The tag pass and the form-body decoder on their own, with a host that
// answers from a table: the tag forms and their error texts, the bracket
// syntax's script sections, display formats, the byte-1 rule, the block
// levels, and the pairs a posted body gives.
#include "web/WebFormPost.h"
#include "web/WebPageTags.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class TableHost final : public WebTagHost {
public:
    std::map<std::string, std::string> values;
    std::vector<std::string> formats;
    int32_t loopTurns = 0;
    int32_t restores = 0;

    bool Value(const std::string& expression, const std::string& format, std::string* text, bool* raw) override
    {
        *raw = false;
        formats.push_back(format);
        const auto found = values.find(expression);
        if (found == values.end()) {
            *text = "unknown";
            return false;
        }
        *text = found->second;
        return true;
    }
    int WebEvalIfCondition(const std::string& expression) override
    {
        if (expression == "yes")
            return 1;
        if (expression == "no")
            return 0;
        return -1;
    }
    bool Action(const std::string& tagText, std::string* result) override
    {
        *result = "ran " + tagText;
        return true;
    }
    bool Include(const std::string& name, const WebPageContext& context, std::string* page) override
    {
        if (!context.noIncludes || name != "part.html")
            return false;
        *page = "<part>";
        return true;
    }
    bool WebLoopStep(const std::string& argument, int32_t n, WebLoopTurn* turn) override
    {
        turn->error = argument == "rows" ? 0 : 3;
        turn->table = argument == "rows" ? int16_t(1) : int16_t(-1);
        if (argument != "rows")
            return false;
        if (n > 0)
            values["row"] = std::to_string(n);
        return n <= loopTurns;
    }
    void WebLoopRestoreTable(const WebLoopTurn&) override { ++restores; }
    std::string Message(int16_t list, int16_t item, const char*) override
    {
        return "M" + std::to_string(list) + "." + std::to_string(item) + (item == 13 || item == 14 ? " %1" : "");
    }
};

struct TagCase {
    const char* page;
    const char* expected;
};

TEST(WebPageTagsTest, CommentTagsGiveTheirTexts)
{
    const TagCase cases[] = {
        {"a<!--KQVAR x-->b", "a&#60;1&#62;b"},
        {"<!--kqvar x-->", "&#60;1&#62;"},
        {"<!--#KQVAR x-->", "&#60;1&#62;"},
        {"<!--KQHTMLVAR x-->", "<1>"},
        {"<!--KQVARx-->", "<!--KQVARx-->"},
        {"<!--KQVAR raw-->", "<b>"},
        {"<!--KQHTMLVAR raw-->", "\x01<b>"},
        {"<!--KQVAR tag-->", "&#60;!--KQVAR x--&#62;"},
        {"<!--KQHTMLVAR tag-->", "<!--KQVAR x-->"},
        {"[<!--KQVAR empty-->]", "[]"},
        {"<!--KQVAR nothing-->", "&lt;!--KQVAR nothing--&gt; : unknown"},
        {"<!--KQHTMLVAR nothing-->", "&lt;!--KQHTMLVAR nothing--&gt; : unknown"},
        {"<!--KQACTION/m/p-->", "ran KQACTION/m/p"},
        {"<!--KQACTION/-->", ""},
        {"<!--KQINCLUDE part.html -->", "<part>"},
        {"<!--KQINCLUDE other.html-->", "&lt;!--KQINCLUDE other.html--&gt; : M91.56"},
        {"<!-- plain --><!--KQVAR x-->", "<!-- plain -->&#60;1&#62;"},
        {"a<!-- open", "a... : M872.13 --&gt;<!-- open"},
        {"<!--KQVAR x", "&lt;!--KQVAR ... : M872.13 --&gt;<!--KQVAR x"},
    };
    for (const TagCase& c : cases) {
        TableHost host;
        host.values = {{"x", "<1>"}, {"raw", "\x01<b>"}, {"tag", "<!--KQVAR x-->"}, {"empty", ""}};
        EXPECT_EQ(WebRunTagPasses(c.page, host, WebPageContext()), c.expected) << c.page;
    }
}

TEST(WebPageTagsTest, BracketsOutsideScriptsAndFormats)
{
    TableHost host;
    host.values = {{"x", "<1>"}, {"(n)", "7"}};
    WebPageContext context;
    context.bracketSyntax = true;
    EXPECT_EQ(WebRunTagPasses("[x] <SCRIPT>[x]</script> <applet>[x]</APPLET> [x]", host, context),
        "&#60;1&#62; <SCRIPT>[x]</script> <applet>[x]</APPLET> &#60;1&#62;");
    EXPECT_EQ(WebRunTagPasses("[nothing]", host, context), "[nothing]unknown");
    EXPECT_EQ(WebRunTagPasses("<!--KQVAR x-->", host, context), "<!--KQVAR x-->");
    host.formats.clear();
    EXPECT_EQ(WebRunTagPasses("<!--KQVAR (n) ;###-->", host, WebPageContext()), "7");
    ASSERT_EQ(host.formats.size(), 1u);
    EXPECT_EQ(host.formats[0], "###");
}

TEST(WebPageTagsTest, BlocksNestLoopAndReportTheirFaults)
{
    const TagCase cases[] = {
        {"<!--KQIF yes-->A<!--KQELSE-->B<!--KQENDIF-->", "A"},
        {"<!--KQIF no-->A<!--KQELSE-->B<!--KQENDIF-->", "B"},
        {"<!--KQIF no-->A<!--KQENDIF-->c", "c"},
        {"<!--KQIF yes--><!--KQIF no-->x<!--KQELSE-->y<!--KQENDIF-->z<!--KQELSE-->w<!--KQENDIF-->", "yz"},
        {"<!--KQIF 3-->A<!--KQENDIF-->", "&lt;!--KQIF 3--&gt; : M29.55"},
        {"<!--KQIF yes-->A", "&lt;!--KQIF yes--&gt; : M872.14 KQENDIFA"},
        {"<!--KQLOOP rows-->[<!--KQVAR row-->]<!--KQENDLOOP-->", "[1][2][3]"},
        {"<!--KQLOOP text-->x<!--KQENDLOOP-->", "&lt;!--KQLOOP text--&gt; : M29.52"},
        {"<!--KQLOOP rows-->x", "&lt;!--KQLOOP rows--&gt; : M872.14 KQENDLOOPx"},
        {"<!--KQIF no--><!--KQLOOP rows-->x<!--KQENDLOOP--><!--KQENDIF-->", ""},
        {"<!--KQIF yes--><!--KQLOOP rows--><!--KQVAR row--><!--KQENDLOOP--><!--KQENDIF-->", "123"},
    };
    for (const TagCase& c : cases) {
        TableHost host;
        host.loopTurns = 3;
        EXPECT_EQ(WebRunTagPasses(c.page, host, WebPageContext()), c.expected) << c.page;
    }
    TableHost host;
    host.loopTurns = 3;
    (void)WebRunTagPasses("<!--KQLOOP rows-->x<!--KQENDLOOP-->", host, WebPageContext());
    EXPECT_EQ(host.restores, 3);
    WebPageContext bounded;
    bounded.maxTurns = 5;
    host.loopTurns = 1000;
    EXPECT_EQ(WebRunTagPasses("<!--KQLOOP rows-->x<!--KQENDLOOP-->", host, bounded), "xxxxx");
}

TEST(WebFormPostTest, PairsByKind)
{
    const WebDecodedPost post =
        WebDecodeFormPost("x=abc&a.b=1&KQVar-v=2&KQField-3-2=on&kqradio-1=vChoice&12.x=5&&n%41me=A+%42\r\n");
    ASSERT_EQ(post.pairs.size(), 7u);
    EXPECT_EQ(post.pairs[0].kind, WebPostedKind::kProcessVariable);
    EXPECT_EQ(post.pairs[0].value, "abc");
    EXPECT_EQ(post.pairs[1].kind, WebPostedKind::kOther);
    EXPECT_EQ(post.pairs[1].target, "a.b");
    EXPECT_EQ(post.pairs[2].kind, WebPostedKind::kVariableObject);
    EXPECT_EQ(post.pairs[2].target, "v");
    EXPECT_TRUE(post.pairs[2].dashScope);
    EXPECT_EQ(post.pairs[3].kind, WebPostedKind::kField);
    EXPECT_EQ(post.pairs[3].target, "3-2");
    EXPECT_EQ(post.pairs[4].kind, WebPostedKind::kRadio);
    EXPECT_EQ(post.pairs[4].target, "vChoice");
    EXPECT_EQ(post.pairs[4].value, "1");
    EXPECT_EQ(post.pairs[5].kind, WebPostedKind::kOther);
    EXPECT_EQ(post.pairs[6].name, "nAme");
    EXPECT_EQ(post.pairs[6].value, "A B");
    EXPECT_FALSE(post.cancel);
    EXPECT_FALSE(post.accept);

    const WebDecodedPost both = WebDecodeFormPost("bCancel=1&x=ACCEPTED");
    EXPECT_TRUE(both.cancel);
    EXPECT_TRUE(both.accept);

    std::string many;
    for (size_t i = 0; i < kWebPostMaxPairs + 10; ++i)
        many += "v=" + std::string(i == 0 ? kWebPostMaxValue + 5 : 1, 'z') + "&";
    const WebDecodedPost bounded = WebDecodeFormPost(many);
    EXPECT_EQ(bounded.pairs.size(), kWebPostMaxPairs);
    EXPECT_TRUE(bounded.truncated);
    EXPECT_EQ(bounded.pairs[0].value.size(), kWebPostMaxValue);
}

TEST(WebFormPostTest, TheMultipartBoundaryComesFromTheContentType)
{
    const struct {
        const char* header;
        const char* boundary;
    } cases[] = {
        {"POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=--xy\r\n\r\n", "--xy"},
        {"POST / HTTP/1.1\r\ncontent-type: MULTIPART/form-data; boundary=ab\r\n", "ab"},
        {"POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n", ""},
        {"POST / HTTP/1.1\r\nContent-Type: multipart/form-data\r\n", ""},    // none given
        {"POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=ab", ""},   // no CR after it
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMultipartBoundary(c.header), c.boundary) << c.header;
    EXPECT_EQ(GetMultipartBoundary("x\nContent-Type: multipart/form-data; b=" + std::string(255, 'b') + "\r\n").size(), 255u);
    EXPECT_EQ(GetMultipartBoundary("x\nContent-Type: multipart/form-data; b=" + std::string(256, 'b') + "\r\n"), "");
}

TEST(WebFormPostTest, MultipartPartsByTheirNamesUntilOneIsNoField)
{
    const std::string b = "--kq";
    const std::string field = "\r\nContent-Disposition: form-data; name=\"";
    const struct {
        std::string body;
        std::vector<std::string> pairs;   // name=value, file parts marked with "@"
    } cases[] = {
        {"--" + b + field + "vA\"\r\n\r\none\r\n--" + b + field + "KQVar.vB\"\r\n\r\ntwo\r\n--" + b + "--\r\n",
            {"vA=one", "KQVar.vB=two"}},
        {"--" + b + field + "f\"; filename=\"a.txt\"\r\nContent-Type: text/plain\r\n\r\nx\r\ny\r\n--" + b + "--",
            {"@f=; filename=\"a.txt\"\r\nContent-Type: text/plain\r\n\r\nx\r\ny"}},
        // Without a boundary after it, a part is not taken.
        {"--" + b + field + "vA\"\r\n\r\none", {}},
        // A part that is no form field ends the decoding.
        {"--" + b + "\r\nContent-Type: text/plain\r\n\r\nx\r\n--" + b + field + "vA\"\r\n\r\none\r\n--" + b + "--", {}},
        {"--" + b + field + "vA\r\n\r\none\r\n--" + b + "--", {}},   // no closing quotation mark
        {"", {}},
    };
    for (const auto& c : cases) {
        const WebDecodedPost post = WebDecodeMultipartPost(c.body, b);
        std::vector<std::string> pairs;
        for (const WebPostedPair& pair : post.pairs)
            pairs.push_back((pair.file ? "@" : "") + pair.name + "=" + pair.value);
        EXPECT_EQ(pairs, c.pairs) << c.body;
    }
    const WebDecodedPost kinds = WebDecodePost("--" + b + field + "KQVar.vB\"\r\n\r\ntwo\r\n--" + b + "--", b);
    ASSERT_EQ(kinds.pairs.size(), 1u);
    EXPECT_EQ(kinds.pairs[0].kind, WebPostedKind::kVariableObject);
    EXPECT_EQ(kinds.pairs[0].target, "vB");
    EXPECT_EQ(WebDecodePost("a=1", "").pairs.size(), 1u);
}

} // namespace
