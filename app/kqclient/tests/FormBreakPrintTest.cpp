// The built kqclient, headless, against the built kqserver serving the
// sample with a table of sales added: a start-up method makes twelve sales
// in scrambled order, declares their amounts accumulated and sorts them by
// region, city and amount; --print-form then prints them through an output
// form with a break header per region and three break areas (a city's, a
// region's and the report's end), whose form method shows the subtotal and
// the break level in each. The PDF passes qpdf's check; pdftotext -layout
// reads the break headers and break areas in order, at each change of city
// and of region, with the sums SQLite gives over the server's store. Set
// break levels keeps the breaks to the regions, each on its own page. Each sale's note grows
// when printed: the tag under it stands the form's gap below its last line
// (pdftotext -bbox).
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace form_break_print_test {

struct Sale {
    const char* region;
    const char* city;
    int32_t amount;
    int32_t noteWords;
};
// Scrambled: the sort puts them in order.
constexpr Sale kSales[] = {{"South", "Dale", 40, 30}, {"North", "Brae", 25, 5}, {"North", "Alba", 10, 1},
    {"South", "Cove", 70, 45}, {"North", "Alba", 15, 12}, {"South", "Esk", 5, 2}, {"North", "Brae", 35, 60},
    {"South", "Dale", 20, 8}, {"North", "Alba", 30, 3}, {"South", "Cove", 55, 20}, {"South", "Esk", 65, 1},
    {"North", "Brae", 45, 25}};
constexpr int32_t kSaleCount = int32_t(std::size(kSales));

// The number of the n-th method the test adds (from 1), after the
// shipped sample's own.
int AddedMethod(int n)
{
    std::ifstream in(KQ_SAMPLE_SOURCE);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("method \"", 0) == 0)
            ++count;
    return count + n;
}

std::string Structure()
{
    // Header 0-20, the break headers 20-40 (a region's) and 40-60 (a
    // city's), the detail 60-120 (the note grows, the tag stands 4 pixels
    // under it), break areas 120-140 (a city's), 140-160 (a region's) and
    // 160-180 (the end), the footer 180-200.
    std::string text = "\ntable Sales\n"
                       "    field Region alpha length 10\n"
                       "    field City alpha length 10\n"
                       "    field Amount longint\n"
                       "    field Tag alpha length 10\n"
                       "    field Note text\n"
                       "    form Printed method "
        + std::to_string(AddedMethod(4))
        + " list-lines 20 120 140 200 break-areas 160 180 break-headers 40 60\n"
          "end\n"
          "form-layout Sales Printed\n"
          "    font 3 \"Liberation Sans\"\n"
          "    page\n"
          "        text 2 8 18 300 \"SalesPrinted\" font 3 size 12\n"
          "        text 22 8 38 80 \"Hdr\" font 3 size 12\n"
          "        field 22 90 38 170 Region font 3 size 12\n"
          "        text 42 8 58 80 \"CityHdr\" font 3 size 12\n"
          "        field 42 90 58 170 City font 3 size 12\n"
          "        field 62 8 78 80 Region font 3 size 12\n"
          "        field 62 90 78 170 City font 3 size 12\n"
          "        field 62 180 78 260 Amount font 3 size 12\n"
          "        field 80 8 96 400 Note font 3 size 12 grow\n"
          "        field 100 8 116 100 Tag font 3 size 12\n"
          "        text 122 8 138 120 \"CityTotal\" font 3 size 12\n"
          "        field 122 125 138 200 City font 3 size 12\n"
          "        active 122 210 138 400 vTotal 0 font 3 size 12\n"
          "        text 142 8 158 120 \"RegionTotal\" font 3 size 12\n"
          "        field 142 125 158 200 Region font 3 size 12\n"
          "        active 142 210 158 400 vTotal 0 font 3 size 12\n"
          "        text 162 8 178 120 \"GrandTotal\" font 3 size 12\n"
          "        active 162 210 178 400 vTotal 0 font 3 size 12\n"
          "        text 182 8 198 300 \"SalesFooter\" font 3 size 12\n"
          "    end\n"
          "end\n";
    text += "\nmethod \"MakeSales\"\n";
    for (int32_t r = 0; r < kSaleCount; ++r) {
        const Sale& sale = kSales[r];
        const std::string number = std::to_string(r + 1);
        text += "    Prepare new record([Sales])\n"
                "    [Sales]Region:=\""
            + std::string(sale.region) + "\"\n    [Sales]City:=\"" + sale.city + "\"\n    [Sales]Amount:="
            + std::to_string(sale.amount) + "\n    [Sales]Tag:=\"tag" + number
            + "\"\n"
              "    $note:=\"\"\n"
              "    For($i;1;"
            + std::to_string(sale.noteWords) + ")\n        $note:=$note+\"n" + number
            + "w\"+Value to text($i)+\" \"\n"
              "    End for\n"
              "    [Sales]Note:=$note\n"
              "    Save record([Sales])\n";
    }
    text += "    Select all records([Sales])\n"
            "    Accumulate([Sales]Amount)\n"
            "    Sort by fields([Sales];[Sales]Region;>;[Sales]City;>;[Sales]Amount;>)\n"
            "end method\n\n"
            "method \"MakeSalesByRegion\"\n"
            "    MakeSales\n"
            "    Set break levels(1;1)\n"
            "end method\n\n"
            "method \"PrintSalesByCommand\"\n"
            "    MakeSales\n"
            "    Print selection([Sales];\"Printed\";*)\n"
            "    vSalesPrinted:=OK\n"
            "end method\n\n"
            "method \"Sales breaks\"\n"
            "    If(Call frame flag=6)\n"
            "        vTotal:=\"sum\"+Value to text(Subtotal([Sales]Amount))+\" at\"+Value to text(Break level)\n"
            "    End if\n"
            "end method\n\n";
    const std::string hash = "pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
                             "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141";
    text += "user Pia password " + hash + " startup \"MakeSales\"\n";
    text += "user Ola password " + hash + " startup \"MakeSalesByRegion\"\n";
    text += "user Uma password " + hash + " startup \"PrintSalesByCommand\"\n";
    return text;
}

