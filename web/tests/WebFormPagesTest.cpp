// The elements of form objects in a session's pages and their two layouts,
// on object records made here (no structure: fields are not among them).
#include "web/WebFormPages.h"
#include "web/tests/FormChain.h"

#include "structure/FormObjects.h"
#include "structure/WebPictureNumbers.h"

#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using webtest::Chain;

WebFormPageInput Input(const std::map<std::string, std::string>& values = {})
{
    // The reference comes back in the links as "%23%2377.3", that is "##77.3" with its number
    // signs escaped.
    WebFormPageInput input;
    input.table = 1;
    input.formNumber = 2;
    input.formName = "Input";
    input.reference = "77.3";
    // The map is captured by copy because the returned input outlives the parameter.
    input.variableText = [values](const std::string& name, std::string* text) {
        const auto found = values.find(name);
        // False means that the variable has no value at all, which is not the same as an empty
        // text: the page then leaves out the Value attribute and the entry checks.
        if (found == values.end())
            return false;
        *text = found->second;
        return true;
    };
    return input;
}

std::string Element(const FormObject& o, const WebFormPageInput& input = Input())
{
    // The result is dropped on purpose. An object that has no element leaves the string empty, and
    // the tests compare just that.
    std::string html;
    (void)WriteFormObjectElement(input, o, &html);
    return html;
}

} // namespace

TEST(WebFormPagesTest, ColoursAreNamedInStyleRulesAndHexadecimalInFontTags)
{
    // A style rule uses the name of a colour where it has one, and six hexadecimal digits
    // otherwise. Black needs no font tag, negative values stand for no colour in both forms, and
    // the top byte is ignored: 0x7F000001 is written as #000001.
    const struct {
        int32_t colour;
        const char* rule;
        const char* font;
    } cases[] = {
        {0xFF0000, "red", "<FONT color=\"#FF0000\">"},
        {0x123456, "#123456", "<FONT color=\"#123456\">"},
        {0, "black", ""},
        {0x00FFFF, "aqua", "<FONT color=\"#00FFFF\">"},
        {0x7F000001, "#000001", "<FONT color=\"#000001\">"},
        {-1, "", ""},
        {-2, "", ""},
    };
    for (const auto& c : cases) {
        std::string rule;
        WebAppendColorValue(&rule, c.colour);
        EXPECT_EQ(rule, c.rule) << c.colour;
        std::string font;
        OpenFontColorTag(&font, c.colour);
        EXPECT_EQ(font, c.font) << c.colour;
        std::string close;
        CloseFontTag(&close, c.colour);
        // The closing tag depends on the colour alone, so a caller must pass the colour it opened
        // with, or the tags no longer pair up.
        EXPECT_EQ(close, font.empty() ? "" : "</FONT>") << c.colour;
    }
}

TEST(WebFormPagesTest, ABooleanIsACheckBoxOrTwoRadioButtonsByItsLabel)
{
    std::string html;
    // A semicolon in the label asks for two buttons, the part before it for true and the part
    // after it for false. Both have the same name, so the browser lets only one be chosen and
    // posts "on" or "off".
    WriteBooleanFieldInput(&html, "KQField-1-5", "Yes;No", true);
    EXPECT_EQ(html, "<INPUT Type=\"radio\" Name=\"KQField-1-5\" Value=\"on\" checked>Yes\r\n"
                    "<INPUT Type=\"radio\" Name=\"KQField-1-5\" Value=\"off\">No\r\n");
    html.clear();
    // Without a semicolon the whole label belongs to one check box, and false simply leaves out
    // "checked".
    WriteBooleanFieldInput(&html, "KQField-1-5", "Done", false);
    EXPECT_EQ(html, "<INPUT Type=\"checkbox\" Name=\"KQField-1-5\">Done\r\n");
}

