// The registered clients and the server processes across the dispatcher
// (requests 146 and 173 to 177), three links talking straight to it in
// either byte order: a name belongs to the link that registered it, calls
// for it wait until that link takes them, in order, and go with the link.
#include "server/RequestDispatcher.h"
#include "server/ServedClientCalls.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "framework/core/ByteSwap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ServerClientCallRequestsTest_local {

namespace server_client_calls_test {

// Drives the dispatcher with hand-built payloads and compares the error codes and reply bytes it
// returns. The fixture's helpers lay out names, registrations and calls in the dispatcher's
// current byte order, send them on a chosen link and decode the list of names. The first test
// takes two registered links and a caller through a whole life cycle, once in each byte order. The
// second sends damaged payloads and then fills a client's queue to its limit. Payloads have to be
// built after the byte order is set, because the helpers ask the dispatcher for it at that moment.
constexpr int16_t kExecOnServer = 146;
constexpr int16_t kRegister = 173;
constexpr int16_t kUnregister = 174;
constexpr int16_t kList = 175;
constexpr int16_t kCall = 176;
constexpr int16_t kTakeCall = 177;

class ServerClientCallRequestsTest : public ServerTest {
protected:
    bool Swapped() const { return fDispatcher->WireOrder() != HostByteOrder(); }
    // A name field is 32 bytes: a length byte, up to 31 characters, then zeros. "Station A" gives
    // 9, its nine characters and 22 zeros.
    static void PutName(WireWriter* writer, const std::string& name)
    {
        uint8_t field[32] = {};
        field[0] = uint8_t(name.size());
        std::memcpy(field + 1, name.data(), std::min<size_t>(name.size(), 31));
        writer->PutBytes(field, 32);
    }
    // Two name fields, 64 bytes in all, so the registered name's length byte is at offset 32.
    // Registering, unregistering and taking a call all use this same payload.
    std::vector<uint8_t> Registration(const std::string& name)
    {
        WireWriter writer(Swapped());
        PutName(&writer, "owner");
        PutName(&writer, name);
        return writer.Bytes();
    }
    // The fixed part is 32 + 32 + 68 + 2 = 134 bytes, with the method ahead of the client. The
    // count is written as given, whatever the parameters, so that a test can send a count that
    // doesn't fit.
    std::vector<uint8_t> CallFor(const std::string& client, const std::string& method, int16_t count,
        const std::string& parameters)
    {
        WireWriter writer(Swapped());
        PutName(&writer, method);
        PutName(&writer, client);
        writer.PutBytes(std::string(68, '\0').data(), 68);
        writer.PutS16(count);
        // A text parameter: a plain value's descriptor (no variable, no
        // index, no element, kind 3), type 2, s16 length and the text.
        if (!parameters.empty()) {
            // The descriptor's parts come to 32 + 4 + 4 + 2 + 4 = 46 bytes. The kind goes out as
            // two raw bytes, 3 then 0, in either byte order, while the text's length follows the
            // wire order. With "first parameter" the call takes 134 + 46 + 1 + 2 + 15 = 198 bytes.
            std::vector<uint8_t> descriptor(kCallDescriptorSize, 0);
            descriptor[40] = 3;
            writer.PutBytes(descriptor.data(), 32);
            writer.PutS32(-1);
            writer.PutS32(-1);
            writer.PutBytes(descriptor.data() + 40, 2);
            writer.PutS32(0);
            writer.PutU8(2);
            writer.PutS16(int16_t(parameters.size()));
            writer.PutBytes(parameters.data(), int32_t(parameters.size()));
        }
        return writer.Bytes();
    }
    DispatchResult Send(int16_t link, int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(link, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    // The list as "name:link" entries.
    std::vector<std::string> Listed(int16_t link)
    {
        const DispatchResult result = Send(link, kList, {0});
        std::vector<std::string> names;
        EXPECT_EQ(result.error, 0);
        WireReader reader(result.reply.data(), int32_t(result.reply.size()), Swapped());
        // Stays -1 if the count can't be read, so the loop is skipped instead of running on a
        // made-up count.
        int16_t count = -1;
        EXPECT_TRUE(reader.GetS16(&count));
        for (int16_t i = 0; i < count; ++i) {
            uint8_t field[32] = {};
            int32_t number = 0;
            EXPECT_TRUE(reader.GetBytes(field, 32) && reader.GetS32(&number));
            names.push_back(std::string(reinterpret_cast<char*>(field + 1), field[0]) + ":" + std::to_string(number));
        }
        // Each entry is a 32-byte name and a 4-byte link number, so two names make a reply of 2 +
        // 2 * 36 = 74 bytes. Anything beyond the counted entries fails here.
        EXPECT_EQ(reader.Remaining(), 0);
        return names;
    }
};

TEST_F(ServerClientCallRequestsTest, ANameIsItsLinksAndItsCallsWaitForThatLinkInOrder)
{
    // Both passes share one dispatcher and use the same names, so each pass has to end with
    // nothing registered or the next one's first registration would be refused.
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "the server in the other byte order" : "the same byte order");
        fDispatcher->SetWireOrder(swapped ? (HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig)
                                          : HostByteOrder());
        const int16_t a = fDispatcher->ConnectClient();
        const int16_t b = fDispatcher->ConnectClient();
        const int16_t caller = fOtherClient;

        EXPECT_EQ(Send(a, kRegister, Registration("Station A")).error, 0);
        // The refused registration must not take the name over: the list below still shows
        // "Station A" with the first link's number.
        EXPECT_EQ(Send(b, kRegister, Registration("Station A")).error, kServerErrNameTaken);
        EXPECT_EQ(Send(b, kRegister, Registration("Station B")).error, 0);
        EXPECT_EQ(Listed(caller), (std::vector<std::string>{"Station A:" + std::to_string(a),
                                      "Station B:" + std::to_string(b)}));

        // The two calls differ in count and length, so comparing the replies shows which one was
        // handed out.
        const std::vector<uint8_t> first = CallFor("Station B", "Client call", 1, "first parameter");
        const std::vector<uint8_t> second = CallFor("Station B", "Client call", 0, "");
        EXPECT_EQ(Send(caller, kCall, first).error, 0);
        EXPECT_EQ(Send(caller, kCall, second).error, 0);
        EXPECT_EQ(Send(caller, kCall, CallFor("Nobody", "Client call", 0, "")).error, kServerErrNoSuchClient);

        // A refused take must also leave the queue alone, since the owner still gets the first
        // call right after this.
        EXPECT_EQ(Send(a, kTakeCall, Registration("Station B")).error, kServerErrNoSuchClient)
            << "only the name's link takes its calls";
        DispatchResult taken = Send(b, kTakeCall, Registration("Station B"));
        EXPECT_EQ(taken.error, 0);
        EXPECT_EQ(taken.reply, first) << "the oldest call, as it came";
        EXPECT_EQ(Send(b, kTakeCall, Registration("Station B")).reply, second);
        taken = Send(b, kTakeCall, Registration("Station B"));
        // An empty queue is a success with an empty reply, unlike the error that a link not owning
        // the name receives.
        EXPECT_TRUE(taken.hasReply);
        EXPECT_TRUE(taken.reply.empty()) << "none waits";

        // Unregistering another link's name reports no error but changes nothing, so only the list
        // can show that the name survived.
        EXPECT_EQ(Send(a, kUnregister, Registration("Station B")).error, 0);
        EXPECT_EQ(Listed(caller).size(), 2u) << "another link's registration stays";
        // Leaves a call waiting when its link goes. Were it kept for the name, the second pass
        // would take it first and find its count in the wrong byte order.
        EXPECT_EQ(Send(caller, kCall, first).error, 0);
        fDispatcher->DisconnectClient(b);
        EXPECT_EQ(Listed(caller), (std::vector<std::string>{"Station A:" + std::to_string(a)}))
            << "a link's registration and its calls go with it";
        EXPECT_EQ(Send(a, kUnregister, Registration("Station A")).error, 0);
        EXPECT_TRUE(Listed(caller).empty());

        // The server runs no methods: no process is started.
        WireWriter process(Swapped());
        PutName(&process, "Client call");
        PutName(&process, "Server call");
        process.PutS32(32000);
        process.PutS32(1);
        process.PutS16(-1);
        process.PutU8(0);
        process.PutU8(0);
        // The request is 32 + 32 + 4 + 4 + 2 + 1 + 1 = 76 bytes. Four zero bytes come back, which
        // read as 0 in either byte order.
        const DispatchResult started = Send(caller, kExecOnServer, process.Bytes());
        EXPECT_EQ(started.error, 0);
        EXPECT_EQ(started.reply, std::vector<uint8_t>(4, 0));
        fDispatcher->DisconnectClient(a);
    }
}

TEST_F(ServerClientCallRequestsTest, MalformedRequestsAndTooManyWaitingCallsAreRefused)
{
    // Gives the calls below an existing client, so that they are refused for their own damage and
    // not for an unknown name.
    const int16_t link = fDispatcher->ConnectClient();
    ASSERT_EQ(Send(link, kRegister, Registration("Station")).error, 0);
    std::vector<uint8_t> shortRegistration = Registration("Station");
    shortRegistration.pop_back();
    std::vector<uint8_t> longName = Registration("Station");
    // Overwrites the second name's length byte with 40, more than the 31 characters a field can
    // hold. The payload keeps its full 64 bytes, so only the length is wrong.
    longName[32] = 40;
    std::vector<uint8_t> shortCall = CallFor("Station", "Client call", 0, "");
    // Leaves 133 of 134 bytes, which cuts the parameter count in half.
    shortCall.pop_back();
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
    };
    // Each case breaks one rule. The server process is 75 bytes, one short of the full request.
    const Case cases[] = {
        {"a short registration", kRegister, shortRegistration},
        {"an empty name", kRegister, Registration("")},
        {"a name past 31 characters", kTakeCall, longName},
        {"a short call", kCall, shortCall},
        {"a negative count", kCall, CallFor("Station", "Client call", -1, "")},
        {"a call without a method", kCall, CallFor("Station", "", 0, "")},
        {"a short server process", kExecOnServer, std::vector<uint8_t>(75, 0)},
    };
    for (const Case& c : cases) {
        const DispatchResult result = Send(fOtherClient, c.code, c.payload);
        EXPECT_EQ(result.error, kServerErrBadPayload) << c.what;
        EXPECT_FALSE(result.hasReply) << c.what;
    }
    // No link takes these calls, so they pile up. Every one has to be accepted, which also shows
    // that the refused calls above used no place in the queue.
    for (size_t i = 0; i < kMostWaitingCalls; ++i)
        ASSERT_EQ(Send(fOtherClient, kCall, CallFor("Station", "Client call", 0, "")).error, 0);
    EXPECT_EQ(Send(fOtherClient, kCall, CallFor("Station", "Client call", 0, "")).error, kServerErrCallsWaiting);
}

} // namespace server_client_calls_test

} // namespace ServerClientCallRequestsTest_local
