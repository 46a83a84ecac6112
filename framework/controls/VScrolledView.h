// A view whose content is larger than its frame: it keeps a content size and
// a scroll position (the content point shown at the frame's top-left
// corner), shifts every point, drawing and invalidation that passes through
// it by that position, and answers how far it may scroll and by which
// steps. Its parent is normally a VViewScroller, which lays out the scroll
// bars from the answers here; the scroll messages it sends go up the parent
// chain. One thread.
#pragma once

#include "framework/ui/VView.h"

#include <cstdint>

// The scrolled views' own message: the content size changed, the scroller
// lays its bars out again (data: the redraw mode).
constexpr int32_t kFrameMsgLayoutScrollBars = -983;

class VScrolledView : public VView {
public:
    explicit VScrolledView(VView* parent, const VShape* bounds = nullptr);
    ~VScrolledView() override = default;

    // --- VFrame ---
    // The view's, then the content size again (keeping the follow-frame
    // rule), the parent told.
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void InvalidateAll(int16_t mode) override;
    // In content coordinates: moved by minus the scroll position and cut to
    // the frame before the frame's invalidation.
    void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, int16_t mode) override;
    bool DispatchClick(VClic& click) override;
    bool DispatchWheel(VClic& click) override;
    VFrame* FindFrameAt(const VPoint& point) override;
    VFrame* FindFocusableAt(const VPoint& point, bool focusableOnly) override;
    VFrame* FindDropTargetAt(VDragDropDragger* drag, const VPoint& point) override;
    void Draw(VPainter& painter) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;
    VPainter* GetPainter() override;
    void GetMouseLocal(int32_t* x, int32_t* y) const override;
    bool IsScroller() const override { return true; }
    void GetScrollPosition(int32_t* x, int32_t* y) const override;

    // --- scrolling ---
    // The page and arrow keys' commands (138 top, 139 bottom, 140 and 141
    // page up and down, 142 and 143 line left and right, 144 and 145 line up
    // and down) as scroll messages to the parent; false for any other
    // number or without a parent.
    virtual bool DoScrollCommand(int32_t command);
    virtual int32_t GetLineStepV(bool backward);
    virtual int32_t GetLineStepH(bool backward);
    virtual int32_t GetPageStepH(bool backward);
    virtual int32_t GetPageStepV(bool backward);
    void SetScrollH(int32_t h, bool notify, int16_t data);
    void SetScrollV(int32_t v, bool notify, int16_t data);
    // Kept within 0 and the content size; with notify the parent scroller
    // lays its bars out again with data as the redraw mode.
    virtual void SetScrollPosition(int32_t h, int32_t v, bool notify, int16_t data);
    virtual void SetWidthFollowsFrame(bool follows);
    virtual void SetHeightFollowsFrame(bool follows);
    virtual void SetContentHeight(int32_t height, bool notify, int16_t data);
    virtual void SetContentWidth(int32_t width, bool notify, int16_t data);
    // -1 for a dimension that follows the frame; with notify the follow
    // flags become those -1s and the parent hears of a change (message
    // -983 with data).
    virtual void SetContentSize(int32_t width, int32_t height, bool notify, int16_t data);
    // Hooks for subclasses that scroll by whole rows or columns: the delta
    // a scroll is to make, the wanted one given.
    virtual int32_t AdjustScrollDeltaV(int32_t dy) { return dy; }
    virtual int32_t AdjustScrollDeltaH(int32_t dx) { return dx; }
    virtual void ShiftScrollPositionWithPainter(VPainter& painter, int32_t dx, int32_t dy);
    virtual void ShiftScrollPosition(int32_t dx, int32_t dy);
    // Position, maximum (content less frame, at least 0) and page (the
    // frame's size); a position past the content's end is brought back.
    virtual void GetScrollInfoH(int32_t* position, int32_t* maximum, int32_t* page);
    virtual void GetScrollInfoV(int32_t* position, int32_t* maximum, int32_t* page);
    // The part of a wanted delta that stays within the content.
    virtual int32_t ClampScrollDeltaH(int32_t dx);
    virtual int32_t ClampScrollDeltaV(int32_t dy);

    int32_t GetScrollH() const { return fScrollH; }
    int32_t GetScrollV() const { return fScrollV; }
    int32_t GetContentWidth() const { return fContentWidth; }
    int32_t GetContentHeight() const { return fContentHeight; }
    bool WidthFollowsFrame() const { return fWidthFollowsFrame; }
    bool HeightFollowsFrame() const { return fHeightFollowsFrame; }

protected:
    // The position stored without the checks and notices above; window
    // origins follow.
    void StoreScrollPosition(int32_t h, int32_t v);

private:
    void ShiftedClick(VClic& click) const;
    VPoint Shifted(const VPoint& point) const;

    int32_t fScrollH = 0;
    int32_t fScrollV = 0;
    int32_t fContentWidth = 0;
    int32_t fContentHeight = 0;
    bool fWidthFollowsFrame = false;
    bool fHeightFollowsFrame = false;
};