TEST(WebFormPagesTest, ObjectsBecomeTheirElements)
{
    Chain chain;
    FormObject* text = chain.Text({0, 0, 16, 80}, "A <b>\rsecond");
    // Bit 1 gives the bold tag and bit 4 the underline tag. A carriage return in the text becomes
    // a BR, while angle brackets are escaped so that the text cannot open a tag.
    text->style = 1 | 4;
    text->foreColor = 0xFF0000;
    EXPECT_EQ(Element(*text), "<U><B><FONT color=\"#FF0000\">A &#60;b&#62;<BR>second</B></U></FONT>");
    // The rectangles are top, left, bottom, right. This line is 2 pixels high and becomes a rule;
    // the next is 6 high and is left out, as HTML has no element for a slanted line.
    EXPECT_EQ(Element(*chain.Add(FormObjectKind::kLine, {30, 0, 32, 100})), "<HR>\r\n");
    EXPECT_EQ(Element(*chain.Add(FormObjectKind::kLine, {30, 0, 36, 100})), "");
    // The quote in the label has to be escaped, or it would end the Value attribute.
    EXPECT_EQ(Element(*chain.Active({0, 0, 20, 60}, "bOK", 2, "O\"K")),
        "<INPUT Type=\"submit\" Name=\"KQVar.bOK\" Value=\"O&#34;K\">\r\n");
    // The text "1" checks a button or box and "0" does not. A radio button is posted under a name
    // that holds only the "r" of r1, with the full variable name as its value, so that the buttons
    // of a group exclude each other.
    const WebFormPageInput input = Input({{"r1", "1"}, {"cDone", "0"}, {"vName", "Ann & Bo"}});
    EXPECT_EQ(Element(*chain.Active({0, 0, 20, 60}, "r1", 3, "One"), input),
        "<INPUT Type=\"radio\" Name=\"kqradio.r\" Value=\"r1\" checked>One\r\n");
    EXPECT_EQ(Element(*chain.Active({0, 0, 20, 60}, "cDone", 4, "Done"), input),
        "<INPUT Type=\"checkbox\" Name=\"KQVar.cDone\" Value=\"on\">Done\r\n");
    FormObject* entry = chain.Active({0, 0, 20, 70}, "vName", 0, "");
    // This byte makes the object enterable. Without it the same kind of object is written as plain
    // text, as the last check of this test shows.
    entry->block[kActiveEntryByte] = 1;
    EXPECT_EQ(Element(*entry, input),
        "<INPUT Type=\"text\" Name=\"KQVar.vName\" Value=\"Ann &#38; Bo\" Size=\"10\" Maxlength=\"80\">\r\n");
    // The height decides the element: 20 pixels give a one-line input, 60 a text area of four
    // rows. The width of 70 gives 10 characters in both. No value is known for vNotes, so the area
    // is empty.
    FormObject* notes = chain.Active({0, 0, 60, 70}, "vNotes", 0, "");
    notes->block[kActiveEntryByte] = 1;
    EXPECT_EQ(Element(*notes, input), "<TEXTAREA Name=\"KQVar.vNotes\" rows=4 cols=10>\r\n</TEXTAREA>\r\n");
    // Not entered: the value as text.
    EXPECT_EQ(Element(*chain.Active({0, 0, 20, 60}, "vName", 1, ""), input), "Ann &#38; Bo");
}

TEST(WebFormPagesTest, AStaticTextInBracesIsThePageItNames)
{
    Chain chain;
    // The name is what stands between the braces, and the text behind the closing brace is
    // dropped. Where that brace is absent, as in the next object, the name runs to the end of the
    // text.
    FormObject* menu = chain.Text({0, 0, 16, 80}, "{menu.html} and more");
    FormObject* missing = chain.Text({0, 0, 16, 80}, "{gone.html");
    WebFormPageInput input = Input();
    std::string asked;
    // The names are recorded by reference, which shows that each page is asked for once and in the
    // order of the elements.
    input.includedPage = [&asked](const std::string& name, std::string* text) {
        asked += name + ";";
        if (name != "menu.html")
            return false;
        *text = "<P>menu</P>";
        return true;
    };
    // The page's text goes in unescaped, because it is HTML already. A page that cannot be had
    // leaves a row of dashes in its place.
    EXPECT_EQ(Element(*menu, input), "<P>menu</P>");
    EXPECT_EQ(Element(*missing, input), "------------------------");
    EXPECT_EQ(asked, "menu.html;gone.html;");
}

