// Delimited text export and import of 100,000 records through the import
// and export engine, the database client layer and the request channel
// against a kqserver on loopback, beside SQLite doing the same work in this
// process on a file of its own:
//   BM_DelimitedExport_Ours/<n>: the table's n records exported as
//     delimited text (tab between fields, CR LF after each record), the
//     document checked (untimed) against the one the records were imported
//     from; peer: a SELECT of the same columns written as the same lines.
//   BM_DelimitedImport_Ours/<n>: that document imported into the emptied
//     table, each record made new, filled and saved (one store transaction
//     each); the table exported again (untimed) and compared with the
//     document; peer: the document's lines split and inserted one by one,
//     each in a transaction of its own, with the store's journal and sync
//     settings, and the rows read back (untimed) and compared.
//   BM_DelimitedCalcConvert_Ours/<n>: the document read into the emptied
//     table and written back as a document of the same layout; peer:
//     LibreOffice Calc (soffice --headless --convert-to) reading the same
//     document and writing it again as tab-delimited text, its start
//     included; both results checked (line ends aside) against the
//     document.
// The documents and files live in memory (/dev/shm) where the system has
// it. Figures are wall-clock time: the work is shared with the server.
#include "app/kqclient/ImportExportWiring.h"
#include "importexport/IE.h"
#include "importexport/odbc/ODBCCommands.h"

#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "server/RecordStore.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"
#include "transport/TcpComponent.h"

#include "framework/files/PseudoResManager.h"

#include "benchmarks/BenchLanguage.h"
#include "benchmarks/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace importexportbench {

constexpr int32_t kRecords = 100000;
// The table is the seventh: the other benchmarks' tables keep their numbers.
constexpr int16_t kTable = 7;

const char* const kStructureText = "table Pad1\n  field A alpha\nend\n"
                                   "table Pad2\n  field A alpha\nend\n"
                                   "table Pad3\n  field A alpha\nend\n"
                                   "table Pad4\n  field A alpha\nend\n"
                                   "table Pad5\n  field A alpha\nend\n"
                                   "table Pad6\n  field A alpha\nend\n"
                                   "table Rows\n"
                                   "  field Name alpha\n"
                                   "  field Age integer\n"
                                   "  field Score longint\n"
                                   "end\n";

struct Bench {
    std::string folder;
    ServedDatabase served;
    std::unique_ptr<kqtest::KqServer> server;
    void* address = nullptr;
    sqlite3* peer = nullptr;
    std::string document;   // the records as delimited text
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

// The client's own connection, structure and hooks while a benchmark of
// this file runs; the ones before come back after it.
class Scope {
public:
    explicit Scope(Bench& bench) : fAddress(ServerAddress()), fStructure(DatabaseStructure()), fOpen(OpenStructure())
    {
        SetServerAddress(bench.address);
        SetDatabaseStructure(bench.served.structure.get());
        SetOpenStructure(bench.served.structure.get());
        SetDatabaseClientDelegate(sProgressAnswers);
    }
    ~Scope()
    {
        SetServerAddress(fAddress);
        SetDatabaseStructure(fStructure);
        SetOpenStructure(fOpen);
    }

private:
    void* fAddress;
    const VStructure* fStructure;
    VStructure* fOpen;
};

Bench& TheBench()
{
    if (sBench != nullptr)
        return *sBench;
    sBench = new Bench;
    Bench& bench = *sBench;
    bench.folder = bench::MemoryScratchFolder() + "/importexport/";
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
    void* before = ServerAddress();
    if (kqtest::ConnectToKqServer(bench.server->Port(), &bench.address) != 0) {
        bench.error = "could not connect to kqserver";
        return bench;
    }
    SetServerAddress(before);
    RegisterImportExportWiring();
    // The language runtime started as the program starts it: the engine
    // reads the table definitions through it.
    const bench::MethodText start({"$started:=1"});
    if (!start.Run()) {
        bench.error = "the language runtime did not start";
        return bench;
    }
    // The records: a name, an age and a score each, on the PC platform.
    for (int32_t i = 0; i < kRecords; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "P%07d\t%d\t%d\r\n", int(i), int(i % 1000), int((int64_t(i) * 7919) % 1000003));
        bench.document += line;
    }
    std::ofstream(bench.folder + "records.txt", std::ios::binary) << bench.document;
    if (sqlite3_open((bench.folder + "peer.sqlite").c_str(), &bench.peer) != SQLITE_OK
        || !Exec(bench.peer, "PRAGMA journal_mode=WAL") || !Exec(bench.peer, "PRAGMA synchronous=FULL")
        || !Exec(bench.peer, "CREATE TABLE IF NOT EXISTS Rows (Name TEXT, Age INTEGER, Score INTEGER)"))
        bench.error = "the peer cannot open its file";
    return bench;
}

