// The command manager: loading 'XCOM' tables (stored big-endian and in host
// order), groups named by an entry, skipped and damaged entries, reserving
// room, and the seven edit commands.
#include "framework/ui/VCommandMgr.h"

#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/files/VMacResFile.h"
#include "framework/files/tests/ResourceFileTestSupport.h"
#include "framework/ui/VCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace VCommandMgrTest_local {

namespace {

constexpr uint32_t kXCOM = FourCC("XCOM");

// The buffer takes the longest text of a VStr<255>, 255 characters, and its terminator.
std::string Chars(const VString& text)
{
    char out[256] = {};
    text.ToCString(out, sizeof out, kCharSetMacRoman);
    return out;
}

VStr<255> Text(const char* text)
{
    VStr<255> out;
    out.FromMacCString(text);
    return out;
}

// Writes the low bytes of value in the chosen order. For 0x0102 in two bytes, big-endian uses
// shifts 8 and 0 and gives 01 02; otherwise the shifts are 0 and 8 and give 02 01, the host order
// of a little-endian machine.
std::string Number(uint32_t value, int bytes, bool bigEndian)
{
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out += char((value >> shift) & 0xFF);
    }
    return out;
}

// An 'XCOM' body; count need not match the entries. Names are 32-byte
// Pascal strings.
std::string CommandTable(bool bigEndian, int16_t count, std::initializer_list<std::pair<int32_t, std::string>> entries)
{
    std::string data = Number(uint16_t(count), 2, bigEndian);
    for (const auto& [number, name] : entries) {
        // The cast keeps the bit pattern of a negative number: -9 is stored as FF FF FF F7 in
        // big-endian order. An entry thus takes 36 bytes, 4 for the number and 32 for the name.
        data += Number(uint32_t(number), 4, bigEndian);
        std::string pascal(32, '\0');
        // The first byte holds the length, which leaves 31 bytes for the characters. The rest
        // stays zero from the construction.
        pascal[0] = char(name.size());
        std::memcpy(pascal.data() + 1, name.data(), std::min<size_t>(name.size(), 31));
        data += pascal;
    }
    return data;
}

// 'XCOM' 600: Undo, (skipped 0), Copy as 4, group -9 whose members are in
// the resource named "Align"; 601 claims five entries but holds one and a
// half; 602 names a member table that is missing. 'STR#' 700 item 2 gives a
// name by reference.
std::vector<TestResource> Resources(bool bigEndian)
{
    // The body is 48 bytes long: 2 for the count, 36 for the whole entry and 10 of a second one.
    // The loader has to stop at the data's end, not at the count of 5.
    std::string half = CommandTable(bigEndian, 5, {{3, "Cut"}}) + std::string(10, '\0');
    return {
        {kXCOM, 600, "", CommandTable(bigEndian, 5, {{1, "Undo"}, {0, "Nothing"}, {4, ":700,2"}, {-9, "Align"}, {2, "Redo"}})},
        {kXCOM, 610, "Align", CommandTable(bigEndian, 3, {{21, "Left"}, {0, "gap"}, {-22, "Right"}})},
        {kXCOM, 601, "", half},
        {kXCOM, 602, "", CommandTable(bigEndian, 1, {{-5, "NoSuchTable"}})},
        {kXCOM, 603, "", CommandTable(bigEndian, 1, {{-5, "SelfGroup"}})},
        {kXCOM, 611, "SelfGroup", CommandTable(bigEndian, 2, {{5, "Same"}, {6, "Other"}})},
        {FourCC("STR#"), 700, "", TestStringList(2, {"Paste", "Copy"})},
    };
}

// The parameter is true for the file stored big-endian. Each test runs once for either order and
// must see the same commands, so the two ways of opening are checked against each other.
class VCommandMgrTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-commands-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fPath = fFolder + "/Commands.RSR";
        // The file has to be complete before either branch opens it.
        WriteTestResourceFile(fPath, Resources(GetParam()));
        if (GetParam()) {
            // Stored big-endian: the file converts as it reads.
            VText path;
            path.FromChars(fPath.data(), 0, int32_t(fPath.size()), kCharSetUTF8);
            fFile = std::make_unique<VMacResFile>(&path, /*create=*/false);
        } else {
            // Host order: opened without a converter.
            fRefNum = TbOpenResFile(fPath.c_str());
            // The number is kept in the fixture, because TearDown closes it. In the other branch
            // it stays -1, which tells TearDown that there is nothing to close.
            ASSERT_NE(fRefNum, -1);
            fFile = std::make_unique<VMacResFile>(fRefNum);
        }
        ASSERT_TRUE(fFile->IsOpen());
    }
    void TearDown() override
    {
        // The resource file object goes before the reference number it was built on is closed.
        fFile.reset();
        if (fRefNum != -1)
            TbCloseResFile(fRefNum);
        std::remove(fPath.c_str());
        // rmdir removes only an empty folder, so the file has to be deleted first.
        rmdir(fFolder.c_str());
    }

    std::string fFolder;
    std::string fPath;
    int16_t fRefNum = -1;
    std::unique_ptr<VMacResFile> fFile;
};