TEST(WebFormPagesTest, CellsOfFivePixelsSpanTheRowsTheirObjectsCover)
{
    // Snapped, 0 to 7 is one cell high, 0 to 8 two.
    Chain chain;
    // Edges are rounded to the nearest multiple of 5: 7 goes to 5, which is one row, and 8 to 10,
    // which is two. The width of 50 gives 10 columns.
    chain.Text({0, 0, 7, 50}, "short");
    chain.Text({0, 60, 8, 100}, "tall");
    // The edges 20 and 36 become 20 and 35, three rows of 5 pixels, and the width of 40 gives 8
    // columns.
    chain.Text({20, 0, 36, 40}, "below");
    std::string page;
    ASSERT_TRUE(WebFormObjectsPage(Input(), chain.first, &page));
    EXPECT_NE(page.find("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<TITLE>Data Entry: Input</TITLE>"), std::string::npos) << page;
    // The action carries the table number, the form number and the session reference, in that
    // order.
    EXPECT_NE(page.find("<FORM Method=\"POST\" Action=\"/KQdataentry/1/2/%23%2377.3\">"), std::string::npos) << page;
    EXPECT_NE(page.find("<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\" WIDTH=\"100\">"), std::string::npos)
        << page;
    EXPECT_NE(page.find("<TD VALIGN=\"TOP\" COLSPAN=\"10\">short</TD>"), std::string::npos) << page;
    EXPECT_NE(page.find("<TD VALIGN=\"TOP\" COLSPAN=\"8\" ROWSPAN=\"2\">tall</TD>"), std::string::npos) << page;
    EXPECT_NE(page.find("<TD VALIGN=\"TOP\" COLSPAN=\"8\" ROWSPAN=\"3\">below</TD>"), std::string::npos) << page;
    // The second row's cells under the tall text are not written again:
    // the row holds the empty cells beside it only.
    const size_t second = page.find("<TR>", page.find("tall"));
    // The search starts one character on, or it would find the same row again. In that row 12
    // empty columns make up the 60 pixels left of the tall text, whose own 8 columns are covered
    // by its row span, and one last cell closes the row.
    const size_t third = page.find("<TR>", second + 1);
    EXPECT_EQ(page.substr(second, third - second), "<TR>\r\n<TD HEIGHT=\"5\" COLSPAN=\"12\"></TD>\r\n<TD HEIGHT=\"5\"></TD>\r\n</TR>\r\n")
        << page;
}

TEST(WebFormPagesTest, PositionedBlocksHaveOneRuleEach)
{
    Chain chain;
    chain.Text({10, 12, 30, 300}, "Customer")->style = 1;
    // Top and bottom are equal here, which would give a height of 0.
    chain.Add(FormObjectKind::kRectangle, {40, 10, 40, 200});
    // With a font size of 0 the rule has no font-size at all, while the text object above gets its
    // 12pt.
    chain.Active({50, 20, 70, 90}, "bOK", 2, "OK")->fontSize = 0;
    WebFormPageInput input = Input();
    // This one flag replaces the table by absolute positions, and with it the document type by
    // HTML 4.0, since the layout depends on style sheets.
    input.positioned = true;
    std::string page;
    ASSERT_TRUE(WebFormObjectsPage(input, chain.first, &page));
    EXPECT_NE(page.find("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Final//EN\">"), std::string::npos) << page;
    // Positions come straight from the rectangle, without the rounding of the table layout: 300 -
    // 12 is the width of 288 and 30 - 10 the height of 20.
    EXPECT_NE(page.find("DIV.x1 { position: absolute; top: 10px; left: 12px; height: 20px; width: 288px; "
                        "font-size: 12pt; overflow: hidden; }\r\n"), std::string::npos) << page;
    // A rectangle of no height is one pixel high: its top border.
    EXPECT_NE(page.find("DIV.x2 { position: absolute; top: 40px; left: 10px; height: 1px; width: 190px; "
                        "border: solid black; border-top-width: 0px;"), std::string::npos) << page;
    EXPECT_NE(page.find("DIV.x3 { position: absolute; top: 50px; left: 20px; height: 20px; width: 70px; "
                        "overflow: visible; }"), std::string::npos) << page;
    // The classes are numbered in the order of the chain, and each block must use the number of
    // its own rule. The rectangle still gets a block, though it has no text, because its border is
    // drawn by the rule.
    EXPECT_NE(page.find("<DIV CLASS=x1>\r\n<B>Customer</B></DIV>\r\n<DIV CLASS=x2>\r\n<B></B></DIV>\r\n"
                        "<DIV CLASS=x3>\r\n<INPUT Type=\"submit\" Name=\"KQVar.bOK\" Value=\"OK\">\r\n</DIV>\r\n"),
        std::string::npos) << page;
    EXPECT_EQ(page.find("<TABLE"), std::string::npos) << page;
}