// Empties our table, as a method does.
bool EmptyOurs()
{
    static const bench::MethodText empty({"Select all records([Rows])", "Delete selection([Rows])"});
    return empty.Run() && SelectAllRecords(kTable) == 0 && GetTableState(kTable)->selectionSize == 0;
}

// Imports the document into the emptied table; false when it did not.
bool ImportOurs(Bench& bench)
{
    return ImportRecordsCommand(bench.folder + "records.txt", kTable, kFormatText).ok == 1;
}

bool ExportOurs(Bench& bench, const std::string& name)
{
    return SelectAllRecords(kTable) == 0 && ExportRecordsCommand(bench.folder + name, kTable, kFormatText).ok == 1;
}

// Either side's processor time over the timed runs, in milliseconds per
// run (the counters client_cpu_ms and server_cpu_ms): this process from
// its own clock, kqserver from /proc/<pid>/schedstat.
class SideCpu {
public:
    explicit SideCpu(int32_t serverPid) : fPid(serverPid) {}
    void Begin()
    {
        fServerStart = ServerNanoseconds();
        fClientStart = OwnNanoseconds();
    }
    void End()
    {
        fClient += OwnNanoseconds() - fClientStart;
        fServer += ServerNanoseconds() - fServerStart;
    }
    void Report(benchmark::State& state) const
    {
        if (state.iterations() == 0)
            return;
        state.counters["client_cpu_ms"] = double(fClient) / 1e6 / double(state.iterations());
        state.counters["server_cpu_ms"] = double(fServer) / 1e6 / double(state.iterations());
    }

private:
    static int64_t OwnNanoseconds()
    {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    int64_t ServerNanoseconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(fPid) + "/schedstat");
        int64_t ran = 0;
        stat >> ran;
        return ran;
    }

    int32_t fPid;
    int64_t fClientStart = 0;
    int64_t fServerStart = 0;
    int64_t fClient = 0;
    int64_t fServer = 0;
};

