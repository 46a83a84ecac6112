// A quick report of 100,000 records with two break levels (region, then
// customer) and four totals of the order's total (sum, count, minimum,
// maximum) run from a method through the report area commands, the report
// run and the database client layer against a kqserver on loopback,
// beside the same work done in this process by SQLite and Cairo:
//   BM_QuickReportText_Ours/<n>: the report into a text file (tab between
//     cells, CR LF after each line); peer: SQLite reads the orders in the
//     same order and computes the same groups and totals with GROUP BY,
//     and the same lines are written. The two files must be the same.
//   BM_QuickReportPdf_Ours/<n>: the report printed onto the printing
//     layer's virtual printer (a PDF file); peer: Cairo draws the same
//     lines of text and a rule under each into a PDF surface, A4, as many
//     lines a page as the report's pages hold. Both files must read back
//     (pdftotext) with the grand total.
//   BM_QuickReportFirstPage_Ours/<n>: the same printed report, the time
//     from its start to its first page finished, which is when the
//     preview shows it (the job stops there); no peer, the goal is 200 ms.
// The documents and files live in memory (/dev/shm) where the system has
// it. Figures are wall-clock time: the work is shared with the server.
#include "app/kqclient/ImportExportWiring.h"
#include "app/kqclient/ReportWiring.h"
#include "importexport/IE.h"

#include "db/DatabaseClientHooks.h"
#include "db/engine/VEngine.h"
#include "db/engine/VEngineBridge.h"
#include "plugins/PluginHostEntry.h"
#include "process/ProcessScheduler.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "server/RecordStore.h"
#include "server/ServerResourceStore.h"
#include "server/ServerRecordRequests.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"
#include "transport/TcpComponent.h"

#include "user/PrintJobs.h"
#include "report/ReportPrintHost.h"

#include "framework/files/PseudoResManager.h"
#include "language/runtime/LanguageErrors.h"

#include "benchmarks/BenchLanguage.h"
#include "benchmarks/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cairo-pdf.h>
#include <cairo.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quickreportbench {

constexpr int32_t kRecords = 100000;
constexpr int32_t kRegions = 10;
constexpr int32_t kCustomersPerRegion = 100;
// The table is the eighth: the other benchmarks' tables keep their numbers.
constexpr int16_t kTable = 8;

const char* const kStructureText = "table Pad1\n  field A alpha\nend\n"
                                   "table Pad2\n  field A alpha\nend\n"
                                   "table Pad3\n  field A alpha\nend\n"
                                   "table Pad4\n  field A alpha\nend\n"
                                   "table Pad5\n  field A alpha\nend\n"
                                   "table Pad6\n  field A alpha\nend\n"
                                   "table Pad7\n  field A alpha\nend\n"
                                   "table Orders\n"
                                   "  field Region alpha\n"
                                   "  field Customer alpha\n"
                                   "  field Total real\n"
                                   "end\n";

struct Bench {
    std::string folder;
    ServedDatabase served;
    std::unique_ptr<kqtest::KqServer> server;
    bench::ServerLink link;
    sqlite3* peer = nullptr;
    std::string error;
};

Bench* sBench = nullptr;

void StopServer()
{
    if (sBench != nullptr && sBench->server != nullptr)
        (void)sBench->server->Stop();   // clean-up: the figures check their own results
}

bool AnswerProgress(int16_t, int32_t, void*)
{
    for (;;) {
        uint8_t header[6];
        if (ReceiveHeaderSkippingNotices(header) != 0)
            return false;
        int32_t value = 0;
        std::memcpy(&value, header + 2, 4);
        const uint8_t answer[2] = {0, 0};
        if ((value == -1 ? HoldAnswerToServer(answer) : SendToServer(answer, 2)) != 0)
            return false;
        if (value == -1)
            return true;
    }
}

// The layer's progress exchanges answered as the server asks.
class ProgressAnswers final : public NullDatabaseClientDelegate {
public:
    bool RunServerProgressExchange(int16_t titleItem, int32_t maximum) override
    {
        return AnswerProgress(titleItem, maximum, nullptr);
    }
};
ProgressAnswers sProgressAnswers;

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        if (pclose(pipe) != 0)
            out.clear();
    }
    return out;
}

