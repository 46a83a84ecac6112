// What the window list and the event queue of the toolbox layer share: the
// activations the list queues when its front window changes, and the
// dropping of a disposed window's events. Only this library includes it.
#pragma once

#include <cstdint>

struct TbScreenHooks;

struct TbActivation {
    uint32_t windowNumber;
    bool activating;
};

// The oldest activation of a window still in the list; false for none.
bool TbTakeActivation(TbActivation* out);
// Removes the queued events whose message names the window.
void TbDropWindowEvents(uint32_t windowNumber);
const TbScreenHooks& TbGetScreenHooks();
