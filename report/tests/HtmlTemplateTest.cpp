// The HTML page template: tags found without regard to letter case, with
// their numbers; what is no tag; blocks replaced and extracted; cells placed
// in numbered and unnumbered column blocks; the leftover blocks removed;
// and the page of the HTML output for a small report.
#include "report/HtmlTemplate.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/CQR_HTML_Output.h"
#include "report/ReportText.h"
#include "report/tests/ReportTestStructure.h"

#include <gtest/gtest.h>

#include <string>

TEST(HtmlTemplateTest, TagsAndWhatIsNoTag)
{
    struct Case {
        const char* text;
        bool closing;
        size_t position;
        int32_t number;
    };
    const Case cases[] = {
        {"ab<!--#RIRICol-->", false, 2, 0},
        {"<!--#riricol;12-->", false, 0, 12},
        {"<!--/#RIRICol-->", true, 0, 0},
        {"<!--#RIRICol;-->", false, 0, 0},
        // A digit right after the name, a second ";", blanks: no tags.
        {"<!--#RIRICol2-->", false, std::string::npos, 0},
        {"<!--#RIRICol;1;2-->", false, std::string::npos, 0},
        {"<!-- #RIRICol-->", false, std::string::npos, 0},
        {"<!--#RIRICol -->", false, std::string::npos, 0},
        // The first real tag after one that is not.
        {"<!--#RIRICol2--><!--#RIRICol;3-->", false, 16, 3},
        {"<!--#RIRICol", false, std::string::npos, 0},
    };
    for (const Case& c : cases) {
        const HtmlTag tag = FindHtmlTag(c.text, "#RIRICol", 0, c.closing);
        EXPECT_EQ(tag.position, c.position) << c.text;
        if (tag.Found())
            EXPECT_EQ(tag.number, c.number) << c.text;
    }
}

TEST(HtmlTemplateTest, BlocksAndSingleTags)
{
    const std::string page = "a<!--#RIRIRow-->row\nline<!--/#RIRIRow-->b<!--#RIRIData-->c<!--#RIRIData-->";
    EXPECT_EQ(ExtractHtmlBlock(page, "#ririrow"), "row\nline");
    EXPECT_EQ(ReplaceHtmlBlock(page, "#RIRIRow", "x\ny"), "ax<br>yb<!--#RIRIData-->c<!--#RIRIData-->");
    EXPECT_EQ(ReplaceHtmlTag(page, "#RIRIData", "1"), "a<!--#RIRIRow-->row\nline<!--/#RIRIRow-->b1c<!--#RIRIData-->");
    EXPECT_EQ(ReplaceHtmlBlock("<!--#RIRIRow-->open", "#RIRIRow", "x"), "<!--#RIRIRow-->open");
    EXPECT_EQ(ExtractHtmlBlock("<!--#RIRIRow-->open", "#RIRIRow"), "");
    EXPECT_EQ(HtmlEncodeMacText("a<b & \"c\" =\x8E%"), "a&#60;b &#38; &#34;c&#34; &#61;&#233;&#37;");
}

TEST(HtmlTemplateTest, CellsFindTheirColumnBlocks)
{
    const auto make = [](const std::string& part) { return "[" + part + "]"; };
    // Column 2 fills its numbered block; the others go before the
    // unnumbered one, in the order of the calls.
    std::string line = "<tr><!--#RIRICol;2-->two<!--/#RIRICol--><!--#RIRICol-->any<!--/#RIRICol-->"
                       "<!--#RIRICol;9-->nine<!--/#RIRICol--></tr>";
    EXPECT_TRUE(PlaceHtmlCell(&line, 1, make));
    EXPECT_TRUE(PlaceHtmlCell(&line, 2, make));
    EXPECT_TRUE(PlaceHtmlCell(&line, 3, make));
    RemoveHtmlColumnBlocks(&line);
    EXPECT_EQ(line, "<tr>[two][any][any]</tr>");
    // No column block: the cell is dropped.
    std::string bare = "<tr></tr>";
    EXPECT_FALSE(PlaceHtmlCell(&bare, 1, make));
    EXPECT_EQ(bare, "<tr></tr>");
    // An opening tag without its closing tag ends the removal and stays.
    std::string open = "<!--#RIRICol-->a<!--/#RIRICol--><!--#RIRICol-->b";
    RemoveHtmlColumnBlocks(&open);
    EXPECT_EQ(open, "<!--#RIRICol-->b");
}

TEST(HtmlTemplateTest, ThePageOfASmallReport)
{
    ReportTestStructure structure;
    CQR_Document doc(nullptr, 1);
    for (const char* title : {"Name", "Total"}) {
        CQR_Column* column = doc.AppendColumn();
        column->title = title;
        column->breakLines.resize(1);
        column->dataFont.alternate = 0x0000FF;
        column->dataFont.style = 1 | 4;
    }
    doc.HeaderFooter(true).texts[1] = "Orders\nby name";
    CQR_HTML_Output output(&doc, std::string());
    output.SetTemplate("<p><!--#KQQRcHeader--><!--/#KQQRcHeader--></p><table>"
                       "<!--#RIRIHeader--><tr><!--#RIRICol--><th><!--#RIRIData--></th><!--/#RIRICol--></tr>"
                       "<!--/#RIRIHeader--><!--#RIRIRow--><tr><!--#RIRICol-->"
                       "<td bgcolor=\"<!--#RIRIBgcolor-->\"><!--#RIRIFace--><!--#RIRIData--><!--/#RIRIFace--></td>"
                       "<!--/#RIRICol--></tr><!--/#RIRIRow--></table>");
    ASSERT_TRUE(output.Open());
    output.StartTitleRow();
    output.PutTitleCell(NewTextValue("Name"), doc.ColumnAt(0), -1, true, true);
    output.PutTitleCell(NewTextValue("Total"), doc.ColumnAt(1), -1, true, true);
    output.EndTitleRow();
    for (int line = 0; line < 2; ++line) {
        output.StartLine(1);
        auto* name = new CGenValueArray;
        name->AppendValue(NewTextValue("A&B"));
        output.PutCell(name, doc.ColumnAt(0), 1, line == 1);
        auto* total = new CGenValueArray;
        total->AppendValue(NewTextValue(line == 0 ? "1" : ""));
        output.PutCell(total, doc.ColumnAt(1), 1, false);
        output.EndLine();
    }
    // A line whose cells are all repeated or without values is dropped.
    output.StartLine(1);
    output.PutCell(nullptr, doc.ColumnAt(0), 1, false);
    output.EndLine();
    // A break cell with three summaries.
    output.StartLine(2);
    auto* sums = new CGenValueArray;
    for (const char* v : {"3", "1.5", "2"})
        sums->AppendValue(NewTextValue(v));
    output.PutCell(sums, doc.ColumnAt(1), 2, false);
    output.EndLine();
    output.AssemblePage();
    EXPECT_EQ(output.Page(),
        "<p>Orders<br>by name</p><table><tr><th>Name</th><th>Total</th></tr>"
        // The first line has the alternate colour, bold and underline nested.
        "<tr><td bgcolor=\"#ff0000\"><B><U>A&#38;B</U></B></td><td bgcolor=\"#ff0000\"><B><U>1</U></B></td></tr>"
        "<tr><td bgcolor=\"#ffffff\"><B><U>&nbsp;</U></B></td><td bgcolor=\"#ffffff\"><B><U>&nbsp;</U></B></td></tr>"
        "<tr><td bgcolor=\"#ffffff\">3<br>1.5<br>2</td></tr></table>");
}
