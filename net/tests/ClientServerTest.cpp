// The request channel against the development server over loopback TCP:
// each test starts the built kqserver on a free port, connects through the
// built-in TCP component, and stops the server with SIGTERM, which must end
// it with status 0.
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "transport/TcpComponent.h"
#include "net/tests/ClientLocalTestSupport.h"
#include "net/tests/FaultProxy.h"
#include "net/tests/KqServerProcess.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/files/ServerMessages.h"
#include "platform/native/NativeSocket.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTestType = FourCC("TEST");
constexpr int32_t kStructureRef = 1;   // the first file the server opens
constexpr int16_t kServerErrUnknownRequest = -20010;
constexpr int16_t kServerErrNoResource = -5;
constexpr int16_t kRequestShortDescription = 39;
constexpr int16_t kRequestLongDescription = 66;

using kqtest::KqServer;

// What the channel told the application shell.
struct ShellLog : NullConnectionShellDelegate {
    int32_t busyWaits = 0;
    bool cancelBusy = false;
    std::vector<int32_t> progress;
    int32_t progressClosed = 0;
    std::vector<std::pair<int16_t, int16_t>> notices;
    int32_t reconnections = 0;

    bool BusyServerWait(const ConnectionRecord&) override
    {
        ++busyWaits;
        return cancelBusy;
    }
    void ShowServerProgress(int32_t value) override { progress.push_back(value); }
    void CloseServerProgress() override { ++progressClosed; }
    void ShowServerNotice(int16_t method, int16_t message) override { notices.emplace_back(method, message); }
    void Reconnected() override { ++reconnections; }
};

class ClientServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterRequestChannel();
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        SetNetWaitLimit(20000);
        SetConnectionShellDelegate(fShell);
        ClearServerMessages();
    }
    void TearDown() override
    {
        CloseServerConnection();
        NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        UnloadNetworkComponents();
        MainConnectionRecord() = ConnectionRecord();
        ConnectionByteOrder = kConnectionSameOrder;
        ResetConnectionShellDelegate();
        SetNetWaitLimit(5 * 60 * 1000);
        ClearServerMessages();
    }

    // Opens the link to the server and checks the versions; the error.
    int16_t Connect(uint16_t port) { return kqtest::ConnectToKqServer(port, &fAddress); }

    // Closes the connection and forgets its address.
    void Disconnect()
    {
        CloseServerConnection();
        NetFreeAddress(fAddress, ConnectionComponent());
        SetServerAddress(nullptr);
        fAddress = nullptr;
    }

    // Adds a resource on the server (req_writeres writes it whether it
    // exists or not, so repeating it is harmless).
    int16_t PutResource(int16_t id, const std::string& data, int16_t code = req_addres)
    {
        std::vector<uint8_t> payload(10);
        int32_t ref = kStructureRef;
        uint32_t type = kTestType;
        std::memcpy(payload.data(), &ref, 4);
        std::memcpy(payload.data() + 4, &type, 4);
        std::memcpy(payload.data() + 8, &id, 2);
        payload.insert(payload.end(), data.begin(), data.end());
        OwnedHandle reply(sendxrequest(code, payload.data(), int32_t(payload.size()), 0, 0));
        return GetClientError();
    }
    int16_t GetResource(int16_t id, std::string* data)
    {
        uint8_t key[12] = {};
        int32_t ref = kStructureRef;
        uint32_t type = kTestType;
        std::memcpy(key, &ref, 4);
        std::memcpy(key + 4, &type, 4);
        std::memcpy(key + 8, &id, 2);
        OwnedHandle reply(sendxrequest(req_getres, key, sizeof key, 0, 0));
        int16_t err = GetClientError();
        if (reply && TbGetHandleSize(reply.Get()) >= 4) {
            // The data, then its 4-byte stamp.
            *data = std::string(*reply.Get(), size_t(TbGetHandleSize(reply.Get()) - 4));
        }
        return err;
    }

    ShellLog fShell;
    void* fAddress = nullptr;
};

