// A picture drawn into an offscreen world of its own, for the writers that
// encode what a picture looks like: the world is made at the depth with
// the bounds (white), becomes the current port, its pixels are locked and
// the picture (when given) is drawn into the bounds, clipped to them. At
// the end the pixels are unlocked, the port and device of before come back
// and the world goes.
#pragma once

#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbTypes.h"

class DrawnPictureWorld {
public:
    DrawnPictureWorld(Handle picture, int16_t depth, const Rect& bounds);
    ~DrawnPictureWorld();
    DrawnPictureWorld(const DrawnPictureWorld&) = delete;
    DrawnPictureWorld& operator=(const DrawnPictureWorld&) = delete;

    // The world's pixels; null when the world could not be made.
    TbPixMap* Pixels() const { return fMap; }

private:
    GrafPtr fSavedPort = nullptr;
    GDHandle fSavedDevice = nullptr;
    GWorldPtr fWorld = nullptr;
    TbPixMap* fMap = nullptr;
};
