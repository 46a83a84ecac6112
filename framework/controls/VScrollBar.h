// A scroll bar: a frame that draws its parts (two arrows, the track on each
// side of the thumb, the thumb) as look elements of the current look and
// tracks the mouse on them. Its value runs from 0 to a maximum; the page
// (the visible amount) sizes a proportional thumb. It does not scroll
// anything itself: each step goes to its parent as a scroll message (-989
// horizontal, -988 vertical) with the pixels to move, between the messages
// that begin and end a scroll batch. One thread; a press holds the mouse in
// the bar's own loop until the button goes up.
#pragma once

#include "framework/ui/VFrame.h"

#include <cstdint>

// The parts of a bar along its long axis.
constexpr int16_t kScrollPartNone = 0;
constexpr int16_t kScrollPartBackArrow = 1;
constexpr int16_t kScrollPartForwardArrow = 2;
constexpr int16_t kScrollPartPageBack = 3;
constexpr int16_t kScrollPartPageForward = 4;
constexpr int16_t kScrollPartThumb = 5;

// An arrow or a track held down repeats after this many ticks.
constexpr uint32_t kScrollRepeatDelayTicks = 10;

class VScrollBar : public VFrame {
public:
    // At (-1000, -1000), 100 long, as thick as the look says.
    VScrollBar(VView* parent, bool horizontal, bool small);
    ~VScrollBar() override = default;

    // --- VFrame ---
    // The thickness comes from the look: a horizontal bar keeps the width
    // asked, a vertical one the height.
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    void SetLookKind(int16_t kind) override;

    // The bar's own enabled state (a disabled bar draws greyed and ignores
    // the mouse); the frame's enabled flag is the frame's.
    using VFrame::SetEnabled;
    virtual void SetEnabled(bool enabled, int16_t redraw);

    // Below 0 gives 0, above the maximum the maximum.
    void SetValue(int32_t value, int16_t redraw);
    // Negative gives 0.
    void SetMaximum(int32_t maximum, int16_t redraw);
    void SetPage(int32_t page, int16_t redraw);
    // Drawn as inactive (a window in the background) without losing the
    // enabled state; redrawn at once.
    void SetInactive(bool inactive);
    void SetPressable(bool pressable) { fPressable = pressable; }
    void SetColor(uint32_t color) { fColor = color; }

    // The part under a point of the bar (0 outside).
    int16_t HitTest(int32_t x, int32_t y) const;
    // The thumb's start and end along the bar.
    void GetThumbSpan(int32_t* start, int32_t* end) const;
    void LayoutThumb();
    // Long enough to show both arrows and the thumb.
    bool IsLongEnough() const;

    int32_t GetValue() const { return fValue; }
    int32_t GetMaximum() const { return fMaximum; }
    int32_t GetPage() const { return fPage; }
    int32_t GetThumbLength() const { return fThumbLength; }
    int32_t GetTravel() const { return fTravel; }
    int16_t GetPressedPart() const { return fPressedPart; }
    bool IsHorizontal() const { return fHorizontal; }
    bool IsBarEnabled() const { return fBarEnabled; }
    bool IsInactive() const { return fInactive; }
    bool AreArrowsTogether() const { return fArrowsTogether; }
    uint32_t GetColor() const { return fColor; }

private:
    int32_t Length() const;
    int32_t Thickness() const;
    int32_t LookMetric(int32_t kind, int32_t fallback) const;
    // The element of a part and the state the bar draws it in.
    void DrawPart(VPainter& painter, int16_t part, int32_t state);
    void PartRect(int16_t part, int32_t* along, int32_t* length) const;
    // The step a part makes: a line or a page of the scrolled view, toward
    // the start for the back parts.
    int32_t StepOfPart(int16_t part) const;
    void SendStep(int32_t step);
    void TrackThumb(int32_t offsetX, int32_t offsetY, int32_t pressAlong);
    void TrackRepeating(int16_t part, int32_t offsetX, int32_t offsetY, uint32_t pressTicks);
    void ReadMouse(int32_t offsetX, int32_t offsetY, int32_t* x, int32_t* y) const;
    void RedrawNow();

    int32_t fMaximum = 0;
    int32_t fValue = 0;
    int32_t fPage = 0;
    int32_t fThumbLength = 0;
    int32_t fTravel = 0;
    int16_t fPressedPart = kScrollPartNone;
    bool fHorizontal;
    bool fPressable = true;
    bool fBarEnabled = false;
    bool fInactive = false;
    bool fArrowsTogether = false;
    bool fSmall;
    uint32_t fColor;
};
