// The key-name list of the program's resource file, read at the positions
// that the key-code conversions give.
#include "framework/core/KeyCodes.h"

#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <string>

namespace KeyNamesResourceTest_local {

namespace {

TEST(KeyNamesResourceTest, PositionsOfSpecialKeysNameThem)
{
    // TbGetIndString is given no file, so the list is found through the resource files that are
    // open. The current file is noted here to be put back at the end.
    int16_t saved = TbCurResFile();
    int16_t ref = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
    ASSERT_NE(ref, -1) << KQ_PROGRAM_RESOURCE_FILE;
    struct Case {
        uint8_t key;
        const char* name;
    };
    // The key that deletes backwards and the one that deletes forwards have names of their own,
    // "Back Space" and "Del", so a mix-up of their positions shows.
    const Case cases[] = {
        {kKeyF1, "F1"}, {kKeyF12, "F12"}, {kKeyF13, "F13"}, {kKeyF15, "F15"},
        {kKeyHelp, "?"}, {kKeyForwardDelete, "Del"}, {kKeyHome, "Home"}, {kKeyEnd, "End"},
        {kKeyPageUp, "Page Up"}, {kKeyPageDown, "Page Down"}, {kKeyLeft, "Left Arrow"},
        {kKeyRight, "Right Arrow"}, {kKeyUp, "Up Arrow"}, {kKeyDown, "Down Arrow"},
        {kKeyTab, "Tab"}, {kKeySpace, "Space"}, {kKeyDelete, "Back Space"},
        {kKeyEnter, "Enter"}, {kKeyEscape, "Esc"}, {kKeyReturn, "Return"},
    };
    for (const Case& c : cases) {
        // A Pascal string: the length byte, then up to 255 characters. "F12" is stored as 3, 'F',
        // '1', '2', so the text starts at name + 1.
        unsigned char name[256] = {};
        TbGetIndString(name, kKeyNamesListId, KeySwitchCodeToKeyIndex(c.key));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.name)
            << "key " << int(c.key);
    }
    TbCloseResFile(ref);
    // A saved value of -1 is no file reference, so there is nothing to go back to.
    if (saved != -1)
        TbUseResFile(saved);
}

}

} // namespace KeyNamesResourceTest_local
