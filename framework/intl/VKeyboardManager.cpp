/*
 * Keeps the program's single keyboard manager and connects it to the international root through a
 * small adapter. Layout switches go from the root through ManagerKeyboard to SwitchKeyboard, which
 * skips a repeated dialect. Settings come from the host as a handle or, when that fails, as a
 * settings object, and are saved back in the cases where no stored ones were found.
 */
#include "framework/intl/VKeyboardManager.h"

#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/VIntlMgr.h"
#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/KeyboardMappingHandle.h"
#include "framework/intl/KeyboardMappingHooks.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int32_t kDialectJapanese = 1041;

std::unique_ptr<VKeyboardManager> sKeyboardManager;

} // namespace

// The layout is captured here, so the manager has to be made before the first switch for
// RestoreKeyboardLayout to bring the user's own layout back.
VKeyboardManager::VKeyboardManager()
    : fSavedLayout(KeyboardActiveLayout())
{
}

// Defined here because the header only forward-declares VKeyboardSettingsV2, and unique_ptr needs
// the complete type to delete it.
VKeyboardManager::~VKeyboardManager() = default;

bool VKeyboardManager::SwitchKeyboard(int32_t dialect, int32_t ignored)
{
    int32_t effective = dialect;
    if (dialect == kDialectStartup || dialect == kDialectUserDefault) {
        VIntlMgr* defaultManager = GetDefaultIntlMgr();
        effective = defaultManager != nullptr ? defaultManager->Dialect() : kDialectEnglishUS;
    }
    if (dialect == fLastDialect)
        return true;

    // The layout name is the language id in eight hexadecimal digits.
    char name[16];
    // Japanese, 1041, is 0x411 and gives "00000411".
    std::snprintf(name, sizeof name, "%08X", uint32_t(effective));
    const uint32_t layout = KeyboardLoadLayout(
        name, kKeyboardLayoutActivate | kKeyboardLayoutSubstituteOk | kKeyboardLayoutReplaceLanguage);
    if (layout != 0) {
        KeyboardSetInputMethod(kInputMethodNative | kInputMethodFullShape, /*sentence=*/0,
            /*open=*/true, /*setOpen=*/effective == kDialectJapanese);
    }
    // Holds the code as requested, not the resolved one, since the test above compares requested
    // codes. It is set even when no layout was loaded.
    fLastDialect = dialect;
    return true;
}

void VKeyboardManager::RestoreKeyboardLayout()
{
    KeyboardActivateLayout(fSavedLayout);
}

void VKeyboardManager::LoadKeyboardSettings()
{
    // Replaces earlier settings, so a pointer obtained from Settings() before this call is no
    // longer valid.
    fSettings = std::make_unique<VKeyboardSettingsV2>();

    Handle mapping = nullptr;
    const int16_t result = HostReadKeyboardMappingHandle(&mapping);
    if (result != 0) {
        // A failed read may still have produced a handle, which has to be disposed of here.
        if (mapping != nullptr)
            HostDisposeKeyboardMappingHandle(mapping);
        if (std::unique_ptr<VKeyboardSettings> hostSettings = HostReadKeyboardSettingsObject()) {
            fSettings->LoadFromSettings(*hostSettings);
            if (fSettings->Entries().IsEmpty())
                HostSaveKeyboardSettings(*fSettings);
        }
        // This path leaves fKeyboardSync at its previous value, -1 if nothing was loaded before.
        return;
    }
    if (mapping == nullptr)
        return;
    fSettings->LoadFromHandle(mapping);
    // The header is read from the handle itself, so this has to come before the handle is disposed
    // of.
    VKeyboardMappingHeader header;
    if (ReadKeyboardMappingHeader(mapping, &header) && header.version == kKeyboardMappingNoFile)
        HostSaveKeyboardSettings(*fSettings);
    fKeyboardSync = fSettings->KeyboardSync();
    HostDisposeKeyboardMappingHandle(mapping);
}

void VKeyboardManager::SaveKeyboardSettings(bool save)
{
    if (fSettings == nullptr)
        fSettings = std::make_unique<VKeyboardSettingsV2>();
    // With save false the call only makes sure that a settings object exists.
    if (save)
        HostSaveKeyboardSettings(*fSettings);
}

bool VKeyboardManager::NoOpEvent(const void* record)
{
    return false;
}

bool VKeyboardManager::NoOpEvent2(const void* record, const void* other)
{
    return false;
}

int32_t VKeyboardManager::PluginValue(int32_t index) const
{
    return index >= 0 && index < 4 ? fPluginValues[index] : 0;
}

// --- the program's manager ---

namespace {
// The international root's keyboard: the program's manager.
class ManagerKeyboard final : public VIntlKeyboard {
public:
    // Uses the manager without a null check, which holds because the adapter is registered only
    // while the manager exists.
    bool SwitchLayout(int32_t dialect) override { return sKeyboardManager->SwitchKeyboard(dialect, 0); }
    void LoadSettings() override { sKeyboardManager->LoadKeyboardSettings(); }
};
ManagerKeyboard sManagerKeyboard;
} // namespace

void InstallKeyboardManager()
{
    if (sKeyboardManager != nullptr)
        return;
    // The manager has to exist before the root can call the adapter.
    sKeyboardManager = std::make_unique<VKeyboardManager>();
    SetIntlKeyboard(sManagerKeyboard);
}

void RemoveKeyboardManager()
{
    if (sKeyboardManager == nullptr)
        return;
    // Unregistered first, so the root cannot reach the adapter once the manager is gone.
    ResetIntlKeyboard();
    sKeyboardManager.reset();
}

VKeyboardManager* GetKeyboardManager()
{
    return sKeyboardManager.get();
}
