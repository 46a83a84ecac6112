// The database client layer against a kqserver on loopback serving tables of
// 10,000, 100,000 and (with KQ_BENCH_MILLION=1 in the environment) 1,000,000
// records, beside SQLite doing the same work in this process on a file of
// its own with the same schema. Each side creates its records itself, then
// reads what it created; every result is checked against the records
// created and against the other side's (a mismatch fails the benchmark):
//   BM_CreateRecords_Ours/<n>: n records made new, filled and saved one by
//     one (request 4, one store transaction each, carrying ahead of it in
//     its write the release of the record saved before), the numbers they
//     get checked; peer: the same rows (the record image the client packs and
//     the three field columns) inserted one by one, each in a transaction of
//     its own, with the store's journal and sync settings. Runs once: the
//     records it makes are the ones the other benchmarks read (a run that
//     leaves it out creates them untimed).
//   BM_LoadRecords_Ours/<n>: the records 0..n-1 made current one by one
//     (LoadCurrentRecord: request 2, and request 10 for the lock of the
//     record before) and their three fields read; peer: a prepared SELECT
//     of the three columns by record number, n times.
//   BM_PrefetchRows_Ours/<n>: the same rows through the list-row
//     prefetcher, 1,000 rows per request 189, each row made current and
//     its three fields read from the cache; peer: one SELECT of the three
//     columns per 1,000 record numbers.
//   BM_SortRecords_Ours/<n>: the whole selection sorted by a field without
//     index on the server (request 36 and its progress exchange, as the
//     client's order-by sends them); peer:
//     SELECT of the record numbers ORDER BY that column. The order is read
//     back (untimed) and compared.
//   BM_QuerySortCommands_Ours/<n>: method text through the tokenizer, the
//     interpreter and the command handlers, as a method of the program runs
//     it: "Query criteria" for the records whose indexed Age is below 500
//     (half of them), then "Sort by fields" on Age descending and Score
//     ascending; peer: SELECT of the record numbers WHERE Age < 500 ORDER BY
//     Age DESC, Score. The order is read back (untimed) and compared.
//   BM_IndexedQuery_Ours/<n>: a query for one value of an indexed field
//     (n/1,000 of the records hold it) through RunQuery (request 35, the
//     progress exchange and the trailer); peer: SELECT of the record
//     numbers WHERE that indexed column = the value. The records found are
//     read back (untimed) and compared. Counters: the CPU per query of the
//     client (this process) and of the server (kqserver, from /proc).
//   BM_TwoLineQuery_Ours/<n>: a query of two lines as the query editor
//     runs it (RunQueryLines: request 35 with the lines Age < 500 and
//     Score > 500001, the progress exchange and the trailer); peer: SELECT
//     of the record numbers WHERE Age < 500 AND Score > 500001. The records
//     found are read back (untimed) and compared.
//   BM_IndexedQueryAfterIdle_Ours/<n>: the same query, each after 20 ms
//     in which neither side has anything to do (as a user meets it), with
//     the same counters; timed per query. The floor's figures of both
//     (BM_IndexedQuery_Floor, BM_IndexedQueryAfterIdle_Floor) are the same
//     work through a raw loopback ping-pong whose ends block in recv.
//   BM_IndexedQueryTurns/<n>: the same query after idle and back to back,
//     ours and the floor's taking turns in one run, so that what the
//     machine does meanwhile falls on both alike; counters: the medians per
//     query of the wall time and of each side's CPU, for both sides, after
//     idle and back to back.
// The same five jobs run again with the records in PostgreSQL (the BM_*Pg_Ours
// benchmarks: a second kqserver started with --store on a cluster the run
// makes, reached through a second connection record of the client, on
// tables of their own), beside libpq doing the same work directly on a
// database of the same schema (the BM_*Pg_Peer benchmarks, prepared
// statements with binary parameters): the creation takes each record's
// number from the store's own bookkeeping tables (the lowest freed one,
// else the table's next), inserts it, takes its lock and lets go of the one
// before, in one statement and transaction per record, as the store does;
// the one-by-one loads take each record's lock and let go of the one before
// in the statement that reads it, as the client's loads through kqserver
// do (a current record of a read-write table is locked); the indexed query
// reads, in one snapshot and one round trip (pipeline mode), the numbers
// found in order and the table's record count and number range, as the
// query request has the store do.
// The files live in memory (/dev/shm) where the system has it: the store
// syncs every transaction, and on a disk the flushes would be all either
// side measures; the PostgreSQL cluster runs without fsync for the same
// reason. Figures are wall-clock time: the work is shared with the server
// process (and PostgreSQL's).
#include "db/DatabaseClientHooks.h"
#include "db/OrderBy.h"
#include "db/Prefetcher.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "user/QueryEditor.h"

#include "server/RecordStore.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/StructureWriter.h"

#include "net/NetComponents.h"
#include "transport/NetParamBlock.h"
#include "net/RequestChannel.h"
#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"
#include "server/tests/PgTestCluster.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/PseudoResManager.h"

#include "benchmarks/BenchLanguage.h"
#include "benchmarks/BenchSupport.h"

#include "structure/OpenStructure.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <map>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kSizes[] = { 10000, 100000, 1000000 };
constexpr int16_t kTableCount = 3;
// The tables of the PostgreSQL side follow: table + kTableCount.
constexpr int16_t kPgTables = kTableCount;
constexpr int32_t kWindow = 1000;
constexpr int16_t kName = 1;
constexpr int16_t kAge = 2;       // indexed; record i holds i mod 1000
constexpr int16_t kScore = 3;     // not indexed; a scrambled order of the records
constexpr int16_t kQueriedAge = 500;

// One table per size, the same fields in each.
const char* const kStructureText = "table People10k\n"
                                   "  field Name alpha\n"
                                   "  field Age integer indexed\n"
                                   "  field Score longint\n"
                                   "end\n"
                                   "table People100k\n"
                                   "  field Name alpha\n"
                                   "  field Age integer indexed\n"
                                   "  field Score longint\n"
                                   "end\n"
                                   "table People1M\n"
                                   "  field Name alpha\n"
                                   "  field Age integer indexed\n"
                                   "  field Score longint\n"
                                   "end\n"
                                   "table Pg10k\n"
                                   "  field Name alpha\n"
                                   "  field Age integer indexed\n"
                                   "  field Score longint\n"
                                   "end\n"
                                   "table Pg100k\n"
                                   "  field Name alpha\n"
                                   "  field Age integer indexed\n"
                                   "  field Score longint\n"
                                   "end\n"
                                   "table Pg1M\n"
                                   "  field Name alpha\n"
                                   "  field Age integer indexed\n"
                                   "  field Score longint\n"
                                   "end\n";
const char* const kTableNames[] = { "People10k", "People100k", "People1M", "Pg10k", "Pg100k", "Pg1M" };

bool MillionRecords()
{
    const char* value = std::getenv("KQ_BENCH_MILLION");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int32_t size : kSizes) {
        if (size < 1000000 || MillionRecords())
            benchmark->Arg(size);
    }
}

int16_t TableOfSize(int32_t size)
{
    for (int16_t table = 1; table <= kTableCount; ++table) {
        if (kSizes[table - 1] == size)
            return table;
    }
    return 0;
}

// What record i holds.
int32_t ScoreOf(int32_t record)
{
    return int32_t((int64_t(record) * 7919) % 1000003);
}

int16_t AgeOf(int32_t record)
{
    return int16_t(record % 1000);
}

void NameOf(int32_t record, uint8_t alpha[])
{
    alpha[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(alpha + 1), 80, "P%07d", int(record)));
}

// A running digest (FNV-1a) of a result, fed in its order.
class Digest {
public:
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            fValue = (fValue ^ bytes[i]) * 1099511628211ULL;
    }
    void AddNumber(int64_t number) { Add(&number, sizeof number); }
    // One record's fields as read.
    void AddRecord(const uint8_t* name, size_t nameSize, int64_t age, int64_t score)
    {
        AddNumber(int64_t(nameSize));
        Add(name, nameSize);
        AddNumber(age);
        AddNumber(score);
    }
    uint64_t Value() const { return fValue; }

private:
    uint64_t fValue = 14695981039346656037ULL;
};

// What the reads must give: the fields of records 0..n-1 in order, the
// records of the queried value, the records in the order of their score.
uint64_t ExpectedRecords(int32_t n)
{
    Digest digest;
    for (int32_t record = 0; record < n; ++record) {
        uint8_t name[82];
        NameOf(record, name);
        digest.AddRecord(name + 1, name[0], AgeOf(record), ScoreOf(record));
    }
    return digest.Value();
}

uint64_t ExpectedFound(int32_t n)
{
    Digest digest;
    for (int32_t record = 0; record < n; ++record) {
        if (AgeOf(record) == kQueriedAge)
            digest.AddNumber(record);
    }
    return digest.Value();
}

uint64_t ExpectedOrder(int32_t n)
{
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t record = 0; record < n; ++record)
        order[size_t(record)] = record;
    std::sort(order.begin(), order.end(), [](int32_t a, int32_t b) { return ScoreOf(a) < ScoreOf(b); });
    Digest digest;
    for (int32_t record : order)
        digest.AddNumber(record);
    return digest.Value();
}

// The records below the queried age, by age descending, then by score.
constexpr int16_t kAgeBelow = 500;
uint64_t ExpectedQuerySort(int32_t n)
{
    std::vector<int32_t> order;
    for (int32_t record = 0; record < n; ++record) {
        if (AgeOf(record) < kAgeBelow)
            order.push_back(record);
    }
    std::sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
        return AgeOf(a) != AgeOf(b) ? AgeOf(a) > AgeOf(b) : ScoreOf(a) < ScoreOf(b);
    });
    Digest digest;
    for (int32_t record : order)
        digest.AddNumber(record);
    return digest.Value();
}

