// Printing 10,000 records through a list form into a PDF file, in the real
// programs: kqserver on a free loopback port serves a table of 10,000
// records (record i: "R<i>" and i) whose list form has a header of two
// column titles and a rule, and a detail of two fields; kqclient, headless,
// prints the table's records with that form (--print-form, the form
// printing layer: header, details and footer page by page, each page
// written into the PDF with its text kept as text), beside Cairo drawing
// the same text runs and rules into a PDF surface of the same paper. Both
// sides run as programs, a fresh process each time, and each is timed as
// the run that prints less the same program's run that only starts and
// opens its data, so that neither pays a start-up the other does not:
//   BM_UserEnvPrint_Ours/10000: kqclient's run that prints, less its run
//     that only opens the database and ends (--show);
//   BM_UserEnvPrint_Peer/10000: kq_cairo_list_print (benchmarks/peers)
//     reading the served store's file with SQLite and drawing the same
//     pages with Cairo, less its run that only opens the store.
// Each side's file must read back (pdftotext) with every record's name
// once, in order. Figures are wall-clock time (the work is shared with the
// server), with each side's own processor time beside them (cpu_ms, the
// same difference of its two runs: steadier on a busy machine); the records are written into the served store's file before
// the server starts (untimed).
#include "server/RecordStore.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"

#include "net/tests/KqServerProcess.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/PseudoResManager.h"

#include "platform/native/NativeSpawn.h"

#include "benchmarks/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace userenvprintbench {

constexpr int32_t kRecords = 10000;

std::string NameOf(int32_t n)
{
    char name[16];
    std::snprintf(name, sizeof name, "R%07d", int(n));
    return name;
}

std::string StructureText()
{
    std::ostringstream text;
    text << "table Rows\n"
         << "    field Name alpha length 20\n"
         << "    field Number longint\n"
         << "    form List list-lines 24 44\n"
         << "end\n"
         << "user Bench password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141\n"
         << "form-layout Rows List\n"
         << "    font 3 \"Liberation Sans\"\n"
         << "    page\n"
         << "        text 4 8 20 200 \"Name\" font 3 size 12 style 1\n"
         << "        text 4 210 20 300 \"Number\" font 3 size 12 style 1\n"
         // The rule drawn in its frame pattern, black: a line without
         // patterns is drawn in its background colour and prints nothing.
         << "        line 22 4 22 384 line 1 1 pattern 0000000000000000 FFFFFFFFFFFFFFFF\n"
         << "        field 26 8 42 200 Name font 3 size 12\n"
         << "        field 26 210 42 300 Number font 3 size 12\n"
         << "    end\n"
         << "end\n";
    return text.str();
}

