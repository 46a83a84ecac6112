// Who may do what on the built kqserver serving the sample as it ships,
// over loopback TCP through the client's request channel: a link that has
// not logged in gets nothing but what the log-in needs, and Bob, who is not
// among the managers, gets nothing of Salaries from any request that names
// a table, while the same request on a table open to him goes through.
// Failed log-ins make the next ones wait; the server's files are its
// owner's alone, and its temporary folder goes when it stops.
#include "server/ServerRecordRequests.h"

#include "server/RequestDispatcher.h"
#include "server/ServedUsers.h"
#include "server/tests/ServerTestSupport.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/PasswordRequests.h"
#include "protocol/PasswordScramble.h"
#include "protocol/RequestFrames.h"

#include "framework/files/ServerRequests.h"

#include "platform/native/NativeFileSecurity.h"
#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ServerAccessTest_local {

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

// Request 196 naming the user with the password.
std::vector<uint8_t> IdentityPayload(const char* user, const char* password)
{
    unsigned char clear[256];
    unsigned char scrambled[256];
    clear[0] = uint8_t(std::strlen(password));
    std::memcpy(clear + 1, password, clear[0]);
    ScramblePassword(clear, scrambled);
    std::vector<uint8_t> payload = Payload().Name("", 32).Name(user, 32).Zeros(32).Name("test", 32).S16(0).Bytes();
    std::memcpy(payload.data() + 64, scrambled, size_t(scrambled[0]) + 1);
    return payload;
}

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
        { 184, [](int16_t t) { return Payload().U8(0).S16(1).S16(t).S16(0).Zeros(9).U8(16).S32(0).S32(0).S32(0); }, true },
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
        return Send(req_sendid2, IdentityPayload(user, password));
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

// A plug-in's group is changed only by the designer and the administrator;
// the request names the plug-in by its 16-bit id.
TEST_F(ServerAccessTest, OnlyTheDesignerAndTheAdministratorChangeAPluginsGroup)
{
    const std::vector<uint8_t> plugin = Payload().S16(13000).Bytes();
    EXPECT_EQ(Send(req_updatemodulepass, plugin), kErrNotAllowed) << "before the log-in";
    ASSERT_EQ(LogIn("Bob", "bob-pw"), 0);
    EXPECT_EQ(Send(req_updatemodulepass, plugin), kErrNotAllowed) << "as Bob";
    ASSERT_EQ(LogIn("Administrator", "admin-pw"), 0);
    EXPECT_EQ(Send(req_updatemodulepass, plugin), 0) << "as the administrator";
    EXPECT_NE(Send(req_updatemodulepass, {}), 0) << "without the id";
}

// Failed log-ins through the dispatcher, on the server's clock.
class LogInAttemptsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        ServedUserTables tables;
        for (const char* name : { "Designer", "Administrator", "Alice", "Bob" }) {
            ServedUser user;
            unsigned char pascal[32];
            pascal[0] = uint8_t(std::strlen(name));
            std::memcpy(pascal + 1, name, pascal[0]);
            ASSERT_EQ(user.record.SetName(pascal), 0);
            ASSERT_TRUE(MakePasswordHash(std::string(name) + "-pw", &user.password));
            tables.users[0].push_back(user);
        }
        fDispatcher->Users().SetTables(std::move(tables));
        SetServerTime(5000);
    }
    // A new link, identified as the client's: its first identification
    // carries the marker, so that the next ones may name a user.
    int16_t NewLink()
    {
        const int16_t client = fDispatcher->ConnectClient();
        std::vector<uint8_t> payload(kIdentityPayloadSize, 0);
        std::copy(kClientIdentityMarker, kClientIdentityMarker + 4, payload.begin() + kIdentityUserOffset);
        DispatchResult result;
        fDispatcher->Dispatch(client, req_sendid2, payload.data(), int32_t(payload.size()), &result);
        EXPECT_EQ(result.error, 0);
        return client;
    }
    int16_t Identify(int16_t client, const char* user, const char* password)
    {
        const std::vector<uint8_t> payload = IdentityPayload(user, password);
        DispatchResult result;
        fDispatcher->Dispatch(client, req_sendid2, payload.data(), int32_t(payload.size()), &result);
        return result.error;
    }
    // Request 73 for a user number.
    int16_t TestPassword(int16_t client, int16_t user, const char* password)
    {
        unsigned char clear[256];
        unsigned char scrambled[256];
        clear[0] = uint8_t(std::strlen(password));
        std::memcpy(clear + 1, password, clear[0]);
        ScramblePassword(clear, scrambled);
        std::vector<uint8_t> payload(16, 0);
        std::memcpy(payload.data(), scrambled, size_t(scrambled[0]) + 1);
        payload.resize(18);
        std::memcpy(payload.data() + 16, &user, 2);
        DispatchResult result;
        fDispatcher->Dispatch(client, req_testpass, payload.data(), int32_t(payload.size()), &result);
        return result.error;
    }
};

