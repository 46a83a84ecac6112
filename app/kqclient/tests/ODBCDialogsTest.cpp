// The dialogs of a transfer through a data source in the built kqclient
// against the built kqserver, through the unixODBC driver manager and
// SQLite's driver on a file of the test's own, answered by scripted input
// on the headless frame. The export (Export through SQL with *) offers the
// remote table's columns unpaired; clicks pair the first with Age and the
// second with Name and leave the third unpaired, and the file holds the
// records so. The import (Import through SQL with *) offers the columns
// paired in order, which would put the numbers into Name; clicks pair the
// first with Age and the second with Name, and the records come in so.
// Cancelling either transfers nothing. The settings BLOB then holds the
// pairing chosen, in the settings stream of a transfer through a data
// source, and a second run with it and without the dialog pairs the same.
// Browse offers the driver manager's data sources, and the one chosen in
// the list takes the export.
// The export dialog after its answers matches
// tests/data/dialog-ODBC-Export.png.
#include "app/kqclient/tests/AnsweredDialogTest.h"
#include "importexport/odbc/ODBCSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace odbc_dialogs_test {

using kqtest::Click;
using kqtest::DialogWindow;

const char* const kStructure = R"kq(
table Pals
    field Name alpha length 40
    field Age longint
end

method "Pals dump"
    Select all records([Pals])
    Sort by fields([Pals]Age)
    $dump:=Value to text(Records in table([Pals]))
    First record([Pals])
    For($i;1;Records in selection([Pals]))
        $dump:=$dump+"{"+[Pals]Name+"|"+Value to text([Pals]Age)+"}"
        Next record([Pals])
    End for
    $0:=$dump
end method

method "Connect pals"
    Document to BLOB(Temporary folder+"kq-odbc-dsn";$blob)
    $dsn:=BLOB to text($blob;3)
    SQL connect($dsn;"";"")
end method

method "Pals out"
    Connect pals
    SQL execute("CREATE TABLE pals_out (years INTEGER, label VARCHAR(40), spare VARCHAR(10))")
    For($i;1;3)
        Prepare new record([Pals])
        [Pals]Name:="Pal"+Value to text($i)
        [Pals]Age:=$i*11
        Save record([Pals])
    End for
    Select all records([Pals])
    Set BLOB size($settings;0)
    Export through SQL([Pals];"pals_out";$settings;*)
    vExported:=Value to text(OK)
    If(vExported="1")
        BLOB to document(Temporary folder+"kq-odbc-out-settings";$settings)
        $create:="CREATE TABLE pals_again (years INTEGER, label VARCHAR(40), "
        SQL execute($create+"spare VARCHAR(10))")
        Export through SQL([Pals];"pals_again";$settings)
        vAgain:=Value to text(OK)
    End if
    SQL disconnect
    Quit
end method

method "Pals in"
    Connect pals
    SQL execute("CREATE TABLE pals_in (years INTEGER, label VARCHAR(40))")
    SQL execute("INSERT INTO pals_in VALUES (7, 'Ann')")
    SQL execute("INSERT INTO pals_in VALUES (70, 'Bo')")
    Set BLOB size($settings;0)
    Import through SQL([Pals];"pals_in";$settings;*)
    vImported:=Value to text(OK)
    vPals:=Pals dump
    If(vImported="1")
        BLOB to document(Temporary folder+"kq-odbc-in-settings";$settings)
        Import through SQL([Pals];"pals_in";$settings)
        vPalsAgain:=Pals dump
    End if
    SQL disconnect
    Quit
end method

method "Pals elsewhere"
    Connect pals
    For($i;1;3)
        Prepare new record([Pals])
        [Pals]Name:="Pal"+Value to text($i)
        [Pals]Age:=$i*11
        Save record([Pals])
    End for
    SQL execute("CREATE TABLE pals_gone (years INTEGER, label VARCHAR(40))")
    Select all records([Pals])
    Set BLOB size($settings;0)
    Export through SQL([Pals];"pals_gone";$settings)
    SQL execute("DROP TABLE pals_gone")
    SQL execute("CREATE TABLE pals_there (label VARCHAR(40), years INTEGER)")
    Export through SQL([Pals];"";$settings;*)
    vExported:=Value to text(OK)
    SQL disconnect
    Quit
