// The form runtime in the real programs: kqserver on a free loopback port
// serving tables of 1,000, 100,000 and (with KQ_BENCH_MILLION=1 in the
// environment) 1,000,000 records, each with a list form, and a table whose
// input form holds 200 objects; kqclient, headless, logs in as a user whose
// start-up method does the timed work with the language's Milliseconds and
// reports each figure. The records are written into the served store's
// file before the server starts (untimed).
//   BM_ListFirstDraw/<n>: Display selection of all n records, from the
//     command to the list form's first outside call, which comes once the
//     list is loaded, its window shown and its first page drawn (the rows
//     that show fetched with one prefetch request). Goal: under 100 ms at
//     100,000 records.
//   BM_ListScrollPage/<n>: the list scrolled one page (12 rows) by its
//     form method, 40 pages one after the other, each drawn before the
//     next is asked for; the figure is per page. Goal: the time does not
//     grow with the record count (1,000,000 against 1,000 under 1.5; the
//     label of the largest size gives the ratio).
//   BM_ListScrollRows/<n>: the same list scrolled one page one row at a
//     time (12 scrolls of one row, each drawn before the next), 10 pages;
//     the figure is per page. A scroll by less than the rows area moves
//     the rows that stay and draws only the one that comes into view.
//   BM_InputFormRedraw/200: an input form of 100 labels and 100 filled
//     fields redrawn whole (the window invalidated, its update drawn), 20
//     times in a row; the figure is per redraw. There is no outside peer:
//     the figure stands alone.
// Each figure is a sample of the client's own clock (milliseconds, taken
// around runs long enough for that resolution), handed to Google Benchmark
// as manual time; the client runs once for all of them.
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

#include <algorithm>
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

