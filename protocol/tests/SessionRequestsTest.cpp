// A link's session requests: what the client's encoder writes, the
// server's decoder reads back in either wire order; the replies the server
// writes, the client reads back; a payload of the wrong size or without
// the marker is refused and leaves nothing read.
#include "protocol/SessionRequests.h"

#include "protocol/SharedRequestCodes.h"
#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the session requests, and two replies, through encoder, reader and decoder and compares
// the fields. DecodeAll serves the decoders that need only the payload's length; the one for
// validation also needs a table count and is called directly, as are the reply decoders, which
// take no length. TransactionWireIsForeign is true on a host that stores the low byte first; given
// to the encoders as swap, it yields big-endian bytes on either kind of host. Many targets are
// filled beforehand with values that differ from the expected ones, so a field left unwritten
// shows up.
bool TransactionWireIsForeign()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Request is deduced from the target pointer. The vector's size serves both as the reader's bound
// and as the length the decoder checks, so a test changes a payload's length by changing the
// vector.
template <typename Request, typename Decode>
bool DecodeAll(const std::vector<uint8_t>& bytes, bool swap, Decode decode, Request* request)
{
    WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
    return decode(reader, int32_t(bytes.size()), request);
}

TEST(SessionRequestsTest, EachRequestRoundTripsInEitherOrder)
{
    for (const bool swap : {false, true}) {
        for (const bool exclusive : {false, true}) {
            // Starts as the opposite of what was sent, so the check fails if the decoder leaves
            // the field alone.
            StartTransactionRequest read{!exclusive};
            ASSERT_TRUE(DecodeAll(EncodeStartTransaction({exclusive}, swap), swap, DecodeStartTransaction, &read));
            EXPECT_EQ(read.exclusive, exclusive);
        }
        for (const std::vector<int32_t>& current : std::vector<std::vector<int32_t>>{
                 {}, {-1}, {7, kFirstTransactionRecord + 2, kReadOnlyRecordOffset + 5, INT32_MIN}}) {
            const std::vector<uint8_t> bytes = EncodeValidateTransaction({current}, swap);
            // Four bytes of marker and four for each table: the list of four gives 20 bytes and
            // the empty one 4.
            ASSERT_EQ(bytes.size(), 4 + 4 * current.size());
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            ValidateTransactionRequest read;
            // The payload carries no count of its tables, so the caller gives the number it
            // expects.
            ASSERT_TRUE(DecodeValidateTransaction(reader, int32_t(bytes.size()), int16_t(current.size()), &read));
            EXPECT_EQ(read.current, current) << "swap " << swap;

            ValidateTransactionReply reply{-9, current};
            WireWriter writer(swap);
            WriteValidateTransactionReply(reply, writer);
            WireReader back(writer.Bytes().data(), writer.Size(), swap);
            ValidateTransactionReply got;
            ASSERT_TRUE(DecodeValidateTransactionReply(back, current.size(), &got));
            EXPECT_EQ(got.status, -9);
            EXPECT_EQ(got.current, current);
        }
        for (const int16_t table : {int16_t(1), int16_t(-3), int16_t(INT16_MAX)}) {
            TableNumberRequest read;
            ASSERT_TRUE(DecodeAll(EncodeTableNumber({table}, swap), swap, DecodeTableNumber, &read));
            EXPECT_EQ(read.table, table);
        }
        for (const std::string& name : {std::string(), std::string("Logs 2026"), std::string(300, 'x')}) {
            LogFileRequest read{"old"};
            ASSERT_TRUE(DecodeAll(EncodeLogFile({name}), swap, DecodeLogFile, &read));
            // One byte holds the length, so at most 255 characters go out: 300 come back as 255.
            EXPECT_EQ(read.name, name.substr(0, 255));
        }
        LinkUserInfoRequest link;
        ASSERT_TRUE(DecodeAll(EncodeLinkUserInfo({-7}, swap), swap, DecodeLinkUserInfo, &link));
        EXPECT_EQ(link.link, -7);
        const LinkUserInfoReply info{"Station A", 513, std::string(40, 'p')};
        WireWriter infoWriter(swap);
        WriteLinkUserInfoReply(info, infoWriter);
        // The size is fixed whatever the names' lengths, because each name has a field of its own.
        ASSERT_EQ(infoWriter.Size(), kLinkUserInfoReplySize);
        WireReader infoReader(infoWriter.Bytes().data(), infoWriter.Size(), swap);
        LinkUserInfoReply gotInfo;
        ASSERT_TRUE(DecodeLinkUserInfoReply(infoReader, &gotInfo));
        EXPECT_EQ(gotInfo.station, "Station A");
        EXPECT_EQ(gotInfo.user, 513);
        EXPECT_EQ(gotInfo.process, std::string(31, 'p'));   // cut to its field
        for (const HelloRequest& hello : {HelloRequest{}, HelloRequest{true, kHelloQuitNotice}, HelloRequest{true, -2}}) {
            const std::vector<uint8_t> bytes = EncodeHello(hello, swap);
            EXPECT_EQ(bytes.size(), hello.hasValue ? 2u : 0u);
            // Both fields start wrong. With an empty payload the decoder must still write them:
            // hasValue goes from true to false and value from 9 to the default of HelloRequest.
            HelloRequest read{!hello.hasValue, 9};
            ASSERT_TRUE(DecodeAll(bytes, swap, DecodeHello, &read));
            EXPECT_EQ(read.hasValue, hello.hasValue);
            EXPECT_EQ(read.value, hello.value);
        }
        for (const ClockRequest& clock : {ClockRequest{}, ClockRequest{true, 1}}) {
            ClockRequest read{!clock.hasValue, 9};
            ASSERT_TRUE(DecodeAll(EncodeClock(clock, swap), swap, DecodeClock, &read));
            EXPECT_EQ(read.hasValue, clock.hasValue);
            EXPECT_EQ(read.value, clock.value);
        }
        ExcludedTablesRequest sent;
        // The first and last of the 32 bytes differ, so a shifted or reversed copy would fail the
        // comparison.
        sent.tables[0] = 0x81;
        sent.tables[31] = 0x7F;
        ExcludedTablesRequest read;
        ASSERT_TRUE(DecodeAll(EncodeExcludedTables(sent), swap, DecodeExcludedTables, &read));
        EXPECT_EQ(std::memcmp(read.tables, sent.tables, sizeof sent.tables), 0);
    }
    // Big-endian on the wire, the marker first.
    const bool foreign = TransactionWireIsForeign();
    EXPECT_EQ(EncodeValidateTransaction({{0x01020304}}, foreign),
        (std::vector<uint8_t>{'K', 'Q', 'T', 'V', 1, 2, 3, 4}));
    EXPECT_EQ(EncodeStartTransaction({true}, foreign), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(EncodeTableNumber({0x0102}, foreign), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(EncodeHello({true, kHelloQuitNotice}, foreign), (std::vector<uint8_t>{0, 1}));
}

TEST(SessionRequestsTest, PayloadsThatDoNotFitAreRefused)
{
    const std::vector<uint8_t> two = EncodeValidateTransaction({{1, 2}}, false);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t tables;
    };
    std::vector<uint8_t> badMarker = two;
    // One flipped bit in the marker's first byte is enough to have the payload refused.
    badMarker[0] ^= 1;
    std::vector<uint8_t> longer = two;
    longer.push_back(0);
    // Two tables make 12 bytes. The cases give 8 and 13 bytes for two tables, 12 where three
    // tables need 16, and no bytes where even zero tables need the marker's 4.
    const Case cases[] = {
        {"one table short", std::vector<uint8_t>(two.begin(), two.end() - 4), 2},
        {"a byte too many", longer, 2},
        {"more tables than sent", two, 3},
        {"the marker changed", badMarker, 2},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), int32_t(c.bytes.size()), false);
        ValidateTransactionRequest read{{42}};
        EXPECT_FALSE(DecodeValidateTransaction(reader, int32_t(c.bytes.size()), c.tables, &read)) << c.what;
        EXPECT_EQ(read.current, std::vector<int32_t>{42}) << c.what;
    }
    const std::vector<uint8_t> one(1, 0);
    StartTransactionRequest start;
    EXPECT_FALSE(DecodeAll(one, false, DecodeStartTransaction, &start));
    TableNumberRequest all{5};
    EXPECT_FALSE(DecodeAll(one, false, DecodeTableNumber, &all));
    EXPECT_EQ(all.table, 5);
    // The value is either absent or a whole 16-bit word, so 0 and 2 bytes fit while 1 and 3 do
    // not.
    for (const std::vector<uint8_t>& hello : {one, std::vector<uint8_t>(3, 0)}) {
        HelloRequest read{true, 9};
        EXPECT_FALSE(DecodeAll(hello, false, DecodeHello, &read)) << hello.size() << " bytes";
        EXPECT_EQ(read.value, 9);
        ClockRequest clock{true, 9};
        EXPECT_FALSE(DecodeAll(hello, false, DecodeClock, &clock)) << hello.size() << " bytes";
        EXPECT_EQ(clock.value, 9);
    }
    ExcludedTablesRequest excluded;
    EXPECT_FALSE(DecodeAll(std::vector<uint8_t>(31, 0xFF), false, DecodeExcludedTables, &excluded));
    // The bytes sent are 0xFF, so a zero here shows that no part of the short payload was copied.
    EXPECT_EQ(excluded.tables[0], 0);
    // A log name longer than the payload, a user reply one byte short, a
    // name field whose length byte runs past it.
    LogFileRequest log{"kept"};
    // The length byte promises 5 characters and only 2 follow.
    EXPECT_FALSE(DecodeAll(std::vector<uint8_t>{5, 'a', 'b'}, false, DecodeLogFile, &log));
    EXPECT_EQ(log.name, "kept");
    std::vector<uint8_t> info(kLinkUserInfoReplySize, 0);
    // This decoder takes no length, so the short payload is expressed through the reader's bound.
    WireReader shortInfo(info.data(), kLinkUserInfoReplySize - 1, false);
    LinkUserInfoReply user;
    EXPECT_FALSE(DecodeLinkUserInfoReply(shortInfo, &user));
    // Byte 0 is the length of the station's name. A length past the field is cut to
    // kLinkUserNameField - 1 and the reply is still accepted.
    info[0] = 200;
    WireReader longName(info.data(), kLinkUserInfoReplySize, false);
    ASSERT_TRUE(DecodeLinkUserInfoReply(longName, &user));
    EXPECT_EQ(user.station.size(), size_t(kLinkUserNameField - 1));
    // A reply short of its last table's number.
    WireWriter writer(false);
    WriteValidateTransactionReply({0, {1, 2}}, writer);
    WireReader cut(writer.Bytes().data(), writer.Size() - 1, false);
    ValidateTransactionReply reply;
    EXPECT_FALSE(DecodeValidateTransactionReply(cut, 2, &reply));
}

} // namespace
