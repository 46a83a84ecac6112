// The table tool's builders: the code pages a side is built from, and the
// resource-form tables checked against ICU's own answers.
#include "framework/intl/TableBuilder.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VText.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace TableBuilderTest_local {

using namespace intltest;

namespace {

// Builds tables for real dialects and decodes the raw blocks independently, then compares them
// with what the code page itself answers. A build takes a dialect, optional code pages for both
// sides and a flag for the side wanted, and returns a from-Unicode and a to-Unicode handle. Built
// holds that pair and hands out byte copies, which RangesOf turns into a map from unit to code.
// File tables are checked by header and single entries, resource tables over all 65536 units.
constexpr int32_t kUsEnglish = 1033;
constexpr int32_t kJapanese = 1041;
constexpr int32_t kRussian = 1049;
constexpr int32_t kNoScriptDialect = 9999;

// Two tables of one build, freed with the object.
struct Built {
    // Both handles start as null so that the destructor skips what a failed build did not make,
    // and so that the failure checks below can see that nothing was stored.
    Handle from = nullptr;
    Handle to = nullptr;
    bool ok = false;

    ~Built()
    {
        if (from != nullptr)
            gMemoryMgr->DisposeHandle(from);
        if (to != nullptr)
            gMemoryMgr->DisposeHandle(to);
    }
    // The copy stays valid whatever happens to the block later. The handle must not be null, so
    // call this only after a successful build.
    std::vector<uint8_t> Bytes(Handle h) const
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(*h);
        return std::vector<uint8_t>(p, p + gMemoryMgr->GetHandleSize(h));
    }
    std::vector<uint8_t> From() const { return Bytes(from); }
    std::vector<uint8_t> To() const { return Bytes(to); }
};

uint16_t Host16(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint16_t value;
    std::memcpy(&value, bytes.data() + offset, 2);
    return value;
}

// The from-Unicode resource table as unit -> bytes (zero padding dropped).
std::map<uint16_t, std::vector<uint8_t>> RangesOf(const std::vector<uint8_t>& table)
{
    std::map<uint16_t, std::vector<uint8_t>> units;
    // The header holds the longest code length and the number of ranges. Each range is its first
    // and last unit followed by one fixed-size entry per unit.
    const int32_t n = Host16(table, 0);
    // Entry sizes are rounded up to an even number: a length of 1 gives 2 bytes, and a length of 2
    // stays 2.
    const size_t entrySize = size_t((n + 1) & ~1);
    size_t offset = 4;
    for (int32_t i = 0; i < Host16(table, 2); ++i) {
        const uint16_t first = Host16(table, offset);
        const uint16_t last = Host16(table, offset + 2);
        offset += 4;
        // The counter is 32 bits wide because a range may end at 0xFFFF; a 16-bit one would wrap
        // to 0 and the loop would not end.
        for (uint32_t u = first; u <= last; ++u, offset += entrySize) {
            std::vector<uint8_t> bytes(table.begin() + offset, table.begin() + offset + entrySize);
            // One byte is kept in any case, so the code 0 of U+0000 stays a single zero and does
            // not turn into an empty code.
            while (bytes.size() > 1 && bytes.back() == 0)
                bytes.pop_back();
            units[uint16_t(u)] = bytes;
        }
    }
    EXPECT_EQ(offset, table.size()) << "the ranges fill the table";
    return units;
}

std::string Ascii(const VString& text)
{
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out += char(text.GetUniChar(i));
    return out;
}

} // namespace

