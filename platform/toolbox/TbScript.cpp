// Byte classification for the single-byte system script, with the hook that
// stands in for a double-byte script.
#include "platform/toolbox/TbScript.h"

#include "platform/toolbox/HookRegistry.h"

namespace {
TbCharByteTypeHooks sHooks;
}

int16_t TbCharByteType(const unsigned char* text, int16_t offset, int16_t script)
{
    if (sHooks.charByteType != nullptr && text != nullptr && offset >= 0)
        return sHooks.charByteType(text, offset, script, sHooks.context);
    return kTbSingleByte;
}

void TbSetCharByteTypeHooks(const TbCharByteTypeHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kTbCharByteTypeHooksRegistration("TbCharByteTypeHooks",
    [] { return AnyHookSet(sHooks.charByteType); });
} // namespace
