// Reading 'XKEY' resources into shortcut lists. Entries are read field by
// field and only as far as the resource's size reaches, whatever its count
// claims.
#include "framework/core/ShortcutResources.h"

#include "framework/core/VListOf.h"
#include "framework/core/VResourceSource.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstring>

namespace {

constexpr int32_t kCountSize = 2;

NullShortcutMaker sNullMaker;
VShortcutMaker* sMaker = &sNullMaker;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kMakerSlotListed = (RegisterDelegateSlot("VShortcutMaker",
    [](const void*) { return sMaker != &sNullMaker; }, nullptr), true);

}

void SetShortcutMaker(VShortcutMaker& maker)
{
    sMaker = &maker;
}

void ResetShortcutMaker()
{
    sMaker = &sNullMaker;
}

uint8_t ShortcutOptionBits(uint8_t flags)
{
    uint8_t bits = 0;
    if ((flags & 0x08) != 0)
        bits |= 1 << 1;
    if ((flags & 0x04) != 0)
        bits |= 1 << 3;
    if ((flags & 0x02) != 0)
        bits |= 1 << 5;
    return bits;
}

bool LoadShortcutsFromXKEY(VListOf<VShortcut*>& list, VResourceSource& file, int16_t id)
{
    // Without a maker the list is left alone.
    if (sMaker == &sNullMaker)
        return false;
    Handle resource = file.GetResource(kShortcutResourceType, id, nullptr);
    if (resource == nullptr)
        return false;
    list.RemoveAll(/*keep=*/false);
    int64_t size = file.GetResourceSize(resource);
    const auto* data = static_cast<const uint8_t*>(file.LockResource(resource));
    if (data != nullptr && size >= kCountSize) {
        int16_t count = 0;
        std::memcpy(&count, data, sizeof(count));
        int64_t fitting = (size - kCountSize) / kShortcutEntrySize;
        int64_t entries = count < fitting ? count : fitting;
        for (int64_t i = 0; i < entries; ++i) {
            const uint8_t* entry = data + kCountSize + i * kShortcutEntrySize;
            int32_t command = 0;
            std::memcpy(&command, entry, sizeof(command));
            uint8_t key = entry[4];
            uint8_t flags = entry[5];
            const bool modifiers[4] = {(flags & 0x80) != 0, (flags & 0x40) != 0,
                (flags & 0x20) != 0, (flags & 0x10) != 0};
            VShortcut* shortcut = sMaker->NewShortcut(command, key, modifiers, ShortcutOptionBits(flags));
            if (shortcut != nullptr && list.AddTail(shortcut) == 0)
                sMaker->DeleteShortcut(shortcut);
        }
    }
    file.UnlockResource(resource);
    file.ReleaseResource(resource);
    return true;
}
