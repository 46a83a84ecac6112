// One mouse click or wheel turn as the framework passes it around: where it
// happened, when (ticks), the buttons and modifier keys, the wheel notches,
// the click count and the toolbox event it came from. The position is in the
// coordinates of whoever handles the click at the moment: the frame layer
// moves it into each child it passes the click to (Offset) and back; the
// start position stays where the click was made. The click keeps its own
// position (it lives below the geometry layer) with the point operations the
// frames use: GetPosition, SetPosition, Offset.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbEvents.h"

// The toolbox event kind of a wheel turn; its message's low 16 bits are the
// notches.
constexpr int16_t kClicWheelEvent = 39;
// Toolbox modifier bit of the Windows Ctrl key (the command key).
constexpr uint16_t kClicCommandModifier = 0x0100;

// A global position becomes local to its window through the window layer's
// services (framework/core/VWindowLayerServices.h); without them the global
// position is kept.

class VClic : public VObject {
public:
    // From the current state: the mouse position on screen, the ticks, the
    // buttons and modifier keys; count 0, wheel 0, no event record.
    VClic();
    // released: the buttons were already up (a release, or a press that is
    // over); such a click counts 0.
    VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool released = false);
    // Every field given; start position = (horizontal, vertical).
    VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool released, bool right, bool command,
        bool option, bool shift, int16_t count, int16_t wheel);
    // Through SetFromEvent; window may be null (the position stays global).
    VClic(const TbEventRecord& event, void* window);
    // The same; with isDouble the count is 2.
    VClic(const TbEventRecord& event, void* window, bool isDouble);
    VClic(const VClic& other);
    VClic& operator=(const VClic& other);

    void CopyFrom(const VClic& other);
    void SetFromEvent(const TbEventRecord& event, void* window);

    void GetPosition(int32_t* horizontal, int32_t* vertical) const;
    void SetPosition(int32_t horizontal, int32_t vertical);
    void Offset(int32_t dh, int32_t dv);
    int32_t X() const { return fHorizontal; }
    int32_t Y() const { return fVertical; }
    void GetStartPosition(int32_t* horizontal, int32_t* vertical) const;
    uint32_t GetTicks() const { return fTicks; }
    virtual void SetTime(uint32_t ticks) { fTicks = ticks; }

    bool IsReleased() const { return fReleased; }
    virtual void SetReleased(bool released) { fReleased = released; }
    // Stores the opposite in released.
    virtual void SetPressed(bool pressed) { fReleased = !pressed; }
    // The names the click counting was first written with.
    bool WasCounted() const { return fReleased; }
    void SetCounted(bool counted) { fReleased = counted; }
    bool IsRightButton() const { return fRightButton; }
    virtual void SetRightButton(bool right) { fRightButton = right; }
    // Stores the opposite in right button.
    virtual void SetLeftButton(bool left) { fRightButton = !left; }
    // The Windows Ctrl key.
    bool IsCommandKey() const { return fCommandKey; }
    virtual void SetCommandKey(bool down) { fCommandKey = down; }
    // The Windows Alt key.
    bool IsOptionKey() const { return fOptionKey; }
    virtual void SetOptionKey(bool down) { fOptionKey = down; }
    bool IsShiftKey() const { return fShiftKey; }
    virtual void SetShiftKey(bool down) { fShiftKey = down; }
    // Notches of a wheel turn, 0 for a click.
    int16_t GetWheelDelta() const { return fWheelDelta; }
    void SetWheelDelta(int16_t notches) { fWheelDelta = notches; }

    // 0 = not counted; 1 single, 2 double and so on.
    int16_t GetClickCount() const { return fClickCount; }
    void SetClickCount(int16_t count) { fClickCount = count; }
    // Counts the click with the program's click counter (gSystem) and keeps
    // the count; 0 without a system object.
    int16_t ComputeClickCount();
    bool IsDoubleClick() const { return fClickCount >= 2; }
    bool IsTripleClick() const { return fClickCount >= 3; }
    bool IsQuadrupleClick() const { return fClickCount >= 4; }
    bool IsQuintupleClick() const { return fClickCount >= 5; }

    bool HasEventRecord() const { return fHasEventRecord; }
    // Copies the record when the click has one; answers whether it did.
    bool GetEventRecord(TbEventRecord* out) const;

private:
    int32_t fHorizontal = 0;
    int32_t fVertical = 0;
    TbEventRecord fEvent = {};
    bool fHasEventRecord = false;
    uint32_t fTicks = 0;
    int32_t fStartHorizontal = 0;
    int32_t fStartVertical = 0;
    int16_t fClickCount = 0;
    bool fReleased = false;
    bool fRightButton = false;
    bool fCommandKey = false;
    bool fOptionKey = false;
    bool fShiftKey = false;
    int16_t fWheelDelta = 0;
};