// The client's own connection (its link to this file's kqserver, the other
// benchmarks' servers having links of their own), structure and hooks while
// a benchmark of this file runs; the ones before come back after it. The
// method runs as
// the only process: the run's turns at the scheduler (one a record) have
// no other process to give time to, as in a client where nothing else
// runs, instead of each waiting a tick for events here.
class Scope {
public:
    explicit Scope(Bench& bench) : fServer(bench.link), fStructure(DatabaseStructure()), fOpen(OpenStructure()),
        fDelegate(DatabaseClient()), fNoSwitch(NoSwitchFlag), fScheduler(CurrentSchedulerSettings())
    {
        NoSwitchFlag = true;
        // The method runs on the main fiber, whose yields (the printing
        // layer yields at every page) would wait the scheduler's idle
        // sleep; in the program the report runs in a process that is ready
        // at each yield, so the step sleeps its shortest time. So here.
        SchedulerSettings ready = fScheduler;
        ready.maxTime = ready.minTime;
        ready.stepTime = 0;
        SetSchedulerSettings(ready);
        SetDatabaseStructure(bench.served.structure.get());
        SetOpenStructure(bench.served.structure.get());
        SetDatabaseClientDelegate(sProgressAnswers);
    }
    ~Scope()
    {
        SetSchedulerSettings(fScheduler);
        NoSwitchFlag = fNoSwitch;
        SetDatabaseStructure(fStructure);
        SetOpenStructure(fOpen);
        SetDatabaseClientDelegate(fDelegate);
    }

private:
    bench::ServerScope fServer;
    const VStructure* fStructure;
    VStructure* fOpen;
    DatabaseClientDelegate& fDelegate;
    bool fNoSwitch;
    SchedulerSettings fScheduler;
};

int32_t TotalOf(int32_t i)
{
    return int32_t((int64_t(i) * 7919) % 1000);
}

// The records in their groups' order: region, then customer.
std::string RecordsDocument()
{
    std::string document;
    const int32_t perCustomer = kRecords / (kRegions * kCustomersPerRegion);
    int32_t i = 0;
    for (int32_t r = 0; r < kRegions; ++r)
        for (int32_t c = 0; c < kCustomersPerRegion; ++c)
            for (int32_t k = 0; k < perCustomer; ++k, ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "R%02d\tC%02d-%03d\t%d\r\n", int(r), int(r), int(c), int(TotalOf(i)));
                document += line;
            }
    return document;
}

Bench& TheBench()
{
    if (sBench != nullptr)
        return *sBench;
    sBench = new Bench;
    Bench& bench = *sBench;
    bench.folder = bench::MemoryScratchFolder() + "/quickreport/";
    std::atexit(&StopServer);
    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    std::error_code ignored;
    std::filesystem::create_directories(bench.folder + "served/", ignored);
    StructureDescription description;
    std::string problem;
    ServerResourceStore files;
    int32_t ref = 0;
    if (ParseStructureText(kStructureText, &description, &problem) != 0
        || WriteStructureFile((bench.folder + "served/Structure").c_str(), description, false, &problem) != 0
        || files.AddFile((bench.folder + "served/Structure").c_str(), FourCC("BAS5"), &ref) != 0
        || OpenServedDatabase(files, ref, bench.folder + "served/Records.sqlite", &bench.served) != 0) {
        bench.error = "the database was not made: " + problem;
        return bench;
    }
    bench.served.store.reset();
    bench.server = std::make_unique<kqtest::KqServer>(
        std::vector<std::string>{"--no-search", "--folder", bench.folder + "served/"});
    if (bench.server->Port() == 0) {
        bench.error = "kqserver did not start";
        return bench;
    }
    RegisterRequestChannel();
    if (!LoadNetworkComponentsFrom("")) {
        bench.error = "no network component";
        return bench;
    }
    SetConnectionComponent(NetFindComponent(kNetKindTcp));
    SetNetWaitLimit(600000);
    if (bench.link.Connect(bench.server->Port()) != 0) {
        bench.error = "could not connect to kqserver";
        return bench;
    }
    RegisterImportExportWiring();
    RegisterReportWiring();
    Scope started(bench);
    // The report names its fields through the engine bridge, which answers
    // through the program's host entry.
    if (gEngine == nullptr) {
        static VEngineBridge bridge;
        SetEngineServices(&bridge);
        bridge.StartBridge(nullptr);
    }
    RegisterPluginHostEntry();
    const bench::MethodText start({"$started:=1"});
    if (!start.Run()) {
        bench.error = "the language runtime did not start";
        return bench;
    }
    const std::string document = RecordsDocument();
    std::ofstream(bench.folder + "records.txt", std::ios::binary) << document;
    {
        if (ImportRecordsCommand(bench.folder + "records.txt", kTable, kFormatText).ok != 1
            || SelectAllRecords(kTable) != 0 || GetTableState(kTable)->selectionSize != kRecords) {
            bench.error = "the records were not imported";
            return bench;
        }
    }
    // The peer's copy of the same orders.
    if (sqlite3_open((bench.folder + "peer.sqlite").c_str(), &bench.peer) != SQLITE_OK
        || !Exec(bench.peer, "DROP TABLE IF EXISTS Orders")
        || !Exec(bench.peer, "CREATE TABLE Orders (Region TEXT, Customer TEXT, Total REAL)")
        || !Exec(bench.peer, "BEGIN")) {
        bench.error = "the peer cannot open its file";
        return bench;
    }
    sqlite3_stmt* insert = nullptr;
    (void)sqlite3_prepare_v2(bench.peer, "INSERT INTO Orders VALUES (?, ?, ?)", -1, &insert, nullptr);
    std::istringstream lines(document);
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        sqlite3_bind_text(insert, 1, line.substr(0, a).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, line.substr(a + 1, b - a - 1).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, std::atof(line.c_str() + b + 1));
        (void)sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    (void)Exec(bench.peer, "COMMIT");
    return bench;
}

