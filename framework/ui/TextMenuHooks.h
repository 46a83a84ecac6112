// The text pop-up menus that frames show (VFrame::PopUpTextMenu) belong to
// the controls library above this one, which registers how to make, show
// and delete them. Until then no menu is shown and no item is chosen.
#pragma once

#include <cstdint>

class VFrame;
class VPainter;

struct VTextMenuHooks {
    // A new text menu on the frame from the menu data and the extra value,
    // laid out with the painter and drawn in the look kind; null when none
    // could be made.
    void* (*newTextMenu)(void* context, VFrame& frame, VPainter& painter, void* menuData, int32_t extra,
        int16_t lookKind) = nullptr;
    // Marks the item value, shows the menu as a pop-up at the screen
    // position and acts on the chosen item; answers that item (0 = none).
    int32_t (*trackPopup)(void* context, void* menu, int32_t itemValue, int32_t x, int32_t y) = nullptr;
    void (*deleteTextMenu)(void* context, void* menu) = nullptr;
    void* context = nullptr;
};

// An empty table removes the menus.
void SetTextMenuHooks(const VTextMenuHooks& hooks);
const VTextMenuHooks& GetTextMenuHooks();
