// The text file output, read back by Python's csv module: the title row and
// the lines of cells as the run hands them, the delimiters as stored, an
// empty cell for no value and for a repeated one, the first summary of a
// break cell, and the ends of lines by record delimiter.
#include "report/CQR_FileOutput.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/ReportText.h"
#include "report/tests/ReportTestStructure.h"

#include "framework/core/VReal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows Python's csv module reads from the file, one line per row,
// cells joined by "|".
std::string CsvRows(const std::string& path, char delimiter)
{
    const std::string script = "import csv,sys\n"
                               "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                               "    for row in csv.reader(f, delimiter=sys.argv[2], quoting=csv.QUOTE_NONE):\n"
                               "        print('|'.join(row))\n";
    const std::string scriptPath = path + ".py";
    std::ofstream(scriptPath) << script;
    const std::string command = "python3 '" + scriptPath + "' '" + path + "' '" + std::string(1, delimiter) + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
    }
    return out;
}

class CQR_FileOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-report-output-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(fFolder); }

    static CGenValueArray* Values(std::vector<VValueSingle*> values)
    {
        auto* array = new CGenValueArray;
        for (VValueSingle* v : values)
            array->AppendValue(v);
        return array;
    }

    ReportTestStructure fStructure;
    CQR_Document fDoc{nullptr, 1};
    std::string fFolder;
};

TEST_F(CQR_FileOutputTest, LinesReadBackAsTheirCells)
{
    const std::string path = fFolder + "/report.txt";
    CQR_FileOutput output(&fDoc, path);
    EXPECT_EQ(output.FieldDelimiter(), 9);
    EXPECT_EQ(output.RecordDelimiter(), 13);
    ASSERT_TRUE(output.Open());
    output.StartTitleRow();
    output.PutTitleCell(NewTextValue("Customer"), nullptr, -1, true, true);
    output.PutTitleCell(NewTextValue("Total"), nullptr, -1, true, true);
    output.EndTitleRow();
    output.StartLine(1);
    output.PutCell(Values({NewTextValue("Acme \x8E")}), nullptr, 1, false);
    output.PutCell(Values({new VReal(12.5)}), nullptr, 1, false);
    output.EndLine();
    output.StartLine(1);
    output.PutCell(Values({NewTextValue("Acme \x8E")}), nullptr, 1, /*repeated=*/true);
    output.PutCell(nullptr, nullptr, 1, false);
    output.EndLine();
    output.StartLine(2);
    output.PutCell(Values({}), nullptr, 2, false);
    output.PutCell(Values({new VReal(30), new VReal(15)}), nullptr, 2, false);
    output.EndLine();
    output.Close();
    const std::string bytes = Slurp(path);
    EXPECT_EQ(bytes.substr(0, 16), "Customer\tTotal\r\n");
    // The Mac letter goes out as its Windows ANSI byte.
    EXPECT_NE(bytes.find("Acme \xE9\t12.5\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(CsvRows(path, '\t'), "Customer|Total\nAcme \xC3\xA9|12.5\n|\n|30\n");
}

TEST_F(CQR_FileOutputTest, TheRecordDelimiterEndsEveryLine)
{
    struct Case {
        uint8_t record;
        std::string expected;
    };
    const Case cases[] = {{13, "a\r\nb\r\n"}, {10, "a\nb\n"}, {'#', "a#b#"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.record));
        const std::string path = fFolder + "/ends.txt";
        CQR_FileOutput output(&fDoc, path);
        output.SetDelimiters(',', c.record);
        ASSERT_TRUE(output.Open());
        for (const char* cell : {"a", "b"}) {
            output.StartLine(1);
            output.PutCell(Values({NewTextValue(cell)}), nullptr, 1, false);
            output.EndLine();
        }
        output.Close();
        EXPECT_EQ(Slurp(path), c.expected);
    }
}

TEST_F(CQR_FileOutputTest, AFileThatCannotBeMadeFailsTheOpen)
{
    CQR_FileOutput output(&fDoc, fFolder + "/no/such/folder/report.txt");
    EXPECT_FALSE(output.Open());
    output.Close();
    CQR_FileOutput none(&fDoc, std::string());
    EXPECT_FALSE(none.Open());
    // A bare name lies in the client-local folder, never the current one.
    CQR_FileOutput bare(&fDoc, "kq-report-bare.txt");
    std::string where;
    bare.GetDestination(&where);
    EXPECT_EQ(where.front(), '/') << where;
    EXPECT_EQ(where.substr(where.rfind('/') + 1), "kq-report-bare.txt") << where;
}

} // namespace

// A number's text kept from before is the text of that number in that
// format, whatever was formatted in between; other values are formatted
// each time.
TEST(ReportNumberTextsTest, KeptTextsAreThoseOfTheirNumberAndFormat)
{
    const double numbers[] = {12.5, 0, -3, 12.5, 1e20, 0.1 + 0.2};
    const std::string formats[] = {"", "###,##0.00", "0.0", "###,##0.00", ""};
    for (const bool ansi : {false, true}) {
        ReportNumberTexts texts(ansi);
        for (int pass = 0; pass < 2; ++pass)
            for (const std::string& format : formats)
                for (const double number : numbers) {
                    const VReal value(number);
                    const std::string expected = ansi ? ValueAnsiText(value, format) : ValueMacText(value, format);
                    EXPECT_EQ(texts.Text(value, format), expected) << number << " '" << format << "'";
                }
        std::unique_ptr<VValueSingle> word(NewTextValue("12.5"));
        EXPECT_EQ(texts.Text(*word, ""), "12.5");
    }
}