void BM_DelimitedExport_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Scope scope(bench);
    if (SelectAllRecords(kTable) != 0 || GetTableState(kTable)->selectionSize != kRecords) {
        if (!EmptyOurs() || !ImportOurs(bench)) {
            state.SkipWithError("the records were not imported");
            return;
        }
    }
    SideCpu cpu(bench.server->ProcessId());
    for (auto _ : state) {
        cpu.Begin();
        const bool exported = ExportOurs(bench, "ours.txt");
        cpu.End();
        if (!exported) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    cpu.Report(state);
    if (ReadWhole(bench.folder + "ours.txt") != bench.document)
        state.SkipWithError("the exported document differs from the records");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_DelimitedExport_Peer(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    // The rows, made once (untimed) from the document.
    sqlite3_stmt* count = nullptr;
    int64_t rows = 0;
    if (sqlite3_prepare_v2(bench.peer, "SELECT count(*) FROM Rows", -1, &count, nullptr) == SQLITE_OK
        && sqlite3_step(count) == SQLITE_ROW)
        rows = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    if (rows != kRecords) {
        (void)Exec(bench.peer, "DELETE FROM Rows");
        (void)Exec(bench.peer, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        (void)sqlite3_prepare_v2(bench.peer, "INSERT INTO Rows VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (int32_t i = 0; i < kRecords; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%07d", int(i));
            sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, i % 1000);
            sqlite3_bind_int64(insert, 3, (int64_t(i) * 7919) % 1000003);
            (void)sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        (void)Exec(bench.peer, "COMMIT");
    }
    const std::string path = bench.folder + "peer.txt";
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        sqlite3_stmt* select = nullptr;
        if (file == nullptr
            || sqlite3_prepare_v2(bench.peer, "SELECT Name, Age, Score FROM Rows ORDER BY rowid", -1, &select, nullptr)
                != SQLITE_OK) {
            state.SkipWithError("the peer's export failed");
            return;
        }
        std::string out;
        while (sqlite3_step(select) == SQLITE_ROW) {
            out.append(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            out += '\t';
            out += std::to_string(sqlite3_column_int64(select, 1));
            out += '\t';
            out += std::to_string(sqlite3_column_int64(select, 2));
            out += "\r\n";
        }
        sqlite3_finalize(select);
        const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
        if (std::fclose(file) != 0 || !written) {
            state.SkipWithError("the peer's document was not written");
            return;
        }
    }
    if (ReadWhole(path) != bench.document)
        state.SkipWithError("the peer's exported document differs from the records");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_DelimitedImport_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Scope scope(bench);
    SideCpu cpu(bench.server->ProcessId());
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyOurs()) {
            state.SkipWithError("the table was not emptied");
            return;
        }
        state.ResumeTiming();
        cpu.Begin();
        const bool imported = ImportOurs(bench);
        cpu.End();
        if (!imported) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    cpu.Report(state);
    if (!ExportOurs(bench, "back.txt") || ReadWhole(bench.folder + "back.txt") != bench.document)
        state.SkipWithError("the imported records differ from the document");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_DelimitedImport_Peer(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        (void)Exec(bench.peer, "DELETE FROM Rows");
        state.ResumeTiming();
        const std::string text = ReadWhole(bench.folder + "records.txt");
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(bench.peer, "INSERT INTO Rows VALUES (?, ?, ?)", -1, &insert, nullptr) != SQLITE_OK) {
            state.SkipWithError("the peer's insert was not prepared");
            return;
        }
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end + 2;
            const size_t tab1 = line.find('\t');
            const size_t tab2 = line.find('\t', tab1 + 1);
            sqlite3_bind_text(insert, 1, line.data(), int(tab1), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, std::strtoll(line.c_str() + tab1 + 1, nullptr, 10));
            sqlite3_bind_int64(insert, 3, std::strtoll(line.c_str() + tab2 + 1, nullptr, 10));
            if (sqlite3_step(insert) != SQLITE_DONE) {
                sqlite3_finalize(insert);
                state.SkipWithError("the peer's insert failed");
                return;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    // The rows read back as the document's lines.
    sqlite3_stmt* select = nullptr;
    std::string back;
    if (sqlite3_prepare_v2(bench.peer, "SELECT Name, Age, Score FROM Rows ORDER BY rowid", -1, &select, nullptr)
        == SQLITE_OK)
        while (sqlite3_step(select) == SQLITE_ROW)
            back += std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))) + "\t"
                + std::to_string(sqlite3_column_int64(select, 1)) + "\t"
                + std::to_string(sqlite3_column_int64(select, 2)) + "\r\n";
    sqlite3_finalize(select);
    if (back != bench.document)
        state.SkipWithError("the peer's rows differ from the document");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_DelimitedCalcConvert_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Scope scope(bench);
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyOurs()) {
            state.SkipWithError("the table was not emptied");
            return;
        }
        state.ResumeTiming();
        if (!ImportOurs(bench) || !ExportOurs(bench, "converted.txt")) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
    if (ReadWhole(bench.folder + "converted.txt") != bench.document)
        state.SkipWithError("the converted document differs from the document");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The text with CR LF line ends as LF.
std::string LineFeeds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

