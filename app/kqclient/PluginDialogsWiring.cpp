// The dialog layer behind the host entry point's dialog operations.
#include "app/kqclient/PluginDialogsWiring.h"

#include "app/dialogs/DialogHostCalls.h"
#include "plugins/PluginDialogCalls.h"

namespace {

class ProgramPluginDialogs final : public PluginDialogDelegate {
public:
    bool ServeDialogCall(int16_t selector, HostParamBlock& block) override
    {
        return ServeDialogHostCall(selector, block);
    }
};
ProgramPluginDialogs sProgramPluginDialogs;

} // namespace

void RegisterPluginDialogsWiring()
{
    SetPluginDialogDelegate(sProgramPluginDialogs);
}

void UnregisterPluginDialogsWiring()
{
    ResetPluginDialogDelegate();
}