uint64_t DigestOf(std::vector<int32_t> numbers, bool sorted)
{
    if (sorted)
        std::sort(numbers.begin(), numbers.end());
    Digest digest;
    for (int32_t number : numbers)
        digest.AddNumber(number);
    return digest.Value();
}

// Checks a side's result against what the records created must give and
// against the other side's result of the same job and size, when it ran.
bool Agrees(benchmark::State& state, const char* job, bool ours, uint64_t result, uint64_t expected)
{
    static std::map<std::pair<std::string, int64_t>, std::pair<uint64_t, bool>> sResults;
    const auto key = std::make_pair(std::string(job), state.range(0));
    if (result != expected) {
        state.SkipWithError((std::string(job) + ": the result differs from the records created").c_str());
        return false;
    }
    auto found = sResults.find(key);
    if (found != sResults.end() && found->second.second != ours && found->second.first != result) {
        state.SkipWithError((std::string(job) + ": the two sides' results differ").c_str());
        return false;
    }
    sResults[key] = { result, ours };
    return true;
}

struct BenchDatabase {
    std::string folder;
    ServedDatabase served;
    std::unique_ptr<kqtest::KqServer> server;
    void* address = nullptr;
    sqlite3* peer = nullptr;
    bool oursCreated[kTableCount] = {};
    bool peerCreated[kTableCount] = {};
    std::string error;
    // The PostgreSQL side: its kqserver, the client's connection record
    // for it (swapped in while a BM_*Pg_Ours benchmark runs), libpq's
    // connection to the peer's database.
    std::unique_ptr<kqtest::KqServer> pgServer;
    void* pgAddress = nullptr;
    ConnectionRecord pgClient;
    PGconn* pgPeer = nullptr;
    std::string pgPeerInfo;   // libpq's connection string of the peer's database
    bool pgOursCreated[kTableCount] = {};
    bool pgPeerCreated[kTableCount] = {};
    std::string pgError;
    bool pgStarted = false;
};

BenchDatabase* sDatabase = nullptr;

void StopServer()
{
    if (sDatabase != nullptr && sDatabase->server != nullptr)
        // Clean-up or set-up: the figures check their own results.
        (void)sDatabase->server->Stop();
    if (sDatabase != nullptr && sDatabase->pgServer != nullptr)
        // Clean-up or set-up: the figures check their own results.
        (void)sDatabase->pgServer->Stop();
    if (sDatabase != nullptr && sDatabase->pgPeer != nullptr)
        PQfinish(sDatabase->pgPeer);
}

// The client's side of the progress exchange, as the program's own
// (RunServerProgressExchange) answers it without its window: every progress
// header is answered "go on" until the final one, whose answer leaves with
// the next request.
bool AnswerProgress(int16_t, int32_t, void*)
{
    for (;;) {
        uint8_t header[6];
        if (ReceiveHeaderSkippingNotices(header) != 0)
            return false;
        int32_t value = 0;
        std::memcpy(&value, header + 2, 4);
        const uint8_t answer[2] = { 0, 0 };   // "go on", 0 in either order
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

// Makes the structure file and, through the store, an empty record file
// (or database: a postgresql:// location) with the tables' schema in folder.
std::string MakeDatabase(const std::string& folder, ServedDatabase* served, const std::string& location = "")
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    StructureDescription description;
    std::string error;
    if (ParseStructureText(kStructureText, &description, &error) != 0
        || WriteStructureFile((folder + "Structure").c_str(), description, false, &error) != 0)
        return "structure: " + error;
    ServerResourceStore files;
    int32_t ref = 0;
    if (files.AddFile((folder + "Structure").c_str(), FourCC("BAS5"), &ref) != 0
        || OpenServedDatabase(files, ref, location.empty() ? folder + "Records.sqlite" : location, served) != 0)
        return "the record store did not open";
    served->store.reset();
    return {};
}

// The PostgreSQL side: a cluster, a kqserver over one database of it with
// the client's second connection record linked to it, and libpq connected
// to another database of the same schema; the error, empty when all is up.
std::string StartPostgresSide(BenchDatabase& database)
{
    std::string why;
    kqtest::PgTestCluster* cluster = kqtest::PgTestCluster::Shared(&why);
    if (cluster == nullptr)
        return why;
    const std::string served = cluster->NewDatabase();
    const std::string peer = cluster->NewDatabase();
    if (served.empty() || peer.empty())
        return "the cluster made no database";
    ServedDatabase peerSchema;
    std::string error = MakeDatabase(database.folder + "pgpeer/", &peerSchema, peer);
    if (!error.empty())
        return error;
    std::error_code ignored;
    std::filesystem::create_directories(database.folder + "pgserved/", ignored);
    std::filesystem::copy_file(database.folder + "served/Structure", database.folder + "pgserved/Structure", ignored);
    database.pgServer = std::make_unique<kqtest::KqServer>(
        std::vector<std::string>{ "--no-search", "--folder", database.folder + "pgserved/", "--store", served });
    if (database.pgServer->Port() == 0)
        return "kqserver on PostgreSQL did not start: " + database.pgServer->Log();
    std::swap(MainConnectionRecord(), database.pgClient);
    const int16_t err = kqtest::ConnectToKqServer(database.pgServer->Port(), &database.pgAddress);
    std::swap(MainConnectionRecord(), database.pgClient);
    SetServerAddress(database.address);
    if (err != 0)
        return "could not connect to kqserver on PostgreSQL";
    database.pgPeerInfo = peer;
    database.pgPeer = PQconnectdb(peer.c_str());
    if (PQstatus(database.pgPeer) != CONNECTION_OK)
        return std::string("libpq: ") + PQerrorMessage(database.pgPeer);
    return {};
}

// The server with its empty tables, the client connected to it, and the
// peer's file of the same schema: made on first use, for the run.
BenchDatabase& Database()
{
    if (sDatabase != nullptr)
        return *sDatabase;
    sDatabase = new BenchDatabase;
    BenchDatabase& database = *sDatabase;
    database.folder = bench::MemoryScratchFolder() + "/database/";
    std::atexit(&StopServer);

    if (gPseudoResManager == nullptr)
        CreatePseudoResManager();
    database.error = MakeDatabase(database.folder + "served/", &database.served);
    if (!database.error.empty())
        return database;
    ServedDatabase peerSchema;
    database.error = MakeDatabase(database.folder + "peer/", &peerSchema);
    if (!database.error.empty())
        return database;

    database.server = std::make_unique<kqtest::KqServer>(
        std::vector<std::string>{ "--no-search", "--folder", database.folder + "served/" });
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
    // Method text names the served tables and fields.
    SetOpenStructure(database.served.structure.get());
    SetDatabaseClientDelegate(sProgressAnswers);

    // The peer writes as the store does: write-ahead log, every commit
    // synced.
    if (sqlite3_open((database.folder + "peer/Records.sqlite").c_str(), &database.peer) != SQLITE_OK
        || !Exec(database.peer, "PRAGMA journal_mode=WAL") || !Exec(database.peer, "PRAGMA synchronous=FULL"))
        database.error = "the peer cannot open its record file";
    return database;
}

// The PostgreSQL side, started by the first benchmark that uses it: until
// then the client has the one connection a program has, and its waits look
// at no other. The error, empty when the side is up.
const std::string& PostgresSide(BenchDatabase& database)
{
    if (!database.pgStarted && database.error.empty()) {
        database.pgStarted = true;
        database.pgError = StartPostgresSide(database);
    }
    return database.pgError;
}

// --- creating the records ---

void FillRecord(const VTableDef* definition, RecordBuffer* record, int32_t number)
{
    FieldValue name;
    NameOf(number, name.alpha);
    FieldValue age;
    age.word = AgeOf(number);
    FieldValue score;
    score.longValue = ScoreOf(number);
    SetRecordFieldValue(definition, record, kName, name);
    SetRecordFieldValue(definition, record, kAge, age);
    SetRecordFieldValue(definition, record, kScore, score);
}

// Creates records 0..n-1 of the table through the client: each made new,
// filled and saved; the server must give them the numbers 0..n-1.
std::string CreateOurs(int16_t table, int32_t n)
{
    for (int32_t number = 0; number < n; ++number) {
        if (!LoadCurrentRecord(kNewRecord, table, false, false))
            return "a new record was not made";
        TableState* state = GetTableState(table);
        FillRecord(state->definition, state->record, number);
        state->modified = 1;
        const bool saved = SaveCurrentRecord(table, nullptr, false);
        const int32_t got = state->recordNumber;
        UnloadCurrentRecord(table);
        if (!saved)
            return "a record was not saved";
        if (got != number)
            return "a record got the number " + std::to_string(got) + ", not " + std::to_string(number);
    }
    return {};
}

// Inserts the same rows into the peer's file, each in a transaction of its
// own, the image packed by the client's record writer as a save sends it.
std::string CreatePeer(int16_t table, int32_t n)
{
    BenchDatabase& database = Database();
    sqlite3* db = database.peer;
    sqlite3_stmt* insert = nullptr;
    const std::string sql = std::string("INSERT INTO \"") + kTableNames[table - 1]
        + "\" (\"kq_record\", \"kq_image\", \"Name\", \"Age\", \"Score\") VALUES (?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    const VTableDef* definition = database.served.structure->TableDef(table);
    RecordBuffer* record = NewRecordBuffer(definition);
    std::vector<uint8_t> image;
    std::string failure;
    for (int32_t number = 0; number < n && failure.empty(); ++number) {
        FillRecord(definition, record, number);
        image.resize(size_t(ComputePackedRecordSize(definition, record, -2)));
        int32_t position = 0;
        if (PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position) != 0) {
            failure = "packing a record failed";
            break;
        }
        FieldValue name;
        NameOf(number, name.alpha);
        if (!Exec(db, "BEGIN IMMEDIATE")) {
            failure = sqlite3_errmsg(db);
            break;
        }
        sqlite3_bind_int64(insert, 1, number);
        sqlite3_bind_blob(insert, 2, image.data(), int(image.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, name.alpha + 1, name.alpha[0], SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, AgeOf(number));
        sqlite3_bind_int(insert, 5, ScoreOf(number));
        if (sqlite3_step(insert) != SQLITE_DONE || !Exec(db, "COMMIT"))
            failure = sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    ReleaseRecordBuffer(definition, record);
    sqlite3_finalize(insert);
    return failure;
}

// The table of the benchmark's size with its records created on the side
// asked for (untimed when the creation benchmark did not run); 0 after a
// failure, given to the state.
int16_t Ready(benchmark::State& state, bool ours)
{
    BenchDatabase& database = Database();
    if (!database.error.empty()) {
        state.SkipWithError(database.error.c_str());
        return 0;
    }
    const int16_t table = TableOfSize(int32_t(state.range(0)));
    if (table == 0) {
        state.SkipWithError("no table of that size");
        return 0;
    }
    bool& created = (ours ? database.oursCreated : database.peerCreated)[table - 1];
    if (!created) {
        const std::string error = ours ? CreateOurs(table, int32_t(state.range(0)))
                                       : CreatePeer(table, int32_t(state.range(0)));
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return 0;
        }
        created = true;
    }
    return table;
}

// The client's requests go to the kqserver on PostgreSQL for the scope.
class OnPostgres {
public:
    OnPostgres()
    {
        std::swap(MainConnectionRecord(), Database().pgClient);
        SetServerAddress(Database().pgAddress);
    }
    ~OnPostgres()
    {
        std::swap(MainConnectionRecord(), Database().pgClient);
        SetServerAddress(Database().address);
    }
    OnPostgres(const OnPostgres&) = delete;
    OnPostgres& operator=(const OnPostgres&) = delete;
};

// libpq's binary parameters and results.
std::string BigEndian(uint32_t value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    return std::string(bytes, 4);
}

int32_t PgInteger(const PGresult* result, int row, int column)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(PQgetvalue(result, row, column));
    return int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
}