TEST_F(ClientServerTest, RequestAndReplyRoundTrip)
{
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(Connect(server.Port()), 0);
    EXPECT_EQ(ConnectionByteOrder, kConnectionSameOrder) << "the server answered -1";
    EXPECT_EQ(GetSecondClientError(), 0);

    int16_t one = 1;
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    ASSERT_TRUE(time);
    EXPECT_EQ(TbGetHandleSize(time.Get()), 4);

    // A reply larger than the component's frame buffer.
    std::string big(10000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    ASSERT_EQ(PutResource(128, big), 0);
    std::string back;
    ASSERT_EQ(GetResource(128, &back), 0);
    EXPECT_EQ(back, big);

    OwnedHandle none(sendxrequest(200, nullptr, 0, 0, 0));
    EXPECT_EQ(GetClientError(), kServerErrUnknownRequest) << "a negative final kind is the error";

    CloseServerConnection();
    EXPECT_EQ(MainConnectionRecord().link, nullptr);
    EXPECT_TRUE(server.LogShows("client 1 from 127.0.0.1: 5 requests, closed"))
        << "one line for the connection:\n" << server.Log();
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// Each request's result carries its own error and reply: read after all of
// them ran, none shows the error word of a later exchange.
TEST_F(ClientServerTest, EveryRequestAnswersItsOwnErrorWithItsReply)
{
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(Connect(server.Port()), 0);
    ASSERT_EQ(PutResource(130, "kept"), 0);

    const int16_t one = 1;
    auto key = [](int16_t id) {
        std::vector<uint8_t> bytes(12, 0);
        const int32_t ref = kStructureRef;
        const uint32_t type = kTestType;
        std::memcpy(bytes.data(), &ref, 4);
        std::memcpy(bytes.data() + 4, &type, 4);
        std::memcpy(bytes.data() + 8, &id, 2);
        return bytes;
    };
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
        int32_t replySize;   // -1: no reply
    };
    const std::vector<Case> cases = {
        { "unknown request", 200, {}, kServerErrUnknownRequest, -1 },
        { "current time", req_currenttime, { uint8_t(one & 0xFF), uint8_t(one >> 8) }, 0, 4 },
        { "missing resource", req_getres, key(131), kServerErrNoResource, -1 },
        { "present resource", req_getres, key(130), 0, 4 + 4 },   // the data, then its stamp
        { "unknown request again", 200, {}, kServerErrUnknownRequest, -1 },
    };
    std::vector<RequestResult> results;
    for (const Case& c : cases)
        results.push_back(SendServerRequestBytes(c.code, c.payload.empty() ? nullptr : c.payload.data(),
            int32_t(c.payload.size()), 0, 0));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(results[i].Error(), cases[i].error) << cases[i].what;
        EXPECT_EQ(results[i].Succeeded(), cases[i].error == 0) << cases[i].what;
        EXPECT_EQ(results[i].Reply() != nullptr ? TbGetHandleSize(results[i].Reply()) : -1, cases[i].replySize)
            << cases[i].what;
    }
    const uint8_t* kept = results[3].ReplyBytes(4);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept), 4), "kept");
    EXPECT_EQ(results[3].ReplyBytes(9), nullptr) << "a reply shorter than asked gives no bytes";
    OwnedHandle taken = results[3].TakeReply();
    EXPECT_TRUE(taken);
    EXPECT_EQ(results[3].Reply(), nullptr);
    EXPECT_EQ(results[3].Error(), 0) << "taking the reply leaves the error";
}

// An interceptor sees every request as its caller gave it and may answer
// in place of the server; what it lets pass reaches the server.
TEST_F(ClientServerTest, AnInterceptorAnswersChosenRequestsAndPassesTheRest)
{
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(Connect(server.Port()), 0);
    struct Refuser : RequestInterceptor {
        std::vector<int16_t> seen;
        bool Intercept(int16_t code, const void*, int32_t, RequestResult* result) override
        {
            seen.push_back(code);
            if (code != req_currenttime)
                return false;
            *result = RequestResult::Failure(kRequestErrLockedByOther);
            return true;
        }
        bool InterceptReceive(void* buffer, int32_t length, int16_t* error) override
        {
            std::memset(buffer, 0x5A, size_t(length));
            *error = 0;
            return true;
        }
    } refuser;
    SetRequestInterceptor(&refuser);
    const int16_t one = 1;
    RequestResult refused = SendServerRequestBytes(req_currenttime, &one, 2, 0, 0);
    RequestResult passed = SendServerRequestBytes(200, nullptr, 0, 0, 0);
    uint8_t trailer[3] = {};
    const int16_t received = ReceiveFromServer(trailer, 3);
    SetRequestInterceptor(nullptr);
    RequestResult after = SendServerRequestBytes(req_currenttime, &one, 2, 0, 0);

    EXPECT_EQ(refused.Error(), kRequestErrLockedByOther);
    EXPECT_EQ(refused.Reply(), nullptr);
    EXPECT_EQ(passed.Error(), kServerErrUnknownRequest) << "the server answered it";
    EXPECT_EQ(received, 0);
    EXPECT_EQ(trailer[2], 0x5A);
    EXPECT_EQ(after.Error(), 0);
    EXPECT_NE(after.ReplyBytes(4), nullptr);
    EXPECT_EQ(refuser.seen, (std::vector<int16_t>{ req_currenttime, 200 }));
}

