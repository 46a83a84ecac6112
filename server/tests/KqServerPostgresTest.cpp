// kqserver with its records in PostgreSQL (--store URL), on a cluster of
// the tests' own: two servers over one database serve four clients as if
// they shared one server (record locks, saves, semaphores; a killed
// server's locks go with it; a server whose connection is lost holds
// nothing of what it held through it), and a URL that cannot serve ends
// kqserver with a clear message and exit code 1.
#include "server/ServerRecordRequests.h"

#include "server/tests/ServerTestSupport.h"

#include "server/tests/PgTestCluster.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/FieldTypes.h"
#include "protocol/PrefetchCells.h"
#include "protocol/RecordBuffer.h"
#include "protocol/SharedRequestCodes.h"
#include "protocol/VStructure.h"

#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KqServerPostgresTest_local {

namespace {

constexpr int16_t kCustomers = 1;

class KqServerPostgresTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::string why;
        fCluster = kqtest::PgTestCluster::Shared(&why);
        if (fCluster == nullptr)
            GTEST_SKIP() << why;
        fUrl = fCluster->NewDatabase();
        ASSERT_FALSE(fUrl.empty());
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
        for (size_t i = 0; i < fClients.size(); ++i) {
            if (fClients[i].link != nullptr) {
                As(int(i));
                CloseServerConnection();
                Back(int(i));
            }
        }
        for (void* address : fAddresses)
            NetFreeAddress(address, ConnectionComponent());
        SetServerAddress(nullptr);
        fServers.clear();
        if (fCluster != nullptr) {
            UnloadNetworkComponents();
            MainConnectionRecord() = ConnectionRecord();
            SetNetWaitLimit(5 * 60 * 1000);
        }
        fImages = ServedDatabase();
        ServerTest::TearDown();
    }

    // A kqserver on a folder of its own, its records in the test's database.
    kqtest::KqServer& StartServer(const std::string& name)
    {
        const std::string folder = PathOf(name);
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, folder + "/Structure");
        fServers.push_back(std::make_unique<kqtest::KqServer>(
            std::vector<std::string>{ "--no-search", "--folder", folder, "--store", fUrl }));
        return *fServers.back();
    }

    // Client i connected to the server: its connection record kept aside.
    void Connect(int client, const kqtest::KqServer& server)
    {
        void* address = nullptr;
        As(client);
        EXPECT_EQ(kqtest::ConnectToKqServer(server.Port(), &address), 0);
        Back(client);
        fAddresses.push_back(address);
    }
    // Makes client i the one the channel's requests go through, and back.
    void As(int client) { std::swap(MainConnectionRecord(), fClients[size_t(client)]); }
    void Back(int client) { std::swap(MainConnectionRecord(), fClients[size_t(client)]); }

    std::vector<uint8_t> CustomerImage(const std::string& name)
    {
        const VTableDef* def = fImages.structure->TableDef(kCustomers);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue v;
        v.alpha[0] = uint8_t(name.size());
        std::memcpy(v.alpha + 1, name.data(), name.size());
        SetRecordFieldValue(def, record, 1, v);
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        return image;
    }

    // Request 4 as client i: the record saved (-3 a new one); its number,
    // -1 when refused (the client error in *error).
    int32_t Save(int client, int32_t record, const std::vector<uint8_t>& image, int16_t* error = nullptr)
    {
        std::vector<uint8_t> payload(6);
        const int16_t table = kCustomers;
        std::memcpy(payload.data(), &record, 4);
        std::memcpy(payload.data() + 4, &table, 2);
        payload.insert(payload.end(), image.begin(), image.end());
        As(client);
        OwnedHandle reply(sendxrequest(req_saverec, payload.data(), int32_t(payload.size()), 0, 0));
        int32_t number = -1;
        if (GetClientError() == 0 && reply && TbGetHandleSize(reply.Get()) == 4)
            std::memcpy(&number, *reply.Get(), 4);
        if (error != nullptr)
            *error = GetClientError();
        Back(client);
        return number;
    }
    // Request 8 as client i: the record deleted; the client error.
    int16_t Delete(int client, int32_t record)
    {
        uint8_t key[6];
        const int16_t table = kCustomers;
        std::memcpy(key, &record, 4);
        std::memcpy(key + 4, &table, 2);
        As(client);
        OwnedHandle reply(sendxrequest(req_supfich, key, 6, 0, 0));
        const int16_t err = GetClientError();
        Back(client);
        return err;
    }
    // Request 2 as client i: the record loaded (locked unless readOnly);
    // the client error and the image.
    int16_t Load(int client, int32_t record, bool readOnly, std::vector<uint8_t>* image)
    {
        uint8_t key[6];
        const int16_t table = readOnly ? -kCustomers : kCustomers;
        std::memcpy(key, &record, 4);
        std::memcpy(key + 4, &table, 2);
        As(client);
        OwnedHandle reply(sendxrequest(req_accesfiche, key, 6, 0, 0));
        const int16_t err = GetClientError();
        image->clear();
        if (err == 0 && reply && TbGetHandleSize(reply.Get()) >= 2) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(*reply.Get());
            image->assign(bytes + 2, bytes + TbGetHandleSize(reply.Get()));
        }
        Back(client);
        return err;
    }
    // Request 10 as client i: the lock of the record released; the client error.
    int16_t Release(int client, int32_t record)
    {
        uint8_t key[6];
        const int16_t table = kCustomers;
        std::memcpy(key, &record, 4);
        std::memcpy(key + 4, &table, 2);
        As(client);
        OwnedHandle reply(sendxrequest(req_liberefiche, key, 6, 0, 0));
        const int16_t err = GetClientError();
        Back(client);
        return err;
    }
    // Requests 17 and 189 as client i: the selection made every record of
    // the table, then the record numbers of a window of its list rows
    // (with the first field's value, read over); empty when either failed.
    std::vector<int32_t> WindowRecords(int client, int32_t first, int32_t rows)
    {
        std::vector<int32_t> numbers;
        As(client);
        const int16_t table = kCustomers;
        OwnedHandle selected(sendxrequest(req_selectall, &table, 2, 0, 0));
        int32_t size = 0;
        if (GetClientError() == 0 && selected && TbGetHandleSize(selected.Get()) == 4)
            std::memcpy(&size, *selected.Get(), 4);
        uint8_t payload[16];
        const int16_t count = 1;
        const int16_t field = 1;
        std::memcpy(payload, &count, 2);
        std::memcpy(payload + 2, &table, 2);
        std::memcpy(payload + 4, &first, 4);
        std::memcpy(payload + 8, &rows, 4);
        std::memcpy(payload + 12, &table, 2);
        std::memcpy(payload + 14, &field, 2);
        OwnedHandle reply(size > 0 ? sendxrequest(req_getcacheddisplay_new, payload, 16, 0, 0) : nullptr);
        if (GetClientError() == 0 && reply) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(*reply.Get());
            const int32_t length = TbGetHandleSize(reply.Get());
            int32_t at = 1;   // the cell type
            for (int32_t row = first; row < std::min(size, first + rows) && at + 5 <= length; ++row) {
                int32_t record = 0;
                std::memcpy(&record, bytes + at, 4);
                numbers.push_back(record);
                at += 5 + bytes[at + 4];
            }
        }
        Back(client);
        return numbers;
    }
    // Request 14 or 15 as client i on a semaphore; the s16 answer (-100
    // none), the client error in *error.
    int16_t Semaphore(int client, const std::string& name, int16_t mode, int16_t* error = nullptr)
    {
        std::vector<uint8_t> payload(32 + 4 + 2, 0);
        payload[0] = uint8_t(name.size());
        std::memcpy(payload.data() + 1, name.data(), name.size());
        std::memcpy(payload.data() + 36, &mode, 2);
        As(client);
        const int16_t code = mode == kSemaphoreModeClear ? req_clearsemaphore : req_setsemaphore;
        OwnedHandle reply(sendxrequest(code, payload.data(), int32_t(payload.size()), 0, 0));
        int16_t answer = -100;
        if (GetClientError() == 0 && reply && TbGetHandleSize(reply.Get()) == 2)
            std::memcpy(&answer, *reply.Get(), 2);
        if (error != nullptr)
            *error = GetClientError();
        Back(client);
        return answer;
    }
    // The advisory locks the database holds for the test's database.
    std::string CountAdvisoryLocks() const
    {
        return fCluster->Query(AdminUrl(), "SELECT COUNT(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                                           "WHERE l.locktype = 'advisory' AND d.datname = '" + DatabaseName() + "'");
    }
    // Waits until the database holds that many advisory locks for the test's
    // database (a backend ended or a release sent takes a moment); false
    // when it does not within ten seconds.
    bool AwaitAdvisoryLocks(const std::string& count) const
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (CountAdvisoryLocks() == count)
                return true;
            usleep(50 * 1000);
        }
        return false;
    }

    // The test's database: its name, and a URL of the cluster's own database.
    std::string DatabaseName() const
    {
        return fUrl.substr(std::strlen("postgresql:///"), fUrl.find('?') - std::strlen("postgresql:///"));
    }
    std::string AdminUrl() const { return "postgresql:///postgres" + fUrl.substr(fUrl.find('?')); }

    // The server's connection is lost (drop ends it; true when it did),
    // and while it cannot be made again (until restore) the record
    // requests fail cleanly and the server goes on; afterwards the server
    // makes its own again and serves as before, but holds none of the locks
    // and semaphores its clients held: their holders' next use of them is
    // refused with kRecordErrLockLost until they take them again.
    void LoseTheConnection(const std::function<bool()>& drop, const std::function<bool()>& restore)
    {
        kqtest::KqServer& server = StartServer("alone");
        ASSERT_NE(server.Port(), 0) << server.Log();
        Connect(0, server);
        Connect(1, server);
        EXPECT_EQ(Save(0, -3, CustomerImage("Ann")), 0);
        EXPECT_EQ(Semaphore(1, "Orders", kSemaphoreModeSet), 0);
        // A batched read (the window of a list) opens a reading of the store.
        EXPECT_EQ(WindowRecords(1, 0, 10), std::vector<int32_t>{ 0 });

        ASSERT_EQ(CountAdvisoryLocks(), "2");
        ASSERT_TRUE(drop());

        std::vector<uint8_t> image;
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(attempt);
            EXPECT_NE(Load(1, 0, true, &image), 0);
            EXPECT_EQ(Save(1, -3, CustomerImage("Bob")), -1);
            EXPECT_TRUE(WindowRecords(1, 0, 10).empty());
            usleep(200 * 1000);
        }
        EXPECT_TRUE(server.Signal(0)) << server.Log();

        ASSERT_TRUE(restore());
        bool back = false;
        for (int attempt = 0; attempt < 50 && !back; ++attempt) {
            back = Load(1, 0, true, &image) == 0;
            if (!back)
                usleep(100 * 1000);
        }
        ASSERT_TRUE(back) << "the server did not connect again\n" << server.Log();
        EXPECT_EQ(image, CustomerImage("Ann"));
        // Neither the lock of record 0 nor the semaphore was taken again.
        EXPECT_EQ(CountAdvisoryLocks(), "0");
        int16_t error = 0;
        EXPECT_EQ(Save(0, 0, CustomerImage("Anna"), &error), -1);
        EXPECT_EQ(error, kRecordErrLockLost);
        EXPECT_EQ(Delete(0, 0), kRecordErrLockLost);
        EXPECT_EQ(Semaphore(0, "Orders", kSemaphoreModeTest), 0);
        EXPECT_EQ(Semaphore(0, "Orders", kSemaphoreModeSet), 0);
        (void)Semaphore(1, "Orders", kSemaphoreModeClear, &error);
        EXPECT_EQ(error, kRecordErrLockLost);
        EXPECT_EQ(Semaphore(1, "Orders", kSemaphoreModeTest), 1) << "client 0 holds it now";
        // Loaded with its lock again, the record is its holder's to save.
        ASSERT_EQ(Load(0, 0, false, &image), 0);
        EXPECT_EQ(Save(0, 0, CustomerImage("Anna")), 0);
        EXPECT_EQ(Save(1, -3, CustomerImage("Bob")), 1);
        ASSERT_EQ(Load(1, 0, true, &image), 0);
        EXPECT_EQ(image, CustomerImage("Anna"));
        EXPECT_EQ(WindowRecords(1, 0, 10), (std::vector<int32_t>{ 0, 1 }));
    }

    kqtest::PgTestCluster* fCluster = nullptr;
    std::string fUrl;
    ServedDatabase fImages;
    std::vector<std::unique_ptr<kqtest::KqServer>> fServers;
    std::array<ConnectionRecord, 4> fClients {};
    std::vector<void*> fAddresses;
};