TEST(TableBuilder, FileTablesTakeTheScriptsCodePagesUnlessGiven)
{
    struct Case {
        const char* label;
        int32_t mac;
        int32_t windows;
        bool macSide;
        uint32_t type;
        uint16_t codePage;
    };
    // kScriptCodePage leaves the choice to the dialect's script, which for US English means 10000
    // and 1252. A given page replaces only the side it is passed for.
    const Case cases[] = {
        {"script's Mac", kScriptCodePage, kScriptCodePage, true, kUcvtTableUnicodeToMac, 10000},
        {"script's Windows", kScriptCodePage, kScriptCodePage, false, kUcvtTableUnicodeToWin, 1252},
        {"given Mac", 10006, kScriptCodePage, true, kUcvtTableUnicodeToMac, 10006},
        {"given Windows", kScriptCodePage, 1250, false, kUcvtTableUnicodeToWin, 1250},
    };
    for (const Case& c : cases) {
        Built built;
        VText diagnostics;
        ASSERT_TRUE(BuildFileTables(kUsEnglish, &built.from, &built.to, c.mac, c.windows, c.macSide, false, false,
            &diagnostics)) << c.label;
        const std::vector<uint8_t> from = built.From();
        // The table type comes first in the file form and tells the side and direction; the code
        // page follows at its own offset.
        EXPECT_EQ(UcvtRead32(from.data()), c.type) << c.label;
        EXPECT_EQ(UcvtRead16(from.data() + kUcvtTableCodePageOffset), c.codePage) << c.label;
        EXPECT_EQ(diagnostics.GetUniChar(1), UniChar(c.macSide ? 'M' : 'W')) << c.label;
    }

    Built none;
    // Both failures, a dialect without a script and a code page that cannot be opened, return
    // false and leave the outputs null.
    EXPECT_FALSE(BuildFileTables(kNoScriptDialect, &none.from, &none.to, kScriptCodePage, kScriptCodePage, true,
        false, false, nullptr));
    EXPECT_EQ(none.from, nullptr);
    EXPECT_EQ(none.to, nullptr);
    Built unknown;
    EXPECT_FALSE(BuildFileTables(kUsEnglish, &unknown.from, &unknown.to, 12345, kScriptCodePage, true, false,
        false, nullptr));
    EXPECT_EQ(unknown.to, nullptr);
}

TEST(TableBuilder, MacCorrectionsFollowTheChosenMacCodePage)
{
    // Built as the Windows side, code page 10000 gets the Mac Roman
    // corrections only while it is also the Mac code page.
    Built asMac;
    ASSERT_TRUE(BuildFileTables(kUsEnglish, &asMac.from, &asMac.to, 10000, 10000, false, false, false, nullptr));
    // The from-Unicode entry of U+00B2 is the single byte at that index. With the correction it
    // holds 0xC3, without it 0, which means no code.
    EXPECT_EQ(asMac.From()[kUcvtEntriesOffset + 0xB2], 0xC3);
    Built plain;
    ASSERT_TRUE(BuildFileTables(kUsEnglish, &plain.from, &plain.to, 10006, 10000, false, false, false, nullptr));
    EXPECT_EQ(plain.From()[kUcvtEntriesOffset + 0xB2], 0);
}

TEST(TableBuilder, SingleByteResourceTablesAgreeWithIcu)
{
    for (int32_t codePage : {1252, 1251}) {
        Built built;
        // Each code page is paired with a dialect that uses it, 1251 with Russian, though the page
        // is also passed explicitly.
        const int32_t dialect = codePage == 1252 ? kUsEnglish : kRussian;
        ASSERT_TRUE(BuildResourceTables(dialect, &built.from, &built.to, kScriptCodePage, codePage, false, false,
            nullptr)) << codePage;
        SourceCodePage icu(codePage);
        ASSERT_TRUE(icu.IsOpen());

        const std::vector<uint8_t> to = built.To();
        // Two bytes of kind and 256 two-byte units make 514 bytes.
        ASSERT_EQ(to.size(), 2u + 512u);
        EXPECT_EQ(Host16(to, 0), 1);
        const std::map<uint16_t, std::vector<uint8_t>> ranges = RangesOf(built.From());
        EXPECT_EQ(Host16(built.From(), 0), 1);
        // Several units may share one byte. Scanning upwards and filling only slots that still
        // hold 0xFFFF keeps the lowest unit, which is the one the table must decode to; a byte no
        // unit reaches stays 0xFFFF.
        std::vector<uint16_t> firstUnit(256, 0xFFFF);
        for (uint32_t u = 0; u <= 0xFFFF; ++u) {
            const std::vector<uint8_t> bytes = icu.FromUnicode(uint16_t(u));
            auto found = ranges.find(uint16_t(u));
            // A unit without a code has to be absent from the ranges, not present with a zero
            // entry.
            if (bytes.empty()) {
                EXPECT_TRUE(found == ranges.end()) << codePage << " U+" << std::hex << u;
                continue;
            }
            // This must stop the test, since the next line dereferences the iterator.
            ASSERT_TRUE(found != ranges.end()) << codePage << " U+" << std::hex << u;
            EXPECT_EQ(found->second, bytes) << codePage << " U+" << std::hex << u;
            if (firstUnit[bytes[0]] == 0xFFFF)
                firstUnit[bytes[0]] = uint16_t(u);
        }
        for (int32_t b = 0; b < 256; ++b)
            EXPECT_EQ(Host16(to, 2 + 2 * size_t(b)), firstUnit[size_t(b)]) << codePage << " byte " << b;
    }
}