end method

method "Pals from elsewhere"
    Connect pals
    SQL execute("CREATE TABLE pals_back (years INTEGER, label VARCHAR(40))")
    SQL execute("INSERT INTO pals_back VALUES (7, 'Ann')")
    SQL execute("INSERT INTO pals_back VALUES (70, 'Bo')")
    Set BLOB size($settings;0)
    Import through SQL([Pals];"pals_missing";$settings;*)
    vImported:=Value to text(OK)
    vPals:=Pals dump
    SQL disconnect
    Quit
end method

user PalsFromElsewhere password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pals from elsewhere"
user PalsElsewhere password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pals elsewhere"
user PalsOut password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pals out"
user PalsIn password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pals in"
)kq";

// Places of the forms "ODBC Import" and "ODBC Export".
constexpr int32_t kColumnsH = 60;
constexpr int32_t kFieldsH = 340;
constexpr int32_t kButtonsV = 356;
constexpr int32_t kOkH = 501;
constexpr int32_t kLoadH = 242;
constexpr int32_t kSaveH = 318;
constexpr int32_t kBrowseH = 501;
constexpr int32_t kBrowseV = 44;

// Row r of a list (row 1 of l_Fields the table).
int32_t RowV(int32_t row)
{
    return 128 + 1 + 18 * (row - 1) + 9;
}

class ODBCDialogsTest : public kqtest::AnsweredDialogTest {
protected:
    ODBCDialogsTest()
    {
        fStructureOptions = kStructure;
        fQuickStart = true;
    }

    std::string Database() const { return fFolder + "/pals.sqlite"; }
    // The second data source's file.
    std::string Other() const { return fFolder + "/other.sqlite"; }

    // The user's start-up method run against the test's SQLite file,
    // its dialog answered by the steps.
    std::string Run(const std::string& user, const std::string& dialog, std::vector<Step> steps)
    {
        std::ofstream(fFolder + "/odbcinst.ini") << "[KQ SQLite]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
        std::ofstream(fFolder + "/odbc.ini") << "[KQ Pals]\nDriver=KQ SQLite\nDatabase=" << Database() << "\n"
                                            << "[KQ Other]\nDriver=KQ SQLite\nDatabase=" << Other() << "\n";
        std::filesystem::create_directories(fFolder + "/tmp");
        std::ofstream(fFolder + "/tmp/kq-odbc-dsn") << "KQ Pals";
        // SQLite's driver keeps allocations of its own past its unloading.
        const char* inherited = std::getenv("ASAN_OPTIONS");
        const std::string asan = "ASAN_OPTIONS="
            + (inherited != nullptr && *inherited != 0 ? std::string(inherited) + ":" : std::string()) + "detect_leaks=0";
        return RunAnswering({}, dialog, std::move(steps), user,
            {"ODBCINI=" + fFolder + "/odbc.ini", "ODBCSYSINI=" + fFolder, asan});
    }

    std::vector<std::string> Rows(const std::string& sql) const { return kqtest::SqliteRows(Database(), sql, "NULL"); }
    static std::vector<std::string> Rows(const std::string& file, const std::string& sql)
    {
        return kqtest::SqliteRows(file, sql, "NULL");
    }

