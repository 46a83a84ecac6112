// The SYLK report text record by record, and the Gridwell output's text of
// a small report read back by Gnumeric's ssconvert to the same cells and
// by LibreOffice Calc to the same numbers.
#include "report/CQR_GridwellOutput.h"
#include "report/SylkReport.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/ReportText.h"
#include "report/tests/ReportTestStructure.h"

#include "framework/core/VReal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string Records(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\r')
            c = '\n';
    return out;
}

std::string RunShell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return out;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

CGenValueArray* Values(std::vector<VValueSingle*> values)
{
    auto* array = new CGenValueArray;
    for (VValueSingle* v : values)
        array->AppendValue(v);
    return array;
}

} // namespace

TEST(SylkReportTest, RecordsAsWritten)
{
    SylkReport sylk;
    sylk.Begin();
    sylk.AddPictureFormat(1, "0.00");
    sylk.AddFont(-1, "Helvetica", 9, 0);
    sylk.AddFont(100, "Times", 12, 1 | 4);
    sylk.AddFont(7, "Courier", 10, 2 | 8 | 16);
    sylk.PutFormat(1, 1, 0, -1, 'L');
    sylk.PutCell(1, 1, "Name");
    sylk.PutFormat(2, 1, 99, 55, 'R');   // neither key was added
    sylk.PutCell(2, 1, "a;b\rc");
    sylk.PutFormat(1, 2, 1, 100, 'C');
    sylk.PutCell(1, 2, "12.5");
    sylk.PutFormat(1, 3, 1, 7, 'R');
    sylk.PutCell(1, 3, "");
    EXPECT_EQ(sylk.GetLastRow(), 3);
    sylk.End();
    EXPECT_EQ(Records(sylk.Text()),
        "ID;PKQREPORT;N;E\n"
        "P;P0.00\n"
        "P;FHelvetica;M180;\n"
        "P;FTimes;M240;SBU\n"
        "P;FCourier;M200;SIOH\n"
        "F;X1;Y1;SM1L;\n"
        "C;KName\n"
        "F;X2;\n"
        "C;Ka;b\nc\n"
        "F;X1;Y2;P1;SM2C;\n"
        "C;K12.5\n"
        "F;Y3;P1;SM3R;\n"
        "C;K\n"
        "E\n");
    EXPECT_EQ(sylk.Text().find('\n'), std::string::npos);
}

class GridwellOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-report-sylk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        for (const char* title : {"Customer", "Total"}) {
            CQR_Column* column = fDoc.AppendColumn();
            column->title = title;
            column->breakLines.resize(1);
        }
        fDoc.ColumnAt(1)->titleFont.justification = 9;
        fDoc.ColumnAt(1)->breakLines[0].font.justification = 1;
    }
    void TearDown() override { std::filesystem::remove_all(fFolder); }

    // The report of two customers and their total through the output.
    std::string Report()
    {
        std::string text;
        CQR_GridwellOutput output(&fDoc, &text);
        EXPECT_TRUE(output.Open());
        output.StartTitleRow();
        for (int16_t c = 0; c < 2; ++c)
            output.PutTitleCell(NewTextValue(fDoc.ColumnAt(c)->title), fDoc.ColumnAt(c), -1, true, true);
        output.EndTitleRow();
        const char* names[] = {"Acme", "Acme", "Baker"};
        const double totals[] = {20, 428.12, 279.91};
        for (int i = 0; i < 3; ++i) {
            output.StartLine(1);
            output.PutCell(Values({NewTextValue(names[i])}), fDoc.ColumnAt(0), 1, i == 1);
            output.PutCell(Values({new VReal(totals[i])}), fDoc.ColumnAt(1), 1, false);
            output.EndLine();
        }
        output.StartLine(2);
        output.PutCell(Values({NewTextValue("All")}), fDoc.ColumnAt(0), 2, false);
        output.PutCell(Values({new VReal(728.03)}), fDoc.ColumnAt(1), 2, false);
        output.EndLine();
        output.Close();
        return text;
    }

    ReportTestStructure fStructure;
    CQR_Document fDoc{nullptr, 1};
    std::string fFolder;
};

