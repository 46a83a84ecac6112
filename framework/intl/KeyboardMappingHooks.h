// What the keyboard manager asks of the layers around it, as delegates
// handed in at start-up:
//  - the host (the XML preference layer, which sits above the framework):
//    reading and writing "KeyboardMapping.xml" and the start-up dialect in it;
//  - the platform's keyboard layouts and input method. The system has no
//    such service yet, so by default this layer keeps the active layout and
//    the input method's state itself, where tests and later a real backend
//    can read them.
// Either may be left unset; each call then has the defined harmless answer
// its null implementation gives.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <memory>

class VKeyboardSettings;
class VKeyboardSettingsV2;

// --- the host's keyboard-mapping file ---
// The answer of HostReadKeyboardMappingHandle when no host handles it.
constexpr int16_t kKeyboardHostUnhandled = -1;

class VKeyboardHost {
public:
    virtual ~VKeyboardHost() = default;
    // A new settings object read from the file (the caller deletes it), or null.
    virtual VKeyboardSettings* ReadSettingsObject() = 0;
    // Writes the settings to the file.
    virtual void SaveSettings(const VKeyboardSettingsV2& settings) = 0;
    // Reads the file into a new mapping handle (KeyboardMappingHandle.h);
    // 0 when handled, with the handle in *mapping.
    virtual int16_t ReadMappingHandle(Handle* mapping) = 0;
    virtual void DisposeMappingHandle(Handle mapping) = 0;
    // The "ForceDialect" of the file, or -2. Called before the framework
    // has started: it may use neither the memory manager nor strings.
    virtual int32_t ReadForceDialect() = 0;
};
// No host: no settings object, nothing written, no mapping handled (the
// record and its entries are freed here), no forced dialect.
class NullKeyboardHost final : public VKeyboardHost {
public:
    VKeyboardSettings* ReadSettingsObject() override { return nullptr; }
    void SaveSettings(const VKeyboardSettingsV2&) override {}
    int16_t ReadMappingHandle(Handle*) override { return kKeyboardHostUnhandled; }
    void DisposeMappingHandle(Handle mapping) override;
    int32_t ReadForceDialect() override { return -2; }
};
// The host must outlive its use; Reset returns to the null one.
void SetKeyboardHost(VKeyboardHost& host);
void ResetKeyboardHost();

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

class VKeyboardLayouts {
public:
    virtual ~VKeyboardLayouts() = default;
    // Loads (and with the activate flag activates) the layout named by eight
    // hexadecimal digits; its identity, or 0 when it could not be loaded.
    virtual uint32_t LoadLayout(const char* name, uint32_t flags) = 0;
    virtual void ActivateLayout(uint32_t layout) = 0;
    virtual uint32_t ActiveLayout() = 0;
    // False when the window that has the keyboard has no input method.
    virtual bool SetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen) = 0;
};
// The null layouts keep this layer's own state (KeyboardLayoutState).
class NullKeyboardLayouts final : public VKeyboardLayouts {
public:
    uint32_t LoadLayout(const char* name, uint32_t flags) override;
    void ActivateLayout(uint32_t layout) override;
    uint32_t ActiveLayout() override;
    bool SetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen) override;
};
// The layouts must outlive their use; Reset returns to the null ones.
void SetKeyboardLayouts(VKeyboardLayouts& layouts);
void ResetKeyboardLayouts();

uint32_t KeyboardLoadLayout(const char* name, uint32_t flags);
void KeyboardActivateLayout(uint32_t layout);
uint32_t KeyboardActiveLayout();
// Sets the conversion and sentence modes; with setOpen also opens (or
// closes) the input method. False when there is no input method.
bool KeyboardSetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen);

// This layer's own state, used while no platform layouts are handed in.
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
