// The built kqclient, headless, against the built kqserver serving the
// sample with a table of letters added: a start-up method makes three
// letters (a short body, one of a few lines and one longer than a page)
// and selects them, then --print-form prints them through a form whose
// body field grows when printed. The PDF passes qpdf's check; pdftotext
// reads every word of every body once and in order, so that a body that
// runs over a page break loses and repeats no line; the header stands on
// every page, the title beside a body once on each page the body
// reaches; printed with a fixed frame
// the same letters keep to one page. A form whose method right-aligns
// the body when the detail is measured, in red, prints every line of it
// in red, ending at the field's right edge (the method hears the
// measuring event before the body is laid out).
// Two subforms with fixed frames show each letter's parts: the one that
// holds a row prints the first, the other both and two empty rows, each
// with its header at its top and its break area at its bottom. A subform
// whose frame grows prints each letter's tall parts over two pages. A
// table of writers prints each one's works, the records of a related
// table, in a frame of three rows.
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace growing_text_print_test {

// The letters' bodies: the words a1..a3, b1..b60 and c1..c900.
struct Body {
    char prefix;
    int32_t words;
};
constexpr Body kBodies[] = {{'a', 3}, {'b', 60}, {'c', 900}};

// The number of the method added second ("Letters measured"), after the
// shipped sample's own and "Make letters".
int MeasuringMethod()
{
    std::ifstream in(KQ_SAMPLE_SOURCE);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("method \"", 0) == 0)
            ++count;
    return count + 2;
}

