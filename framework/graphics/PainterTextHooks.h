// What the painter's text drawing asks of the layers around it: the look
// handler's interface fonts (the window layer registers the reader) and a
// print session's printer device context and client painter (registered by
// the print sessions). Unset, no look handler has a font (the painter falls
// back to its default font), no session has a printer DC and the client
// painter never changes.
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>

class VObject;
class VPainter;
class VPrintSession;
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

struct VPrintSessionTextHooks {
    // The session's printer information device context, or null.
    NativeDCRef (*getPrinterDC)(void* context, VPrintSession* session) = nullptr;
    // Makes the painter (or null) the session's client painter; true when
    // the client changed.
    bool (*setClientPainter)(void* context, VPrintSession* session, VPainter* painter) = nullptr;
    void* context = nullptr;
};
void SetPrintSessionTextHooks(const VPrintSessionTextHooks& hooks);
// Null while no reader is registered or for a null session.
NativeDCRef GetPrintSessionDC(VPrintSession* session);
// False while no setter is registered or for a null session.
bool SetPrintSessionClientPainter(VPrintSession* session, VPainter* painter);
