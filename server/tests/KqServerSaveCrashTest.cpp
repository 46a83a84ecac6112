// Saves survive a crash of the server: the built kqserver is killed with
// SIGKILL in the middle of a burst of saves that a client sends over
// loopback TCP through the request channel; restarted on the same folder it
// still has every record whose save it acknowledged, as it was sent, and
// the database passes SQLite's integrity check.
#include "server/ServerRecordRequests.h"

#include "server/tests/ServerTestSupport.h"

#include "db/RecordBuffer.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"
#include "structure/VStructure.h"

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
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int16_t kCustomers = 1;
// Saves acknowledged before the kill is let loose.
constexpr int32_t kSavesBeforeKill = 30;
constexpr int32_t kMostSaves = 5000;

class KqServerSaveCrashTest : public ServerTest {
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

        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        SetNetWaitLimit(3000);
    }
    void TearDown() override
    {
        Disconnect();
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

    std::string fServed;
    ServedDatabase fImages;
    void* fAddress = nullptr;
};

TEST_F(KqServerSaveCrashTest, EveryAcknowledgedSaveSurvivesSigkill)
{
    NativeChildProcess server;
    NativeSpawnRequest request;
    request.arguments = { KQ_SERVER_PROGRAM, "--port", "0", "--no-search", "--folder", fServed };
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
        kqtest::KqServer restarted({ "--no-search", "--folder", fServed });
        ASSERT_NE(restarted.Port(), 0);
        ASSERT_EQ(kqtest::ConnectToKqServer(restarted.Port(), &fAddress), 0);
        for (const auto& [number, index] : saved)
            EXPECT_EQ(Load(number), CustomerImage(index)) << "record " << number;
        Disconnect();
        EXPECT_EQ(restarted.Stop(), 0);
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

} // namespace
