// A dialect's working entry: its settings from the script table and from a
// project, its built tables and analysers, the look-ups the character
// inspector uses, and the developer's set-aside edits reaching the tables.
#include "framework/intl/DCMapEntry.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/intl/UX.h"
#include "framework/intl/UnicodeProject.h"
#include "framework/intl/XU.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace DCMapEntryTest_local {

namespace {

// Drives dialect entries through their working order: settings first, then Build or a Load call
// that supplies tables and analysers, then look-ups, edits and a rebuild. The tests read table
// bytes straight from the handles, the file form through UcvtRead16 and the resource form in host
// byte order, so they check what was written and not only what the entry reports. Edits are kept
// apart from the tables: moving a pair aside marks its side as changed, and the written tables
// follow when RebuildChanged or a new Build runs.
constexpr int32_t kUsEnglish = 1033;
constexpr int32_t kJapanese = 1041;
// An id with no script behind it, so ScriptIndex gives -1 for it.
constexpr int32_t kNoScriptDialect = 9999;

VText Text(const char* ascii)
{
    VText text;
    text.FromAnsiCString(ascii);
    return text;
}

// VString positions count from 1, hence the loop bounds. The cast keeps only the low byte, so this
// is for ASCII text: U+0141 would come out as 'A' (0x41).
std::string Ascii(const VString& text)
{
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out += char(text.GetUniChar(i));
    return out;
}

// The unit a file-form single-byte to-Unicode table gives a byte.
uint16_t FileUnitOf(Handle table, uint8_t byte)
{
    // Entries are two bytes wide, so byte 0x8E (142) is read 284 bytes after kUcvtEntriesOffset.
    // The handle is dereferenced afresh on each call, so no pointer into the block is kept while a
    // rebuild may change it.
    return UcvtRead16(reinterpret_cast<const uint8_t*>(*table) + kUcvtEntriesOffset + 2 * byte);
}

uint16_t Host16(Handle table, size_t offset)
{
    // Copying through memcpy avoids an unaligned read, as the offset is counted in bytes from the
    // start of the block.
    uint16_t value;
    std::memcpy(&value, *table + offset, 2);
    return value;
}

} // namespace

TEST(DCMapEntry, SettingsComeFromTheDialectsScript)
{
    DCMapEntry english(kUsEnglish, Text("DC_ENGLISH_US"));
    EXPECT_EQ(english.ScriptIndex(), 0);
    EXPECT_EQ(Ascii(english.ScriptName()), "us-european");
    EXPECT_EQ(english.MacCodePage(), 10000);
    EXPECT_EQ(english.WinCodePage(), 1252);
    EXPECT_FALSE(english.PatchEuro());
    EXPECT_FALSE(english.HasFileTables());

    DCMapEntry none(kNoScriptDialect, Text("nothing"));
    EXPECT_EQ(none.ScriptIndex(), -1);
    EXPECT_EQ(none.MacCodePage(), 0);
    EXPECT_EQ(none.WinCodePage(), 0);
    // Without a script the euro flag reads true, the opposite of US English, so a caller must look
    // at ScriptIndex and not at this flag to learn whether settings were found.
    EXPECT_TRUE(none.PatchEuro());
    // Valid code pages passed in do not make up for the missing script, and a null diagnostics
    // pointer is accepted.
    none.Build(10000, 1252, nullptr);
    EXPECT_FALSE(none.HasFileTables()) << "a dialect without a script builds nothing";
    EXPECT_EQ(none.MacAnalyser(), nullptr);
}