// The rows of the query's first columns, each row's columns joined by
// spaces.
std::vector<std::string> SqliteRows(const std::string& path, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    row += (c > 0 ? " " : "") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
                rows.push_back(row);
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The lines of pdftotext -layout that hold one of the words, their runs of
// spaces made one.
std::vector<std::string> LinesWith(const std::string& text, const std::vector<std::string>& words)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream split(line);
        std::string joined;
        bool holds = false;
        for (std::string word; split >> word;) {
            holds = holds || std::find(words.begin(), words.end(), word) != words.end();
            joined += (joined.empty() ? "" : " ") + word;
        }
        if (holds)
            lines.push_back(joined);
    }
    return lines;
}

// A word of pdftotext -bbox with its page (from 1) and box.
struct PlacedWord {
    std::string word;
    int32_t page = 0;
    double yMin = 0;
    double yMax = 0;
};

std::vector<PlacedWord> PlacedWords(const std::string& html)
{
    std::vector<PlacedWord> words;
    auto attribute = [](const std::string& tag, const char* name) {
        const size_t at = tag.find(std::string(name) + "=\"");
        return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + std::strlen(name) + 2);
    };
    int32_t page = 0;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (html.compare(at, 6, "<page ") == 0) {
            ++page;
            continue;
        }
        if (html.compare(at, 6, "<word ") != 0)
            continue;
        const size_t close = html.find('>', at);
        const size_t end = html.find("</word>", close);
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string tag = html.substr(at, close - at);
        words.push_back({html.substr(close + 1, end - close - 1), page, attribute(tag, "yMin"), attribute(tag, "yMax")});
    }
    return words;
}

class FormBreakPrintTest : public ServedSampleTest {
protected:
    FormBreakPrintTest()
    {
        fShippedSample = true;
        fStructureOptions = Structure();
    }

    std::string Store() const { return fFolder + "/served/Records.sqlite"; }

