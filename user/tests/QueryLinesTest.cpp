// The query editor's lines: each value kind's text as typed, taken or
// refused, and shown again; a line's kind change; query files written and
// read back, their big-endian layout, and the damaged ones the reader
// refuses.
#include "user/QueryLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One typed text and what must become of it. In a refused row the shown text is empty, because the
// line started out fresh and a refusal leaves no value in it.
struct TextCase {
    uint8_t kind;
    const char* typed;
    bool taken;
    const char* shown;   // null: not checked
};

TEST(QueryLinesTest, ValuesAreTakenOrRefusedAsTheirKindReadsThem)
{
    // One character over the 80 that a text value may hold.
    static const std::string kLongText(81, 'x');
    // The number rows sit on either side of the kinds' ranges: 70000 is over the 16-bit limit of
    // 32767 but fits a long integer, while 3000000000 is over 2147483647 and fits neither. Dates
    // are typed month first, so 02/31 names a day that February lacks and 13/13 a month that does
    // not exist.
    const TextCase cases[] = {
        {kQueryKindAlpha, "B@", true, "B@"},
        {kQueryKindAlpha, "", true, ""},
        {kQueryKindAlpha, kLongText.c_str(), false, ""},
        {kQueryKindInteger, "12", true, "12"},
        {kQueryKindInteger, " -7 ", true, "-7"},
        {kQueryKindInteger, "12a", false, ""},
        {kQueryKindInteger, "70000", false, ""},
        {kQueryKindLongint, "70000", true, "70000"},
        {kQueryKindLongint, "3000000000", false, ""},
        {kQueryKindReal, "2.5", true, "2.5"},
        {kQueryKindReal, "1e3", true, nullptr},
        {kQueryKindReal, "2.5.1", false, ""},
        {kQueryKindReal, "abc", false, ""},
        {kQueryKindDate, "02/31/2020", false, ""},
        {kQueryKindDate, "31/02", false, ""},
        {kQueryKindDate, "13/13/2020", false, ""},
        {kQueryKindDate, "02/28/2020", true, nullptr},
        {kQueryKindTime, "10:30:15", true, "10:30:15"},
        {kQueryKindTime, "10:60", false, ""},
        {kQueryKindTime, "1:2:3:4", false, ""},
        {kQueryKindBoolean, "True", true, "True"},
        {kQueryKindBoolean, "false", true, "False"},
        {kQueryKindBoolean, "7", true, "True"},
        {kQueryKindBoolean, "0", true, "False"},
        {kQueryKindBoolean, "maybe", false, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + " \"" + c.typed + "\"");
        QueryLine line;
        line.kind = c.kind;
        EXPECT_EQ(ReadQueryValueText(c.typed, &line), c.taken);
        if (c.shown != nullptr)
            EXPECT_EQ(QueryValueText(line), c.shown);
        // What is shown reads back as the same value.
        QueryLine again;
        // The kind has to be set before the text is read, since it decides how the text is
        // understood.
        again.kind = c.kind;
        // This runs for refused rows too. Their shown text is empty, so the test also requires
        // that empty text is accepted for the kinds in those rows.
        ASSERT_TRUE(ReadQueryValueText(QueryValueText(line), &again));
        EXPECT_EQ(QueryValueText(again), QueryValueText(line));
    }
}

TEST(QueryLinesTest, AValidDateKeepsItsDayMonthAndYear)
{
    QueryLine line;
    line.kind = kQueryKindDate;
    ASSERT_TRUE(ReadQueryValueText("02/28/2020", &line));
    // The stored order is day, month, year, unlike the typed order of month, day, year.
    EXPECT_EQ(line.value.date[0], 28);
    EXPECT_EQ(line.value.date[1], 2);
    EXPECT_EQ(line.value.date[2], 2020);
}

