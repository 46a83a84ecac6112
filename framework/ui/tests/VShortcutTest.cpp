// Shortcuts: their display text from the key and modifier names of string
// list 9000, key names, matching keystrokes, targets, and the shortcuts the
// 'XKEY' loader makes of this class.
#include "framework/ui/VShortcut.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/ShortcutResources.h"
#include "framework/core/VArrayListOf.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/files/VMacResFile.h"
#include "framework/files/tests/ResourceFileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace VShortcutTest_local {

namespace {

// Converts the text to Mac Roman so that the tests can compare it as a plain C string. The buffer
// starts zeroed and has room for 255 characters and the closing zero, the capacity of the
// VStr<255> texts the tests pass in.
std::string Chars(const VString& text)
{
    char out[256] = {};
    text.ToCString(out, sizeof out, kCharSetMacRoman);
    return out;
}

// A resource file in the chain holding list 9000: item 2 "Ctrl", 3 "Alt",
// 4 "Shift", 5 "F1", 30 "Tab", 33 "Backspace"; the others "item n".
class VShortcutTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-shortcut-names-XXXXXX";
        // mkdtemp writes the unique name over the X's in place, so the pattern must be a writable
        // array and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fPath = fFolder + "/Names.RSR";
        std::vector<std::string> items;
        // The vector counts from 0 and the string list from 1, so items[1] below becomes list item
        // 2 and items[29] becomes item 30.
        for (int i = 1; i <= 37; ++i)
            items.push_back("item " + std::to_string(i));
        items[1] = "Ctrl";
        items[2] = "Alt";
        items[3] = "Shift";
        items[4] = "F1";
        items[29] = "Tab";
        items[32] = "Backspace";
        WriteTestResourceFile(fPath, {{FourCC("STR#"), kKeyNamesListId, "", TestStringList(37, items)}});
        fRefNum = TbOpenResFile(fPath.c_str());
        ASSERT_NE(fRefNum, -1);
    }
    // The order matters: the resource file is closed before it is removed, and rmdir succeeds only
    // on an empty folder. A test that adds a file of its own to the folder must remove it first,
    // as the loader test does.
    void TearDown() override
    {
        if (fRefNum != -1)
            TbCloseResFile(fRefNum);
        std::remove(fPath.c_str());
        rmdir(fFolder.c_str());
    }

    std::string Text(const VShortcut& shortcut)
    {
        VStr<255> out;
        shortcut.GetText(out);
        return Chars(out);
    }

    std::string fFolder;
    std::string fPath;
    int16_t fRefNum = -1;
};

TEST_F(VShortcutTest, TextJoinsModifierNamesAndTheKeyName)
{
    struct Row {
        int16_t key;
        bool command, option, shift;
        const char* expected;
    };
    // The modifier names come in the fixed order Ctrl, Alt, Shift, each followed by a plus sign.
    // Function keys and Tab take their names from the list, while letters and keypad keys give
    // their own character: kKeyKeypad0 + 7 shows as "7".
    const Row rows[] = {
        {'S', false, false, false, "S"},
        {'S', true, false, false, "Ctrl+S"},
        {'S', false, true, false, "Alt+S"},
        {'S', false, false, true, "Shift+S"},
        {'S', true, false, true, "Ctrl+Shift+S"},
        {'S', true, true, false, "Ctrl+Alt+S"},
        {kKeyF1, true, true, true, "Ctrl+Alt+Shift+F1"},
        {kKeyTab, false, false, false, "Tab"},
        {kKeyDelete, true, false, false, "Ctrl+Backspace"},
        {kKeyKeypad0 + 7, false, false, false, "7"},
        {kKeyKeypad0, true, false, false, "Ctrl+0"},
    };
    for (const Row& row : rows) {
        VShortcut shortcut(nullptr, row.key, row.command, row.option, row.shift, 100);
        EXPECT_EQ(Text(shortcut), row.expected) << "row " << (&row - rows);
        // These shortcuts are built from a key number, so their character stays 0 whatever text
        // they show.
        EXPECT_EQ(shortcut.GetCharacter(), 0);
    }
}

