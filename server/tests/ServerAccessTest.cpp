// Who may do what on the built kqserver serving the sample, over loopback
// TCP through the client's request channel: a link that has not logged in
// gets nothing but what the log-in needs, and Bob, who is not among the
// managers, gets nothing of Salaries from any request that names a table,
// while the same request on a table open to him goes through.
#include "server/ServerRecordRequests.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/PasswordRequests.h"
#include "protocol/PasswordScramble.h"
#include "protocol/RequestFrames.h"

#include "framework/files/ServerRequests.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The sample's tables.
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;
constexpr int16_t kSalaries = 4;

// A payload in this machine's order (the server's wire order here).
class Payload {
public:
    Payload& S16(int16_t v) { return Put(&v, 2); }
    Payload& S32(int32_t v) { return Put(&v, 4); }
    Payload& U8(uint8_t v) { return Put(&v, 1); }
    Payload& Zeros(size_t n)
    {
        fBytes.resize(fBytes.size() + n, 0);
        return *this;
    }
    // A Pascal string in a field of size bytes.
    Payload& Name(const char* text, size_t size)
    {
        std::vector<uint8_t> field(size, 0);
        field[0] = uint8_t(std::strlen(text));
        std::memcpy(field.data() + 1, text, field[0]);
        return Put(field.data(), size);
    }
    std::vector<uint8_t> Bytes() const { return fBytes; }

private:
    Payload& Put(const void* data, size_t n)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        fBytes.insert(fBytes.end(), bytes, bytes + n);
        return *this;
    }
    std::vector<uint8_t> fBytes;
};

// One request naming a table: its payload for table t. progress: a request
// that may run the progress exchange when it goes through.
struct TableRequest {
    int16_t code;
    std::function<Payload(int16_t t)> payload;
    bool progress = false;
};

// A query block of one line on field 1 of lineTable, for table t.
Payload QueryBlock(int16_t t, int16_t lineTable)
{
    Payload p;
    p.S16(1).S16(t).S16(1).S16(lineTable).Zeros(92);
    return p;
}

// Every request that reads, writes, locks or searches a table.
const std::vector<TableRequest>& TableRequests()
{
    static const std::vector<TableRequest> requests = {
        { 2, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 2, [](int16_t t) { return Payload().S32(0).S16(int16_t(-t)); } },   // read-only
        { 3, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 4, [](int16_t t) { return Payload().S32(-3).S16(t).Zeros(16); } },
        { 5, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 6, [](int16_t t) { return Payload().S32(0).S16(t).S32(0); } },
        { 7, [](int16_t t) { return Payload().S16(t).S32(0); } },
        { 8, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 10, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 17, [](int16_t t) { return Payload().S16(t); } },
        { 18, [](int16_t t) { return Payload().S16(t); } },
        { 19, [](int16_t t) { return Payload().U8(0xFF).S16(t).S32(8); } },
        { 20, [](int16_t t) { return Payload().S16(t); } },
        { 21, [](int16_t t) { return Payload().S16(t).S32(0); } },
        { 22, [](int16_t t) { return Payload().S32(0).S16(t).S32(0); } },
        { 23, [](int16_t t) { return Payload().S16(t); } },
        { 35, [](int16_t t) { return QueryBlock(t, t); }, true },
        { 35, [](int16_t t) { return QueryBlock(kCustomers, t); }, true },   // a line on the table
        { 36, [](int16_t t) { return QueryBlock(t, t); }, true },
        { 37, [](int16_t t) { return Payload().S16(t).S32(0).S32(0); } },
        { 39, [](int16_t t) { return Payload().U8(1).S32(1).S16(t); } },
        { 40, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 79, [](int16_t t) { return Payload().U8(0).Zeros(85).S16(1).S16(int16_t(-t)); } },
        { 88, [](int16_t t) { return Payload().S16(t); } },
        { 89, [](int16_t t) { return Payload().S32(0).S16(t).U8(1).U8(1).Zeros(32); } },
        { 89, [](int16_t t) { return Payload().S32(0).S16(int16_t(-t)).U8(1).U8(1).Zeros(32); } },
        { 91, [](int16_t t) { return Payload().S32(0).S32(0).S16(t).S16(1).S16(t).S16(1).S16(0).S16(0); } },
        { 92, [](int16_t t) { return Payload().S16(1).S16(t).S16(0).S16(t).S16(1).Zeros(8); } },
        { 93, [](int16_t t) { return Payload().U8(3).U8(0).S16(1).S16(t).S16(0).Zeros(32); }, true },
        { 97, [](int16_t t) { return QueryBlock(t, t); }, true },
        { 114, [](int16_t t) { return Payload().S16(t).S32(0).S32(0); } },
        { 122, [](int16_t t) { return Payload().S16(t).S16(kCities); }, true },
        { 125, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 128, [](int16_t t) { return Payload().S16(2).S16(2).S16(t).S16(0).Zeros(12); } },
        { 129, [](int16_t t) { return Payload().S16(t); } },
        { 131, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 135, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 136, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 137, [](int16_t t) { return Payload().S32(0).S16(t); } },
        { 142, [](int16_t t) { return Payload().S16(t); } },
        { 154, [](int16_t t) { return Payload().Name("s", 81).U8(0).S32(t).S32(0); } },
        { 155, [](int16_t t) { return Payload().Name("s", 81).U8(0).S32(t); } },
        { 156, [](int16_t t) { return Payload().Name("s", 81).U8(0).S32(t).S32(0).S32(1); } },
        { 157, [](int16_t t) { return Payload().S32(0).S32(0).S16(t).S32(0).Name("s", 81).U8(0); } },
        { 171, [](int16_t t) { return Payload().Name("", 82).S16(0).S16(t).S16(0).S32(0); } },
        { 178, [](int16_t t) { return Payload().S32(-1).S16(t); } },
        { 183, [](int16_t t) { return Payload().S16(t).Name("", 88); } },
        { 184, [](int16_t t) { return Payload().U8(0).S16(1).S16(t).S16(0).Zeros(9).S16(0).Zeros(16); }, true },
        { 189, [](int16_t t) { return Payload().S16(1).S16(t).S32(0).S32(0).S16(t).S16(1); } },
    };
    return requests;
}

