// A keyboard shortcut: a keystroke bound to a command number and a target
// frame, with the text menus and tips show for it ("Ctrl+Shift+F5") built
// from the modifier and key names of string list 9000.
#pragma once

#include "framework/ui/VKeySwitch.h"

class VFrame;
class VString;

// Items of the key-name list that name the modifiers.
constexpr int16_t kShortcutCommandNameItem = 2;
constexpr int16_t kShortcutOptionNameItem = 3;
constexpr int16_t kShortcutShiftNameItem = 4;

class VShortcut : public VKeySwitch {
public:
    // Character 0.
    VShortcut(VFrame* target, int16_t keyNumber, bool command, bool option, bool shift, int32_t commandNumber);

    VFrame* GetTarget() const { return fTarget; }
    void SetTarget(VFrame* target) { fTarget = target; }
    int32_t GetCommandNumber() const { return fCommandNumber; }
    // Item of list 9000 naming the key; 0 when it has none.
    int16_t GetKeyNameIndex() const;
    // The named key's item, else the key as a character (keypad digits as
    // '0' to '9').
    void GetKeyName(VString& out) const;
    // Modifier names joined by "+", then the key's name.
    virtual void GetText(VString& out) const;
    bool HasSameTarget(const VShortcut& other) const { return fTarget == other.fTarget; }

private:
    VFrame* fTarget;
    int32_t fCommandNumber;
};

// Lets the 'XKEY' loader make shortcuts of this class (no target frame):
// the first three modifier requirements are command, option and shift.
void RegisterShortcutMaker();