// ChangeQueryLineKind is more lenient than typing. ReadQueryValueText refuses "12a" for an
// integer, but a change of kind picks the 12 out of "No 12 here", and text without digits becomes
// an empty value instead of an error.
TEST(QueryLinesTest, AFieldOfAnotherKindReadsTheOldValueAgain)
{
    struct Case {
        uint8_t from;
        const char* typed;
        uint8_t to;
        const char* shown;
    };
    const Case cases[] = {
        {kQueryKindInteger, "42", kQueryKindAlpha, "42"},
        {kQueryKindAlpha, "No 12 here", kQueryKindInteger, "12"},
        {kQueryKindAlpha, "No digits", kQueryKindLongint, ""},
        {kQueryKindAlpha, "Kept as text", kQueryKindText, "Kept as text"},
        {kQueryKindLongint, "5", kQueryKindBoolean, "True"},
        {kQueryKindReal, "2.5", kQueryKindAlpha, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QueryLine line;
        line.kind = c.from;
        ASSERT_TRUE(ReadQueryValueText(c.typed, &line));
        ChangeQueryLineKind(&line, c.to);
        // The new kind is taken even when nothing of the old value could be carried over, as with
        // "No digits".
        EXPECT_EQ(line.kind, c.to);
        EXPECT_EQ(QueryValueText(line), c.shown);
    }
}

QueryLines TwoLines()
{
    QueryLines query;
    QueryLine name;
    name.field = 1;
    name.comparator = kQueryEqual;
    name.kind = kQueryKindAlpha;
    // EXPECT and not ASSERT, because a fatal check can only be used in a function that returns
    // void.
    EXPECT_TRUE(ReadQueryValueText("B@", &name));
    QueryLine total;
    total.field = -2;
    total.table = 3;
    total.comparator = kQueryGreater;
    total.kind = kQueryKindReal;
    total.conjunction = kQueryConjunctionAnd;
    EXPECT_TRUE(ReadQueryValueText("1", &total));
    query.lines = {name, total};
    QueryCompanion path;
    path.pathLength = 1;
    path.path[0] = 5;
    // Companions run parallel to the lines: entry 0 belongs to the first line and stays empty,
    // entry 1 carries the path of the second.
    query.companions = {QueryCompanion{}, path};
    return query;
}

TEST(QueryLinesTest, AQueryFileIsBigEndianWithRealsAsExtendedValues)
{
    const std::vector<uint8_t> bytes = WriteQueryFileBytes(TwoLines());
    // A two-byte count, then the lines of 96 bytes, then their companions of 12 bytes: 2 + 2 * 108
    // = 218.
    ASSERT_EQ(bytes.size(), 2u + 2u * (96u + 12u));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 2);
    // Line 1: field 1, table 0, "=", alpha "B@", no conjunction.
    const uint8_t* first = bytes.data() + 2;
    // The field number takes two bytes with the high one first, so the 1 sits in the second byte.
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(first[4], kQueryEqual);
    EXPECT_EQ(first[6], kQueryKindAlpha);
    // The text is stored with its length in front. The literal is split in two because B is a hex
    // digit: written as one, the escape would swallow it and give the single byte 0x2B.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 8), 3), std::string("\x02" "B@"));
    EXPECT_EQ(first[92], 0);
    // Line 2: field -2 of table 3, the real 1.0 as 3FFF 8000 0000 0000 0000.
    const uint8_t* second = first + 96;
    // -2 as a 16-bit two's complement number is 0xFFFE, high byte first.
    EXPECT_EQ(second[0], 0xFF);
    EXPECT_EQ(second[1], 0xFE);
    EXPECT_EQ(second[3], 3);
    // An 80-bit extended 1.0 has the exponent 0 stored with its bias of 16383, which is 0x3FFF,
    // and its leading 1 bit is stored explicitly, which gives the 0x80.
    const uint8_t one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(second + 8, one, 10), 0);
    EXPECT_EQ(second[92], kQueryConjunctionAnd);
    // The second companion: a path of one field, 5.
    const uint8_t* companion = bytes.data() + 2 + 2 * 96 + 12;
    // Companions come after the last line and not between lines, so this one starts at 2 + 192 +
    // 12 = 206. Its length and first path entry are two-byte numbers, and their low bytes are
    // checked.
    EXPECT_EQ(companion[1], 1);
    EXPECT_EQ(companion[3], 5);
}

TEST(QueryLinesTest, AWrittenQueryReadsBackTheSame)
{
    const QueryLines written = TwoLines();
    const std::vector<uint8_t> bytes = WriteQueryFileBytes(written);
    QueryLines read;
    std::string reason;
    ASSERT_EQ(ReadQueryFileBytes(bytes.data(), bytes.size(), nullptr, 1, &read, &reason), 0) << reason;
    ASSERT_EQ(read.lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.lines[i].field, written.lines[i].field);
        EXPECT_EQ(read.lines[i].table, written.lines[i].table);
        EXPECT_EQ(read.lines[i].comparator, written.lines[i].comparator);
        EXPECT_EQ(read.lines[i].conjunction, written.lines[i].conjunction);
        EXPECT_EQ(QueryValueText(read.lines[i]), QueryValueText(written.lines[i]));
        EXPECT_EQ(read.companions[i].pathLength, written.companions[i].pathLength);
    }
    // Writing the query again covers what the loop does not compare, such as the path entries.
    EXPECT_EQ(WriteQueryFileBytes(read), bytes);
}

