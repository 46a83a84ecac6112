// What the painter's text drawing asks of the layers around it: the look
// handler's interface fonts, which the window layer answers
// (GraphicsWindowLayer.h). The print sessions, beside the painter, answer
// it directly for the text measured for their printer (VPrintSession.h).
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>

class VObject;
class VPainter;
class VString;

// Through the window layer; false (outputs untouched) when it gives none
// or there is no handler.
bool GetLookHandlerFont(VObject* lookHandler, NativeDCRef dc, int16_t kind, VString* name, int16_t* size,
    uint8_t* bold, uint8_t* italic);

