// Conversion-table project files: the "UNICODE_SETTING" record, the file's
// layout, reading with the project namespace, and the table tool reading
// and writing projects through the hooks this layer registers.
#include "xml/UnicodeProjectFile.h"

#include "framework/files/ConversionTableProject.h"
#include "framework/files/VFile.h"
#include "framework/intl/DCMapEntry.h"
#include "xml/VXmlUnicodeProject.h"
#include "xml/tests/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace xmltest;

namespace {

// Builds a Mac setting whose dialect name comes from its code, 1036 giving "DC_1036". The Windows
// trash and the euro patch stay at their defaults, which the written file then shows as an empty
// UWinTrash and a PatchEuro of 0.
UnicodeProject Setting(int32_t dialect, int32_t mac, int32_t windows, const char* macTrash)
{
    UnicodeProject project;
    project.SetPlatform(kUnicodePlatformMac);
    project.SetDialectCode(dialect);
    project.SetDialectName(Text("DC_" + std::to_string(dialect)));
    project.SetMacCodePage(mac);
    project.SetWinCodePage(windows);
    project.SetMacTrash(Text(macTrash));
    project.SetAutoCheck(1);
    return project;
}

// The tool reaches the XML reader and writer through registered hooks, so they must be in place
// before a test uses it. They are removed again afterwards, so that no registration leaks into
// other tests.
class UnicodeProjectFile : public testing::Test {
protected:
    void SetUp() override { RegisterXmlUnicodeProjectFile(); }
    void TearDown() override { UnregisterXmlUnicodeProjectFile(); }

    // Only names a path; the file need not exist, which the test of a missing file relies on.
    VFile FileAt(const std::string& name) const { return VFile(fFolder.File(name).c_str(), kCharSetUTF8); }
    std::string Path(const std::string& name) const { return fFolder.File(name); }

    TempFolder fFolder;
};

} // namespace

TEST(VXmlUnicodeProject, IsTheRecordElementOfTheSetting)
{
    const VXmlUnicodeProject node(Setting(1036, 10000, 1252, "196;128"));
    EXPECT_EQ(Ascii(node.ElementName()), "UNICODE_SETTING");
    EXPECT_EQ(node.FieldCount(), 9);
    VText name;
    VText value;
    // Fields count from 1, so number 6 is UMacTrash, the sixth element in the written order.
    ASSERT_TRUE(node.GetFieldName(6, name));
    ASSERT_TRUE(node.GetFieldValue(6, value));
    EXPECT_EQ(Ascii(name) + "=" + Ascii(value), "UMacTrash=196;128");
    // The new node belongs to the caller and comes back as the base type, hence the smart pointer
    // here and the cast before Project().
    std::unique_ptr<VXmlComplexNode> made(node.NewInstance());
    ASSERT_TRUE(made->SetFieldValue(2, Text("1041")));
    EXPECT_EQ(static_cast<VXmlUnicodeProject*>(made.get())->Project().DialectCode(), 1041);
    // With nine fields, 10 is out of range and must be refused.
    EXPECT_FALSE(made->SetFieldValue(10, Text("1")));
}

TEST_F(UnicodeProjectFile, WrittenWithoutNamespaceInFieldOrder)
{
    const UnicodeProject a = Setting(1036, 10000, 1252, "196;128");
    const UnicodeProject b = Setting(1049, 10007, 1251, "");
    const UnicodeProject* list[] = {&a, &b};
    VFile file = FileAt("unicode.xml");
    ASSERT_EQ(WriteUnicodeProjectFile(file, list, 2), kUnicodeProjectNoErr);
    const std::string text = ReadFile(Path("unicode.xml"));
    EXPECT_FALSE(Contains(text, "xmlns"));
    EXPECT_TRUE(Contains(text, "<Converter>"));
    // Each search starts where the previous part was found, so the parts must occur in this order.
    // The last one, code 1049, also proves that the second record follows the first. UWinTrash is
    // searched without brackets because its value is empty and the form of an empty element is
    // left open.
    const char* order[] = {"<Platform>MAC</Platform>", "<DialectCode>1036</DialectCode>",
        "<DialectName>DC_1036</DialectName>", "<MacCodePage>10000</MacCodePage>", "<WinCodePage>1252</WinCodePage>",
        "<UMacTrash>196;128</UMacTrash>", "UWinTrash", "<AutoCheck>1</AutoCheck>", "<PatchEuro>0</PatchEuro>",
        "<DialectCode>1049</DialectCode>"};
    size_t at = 0;
    for (const char* part : order) {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at;
        at = found;
    }

    std::vector<UnicodeProject> read;
    // This file has no namespace, and the next test reads one that has it, so the reader must
    // accept both.
    ASSERT_EQ(ReadUnicodeProjectFile(file, read), kUnicodeProjectNoErr);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].DialectCode(), 1036);
    EXPECT_EQ(Ascii(read[0].MacTrash()), "196;128");
    EXPECT_EQ(read[1].MacCodePage(), 10007);
    EXPECT_EQ(read[1].Platform(), kUnicodePlatformMac);

    // An empty project is a root without settings, and replaces the file.
    ASSERT_EQ(WriteUnicodeProjectFile(file, nullptr, 0), kUnicodeProjectNoErr);
    EXPECT_TRUE(Contains(ReadFile(Path("unicode.xml")), "Converter"));
    // The vector still holds the two settings from before; finding it empty shows that reading
    // replaces the contents and doesn't append.
    ASSERT_EQ(ReadUnicodeProjectFile(file, read), kUnicodeProjectNoErr);
    EXPECT_TRUE(read.empty());
}