TEST(WebFormPagesTest, OneObjectIsWrittenAfterTheBreaksOfItsSpace)
{
    Chain chain;
    // A single object needs no grid, so its distance from the top is made with line breaks: 30 /
    // 12 is 2.5, rounded up to 3.
    chain.Text({30, 10, 46, 80}, "alone");
    std::string page;
    ASSERT_TRUE(WebFormObjectsPage(Input(), chain.first, &page));
    // 30 pixels of space in lines of 12: three lines, and the break of
    // the object's own line.
    EXPECT_NE(page.find("\">\r\n<BR>\r\n<BR>\r\n<BR>\r\n<BR>\r\nalone</FORM>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<TABLE"), std::string::npos) << page;
    // An empty chain gives no page, and the caller learns it from the result.
    EXPECT_FALSE(WebFormObjectsPage(Input(), nullptr, &page));
}

TEST(WebFormPagesTest, MozillaAgentsAreKnownWhereverTheyNameIt)
{
    // The version counts as well as the name: 4 and 5 pass and 3.0 does not. The name may stand
    // anywhere in the agent string, as in the next line.
    EXPECT_TRUE(IsMozillaBrowser("Mozilla/5.0 (X11; Linux x86_64) Chrome/120"));
    EXPECT_TRUE(IsMozillaBrowser("Opera (compatible; Mozilla/4.0)"));
    EXPECT_FALSE(IsMozillaBrowser("Mozilla/3.0"));
    EXPECT_FALSE(IsMozillaBrowser("curl/8.5.0"));
    EXPECT_FALSE(IsMozillaBrowser(""));
}

namespace {

// Runs a program to its end: its output and its exit status.
std::string RunProgram(const std::vector<std::string>& arguments, int32_t* status)
{
    NativeChildProcess child;
    NativeSpawnRequest request;
    request.arguments = arguments;
    request.pipeOutput = true;
    // Errors are joined to the output, so a caller that expects an empty string also proves that
    // the program gave no warnings.
    request.joinError = true;
    *status = -1;
    // The status is still -1 here, so a program that could not be started is never taken for one
    // that ended well.
    if (child.Start(request) != 0)
        return "<not started>";
    std::string output;
    // The output is read before the wait: a child that fills the pipe would block on writing and
    // never exit. The checks are EXPECT because ASSERT returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_TRUE(child.ReadToEnd(kNativeChildOutput, &output, 600000)) << output;
    EXPECT_TRUE(child.WaitExit(60000, status));
    return output;
}

// Headless Chromium types each value into the named input and moves on:
// a line per value with the alert it raised, or "none".
constexpr const char* kBlurScript = R"(
import sys
from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

page, name = sys.argv[1], sys.argv[2]
options = Options()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
    options.add_argument(argument)
options.binary_location = "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.get("file://" + page)
    for value in sys.argv[3:]:
        field = driver.find_element(By.NAME, name)
        field.clear()
        field.send_keys(value if value != "-" else "")
        # Leaving the input runs its check, and the alert it raises is
        # open before the key's events are done.
        driver.execute_script("arguments[0].blur();", field)
        try:
            alert = driver.switch_to.alert
            print(value, "alert", alert.text)
            alert.accept()
        except NoAlertPresentException:
            print(value, "none")
finally:
    driver.quit()
)";

} // namespace

