// VDropWindow: the plain pop-up window holding a drop-down's open list;
// its owner frame is the drop-down, which makes, shows and deletes it.
#pragma once

#include "framework/ui/VWindow.h"

class VDropDown;

class VDropWindow : public VWindow {
public:
    explicit VDropWindow(VDropDown* dropDown);

    void GainFocus() override;
    void LoseFocus(VFrame* newFocus) override;

    VDropDown* GetDropDown() const { return fDropDown; }

private:
    VDropDown* fDropDown;
};