    // Prints the sales as the user's start-up left them; the PDF's path.
    std::string Print(const std::string& user)
    {
        const std::string pdf = fFolder + "/sales-" + user + ".pdf";
        NativeChildProcess client;
        if (StartClient(user, "alice-pw", &client, {"--print-form", "Sales;Printed", "--pdf", pdf}) != 0)
            return pdf;
        int32_t status = -1;
        const std::string output = ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("kqclient: records printed: Sales;Printed to " + pdf + " ("
                      + std::to_string(kSaleCount) + " records on "),
            std::string::npos)
            << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        const std::string check = kqtest::RunCommand("qpdf --check " + pdf);
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        EXPECT_EQ(check.find("<exit>"), std::string::npos) << check;
        const std::string info = kqtest::RunCommand("pdfinfo " + pdf);
        EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
        return pdf;
    }

    void KeepOnFailure(const std::string& pdf) const
    {
        if (!testing::Test::HasFailure())
            return;
        std::error_code error;
        std::filesystem::create_directories(KQ_TEST_OUTPUT_DIR, error);
        std::filesystem::copy_file(pdf,
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + std::filesystem::path(pdf).filename().string(),
            std::filesystem::copy_options::overwrite_existing, error);
    }
};

// The break headers and break areas of the Printed form for the sales
// sorted on three levels with no levels set (the first two), as SQLite
// sums them.
std::vector<std::string> TwoLevelBreaks(const std::string& store)
{
    std::vector<std::string> expected;
    const std::vector<std::string> regions
        = SqliteRows(store, "SELECT Region, SUM(Amount) FROM Sales GROUP BY Region ORDER BY Region");
    const std::vector<std::string> cities = SqliteRows(
        store, "SELECT Region, City, SUM(Amount) FROM Sales GROUP BY Region, City ORDER BY Region, City");
    EXPECT_EQ(regions.size(), size_t(2));
    EXPECT_EQ(cities.size(), size_t(5));
    for (const std::string& region : regions) {
        const std::string name = region.substr(0, region.find(' '));
        expected.push_back("Hdr " + name);
        for (const std::string& city : cities) {
            std::istringstream columns(city);
            std::string cityRegion, cityName, sum;
            columns >> cityRegion >> cityName >> sum;
            if (cityRegion == name) {
                expected.push_back("CityHdr " + cityName);
                expected.push_back("CityTotal " + cityName + " sum" + sum + " at2");
            }
        }
        expected.push_back("RegionTotal " + name + " sum" + region.substr(region.find(' ') + 1) + " at1");
    }
    for (const std::string& total : SqliteRows(store, "SELECT SUM(Amount) FROM Sales"))
        expected.push_back("GrandTotal sum" + total + " at0");
    return expected;
}

// Sorted on three levels with no levels set, the breaks are processed for
// the first two: a region's header and a city's before their first sale
// (the city's alone at a change of city), a city's break area after its
// last (level 2), a region's after its last city (level 1)
// and the end's after everything (level 0), each with the subtotal of the
// group it closes.
TEST_F(FormBreakPrintTest, BreakAreasPrintAtEachCityAndRegionChangeWithSqlitesSums)
{
    const std::string pdf = Print("Pia");
    const std::string text = kqtest::RunCommand("pdftotext -layout " + pdf + " -");
    EXPECT_EQ(LinesWith(text, {"Hdr", "CityHdr", "CityTotal", "RegionTotal", "GrandTotal"}), TwoLevelBreaks(Store())) << text;

    // Every sale once, in the sort's order, inside its region's and city's
    // groups.
    const std::vector<std::string> sorted = SqliteRows(Store(),
        "SELECT Region, City, Amount FROM Sales ORDER BY Region, City, Amount");
    std::vector<std::string> details;
    for (const std::string& line : LinesWith(text, {"North", "South"}))
        if (line.rfind("Hdr", 0) != 0 && line.rfind("RegionTotal", 0) != 0)
            details.push_back(line);
    EXPECT_EQ(details, sorted) << text;
    // The header and the footer on every page.
    std::vector<std::string> pages;
    std::stringstream split(text);
    for (std::string page; std::getline(split, page, '\f');)
        if (page.find_first_not_of(" \n") != std::string::npos)
            pages.push_back(page);
    ASSERT_GE(pages.size(), size_t(1));
    for (size_t p = 0; p < pages.size(); ++p) {
        EXPECT_NE(pages[p].find("SalesPrinted"), std::string::npos) << "page " << p + 1;
        EXPECT_NE(pages[p].find("SalesFooter"), std::string::npos) << "page " << p + 1;
    }
    KeepOnFailure(pdf);
}

