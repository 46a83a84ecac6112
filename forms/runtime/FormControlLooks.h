// How the controls of a form are drawn: the form runtime hands each
// control it draws (push buttons, check boxes, radio buttons, boolean
// fields, pop-up menus, and the controls it has no drawing of its own for:
// bevel buttons, gauges, tab controls, drop-down lists and combo boxes,
// button grids, splitters) to the looks in use. The default draws them with
// the look manager's handler of the application's look when the program
// made a manager, else buttons with the window layer's look handlers and
// the toggles as the classic on/off control. Tests may replace it
// (SetFormControlLooks). One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

class VPainter;
struct VI_FormObjectFacts;

class FormControlLooks {
public:
    virtual ~FormControlLooks() = default;
    // state: the look element state (0 normal, 1 on, 2 mixed; the disabled
    // states draw the same disabled); label in Mac Roman,
    // in the object's font, size and style (a size of 0: the painter's);
    // a focused control shows its focus frame.
    virtual void DrawControl(VPainter& painter, uint8_t displayKind, const Rect& rect, int32_t state,
        const std::string& label, bool isDefault, int16_t fontId = 0, int16_t fontSize = 0, int16_t fontStyle = 0,
        bool focused = false);
    // Draws the control the facts describe with the look manager's handler
    // of the application's look; false (nothing drawn) when the program
    // made no look manager, the caller then draws the classic control. The
    // tab information in the facts is the looks' own, drawn or not.
    virtual bool DrawLookControl(VPainter& painter, const VI_FormObjectFacts& facts);
    // Draws the border of the style (1 to 7; 0 none) round the rectangle of
    // an object of the display kind, and its focus ring when focused, with
    // the look manager's handler of the application's look; without a
    // manager a plain frame for any style.
    virtual void DrawBorder(VPainter& painter, uint8_t displayKind, const Rect& rect, uint8_t style, bool focused);
};
// The looks in use (never null); SetFormControlLooks(nullptr) returns to the default.
FormControlLooks& CurrentFormControlLooks();
void SetFormControlLooks(FormControlLooks* looks);

