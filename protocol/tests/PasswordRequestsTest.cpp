// The password system's requests: what the client's encoder writes, the
// server's decoder reads back in either wire order, and a payload shorter
// than its request (or a table that does not read whole) is refused with
// the request left as it was.
#include "protocol/PasswordRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The request is a single 16-bit word, so lengths 0 and 1 are all the short payloads there are.
TEST(PasswordRequestCodecTest, ThePluginGroupRoundTripsAndAShortOneIsRefused)
{
    for (const bool swap : {false, true}) {
        // The ids take in zero, a value that needs both bytes and a negative one, so a lost sign
        // or a missed swap would show in at least one of them.
        for (const int16_t id : {int16_t(0), int16_t(15000), int16_t(-2)}) {
            const std::vector<uint8_t> bytes = EncodePluginGroup({id}, swap);
            ASSERT_EQ(bytes.size(), 2u);
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            PluginGroupRequest read;
            ASSERT_TRUE(DecodePluginGroup(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.accessId, id);
        }
    }
    const std::vector<uint8_t> bytes = EncodePluginGroup({0x0102}, false);
    for (const int32_t length : {0, 1}) {
        // The reader and the decoder are given the same short length, although the buffer behind
        // them holds the whole word.
        WireReader reader(bytes.data(), length, false);
        PluginGroupRequest read{9};
        EXPECT_FALSE(DecodePluginGroup(reader, length, &read)) << length;
        EXPECT_EQ(read.accessId, 9) << length << ": the request is left as it was";
    }
}

// The output is opaque bytes with no length of its own in the payload, so the decoder takes its
// size from the length argument.
TEST(PasswordRequestCodecTest, AnExternalIdentificationTravelsAsTheModuleWroteIt)
{
    const ExternalIdentityRequest sent{{0x01, 0x02, 0x03, 0xFF}};
    for (const bool swap : {false, true}) {
        std::vector<uint8_t> bytes = EncodeRequest(sent, swap);
        EXPECT_EQ(bytes, sent.output) << "no byte of it converted";
        bytes.push_back(0x7E);   // a reader longer than the request
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        ExternalIdentityRequest read;
        // The length passed is 4 while the reader holds 5 bytes. The decoder must stop at the
        // length and leave the extra byte unread, or bytes that follow the request would become
        // part of the identification.
        ASSERT_TRUE(DecodeExternalIdentity(reader, int32_t(sent.output.size()), &read));
        EXPECT_EQ(read.output, sent.output);
        EXPECT_EQ(reader.Remaining(), 1);
    }
}

// One user record and one group are built once and sent through each codec in both orders. The
// payloads whose lengths are fixed by a field or a word are checked for size before they are
// decoded.
TEST(PasswordRequestCodecTest, TheUserAndGroupRequestsRoundTripInEitherOrder)
{
    UserRecord record = UserRecord::NewRecord();
    // The literal is split because a hex escape takes in every hex digit that follows it. Written
    // as one, "\x05Alice" would begin with the single character 0x5A and lose both the length byte
    // and the A.
    const unsigned char name[] = "\x05" "Alice";
    ASSERT_EQ(record.SetName(name), 0);
    GroupDefinition group;
    // Seven bytes are the length byte and the six characters; the literal's terminator is left
    // out.
    std::memcpy(group.name, "\x06" "Sales1", 7);
    group.owner = 2;
    // The members include a negative number and one above 255, so both the sign and the high byte
    // have to survive the swap.
    group.members = {1, -3, 300};
    for (const bool swap : {false, true}) {
        // A scrambled password carries its own length first: 3, then three bytes, which makes a
        // vector of four.
        const uint8_t scrambled[] = {3, 0xA1, 0xB2, 0xC3};
        const std::vector<uint8_t> test = EncodeTestPassword({{scrambled, scrambled + 4}, -1}, swap);
        // The password takes its full field even when it is shorter, so the user's number always
        // follows at the same place.
        ASSERT_EQ(test.size(), size_t(kTestPasswordFieldSize + 2));
        WireReader testReader(test.data(), int32_t(test.size()), swap);
        TestPasswordRequest readTest;
        ASSERT_TRUE(DecodeTestPassword(testReader, int32_t(test.size()), &readTest));
        EXPECT_EQ(readTest.scrambled, std::vector<uint8_t>(scrambled, scrambled + 4));
        EXPECT_EQ(readTest.user, -1);

        for (const int16_t number : {int16_t(1), int16_t(-2), int16_t(0x0203)}) {
            const std::vector<uint8_t> bytes = EncodeUserNumber({number}, swap);
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            UserNumberRequest read;
            ASSERT_TRUE(DecodeUserNumber(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.number, number);
            const std::vector<uint8_t> list = EncodeUserList({number}, swap);
            EXPECT_EQ(list, bytes) << "the list's mode is a word as a number is";
            WireReader listReader(list.data(), int32_t(list.size()), swap);
            UserListRequest readList;
            // A list request and a number request have the same bytes, so nothing in the payload
            // tells them apart; the caller has to pick the decoder.
            ASSERT_TRUE(DecodeUserList(listReader, int32_t(list.size()), &readList));
            EXPECT_EQ(readList.mode, number);
        }

        const std::vector<uint8_t> write = EncodeWriteUser({record, -2}, swap);
        ASSERT_EQ(write.size(), size_t(kUserRecordSize + 2));
        WireReader writeReader(write.data(), int32_t(write.size()), swap);
        WriteUserRequest readWrite;
        ASSERT_TRUE(DecodeWriteUser(writeReader, int32_t(write.size()), &readWrite));
        // The record comes back byte for byte in either order, since the comparison covers all of
        // it and not just the name set above.
        EXPECT_EQ(std::memcmp(readWrite.record.bytes, record.bytes, kUserRecordSize), 0);
        EXPECT_EQ(readWrite.user, -2);

        std::vector<uint8_t> table;
        // This encoder can fail, so it returns an error code, with 0 for success, and writes
        // through a pointer where the others return their bytes.
        ASSERT_EQ(EncodeGroupTable({{group, GroupDefinition()}}, swap, &table), 0);
        WireReader tableReader(table.data(), int32_t(table.size()), swap);
        GroupTableRequest readTable;
        ASSERT_TRUE(DecodeGroupTable(tableReader, int32_t(table.size()), &readTable));
        ASSERT_EQ(readTable.groups.size(), 2u);
        EXPECT_EQ(std::memcmp(readTable.groups[0].name, group.name, 7), 0);
        EXPECT_EQ(readTable.groups[0].owner, 2);
        EXPECT_EQ(readTable.groups[0].members, group.members);
        // The second group was left at its defaults. It still takes its place in the table and
        // comes back without members, so an empty group does not shift the numbering of those
        // after it.
        EXPECT_TRUE(readTable.groups[1].members.empty());
    }
    // A longer scrambled password is cut to its field on the way out and
    // on the way in.
    std::vector<uint8_t> overlong(1, 40);
    // The vector agrees with its length byte: one byte holding 40 and forty characters, more than
    // the field takes.
    overlong.resize(41, 'x');
    const std::vector<uint8_t> cut = EncodeTestPassword({overlong, 1}, false);
    EXPECT_EQ(cut[0], kPasswordMax);
    std::vector<uint8_t> forged = cut;
    // The length byte now claims more than the field can hold. The decoder accepts the payload but
    // limits the count, so the result is kPasswordMax characters and the length byte before them.
    forged[0] = 200;
    WireReader forgedReader(forged.data(), int32_t(forged.size()), false);
    TestPasswordRequest readForged;
    ASSERT_TRUE(DecodeTestPassword(forgedReader, int32_t(forged.size()), &readForged));
    EXPECT_EQ(readForged.scrambled.size(), size_t(kPasswordMax + 1));
}

TEST(PasswordRequestCodecTest, UserAndGroupRequestsThatDoNotFitAreRefused)
{
    std::vector<uint8_t> table;
    GroupDefinition group;
    group.members = {1, 2};
    ASSERT_EQ(EncodeGroupTable({{group}}, false, &table), 0);
    GroupDefinition tooMany;
    // 0x8000 is 32768 members, one more than a signed 16-bit word can count.
    tooMany.members.assign(0x8000, 1);
    // The vector starts with a byte in it, so finding it empty shows that the encoder clears its
    // output when it fails.
    std::vector<uint8_t> refused{7};
    EXPECT_NE(EncodeGroupTable({{tooMany}}, false, &refused), 0);
    EXPECT_TRUE(refused.empty()) << "nothing is written for a table that does not fit";

    const std::vector<uint8_t> test = EncodeTestPassword({{1, 'a'}, 1}, false);
    const std::vector<uint8_t> write = EncodeWriteUser({UserRecord::NewRecord(), 3}, false);
    struct Case {
        const char* what;
        // Each request has its own type and decoder, so a lambda hides both and one loop can run
        // them all.
        std::function<bool(WireReader&, int32_t)> decode;
        // Points at the vectors above, which have to outlive the cases.
        const std::vector<uint8_t>* bytes;
    };
    const Case cases[] = {
        {"a password test", [](WireReader& r, int32_t n) { TestPasswordRequest q; return DecodeTestPassword(r, n, &q); }, &test},
        {"a user's record", [](WireReader& r, int32_t n) { WriteUserRequest q; return DecodeWriteUser(r, n, &q); }, &write},
        {"a group table", [](WireReader& r, int32_t n) { GroupTableRequest q; return DecodeGroupTable(r, n, &q); }, &table},
    };
    for (const Case& c : cases) {
        const int32_t whole = int32_t(c.bytes->size());
        // The whole payload is decoded first. That ties the refusal below to the missing byte and
        // not to a payload that was wrong from the start.
        WireReader all(c.bytes->data(), whole, false);
        EXPECT_TRUE(c.decode(all, whole)) << c.what;
        WireReader shortReader(c.bytes->data(), whole - 1, false);
        EXPECT_FALSE(c.decode(shortReader, whole - 1)) << c.what << " one byte short";
    }
    const uint8_t one = 0;
    // One byte is half the word either request needs, so the same reader serves both refusals.
    WireReader oneByte(&one, 1, false);
    UserNumberRequest number{9};
    EXPECT_FALSE(DecodeUserNumber(oneByte, 1, &number));
    EXPECT_EQ(number.number, 9);
    UserListRequest list{9};
    EXPECT_FALSE(DecodeUserList(oneByte, 1, &list));
    EXPECT_EQ(list.mode, 9);
}

} // namespace
