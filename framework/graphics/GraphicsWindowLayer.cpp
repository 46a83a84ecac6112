// The window layer's answers to the drawing library.
#include "framework/graphics/GraphicsWindowLayer.h"

#include "framework/graphics/VPainter.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullGraphicsWindowLayer sNullLayer;
// Stands on the null layer until one is handed in, so calls through it need no null check; the
// layer is not owned here.
GraphicsWindowLayer* sLayer = &sNullLayer;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kLayerSlotListed = (RegisterDelegateSlot("GraphicsWindowLayer",
    [](const void*) { return sLayer != &sNullLayer; }, nullptr), true);

} // namespace

void SetGraphicsWindowLayer(GraphicsWindowLayer& layer)
{
    sLayer = &layer;
    // Forgotten after the pointer has changed, so that a later font lookup meets the new layer.
    VPainter::ForgetStandardFonts();
}

void ResetGraphicsWindowLayer()
{
    sLayer = &sNullLayer;
    VPainter::ForgetStandardFonts();
}

GraphicsWindowLayer& CurrentGraphicsWindowLayer()
{
    return *sLayer;
}

bool GetFrameBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    // The layer fills locals first, so one that writes some values and then returns false still
    // leaves the caller's outputs untouched.
    int32_t fx = 0, fy = 0, fw = 0, fh = 0;
    if (!sLayer->FrameBounds(frame, &fx, &fy, &fw, &fh))
        return false;
    *x = fx;
    *y = fy;
    *width = fw;
    *height = fh;
    return true;
}

bool GetFrameWindowBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    return sLayer->FrameWindowBounds(frame, x, y, width, height);
}
