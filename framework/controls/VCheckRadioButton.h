// VCheckRadioButton: the common part of check boxes and radio buttons, a
// transparent control drawn as one look element (13 check box, 12 radio
// button) with its title, showing its command's long value: 0 off, 1 on,
// 2 mixed. A click tracks the mouse, showing the pressed state while the
// pointer is inside, and on a release inside stores the next value (a
// check box turns off from on, a radio button stays on, mixed cycles
// through 2 when allowed) with the control as sender and sends the
// command's number up the parent chain. A release outside changes and
// sends nothing.
#pragma once

#include "framework/controls/VControl.h"

class VCheckRadioButton : public VControl {
public:
    // Built in code: at (0, 0) with the parent's size, title from the
    // frame's text.
    VCheckRadioButton(VView* parent, int32_t commandNumber, int32_t element);
    // Built from an 'XCHK' description (see ControlResources.h); 0 takes
    // the description's command number. A missing description gives
    // (0, 0) and 120 x 20.
    VCheckRadioButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber,
        int32_t element);

    bool OnMouseDown(VClic& click) override;
    void DrawContent(VPainter& painter) override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;
    void EnsureValue() override;

    virtual bool IsRadio() const = 0;

    void SetAllowMixed(bool allow) { fAllowMixed = allow; }
    bool IsMixedAllowed() const { return fAllowMixed; }
    int32_t GetElementKind() const { return fElement; }

    // The pressed state and the value a click on value v leads to.
    void NextValue(int32_t value, int32_t* pressedState, int32_t* newValue) const;
    // The state the element is drawn in for the current value.
    int32_t DrawState() const;

private:
    bool fAllowMixed = false;
    int32_t fElement;
};