// Prepares a statement of the peer's connection (the table's name in the
// format's %s); false when PostgreSQL refuses it.
bool PgPrepare(const char* name, const char* format, int16_t table, int parameters)
{
    // Once per name: a benchmark's function runs several times.
    static std::set<std::string> sPrepared;
    if (sPrepared.count(name) != 0)
        return true;
    char sql[2048];
    std::snprintf(sql, sizeof sql, format, kTableNames[table - 1]);
    PGresult* result = PQprepare(Database().pgPeer, name, sql, parameters, nullptr);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (ok)
        sPrepared.insert(name);
    return ok;
}

// Runs a prepared statement of the connection with int4 parameters, results binary.
PGresult* PgRunOn(PGconn* connection, const char* name, std::initializer_list<int32_t> values)
{
    std::vector<std::string> bytes;
    for (int32_t value : values)
        bytes.push_back(BigEndian(uint32_t(value)));
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const std::string& b : bytes) {
        pointers.push_back(b.data());
        lengths.push_back(4);
        formats.push_back(1);
    }
    return PQexecPrepared(connection, name, int(bytes.size()), pointers.data(), lengths.data(), formats.data(), 1);
}

// The same on the peer's connection.
PGresult* PgRun(const char* name, std::initializer_list<int32_t> values)
{
    return PgRunOn(Database().pgPeer, name, values);
}

void ReadPgColumns(const PGresult* result, int row, Digest* digest)
{
    digest->AddRecord(reinterpret_cast<const uint8_t*>(PQgetvalue(result, row, 0)), size_t(PQgetlength(result, row, 0)),
        PgInteger(result, row, 1), PgInteger(result, row, 2));
}

// The advisory lock key of a record, as kqserver's store takes it: the
// first word names the table, the second the record.
constexpr int32_t kPgRecordLockClass = 0x4B510000;

int32_t PgLockClass(int16_t table)
{
    return kPgRecordLockClass | int32_t(uint16_t(table));
}

bool PgFlag(const PGresult* result, int row, int column)
{
    return PQgetlength(result, row, column) == 1 && PQgetvalue(result, row, column)[0] != 0;
}

// Lets go of a record's lock taken by the peer.
bool PgUnlock(int16_t table, int32_t record)
{
    const std::string name = "unlock" + std::to_string(table);
    if (!PgPrepare(name.c_str(), "SELECT pg_advisory_unlock($1::integer, $2::integer) -- %s", table, 2))
        return false;
    PGresult* result = PgRun(name.c_str(), { PgLockClass(table), record });
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 && PgFlag(result, 0, 0);
    PQclear(result);
    return ok;
}

// The same records made through libpq with the work kqserver's store does
// for each (the client makes a record, saves it and lets it go): one
// statement, its own transaction, takes the lowest freed number or the
// table's next one from the same bookkeeping tables, inserts the row (the
// record image the client packs and the three field columns), takes the
// new record's lock and lets go of the lock of the record made before; the
// last record's lock is let go at the end. The numbers given are checked.
std::string CreatePgPeer(int16_t table, int32_t n)
{
    BenchDatabase& database = Database();
    const char* const chooseAndInsert =
        "WITH freed AS (DELETE FROM \"kq_free_numbers\" WHERE table_name = $1::text AND number = "
        "(SELECT MIN(number) FROM \"kq_free_numbers\" WHERE table_name = $1::text) RETURNING number), "
        "fresh AS (UPDATE \"kq_record_numbers\" SET next = next + 1 WHERE table_name = $1::text "
        "AND NOT EXISTS (SELECT 1 FROM freed) RETURNING next - 1 AS number) "
        "INSERT INTO \"%s\" (\"kq_record\", \"kq_image\", \"Name\", \"Age\", \"Score\") "
        "SELECT number, $2::bytea, $3::bytea, $4::integer, $5::integer "
        "FROM (SELECT number FROM freed UNION ALL SELECT number FROM fresh) AS chosen "
        "RETURNING \"kq_record\", pg_try_advisory_lock($6::integer, \"kq_record\")";
    const std::string name = std::string("insert") + std::to_string(table);
    const std::string releasing = std::string("insertrel") + std::to_string(table);
    if (!PgPrepare(name.c_str(), chooseAndInsert, table, 6)
        || !PgPrepare(releasing.c_str(),
            (std::string(chooseAndInsert) + ", pg_advisory_unlock($7::integer, $8::integer)").c_str(), table, 8))
        return PQerrorMessage(database.pgPeer);
    const VTableDef* definition = database.served.structure->TableDef(table);
    RecordBuffer* record = NewRecordBuffer(definition);
    std::vector<uint8_t> image;
    std::string failure;
    const std::string key = kTableNames[table - 1];
    const std::string lockClass = BigEndian(uint32_t(PgLockClass(table)));
    for (int32_t number = 0; number < n && failure.empty(); ++number) {
        FillRecord(definition, record, number);
        image.resize(size_t(ComputePackedRecordSize(definition, record, -2)));
        int32_t position = 0;
        if (PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position) != 0) {
            failure = "packing a record failed";
            break;
        }
        FieldValue nameValue;
        NameOf(number, nameValue.alpha);
        const std::string ageBytes = BigEndian(uint32_t(AgeOf(number)));
        const std::string scoreBytes = BigEndian(uint32_t(ScoreOf(number)));
        const std::string before = BigEndian(uint32_t(number - 1));
        const char* values[] = { key.data(), reinterpret_cast<const char*>(image.data()),
            reinterpret_cast<const char*>(nameValue.alpha + 1), ageBytes.data(), scoreBytes.data(), lockClass.data(),
            lockClass.data(), before.data() };
        const int lengths[] = { int(key.size()), int(image.size()), nameValue.alpha[0], 4, 4, 4, 4, 4 };
        const int formats[] = { 1, 1, 1, 1, 1, 1, 1, 1 };
        const bool release = number > 0;
        PGresult* result = PQexecPrepared(database.pgPeer, release ? releasing.c_str() : name.c_str(),
            release ? 8 : 6, values, lengths, formats, 1);
        if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1)
            failure = PQresultErrorMessage(result);
        else if (PgInteger(result, 0, 0) != number)
            failure = "a record got the number " + std::to_string(PgInteger(result, 0, 0)) + ", not " + std::to_string(number);
        else if (!PgFlag(result, 0, 1) || (release && !PgFlag(result, 0, 2)))
            failure = "a record's lock was not taken or let go";
        PQclear(result);
    }
    if (failure.empty() && n > 0 && !PgUnlock(table, n - 1))
        failure = "the last record's lock was not let go";
    ReleaseRecordBuffer(definition, record);
    return failure;
}

// The PostgreSQL side's table of the benchmark's size with its records
// created on the side asked for, as Ready; ours runs on the kqserver over
// PostgreSQL from here on (onPostgres).
int16_t ReadyOurs(benchmark::State& state, bool pg, std::optional<OnPostgres>* onPostgres)
{
    if (!pg)
        return Ready(state, true);
    BenchDatabase& database = Database();
    if (!database.error.empty() || !PostgresSide(database).empty()) {
        state.SkipWithError((database.error + database.pgError).c_str());
        return 0;
    }
    onPostgres->emplace();
    const int16_t size = TableOfSize(int32_t(state.range(0)));
    if (size == 0) {
        state.SkipWithError("no table of that size");
        return 0;
    }
    const auto table = int16_t(size + kPgTables);
    if (!database.pgOursCreated[size - 1]) {
        const std::string error = CreateOurs(table, int32_t(state.range(0)));
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return 0;
        }
        database.pgOursCreated[size - 1] = true;
    }
    return table;
}

