/*
 * Checks the lookups between four-character file types and file name extensions. They answer from
 * one registered table shared by the whole process, so the fixture registers the built-in table
 * before each test and removes it afterwards; a test that registers its own table replaces it
 * until then.
 */
#include "app/shell/DocumentTypes.h"

#include "framework/files/FileTypeTable.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace DocumentTypesTest_local {

namespace {

// Widens each byte to one UTF-16 unit, which is right for the ASCII names used here. The length is
// passed along, so no terminator is needed.
uint32_t CodeOf(const std::string& name)
{
    std::u16string units(name.begin(), name.end());
    return ExtensionCodeOfUnits(reinterpret_cast<const uint16_t*>(units.data()), int32_t(units.size()));
}

class DocumentTypesTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterDocumentTypeTable(BuiltInDocumentTypes()); }
    void TearDown() override { UnregisterDocumentTypeTable(); }
};

} // namespace

TEST_F(DocumentTypesTest, TheBuiltInTableAnswersTheFileLayer)
{
    EXPECT_EQ(BuiltInDocumentTypes().size(), 16u);
    const struct {
        uint32_t type;
        uint32_t extension;
    } cases[] = {
        {FourCC("BAS5"), FourCC("KQB\0")}, {FourCC("BASY"), FourCC("KQC\0")},
        {FourCC("paTH"), FourCC("PTH\0")},   // the first of its two entries wins
        {FourCC("KQCB"), FourCC("KCX\0")}, {FourCC("TEXT"), 0},
    };
    // An extension of 0 means the table has no entry for the type, and FileTypeFlag must agree
    // with that.
    for (const auto& c : cases) {
        EXPECT_EQ(FileExtensionForType(c.type), c.extension) << std::hex << c.type;
        EXPECT_EQ(FileTypeFlag(c.type), c.extension != 0) << std::hex << c.type;
    }
    EXPECT_EQ(FileTypeForExtension(FourCC("KQB\0")), FourCC("BAS5"));
    EXPECT_EQ(FileTypeForExtension(FourCC("kqb\0")), FourCC("BAS5")) << "case does not matter";
    // Both extensions of paTH lead to the type, though the type itself answers only with PTH.
    EXPECT_EQ(FileTypeForExtension(FourCC("PAT\0")), FourCC("paTH"));
    EXPECT_EQ(FileTypeForExtension(FourCC("DOC\0")), 0u);
    EXPECT_EQ(FileAliasForType(FourCC("BAS5")), FourCC("BAS5"));
    EXPECT_EQ(FileAliasForType(kAnyFileType), kAnyFileType);
}

TEST_F(DocumentTypesTest, ExtensionCodesOfNames)
{
    // The code is the part after the last dot in capitals, padded with zero bytes to four. Five
    // characters, a dot in a folder's name or nothing after the dot give 0.
    const struct {
        const char* name;
        uint32_t code;
    } cases[] = {
        {"a.kqb", FourCC("KQB\0")}, {"a.Html", FourCC("HTML")}, {"a.b.c", FourCC("C\0\0\0")},
        {"a.jpeg2", 0}, {"noext", 0}, {"dir.d/file", 0}, {"trailing.", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeOf(c.name), c.code) << c.name;
}

TEST_F(DocumentTypesTest, ALaterTableReplacesTheBuiltInOne)
{
    DocumentTypeEntry entry;
    entry.fileType = FourCC("XDOC");
    entry.extension[0] = 'X';
    entry.extension[1] = 'D';
    entry.extension[2] = 'C';
    DocumentTypeEntry end;   // file type 0 ends the table
    // The built-in entry after the end mark must not be registered, hence a size of 1 and no type
    // for KQB.
    RegisterDocumentTypeTable({entry, end, BuiltInDocumentTypes()[0]});
    EXPECT_EQ(RegisteredDocumentTypes().size(), 1u);
    EXPECT_EQ(FileTypeForExtension(FourCC("XDC\0")), FourCC("XDOC"));
    EXPECT_EQ(FileTypeForExtension(FourCC("KQB\0")), 0u);
    // TearDown unregisters once more after this, so the call has to work with no table registered.
    UnregisterDocumentTypeTable();
    EXPECT_EQ(FileExtensionForType(FourCC("XDOC")), 0u);
}

} // namespace DocumentTypesTest_local