// The yields a request made with the record free: a process that asked
// for a turn while another held the record (the yield-request word) gets
// one once the exchange is over, and none is given when nobody asked.
int32_t sYieldsWhileFree = 0;

TEST_F(ClientServerTest, AProcessThatAskedForATurnGetsOneAtTheEndOfTheExchange)
{
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(Connect(server.Port()), 0);
    SchedulerHooks scheduler;
    scheduler.yieldNow = [](void*) {
        const ConnectionRecord& record = MainConnectionRecord();
        if (!record.reserved) {
            ++sYieldsWhileFree;
            EXPECT_EQ(record.yieldRequest, 0) << "the request is answered before the turn";
        }
    };
    const struct {
        int16_t word;
        int32_t turns;
    } cases[] = {{0, 0}, {kYieldRequested, 1}};
    for (const auto& c : cases) {
        sYieldsWhileFree = 0;
        MainConnectionRecord().yieldRequest = c.word;
        SetSchedulerHooks(scheduler);
        int16_t one = 1;
        OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
        SetSchedulerHooks({});
        EXPECT_EQ(GetClientError(), 0);
        EXPECT_EQ(sYieldsWhileFree, c.turns) << "word " << c.word;
        EXPECT_EQ(MainConnectionRecord().yieldRequest, 0);
    }
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// A process ended while it waits for a reply is never resumed (its stack
// goes): the wait it registered is abandoned, so that the component keeps
// no block of it; the record it held is released and its link, out of
// step, replaced, so that the next request opens a new link and is
// answered.
bool sWaitAbandoned = false;

TEST_F(ClientServerTest, AProcessEndedInItsWaitLeavesNoBlockAndTheNextRequestGoesOnANewLink)
{
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(Connect(server.Port()), 0);
    void* const first = MainConnectionRecord().link;
    ASSERT_NE(first, nullptr);
    SchedulerHooks scheduler;
    scheduler.currentProcess = [](void*) -> int16_t { return 2; };
    // The first turn process 2 gives while it waits: the scheduler ends it.
    scheduler.yieldNow = [](void*) {
        if (sWaitAbandoned || CountProcessNetWaits(2) == 0)
            return;
        sWaitAbandoned = true;
        EXPECT_TRUE(MainConnectionRecord().reserved);
        AbandonProcessNetWaits(2);
        EXPECT_EQ(CountProcessNetWaits(2), 0);
    };
    sWaitAbandoned = false;
    SetSchedulerHooks(scheduler);
    int16_t one = 1;
    OwnedHandle cut(sendxrequest(req_currenttime, &one, 2, 0, 0));
    const int16_t cutError = GetClientError();
    SetSchedulerHooks({});
    ASSERT_TRUE(sWaitAbandoned);
    EXPECT_NE(cutError, 0);
    EXPECT_FALSE(MainConnectionRecord().reserved);
    EXPECT_EQ(MainConnectionRecord().link, nullptr);
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    EXPECT_NE(MainConnectionRecord().link, nullptr);
    EXPECT_EQ(CountProcessNetWaits(1), 0);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ClientServerTest, RequestsAreLoggedInTheChosenForm)
{
    struct Case {
        const char* mode;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::string getres = std::string("\t") + RequestName(req_getres) + "\t";
    const Case cases[] = {
        { "1", { "time\trequest name", "\treq_sendid2\t196\t", getres + std::to_string(req_getres)
                 + "\t14\t" },
            { "Call sendxrequest" } },
        { "2", { "\tCall sendxrequest\n\tRequest: req_sendid2 (196)\n\tRequest Length: 130\n"
                 "\tData:\n\t\t(hidden: holds a password)\n",
                 "\tReturn Length: 14 bytes\n",
                 "6D65 6D6F", },
            { "time\trequest name" } },
    };
    for (const Case& c : cases) {
        clientlocal::ClientLocalTree tree;
        tree.MakeClientLocal(std::string("<RequestClientLog>") + c.mode + "</RequestClientLog>");
        KqServer server({});
        ASSERT_NE(server.Port(), 0);
        ASSERT_EQ(Connect(server.Port()), 0) << c.mode;
        ASSERT_EQ(PutResource(129, "memo"), 0);
        std::string back;
        ASSERT_EQ(GetResource(129, &back), 0);
        CloseServerConnection();   // closes the log
        NetFreeAddress(fAddress, ConnectionComponent());
        fAddress = nullptr;
        EXPECT_EQ(server.Stop(), 0) << server.Log();

        const std::string log = xmltest::ReadFile(tree.ClientLocal() + "KQClientRequestsLog_1.txt");
        for (const std::string& text : c.present)
            EXPECT_NE(log.find(text), std::string::npos) << c.mode << ": " << text << "\n" << log;
        for (const std::string& text : c.absent)
            EXPECT_EQ(log.find(text), std::string::npos) << c.mode << ": " << text << "\n" << log;
    }
}

TEST_F(ClientServerTest, ServerOfTheOtherByteOrderHasEveryNumberConverted)
{
    ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0);
    KqServer server({ "--other-order" });
    ASSERT_EQ(Connect(server.Port()), 0) << "the versions were read in host order";
    EXPECT_EQ(ConnectionByteOrder, kConnectionOtherOrder) << "the server answered 0";
    int16_t one = 1;
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, kRequestShortDescription,
        kRequestLongDescription));
    EXPECT_EQ(GetClientError(), 0);
    ASSERT_TRUE(time);
    uint32_t seconds = 0;
    std::memcpy(&seconds, *time.Get(), 4);
    EXPECT_GT(seconds, 3800000000u) << "seconds since 1904, converted to host order";
    EXPECT_EQ(server.Stop(), 0) << server.Log();
    UnloadByteSwapDescriptions();
}

