// One mouse click or wheel turn as the framework passes it around: where it
// happened, when (ticks), the buttons and modifier keys, the wheel notches
// and the click count. The position is in the coordinates of whoever
// handles the click at the moment: the frame layer moves it into each child
// it passes the click to (Offset) and back; the start position stays where
// the click was made. CountClicks reads position, time and the released
// flag and marks nothing, so asking twice about one click gives one count.
#pragma once

#include "framework/core/VObject.h"

class VClic : public VObject {
public:
    // released: the buttons were already up (a release, or a press that is
    // over); such a click counts 0.
    VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool released = false);

    void GetPosition(int32_t* horizontal, int32_t* vertical) const;
    void SetPosition(int32_t horizontal, int32_t vertical);
    void Offset(int32_t dh, int32_t dv);
    int32_t X() const { return fHorizontal; }
    int32_t Y() const { return fVertical; }
    void GetStartPosition(int32_t* horizontal, int32_t* vertical) const;
    uint32_t GetTicks() const { return fTicks; }
    void SetTime(uint32_t ticks) { fTicks = ticks; }

    bool IsReleased() const { return fReleased; }
    void SetReleased(bool released) { fReleased = released; }
    // The names the click counting was first written with.
    bool WasCounted() const { return fReleased; }
    void SetCounted(bool counted) { fReleased = counted; }
    bool IsRightButton() const { return fRightButton; }
    void SetRightButton(bool right) { fRightButton = right; }
    // The Windows Ctrl key.
    bool IsCommandKey() const { return fCommandKey; }
    void SetCommandKey(bool down) { fCommandKey = down; }
    // The Windows Alt key.
    bool IsOptionKey() const { return fOptionKey; }
    void SetOptionKey(bool down) { fOptionKey = down; }
    bool IsShiftKey() const { return fShiftKey; }
    void SetShiftKey(bool down) { fShiftKey = down; }
    // Notches of a wheel turn, 0 for a click.
    int16_t GetWheelDelta() const { return fWheelDelta; }
    void SetWheelDelta(int16_t notches) { fWheelDelta = notches; }
    // 0 = not counted; 1 single, 2 double and so on.
    int16_t GetClickCount() const { return fClickCount; }
    void SetClickCount(int16_t count) { fClickCount = count; }

private:
    int32_t fHorizontal;
    int32_t fVertical;
    uint32_t fTicks;
    int32_t fStartHorizontal;
    int32_t fStartVertical;
    int16_t fClickCount = 0;
    bool fReleased;
    bool fRightButton = false;
    bool fCommandKey = false;
    bool fOptionKey = false;
    bool fShiftKey = false;
    int16_t fWheelDelta = 0;
};
