// The hook table of the string-list and resource helpers and its defaults.
#include "framework/core/ResourceHelperHooks.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbPort.h"

namespace {

// Keeps one process-wide table of optional callbacks and wraps each in a function that can be
// called while its callback is unset. Wrappers for the theme list, the date and international
// settings and the window rectangle store defaults first, so a callback only overwrites what it
// knows. Each callback receives the table's context.
ResourceHelperHooks sHooks{};

} // namespace

void SetResourceHelperHooks(const ResourceHelperHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kResourceHelperHooksRegistration("ResourceHelperHooks",
    [] {
        // The context is left out, since it makes no hook callable by itself.
        return AnyHookSet(
            sHooks.pluginThemeList, sHooks.shortDateSettings, sHooks.currentUserNumber,
            sHooks.readInternationalSettings, sHooks.readCustomisationPrefsA,
            sHooks.readCustomisationPrefsB, sHooks.windowGlobalRect);
    });
} // namespace

const ResourceHelperHooks& CurrentResourceHelperHooks()
{
    return sHooks;
}

// Both output pointers are written before the hook is tested, so neither may be null.
bool HookPluginThemeList(int16_t plugin, int16_t* resFile, int16_t* listId)
{
    *resFile = -1;
    *listId = 0;
    return sHooks.pluginThemeList != nullptr && sHooks.pluginThemeList(plugin, resFile, listId, sHooks.context);
}

void HookShortDateSettings(int16_t* order, unsigned char* separator)
{
    *order = 0;
    *separator = '/';
    if (sHooks.shortDateSettings != nullptr)
        sHooks.shortDateSettings(order, separator, sHooks.context);
}

int16_t HookCurrentUserNumber()
{
    return sHooks.currentUserNumber != nullptr ? sHooks.currentUserNumber(sHooks.context) : 1;
}

void HookReadInternationalSettings(int16_t* digitZero, int16_t* secondValue, int16_t* dateConversionSwitch)
{
    *digitZero = '0';
    *secondValue = 0;
    *dateConversionSwitch = 0;
    if (sHooks.readInternationalSettings != nullptr)
        sHooks.readInternationalSettings(digitZero, secondValue, dateConversionSwitch, sHooks.context);
}

void HookReadCustomisationPrefsA(void* block, int32_t size)
{
    if (sHooks.readCustomisationPrefsA != nullptr)
        sHooks.readCustomisationPrefsA(block, size, sHooks.context);
}

// True says only that a hook ran. On false the values are untouched, so the caller must have set
// them beforehand.
bool HookReadCustomisationPrefsB(int16_t* values)
{
    if (sHooks.readCustomisationPrefsB == nullptr)
        return false;
    sHooks.readCustomisationPrefsB(values, sHooks.context);
    return true;
}

bool HookWindowGlobalRect(void* window, Rect* out)
{
    *out = Rect{};
    return sHooks.windowGlobalRect != nullptr && sHooks.windowGlobalRect(window, out, sHooks.context);
}