TEST_F(ClientServerTest, MaskedPayloadsAndReplies)
{
    KqServer server({ "--mask", "5AA5C33C" });
    ASSERT_EQ(Connect(server.Port()), 0);
    MainConnectionRecord().maskWord = 0x5AA5C33Cu;
    const std::string data = "masked payload!";   // 15 bytes: 3 trailing bytes go unmasked
    ASSERT_EQ(PutResource(200, data), 0);
    std::string back;
    ASSERT_EQ(GetResource(200, &back), 0);
    EXPECT_EQ(back, data);

    // Without the mask the server reads another key: the resource is not found.
    MainConnectionRecord().maskWord = 0;
    EXPECT_NE(GetResource(200, &back), 0);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ClientServerTest, BusyServerIsAskedAgain)
{
    KqServer server({ "--busy", "2" });
    ASSERT_EQ(Connect(server.Port()), 0);
    int16_t one = 1;
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    EXPECT_TRUE(time);
    EXPECT_EQ(fShell.busyWaits, 2) << "two busy answers, then the reply";
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// Another process's turn while posted requests are written: the write's
// waits let other processes run, and one of them sending on the link then
// would meet it busy. The record is held for the write, so the other
// process's request waits for it (here, where it cannot wait, it is not
// sent at all) and every exchange succeeds.
int32_t sTurnsWhileWriting = 0;
bool sOtherSent = false;
int16_t sOtherError = 0;

TEST_F(ClientServerTest, AnotherProcessDoesNotSendWhilePostedRequestsAreWritten)
{
    // Each run counts its own turns (a repeated run starts from nothing).
    sTurnsWhileWriting = 0;
    sOtherSent = false;
    sOtherError = 0;
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(Connect(server.Port()), 0);
    SchedulerHooks scheduler;
    scheduler.yieldNow = [](void*) {
        const ConnectionRecord& record = MainConnectionRecord();
        if (sOtherSent)
            return;
        ++sTurnsWhileWriting;
        if (record.reserved)
            return;
        sOtherSent = true;
        int16_t one = 1;
        OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
        sOtherError = GetClientError();
    };
    SetSchedulerHooks(scheduler);
    int16_t one = 1;
    for (int i = 0; i < 20; ++i)
        PostServerRequestBytes(req_currenttime, &one, 2, 0);
    // They wait on the client until the client goes idle.
    SendWaitingToServer();
    SetSchedulerHooks({});
    EXPECT_GT(sTurnsWhileWriting, 0) << "the writes let others run";
    EXPECT_FALSE(sOtherSent);
    EXPECT_EQ(sOtherError, 0);
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    EXPECT_TRUE(MainConnectionRecord().postedRequests.empty());
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// Many posted requests in a row: past the most a link carries ahead, a
// request takes the ordinary way, so the server never holds more of the
// link's frames unread than it keeps (it ends a connection that sends
// more); every request is answered on the one connection.
TEST_F(ClientServerTest, ManyPostedRequestsStayWithinWhatTheServerHolds)
{
    KqServer server({});
    ASSERT_EQ(Connect(server.Port()), 0);
    int16_t one = 1;
    constexpr size_t kPosts = 64;
    for (size_t i = 0; i < kPosts; ++i)
        PostServerRequestBytes(req_currenttime, &one, 2, 0);
    EXPECT_EQ(GetClientError(), 0);
    EXPECT_LT(MainConnectionRecord().postedRequests.size(), kPosts) << "some went the ordinary way";
    // Those still waiting on the client leave together.
    SendWaitingToServer();
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    ASSERT_TRUE(time);
    EXPECT_EQ(TbGetHandleSize(time.Get()), 4);
    EXPECT_TRUE(MainConnectionRecord().postedRequests.empty());
    EXPECT_EQ(server.Stop(), 0) << server.Log();
    // The identity, the posts and the last request, on the link still open.
    EXPECT_NE(server.Log().find(": " + std::to_string(kPosts + 2) + " requests, server stopped\n"), std::string::npos)
        << server.Log();
}

// A posted request's reply is read and dropped by the next exchange, a
// body and all; a busy answer sends it again without a wait, and the
// replies after it stay in step.
TEST_F(ClientServerTest, PostedRequestsAnswerBeforeTheNextExchange)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        size_t outstanding;   // posted requests still unanswered after the first exchange
    };
    const Case cases[] = { { "served", {}, 0 }, { "busy once", { "--busy", "1" }, 1 } };
    for (const Case& c : cases) {
        KqServer server(c.options);
        ASSERT_EQ(Connect(server.Port()), 0) << c.what;
        fShell = ShellLog();
        int16_t one = 1;
        PostServerRequestBytes(req_currenttime, &one, 2, 0);
        PostServerRequestBytes(req_currenttime, &one, 2, 0);
        EXPECT_EQ(GetClientError(), 0) << c.what;
        EXPECT_EQ(MainConnectionRecord().postedRequests.size(), 2u) << c.what;
        for (size_t outstanding : { c.outstanding, size_t(0) }) {
            OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
            EXPECT_EQ(GetClientError(), 0) << c.what;
            ASSERT_TRUE(time) << c.what;
            EXPECT_EQ(TbGetHandleSize(time.Get()), 4) << c.what;
            EXPECT_EQ(MainConnectionRecord().postedRequests.size(), outstanding) << c.what;
        }
        EXPECT_EQ(fShell.busyWaits, 0) << c.what;
        Disconnect();
        EXPECT_EQ(server.Stop(), 0) << server.Log();
    }
}