TEST(QueryLinesTest, DamagedQueryFilesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> good = WriteQueryFileBytes(TwoLines());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, kQueryFileErrShort});
    cases.push_back({"one byte", {0}, kQueryFileErrShort});
    // The two bytes read as the signed count -1.
    cases.push_back({"negative count", {0xFF, 0xFF}, kQueryFileErrCount});
    // Drops the last byte only: 217 of the 218 that the count of two calls for.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    cases.push_back({"cut short", cut, kQueryFileErrShort});
    std::vector<uint8_t> kind = good;
    // Offsets into the damaged copies start with the 2 bytes of the count; byte 6 of a line is its
    // kind.
    kind[2 + 6] = 99;
    cases.push_back({"unknown kind", kind, kQueryFileErrLine});
    std::vector<uint8_t> text = good;
    // The length byte of the first line's text, set one over the limit of 80.
    text[2 + 8] = 81;
    cases.push_back({"text too long", text, kQueryFileErrLine});
    std::vector<uint8_t> conjunction = good;
    // Byte 92 of the second line, at 2 + 96 + 92 = 190, holds its conjunction.
    conjunction[2 + 96 + 92] = 4;
    cases.push_back({"unknown conjunction", conjunction, kQueryFileErrLine});
    std::vector<uint8_t> path = good;
    // The low byte of the second companion's path length, at 206 + 1 = 207.
    path[2 + 2 * 96 + 12 + 1] = 6;
    cases.push_back({"path too long", path, kQueryFileErrLine});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryLines read;
        // Starts with one line in place so that the size check below can tell whether a refused
        // file cleared or filled the query.
        read.lines.resize(1);
        std::string reason;
        EXPECT_EQ(ReadQueryFileBytes(c.bytes.data(), c.bytes.size(), nullptr, 1, &read, &reason), c.error);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(read.lines.size(), 1u) << "a refused file changes nothing";
    }
}

// An example typed into a field's box: its comparator prefix, the value
// after it in the field's kind, cut to 80 characters; without prefixes
// the whole text is the value, compared for equality.
TEST(QueryLinesTest, ExamplesTakeTheirComparatorFromTheirFirstCharacters)
{
    struct ExampleCase {
        uint8_t kind;
        const char* typed;
        bool prefixes;
        bool taken;
        uint8_t comparator;
        const char* value;   // the value's text as shown
    };
    const std::string longText = ">" + std::string(90, 'y');
    // Two-character prefixes have to win over their first character: "<=5" read as "<" would leave
    // "=5" as the value. A lone "=" is taken as a comparison with an empty value, while an empty
    // box is refused.
    const ExampleCase cases[] = {
        {kQueryKindInteger, "<=5", true, true, kQueryLessOrEqual, "5"},
        {kQueryKindAlpha, "#B", true, true, kQueryNotEqual, "B"},
        {kQueryKindAlpha, "=", true, true, kQueryEqual, ""},
        {kQueryKindLongint, ">20", true, true, kQueryGreater, "20"},
        {kQueryKindLongint, ">=20", true, true, kQueryGreaterOrEqual, "20"},
        {kQueryKindLongint, "<7", true, true, kQueryLess, "7"},
        {kQueryKindAlpha, "B@", true, true, kQueryEqual, "B@"},
        {kQueryKindAlpha, "<=B", false, true, kQueryEqual, "<=B"},
        {kQueryKindAlpha, longText.c_str(), true, true, kQueryGreater, nullptr},
        {kQueryKindLongint, ">2x", true, false, 0, nullptr},
        {kQueryKindDate, "31/02/2020", true, false, 0, nullptr},
        {kQueryKindAlpha, "", true, false, 0, nullptr},
    };
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.typed);
        QueryLine line;
        // A marker that no row expects as a result, so that a write to a refused line would be
        // noticed.
        line.field = 99;
        ASSERT_EQ(ExampleQueryLine(3, c.kind, c.typed, c.prefixes, &line), c.taken);
        if (!c.taken) {
            EXPECT_EQ(line.field, 99) << "a refused example leaves the line";
            continue;
        }
        EXPECT_EQ(line.field, 3);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.comparator, c.comparator);
        EXPECT_EQ(line.conjunction, kQueryConjunctionAnd);
        EXPECT_TRUE(line.value.given);
        if (c.value != nullptr)
            EXPECT_EQ(QueryValueText(line), c.value);
    }
    QueryLine cut;
    ASSERT_TRUE(ExampleQueryLine(1, kQueryKindAlpha, longText, true, &cut));
    // The prefix comes off first and the remaining 90 characters are cut to 80. ReadQueryValueText
    // on its own refuses a text of 81, so the example has to be shortened before it is read.
    EXPECT_EQ(cut.value.text, std::string(80, 'y'));
}

} // namespace
