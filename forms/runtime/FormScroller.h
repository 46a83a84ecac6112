// The scroll bars of a form context shown inside another form (a subform),
// or of an input form in a window smaller than the form: a vertical bar to
// the right of the context's rectangle and a horizontal one below it, each
// present or not. The scroller keeps each bar's value, maximum and page,
// draws the bars, and tells which part of a bar lies under a point; the
// context that owns it moves its content when a bar is clicked (a form's
// own bars move their context themselves). One thread: the fiber of the
// process that shows the form.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

class VFormContext;
class VPainter;

// The parts of a bar.
constexpr int16_t kScrollPartNone = 0;
constexpr int16_t kScrollPartBackArrow = 20;
constexpr int16_t kScrollPartForwardArrow = 21;
constexpr int16_t kScrollPartBackPage = 22;
constexpr int16_t kScrollPartForwardPage = 23;
constexpr int16_t kScrollPartThumb = 129;

// A bar's thickness.
constexpr int16_t kFormScrollBarWidth = 16;

class VFormScroller {
public:
    VFormScroller(bool vertical, bool horizontal, bool visible);

    bool HasVertical() const { return fVertical; }
    bool HasHorizontal() const { return fHorizontal; }
    bool IsVisible() const { return fVisible; }
    void Show(bool visible) { fVisible = visible; }
    bool IsActive() const { return fActive; }
    void SetActive(bool active) { fActive = active; }

    // Places the bars along the content rectangle (outside it: to its right
    // and below).
    void Relayout(const Rect& content);
    Rect VerticalRect() const;
    Rect HorizontalRect() const;

    // A bar's values: the value is kept within 0 and the maximum (at least
    // 0); the page is what the context shows of it. True when any changed.
    bool UpdateVertical(int32_t value, int32_t maximum, int32_t page);
    bool UpdateHorizontal(int32_t value, int32_t maximum, int32_t page);
    // Moves the bar's value by delta, kept within 0 and its maximum; false
    // when the scroller has no such bar.
    bool ScrollVertical(int32_t delta);
    bool ScrollHorizontal(int32_t delta);
    int32_t VerticalValue() const { return fV.value; }
    int32_t VerticalMaximum() const { return fV.maximum; }
    int32_t HorizontalValue() const { return fH.value; }
    int32_t HorizontalMaximum() const { return fH.maximum; }

    // Whether a shown bar lies under the point (*vertical: which one).
    bool HitTest(Point point, bool* vertical) const;
    // The part of the bar under the point (kScrollPartNone: none).
    int16_t PartAt(Point point, bool vertical) const;
    // The value the thumb stands for when its middle is at the point.
    int32_t ValueAt(Point point, bool vertical) const;
    // The value the thumb stands for once dragged by the pixels along the
    // bar from where it showed the value (kept within 0 and the maximum).
    int32_t ValueDraggedBy(int32_t value, int32_t pixels, bool vertical) const;

    void Draw(VPainter& painter) const;

    // A form's own bars scroll the context they stand beside (its scroll
    // positions are the bars' values). A press at the point: on an arrow
    // the context moves a step (its scroll step) that way, in a track a
    // page (its visible width or height), each as far as it goes, and is
    // drawn at once; once the context let what is typed in it go (its
    // preparation for an action). The thumb pressed moves nothing yet:
    // *thumb tells the caller to follow the pointer (ValueDraggedBy).
    // False when no bar lies under the point.
    bool TrackClick(VFormContext& context, Point point, bool* thumb, bool* vertical);
    // Wheel notches (away from the user positive) scroll the context up a
    // step each; false without a vertical bar.
    bool HandleWheel(VFormContext& context, int32_t notches);

private:
    struct Bar {
        int32_t value = 0;
        int32_t maximum = 0;
        int32_t page = 0;
    };
    static bool Update(Bar* bar, int32_t value, int32_t maximum, int32_t page);
    // The thumb's start and length along the bar's track (length 0: no
    // thumb, nothing to scroll).
    void Thumb(const Rect& rect, const Bar& bar, bool vertical, int32_t* start, int32_t* length) const;
    void DrawBar(VPainter& painter, const Rect& rect, const Bar& bar, bool vertical) const;

    bool fVertical;
    bool fHorizontal;
    bool fVisible;
    bool fActive = true;
    Rect fContent = {};
    Bar fV;
    Bar fH;
};
