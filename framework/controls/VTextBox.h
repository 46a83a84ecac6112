// VTextBox: a read-only field of the status bar and toolbars showing its
// command's value as text in tab-separated columns of a fixed width, on a
// face with a sunken frame. It never changes its command's value.
#pragma once

#include "framework/controls/VControl.h"

class VTextBox : public VControl {
public:
    // From an 'XTXT' description; a missing one gives (0, 0) and 60 x 20.
    // The resource id becomes the frame's tag.
    VTextBox(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    void DrawContent(VPainter& painter) override;

    void SetColumnWidth(int16_t width) { fColumnWidth = width; }
    int16_t GetColumnWidth() const { return fColumnWidth; }

private:
    int16_t fColumnWidth = 0;
};
