// The database client layer against a kqserver on loopback serving a table
// of 1,000,000 records from its SQLite store, beside the same work done
// directly on the same SQLite file with the sqlite3 C API:
//   BM_LoadRecords_Ours/<n>: the records 0..n-1 made current one by one
//     (LoadCurrentRecord: request 2, and request 10 for the lock of the
//     record before) and their three fields read; peer: a prepared SELECT
//     of the three columns by record number, n times.
//   BM_PrefetchRows_Ours/<n>: the same rows through the list-row
//     prefetcher, 1,000 rows per request 189, each row made current and
//     its three fields read from the cache; peer: one SELECT of the three
//     columns per 1,000 record numbers.
//   BM_SortRecords_Ours/<n>: the whole selection sorted by a field without
//     index on the server (request 36 and its progress exchange); peer:
//     SELECT of the record numbers ORDER BY that column.
//   BM_IndexedQuery_Ours/<n>: a query for one value of an indexed field
//     (1,000 of the records hold it) through RunQuery (request 35, the
//     progress exchange and the trailer); peer: SELECT of the record
//     numbers WHERE that indexed column = the value.
// The table is written once per run, directly into the store's SQLite file
// (its schema made by the store itself, the images packed by the client's
// record writer, one transaction); the time it took goes to standard error.
// Figures are wall-clock time: the work is shared with the server process.
#include "db/DatabaseClientHooks.h"
#include "db/Prefetcher.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "server/RecordStore.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "server/tools/StructureText.h"

#include "structure/StructureWriter.h"

#include "net/NetComponents.h"
#include "transport/NetParamBlock.h"
#include "net/RequestChannel.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/OwnedHandle.h"

#include "benchmarks/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int32_t kRowsLoaded = 100000;
constexpr int32_t kWindow = 1000;
constexpr int16_t kPeople = 1;
constexpr int16_t kName = 1;
constexpr int16_t kAge = 2;       // indexed; record i holds i mod 1000
constexpr int16_t kScore = 3;     // not indexed; a scrambled order of the records
constexpr int16_t kQueriedAge = 500;
constexpr int16_t kSortRequest = 36;
constexpr int32_t kQueryLine = 96;
constexpr uint8_t kSortAscending = 5;
constexpr uint8_t kNoValue = 5;

const char* const kStructureText = "table People\n"
                                   "  field Name alpha\n"
                                   "  field Age integer indexed\n"
                                   "  field Score longint\n"
                                   "end\n";

int32_t ScoreOf(int32_t record)
{
    return int32_t((int64_t(record) * 7919) % 1000003);
}

struct BenchDatabase {
    std::string folder;
    ServedDatabase served;
    std::unique_ptr<kqtest::KqServer> server;
    void* address = nullptr;
    sqlite3* peer = nullptr;
    std::string error;
};

BenchDatabase* sDatabase = nullptr;

void StopServer()
{
    if (sDatabase != nullptr && sDatabase->server != nullptr)
        (void)sDatabase->server->Stop();
}

// The client's side of the progress exchange: every progress header is
// answered "go on" until the final one.
bool AnswerProgress(int16_t, int32_t, void*)
{
    for (;;) {
        uint8_t header[6];
        if (ReceiveHeaderSkippingNotices(header) != 0)
            return false;
        int32_t value = 0;
        std::memcpy(&value, header + 2, 4);
        int16_t answer = 0;
        NetParamBlock block;
        std::memset(static_cast<void*>(&block), 0, sizeof block);
        block.selector = kNetSelWrite;
        block.link = MainConnectionRecord().link;
        block.data = &answer;
        block.length = 2;
        CallNetworkComponent(&block, ConnectionComponent());
        WaitNetCompletion(&block, ConnectionComponent());
        if (block.result != 0)
            return false;
        if (value == -1)
            return true;
    }
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes the records straight into the store's file: the store makes the
// schema (tables, field columns, indexes), the rows go in one transaction.
std::string FillRecords(BenchDatabase& database)
{
    const std::string path = database.folder + "Records.sqlite";
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return "cannot open the record file";
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, &sqlite3_close);
    if (!Exec(db, "PRAGMA synchronous=OFF") || !Exec(db, "BEGIN"))
        return sqlite3_errmsg(db);
    sqlite3_stmt* insert = nullptr;
    const char* sql = "INSERT INTO \"People\" (\"kq_record\", \"kq_image\", \"Name\", \"Age\", \"Score\") "
                      "VALUES (?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    const VTableDef* definition = database.served.structure->TableDef(kPeople);
    RecordBuffer* record = NewRecordBuffer(definition);
    std::vector<uint8_t> image;
    std::string failure;
    for (int32_t i = 0; i < kRecords && failure.empty(); ++i) {
        FieldValue name;
        name.alpha[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(name.alpha + 1), 80, "P%07d", int(i)));
        FieldValue age;
        age.word = int16_t(i % 1000);
        FieldValue score;
        score.longValue = ScoreOf(i);
        SetRecordFieldValue(definition, record, int16_t(-kName), name);
        SetRecordFieldValue(definition, record, int16_t(-kAge), age);
        SetRecordFieldValue(definition, record, int16_t(-kScore), score);
        image.resize(size_t(ComputePackedRecordSize(definition, record, -2)));
        int32_t position = 0;
        if (PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position) != 0) {
            failure = "packing a record failed";
            break;
        }
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_blob(insert, 2, image.data(), int(image.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 3, name.alpha + 1, name.alpha[0], SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, age.word);
        sqlite3_bind_int(insert, 5, score.longValue);
        if (sqlite3_step(insert) != SQLITE_DONE)
            failure = sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    ReleaseRecordBuffer(definition, record);
    sqlite3_finalize(insert);
    if (failure.empty() && !Exec(db, "COMMIT"))
        failure = sqlite3_errmsg(db);
    return failure;
}

