// What the looks ask of the form object a control description was made
// from. The form runtime, above this layer, derives its form objects'
// adapter from it and sets VIObj::owner; a description without an owner
// (the program's own views, tests) gets the defaults spelled out here.
#pragma once

#include <cstdint>
#include <vector>

class VPainter;
class VI_BevelInfoBlock;
struct Rect;

class VI_ObjectOwner {
public:
    virtual ~VI_ObjectOwner() = default;

    // The object's enabled form events: bit n of word n / 32 for event n.
    // Default: none (no long press, no arrow click).
    virtual void GetEventMask(uint32_t* first, uint32_t* second) const
    {
        *first = 0;
        *second = 0;
    }
    // Marks the object for redraw. Default: nothing.
    virtual void Invalidate() {}
    // Draws what lies under the object (the form's background and the
    // objects behind it) into the painter for the rectangle; false when
    // it cannot. Used to capture the background before tracking.
    virtual bool DrawBackground(VPainter& /*painter*/, const Rect& /*rect*/) { return false; }
    // The bevel information the bevel-button object keeps (not owned), or
    // null: the looks then build one from the description.
    virtual VI_BevelInfoBlock* BevelInfo() { return nullptr; }
    // Adds the rectangle to the window's update region. Default: nothing.
    virtual void InvalidateRect(const Rect& /*rect*/) {}
    // The QuickDraw picture (its bytes) that a bevel button's picture
    // reference (Pascal) names; false when it names none. Default: none.
    virtual bool BevelPicture(const unsigned char* /*reference*/, std::vector<uint8_t>* /*picture*/) { return false; }
};

// Form events a tracker asks about.
constexpr int32_t kFormEventArrowClick = 38;
constexpr int32_t kFormEventLongClick = 39;
