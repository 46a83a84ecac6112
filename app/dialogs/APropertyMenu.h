// The property pop-up menu of tool-window views: a menu built from a string
// list whose items name its entries; an entry whose text is one of the
// marker names of 'STR#' 658 becomes an entry (its first character taken
// off) with a standard submenu: 1 fonts ('MENU' 855, id 4), 2 sizes ('MENU'
// 854, id 3), 3 alignments ('MENU' 853, id 2), 4 styles ('MENU' 852, id 6).
// The view marks its current settings (AView::PreparePropertyMenu), the
// menu pops up at a point, and the choice comes back as a kind and a value:
// 0 the raw choice (menu id high, item low), 1 a font number, 2 a size (a
// size entry that is no number asks for it: "ChooseAnotherSize"), 3 an
// alignment item, 4 a style item (negative when it carried a mark), -1 a
// size prompt cancelled. The handler lives while the pop-up runs and
// frees every menu it made. One thread.
#pragma once

#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <vector>

constexpr int16_t kPropertyMenuId = 992;
constexpr int16_t kPropertyMarkerList = 658;

enum class PropertyKind : int16_t {
    kCancelledSize = -1,
    kNone = 0,
    kFont = 1,
    kSize = 2,
    kAlignment = 3,
    kStyle = 4,
};

class APropertyMenuHandler {
public:
    APropertyMenuHandler();
    ~APropertyMenuHandler();
    APropertyMenuHandler(const APropertyMenuHandler&) = delete;
    APropertyMenuHandler& operator=(const APropertyMenuHandler&) = delete;

    void BuildFromStringList(int16_t listId);
    // The submenu of the kind (1 to 4) attached to the main menu's item;
    // null for another kind or when its menu cannot be made.
    MenuHandle AddSubmenu(int16_t kind, int16_t item);
    // The index of the text in 'STR#' 658 (1-based), 0 when it is none.
    static int16_t FindMarkerName(const unsigned char* text);
    // Pops the menu up with its top left at the point (local coordinates
    // of the current port) and decodes the choice.
    int32_t PopUp(Point where, PropertyKind* kind);
    // Decodes a choice as PopUp does (the menus must still exist).
    int32_t Decode(int32_t choice, PropertyKind* kind);

    void CheckFont(int16_t font);
    void CheckSize(int16_t size);
    void CheckStyle(int16_t style);
    void CheckAlignment(int16_t alignment);

    MenuHandle MainMenu() const { return fMain; }
    MenuHandle FontMenu() const { return fFont; }
    MenuHandle SizeMenu() const { return fSize; }
    MenuHandle AlignmentMenu() const { return fAlignment; }
    MenuHandle StyleMenu() const { return fStyle; }

private:
    MenuHandle fMain = nullptr;
    std::vector<MenuHandle> fSubmenus;
    int16_t fListId = 0;
    int16_t fCurrentSize = 0;
    MenuHandle fFont = nullptr;
    MenuHandle fSize = nullptr;
    MenuHandle fAlignment = nullptr;
    MenuHandle fStyle = nullptr;
};
