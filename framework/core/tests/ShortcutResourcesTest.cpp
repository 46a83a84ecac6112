/*
 * Loads keyboard shortcuts from stored 'XKEY' resources into a list and checks each field and each
 * way a load can end. The fixture writes a resource file into a temporary folder, opens it,
 * registers a maker that creates the shortcut objects, and puts one shortcut in the list
 * beforehand. That earlier entry lets a test tell a replaced list from an untouched one. The
 * loader needs a registered maker, so the fixture sets it before each test and resets it
 * afterwards.
 */
#include "framework/core/ShortcutResources.h"

#include "framework/core/VArrayListOf.h"
#include "framework/core/VText.h"
#include "framework/files/VMacResFile.h"
#include "framework/files/tests/ResourceFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

// The window layer's shortcut, reduced to what the loader hands over. It
// completes the class the header declares, so it stays outside this file's
// namespace.
class VShortcut : public VObject {
public:
    int32_t command = 0;
    uint8_t key = 0;
    bool modifiers[4] = {};
    uint8_t optionBits = 0;
};

namespace ShortcutResourcesTest_local {

namespace {

constexpr uint32_t kXKEY = FourCC("XKEY");

// Big-endian bytes of a number, as a stored resource holds them.
std::string BigEndian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// An 'XKEY' body as stored (big-endian; the file converts it as it is
// read); count need not match the entries.
std::string ShortcutResource(int16_t count,
    std::initializer_list<std::tuple<int32_t, uint8_t, uint8_t>> entries)
{
    std::string data = BigEndian(uint16_t(count), 2);
    for (const auto& [command, key, flags] : entries) {
        data += BigEndian(uint32_t(command), 4);
        data += char(key);
        data += char(flags);
    }
    return data;
}

// Copies the four modifiers one by one, since the parameter is really a pointer and the caller's
// array may be gone later.
VShortcut* NewTestShortcut(int32_t command, uint8_t key, const bool modifiers[4], uint8_t optionBits)
{
    auto* shortcut = new VShortcut;
    shortcut->command = command;
    shortcut->key = key;
    for (int i = 0; i < 4; ++i)
        shortcut->modifiers[i] = modifiers[i];
    shortcut->optionBits = optionBits;
    return shortcut;
}

// Creation and deletion are paired here: NewShortcut uses new, so DeleteShortcut must use delete.
struct TestShortcutMaker final : VShortcutMaker {
    VShortcut* NewShortcut(int32_t command, uint8_t key, const bool modifiers[4], uint8_t optionBits) override
    {
        return NewTestShortcut(command, key, modifiers, optionBits);
    }
    void DeleteShortcut(VShortcut* shortcut) override { delete shortcut; }
};
// Static, so that the maker outlives each test in which it is registered.
TestShortcutMaker sTestMaker;

// Resources: 'XKEY' 550 with three entries, 551 empty, 552 claiming four
// entries but holding one and a half, 553 shorter than its count field, 554
// with a negative count.
class ShortcutResourcesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char pattern[] = "/tmp/kq-shortcuts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        // 2 bytes of count, one entry of 6 bytes and 3 bytes more, 11 in all, where a count of 4
        // would need 26. The explicit length 3 is needed because the bytes are zeros.
        std::string halfEntry = ShortcutResource(4, {{71, 'Q', 0x80}}) + std::string("\0\0\0", 3);
        WriteTestResourceFile(fFolder + "/Keys.RSR", {
            {kXKEY, 550, "", ShortcutResource(3, {{1001, 'S', 0x80}, {-2, 149, 0x5A},
                                                  {70000, 158, 0xFE}})},
            {kXKEY, 551, "", ShortcutResource(0, {})},
            {kXKEY, 552, "", halfEntry},
            {kXKEY, 553, "", std::string("\x01", 1)},
            {kXKEY, 554, "", ShortcutResource(-1, {{5, 'A', 0}})},
        });
        VText path;
        std::string name = fFolder + "/Keys.RSR";
        path.FromChars(name.data(), 0, int32_t(name.size()), kCharSetUTF8);
        fFile = std::make_unique<VMacResFile>(&path, /*create=*/false);
        ASSERT_TRUE(fFile->IsOpen());
        SetShortcutMaker(sTestMaker);
        fList.AddTail(new VShortcut);   // a shortcut installed before
    }
    void TearDown() override
    {
        // The maker and the file are global or external state, so both are undone here. The file
        // has to be removed before rmdir, which only deletes an empty folder.
        ResetShortcutMaker();
        fList.RemoveAll(/*keep=*/false);
        fFile.reset();
        std::remove((fFolder + "/Keys.RSR").c_str());
        rmdir(fFolder.c_str());
    }

