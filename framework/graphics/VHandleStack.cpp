/*
 * Moves 64-bit items in and out of VStack's raw bytes through a local variable.
 */
#include "framework/graphics/VHandleStack.h"

#include <cstring>

VHandleStack::VHandleStack()
    : VStack(int32_t(sizeof(int64_t)))
{
}

bool VHandleStack::Push(int64_t value)
{
    return PushBytes(&value);
}

int64_t VHandleStack::Pop()
{
    int64_t value = 0;
    PopBytes(&value);
    return value;
}

int64_t VHandleStack::Peek(int32_t depth) const
{
    // With three items, depth 0 reads element 2 and depth 2 reads element 0; depth 3 answers 0.
    if (depth < 0 || depth >= GetCount())
        return 0;
    int64_t value = 0;
    std::memcpy(&value, ElementAddress(GetCount() - 1 - depth), sizeof value);
    return value;
}