// The method that runs the report into the destination (kind, text).
std::vector<std::string> ReportMethod(const std::string& destination)
{
    return {
        "Select all records([Orders])",
        "$a:=New report area",
        "Set report table($a;8)",
        "Insert report column($a;1;\"[Orders]Region\")",
        "Insert report column($a;2;\"[Orders]Customer\")",
        "Insert report column($a;3;\"[Orders]Total\")",
        "Insert report column($a;4;\"[Orders]Total\")",
        "Insert report column($a;5;\"[Orders]Total\")",
        "Insert report column($a;6;\"[Orders]Total\")",
        "Set report cell value($a;1;1;\"Region\")",
        "Set report cell value($a;2;1;\"Customer\")",
        "Set report cell value($a;3;1;\"Sum\")",
        "Set report cell value($a;4;1;\"Count\")",
        "Set report cell value($a;5;1;\"Min\")",
        "Set report cell value($a;6;1;\"Max\")",
        "Longint array(aSorts;2)",
        "aSorts{1}:=1",
        "aSorts{2}:=2",
        "Set report sorts($a;aSorts)",
        "For($row;3;5)",
        "$r:=$row",
        "If($row=5)",
        "$r:=-3",
        "End if",
        "Set report cell value($a;3;$r;1)",
        "Set report cell value($a;4;$r;16)",
        "Set report cell value($a;5;$r;4)",
        "Set report cell value($a;6;$r;8)",
        "End for",
        "Set report destination($a;" + destination + ")",
        "Run report($a)",
        "Delete report area($a)",
    };
}

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

struct Totals {
    double sum = 0;
    int64_t count = 0;
    double minimum = 0;
    double maximum = 0;
};

std::map<std::string, Totals> Groups(sqlite3* db, const char* sql)
{
    std::map<std::string, Totals> groups;
    sqlite3_stmt* query = nullptr;
    (void)sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
    while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
        Totals& t = groups[reinterpret_cast<const char*>(sqlite3_column_text(query, 0))];
        t.sum = sqlite3_column_double(query, 1);
        t.count = sqlite3_column_int64(query, 2);
        t.minimum = sqlite3_column_double(query, 3);
        t.maximum = sqlite3_column_double(query, 4);
    }
    sqlite3_finalize(query);
    return groups;
}

