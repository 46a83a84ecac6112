// Byte classification for the single-byte system script, with the hook that
// stands in for a double-byte script.
#include "platform/toolbox/TbScript.h"

namespace {
TbCharByteTypeHook sHook = nullptr;
void* sHookContext = nullptr;
}

int16_t TbCharByteType(const unsigned char* text, int16_t offset, int16_t script)
{
    if (sHook != nullptr && text != nullptr && offset >= 0)
        return sHook(text, offset, script, sHookContext);
    return kTbSingleByte;
}

void TbSetCharByteTypeHook(TbCharByteTypeHook hook, void* context)
{
    sHook = hook;
    sHookContext = context;
}
