// Tab controls: the block, and the base look's layout, drawing and click.
#include "forms/appearance/VI_TabInfoBlock.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_ObjectOwner.h"

#include "framework/graphics/VPainter.h"

#include <algorithm>
#include <cstring>

namespace {

// Lays out, draws and answers clicks on a row of tabs above a framed panel, with the tabs and
// scroll state kept in the information block. LayoutTabRow measures the labels and writes the
// rectangles, the visible range and the overflow flag; drawing and clicking run the layout first
// and then read those results. Scrolling changes only firstVisible, so the rectangles are out of
// date until the next layout. Text is measured through the description's drawing context, which
// must therefore be open with its font applied.
constexpr int32_t kArrowSize = 16;
// The two arrow buttons take 32 pixels and 5 more stay free beside them, so with a row ending at
// 200 a tab is clear of the arrows up to 163.
constexpr int32_t kArrowsReach = 37;

VI_TabInfoBlock* TabsOf(VIObj& ctl)
{
    // The extra pointer is untyped, so the part code is what makes the cast valid; other parts
    // give null and the callers return early.
    return ctl.desc.partCode == kPartTabControl ? static_cast<VI_TabInfoBlock*>(ctl.desc.extra) : nullptr;
}

} // namespace

VI_TabInfoBlock::VI_TabInfoBlock(int16_t count)
    : tabCount(std::max<int16_t>(count, 0)), tabs(size_t(std::max<int16_t>(count, 0)))
{
}

void VI_TabInfoBlock::SetTab(int32_t index, const unsigned char* label, bool marked, bool enabled, uint32_t icon,
    int16_t iconWidth, int16_t iconHeight)
{
    if (index < 0 || index >= tabCount)
        return;
    VI_TabRecord& tab = tabs[size_t(index)];
    // A null label counts as empty. The length byte is cut to 79 before the copy, which keeps the
    // copy inside the 80-byte record.
    const int32_t length = label != nullptr ? std::min<int32_t>(label[0], kTabLabelMax) : 0;
    tab.label[0] = uint8_t(length);
    if (length > 0)
        std::memcpy(tab.label + 1, label + 1, size_t(length));
    tab.marked = marked ? 1 : 0;
    tab.enabled = enabled ? 1 : 0;
    // Counted only when the tab had no icon before, so replacing one icon with another does not
    // count the tab twice. LayoutTabRow compares this count with tabCount to decide whether labels
    // may be dropped.
    if (tab.icon == 0 && icon != 0)
        ++iconTabCount;
    tab.icon = icon;
    tab.iconWidth = icon != 0 ? iconWidth : int16_t(0);
    tab.iconHeight = icon != 0 ? iconHeight : int16_t(0);
    maxIconWidth = std::max(maxIconWidth, tab.iconWidth);
    maxIconHeight = std::max(maxIconHeight, tab.iconHeight);
    if (marked)
        selected = int16_t(index);
}

VI_TabRecord* VI_TabInfoBlock::GetTab(int32_t index)
{
    // With nothing selected, selected is itself -1 and the range test below gives null.
    if (index == -1)
        index = selected;
    if (index < 0 || index >= tabCount)
        return nullptr;
    return &tabs[size_t(index)];
}

const VI_TabRecord* VI_TabInfoBlock::GetTab(int32_t index) const
{
    return const_cast<VI_TabInfoBlock*>(this)->GetTab(index);
}

bool VI_TabInfoBlock::ScrollLeft()
{
    if (firstVisible <= 0)
        return false;
    --firstVisible;
    return true;
}

bool VI_TabInfoBlock::ScrollRight()
{
    // Relies on lastVisible from the latest layout; once the last tab is in the visible range
    // there is nothing further to scroll to.
    if (lastVisible >= tabCount - 1)
        return false;
    ++firstVisible;
    return true;
}

// --- the base look ---