// Index 0 means that the list has no name for the key, and GetKeyName then falls back on the key's
// own character, here "Q".
TEST_F(VShortcutTest, KeyNamesComeFromTheListOrTheKeyItself)
{
    VShortcut f1(nullptr, kKeyF1, false, false, false, 1);
    EXPECT_EQ(f1.GetKeyNameIndex(), kKeyIndexF1);
    VStr<255> name;
    f1.GetKeyName(name);
    EXPECT_EQ(Chars(name), "F1");
    VShortcut letter(nullptr, 'Q', false, false, false, 1);
    EXPECT_EQ(letter.GetKeyNameIndex(), 0);
    letter.GetKeyName(name);
    EXPECT_EQ(Chars(name), "Q");
}

TEST(VShortcutMatchTest, AShortcutMatchesKeystrokesByItsSignificantModifiers)
{
    // Only the identity of the target counts here. The address belongs to no object, so nothing
    // called in this test may dereference it.
    VFrame* frame = reinterpret_cast<VFrame*>(0x10);
    VShortcut save(frame, 'S', true, false, false, 7);
    // The constructor's flags say which modifiers the shortcut uses, and the significant bit makes
    // Matches insist on one of them. The OR gives an int, hence the cast back to uint8_t.
    save.SetModifierFlags(uint8_t(save.GetModifierFlags() | kKeyCommandSignificant));
    EXPECT_EQ(save.GetCommandNumber(), 7);
    EXPECT_EQ(save.GetTarget(), frame);

    EXPECT_TRUE(save.Matches(VKeySwitch('s', 'S', true, false, false)));
    EXPECT_TRUE(save.Matches(VKeySwitch('s', 'S', true, false, true))) << "shift does not matter";
    EXPECT_FALSE(save.Matches(VKeySwitch('s', 'S', false, false, false)));
    EXPECT_FALSE(save.Matches(VKeySwitch('d', 'D', true, false, false)));

    // The first shortcut differs in key and command but shares the target, the second shares key
    // and command but has none. Together they show that HasSameTarget compares the target alone.
    VShortcut other(frame, 'D', false, false, false, 8);
    VShortcut elsewhere(nullptr, 'S', true, false, false, 7);
    EXPECT_TRUE(save.HasSameTarget(other));
    EXPECT_FALSE(save.HasSameTarget(elsewhere));
}

TEST_F(VShortcutTest, TheResourceLoaderMakesShortcutsOfThisClass)
{
    // 'XKEY' stored big-endian: command 1001 on Ctrl+S (flag bit 7 the first
    // requirement, bit 3 its significance), command 1002 on Shift+F1.
    const std::string keys = std::string("\x00\x02", 2) + std::string("\x00\x00\x03\xE9", 4) + "S"
        + std::string("\x88", 1) + std::string("\x00\x00\x03\xEA", 4) + std::string(1, char(kKeyF1))
        + std::string("\x22", 1);
    const std::string path = fFolder + "/Keys.RSR";
    // The resource is 14 bytes long: a two-byte count of 2, then six bytes for each shortcut,
    // being a four-byte command, a key and the flags. 0x03E9 is 1001, 0x88 sets bits 7 and 3, and
    // 0x22 sets bits 5 and 1.
    WriteTestResourceFile(path, {{kShortcutResourceType, 550, "", keys}});
    VText name;
    name.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
    // The loader makes its objects through the registered maker, so this must come before the
    // load. The reset further down keeps the registration from reaching later tests.
    RegisterShortcutMaker();
    VArrayListPtrOf<VShortcut*> list;
    {
        VMacResFile file(&name, /*create=*/false);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(LoadShortcutsFromXKEY(list, file, 550));
    }
    ResetShortcutMaker();
    std::remove(path.c_str());
    // The file object is gone and the file removed by now, so the shortcuts must stand on their
    // own. GetAt counts from 1.
    ASSERT_EQ(list.GetCount(), 2);
    VShortcut* save = list.GetAt(1);
    EXPECT_EQ(save->GetCommandNumber(), 1001);
    EXPECT_EQ(save->GetKeyNumber(), 'S');
    EXPECT_EQ(save->GetModifierFlags(), kKeyCommandDown | kKeyCommandSignificant);
    EXPECT_EQ(Text(*save), "Ctrl+S");
    EXPECT_TRUE(save->Matches(VKeySwitch('s', 'S', true, false, true)));
    EXPECT_FALSE(save->Matches(VKeySwitch('s', 'S', false, false, false)));
    VShortcut* help = list.GetAt(2);
    EXPECT_EQ(help->GetModifierFlags(), kKeyShiftDown | kKeyShiftSignificant);
    EXPECT_EQ(Text(*help), "Shift+F1");
    list.RemoveAll(/*keep=*/false);
}

} // namespace

} // namespace VShortcutTest_local
