/*
 * Gives the shared check-and-radio control the radio button's look element: both constructors only
 * forward their arguments, and a clone starts as a fresh button that CopyFrom fills from the
 * source.
 */
#include "framework/controls/VRadioButton.h"

#include "framework/ui/VLookHandler.h"

VRadioButton::VRadioButton(VView* parent, int32_t commandNumber)
    : VCheckRadioButton(parent, commandNumber, kLookElementRadioButton)
{
}

VRadioButton::VRadioButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VCheckRadioButton(parent, painter, file, id, commandNumber, kLookElementRadioButton)
{
}

VFrame* VRadioButton::Clone(VView* newParent, bool flag) const
{
    auto* clone = new VRadioButton(newParent);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}