TEST_P(VCommandMgrTest, EntriesBecomeCommandsByNumber)
{
    VCommandMgr mgr(fFile.get(), 600);
    // Tables 600 and 610 give the numbers 1, 2, 4, 9, 21 and 22. The count is the highest of them,
    // not how many there are, so unused numbers in between, such as 3, answer null.
    EXPECT_EQ(mgr.GetCount(), 22) << "the largest number seen";
    ASSERT_NE(mgr.GetCommand(1), nullptr);
    EXPECT_EQ(Chars(mgr.GetCommand(1)->GetName()), "Undo");
    EXPECT_EQ(Chars(mgr.GetCommand(2)->GetName()), "Redo");
    EXPECT_EQ(mgr.GetCommand(3), nullptr) << "no entry for 3";
    ASSERT_NE(mgr.GetCommand(4), nullptr);
    // The stored name is ":700,2", which is looked up as item 2 of 'STR#' 700. Items count from 1,
    // so it gives "Copy" and not "Paste".
    EXPECT_EQ(Chars(mgr.GetCommand(4)->GetName()), "Copy") << "a name referring to a list item";
    EXPECT_EQ(mgr.GetCommand(0), nullptr);
    EXPECT_EQ(mgr.GetCommand(23), nullptr);
    EXPECT_EQ(mgr.GetCommand(-1), nullptr);
}

TEST_P(VCommandMgrTest, ANegativeEntryIsAGroupWithMembersFromTheNamedTable)
{
    VCommandMgr mgr(fFile.get(), 600);
    VCommand* group = mgr.GetCommand(9);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsGroup());
    VCommand* left = mgr.GetCommand(21);
    VCommand* right = mgr.GetCommand(22);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The member table holds -22. Within a member table the sign is dropped and does not start
    // another group, so groups do not nest.
    EXPECT_FALSE(right->IsGroup()) << "members are never groups";
    EXPECT_EQ(left->GetGroup(), group);
    EXPECT_EQ(right->GetGroup(), group);
    // The member table has three entries, but the one numbered 0 is skipped.
    EXPECT_EQ(group->GetMemberList().GetCount(), 2);
    EXPECT_EQ(Chars(right->GetName()), "Right");

    // A group's value is the number of its chosen member, so 22 turns on "Right" and turns off
    // "Left".
    group->SetLongValue(nullptr, 22, 0);
    EXPECT_EQ(left->GetLongValue(), 0);
    EXPECT_EQ(right->GetLongValue(), 1);
}

