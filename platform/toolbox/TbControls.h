// The toolbox layer's controls as far as forms place them on their pages:
// a control record with its bounds, title, visibility byte and a drawing
// routine of the one who made it (a plug-in area, a dialog). The layer
// keeps no list of controls; the maker owns the record (TbDisposeControl).
// Drawing happens in the current port.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

struct TbControlRecord;
// Draws the control into the current port.
using TbControlDrawProc = void (*)(TbControlRecord* control, void* context);

constexpr uint8_t kTbControlHidden = 0;
constexpr uint8_t kTbControlVisible = 255;

struct TbControlRecord {
    Rect bounds = {};
    uint8_t visible = kTbControlVisible;   // 0 hidden, 255 shown
    uint8_t hilite = 0;                    // 0 active, 255 dimmed, else the part shown pressed
    unsigned char title[256] = {};         // Pascal
    TbControlDrawProc draw = nullptr;
    void* drawContext = nullptr;
};

// A new control (title Pascal, null for none); null when memory is short.
TbControlRecord* TbNewControl(const Rect& bounds, const unsigned char* title, bool visible, TbControlDrawProc draw,
    void* drawContext);
void TbDisposeControl(TbControlRecord* control);
// Sets the visibility byte (0 hides, any other value shows as 255); a
// control becoming visible is drawn at once. Null does nothing.
void TbSetControlVisibility(TbControlRecord* control, uint8_t visible);
bool TbIsControlVisible(const TbControlRecord* control);
// Sets the highlight byte (255 dims the control) and draws the control
// again when it changed. Null does nothing.
constexpr uint8_t kTbControlDimmed = 255;
void TbHiliteControl(TbControlRecord* control, uint8_t hilite);
// Draws a visible control through its drawing routine; a hidden control or
// one without a routine draws nothing.
void TbDrawControl(TbControlRecord* control);
