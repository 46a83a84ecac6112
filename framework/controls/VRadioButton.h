// VRadioButton: a radio button, look element 12; clicking it on leaves it on.
#pragma once

#include "framework/controls/VCheckRadioButton.h"

class VRadioButton : public VCheckRadioButton {
public:
    explicit VRadioButton(VView* parent, int32_t commandNumber = 0);
    VRadioButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    bool IsRadio() const override { return true; }
    VFrame* Clone(VView* newParent, bool flag) const override;
};