// Clients 0 and 1 on the first server, 2 and 3 on the second.
TEST_F(KqServerPostgresTest, TwoServersOverOneDatabaseServeTheirClientsAsOne)
{
    kqtest::KqServer& first = StartServer("first");
    kqtest::KqServer& second = StartServer("second");
    ASSERT_NE(first.Port(), 0) << first.Log();
    ASSERT_NE(second.Port(), 0) << second.Log();
    for (int client = 0; client < 4; ++client)
        Connect(client, client < 2 ? first : second);

    // Record numbers come from the database: each server's new record
    // takes the next one, whichever server made the one before. A new
    // record is its maker's, locked.
    EXPECT_EQ(Save(0, -3, CustomerImage("Ann")), 0);
    EXPECT_EQ(Save(2, -3, CustomerImage("Bob")), 1);
    EXPECT_EQ(Save(1, -3, CustomerImage("Cid")), 2);

    // A record locked through one server is refused to the other's clients
    // (and to the other client of its own); read-only loads still go.
    std::vector<uint8_t> image;
    EXPECT_EQ(Load(0, 1, false, &image), kRecordErrBusy);
    EXPECT_EQ(Load(1, 1, false, &image), kRecordErrBusy);
    EXPECT_EQ(Load(3, 1, false, &image), kRecordErrBusy);
    EXPECT_EQ(Load(2, 0, false, &image), kRecordErrBusy);
    ASSERT_EQ(Load(0, 1, true, &image), 0);
    EXPECT_EQ(image, CustomerImage("Bob"));

    // A change saved through one is seen through the other; the other
    // server's client cannot save over the lock.
    EXPECT_EQ(Save(2, 1, CustomerImage("Bobby")), 1);
    ASSERT_EQ(Load(0, 1, true, &image), 0);
    EXPECT_EQ(image, CustomerImage("Bobby"));
    EXPECT_EQ(Save(0, 1, CustomerImage("Robert")), -1);
    ASSERT_EQ(Load(1, 1, true, &image), 0);
    EXPECT_EQ(image, CustomerImage("Bobby"));

    // A lock released through one server is free through the other once
    // that server waits for its clients again (it sends the release it
    // held back for its next statement then), with no request after it.
    EXPECT_EQ(Release(2, 1), 0);
    bool free = false;
    for (int attempt = 0; attempt < 50 && !free; ++attempt) {
        free = Load(0, 1, false, &image) == 0;
        if (!free)
            usleep(100 * 1000);
    }
    EXPECT_TRUE(free) << "the released lock was not let go in the database";
    EXPECT_EQ(Load(3, 1, false, &image), kRecordErrBusy);
    EXPECT_EQ(Release(0, 1), 0);

    // A semaphore held through one server is refused through the other,
    // and free again once its holder clears it.
    EXPECT_EQ(Semaphore(0, "Invoices", kSemaphoreModeSet), 0);
    EXPECT_EQ(Semaphore(2, "Invoices", kSemaphoreModeSet), 1);
    EXPECT_NE(Semaphore(3, "Invoices", kSemaphoreModeTest), 0);
    EXPECT_EQ(Semaphore(1, "Invoices", kSemaphoreModeSet), 1);
    (void)Semaphore(0, "Invoices", kSemaphoreModeClear);   // a clear has no answer: the test below tells
    EXPECT_EQ(Semaphore(3, "Invoices", kSemaphoreModeTest), 0);
    EXPECT_EQ(Semaphore(3, "Invoices", kSemaphoreModeSet), 0);
    EXPECT_EQ(Semaphore(0, "Invoices", kSemaphoreModeSet), 1);

    // The first server's clients hold records 0 and 2 and "Orders"; then
    // their server dies.
    EXPECT_EQ(Semaphore(1, "Orders", kSemaphoreModeSet), 0);
    EXPECT_EQ(Semaphore(2, "Orders", kSemaphoreModeSet), 1);
    first.Signal(SIGKILL);
    (void)first.Stop();   // killed above: its exit status says nothing

    // Their locks and semaphores went with its connection; the other
    // server's clients go on.
    bool released = false;
    for (int attempt = 0; attempt < 50 && !released; ++attempt) {
        released = Load(2, 2, false, &image) == 0;
        if (!released)
            usleep(100 * 1000);
    }
    EXPECT_TRUE(released) << "the killed server's lock was not released";
    EXPECT_EQ(image, CustomerImage("Cid"));
    EXPECT_EQ(Load(3, 0, false, &image), 0);
    EXPECT_EQ(Save(3, 0, CustomerImage("Anna")), 0);
    EXPECT_EQ(Semaphore(2, "Orders", kSemaphoreModeSet), 0);
    EXPECT_EQ(Save(2, -3, CustomerImage("Dee")), 3);
    ASSERT_EQ(Load(2, 0, true, &image), 0);
    EXPECT_EQ(image, CustomerImage("Anna"));
}