TEST_F(UnicodeProjectFile, ReadWithTheProjectNamespace)
{
    WriteFile(Path("ns.xml"),
        "<Converter xmlns=\"http://namespace/reserved/2004/UnicodeTable\">"
        "<UNICODE_SETTING><Platform>WIN</Platform><DialectCode>1041</DialectCode>"
        "<MacCodePage>932</MacCodePage></UNICODE_SETTING></Converter>");
    VFile file = FileAt("ns.xml");
    std::vector<UnicodeProject> read;
    ASSERT_EQ(ReadUnicodeProjectFile(file, read), kUnicodeProjectNoErr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Platform(), kUnicodePlatformWin);
    EXPECT_EQ(read[0].DialectCode(), 1041);
    EXPECT_EQ(read[0].MacCodePage(), 932);
    EXPECT_EQ(read[0].WinCodePage(), 0) << "a missing field keeps its default";
}

TEST_F(UnicodeProjectFile, UnreadableFilesChangeNothing)
{
    ConversionTableProject tool;
    WriteFile(Path("bad.xml"), "<Converter><UNICODE_SETTING>");
    struct Case {
        const char* label;
        const char* name;
    };
    const Case cases[] = {{"not XML", "bad.xml"}, {"missing", "none.xml"}};
    for (const Case& c : cases) {
        VFile file = FileAt(c.name);
        // Starts at -1 so that the 0 expected below can only come from the call itself, even when
        // it fails.
        int32_t applied = -1;
        EXPECT_EQ(tool.ReadProjectFile(file, &applied), kUnicodeProjectErrRead) << c.label;
        EXPECT_EQ(applied, 0) << c.label;
    }
    // A failed read must not leave a tick on any row.
    for (int32_t row = 0; row < tool.CountRows(); ++row)
        EXPECT_FALSE(tool.IsTicked(row)) << row;
    EXPECT_EQ(ReadFile(Path("bad.xml")), "<Converter><UNICODE_SETTING>");
}

TEST_F(UnicodeProjectFile, TheToolSavesAndOpensProjects)
{
    ConversionTableProject tool;
    const int32_t french = tool.RowOf(1036);
    // Ticked rows are the ones saved: this single tick leads to the one record applied when the
    // file is opened below.
    tool.SetTicked(french, true);
    DCMapEntry* entry = tool.EntryAt(french);
    entry->SetWinCodePage(1250);
    entry->SetPatchEuro(true);
    // Builds the table from the code pages as they now stand, before a character is moved in it.
    // The move is stored in decimal: 0x00C4 is 196 and 0x80 is 128, hence "196;128" in the file.
    entry->Build(entry->MacCodePage(), entry->WinCodePage(), nullptr);
    ASSERT_TRUE(entry->MoveAside(true, 0x00C4, 0x80));
    VFile file = FileAt("unicode.xml");
    ASSERT_EQ(tool.WriteProjectFile(file), kUnicodeProjectNoErr);
    EXPECT_TRUE(Contains(ReadFile(Path("unicode.xml")), "<UMacTrash>196;128</UMacTrash>"));

    // A second tool shares no state with the first, so whatever it shows must have come from the
    // file.
    ConversionTableProject other;
    int32_t applied = 0;
    ASSERT_EQ(other.ReadProjectFile(file, &applied), kUnicodeProjectNoErr);
    EXPECT_EQ(applied, 1);
    const int32_t row = other.RowOf(1036);
    EXPECT_TRUE(other.IsTicked(row));
    // Checks both directions: the row of 1036 is ticked and no other row is.
    for (int32_t i = 0; i < other.CountRows(); ++i)
        EXPECT_EQ(other.IsTicked(i), i == row) << i;
    const DCMapEntry* opened = other.EntryAt(row);
    EXPECT_EQ(opened->WinCodePage(), 1250);
    // The test never set this code page; it is the entry's own value, carried through the file
    // unchanged.
    EXPECT_EQ(opened->MacCodePage(), 10000);
    EXPECT_TRUE(opened->PatchEuro());
    EXPECT_EQ(Ascii(opened->MacSetAsideText()), "196;128");
}
