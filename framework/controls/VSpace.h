// VSpace: the gap between two items of a bar, 8 x 8 pixels when made;
// with its line flag it draws the look's separator element, without it
// nothing. Bars size and place it as they lay their items out.
#pragma once

#include "framework/ui/VFrame.h"

constexpr uint32_t kSpaceKindCode = 0x58535043;   // 'XSPC'

class VSpace : public VFrame {
public:
    VSpace(VView* parent, bool line);

    uint32_t GetKindCode() const override;
    void DrawContent(VPainter& painter) override;
    VFrame* Clone(VView* newParent, bool flag) const override;

    bool HasLine() const { return fLine; }

private:
    bool fLine;
};