// The processor time (user and system) of the children ended and waited
// for so far, in seconds.
double ChildrenCpuSeconds()
{
    rusage usage {};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program to its end; its output and errors, its exit status in
// *status, its wall-clock time in *seconds and its processor time in *cpu.
std::string RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>* environment,
    const std::string& input, int32_t* status, double* seconds = nullptr, double* cpu = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = ChildrenCpuSeconds();
    NativeChildProcess child;
    NativeSpawnRequest request;
    request.arguments = arguments;
    request.environment = environment;
    request.pipeInput = true;
    request.pipeOutput = true;
    *status = -1;
    if (child.Start(request) != 0)
        return "<not started>";
    if (!input.empty())
        // A password that does not arrive shows as a refused log-in.
        (void)child.Write(input.data(), int32_t(input.size()), 5000);
    child.CloseInput();
    std::string output;
    char buffer[4096];
    int32_t n;
    while ((n = child.Read(kNativeChildOutput, buffer, sizeof buffer, 600000)) > 0)
        output.append(buffer, size_t(n));
    std::string errors;
    while ((n = child.Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
        errors.append(buffer, size_t(n));
    if (!child.WaitExit(600000, status))
        *status = -1;
    if (seconds != nullptr)
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpu != nullptr)
        *cpu = ChildrenCpuSeconds() - cpuBefore;
    return output + errors;
}

// The records, written into the store's file in one transaction as the
// store lays them out (the record image the client packs, a column a field).
std::string FillRecords(const std::string& folder)
{
    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    ServerResourceStore files;
    int32_t ref = 0;
    ServedDatabase served;
    const std::string path = folder + "/Records.sqlite";
    if (files.AddFile((folder + "/Structure").c_str(), FourCC("BAS5"), &ref) != 0
        || OpenServedDatabase(files, ref, path, &served) != 0)
        return "the record store did not open";
    const VTableDef* definition = served.structure->TableDef(1);
    served.store.reset();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return "the record file did not open";
    }
    std::string failure;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db,
               "INSERT INTO \"Rows\" (\"kq_record\", \"kq_image\", \"Name\", \"Number\") VALUES (?, ?, ?, ?)", -1,
               &insert, nullptr)
            != SQLITE_OK)
        failure = sqlite3_errmsg(db);
    RecordBuffer* record = NewRecordBuffer(definition);
    std::vector<uint8_t> image;
    for (int32_t n = 0; n < kRecords && failure.empty(); ++n) {
        FieldValue name;
        const std::string text = NameOf(n);
        name.alpha[0] = uint8_t(text.size());
        std::copy(text.begin(), text.end(), name.alpha + 1);
        FieldValue number;
        number.longValue = n;
        SetRecordFieldValue(definition, record, 1, name);
        SetRecordFieldValue(definition, record, 2, number);
        image.resize(size_t(ComputePackedRecordSize(definition, record, -2)));
        int32_t position = 0;
        if (PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position) != 0) {
            failure = "packing a record failed";
            break;
        }
        sqlite3_bind_int64(insert, 1, n);
        sqlite3_bind_blob(insert, 2, image.data(), int(image.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, name.alpha + 1, name.alpha[0], SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, n);
        if (sqlite3_step(insert) != SQLITE_DONE)
            failure = sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    ReleaseRecordBuffer(definition, record);
    sqlite3_finalize(insert);
    if (failure.empty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        failure = sqlite3_errmsg(db);
    sqlite3_close(db);
    return failure;
}

// Whether pdftotext reads every record's name once, in order, from the file.
bool NamesInOrder(const std::string& pdf)
{
    std::string text;
    if (FILE* pipe = popen(("pdftotext '" + pdf + "' -").c_str(), "r")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        if (pclose(pipe) != 0)
            return false;
    }
    size_t at = 0;
    for (int32_t n = 0; n < kRecords; ++n) {
        const std::string name = NameOf(n);
        at = text.find(name, at);
        if (at == std::string::npos)
            return false;
        at += name.size();
    }
    return text.find("R00", at) == std::string::npos;
}

struct Bench {
    std::string folder;
    std::unique_ptr<kqtest::KqServer> server;
    std::vector<std::string> environment;
    std::string error;
};

Bench& TheBench()
{
    static Bench bench;
    static bool made = false;
    if (made)
        return bench;
    made = true;
    bench.folder = bench::MemoryScratchFolder() + "/userenvprint";
    const std::string served = bench.folder + "/served";
    std::filesystem::create_directories(served + "/files");
    std::filesystem::create_directories(bench.folder + "/home/run");
    std::filesystem::permissions(bench.folder + "/home/run", std::filesystem::perms::owner_all,
        std::filesystem::perm_options::replace);
    std::ofstream(bench.folder + "/bench.structure") << StructureText();
    int32_t status = -1;
    const std::string built = RunProgram({KQ_STRUCTURE_PROGRAM, "--resources", KQ_PROGRAM_RESOURCE_FILE, "--image",
                                             served + "/files", "PrintBench", bench.folder + "/bench.structure",
                                             served + "/Structure"},
        nullptr, "", &status);
    if (status != 0) {
        bench.error = "kqstructure: " + built;
        return bench;
    }
    bench.error = FillRecords(served);
    if (!bench.error.empty())
        return bench;
    bench.server = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--no-search", "--folder", served,
        "--files", served + "/files", "--files-base", "PrintBench"});
    if (bench.server->Port() == 0) {
        bench.error = "kqserver did not start";
        return bench;
    }
    NativeCurrentEnvironment(&bench.environment);
    std::erase_if(bench.environment, [](const std::string& entry) {
        return entry.rfind("XDG_", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0 || entry.rfind("KQ_", 0) == 0;
    });
    bench.environment.push_back("XDG_RUNTIME_DIR=" + bench.folder + "/home/run");
    bench.environment.push_back("XDG_CONFIG_HOME=" + bench.folder + "/home/config");
    bench.environment.push_back("XDG_DATA_HOME=" + bench.folder + "/home/data");
    bench.environment.push_back("TMPDIR=" + bench.folder + "/home");
    return bench;
}