    // The settings the run left in the temporary folder's file.
    ODBC_IE_Settings StoredSettings(const std::string& name) const
    {
        std::ifstream in(fFolder + "/tmp/" + name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ODBC_IE_Settings settings;
        std::string problem;
        EXPECT_EQ(ReadODBCSettings(bytes, &settings, &problem), ODBCSettingsRead::kRead) << problem;
        return settings;
    }
};

TEST_F(ODBCDialogsTest, TheExportDialogPairsTheRemoteColumnsClickedWithTheFieldsClicked)
{
    const std::string shot = fFolder + "/odbc-export.png";
    const std::string output = Run("PalsOut", "ODBC Export",
        {{"kqclient: odbc columns: years=- label=- spare=- current 1",
             [](const DialogWindow& w, const std::string&) {
                 // Age (row 3), then Name (row 2): the current column moves on.
                 return kqtest::kIdle + Click(w, kFieldsH, RowV(3)) + kqtest::kIdle + Click(w, kFieldsH, RowV(2));
             }},
            {"kqclient: odbc columns: years=Age label=Name spare=- current 3",
                [&](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kOkH, kButtonsV);
                }}});
    EXPECT_NE(output.find("kqclient: variable vExported = 1\n"), std::string::npos) << output;
    EXPECT_EQ(Rows("SELECT years, label, spare FROM pals_out ORDER BY years"),
        (std::vector<std::string>{"11|Pal1|NULL", "22|Pal2|NULL", "33|Pal3|NULL"}))
        << output;
    ExpectGolden(shot, "dialog-ODBC-Export", kDrawingTolerance);
    // The pairing kept: Age, Name and the spare column by its own name.
    const ODBC_IE_Settings settings = StoredSettings("kq-odbc-out-settings");
    EXPECT_EQ(settings.remoteTable, "pals_out");
    EXPECT_GT(settings.table, 0);
    EXPECT_EQ(settings.columns, (std::vector<ODBCStoredColumn>{{settings.table, 2, "", kColumnLongint, 0},
                                    {settings.table, 1, "", kColumnAlpha, 40}, {0, 0, "spare", kColumnAlpha, 0}}));
    EXPECT_NE(output.find("kqclient: variable vAgain = 1\n"), std::string::npos) << output;
    EXPECT_EQ(Rows("SELECT years, label, spare FROM pals_again ORDER BY years"),
        (std::vector<std::string>{"11|Pal1|NULL", "22|Pal2|NULL", "33|Pal3|NULL"}))
        << output;
}

// Browse offers the data sources the driver manager knows; the one chosen
// takes the export: its table of the same name offered, its columns
// unpaired, the records written there and not into the language's
// connection.
TEST_F(ODBCDialogsTest, BrowseTakesTheExportToTheDataSourceChosen)
{
    // The other data source has a table of the same name, empty.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Other().c_str(), &other), SQLITE_OK);
    const int made = sqlite3_exec(other, "CREATE TABLE pals_out (years INTEGER, label VARCHAR(40), spare VARCHAR(10))",
        nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(made, SQLITE_OK);
    int32_t otherRow = 0;
    const std::string output = Run("PalsOut", "ODBC Export",
        {{"kqclient: odbc columns: years=- label=- spare=- current 1",
             [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kBrowseH, kBrowseV); }},
            {"kqclient: odbc data sources:",
                [&](const DialogWindow&, const std::string& line) {
                    // Row of "KQ Other" among the names, in their order.
                    std::istringstream names(line.substr(line.find(':', 10) + 1));
                    std::vector<std::string> words((std::istream_iterator<std::string>(names)),
                        std::istream_iterator<std::string>());
                    for (size_t i = 0, row = 1; i + 1 < words.size(); i += 2, ++row)
                        if (words[i] == "KQ" && words[i + 1] == "Other" && otherRow == 0)
                            otherRow = int32_t(row);
                    return std::string();
                }},
            {"kqclient: dialog shown: GetEnumList at ",
                [&](const DialogWindow&, const std::string& line) {
                    DialogWindow chooser;
                    std::istringstream(line.substr(line.rfind(" at ") + 4)) >> chooser.h >> chooser.v;
                    return kqtest::kIdle + Click(chooser, 100, 34 + 1 + 18 * (otherRow - 1) + 9) + kqtest::kIdle
                        + Click(chooser, 220, 226);
                }},
            {"kqclient: odbc data source chosen: KQ Other", [](const DialogWindow&, const std::string&) { return std::string(); }},
            {"kqclient: odbc columns: years=- label=- spare=- current 1",
                [](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + Click(w, kFieldsH, RowV(3)) + kqtest::kIdle + Click(w, kFieldsH, RowV(2));
                }},
            {"kqclient: odbc columns: years=Age label=Name spare=- current 3",
                [](const DialogWindow& w, const std::string&) { return Click(w, kOkH, kButtonsV); }}});
    EXPECT_GT(otherRow, 0) << output;
    EXPECT_NE(output.find("kqclient: variable vExported = 1\n"), std::string::npos) << output;
    EXPECT_EQ(Rows(Other(), "SELECT years, label, spare FROM pals_out ORDER BY years"),
        (std::vector<std::string>{"11|Pal1|NULL", "22|Pal2|NULL", "33|Pal3|NULL"}))
        << output;
    EXPECT_EQ(Rows("SELECT count(*) FROM pals_out"), (std::vector<std::string>{"0"})) << output;
}

