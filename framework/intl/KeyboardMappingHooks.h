// What the keyboard manager asks of the layers around it, as hook tables
// registered at start-up:
//  - the host (the XML preference layer, which sits above the framework):
//    reading and writing "KeyboardMapping.xml" and the start-up dialect in it;
//  - the platform's keyboard layouts and input method. The system has no
//    such service yet, so by default this layer keeps the active layout and
//    the input method's state itself, where tests and later a real backend
//    can read them.
// Every hook may be left unset; each call then has the defined harmless
// answer its comment gives.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <memory>

class VKeyboardSettings;
class VKeyboardSettingsV2;

// --- the host's keyboard-mapping file ---
struct VKeyboardHostHooks {
    // A new settings object read from the file (the caller deletes it), or null.
    VKeyboardSettings* (*readSettingsObject)(void* context) = nullptr;
    // Writes the settings to the file.
    void (*saveSettings)(const VKeyboardSettingsV2& settings, void* context) = nullptr;
    // Reads the file into a new mapping handle (KeyboardMappingHandle.h);
    // 0 when handled, with the handle in *mapping.
    int16_t (*readMappingHandle)(Handle* mapping, void* context) = nullptr;
    void (*disposeMappingHandle)(Handle mapping, void* context) = nullptr;
    // The "ForceDialect" of the file, or -2. Called before the framework
    // has started: it may use neither the memory manager nor strings.
    int32_t (*readForceDialect)(void* context) = nullptr;
    void* context = nullptr;
};
void SetKeyboardHostHooks(const VKeyboardHostHooks& hooks);

// The answer of HostReadKeyboardMappingHandle when no host handles it.
constexpr int16_t kKeyboardHostUnhandled = -1;

// A new settings object read from the host's file; unset: null.
std::unique_ptr<VKeyboardSettings> HostReadKeyboardSettingsObject();
// Unset: nothing is written.
void HostSaveKeyboardSettings(const VKeyboardSettingsV2& settings);
// Unset: kKeyboardHostUnhandled, *mapping null.
[[nodiscard]] int16_t HostReadKeyboardMappingHandle(Handle* mapping);
// Unset: the record and its entries are freed here.
void HostDisposeKeyboardMappingHandle(Handle mapping);
// The start-up dialect the keyboard-mapping file forces, or -2 (unset: -2).
int32_t ReadForceDialect();

// --- keyboard layouts and the input method ---
// Flags of loadLayout (the values the layouts of other systems take).
constexpr uint32_t kKeyboardLayoutActivate = 0x0001;
constexpr uint32_t kKeyboardLayoutSubstituteOk = 0x0002;
constexpr uint32_t kKeyboardLayoutReplaceLanguage = 0x0010;
// Conversion modes of the input method.
constexpr uint32_t kInputMethodNative = 0x0001;
constexpr uint32_t kInputMethodFullShape = 0x0008;

struct VKeyboardLayoutHooks {
    // Loads (and with the activate flag activates) the layout named by eight
    // hexadecimal digits; its identity, or 0 when it could not be loaded.
    uint32_t (*loadLayout)(const char* name, uint32_t flags, void* context) = nullptr;
    void (*activateLayout)(uint32_t layout, void* context) = nullptr;
    uint32_t (*activeLayout)(void* context) = nullptr;
    // False when the window that has the keyboard has no input method.
    bool (*setInputMethod)(uint32_t conversion, uint32_t sentence, bool open, bool setOpen,
        void* context) = nullptr;
    void* context = nullptr;
};
// A table with every hook unset gives back this layer's own state.
void SetKeyboardLayoutHooks(const VKeyboardLayoutHooks& hooks);

uint32_t KeyboardLoadLayout(const char* name, uint32_t flags);
void KeyboardActivateLayout(uint32_t layout);
uint32_t KeyboardActiveLayout();
// Sets the conversion and sentence modes; with setOpen also opens (or
// closes) the input method. False when there is no input method.
bool KeyboardSetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen);

// This layer's own state, used while no platform hook is set.
struct VKeyboardLayoutState {
    uint32_t activeLayout = 0x0409;     // the layout active when the program started
    char activeLayoutName[9] = "00000409";
    int32_t loads = 0;                  // layouts loaded so far
    uint32_t conversion = 0;
    uint32_t sentence = 0;
    bool inputMethodOpen = false;
};
const VKeyboardLayoutState& KeyboardLayoutState();
void ResetKeyboardLayoutState();