namespace formbench {

constexpr int32_t kSizes[] = {1000, 100000, 1000000};
constexpr int32_t kRuns = 5;            // samples of each figure
constexpr int32_t kPagesPerRun = 40;
constexpr int32_t kRowPagesPerRun = 10;  // pages scrolled row by row
constexpr int32_t kPageRows = 12;        // the rows a list window shows
constexpr int32_t kRedrawsPerRun = 20;
constexpr int32_t kWideFields = 100;     // and as many labels: 200 objects

bool MillionRecords()
{
    const char* value = std::getenv("KQ_BENCH_MILLION");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

std::string TableName(int32_t size)
{
    return size == 1000 ? "Rows1k" : size == 100000 ? "Rows100k" : "Rows1M";
}

// The structure: the three row tables with their list forms (methods 1 to
// 3), the wide table with its input form (method 4), the start-up method
// (5) and its user. The password hash is the sample's for "alice-pw".
std::string StructureText(const std::vector<int32_t>& sizes)
{
    std::ostringstream text;
    for (size_t i = 0; i < 3; ++i) {
        text << "table " << TableName(kSizes[i]) << "\n"
             << "    field Name alpha length 20\n"
             << "    field Number longint\n"
             << "    form List method " << (i + 1) << " list-lines 24 44\n"
             << "end\n";
    }
    text << "table Wide\n";
    for (int32_t f = 1; f <= kWideFields; ++f)
        text << "    field F" << f << " alpha length 20\n";
    text << "    form Input method 4\nend\n";
    text << "user Bench password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Bench run\"\n";
    // The list's method: the first outside call ends the timing of the first
    // drawing; while scrolling, each call asks for the next page and calls
    // the process again, so that the next call comes once that page is drawn.
    for (size_t i = 0; i < 3; ++i) {
        const std::string table = TableName(kSizes[i]);
        text << "method \"" << table << " list\"\n"
             << "    If(Call frame flag=10)\n"
             << "        vPages:=vPages+1\n"
             << "        If(vPages=1)\n"
             << "            vFirstDraw:=Milliseconds-vStart\n"
             << "            vStart:=Milliseconds\n"
             << "        End if\n"
             << "        If(vScrolling & (vPages<=" << kPagesPerRun << "))\n"
             << "            Scroll object to line([" << table << "]Name;1+(vPages*" << kPageRows << ");*)\n"
             << "            Call process(Current process)\n"
             << "        Else\n"
             << "        If(vRowScrolling & (vPages<=" << kRowPagesPerRun * kPageRows << "))\n"
             << "            Scroll object to line([" << table << "]Name;1+vPages;*)\n"
             << "            Call process(Current process)\n"
             << "        Else\n"
             << "            vScrollTime:=Milliseconds-vStart\n"
             << "            Set entry state\n"
             << "        End if\n"
             << "        End if\n"
             << "    End if\n"
             << "end method\n";
    }
    text << "method \"Wide form\"\n"
         << "    If(Call frame flag=10)\n"
         << "        vRedraws:=vRedraws+1\n"
         << "        If(vRedraws=1)\n"
         << "            vStart:=Milliseconds\n"
         << "        End if\n"
         << "        If(vRedraws<=" << kRedrawsPerRun << ")\n"
         << "            Redraw window(Current form window)\n"
         << "            Call process(Current process)\n"
         << "        Else\n"
         << "            vRedrawTime:=Milliseconds-vStart\n"
         << "            Set entry state\n"
         << "        End if\n"
         << "    End if\n"
         << "end method\n";
    text << "method \"Bench run\"\n";
    for (size_t i = 0; i < 3; ++i) {
        if (std::find(sizes.begin(), sizes.end(), kSizes[i]) == sizes.end())
            continue;
        const std::string table = TableName(kSizes[i]);
        const std::string size = std::to_string(kSizes[i]);
        text << "    For($run;1;" << kRuns << ")\n"
             << "        Select all records([" << table << "])\n"
             << "        vPages:=0\n"
             << "        vScrolling:=False\n"
             << "        vRowScrolling:=False\n"
             << "        Call process(Current process)\n"
             << "        vStart:=Milliseconds\n"
             << "        Display selection([" << table << "])\n"
             << "        Show alert(\"bench first " << size << " \"+Value to text(vFirstDraw)+\" \"+Value to text("
                "Records in selection([" << table << "])))\n"
             << "        vPages:=0\n"
             << "        vScrolling:=True\n"
             << "        Call process(Current process)\n"
             << "        vStart:=Milliseconds\n"
             << "        Display selection([" << table << "])\n"
             << "        Show alert(\"bench page " << size << " \"+Value to text(vScrollTime)+\" \"+Value to text("
                "vPages))\n"
             << "        vPages:=0\n"
             << "        vScrolling:=False\n"
             << "        vRowScrolling:=True\n"
             << "        Call process(Current process)\n"
             << "        vStart:=Milliseconds\n"
             << "        Display selection([" << table << "])\n"
             << "        vRowScrolling:=False\n"
             << "        Show alert(\"bench rows " << size << " \"+Value to text(vScrollTime)+\" \"+Value to text("
                "vPages))\n"
             << "    End for\n";
    }
    text << "    Select all records([Wide])\n"
         << "    For($run;1;" << kRuns << ")\n"
         << "        vRedraws:=0\n"
         << "        Call process(Current process)\n"
         << "        Modify record([Wide])\n"
         << "        Show alert(\"bench redraw 200 \"+Value to text(vRedrawTime)+\" \"+Value to text(vRedraws))\n"
         << "    End for\n"
         << "end method\n";
    // The list: a header of column titles, then one row a record.
    for (size_t i = 0; i < 3; ++i) {
        text << "form-layout " << TableName(kSizes[i]) << " List\n"
             << "    font 3 \"Liberation Sans\"\n"
             << "    page\n"
             << "        text 4 8 20 200 \"Name\" font 3 size 12 style 1\n"
             << "        text 4 210 20 300 \"Number\" font 3 size 12 style 1\n"
             << "        line 22 4 22 384 line 1 1\n"
             << "        field 26 8 42 200 Name font 3 size 12\n"
             << "        field 26 210 42 300 Number font 3 size 12\n"
             << "    end\n"
             << "end\n";
    }
    // The wide form: five columns of label and field, twenty rows.
    text << "form-layout Wide Input\n    font 3 \"Liberation Sans\"\n    page\n";
    for (int32_t f = 0; f < kWideFields; ++f) {
        const int32_t top = 8 + (f / 5) * 20;
        const int32_t left = 8 + (f % 5) * 200;
        text << "        text " << top << " " << left << " " << top + 16 << " " << left + 50 << " \"Field " << f + 1
             << "\" font 3 size 10\n"
             << "        field " << top << " " << left + 54 << " " << top + 16 << " " << left + 190 << " F" << f + 1
             << " font 3 size 10 entry\n";
    }
    text << "    end\nend\n";
    return text.str();
}

// What the client's run gave: the samples of each figure in milliseconds,
// by "first <n>", "page <n>" (per page) and "redraw 200" (per redraw).
struct RunResults {
    std::map<std::string, std::vector<double>> samples;
    std::string error;
};

// Runs a program to its end with the environment given (null: this
// process's); its output, and its exit status in *status.
std::string RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>* environment,
    const std::string& input, int32_t* status)
{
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
    if (!child.WaitExit(60000, status))
        *status = -1;
    return output + errors;
}

// The records of the row tables (record i: "R<i>", i) and the one record
// of the wide table. The store makes its schema and takes the wide record;
// the rows go into its file in one transaction, as the store lays them out
// (the record image the client packs, and a column a field).
std::string FillRecords(const std::string& folder, const std::vector<int32_t>& sizes)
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
    std::vector<uint8_t> image;
    auto pack = [&](const VTableDef* definition, RecordBuffer* record) {
        image.resize(size_t(ComputePackedRecordSize(definition, record, -2)));
        int32_t position = 0;
        return PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position) == 0;
    };
    const int16_t wide = 4;
    {
        const VTableDef* definition = served.structure->TableDef(wide);
        RecordBuffer* record = NewRecordBuffer(definition);
        for (int16_t f = 1; f <= kWideFields; ++f) {
            FieldValue value;
            value.alpha[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(value.alpha + 1), 20, "Value %d", int(f)));
            SetRecordFieldValue(definition, record, f, value);
        }
        int32_t number = -1;
        const bool ok = pack(definition, record)
            && served.store->CreateRecord(wide, image.data(), int32_t(image.size()), &number) == 0;
        ReleaseRecordBuffer(definition, record);
        if (!ok)
            return "the wide record was not stored";
    }
    served.store.reset();

    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return "the record file did not open";
    }
    std::string failure;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        failure = sqlite3_errmsg(db);
    for (size_t i = 0; i < 3 && failure.empty(); ++i) {
        if (std::find(sizes.begin(), sizes.end(), kSizes[i]) == sizes.end())
            continue;
        const int16_t table = int16_t(i + 1);
        const std::string sql = "INSERT INTO \"" + TableName(kSizes[i])
            + "\" (\"kq_record\", \"kq_image\", \"Name\", \"Number\") VALUES (?, ?, ?, ?)";
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) {
            failure = sqlite3_errmsg(db);
            break;
        }
        const VTableDef* definition = served.structure->TableDef(table);
        RecordBuffer* record = NewRecordBuffer(definition);
        for (int32_t n = 0; n < kSizes[i] && failure.empty(); ++n) {
            FieldValue name;
            name.alpha[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(name.alpha + 1), 20, "R%07d", int(n)));
            FieldValue number;
            number.longValue = n;
            SetRecordFieldValue(definition, record, 1, name);
            SetRecordFieldValue(definition, record, 2, number);
            if (!pack(definition, record)) {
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
    }
    if (failure.empty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        failure = sqlite3_errmsg(db);
    sqlite3_close(db);
    return failure;
}