TEST_F(LogInAttemptsTest, RepeatedFailuresMakeTheAddressAndTheUserWait)
{
    const int16_t link = NewLink();
    const int16_t again = NewLink();   // a new connection from the same address
    const int16_t home = NewLink();
    fDispatcher->SetClientAddress(link, 0x7F000002u);
    fDispatcher->SetClientAddress(again, 0x7F000002u);
    fDispatcher->SetClientAddress(home, 0x7F000003u);
    // Three failures cost nothing; the fourth makes the next attempt wait
    // a second, and one made before then is refused unchecked.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(TestPassword(link, 4, "guess"), kErrIdentificationRefused);
    EXPECT_EQ(Identify(link, "Bob", "guess"), kErrIdentificationRefused);
    EXPECT_EQ(Identify(link, "Bob", "Bob-pw"), kErrIdentificationRefused);
    EXPECT_EQ(Identify(again, "Bob", "Bob-pw"), kErrIdentificationRefused);     // the address waits
    EXPECT_EQ(Identify(again, "Alice", "Alice-pw"), kErrIdentificationRefused);
    EXPECT_EQ(fDispatcher->Users().LoggedUser(link), 0);
    // Bob's own address did not fail: his password is checked there.
    EXPECT_EQ(Identify(home, "Bob", "Bob-pw"), 0);
    EXPECT_EQ(fDispatcher->Users().LoggedUser(home), 4);
    // The clock counts whole seconds: the wait of a second ends a second
    // after the one it began in, when a whole second has surely passed.
    SetServerTime(5001);
    EXPECT_EQ(Identify(link, "Bob", "Bob-pw"), kErrIdentificationRefused);
    SetServerTime(5002);
    EXPECT_EQ(Identify(link, "Bob", "Bob-pw"), 0);
    EXPECT_EQ(fDispatcher->Users().LoggedUser(link), 4);
}

TEST_F(LogInAttemptsTest, ALinkThatHasNotLoggedInGetsOnlyWhatTheLogInNeeds)
{
    const int16_t link = fDispatcher->ConnectClient();
    struct Case {
        int16_t code;
        bool answered;
    };
    const Case kCases[] = {
        { req_doisdialogpass, true },
        { req_getlistusers, true },
        { req_passcount, true },
        { req_hello, true },
        { req_getresmap, true },
        { req_addres, false },
        { req_writeres, false },
        { req_rmveres, false },
        { req_getreslock, false },
        { req_lispass, false },
        { req_setsemaphore, false },
        { req_starttrans, false },
    };
    for (const Case& c : kCases) {
        DispatchResult result;
        const std::vector<uint8_t> payload(64, 0);
        fDispatcher->Dispatch(link, c.code, payload.data(), int32_t(payload.size()), &result);
        EXPECT_EQ(result.error == kErrNotAllowed, !c.answered) << "request " << c.code;
    }
}

// kqserver run on a temporary folder of its own, under TMPDIR.
TEST(KqServerFilesTest, FilesAreTheOwnersAloneAndTheTemporaryFolderGoesOnSigterm)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kq-server-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string tmp = pattern;
    std::vector<std::string> environment = { "TMPDIR=" + tmp, "PATH=/usr/bin:/bin" };
    NativeSpawnRequest request;
    request.arguments = { KQ_SERVER_PROGRAM, "--port", "0", "--no-search" };
    request.environment = &environment;
    request.pipeOutput = true;
    NativeChildProcess server;
    ASSERT_EQ(server.Start(request), 0);
    std::string line;
    char c = 0;
    while (line.size() < 200 && server.Read(kNativeChildOutput, &c, 1, 10000) == 1 && c != '\n')
        line += c;
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;

    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(tmp))
        folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].filename().string().rfind("kqserver-", 0), 0u);
    NativeFileSecurityInfo info;
    ASSERT_EQ(NativeGetFileSecurity(folders[0].c_str(), &info), 0);
    EXPECT_EQ(info.permissions, 0700u);
    int32_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folders[0])) {
        ASSERT_EQ(NativeGetFileSecurity(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.permissions & 077, 0u) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 2);   // Structure, StructureData

    server.Signal(SIGTERM);
    int32_t status = -1;
    ASSERT_TRUE(server.WaitExit(10000, &status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(folders[0]));

    // On a folder holding a structure it makes the records' database and
    // SQLite's journal files beside it, owner-only as well.
    const std::string served = tmp + "/served";
    fs::create_directory(served);
    fs::copy_file(std::string(KQ_SAMPLE_FOLDER) + "/Structure", served + "/Structure");
    kqtest::KqServer withRecords({ "--no-search", "--folder", served });
    ASSERT_NE(withRecords.Port(), 0);
    for (const char* name : { "Records.sqlite", "Records.sqlite-wal", "Records.sqlite-shm", "StructureData" }) {
        ASSERT_EQ(NativeGetFileSecurity((served + "/" + name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.permissions & 077, 0u) << name;
    }
    EXPECT_EQ(withRecords.Stop(), 0);
    std::error_code error;
    fs::remove_all(tmp, error);
}

} // namespace

} // namespace ServerAccessTest_local
