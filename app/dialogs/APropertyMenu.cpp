// The property pop-up menu of tool-window views.
#include "app/dialogs/APropertyMenu.h"

#include "app/dialogs/AView.h"
#include "app/dialogs/DialogAlerts.h"

#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <cstring>

namespace {

constexpr int16_t kFontMenuResource = 855;
constexpr int16_t kSizeMenuResource = 854;
constexpr int16_t kAlignmentMenuResource = 853;
constexpr int16_t kStyleMenuResource = 852;
// The order must match items 1 to 7 of the size menu: CheckSize turns an index into the item after
// it, so 12 at index 2 marks item 3.
constexpr int16_t kSizes[] = {9, 10, 12, 14, 18, 24, 36};

bool SamePString(const unsigned char* a, const unsigned char* b)
{
    // The lengths are compared first, which keeps the byte comparison inside both strings; a
    // difference in case is a difference.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The item's text as a number; false when it holds anything else.
bool NumberOf(const unsigned char* text, int32_t* out)
{
    // Six digits at most, so the sum below ends at 999999 and cannot overflow; an empty text is no
    // number either.
    if (text[0] == 0 || text[0] > 6)
        return false;
    int32_t value = 0;
    for (int32_t i = 1; i <= text[0]; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    *out = value;
    return true;
}

} // namespace

APropertyMenuHandler::APropertyMenuHandler() : fMain(TbNewMenu(kPropertyMenuId, nullptr)) {}

APropertyMenuHandler::~APropertyMenuHandler()
{
    // The id is read from the menu itself, so each submenu leaves the menu list first and is freed
    // after.
    for (MenuHandle menu : fSubmenus) {
        TbDeleteMenu(TbGetMenuID(menu));
        TbDisposeMenu(menu);
    }
    // PopUp leaves the main menu inserted, so it is taken out of the menu list here before its
    // handle goes.
    if (fMain != nullptr) {
        TbDeleteMenu(kPropertyMenuId);
        TbDisposeMenu(fMain);
    }
}

int16_t APropertyMenuHandler::FindMarkerName(const unsigned char* text)
{
    if (TbGetResource(ToolCode("STR#"), kPropertyMarkerList) == nullptr)
        return 0;
    // The search runs from the last string down, so of two equal markers the higher index wins.
    // Empty strings are passed over and never match.
    for (int16_t index = 32; index >= 1; --index) {
        unsigned char marker[256] = {};
        TbGetIndString(marker, kPropertyMarkerList, index);
        if (marker[0] != 0 && SamePString(marker, text))
            return index;
    }
    return 0;
}

void APropertyMenuHandler::BuildFromStringList(int16_t listId)
{
    fListId = listId;
    if (fMain == nullptr)
        return;
    // The first empty string ends the list, and no more than 255 items are read.
    for (int16_t item = 1; item < 256; ++item) {
        unsigned char text[256] = {};
        TbGetIndString(text, listId, item);
        if (text[0] == 0)
            break;
        const int16_t marker = FindMarkerName(text);
        if (marker < 1) {
            // A full menu keeps the items it has.
            (void)TbAppendMenuItemRecord(fMain, text, 0, 0, 0, 0);
            continue;
        }
        // A Pascal string without its first character: a text of length 5 gives length 4, copied
        // from text + 2, past the length byte and the marker character. The text is not empty
        // here, so the length cannot go below 0.
        unsigned char shown[256];
        shown[0] = uint8_t(text[0] - 1);
        std::memcpy(shown + 1, text + 2, shown[0]);
        // A marker of a single character leaves nothing to show. When the append fails there is no
        // new item, and the count below would name the wrong one for the submenu.
        if (shown[0] == 0 || !TbAppendMenuItemRecord(fMain, shown, 0, 0, 0, 0))
            continue;
        // A full menu keeps the items it has.
        (void)AddSubmenu(marker, TbCountMenuItems(fMain));
    }
}

// Loads the kind's menu resource, puts it in the menu list as a submenu and ties it to the main
// menu's item. A null return leaves the item as a plain entry.
MenuHandle APropertyMenuHandler::AddSubmenu(int16_t kind, int16_t item)
{
    MenuHandle* slot = nullptr;
    int16_t resource = 0;
    switch (kind) {
    case 1:
        slot = &fFont;
        resource = kFontMenuResource;
        break;
    case 2:
        slot = &fSize;
        resource = kSizeMenuResource;
        break;
    case 3:
        slot = &fAlignment;
        resource = kAlignmentMenuResource;
        break;
    case 4:
        slot = &fStyle;
        resource = kStyleMenuResource;
        break;
    default:
        // The table-and-field (5) and display-format (6) submenus serve the
        // debugger's watch lists, which this program does not have: no
        // view's list names their markers, so an entry that did stays a
        // plain one.
        return nullptr;
    }
    // Each kind has one submenu; a second entry with the same marker stays plain.
    if (*slot != nullptr)
        return nullptr;
    MenuHandle menu = TbGetMenu(resource);
    if (menu == nullptr)
        return nullptr;
    const int16_t id = TbGetMenuID(menu);
    // The id must fit the one byte of the item's mark, hence 1 to 255. The menu is in no list of
    // ours yet, so a failure frees it here.
    if (id <= 0 || id > 255 || TbInsertMenu(menu, kTbInsertSubmenu) != kTbNoErr) {
        TbDisposeMenu(menu);
        return nullptr;
    }
    *slot = menu;
    // From here the destructor takes the menu out of the menu list and frees it.
    fSubmenus.push_back(menu);
    // An item with this command key has no shortcut: the toolbox reads its mark as the id of the
    // submenu to open.
    TbSetItemCmd(fMain, item, kTbSubmenuKey);
    TbSetItemMark(fMain, item, uint8_t(id));
    return menu;
}

int32_t APropertyMenuHandler::PopUp(Point where, PropertyKind* kind)
{
    // Set before anything can fail, so the early returns leave a defined kind.
    if (kind != nullptr)
        *kind = PropertyKind::kNone;
    if (fMain == nullptr)
        return 0;
    if (TbInsertMenu(fMain, kTbInsertSubmenu) != kTbNoErr)
        return 0;
    TbLocalToGlobal(&where);
    TbSetArrowCursor();
    // The call wants global coordinates, the vertical one first.
    const int32_t choice = TbPopUpMenuSelect(fMain, int16_t(where.v + 2), int16_t(where.h + 2), 0);
    return kind != nullptr ? Decode(choice, kind) : choice;
}

int32_t APropertyMenuHandler::Decode(int32_t choice, PropertyKind* kind)
{
    *kind = PropertyKind::kNone;
    // The high word is the menu's id and the low word the item: 0x00040003 is item 3 of menu 4. An
    // id of 0 means that nothing was chosen.
    const int16_t id = int16_t(choice >> 16);
    const int16_t item = int16_t(choice & 0xFFFF);
    if (id == 0 || item <= 0)
        return choice;
    unsigned char text[256] = {};
    if (fFont != nullptr && id == TbGetMenuID(fFont)) {
        TbGetMenuItemText(fFont, item, text);
        int16_t number = 0;
        // The font is found by the item's name, so the order of the font menu does not matter.
        TbGetFontNumber(text, &number);
        *kind = PropertyKind::kFont;
        return number;
    }
    if (fSize != nullptr && id == TbGetMenuID(fSize)) {
        TbGetMenuItemText(fSize, item, text);
        int32_t size = 0;
        // An entry that is no number ("Other...") asks for the size.
        if (!NumberOf(text, &size))
            size = AskForSize(fCurrentSize);
        // An entry or an answer of 0 or less counts as a cancelled prompt, and the raw choice goes
        // back instead of a size.
        if (size <= 0) {
            *kind = PropertyKind::kCancelledSize;
            return choice;
        }
        *kind = PropertyKind::kSize;
        return size;
    }
    if (fStyle != nullptr && id == TbGetMenuID(fStyle)) {
        *kind = PropertyKind::kStyle;
        // The sign tells whether the style was on when chosen: item 3 with a mark gives -3,
        // without one 3.
        return TbGetItemMark(fStyle, item) != 0 ? -item : item;
    }
    if (fAlignment != nullptr && id == TbGetMenuID(fAlignment)) {
        *kind = PropertyKind::kAlignment;
        return item;
    }
    return choice;
}

void APropertyMenuHandler::CheckFont(int16_t font)
{
    // A font of -1 marks nothing; the other Check methods treat -1 in the same way.
    if (fFont == nullptr || font == -1)
        return;
    for (int16_t item = TbCountMenuItems(fFont); item >= 1; --item) {
        unsigned char text[256] = {};
        TbGetMenuItemText(fFont, item, text);
        int16_t number = 0;
        TbGetFontNumber(text, &number);
        if (number == font) {
            TbCheckMenuItem(fFont, item, true);
            return;
        }
    }
}

void APropertyMenuHandler::CheckSize(int16_t size)
{
    if (fSize == nullptr || size == -1)
        return;
    // Kept for Decode, which hands it to the size prompt as the current size.
    fCurrentSize = size;
    int16_t item = 0;
    for (int16_t i = 0; i < int16_t(sizeof kSizes / sizeof kSizes[0]); ++i)
        if (kSizes[i] == size)
            item = int16_t(i + 1);
    // A size outside the table marks the entry after the seven sizes: 11 marks item 8.
    if (item == 0 && size > 0)
        item = 8;
    if (item != 0 && item <= TbCountMenuItems(fSize))
        TbCheckMenuItem(fSize, item, true);
}

void APropertyMenuHandler::CheckStyle(int16_t style)
{
    if (fStyle == nullptr || style == -1)
        return;
    if (style == 0) {
        TbCheckMenuItem(fStyle, 1, true);
        return;
    }
    // Item 1 is the plain style, so bit n belongs to item n + 2: style 5 has bits 0 and 2 and
    // marks items 2 and 4. Bits beyond the menu's end are passed over.
    for (int16_t bit = 0; bit < 15 && bit + 2 <= TbCountMenuItems(fStyle); ++bit)
        if ((style & (1 << bit)) != 0)
            TbCheckMenuItem(fStyle, int16_t(bit + 2), true);
}

void APropertyMenuHandler::CheckAlignment(int16_t alignment)
{
    if (fAlignment == nullptr || alignment == -1)
        return;
    // The values 9, 10 and 11 mark items 4, 2 and 3; any other value but -1 marks item 1.
    const int16_t item = alignment == 9 ? 4 : alignment == 10 ? 2 : alignment == 11 ? 3 : 1;
    if (item <= TbCountMenuItems(fAlignment))
        TbCheckMenuItem(fAlignment, item, true);
}