void VI_Handler::LayoutTabs(VIObj& ctl)
{
    VI_TabInfoBlock* t = TabsOf(ctl);
    if (t == nullptr)
        return;
    LayoutTabRow(ctl, t);
    // A row with arrows moves on until the chosen tab is clear of them.
    for (int32_t guard = 0; guard < t->tabCount && t->overflow != 0 && t->selected > t->firstVisible
         && t->selected < t->tabCount && t->tabs[size_t(t->selected)].rect.right > t->rowRect.right - kArrowsReach;
         ++guard) {
        ++t->firstVisible;
        LayoutTabRow(ctl, t);
    }
}

void VI_Handler::LayoutTabRow(VIObj& ctl, VI_TabInfoBlock* t)
{
    VIObj_DrawingContext& d = ctl.drawing;
    if (VPainter* painter = d.Painter())
        t->fontSize = int16_t(painter->GetFontSize());
    ctl.desc.justification = 0;
    t->labelsHidden = 0;
    // The taller of text and icon sets the height: a line height of 12 and icons 16 high give
    // max(12, 18) + 7 = 25.
    t->tabHeight = int16_t(std::max<int32_t>(d.LineHeight(), t->maxIconHeight + 2) + 7);
    t->lastVisible = int16_t(t->tabCount - 1);
    const Rect& b = ctl.desc.bounds;
    t->rowRect = Rect{b.top, b.left, int16_t(b.top + t->tabHeight), b.right};
    t->panelRect = Rect{int16_t(b.top + t->tabHeight), b.left, b.bottom, b.right};
    std::vector<int32_t> widths(size_t(t->tabCount));
    // Besides returning the total, this fills widths, so the rectangles below follow the latest
    // call. An icon 16 wide with a label 40 wide takes 16 + 8 + 40 + 4 = 68, or 24 without the
    // label. The total starts at 4 for the margins at the row's ends.
    auto measure = [&](bool withLabels) {
        int32_t total = 4;
        for (int32_t i = 0; i < t->tabCount; ++i) {
            const VI_TabRecord& tab = t->tabs[size_t(i)];
            int32_t w = tab.iconWidth + 8;
            if (withLabels) {
                w += d.TextWidth(tab.label + 1, tab.label[0]);
                if (tab.icon != 0 && tab.label[0] != 0)
                    w += 4;
            }
            widths[size_t(i)] = w;
            total += w;
        }
        return total;
    };
    const int32_t rowWidth = b.right - b.left;
    int32_t needed = measure(true);
    // A scrolled row is measured again too, so that it returns to its first tab once everything
    // fits. Labels are given up only if every tab has an icon to stand for it; they then stay
    // hidden even if the icons alone are still too wide.
    if (t->firstVisible != 0 || needed > rowWidth) {
        if (needed <= rowWidth) {
            t->firstVisible = 0;
        } else if (t->iconTabCount == t->tabCount && t->tabCount > 0) {
            needed = measure(false);
            if (needed <= rowWidth)
                t->firstVisible = 0;
            t->labelsHidden = 1;
        }
    }
    t->firstVisible = int16_t(std::clamp<int32_t>(t->firstVisible, 0, std::max(t->tabCount - 1, 0)));
    t->overflow = t->firstVisible != 0 ? 1 : 0;
    int32_t h = b.left + 2;
    bool passed = false;
    for (int32_t i = 0; i < t->tabCount; ++i) {
        VI_TabRecord& tab = t->tabs[size_t(i)];
        if (i < t->firstVisible) {
            // An empty rectangle keeps tabs scrolled off to the left from being hit.
            tab.rect = Rect{};
            continue;
        }
        const int32_t top = tab.marked != 0 ? t->rowRect.top : t->rowRect.top + 2;
        tab.rect = Rect{int16_t(top), int16_t(h), t->rowRect.bottom, int16_t(h + widths[size_t(i)])};
        h += widths[size_t(i)];
        if (!passed && h > t->rowRect.right) {
            t->lastVisible = int16_t(i);
            passed = true;
            t->overflow = 1;
        }
    }
    // Arrow rectangles are set only here, so readers must test overflow before using them. The
    // visible range then shrinks to the first tab that reaches the arrows: with a row from 0 to
    // 100 and three tabs 40 wide, the right edges are 42, 82 and 122, so lastVisible is first 2
    // and then, against the limit of 63, becomes 1.
    if (t->overflow != 0) {
        t->rightArrowRect = Rect{t->rowRect.top, int16_t(t->rowRect.right - kArrowSize),
            int16_t(t->rowRect.top + kArrowSize), t->rowRect.right};
        t->leftArrowRect = Rect{t->rowRect.top, int16_t(t->rowRect.right - 2 * kArrowSize),
            int16_t(t->rowRect.top + kArrowSize), int16_t(t->rowRect.right - kArrowSize)};
        for (int32_t i = t->firstVisible; i < t->tabCount; ++i) {
            if (t->tabs[size_t(i)].rect.right > t->rowRect.right - kArrowsReach) {
                t->lastVisible = int16_t(i);
                break;
            }
        }
    }
}