std::string Structure()
{
    // Writers and their works: a subform shows a writer's works.
    std::string text = "\ntable Writers\n"
                       "    field Name alpha length 20 indexed unique\n"
                       "    form Printed list-lines 20 120\n"
                       "end\n"
                       "table Works\n"
                       "    field Writer alpha length 20 -> Writers.Name\n"
                       "    field Title alpha length 20\n"
                       "    form Rows list-lines 18 36 54\n"
                       "end\n"
                       "form-layout Works Rows\n"
                       "    font 3 \"Liberation Sans\"\n"
                       "    page\n"
                       "        text 2 4 16 150 \"Their works\" font 3 size 12\n"
                       "        text 19 4 35 50 \"Work\" font 3 size 12\n"
                       "        field 19 54 35 200 Title font 3 size 12\n"
                       "        text 37 4 53 150 \"All works\" font 3 size 12\n"
                       "    end\n"
                       "end\n"
                       // The frame holds three rows.
                       "form-layout Writers Printed\n"
                       "    font 3 \"Liberation Sans\"\n"
                       "    page\n"
                       "        text 2 8 18 300 \"Writers printed\" font 3 size 12 style 1\n"
                       "        field 22 8 38 100 Name font 3 size 12\n"
                       "        subform 22 110 112 400 Rows table Works border 1\n"
                       "    end\n"
                       "end\n"
                       "\ntable Letters\n"
                       "    field Title alpha length 20\n"
                       "    field Body text\n"
                       "    subtable Parts\n"
                       "        field Part alpha length 20\n"
                       "        form Rows list-lines 18 36\n"
                       "        form Boxed list-lines 18 36 54\n"
                       "        form Tall list-lines 18 418 436\n"
                       "    end\n"
                       "    form Printed list-lines 20 136\n"
                       "    form Boxed list-lines 20 200\n"
                       "    form Grown list-lines 20 470\n"
                       "    form Cut list-lines 20 136\n"
                       "    form Aligned method "
        + std::to_string(MeasuringMethod())
        + " list-lines 20 136\n"
                       "end\n"
                       "form-layout Letters.Parts Rows\n"
                       "    font 3 \"Liberation Sans\"\n"
                       "    page\n"
                       "        text 2 4 16 150 \"Parts\" font 3 size 12 style 1\n"
                       "        field 19 4 35 150 Part font 3 size 12\n"
                       "    end\n"
                       "end\n"
                       "form-layout Letters.Parts Boxed\n"
                       "    font 3 \"Liberation Sans\"\n"
                       "    page\n"
                       "        text 2 4 16 150 \"Boxed parts\" font 3 size 12\n"
                       "        text 19 4 35 40 \"Row\" font 3 size 12\n"
                       "        field 19 44 35 200 Part font 3 size 12\n"
                       "        text 37 4 53 150 \"End of parts\" font 3 size 12\n"
                       "    end\n"
                       "end\n"
                       // A row of 400 pixels: two do not fit a page.
                       "form-layout Letters.Parts Tall\n"
                       "    font 3 \"Liberation Sans\"\n"
                       "    page\n"
                       "        text 2 4 16 150 \"Tall parts\" font 3 size 12\n"
                       "        field 19 4 35 200 Part font 3 size 12\n"
                       "        text 400 4 416 150 \"Row end\" font 3 size 12\n"
                       "        text 419 4 435 150 \"Tall end\" font 3 size 12\n"
                       "    end\n"
                       "end\n"
                       "form-layout Letters Grown\n"
                       "    font 3 \"Liberation Sans\"\n"
                       "    page\n"
                       "        text 2 8 18 300 \"Letters grown\" font 3 size 12 style 1\n"
                       "        field 22 8 38 100 Title font 3 size 12\n"
                       "        subform 22 110 462 400 Tall subtable Parts grow border 1\n"
                       "    end\n"
                       "end\n"
                       // Two frames: one holds a row, the other four.
                       "form-layout Letters Boxed\n"
                       "    font 3 \"Liberation Sans\"\n"
                       "    page\n"
                       "        text 2 8 18 300 \"Letters boxed\" font 3 size 12 style 1\n"
                       "        subform 22 8 76 300 Boxed subtable Parts border 1\n"
                       "        subform 80 8 188 300 Boxed subtable Parts border 1\n"
                       "        line 196 4 196 404 line 1 1\n"
                       "    end\n"
                       "end\n";
    // The body's frame holds two lines; grown, it holds them all.
    for (const char* form : {"Printed", "Cut", "Aligned"}) {
        text += std::string("form-layout Letters ") + form + "\n"
            "    font 3 \"Liberation Sans\"\n"
            "    page\n"
            "        text 2 8 18 300 \"Letters printed\" font 3 size 12 style 1\n"
            "        field 22 8 38 100 Title font 3 size 12\n"
            "        field 22 110 56 400 Body font 3 size 12"
            + (std::string(form) == "Printed" ? " grow" : std::string(form) == "Aligned" ? " grow colors 2 0" : "")
            + "\n"
            "        subform 60 8 130 300 Rows subtable Parts border 1\n"
            "        line 134 4 134 404 line 1 1\n"
            "    end\n"
            "end\n";
    }
    text += "\nmethod \"Make letters\"\n";
    for (const Body& body : kBodies) {
        text += "    Prepare new record([Letters])\n"
                "    [Letters]Title:=\"Letter "
            + std::string(1, char(std::toupper(body.prefix)))
            + "\"\n"
              "    $body:=\"\"\n"
              "    For($i;1;"
            + std::to_string(body.words)
            + ")\n"
              "        $body:=$body+\""
            + std::string(1, body.prefix)
            + "\"+Value to text($i)+\" \"\n"
              "    End for\n"
              "    [Letters]Body:=$body\n"
              "    Add subrecord([Letters]Parts)\n"
              "    [Letters]Parts'Part:=\"part "
            + std::string(1, body.prefix) + "-1\"\n"
              "    Add subrecord([Letters]Parts)\n"
              "    [Letters]Parts'Part:=\"part "
            + std::string(1, body.prefix) + "-2\"\n"
              "    Save record([Letters])\n";
    }
    for (const char* writer : {"Ann:w1 w2 w3 w4", "Bo:x1"}) {
        const std::string entry(writer);
        const size_t colon = entry.find(':');
        text += "    Prepare new record([Writers])\n"
                "    [Writers]Name:=\""
            + entry.substr(0, colon) + "\"\n    Save record([Writers])\n";
        std::istringstream titles(entry.substr(colon + 1));
        for (std::string title; titles >> title;)
            text += "    Prepare new record([Works])\n"
                    "    [Works]Writer:=\""
                + entry.substr(0, colon) + "\"\n    [Works]Title:=\"" + title + "\"\n    Save record([Works])\n";
    }
    text += "    Select all records([Writers])\n"
            "    Select all records([Letters])\n"
            "end method\n\n"
            "method \"Letters measured\"\n"
            "    If(Call frame flag=1)\n"
            "        Set object alignment([Letters]Body;4)\n"
            "    End if\n"
            "end method\n\n"
            "user Pia password "
            "pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141"
            " startup \"Make letters\"\n";
    return text;
}

// The words pdftotext reads in the file that are a body's (a letter and
// digits), in order.
std::vector<std::string> BodyWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (word.size() > 1 && (word[0] == 'a' || word[0] == 'b' || word[0] == 'c')
            && word.find_first_not_of("0123456789", 1) == std::string::npos)
            words.push_back(word);
    return words;
}

