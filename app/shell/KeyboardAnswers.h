// The keyboard's ways into the program's windows that the layers below
// cannot reach on their own: the layouts the display frame's keyboard offers
// (each known by its language id; one it does not offer cannot be loaded)
// and its input method; and the buttons of the front dialog whose titles
// mark a letter with "&", pressed as a click in the middle of the button.
#pragma once

#include "app/shell/WindowServices.h"
#include "framework/intl/KeyboardMappingHooks.h"

class FrameKeyboardLayouts final : public VKeyboardLayouts {
public:
    uint32_t LoadLayout(const char* name, uint32_t flags) override;
    void ActivateLayout(uint32_t layout) override;
    uint32_t ActiveLayout() override;
    bool SetInputMethod(uint32_t conversion, uint32_t sentence, bool open, bool setOpen) override;
};
MnemonicButtons& DialogMnemonicButtons();
