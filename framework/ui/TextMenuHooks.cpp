#include "framework/ui/TextMenuHooks.h"

namespace {

VTextMenuHooks sHooks;

} // namespace

void SetTextMenuHooks(const VTextMenuHooks& hooks)
{
    sHooks = hooks;
}

const VTextMenuHooks& GetTextMenuHooks()
{
    return sHooks;
}