class GrowingTextPrintTest : public ServedSampleTest {
protected:
    GrowingTextPrintTest()
    {
        fShippedSample = true;
        fStructureOptions = Structure();
    }

    // Prints the letters with the form; the PDF's text, the pages in *pages.
    std::string Print(const std::string& form, int32_t* pages, const std::string& table = "Letters",
        int32_t records = 3)
    {
        const std::string pdf = fFolder + "/" + (table == "Letters" ? std::string("letters") : table) + "-" + form
            + ".pdf";
        NativeChildProcess client;
        if (StartClient("Pia", "alice-pw", &client, {"--print-form", table + ";" + form, "--pdf", pdf}) != 0)
            return "<not started>";
        int32_t status = -1;
        const std::string output = ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("kqclient: records printed: " + table + ";" + form + " to " + pdf + " ("
                      + std::to_string(records) + " records on "),
            std::string::npos)
            << output;
        const std::string check = kqtest::RunCommand("qpdf --check " + pdf);
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        EXPECT_EQ(check.find("<exit>"), std::string::npos) << check;
        const std::string info = kqtest::RunCommand("pdfinfo " + pdf);
        const size_t at = info.find("Pages:");
        *pages = at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
        const std::string text = kqtest::RunCommand("pdftotext " + pdf + " -");
        EXPECT_EQ(text.find("<exit>"), std::string::npos) << text;
        if (testing::Test::HasFailure()) {
            std::error_code error;
            std::filesystem::create_directories(KQ_TEST_OUTPUT_DIR, error);
            std::filesystem::copy_file(pdf,
                std::string(KQ_TEST_OUTPUT_DIR) + "/" + std::filesystem::path(pdf).filename().string(),
                std::filesystem::copy_options::overwrite_existing, error);
        }
        return text;
    }
};

TEST_F(GrowingTextPrintTest, AGrowingBodyPrintsEveryLineOnceAcrossThePages)
{
    int32_t pages = 0;
    const std::string text = Print("Printed", &pages);
    std::vector<std::string> expected;
    for (const Body& body : kBodies)
        for (int32_t n = 1; n <= body.words; ++n)
            expected.push_back(std::string(1, body.prefix) + std::to_string(n));
    EXPECT_EQ(BodyWords(text), expected) << text.substr(0, 2000);
    // The longest body needs more than a page: the header begins each one.
    EXPECT_GE(pages, 2);
    std::vector<std::string> pageTexts;
    std::stringstream split(text);
    for (std::string page; std::getline(split, page, '\f');)
        if (!page.empty() && page != "\n")
            pageTexts.push_back(page);
    EXPECT_EQ(int32_t(pageTexts.size()), pages);
    for (size_t p = 0; p < pageTexts.size(); ++p)
        EXPECT_NE(pageTexts[p].find("Letters printed"), std::string::npos) << "page " << p + 1 << "\n" << pageTexts[p].substr(0, 300);
    // The title beside a body stands once on each page the body reaches,
    // on its first line there.
    auto count = [](const std::string& page, const std::string& what) {
        int32_t n = 0;
        for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1))
            ++n;
        return n;
    };
    for (const Body& body : kBodies) {
        const std::string title = std::string("Letter ") + char(std::toupper(body.prefix));
        int32_t reached = 0;
        for (size_t p = 0; p < pageTexts.size(); ++p) {
            const std::vector<std::string> words = BodyWords(pageTexts[p]);
            const bool holds = std::any_of(
                words.begin(), words.end(), [&](const std::string& word) { return word[0] == body.prefix; });
            reached += holds ? 1 : 0;
            EXPECT_EQ(count(pageTexts[p], title), holds ? 1 : 0) << title << " on page " << p + 1;
        }
        EXPECT_GE(reached, 1) << title;
    }
}

TEST_F(GrowingTextPrintTest, EachLettersSubformPrintsItsPartsBelowItsBody)
{
    int32_t pages = 0;
    (void)Print("Printed", &pages);   // checked there
    // Laid out, the text reads down each page.
    const std::string text = kqtest::RunCommand("pdftotext -layout " + fFolder + "/letters-Printed.pdf -");
    size_t from = 0;
    for (const Body& body : kBodies)
        for (const char* part : {"-1", "-2"}) {
            const std::string name = std::string("part ") + body.prefix + part;
            const size_t at = text.find(name, from);
            ASSERT_NE(at, std::string::npos) << name << "\n" << text.substr(0, 1500);
            EXPECT_EQ(text.find(name, at + 1), std::string::npos) << name << " twice";
            // Below the body's last word.
            const std::string last = std::string(1, body.prefix) + std::to_string(body.words);
            EXPECT_LT(text.rfind(last, at), at) << name;
            from = at;
        }
}