// A server's backend is ended under its client's lock and semaphore: both
// are free at once to the other server's clients, the first server names
// no holder of its own for them, and its client's save, deletion and clear
// are refused until it takes them again; a transaction that held a lock
// then cannot be validated. The other client's change is never
// overwritten.
TEST_F(KqServerPostgresTest, ALockHeldThroughALostConnectionIsFreeAndItsHolderRefused)
{
    kqtest::KqServer& first = StartServer("first");
    kqtest::KqServer& second = StartServer("second");
    ASSERT_NE(first.Port(), 0) << first.Log();
    ASSERT_NE(second.Port(), 0) << second.Log();
    for (int client = 0; client < 4; ++client)
        Connect(client, client < 2 ? first : second);
    EXPECT_EQ(Save(0, -3, CustomerImage("Ann")), 0);
    EXPECT_EQ(Save(1, -3, CustomerImage("Cid")), 1);
    EXPECT_EQ(Semaphore(0, "Orders", kSemaphoreModeSet), 0);
    // Client 1 changes record 1 inside a transaction, which locks it.
    As(1);
    const int16_t plain = 0;
    OwnedHandle started(sendxrequest(req_starttrans, &plain, 2, 0, 0));
    ASSERT_EQ(GetClientError(), 0);
    Back(1);
    EXPECT_EQ(Save(1, 1, CustomerImage("Cyd")), 1);
    ASSERT_EQ(CountAdvisoryLocks(), "3");

    // The first server's session ends, and with it every lock it held.
    const std::string ended = fCluster->Query(AdminUrl(),
        "SELECT COUNT(pg_terminate_backend(pid)) FROM (SELECT DISTINCT l.pid FROM pg_locks l JOIN pg_database d "
        "ON d.oid = l.database WHERE l.locktype = 'advisory' AND d.datname = '" + DatabaseName() + "') held");
    ASSERT_EQ(ended, "1");
    ASSERT_TRUE(AwaitAdvisoryLocks("0")) << CountAdvisoryLocks();

    // The other server's clients take them.
    std::vector<uint8_t> image;
    EXPECT_EQ(Load(2, 0, false, &image), 0);
    EXPECT_EQ(Load(3, 1, false, &image), 0);
    EXPECT_EQ(Semaphore(2, "Orders", kSemaphoreModeSet), 0);

    // The first server finds its connection lost at its client's next
    // request (which fails: the statement met the ended session) and makes
    // it again; it honours none of the old locks.
    int16_t error = 0;
    EXPECT_EQ(Save(0, 0, CustomerImage("Anna"), &error), -1);
    EXPECT_NE(error, 0);
    EXPECT_EQ(Save(0, 0, CustomerImage("Anna"), &error), -1);
    EXPECT_NE(error, 0);
    EXPECT_EQ(Semaphore(1, "Orders", kSemaphoreModeTest), kLinkOfOtherServer);
    EXPECT_GT(Semaphore(3, "Orders", kSemaphoreModeTest), 0) << "the other server names its own client";

    // The other client saves and lets go; the lost holder is still refused.
    EXPECT_EQ(Save(2, 0, CustomerImage("Bea")), 0);
    EXPECT_EQ(Release(2, 0), 0);
    ASSERT_TRUE(AwaitAdvisoryLocks("2")) << CountAdvisoryLocks();
    EXPECT_EQ(Save(0, 0, CustomerImage("Anna"), &error), -1);
    EXPECT_EQ(error, kRecordErrLockLost);
    EXPECT_EQ(Delete(0, 0), kRecordErrLockLost);
    (void)Semaphore(0, "Orders", kSemaphoreModeClear, &error);
    EXPECT_EQ(error, kRecordErrLockLost);
    EXPECT_EQ(Semaphore(1, "Orders", kSemaphoreModeTest), kLinkOfOtherServer) << "the clear freed nothing";
    ASSERT_EQ(Load(1, 0, true, &image), 0);
    EXPECT_EQ(image, CustomerImage("Bea"));

    // The transaction's lock went too: it stores nothing.
    As(1);
    std::vector<uint8_t> validation(4 + 4 * size_t(fImages.structure->CountTables()), 0xFF);
    const uint32_t marker = kTransactionValidationMarker;
    std::memcpy(validation.data(), &marker, 4);
    OwnedHandle validated(sendxrequest(req_fintrans, validation.data(), int32_t(validation.size()), 0, 0));
    int32_t status = 0;
    if (GetClientError() == 0 && validated && TbGetHandleSize(validated.Get()) >= 4)
        std::memcpy(&status, *validated.Get(), 4);
    Back(1);
    EXPECT_EQ(status, kRecordErrLockLost);
    ASSERT_EQ(Load(2, 1, true, &image), 0);
    EXPECT_EQ(image, CustomerImage("Cid"));

    // Taken again, the lock is the holder's as before.
    EXPECT_EQ(Load(0, 0, false, &image), 0);
    EXPECT_EQ(image, CustomerImage("Bea"));
    EXPECT_EQ(Save(0, 0, CustomerImage("Anna")), 0);
    EXPECT_EQ(Load(2, 0, false, &image), kRecordErrBusy);
    EXPECT_NE(first.Log().find("the lock of record 0 of table 1 was lost"), std::string::npos) << first.Log();
}

