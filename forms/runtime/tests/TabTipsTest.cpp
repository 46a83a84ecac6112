// The tips of a tab control's tabs in a real local structure file: the
// string list the object names gives tab n its item n + 1, as does the list
// a tip refers to by its name or by its text; a plain tip shows for every
// tab; a tab past the list, or an object without a tip, shows none.
#include "forms/runtime/FormHelpTips.h"

#include "framework/files/PseudoResManager.h"
#include "language/runtime/HelpTips.h"
#include "platform/toolbox/TbMemory.h"
#include "structure/FormObjects.h"
#include "structure/tests/StructureFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tabtips {

class TabTipsTest : public StructureFileTest {
protected:
    void SetUp() override
    {
        StructureFileTest::SetUp();
        // The structure's string list 100: one item a tab.
        std::vector<uint8_t> list(2);
        const int16_t count = 3;
        std::memcpy(list.data(), &count, 2);
        for (const char* item : {"North side", "South side", "East side"}) {
            list.push_back(uint8_t(std::strlen(item)));
            list.insert(list.end(), item, item + std::strlen(item));
        }
        Handle h = TbNewHandle(int32_t(list.size()));
        std::memcpy(*h, list.data(), list.size());
        const int16_t saved = PseudoCurResFile();
        PseudoUseResFile(fRef);
        PseudoAddResource(OwnedHandle(h), FourCC("STR#"), 100);
        PseudoUseResFile(saved);
    }
};

TEST_F(TabTipsTest, EachTabShowsItsItemOfTheObjectsTipList)
{
    DesignTipsManager& manager = StructureTipsManager();
    manager.MarkStale();
    ASSERT_TRUE(manager.Open());
    int16_t byName = -1, byText = -1, plain = -1;
    const std::string refName = ":100,3", textName = "ByText", refText = ":100,1", plainName = "Plain",
                      plainText = "The building's sides";
    ASSERT_TRUE(manager.AddTip(&byName, &refName, nullptr));
    ASSERT_TRUE(manager.AddTip(&byText, &textName, &refText));
    ASSERT_TRUE(manager.AddTip(&plain, &plainName, &plainText));
    manager.Close();
    struct Case {
        const char* what;
        int16_t tip, list;
        int32_t tab;
        const char* text;   // null: no tip
    };
    const Case cases[] = {
        {"the object's list, first tab", 0, 100, 0, "North side"},
        {"the object's list, third tab", 0, 100, 2, "East side"},
        {"a tab past the list", 0, 100, 3, nullptr},
        {"a tip whose name is a list: its item does not count", byName, 0, 1, "South side"},
        {"a tip whose text is a list", byText, 0, 2, "East side"},
        {"a plain tip on every tab", plain, 0, 2, "The building's sides"},
        {"no tip", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormObject o;
        o.helpTip = c.tip;
        o.helpList = c.list;
        o.helpItem = 1;
        unsigned char text[256];
        ASSERT_EQ(TabTipText(o, c.tab, 1, text), c.text != nullptr);
        if (c.text != nullptr)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), c.text);
    }
}

} // namespace tabtips