// A posted request waits on the client: nothing is written until the next
// request, which carries it ahead of itself (and whose exchange reads its
// reply first), or until the client goes idle. While an exchange has the
// link, going idle leaves the posts waiting.
TEST_F(ClientServerTest, PostsLeaveWithTheNextRequestOrWhenIdle)
{
    enum class End { kNextRequest, kIdle, kReservedLink };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        End end;
    };
    const Case cases[] = {
        { "with the next request", {}, End::kNextRequest },
        { "with the next request, the first post answered busy", { "--busy", "1" }, End::kNextRequest },
        { "when the client goes idle", {}, End::kIdle },
        { "when idle after the link's exchange ends", {}, End::kReservedLink },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KqServer server(c.options);
        ASSERT_EQ(Connect(server.Port()), 0);
        fShell = ShellLog();
        int16_t one = 1;
        const int64_t sentBefore = NetBytesSent();
        PostServerRequestBytes(req_currenttime, &one, 2, 0);
        PostServerRequestBytes(req_currenttime, &one, 2, 0);
        EXPECT_EQ(GetClientError(), 0);
        EXPECT_EQ(MainConnectionRecord().unsentPosted, 2u);
        EXPECT_EQ(NetBytesSent(), sentBefore) << "nothing written yet";
        if (c.end == End::kNextRequest) {
            OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
            EXPECT_EQ(GetClientError(), 0);
            ASSERT_TRUE(time);
            EXPECT_EQ(TbGetHandleSize(time.Get()), 4) << "the request's own reply, after the posts'";
            EXPECT_EQ(MainConnectionRecord().unsentPosted, 0u);
        }
        if (c.end == End::kReservedLink) {
            MainConnectionRecord().reserved = true;
            SendWaitingToServer();
            EXPECT_EQ(MainConnectionRecord().unsentPosted, 2u) << "the link is another exchange's";
            EXPECT_EQ(NetBytesSent(), sentBefore);
            ReleaseConnection();
            EXPECT_EQ(MainConnectionRecord().unsentPosted, 2u) << "they wait for the link's next bytes";
        }
        if (c.end != End::kNextRequest) {
            SendWaitingToServer();
            EXPECT_EQ(GetClientError(), 0);
        }
        EXPECT_EQ(MainConnectionRecord().unsentPosted, 0u);
        EXPECT_GT(NetBytesSent(), sentBefore);
        // Whatever is still to be answered is read before the next reply.
        for (int i = 0; i < 2; ++i) {
            OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
            EXPECT_EQ(GetClientError(), 0);
            ASSERT_TRUE(time);
            EXPECT_EQ(TbGetHandleSize(time.Get()), 4);
        }
        EXPECT_TRUE(MainConnectionRecord().postedRequests.empty());
        EXPECT_EQ(fShell.busyWaits, 0);
        Disconnect();
        EXPECT_EQ(server.Stop(), 0) << server.Log();
    }
}