TEST_F(GrowingTextPrintTest, AFixedFrameKeepsEveryLetterToItsFrame)
{
    int32_t pages = 0;
    const std::string text = Print("Cut", &pages);
    const std::vector<std::string> words = BodyWords(text);
    // Three details of the form's height fit one page.
    EXPECT_EQ(pages, 1);
    for (const char* word : {"a1", "b1", "c1"})
        EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
    for (const char* title : {"Letter A", "Letter B", "Letter C"})
        EXPECT_NE(text.find(title), std::string::npos) << title << "\n" << text.substr(0, 600);
}

// The times a text holds another.
int32_t Occurrences(const std::string& text, const std::string& what)
{
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// (Each test prints once: every client's start-up method makes the
// letters again.)
// A subform's fixed frame holds its header at its top, the rows that fit
// from the first, copies of its row band's static objects in the room left
// and its break area at its bottom.
TEST_F(GrowingTextPrintTest, AFixedFrameSubformPrintsTheRowsThatFitThenEmptyRowsAndItsBreakArea)
{
    const auto count = Occurrences;
    int32_t pages = 0;
    const std::string text = Print("Boxed", &pages);
    EXPECT_EQ(pages, 1);
    // Per letter: the small frame's one row, the large frame's two rows and
    // two empty ones.
    EXPECT_EQ(count(text, "Boxed parts"), 6) << text;
    EXPECT_EQ(count(text, "End of parts"), 6) << text;
    EXPECT_EQ(count(text, "Row"), 15) << text;
    size_t from = 0;
    for (const Body& body : kBodies) {
        const std::string first = std::string("part ") + body.prefix + "-1";
        const std::string second = std::string("part ") + body.prefix + "-2";
        EXPECT_EQ(count(text, first), 2) << first << "\n" << text;
        EXPECT_EQ(count(text, second), 1) << second << "\n" << text;
        // The small frame's row, then the large frame's two.
        const size_t small = text.find(first, from);
        const size_t large = small == std::string::npos ? small : text.find(first, small + 1);
        ASSERT_NE(large, std::string::npos) << first;
        EXPECT_GT(text.find(second, from), large) << second;
        from = large;
    }
}

// A related table's subform shows each record's related records in its
// frame of three rows: Ann's fourth work is left out, Bo's one work is
// followed by two empty rows.
TEST_F(GrowingTextPrintTest, ARelatedTablesSubformPrintsEachRecordsRelatedRecords)
{
    const auto count = Occurrences;
    int32_t pages = 0;
    const std::string writers = Print("Printed", &pages, "Writers", 2);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(count(writers, "Their works"), 2) << writers;
    EXPECT_EQ(count(writers, "All works"), 2) << writers;
    EXPECT_EQ(count(writers, "Work"), 6) << writers;
    for (const char* title : {"w1", "w2", "w3", "x1"})
        EXPECT_EQ(count(writers, title), 1) << title << "\n" << writers;
    EXPECT_EQ(count(writers, "w4"), 0) << writers;
    EXPECT_LT(writers.find("Ann"), writers.find("w1"));
    EXPECT_LT(writers.find("w3"), writers.find("Bo"));
    EXPECT_LT(writers.find("Bo"), writers.find("x1"));
}

// A subform whose frame grows prints every row, continuing on the next
// page under its header again, its break area closing each page it
// reaches and its list; the objects beside it print once.
TEST_F(GrowingTextPrintTest, AGrowingSubformPrintsEveryRowOnceAcrossThePages)
{
    const auto count = Occurrences;
    int32_t pages = 0;
    // Each letter's two tall rows take two pages.
    const std::string grown = Print("Grown", &pages);
    EXPECT_EQ(pages, 6);
    std::vector<std::string> pageTexts;
    std::stringstream split(grown);
    for (std::string page; std::getline(split, page, '\f');)
        if (!page.empty() && page != "\n")
            pageTexts.push_back(page);
    ASSERT_EQ(int32_t(pageTexts.size()), pages) << grown;
    for (size_t p = 0; p < pageTexts.size(); ++p) {
        const Body& body = kBodies[p / 2];
        const std::string& page = pageTexts[p];
        EXPECT_EQ(count(page, "Letters grown"), 1) << "page " << p + 1;
        EXPECT_EQ(count(page, "Tall parts"), 1) << "page " << p + 1;
        EXPECT_EQ(count(page, "Tall end"), 1) << "page " << p + 1;
        EXPECT_EQ(count(page, "Row end"), 1) << "page " << p + 1;
        const std::string part = std::string("part ") + body.prefix + (p % 2 == 0 ? "-1" : "-2");
        EXPECT_EQ(count(page, part), 1) << part << " on page " << p + 1 << "\n" << page;
        // The title beside the list, once, on the list's first page.
        const std::string title = std::string("Letter ") + char(std::toupper(body.prefix));
        EXPECT_EQ(count(page, title), p % 2 == 0 ? 1 : 0) << title << " on page " << p + 1;
    }
}

// The words of the bodies with their boxes, as pdftotext -bbox reads them.
struct PlacedWord {
    std::string word;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
};

std::vector<PlacedWord> PlacedBodyWords(const std::string& html)
{
    std::vector<PlacedWord> words;
    auto attribute = [](const std::string& tag, const char* name) {
        const size_t at = tag.find(std::string(name) + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(tag.substr(at + std::strlen(name) + 2));
    };
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const size_t close = html.find('>', at);
        const size_t end = html.find("</word>", close);
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string tag = html.substr(at, close - at);
        PlacedWord word;
        word.word = html.substr(close + 1, end - close - 1);
        if (BodyWords(word.word).size() != 1)
            continue;
        word.xMin = attribute(tag, "xMin");
        word.xMax = attribute(tag, "xMax");
        word.yMin = attribute(tag, "yMin");
        words.push_back(word);
    }
    return words;
}

TEST_F(GrowingTextPrintTest, AMethodsAlignmentAndTheFieldsColourHoldForEveryGrownLine)
{
    int32_t pages = 0;
    const std::string text = Print("Aligned", &pages);
    std::vector<std::string> expected;
    for (const Body& body : kBodies)
        for (int32_t n = 1; n <= body.words; ++n)
            expected.push_back(std::string(1, body.prefix) + std::to_string(n));
    EXPECT_EQ(BodyWords(text), expected) << text.substr(0, 2000);
    const std::string pdf = fFolder + "/letters-Aligned.pdf";
    // Every line of the bodies (words sharing a top on a page) ends at the
    // field's right edge; their starts differ.
    const std::string boxes = kqtest::RunCommand("pdftotext -bbox " + pdf + " -");
    std::vector<std::pair<double, double>> lines;   // (start, end) per line
    double lastTop = -1;
    for (const PlacedWord& word : PlacedBodyWords(boxes)) {
        if (lines.empty() || std::abs(word.yMin - lastTop) > 1.0)
            lines.emplace_back(word.xMin, word.xMax);
        lines.back().first = std::min(lines.back().first, word.xMin);
        lines.back().second = std::max(lines.back().second, word.xMax);
        lastTop = word.yMin;
    }
    ASSERT_GE(lines.size(), size_t(10)) << boxes.substr(0, 2000);
    double leastStart = lines.front().first;
    double mostStart = lines.front().first;
    double rightEdge = 0;
    for (const auto& line : lines)
        rightEdge = std::max(rightEdge, line.second);
    for (const auto& [start, end] : lines) {
        // A line that ends the text keeps its last space: a space short.
        EXPECT_NEAR(end, rightEdge, 4.5) << "a line that starts at " << start;
        leastStart = std::min(leastStart, start);
        mostStart = std::max(mostStart, start);
    }
    EXPECT_GT(mostStart - leastStart, 5.0);
    // The body's text is filled in the field's red (0xDD0806).
    const std::string uncompressed = fFolder + "/letters-Aligned-qdf.pdf";
    (void)kqtest::RunCommand("qpdf --qdf --object-streams=disable " + pdf + " " + uncompressed);
    std::ifstream in(uncompressed, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t red = 0;
    std::istringstream operations(content);
    std::vector<std::string> recent;
    for (std::string word; operations >> word;) {
        if (word == "rg" && recent.size() >= 3) {
            const double r = std::atof(recent[recent.size() - 3].c_str());
            const double g = std::atof(recent[recent.size() - 2].c_str());
            const double b = std::atof(recent[recent.size() - 1].c_str());
            red += std::abs(r - 0xDD / 255.0) < 0.01 && std::abs(g - 0x08 / 255.0) < 0.01
                    && std::abs(b - 0x06 / 255.0) < 0.01
                ? 1
                : 0;
        }
        recent.push_back(word);
        if (recent.size() > 3)
            recent.erase(recent.begin());
    }
    EXPECT_GE(red, 1) << "no text in the field's red";
}

} // namespace growing_text_print_test
