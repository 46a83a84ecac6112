// Control trackers: while the button is held on a control, a tracker
// decides what the control looks like and what the press means, and writes
// the result into the description (value, changed, accepted, hiliteState).
// TrackObject (VI_Manager.h) runs the loop; the look's NewTracker chooses
// the tracker by part code. A tracker lives for one press.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>

class VIObj;
class VI_Handler;

class VI_Tracker : public VObject {
public:
    VI_Tracker(VI_Handler* handler, VIObj* ctl);
    VI_Tracker(const VI_Tracker&) = delete;
    VI_Tracker& operator=(const VI_Tracker&) = delete;
    ~VI_Tracker() override = default;

    virtual void Begin(Point p) = 0;
    virtual void Enter(Point p) = 0;
    virtual void Move(Point p) = 0;
    virtual void Leave(Point p) = 0;
    virtual void End(Point p) = 0;

    // While the mouse stays inside: whether the press has become a long
    // press (which ends tracking).
    bool LongPressElapsed(Point p);

    VI_Handler* handler;
    VIObj* ctl;
    uint8_t done = 0;
    Point startPoint = {0, 0};
    uint32_t startTicks = 0;
    uint8_t longPressEnabled = 0;
    uint8_t arrowClickEnabled = 0;
    uint8_t longPressed = 0;

protected:
    void Redraw(bool restoreBackground);
    bool Inside(Point p) const;
};

class VI_Tracker_PushButton : public VI_Tracker {
public:
    using VI_Tracker::VI_Tracker;
    void Begin(Point) override {}
    void Enter(Point p) override;
    void Move(Point) override {}
    void Leave(Point p) override;
    void End(Point p) override;
};

class VI_Tracker_RadioCheck : public VI_Tracker {
public:
    using VI_Tracker::VI_Tracker;
    void Begin(Point p) override;
    void Enter(Point p) override;
    void Move(Point) override {}
    void Leave(Point p) override;
    void End(Point p) override;

    int16_t initialValue = 0;
};

class VI_Tracker_BoolObj : public VI_Tracker_RadioCheck {
public:
    using VI_Tracker_RadioCheck::VI_Tracker_RadioCheck;
    void Begin(Point p) override;
    void End(Point p) override;

    int32_t initialValue32 = 0;
    Rect savedBounds = {};
    const unsigned char* savedTitle = nullptr;
    uint8_t savedFlags = 0;
    uint8_t hasLabels = 0;
    unsigned char firstLabel[64] = {};
    unsigned char secondLabel[64] = {};
};

class VI_Tracker_Bevel : public VI_Tracker_PushButton {
public:
    using VI_Tracker_PushButton::VI_Tracker_PushButton;
    void Begin(Point p) override;
};

class VI_Tracker_StickyBevel : public VI_Tracker_RadioCheck {
public:
    using VI_Tracker_RadioCheck::VI_Tracker_RadioCheck;
    void Begin(Point p) override;
};

class VI_Tracker_3DFrame : public VI_Tracker {
public:
    using VI_Tracker::VI_Tracker;
    void Begin(Point p) override;
    void Enter(Point p) override;
    void Move(Point p) override;
    void Leave(Point p) override;
    void End(Point p) override;

    int16_t initialValue = 0;
    uint8_t menuArmed = 0;
};

class VI_Tracker_ButtonGrid : public VI_Tracker {
public:
    using VI_Tracker::VI_Tracker;
    void Begin(Point p) override;
    void Enter(Point p) override;
    void Move(Point p) override;
    void Leave(Point p) override;
    void End(Point p) override;

    int16_t columns = 0;
    int16_t rows = 0;
    int16_t currentCell = 0;
    int16_t initialCell = 0;

private:
    void Follow(Point p);
};

class VI_Tracker_TabControl : public VI_Tracker {
public:
    using VI_Tracker::VI_Tracker;
    void Begin(Point p) override;
    void Enter(Point) override {}
    void Move(Point) override {}
    void Leave(Point) override {}
    void End(Point) override {}
};
