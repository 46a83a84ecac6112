// How the controls of a form are drawn: the form runtime hands each push
// button, check box and radio button it draws to the looks in use. The
// default draws buttons with the window layer's look handlers and the
// toggles as the classic on/off control; the form control appearance
// replaces it with its own when it is there (SetFormControlLooks). One
// thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

class VPainter;

class FormControlLooks {
public:
    virtual ~FormControlLooks() = default;
    // state: the look element state (0 normal, 1 on); label in Mac Roman.
    virtual void DrawControl(VPainter& painter, uint8_t displayKind, const Rect& rect, int32_t state,
        const std::string& label, bool isDefault);
};
// The looks in use (never null); SetFormControlLooks(nullptr) returns to the default.
FormControlLooks& CurrentFormControlLooks();
void SetFormControlLooks(FormControlLooks* looks);

