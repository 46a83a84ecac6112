// Mac and ANSI bytes without a string, and UTF-8 with UTF-16.
#include "framework/core/VIntlMgr.h"

#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>

using namespace intltest;

namespace {

// Converts small byte and unit arrays between Mac and Windows text and between UTF-8 and UTF-16,
// and compares the results with expected ones. The converters under test take the addresses of a
// source and a destination pointer and move them on, so how far a pointer moved tells how much was
// written or taken. Mac and Windows tests pick a dialect with InitIntlManager and go through
// Convert, while the UTF-8 tests run tables of cases and need no manager. Both kinds put a guard
// element just past the limit given to the converter.
class MacAnsiBytes : public ::testing::Test {
protected:
    // Only the converter folder is set here, not a manager, so each test chooses its dialect and
    // the first one can also convert before any manager exists.
    void SetUp() override { UseGeneratedConverters(); }
    void TearDown() override
    {
        // Manager and converter folder are shared by the whole process, so both are reset here. A
        // test that changes dialect midway calls ShutdownIntlManager itself before the next
        // InitIntlManager.
        ShutdownIntlManager();
        SetConverterFolder("");
    }

    static std::vector<uint8_t> Convert(bool macToAnsi, const std::vector<uint8_t>& bytes,
        size_t room, bool* ok = nullptr)
    {
        // The extra last element holds 0xEE and lies exactly at the limit passed below, so a
        // converter that writes one byte too many changes it.
        std::vector<uint8_t> out(room + 1, 0xEE);
        const uint8_t* s = bytes.data();
        uint8_t* d = out.data();
        const int32_t length = static_cast<int32_t>(bytes.size());
        const bool result = macToAnsi ? MacToAnsiBytes(&s, &d, out.data() + room, length)
                                      : AnsiToMacBytes(&s, &d, out.data() + room, length);
        if (ok != nullptr)
            *ok = result;
        EXPECT_EQ(out[room], 0xEE) << "wrote past the limit";
        // The converter has moved d past its last byte, so d minus the start is the count written.
        // The guard must be checked before this, since the resize cuts it off.
        out.resize(static_cast<size_t>(d - out.data()));
        return out;
    }
};

} // namespace

TEST_F(MacAnsiBytes, WesternDialectsUseTheFixedTable)
{
    // Without a manager the dialect counts as 1033.
    EXPECT_EQ(Convert(true, {0x8E, 0x41}, 2), (std::vector<uint8_t>{0xE9, 0x41}));
    InitIntlManager(1033);
    // Two Mac bytes share one Windows byte here: 0xAD and 0xDB both become 0x80. The way back
    // gives 0xDB for 0x80, so 0xAD does not survive a round trip.
    EXPECT_EQ(Convert(true, {0x8E, 0x41, 0xAD, 0xDB}, 4), (std::vector<uint8_t>{0xE9, 0x41, 0x80, 0x80}));
    EXPECT_EQ(Convert(false, {0xE9, 0x80, 0xA4}, 3), (std::vector<uint8_t>{0x8E, 0xDB, 0xDB}));
    bool ok = true;
    // Three bytes into room for two: the first two are still delivered and the answer is false, so
    // false does not mean that nothing was written.
    EXPECT_EQ(Convert(true, {1, 2, 3}, 2, &ok), (std::vector<uint8_t>{1, 2}));
    EXPECT_FALSE(ok);
}

// The fixed table agrees with the code pages wherever a Mac character
// exists in Windows-1252, except for the converter's own two departures.
TEST_F(MacAnsiBytes, FixedTableAgreesWithTheCodePages)
{
    InitIntlManager(1033);
    // The expected values come from the code pages themselves, not from the manager, which makes
    // them an independent check of the fixed table.
    SourceCodePage mac(10000);
    SourceCodePage windows(1252);
    for (int32_t b = 0x80; b < 256; ++b) {
        const std::vector<uint8_t> macByte = {static_cast<uint8_t>(b)};
        const std::vector<uint16_t> units = mac.ToUnicode(macByte);
        // An assertion that ends the test, because units[0] below would read an empty vector if
        // the byte decoded to nothing.
        ASSERT_EQ(units.size(), 1u);
        const std::vector<uint8_t> expected = windows.FromUnicode(units[0]);
        // An empty result means that Windows-1252 has no byte for the character. 0xC3 and 0xDA are
        // the two departures and would fail the comparison.
        if (expected.empty() || b == 0xC3 || b == 0xDA)
            continue;
        EXPECT_EQ(Convert(true, macByte, 1), expected) << "Mac byte 0x" << std::hex << b;
        // The cast to int makes the stream print a number; a uint8_t would be printed as a
        // character.
        EXPECT_EQ(Convert(false, expected, 1), macByte) << "Windows byte 0x" << std::hex << int(expected[0]);
    }
}