TEST(DCMapEntry, BuildMakesEightTablesAndFourAnalysers)
{
    DCMapEntry entry(kUsEnglish, Text("DC_ENGLISH_US"));
    VText diagnostics;
    entry.Build(10000, 1252, &diagnostics);
    ASSERT_TRUE(entry.HasFileTables());
    // One Build call fills both forms: HasFileTables answers for the file form, and this loop
    // checks the four resource tables.
    for (DCTable table : {DCTable::MacFromUnicode, DCTable::WinFromUnicode, DCTable::MacToUnicode,
             DCTable::WinToUnicode})
        EXPECT_NE(entry.ResourceTable(table), nullptr) << int32_t(table);
    EXPECT_EQ(entry.Kind(), kUcvtKindSingleByte);
    ASSERT_NE(entry.MacAnalyser(), nullptr);
    ASSERT_NE(entry.WinFromAnalyser(), nullptr);
    // 65536 is the number of 16-bit units, far above the 256 codes of the page, so the size of
    // this list says nothing about how many units can be encoded.
    EXPECT_EQ(entry.WinFromAnalyser()->Pairs().size(), 65536u);
    EXPECT_NE(Ascii(diagnostics).find("WIN \r\n"), std::string::npos);
    EXPECT_NE(Ascii(diagnostics).find("MAC \r\n"), std::string::npos);
    EXPECT_FALSE(entry.MacChanged());

    // What the character inspector shows for U+00E9 and back.
    uint8_t code[3] = {0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(entry.MacCodeOf(0x00E9, code));
    EXPECT_EQ(code[0], 0x8E);
    EXPECT_EQ(code[1], 0);
    ASSERT_TRUE(entry.WinCodeOf(0x00E9, code));
    EXPECT_EQ(code[0], 0xE9);
    // Mac Roman has no ideographs, so this fails, while U+0000 succeeds with the code 0. Callers
    // must therefore go by the return value and not by a zero code.
    EXPECT_FALSE(entry.MacCodeOf(0x4E00, code));
    EXPECT_TRUE(entry.MacCodeOf(0, code)) << "U+0000 has the code 0";
    uint16_t unicode = 0;
    const uint8_t macE9 = 0x8E;
    ASSERT_TRUE(entry.UnicodeOfMac(&macE9, 1, &unicode));
    EXPECT_EQ(unicode, 0x00E9);
    // A length of 0 is refused even though the pointer is valid.
    EXPECT_FALSE(entry.UnicodeOfMac(&macE9, 0, &unicode));

    // After freeing, look-ups return false and the analysers are null, so the entry itself stays
    // usable.
    entry.FreeTables();
    EXPECT_FALSE(entry.HasFileTables());
    EXPECT_EQ(entry.MacAnalyser(), nullptr);
    EXPECT_FALSE(entry.MacCodeOf(0x00E9, code));
}

TEST(DCMapEntry, DoubleByteLookUps)
{
    DCMapEntry entry(kJapanese, Text("DC_JAPANESE"));
    // Both sides get code page 932, so the Mac look-up further down can be checked against the
    // same known codes.
    entry.Build(932, 932, nullptr);
    ASSERT_EQ(entry.Kind(), kUcvtKindDoubleByte);
    uint8_t code[3] = {};
    ASSERT_TRUE(entry.WinCodeOf(0x3042, code));
    // A two-byte code is followed by a zero in the third place, so the buffer needs three bytes;
    // the reverse look-up then takes the length 2 without that zero.
    EXPECT_EQ((std::vector<uint8_t>(code, code + 3)), (std::vector<uint8_t>{0x82, 0xA0, 0}));
    uint16_t unicode = 0;
    ASSERT_TRUE(entry.UnicodeOfWin(code, 2, &unicode));
    EXPECT_EQ(unicode, 0x3042);
    const uint8_t ascii = 'A';
    // One-byte codes must still decode in a double-byte table, with the length telling the two
    // cases apart.
    ASSERT_TRUE(entry.UnicodeOfMac(&ascii, 1, &unicode));
    EXPECT_EQ(unicode, 'A');
}

TEST(DCMapEntry, ProjectSettingsReplaceTheEntrysAndFreeItsTables)
{
    DCMapEntry entry(kUsEnglish, Text("DC_ENGLISH_US"));
    entry.Build(10000, 1252, nullptr);
    UnicodeProject project;
    project.SetDialectCode(kJapanese);
    project.SetMacCodePage(932);
    project.SetWinCodePage(932);
    // The text is a unit and its code, both decimal: 196 is U+00C4 and 128 is the byte 0x80.
    project.SetMacTrash(Text("196;128"));
    project.SetAutoCheck(1);
    project.SetPatchEuro(1);
    // Tables built for the old code pages no longer fit the new settings, so they are dropped here
    // and the caller has to run Build again.
    entry.FromProject(project);
    EXPECT_FALSE(entry.HasFileTables());
    EXPECT_EQ(entry.DialectCode(), kJapanese);
    EXPECT_EQ(entry.ScriptIndex(), 1);
    EXPECT_EQ(Ascii(entry.ScriptName()), "japanese");
    EXPECT_EQ(entry.MacCodePage(), 932);
    EXPECT_TRUE(entry.CheckReversible());
    EXPECT_TRUE(entry.PatchEuro());
    EXPECT_EQ(Ascii(entry.MacSetAsideText()), "196;128");

    // And back: a project made from the entry carries the same settings.
    const UnicodeProject copy(entry);
    // The platform is filled in by the conversion; the project that supplied the settings had none
    // set here.
    EXPECT_EQ(copy.Platform(), kUnicodePlatformMac);
    EXPECT_EQ(copy.DialectCode(), kJapanese);
    EXPECT_EQ(Ascii(copy.MacTrash()), "196;128");
    EXPECT_EQ(copy.AutoCheck(), 1);
}

TEST(DCMapEntry, SetAsidePairsStayOutOfTheAnalyserAndTheWrittenTable)
{
    UnicodeProject project;
    project.SetDialectCode(kUsEnglish);
    project.SetMacCodePage(10000);
    project.SetWinCodePage(1252);
    project.SetMacTrash(Text("196;128"));
    DCMapEntry entry(kUsEnglish, Text("DC_ENGLISH_US"));
    // FromProject has to come before Build: it frees existing tables, and Build is the step that
    // applies the set-aside pairs.
    entry.FromProject(project);
    entry.Build(10000, 1252, nullptr);
    ASSERT_NE(entry.MacAnalyser(), nullptr);
    // With its only code set aside, the unit has no list at all: CodesOf gives null, so check it
    // before dereferencing.
    EXPECT_EQ(entry.MacAnalyser()->CodesOf(196), nullptr);
    // In the file form a byte that decodes to nothing holds 0.
    EXPECT_EQ(FileUnitOf(entry.FileTable(DCTable::MacToUnicode), 0x80), 0);
    EXPECT_EQ(FileUnitOf(entry.FileTable(DCTable::MacToUnicode), 0x8E), 0x00E9) << "the rest stays";
    EXPECT_EQ(FileUnitOf(entry.FileTable(DCTable::WinToUnicode), 0xC4), 196) << "the Windows side is untouched";
}

TEST(DCMapEntry, ChangedSidesAreRebuiltFromTheirAnalysers)
{
    DCMapEntry entry(kUsEnglish, Text("DC_ENGLISH_US"));
    entry.Build(10000, 1252, nullptr);
    // This handle is taken before the rebuild and read after it, so RebuildChanged has to update
    // the block behind the same handle; a replacement would leave callers with a stale one.
    Handle macTo = entry.FileTable(DCTable::MacToUnicode);
    const uint16_t countBefore = UcvtRead16(reinterpret_cast<const uint8_t*>(*macTo) + kUcvtTableCountOffset);

    // 0x41 is the code of 'A', so the pair does not exist. A refused move must not mark the side
    // as changed.
    EXPECT_FALSE(entry.MoveAside(true, 0x00E9, 0x41)) << "not a code of that value";
    EXPECT_FALSE(entry.MacChanged());
    ASSERT_TRUE(entry.MoveAside(true, 0x00E9, 0x8E));
    EXPECT_TRUE(entry.MacChanged());
    EXPECT_FALSE(entry.WinChanged());
    entry.RebuildChanged();
    EXPECT_FALSE(entry.MacChanged());
    EXPECT_EQ(FileUnitOf(macTo, 0x8E), 0);
    // The count in the table header has to follow the entries: one pair was set aside, so it drops
    // by one.
    EXPECT_EQ(UcvtRead16(reinterpret_cast<const uint8_t*>(*macTo) + kUcvtTableCountOffset), countBefore - 1);

    // The resource form: byte 0x8E no longer decodes, U+00E9 is in no range.
    Handle resourceTo = entry.ResourceTable(DCTable::MacToUnicode);
    // This form starts with the kind, 1 for single-byte, followed by one unit per byte value. Byte
    // 0x8E lies at 2 + 2 * 142 = 286 and holds 0xFFFF when undecoded, where the file form uses 0.
    EXPECT_EQ(Host16(resourceTo, 0), 1);
    EXPECT_EQ(Host16(resourceTo, 2 + 2 * 0x8E), 0xFFFF);
    EXPECT_EQ(Host16(resourceTo, 2 + 2 * 0x41), 'A');
    bool found = false;
    // Setting a pair aside removes it in both directions, so the from-Unicode analyser must have
    // lost the unit too.
    for (const auto& pair : entry.MacFromAnalyser()->Pairs())
        found = found || pair.first == 0x00E9;
    EXPECT_FALSE(found);

    // The edit outlives a new build, and restoring it brings the code back.
    entry.Build(10000, 1252, nullptr);
    EXPECT_EQ(FileUnitOf(entry.FileTable(DCTable::MacToUnicode), 0x8E), 0);
    // Restoring alone does not touch the table; the RebuildChanged that follows writes the code
    // back.
    ASSERT_TRUE(entry.Restore(true, 0x00E9, 0x8E));
    entry.RebuildChanged();
    EXPECT_EQ(FileUnitOf(entry.FileTable(DCTable::MacToUnicode), 0x8E), 0x00E9);
    EXPECT_EQ(Ascii(UnicodeProject(entry).MacTrash()), "");
}

TEST(DCMapEntry, LoadedTablesAreAnalysed)
{
    DCMapEntry built(kUsEnglish, Text("DC_ENGLISH_US"));
    built.Build(10000, 1252, nullptr);
    Handle copies[4];
    // The order matches the parameters of both Load calls: to-Unicode before from-Unicode, Mac
    // before Windows.
    const DCTable order[4] = {DCTable::MacToUnicode, DCTable::MacFromUnicode, DCTable::WinToUnicode,
        DCTable::WinFromUnicode};
    for (int32_t i = 0; i < 4; ++i)
        copies[i] = gMemoryMgr->CloneHandle(built.ResourceTable(order[i]));

    DCMapEntry loaded(kUsEnglish, Text("DC_ENGLISH_US"));
    loaded.LoadResourceTables(copies[0], copies[1], copies[2], copies[3]);
    EXPECT_EQ(loaded.Kind(), 1);
    ASSERT_NE(loaded.MacAnalyser(), nullptr);
    EXPECT_EQ(*loaded.MacAnalyser()->CodesOf(0x00E9), std::vector<uint16_t>{0x8E});
    // The resource form has no Mac Roman corrections: 0xC3 is the square root.
    EXPECT_EQ(*loaded.MacAnalyser()->CodesOf(0x221A), std::vector<uint16_t>{0xC3});
    // The analyser that Build made does carry the correction and gives 0xC3 to U+00B2, so the same
    // code page answers differently depending on the form analysed.
    EXPECT_EQ(*built.MacAnalyser()->CodesOf(0x00B2), std::vector<uint16_t>{0xC3});
    EXPECT_FALSE(loaded.HasFileTables());

    for (int32_t i = 0; i < 4; ++i)
        copies[i] = gMemoryMgr->CloneHandle(built.FileTable(order[i]));
    // Loading file tables also drops the resource tables loaded before, as the next check shows.
    // The null stands for a side's missing to-Unicode table.
    loaded.LoadFileTables(copies[0], copies[1], nullptr, copies[3]);
    EXPECT_EQ(loaded.ResourceTable(DCTable::MacToUnicode), nullptr);
    EXPECT_EQ(loaded.WinAnalyser(), nullptr) << "no table, no analyser";
    // This copy was not passed to the entry, so the test still has to free it.
    gMemoryMgr->DisposeHandle(copies[2]);
    uint8_t code[3];
    ASSERT_TRUE(loaded.MacCodeOf(0x00E9, code));
    EXPECT_EQ(code[0], 0x8E);
}

} // namespace DCMapEntryTest_local
