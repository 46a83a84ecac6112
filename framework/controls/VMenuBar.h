// A bar of text menus: read from an 'XMBR' resource (one 'XMNU' per menu)
// or filled by the caller, installed as the toolbox's current menu bar,
// and the place where a choice made in it is delivered to its menu. Its
// owner frame answers for the menus' commands and shortcuts and receives
// the commands they send. One thread.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

class VCommand;
class VFrame;
class VMenu;
class VResourceFile;
class VShortcut;

class VMenuBar : public VObject {
public:
    VMenuBar(VFrame* owner, VResourceFile* file, int16_t barId);
    // Uninstalls itself, detaches its menus' commands and deletes the menus
    // it owns.
    ~VMenuBar() override;
    VMenuBar(const VMenuBar&) = delete;
    VMenuBar& operator=(const VMenuBar&) = delete;

    void LoadFromResource(VResourceFile* file, int16_t barId);
    void AddMenu(VMenu* menu, bool owned);
    int32_t CountMenus() const { return int32_t(fMenus.size()); }
    VMenu* MenuAt(int32_t index) const;   // 1-based

    // Builds the menus and makes their list the toolbox's current bar (once).
    void Install();
    // Installs over the bar shown now, which Uninstall shows again.
    void InstallOver();
    void Uninstall();
    bool IsInstalled() const { return fInstalled; }
    // A menu's command changed: the menu's title is enabled or not and its
    // items refresh.
    void CommandChanged(VCommand* command);
    // Delivers a toolbox choice (menu id, item) made in this bar's menus;
    // false when it is not theirs.
    bool TakeChoice(int32_t choice);

    VCommand* FindCommand(int32_t number) const;
    bool SendCommand(int32_t number, intptr_t data) const;
    VShortcut* FindShortcut(int32_t number) const;

private:
    VFrame* fOwner;
    std::vector<VMenu*> fMenus;
    std::vector<VMenu*> fOwned;
    Handle fList = nullptr;
    std::vector<Handle> fPrevious;
    bool fInstalled = false;
};
