// A stack of 64-bit items over the framework's typed stack block: native
// handles (pens, brushes, regions, bitmaps) and the plain numbers that a
// painter keeps among them. A pop of an empty stack answers 0 (null).
#pragma once

#include "framework/core/VStack.h"

class VHandleStack : public VStack {
public:
    VHandleStack();

    // False (the stack unchanged) when the block cannot grow.
    bool Push(int64_t value);
    int64_t Pop();
    // The item depth places below the top (0: the top); 0 outside the stack.
    int64_t Peek(int32_t depth) const;

    template <typename T>
    bool PushHandle(T* handle)
    {
        return Push(int64_t(reinterpret_cast<intptr_t>(handle)));
    }

    template <typename T>
    T* PopHandle()
    {
        return reinterpret_cast<T*>(intptr_t(Pop()));
    }
};
