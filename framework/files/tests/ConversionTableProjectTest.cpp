// The table tool's operations on its rows: building, converter files (one
// per script, checked against ICU's own answers for a few code pages), table
// resource files and the project settings.
#include "framework/files/ConversionTableProject.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/tests/IntlTestSupport.h"
#include "framework/files/VFile.h"
#include "framework/intl/DCMapEntry.h"
#include "framework/intl/UcvtBuilder.h"
#include "framework/intl/UnicodeProject.h"
#include "framework/intl/UnicodeProjectHooks.h"

#include <gtest/gtest.h>

#include <set>

using namespace intltest;

namespace {

constexpr int32_t kUsEnglish = 1033;
constexpr int32_t kFrench = 1036;
constexpr int32_t kJapanese = 1041;
constexpr int32_t kRussian = 1049;
constexpr int32_t kUkrainian = 1058;

// Rows stand in table order, so the tests name dialects and look their rows up. A failed assertion
// leaves only this helper: dialects after the missing one stay unticked and the calling test goes
// on.
void Tick(ConversionTableProject& tool, std::initializer_list<int32_t> dialects)
{
    for (int32_t dialect : dialects) {
        ASSERT_GE(tool.RowOf(dialect), 0) << dialect;
        tool.SetTicked(tool.RowOf(dialect), true);
    }
}

// One table of a converter file image.
struct FileTable {
    // Points into the caller's byte vector, so it is valid only while that vector lives and keeps
    // its storage.
    const uint8_t* data;
    int16_t kind;
};

// The 32-bit number at offsetField is the table's distance from the start of the file. It is not
// checked against the file's size, so a caller needs a complete image first.
FileTable TableAt(const std::vector<uint8_t>& file, int32_t offsetField)
{
    const uint8_t* table = file.data() + UcvtRead32(file.data() + offsetField);
    return {table, static_cast<int16_t>(UcvtRead16(table + kUcvtTableKindOffset))};
}

std::vector<uint8_t> BytesOfCode(uint32_t code)
{
    if (code > 0xFF)
        return {uint8_t(code >> 8), uint8_t(code)};
    return {uint8_t(code)};
}

// Compares one side of a converter file with the code page it was made
// from: every unit's code, every code's unit (the one unit the code decodes
// to) and the lead-byte flags (the leads of every two-byte code either way).
// Units and codes in except are left to the Mac corrections.
void ExpectSideMatchesCodePage(const std::vector<uint8_t>& file, bool mac, int32_t codePage,
    const std::set<uint32_t>& exceptUnits, const std::set<uint32_t>& exceptCodes)
{
    const FileTable to = TableAt(file, mac ? kUcvtMacToUnicodeOffset : kUcvtWinToUnicodeOffset);
    const FileTable from = TableAt(file, mac ? kUcvtUnicodeToMacOffset : kUcvtUnicodeToWinOffset);
    ASSERT_EQ(UcvtRead16(from.data + kUcvtTableCodePageOffset), codePage);
    SourceCodePage source(codePage);
    ASSERT_TRUE(source.IsOpen()) << codePage;
    std::vector<uint8_t> leads(256, 0);
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const std::vector<uint8_t> bytes = source.FromUnicode(uint16_t(u));
        // Noted before the exception check, since the lead flags are compared in full at the end:
        // an excepted unit still counts for its lead byte.
        if (bytes.size() == 2)
            leads[bytes[0]] = 1;
        if (exceptUnits.count(u) != 0)
            continue;
        // Stays 0 for a unit the code page cannot write, which is also what the file's table has
        // to hold there. The byte pair 0x81, 0x8F becomes 0x818F.
        uint32_t expected = 0;
        if (bytes.size() == 1)
            expected = bytes[0];
        else if (bytes.size() == 2)
            expected = (uint32_t(bytes[0]) << 8) | bytes[1];
        // A single-byte table has one byte per unit, a double-byte table a 16-bit code, so the
        // entry of U+00A5 lies 165 or 330 bytes into the entries.
        const uint32_t actual = from.kind == kUcvtKindSingleByte ? from.data[kUcvtEntriesOffset + u]
                                                                 : UcvtRead16(from.data + kUcvtEntriesOffset + 2 * u);
        ASSERT_EQ(actual, expected) << codePage << " U+" << std::hex << u;
    }
    const uint32_t codes = to.kind == kUcvtKindSingleByte ? 256 : 65536;
    const uint8_t* units = to.data + (to.kind == kUcvtKindSingleByte ? kUcvtEntriesOffset : kUcvtDoubleByteUnitsOffset);
    for (uint32_t code = 0; code < codes; ++code) {
        if (code > 0xFF && code < 0x8000)
            continue;   // no lead byte below 0x80
        const uint16_t decoded = source.DecodedUnit(BytesOfCode(code));
        // Also ahead of its exception check, for the same reason as above. U+FFFD, the replacement
        // character, stands for a code that does not decode, so it marks no lead byte.
        if (code > 0xFF && decoded != 0xFFFD)
            leads[code >> 8] = 1;
        if (exceptCodes.count(code) != 0)
            continue;
        // The table holds 0 for a code that does not decode, the same value that code 0 itself
        // has.
        const uint16_t expected = decoded == 0xFFFD ? 0 : decoded;
        ASSERT_EQ(UcvtRead16(units + 2 * code), expected) << codePage << " code 0x" << std::hex << code;
    }
    if (to.kind == kUcvtKindDoubleByte) {
        for (int32_t b = 0; b < 256; ++b)
            EXPECT_EQ(to.data[kUcvtLeadFlagsOffset + b], leads[size_t(b)]) << codePage << " lead " << b;
    }
}

} // namespace