// The report's lines, cells between tabs, as the peer computes them.
std::vector<std::vector<std::string>> PeerLines(sqlite3* db)
{
    const std::map<std::string, Totals> customers = Groups(db,
        "SELECT Region || '/' || Customer, sum(Total), count(*), min(Total), max(Total) FROM Orders "
        "GROUP BY Region, Customer");
    const std::map<std::string, Totals> regions =
        Groups(db, "SELECT Region, sum(Total), count(*), min(Total), max(Total) FROM Orders GROUP BY Region");
    const std::map<std::string, Totals> all =
        Groups(db, "SELECT '', sum(Total), count(*), min(Total), max(Total) FROM Orders");
    const auto totalsLine = [](const Totals& t) {
        return std::vector<std::string>{"", "", Number(t.sum), std::to_string(t.count), Number(t.minimum),
            Number(t.maximum)};
    };
    std::vector<std::vector<std::string>> lines;
    lines.push_back({"Region", "Customer", "Sum", "Count", "Min", "Max"});
    sqlite3_stmt* query = nullptr;
    (void)sqlite3_prepare_v2(db, "SELECT Region, Customer, Total FROM Orders ORDER BY Region, Customer, rowid", -1,
        &query, nullptr);
    std::string region;
    std::string customer;
    bool first = true;
    while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
        const std::string r = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        const std::string c = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        if (!first && (r != region || c != customer))
            lines.push_back(totalsLine(customers.at(region + "/" + customer)));
        if (!first && r != region)
            lines.push_back(totalsLine(regions.at(region)));
        const std::string total = Number(sqlite3_column_double(query, 2));
        lines.push_back({first || r != region ? r : "", first || c != customer ? c : "", total, total, total, total});
        region = r;
        customer = c;
        first = false;
    }
    sqlite3_finalize(query);
    if (!first) {
        lines.push_back(totalsLine(customers.at(region + "/" + customer)));
        lines.push_back(totalsLine(regions.at(region)));
    }
    lines.push_back(totalsLine(all.at("")));
    return lines;
}

std::string Joined(const std::vector<std::vector<std::string>>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0)
                out += '\t';
            out += line[i];
        }
        out += "\r\n";
    }
    return out;
}