TEST(WebFormPagesTest, EntryChecksGuardNumbersInTheBrowser)
{
    Chain chain;
    chain.Text({10, 10, 26, 80}, "Count");
    FormObject* count = chain.Active({10, 90, 30, 160}, "vCount", 0, "");
    count->block[kActiveEntryByte] = 1;
    // The kind says that the limit is a number. A minimum of 0 is therefore a real limit and is
    // written as check_min_num(this,0).
    count->minimum.kind = kEntryLimitNumber;
    count->minimum.number = 0;
    count->maximum.kind = kEntryLimitNumber;
    count->maximum.number = 10.5;
    // A text value and a variable without a value are not checked.
    FormObject* name = chain.Active({40, 90, 60, 160}, "vName", 0, "");
    // The field has the same minimum as vCount, but its value "Ann" is not a number, so no check
    // is attached.
    name->block[kActiveEntryByte] = 1;
    name->minimum = count->minimum;
    // Input() is given no value for this name, so there is nothing that shows its type, and
    // neither a check nor a Value attribute is written.
    FormObject* unset = chain.Active({70, 90, 90, 160}, "vUnset", 0, "");
    unset->block[kActiveEntryByte] = 1;
    unset->maximum = count->maximum;
    WebFormPageInput input = Input({{"vCount", "5"}, {"vName", "Ann"}});

    // The limits alone change nothing. While entryChecks is off, the page has neither the script
    // nor a handler.
    std::string plain;
    ASSERT_TRUE(WebFormObjectsPage(input, chain.first, &plain));
    EXPECT_EQ(plain.find("<SCRIPT"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("onBlur"), std::string::npos) << plain;

    input.entryChecks = true;
    std::string page;
    ASSERT_TRUE(WebFormObjectsPage(input, chain.first, &page));
    // The handlers call these functions by name with the input and the limit, so both sides have
    // to change together. The comparisons are strict, which lets the limits themselves pass, and
    // an empty input raises neither alert because parseFloat gives NaN for it.
    const std::string script = "<BODY>\r\n<SCRIPT LANGUAGE=\"JAVASCRIPT\">\r\n"
                               "function check_min_num(obj,min)\r\n{\r\n\tif (parseFloat(obj.value) < min)\r\n\t{\r\n"
                               "\t\talert(\"The value must not be less than \" + String(min));\r\n\t}\r\n}\r\n"
                               "function check_max_num(obj,max)\r\n{\r\n\tif (parseFloat(obj.value) > max)\r\n\t{\r\n"
                               "\t\talert(\"The value must not be greater than \" + String(max));\r\n\t}\r\n}\r\n"
                               "function check_null(obj)\r\n{\r\n\tif (obj.value == \"\")\r\n\t{\r\n\t\talert(\"";
    // The script must follow the BODY tag directly. The text compared stops before the message of
    // check_null, and the next check takes up the page again behind it.
    EXPECT_NE(page.find(script), std::string::npos) << page;
    EXPECT_NE(page.find("\");\r\n\t}\r\n}\r\n</SCRIPT>\r\n<FORM Method=\"POST\""), std::string::npos) << page;
    EXPECT_NE(page.find("Name=\"KQVar.vCount\" Value=\"5\" Size=\"10\" Maxlength=\"80\" "
                        "onBlur=\"check_min_num(this,0); check_max_num(this,10.5);\">"),
        std::string::npos) << page;
    EXPECT_NE(page.find("Name=\"KQVar.vName\" Value=\"Ann\" Size=\"10\" Maxlength=\"80\">"), std::string::npos) << page;
    EXPECT_NE(page.find("Name=\"KQVar.vUnset\" Size=\"10\" Maxlength=\"80\">"), std::string::npos) << page;

    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/kq-entry-checks-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/entry.html";
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // flushed and closed before the two programs read it.
    std::ofstream(path, std::ios::binary) << page;
    int32_t status = -1;
    const std::string lint = RunProgram({"xmllint", "--html", "--noout", path}, &status);
    EXPECT_EQ(status, 0) << lint;
    EXPECT_EQ(lint, "") << page;
    // Debian's Python: the one Debian's Selenium is installed for.
    const std::string output
        = RunProgram({"/usr/bin/python3", "-c", kBlurScript, path, "KQVar.vCount", "-3", "11", "7", "10.5"}, &status);
    EXPECT_EQ(status, 0) << output;
    // -3 is below 0 and 11 above 10.5, so each raises its alert. 7 lies between the limits, and
    // 10.5 equals the upper one and is accepted.
    EXPECT_EQ(output, "-3 alert The value must not be less than 0\n11 alert The value must not be greater than 10.5\n"
                      "7 none\n10.5 none\n");
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

TEST(WebFormPagesTest, TabControlsLinkToTheFormsOtherPagesAndPicturesToTheirLinks)
{
    Chain chain;
    FormObject* tabs = chain.Active({0, 0, 30, 300}, "aPages", 16, "");
    WebFormPageInput input = Input();
    // The page on show is the second, so its tab is written without a link.
    input.page = 2;
    // The texts of the array label the tabs, which are numbered from 1. An empty element still
    // counts and is shown by its number, here the 2 between "Main" and "A & B".
    input.arrayTexts = [](const std::string& name, std::vector<std::string>* elements) {
        if (name != "aPages")
            return false;
        *elements = {"Main", "", "A & B"};
        return true;
    };
    EXPECT_EQ(Element(*tabs, input),
        "<A HREF=\"/KQTAB/KQVar.aPages=1/%23%2377.3\">Main</A>  2  "
        "<A HREF=\"/KQTAB/KQVar.aPages=3/%23%2377.3\">A &#38; B</A>  <BR><HR><BR>\r\n");
    // A variable that holds a picture is shown by its picture link: a new
    // picture number (42) right before the sequence number, so that no
    // browser shows what it kept of an earlier page.
    input.variableIsPicture = [](const std::string& name) { return name == "vLogo"; };
    FormObject* logo = chain.Active({80, 0, 120, 100}, "vLogo", 1, "");
    // The counter is shared by the whole program, so it is set to a known value first. The next
    // link then takes 42, and "77.3" becomes "77.423".
    SetLastPictureNumber(41);
    EXPECT_EQ(Element(*logo, input), "<IMG Src=\"/KQimg/KQVar.vLogo/%23%2377.423\" alt=\"Image Field\">\r\n");
    // Writing the same object again takes the next number, 43, so the two links differ.
    EXPECT_EQ(Element(*logo, input), "<IMG Src=\"/KQimg/KQVar.vLogo/%23%2377.433\" alt=\"Image Field\">\r\n");
    // Without an array to label them, no tabs.
    FormObject* other = chain.Active({40, 0, 70, 300}, "vPages", 16, "");
    // The callback refuses this name, and without labels the whole control is left out, its rules
    // and breaks included.
    EXPECT_EQ(Element(*other, input), "");
}

TEST(WebFormPagesTest, APluginAreaShowsAsItsPluginAnswers)
{
    Chain chain;
    FormObject* area = chain.Active({0, 0, 40, 80}, "vArea", 11, "KqtArea");
    WebFormPageInput input = Input();
    // The tick count is part of the picture links, so it is fixed here to make them predictable.
    input.tickCount = [] { return 4242u; };
    // The plug-in's answer picks the form: 1 is its own HTML, written as it is even when empty, 2
    // a picture, and 3 a picture inside a link that sends the place of the click. The other
    // numbers tried here give nothing.
    const struct {
        int16_t kind;
        const char* html;
        const char* element;
    } cases[] = {
        {1, "<B>own</B>", "<B>own</B>"},
        {1, "", ""},
        {2, "", "<IMG Src=\"/KQimg/KQVar.vArea/4242/%23%2377.3\"  Align=\"top\" alt=\"Image Field\">"},
        {3, "", "<A HREF=\"/KQmap/KQVar.vArea/4242/%23%2377.3/\"><IMG ISMAP Src=\"/KQimg/KQVar.vArea/4242/%23%2377.3\"  "
                "Align=\"top\" alt=\"Image Field\"></A>\r\n"},
        {0, "", ""},
        {4444, "", ""},
    };
    for (const auto& c : cases) {
        std::string asked;
        // The callback refers to the variables of this pass of the loop, so it must be set anew in
        // each pass and not be called after it.
        input.pluginAreaShape = [&](const std::string& variable, std::string* html) {
            asked = variable;
            *html = c.html;
            return c.kind;
        };
        EXPECT_EQ(Element(*area, input), c.element) << c.kind;
        EXPECT_EQ(asked, "vArea") << c.kind;
    }
    // Without the areas of a live form: nothing.
    EXPECT_EQ(Element(*area), "");
}

// Cookie mode: every link of the page is relative and carries nothing of
// the session, which the page's BASE names; without it the same links are
// absolute and carry the reference.
TEST(WebFormPagesTest, InCookieModeTheLinksAreRelativeToThePagesBase)
{
    Chain chain;
    FormObject* tabs = chain.Active({0, 0, 30, 300}, "aPages", 16, "");
    FormObject* logo = chain.Active({40, 0, 80, 100}, "vLogo", 1, "");
    FormObject* area = chain.Active({90, 0, 130, 80}, "vArea", 11, "KqtArea");
    FormObject* picture = chain.Add(FormObjectKind::kPicture, {140, 0, 180, 40});
    WebFormPageInput input = Input();
    input.page = 2;
    input.arrayTexts = [](const std::string&, std::vector<std::string>* elements) {
        *elements = {"Main", "Next"};
        return true;
    };
    input.variableIsPicture = [](const std::string& name) { return name == "vLogo"; };
    input.tickCount = [] { return 4242u; };
    input.pluginAreaShape = [](const std::string&, std::string*) { return int16_t(3); };
    // Each row holds one object's element in both modes. The relative form loses the leading slash
    // and the session reference, while the number that tells one picture link from the next stays:
    // "77.423" is cut down to "423".
    const struct {
        const FormObject* object;
        const char* absolute;
        const char* relative;
    } cases[] = {
        {tabs, "<A HREF=\"/KQTAB/KQVar.aPages=1/%23%2377.3\">Main</A>  Next  <BR><HR><BR>\r\n",
            "<A HREF=\"KQTAB/KQVar.aPages=1/\">Main</A>  Next  <BR><HR><BR>\r\n"},
        {logo, "<IMG Src=\"/KQimg/KQVar.vLogo/%23%2377.423\" Align=\"middle\" alt=\"Image Field\">\r\n",
            "<IMG Src=\"KQimg/KQVar.vLogo/423\" Align=\"middle\" alt=\"Image Field\">\r\n"},
        {area,
            "<A HREF=\"/KQmap/KQVar.vArea/4242/%23%2377.3/\"><IMG ISMAP Src=\"/KQimg/KQVar.vArea/4242/%23%2377.3\"  "
            "Align=\"middle\" alt=\"Image Field\"></A>\r\n",
            "<A HREF=\"KQmap/KQVar.vArea/4242/\"><IMG ISMAP Src=\"KQimg/KQVar.vArea/4242/\"  Align=\"middle\" "
            "alt=\"Image Field\"></A>\r\n"},
        {picture, "<IMG Src=\"/KQimg/KQlayout/4/%23%2377.4\" alt=\"Image\">\r\n",
            "<IMG Src=\"KQimg/KQlayout/4\" alt=\"Image\">\r\n"},
    };
    // The copy is made after the callbacks are set, so the two inputs differ only in how links are
    // written.
    WebFormPageInput cookie = input;
    cookie.links.relative = true;
    cookie.links.base = "http://h:81/%23%2377.3/";
    // Both inputs need the start of the chain here, because Element passes a single object and
    // gives no view of the others on the form.
    cookie.first = input.first = chain.first;
    for (const auto& c : cases) {
        // Writing the logo uses up a picture number, so the counter is set back before each mode;
        // otherwise the second would get 43 instead of 42.
        SetLastPictureNumber(41);
        EXPECT_EQ(Element(*c.object, input), c.absolute);
        SetLastPictureNumber(41);
        EXPECT_EQ(Element(*c.object, cookie), c.relative);
    }
    std::string page;
    ASSERT_TRUE(WebFormObjectsPage(cookie, chain.first, &page));
    // Equal positions mean that the BASE tag comes first in the head, ahead of the links that are
    // resolved against it.
    EXPECT_EQ(page.find("<HTML>\r\n<HEAD>\r\n<BASE HREF=\"http://h:81/%23%2377.3/\">\r\n"),
        page.find("<HTML>")) << page;
    EXPECT_NE(page.find("<FORM Method=\"POST\" Action=\"KQdataentry/1/2/\">"), std::string::npos) << page;
    // The search starts behind the head, because the BASE tag there holds the reference by design.
    // Nothing in the body may repeat it.
    EXPECT_EQ(page.find("%23%23", page.find("</HEAD>")), std::string::npos) << page;
    // The string still holds the cookie page, so finding no BASE tag also shows that the call
    // replaces the old text and does not append to it.
    ASSERT_TRUE(WebFormObjectsPage(input, chain.first, &page));
    EXPECT_EQ(page.find("<BASE"), std::string::npos) << page;
}
