// The alert routines of the dialog layer, as registered.
#include "framework/util/AlertHooks.h"

#include "framework/core/StringLists.h"
#include "framework/core/VMacText.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

// All callbacks start out null, and the routines below test for that before calling.
AlertHooks sHooks = {};
int16_t sAlertSuppression = 0;

} // namespace

// Replaces the whole set at once, so a callback left null in the new set is switched off.
void SetAlertHooks(const AlertHooks& hooks)
{
    sHooks = hooks;
}

namespace {
// The lambda reads sHooks when it is called, so it reflects hooks set after this registration.
const HookTableRegistration kAlertHooksRegistration("AlertHooks",
    [] { return AnyHookSet(sHooks.askOkCancel, sHooks.showAttention, sHooks.showMessage); });
} // namespace

const AlertHooks& CurrentAlertHooks()
{
    return sHooks;
}

bool AskOkCancel(void* alertContext, const unsigned char* message)
{
    // With no hook to ask, the answer counts as OK and the caller goes on.
    if (sHooks.askOkCancel == nullptr)
        return true;
    return sHooks.askOkCancel(alertContext, message, sHooks.context);
}

void ShowAttentionAlert(const unsigned char* message)
{
    if (sHooks.showAttention != nullptr)
        sHooks.showAttention(message, sHooks.context);
}

// Handed out by reference so callers can change it; any nonzero value silences
// ShowUtilityMessageAlert, but not the other alerts.
int16_t& AlertSuppressionWord()
{
    return sAlertSuppression;
}

void ShowUtilityMessageAlert(const unsigned char* message)
{
    if (sAlertSuppression == 0 && sHooks.showMessage != nullptr)
        sHooks.showMessage(message, sHooks.context);
}

bool AskOkCancelFormatted(void* alertContext, int16_t listId, int16_t item, std::initializer_list<VFormatArg> arguments)
{
    // One length byte plus up to 255 characters, the most a Pascal string can hold.
    unsigned char text[256] = {};
    GetListString(text, listId, item);
    VMacText message;
    message.FromMacPString(text);
    message.FormatArgList(1, arguments.begin(), int32_t(arguments.size()));
    message.ToPString(text, 255, kCharSetMacRoman);
    return AskOkCancel(alertContext, text);
}

void AlertFromStr302Item2()
{
    constexpr int16_t kStructureMessagesList = 302;
    unsigned char text[256] = {};
    GetListString(text, kStructureMessagesList, 2);
    ShowAttentionAlert(text);
}