RunResults RunClient()
{
    RunResults results;
    std::vector<int32_t> sizes = {1000, 100000};
    if (MillionRecords())
        sizes.push_back(1000000);
    const std::string folder = bench::MemoryScratchFolder() + "/forms";
    const std::string served = folder + "/served";
    std::filesystem::create_directories(served + "/files");
    std::filesystem::create_directories(folder + "/home/run");
    std::filesystem::permissions(folder + "/home/run", std::filesystem::perms::owner_all,
        std::filesystem::perm_options::replace);
    {
        std::ofstream(folder + "/bench.structure") << StructureText(sizes);
    }
    int32_t status = -1;
    const std::string built = RunProgram({KQ_STRUCTURE_PROGRAM, "--resources", KQ_PROGRAM_RESOURCE_FILE, "--image",
                                             served + "/files", "FormBench", folder + "/bench.structure",
                                             served + "/Structure"},
        nullptr, "", &status);
    if (status != 0) {
        results.error = "kqstructure: " + built;
        return results;
    }
    results.error = FillRecords(served, sizes);
    if (!results.error.empty())
        return results;
    kqtest::KqServer server(std::vector<std::string>{"--no-search", "--folder", served, "--files", served + "/files",
        "--files-base", "FormBench"});
    if (server.Port() == 0) {
        results.error = "kqserver did not start";
        return results;
    }
    std::vector<std::string> environment;
    NativeCurrentEnvironment(&environment);
    std::erase_if(environment, [](const std::string& entry) {
        return entry.rfind("XDG_", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0 || entry.rfind("KQ_HEADLESS", 0) == 0;
    });
    environment.push_back("XDG_RUNTIME_DIR=" + folder + "/home/run");
    environment.push_back("XDG_CONFIG_HOME=" + folder + "/home/config");
    environment.push_back("XDG_DATA_HOME=" + folder + "/home/data");
    environment.push_back("TMPDIR=" + folder + "/home");
    const std::string output = RunProgram({KQ_CLIENT_PROGRAM, "--headless", "--server",
                                              "127.0.0.1:" + std::to_string(server.Port()), "--user", "Bench",
                                              "--password-stdin", "--show"},
        &environment, "alice-pw\n", &status);
    // The figures are read from the output; the server's end is not one.
    (void)server.Stop();
    std::istringstream lines(output);
    std::string line;
    const std::string prefix = "kqclient: alert: bench ";
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::istringstream words(line.substr(prefix.size()));
        std::string job;
        std::string size;
        double milliseconds = 0;
        double count = 0;
        if (!(words >> job >> size >> milliseconds >> count))
            continue;
        // Each figure says what it covered: the records listed, the pages
        // scrolled (one more call than pages) or the redraws.
        const bool covered = (job == "first" && count == std::stod(size))
            || (job == "page" && count == kPagesPerRun + 1) || (job == "redraw" && count == kRedrawsPerRun + 1)
            || (job == "rows" && count == kRowPagesPerRun * kPageRows + 1);
        if (!covered) {
            results.error = "a figure covered less than asked: " + line;
            return results;
        }
        if (job == "page")
            milliseconds /= kPagesPerRun;
        else if (job == "rows")
            milliseconds /= kRowPagesPerRun;
        else if (job == "redraw")
            milliseconds /= kRedrawsPerRun;
        results.samples[job + " " + size].push_back(milliseconds);
    }
    if (status != 0 || results.samples.empty())
        results.error = "kqclient ended with " + std::to_string(status) + ": " + output.substr(0, 4000);
    return results;
}

