// Switches the keyboard layout and the input method to the dialect of the
// text being typed, and keeps the keyboard-mapping settings, which it reads
// and has written back through the host (KeyboardMappingHooks.h). The one
// manager of the program is made by InstallKeyboardManager, which hands it
// to the international root; the root then has it load the settings at
// start-up and switch at every change of the current dialect.
#pragma once

#include "framework/core/VObject.h"

#include <memory>

class VKeyboardSettingsV2;

class VKeyboardManager : public VObject {
public:
    // Remembers the active layout; keyboard sync -1, last dialect 0.
    VKeyboardManager();
    ~VKeyboardManager() override;

    VKeyboardManager(const VKeyboardManager&) = delete;
    VKeyboardManager& operator=(const VKeyboardManager&) = delete;

    // Loads the dialect's layout (the default manager's language for 0 and
    // -2) unless the dialect is the one switched to last. Always true.
    bool SwitchKeyboard(int32_t dialect, int32_t ignored);
    // Activates the layout remembered at construction.
    void RestoreKeyboardLayout();
    // Builds the settings from the host's file (defaults when it has none)
    // and has them written back when the file was absent or unreadable.
    void LoadKeyboardSettings();
    // Creates default settings when there are none; with save, has the
    // settings written.
    void SaveKeyboardSettings(bool save);
    bool NoOpEvent(const void* record);
    bool NoOpEvent2(const void* record, const void* other);

    int32_t KeyboardSync() const { return fKeyboardSync; }
    int32_t LastDialect() const { return fLastDialect; }
    uint32_t SavedLayout() const { return fSavedLayout; }
    // Null until the settings are loaded; the manager keeps ownership.
    VKeyboardSettingsV2* Settings() const { return fSettings.get(); }
    // The four values a plug-in may ask for; nothing in the client sets them.
    int32_t PluginValue(int32_t index) const;

private:
    uint32_t fSavedLayout;
    int32_t fKeyboardSync = -1;
    int32_t fLastDialect = 0;
    std::unique_ptr<VKeyboardSettingsV2> fSettings;
    int32_t fPluginValues[4] = {};
};

// Makes the program's keyboard manager and registers it with the
// international root (SetIntlKeyboard); a second call does nothing.
void InstallKeyboardManager();
// Unregisters and deletes it.
void RemoveKeyboardManager();
// The program's manager, or null.
VKeyboardManager* GetKeyboardManager();