void BM_DelimitedCalcConvert_Peer(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const std::string out = bench.folder + "calc/";
    // Its profile of its own, made by a first run (untimed).
    const std::string command = "cd " + bench.folder + " && HOME=" + bench.folder + "lo soffice --headless --norestore "
        "-env:UserInstallation=file://" + bench.folder + "lo '--infilter=Text - txt - csv (StarCalc):9,0,76,1' "
        "--convert-to 'txt:Text - txt - csv (StarCalc):9,0,76,1' --outdir " + out + " records.txt >/dev/null 2>&1";
    std::error_code ignored;
    std::filesystem::create_directories(out, ignored);
    if (!std::filesystem::exists(bench.folder + "lo") && std::system(command.c_str()) != 0) {
        state.SkipWithError("LibreOffice did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out + "records.txt", ignored);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("LibreOffice's conversion failed");
            return;
        }
    }
    if (LineFeeds(ReadWhole(out + "records.txt")) != LineFeeds(bench.document))
        state.SkipWithError("LibreOffice's document differs from the document");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_DelimitedExport_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DelimitedExport_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DelimitedImport_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DelimitedImport_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DelimitedCalcConvert_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DelimitedCalcConvert_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace importexportbench

// --- ODBC ---
//   BM_ODBCTransfer_Ours/<n>: the n rows of a table (a name and a number)
//     read through unixODBC and SQLite's driver by the language's ODBC
//     commands, as a method runs them: connect, a statement whose columns go
//     to a text array and a longint array, all its rows loaded, disconnect;
//     the arrays checked (untimed) against the rows; peer: isql reading the
//     same rows through the same data source, its output checked against
//     the same rows.
//   BM_ODBCTableExport_Ours/<n>: the n records of the table (a name, an age
//     and a score) written into an emptied table of a SQLite file through
//     unixODBC and SQLite's driver by the export through SQL command (one
//     prepared insert, each row committed by the driver); the file's rows
//     checked (untimed) against the records; peer: isql sending the same
//     rows as INSERT statements through the same data source.
// SQLite's driver keeps allocations of its own past its unloading: run
// with ASAN_OPTIONS=detect_leaks=0 in a sanitized build.
namespace importexportbench {

struct ODBCBench {
    std::string folder;
    std::string expected;   // the rows as "name|number" lines
    std::string error;
};

ODBCBench* sODBC = nullptr;

ODBCBench& TheODBCBench()
{
    if (sODBC != nullptr)
        return *sODBC;
    sODBC = new ODBCBench;
    ODBCBench& bench = *sODBC;
    bench.folder = bench::MemoryScratchFolder() + "/odbc/";
    std::error_code ignored;
    std::filesystem::create_directories(bench.folder, ignored);
    std::filesystem::remove(bench.folder + "rows.sqlite", ignored);
    sqlite3* db = nullptr;
    if (sqlite3_open((bench.folder + "rows.sqlite").c_str(), &db) != SQLITE_OK
        || !Exec(db, "CREATE TABLE t (name TEXT, age INTEGER)") || !Exec(db, "BEGIN")) {
        bench.error = "the rows' file was not made";
        sqlite3_close(db);
        return bench;
    }
    sqlite3_stmt* insert = nullptr;
    (void)sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
    for (int32_t i = 0; i < kRecords; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%07d", int(i));
        sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, i % 1000);
        (void)sqlite3_step(insert);
        sqlite3_reset(insert);
        bench.expected += std::string(name) + "|" + std::to_string(i % 1000) + "\n";
    }
    sqlite3_finalize(insert);
    (void)Exec(db, "COMMIT");
    sqlite3_close(db);
    std::ofstream(bench.folder + "odbc.ini") << "[KQBench]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                                             << "Database=" << bench.folder << "rows.sqlite\n"
                                             << "[KQBenchRows]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                                             << "Database=" << bench.folder << "table.sqlite\nSyncPragma=OFF\n";
    setenv("ODBCINI", (bench.folder + "odbc.ini").c_str(), 1);
    setenv("ODBCSYSINI", bench.folder.c_str(), 1);
    RegisterODBCCommands();
    const bench::MethodText start({"$started:=1"});
    if (!start.Run())
        bench.error = "the language runtime did not start";
    return bench;
}

// The text of a process variable's array element.
std::string ElementText(const char* name, int32_t element)
{
    unsigned char pascal[64];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ValueCell cell{};
    if (!GetVarRefValue(kProcessVariableKind, pascal, &cell, 0))
        return {};
    unsigned char text[256] = {};
    ValueToText(&cell, element, text, sizeof text, 0);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void BM_ODBCTransfer_Ours(benchmark::State& state)
{
    ODBCBench& bench = TheODBCBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const bench::MethodText transfer({"SQL connect(\"KQBench\";\"\";\"\")", "Text array(aBenchNames;0)",
        "Longint array(aBenchAges;0)", "SQL execute(\"SELECT name, age FROM t ORDER BY rowid\";aBenchNames;aBenchAges)",
        "SQL load rows(-1)", "vBenchOK:=OK", "SQL disconnect"});
    for (auto _ : state) {
        if (!transfer.Run()) {
            state.SkipWithError("the method stopped");
            return;
        }
    }
    std::string got;
    for (int32_t i = 1; i <= kRecords; ++i)
        got += ElementText("aBenchNames", i) + "|" + ElementText("aBenchAges", i) + "\n";
    if (got != bench.expected)
        state.SkipWithError("the arrays differ from the rows");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ODBCTransfer_Peer(benchmark::State& state)
{
    ODBCBench& bench = TheODBCBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    std::string output;
    for (auto _ : state) {
        output.clear();
        std::FILE* isql = popen("echo 'SELECT name, age FROM t ORDER BY rowid' | isql -b -d'|' KQBench", "r");
        if (isql == nullptr) {
            state.SkipWithError("isql did not start");
            return;
        }
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, isql)) > 0)
            output.append(buffer, n);
        if (pclose(isql) != 0) {
            state.SkipWithError("isql failed");
            return;
        }
    }
    if (output != bench.expected)
        state.SkipWithError("isql's rows differ from the rows");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The remote table emptied (made when missing); false when it could not be.
bool EmptyRemoteTable(const std::string& path)
{
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK
        && Exec(db, "CREATE TABLE IF NOT EXISTS rows3 (name TEXT, age INTEGER, score INTEGER)")
        && Exec(db, "DELETE FROM rows3");
    sqlite3_close(db);
    return done;
}

// The remote table's rows as the document's lines.
std::string RemoteRows(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    std::string rows;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT name, age, score FROM rows3 ORDER BY rowid", -1, &select, nullptr) == SQLITE_OK)
        while (sqlite3_step(select) == SQLITE_ROW)
            rows += std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))) + "\t"
                + std::to_string(sqlite3_column_int64(select, 1)) + "\t"
                + std::to_string(sqlite3_column_int64(select, 2)) + "\r\n";
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