void VI_Handler::DrawTabControl(VIObj& ctl)
{
    VI_TabInfoBlock* t = TabsOf(ctl);
    if (t == nullptr)
        return;
    LayoutTabs(ctl);
    VIObj_DrawingContext& d = ctl.drawing;
    const Rect p = t->panelRect;
    // The panel's frame; the selected tab opens its top edge.
    SetForeFromPalette(ctl, 20);
    d.Line(p.left, p.top, p.right - 1, p.top);
    d.Line(p.left, p.top, p.left, p.bottom - 1);
    SetForeFromPalette(ctl, 22);
    d.Line(p.left, p.bottom - 1, p.right - 1, p.bottom - 1);
    d.Line(p.right - 1, p.top, p.right - 1, p.bottom - 1);
    SetForeFromPalette(ctl, 21);
    d.Line(p.left + 1, p.bottom - 2, p.right - 2, p.bottom - 2);
    d.Line(p.right - 2, p.top + 1, p.right - 2, p.bottom - 2);
    const int32_t rowEnd = t->overflow != 0 ? t->leftArrowRect.left : t->rowRect.right;
    // Reaches one pixel into the panel so that the marked tab can erase the frame's top line
    // beneath it, and stops at the arrows so that a cut tab does not run under them.
    d.PushClip(Rect{t->rowRect.top, t->rowRect.left, int16_t(p.top + 1), int16_t(rowEnd)});
    for (int32_t i = t->firstVisible; i <= t->lastVisible && i < t->tabCount; ++i) {
        const VI_TabRecord& tab = t->tabs[size_t(i)];
        Rect r = tab.rect;
        if (tab.marked != 0) {
            r.left = int16_t(r.left - 2);
            r.right = int16_t(r.right + 2);
            r.bottom = int16_t(r.bottom + 1);
            SetBackFromPalette(ctl, 17);
            d.EraseRect(Rect{r.top, r.left, int16_t(r.bottom), r.right});
        }
        SetForeFromPalette(ctl, 20);
        d.Line(r.left, r.top + 2, r.left, r.bottom - 1);
        d.Pixel(r.left + 1, r.top + 1);
        d.Line(r.left + 2, r.top, r.right - 3, r.top);
        SetForeFromPalette(ctl, 21);
        d.Line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 1);
        SetForeFromPalette(ctl, 22);
        d.Pixel(r.right - 2, r.top + 1);
        d.Line(r.right - 1, r.top + 2, r.right - 1, r.bottom - 1);
        if (t->labelsHidden == 0 && tab.label[0] != 0) {
            SetForeFromPalette(ctl, tab.enabled != 0 ? 26 : 29);
            const int32_t left = r.left + 4 + (tab.icon != 0 ? tab.iconWidth + 2 : 0);
            DrawTitle(ctl, tab.label + 1, tab.label[0],
                Rect{int16_t(r.top + 2), int16_t(left), int16_t(r.bottom - 1), int16_t(r.right - 2)}, 0, false);
        }
    }
    d.PopClip();
    if (t->overflow != 0) {
        // The last tab cut by the arrows ends ragged.
        const int32_t x = t->leftArrowRect.left - 1;
        for (int32_t y = t->rowRect.top + 2, k = 0; y < t->rowRect.bottom; y += 3, ++k) {
            static const int32_t kShift[4] = {-1, 0, 1, 0};
            SetForeFromPalette(ctl, 22);
            d.Line(x + kShift[k % 4], y, x + kShift[k % 4], y + 1);
        }
        const bool enabled = (ctl.desc.flags & kFlagEnabled) != 0;
        // Uses the same conditions as ScrollRight and ScrollLeft, so an arrow is drawn enabled
        // only when the click could scroll.
        DrawArrowButton(ctl, t->rightArrowRect, kArrowRight, enabled && t->lastVisible < t->tabCount - 1);
        DrawArrowButton(ctl, t->leftArrowRect, kArrowLeft, enabled && t->firstVisible > 0);
    }
}