TEST_P(VCommandMgrTest, DamagedAndMissingTablesLoadWhatIsThere)
{
    VCommandMgr half(fFile.get(), 601);
    EXPECT_EQ(half.GetCount(), 3) << "only the whole entry";
    ASSERT_NE(half.GetCommand(3), nullptr);

    VCommandMgr noMembers(fFile.get(), 602);
    ASSERT_NE(noMembers.GetCommand(5), nullptr);
    EXPECT_TRUE(noMembers.GetCommand(5)->IsGroup());
    EXPECT_EQ(noMembers.GetCommand(5)->GetMemberList().GetCount(), 0);

    // Entry -5 makes command 5 a group, and its member table then lists 5 again. That entry is
    // passed over, while 6 is still linked to the group.
    VCommandMgr self(fFile.get(), 603);
    ASSERT_NE(self.GetCommand(5), nullptr);
    EXPECT_TRUE(self.GetCommand(5)->IsGroup()) << "a member cannot replace its own group";
    ASSERT_NE(self.GetCommand(6), nullptr);
    EXPECT_EQ(self.GetCommand(6)->GetGroup(), self.GetCommand(5));

    VCommandMgr missing(fFile.get(), 999);
    EXPECT_EQ(missing.GetCount(), 0);

    // Loading again replaces every command.
    VCommandMgr reloaded(fFile.get(), 600);
    // The count falls from 22 to 3, so loading starts from an empty table and does not merge into
    // the old one.
    reloaded.LoadFromResource(fFile.get(), 601);
    EXPECT_EQ(reloaded.GetCount(), 3);
    EXPECT_EQ(reloaded.GetCommand(1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, VCommandMgrTest, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "BigEndian" : "HostOrder"; });

// Reserving to 5, setting number 8 and reserving 3 takes the count through 5, 8 and 8. Setting a
// command makes room for its number, and number 0 is refused because commands count from 1.
TEST(VCommandMgrReserveTest, ReservingGrowsButNeverShrinks)
{
    VCommandMgr mgr;
    EXPECT_EQ(mgr.GetCount(), 0);
    EXPECT_TRUE(mgr.Reserve(0));
    EXPECT_TRUE(mgr.Reserve(5));
    EXPECT_EQ(mgr.GetCount(), 5);
    for (int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(mgr.GetCommand(n), nullptr) << "new room is cleared: " << n;
    EXPECT_TRUE(mgr.SetCommand(8, new VCommand(8)));
    EXPECT_EQ(mgr.GetCount(), 8);
    EXPECT_TRUE(mgr.Reserve(3));
    EXPECT_EQ(mgr.GetCount(), 8);
    EXPECT_FALSE(mgr.SetCommand(0, nullptr));
    // The command made with new above is not deleted by the test: the manager owns what it is
    // given.
    mgr.DeleteAll();
    EXPECT_EQ(mgr.GetCount(), 0);
    EXPECT_EQ(mgr.GetCommand(8), nullptr);
}

TEST(VCommandMgrEditTest, EditCommandsFollowTheMask)
{
    VCommandMgr mgr;
    for (int32_t n = 1; n <= 6; ++n)   // no select all
        mgr.SetCommand(n, new VCommand(n));
    // Bit n - 1 of the mask stands for command n, so the six commands made here give 0x3F, and
    // select all, number 7, would add 0x40.
    EXPECT_EQ(mgr.GetEditMask(), 0x3F);
    EXPECT_FALSE(mgr.CanSelectAll()) << "a missing command is disabled";
    EXPECT_EQ(mgr.GetSelectAllCommand(), nullptr);

    struct Row {
        int32_t mask;
        int16_t force;
        bool answer;
        int32_t after;
    };
    const Row rows[] = {
        {0x3F, 0, false, 0x3F},   // unchanged
        {0x7F, 0, true, 0x3F},    // select all is missing
        {0x0C, 0, true, 0x0C},    // cut and copy only
        {0x0C, 1, true, 0x0C},    // forced
        {0x00, 0, true, 0x00},
    };
    // The rows run in order on one manager, so each starts from the mask the row before left.
    // Asking for 0x7F counts as a change although the mask stays 0x3F, and the repeated 0x0C
    // answers true only because it is forced.
    for (const Row& row : rows) {
        EXPECT_EQ(mgr.SetEditCommands(row.mask, nullptr, nullptr, row.force), row.answer) << "mask " << row.mask;
        EXPECT_EQ(mgr.GetEditMask(), row.after) << "mask " << row.mask;
    }
    EXPECT_FALSE(mgr.CanCut());
    // 0x05 sets bits 0 and 2, which are undo (1) and cut (3); the other four must come out
    // disabled.
    mgr.SetEditCommands(0x05, nullptr, nullptr, 0);
    EXPECT_TRUE(mgr.CanUndo());
    EXPECT_FALSE(mgr.CanRedo());
    EXPECT_TRUE(mgr.CanCut());
    EXPECT_FALSE(mgr.CanCopy());
    EXPECT_FALSE(mgr.CanPaste());
    EXPECT_FALSE(mgr.CanClear());

    VStr<255> undo = Text("Undo Typing");
    VStr<255> redo = Text("Redo Typing");
    // The mask equals the current one and nothing is forced, so the answer is false, yet both
    // titles are applied.
    EXPECT_FALSE(mgr.SetEditCommands(0x05, &undo, &redo, 0)) << "titles change, the state does not";
    EXPECT_EQ(Chars(mgr.GetUndoCommand()->GetName()), "Undo Typing");
    EXPECT_EQ(Chars(mgr.GetRedoCommand()->GetName()), "Redo Typing");
    EXPECT_EQ(mgr.GetCutCommand()->GetNumber(), 3);
    EXPECT_EQ(mgr.GetCopyCommand()->GetNumber(), 4);
    EXPECT_EQ(mgr.GetPasteCommand()->GetNumber(), 5);
    EXPECT_EQ(mgr.GetClearCommand()->GetNumber(), 6);
    // A number beyond the table counts as disabled, just as a missing command does.
    EXPECT_FALSE(mgr.IsCommandEnabled(40));
}

} // namespace

} // namespace VCommandMgrTest_local
