// The window layer's host calls and the shell's window services.
#include "framework/ui/WindowHostServices.h"

#include "framework/core/VEngineServices.h"
#include "framework/util/LookTable.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbWindows.h"

namespace {

NullShellWindowHost sNullShellHost;
ShellWindowHost* sShellHost = &sNullShellHost;
int16_t sProgramLookKind = 0;   // 0: not yet taken from the host

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kShellHostSlotListed = (RegisterDelegateSlot("ShellWindowHost",
    [](const void*) { return sShellHost != &sNullShellHost; }, nullptr), true);

constexpr int16_t kFirstLookKind = 1;
constexpr int16_t kLastLookKind = 7;

HostParamBlock ClearedBlock()
{
    HostParamBlock block{};
    return block;
}

} // namespace

int16_t HostGetLookKind()
{
    HostParamBlock block = ClearedBlock();
    const int32_t answer = EngineServices().CallHost(kHostSelectorLookKind, block);
    if (block.error == 0 && answer >= kFirstLookKind && answer <= kLastLookKind)
        return int16_t(answer);
    return int16_t(GetPlatformLookNumber());
}

void HostSetWindowActive(TbWindowRecord* window, bool active)
{
    HostParamBlock block = ClearedBlock();
    block.pointer = window;
    block.switch1 = active ? 1 : 0;
    EngineServices().CallHost(kHostSelectorWindowActive, block);
}

void HostSetWindowCreationStyle(int16_t style)
{
    HostParamBlock block = ClearedBlock();
    block.table = style;
    EngineServices().CallHost(kHostSelectorWindowCreationStyle, block);
}

void CallHost143()
{
    HostParamBlock block = ClearedBlock();
    // Nothing is read back: the host only hears of the pass.
    (void)EngineServices().CallHost(kHostSelectorModalPassEnded, block);
}

void CallHost144()
{
    HostParamBlock block = ClearedBlock();
    // Nothing is read back: the host only hears of the pass.
    (void)EngineServices().CallHost(kHostSelectorModalPassStarts, block);
}

int16_t CurrentProgramLookKind()
{
    return sProgramLookKind != 0 ? sProgramLookKind : int16_t(GetPlatformLookNumber());
}

void SetCurrentProgramLookKind(int16_t kind)
{
    sProgramLookKind = kind;
}

void NullShellWindowHost::InvalWindowRect(TbWindowRecord* window, const Rect& rect)
{
    GrafPtr previous = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbInvalRect(rect);
    TbSetPort(previous);
}

void SetShellWindowHost(ShellWindowHost& host)
{
    sShellHost = &host;
}

void ResetShellWindowHost()
{
    sShellHost = &sNullShellHost;
}

void InvalWindowRect(TbWindowRecord* window, const Rect& rect)
{
    if (window == nullptr)
        return;
    sShellHost->InvalWindowRect(window, rect);
}