TEST(TableBuilder, DoubleByteResourceTablesAreSortedByBytes)
{
    VText diagnostics;
    Built loose;
    ASSERT_TRUE(BuildResourceTables(kJapanese, &loose.from, &loose.to, kScriptCodePage, kScriptCodePage, false,
        false, &diagnostics));
    const std::vector<uint8_t> to = loose.To();
    ASSERT_EQ(Host16(to, 0), 2);
    const size_t count = Host16(to, 2);
    // After the kind and the count, each entry takes 4 bytes: the unit and its two code bytes.
    ASSERT_EQ(to.size(), 4 + count * 4);

    SourceCodePage icu(932);
    size_t mapped = 0;
    // The expected count is worked out from the code page alone, so lost or doubled entries show.
    for (uint32_t u = 0; u <= 0xFFFF; ++u)
        mapped += icu.FromUnicode(uint16_t(u)).empty() ? 0 : 1;
    EXPECT_EQ(count, mapped) << "one entry per unit the code page has";
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 4 + 4 * i;
        std::vector<uint8_t> bytes = {to[at + 2], to[at + 3]};
        // A one-byte code is stored with a zero after it, which is dropped to match the code
        // page's answer: {0x41, 0} becomes {0x41}.
        if (bytes[1] == 0)
            bytes.pop_back();
        EXPECT_EQ(icu.FromUnicode(Host16(to, at)), bytes) << "entry " << i;
        if (i > 0) {
            // Compares this entry's bytes with the previous entry's, which end where this one
            // starts. Equal neighbours are allowed because two units can share a code, as U+F86F
            // and U+2116 do with 0x8782. Entry 0 is skipped, since the header lies before it.
            EXPECT_FALSE(std::lexicographical_compare(to.begin() + at + 2, to.begin() + at + 4,
                to.begin() + at - 2, to.begin() + at)) << "entry " << i << " is out of order";
        }
    }
    EXPECT_NE(Ascii(diagnostics).find("no reversible :0xF86F -> 0x8782 -> 0x2116\r\n"), std::string::npos);

    // With the check flag the units that do not convert back are left out.
    Built strict;
    // The last flag before the diagnostics pointer is the reversibility check, the only argument
    // that differs in effect from the loose build.
    ASSERT_TRUE(BuildResourceTables(kJapanese, &strict.from, &strict.to, kScriptCodePage, kScriptCodePage, false,
        true, nullptr));
    const std::map<uint16_t, std::vector<uint8_t>> ranges = RangesOf(strict.From());
    EXPECT_TRUE(ranges.find(0xF86F) == ranges.end()) << "U+F86F decodes to U+2116";
    EXPECT_TRUE(ranges.find(0x3042) != ranges.end());
    // At least U+F86F is gone, so the count must be smaller than that of the loose build, while
    // U+3042 converts back and stays.
    EXPECT_LT(Host16(strict.To(), 2), count);
}

} // namespace TableBuilderTest_local