class ServerAccessTest : public testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/kq-server-access-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        for (const char* name : { "Structure", "Structure.users" })
            fs::copy_file(std::string(KQ_SAMPLE_FOLDER) + "/" + name, fFolder + "/" + name);
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        SetNetWaitLimit(3000);
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{ "--no-search", "--folder", fFolder });
        ASSERT_NE(fServer->Port(), 0);
        ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    }
    void TearDown() override
    {
        CloseServerConnection();
        NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0);
        }
        fServer.reset();
        UnloadNetworkComponents();
        MainConnectionRecord() = ConnectionRecord();
        SetNetWaitLimit(5 * 60 * 1000);
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }

    // The request's error, its reply dropped.
    static int16_t Send(int16_t code, const std::vector<uint8_t>& payload)
    {
        OwnedHandle reply(sendxrequest(code, payload.data(), int32_t(payload.size()), 0, 0));
        return GetClientError();
    }
    // Request 196 naming the user with the password; its error.
    static int16_t LogIn(const char* user, const char* password)
    {
        unsigned char clear[256];
        unsigned char scrambled[256];
        clear[0] = uint8_t(std::strlen(password));
        std::memcpy(clear + 1, password, clear[0]);
        ScramblePassword(clear, scrambled);
        std::vector<uint8_t> payload = Payload().Name("", 32).Name(user, 32).Zeros(32).Name("test", 32).S16(0).Bytes();
        std::memcpy(payload.data() + 64, scrambled, size_t(scrambled[0]) + 1);
        return Send(req_sendid2, payload);
    }

    std::string fFolder;
    std::unique_ptr<kqtest::KqServer> fServer;
    void* fAddress = nullptr;
};

TEST_F(ServerAccessTest, TablesNeedTheLogInAndTheTablesAccessGroup)
{
    // Before the log-in every request naming a table is refused, whatever
    // the table; what the log-in needs is answered.
    for (const TableRequest& request : TableRequests()) {
        for (int16_t table : { kCustomers, kSalaries }) {
            EXPECT_EQ(Send(request.code, request.payload(table).Bytes()), kErrNotAllowed)
                << "request " << request.code << " on table " << table << " before the log-in";
        }
    }
    EXPECT_EQ(Send(req_doisdialogpass, {}), 0);
    EXPECT_EQ(Send(req_getlistusers, Payload().S16(2).Bytes()), 0);

    ASSERT_EQ(LogIn("Bob", "bob-pw"), 0);
    for (const TableRequest& request : TableRequests()) {
        EXPECT_EQ(Send(request.code, request.payload(kSalaries).Bytes()), kErrNotAllowed)
            << "request " << request.code << " on Salaries as Bob";
        // The same request on a table open to him passes the check (the
        // payloads above are read up to the table, and no further).
        if (!request.progress) {
            EXPECT_NE(Send(request.code, request.payload(kCustomers).Bytes()), kErrNotAllowed)
                << "request " << request.code << " on Customers as Bob";
        }
    }
}

} // namespace
