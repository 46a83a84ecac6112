/*
 * Tests the creation of a table in a structure file, with its effect on two resources: the list of
 * table names and the structure directory. The fixture builds a temporary file whose two lists
 * describe three tables. NewTableInStructure then returns a box that the test disposes, and
 * changes the lists only when a table number is given.
 */
#include "structure/NewTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "protocol/StructureFormat.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

namespace {

// A structure file with three tables in its directory and name list.
class NewTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array.
        char pattern[] = "/tmp/kq-newtable-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        CreatePseudoResManager();
        TbFSSpec spec;
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "Structure").c_str(), &spec), kTbNoErr);
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        ASSERT_NE(fRef, 0) << PseudoResError;
        Handle directory = TbNewHandleClear(kDirectoryEntryBase + kDirectoryEntrySize * 4);
        int16_t count = 3;
        std::memcpy(*directory, &count, 2);
        // Fills the entries of tables 1 to 3 with 0x11, so a test can tell bytes that were kept
        // from bytes that were cleared.
        for (int t = 1; t <= 3; ++t)
            std::memset(*directory + kDirectoryEntryBase + kDirectoryEntrySize * t, 0x11, kDirectoryEntrySize);
        PseudoAddResource(OwnedHandle(directory), kStructureDirectoryType, 0);
        PseudoAddResource(OwnedHandle(TbNewHandleClear(kTableNameSize * 3)), kTableNameListType, 0);
    }
    void TearDown() override
    {
        // The file is closed while its manager still exists, and without an update, as the folder
        // is deleted next.
        PseudoCloseResFile(fRef, /*update=*/false);
        DisposePseudoResManager();
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static int32_t SizeOf(uint32_t type)
    {
        return TbGetHandleSize(PseudoGetResource(type, 0, false));
    }

    std::string fFolder;
    int16_t fRef = 0;
};

TEST_F(NewTableTest, TablesWithoutANumberTouchNoList)
{
    const Rect rect = {0, 0, 100, 200};
    // The names are Pascal strings: the octal escape in front is the length, here 5.
    TableBox* box = NewTableInStructure(rect, reinterpret_cast<const unsigned char*>("\005Items"), 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->visibleLines, 7) << "(100 - 12 - 2) / 12";
    EXPECT_EQ(TbGetHandleSize(box->definition), kTableDefHeaderSize + kFieldEntrySize);
    int16_t top;
    // Offset 4 skips two 16-bit words of the stored rectangle and reads its third, which is 100 in
    // {0, 0, 100, 200}.
    std::memcpy(&top, *box->definition + kTableDefRect + 4, 2);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(SizeOf(kTableNameListType), kTableNameSize * 3);
    EXPECT_EQ(SizeOf(kStructureDirectoryType), kDirectoryEntryBase + kDirectoryEntrySize * 4);
    DisposeTableBox(box);
}

TEST_F(NewTableTest, NumberedTablesWriteTheirEntries)
{
    const Rect rect = {0, 0, 50, 200};
    // The count itself grows both lists first.
    TableBox* box = NewTableInStructure(rect, reinterpret_cast<const unsigned char*>("\006Orders"), 3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(SizeOf(kTableNameListType), kTableNameSize * 3);
    // The sum equals four entries plus the base, the size made in SetUp: number 3 already fits, so
    // neither list grows.
    EXPECT_EQ(SizeOf(kStructureDirectoryType), kDirectoryEntrySize * 3 + kDirectoryEntryBase + kDirectoryEntrySize);
    Handle names = PseudoGetResource(kTableNameListType, 0, false);
    // Names are stored from index 0, so table 3 is at index 2, and the 1 skips the length byte.
    // The directory is indexed by the table number itself.
    EXPECT_EQ(std::string(*names + kTableNameSize * 2 + 1, 6), "Orders");
    Handle directory = PseudoGetResource(kStructureDirectoryType, 0, false);
    const char* entry = *directory + kDirectoryEntryBase + kDirectoryEntrySize * 3;
    EXPECT_EQ(entry[0], 0x11) << "the definition's id stays";
    EXPECT_EQ(entry[2], 0) << "groups and flags cleared";
    EXPECT_EQ(entry[13], 0);
    DisposeTableBox(box);

    // Number 4 is one past the last table, so the name list grows by one name. The pointers taken
    // above are not used after this call, as growing a handle can move its block.
    box = NewTableInStructure(rect, reinterpret_cast<const unsigned char*>("\004Next"), 4);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(SizeOf(kTableNameListType), kTableNameSize * 4);
    DisposeTableBox(box);
}

} // namespace
