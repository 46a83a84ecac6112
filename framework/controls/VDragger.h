// One interactive mouse drag: from a press in a frame until the button goes
// up it follows the toolbox's mouse, finds the frame under it through a
// drop-frame locator, scrolls a scrolled view while the mouse is outside it
// (a line within 32 pixels of its edge, a page beyond) and reports every
// step to its subclass, which draws the feedback and acts at the end.
// Points are in the space of the frames' global origins: a drag that starts
// in a frame takes the offset between the toolbox mouse and that space from
// the press, so that a tree drawn at another place of its port (a list box
// on a form page) drags as well. The loop polls the mouse without yielding: no other
// process runs during a drag. A dragger is made for one drag and deleted by
// its maker; it owns its locator. One thread.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>

class VDragDropDragger;
class VFrame;
class VPoint;
class VRegion;
class VScrolledView;

// Where a point handed out by a dragger is measured from.
constexpr int32_t kDragOriginWindow = 1;     // the frame's window
constexpr int32_t kDragOriginTopWindow = 2;  // the top-level window
constexpr int32_t kDragOriginGlobal = 3;     // the frames' global space

// Decides which frame under the mouse counts as the drop frame: the
// deepest frame of the tree under the point (the tree's root coordinates).
class VDropFrameLocator : public VObject {
public:
    VDropFrameLocator() = default;
    ~VDropFrameLocator() override = default;
    virtual VFrame* Locate(VFrame* root, const VPoint& point);
    // The frame of the tree that takes the drag at the point (its drop
    // test), null when none does.
    virtual VFrame* LocateTarget(VDragDropDragger* drag, VFrame* root, const VPoint& point);
};

class VDragger : public VObject {
public:
    // A drag without a dragged frame (the drop frames are searched under
    // the scroll target's root).
    VDragger();
    // A drag that starts with the press at (x, y) in the frame.
    VDragger(VFrame* dragged, int32_t x, int32_t y);
    ~VDragger() override;

    VDragger(const VDragger&) = delete;
    VDragger& operator=(const VDragger&) = delete;

    // --- what subclasses supply ---
    virtual void Begin() {}
    // One step: the drop frames before and now, the movement since the last
    // step (0, 0 for a change of a watched modifier).
    virtual void Move(VFrame* previous, VFrame* current, int32_t dx, int32_t dy) {}
    virtual void End(VFrame* drop) {}
    virtual void ShowFeedback(bool hide) {}
    // Sends the scroll target the packed scroll message, the feedback hidden
    // meanwhile when asked.
    virtual void NotifyMoved(int32_t dx, int32_t dy);
    virtual VFrame* FindDropFrame(const VPoint& point);

    // Follows the mouse until the button goes up.
    void Run();
    // One step at the point (exposed for the drag's owner and tests).
    void Step(int32_t x, int32_t y);

    void SetDropLocator(std::unique_ptr<VDropFrameLocator> locator);
    VDropFrameLocator* GetLocator() const { return fLocator.get(); }
    void SetNotifyTarget(VScrolledView* target, bool noHorizontal, bool noVertical);
    void SetWatchedModifiers(bool control, bool alt, bool shift);
    void SetHideFeedbackWhileScrolling(bool hide) { fHideWhileScrolling = hide; }
    void SetData(int32_t data) { fData = data; }
    int32_t GetData() const { return fData; }
    // The drop frame with the mouse's place in it.
    VFrame* GetDropFrame(int32_t* x, int32_t* y) const;
    VFrame* GetStartFrame() const { return fDragged; }
    // The current point less the start point.
    void GetDelta(int32_t* dx, int32_t* dy) const;
    void GetStartPoint(int32_t* x, int32_t* y) const;
    bool IsTracking() const { return fTracking; }
    // The grab point, or the mouse's place in the drop frame, measured
    // from the origin of that kind of the dragged or the drop frame. With
    // no drop frame the current point, moved by the offset between the
    // dragged frame's global origin and its origin of that kind.
    void GetGrabPointIn(VPoint& out, int32_t originKind) const;
    void GetDropPointIn(VPoint& out, int32_t originKind) const;
    // The cursor shown while the drag runs; applied at once during one.
    // When the drag ends over no frame, the cursor of its start comes back.
    void SetDragCursor(int32_t id);
    int32_t GetDragCursor() const { return fDragCursor; }
    // The region that outlines what is dragged, owned from then on (the
    // previous one is deleted); null when none.
    void SetOutline(VRegion* outline);
    VRegion* GetOutline() const { return fOutline.get(); }
    // Set for a drag that starts in a frame: subclasses outline the drag.
    bool HasOutlineOption() const { return fOutlineOption; }

protected:
    // The root of the tree in which drop frames are searched.
    VFrame* RootFrame() const;

private:
    void ReadMouse(int32_t* x, int32_t* y) const;
    uint16_t WatchedModifiers() const;
    void LocateDropFrame();
    // The scroll step of one axis: 0 inside, a line within 32 pixels
    // outside, a page beyond; toward the start negative.
    int32_t AxisStep(int32_t point, int32_t low, int32_t size, bool horizontal) const;

    std::unique_ptr<VDropFrameLocator> fLocator;
    VFrame* fDragged = nullptr;
    VFrame* fDrop = nullptr;
    VScrolledView* fScrollTarget = nullptr;
    bool fNoHorizontalScroll = false;
    bool fNoVerticalScroll = false;
    int32_t fGrabX = -32000;
    int32_t fGrabY = -32000;
    int32_t fDropX = -32000;
    int32_t fDropY = -32000;
    int32_t fStartX = -32000;
    int32_t fStartY = -32000;
    int32_t fCurrentX = -32000;
    int32_t fCurrentY = -32000;
    int32_t fData = 0;
    bool fTracking = false;
    bool fWatchControl = false;
    bool fWatchAlt = false;
    bool fWatchShift = false;
    bool fHideWhileScrolling = false;
    int32_t fMouseOffsetX = 0;
    int32_t fMouseOffsetY = 0;
    std::unique_ptr<VRegion> fOutline;
    int32_t fDragCursor = -1;
    int32_t fSavedCursor = -1;
    bool fOutlineOption = false;
};