// Row numbers follow the dialect table, which gives the expected count and codes. One past the
// last row gives a null entry, and an unlisted dialect gives -1 instead of a row.
TEST(ConversionTableProject, OneRowPerDialectUnticked)
{
    ConversionTableProject tool;
    const VDialectEntry* table = nullptr;
    ASSERT_EQ(tool.CountRows(), GetDialectTable(&table));
    for (int32_t row = 0; row < tool.CountRows(); ++row) {
        ASSERT_NE(tool.EntryAt(row), nullptr) << row;
        EXPECT_EQ(tool.EntryAt(row)->DialectCode(), table[row].languageId) << row;
        EXPECT_FALSE(tool.IsTicked(row)) << row;
    }
    EXPECT_EQ(tool.EntryAt(tool.CountRows()), nullptr);
    EXPECT_EQ(tool.RowOf(9999), -1);
    tool.TickAll(true);
    EXPECT_TRUE(tool.IsTicked(0));
}

// The three dialects belong to three scripts, so three files come out. Empty exception sets demand
// agreement over all 65536 units; filled ones name the places where the file may depart from the
// code page.
TEST(ConversionTableProject, ConverterFilesAgreeWithTheirCodePages)
{
    ConversionTableProject tool;
    Tick(tool, {kUsEnglish, kRussian, kJapanese});
    VText diagnostics;
    EXPECT_EQ(tool.BuildTicked(&diagnostics), 3);
    TempFolder folder;
    std::vector<int32_t> written;
    ASSERT_EQ(tool.WriteConverterFiles(folder.Path().c_str(), &written), 3);

    const std::vector<uint8_t> roman = ReadBytes(folder.File("us-european.uni"));
    ASSERT_FALSE(roman.empty());
    EXPECT_EQ(UcvtRead32(roman.data() + kUcvtConverterIdOffset), 0u);
    ExpectSideMatchesCodePage(roman, false, 1252, {}, {});

    const std::vector<uint8_t> cyrillic = ReadBytes(folder.File("cyrillic.uni"));
    ASSERT_FALSE(cyrillic.empty());
    ExpectSideMatchesCodePage(cyrillic, false, 1251, {}, {});
    // The Mac side: the euro sign goes to 0xFF, the apple logo is kept.
    ExpectSideMatchesCodePage(cyrillic, true, 10007, {0x20AC, 0x00A4, 0xF8FF}, {0xFF, 0xF0});

    const std::vector<uint8_t> japanese = ReadBytes(folder.File("japanese.uni"));
    ASSERT_FALSE(japanese.empty());
    // Shift-JIS writes the yen sign as 0x818F.
    ExpectSideMatchesCodePage(japanese, false, 932, {0x00A5, 0xF8FF}, {0x818F, 0xF0});
    // U+00A5 was left out of the sweep above, so its entry is checked by hand: two bytes per unit
    // put it at byte 330 of the entries.
    EXPECT_EQ(UcvtRead16(TableAt(japanese, kUcvtUnicodeToWinOffset).data + kUcvtEntriesOffset + 2 * 0xA5), 0x818F);
}

