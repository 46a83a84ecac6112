// The request channel's own rules that need no server: masking, version
// comparison, request names, and typed messages leaving as their encoders
// write them for the link's order.
#include "net/RequestChannel.h"

#include "protocol/ClientCallRequests.h"
#include "protocol/SessionRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Seven bytes hold one whole 32-bit word and three bytes over: XorMaskBuffer changes bytes 0 to 3
// and leaves 4, 5 and 6 as they are.
TEST(RequestChannelTest, MaskingXorsWholeWordsOnly)
{
    const uint32_t mask = 0xA5A55A5Au;
    uint8_t bytes[7] = { 1, 2, 3, 4, 5, 6, 7 };
    XorMaskBuffer(bytes, 7, mask);
    // Both the masked bytes and the plain ones are read through memcpy into a uint32_t, so the
    // comparison holds whichever byte order the machine has.
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    uint32_t original;
    const uint8_t first[4] = { 1, 2, 3, 4 };
    std::memcpy(&original, first, 4);
    EXPECT_EQ(word, original ^ mask);
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(bytes[5], 6);
    EXPECT_EQ(bytes[6], 7);
    XorMaskBuffer(bytes, 7, mask);
    const uint8_t back[7] = { 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ(std::memcmp(bytes, back, 7), 0) << "masking twice restores the bytes";

    uint8_t small[3] = { 9, 9, 9 };
    XorMaskBuffer(small, 3, mask);
    EXPECT_EQ(small[0], 9) << "a block under 4 bytes is not changed";
}

// The low 16 bits are compared first and the high 16 bits only settle a tie. So 0x00000809 is
// above 0xF0010808, because 0x0809 beats 0x0808 before 0x0000 and 0xF001 are looked at.
TEST(RequestChannelTest, VersionsCompareLowHalfFirst)
{
    struct Row {
        uint32_t a;
        uint32_t b;
        int32_t sign;
    };
    const Row rows[] = {
        { 0xF0010808u, 0xF0010808u, 0 },
        { 0xF0010808u, 0xF1010808u, -1 },   // same low half, higher high half
        { 0xF0010808u, 0x00000809u, -1 },   // higher low half wins whatever the high half
        { 0xF0010808u, 0xFFFF0807u, 1 },
    };
    for (const Row& row : rows) {
        int32_t c = CompareVersions(row.a, row.b);
        // Only the sign of the result counts, so it is brought down to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ((c > 0) - (c < 0), row.sign) << std::hex << row.a << " " << row.b;
    }
}

// Codes 0 and 202 are named, while 203 and -1 lie outside the names and 60 is a gap between them.
// A code without a name gives an empty string and not a null pointer, which EXPECT_STREQ would
// tell apart.
TEST(RequestChannelTest, RequestNamesByCode)
{
    EXPECT_STREQ(RequestName(0), "pasreq");
    EXPECT_STREQ(RequestName(41), "req_hello");
    EXPECT_STREQ(RequestName(196), "req_sendid2");
    EXPECT_STREQ(RequestName(202), "req_FinDeListeDesRequetes");
    EXPECT_STREQ(RequestName(60), "");
    EXPECT_STREQ(RequestName(203), "");
    EXPECT_STREQ(RequestName(-1), "");
}

TEST(RequestChannelTest, WithoutConnectionARequestFails)
{
    // The rest holds only while no transport is set, so a test that leaves one behind in the same
    // process stops this one here.
    ASSERT_FALSE(HasRequestTransport());
    EXPECT_EQ(sendxrequest(req_hello, nullptr, 0, 0, 0), nullptr);
    // A null reply carries no reason, so the caller reads it from GetClientError;
    // ReceiveFromServer returns the same code directly.
    EXPECT_EQ(GetClientError(), kRequestErrNotConnected);
    uint8_t buffer[4];
    EXPECT_EQ(ReceiveFromServer(buffer, 4), kRequestErrNotConnected);
}

// Records what each request carries, answering it in the server's place.
class Recorder final : public RequestInterceptor {
public:
    // Error 0 with an empty handle is what makes the senders below see Succeeded. The payload is
    // copied into sent, so the records do not depend on the sender's buffer after the call.
    bool Intercept(int16_t code, const void* payload, int32_t length, RequestResult* result) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        sent.emplace_back(code, std::vector<uint8_t>(bytes, bytes + length));
        *result = RequestResult(0, OwnedHandle());
        return true;
    }
    std::vector<std::pair<int16_t, std::vector<uint8_t>>> sent;
};

TEST(RequestChannelTest, TypedMessagesLeaveAsTheirEncodersWriteThemForTheLinksOrder)
{
    Recorder recorder;
    // The channel is given the recorder's address, so it must be taken out again before the
    // recorder goes out of scope at the end of the test.
    SetRequestInterceptor(&recorder);
    // The byte order is a global that other tests share; it is saved here and put back after both
    // passes.
    const int16_t order = ConnectionByteOrder;
    for (const bool swap : {false, true}) {
        // Each pass starts with an empty record, so that indexes 0 to 3 mean the messages of this
        // pass.
        recorder.sent.clear();
        ConnectionByteOrder = swap ? kConnectionOtherOrder : kConnectionSameOrder;
        const TableNumberRequest table{0x0102};
        EXPECT_TRUE(SendServerRequest(req_hello, table).Succeeded());
        PostServerRequest(req_hello, table);
        EXPECT_TRUE(SendServerRequest(req_hello, EmptyRequest{}).Succeeded());
        const OpaqueRequest opaque{{1, 2, 3}, 0};
        EXPECT_TRUE(SendServerRequest(req_hello, opaque).Succeeded());
        // A message that does not encode is not sent: its encoder's error.
        ServerProcessRequest miscounted{"m", "p", 0, 3, false, {}};
        EXPECT_EQ(SendServerRequest(req_ExecOnServer, miscounted).Error(), kCallNotEncoded);
        // Five messages were handed over but only four were recorded: the one that failed to
        // encode never reached the interceptor.
        ASSERT_EQ(recorder.sent.size(), 4u);
        // The expected bytes come from the encoder itself, so this checks that the channel passes
        // the right swap flag, not how the number is laid out.
        EXPECT_EQ(recorder.sent[0].second, EncodeTableNumber(table, swap));
        EXPECT_EQ(recorder.sent[1].second, EncodeTableNumber(table, swap)) << "posted alike";
        EXPECT_TRUE(recorder.sent[2].second.empty());
        EXPECT_EQ(recorder.sent[3].second, opaque.bytes) << "a method's own bytes as they are";
    }
    ConnectionByteOrder = order;
    SetRequestInterceptor(nullptr);
}

} // namespace