TEST_F(MacAnsiBytes, OtherDialects)
{
    TableResourceFile tables;
    // For 1041 the bytes come back unchanged. Under 1033 the fixed table would have turned the
    // last one, 0x8E, into 0xE9.
    InitIntlManager(1041);
    EXPECT_EQ(Convert(true, {0x82, 0xA0, 0x8E}, 3), (std::vector<uint8_t>{0x82, 0xA0, 0x8E}));
    ShutdownIntlManager();

    // Greek goes through UTF-16: Mac Greek alpha 0xE1 is Windows-1253 0xE1,
    // Mac 0x80 (A-diaeresis) is not in 1253.
    InitIntlManager(1032);
    EXPECT_EQ(Convert(true, {0xE1, 0x41, 0x80}, 3), (std::vector<uint8_t>{0xE1, 0x41, '?'}));
    EXPECT_EQ(Convert(false, {0xE1}, 1), (std::vector<uint8_t>{0xE1}));
    bool ok = true;
    // The route through UTF-16 keeps the same contract as the fixed table: what fits is written,
    // then the answer is false.
    EXPECT_EQ(Convert(true, {0xE1, 0xE2}, 1, &ok), (std::vector<uint8_t>{0xE1}));
    EXPECT_FALSE(ok);
}

TEST(Utf8, DecodingCases)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> units;
        // Counted in source bytes, not in units: the "two and three bytes" row takes 5 bytes and
        // yields 2 units.
        size_t consumed;
        bool ok;
        // Counted in destination units. With room for 2, 'a' leaves one unit free, so the pair
        // after it is not begun and its four bytes stay unread.
        size_t room;
    };
    // A sequence cut by the end of the source answers true but stays unconsumed, so a caller must
    // look at the source pointer as well as the answer. Too little room or too high a value
    // answers false: F4 90 80 80 stands for 0x110000, one above the highest code point.
    const Case cases[] = {
        {"ascii", {'a', 'b'}, {'a', 'b'}, 2, true, 8},
        {"two and three bytes", {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {0xE9, 0x20AC}, 5, true, 8},
        {"four bytes make a pair", {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, 4, true, 8},
        {"cut sequence ends successfully", {'a', 0xE2, 0x82}, {'a'}, 1, true, 8},
        {"pair needs two units of room", {'a', 0xF0, 0x9F, 0x98, 0x80}, {'a'}, 1, false, 2},
        {"full destination", {'a', 'b'}, {'a'}, 1, false, 1},
        {"above U+10FFFF fails", {'a', 0xF4, 0x90, 0x80, 0x80}, {'a'}, 1, false, 8},
        {"lone trail byte taken as it comes", {0x80}, {0x80}, 1, true, 8},
        {"surrogate code point taken as it comes", {0xED, 0xA0, 0x80}, {0xD800}, 3, true, 8},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> out(c.room + 1, 0xEEEE);
        const uint8_t* s = c.bytes.data();
        uint16_t* d = out.data();
        const bool ok = ConvertUTF8ToUTF16(&s, c.bytes.data() + c.bytes.size(), &d, out.data() + c.room);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(static_cast<size_t>(s - c.bytes.data()), c.consumed) << c.what;
        // The range ends at d, so this checks both the number of units written and their values,
        // including what was written before a failure.
        EXPECT_EQ(std::vector<uint16_t>(out.data(), d), c.units) << c.what;
        EXPECT_EQ(out[c.room], 0xEEEE) << c.what;
    }
}

TEST(Utf8, EncodingCases)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> units;
        std::vector<uint8_t> bytes;
        size_t consumed;
        bool ok;
        size_t room;
    };
    // A high surrogate at the very end is treated like a cut sequence: left unread, with the
    // answer true. Followed by a non-surrogate it is written alone as three bytes, 0xD83D becoming
    // ED A0 BD. In the last row 'a' uses one of 3 bytes, and the two left cannot hold the three of
    // 0x20AC.
    const Case cases[] = {
        {"bmp", {'a', 0xE9, 0x20AC}, {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, 3, true, 8},
        {"pair", {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}, 2, true, 8},
        {"high surrogate last ends the text", {'a', 0xD83D}, {'a'}, 1, true, 8},
        {"high surrogate last after a pair ends the text", {0xD83D, 0xDE00, 0xD83D}, {0xF0, 0x9F, 0x98, 0x80}, 2,
            true, 8},
        {"high surrogate before a non-surrogate stays alone", {0xD83D, 'A'},
            {0xED, 0xA0, 0xBD, 'A'}, 2, true, 8},
        {"character that does not fit", {'a', 0x20AC}, {'a'}, 1, false, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.room + 1, 0xEE);
        const uint16_t* s = c.units.data();
        uint8_t* d = out.data();
        const bool ok = ConvertUTF16ToUTF8(&s, c.units.data() + c.units.size(), &d, out.data() + c.room);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(static_cast<size_t>(s - c.units.data()), c.consumed) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(out.data(), d), c.bytes) << c.what;
        EXPECT_EQ(out[c.room], 0xEE) << c.what;
    }
}