// PostgreSQL ends the server's session and takes no new one for a while.
TEST_F(KqServerPostgresTest, ALostConnectionIsMadeAgainWithoutItsLocks)
{
    const std::string name = DatabaseName();
    const std::string admin = AdminUrl();
    LoseTheConnection(
        [&] {
            return fCluster->Query(admin, "ALTER DATABASE \"" + name + "\" ALLOW_CONNECTIONS false") == "<none>"
                && fCluster->Query(admin, "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                          "WHERE application_name = 'kqserver' AND datname = '" + name + "'")
                == "1";
        },
        [&] { return fCluster->Query(admin, "ALTER DATABASE \"" + name + "\" ALLOW_CONNECTIONS true") == "<none>"; });
}

// The database server itself is stopped under the running kqserver, and
// started again.
TEST_F(KqServerPostgresTest, ADatabaseRestartedUnderTheServerIsServedAgain)
{
    LoseTheConnection([&] { return fCluster->StopServer(); }, [&] { return fCluster->StartServer(); });
}

// One kqserver start with a store URL: its exit status and error stream.
struct FailedStart {
    int32_t status = -1;
    std::string errors;
};

FailedStart StartAndFail(const std::string& folder, const std::string& url,
    const std::vector<std::string>& environment)
{
    NativeSpawnRequest request;
    request.arguments = { KQ_SERVER_PROGRAM, "--no-search", "--port", "0", "--folder", folder, "--store", url };
    std::vector<std::string> env = environment;
    env.push_back("PATH=/usr/bin:/bin");
    request.environment = &env;
    request.pipeOutput = true;
    FailedStart run;
    NativeChildProcess process;
    if (process.Start(request) != 0)
        return run;
    std::string out;
    char c = 0;
    while (out.size() < 200 && process.Read(kNativeChildOutput, &c, 1, 30000) == 1 && c != '\n')
        out += c;
    if (!process.WaitExit(30000, &run.status)) {
        process.Signal(SIGKILL);
        run.errors = "still running: " + out;
        return run;
    }
    char buffer[1024];
    int32_t n;
    while ((n = process.Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
        run.errors.append(buffer, size_t(n));
    return run;
}

TEST_F(KqServerPostgresTest, AStoreThatCannotServeEndsTheServerWithAClearMessage)
{
    const std::string folder = PathOf("served");
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(KQ_TEST_STRUCTURE, folder + "/Structure");
    const std::string port = std::to_string(fCluster->Port());
    const std::string home = "HOME=" + PathOf("");   // no .pgpass of the user's
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> environment;
        const char* says;
    };
    const Case cases[] = {
        { "a password in the URL", "postgresql://postgres:secret@127.0.0.1:" + port + "/postgres", { home },
            "the URL carries a password" },
        { "a wrong password", fCluster->TcpUrl("postgres"), { home, "PGPASSWORD=wrong" },
            "password authentication failed" },
        { "no password at all", fCluster->TcpUrl("postgres"), { home }, "no password supplied" },
        { "an unreachable host", "postgresql://postgres@127.0.0.1:1/postgres?connect_timeout=5", { home },
            "Connection refused" },
        { "a database that is not there", fCluster->TcpUrl("no_such_database"),
            { home, std::string("PGPASSWORD=") + kqtest::PgTestCluster::PasswordForTcp() }, "does not exist" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FailedStart run = StartAndFail(folder, c.url, c.environment);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("kqserver: cannot open the records in PostgreSQL: "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("secret"), std::string::npos) << "the password is never repeated";
    }
    // The right password from the environment opens it.
    const std::string database = fCluster->NewDatabase();
    const std::string name = database.substr(std::strlen("postgresql:///"), database.find('?') - std::strlen("postgresql:///"));
    NativeSpawnRequest request;
    request.arguments = { KQ_SERVER_PROGRAM, "--no-search", "--port", "0", "--folder", folder, "--store",
        fCluster->TcpUrl(name) };
    std::vector<std::string> env = { home, std::string("PGPASSWORD=") + kqtest::PgTestCluster::PasswordForTcp() };
    request.environment = &env;
    request.pipeOutput = true;
    NativeChildProcess process;
    ASSERT_EQ(process.Start(request), 0);
    std::string line;
    char c = 0;
    while (line.size() < 200 && process.Read(kNativeChildOutput, &c, 1, 30000) == 1 && c != '\n')
        line += c;
    EXPECT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    process.Signal(SIGTERM);
    int32_t status = -1;
    EXPECT_TRUE(process.WaitExit(10000, &status));
    EXPECT_EQ(status, 0);
    // The structure's tables are there for psql, each with its next record number.
    EXPECT_EQ(fCluster->Query(database, "SELECT COUNT(*) FROM kq_record_numbers"),
        std::to_string(fImages.structure->CountTables()));
}

} // namespace

} // namespace KqServerPostgresTest_local
