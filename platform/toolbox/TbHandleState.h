// The lock state of a relocatable block set and put back where it lies,
// without a call: what HandleLockGuard does around every scope it locks.
// On a block made by this layer each call does what the toolbox call it
// stands for does (TbMemory.h); on anything else it makes that call.
#pragma once

#include <cstdint>

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"

// What the record of every relocatable block starts with (a Handle is the
// address of data); the layer's own record (TbMemory.cpp) begins with it.
struct TbBlockHead {
    char* data;
    uint32_t size;
    uint32_t capacity;
    uint8_t state;
    uint32_t magic;
};
constexpr uint32_t kTbBlockMagic = 0x4B514842;   // "KQHB"
// The answer of TbMemError.
extern OSErr gTbMemError;
// The state bits a block keeps (TbSetHandleState drops the others).
constexpr uint8_t kTbHandleStateBits = kTbHandleLocked | kTbHandlePurgeable | kTbHandleResource;

// TbGetHandleState followed by TbLockHandle: answers the state the block had.
inline int8_t TbLockHandleSavingState(Handle h)
{
    auto* head = reinterpret_cast<TbBlockHead*>(h);
    if (h == nullptr || head->magic != kTbBlockMagic) {
        const int8_t state = TbGetHandleState(h);
        TbLockHandle(h);
        return state;
    }
    const auto state = int8_t(head->state);
    head->state = uint8_t(head->state | kTbHandleLocked);
    gTbMemError = kTbNoErr;
    return state;
}

// TbSetHandleState.
inline void TbPutBackHandleState(Handle h, int8_t state)
{
    auto* head = reinterpret_cast<TbBlockHead*>(h);
    if (h == nullptr || head->magic != kTbBlockMagic) {
        TbSetHandleState(h, state);
        return;
    }
    head->state = uint8_t(state) & kTbHandleStateBits;
    gTbMemError = kTbNoErr;
}