void BM_ODBCTableExport_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    ODBCBench& odbc = TheODBCBench();
    if (!bench.error.empty() || !odbc.error.empty()) {
        state.SkipWithError((bench.error + odbc.error).c_str());
        return;
    }
    Scope scope(bench);
    if (SelectAllRecords(kTable) != 0 || GetTableState(kTable)->selectionSize != kRecords) {
        if (!EmptyOurs() || !ImportOurs(bench)) {
            state.SkipWithError("the records were not imported");
            return;
        }
    }
    const bench::MethodText transfer({"SQL connect(\"KQBenchRows\";\"\";\"\")", "Select all records([Rows])",
        "Set BLOB size($settings;0)", "Export through SQL([Rows];\"rows3\";$settings)", "vBenchOK:=OK",
        "SQL disconnect"});
    const std::string file = odbc.folder + "table.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyRemoteTable(file)) {
            state.SkipWithError("the remote table was not emptied");
            return;
        }
        state.ResumeTiming();
        if (!transfer.Run()) {
            state.SkipWithError("the method stopped");
            return;
        }
    }
    if (RemoteRows(file) != bench.document)
        state.SkipWithError("the remote rows differ from the records");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ODBCTableExport_Peer(benchmark::State& state)
{
    Bench& bench = TheBench();
    ODBCBench& odbc = TheODBCBench();
    if (!bench.error.empty() || !odbc.error.empty()) {
        state.SkipWithError((bench.error + odbc.error).c_str());
        return;
    }
    // The statements, made once (untimed) from the document.
    const std::string statements = odbc.folder + "inserts.sql";
    {
        std::ofstream out(statements, std::ios::binary);
        size_t at = 0;
        const std::string& text = bench.document;
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            at = end + 2;
            const size_t tab1 = line.find('\t');
            const size_t tab2 = line.find('\t', tab1 + 1);
            out << "INSERT INTO rows3 VALUES ('" << line.substr(0, tab1) << "', " << line.substr(tab1 + 1, tab2 - tab1 - 1)
                << ", " << line.substr(tab2 + 1) << ")\n";
        }
    }
    const std::string file = odbc.folder + "table.sqlite";
    const std::string command = "isql -b KQBenchRows < " + statements + " >/dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyRemoteTable(file)) {
            state.SkipWithError("the remote table was not emptied");
            return;
        }
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("isql failed");
            return;
        }
    }
    if (RemoteRows(file) != bench.document)
        state.SkipWithError("isql's rows differ from the records");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_ODBCTableExport_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ODBCTableExport_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ODBCTransfer_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ODBCTransfer_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace importexportbench