TEST_F(ODBCDialogsTest, TheImportDialogPairsTheRemoteColumnsClickedWithTheFieldsClicked)
{
    const std::string output = Run("PalsIn", "ODBC Import",
        {{"kqclient: odbc columns: years=Name label=Age current 1",
             [](const DialogWindow& w, const std::string&) {
                 // The first column current, then Age and Name.
                 return kqtest::kIdle + Click(w, kColumnsH, RowV(1)) + kqtest::kIdle + Click(w, kFieldsH, RowV(3))
                     + kqtest::kIdle + Click(w, kFieldsH, RowV(2));
             }},
            {"kqclient: odbc columns: years=Age label=Name current 2",
                [](const DialogWindow& w, const std::string&) { return Click(w, kOkH, kButtonsV); }}});
    EXPECT_NE(output.find("kqclient: variable vImported = 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: variable vPals = 2{Ann|7}{Bo|70}\n"), std::string::npos) << output;
    const ODBC_IE_Settings settings = StoredSettings("kq-odbc-in-settings");
    EXPECT_EQ(settings.remoteTable, "pals_in");
    EXPECT_EQ(settings.columns, (std::vector<ODBCStoredColumn>{{settings.table, 2, "", kColumnLongint, 0},
                                    {settings.table, 1, "", kColumnAlpha, 40}}));
    EXPECT_NE(output.find("kqclient: variable vPalsAgain = 4{Ann|7}{Ann|7}{Bo|70}{Bo|70}\n"), std::string::npos)
        << output;
}

// Stored settings name a table the data source no longer has: the dialog
// says so once and offers no table; another table chosen in the list shows
// its columns, and the records go there as paired.
TEST_F(ODBCDialogsTest, AnotherTableIsChosenWhenTheStoredOneIsGone)
{
    const std::string output = Run("PalsElsewhere", "ODBC Export",
        {{"kqclient: odbc columns: current 1",
             [](const DialogWindow& w, const std::string&) {
                 // The list opens over the pop-up; Down twice and Return
                 // choose the second element.
                 return kqtest::kIdle + Click(w, 300, 69) + "key 40 31\nkey 40 31\nkey 13 13\n";
             }},
            {"kqclient: odbc columns: label=- years=- current 1",
                [](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + Click(w, kFieldsH, RowV(2)) + kqtest::kIdle + Click(w, kFieldsH, RowV(3));
                }},
            {"kqclient: odbc columns: label=Name years=Age current 2",
                [](const DialogWindow& w, const std::string&) { return Click(w, kOkH, kButtonsV); }}});
    const std::string said = "kqclient: dialog message: This table does not exist on the data source anymore\n";
    const size_t at = output.find(said);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(said, at + 1), std::string::npos) << "once: " << output;
    EXPECT_NE(output.find("kqclient: odbc table chosen: pals_there\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: variable vExported = 1\n"), std::string::npos) << output;
    EXPECT_EQ(Rows("SELECT label, years FROM pals_there ORDER BY years"),
        (std::vector<std::string>{"Pal1|11", "Pal2|22", "Pal3|33"}))
        << output;
}

// The import likewise: a remote table the data source does not have is
// said once; the rows of the one chosen instead come in as paired.
TEST_F(ODBCDialogsTest, AnImportReadsTheTableChosenInsteadOfAMissingOne)
{
    const std::string output = Run("PalsFromElsewhere", "ODBC Import",
        {{"kqclient: odbc columns: current 1",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, 300, 69) + "key 40 31\nkey 40 31\nkey 13 13\n";
             }},
            {"kqclient: odbc columns: years=- label=- current 1",
                [](const DialogWindow& w, const std::string&) {
                    return kqtest::kIdle + Click(w, kFieldsH, RowV(3)) + kqtest::kIdle + Click(w, kFieldsH, RowV(2));
                }},
            {"kqclient: odbc columns: years=Age label=Name current 2",
                [](const DialogWindow& w, const std::string&) { return Click(w, kOkH, kButtonsV); }}});
    const std::string said = "kqclient: dialog message: This table does not exist on the data source anymore\n";
    const size_t at = output.find(said);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(said, at + 1), std::string::npos) << "once: " << output;
    EXPECT_NE(output.find("kqclient: odbc table chosen: pals_back\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: variable vImported = 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: variable vPals = 2{Ann|7}{Bo|70}\n"), std::string::npos) << output;
}

