// The real kqclient, headless against kqserver serving the order book's
// records: a start-up method asks for a query or a sort of the customers
// with no criteria, so that the query editor ("Search Form") or the Order
// By editor opens; scripted clicks and keys answer it, and the method
// prints the names of the selection in its order. Each outcome is the one
// SQLite computes over the server's own store with the same condition or
// ORDER BY; so does the query by example in the customers' input form,
// whose examples name their comparators. A query saved to a file loads back in a second session and
// selects the same; a damaged query file is refused with its reason; a
// date field refuses a date that does not exist. The editor after its
// first answer's moves matches the golden image
// tests/data/dialog-SearchForm.png, the Order By editor
// tests/data/dialog-OrderBy.png, the query by example's form with its
// two examples tests/data/user-query-by-example.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/UserModePoster.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "framework/files/CPseudoResFile.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace query_editor_test {

using kqtest::TypedKeys;

// The top left of a dialog's content, as the program reports it.
struct Window {
    int32_t h = 0;
    int32_t v = 0;
};

std::string Click(const Window& w, int32_t h, int32_t v)
{
    return kqtest::PointerLine("click", w.h + h, w.v + v);
}

// The rows of the dialogs' lists: fields (with their type pictures) and
// the lists without pictures.
constexpr int32_t kFieldRow = 18;
int32_t FieldRowV(int32_t top, int32_t row)
{
    return top + 1 + kFieldRow * (row - 1) + kFieldRow / 2;
}

// The query editor's places (see the form "Search Form").
constexpr int32_t kFieldsH = 60;
constexpr int32_t kListTop = 54;
constexpr int32_t kComparatorsH = 260;
constexpr int32_t kAddH = 420;
constexpr int32_t kAddV = 149;
constexpr int32_t kValueH = 460;
constexpr int32_t kValueV = 66;
constexpr int32_t kLoadH = 54;
constexpr int32_t kSaveH = 140;
constexpr int32_t kBottomV = 372;
constexpr int32_t kQueryH = 504;
// The Order By editor's places (see the form "Order By").
constexpr int32_t kOrderFieldsH = 60;
constexpr int32_t kOneH = 235;
constexpr int32_t kOneV = 122;
constexpr int32_t kDirectionH = 573;
constexpr int32_t kOrderOkH = 541;
constexpr int32_t kOrderOkV = 302;
// The formula editor (form "Calc Editor").
constexpr int32_t kFormulaH = 490;
constexpr int32_t kFormulaV = 50;
constexpr int32_t kFormulaButtonsV = 226;
constexpr int32_t kFormulaLoadH = 54;
constexpr int32_t kFormulaSaveH = 140;
constexpr int32_t kFormulaOkH = 464;
// The query by example's window (form "Query By Example"): the first
// row's box, and Query.
constexpr int32_t kExampleH = 200;
constexpr int32_t kExampleV = 57;
constexpr int32_t kExampleQueryH = 440;
constexpr int32_t kExampleQueryV = 265;

// The names a statement finds in the server's store, in its order.
std::vector<std::string> SqliteNames(const std::string& path, const std::string& sql)
{
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    // The first four letters tell the sample's customers apart.
    for (const std::string& name : names)
        text += name.substr(0, 4) + ";";
    return text;
}

