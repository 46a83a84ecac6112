// The framework's menus: a VMenu belongs to one owner (a control, a parent
// menu or a menu bar), reports its choice through one command (VCommand),
// and while shown is built into a toolbox menu record, which the menu
// engine of the toolbox layer tracks and the display draws (the program
// has no native menus of the system; the toolbox records are its native
// menus). A built menu gets a toolbox id from a pool (submenus from ids
// 192 to 255, as an item names its submenu by one byte; other menus from
// 20000 on); a full pool refuses to build, it never hands out an id in use.
// One thread.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbMenus.h"

#include <cstdint>

class VCommand;
class VFrame;
class VMenuBar;
class VShortcut;

class VMenu : public VObject {
public:
    VMenu(VFrame* owner, int32_t commandNumber);
    VMenu(VMenu* parent, int32_t commandNumber);
    VMenu(VMenuBar* bar, int32_t commandNumber);
    ~VMenu() override;
    VMenu(const VMenu&) = delete;
    VMenu& operator=(const VMenu&) = delete;

    // --- hooks ---
    // Builds (or refreshes) the toolbox record.
    virtual void BuildNative(bool popUp) = 0;
    // Detaches the commands and frees the toolbox record.
    virtual void DisposeNative();
    virtual void CommandChanged(VCommand* command);
    // The choice of the item: the command's value becomes the item number
    // and the command goes to the owner.
    virtual void SelectItem(int16_t item);
    virtual bool HasItemList() const { return false; }
    virtual int16_t GetItemCount() const { return 0; }

    // --- owner forwards (the first owner control up the parent chain, else
    // the last menu's bar) ---
    VCommand* FindCommand(int32_t number) const;
    bool SendCommand(int32_t number, intptr_t data) const;
    VShortcut* FindShortcut(int32_t number) const;

    // Shows the menu as a pop-up at the global point (moved left by its
    // width with align), with the item checkedItem (from 1; 0: none)
    // checked, and delivers the choice through SelectItem of the menu it
    // was made in; answers that choice as menu id and item (0: none).
    int32_t TrackPopup(int32_t x, int32_t y, bool align, int16_t checkedItem = 0);
    // With true, the menu shows as a pop-up in the interface font of the
    // controls (kind 1 of its look, else of the current look) instead of
    // the system's menu font; false (the default) keeps the menu font.
    void SetPopUpFont(bool usePopUpFont) { fPopUpFont = usePopUpFont; }
    bool UsesPopUpFont() const { return fPopUpFont; }

    VCommand* GetCommand() const { return fCommand; }
    void SetCommand(VCommand* command) { fCommand = command; }
    const VString& GetTitle() const { return fTitle; }
    void SetTitle(const VString& title) { fTitle.FromString(title); }
    VMenu* GetParent() const { return fParent; }
    int8_t GetLook() const { return fLook; }
    void SetLook(int8_t look) { fLook = look; }
    MenuHandle NativeMenu() const { return fNative; }
    // The toolbox id the record is to get when it is free (a menu that
    // others name by its fixed id); the pool's id otherwise. 0: the pool's.
    void SetWantedNativeId(int16_t id) { fWantedId = id; }
    int16_t NativeId() const { return fNativeId; }

    // The built menu of a toolbox id, or null.
    static VMenu* FromNativeId(int16_t id);
    // Delivers a toolbox choice (menu id, item) to the built menu of that id;
    // false when no built menu has the id.
    static bool DeliverChoice(int32_t choice);
    // How many toolbox ids are in use.
    static int32_t CountNativeIds();
    // A toolbox id from the menus' pool for a record made outside a VMenu
    // (0 when the pool is full), and its return.
    static int16_t TakeLooseNativeId();
    static void ReleaseLooseNativeId(int16_t id);

protected:
    // Makes the record (title, no items) with an id from the pool; false
    // when the pool is full or memory is short.
    bool CreateNativeMenu(bool submenu);
    void DestroyNativeMenu();

private:
    VFrame* fOwner = nullptr;
    VMenu* fParent = nullptr;
    VMenuBar* fBar = nullptr;
    VCommand* fCommand = nullptr;
    VStr<255> fTitle;
    MenuHandle fNative = nullptr;
    int16_t fNativeId = 0;
    int16_t fWantedId = 0;
    int8_t fLook = -1;
    bool fPopUpFont = false;
};

// The dialogs' pop-up menus (VDialKQ::PopUpMenuAt) shown by TrackPopup:
// the one the program gives the dialog class.
class DialogPopUpMenuDelegate;
DialogPopUpMenuDelegate& MenuPopUpsForDialogs();

// The interface font kind pop-up menus of controls draw their items in.
constexpr int32_t kPopUpMenuFontKind = 1;

// The pools' bounds.
constexpr int16_t kFirstSubmenuId = 192;
constexpr int16_t kLastSubmenuId = 255;
constexpr int16_t kFirstMenuId = 20000;
constexpr int16_t kLastMenuId = 32767;
