// The record requests against the built kqserver over loopback TCP through
// the client's request channel. Saves survive a crash of the server: killed
// with SIGKILL in the middle of a burst of saves, restarted on the same
// folder, it still has every record whose save it acknowledged, as it was
// sent, and the database passes SQLite's integrity check. A query and a
// sort run their progress exchange on the link, answered as the client
// answers, stopped or to the end.
#include "server/ServerRecordRequests.h"

#include "server/tests/ServerTestSupport.h"

#include "server/tests/PgTestCluster.h"

#include "net/NetComponents.h"
#include "transport/NetParamBlock.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"

#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace KqServerRecordsTest_local {

namespace {

constexpr int16_t kCustomers = 1;
// Saves acknowledged before the kill is let loose.
constexpr int32_t kSavesBeforeKill = 30;
constexpr int32_t kMostSaves = 5000;

class KqServerRecordsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        fServed = PathOf("served");
        std::filesystem::create_directory(fServed);
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, fServed + "/Structure");
        // The structure, read here to build the images the client sends.
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Images.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Images.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, PathOf("server/Images.sqlite"), &fImages), 0);

        // The served records: in the folder, or in PostgreSQL.
        if (kqtest::TestsUsePostgres()) {
            fStoreOptions = { "--store", StoreLocation("served.sqlite") };
            if (IsSkipped())
                return;
        }

        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        SetNetWaitLimit(3000);
    }
    void TearDown() override
    {
        Disconnect();
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0);
        }
        fServer.reset();
        UnloadNetworkComponents();
        MainConnectionRecord() = ConnectionRecord();
        SetNetWaitLimit(5 * 60 * 1000);
        fImages = ServedDatabase();
        ServerTest::TearDown();
    }

    std::vector<uint8_t> CustomerImage(int32_t i)
    {
        const VTableDef* def = fImages.structure->TableDef(kCustomers);
        RecordBuffer* record = NewRecordBuffer(def);
        const std::string name = "Customer " + std::to_string(i);
        FieldValue v;
        v.alpha[0] = uint8_t(name.size());
        std::memcpy(v.alpha + 1, name.data(), name.size());
        SetRecordFieldValue(def, record, 1, v);
        FieldValue age;
        age.word = int16_t(i % 100);
        SetRecordFieldValue(def, record, 2, age);
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        return image;
    }

    void Disconnect()
    {
        CloseServerConnection();
        NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        fAddress = nullptr;
    }

    // Request 4 for a new record; its number, or -1 when it was not acknowledged.
    static int32_t SaveNew(const std::vector<uint8_t>& image)
    {
        std::vector<uint8_t> payload(6);
        const int32_t record = -3;
        const int16_t table = kCustomers;
        std::memcpy(payload.data(), &record, 4);
        std::memcpy(payload.data() + 4, &table, 2);
        payload.insert(payload.end(), image.begin(), image.end());
        OwnedHandle reply(sendxrequest(req_saverec, payload.data(), int32_t(payload.size()), 0, 0));
        if (GetClientError() != 0 || !reply || TbGetHandleSize(reply.Get()) != 4)
            return -1;
        int32_t number = -1;
        std::memcpy(&number, *reply.Get(), 4);
        return number;
    }
    // The stored image of a record (request 2, read-only), empty when none.
    static std::vector<uint8_t> Load(int32_t record)
    {
        uint8_t key[6];
        const int16_t table = -kCustomers;
        std::memcpy(key, &record, 4);
        std::memcpy(key + 4, &table, 2);
        OwnedHandle reply(sendxrequest(req_accesfiche, key, 6, 0, 0));
        if (GetClientError() != 0 || !reply || TbGetHandleSize(reply.Get()) < 2)
            return {};
        const auto* bytes = reinterpret_cast<const uint8_t*>(*reply.Get());
        return std::vector<uint8_t>(bytes + 2, bytes + TbGetHandleSize(reply.Get()));
    }

    // Starts the server on the served folder and connects to it.
    void StartServer()
    {
        fServer = std::make_unique<kqtest::KqServer>(ServerOptions());
        ASSERT_NE(fServer->Port(), 0);
        ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    }

    // The query block of one criterion or sort line on a Customers field,
    // a 16-bit value.
    static std::vector<uint8_t> Block(int16_t field, uint8_t op, uint8_t type, int16_t value)
    {
        std::vector<uint8_t> block(4 + 96, 0);
        const int16_t count = 1;
        const int16_t table = -kCustomers;
        std::memcpy(block.data(), &count, 2);
        std::memcpy(block.data() + 2, &table, 2);
        std::memcpy(block.data() + 4, &field, 2);
        std::memcpy(block.data() + 6, &kCustomers, 2);
        block[8] = op;
        block[10] = type;
        std::memcpy(block.data() + 12, &value, 2);
        return block;
    }

    // The client's side of the progress exchange: reads each progress
    // header and answers it (stop: -1 from the first on) until the final
    // one; the values seen.
    static std::vector<int32_t> AnswerProgress(bool stop)
    {
        std::vector<int32_t> values;
        for (;;) {
            uint8_t header[6];
            if (ReceiveHeaderSkippingNotices(header) != 0)
                return values;
            int32_t value = 0;
            std::memcpy(&value, header + 2, 4);
            values.push_back(value);
            int16_t answer = stop ? -1 : 0;
            NetParamBlock block;
            std::memset(static_cast<void*>(&block), 0, sizeof block);
            block.selector = kNetSelWrite;
            block.link = MainConnectionRecord().link;
            block.data = &answer;
            block.length = 2;
            CallNetworkComponent(&block, ConnectionComponent());
            WaitNetCompletion(&block, ConnectionComponent());
            if (block.result != 0 || value == -1)
                return values;
        }
    }

    // The record numbers of the link's selection of Customers.
    static std::vector<int32_t> Selection(int32_t size)
    {
        uint8_t payload[10];
        const int16_t table = kCustomers;
        const int32_t first = 0;
        std::memcpy(payload, &table, 2);
        std::memcpy(payload + 2, &first, 4);
        std::memcpy(payload + 6, &size, 4);
        OwnedHandle reply(sendxrequest(req_getcachefic, payload, 10, 0, 0));
        std::vector<int32_t> numbers(size_t(size), -1);
        if (GetClientError() == 0 && reply && TbGetHandleSize(reply.Get()) == 4 * size)
            std::memcpy(numbers.data(), *reply.Get(), size_t(4 * size));
        return numbers;
    }

    // The served folder and the store options of every kqserver started.
    std::vector<std::string> ServerOptions() const
    {
        std::vector<std::string> options = { "--no-search", "--folder", fServed };
        options.insert(options.end(), fStoreOptions.begin(), fStoreOptions.end());
        return options;
    }

    std::string fServed;
    std::vector<std::string> fStoreOptions;
    ServedDatabase fImages;
    void* fAddress = nullptr;
    std::unique_ptr<kqtest::KqServer> fServer;
};

