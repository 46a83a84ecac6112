// Lists each routine of a delegate that tells its routines apart with the
// program's delegate slots (HookRegistry.h): names[i] stands for slots[i],
// which isSet is given back to answer whether the delegate fills it now.
// Called once, during static initialisation, beside the delegate's Set
// function.
#pragma once

#include "platform/toolbox/HookRegistry.h"

#include <cstddef>

template <typename Slot, size_t N>
bool RegisterDelegateSlots(const char* const (&names)[N], const Slot (&slots)[N], bool (*isSet)(const void* slot))
{
    for (size_t i = 0; i < N; ++i)
        RegisterDelegateSlot(names[i], isSet, &slots[i]);
    return true;
}