// The table, the server serving it, the client connected to it and the
// peer's connection to the same file: made on first use, for the run.
BenchDatabase& Database()
{
    if (sDatabase != nullptr)
        return *sDatabase;
    sDatabase = new BenchDatabase;
    BenchDatabase& database = *sDatabase;
    database.folder = bench::ScratchFolder() + "/database/";
    std::atexit(&StopServer);
    std::error_code ignored;
    std::filesystem::create_directories(database.folder, ignored);

    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    StructureDescription description;
    std::string error;
    if (ParseStructureText(kStructureText, &description, &error) != 0
        || WriteStructureFile((database.folder + "Structure").c_str(), description, false, &error) != 0) {
        database.error = "structure: " + error;
        return database;
    }
    {
        ServerResourceStore files;
        int32_t ref = 0;
        if (files.AddFile((database.folder + "Structure").c_str(), FourCC("BAS5"), &ref) != 0
            || OpenServedDatabase(files, ref, database.folder + "Records.sqlite", &database.served) != 0) {
            database.error = "the record store did not open";
            return database;
        }
        database.served.store.reset();
    }
    const auto start = std::chrono::steady_clock::now();
    database.error = FillRecords(database);
    if (!database.error.empty())
        return database;
    std::fprintf(stderr, "database bench: %d records written directly into the store's SQLite file in %.2f s\n",
        int(kRecords), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    database.server = std::make_unique<kqtest::KqServer>(
        std::vector<std::string>{ "--no-search", "--folder", database.folder });
    if (database.server->Port() == 0) {
        database.error = "kqserver did not start";
        return database;
    }
    RegisterRequestChannel();
    if (!LoadNetworkComponentsFrom("")) {
        database.error = "no network component";
        return database;
    }
    SetConnectionComponent(NetFindComponent(kNetKindTcp));
    SetNetWaitLimit(600000);
    if (kqtest::ConnectToKqServer(database.server->Port(), &database.address) != 0) {
        database.error = "could not connect to kqserver";
        return database;
    }
    SetDatabaseStructure(database.served.structure.get());
    DatabaseClientHooks hooks;
    hooks.runServerProgressExchange = &AnswerProgress;
    SetDatabaseClientHooks(hooks);

    if (sqlite3_open_v2((database.folder + "Records.sqlite").c_str(), &database.peer, SQLITE_OPEN_READONLY,
            nullptr)
        != SQLITE_OK)
        database.error = "the peer cannot open the record file";
    return database;
}

bool Ready(benchmark::State& state)
{
    BenchDatabase& database = Database();
    if (!database.error.empty()) {
        state.SkipWithError(database.error.c_str());
        return false;
    }
    return true;
}

// The three fields of the table's current record, so that the work is done.
int64_t ReadCurrentFields(TableState* current)
{
    FieldValue name;
    FieldValue age;
    FieldValue score;
    GetRecordFieldValue(current->definition, current->record, kName, &name);
    GetRecordFieldValue(current->definition, current->record, kAge, &age);
    GetRecordFieldValue(current->definition, current->record, kScore, &score);
    return name.alpha[0] + age.word + score.longValue;
}

// --- records one by one ---

void BM_LoadRecords_Ours(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const auto n = int32_t(state.range(0));
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t record = 0; record < n; ++record) {
            if (!LoadCurrentRecord(record, kPeople, /*manyToOne=*/false, /*oneToMany=*/false)) {
                state.SkipWithError("a record did not load");
                return;
            }
            sum += ReadCurrentFields(GetTableState(kPeople));
        }
        UnloadCurrentRecord(kPeople);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_LoadRecords_Peer(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const auto n = int32_t(state.range(0));
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Database().peer,
        "SELECT \"Name\", \"Age\", \"Score\" FROM \"People\" WHERE \"kq_record\" = ?", -1, &select, nullptr);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t record = 0; record < n; ++record) {
            sqlite3_bind_int(select, 1, record);
            if (sqlite3_step(select) != SQLITE_ROW) {
                state.SkipWithError("a record was not found");
                break;
            }
            sum += sqlite3_column_bytes(select, 0) + sqlite3_column_int(select, 1) + sqlite3_column_int(select, 2);
            sqlite3_reset(select);
        }
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- the same rows through the prefetcher ---