int16_t ReadyPgPeer(benchmark::State& state)
{
    BenchDatabase& database = Database();
    if (!database.error.empty() || !PostgresSide(database).empty()) {
        state.SkipWithError((database.error + database.pgError).c_str());
        return 0;
    }
    const int16_t size = TableOfSize(int32_t(state.range(0)));
    if (size == 0) {
        state.SkipWithError("no table of that size");
        return 0;
    }
    const auto table = int16_t(size + kPgTables);
    if (!database.pgPeerCreated[size - 1]) {
        const std::string error = CreatePgPeer(table, int32_t(state.range(0)));
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return 0;
        }
        database.pgPeerCreated[size - 1] = true;
    }
    return table;
}

// The creation through kqserver on PostgreSQL, or through libpq, timed once.
void CreateRecordsPg(benchmark::State& state, bool ours)
{
    BenchDatabase& database = Database();
    if (!database.error.empty() || !PostgresSide(database).empty()) {
        state.SkipWithError((database.error + database.pgError).c_str());
        return;
    }
    const auto n = int32_t(state.range(0));
    const int16_t size = TableOfSize(n);
    const auto table = int16_t(size + kPgTables);
    bool& created = (ours ? database.pgOursCreated : database.pgPeerCreated)[size - 1];
    std::optional<OnPostgres> onPostgres;
    if (ours)
        onPostgres.emplace();
    for (auto _ : state) {
        if (created) {
            state.SkipWithError("the records were created already");
            break;
        }
        const std::string error = ours ? CreateOurs(table, n) : CreatePgPeer(table, n);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        created = true;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_CreateRecordsPg_Ours(benchmark::State& state)
{
    CreateRecordsPg(state, true);
}

void BM_CreateRecordsPg_Peer(benchmark::State& state)
{
    CreateRecordsPg(state, false);
}

// The creation itself, timed: runs once per table (the records stay).
void CreateRecords(benchmark::State& state, bool ours)
{
    BenchDatabase& database = Database();
    if (!database.error.empty()) {
        state.SkipWithError(database.error.c_str());
        return;
    }
    const auto n = int32_t(state.range(0));
    const int16_t table = TableOfSize(n);
    bool& created = (ours ? database.oursCreated : database.peerCreated)[table - 1];
    for (auto _ : state) {
        if (created) {
            state.SkipWithError("the records were created already");
            break;
        }
        const std::string error = ours ? CreateOurs(table, n) : CreatePeer(table, n);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        created = true;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_CreateRecords_Ours(benchmark::State& state)
{
    CreateRecords(state, true);
}

void BM_CreateRecords_Peer(benchmark::State& state)
{
    CreateRecords(state, false);
}

// The three fields of the table's current record, into the digest.
void ReadCurrentFields(TableState* current, Digest* digest)
{
    // The value areas are the reader's, kept from row to row as a caller
    // keeps its own (each read fills the part of its type): a fresh area
    // is a third of a kilobyte cleared, per field.
    static FieldValue name;
    static FieldValue age;
    static FieldValue score;
    GetRecordFieldValue(current->definition, current->record, kName, &name);
    GetRecordFieldValue(current->definition, current->record, kAge, &age);
    GetRecordFieldValue(current->definition, current->record, kScore, &score);
    digest->AddRecord(name.alpha + 1, name.alpha[0], age.word, score.longValue);
}

void ReadPeerColumns(sqlite3_stmt* select, Digest* digest)
{
    digest->AddRecord(static_cast<const uint8_t*>(sqlite3_column_blob(select, 0)),
        size_t(sqlite3_column_bytes(select, 0)), sqlite3_column_int(select, 1), sqlite3_column_int(select, 2));
}

sqlite3_stmt* PeerStatement(const char* format, int16_t table)
{
    char sql[512];
    std::snprintf(sql, sizeof sql, format, kTableNames[table - 1]);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Database().peer, sql, -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    return statement;
}

// --- records one by one ---

void LoadRecordsOurs(benchmark::State& state, bool pg)
{
    std::optional<OnPostgres> onPostgres;
    const int16_t table = ReadyOurs(state, pg, &onPostgres);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    uint64_t result = 0;
    bool failed = false;
    for (auto _ : state) {
        Digest digest;
        for (int32_t record = 0; record < n && !failed; ++record) {
            if (!LoadCurrentRecord(record, table, /*manyToOne=*/false, /*oneToMany=*/false)) {
                state.SkipWithError("a record did not load");
                failed = true;
                break;
            }
            ReadCurrentFields(GetTableState(table), &digest);
        }
        UnloadCurrentRecord(table);
        if (failed)
            break;
        result = digest.Value();
    }
    if (!failed && Agrees(state, "loaded records", true, result, ExpectedRecords(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_LoadRecords_Ours(benchmark::State& state)
{
    LoadRecordsOurs(state, false);
}

void BM_LoadRecordsPg_Ours(benchmark::State& state)
{
    LoadRecordsOurs(state, true);
}

void BM_LoadRecords_Peer(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    sqlite3_stmt* select = PeerStatement("SELECT \"Name\", \"Age\", \"Score\" FROM \"%s\" WHERE \"kq_record\" = ?",
        table);
    uint64_t result = 0;
    bool failed = select == nullptr;
    for (auto _ : state) {
        if (failed)
            break;
        Digest digest;
        for (int32_t record = 0; record < n; ++record) {
            sqlite3_bind_int(select, 1, record);
            if (sqlite3_step(select) != SQLITE_ROW) {
                failed = true;
                break;
            }
            ReadPeerColumns(select, &digest);
            sqlite3_reset(select);
        }
        result = digest.Value();
    }
    sqlite3_finalize(select);
    if (failed)
        state.SkipWithError("a record was not found");
    else if (Agrees(state, "loaded records", false, result, ExpectedRecords(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- the same rows through the prefetcher ---

void PrefetchRowsOurs(benchmark::State& state, bool pg)
{
    std::optional<OnPostgres> onPostgres;
    const int16_t table = ReadyOurs(state, pg, &onPostgres);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    SelectAllRecords(table);
    uint64_t result = 0;
    bool failed = false;
    for (auto _ : state) {
        Digest digest;
        VDBPrefetcher prefetcher(/*formId=*/1, table);
        SetProcessPrefetcher(&prefetcher);
        (void)prefetcher.RegisterFieldUse(table, kName);   // a field not prefetched is loaded with its record
        (void)prefetcher.RegisterFieldUse(table, kAge);   // a field not prefetched is loaded with its record
        (void)prefetcher.RegisterFieldUse(table, kScore);   // a field not prefetched is loaded with its record
        for (int32_t first = 0; first < n; first += kWindow) {
            if (!prefetcher.PrefetchListRows(first, kWindow) || prefetcher.RowCount() != std::min(kWindow, n - first)) {
                failed = true;
                break;
            }
            for (int32_t row = first; row < first + prefetcher.RowCount(); ++row) {
                if (!prefetcher.LoadRowAsCurrent(row)) {
                    failed = true;
                    break;
                }
                ReadCurrentFields(GetTableState(table), &digest);
            }
        }
        SetProcessPrefetcher(nullptr);
        if (failed)
            break;
        result = digest.Value();
    }
    UnloadCurrentRecord(table);
    if (failed)
        state.SkipWithError("a window was not prefetched whole");
    else if (Agrees(state, "prefetched rows", true, result, ExpectedRecords(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_PrefetchRows_Ours(benchmark::State& state)
{
    PrefetchRowsOurs(state, false);
}

void BM_PrefetchRowsPg_Ours(benchmark::State& state)
{
    PrefetchRowsOurs(state, true);
}

void BM_PrefetchRows_Peer(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    sqlite3_stmt* select = PeerStatement("SELECT \"Name\", \"Age\", \"Score\" FROM \"%s\" "
                                         "WHERE \"kq_record\" >= ? AND \"kq_record\" < ? ORDER BY \"kq_record\"",
        table);
    uint64_t result = 0;
    for (auto _ : state) {
        if (select == nullptr)
            break;
        Digest digest;
        for (int32_t first = 0; first < n; first += kWindow) {
            sqlite3_bind_int(select, 1, first);
            sqlite3_bind_int(select, 2, first + kWindow);
            while (sqlite3_step(select) == SQLITE_ROW)
                ReadPeerColumns(select, &digest);
            sqlite3_reset(select);
        }
        result = digest.Value();
    }
    if (select == nullptr)
        state.SkipWithError("the peer's statement did not compile");
    sqlite3_finalize(select);
    if (select != nullptr && Agrees(state, "prefetched rows", false, result, ExpectedRecords(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- a sort of the whole table ---

// One ascending sort line on Score, run as the client's order-by runs it
// (request 36, the progress exchange, the selection state read again).
// True when the server sorted.
bool SortOnServer(int16_t table)
{
    AddQueryLine(table, table, kScore, kSortLineAscending, nullptr, kQueryFirstLine, kQueryNoValue);
    RunSort(table);
    return CurrentDatabaseProcess().okStatus == 1;
}

// The first count record numbers of the table's selection, in its order,
// as the client reads them from the server; empty when a position failed.
std::vector<int32_t> SelectedRecords(int16_t table, int32_t count)
{
    std::vector<int32_t> numbers(static_cast<size_t>(count));
    for (int32_t position = 0; position < count; ++position) {
        numbers[size_t(position)] = GetSelectedRecordNumber(position, table);
        if (numbers[size_t(position)] < 0)
            return {};
    }
    return numbers;
}

void SortRecordsOurs(benchmark::State& state, bool pg)
{
    std::optional<OnPostgres> onPostgres;
    const int16_t table = ReadyOurs(state, pg, &onPostgres);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        SelectAllRecords(table);
        state.ResumeTiming();
        if (!SortOnServer(table)) {
            failed = true;
            break;
        }
    }
    if (failed) {
        state.SkipWithError("the sort failed");
        return;
    }
    const uint64_t result = DigestOf(SelectedRecords(table, n), false);
    if (Agrees(state, "sorted records", true, result, ExpectedOrder(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_SortRecords_Ours(benchmark::State& state)
{
    SortRecordsOurs(state, false);
}

void BM_SortRecordsPg_Ours(benchmark::State& state)
{
    SortRecordsOurs(state, true);
}

void BM_SortRecords_Peer(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    sqlite3_stmt* select = PeerStatement("SELECT \"kq_record\" FROM \"%s\" ORDER BY \"Score\"", table);
    std::vector<int32_t> sorted;
    for (auto _ : state) {
        if (select == nullptr)
            break;
        sorted.clear();
        sorted.reserve(size_t(n));
        while (sqlite3_step(select) == SQLITE_ROW)
            sorted.push_back(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
        benchmark::DoNotOptimize(sorted.data());
    }
    if (select == nullptr)
        state.SkipWithError("the peer's statement did not compile");
    sqlite3_finalize(select);
    if (select != nullptr && Agrees(state, "sorted records", false, DigestOf(sorted, false), ExpectedOrder(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- a query and a two-field sort through the commands ---

void BM_QuerySortCommands_Ours(benchmark::State& state)
{
    const int16_t table = Ready(state, true);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    const std::string t = std::string("[") + kTableNames[table - 1] + "]";
    const bench::MethodText method({ "Query criteria(" + t + "Age;<;" + std::to_string(kAgeBelow) + ")",
        "Sort by fields(" + t + ";" + t + "Age;<;" + t + "Score;>)" });
    bool failed = false;
    for (auto _ : state) {
        if (!method.Run()) {
            failed = true;
            break;
        }
    }
    const int32_t count = GetTableState(table) != nullptr ? GetTableState(table)->selectionSize : 0;
    if (failed || count != n / 2) {
        state.SkipWithError("the method stopped on an error or found the wrong count");
        return;
    }
    const uint64_t result = DigestOf(SelectedRecords(table, count), false);
    if (Agrees(state, "queried and sorted records", true, result, ExpectedQuerySort(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_QuerySortCommands_Peer(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    sqlite3_stmt* select = PeerStatement(
        "SELECT \"kq_record\" FROM \"%s\" WHERE \"Age\" < ? ORDER BY \"Age\" DESC, \"Score\"", table);
    std::vector<int32_t> found;
    for (auto _ : state) {
        if (select == nullptr)
            break;
        found.clear();
        sqlite3_bind_int(select, 1, kAgeBelow);
        while (sqlite3_step(select) == SQLITE_ROW)
            found.push_back(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
    }
    if (select == nullptr)
        state.SkipWithError("the peer's statement did not compile");
    sqlite3_finalize(select);
    if (select != nullptr
        && Agrees(state, "queried and sorted records", false, DigestOf(found, false), ExpectedQuerySort(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- a query on an indexed field ---

// CPU time of this process, and of another from /proc/<pid>/schedstat (its
// time on a processor), in nanoseconds.
int64_t OwnCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t CpuNanosecondsOf(int32_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    int64_t ran = 0;
    stat >> ran;
    return ran;
}

// The CPU of each side over a run of requests: the counters client_cpu_us
// and server_cpu_us per request.
class SideCpu {
public:
    explicit SideCpu(int32_t serverPid) : fPid(serverPid) {}
    void Begin()
    {
        fServerStart = CpuNanosecondsOf(fPid);
        fClientStart = OwnCpuNanoseconds();
    }
    void End()
    {
        fClient += OwnCpuNanoseconds() - fClientStart;
        fServer += CpuNanosecondsOf(fPid) - fServerStart;
    }
    void Report(benchmark::State& state, int64_t requests) const
    {
        if (requests <= 0)
            return;
        state.counters["client_cpu_us"] = double(fClient) / 1000.0 / double(requests);
        state.counters["server_cpu_us"] = double(fServer) / 1000.0 / double(requests);
    }

private:
    int32_t fPid;
    int64_t fClientStart = 0;
    int64_t fServerStart = 0;
    int64_t fClient = 0;
    int64_t fServer = 0;
};

constexpr int32_t kIdleBeforeQueryMilliseconds = 20;

void IndexedQueryOurs(benchmark::State& state, bool pg)
{
    std::optional<OnPostgres> onPostgres;
    const int16_t table = ReadyOurs(state, pg, &onPostgres);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    int32_t found = 0;
    SideCpu cpu(pg ? Database().pgServer->ProcessId() : Database().server->ProcessId());
    cpu.Begin();
    for (auto _ : state) {
        FieldValue age;
        age.word = kQueriedAge;
        AddQueryLine(table, 0, kAge, kQueryIsEqual, &age, kQueryFirstLine, kFieldInteger);
        found = RunQuery(table, 0);
        if (found != n / 1000)
            break;
    }
    cpu.End();
    cpu.Report(state, int64_t(state.iterations()));
    if (found != n / 1000) {
        state.SkipWithError("the query did not find n/1000 records");
        return;
    }
    const uint64_t result = DigestOf(SelectedRecords(table, found), true);
    if (Agrees(state, "found records", true, result, ExpectedFound(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_IndexedQuery_Ours(benchmark::State& state)
{
    IndexedQueryOurs(state, false);
}

// The query after 20 ms of idle on both sides, timed by itself.
void BM_IndexedQueryAfterIdle_Ours(benchmark::State& state)
{
    const int16_t table = Ready(state, true);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    int32_t found = 0;
    SideCpu cpu(Database().server->ProcessId());
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleBeforeQueryMilliseconds));
        cpu.Begin();
        const auto start = std::chrono::steady_clock::now();
        FieldValue age;
        age.word = kQueriedAge;
        AddQueryLine(table, 0, kAge, kQueryIsEqual, &age, kQueryFirstLine, kFieldInteger);
        found = RunQuery(table, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.End();
        if (found != n / 1000)
            break;
    }
    cpu.Report(state, int64_t(state.iterations()));
    if (found != n / 1000) {
        state.SkipWithError("the query did not find n/1000 records");
        return;
    }
    const uint64_t result = DigestOf(SelectedRecords(table, found), true);
    if (Agrees(state, "found records", true, result, ExpectedFound(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_IndexedQueryPg_Ours(benchmark::State& state)
{
    IndexedQueryOurs(state, true);
}

void BM_IndexedQuery_Peer(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    sqlite3_stmt* select = PeerStatement("SELECT \"kq_record\" FROM \"%s\" WHERE \"Age\" = ?", table);
    std::vector<int32_t> found;
    for (auto _ : state) {
        if (select == nullptr)
            break;
        found.clear();
        sqlite3_bind_int(select, 1, kQueriedAge);
        while (sqlite3_step(select) == SQLITE_ROW)
            found.push_back(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
    }
    if (select == nullptr)
        state.SkipWithError("the peer's statement did not compile");
    sqlite3_finalize(select);
    if (select != nullptr && Agrees(state, "found records", false, DigestOf(found, true), ExpectedFound(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- the query editor's two lines ---

constexpr int32_t kScoreAbove = 500001;

uint64_t ExpectedTwoLines(int32_t n)
{
    std::vector<int32_t> found;
    for (int32_t record = 0; record < n; ++record)
        if (AgeOf(record) < kAgeBelow && ScoreOf(record) > kScoreAbove)
            found.push_back(record);
    return DigestOf(found, true);
}

QueryLines TwoLines()
{
    QueryLines query;
    QueryLine age;
    age.field = kAge;
    age.comparator = kQueryLess;
    age.kind = kQueryKindInteger;
    (void)ReadQueryValueText(std::to_string(kAgeBelow), &age);   // a number it reads
    QueryLine score;
    score.field = kScore;
    score.comparator = kQueryGreater;
    score.kind = kQueryKindLongint;
    score.conjunction = kQueryConjunctionAnd;
    (void)ReadQueryValueText(std::to_string(kScoreAbove), &score);   // a number it reads
    query.lines = {age, score};
    query.companions.resize(2);
    return query;
}

void BM_TwoLineQuery_Ours(benchmark::State& state)
{
    const int16_t table = Ready(state, true);
    if (table == 0)
        return;
    const QueryLines query = TwoLines();
    int32_t found = -1;
    for (auto _ : state) {
        found = RunQueryLines(table, query, /*withinSelection=*/false);
        if (found <= 0)
            break;
    }
    if (found <= 0) {
        state.SkipWithError("the query found nothing");
        return;
    }
    state.counters["found"] = found;
    const uint64_t result = DigestOf(SelectedRecords(table, found), true);
    if (Agrees(state, "records of two lines", true, result, ExpectedTwoLines(int32_t(state.range(0)))))
        state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_TwoLineQuery_Peer(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    sqlite3_stmt* select =
        PeerStatement("SELECT \"kq_record\" FROM \"%s\" WHERE \"Age\" < ? AND \"Score\" > ?", table);
    std::vector<int32_t> found;
    for (auto _ : state) {
        if (select == nullptr)
            break;
        found.clear();
        sqlite3_bind_int(select, 1, kAgeBelow);
        sqlite3_bind_int(select, 2, kScoreAbove);
        while (sqlite3_step(select) == SQLITE_ROW)
            found.push_back(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
    }
    if (select == nullptr)
        state.SkipWithError("the peer's statement did not compile");
    sqlite3_finalize(select);
    state.counters["found"] = double(found.size());
    if (select != nullptr
        && Agrees(state, "records of two lines", false, DigestOf(found, true), ExpectedTwoLines(int32_t(state.range(0)))))
        state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// --- libpq doing the reads directly ---

// A record's three fields with its lock taken, and (the second statement)
// the lock of the record read before let go in the same statement; the
// table's name in %s. $1 the record, $2 the lock class, $3 and $4 the
// lock let go.
const char* const kPgLoadSql = "SELECT \"Name\", \"Age\", \"Score\", pg_try_advisory_lock($2::integer, $1::integer) "
                               "FROM \"%s\" WHERE \"kq_record\" = $1::integer";
const char* const kPgLoadReleasingSql =
    "SELECT \"Name\", \"Age\", \"Score\", pg_try_advisory_lock($2::integer, $1::integer), "
    "pg_advisory_unlock($3::integer, $4::integer) FROM \"%s\" WHERE \"kq_record\" = $1::integer";

// Reads one record through the connection's statements of kPgLoadSql
// (name) and kPgLoadReleasingSql (releasing), letting go of the lock of
// the record before (record - 1) where there is one: its row (the caller
// clears it), null when the record was not found or a lock was not taken
// or let go.
PGresult* PgLoadOne(PGconn* connection, const char* name, const char* releasing, int16_t table, int32_t record)
{
    const int32_t lockClass = PgLockClass(table);
    const bool release = record > 0;
    PGresult* row = release ? PgRunOn(connection, releasing, { record, lockClass, lockClass, record - 1 })
                            : PgRunOn(connection, name, { record, lockClass });
    if (PQresultStatus(row) == PGRES_TUPLES_OK && PQntuples(row) == 1 && PgFlag(row, 0, 3)
        && (!release || PgFlag(row, 0, 4)))
        return row;
    PQclear(row);
    return nullptr;
}

// Each record is read with its lock taken, and the lock of the record read
// before let go in the same statement, as the client's loads do through
// kqserver (a record made current in a read-write table is locked); the
// last one's lock is let go at the end.
void BM_LoadRecordsPg_Peer(benchmark::State& state)
{
    const int16_t table = ReadyPgPeer(state);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    const std::string name = "load" + std::to_string(table);
    const std::string releasing = "loadrel" + std::to_string(table);
    bool failed = !PgPrepare(name.c_str(), kPgLoadSql, table, 2) || !PgPrepare(releasing.c_str(), kPgLoadReleasingSql, table, 4);
    uint64_t result = 0;
    for (auto _ : state) {
        if (failed)
            break;
        Digest digest;
        for (int32_t record = 0; record < n && !failed; ++record) {
            PGresult* row = PgLoadOne(Database().pgPeer, name.c_str(), releasing.c_str(), table, record);
            failed = row == nullptr;
            if (row != nullptr)
                ReadPgColumns(row, 0, &digest);
            PQclear(row);
        }
        failed = failed || (n > 0 && !PgUnlock(table, n - 1));
        result = digest.Value();
    }
    if (failed)
        state.SkipWithError("a record was not found, or its lock not taken or let go");
    else if (Agrees(state, "loaded records", false, result, ExpectedRecords(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_PrefetchRowsPg_Peer(benchmark::State& state)
{
    const int16_t table = ReadyPgPeer(state);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    const std::string name = "window" + std::to_string(table);
    bool failed = !PgPrepare(name.c_str(), "SELECT \"Name\", \"Age\", \"Score\" FROM \"%s\" WHERE \"kq_record\" >= "
        "$1::integer AND \"kq_record\" < $2::integer ORDER BY \"kq_record\"", table, 2);
    uint64_t result = 0;
    for (auto _ : state) {
        if (failed)
            break;
        Digest digest;
        for (int32_t first = 0; first < n && !failed; first += kWindow) {
            PGresult* rows = PgRun(name.c_str(), { first, first + kWindow });
            if (PQresultStatus(rows) != PGRES_TUPLES_OK)
                failed = true;
            for (int row = 0; !failed && row < PQntuples(rows); ++row)
                ReadPgColumns(rows, row, &digest);
            PQclear(rows);
        }
        result = digest.Value();
    }
    if (failed)
        state.SkipWithError("a window failed");
    else if (Agrees(state, "prefetched rows", false, result, ExpectedRecords(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_SortRecordsPg_Peer(benchmark::State& state)
{
    const int16_t table = ReadyPgPeer(state);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    const std::string name = "sort" + std::to_string(table);
    bool failed = !PgPrepare(name.c_str(), "SELECT \"kq_record\" FROM \"%s\" ORDER BY \"Score\"", table, 0);
    std::vector<int32_t> sorted;
    for (auto _ : state) {
        if (failed)
            break;
        sorted.clear();
        sorted.reserve(size_t(n));
        PGresult* rows = PgRun(name.c_str(), {});
        failed = PQresultStatus(rows) != PGRES_TUPLES_OK;
        for (int row = 0; !failed && row < PQntuples(rows); ++row)
            sorted.push_back(PgInteger(rows, row, 0));
        PQclear(rows);
        benchmark::DoNotOptimize(sorted.data());
    }
    if (failed)
        state.SkipWithError("the sort failed");
    else if (Agrees(state, "sorted records", false, DigestOf(sorted, false), ExpectedOrder(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// The query as the request makes the store do it, in one round trip
// (libpq's pipeline mode): a snapshot (REPEATABLE READ), the numbers of the
// records found in order, the table's record count and number range from
// the same bookkeeping tables, the end of the snapshot. The table's name in
// %s; $1 the queried value, then the table's key.
const char* const kPgQuerySql = "SELECT \"kq_record\" FROM \"%s\" WHERE \"Age\" = $1::integer ORDER BY 1";
const char* const kPgFiguresSql =
    "SELECT (SELECT (n.next - (SELECT COUNT(*) FROM \"kq_free_numbers\" f WHERE f.table_name = $1::text))::integer "
    "FROM \"kq_record_numbers\" n WHERE n.table_name = $1::text), "
    "(SELECT COALESCE(MAX(\"kq_record\") + 1, 0) FROM \"%s\")";
const char* const kPgBeginSql = "BEGIN ISOLATION LEVEL REPEATABLE READ -- %s";
const char* const kPgCommitSql = "COMMIT -- %s";

// Runs the query of the table of n records through the connection's
// statements of the four texts above (name: the query, figures; "begin",
// "commit"); the numbers found, in *found. False when a statement failed
// or the table's figures are not its records'.
bool PgQueryOnce(PGconn* connection, const char* name, const char* figures, int16_t table, int32_t n,
    std::vector<int32_t>* found)
{
    const std::string age = BigEndian(uint32_t(kQueriedAge));
    const std::string key = kTableNames[table - 1];
    const char* ageValue[] = { age.data() };
    const char* keyValue[] = { key.data() };
    const int ageLength[] = { 4 };
    const int keyLength[] = { int(key.size()) };
    const int binary[] = { 1 };
    // One statement's result, then the null that ends it.
    auto next = [&] {
        PGresult* result = PQgetResult(connection);
        if (result != nullptr && PQresultStatus(result) != PGRES_PIPELINE_SYNC) {
            while (PGresult* more = PQgetResult(connection))
                PQclear(more);
        }
        return result;
    };
    found->clear();
    if (PQenterPipelineMode(connection) != 1 || PQsendQueryPrepared(connection, "begin", 0, nullptr, nullptr, nullptr, 1) != 1
        || PQsendQueryPrepared(connection, name, 1, ageValue, ageLength, binary, 1) != 1
        || PQsendQueryPrepared(connection, figures, 1, keyValue, keyLength, binary, 1) != 1
        || PQsendQueryPrepared(connection, "commit", 0, nullptr, nullptr, nullptr, 1) != 1
        || PQpipelineSync(connection) != 1)
        return false;
    PGresult* began = next();
    PGresult* rows = next();
    PGresult* counted = next();
    PGresult* ended = next();
    PGresult* synced = next();
    bool failed = PQresultStatus(began) != PGRES_COMMAND_OK || PQresultStatus(rows) != PGRES_TUPLES_OK
        || PQresultStatus(counted) != PGRES_TUPLES_OK || PQntuples(counted) != 1
        || PQresultStatus(ended) != PGRES_COMMAND_OK || PQresultStatus(synced) != PGRES_PIPELINE_SYNC;
    for (int row = 0; !failed && row < PQntuples(rows); ++row)
        found->push_back(PgInteger(rows, row, 0));
    failed = failed || PgInteger(counted, 0, 0) != n || PgInteger(counted, 0, 1) != n;
    for (PGresult* result : { began, rows, counted, ended, synced })
        PQclear(result);
    return PQexitPipelineMode(connection) == 1 && !failed;
}

void BM_IndexedQueryPg_Peer(benchmark::State& state)
{
    const int16_t table = ReadyPgPeer(state);
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    const std::string name = "query" + std::to_string(table);
    const std::string figures = "figures" + std::to_string(table);
    bool failed = !PgPrepare(name.c_str(), kPgQuerySql, table, 1) || !PgPrepare(figures.c_str(), kPgFiguresSql, table, 1)
        || !PgPrepare("begin", kPgBeginSql, table, 0) || !PgPrepare("commit", kPgCommitSql, table, 0);
    std::vector<int32_t> found;
    for (auto _ : state) {
        if (failed)
            break;
        failed = !PgQueryOnce(Database().pgPeer, name.c_str(), figures.c_str(), table, n, &found);
    }
    if (failed)
        state.SkipWithError("the query failed, or the table's figures are not its records'");
    else if (Agrees(state, "found records", false, DigestOf(found, true), ExpectedFound(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}


// --- the floor: one raw request per operation, doing the peer's work ---

// What any design that sends one request per operation costs at least: a
// process of its own (forked, as kqserver is one) answers on a plain TCP
// socket on loopback (TCP_NODELAY), and per request does the peer's own
// work beside it (the same SQLite statement on the peer's file, or the same
// libpq statements on the peer's database) and answers the result, nothing
// more. Both ends wait for bytes as a raw ping-pong does, in a blocking
// read, asleep until the bytes come: the CPU each side spends per request
// is the least a request's wait costs. A request is {s32 kind, s32 value}, a reply {s32 length,
// the bytes}: a load answers {u8 name length, the name, s32 age, s32
// score}, a query the s32 numbers found; an unlock (PostgreSQL) lets go of
// the record's lock and answers nothing.
enum FloorKind : int32_t { kFloorLoad = 1, kFloorQuery = 2, kFloorUnlock = 3 };

bool FloorSend(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int64_t FloorClockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads size bytes with blocking reads: the raw ping-pong's wait, asleep
// in the kernel until the bytes come.
bool FloorReceive(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n > 0) {
            p += n;
            size -= size_t(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The floor's server side: answers requests on fd until the stream ends.
class FloorWork {
public:
    virtual ~FloorWork() = default;
    // The reply of a request into *reply; false ends the server.
    virtual bool Answer(int32_t kind, int32_t value, std::vector<uint8_t>* reply) = 0;
};

void AppendS32(std::vector<uint8_t>* out, int32_t value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out->insert(out->end(), bytes, bytes + 4);
}

void AppendFields(std::vector<uint8_t>* out, const void* name, size_t nameSize, int32_t age, int32_t score)
{
    out->push_back(uint8_t(nameSize));
    const auto* bytes = static_cast<const uint8_t*>(name);
    out->insert(out->end(), bytes, bytes + nameSize);
    AppendS32(out, age);
    AppendS32(out, score);
}

// The SQLite peer's statements, on a connection of the floor's own to its file.
class SqliteFloor : public FloorWork {
public:
    SqliteFloor(const std::string& path, int16_t table)
    {
        char sql[512];
        if (sqlite3_open_v2(path.c_str(), &fDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        std::snprintf(sql, sizeof sql, "SELECT \"Name\", \"Age\", \"Score\" FROM \"%s\" WHERE \"kq_record\" = ?",
            kTableNames[table - 1]);
        // Clean-up or set-up: a statement that does not prepare stays null, and its requests fail.
        (void)sqlite3_prepare_v2(fDb, sql, -1, &fLoad, nullptr);
        std::snprintf(sql, sizeof sql, "SELECT \"kq_record\" FROM \"%s\" WHERE \"Age\" = ?", kTableNames[table - 1]);
        // Clean-up or set-up: as above.
        (void)sqlite3_prepare_v2(fDb, sql, -1, &fQuery, nullptr);
    }
    ~SqliteFloor() override
    {
        sqlite3_finalize(fLoad);
        sqlite3_finalize(fQuery);
        sqlite3_close(fDb);
    }
    bool Answer(int32_t kind, int32_t value, std::vector<uint8_t>* reply) override
    {
        sqlite3_stmt* statement = kind == kFloorLoad ? fLoad : fQuery;
        if (statement == nullptr)
            return false;
        sqlite3_bind_int(statement, 1, value);
        bool ok = true;
        if (kind == kFloorLoad) {
            ok = sqlite3_step(statement) == SQLITE_ROW;
            if (ok)
                AppendFields(reply, sqlite3_column_blob(statement, 0), size_t(sqlite3_column_bytes(statement, 0)),
                    sqlite3_column_int(statement, 1), sqlite3_column_int(statement, 2));
        } else {
            while (sqlite3_step(statement) == SQLITE_ROW)
                AppendS32(reply, sqlite3_column_int(statement, 0));
        }
        sqlite3_reset(statement);
        return ok;
    }

private:
    sqlite3* fDb = nullptr;
    sqlite3_stmt* fLoad = nullptr;
    sqlite3_stmt* fQuery = nullptr;
};

// The libpq peer's statements, on a connection of the floor's own to its database.
class PgFloor : public FloorWork {
public:
    PgFloor(const std::string& info, int16_t table, int32_t n) : fTable(table), fRecords(n)
    {
        fConnection = PQconnectdb(info.c_str());
        fOk = PQstatus(fConnection) == CONNECTION_OK && Prepare("load", kPgLoadSql, 2)
            && Prepare("loadrel", kPgLoadReleasingSql, 4) && Prepare("query", kPgQuerySql, 1)
            && Prepare("figures", kPgFiguresSql, 1) && Prepare("begin", kPgBeginSql, 0)
            && Prepare("commit", kPgCommitSql, 0)
            && Prepare("unlock", "SELECT pg_advisory_unlock($1::integer, $2::integer) -- %s", 2);
    }
    ~PgFloor() override { PQfinish(fConnection); }
    bool Answer(int32_t kind, int32_t value, std::vector<uint8_t>* reply) override
    {
        if (!fOk)
            return false;
        if (kind == kFloorLoad) {
            PGresult* row = PgLoadOne(fConnection, "load", "loadrel", fTable, value);
            if (row == nullptr)
                return false;
            AppendFields(reply, PQgetvalue(row, 0, 0), size_t(PQgetlength(row, 0, 0)), PgInteger(row, 0, 1),
                PgInteger(row, 0, 2));
            PQclear(row);
            return true;
        }
        if (kind == kFloorUnlock) {
            PGresult* result = PgRunOn(fConnection, "unlock", { PgLockClass(fTable), value });
            const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 && PgFlag(result, 0, 0);
            PQclear(result);
            return ok;
        }
        std::vector<int32_t> found;
        if (!PgQueryOnce(fConnection, "query", "figures", fTable, fRecords, &found))
            return false;
        for (int32_t number : found)
            AppendS32(reply, number);
        return true;
    }

private:
    bool Prepare(const char* name, const char* format, int parameters)
    {
        char sql[2048];
        std::snprintf(sql, sizeof sql, format, kTableNames[fTable - 1], kTableNames[fTable - 1]);
        PGresult* result = PQprepare(fConnection, name, sql, parameters, nullptr);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }

    PGconn* fConnection = nullptr;
    int16_t fTable;
    int32_t fRecords;
    bool fOk = false;
};

// The client's end of a floor server, started for one benchmark.
class FloorSession {
public:
    // make builds the server's work in the server's process.
    explicit FloorSession(const std::function<std::unique_ptr<FloorWork>()>& make)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int accepted = -1;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
            || (fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) < 0
            || ::connect(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || (accepted = ::accept(listener, nullptr, nullptr)) < 0) {
            if (listener >= 0)
                ::close(listener);
            return;
        }
        ::close(listener);
        const int one = 1;
        ::setsockopt(fSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fServer = ::fork();
        if (fServer == 0) {
            ::close(fSocket);
            Serve(accepted, make());
            ::_exit(0);
        }
        ::close(accepted);
    }
    ~FloorSession()
    {
        if (fSocket >= 0)
            ::close(fSocket);
        if (fServer > 0) {
            int status = 0;
            // The server ends when it reads the end of the stream.
            (void)::waitpid(fServer, &status, 0);
        }
    }
    FloorSession(const FloorSession&) = delete;
    FloorSession& operator=(const FloorSession&) = delete;

    bool Started() const { return fSocket >= 0 && fServer > 0; }
    bool Exchange(int32_t kind, int32_t value, std::vector<uint8_t>* reply)
    {
        const int32_t request[2] = { kind, value };
        int32_t length = 0;
        if (!FloorSend(fSocket, request, sizeof request) || !FloorReceive(fSocket, &length, 4) || length < 0)
            return false;
        reply->resize(size_t(length));
        return FloorReceive(fSocket, reply->data(), reply->size());
    }
    int32_t ServerPid() const { return int32_t(fServer); }

private:
    static void Serve(int fd, const std::unique_ptr<FloorWork>& work)
    {
        std::vector<uint8_t> reply;
        reply.reserve(64 * 1024);
        int32_t request[2];
        while (FloorReceive(fd, request, sizeof request)) {
            reply.assign(4, 0);
            if (!work->Answer(request[0], request[1], &reply))
                break;
            const auto length = int32_t(reply.size() - 4);
            std::memcpy(reply.data(), &length, 4);
            if (!FloorSend(fd, reply.data(), reply.size()))
                break;
        }
        ::close(fd);
    }

    int fSocket = -1;
    pid_t fServer = -1;
};

// The records 0..n-1 loaded one by one through the floor (PostgreSQL: the
// last one's lock let go at the end) and their fields read.
void LoadRecordsFloor(benchmark::State& state, FloorSession& session, bool pg)
{
    const auto n = int32_t(state.range(0));
    uint64_t result = 0;
    bool failed = !session.Started();
    std::vector<uint8_t> reply;
    for (auto _ : state) {
        if (failed)
            break;
        Digest digest;
        for (int32_t record = 0; record < n && !failed; ++record) {
            failed = !session.Exchange(kFloorLoad, record, &reply) || reply.empty()
                || reply.size() != size_t(reply[0]) + 9;
            if (failed)
                break;
            int32_t age = 0;
            int32_t score = 0;
            std::memcpy(&age, reply.data() + 1 + reply[0], 4);
            std::memcpy(&score, reply.data() + 5 + reply[0], 4);
            digest.AddRecord(reply.data() + 1, reply[0], age, score);
        }
        failed = failed || (pg && n > 0 && !session.Exchange(kFloorUnlock, n - 1, &reply));
        result = digest.Value();
    }
    if (failed)
        state.SkipWithError("the floor's server did not answer a load");
    else if (Agrees(state, "loaded records", false, result, ExpectedRecords(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void IndexedQueryFloor(benchmark::State& state, FloorSession& session, bool afterIdle = false)
{
    const auto n = int32_t(state.range(0));
    bool failed = !session.Started();
    std::vector<uint8_t> reply;
    SideCpu cpu(session.ServerPid());
    if (!afterIdle)
        cpu.Begin();
    for (auto _ : state) {
        if (afterIdle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleBeforeQueryMilliseconds));
            cpu.Begin();
        }
        const auto start = std::chrono::steady_clock::now();
        if (failed || !session.Exchange(kFloorQuery, kQueriedAge, &reply) || reply.size() % 4 != 0) {
            failed = true;
            break;
        }
        if (afterIdle) {
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpu.End();
        }
    }
    if (!afterIdle)
        cpu.End();
    cpu.Report(state, int64_t(state.iterations()));
    std::vector<int32_t> found(reply.size() / 4);
    if (!found.empty())
        std::memcpy(found.data(), reply.data(), reply.size());
    if (failed)
        state.SkipWithError("the floor's server did not answer the query");
    else if (Agrees(state, "found records", false, DigestOf(found, true), ExpectedFound(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

std::function<std::unique_ptr<FloorWork>()> SqliteFloorOf(int16_t table)
{
    const std::string path = Database().folder + "peer/Records.sqlite";
    return [path, table] { return std::make_unique<SqliteFloor>(path, table); };
}

std::function<std::unique_ptr<FloorWork>()> PgFloorOf(int16_t table, int32_t n)
{
    const std::string info = Database().pgPeerInfo;
    return [info, table, n] { return std::make_unique<PgFloor>(info, table, n); };
}

void BM_LoadRecords_Floor(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    FloorSession session(SqliteFloorOf(table));
    LoadRecordsFloor(state, session, false);
}

void BM_IndexedQuery_Floor(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    FloorSession session(SqliteFloorOf(table));
    IndexedQueryFloor(state, session);
}

void BM_IndexedQueryAfterIdle_Floor(benchmark::State& state)
{
    const int16_t table = Ready(state, false);
    if (table == 0)
        return;
    FloorSession session(SqliteFloorOf(table));
    IndexedQueryFloor(state, session, /*afterIdle=*/true);
}

// --- the query after idle and back to back, ours and the floor's in turn ---

constexpr int32_t kBackToBackQueries = 20;

// The median of the figures (0 without any).
double MedianOf(std::vector<double> figures)
{
    if (figures.empty())
        return 0;
    const auto middle = figures.begin() + std::ptrdiff_t(figures.size() / 2);
    std::nth_element(figures.begin(), middle, figures.end());
    return *middle;
}

// One side's figures over the turns: the wall time and the CPU of each
// side per query, after idle and back to back.
struct TurnFigures {
    std::vector<double> idleMs, idleClientUs, idleServerUs;
    std::vector<double> backMs, backClientUs, backServerUs;
    void Report(benchmark::State& state, const char* side) const
    {
        const std::string prefix(side);
        state.counters[prefix + "_idle_ms"] = MedianOf(idleMs);
        state.counters[prefix + "_idle_client_cpu_us"] = MedianOf(idleClientUs);
        state.counters[prefix + "_idle_server_cpu_us"] = MedianOf(idleServerUs);
        state.counters[prefix + "_back_ms"] = MedianOf(backMs);
        state.counters[prefix + "_back_client_cpu_us"] = MedianOf(backClientUs);
        state.counters[prefix + "_back_server_cpu_us"] = MedianOf(backServerUs);
    }
};

// Runs one query after 20 ms of idle and then kBackToBackQueries back to
// back through query (false: it failed), adding the figures of each.
bool TakeTurn(const std::function<bool()>& query, int32_t serverPid, TurnFigures* figures)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleBeforeQueryMilliseconds));
    int64_t server = CpuNanosecondsOf(serverPid);
    int64_t client = OwnCpuNanoseconds();
    auto start = std::chrono::steady_clock::now();
    if (!query())
        return false;
    auto end = std::chrono::steady_clock::now();
    int64_t clientEnd = OwnCpuNanoseconds();
    figures->idleMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    figures->idleClientUs.push_back(double(clientEnd - client) / 1000.0);
    figures->idleServerUs.push_back(double(CpuNanosecondsOf(serverPid) - server) / 1000.0);
    // The first query back to back warms what the idle let go cold.
    if (!query())
        return false;
    server = CpuNanosecondsOf(serverPid);
    client = OwnCpuNanoseconds();
    start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < kBackToBackQueries; ++i) {
        if (!query())
            return false;
    }
    end = std::chrono::steady_clock::now();
    clientEnd = OwnCpuNanoseconds();
    figures->backMs.push_back(std::chrono::duration<double, std::milli>(end - start).count() / kBackToBackQueries);
    figures->backClientUs.push_back(double(clientEnd - client) / 1000.0 / kBackToBackQueries);
    figures->backServerUs.push_back(double(CpuNanosecondsOf(serverPid) - server) / 1000.0 / kBackToBackQueries);
    return true;
}

// The indexed query after 20 ms of idle and back to back, ours (through
// RunQuery against kqserver) and the floor's (the raw ping-pong doing
// SQLite's work) taking turns in the same run, so that whatever the machine
// does meanwhile falls on both alike; each turn is one query after the
// idle, then one to warm up and kBackToBackQueries timed back to back. The
// counters are the medians over the turns, per query: the wall time
// (ours_idle_ms, ours_back_ms, floor_idle_ms, floor_back_ms) and the CPU of
// each side (..._client_cpu_us, ..._server_cpu_us). Every result is checked.
void BM_IndexedQueryTurns(benchmark::State& state)
{
    const int16_t peerTable = Ready(state, false);
    const int16_t table = peerTable != 0 ? Ready(state, true) : 0;
    if (table == 0)
        return;
    const auto n = int32_t(state.range(0));
    FloorSession floor(SqliteFloorOf(peerTable));
    if (!floor.Started()) {
        state.SkipWithError("the floor's server did not start");
        return;
    }
    int32_t found = 0;
    const auto ours = [&] {
        FieldValue age;
        age.word = kQueriedAge;
        AddQueryLine(table, 0, kAge, kQueryIsEqual, &age, kQueryFirstLine, kFieldInteger);
        found = RunQuery(table, 0);
        return found == n / 1000;
    };
    std::vector<uint8_t> reply;
    const auto floorQuery = [&] {
        return floor.Exchange(kFloorQuery, kQueriedAge, &reply) && reply.size() == size_t(n / 1000) * 4;
    };
    TurnFigures oursFigures;
    TurnFigures floorFigures;
    const int32_t serverPid = Database().server->ProcessId();
    bool failed = false;
    for (auto _ : state) {
        // Which side goes first alternates with the turns.
        const bool oursFirst = oursFigures.idleMs.size() % 2 == 0;
        for (int32_t side = 0; side < 2 && !failed; ++side) {
            if ((side == 0) == oursFirst)
                failed = !TakeTurn(ours, serverPid, &oursFigures);
            else
                failed = !TakeTurn(floorQuery, floor.ServerPid(), &floorFigures);
        }
        if (failed)
            break;
    }
    if (failed) {
        state.SkipWithError("a query did not find n/1000 records");
        return;
    }
    oursFigures.Report(state, "ours");
    floorFigures.Report(state, "floor");
    std::vector<int32_t> floorFound(reply.size() / 4);
    if (!floorFound.empty())
        std::memcpy(floorFound.data(), reply.data(), reply.size());
    if (Agrees(state, "found records", true, DigestOf(SelectedRecords(table, found), true), ExpectedFound(n))
        && Agrees(state, "found records", false, DigestOf(floorFound, true), ExpectedFound(n)))
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_LoadRecordsPg_Floor(benchmark::State& state)
{
    const int16_t table = ReadyPgPeer(state);
    if (table == 0)
        return;
    FloorSession session(PgFloorOf(table, int32_t(state.range(0))));
    LoadRecordsFloor(state, session, true);
}

void BM_IndexedQueryPg_Floor(benchmark::State& state)
{
    const int16_t table = ReadyPgPeer(state);
    if (table == 0)
        return;
    FloorSession session(PgFloorOf(table, int32_t(state.range(0))));
    IndexedQueryFloor(state, session);
}

} // namespace

// The creations run once each: the records they make stay for the reads.
BENCHMARK(BM_CreateRecords_Ours)->Apply(Sizes)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateRecords_Peer)->Apply(Sizes)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRecords_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRecords_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrefetchRows_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrefetchRows_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRecords_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRecords_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuerySortCommands_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuerySortCommands_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoLineQuery_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoLineQuery_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQuery_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQuery_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
// The floor of the one-by-one loads and the query: a raw request per operation.
BENCHMARK(BM_LoadRecords_Floor)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQuery_Floor)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQueryAfterIdle_Ours)->Arg(10000)->Arg(100000)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedQueryAfterIdle_Floor)->Arg(10000)->Arg(100000)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
// The two after idle and back to back, in turns.
BENCHMARK(BM_IndexedQueryTurns)->Arg(10000)->Arg(100000)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same jobs with the records in PostgreSQL: through kqserver, and libpq directly.
BENCHMARK(BM_CreateRecordsPg_Ours)->Apply(Sizes)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateRecordsPg_Peer)->Apply(Sizes)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRecordsPg_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRecordsPg_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrefetchRowsPg_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrefetchRowsPg_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRecordsPg_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRecordsPg_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQueryPg_Ours)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQueryPg_Peer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadRecordsPg_Floor)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedQueryPg_Floor)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