TEST_F(GridwellOutputTest, TheTextOfAReport)
{
    const std::string records = Records(Report());
    // Two columns: two picture formats, then each column's title, data
    // and break-line fonts.
    EXPECT_EQ(records.substr(0, records.find("F;")),
        "ID;PKQREPORT;N;E\nP;P\nP;P\n"
        "P;FHelvetica;M180;\nP;FHelvetica;M180;\nP;FHelvetica;M180;\n"
        "P;FHelvetica;M180;\nP;FHelvetica;M180;\nP;FHelvetica;M180;\n");
    // Titles on row 1 with their title fonts (1 and 4), no picture; the
    // second title right-justified.
    EXPECT_NE(records.find("F;X1;Y1;SM1L;\nC;KCustomer\nF;X2;SM4R;\nC;KTotal\n"), std::string::npos) << records;
    // A detail line: picture 1 and data font 2; the repeated name empty.
    EXPECT_NE(records.find("F;X1;Y2;P1;SM2L;\nC;KAcme\nF;X2;P2;SM5L;\nC;K20\n"), std::string::npos) << records;
    EXPECT_NE(records.find("F;X1;Y3;P1;SM2L;\nC;K\n"), std::string::npos) << records;
    // A break cell: the data font's number, the break line's alignment.
    EXPECT_NE(records.find("F;X2;P2;SM5C;\nC;K728.03\nE\n"), std::string::npos) << records;
}

TEST_F(GridwellOutputTest, AHiddenColumnKeepsTheNumbersOfTheOthers)
{
    fDoc.ColumnAt(0)->hidden = true;
    std::string text;
    CQR_GridwellOutput output(&fDoc, &text);
    ASSERT_TRUE(output.Open());
    output.StartTitleRow();
    output.PutTitleCell(NewTextValue("Total"), fDoc.ColumnAt(1), -1, true, true);
    output.StartLine(1);
    output.PutCell(Values({new VReal(5)}), fDoc.ColumnAt(1), 1, false);
    output.Close();
    EXPECT_EQ(Records(text),
        "ID;PKQREPORT;N;E\nP;P\nP;FHelvetica;M180;\nP;FHelvetica;M180;\nP;FHelvetica;M180;\n"
        "F;X1;Y1;SM1R;\nC;KTotal\nF;Y2;P1;SM2L;\nC;K5\nE\n");
}

TEST_F(GridwellOutputTest, SpreadsheetsReadTheCells)
{
    const std::string path = fFolder + "/report.slk";
    std::ofstream(path, std::ios::binary) << Report();
    const std::string expected = "Customer,Total\nAcme,20\n,428.12\nBaker,279.91\nAll,728.03\n";
    // Gnumeric.
    const std::string gnumeric = fFolder + "/gnumeric.csv";
    RunShell("ssconvert '" + path + "' '" + gnumeric + "'");
    EXPECT_EQ(ReadWhole(gnumeric), expected);
    // LibreOffice Calc, with a profile of the test's own.
    RunShell("cd '" + fFolder + "' && soffice -env:UserInstallation=file://" + fFolder
        + "/profile --headless --convert-to csv --outdir '" + fFolder + "/calc' '" + path + "'");
    // Calc takes a cell text without quotes for a number, so the texts
    // (which the Gridwell area reads as they are) read as 0 there; the
    // numbers are the same.
    std::string calc = ReadWhole(fFolder + "/calc/report.csv");
    calc.erase(std::remove(calc.begin(), calc.end(), '"'), calc.end());
    EXPECT_EQ(calc, "0,0\n0,20\n0,428.12\n0,279.91\n0,728.03\n");
}
