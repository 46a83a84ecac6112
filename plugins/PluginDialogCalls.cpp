// The delegate of the dialog operations.
#include "plugins/PluginDialogCalls.h"

#include "plugins/HostLanguageCalls.h"
#include "plugins/Plugins.h"

#include "platform/toolbox/HookRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

NullPluginDialogDelegate sNullDialogs;
PluginDialogDelegate* sDialogs = &sNullDialogs;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialogsSlotListed = (RegisterDelegateSlot("PluginDialogDelegate",
    [](const void*) { return sDialogs != &sNullDialogs; }, nullptr), true);

} // namespace

void SetPluginDialogDelegate(PluginDialogDelegate& delegate)
{
    sDialogs = &delegate;
}

void ResetPluginDialogDelegate()
{
    sDialogs = &sNullDialogs;
}

namespace {

// 205 and 206 name the variable in shortText (zero-terminated, at most 80
// characters; a variable's name holds 31): the language's calls read it
// from name. They write no error: an unknown variable does nothing.
bool ServeVariableInDialog(int16_t selector, HostParamBlock& block)
{
    HostParamBlock call = block;
    const auto* text = reinterpret_cast<const char*>(block.shortText);
    const void* end = std::memchr(text, 0, sizeof block.shortText);
    const size_t length = end != nullptr ? size_t(static_cast<const char*>(end) - text) : sizeof block.shortText;
    call.name[0] = uint8_t(std::min<size_t>(length, 31));
    std::memcpy(call.name + 1, text, call.name[0]);
    if (!sDialogs->RunInDialogVariables(block.param1, selector == 205 ? &HostGetVariableCall : &HostSetVariableCall,
            call))
        return false;
    block.pointer = call.pointer;
    return true;
}

} // namespace

bool ServePluginDialogCall(int16_t selector, HostParamBlock& block)
{
    switch (selector) {
    case 205:
    case 206:
        return ServeVariableInDialog(selector, block);
    case 553:
        return sDialogs->RunInDialogVariables(block.param1, &HostSortArraysCall, block);
    case 203:
        if (block.pointer == nullptr) {
            // A round without an event routine: no plug-in is being called
            // while it runs (what the dialog's areas and methods ask of the
            // host is nobody's call).
            const int16_t outer = CurrentPluginCall();
            ClearCurrentPluginCall();
            const bool served = sDialogs->ServeDialogCall(selector, block);
            RestoreCurrentPluginCall(outer);
            return served;
        }
        return sDialogs->ServeDialogCall(selector, block);
    default:
        return sDialogs->ServeDialogCall(selector, block);
    }
}

void RunOutOfPluginDialogVariables(void (*operation)(HostParamBlock& block), HostParamBlock& block)
{
    sDialogs->RunOutOfDialogVariables(operation, block);
}