class QueryEditorTest : public ServedSampleTest {
protected:
    QueryEditorTest()
    {
        fServeSampleRecords = true;
        fQuickStart = true;
        // Kim's start-up asks for what a file in the temporary folder
        // names: "kq-user-query" a query of the customers, "kq-user-sort"
        // a sort, "kq-user-formula" a query by formula, "kq-user-twice" two
        // queries, one after the other, "kq-user-orders" a query of the
        // orders.
        fStructureOptions = R"(
method "Customer names"
    vFound:=""
    First record([Customers])
    While(Not(At end of selection([Customers])))
        vFound:=vFound+Substring([Customers]Name;1;4)+";"
        Next record([Customers])
    End while
    vCount:=Records in selection([Customers])
end method

method "User environment start"
    If(Test path name(Temporary folder+"kq-user-query")=1)
        Query selection([Customers])
    End if
    If(Test path name(Temporary folder+"kq-user-sort")=1)
        Select all records([Customers])
        Sort by fields([Customers])
    End if
    If(Test path name(Temporary folder+"kq-user-sorttwice")=1)
        Select all records([Customers])
        Sort by fields([Customers])
        Select all records([Customers])
        Sort by fields([Customers])
    End if
    If(Test path name(Temporary folder+"kq-user-twice")=1)
        Query selection([Customers])
        vFirst:=Records in selection([Customers])
        Select all records([Customers])
        Query selection([Customers])
    End if
    If(Test path name(Temporary folder+"kq-user-orders")=1)
        Query selection([Orders])
        vOrders:=Records in selection([Orders])
    End if
    If(Test path name(Temporary folder+"kq-user-formula")=1)
        Select by formula([Customers];([Customers]Name="B@") & ([Customers]City>20))
    End if
    If(Test path name(Temporary folder+"kq-user-formulagap")=1)
        Go to record([Customers];0)
        Delete record([Customers])
        Select all records([Customers])
        Apply formula to subselection([Customers];[Customers]Name#"")
    End if
    If(Test path name(Temporary folder+"kq-user-editformula")=1)
        vEdited:="[Customers]City>20"
        Edit formula([Customers];vEdited)
        vEditedOK:=OK
        Set default table([Customers])
        vKept:="[Customers]City>5"
        Edit formula(vKept)
        vKeptOK:=OK
    End if
    If(Test path name(Temporary folder+"kq-user-umquery")=1)
        vListHeaders:=0
        vListRows:=0
        $poster:=New process("UM post";32000;"UM post";Current process;1364546137;1347571284)
    End if
    If(Test path name(Temporary folder+"kq-user-umqybe")=1)
        vListHeaders:=0
        vListRows:=0
        $poster:=New process("UM post";32000;"UM post";Current process;1364804165;1364806980)
    End if
    If(Test path name(Temporary folder+"kq-user-byindex")=1)
        Set default table([Customers])
        Select by index()
    End if
    If(Test path name(Temporary folder+"kq-user-umexample")=1)
        vListHeaders:=0
        vListRows:=0
        $poster:=New process("UM post";32000;"UM post";Current process;1364804165;1347571284)
    End if
    If(Test path name(Temporary folder+"kq-user-umwindow")=1)
        vListHeaders:=0
        vListRows:=0
        $kept:=Open window(-9880;-9880;-9560;-9640;8;"Kept")
        $poster:=New process("UM post";32000;"UM post";Current process;1364804165;1396788300)
    End if
    If(Test path name(Temporary folder+"kq-user-umsort")=1)
        vListHeaders:=0
        vListRows:=0
        $poster:=New process("UM post";32000;"UM post";Current process;1330791506;1347571284)
    End if
    If(Test path name(Temporary folder+"kq-user-umprint")=1)
        vListHeaders:=0
        vListRows:=0
        $poster:=New process("UM post";32000;"UM post";Current process;1396788300;1347571284)
    End if
    If(Test path name(Temporary folder+"kq-user-umtools")=1)
        $poster:=New process("UM post";32000;"UM post";Current process;1380995668;1279413331)
    End if
    If(Test path name(Temporary folder+"kq-user-umexecute")=1)
        $poster:=New process("UM execute";32000;"UM execute";Current process;UM method number)
    End if
    If(Test path name(Temporary folder+"kq-user-umentry")=1)
        vEventOrder:=""
        vEntryEvents:=""
        vNameLoads:=0
        vArrange:=0
        vOutsideCalls:=0
        $poster:=New process("UM post";32000;"UM post";Current process;1314014531;1314014531)
    End if
    If(Test path name(Temporary folder+"kq-user-umtry")=1)
        $poster:=New process("UM try";32000;"UM try";Current process)
    End if
    If(Test path name(Temporary folder+"kq-user-umexecdialog")=1)
        Register client("Desk")
        $poster:=New process("UM post";32000;"UM post";Current process;1163412813;1163412813)
    End if
    If(Test path name(Temporary folder+"kq-user-umformula")=1)
        vListHeaders:=0
        vListRows:=0
        $poster:=New process("UM post";32000;"UM post";Current process;1364804166;1396788300)
    End if
    Customer names
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "User environment start"
)" + kqtest::UserModePosterMethod("UM post") + R"(
method "UM method number"
    $0:=)" + std::to_string(FirstAddedMethod() + 4) + R"(
end method

method "UM ran"
    $before:=UM windows in sight
    Show message("UM writes")
    $after:=UM windows in sight
    Get window rectangle($l;$t;$r;$b)
    Show alert("UM ran in process "+Value to text(Current process)+" "+Window title()+" of "+Value to text(Window process())+" at "+Value to text($l)+" "+Value to text($t)+" "+Value to text($r)+" "+Value to text($b)+" seen "+Value to text($before)+" "+Value to text($after)+" delimiters "+Value to text(FLDdelimit)+" "+Value to text(RECdelimit)+" on "+Value to text(Screen width(*))+" "+Value to text(Screen height(*)))
end method

method "Zz ran"
    Show alert("Zz ran in process "+Value to text(Current process))
end method

method "UM execute"
    While(Test path name(Temporary folder+"kq-um-step1")#1)
        Delay process(Current process;3)
    End while
    Post event(40;1163412814;0;0;0;$2;$1)
    While(Test path name(Temporary folder+"kq-um-step2")#1)
        Delay process(Current process;3)
    End while
    Post event(40;1163415108;0;0;0;$2;$1)
end method

method "UM try"
    While(Test path name(Temporary folder+"kq-um-step1")#1)
        Delay process(Current process;3)
    End while
    Post event(40;1381322310;0;0;0;1;$1)
    While(Test path name(Temporary folder+"kq-um-step2")#1)
        Delay process(Current process;3)
    End while
    Post event(40;1381322310;0;0;0;0;$1)
    Post event(40;1314014531;0;0;0;0;$1)
end method

method "UM windows in sight"
    $0:=0
    $w:=Frontmost window(*)
    While($w#0)
        If(Window process($w)=Current process)
            $0:=$0+1
        End if
        $w:=Next window($w)
    End while
end method
)";
    }

    std::string Store() const { return fFolder + "/served/Records.sqlite"; }

    // The line after which the session is ended with Ctrl+Q.
    std::string fQuitAfter = "kqclient: the application environment runs\n";

    // Runs Kim's client asking for what; each time one of the user
    // environment's dialogs is shown, the answer for it goes as its input
    // (the other dialogs are answered by Return). The output.
    std::string RunAsking(const std::string& what, std::map<std::string, std::function<std::string(const Window&)>> answers,
        const std::vector<std::string>& options = {}, const std::function<void(const std::string&)>& watch = {})
    {
        std::filesystem::create_directories(fFolder + "/tmp");
        std::ofstream(fFolder + "/tmp/kq-user-" + what) << "on";
        const std::string script = fFolder + "/input";
        NativeChildProcess client;
        if (StartClient("Kim", "alice-pw", &client, options, {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"}) != 0)
            return "<not started>";
        std::string output;
        const std::string marker = "kqclient: dialog shown: ";
        size_t scanned = 0;
        bool quitSent = false;
        std::map<std::string, int32_t> shownTimes;
        char buffer[4096];
        for (int32_t quiet = 0; quiet < 60;) {
            // Once the start-up is done, the session ends.
            if (watch)
                watch(output);
            if (!quitSent && output.find(fQuitAfter) != std::string::npos) {
                SendInput(kqtest::kQuitKeys);
                quitSent = true;
            }
            const size_t at = output.find(marker, scanned);
            const size_t end = at != std::string::npos ? output.find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                scanned = end;
                const std::string shown = output.substr(at + marker.size(), end - at - marker.size());
                const size_t place = shown.rfind(" at ");
                const std::string name = shown.substr(0, place);
                Window window;
                std::istringstream(shown.substr(place + 4)) >> window.h >> window.v;
                std::string input = kqtest::kReturnKey;
                // The answer to a dialog's second showing is named "NAME#2".
                const int32_t showing = ++shownTimes[name];
                auto answer = answers.find(showing > 1 ? name + "#" + std::to_string(showing) : name);
                if (answer != answers.end()) {
                    input = answer->second(window);
                    answers.erase(answer);   // once each
                } else if (name == "Search Form" || name == "Order By") {
                    input = kqtest::kEscapeKey;
                }
                SendInput(input);
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                break;
            if (n == 0)
                ++quiet;
            else
                output.append(buffer, size_t(n));
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        return output;
    }

    // The names the session's method printed (the first four letters of each).
    static std::string Found(const std::string& output)
    {
        const std::string marker = "kqclient: variable vFound = ";
        const size_t at = output.rfind(marker);
        if (at == std::string::npos)
            return "<none>";
        return output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
    }

public:
    static std::string TwoLinesInput(const Window& w) { return TwoLines(w, 3); }

protected:
    // The two lines Name = "B@" (begins with B) and City > 20, typed into
    // the editor's first two lines.
    static std::string TwoLines(const Window& w, int32_t comparatorRow)
    {
        return Click(w, kFieldsH, FieldRowV(kListTop, 1)) + Click(w, kComparatorsH, ComparatorRowV(1))
            + Click(w, kValueH, kValueV) + TypedKeys("B@") + Click(w, kAddH, kAddV)
            + Click(w, kFieldsH, FieldRowV(kListTop, 2)) + Click(w, kComparatorsH, ComparatorRowV(comparatorRow))
            + Click(w, kValueH, kValueV) + TypedKeys("20");
    }
    // The comparators' rows (text only).
    static int32_t ComparatorRowV(int32_t row) { return kListTop + 1 + kComparatorRow * (row - 1) + kComparatorRow / 2; }
    static constexpr int32_t kComparatorRow = 18;
};

const char* kTwoLinesSql =
    "SELECT \"Name\" FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) LIKE 'B%' AND \"City\" > 20 ORDER BY kq_record";

TEST_F(QueryEditorTest, TwoLinesMadeInTheEditorSelectWhatSqliteFinds)
{
    const std::string shot = fFolder + "/search-form.png";
    const std::string output = RunAsking("query", {{"Search Form", [&](const Window& w) {
        return TwoLines(w, 3) + kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kQueryH, kBottomV);
    }}});
    const std::vector<std::string> expected = SqliteNames(Store(), kTwoLinesSql);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Found(output), Joined(expected)) << output;
    ExpectGolden(shot, "dialog-SearchForm");
}

// Select by index without values shows the window of the marked fields
// (the customers' name alone); the example is equal to its text.
TEST_F(QueryEditorTest, SelectByIndexTakesTheMarkedFieldsExamples)
{
    const std::string output = RunAsking("byindex", {{"Query By Example", [&](const Window& w) {
        return Click(w, kExampleH, kExampleV) + TypedKeys("B@") + Click(w, kExampleQueryH, kExampleQueryV);
    }}});
    const std::vector<std::string> expected = SqliteNames(Store(),
        "SELECT \"Name\" FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) LIKE 'B%' ORDER BY kq_record");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Found(output), Joined(expected)) << output;
}

TEST_F(QueryEditorTest, AnOrderByOfTwoCriteriaGivesSqlitesOrder)
{
    const std::string shot = fFolder + "/order-by.png";
    const std::string output = RunAsking("sort", {{"Order By", [&](const Window& w) {
        // City, then Name, then City turned descending.
        return Click(w, kOrderFieldsH, FieldRowV(kListTop, 2)) + Click(w, kOneH, kOneV)
            + Click(w, kOrderFieldsH, FieldRowV(kListTop, 1)) + Click(w, kOneH, kOneV)
            + Click(w, kDirectionH, kListTop + 8) + kqtest::kIdle + "screenshot " + shot + "\n"
            + Click(w, kOrderOkH, kOrderOkV);
    }}});
    const std::vector<std::string> expected = SqliteNames(Store(),
        "SELECT \"Name\" FROM \"Customers\" ORDER BY \"City\" DESC, CAST(\"Name\" AS TEXT) COLLATE NOCASE");
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_EQ(Found(output), Joined(expected)) << output;
    ExpectGolden(shot, "dialog-OrderBy");
}

// The second sort opens the editor with the first one's criteria: OK
// alone sorts the same again.
TEST_F(QueryEditorTest, TheOrderByEditorOpensWithTheLastCriteria)
{
    const std::string output = RunAsking("sorttwice", {{"Order By", [&](const Window& w) {
        return Click(w, kOrderFieldsH, FieldRowV(kListTop, 2)) + Click(w, kOneH, kOneV)
            + Click(w, kOrderFieldsH, FieldRowV(kListTop, 1)) + Click(w, kOneH, kOneV)
            + Click(w, kDirectionH, kListTop + 8) + Click(w, kOrderOkH, kOrderOkV);
    }},
        {"Order By#2", [&](const Window& w) { return kqtest::kIdle + Click(w, kOrderOkH, kOrderOkV); }}});
    const std::vector<std::string> expected = SqliteNames(Store(),
        "SELECT \"Name\" FROM \"Customers\" ORDER BY \"City\" DESC, CAST(\"Name\" AS TEXT) COLLATE NOCASE");
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_EQ(Found(output), Joined(expected)) << output;
    EXPECT_NE(output.find("dialog shown: Order By"), output.rfind("dialog shown: Order By")) << output;
}

// A criterion takes only a field a sort takes: the customers' notes (a
// text field) are refused, so the first row is the date that follows, and
// its direction turned gives the dates descending.
TEST_F(QueryEditorTest, TheOrderByEditorRefusesAFieldNoSortTakes)
{
    const std::string output = RunAsking("sort", {{"Order By", [&](const Window& w) {
        return Click(w, kOrderFieldsH, FieldRowV(kListTop, 4)) + Click(w, kOneH, kOneV)
            + Click(w, kOrderFieldsH, FieldRowV(kListTop, 3)) + Click(w, kOneH, kOneV)
            + Click(w, kDirectionH, kListTop + 8) + Click(w, kOrderOkH, kOrderOkV);
    }}});
    const std::vector<std::string> expected =
        SqliteNames(Store(), "SELECT \"Name\" FROM \"Customers\" ORDER BY \"Since\" DESC");
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_EQ(Found(output), Joined(expected)) << output;
}

// The formula editor (--show-dialog "Calc Editor;Customers"): a formula
// that does not read is refused with its problem and the editor stays; the
// one typed then selects as many records as SQLite finds, and saved as a
// formula file it loads back in a second session and selects the same.
TEST_F(QueryEditorTest, TheFormulaEditorsFormulaSelectsWhatSqliteFindsAndLoadsBack)
{
    const std::string typed = fFolder + "/names-and-cities";
    const std::vector<std::string> options = {"--show-dialog", "Calc Editor;Customers"};
    const std::string found = "kqclient: dialog Calc Editor: "
        + std::to_string(SqliteNames(Store(), kTwoLinesSql).size()) + " records found\n";
    Window editor;
    const std::string output = RunAsking("formula-editor", {
        {"Calc Editor", [&](const Window& w) {
            editor = w;
            return Click(w, kFormulaH, kFormulaV) + TypedKeys("[Customers]Name=\"B@\" & ([Customers]City>20")
                + Click(w, kFormulaOkH, kFormulaButtonsV) + kqtest::kIdle + Click(w, kFormulaH, kFormulaV)
                + TypedKeys(")") + Click(w, kFormulaSaveH, kFormulaButtonsV);
        }},
        {"SaveFile", [&](const Window&) {
            return kqtest::Repeated(kqtest::kBackspaceKey, 40) + TypedKeys(typed) + kqtest::kReturnKey + kqtest::kIdle
                + Click(editor, kFormulaOkH, kFormulaButtonsV);
        }},
    }, options);
    EXPECT_NE(output.find(found), std::string::npos) << output;
    std::string file;
    for (const auto& entry : std::filesystem::directory_iterator(fFolder))
        if (entry.path().filename().string().rfind("names-and-cities", 0) == 0)
            file = entry.path().string();
    ASSERT_FALSE(file.empty()) << output;
    const std::string formula = "[Customers]Name=\"B@\" & ([Customers]City>20)";
    EXPECT_EQ(std::filesystem::file_size(file), 2u + formula.size());

    const std::string loaded = RunAsking("formula-editor", {
        {"Calc Editor", [&](const Window& w) {
            editor = w;
            return Click(w, kFormulaLoadH, kFormulaButtonsV);
        }},
        {"OpenFile", [&](const Window&) {
            return TypedKeys(file) + kqtest::kReturnKey + kqtest::kIdle + Click(editor, kFormulaOkH, kFormulaButtonsV);
        }},
    }, options);
    EXPECT_NE(loaded.find(found), std::string::npos) << loaded;
}

// Edit formula: the variable's formula is in the editor; what the user
// adds and accepts comes back with OK 1; cancelled, the variable keeps its
// formula and OK is 0 (the editor then on the default table).
TEST_F(QueryEditorTest, EditFormulaTakesBackOnlyWhatTheUserAccepts)
{
    const std::string output = RunAsking("editformula", {
        {"Calc Editor", [&](const Window& w) {
            return Click(w, kFormulaH, kFormulaV) + TypedKeys(" & ([Customers]City<90)")
                + Click(w, kFormulaOkH, kFormulaButtonsV);
        }},
        {"Calc Editor#2", [&](const Window&) { return std::string(kqtest::kEscapeKey); }},
    });
    ExpectVariables(output, {
        {"vEdited", "[Customers]City>20 & ([Customers]City<90)"},
        {"vEditedOK", "1"},
        {"vKept", "[Customers]City>5"},
        {"vKeptOK", "0"},
    });
}

TEST_F(QueryEditorTest, AQueryByFormulaSelectsWhatSqliteFinds)
{
    const std::string output = RunAsking("formula", {});
    EXPECT_EQ(Found(output), Joined(SqliteNames(Store(), kTwoLinesSql))) << output;
}

// Once a low-numbered record is deleted, the highest record number lies at
// or past the table's record count: a query by formula still finds it.
TEST_F(QueryEditorTest, AQueryByFormulaAfterADeleteFindsTheHighestRecord)
{
    const std::string output = RunAsking("formulagap", {});
    const std::vector<std::string> left = SqliteNames(Store(), "SELECT \"Name\" FROM \"Customers\" ORDER BY kq_record");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(Found(output), Joined(left)) << output;
}

TEST_F(QueryEditorTest, ASavedQueryLoadsBackAndSelectsTheSame)
{
    const std::string typed = fFolder + "/two-lines";
    // The first session saves the two lines, then cancels.
    Window editor;
    const std::string saved = RunAsking("query", {
        {"Search Form", [&](const Window& w) {
            editor = w;
            return TwoLines(w, 3) + Click(w, kSaveH, kBottomV);
        }},
        {"SaveFile", [&](const Window&) {
            return kqtest::Repeated(kqtest::kBackspaceKey, 40) + TypedKeys(typed) + kqtest::kReturnKey + kqtest::kIdle
                + kqtest::kEscapeKey;
        }},
    });
    EXPECT_EQ(Found(saved), "") << saved;
    std::string file;
    for (const auto& entry : std::filesystem::directory_iterator(fFolder))
        if (entry.path().filename().string().rfind("two-lines", 0) == 0)
            file = entry.path().string();
    ASSERT_FALSE(file.empty()) << saved;
    EXPECT_EQ(std::filesystem::file_size(file), 2u + 2u * (96u + 12u));
    // The second session loads it and runs it.
    std::filesystem::remove(fFolder + "/tmp/kq-user-query");
    const std::string loaded = RunAsking("query", {
        {"Search Form", [&](const Window& w) {
            editor = w;
            return Click(w, kLoadH, kBottomV);
        }},
        {"OpenFile", [&](const Window&) {
            return TypedKeys(file) + kqtest::kReturnKey + kqtest::kIdle + Click(editor, kQueryH, kBottomV);
        }},
    });
    EXPECT_EQ(Found(loaded), Joined(SqliteNames(Store(), kTwoLinesSql))) << loaded;

    // A damaged file (its count asks for more lines than it holds) is
    // refused with its reason; the editor stays open and selects nothing.
    {
        std::ofstream damaged(file, std::ios::binary | std::ios::trunc);
        damaged << std::string("\x00\x05", 2) << std::string(40, '\0');
    }
    const std::string refused = RunAsking("query", {
        {"Search Form", [&](const Window& w) {
            editor = w;
            return Click(w, kLoadH, kBottomV);
        }},
        {"OpenFile", [&](const Window&) {
            return TypedKeys(file) + kqtest::kReturnKey;
        }},
        // The error's alert, then the editor, cancelled.
        {"attention", [&](const Window&) { return kqtest::kReturnKey + kqtest::kIdle + kqtest::kEscapeKey; }},
    });
    EXPECT_NE(refused.find("is refused: the query file holds fewer bytes than its 5 lines need"), std::string::npos)
        << refused;
}

TEST_F(QueryEditorTest, ADateFieldRefusesADayTheMonthDoesNotHave)
{
    // Since = 31/02/2020 is refused (the line keeps no value); Since >
    // 01/01/2020 with the same clicks selects what SQLite finds.
    const auto since = [](const Window& w, const std::string& date) {
        return Click(w, kFieldsH, FieldRowV(kListTop, 3)) + Click(w, kComparatorsH, ComparatorRowV(3))
            + Click(w, kValueH, kValueV) + TypedKeys(date) + Click(w, kQueryH, kBottomV);
    };
    const std::string refused = RunAsking("query", {{"Search Form", [&](const Window& w) { return since(w, "02/31/2020"); }}});
    EXPECT_NE(refused.find("kqclient: variable vCount = 24\n"), std::string::npos) << refused;
    const std::string taken = RunAsking("query", {{"Search Form", [&](const Window& w) { return since(w, "01/01/2020"); }}});
    EXPECT_EQ(Found(taken), Joined(SqliteNames(Store(),
        "SELECT \"Name\" FROM \"Customers\" WHERE \"Since\" > 20200101 ORDER BY kq_record"))) << taken;
}

// The second query of the table shows the lines the first one ran: Query
// runs them again. Return in a line's value goes on to a new line.
TEST_F(QueryEditorTest, TheNextQueryShowsTheLinesTheLastOneRan)
{
    const std::string output = RunAsking("twice", {
        {"Search Form", [](const Window& w) {
            return Click(w, kFieldsH, FieldRowV(kListTop, 1)) + Click(w, kComparatorsH, ComparatorRowV(1))
                + Click(w, kValueH, kValueV) + TypedKeys("B@") + kqtest::kReturnKey
                + Click(w, kFieldsH, FieldRowV(kListTop, 2)) + Click(w, kComparatorsH, ComparatorRowV(3))
                + Click(w, kValueH, kValueV) + TypedKeys("20") + Click(w, kQueryH, kBottomV);
        }},
        {"Search Form#2", [](const Window& w) { return Click(w, kQueryH, kBottomV); }},
    });
    const std::vector<std::string> expected = SqliteNames(Store(), kTwoLinesSql);
    EXPECT_NE(output.find("kqclient: variable vFirst = " + std::to_string(expected.size()) + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(Found(output), Joined(expected)) << output;
}

// A boolean field's value is chosen with its true and false buttons.
TEST_F(QueryEditorTest, ABooleanLineTakesTheButtonChosen)
{
    // Paid is the orders' third field; True's button at (422, 65), False's
    // at (506, 65).
    for (const bool paid : {true, false}) {
        SCOPED_TRACE(paid ? "paid" : "not paid");
        const std::string output = RunAsking("orders", {{"Search Form", [&](const Window& w) {
            return Click(w, kFieldsH, FieldRowV(kListTop, 3)) + Click(w, kComparatorsH, ComparatorRowV(1))
                + Click(w, paid ? 422 : 506, 65) + Click(w, kQueryH, kBottomV);
        }}});
        const std::vector<std::string> expected = SqliteNames(Store(),
            std::string("SELECT \"Customer\" FROM \"Orders\" WHERE \"Paid\" = ") + (paid ? "1" : "0"));
        ASSERT_FALSE(expected.empty());
        EXPECT_NE(output.find("kqclient: variable vOrders = " + std::to_string(expected.size()) + "\n"),
            std::string::npos) << output;
    }
}

// Delete takes the selected line away; Clear all leaves one empty line,
// with which the query cannot run (Query is dimmed) until a line has a
// field and a comparison.
TEST_F(QueryEditorTest, DeleteAndClearAllEditTheLines)
{
    // Delete at (420, 179), Clear all at (506, 179).
    const std::string deleted = RunAsking("query", {{"Search Form", [](const Window& w) {
        return TwoLines(w, 3) + Click(w, 420, 179) + Click(w, kQueryH, kBottomV);
    }}});
    EXPECT_EQ(Found(deleted), Joined(SqliteNames(Store(),
        "SELECT \"Name\" FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) LIKE 'B%' ORDER BY kq_record")))
        << deleted;
    const std::string cleared = RunAsking("query", {{"Search Form", [](const Window& w) {
        return TwoLines(w, 3) + Click(w, 506, 179) + Click(w, kQueryH, kBottomV) + Click(w, kFieldsH, FieldRowV(kListTop, 2))
            + Click(w, kComparatorsH, ComparatorRowV(5)) + Click(w, kValueH, kValueV) + TypedKeys("30")
            + Click(w, kQueryH, kBottomV);
    }}});
    EXPECT_EQ(Found(cleared), Joined(SqliteNames(Store(),
        "SELECT \"Name\" FROM \"Customers\" WHERE \"City\" < 30 ORDER BY kq_record"))) << cleared;
}

TEST_F(QueryEditorTest, TheCommandLineOpensEitherEditorOnATable)
{
    // The start-up asks for nothing; the editors open after it.
    const std::string output = RunAsking("none", {
        {"Search Form", [](const Window& w) { return TwoLines(w, 3) + Click(w, kQueryH, kBottomV); }},
        {"Order By", [](const Window& w) {
            return Click(w, kOrderFieldsH, FieldRowV(kListTop, 2)) + Click(w, kOneH, kOneV)
                + Click(w, kOrderOkH, kOrderOkV);
        }},
    }, {"--show-dialog", "Search Form;Customers", "--show-dialog", "Order By;Customers", "--show-dialog",
        "Order By;Nowhere"});
    ExpectLinesInOrder(output, {"dialog Search Form: " + std::to_string(SqliteNames(Store(), kTwoLinesSql).size())
            + " records found", "dialog Order By: sorted", "Order By needs a table of the structure"});
}

// The sample as it ships, with its records: the customer list's Records >
// Query (Ctrl+F) opens the editor on the customers; the two lines made
// there leave the one customer they find in the list, as the screen shows
// (tests/data/sample-query-list.png).
class SampleQueryMenuTest : public ServedSampleTest {
protected:
    SampleQueryMenuTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
    }
};

TEST_F(SampleQueryMenuTest, TheListsQueryItemLeavesWhatTheEditorFinds)
{
    NativeChildProcess client;
    std::string output;
    // The dialogs take the scripted input too.
    ASSERT_TRUE(StartScripted(&client, &output, {"KQ_DIALOG_INPUT=1"}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Customers\n", &output)) << output;
    const size_t from = output.size();
    SendInput(kqtest::ControlLetter('f'));
    const std::string marker = "kqclient: dialog shown: Search Form at ";
    ASSERT_TRUE(ReadUntil(&client, marker, &output, from)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find(marker, from)));
    Window w;
    std::istringstream(output.substr(output.find(marker, from) + marker.size())) >> w.h >> w.v;
    const std::string shot = fFolder + "/list.png";
    SendInput(QueryEditorTest::TwoLinesInput(w) + Click(w, kQueryH, kBottomV) + kqtest::kIdle + "screenshot " + shot
        + "\n" + kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_NE(output.find("method Find customers ran (error 0)"), std::string::npos) << output;
    ExpectGolden(shot, "sample-query-list");
}

// Records > Query by Example (Ctrl+E) in the shipped sample's customers
// list shows the window of their marked fields; the list then shows the
// customers whose names begin with B (tests/data/sample-example-list.png).
TEST_F(SampleQueryMenuTest, TheListsQueryByExampleItemLeavesWhatTheWindowFinds)
{
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"KQ_DIALOG_INPUT=1"}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Customers\n", &output)) << output;
    const size_t from = output.size();
    SendInput(kqtest::ControlLetter('e'));
    const std::string marker = "kqclient: dialog shown: Query By Example at ";
    ASSERT_TRUE(ReadUntil(&client, marker, &output, from)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find(marker, from)));
    Window w;
    std::istringstream(output.substr(output.find(marker, from) + marker.size())) >> w.h >> w.v;
    const std::string shot = fFolder + "/list.png";
    SendInput(Click(w, kExampleH, kExampleV) + TypedKeys("B@") + Click(w, kExampleQueryH, kExampleQueryV)
        + kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_NE(output.find("method Find customers by example ran (error 0)"), std::string::npos) << output;
    ExpectGolden(shot, "sample-example-list");
}

// The user environment (--show-dialog "User Environment;Customers") runs
// in the main process; a second process Kim's start-up starts posts it two
// command events, the second once the first's command is done. The query
// editor, the Order By editor and the formula editor answer as above; the
// print job dialog is given the PDF file the selection prints into through
// the Customers list form.
class UserEnvironmentTest : public QueryEditorTest {
protected:
    // forms answers the input forms the session shows, one for each in
    // turn, given the top left of the form window's content.
    std::string RunUserEnvironment(const std::string& what,
        std::map<std::string, std::function<std::string(const Window&)>> answers,
        const std::function<bool(const std::string&)>& mayQuit = {},
        std::vector<std::function<std::string(const Window&)>> forms = {})
    {
        fQuitAfter = "\x01 no line ends the session by itself";
        const std::string tmp = fFolder + "/tmp/";
        std::filesystem::create_directories(tmp);
        // What an earlier session of the test asked for is gone.
        for (const char* file : {"kq-um-step1", "kq-um-step2", "kq-user-umquery", "kq-user-umqybe", "kq-user-umexample", "kq-user-umwindow", "kq-user-umsort",
                 "kq-user-umformula", "kq-user-umprint", "kq-user-umtools",
                 "kq-user-umexecute", "kq-user-umexecdialog", "kq-user-umentry", "kq-user-umtry"})
            std::filesystem::remove(tmp + file);
        bool quitSent = false;
        size_t formsAnswered = 0;
        return RunAsking(what, std::move(answers), {"--show-dialog", "User Environment;Customers"},
            [&](const std::string& output) {
                const std::string ready = "kqclient: form ready: ";
                const std::string window = "kqclient: form window: ";
                size_t readies = 0;
                size_t last = std::string::npos;
                for (size_t at = output.find(ready); at != std::string::npos; at = output.find(ready, at + 1)) {
                    ++readies;
                    last = at;
                }
                if (readies > formsAnswered && formsAnswered < forms.size()) {
                    Window content;
                    const size_t line = output.rfind(window, last);
                    if (line != std::string::npos)
                        std::istringstream(output.substr(line + window.size())) >> content.h >> content.v;
                    SendInput(forms[formsAnswered](content));
                    formsAnswered = readies;
                }
                const std::string done = "kqclient: user environment command ";
                const size_t first = output.find(done);
                if (output.find("kqclient: user environment runs\n") != std::string::npos
                    && !std::filesystem::exists(tmp + "kq-um-step1"))
                    std::ofstream(tmp + "kq-um-step1") << "on";
                if (first != std::string::npos && !std::filesystem::exists(tmp + "kq-um-step2"))
                    std::ofstream(tmp + "kq-um-step2") << "on";
                if (!quitSent && first != std::string::npos && output.find(done, first + 1) != std::string::npos
                    && (!mayQuit || mayQuit(output))) {
                    SendInput(kqtest::kQuitKeys);
                    quitSent = true;
                }
            });
    }

    // The Execute Method dialog's place ('rex1') for users 1 to 9 in the
    // served structure (read anew by the server), in this machine's order.
    void KeepPlaces(const std::vector<int16_t>& place)
    {
        std::vector<int16_t> users;
        for (int16_t id = -1; id >= -9; --id)
            users.push_back(id);
        KeepResource(FourCC("rex1"), users, place);
    }
    // A rectangle kept under each of the ids in the served structure.
    void KeepResource(uint32_t type, const std::vector<int16_t>& ids, const std::vector<int16_t>& place)
    {
        ASSERT_EQ(fServer->Stop(), 0);
        fServer.reset();
        TbFSSpec spec{};
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "/served/Structure").c_str(), &spec), 0);
        {
            CPseudoResFile file(spec, /*readOnly=*/false);
            ASSERT_TRUE(file.Open(true));
            for (const int16_t id : ids)
                ASSERT_TRUE(file.WriteResourceData(place.data(), 8, type, id, 0));
            file.Close(/*update=*/true);
        }
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
    }
    std::vector<int16_t> KeptPlaces(int16_t id)
    {
        TbFSSpec spec{};
        if (TbNativePathToFSSpec((fFolder + "/served/Structure").c_str(), &spec) != 0)
            return {};
        CPseudoResFile file(spec, /*readOnly=*/true);
        if (!file.Open(true))
            return {};
        std::vector<int16_t> place(4);
        OwnedHandle kept = file.GetResourceCopy(FourCC("rex1"), id, nullptr);
        if (kept.Get() != nullptr && TbGetHandleSize(kept.Get()) >= 8)
            std::memcpy(place.data(), *kept.Get(), 8);
        file.Close(/*update=*/false);
        return place;
    }

    // The answer to the print job dialog: the file typed into its file field.
    static std::function<std::string(const Window&)> PrintInto(const std::string& pdf)
    {
        return [pdf](const Window& w) { return Click(w, 250, 110) + TypedKeys(pdf) + kqtest::kReturnKey; };
    }

    // The names pdftotext reads in the file, one a line, in order.
    static std::vector<std::string> PrintedNames(const std::string& pdf, const std::vector<std::string>& known)
    {
        std::vector<std::string> names;
        std::istringstream text(kqtest::RunCommand("pdftotext -layout " + pdf + " -"));
        for (std::string line; std::getline(text, line);)
            for (const std::string& name : known)
                if (line.find(name) != std::string::npos)
                    names.push_back(name);
        return names;
    }
};

TEST_F(UserEnvironmentTest, AQueryEventRunsTheEditorAndThePrintEventPrintsWhatItFound)
{
    const std::string pdf = fFolder + "/found.pdf";
    const std::string output = RunUserEnvironment("umquery", {
        {"Search Form", [&](const Window& w) { return TwoLines(w, 3) + Click(w, kQueryH, kBottomV); }},
        {"PrintJob", PrintInto(pdf)},
    });
    const std::vector<std::string> expected = SqliteNames(Store(), kTwoLinesSql);
    const std::vector<std::string> all = SqliteNames(Store(), "SELECT \"Name\" FROM \"Customers\"");
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(output.find("kqclient: user environment: Customers: " + std::to_string(expected.size()) + " of "
                  + std::to_string(all.size()) + "\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: user environment command 181/1 done\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: user environment printed: 1;List (" + std::to_string(expected.size()) + " records"),
        std::string::npos)
        << output;
    EXPECT_EQ(kqtest::RunCommand("qpdf --check " + pdf).find("<exit>"), std::string::npos);
    EXPECT_EQ(PrintedNames(pdf, all), expected) << output;
}

TEST_F(UserEnvironmentTest, AnOrderByEventSortsAndThePrintFollowsSqlitesOrder)
{
    const std::string pdf = fFolder + "/sorted.pdf";
    const std::string output = RunUserEnvironment("umsort", {
        {"Order By", [&](const Window& w) {
            return Click(w, kOrderFieldsH, FieldRowV(kListTop, 2)) + Click(w, kOneH, kOneV)
                + Click(w, kOrderFieldsH, FieldRowV(kListTop, 1)) + Click(w, kOneH, kOneV)
                + Click(w, kDirectionH, kListTop + 8) + Click(w, kOrderOkH, kOrderOkV);
        }},
        {"PrintJob", PrintInto(pdf)},
    });
    const std::vector<std::string> expected = SqliteNames(Store(),
        "SELECT \"Name\" FROM \"Customers\" ORDER BY \"City\" DESC, CAST(\"Name\" AS TEXT) COLLATE NOCASE");
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_NE(output.find("kqclient: user environment command 1800/9 done\n"), std::string::npos) << output;
    EXPECT_EQ(PrintedNames(pdf, expected), expected) << output;
}

// The print asks for its form first. While the selection prints on
// landscape A5, the progress window shows at the screen's right, below
// the menu bar.
TEST_F(UserEnvironmentTest, ThePrintShowsItsProgressWindow)
{
    const std::string pdf = fFolder + "/all.pdf";
    // The page setup's paper (at 250, 50) and orientation (at 250, 80).
    const auto landscapeA5 = [](const Window& w) {
        return Click(w, 250, 50) + kqtest::Repeated(kqtest::kBackspaceKey, 12) + TypedKeys("A5") + Click(w, 250, 80)
            + kqtest::Repeated(kqtest::kBackspaceKey, 4) + TypedKeys("2") + kqtest::kReturnKey;
    };
    // The print-format chooser lists the forms alphabetically, the one that
    // would print selected (List); End selects the last (Residents), which
    // prints: tests/data/dialog-ChooseFormatPrint.png.
    const std::string shot = fFolder + "/choose-format.png";
    const auto report = [&](const Window&) {
        return kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::kEndKey + kqtest::kReturnKey;
    };
    const std::string output = RunUserEnvironment("umprint",
        {{"ChooseFormatPrint", report}, {"PageSetup", landscapeA5}, {"PrintJob", PrintInto(pdf)}});
    EXPECT_LT(output.find("kqclient: dialog shown: ChooseFormatPrint at "),
        output.find("kqclient: dialog shown: PageSetup at "))
        << output;
    const std::string marker = "kqclient: dialog shown: Print_Progress at ";
    const size_t shown = output.find(marker);
    ASSERT_NE(shown, std::string::npos) << output;
    int32_t h = 0;
    int32_t v = 0;
    std::istringstream(output.substr(shown + marker.size())) >> h >> v;
    EXPECT_EQ(v, 45) << output;
    EXPECT_GT(h, 400) << output;
    EXPECT_NE(output.find("kqclient: user environment printed: 1;Residents (24 records on "), std::string::npos)
        << output;
    EXPECT_NE(kqtest::RunCommand("pdfinfo " + pdf).find("595 x 420 pts"), std::string::npos);
    ExpectGolden(shot, "dialog-ChooseFormatPrint");
}

// 'EXND' runs the method its argument numbers in the user environment's
// process, 'EXEN' in a process of its own, the first such process of the
// program's run named "P_1". That process reads and writes texts with Tab
// and Return as its delimiters and has a window of its own, titled with
// its name, where the structure keeps it ('KRec' 1: top 100, left 700,
// bottom 400, right 1100) moved by 10 and 20 pixels for each process
// number past 2 and pulled back 5 pixels inside the screen's right. The
// window is out of sight until the method writes a message in it; then it
// shows in front with the message.
TEST_F(UserEnvironmentTest, TheExecuteEventsRunTheMethodTheyNumber)
{
    KeepResource(FourCC("KRec"), {1}, {100, 700, 400, 1100});
    const std::string ran = "kqclient: alert: UM ran in process ";
    const std::vector<std::string> shots = {fFolder + "/alert-1.png", fFolder + "/alert-2.png"};
    const auto shoot = [](const std::string& shot) {
        return [shot](const Window&) { return kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::kReturnKey; };
    };
    const std::string output = RunUserEnvironment("umexecute", {{"runAlert", shoot(shots[0])}, {"runAlert#2", shoot(shots[1])}}, [&](const std::string& sofar) {
        const size_t first = sofar.find(ran);
        return first != std::string::npos && sofar.find(ran, first + 1) != std::string::npos;
    });
    EXPECT_EQ(output.find("no method"), std::string::npos) << output;
    // The new process's run and the user environment's own, each once, in
    // either order (the new process opens its link first): its line names
    // the new process.
    std::vector<int32_t> processes;
    std::vector<bool> named;
    for (size_t at = output.find(ran); at != std::string::npos; at = output.find(ran, at + 1)) {
        processes.push_back(std::stoi(output.substr(at + ran.size())));
        named.push_back(output.substr(at, output.find('\n', at) - at).find(" P_1 of ") != std::string::npos);
    }
    ASSERT_EQ(processes.size(), 2u) << output;
    EXPECT_NE(processes[0], processes[1]) << output;
    ASSERT_NE(named[0], named[1]) << output;
    const int32_t ownProcess = named[0] ? processes[1] : processes[0];
    EXPECT_NE(output.find("kqclient: user environment started process P_1 for method UM ran\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("process P_2"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: user environment command 1703/3 done\n"), std::string::npos) << output;
    // The user environment's own process keeps its windows and delimiters.
    const size_t own = output.find(ran + std::to_string(ownProcess) + " ");
    ASSERT_NE(own, std::string::npos) << output;
    EXPECT_EQ(output.substr(own, output.find('\n', own) - own).find(" delimiters 9 13 "), std::string::npos)
        << output;
    const int32_t n = named[0] ? processes[0] : processes[1];
    const std::string screen = " on ";
    const size_t at = output.find(screen, output.find(ran));
    ASSERT_NE(at, std::string::npos) << output;
    int32_t width = 0;
    std::istringstream(output.substr(at + screen.size())) >> width;
    const int32_t pulled = std::max(0, 1100 + 10 * (n - 2) - (width - 5));
    const std::string place = std::to_string(700 + 10 * (n - 2) - pulled) + " " + std::to_string(100 + 20 * (n - 2))
        + " " + std::to_string(1100 + 10 * (n - 2) - pulled) + " " + std::to_string(400 + 20 * (n - 2));
    // Seen: the process's windows in sight before and after its message.
    EXPECT_NE(output.find(ran + std::to_string(n) + " P_1 of " + std::to_string(n) + " at " + place
                  + " seen 0 1 delimiters 9 13 on "),
        std::string::npos)
        << place << "\n" << output;
    // The alerts show one after the other, in either order: one of the two
    // screens is the one when the new process's showed
    // (tests/data/user-method-process-window.png: its window titled P_1 at
    // the screen's right with the message at its top left, the alert over it).
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/user-method-process-window.png";
    std::string mismatches;
    bool matched = false;
    for (size_t i = 0; i < shots.size() && !matched; ++i) {
        const std::string mismatch = CompareScreenshot(shots[i], golden,
            std::string(KQ_TEST_OUTPUT_DIR) + "/user-method-process-window-" + std::to_string(i + 1) + "-actual.png",
            kServedShotTolerance);
        matched = mismatch.empty();
        mismatches += mismatch + "\n";
    }
    EXPECT_TRUE(matched) << mismatches;
}

// 'RUNF', as the form editor posts it when a form is tried: with 1 (an
// input form) a new record of the table is entered in its input form, as
// the New Record command does ('NREC'); with 0 nothing is entered. Each
// entry shown is cancelled by Escape.
TEST_F(UserEnvironmentTest, ATriedInputFormEntersANewRecord)
{
    const auto escape = [](const Window&) { return kqtest::kIdle + kqtest::kEscapeKey; };
    const std::string output = RunUserEnvironment("umtry", {}, {}, {escape, escape});
    const auto count = [&](const std::string& line) {
        size_t n = 0;
        for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("kqclient: form ready: Customers\n"), 2u) << output;
    EXPECT_EQ(count("kqclient: user environment record entry cancelled\n"), 2u) << output;
    EXPECT_EQ(count("kqclient: user environment command 1800/1 done\n"), 2u) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// 'EXEM' without a method opens the Execute Method dialog: End selects the
// last method of the list (its names in alphabetical order), the place
// pop-up the server the first time (the request is answered: nothing runs
// here) and the registered client "Desk" the second, which is this client:
// it takes the call from the server and runs the method. The dialog with
// the client chosen: tests/data/dialog-ExecProc.png.
TEST_F(UserEnvironmentTest, TheExecuteMethodDialogRunsTheMethodOnTheServerOrARegisteredClient)
{
    // A place kept for each of the first users.
    KeepPlaces({120, 160, 450, 520});
    int32_t shown = 0;
    const std::string shot = fFolder + "/execute-method.png";
    const std::string ran = "kqclient: alert: Zz ran in process ";
    const auto choose = [&](const Window& w) {
        // A click opens the pop-up's menu with its first item on the
        // pop-up, the next click chooses.
        const int32_t place = ++shown == 1 ? 2 : 3;
        return kqtest::kEndKey + Click(w, 100, 256) + kqtest::kIdle + Click(w, 100, 256 + 18 * (place - 1))
            + (place == 3 ? kqtest::kIdle + "screenshot " + shot + "\n" : std::string()) + Click(w, 301, 302);
    };
    const std::string output = RunUserEnvironment("umexecdialog", {{"ExecProc", choose}, {"ExecProc#2", choose}},
        [&](const std::string& sofar) { return sofar.find(ran) != std::string::npos; });
    const std::string method = std::to_string(FirstAddedMethod() + 5);
    EXPECT_EQ(shown, 2) << output;
    const size_t server = output.find("kqclient: user environment execute method: method " + method + " on the server\n");
    const size_t client = output.find("kqclient: user environment execute method: method " + method + " on the client Desk\n");
    ASSERT_NE(server, std::string::npos) << output;
    ASSERT_NE(client, std::string::npos) << output;
    EXPECT_LT(server, client) << output;
    // Run once, by the client's registration, after it was asked.
    const size_t at = output.find(ran);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_GT(at, client) << output;
    EXPECT_EQ(output.find(ran, at + 1), std::string::npos) << output;
    // Both times where the structure keeps it for the user ('rex1' of the
    // user's per-user id), and kept there again at the end.
    const std::string marker = "kqclient: dialog shown: ExecProc at 160 120\n";
    const size_t first = output.find(marker);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_NE(output.find(marker, first + 1), std::string::npos) << output;
    const std::string opened = "opened as user ";
    ASSERT_NE(output.find(opened), std::string::npos) << output;
    const int user = std::stoi(output.substr(output.find(opened) + opened.size()));
    ASSERT_EQ(fServer->Stop(), 0);
    fServer.reset();
    EXPECT_EQ(KeptPlaces(-user), std::vector<int16_t>({120, 160, 450, 520})) << output;
    ExpectGolden(shot, "dialog-ExecProc");
}

// 'NREC' opens a new record of the table in its input form, the navigator
// strip at the window's left (tests/data/user-entry-navigator.png: its
// picture under the buttons, the record moves and the deletion drawn
// disabled for a new record, the selection's size below the place a new
// record leaves empty). Its accept
// button saves the record typed; the second time its cancel button drops
// it. Then Records' third item (command 1800/3) enters the record saved,
// now the whole selection (user-entry-navigator-modify.png: its place 1 of
// 1, the deletion enabled, the moves not), and the strip's delete button,
// once the question is answered, deletes it from the server.
TEST_F(UserEnvironmentTest, TheNavigatorOfARecordEntryAcceptsCancelsAndDeletes)
{
    const std::string shot = fFolder + "/entry-navigator.png";
    const std::string modifying = fFolder + "/entry-navigator-modify.png";
    const std::string tmp = fFolder + "/tmp/";
    for (const char* file : {"kq-um-step1", "kq-um-step2"})
        std::filesystem::remove(tmp + file);
    fQuitAfter = "\x01 no line ends the session by itself";
    const std::string ready = "kqclient: form ready: Customers\n";
    const std::string window = "kqclient: form window: ";
    const std::string added = "kqclient: user environment command 1800/1 done\n";
    const std::string modified = "kqclient: user environment command 1800/3 done\n";
    int32_t readies = 0;
    bool toolsChosen = false;
    bool quitSent = false;
    // The strip's accept, cancel and delete buttons (24 x 24) at 24, 200,
    // 24, 235 and 24, 272 of the window's content.
    const auto button = [&](const std::string& output, size_t at, int32_t top) {
        const size_t line = output.rfind(window, at);
        int32_t left = 0;
        int32_t contentTop = 0;
        std::istringstream(output.substr(line + window.size())) >> left >> contentTop;
        return kqtest::PointerLine("click", left + 24 + 12, contentTop + top + 12);
    };
    const std::string output = RunAsking("umentry", {}, {"--show-dialog", "User Environment;Customers"},
        [&](const std::string& sofar) {
            if (sofar.find("kqclient: user environment runs\n") != std::string::npos
                && !std::filesystem::exists(tmp + "kq-um-step1"))
                std::ofstream(tmp + "kq-um-step1") << "on";
            int32_t count = 0;
            size_t last = std::string::npos;
            for (size_t at = sofar.find(ready); at != std::string::npos; at = sofar.find(ready, at + 1)) {
                ++count;
                last = at;
            }
            if (count > readies) {
                readies = count;
                if (count == 1)
                    SendInput(kqtest::kIdle + kqtest::TypedKeys("Navigator Test") + kqtest::kIdle + "screenshot " + shot
                        + "\n" + button(sofar, last, 200));
                else if (count == 2)
                    SendInput(kqtest::kIdle + kqtest::TypedKeys("Dropped") + button(sofar, last, 235));
                else
                    SendInput(kqtest::kIdle + "screenshot " + modifying + "\n" + button(sofar, last, 272));
            }
            const size_t first = sofar.find(added);
            if (first != std::string::npos && !std::filesystem::exists(tmp + "kq-um-step2"))
                std::ofstream(tmp + "kq-um-step2") << "on";
            // F10 opens the bar's first menu; Records is the sixth (a Right
            // more opens File's Open submenu on the way), its third item two
            // Downs from its first.
            if (!toolsChosen && first != std::string::npos && sofar.find(added, first + 1) != std::string::npos) {
                SendInput(kqtest::kIdle + "key 121\n" + kqtest::Repeated("key 39\n", 6)
                    + kqtest::Repeated("key 40\n", 2) + kqtest::kReturnKey);
                toolsChosen = true;
            }
            if (!quitSent && sofar.find(modified) != std::string::npos) {
                SendInput(kqtest::kQuitKeys);
                quitSent = true;
            }
        });
    EXPECT_EQ(readies, 3) << output;
    const std::string accepted = "kqclient: user environment record entry accepted\n";
    const std::string cancelled = "kqclient: user environment record entry cancelled\n";
    const size_t saved = output.find(accepted);
    const size_t dropped = output.find(cancelled);
    ASSERT_NE(saved, std::string::npos) << output;
    ASSERT_NE(dropped, std::string::npos) << output;
    EXPECT_LT(saved, dropped) << output;
    // The deletion asked first, and ended the entry as a cancel.
    const size_t asked = output.find("kqclient: dialog shown: ", output.find(added, dropped));
    ASSERT_NE(asked, std::string::npos) << output;
    EXPECT_NE(output.find(cancelled, asked), std::string::npos) << output;
    EXPECT_LT(output.find(cancelled, asked), output.find(modified)) << output;
    // Neither is left (the server, stopped, has written its store), and
    // the others are all there.
    ASSERT_EQ(fServer->Stop(), 0);
    fServer.reset();
    for (const char* name : {"Navigator Test", "Dropped"})
        EXPECT_TRUE(SqliteNames(Store(), std::string("SELECT \"Name\" FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT)='")
                        + name + "'")
                        .empty())
            << name;
    EXPECT_EQ(SqliteNames(Store(), "SELECT \"Name\" FROM \"Customers\"").size(), 24u) << output;
    ExpectGolden(shot, "user-entry-navigator");
    ExpectGolden(modifying, "user-entry-navigator-modify");
}

// 'RPRT' opens the quick report editor on the table, 'LBLS' the label
// editor; both are closed without more.
TEST_F(UserEnvironmentTest, TheReportAndLabelEventsOpenTheirEditors)
{
    const std::string output = RunUserEnvironment("umtools", {
        {"NQR_Dialog", [](const Window&) { return kqtest::kEscapeKey; }},
        {"Labels_Editor", [](const Window&) { return kqtest::kEscapeKey; }},
    });
    const size_t report = output.find("kqclient: dialog shown: NQR_Dialog at ");
    const size_t labels = output.find("kqclient: dialog shown: Labels_Editor at ");
    ASSERT_NE(report, std::string::npos) << output;
    ASSERT_NE(labels, std::string::npos) << output;
    EXPECT_LT(report, output.find("kqclient: user environment command 1801/1 done\n")) << output;
    EXPECT_LT(labels, output.find("kqclient: user environment command 1801/2 done\n")) << output;
    EXPECT_LT(output.find("command 1801/1 done"), labels) << output;
}

// The query's strip at the input form's left: its Query button at 10, 10
// of the content, 20 high.
constexpr int32_t kStripQueryH = 20;
constexpr int32_t kStripQueryV = 20;

// The examples Name "B@" (begins with B) and City ">20" typed into the
// customers' input form (the name takes the focus first, Tab goes on to
// the city), then the strip's Query button.
std::string TwoExamplesInTheForm(const Window& w)
{
    return kqtest::kIdle + TypedKeys("B@") + kqtest::kTabKey + TypedKeys(">20") + kqtest::kIdle
        + Click(w, kStripQueryH, kStripQueryV);
}

// 'QYBE' and 'QYMD' both open the query by example in the input form (the
// second starts afresh: the form shows no example of the first, and the
// query editor is not shown); 'QYBF' the formula editor, whose formula
// selects what SQLite finds, and 'SALL' shows every record again.
TEST_F(UserEnvironmentTest, TheQueryEventsOpenTheirEditors)
{
    const std::vector<std::string> expected = SqliteNames(Store(), kTwoLinesSql);
    const std::string counted = "kqclient: user environment: Customers: " + std::to_string(expected.size()) + " of 24\n";
    const std::string both = RunUserEnvironment("umqybe", {}, {}, {TwoExamplesInTheForm, TwoExamplesInTheForm});
    EXPECT_NE(both.find("command 181/2 done\n"), std::string::npos) << both;
    EXPECT_NE(both.find("command 181/3 done\n"), std::string::npos) << both;
    const size_t example = both.find(counted);
    EXPECT_NE(example, std::string::npos) << both;
    EXPECT_NE(both.find("kqclient: form ready: Customers", both.find("command 181/2 done\n")), std::string::npos) << both;
    EXPECT_EQ(both.find("kqclient: dialog shown: Search Form"), std::string::npos) << both;
    EXPECT_EQ(both.find("kqclient: user environment: Customers: 24 of 24\n", example), std::string::npos) << both;

    const std::string formula = RunUserEnvironment("umformula", {
        {"Calc Editor", [&](const Window& w) {
            return Click(w, kFormulaH, kFormulaV) + TypedKeys("[Customers]Name=\"B@\" & ([Customers]City>20)")
                + Click(w, kFormulaOkH, kFormulaButtonsV);
        }},
    });
    const size_t found = formula.find(counted);
    EXPECT_NE(found, std::string::npos) << formula;
    EXPECT_NE(formula.find("kqclient: user environment: Customers: 24 of 24\n", found), std::string::npos) << formula;
}

// Records > Query by Example ('QYBE') shows the customers' input form
// empty, with the query's strip at its left (tests/data/
// user-query-by-example.png: Query and Cancel, the two examples typed,
// the city's number kept as typed with its comparator). An example the
// field cannot read (">2x" for the city) is named and the form shown
// again with what was typed; the examples then select what SQLite finds,
// which prints in its order.
TEST_F(UserEnvironmentTest, AQueryByExampleInTheInputFormSelectsWhatSqliteFinds)
{
    const std::string pdf = fFolder + "/example.pdf";
    const std::string shot = fFolder + "/query-by-example.png";
    const std::string output = RunUserEnvironment("umexample", {{"PrintJob", PrintInto(pdf)}}, {},
        {
            [](const Window& w) {
                return kqtest::kIdle + TypedKeys("B@") + kqtest::kTabKey + TypedKeys(">2x") + kqtest::kIdle
                    + Click(w, kStripQueryH, kStripQueryV);
            },
            [&](const Window& w) {
                // The city's example, shown again, is replaced.
                return kqtest::kIdle + kqtest::kTabKey + kqtest::Repeated(kqtest::kBackspaceKey, 3) + TypedKeys(">20")
                    + kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kStripQueryH, kStripQueryV);
            },
        });
    const std::vector<std::string> expected = SqliteNames(Store(), kTwoLinesSql);
    const std::vector<std::string> all = SqliteNames(Store(), "SELECT \"Name\" FROM \"Customers\"");
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), all.size());
    EXPECT_NE(output.find("the example for City is refused: \">2x\""), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: user environment command 181/2 done\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: user environment printed: 1;List (" + std::to_string(expected.size()) + " records"),
        std::string::npos)
        << output;
    EXPECT_EQ(PrintedNames(pdf, all), expected) << output;
    ExpectGolden(shot, "user-query-by-example");
}

// A process that keeps a window of its own shows the query by example in
// it: Kim's start-up opened "Kept" out of sight (left and top below
// -5000), and Records > Query by Example brings it back by 10000 pixels
// each way, sized to the form with its strip (tests/data/
// user-query-by-example-kept.png); the examples select what SQLite finds.
TEST_F(UserEnvironmentTest, AQueryByExampleShowsInTheProcesssOwnWindowBroughtBackIntoSight)
{
    const std::string shot = fFolder + "/query-by-example-kept.png";
    const std::string output = RunUserEnvironment("umwindow", {}, {},
        {[&](const Window& w) {
            return kqtest::kIdle + TypedKeys("B@") + kqtest::kTabKey + TypedKeys(">20") + kqtest::kIdle + "screenshot "
                + shot + "\n" + Click(w, kStripQueryH, kStripQueryV);
        }});
    const std::vector<std::string> expected = SqliteNames(Store(), kTwoLinesSql);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(output.find("kqclient: form window: 120 120 "), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: user environment: Customers: " + std::to_string(expected.size()) + " of 24\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: user environment command 181/2 done\n"), std::string::npos) << output;
    ExpectGolden(shot, "user-query-by-example-kept");
}

} // namespace query_editor_test