void BM_UserEnvPrint_Ours(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const std::string pdf = bench.folder + "/ours.pdf";
    const std::vector<std::string> client = {KQ_CLIENT_PROGRAM, "--headless", "--server",
        "127.0.0.1:" + std::to_string(bench.server->Port()), "--user", "Bench", "--password-stdin"};
    for (auto _ : state) {
        std::vector<std::string> printing = client;
        printing.insert(printing.end(), {"--print-form", "Rows;List", "--pdf", pdf});
        std::vector<std::string> opening = client;
        opening.push_back("--show");
        int32_t status = -1;
        double printed = 0;
        double opened = 0;
        double printedCpu = 0;
        double openedCpu = 0;
        const std::string output =
            RunProgram(printing, &bench.environment, "alice-pw\n", &status, &printed, &printedCpu);
        if (status != 0 || output.find("records printed: Rows;List to " + pdf + " (10000 records") == std::string::npos) {
            state.SkipWithError(("kqclient did not print: " + output.substr(0, 2000)).c_str());
            return;
        }
        const std::string shown =
            RunProgram(opening, &bench.environment, "alice-pw\n", &status, &opened, &openedCpu);
        if (status != 0) {
            state.SkipWithError(("kqclient did not open the database: " + shown.substr(0, 2000)).c_str());
            return;
        }
        state.SetIterationTime(std::max(0.0, printed - opened));
        state.counters["cpu_ms"] = 1000 * std::max(0.0, printedCpu - openedCpu);
    }
    if (!NamesInOrder(pdf))
        state.SkipWithError("the printed PDF does not hold every name once and in order");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_UserEnvPrint_Peer(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const std::string pdf = bench.folder + "/peer.pdf";
    const std::string store = bench.folder + "/served/Records.sqlite";
    for (auto _ : state) {
        int32_t status = -1;
        double printed = 0;
        double opened = 0;
        double printedCpu = 0;
        double openedCpu = 0;
        const std::string output = RunProgram({KQ_CAIRO_LIST_PRINT_PROGRAM, store, pdf}, &bench.environment, "",
            &status, &printed, &printedCpu);
        if (status != 0) {
            state.SkipWithError(("Cairo did not write its PDF: " + output.substr(0, 2000)).c_str());
            return;
        }
        const std::string shown =
            RunProgram({KQ_CAIRO_LIST_PRINT_PROGRAM, store}, &bench.environment, "", &status, &opened, &openedCpu);
        if (status != 0) {
            state.SkipWithError(("the peer did not open the store: " + shown.substr(0, 2000)).c_str());
            return;
        }
        state.SetIterationTime(std::max(0.0, printed - opened));
        state.counters["cpu_ms"] = 1000 * std::max(0.0, printedCpu - openedCpu);
    }
    if (!NamesInOrder(pdf))
        state.SkipWithError("Cairo's PDF does not hold every name once and in order");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_UserEnvPrint_Ours)->Arg(kRecords)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserEnvPrint_Peer)->Arg(kRecords)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace userenvprintbench
