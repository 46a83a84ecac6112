// The dialog layer behind the host entry point's dialog operations.
#include "plugins/PluginDialogAnswers.h"

#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"
#include "db/engine/VEngine.h"
#include "framework/controls/VMenu.h"
#include "framework/controls/VPlugIn.h"
#include "framework/ui/VDialKQ.h"
#include "platform/toolbox/TbEvents.h"
#include "plugins/PluginDialogCalls.h"
#include "process/ProcessScheduler.h"
#include "transport/NetParamBlock.h"

#include <algorithm>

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

// What the program tells its plug-in views: its version (the client's, whose
// low word is the version the views compare), the running process, the
// mouse and the keys. The look, the unknown shortcuts, the Edit menu and
// the area state stay the views' own: the program's plug-in views live in
// its dialogs, which keep their own look and menus.
class ProgramPlugInHost final : public PlugInHostDelegate {
public:
    uint16_t HostVersion() override { return uint16_t(kNetClientVersion & 0xFFFF); }
    int32_t CurrentProcess() override { return CurrentProcessNumber(); }
    bool IsButtonDown() override { return TbIsButtonDown(kTbLeftButton); }
    bool IsKeyDown() override
    {
        TbKeyMap keys{};
        TbGetKeys(&keys);
        return std::any_of(std::begin(keys.bytes), std::end(keys.bytes), [](uint8_t b) { return b != 0; });
    }
};
ProgramPlugInHost sProgramPlugInHost;

} // namespace

PluginDialogDelegate& DialogLayerPluginDialogs()
{
    return sProgramPluginDialogs;
}

PlugInHostDelegate& ProgramPlugInViewsHost()
{
    return sProgramPlugInHost;
}