TEST(ConversionTableProject, TwoDialectsOfOneScriptWriteOneFile)
{
    ConversionTableProject tool;
    Tick(tool, {kUsEnglish, kFrench});
    tool.BuildTicked(nullptr);
    TempFolder folder;
    std::vector<int32_t> written;
    EXPECT_EQ(tool.WriteConverterFiles(folder.Path().c_str(), &written), 1);
    EXPECT_EQ(written, std::vector<int32_t>{0});

    // The file is the builder's image of the script's code pages.
    UcvtBuildOptions mac;
    // The Mac side uses 10000 both as its own page and as the entry's Mac page; the Windows side
    // below keeps the latter and takes 1252 as its own.
    mac.codePage = 10000;
    mac.entryMacCodePage = 10000;
    mac.macTables = true;
    UcvtBuildOptions windows;
    windows.codePage = 1252;
    windows.entryMacCodePage = 10000;
    UcvtSideTables macTables;
    UcvtSideTables winTables;
    ASSERT_TRUE(BuildUcvtTables(mac, macTables, nullptr));
    ASSERT_TRUE(BuildUcvtTables(windows, winTables, nullptr));
    EXPECT_TRUE(ReadBytes(folder.File("us-european.uni")) == UcvtFileImage(0, macTables, winTables));
}

// A row is written only when it is ticked and has tables. The steps take away one condition at a
// time, so their order matters.
TEST(ConversionTableProject, RowsWithoutTablesWriteNothing)
{
    ConversionTableProject tool;
    Tick(tool, {kUsEnglish});
    TempFolder folder;
    EXPECT_EQ(tool.WriteConverterFiles(folder.Path().c_str(), nullptr), 0) << "ticked but not built";
    tool.BuildTicked(nullptr);
    tool.SetTicked(tool.RowOf(kUsEnglish), false);
    EXPECT_EQ(tool.WriteConverterFiles(folder.Path().c_str(), nullptr), 0) << "built but not ticked";
    // Ticked again after the build above, so that the 0 from the next call is owed to the folder
    // and not to the tick.
    tool.SetTicked(tool.RowOf(kUsEnglish), true);
    EXPECT_EQ(tool.WriteConverterFiles((folder.Path() + "/missing/folder").c_str(), nullptr), 0)
        << "a file that cannot be made is skipped";
    EXPECT_EQ(tool.WriteConverterFiles(nullptr, nullptr), 0);
}

TEST(ConversionTableProject, SetAsideEditsReachTheConverterFile)
{
    ConversionTableProject tool;
    Tick(tool, {kUsEnglish});
    tool.BuildTicked(nullptr);
    DCMapEntry* entry = tool.EntryOf(kUsEnglish);
    // The edit comes after the build, and the file is written without building again. It takes Mac
    // code 0x80 away from U+00C4.
    ASSERT_TRUE(entry->MoveAside(/*mac=*/true, 0x00C4, 0x80));
    TempFolder folder;
    ASSERT_EQ(tool.WriteConverterFiles(folder.Path().c_str(), nullptr), 1);
    const std::vector<uint8_t> file = ReadBytes(folder.File("us-european.uni"));
    const FileTable macTo = TableAt(file, kUcvtMacToUnicodeOffset);
    // Code 0x80 reads 0, the value of a code without a unit, while its neighbour 0x81 keeps
    // U+00C5.
    EXPECT_EQ(UcvtRead16(macTo.data + kUcvtEntriesOffset + 2 * 0x80), 0);
    EXPECT_EQ(UcvtRead16(macTo.data + kUcvtEntriesOffset + 2 * 0x81), 0x00C5);
}

