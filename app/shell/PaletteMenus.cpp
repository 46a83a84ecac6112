#include "app/shell/PaletteMenus.h"
#include "app/shell/Diagnostics.h"

#include "framework/controls/VCustomMenu.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VCommandMgr.h"
#include "framework/ui/VFrame.h"
#include "platform/toolbox/TbMenus.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The menus' owner: one command per menu, numbered by the menu's id, and
// the report of each choice.
class PaletteOwner : public VFrame {
public:
    PaletteOwner() : VFrame(nullptr, nullptr) {}
    PaletteOwner(const PaletteOwner&) = delete;
    PaletteOwner& operator=(const PaletteOwner&) = delete;

    // Without room for it the menu has no command: its choices are not kept.
    void Add(int32_t number)
    {
        auto* command = new VCommand(number);
        if (!fCommands.SetCommand(number, command))
            delete command;
    }
    VCommand* FindCommand(int32_t number) override { return fCommands.GetCommand(number); }
    uint8_t SendMessage(VFrame*, int32_t code, intptr_t) override
    {
        VCommand* command = FindCommand(code);
        if (command != nullptr && command->GetValue() != nullptr && code != kFontListMenu) {
            ReportLine("palette " + std::to_string(int(code)) + " value "
                + std::to_string(unsigned(uint32_t(command->GetLongValue()))));
        }
        return 0;
    }

private:
    VCommandMgr fCommands;
};

// Held through plain pointers: menus built again after the shell's release
// (a session's last steps may show the bar once more) stay until the
// program ends, and no destructor of a static touches the toolbox's lists
// after they are gone.
struct Palettes {
    PaletteOwner owner;
    std::vector<std::unique_ptr<VMenu>> menus;
};
Palettes* sPalettes = nullptr;

bool Keep(VMenu* menu, int16_t id)
{
    sPalettes->menus.emplace_back(menu);
    menu->SetWantedNativeId(id);
    menu->BuildNative(/*popUp=*/true);
    if (menu->NativeMenu() == nullptr || menu->NativeId() != id)
        return false;
    return TbInsertMenu(menu->NativeMenu(), kTbInsertSubmenu) == kTbNoErr;
}

} // namespace

VCustomMenu* CreatePalettePopupMenu(VFrame* owner, int16_t menuId, int32_t kind)
{
    switch (kind) {
    case 0: return new VColorMenu(owner, menuId, nullptr);
    case 2: return new VPatternMenu(owner, menuId, nullptr);
    default: return nullptr;
    }
}

bool BuildShellPaletteMenus()
{
    if (sPalettes != nullptr)
        return true;
    sPalettes = new Palettes;
    PaletteOwner* owner = &sPalettes->owner;
    bool complete = true;
    for (int16_t id : {kTextColourPalette, kFillColourPalette, kPenColourPalette}) {
        owner->Add(id);
        VCustomMenu* menu = CreatePalettePopupMenu(owner, id, 0);
        complete = Keep(menu, id) && menu->IsPaletteLoaded() && complete;
    }
    owner->Add(kPatternPalette);
    VCustomMenu* patterns = CreatePalettePopupMenu(owner, kPatternPalette, 2);
    complete = Keep(patterns, kPatternPalette) && patterns->IsPaletteLoaded() && complete;
    owner->Add(kFontListMenu);
    complete = Keep(new VFontMenu(owner, kFontListMenu, /*fontList=*/true), kFontListMenu) && complete;
    return complete;
}

void ReleaseShellPaletteMenus()
{
    if (sPalettes == nullptr)
        return;
    for (auto& menu : sPalettes->menus) {
        if (menu->NativeMenu() != nullptr)
            TbDeleteMenu(menu->NativeId());
        menu->DisposeNative();
    }
    delete sPalettes;
    sPalettes = nullptr;
}

bool TakeShellPaletteChoice(int32_t command)
{
    const int16_t id = int16_t(uint32_t(command) >> 16);
    if (sPalettes == nullptr)
        return false;
    for (auto& menu : sPalettes->menus)
        if (menu->NativeMenu() != nullptr && menu->NativeId() == id)
            return VMenu::DeliverChoice(command);
    return false;
}

int32_t ShellPaletteValue(int16_t menuId)
{
    VCommand* command = sPalettes != nullptr ? sPalettes->owner.FindCommand(menuId) : nullptr;
    return command != nullptr && command->GetValue() != nullptr && menuId != kFontListMenu ? command->GetLongValue()
                                                                                           : 0;
}
