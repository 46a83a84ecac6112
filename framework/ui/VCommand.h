// A numbered command of a dialog, dock view, plug-in area or window (a menu
// item, a button, a tool): its name, enabled flag, current value and
// optional list of choices, with the controls, menus and menu bars that
// show it. Those are refreshed through registered hooks whenever the
// command changes. A group command stands for linked commands of which
// exactly one is on: its value is the number of the member that is on.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/core/VStr.h"

#include <memory>

class VArrayValue;
class VCommand;
class VControl;
class VMenu;
class VMenuBar;
class VValueSingle;

// The group value that puts every member into the mixed state.
constexpr int32_t kCommandGroupMixed = -97;
// The member values of a group: off, on, mixed.
constexpr int32_t kCommandMemberOff = 0;
constexpr int32_t kCommandMemberOn = 1;
constexpr int32_t kCommandMemberMixed = 2;

// A command reaches the controls, menus and menu bars that show it through
// the controls layer (ControlsLayer.h).
class VCommand : public VObject {
public:
    VCommand(int32_t number, const VString& name, bool isGroup);
    explicit VCommand(int32_t number);
    // Clears the command link of every attached control and menu, leaves its
    // group and releases its members, then frees its value and (unless
    // shared) its choice list.
    ~VCommand() override;
    VCommand(const VCommand&) = delete;
    VCommand& operator=(const VCommand&) = delete;

    // --- reading ---
    int32_t GetNumber() const { return fNumber; }
    VValueSingle* GetValue() const { return fValue.get(); }
    // 0 without value.
    int32_t GetLongValue() const;
    // True without value.
    bool IsValueNull() const;
    // The value as text; out is cleared without value.
    void GetTextValue(VString& out) const;
    bool IsEnabled() const { return fEnabled; }
    VArrayValue* GetChoiceList() const { return fChoices; }
    // Position of the value (by default the current one) in the choice
    // list; 0 when absent or without list.
    int32_t GetChoiceIndex(const VValueSingle* value = nullptr) const;
    const VString& GetName() const { return fName; }
    bool IsGroup() const { return fIsGroup; }
    VCommand* GetGroup() const { return fGroup; }
    bool IsChoiceListShared() const { return fChoicesShared; }
    VChainListOf<VControl*>& GetControlList() { return fControls; }
    VChainListOf<VMenu*>& GetMenuList() { return fMenus; }
    VChainListOf<VMenuBar*>& GetMenuBarList() { return fMenuBars; }
    VChainListOf<VCommand*>& GetMemberList() { return fMembers; }

    // --- changing ---
    // Stores the value (taken over with adopt, else cloned; null clears it);
    // a group selects its member by the value, a member turned on turns the
    // others off and sets the group's value to its number.
    void SetValue(VControl* sender, VValueSingle* value, bool adopt, int16_t notify);
    void SetLongValue(VControl* sender, int32_t value, int16_t notify);
    void SetTextValue(VControl* sender, const VString& text, int16_t notify);
    // Copies choice index (1-based) into the value; nothing without list or
    // for an index outside the list.
    void SelectChoice(VControl* sender, int32_t index, int16_t notify);
    void ClearValue(VControl* sender, int16_t notify);
    void SetEnabled(bool enabled, int16_t notify);
    void SetName(const VString& name, int16_t flag);
    // Takes the list (deleted with the command unless shared).
    void SetChoiceList(VArrayValue* list, bool shared);
    void SetGroup(VCommand* group) { fGroup = group; }
    void AddLinkedCommand(VCommand* member);
    void CopyFrom(const VCommand& other);

    // --- attaching ---
    void AttachControl(VControl* control) { fControls.AddTail(control); }
    void DetachControl(VControl* control) { fControls.Remove(control, /*keep=*/true); }
    void AttachMenu(VMenu* menu) { fMenus.AddTail(menu); }
    void DetachMenu(VMenu* menu) { fMenus.Remove(menu, /*keep=*/true); }
    void AttachMenuBar(VMenuBar* bar) { fMenuBars.AddTail(bar); }
    void DetachMenuBar(VMenuBar* bar) { fMenuBars.Remove(bar, /*keep=*/true); }

    // Every attached control except the sender hears that the value
    // changed, every menu that the command changed, and every menu bar
    // refreshes the command's item.
    void Notify(VControl* sender, int16_t flag);

private:
    void ReplaceValue(std::unique_ptr<VValueSingle> value);
    void TellMenus();

    int32_t fNumber;
    VStr<255> fName;
    bool fEnabled = true;
    bool fIsGroup = false;
    bool fChoicesShared = false;
    std::unique_ptr<VValueSingle> fValue;
    VArrayValue* fChoices = nullptr;
    VChainListOf<VControl*> fControls;
    VChainListOf<VMenu*> fMenus;
    VChainListOf<VMenuBar*> fMenuBars;
    VCommand* fGroup = nullptr;
    VChainListOf<VCommand*> fMembers;
};
