// The dialog layer behind the host entry point's dialog operations.
#include "app/kqclient/PluginDialogsWiring.h"

#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"
#include "plugins/PluginDialogCalls.h"

#include "db/engine/VEngine.h"
#include "framework/controls/VMenu.h"
#include "framework/ui/VDialKQ.h"

namespace {

class ProgramPluginDialogs final : public PluginDialogDelegate {
public:
    bool ServeDialogCall(int16_t selector, HostParamBlock& block) override
    {
        return ServeDialogHostCall(selector, block);
    }
    bool RunInDialogVariables(int32_t dialog, void (*operation)(HostParamBlock& block),
        HostParamBlock& block) override
    {
        DialogRecord* record = HostDialogRecord(dialog);
        if (record == nullptr)
            return false;
        DialogContextSave save;
        EnterDialogContext(record, &save);
        operation(block);
        LeaveDialogContext(record, &save);
        return true;
    }
    void RunOutOfDialogVariables(void (*operation)(HostParamBlock& block), HostParamBlock& block) override
    {
        DialogContextSave save;
        EnterCallOutOfCurrentDialog(&save);
        operation(block);
        LeaveContextForCall(&save);
    }
};
ProgramPluginDialogs sProgramPluginDialogs;

} // namespace

void RegisterPluginDialogsWiring()
{
    SetPluginDialogDelegate(sProgramPluginDialogs);
    SetDialogPopUpMenuDelegate(MenuPopUpsForDialogs());
    SetDialogValueDelegate(VEngine::DialogValues());
}

void UnregisterPluginDialogsWiring()
{
    ResetPluginDialogDelegate();
    ResetDialogPopUpMenuDelegate();
    ResetDialogValueDelegate();
}
