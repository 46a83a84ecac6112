// Debug messages go to standard error unless a hook takes them.
#include "platform/toolbox/TbDebug.h"

#include <cstdio>

namespace {
TbDebugHook sHook = nullptr;
void* sHookContext = nullptr;
}

void TbDebugString(const unsigned char* message)
{
    if (message == nullptr)
        return;
    if (sHook != nullptr) {
        sHook(message, sHookContext);
        return;
    }
    std::fwrite(message + 1, 1, message[0], stderr);
    std::fputc('\n', stderr);
}

void TbSetDebugHook(TbDebugHook hook, void* context)
{
    sHook = hook;
    sHookContext = context;
}
