// Keyboard shortcuts loaded from the framework's 'XKEY' resources (host order
// once read through the framework's converter): a signed 16-bit count, then
// 6-byte entries {32-bit command number, framework key code, flags}. The
// shortcut class belongs to the window layer, which registers the routine
// that makes one.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VResourceSource;
class VShortcut;
template <typename T>
class VListOf;

constexpr uint32_t kShortcutResourceType = FourCC("XKEY");
constexpr int32_t kShortcutEntrySize = 6;

// The shortcuts' maker, handed in by the window layer that defines them.
// While the null maker holds the place no shortcut is made and loading
// leaves every list as it is.
class VShortcutMaker {
public:
    virtual ~VShortcutMaker() = default;
    // A new shortcut for the command number and framework key code, with
    // the four modifier requirements (in the flags' order, bit 7 first) and
    // its option bits already set; null when it cannot be made.
    virtual VShortcut* NewShortcut(int32_t command, uint8_t key, const bool modifiers[4], uint8_t optionBits) = 0;
    // Deletes a shortcut that could not be added to the list.
    virtual void DeleteShortcut(VShortcut* shortcut) = 0;
};
class NullShortcutMaker final : public VShortcutMaker {
public:
    VShortcut* NewShortcut(int32_t, uint8_t, const bool[4], uint8_t) override { return nullptr; }
    void DeleteShortcut(VShortcut*) override {}
};
// The maker must outlive its use; Reset returns to the null one.
void SetShortcutMaker(VShortcutMaker& maker);
void ResetShortcutMaker();

// The option bits that the flags byte of an entry gives: flag bits 3, 2 and
// 1 become option bits 1, 3 and 5 (flag bits 7 to 4 are the four modifier
// requirements).
uint8_t ShortcutOptionBits(uint8_t flags);

// Replaces the list's shortcuts with those of 'XKEY' id of the file: when
// the resource is present, empties the list (RemoveAll with keep false, so
// an owning list disposes its shortcuts) and appends one shortcut per entry
// that lies wholly inside the resource. Answers false, leaving the list as
// it was, when the resource is missing or no shortcut maker is registered.
bool LoadShortcutsFromXKEY(VListOf<VShortcut*>& list, VResourceSource& file, int16_t id);