void BM_PrefetchRows_Ours(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const auto n = int32_t(state.range(0));
    SelectAllRecords(kPeople);
    int64_t sum = 0;
    for (auto _ : state) {
        VDBPrefetcher prefetcher(/*formId=*/1, kPeople);
        SetProcessPrefetcher(&prefetcher);
        (void)prefetcher.RegisterFieldUse(kPeople, kName);
        (void)prefetcher.RegisterFieldUse(kPeople, kAge);
        (void)prefetcher.RegisterFieldUse(kPeople, kScore);
        for (int32_t first = 0; first < n; first += kWindow) {
            if (!prefetcher.PrefetchListRows(first, kWindow)) {
                state.SkipWithError("a window was not prefetched");
                break;
            }
            for (int32_t row = first; row < first + prefetcher.RowCount(); ++row) {
                (void)prefetcher.LoadRowAsCurrent(row);
                sum += ReadCurrentFields(GetTableState(kPeople));
            }
        }
        SetProcessPrefetcher(nullptr);
    }
    UnloadCurrentRecord(kPeople);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_PrefetchRows_Peer(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const auto n = int32_t(state.range(0));
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Database().peer,
        "SELECT \"Name\", \"Age\", \"Score\" FROM \"People\" WHERE \"kq_record\" >= ? AND \"kq_record\" < ? "
        "ORDER BY \"kq_record\"",
        -1, &select, nullptr);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t first = 0; first < n; first += kWindow) {
            sqlite3_bind_int(select, 1, first);
            sqlite3_bind_int(select, 2, first + kWindow);
            while (sqlite3_step(select) == SQLITE_ROW)
                sum += sqlite3_column_bytes(select, 0) + sqlite3_column_int(select, 1)
                    + sqlite3_column_int(select, 2);
            sqlite3_reset(select);
        }
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- a sort of the whole table ---

void BM_SortRecords_Ours(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // One ascending sort line on Score: header {s16 1, s16 -table}, then
    // the 96-byte line {s16 field, s16 table, u8 operator, ..., u8 value
    // type at 6}.
    std::vector<uint8_t> block(4 + kQueryLine, 0);
    const int16_t count = 1;
    const int16_t table = -kPeople;
    std::memcpy(block.data(), &count, 2);
    std::memcpy(block.data() + 2, &table, 2);
    std::memcpy(block.data() + 4, &kScore, 2);
    std::memcpy(block.data() + 6, &kPeople, 2);
    block[8] = kSortAscending;
    block[10] = kNoValue;
    for (auto _ : state) {
        state.PauseTiming();
        SelectAllRecords(kPeople);
        state.ResumeTiming();
        OwnedHandle reply(ServerRequest(kSortRequest, block.data(), int32_t(block.size()), 0, 0));
        if (ServerRequestError() != 0 || !reply || !AnswerProgress(0, 0, nullptr)) {
            state.SkipWithError("the sort failed");
            break;
        }
        ReleaseConnection();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_SortRecords_Peer(benchmark::State& state)
{
    if (!Ready(state))
        return;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Database().peer, "SELECT \"kq_record\" FROM \"People\" ORDER BY \"Score\"", -1, &select,
        nullptr);
    for (auto _ : state) {
        std::vector<int32_t> sorted;
        sorted.reserve(size_t(kRecords));
        while (sqlite3_step(select) == SQLITE_ROW)
            sorted.push_back(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
        if (sorted.size() != size_t(kRecords)) {
            state.SkipWithError("the sort did not give every record");
            break;
        }
        benchmark::DoNotOptimize(sorted.data());
    }
    sqlite3_finalize(select);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

// --- a query on an indexed field ---

void BM_IndexedQuery_Ours(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        FieldValue age;
        age.word = kQueriedAge;
        AddQueryLine(kPeople, 0, kAge, kQueryIsEqual, &age, kQueryFirstLine, kFieldInteger);
        if (RunQuery(kPeople, 0) != kRecords / 1000) {
            state.SkipWithError("the query did not find the records");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_IndexedQuery_Peer(benchmark::State& state)
{
    if (!Ready(state))
        return;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Database().peer, "SELECT \"kq_record\" FROM \"People\" WHERE \"Age\" = ?", -1, &select,
        nullptr);
    for (auto _ : state) {
        std::vector<int32_t> found;
        sqlite3_bind_int(select, 1, kQueriedAge);
        while (sqlite3_step(select) == SQLITE_ROW)
            found.push_back(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
        if (found.size() != size_t(kRecords / 1000)) {
            state.SkipWithError("the query did not find the records");
            break;
        }
    }
    sqlite3_finalize(select);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

} // namespace

BENCHMARK(BM_LoadRecords_Ours)->Arg(kRowsLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRecords_Peer)->Arg(kRowsLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrefetchRows_Ours)->Arg(kRowsLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrefetchRows_Peer)->Arg(kRowsLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRecords_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRecords_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQuery_Ours)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQuery_Peer)->Arg(kRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