TEST_F(KqServerRecordsTest, EveryAcknowledgedSaveSurvivesSigkill)
{
    NativeChildProcess server;
    NativeSpawnRequest request;
    request.arguments = { KQ_SERVER_PROGRAM, "--port", "0" };
    for (const std::string& option : ServerOptions())
        request.arguments.push_back(option);
    request.pipeOutput = true;
    ASSERT_EQ(server.Start(request), 0);
    std::string line;
    char c = 0;
    while (line.size() < 200 && server.Read(kNativeChildOutput, &c, 1, 10000) == 1 && c != '\n')
        line += c;
    const std::string prefix = "listening on 127.0.0.1:";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    ASSERT_EQ(kqtest::ConnectToKqServer(uint16_t(std::stoi(line.substr(prefix.size()))), &fAddress), 0);

    // The kill comes a few milliseconds after the first saves were
    // acknowledged, while the client goes on saving.
    std::atomic<int32_t> acknowledged { 0 };
    const int32_t pid = server.ProcessId();
    ASSERT_GT(pid, 0);   // -1 would signal every process
    std::thread killer([&] {
        while (acknowledged.load() < kSavesBeforeKill)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, SIGKILL);
    });
    std::vector<std::pair<int32_t, int32_t>> saved;   // record number, image index
    for (int32_t i = 0; i < kMostSaves; ++i) {
        const int32_t number = SaveNew(CustomerImage(i));
        if (number < 0)
            break;
        saved.emplace_back(number, i);
        ++acknowledged;
    }
    if (acknowledged.load() < kSavesBeforeKill)
        acknowledged = kSavesBeforeKill;   // the server failed early: end the killer
    killer.join();
    int32_t status = 0;
    ASSERT_TRUE(server.WaitExit(10000, &status));
    EXPECT_EQ(status, 128 + SIGKILL);
    ASSERT_GE(int32_t(saved.size()), kSavesBeforeKill);
    ASSERT_LT(int32_t(saved.size()), kMostSaves) << "the burst ended before the kill";
    Disconnect();

    // Restarted on the same folder, it has each acknowledged record as sent.
    {
        kqtest::KqServer restarted(ServerOptions());
        ASSERT_NE(restarted.Port(), 0);
        ASSERT_EQ(kqtest::ConnectToKqServer(restarted.Port(), &fAddress), 0);
        for (const auto& [number, index] : saved)
            EXPECT_EQ(Load(number), CustomerImage(index)) << "record " << number;
        Disconnect();
        EXPECT_EQ(restarted.Stop(), 0);
    }

    // PostgreSQL keeps its own files whole (and the folder holds none of
    // the records); SQLite's are checked here.
    if (!fStoreOptions.empty()) {
        EXPECT_FALSE(std::filesystem::exists(fServed + "/Records.sqlite"));
        return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((fServed + "/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

TEST_F(KqServerRecordsTest, AQueryAndASortRunTheirProgressExchangeOnTheLink)
{
    StartServer();
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < 6; ++i)
        numbers.push_back(SaveNew(CustomerImage(i * 10)));   // ages 0, 10, ... 50
    ASSERT_EQ(numbers, (std::vector<int32_t>{ 0, 1, 2, 3, 4, 5 }));

    // Age > 20, run to its end: the reply gives the maximum, the trailer
    // what was found.
    const std::vector<uint8_t> query = Block(2, 3, kFieldInteger, 20);
    for (bool stop : { false, true }) {
        SCOPED_TRACE(stop ? "stopped" : "to the end");
        OwnedHandle reply(sendxrequest(req_search, query.data(), int32_t(query.size()), 0, 0));
        ASSERT_EQ(GetClientError(), 0);
        ASSERT_TRUE(reply);
        ASSERT_EQ(TbGetHandleSize(reply.Get()), 4);
        int32_t maximum = 0;
        std::memcpy(&maximum, *reply.Get(), 4);
        EXPECT_EQ(maximum, 6);
        std::vector<int32_t> values = AnswerProgress(stop);
        // A stop skips to the final header.
        EXPECT_EQ(values, stop ? (std::vector<int32_t>{ 3, -1 }) : (std::vector<int32_t>{ 3, 6, -1 }));
        int32_t trailer[4] = {};
        ASSERT_EQ(ReceiveFromServer(trailer, int32_t(sizeof trailer)), 0);
        ReleaseConnection();
        EXPECT_EQ(trailer[0], stop ? 0 : 3);   // found
        EXPECT_EQ(trailer[1], 6);              // the record count
        EXPECT_EQ(trailer[2], 3);              // the selection: kept when stopped
    }
    EXPECT_EQ(Selection(3), (std::vector<int32_t>{ 3, 4, 5 }));

    // Sorted by age, descending.
    const std::vector<uint8_t> sort = Block(2, 3, 5, 0);
    OwnedHandle sorted(sendxrequest(req_sort, sort.data(), int32_t(sort.size()), 0, 0));
    ASSERT_EQ(GetClientError(), 0);
    EXPECT_EQ(AnswerProgress(false), (std::vector<int32_t>{ 1, 3, -1 }));
    ReleaseConnection();
    EXPECT_EQ(Selection(3), (std::vector<int32_t>{ 5, 4, 3 }));
}

} // namespace

} // namespace KqServerRecordsTest_local
