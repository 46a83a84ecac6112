// The design environment's window objects in the Windows menu's list: one
// group per kind, each in the order of the titles' bytes, objects without
// a window or a title left out, a separator asked for while registered
// windows remain to be listed.
#include "app/shell/DesignWindowsMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace DesignWindowsMenuTest_local {

namespace {

WindowPtr TitledWindow(const std::string& title)
{
    unsigned char pascal[256];
    pascal[0] = uint8_t(title.size());
    std::memcpy(pascal + 1, title.data(), title.size());
    const Rect bounds{40, 20, 140, 220};
    return TbNewColorWindow(nullptr, bounds, pascal, false, kTbDocumentProc, TbInFront(), true, 0);
}

} // namespace

TEST(DesignWindowsMenuTest, EachKindIsAGroupInTheOrderOfItsTitles)
{
    std::vector<DesignWindowObject> objects{{2, TitledWindow("Zeta")}, {2, TitledWindow("alpha")},
        {1, TitledWindow("Form")}, {2, nullptr}, {2, TitledWindow("Beta")}, {1, TitledWindow("")},
        {2, TitledWindow("Be")}, {10, TitledWindow(std::string(80, 'x'))}};
    std::vector<DesignWindowEntry> entries{{"Main", -5}};
    size_t position = entries.size();
    struct Group {
        uint8_t kind;
        bool separator;
        std::vector<std::string> titles;
    };
    const Group groups[] = {
        {2, true, {"Main", "Be", "Beta", "Zeta", "alpha"}},   // bytes: capitals first; a prefix first
        {1, true, {"Main", "Be", "Beta", "Zeta", "alpha", "Form"}},   // the untitled one is left out
        {6, false, {"Main", "Be", "Beta", "Zeta", "alpha", "Form"}},   // no window of its kind
        {10, false, {"Main", "Be", "Beta", "Zeta", "alpha", "Form", std::string(63, 'x')}},   // the last listed
    };
    for (const Group& group : groups) {
        EXPECT_EQ(AddWindowsOfKind(objects, group.kind, &entries, &position), group.separator) << int(group.kind);
        std::vector<std::string> titles;
        for (const DesignWindowEntry& entry : entries)
            titles.push_back(entry.title);
        EXPECT_EQ(titles, group.titles) << int(group.kind);
        EXPECT_EQ(position, entries.size());
    }
    EXPECT_EQ(entries[1].code, 6) << "an entry's code is its object's index";
    EXPECT_EQ(entries[5].code, 2);
    for (const DesignWindowObject& object : objects)
        if (object.window != nullptr)
            TbDisposeWindow(object.window);
}

} // namespace DesignWindowsMenuTest_local
