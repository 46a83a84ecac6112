// kqserver killed (SIGKILL) at random moments while three clients write
// resources of 10 bytes to 70 KB into its structure file: every restart
// serves again, and every resource holds what its last acknowledged write
// gave it, or what the write under way when the server died gave it.
#include "server/tests/ServerTestSupport.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "framework/files/ServerRequests.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace KqServerKillTest_local {

namespace {

constexpr uint32_t kWrittenType = FourCC("KILL");
constexpr int32_t kStructureRef = 1;   // the first file the server opens
constexpr int kRounds = 50;
constexpr int kClients = 3;
constexpr int16_t kFirstId = 128;
constexpr int16_t kIds = 8;

class KqServerKillTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        SetNetWaitLimit(3000);
        fServed = PathOf("served");
        std::filesystem::create_directory(fServed);
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, fServed + "/Structure");
    }
    void TearDown() override
    {
        DisconnectAll();
        UnloadNetworkComponents();
        MainConnectionRecord() = ConnectionRecord();
        SetNetWaitLimit(5 * 60 * 1000);
        ServerTest::TearDown();
    }

    void As(int client) { std::swap(MainConnectionRecord(), fClients[size_t(client)]); }
    void Back(int client) { std::swap(MainConnectionRecord(), fClients[size_t(client)]); }

    bool ConnectAll(uint16_t port)
    {
        bool all = true;
        for (int client = 0; client < kClients; ++client) {
            As(client);
            void* address = nullptr;
            all = kqtest::ConnectToKqServer(port, &address) == 0 && all;
            fAddresses.push_back(address);
            Back(client);
        }
        return all;
    }
    void DisconnectAll()
    {
        for (int client = 0; client < kClients; ++client) {
            As(client);
            CloseServerConnection();
            Back(client);
        }
        for (void* address : fAddresses)
            NetFreeAddress(address, ConnectionComponent());
        fAddresses.clear();
        SetServerAddress(nullptr);
    }

    // Request 25 as the client; the client error.
    int16_t Write(int client, int16_t id, const std::string& data)
    {
        std::vector<uint8_t> payload(10);
        const int32_t ref = kStructureRef;
        const uint32_t type = kWrittenType;
        std::memcpy(payload.data(), &ref, 4);
        std::memcpy(payload.data() + 4, &type, 4);
        std::memcpy(payload.data() + 8, &id, 2);
        payload.insert(payload.end(), data.begin(), data.end());
        As(client);
        OwnedHandle reply(sendxrequest(req_writeres, payload.data(), int32_t(payload.size()), 0, 0));
        const int16_t err = GetClientError();
        Back(client);
        return err;
    }
    // Request 0 as the client: the resource's data (its stamp cut off); the client error.
    int16_t Read(int client, int16_t id, std::string* data)
    {
        uint8_t key[12] = {};
        const int32_t ref = kStructureRef;
        const uint32_t type = kWrittenType;
        std::memcpy(key, &ref, 4);
        std::memcpy(key + 4, &type, 4);
        std::memcpy(key + 8, &id, 2);
        As(client);
        OwnedHandle reply(sendxrequest(req_getres, key, sizeof key, 0, 0));
        const int16_t err = GetClientError();
        if (err == 0 && reply && TbGetHandleSize(reply.Get()) >= 4)
            *data = std::string(*reply.Get(), size_t(TbGetHandleSize(reply.Get()) - 4));
        Back(client);
        return err;
    }

    std::string fServed;
    std::array<ConnectionRecord, kClients> fClients {};
    std::vector<void*> fAddresses;
};

TEST_F(KqServerKillTest, AServerKilledDuringResourceWritesStartsWithEachResourceWhole)
{
    const uint32_t seed = uint32_t(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // What each resource may hold: its last acknowledged data, and the data
    // of a write under way when the server died.
    std::map<int16_t, std::string> acknowledged;
    std::map<int16_t, std::string> underWay;
    int32_t writes = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        kqtest::KqServer server({ "--no-search", "--folder", fServed });
        ASSERT_NE(server.Port(), 0) << "the server did not start after a kill:\n" << server.Log();
        ASSERT_TRUE(ConnectAll(server.Port())) << server.Log();
        for (int16_t id = kFirstId; id < kFirstId + kIds; ++id) {
            std::string data;
            const bool known = acknowledged.count(id) != 0;
            const bool pending = underWay.count(id) != 0;
            if (Read(0, id, &data) != 0) {
                // Absent: only when no write of it was ever acknowledged.
                EXPECT_FALSE(known) << "id " << id << " lost its acknowledged data";
                continue;
            }
            EXPECT_TRUE((known && data == acknowledged[id]) || (pending && data == underWay[id]))
                << "id " << id << " holds " << data.size() << " bytes, neither the acknowledged "
                << (known ? acknowledged[id].size() : 0) << " nor the " << (pending ? underWay[id].size() : 0)
                << " under way";
            acknowledged[id] = data;
        }
        underWay.clear();

        // The writes go on until the kill, which comes at a random moment.
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 120000)(random));
        const int32_t process = server.ProcessId();
        ASSERT_GT(process, 0);   // -1 would signal every process
        std::thread killer([delay, process] {
            std::this_thread::sleep_for(delay);
            ::kill(process, SIGKILL);
        });
        bool served = true;
        while (served) {
            for (int client = 0; client < kClients && served; ++client) {
                const auto id = int16_t(kFirstId + std::uniform_int_distribution<int>(0, kIds - 1)(random));
                const int32_t size = std::uniform_int_distribution<int32_t>(10, 70 * 1024)(random);
                std::string data(size_t(size), ' ');
                for (size_t i = 0; i < data.size(); ++i)
                    data[i] = char('a' + (i * 7 + size_t(writes)) % 26);
                ++writes;
                if (Write(client, id, data) == 0) {
                    acknowledged[id] = data;
                    underWay.erase(id);
                } else {
                    underWay[id] = data;
                    served = false;
                }
            }
        }
        killer.join();
        (void)server.Stop();   // killed above: its exit status says nothing
        DisconnectAll();
    }
    EXPECT_GT(writes, kRounds) << "the writes did not run";
}

} // namespace

} // namespace KqServerKillTest_local
