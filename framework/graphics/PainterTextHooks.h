// What the painter's text drawing asks of the layers around it: the look
// handler's interface fonts (the window layer registers the reader).
// Unset, no look handler has a font (the painter falls back to its default
// font). The print sessions, beside the painter, answer it directly for
// the text measured for their printer (VPrintSession.h).
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>

class VObject;
class VPainter;
class VString;

struct VPainterLookFontHooks {
    // The look handler's interface font of the kind on the device context:
    // name, size in points, bold and italic; false when it has none.
    bool (*getFont)(void* context, VObject* lookHandler, NativeDCRef dc, int16_t kind, VString* name,
        int16_t* size, uint8_t* bold, uint8_t* italic) = nullptr;
    void* context = nullptr;
};
void SetPainterLookFontHooks(const VPainterLookFontHooks& hooks);
// Through the registered reader; false (outputs untouched) when none is set
// or there is no handler.
bool GetLookHandlerFont(VObject* lookHandler, NativeDCRef dc, int16_t kind, VString* name, int16_t* size,
    uint8_t* bold, uint8_t* italic);

