// The request channel over the in-process transport: requests reach the
// dispatcher as the client of the transport, payloads are converted for a
// peer of the other order without changing the caller's bytes, the bytes
// after a reply are received exactly, and an absent transport fails cleanly.
#include "server/tests/InProcessTransport.h"

#include "server/tests/ServerTestSupport.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteSwapDescription.h"
#include "net/RequestChannel.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"

#include <cstring>

namespace InProcessTransportTest_local {

namespace {

using InProcessTransportTest = ServerTest;

TEST_F(InProcessTransportTest, WithoutTransportEveryRequestFails)
{
    ASSERT_FALSE(HasRequestTransport());
    uint32_t before = TbTickCount();
    EXPECT_EQ(sendxrequest(req_hello, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetClientError(), kRequestErrNotConnected);
    EXPECT_GE(gLastRequestTick, before);
    char buffer[4];
    EXPECT_EQ(ReceiveFromServer(buffer, 4), kRequestErrNotConnected);
    EXPECT_EQ(ReceiveServerNotices(), 0);
}

TEST_F(InProcessTransportTest, RequestsArriveAsTheTransportsClient)
{
    ConnectClient();
    ASSERT_TRUE(HasRequestTransport());
    PutOnServer(fStructureRef, FourCC("TEXT"), 1, "x");
    uint8_t key[12] = {};
    std::vector<uint8_t> wire = Key(fStructureRef, FourCC("TEXT"), 1);
    std::memcpy(key, wire.data(), 12);
    Handle reply = sendxrequest(req_getreslock, key, 12, 0, 0);
    EXPECT_EQ(GetClientError(), 0);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(TbGetHandleSize(reply), 5);
    TbDisposeHandle(reply);
    EXPECT_EQ(fDispatcher->LockHolder(fStructureRef, FourCC("TEXT"), 1), fTransport->ClientID());

    DisconnectClient();
    EXPECT_FALSE(HasRequestTransport());
    EXPECT_EQ(fDispatcher->LockHolder(fStructureRef, FourCC("TEXT"), 1), 0);
}

TEST_F(InProcessTransportTest, PayloadIsConvertedForThePeerAndLeftAsItWas)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0) << ByteSwapErrorText();
    fDispatcher->SetWireOrder(kByteOrderBig);
    ConnectClient();
    ASSERT_EQ(ConnectionByteOrder, kConnectionOtherOrder);
    SetServerTime(0x11223344);

    int16_t one = 1;
    Handle reply = sendxrequest(req_currenttime, &one, 2, 39, 66);
    EXPECT_EQ(one, 1);
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(TbGetHandleSize(reply), 4);
    uint32_t seconds;
    std::memcpy(&seconds, *reply, 4);
    EXPECT_EQ(seconds, 0x11223344u);
    TbDisposeHandle(reply);

    // A reply shorter than its description is refused: the holder is 2
    // bytes, the description asks for 4. The key is already in the wire's
    // order, so it goes without a send description.
    std::vector<uint8_t> key = Key(fStructureRef, FourCC("TEXT"), 1);
    EXPECT_EQ(sendxrequest(req_wholockedres, key.data(), 12, 0, 66), nullptr);
    EXPECT_EQ(GetClientError(), kRequestErrBadReply);
    UnloadByteSwapDescriptions();
}

TEST_F(InProcessTransportTest, BytesAfterTheReplyAreReceivedExactly)
{
    ConnectClient();
    for (int16_t id = 1; id <= 10; ++id)
        PutOnServer(fStructureRef, FourCC("TEXT"), id, "x");
    fDispatcher->SetMapReplyLimit(16);
    std::vector<uint8_t> key = Key(fStructureRef, 0, 0);
    Handle reply = sendxrequest(req_getresmap, key.data(), 12, 0, 0);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(TbGetHandleSize(reply), 16);
    uint32_t extra;
    std::memcpy(&extra, *reply, 4);
    TbDisposeHandle(reply);
    ASSERT_GT(extra, 2u);

    std::vector<char> rest(extra + 1);
    EXPECT_EQ(ReceiveFromServer(rest.data(), 2), 0);
    EXPECT_EQ(ReceiveFromServer(rest.data(), int32_t(extra)), kRequestErrBadReply)
        << "only extra - 2 bytes are left";
    EXPECT_EQ(ReceiveFromServer(rest.data(), int32_t(extra) - 2), 0);
    EXPECT_EQ(ReceiveFromServer(rest.data(), 1), kRequestErrBadReply);
}

} // namespace

} // namespace InProcessTransportTest_local