const RunResults& Results()
{
    static const RunResults results = RunClient();
    return results;
}

// The samples of the figure as iterations of manual time.
void Report(benchmark::State& state, const std::string& key)
{
    const RunResults& results = Results();
    auto found = results.samples.find(key);
    if (!results.error.empty() || found == results.samples.end() || found->second.size() < size_t(kRuns)) {
        state.SkipWithError(results.error.empty() ? ("no figure for " + key).c_str() : results.error.c_str());
        return;
    }
    size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime(found->second[next++ % found->second.size()] / 1000.0);
    state.SetItemsProcessed(state.iterations());
}

double Mean(const std::string& key)
{
    const RunResults& results = Results();
    auto found = results.samples.find(key);
    if (found == results.samples.end() || found->second.empty())
        return 0;
    double sum = 0;
    for (double value : found->second)
        sum += value;
    return sum / double(found->second.size());
}

void BM_ListFirstDraw(benchmark::State& state)
{
    Report(state, "first " + std::to_string(state.range(0)));
}

void BM_ListScrollPage(benchmark::State& state)
{
    const std::string size = std::to_string(state.range(0));
    Report(state, "page " + size);
    const double small = Mean("page 1000");
    if (state.range(0) > 1000 && small > 0) {
        char label[64];
        std::snprintf(label, sizeof label, "against 1,000 records: %.2f", Mean("page " + size) / small);
        state.SetLabel(label);
    }
}

void BM_ListScrollRows(benchmark::State& state)
{
    Report(state, "rows " + std::to_string(state.range(0)));
}

void BM_InputFormRedraw(benchmark::State& state)
{
    Report(state, "redraw 200");
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int32_t size : kSizes) {
        if (size < 1000000 || MillionRecords())
            benchmark->Arg(size);
    }
}

BENCHMARK(BM_ListFirstDraw)->Apply(Sizes)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScrollPage)->Apply(Sizes)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScrollRows)->Apply(Sizes)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputFormRedraw)->Arg(200)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);

} // namespace formbench