// The language's Print selection prints through the same areas, as a job
// of its own spooled into the session's runtime folder.
TEST_F(FormBreakPrintTest, PrintSelectionPrintsTheFormsBreakAreas)
{
    int32_t status = -1;
    const std::string output = RunClient("Uma", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: variable vSalesPrinted = 1"), std::string::npos) << output;
    std::vector<std::string> spooled;
    for (const auto& entry : std::filesystem::directory_iterator(fFolder))
        if (entry.path().filename().string().rfind("kqclient-print-", 0) == 0 && entry.path().extension() == ".pdf")
            spooled.push_back(entry.path().string());
    ASSERT_EQ(spooled.size(), size_t(1)) << output;
    const std::string check = kqtest::RunCommand("qpdf --check " + spooled[0]);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    const std::string text = kqtest::RunCommand("pdftotext -layout " + spooled[0] + " -");
    EXPECT_EQ(LinesWith(text, {"Hdr", "CityHdr", "CityTotal", "RegionTotal", "GrandTotal"}), TwoLevelBreaks(Store())) << text;
    KeepOnFailure(spooled[0]);
}

// Set break levels(1;1) keeps the breaks to the first sort level: no
// city's header or area, each region's at level 1, then the end; a
// region's break begins a new page.
TEST_F(FormBreakPrintTest, BreakLevelsSetByTheLanguageKeepTheBreaksToTheRegions)
{
    const std::string pdf = Print("Ola");
    const std::string text = kqtest::RunCommand("pdftotext -layout " + pdf + " -");
    std::vector<std::string> expected;
    for (const std::string& region :
        SqliteRows(Store(), "SELECT Region, SUM(Amount) FROM Sales GROUP BY Region ORDER BY Region")) {
        const size_t space = region.find(' ');
        expected.push_back("Hdr " + region.substr(0, space));
        expected.push_back("RegionTotal " + region.substr(0, space) + " sum" + region.substr(space + 1) + " at1");
    }
    const std::vector<std::string> total = SqliteRows(Store(), "SELECT SUM(Amount) FROM Sales");
    ASSERT_EQ(total.size(), size_t(1));
    expected.push_back("GrandTotal sum" + total[0] + " at0");
    EXPECT_EQ(LinesWith(text, {"Hdr", "CityHdr", "CityTotal", "RegionTotal", "GrandTotal"}), expected) << text;
    // The south begins a page, under the header, after the north's footer.
    const size_t north = text.find("RegionTotal");
    const size_t south = text.find("Hdr", text.find("Hdr") + 1);
    ASSERT_NE(south, std::string::npos) << text;
    const std::string between = text.substr(north, south - north);
    EXPECT_NE(between.find('\f'), std::string::npos) << between;
    EXPECT_NE(between.find("SalesFooter"), std::string::npos) << between;
    EXPECT_NE(between.find("SalesPrinted"), std::string::npos) << between;

    // The notes grow: each sale's tag stands the form's 4-pixel gap under
    // its note's last line, so a note of several lines pushes it down.
    const std::vector<PlacedWord> words = PlacedWords(kqtest::RunCommand("pdftotext -bbox " + pdf + " -"));
    int32_t pushed = 0;
    for (int32_t r = 1; r <= kSaleCount; ++r) {
        const std::string last = "n" + std::to_string(r) + "w" + std::to_string(kSales[r - 1].noteWords);
        const std::string first = "n" + std::to_string(r) + "w1";
        const std::string tag = "tag" + std::to_string(r);
        const auto find = [&](const std::string& word) {
            return std::find_if(words.begin(), words.end(), [&](const PlacedWord& w) { return w.word == word; });
        };
        const auto lastWord = find(last);
        const auto firstWord = find(first);
        const auto tagWord = find(tag);
        ASSERT_NE(lastWord, words.end()) << last;
        ASSERT_NE(firstWord, words.end()) << first;
        ASSERT_NE(tagWord, words.end()) << tag;
        EXPECT_EQ(tagWord->page, lastWord->page) << tag;
        // The note's line box and the tag's: 16 pixels each, 4 between.
        const double lineTop = lastWord->yMin;
        EXPECT_GT(tagWord->yMin, lastWord->yMax) << tag;
        EXPECT_NEAR(tagWord->yMin - lineTop, 20.0, 3.0) << tag;
        if (firstWord->page == tagWord->page && tagWord->yMin - firstWord->yMin > 30.0)
            ++pushed;
    }
    // The long notes take several lines.
    EXPECT_GE(pushed, 3);
    KeepOnFailure(pdf);
}

} // namespace form_break_print_test
