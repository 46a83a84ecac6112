// The printer look: single lines in palette colour 10 (the text colour)
// where the screen looks etch or shade.
#include "forms/appearance/VI_Handler_Printer.h"

#include "forms/appearance/VIObj.h"

#include <algorithm>

VI_Handler_Printer::VI_Handler_Printer()
    : VI_Handler_MacOS(kLookIdMacOS)
{
}

void VI_Handler_Printer::GetColors(const VIObj& ctl, RGBColor* fore, RGBColor* back) const
{
    if (ctl.desc.foreColorCode == -1)
        *fore = RGBColor{0, 0, 0};
    else
        ResolveColorCode(ctl.desc.foreColorCode, fore, true);
    if (ctl.desc.backColorCode == -2)
        *back = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    else
        ResolveColorCode(ctl.desc.backColorCode, back, true);
}

void VI_Handler_Printer::DrawGroupBox(VIObj& ctl)
{
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect b = ctl.desc.bounds;
    const GroupBoxTitle t = GroupBoxTitleOf(ctl);
    const int32_t g = t.frameTop;
    const int32_t width = t.width;
    const int32_t start = t.start;
    const int32_t L = b.left, R = b.right, B = b.bottom;
    d.PenNormal();
    SetForeFromPalette(ctl, 10);
    if (width > 0) {
        d.Line(start - 2, g, L, g);
        d.Line(R - 2, g, start + width + 2, g);
    } else {
        d.Line(L, g, R - 2, g);
    }
    d.Line(L, g, L, B - 2);
    d.Line(L, B - 2, R - 2, B - 2);
    d.Line(R - 2, B - 2, R - 2, g);
    if (width > 0)
        DrawGroupBoxTitle(ctl, t);
}
