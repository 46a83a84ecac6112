// Debug messages go to standard error unless a hook takes them.
#include "platform/toolbox/TbDebug.h"

#include "platform/toolbox/HookRegistry.h"

#include <cstdio>

namespace {
TbDebugHooks sHooks;
}

void TbDebugString(const unsigned char* message)
{
    if (message == nullptr)
        return;
    if (sHooks.showMessage != nullptr) {
        // The hook gets the string with its length byte still in front.
        sHooks.showMessage(message, sHooks.context);
        return;
    }
    // The length byte bounds the write, so the text needs no terminating zero.
    std::fwrite(message + 1, 1, message[0], stderr);
    std::fputc('\n', stderr);
}

void TbSetDebugHooks(const TbDebugHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kTbDebugHooksRegistration("TbDebugHooks",
    [] { return AnyHookSet(sHooks.showMessage); });
} // namespace