void VI_Handler::DrawTabCutEdge(VIObj& ctl, const VI_TabInfoBlock& t)
{
    // Needs a finished layout, and draws in whatever fore colour is set, as it sets none itself.
    // Nothing is drawn when the last visible tab ends 5 or more pixels before the left arrow,
    // because that tab is not cut.
    if (t.overflow == 0 || t.lastVisible < t.firstVisible || t.lastVisible >= t.tabCount)
        return;
    const Rect& last = t.tabs[size_t(t.lastVisible)].rect;
    if (t.leftArrowRect.left - 5 >= last.right)
        return;
    static const int32_t kShift[4] = {0, 1, 0, -1};
    const int32_t x = t.leftArrowRect.left - 6;
    for (int32_t y = last.top, k = 0; y < last.bottom - 4; y += 3, ++k)
        ctl.drawing.Line(x + kShift[k % 4], y, x + kShift[k % 4], std::min<int32_t>(y + 2, last.bottom - 1));
}

int32_t VI_Handler::TabClick(VIObj& ctl, Point point)
{
    VI_TabInfoBlock* t = TabsOf(ctl);
    if (t == nullptr)
        return -1;
    // Brings the rectangles up to date before the point is tested against them.
    LayoutTabs(ctl);
    if (t->overflow != 0) {
        // Arrows are tested before tabs, because the rectangle of a cut tab can extend beneath
        // them. A click on an arrow returns -1 even when it scrolls, since no tab was chosen.
        const bool left = TbPtInRect(point, t->leftArrowRect);
        const bool right = TbPtInRect(point, t->rightArrowRect);
        if (left || right) {
            const bool scrolled = left ? t->ScrollLeft() : t->ScrollRight();
            if (scrolled && ctl.owner != nullptr)
                ctl.owner->InvalidateRect(InsetRect(t->rowRect, -1, -1));
            return -1;
        }
    }
    for (int32_t i = t->firstVisible; i <= t->lastVisible && i < t->tabCount; ++i) {
        VI_TabRecord& tab = t->tabs[size_t(i)];
        if (!TbPtInRect(point, tab.rect))
            continue;
        if (tab.enabled == 0 || i == t->selected)
            return -1;
        VI_TabRecord* old = t->GetTab(-1);
        if (old != nullptr) {
            old->marked = 0;
            // The old rectangle has to be invalidated before the layout below, which may move it.
            if (ctl.owner != nullptr)
                ctl.owner->InvalidateRect(old->rect);
        }
        tab.marked = 1;
        t->selected = int16_t(i);
        // Marking a tab raises its top by 2 pixels, and the row may scroll to clear it of the
        // arrows, so the new rectangle is known only after this call. The tab reference stays
        // valid because the layout does not resize the vector.
        LayoutTabs(ctl);
        if (ctl.owner != nullptr)
            ctl.owner->InvalidateRect(tab.rect);
        return i;
    }
    return -1;
}
