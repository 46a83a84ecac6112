#include "framework/intl/KeyboardMappingHooks.h"

#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/KeyboardMappingHandle.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstdlib>
#include <cstring>

namespace {

VKeyboardHostHooks gHostHooks;
VKeyboardLayoutHooks gLayoutHooks;
VKeyboardLayoutState gLayoutState;

// A layout name is eight hexadecimal digits; its identity is their value.
uint32_t OwnLoadLayout(const char* name, uint32_t flags)
{
    if (name == nullptr || std::strlen(name) != 8)
        return 0;
    for (int i = 0; i < 8; ++i) {
        char c = name[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex)
            return 0;
    }
    uint32_t layout = uint32_t(std::strtoul(name, nullptr, 16));
    if (layout == 0)
        return 0;
    ++gLayoutState.loads;
    if ((flags & kKeyboardLayoutActivate) != 0) {
        gLayoutState.activeLayout = layout;
        std::memcpy(gLayoutState.activeLayoutName, name, 8);
        gLayoutState.activeLayoutName[8] = 0;
    }
    return layout;
}

} // namespace

// --- host ---

void SetKeyboardHostHooks(const VKeyboardHostHooks& hooks)
{
    gHostHooks = hooks;
}

namespace {
const HookTableRegistration kVKeyboardHostHooksRegistration("VKeyboardHostHooks",
    [] {
        return AnyHookSet(
            gHostHooks.readSettingsObject, gHostHooks.saveSettings, gHostHooks.readMappingHandle,
            gHostHooks.disposeMappingHandle, gHostHooks.readForceDialect);
    });
} // namespace

std::unique_ptr<VKeyboardSettings> HostReadKeyboardSettingsObject()
{
    if (gHostHooks.readSettingsObject == nullptr)
        return nullptr;
    return std::unique_ptr<VKeyboardSettings>(gHostHooks.readSettingsObject(gHostHooks.context));
}

void HostSaveKeyboardSettings(const VKeyboardSettingsV2& settings)
{
    if (gHostHooks.saveSettings != nullptr)
        gHostHooks.saveSettings(settings, gHostHooks.context);
}

int16_t HostReadKeyboardMappingHandle(Handle* mapping)
{
    if (mapping == nullptr)
        return kKeyboardHostUnhandled;
    *mapping = nullptr;
    if (gHostHooks.readMappingHandle == nullptr)
        return kKeyboardHostUnhandled;
    return gHostHooks.readMappingHandle(mapping, gHostHooks.context);
}

void HostDisposeKeyboardMappingHandle(Handle mapping)
{
    if (gHostHooks.disposeMappingHandle != nullptr)
        gHostHooks.disposeMappingHandle(mapping, gHostHooks.context);
    else
        DisposeKeyboardMappingHandle(mapping);
}

int32_t ReadForceDialect()
{
    if (gHostHooks.readForceDialect == nullptr)
        return kKeyboardDefaultDialect;
    return gHostHooks.readForceDialect(gHostHooks.context);
}

// --- layouts ---

void SetKeyboardLayoutHooks(const VKeyboardLayoutHooks& hooks)
{
    gLayoutHooks = hooks;
}

namespace {
const HookTableRegistration kVKeyboardLayoutHooksRegistration("VKeyboardLayoutHooks",
    [] {
        return AnyHookSet(
            gLayoutHooks.loadLayout, gLayoutHooks.activateLayout, gLayoutHooks.activeLayout,
            gLayoutHooks.setInputMethod);
    });
} // namespace

uint32_t KeyboardLoadLayout(const char* name, uint32_t flags)
{
    if (gLayoutHooks.loadLayout != nullptr)
        return gLayoutHooks.loadLayout(name, flags, gLayoutHooks.context);
    return OwnLoadLayout(name, flags);
}

void KeyboardActivateLayout(uint32_t layout)
{
    if (gLayoutHooks.activateLayout != nullptr) {
        gLayoutHooks.activateLayout(layout, gLayoutHooks.context);
        return;
    }
    if (layout == 0)
        return;
    gLayoutState.activeLayout = layout;
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i)
        gLayoutState.activeLayoutName[i] = kDigits[(layout >> (28 - 4 * i)) & 0xF];
    gLayoutState.activeLayoutName[8] = 0;
}

uint32_t KeyboardActiveLayout()
{
    if (gLayoutHooks.activeLayout != nullptr)
        return gLayoutHooks.activeLayout(gLayoutHooks.context);
    return gLayoutState.activeLayout;
}

bool KeyboardSetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen)
{
    if (gLayoutHooks.setInputMethod != nullptr)
        return gLayoutHooks.setInputMethod(conversion, sentence, open, setOpen, gLayoutHooks.context);
    gLayoutState.conversion = conversion;
    gLayoutState.sentence = sentence;
    if (setOpen)
        gLayoutState.inputMethodOpen = open;
    return true;
}

const VKeyboardLayoutState& KeyboardLayoutState()
{
    return gLayoutState;
}

void ResetKeyboardLayoutState()
{
    gLayoutState = VKeyboardLayoutState();
}