void BM_QuickReportText_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Scope scope(bench);
    const std::string path = bench.folder + "ours.txt";
    const bench::MethodText method(ReportMethod("2;\"" + path + "\""));
    // Each repetition checks the file it wrote: a run that writes nothing
    // fails.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    for (auto _ : state) {
        if (!method.Run()) {
            const std::string why = "the report did not run (error " + std::to_string(LastLanguageError) + ")";
            state.SkipWithError(why.c_str());
            return;
        }
    }
    if (!std::filesystem::exists(path))
        state.SkipWithError("the report wrote no file");
    else if (ReadWhole(path) != Joined(PeerLines(bench.peer)))
        state.SkipWithError("the report's text differs from SQLite's groups");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_QuickReportText_Peer(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const std::string path = bench.folder + "peer.txt";
    for (auto _ : state) {
        const std::string text = Joined(PeerLines(bench.peer));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            state.SkipWithError("the peer's file was not written");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// What a PDF of the report must show, read back as text: every line's
// cells in order (the text is searched for each line's cells from where the
// line before was found), so the detail lines, each group's subtotals and
// the grand total; empty when it does, else what is missing.
std::string MissingFromPdf(Bench& bench, const std::string& path)
{
    const std::string text = CommandOutput("pdftotext -layout '" + path + "' -");
    if (text.empty())
        return "the PDF does not read back";
    const std::vector<std::vector<std::string>> lines = PeerLines(bench.peer);
    size_t at = 0;
    for (size_t l = 1; l < lines.size(); ++l)
        for (const std::string& cell : lines[l]) {
            if (cell.empty())
                continue;
            const size_t found = text.find(cell, at);
            if (found == std::string::npos)
                return "the PDF lacks line " + std::to_string(l + 1) + "'s cell " + cell;
            at = found + cell.size();
        }
    return {};
}

void BM_QuickReportPdf_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Scope scope(bench);
    const std::string path = bench.folder + "ours.pdf";
    const bench::MethodText method(ReportMethod("1;\"*\""));
    // Each repetition checks the file it printed.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    for (auto _ : state) {
        CurrentPrintSettings().fileName = path;
        if (!method.Run()) {
            const std::string why = "the report did not print (error " + std::to_string(LastLanguageError) + ")";
            state.SkipWithError(why.c_str());
            return;
        }
    }
    CurrentPrintSettings().fileName.clear();
    if (const std::string missing = MissingFromPdf(bench, path); !missing.empty())
        state.SkipWithError(("the printed report: " + missing).c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_QuickReportPdf_Peer(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const std::string path = bench.folder + "peer.pdf";
    const double columns[] = {14, 60, 130, 200, 250, 300};
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    for (auto _ : state) {
        const std::vector<std::vector<std::string>> lines = PeerLines(bench.peer);
        cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 9);
        cairo_set_line_width(cr, 0.25);
        double y = 14;
        for (size_t l = 1; l < lines.size(); ++l) {
            if (y == 14 || y + 14 > 842 - 14 - 25) {
                if (y != 14)
                    cairo_show_page(cr);
                y = 14 + 25;
                for (size_t c = 0; c < lines[0].size(); ++c) {
                    cairo_move_to(cr, columns[c] + 2, y + 11);
                    cairo_show_text(cr, lines[0][c].c_str());
                }
                y += 14;
            }
            for (size_t c = 0; c < lines[l].size(); ++c) {
                cairo_move_to(cr, columns[c] + 2, y + 11);
                cairo_show_text(cr, lines[l][c].c_str());
                cairo_rectangle(cr, columns[c], y, (c + 1 < lines[l].size() ? columns[c + 1] : 350) - columns[c], 14);
            }
            cairo_stroke(cr);
            y += 14;
        }
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        const bool good = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        if (!good) {
            state.SkipWithError("Cairo did not write its PDF");
            return;
        }
    }
    if (const std::string missing = MissingFromPdf(bench, path); !missing.empty())
        state.SkipWithError(("Cairo's PDF: " + missing).c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The program's printing host, with the job stopped once its first page
// is finished: the moment the preview shows that page.
class FirstPageHost : public ReportPrintHost {
public:
    explicit FirstPageHost(ReportPrintHost& real) : fReal(real) {}
    bool HasPrinter() override { return fReal.HasPrinter(); }
    void OpenPrinter() override { fReal.OpenPrinter(); }
    void ClosePrinter() override { fReal.ClosePrinter(); }
    bool RunPrintDialog() override { return fReal.RunPrintDialog(); }
    bool RunPageSetupDialog() override { return fReal.RunPageSetupDialog(); }
    ReportPaper Paper() override { return fReal.Paper(); }
    void SetJobName(const std::string& name) override { fReal.SetJobName(name); }
    NativeDCRef OpenPage() override { return fReal.OpenPage(); }
    void FinishPage() override
    {
        fReal.FinishPage();
        if (!fFinished)
            fFirstPage = std::chrono::steady_clock::now();
        fFinished = true;
    }
    void CloseDocument() override { fReal.CloseDocument(); }
    int16_t PrintError() override { return fReal.PrintError(); }
    bool Cancelled() override { return fFinished || fReal.Cancelled(); }
    int32_t LastPage() override { return fReal.LastPage(); }
    void SetProgressPosition(int32_t position) override { fReal.SetProgressPosition(position); }
    bool SetPreview(bool on) override { return fReal.SetPreview(on); }

    void Start()
    {
        fFinished = false;
        fStart = std::chrono::steady_clock::now();
    }
    bool Finished() const { return fFinished; }
    double Seconds() const { return std::chrono::duration<double>(fFirstPage - fStart).count(); }

private:
    ReportPrintHost& fReal;
    bool fFinished = false;
    std::chrono::steady_clock::time_point fStart;
    std::chrono::steady_clock::time_point fFirstPage;
};

// The time from the run's start to its first printed page finished (the
// page the preview shows first), the job stopped there. No peer: the goal
// is a fixed 200 ms.
void BM_QuickReportFirstPage_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Scope scope(bench);
    const std::string path = bench.folder + "first.pdf";
    const bench::MethodText method(ReportMethod("1;\"*\""));
    ReportPrintHost& real = CurrentReportPrintHost();
    FirstPageHost host(real);
    SetReportPrintHost(&host);
    for (auto _ : state) {
        CurrentPrintSettings().fileName = path;
        host.Start();
        (void)method.Run();   // the stopped job leaves OK at 0
        if (!host.Finished()) {
            SetReportPrintHost(&real);
            state.SkipWithError("the report printed no page");
            return;
        }
        state.SetIterationTime(host.Seconds());
    }
    SetReportPrintHost(&real);
    CurrentPrintSettings().fileName.clear();
}

BENCHMARK(BM_QuickReportText_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QuickReportText_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QuickReportPdf_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QuickReportPdf_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QuickReportFirstPage_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace quickreportbench
