// Server semaphores (requests 14 and 15) across the dispatcher: the
// client's own request channel (through the in-process transport) is one
// link, the fixture's other client a second one. A name is held by one link
// at a time, only its holder clears it, and a link's names go with it; the
// requests cross the wire in either byte order.
#include "server/RequestDispatcher.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/SharedRequestCodes.h"
#include "net/RequestChannel.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteSwapDescription.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <string>
#include <vector>

namespace ServerSemaphoreRequestsTest_local {

namespace {

// Passed with set and test requests, which are answered with one 16-bit word. A clear has no reply
// and passes 0 in its place.
constexpr int16_t kSwapReplyWord = 39;

// Drives the same semaphore table from two sides. ClientRequest goes through the client's channel
// in host order and leaves swapping to the descriptions, while OtherRequest writes wire order
// itself and calls the dispatcher. Comparing the two shows that both byte orders lead to the same
// names and holders.
class ServerSemaphoreRequestsTest : public ServerTest {
protected:
    // Through the client's channel: the 16-bit reply of a set or test, -99
    // when none came.
    int16_t ClientRequest(const std::string& name, int16_t mode, int32_t ticks = 0)
    {
        uint8_t payload[kSemaphoreRequestLength] = {};
        // The name is a length byte and its characters in a 32-byte field, followed by ticks at 32
        // and mode at 36. The copy is unchecked, so a name may have at most 31 characters.
        payload[0] = uint8_t(name.size());
        std::memcpy(payload + 1, name.data(), name.size());
        std::memcpy(payload + 32, &ticks, sizeof ticks);
        std::memcpy(payload + 36, &mode, sizeof mode);
        const bool clear = mode == kSemaphoreModeClear;
        // Test shares the request code of set and differs only in the mode; clear has a code of
        // its own.
        OwnedHandle reply(sendxrequest(clear ? req_clearsemaphore : req_setsemaphore, payload, sizeof payload,
            kSwapSemaphoreRequest, clear ? int16_t(0) : kSwapReplyWord));
        EXPECT_EQ(GetClientError(), 0) << name << " mode " << mode;
        if (reply.Get() == nullptr || TbGetHandleSize(reply.Get()) < 2)
            return -99;
        int16_t value = 0;
        std::memcpy(&value, *reply.Get(), sizeof value);
        return value;
    }
    // The other link's request, straight to the dispatcher in its order.
    DispatchResult OtherRequest(const std::string& name, int16_t mode, size_t cut = 0)
    {
        WireWriter writer(fDispatcher->WireOrder() != HostByteOrder());
        uint8_t field[32] = {};
        field[0] = uint8_t(name.size());
        std::memcpy(field + 1, name.data(), name.size());
        writer.PutBytes(field, sizeof field);
        writer.PutS32(0);
        writer.PutS16(mode);
        std::vector<uint8_t> payload = writer.Bytes();
        payload.resize(payload.size() - cut);
        return OtherClientRequest(mode == kSemaphoreModeClear ? req_clearsemaphore : req_setsemaphore, payload);
    }
    // Wants a reply of exactly two bytes and gives -99 otherwise, so that no reply cannot pass for
    // the 0 of a name obtained.
    int16_t ReplyOf(const DispatchResult& result)
    {
        if (!result.hasReply || result.reply.size() != 2)
            return -99;
        WireReader reader(result.reply.data(), 2, fDispatcher->WireOrder() != HostByteOrder());
        int16_t value = -99;
        (void)reader.GetS16(&value);   // a short reply leaves -99
        return value;
    }
};

TEST_F(ServerSemaphoreRequestsTest, OneLinkHoldsANameUntilItClearsItOrEnds)
{
    // Loaded once for both passes, since the client's channel needs the descriptions to swap its
    // requests and replies.
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "the server in the other byte order" : "the same byte order");
        if (swapped) {
            // Set before the client connects. OtherRequest and ReplyOf ask for the order on every
            // call, so they follow the change.
            fDispatcher->SetWireOrder(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
        }
        ConnectClient();
        const int16_t client = fTransport->ClientID();

        EXPECT_EQ(ClientRequest("Wiring", kSemaphoreModeSet, 120), 0) << "obtained";
        EXPECT_EQ(ClientRequest("Wiring", kSemaphoreModeSet), 1) << "a held name is refused to its holder too";
        EXPECT_EQ(ReplyOf(OtherRequest("Wiring", kSemaphoreModeSet)), 1) << "refused to the other link";
        EXPECT_EQ(ReplyOf(OtherRequest("Wiring", kSemaphoreModeTest)), client) << "the holder's link";
        // A clear is never answered, even when it has no effect, so the test request on the next
        // line has to show that the name is still held.
        EXPECT_EQ(OtherRequest("Wiring", kSemaphoreModeClear).hasReply, false);
        EXPECT_EQ(ClientRequest("Wiring", kSemaphoreModeTest), client) << "another link cannot clear it";

        ClientRequest("Wiring", kSemaphoreModeClear);
        EXPECT_EQ(ClientRequest("Wiring", kSemaphoreModeTest), 0) << "cleared by its holder";
        EXPECT_EQ(ReplyOf(OtherRequest("Wiring", kSemaphoreModeSet)), 0) << "now the other link's";
        // The other link holds "Wiring" at this point, so obtaining "wiring" proves that they are
        // two names.
        EXPECT_EQ(ClientRequest("wiring", kSemaphoreModeSet), 0) << "names are told apart by case";

        DisconnectClient();
        ConnectClient();
        EXPECT_EQ(ClientRequest("wiring", kSemaphoreModeSet), 0) << "the ended link's name went with it";
        EXPECT_EQ(ClientRequest("Wiring", kSemaphoreModeSet), 1) << "the other link still holds its own";
        // The other link outlives the pass. Without this clear it would still hold "Wiring", and
        // the first set of the second pass would be refused.
        OtherRequest("Wiring", kSemaphoreModeClear);
        ClientRequest("wiring", kSemaphoreModeClear);
        DisconnectClient();
    }
    UnloadByteSwapDescriptions();
}

TEST_F(ServerSemaphoreRequestsTest, MalformedRequestsAreRefused)
{
    struct Case {
        const char* what;
        std::string name;
        int16_t mode;
        size_t cut;
    };
    // Mode 7 travels under the set code, as does every mode but clear. The first two cases keep a
    // valid name, so only the length can be the reason for the refusal.
    const Case cases[] = {
        {"a short payload", "Wiring", kSemaphoreModeSet, 1},
        {"no mode", "Wiring", kSemaphoreModeTest, 2},
        {"an empty name", "", kSemaphoreModeSet, 0},
        {"an unknown mode", "Wiring", 7, 0},
    };
    for (const Case& c : cases) {
        const DispatchResult result = OtherRequest(c.name, c.mode, c.cut);
        EXPECT_EQ(result.error, kServerErrBadPayload) << c.what;
        EXPECT_FALSE(result.hasReply) << c.what;
    }
    // A refused request must not leave its name behind.
    EXPECT_TRUE(fDispatcher->Semaphores().empty());
}

} // namespace

} // namespace ServerSemaphoreRequestsTest_local