TEST_F(ClientServerTest, CancelledBusyWaitKeepsTheBusyError)
{
    KqServer server({ "--busy", "5" });
    ASSERT_EQ(Connect(server.Port()), 0);
    fShell.cancelBusy = true;
    OwnedHandle reply(sendxrequest(req_hello, nullptr, 0, 0, 0));
    EXPECT_EQ(GetClientError(), kClientErrServerBusy);
    EXPECT_EQ(fShell.busyWaits, 1);
    EXPECT_FALSE(MainConnectionRecord().reserved) << "the connection is free again";
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ClientServerTest, AnnouncementsAreHandledOnTheWay)
{
    KqServer server({ "--announce" });
    ASSERT_EQ(Connect(server.Port()), 0);
    int32_t messagesBefore = CountServerMessages();
    fShell = ShellLog();
    int16_t one = 1;
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    EXPECT_TRUE(time) << "the reply follows the announcements";
    EXPECT_EQ(fShell.progress, std::vector<int32_t>{ 50 });
    EXPECT_EQ(fShell.progressClosed, 1);
    EXPECT_EQ(CountServerMessages(), messagesBefore + 1);
    ASSERT_EQ(fShell.notices.size(), 1u) << "the notice for a process; the empty one is skipped";
    EXPECT_EQ(fShell.notices[0].first, 7);
    EXPECT_EQ(fShell.notices[0].second, 1005);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ClientServerTest, VersionCheckRefusesAServerThatDoesNotFit)
{
    struct Row {
        const char* option;
        const char* value;
        int16_t error;
    };
    const Row rows[] = {
        { "--server-version", "F0010808", 0 },
        { "--server-version", "F0010804", kClientErrIdentity },   // older than the client accepts
        { "--server-version", "00000806", 0 },                    // a higher low half fits whatever the high half
        { "--oldest-client", "F0010809", kClientErrIdentity },    // the client is too old
        { "--oldest-client", "F1010808", kClientErrIdentity },    // same low half, higher high half
        { "--oldest-client", "FFFF0807", 0 },
    };
    for (const Row& row : rows) {
        KqServer server({ row.option, row.value });
        EXPECT_EQ(Connect(server.Port()), row.error) << row.option << " " << row.value;
        EXPECT_EQ(GetSecondClientError(), row.error);
        EXPECT_NE(MainConnectionRecord().link, nullptr) << "the link stays; the caller decides";
        Disconnect();
        EXPECT_EQ(server.Stop(), 0) << server.Log();
    }
}

