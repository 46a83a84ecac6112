/*
 * Forwards the keyboard manager's requests to two replaceable delegates, one for the mapping file
 * and one for layouts and the input method. Both pointers start at null objects and return to them
 * on reset, so they are never null and the forwarding functions need no test. The null layouts
 * keep their state in one shared record, which loading, activating and input-method calls change
 * and KeyboardLayoutState exposes. Delegates are held by address and not owned.
 */
#include "framework/intl/KeyboardMappingHooks.h"

#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/KeyboardMappingHandle.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstdlib>
#include <cstring>

namespace {

VKeyboardLayoutState gLayoutState;

// A layout name is eight hexadecimal digits; its identity is their value.
uint32_t OwnLoadLayout(const char* name, uint32_t flags)
{
    if (name == nullptr || std::strlen(name) != 8)
        return 0;
    // strtoul alone would accept a sign, leading blanks or a prefix: "0x000409" also has eight
    // characters, so every digit is checked first.
    for (int i = 0; i < 8; ++i) {
        char c = name[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex)
            return 0;
    }
    uint32_t layout = uint32_t(std::strtoul(name, nullptr, 16));
    // Zero is the failure answer, so "00000000" cannot be an identity; it fails before the counter
    // or the active layout changes.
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

namespace {
NullKeyboardHost gNullHost;
VKeyboardHost* gHost = &gNullHost;
NullKeyboardLayouts gNullLayouts;
VKeyboardLayouts* gLayouts = &gNullLayouts;
// Listed with the program's delegate slots: unset while the null ones hold them.
const bool kHostSlotListed = (RegisterDelegateSlot("VKeyboardHost",
    [](const void*) { return gHost != &gNullHost; }, nullptr), true);
// The comma operator runs the registration while statics are initialised. The lambda compares the
// pointers when it is called, so the listing follows later Set and Reset calls.
const bool kLayoutsSlotListed = (RegisterDelegateSlot("VKeyboardLayouts",
    [](const void*) { return gLayouts != &gNullLayouts; }, nullptr), true);
} // namespace

void NullKeyboardHost::DisposeMappingHandle(Handle mapping)
{
    DisposeKeyboardMappingHandle(mapping);
}

void SetKeyboardHost(VKeyboardHost& host)
{
    gHost = &host;
}

void ResetKeyboardHost()
{
    gHost = &gNullHost;
}

std::unique_ptr<VKeyboardSettings> HostReadKeyboardSettingsObject()
{
    return std::unique_ptr<VKeyboardSettings>(gHost->ReadSettingsObject());
}

void HostSaveKeyboardSettings(const VKeyboardSettingsV2& settings)
{
    gHost->SaveSettings(settings);
}

int16_t HostReadKeyboardMappingHandle(Handle* mapping)
{
    if (mapping == nullptr)
        return kKeyboardHostUnhandled;
    *mapping = nullptr;
    // The output was cleared first, so a host that does not handle the call leaves null there and
    // not the caller's old value.
    return gHost->ReadMappingHandle(mapping);
}

void HostDisposeKeyboardMappingHandle(Handle mapping)
{
    gHost->DisposeMappingHandle(mapping);
}

int32_t ReadForceDialect()
{
    return gHost->ReadForceDialect();
}

// --- layouts ---

void SetKeyboardLayouts(VKeyboardLayouts& layouts)
{
    gLayouts = &layouts;
}

void ResetKeyboardLayouts()
{
    gLayouts = &gNullLayouts;
}

uint32_t NullKeyboardLayouts::LoadLayout(const char* name, uint32_t flags)
{
    return OwnLoadLayout(name, flags);
}

void NullKeyboardLayouts::ActivateLayout(uint32_t layout)
{
    if (layout == 0)
        return;
    gLayoutState.activeLayout = layout;
    static const char kDigits[] = "0123456789ABCDEF";
    // Takes the digits from the highest four bits down: 0x0409 becomes "00000409". Letters come
    // out in upper case, while OwnLoadLayout keeps the case of the name it was given.
    for (int i = 0; i < 8; ++i)
        gLayoutState.activeLayoutName[i] = kDigits[(layout >> (28 - 4 * i)) & 0xF];
    gLayoutState.activeLayoutName[8] = 0;
}

uint32_t NullKeyboardLayouts::ActiveLayout()
{
    return gLayoutState.activeLayout;
}

bool NullKeyboardLayouts::SetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen)
{
    gLayoutState.conversion = conversion;
    gLayoutState.sentence = sentence;
    if (setOpen)
        gLayoutState.inputMethodOpen = open;
    return true;
}

uint32_t KeyboardLoadLayout(const char* name, uint32_t flags)
{
    return gLayouts->LoadLayout(name, flags);
}

void KeyboardActivateLayout(uint32_t layout)
{
    gLayouts->ActivateLayout(layout);
}

uint32_t KeyboardActiveLayout()
{
    return gLayouts->ActiveLayout();
}

bool KeyboardSetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen)
{
    return gLayouts->SetInputMethod(conversion, sentence, open, setOpen);
}

const VKeyboardLayoutState& KeyboardLayoutState()
{
    return gLayoutState;
}

void ResetKeyboardLayoutState()
{
    gLayoutState = VKeyboardLayoutState();
}
