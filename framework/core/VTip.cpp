// The program's tool-tip state and its request to the host.
#include "framework/core/VTip.h"

#include "framework/core/VEngineServices.h"

VTip* gTip = nullptr;

VTip::VTip() = default;

VTip::~VTip()
{
    if (gTip == this)
        gTip = nullptr;
}

void VTip::Show(const VString& text, const VFrame* frame, const VPoint* point)
{
    // Show has no result: a tip the host cannot show is simply not shown.
    (void)EngineServices().ShowTip(text, frame, point);
}
