/*
 * Checks how user and group tables are written to and read from byte streams, how records limit
 * names and passwords, and how passwords are scrambled. Small helpers build Pascal strings,
 * records and sample tables; the tests send these through the writer and back, or lay out and
 * damage bytes by hand. Writer and reader must be given the same byte order flag. The scramble key
 * is shared by the whole process, so a test that changes it has to put it back.
 */
#include "protocol/PasswordScramble.h"
#include "protocol/UserRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the length into byte 0 and the text behind it, without a terminator: "Ann" becomes 3, A,
// n, n. The length has to fit a byte, so text may have at most 255 characters, and out needs one
// byte more than the text.
void Pascal(const char* text, unsigned char* out)
{
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

UserRecord NamedRecord(const char* name, int32_t value)
{
    UserRecord record = UserRecord::NewRecord();
    unsigned char pascal[256];
    Pascal(name, pascal);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not compile
    // in a function that returns a record.
    EXPECT_EQ(record.SetName(pascal), 0);
    std::memcpy(record.bytes + kUserValueOffset, &value, 4);
    return record;
}

UserTablesData SampleTables()
{
    // groups[1] is left empty on purpose of the round trip: an empty list must come back as an
    // empty list. The values -5 and -11 show whether signs survive both byte orders.
    UserTablesData tables;
    tables.stamp = 42;
    tables.users[0] = {NamedRecord("Designer", 1), NamedRecord("Ann", 77)};
    tables.users[1] = {NamedRecord("Guest", -5)};
    GroupDefinition sales;
    Pascal("Sales", sales.name);
    sales.owner = 2;
    sales.members = {2, 15002, -11};
    GroupDefinition empty;
    Pascal("Empty", empty.name);
    tables.groups[0] = {sales, empty};
    return tables;
}

TEST(UserRecordsTest, TablesStreamRoundTripsInBothOrders)
{
    for (bool swap : {false, true}) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(AppendUserTablesStream(SampleTables(), swap, &bytes), 0);
        UserTablesData back;
        ASSERT_EQ(ReadUserTablesStream(bytes.data(), int32_t(bytes.size()), swap, &back), 0) << swap;
        EXPECT_EQ(back.stamp, 42);
        ASSERT_EQ(back.users[0].size(), 2u);
        EXPECT_EQ(PascalToText(back.users[0][1].Name()), "Ann");
        EXPECT_EQ(back.users[0][1].RecordValue(), 77);
        EXPECT_EQ(back.users[1][0].RecordValue(), -5);
        ASSERT_EQ(back.groups[0].size(), 2u);
        EXPECT_EQ(back.groups[0][0].members, (std::vector<int16_t>{2, 15002, -11}));
        EXPECT_EQ(back.groups[0][0].owner, 2);
        EXPECT_TRUE(back.groups[1].empty());
    }
}

TEST(UserRecordsTest, OldBlockFormIsConverted)
{
    // Stamp, then a block whose first word is the record count itself.
    std::vector<uint8_t> bytes;
    AppendS32(9, false, &bytes);
    AppendS16(1, false, &bytes);   // one record of 96 bytes
    AppendS16(0, false, &bytes);   // no group
    // An old record starts with the status in bytes 0 to 3, then the name's length in byte 4 and
    // its letters from byte 5.
    uint8_t old[kOldUserRecordSize] = {};
    int32_t status = 3;
    std::memcpy(old, &status, 4);
    old[4] = 2;
    old[5] = 'O';
    old[6] = 'l';
    // Marks each byte of the tail with its own index, so that the checks below can tell where it
    // ended up.
    for (int32_t i = 68; i < 96; ++i)
        old[i] = uint8_t(i);
    bytes.insert(bytes.end(), old, old + sizeof old);
    // The second block starts with the marker and then gives its two counts, both 0. One stream
    // may thus mix an old block with a new one, and the reader has to decide block by block.
    AppendS16(kUserTablesBlockMarker, false, &bytes);
    AppendS16(0, false, &bytes);
    AppendS16(0, false, &bytes);
    UserTablesData tables;
    ASSERT_EQ(ReadUserTablesStream(bytes.data(), int32_t(bytes.size()), false, &tables), 0);
    ASSERT_EQ(tables.users[0].size(), 1u);
    const UserRecord& record = tables.users[0][0];
    EXPECT_EQ(record.Status(), 3);
    EXPECT_EQ(PascalToText(record.Name()), "Ol");
    // The new record has 16 more bytes in the middle: 68 to 83 come back as zero, and the old
    // bytes 68 to 95 move to 84 to 111, so byte 84 holds 68.
    for (int32_t i = 68; i < 84; ++i)
        EXPECT_EQ(record.bytes[i], 0) << i;
    for (int32_t i = 84; i < 112; ++i)
        EXPECT_EQ(record.bytes[i], uint8_t(i - 16)) << i;
}

