// VDragArea: the grip by which a toolbar is dragged, drawn as the look's
// gripper element; a press asks the owner (message -992 with the click)
// to start the drag. It shows cursor 9001.
#pragma once

#include "framework/controls/VControl.h"

constexpr int32_t kFrameMsgStartBarDrag = -992;   // data: the VClic* of the press
constexpr int32_t kCursorBarGrip = 9001;

class VDragArea : public VControl {
public:
    explicit VDragArea(VView* parent);

    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int32_t GetCursorId(const VClic& click) const override;
    VFrame* Clone(VView* newParent, bool flag) const override;
};