    std::string fFolder;
    std::unique_ptr<VMacResFile> fFile;
    VArrayListPtrOf<VShortcut*> fList;
};

TEST_F(ShortcutResourcesTest, EntriesBecomeShortcutsInOrder)
{
    ASSERT_TRUE(LoadShortcutsFromXKEY(fList, *fFile, 550));
    ASSERT_EQ(fList.GetCount(), 3);

    // List positions start at 1.
    VShortcut* save = fList.GetAt(1);
    EXPECT_EQ(save->command, 1001);
    EXPECT_EQ(save->key, 'S');
    EXPECT_TRUE(save->modifiers[0]);
    EXPECT_FALSE(save->modifiers[1] || save->modifiers[2] || save->modifiers[3]);
    EXPECT_EQ(save->optionBits, 0);

    // Flags 0x5A: modifiers 2 and 4, option bits 1 (from flag bit 3) and 5
    // (from flag bit 1).
    VShortcut* second = fList.GetAt(2);
    EXPECT_EQ(second->command, -2);
    EXPECT_EQ(second->key, 149);
    EXPECT_FALSE(second->modifiers[0]);
    EXPECT_TRUE(second->modifiers[1]);
    EXPECT_FALSE(second->modifiers[2]);
    EXPECT_TRUE(second->modifiers[3]);
    EXPECT_EQ(second->optionBits, 0x02 | 0x20);

    VShortcut* third = fList.GetAt(3);
    EXPECT_EQ(third->command, 70000);
    EXPECT_EQ(third->key, 158);
    EXPECT_TRUE(third->modifiers[0] && third->modifiers[1] && third->modifiers[2]
        && third->modifiers[3]);
    // Flags 0xFE: the high four bits set all the modifiers, and bits 3, 2 and 1 give 0x02, 0x08
    // and 0x20.
    EXPECT_EQ(third->optionBits, 0x02 | 0x08 | 0x20);
}

TEST_F(ShortcutResourcesTest, OptionBitsOfEachFlag)
{
    struct Case {
        uint8_t flags;
        uint8_t bits;
    };
    // Flag bits 3, 2 and 1 move to option bits 1, 3 and 5. Flag bit 0 and the four modifier bits
    // give nothing, so 0xFF yields 0x02 + 0x08 + 0x20 = 0x2A.
    const Case cases[] = {
        {0x00, 0}, {0x08, 0x02}, {0x04, 0x08}, {0x02, 0x20}, {0x01, 0}, {0xF0, 0}, {0xFF, 0x2A},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutOptionBits(c.flags), c.bits) << "flags " << int(c.flags);
}

TEST_F(ShortcutResourcesTest, AnEmptyResourceEmptiesTheList)
{
    // An empty resource is a successful load of nothing, so the earlier shortcut goes. A missing
    // resource, in the next test, fails and must keep it.
    EXPECT_TRUE(LoadShortcutsFromXKEY(fList, *fFile, 551));
    EXPECT_EQ(fList.GetCount(), 0);
}

TEST_F(ShortcutResourcesTest, AMissingResourceLeavesTheList)
{
    EXPECT_FALSE(LoadShortcutsFromXKEY(fList, *fFile, 999));
    EXPECT_EQ(fList.GetCount(), 1);
}

TEST_F(ShortcutResourcesTest, WithoutAShortcutMakerNothingChanges)
{
    ResetShortcutMaker();
    // Resource 550 exists and is valid, so the failure comes from the absent maker alone, and it
    // must come before the list is emptied.
    EXPECT_FALSE(LoadShortcutsFromXKEY(fList, *fFile, 550));
    EXPECT_EQ(fList.GetCount(), 1);
}

TEST_F(ShortcutResourcesTest, OnlyEntriesInsideTheResourceAreRead)
{
    EXPECT_TRUE(LoadShortcutsFromXKEY(fList, *fFile, 552));
    ASSERT_EQ(fList.GetCount(), 1) << "count 4, one whole entry";
    // Command 71 shows that the entry came from the resource, since the shortcut installed earlier
    // has command 0.
    EXPECT_EQ(fList.GetAt(1)->command, 71);

    EXPECT_TRUE(LoadShortcutsFromXKEY(fList, *fFile, 553));
    EXPECT_EQ(fList.GetCount(), 0) << "no room even for the count";

    // The load before left the list empty, so an entry is added to make the emptying visible.
    fList.AddTail(new VShortcut);
    EXPECT_TRUE(LoadShortcutsFromXKEY(fList, *fFile, 554));
    EXPECT_EQ(fList.GetCount(), 0) << "a negative count";
}

}

} // namespace ShortcutResourcesTest_local