// Text that changes character class in runs, converted into every
// destination size: both directions stop before the first character whose
// result does not fit whole, never writing past the limit, and answer true
// only when the whole text went through.
TEST(Utf8, EveryLimitStopsOnACharacterBoundary)
{
    struct Character {
        std::vector<uint16_t> units;
        std::vector<uint8_t> bytes;
    };
    // The order matters. Each lone high surrogate must be followed by a non-surrogate, or the two
    // would be read as a pair, and the text must not end in one, or it would never be consumed
    // whole. 0x07FF and 0x0800 sit on either side of the step from two to three bytes.
    const Character text[] = {
        {{'a'}, {'a'}},
        {{'b'}, {'b'}},
        {{0xE9}, {0xC3, 0xA9}},
        {{0x0416}, {0xD0, 0x96}},
        {{'c'}, {'c'}},
        {{0x20AC}, {0xE2, 0x82, 0xAC}},
        {{0x4E2D}, {0xE4, 0xB8, 0xAD}},
        {{0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
        {{0xD83D, 0xDE01}, {0xF0, 0x9F, 0x98, 0x81}},
        {{0xDBFF}, {0xED, 0xAF, 0xBF}},   // a high surrogate after a pair, before a non-surrogate
        {{0x07FF}, {0xDF, 0xBF}},
        {{0x0800}, {0xE0, 0xA0, 0x80}},
        {{0xDC00}, {0xED, 0xB0, 0x80}},   // a low surrogate alone
        {{0xD83D}, {0xED, 0xA0, 0xBD}},   // a high surrogate before a non-surrogate
        {{'d'}, {'d'}},
        {{0xFFFF}, {0xEF, 0xBF, 0xBF}},
        {{0x7F}, {0x7F}},
    };
    std::vector<uint16_t> units;
    std::vector<uint8_t> bytes;
    for (const Character& c : text) {
        units.insert(units.end(), c.units.begin(), c.units.end());
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    }

    // Runs from no room at all up to the exact size, 40 bytes, the only run expected to answer
    // true. With room for 3, 'a' and 'b' fit, but 0xE9 would need bytes 3 and 4, so 2 bytes and 2
    // units are expected.
    for (size_t room = 0; room <= bytes.size(); ++room) {
        std::vector<uint8_t> expected;
        size_t consumed = 0;
        for (const Character& c : text) {
            // Stops at the first character that does not fit instead of skipping it; a shorter one
            // further on must not be taken in its place.
            if (expected.size() + c.bytes.size() > room)
                break;
            expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
            consumed += c.units.size();
        }
        std::vector<uint8_t> out(room + 1, 0xEE);
        const uint16_t* s = units.data();
        uint8_t* d = out.data();
        const bool ok = ConvertUTF16ToUTF8(&s, units.data() + units.size(), &d, out.data() + room);
        EXPECT_EQ(ok, consumed == units.size()) << "UTF-8 room " << room;
        EXPECT_EQ(static_cast<size_t>(s - units.data()), consumed) << "UTF-8 room " << room;
        EXPECT_EQ(std::vector<uint8_t>(out.data(), d), expected) << "UTF-8 room " << room;
        EXPECT_EQ(out[room], 0xEE) << "UTF-8 room " << room;
    }

    // Only the surrogate pairs can leave room unused in this direction. With room for 8 units the
    // first seven characters fill 7, the pair would need 9, and so 13 source bytes are consumed.
    for (size_t room = 0; room <= units.size(); ++room) {
        std::vector<uint16_t> expected;
        size_t consumed = 0;
        for (const Character& c : text) {
            if (expected.size() + c.units.size() > room)
                break;
            expected.insert(expected.end(), c.units.begin(), c.units.end());
            consumed += c.bytes.size();
        }
        std::vector<uint16_t> out(room + 1, 0xEEEE);
        const uint8_t* s = bytes.data();
        uint16_t* d = out.data();
        const bool ok = ConvertUTF8ToUTF16(&s, bytes.data() + bytes.size(), &d, out.data() + room);
        EXPECT_EQ(ok, consumed == bytes.size()) << "UTF-16 room " << room;
        EXPECT_EQ(static_cast<size_t>(s - bytes.data()), consumed) << "UTF-16 room " << room;
        EXPECT_EQ(std::vector<uint16_t>(out.data(), d), expected) << "UTF-16 room " << room;
        EXPECT_EQ(out[room], 0xEEEE) << "UTF-16 room " << room;
    }
}
