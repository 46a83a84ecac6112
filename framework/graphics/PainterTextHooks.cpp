// The painter's look-handler fonts through the window layer, whose null
// answer is "no font".
#include "framework/graphics/PainterTextHooks.h"

#include "framework/graphics/GraphicsWindowLayer.h"

bool GetLookHandlerFont(VObject* lookHandler, NativeDCRef dc, int16_t kind, VString* name, int16_t* size,
    uint8_t* bold, uint8_t* italic)
{
    if (lookHandler == nullptr)
        return false;
    return CurrentGraphicsWindowLayer().LookHandlerFont(lookHandler, dc, kind, name, size, bold, italic);
}