TEST(UserRecordsTest, DamagedStreamsAreRefused)
{
    std::vector<uint8_t> good;
    ASSERT_EQ(AppendUserTablesStream(SampleTables(), false, &good), 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The cuts leave nothing at all, part of the four byte stamp, a first block that has barely
    // begun, half of the stream, and a stream that lacks its last byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(9), good.size() / 2, good.size() - 1})
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    std::vector<uint8_t> negative = good;
    // The stamp takes bytes 0 to 3 and the marker 4 and 5, which puts the count in bytes 6 and 7.
    // With both set to 0xFF it is -1 in either byte order.
    negative[6] = 0xFF;   // the first block's record count becomes negative
    negative[7] = 0xFF;
    cases.push_back({"negative count", negative});
    std::vector<uint8_t> huge = good;
    // The count becomes at least 127 whichever byte is the high one, while the stream holds three
    // records.
    huge[6] = 0x7F;       // far more records than bytes
    cases.push_back({"huge count", huge});
    for (const Case& c : cases) {
        UserTablesData tables;
        // A refused stream must leave the caller's tables untouched, which the -1 makes visible.
        tables.stamp = -1;
        EXPECT_EQ(ReadUserTablesStream(c.bytes.data(), int32_t(c.bytes.size()), false, &tables),
            kUserErrBadData) << c.name << " " << c.bytes.size();
        EXPECT_EQ(tables.stamp, -1) << c.name;
    }
    UserTablesData tables;
    EXPECT_EQ(ReadUserTablesStream(nullptr, 10, false, &tables), kUserErrBadData);
}

TEST(UserRecordsTest, RecordFieldsAreBounded)
{
    uint8_t bytes[kUserRecordSize] = {};
    // Reading and setting treat excess length differently: a stored length that is too large is
    // brought down to the maximum, while SetName and SetPassword refuse a text that is too long.
    bytes[kUserNameOffset] = 200;      // longer than its field
    bytes[kUserPasswordOffset] = 99;
    UserRecord record;
    ASSERT_EQ(ReadUserRecord(bytes, sizeof bytes, false, &record), 0);
    EXPECT_EQ(record.Name()[0], kUserNameMax);
    EXPECT_EQ(record.Password()[0], kPasswordMax);
    EXPECT_EQ(ReadUserRecord(bytes, kUserRecordSize - 1, false, &record), kUserErrBadData);

    unsigned char longName[256];
    Pascal("a name that is far too long for it", longName);
    UserRecord fresh = UserRecord::NewRecord();
    EXPECT_EQ(fresh.SetName(longName), kUserErrTooLong);
    // The refused name was not stored in part: the new record still has an empty one.
    EXPECT_EQ(fresh.Name()[0], 0);
    unsigned char longPassword[256];
    Pascal("sixteen-letters!", longPassword);
    EXPECT_EQ(fresh.SetPassword(longPassword), kUserErrTooLong);
}

TEST(UserRecordsTest, ExternalListCutsLongNamesAndChecksCounts)
{
    // The list is a count, then for each entry a name with its length byte and a number. The first
    // name is cut in the result, but all its 100 bytes must be skipped, or the 4 behind it would
    // be read from the wrong place.
    std::vector<uint8_t> bytes;
    AppendS16(2, false, &bytes);
    bytes.push_back(100);
    bytes.insert(bytes.end(), 100, 'x');
    AppendS16(4, false, &bytes);
    bytes.push_back(3);
    bytes.insert(bytes.end(), {'A', 'n', 'n'});
    AppendS16(-11, false, &bytes);
    std::vector<GroupInfo> list;
    ASSERT_EQ(ReadExternalGroupList(bytes.data(), int32_t(bytes.size()), false, &list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name[0], kExternalNameMax);
    EXPECT_EQ(list[0].number, 4);
    EXPECT_EQ(PascalToText(list[1].name), "Ann");
    EXPECT_EQ(list[1].number, -11);
    // This takes half of the last number away, so the count promises more than the bytes hold.
    bytes.pop_back();
    EXPECT_EQ(ReadExternalGroupList(bytes.data(), int32_t(bytes.size()), false, &list), kUserErrBadData);
}

TEST(UserRecordsTest, ScramblingIsItsOwnInverse)
{
    struct Case {
        const char* password;
    };
    const Case kCases[] = {{""}, {"a"}, {"secret"}, {"fifteen-chars!!"}};
    for (const Case& c : kCases) {
        unsigned char clear[256], once[256], twice[256];
        Pascal(c.password, clear);
        ScramblePassword(clear, once);
        ScramblePassword(once, twice);
        // The length byte stays readable after scrambling; without it the second call could not
        // know how many bytes to turn back.
        EXPECT_EQ(once[0], clear[0]) << c.password;
        EXPECT_TRUE(SamePascal(twice, clear)) << c.password;
        // With length 0 there are no bytes to change, so the scrambled form equals the clear one.
        if (clear[0] != 0) {
            EXPECT_FALSE(SamePascal(once, clear)) << c.password;
        }
    }
}

TEST(UserRecordsTest, ScrambleKeyIsASetting)
{
    unsigned char clear[256], byDefault[256], byOther[256];
    Pascal("secret", clear);
    ScramblePassword(clear, byDefault);
    unsigned char key[256];
    Pascal("another key", key);
    SetPasswordScrambleKey(key);
    ScramblePassword(clear, byOther);
    EXPECT_FALSE(SamePascal(byDefault, byOther));
    // Null brings the default key back. Without this call later tests in the same process would
    // scramble with the other key.
    SetPasswordScrambleKey(nullptr);
    EXPECT_TRUE(SamePascal(PasswordScrambleKey(), kDefaultPasswordScrambleKey));

    uint8_t buffer[3] = {1, 2, 3};
    unsigned char emptyKey[1] = {0};
    // A key of length zero and, in the next call, a data length of zero both leave the buffer as
    // it is.
    XorWithKey(buffer, 3, emptyKey);
    XorWithKey(buffer, 0, kDefaultPasswordScrambleKey);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
}

} // namespace