TEST(ConversionTableProject, TableResourceFilesRoundTrip)
{
    ConversionTableProject tool;
    Tick(tool, {kUsEnglish, kRussian});
    tool.BuildTicked(nullptr);
    TempFolder folder;
    const std::string path = folder.File("tables.rsrc");
    ASSERT_EQ(tool.WriteTableResourceFile(path.c_str()), kTableToolNoErr);

    ConversionTableProject other;
    int32_t loaded = 0;
    ASSERT_EQ(other.ReadTableResourceFile(path.c_str(), &loaded), kTableToolNoErr);
    // Reading fills the rows of a whole script, not just the two dialects that were ticked.
    // Counting the rows of scripts 0 and 8 keeps the test right when the dialect table grows.
    int32_t expected = 0;
    for (int32_t row = 0; row < other.CountRows(); ++row) {
        const int32_t script = other.EntryAt(row)->ScriptIndex();
        expected += script == 0 || script == 8 ? 1 : 0;
    }
    EXPECT_EQ(loaded, expected) << "every row of the two scripts";
    const DCMapEntry* copy = other.EntryOf(kUkrainian);   // the same script as Russian
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->HasFileTables());
    const DCMapEntry* original = tool.EntryOf(kRussian);
    for (DCTable table : {DCTable::MacToUnicode, DCTable::MacFromUnicode, DCTable::WinToUnicode,
             DCTable::WinFromUnicode}) {
        // A handle points to a pointer, hence *a and *b for the bytes. Sizes are asserted equal
        // first, or memcmp could run past the shorter block.
        Handle a = original->FileTable(table);
        Handle b = copy->FileTable(table);
        ASSERT_EQ(gMemoryMgr->GetHandleSize(a), gMemoryMgr->GetHandleSize(b)) << int32_t(table);
        EXPECT_EQ(std::memcmp(*a, *b, gMemoryMgr->GetHandleSize(a)), 0) << int32_t(table);
    }
    EXPECT_NE(copy->MacAnalyser(), nullptr);
    EXPECT_FALSE(other.EntryOf(kJapanese)->HasFileTables());

    // loaded still holds the earlier count, so the 0 shows that a failed open resets it.
    EXPECT_EQ(other.ReadTableResourceFile(folder.File("none.rsrc").c_str(), &loaded), kTableToolErrOpen);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(tool.WriteTableResourceFile(folder.File("no/such/folder.rsrc").c_str()), kTableToolErrOpen);
}

TEST(ConversionTableProject, ProjectSettingsTickTheirRows)
{
    ConversionTableProject tool;
    UnicodeProject known;
    known.SetDialectCode(kFrench);
    known.SetMacCodePage(10000);
    known.SetWinCodePage(1250);
    known.SetPatchEuro(1);
    tool.ApplyProject(known);
    const int32_t row = tool.RowOf(kFrench);
    EXPECT_TRUE(tool.IsTicked(row));
    EXPECT_EQ(tool.EntryAt(row)->WinCodePage(), 1250);
    EXPECT_TRUE(tool.EntryAt(row)->PatchEuro());

    // A dialect the table does not list gets a row of its own.
    const int32_t rows = tool.CountRows();
    UnicodeProject unknown;
    unknown.SetDialectCode(9999);
    unknown.SetDialectName(VText());
    tool.ApplyProject(unknown);
    // The new row is appended, so its number equals the old row count. With no table entry behind
    // it, its script index is -1.
    EXPECT_EQ(tool.CountRows(), rows + 1);
    EXPECT_TRUE(tool.IsTicked(rows));
    EXPECT_EQ(tool.EntryAt(rows)->ScriptIndex(), -1);
}

TEST(ConversionTableProject, ProjectFilesNeedTheXmlLayer)
{
    ResetUnicodeProjectHost();
    ConversionTableProject tool;
    VFile file("/tmp/unicode.xml", kCharSetUTF8);
    // Starts at -1 so that the 0 below can only come from the call, which clears the count
    // although it fails.
    int32_t applied = -1;
    EXPECT_EQ(tool.ReadProjectFile(file, &applied), kUnicodeProjectErrNoHost);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(tool.WriteProjectFile(file), kUnicodeProjectErrNoHost);
}