// The pairing saved to a settings file in one export dialog pairs the
// columns of the next when it loads it; a file that holds no such settings
// changes nothing.
TEST_F(ODBCDialogsTest, APairingSavedToAFileLoadsBackInTheNextExport)
{
    const std::string settings = fFolder + "/pals-settings";
    const std::string other = fFolder + "/not-settings";
    std::ofstream(other) << "years\tlabel\r\n";
    const std::string saved = Run("PalsOut", "ODBC Export",
        {{"kqclient: odbc columns: years=- label=- spare=- current 1",
             [](const DialogWindow& w, const std::string&) {
                 return kqtest::kIdle + Click(w, kFieldsH, RowV(3)) + kqtest::kIdle + Click(w, kFieldsH, RowV(2));
             }},
            {"kqclient: odbc columns: years=Age label=Name spare=- current 3",
                [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kSaveH, kButtonsV); }},
            {"kqclient: dialog shown: SaveFile at ",
                [&](const DialogWindow&, const std::string&) {
                    return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(settings) + kqtest::kReturnKey;
                }},
            {"kqclient: odbc settings saved to ",
                [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    ASSERT_NE(saved.find("kqclient: odbc settings saved to " + settings + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("kqclient: variable vExported = 0\n"), std::string::npos) << saved;
    std::filesystem::remove(Database());
    const std::string loaded = Run("PalsOut", "ODBC Export",
        {{"kqclient: odbc columns: years=- label=- spare=- current 1",
             [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kLoadH, kButtonsV); }},
            {"kqclient: dialog shown: OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(other) + kqtest::kReturnKey; }},
            {"kqclient: not a settings file: ",
                [](const DialogWindow& w, const std::string&) { return kqtest::kIdle + Click(w, kLoadH, kButtonsV); }},
            {"kqclient: dialog shown: OpenFile at ",
                [&](const DialogWindow&, const std::string&) { return kqtest::TypedKeys(settings) + kqtest::kReturnKey; }},
            {"kqclient: odbc columns: years=Age label=Name spare=- current 1",
                [](const DialogWindow& w, const std::string&) { return Click(w, kOkH, kButtonsV); }}});
    EXPECT_NE(loaded.find("kqclient: odbc settings loaded from " + settings + "\n"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("kqclient: variable vExported = 1\n"), std::string::npos) << loaded;
    // The records of both runs, each as paired.
    EXPECT_EQ(Rows("SELECT DISTINCT years, label, spare FROM pals_out ORDER BY years"),
        (std::vector<std::string>{"11|Pal1|NULL", "22|Pal2|NULL", "33|Pal3|NULL"}))
        << loaded;
}

TEST_F(ODBCDialogsTest, CancellingEitherDialogMovesNothing)
{
    const std::string out = Run("PalsOut", "ODBC Export",
        {{"kqclient: odbc columns: ", [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    EXPECT_NE(out.find("kqclient: variable vExported = 0\n"), std::string::npos) << out;
    EXPECT_TRUE(Rows("SELECT * FROM pals_out").empty()) << out;
    const std::string in = Run("PalsIn", "ODBC Import",
        {{"kqclient: odbc columns: ", [](const DialogWindow&, const std::string&) { return kqtest::kEscapeKey; }}});
    EXPECT_NE(in.find("kqclient: variable vImported = 0\n"), std::string::npos) << in;
    // The export's records stay as they were, none came in.
    EXPECT_NE(in.find("kqclient: variable vPals = 3{Pal1|11}{Pal2|22}{Pal3|33}\n"), std::string::npos) << in;
}

} // namespace odbc_dialogs_test
