/*
 * Builds the text shown for a keyboard shortcut and supplies the maker that turns shortcut
 * resources into objects. GetText puts the modifier names first and then adds what GetKeyName
 * finds, either a list name or a single character. Both clear the caller's string before appending
 * to it. RegisterShortcutMaker has to run before resources are loaded if they are to become
 * VShortcut objects.
 */
#include "framework/ui/VShortcut.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/ShortcutResources.h"
#include "framework/core/StringLists.h"
#include "framework/core/VStr.h"

namespace {

void AppendListItem(VString& out, int16_t item)
{
    // One length byte and up to 255 characters; zero-filled, it reads as an empty Pascal string
    // until the name is written.
    unsigned char text[256] = {};
    GetListString(text, kKeyNamesListId, item);
    VStr<255> name;
    name.FromPString(text, kSourceMacRoman);
    out.CopyChars(name);
}

void AppendPlus(VString& out)
{
    VStr<2> plus;
    plus.FromMacCString("+");
    out.CopyChars(plus);
}

VShortcut* NewShortcutFromResource(int32_t command, uint8_t key, const bool modifiers[4], uint8_t optionBits)
{
    auto* shortcut = new VShortcut(nullptr, key, modifiers[0], modifiers[1], modifiers[2], command);
    // Added to the flags the constructor set from the modifiers, which a plain assignment would
    // lose.
    shortcut->SetModifierFlags(uint8_t(shortcut->GetModifierFlags() | optionBits));
    return shortcut;
}

// The shortcuts of 'XKEY' resources are this layer's.
class ResourceShortcutMaker final : public VShortcutMaker {
public:
    VShortcut* NewShortcut(int32_t command, uint8_t key, const bool modifiers[4], uint8_t optionBits) override
    {
        return NewShortcutFromResource(command, key, modifiers, optionBits);
    }
    void DeleteShortcut(VShortcut* shortcut) override { delete shortcut; }
};
ResourceShortcutMaker sResourceShortcutMaker;

} // namespace

VShortcut::VShortcut(VFrame* target, int16_t keyNumber, bool command, bool option, bool shift, int32_t commandNumber)
    : VKeySwitch(0, keyNumber, command, option, shift)
    , fTarget(target)
    , fCommandNumber(commandNumber)
{
}

int16_t VShortcut::GetKeyNameIndex() const
{
    return KeySwitchCodeToKeyIndex(GetKeyNumber());
}

void VShortcut::GetKeyName(VString& out) const
{
    out.ClearChars(/*shrink=*/false);
    int16_t index = GetKeyNameIndex();
    if (index != kKeyIndexNone) {
        AppendListItem(out, index);
        return;
    }
    int16_t key = GetKeyNumber();
    // Keypad codes map onto digits by their distance from kKeyKeypad0, so the code 7 above it
    // becomes '7'.
    if (key >= kKeyKeypad0 && key <= kKeyKeypad9)
        key = int16_t('0' + (key - kKeyKeypad0));
    // A key that does not fit in one non-zero byte has no character, and the text stays empty.
    if (key <= 0 || key > 0xFF)
        return;
    char text[2] = {char(key), 0};
    VStr<2> name;
    name.FromMacCString(text);
    out.CopyChars(name);
}

void VShortcut::GetText(VString& out) const
{
    out.ClearChars(/*shrink=*/false);
    bool any = false;
    if (IsCommandDown()) {
        AppendListItem(out, kShortcutCommandNameItem);
        any = true;
    }
    if (IsOptionDown()) {
        if (any)
            AppendPlus(out);
        AppendListItem(out, kShortcutOptionNameItem);
        any = true;
    }
    // Every modifier name ends up followed by a plus: command and shift give "Ctrl", "+", "Shift",
    // "+". Without modifiers the key stands alone.
    if (IsShiftDown()) {
        if (any)
            AppendPlus(out);
        AppendListItem(out, kShortcutShiftNameItem);
        AppendPlus(out);
    } else if (any) {
        AppendPlus(out);
    }
    // A separate string is needed because GetKeyName clears its output, which would wipe the
    // modifiers.
    VStr<255> key;
    GetKeyName(key);
    out.CopyChars(key);
}

void RegisterShortcutMaker()
{
    SetShortcutMaker(sResourceShortcutMaker);
}
