// The application's menu bars in a structure's readable description:
//
//   menu-bar BAR "TITLE"            a menu of bar BAR (1 to 100), in order
//   menu-item "TEXT" [method "NAME"] [key C] [action N] [disabled] [process] [group N]
//                                   an item of the menu above it
//
// and the resources they become: the bar list ('LIBA' 0), one 'BAKQ' per
// bar and one 'MENK' per menu, in this machine's byte order.
#pragma once

#include "structure/Forward.h"

#include <cstdint>
#include <string>
#include <vector>

struct MenuItemDescription {
    std::string text;
    std::string method;
    char key = 0;            // 0: no shortcut
    int16_t submenu = 0;     // the id (1 to 255) of the submenu the item opens; 0: none
    int16_t action = 0;      // a standard action, 0 to 33
    bool enabled = true;
    bool newProcess = false;  // the method runs in a process of its own
    int16_t group = 0;        // the group whose members may choose it; 0: everybody
};

struct MenuDescription {
    int16_t bar = 0;
    std::string title;
    std::vector<MenuItemDescription> items;
    int line = 0;
};

extern const char* const kMenuTextHelp;

bool IsMenuBarStatement(const std::string& keyword);
// Parses the menu-bar statements of the text; 0, or -1 with "line N:
// reason" in *error.
[[nodiscard]] int16_t ParseStructureMenuBars(const std::string& text, std::vector<MenuDescription>* menus,
    std::string* error);
// The resources of the menus; every field is checked against its width
// before anything is built. 0, or -1 with the reason.
[[nodiscard]] int16_t BuildMenuBarResources(const std::vector<MenuDescription>& menus,
    std::vector<StructureResource>* resources, std::string* error);

// The layout of the resources (shared with the client that reads them).
constexpr int32_t kMenuBarHeaderBytes = 12;
constexpr int32_t kMenuBarEntryBytes = 6;
constexpr int32_t kMenuHeaderBytes = 24;
constexpr int32_t kMenuItemBytes = 86;
constexpr int32_t kMenuTitleBytes = 16;
constexpr int32_t kMenuItemTextBytes = 32;
constexpr int32_t kMenuItemMethodOffset = 32;
constexpr int32_t kMenuItemFlagsOffset = 64;
constexpr int32_t kMenuItemKeyOffset = 68;
constexpr int32_t kMenuItemMarkOffset = 69;
// The key of an item that opens a submenu; its mark is the submenu's id.
constexpr uint8_t kMenuItemSubmenuKey = 27;
constexpr int32_t kMenuItemActionOffset = 74;
constexpr uint16_t kMenuItemEnabledFlag = 0x0100;
constexpr uint16_t kMenuItemSeparatorFlag = 0x0200;
constexpr uint16_t kMenuItemShortcutFlag = 0x0400;
constexpr uint16_t kMenuItemNewProcessFlag = 0x0001;
constexpr int32_t kMenuItemGroupOffset = 72;
constexpr int16_t kMaxMenuBarNumber = 100;
constexpr int16_t kMaxStandardAction = 33;
