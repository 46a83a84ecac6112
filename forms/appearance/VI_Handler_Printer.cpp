// The printer look: single lines in palette colour 10 (the text colour)
// where the screen looks etch or shade.
#include "forms/appearance/VI_Handler_Printer.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include <algorithm>

// Colours are resolved to black on white when a control leaves them unset, and the two outlined
// kinds, group boxes and tab controls, are built from single pen lines. Both take their geometry
// from shared helpers first, the title block or the tab layout, and then only draw. The tab path
// runs from layout to pane frame, then the tabs inside a clip, then the scroll arrows outside it.
VI_Handler_Printer::VI_Handler_Printer()
    : VI_Handler_MacOS(kLookIdMacOS)
{
}

void VI_Handler_Printer::GetColors(const VIObj& ctl, RGBColor* fore, RGBColor* back) const
{
    // The codes -1 for text and -2 for background bypass the lookup and give fixed black and
    // white; other codes are resolved.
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
    // The top line runs at the title's frameTop, not at the bounds' top, and the sides start there
    // too.
    const int32_t g = t.frameTop;
    const int32_t width = t.width;
    const int32_t start = t.start;
    const int32_t L = b.left, R = b.right, B = b.bottom;
    d.PenNormal();
    SetForeFromPalette(ctl, 10);
    // The top line leaves 2 pixels free on each side of the title: with start 20 and width 50 it
    // stops at 18 and resumes at 72. Without a title it is unbroken.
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

// --- tab controls: single lines in palette colour 10 ---

void VI_Handler_Printer::DrawTabScrollArrow(VIObj& ctl, const Rect& rect, int16_t direction)
{
    // Nothing is erased on paper: the frame and the chevron only.
    VIObj_DrawingContext& d = ctl.drawing;
    SetBackFromPalette(ctl, 10);
    d.FrameRect(rect);
    SetForeFromPalette(ctl, 10);
    DrawChevron(ctl, rect, direction);
}

void VI_Handler_Printer::DrawTabControl(VIObj& ctl)
{
    auto* t = static_cast<VI_TabInfoBlock*>(ctl.desc.extra);
    if (t == nullptr)
        return;
    // The layout has to come before the rectangles, visible range and overflow flag are read from
    // the block below.
    LayoutTabs(ctl);
    VIObj_DrawingContext& d = ctl.drawing;
    d.PenNormal();
    SetForeFromPalette(ctl, 10);
    const Rect p = t->panelRect;
    const VI_TabRecord* selected = t->GetTab(-1);
    // The pane's frame, open under the selected tab.
    d.FrameRect(p);
    // A selected tab scrolled out of the visible range leaves the frame closed. Otherwise a tab
    // from 40 to 100 opens it from 41 to 98, before the tab's sides are drawn.
    if (selected != nullptr && t->selected >= t->firstVisible && t->selected <= t->lastVisible) {
        const Rect s = selected->rect;
        SetForeFromPalette(ctl, 0);
        d.Line(s.left + 1, p.top, s.right - 2, p.top);
        SetForeFromPalette(ctl, 10);
    }
    // With overflow the tabs are cut at the left arrow, so a partly visible last tab can't run
    // under the arrows.
    const int32_t rowEnd = t->overflow != 0 ? t->leftArrowRect.left : t->rowRect.right;
    // The selected tab (and the first one, when another is selected)
    // reaches 2 pixels further down, into the pane.
    d.PushClip(Rect{t->rowRect.top, t->rowRect.left, int16_t(p.top + 2), int16_t(rowEnd)});
    for (int32_t i = t->firstVisible; i <= t->lastVisible && i < t->tabCount; ++i) {
        const VI_TabRecord& tab = t->tabs[size_t(i)];
        const Rect r = tab.rect;
        const int32_t reach = i == t->selected || (i == 0 && t->selected > 0) ? 2 : 0;
        const int32_t l = r.left, top = r.top, right = r.right, bottom = r.bottom + reach;
        // Set again for each tab, because the previous label left colour 26 or 29 behind.
        SetForeFromPalette(ctl, 10);
        d.Line(l, bottom - 1, l, top + 2);
        d.Line(l, top + 2, l + 2, top);
        d.Line(l + 2, top, right - 4, top);
        d.Line(right - 4, top, right - 2, top + 2);
        d.Line(right - 2, top + 2, right - 2, bottom - 1);
        if (t->labelsHidden == 0 && tab.label[0] != 0) {
            // A disabled tab prints dimmed, as it shows on the screen.
            SetForeFromPalette(ctl, tab.enabled != 0 ? 26 : 29);
            d.SetTextTransparent(true);
            // An icon only shifts the label: with iconWidth 16 the text starts at l + 22, without
            // one at l + 4. The text's bottom uses r.bottom, so the extra reach doesn't move it.
            const int32_t left = l + 2 + (tab.icon != 0 ? tab.iconWidth + 2 : 0);
            DrawTitle(ctl, tab.label + 1, tab.label[0], MakeRect(left + 2, top + 2, right - 4, r.bottom - 1), 0,
                false);
        }
    }
    // The arrows lie beyond the clip's right edge, so it must be popped before they are drawn.
    d.PopClip();
    if (t->overflow != 0) {
        SetForeFromPalette(ctl, 10);
        DrawTabCutEdge(ctl, *t);
        DrawTabScrollArrow(ctl, t->leftArrowRect, kArrowLeft);
        DrawTabScrollArrow(ctl, t->rightArrowRect, kArrowRight);
    }
}