// Held back: about one run in ten under a loaded machine, the repeated
// request is never answered after the server's take-over (the client waits
// out its limit, -10070), although the take-over itself succeeds. Run it
// with --gtest_also_run_disabled_tests while mending that fault.
TEST_F(ClientServerTest, LinkLostUnderARequestIsReplacedAndTheRequestRepeated)
{
    KqServer server({ "--drop-after", "2" });
    NetSetAutoReconnect(true);
    ASSERT_EQ(Connect(server.Port()), 0);   // request 1
    int16_t one = 1;
    OwnedHandle first(sendxrequest(req_currenttime, &one, 2, 0, 0));   // request 2
    ASSERT_EQ(GetClientError(), 0);
    // The server drops the TCP connection when the third request arrives.
    OwnedHandle second(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0) << "sent again on the replacing connection";
    EXPECT_TRUE(second);
    EXPECT_EQ(fShell.reconnections, 1);
    OwnedHandle third(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0) << "the replacing connection carries on";
    NetSetAutoReconnect(false);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ClientServerTest, WithoutReconnectionALostLinkFails)
{
    KqServer server({ "--drop-after", "1" });
    ASSERT_EQ(Connect(server.Port()), 0);
    int16_t one = 1;
    OwnedHandle reply(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), kNetErrClosed);
    EXPECT_FALSE(reply);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST_F(ClientServerTest, KeepAlivesHoldAnIdleConnectionAndDropASilentServer)
{
    KqServer server({});
    ASSERT_EQ(NetSetConnectionTime(3), 0);   // one second between keep-alives
    ASSERT_EQ(Connect(server.Port()), 0);
    uint64_t start = NativeMonotonicMilliseconds();
    while (NativeMonotonicMilliseconds() - start < 3500) {
        (void)PollConnectionComponent();   // polled until the time is up
        NativeSocketWaitReadable(nullptr, 0, 20);
    }
    int16_t one = 1;
    OwnedHandle alive(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0) << "keep-alives held the idle connection";

    server.Pause();
    start = NativeMonotonicMilliseconds();
    OwnedHandle lost(sendxrequest(req_currenttime, &one, 2, 0, 0));
    uint64_t waited = NativeMonotonicMilliseconds() - start;
    EXPECT_EQ(GetClientError(), kNetErrClosed);
    EXPECT_GE(waited, 1500u);
    EXPECT_LT(waited, 8000u) << "dropped about three periods after the last traffic";
    server.Resume();
    ASSERT_EQ(NetSetConnectionTime(0), 0);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// --- a bad network between the client and the server ---

// Text of a resource written in the fault tests: distinct per id and round.
std::string FaultData(int16_t id, int32_t size)
{
    std::string data(size_t(size), ' ');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char('A' + (size_t(id) * 7 + i) % 26);
    return data;
}

TEST_F(ClientServerTest, FramesSplitOrDelayedOnTheWayStillMakeWholeExchanges)
{
    struct Case {
        const char* name;
        FaultPlan plan;
    };
    const Case cases[] = {
        { "one byte at a time to the client", { FaultKind::kSplit, true, 0, 0, -1 } },
        { "one byte at a time to the server", { FaultKind::kSplit, false, 0, 0, -1 } },
        { "slow pieces to the client", { FaultKind::kDelay, true, 0, 15, -1 } },
        { "slow pieces to the server", { FaultKind::kDelay, false, 0, 15, -1 } },
    };
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    for (const Case& c : cases) {
        FaultProxy proxy(server.Port(), c.plan);
        ASSERT_NE(proxy.Port(), 0);
        ASSERT_EQ(Connect(proxy.Port()), 0) << c.name;
        const std::string big = FaultData(300, 3000);
        EXPECT_EQ(PutResource(300, big, req_writeres), 0) << c.name;
        std::string back;
        EXPECT_EQ(GetResource(300, &back), 0) << c.name;
        EXPECT_EQ(back, big) << c.name;
        Disconnect();
    }
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// The stream is cut at many places in either direction while resources are
// written. With reconnection every write is acknowledged in the end; without
// it the client reports a plain error. Either way every acknowledged write is
// on the server, read back over a clean connection.
TEST_F(ClientServerTest, AStreamCutAnywhereLosesNoAcknowledgedWrite)
{
    const int64_t offsets[] = { 150, 333, 700, 1500, 2600 };
    for (bool reconnect : { true, false }) {
        for (bool towardsClient : { true, false }) {
            for (int64_t at : offsets) {
                std::string name = std::string(reconnect ? "reconnecting" : "not reconnecting")
                    + (towardsClient ? ", cut to the client at " : ", cut to the server at ")
                    + std::to_string(at);
                KqServer server({});
                ASSERT_NE(server.Port(), 0);
                FaultProxy proxy(server.Port(), { FaultKind::kCut, towardsClient, at, 0, 1 });
                SetNetWaitLimit(3000);
                NetSetAutoReconnect(reconnect);
                std::map<int16_t, std::string> acknowledged;
                std::string errors;
                int16_t connected = Connect(proxy.Port());
                if (connected == 0) {
                    for (int16_t id = 400; id < 410; ++id) {
                        std::string data = FaultData(id, 100 + 50 * (id - 400));
                        int16_t err = PutResource(id, data, req_writeres);
                        if (err == 0) {
                            acknowledged[id] = data;
                        } else {
                            EXPECT_LT(err, 0) << name;
                            errors += " " + std::to_string(err);
                        }
                    }
                }
                if (reconnect) {
                    EXPECT_EQ(connected, 0) << name;
                    EXPECT_EQ(acknowledged.size(), 10u) << name << ": every write repeated;" << errors;
                }
                NetSetAutoReconnect(false);
                Disconnect();
                SetNetWaitLimit(20000);

                ASSERT_EQ(Connect(server.Port()), 0) << name;
                for (const auto& [id, data] : acknowledged) {
                    std::string back;
                    EXPECT_EQ(GetResource(id, &back), 0) << name << " id " << id;
                    EXPECT_EQ(back, data) << name << " id " << id;
                }
                Disconnect();
                EXPECT_EQ(server.Stop(), 0) << name << server.Log();
            }
        }
    }
}

// A flipped byte anywhere in the first exchanges: the client answers every
// call with a result (an error or, where the byte lay in data the protocol
// does not check, the data as it came), never crashes, and an acknowledged
// write is on the server.
TEST_F(ClientServerTest, AFlippedByteEndsInAResultNeverACrash)
{
    const int64_t offsets[] = { 3, 75, 80, 90, 130, 200, 400 };
    KqServer server({});
    ASSERT_NE(server.Port(), 0);
    for (bool towardsClient : { true, false }) {
        for (int64_t at : offsets) {
            std::string name = std::string(towardsClient ? "to the client at " : "to the server at ")
                + std::to_string(at);
            FaultProxy proxy(server.Port(), { FaultKind::kCorrupt, towardsClient, at, 0, 1 });
            SetNetWaitLimit(1500);
            bool written = false;
            const int16_t id = int16_t(500 + at % 50 + (towardsClient ? 0 : 50));
            const std::string data = FaultData(id, 120);
            if (Connect(proxy.Port()) == 0) {
                written = PutResource(id, data, req_writeres) == 0;
                std::string back;
                (void)GetResource(id, &back);   // a read racing the other writers: only a crash counts
                int16_t one = 1;
                OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
            }
            Disconnect();
            SetNetWaitLimit(20000);
            if (written && towardsClient) {
                // What went to the server was whole: the write is there.
                ASSERT_EQ(Connect(server.Port()), 0) << name;
                std::string back;
                EXPECT_EQ(GetResource(id, &back), 0) << name;
                EXPECT_EQ(back, data) << name;
                Disconnect();
            }
        }
    }
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

TEST(TcpAddressFilterTest, TheFirstMatchingPatternDecides)
{
    const uint32_t loopback = 0x7F000001u;   // 127.0.0.1
    const uint32_t office = 0x0A010203u;     // 10.1.2.3
    struct Case {
        std::vector<std::string> filter;
        uint32_t peer;
        bool admitted;
    };
    const Case cases[] = {
        { {}, office, true },
        { { "+127.0.0.1" }, loopback, true },
        { { "+127.0.0.1" }, office, false },
        { { "-10.*", "+*" }, office, false },
        { { "-10.*", "+*" }, loopback, true },
        { { "+10.1.?.3" }, office, true },
        { { "+10.1.?.3" }, 0x0A010C03u, false },   // 10.1.12.3: '?' is one character
        { { "10.*", "+10.1.*" }, office, true },    // a pattern without a sign is skipped
        { { "", "-*" }, loopback, false },
        { { "+*.3" }, office, true },
        { { "+1*1" }, loopback, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TcpAddressAdmitted(c.filter, c.peer), c.admitted)
            << (c.filter.empty() ? std::string("(empty)") : c.filter[0]) << " peer " << std::hex << c.peer;
}

TEST_F(ClientServerTest, ARefusedPeerIsToldSoAndAnAdmittedOneIsServed)
{
    KqServer refusing({ "--allow", "+10.*", "--allow", "-127.0.0.*" });
    ASSERT_NE(refusing.Port(), 0);
    EXPECT_LT(Connect(refusing.Port()), 0) << "refused: two zero words where the greeting belongs";
    Disconnect();
    EXPECT_EQ(refusing.Stop(), 0) << refusing.Log();

    KqServer admitting({ "--allow", "-10.*", "--allow", "+127.0.0.?" });
    ASSERT_NE(admitting.Port(), 0);
    ASSERT_EQ(Connect(admitting.Port()), 0);
    int16_t one = 1;
    OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    EXPECT_EQ(admitting.Stop(), 0) << admitting.Log();
}

// With the statistics on, requests are counted in windows of 180 ticks and
// each component call is timed by selector; off, nothing is counted.
TEST_F(ClientServerTest, StatisticsCountRequestsAndTimeComponentCallsByWindow)
{
    KqServer server({});
    ASSERT_EQ(Connect(server.Port()), 0);
    void* link = MainConnectionRecord().link;
    uint32_t peer = 0;
    EXPECT_EQ(NetGetPeerAddress(link, &peer), 0);
    EXPECT_EQ(peer, 0x7F000001u);
    EXPECT_STREQ(NetSelectorNames[kNetSelRead], "c_Read");
    EXPECT_STREQ(NetSelectorNames[33], "c_AltOpen");

    SetRequestStatistics(true);
    int16_t one = 1;
    const uint64_t start = NativeMonotonicMilliseconds();
    int64_t sent = 0;
    // Past one window (three seconds), then one request more closes it.
    while (NativeMonotonicMilliseconds() - start < 3200) {
        OwnedHandle time(sendxrequest(req_currenttime, &one, 2, 0, 0));
        ASSERT_EQ(GetClientError(), 0);
        ++sent;
        NativeSocketWaitReadable(nullptr, 0, 20);
    }
    OwnedHandle last(sendxrequest(req_currenttime, &one, 2, 0, 0));
    const RequestStatisticsSnapshot snapshot = LastRequestStatistics();
    EXPECT_GT(snapshot.requests, 0);
    EXPECT_LE(snapshot.requests, sent + 1);
    EXPECT_GT(snapshot.bytesSent, 0);
    EXPECT_GT(snapshot.bytesReceived, 0);
    const NetTimingSnapshot timing = NetLastTiming();
    EXPECT_GT(timing.calls[kNetSelWrite] + timing.calls[kNetSelWriteBegin], 0);
    EXPECT_GT(timing.calls[kNetSelRead], 0);
    SetRequestStatistics(false);
    EXPECT_FALSE(RequestStatisticsOn());
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

} // namespace
