// A view that holds one scrolled view and up to two scroll bars: it lays
// them out (a bar whose content fits is shown disabled), turns the bars'
// and the wheel's scroll messages into scrolling of the view, and, between
// the messages that begin and end a scroll batch, draws every step through
// one off-screen buffer kept for the batch. It owns its view and its bars.
// The split views derive from it. One thread.
#pragma once

#include "framework/ui/VView.h"

#include <cstdint>

class VScrollBar;
class VScrolledView;

class VViewScroller : public VView {
public:
    // Without a view; the bars that are wanted are made at once.
    VViewScroller(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar, bool smallBars);
    ~VViewScroller() override;

    // --- VFrame ---
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    // The corner between the bars; the window's grow box when the
    // scroller lies on it.
    void DrawContent(VPainter& painter) override;
    // The scroll messages (-989, -988, -987), the layout message (-983)
    // and the scroll batch (-972, -971); others go on up the chain.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    // A scroll batch still open is ended first.
    void Close() override;

    // --- its own ---
    virtual void SetHorizontalBar(bool wanted, bool relayout);
    virtual void SetVerticalBar(bool wanted, bool relayout);
    virtual void EnableHorizontalBar(bool enabled, int16_t redraw);
    virtual void EnableVerticalBar(bool enabled, int16_t redraw);
    // Scrolls the view by the deltas (cut to its content), the bars
    // following; mode 2 draws at once, other modes leave the drawing to the
    // caller.
    virtual void ScrollBy(int32_t dx, int32_t dy, int16_t mode);
    virtual VScrolledView* GetScrolledView() const { return fView; }
    // The view fills what the bars leave; the bars take the view's scroll
    // information.
    virtual void LayoutScrollBars(int16_t redraw);
    virtual void ScrollViewWithPainter(VPainter& painter, int32_t dx, int32_t dy);
    virtual void ScrollView(int32_t dx, int32_t dy);

    // A view already set is closed and deleted; the scroller becomes the
    // new one's parent.
    void SetScrolledView(VScrolledView* view, bool relayout);
    VScrollBar* GetHorizontalBar() const { return fHorizontalBar; }
    VScrollBar* GetVerticalBar() const { return fVerticalBar; }
    bool IsOnGrowCorner() const { return fGrowCorner; }
    bool IsScrollBatchOpen() const { return fTrackingPainter != nullptr; }
    void SetRedrawChildrenWhenScrolling(bool on) { fRedrawChildren = on; }
    // Draws one frame inside the scroller at once: during a scroll batch
    // through the batch's painter (clipped to the frame, at its place, and
    // flushed), else by the frame's own drawing now.
    void RedrawChildNow(VFrame& child);

protected:
    bool AreSmallBars() const { return fSmallBars; }
    bool IsHorizontalBarWanted() const { return fHorizontalBarWanted; }
    bool IsVerticalBarWanted() const { return fVerticalBarWanted; }
    // Mode 2's drawing: the tracking painter, or one had for the step.
    void DrawScrolledNow(int32_t dx, int32_t dy);
    // Hands the view and the bars (with the wishes for them) to the other
    // scroller, which holds none; this one is left without.
    void HandPartsTo(VViewScroller& other);
    // Whether the scroller lies on the window's grow box, noted for the
    // drawing of the corner between the bars.
    bool NoteGrowCorner();

private:
    void BeginScrollBatch();
    void EndScrollBatch();

    VScrolledView* fView = nullptr;
    VScrollBar* fHorizontalBar = nullptr;
    VScrollBar* fVerticalBar = nullptr;
    bool fHorizontalBarWanted = false;
    bool fVerticalBarWanted = false;
    VPainter* fTrackingPainter = nullptr;
    bool fGrowCorner = false;
    bool fRedrawChildren = false;
    bool fSmallBars;
};
