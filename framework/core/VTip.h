// The program's tool-tip state, one object from the framework start-up to
// its shutdown (gTip): the tip flag that controls read to time their tips
// and plug-in views set when they hide a tip, and the request that asks
// the host to show a tip for a frame. No flag is set after construction.
#pragma once

#include "framework/core/VObject.h"

class VFrame;
class VPoint;
class VString;

class VTip : public VObject {
public:
    VTip();
    ~VTip() override;

    VTip(const VTip&) = delete;
    VTip& operator=(const VTip&) = delete;

    void SetShown(bool shown) { fShown = shown ? 1 : 0; }
    bool IsShown() const { return fShown != 0; }
    // The name the start-up was first written with.
    bool IsShowing() const { return IsShown(); }

    // Asks the host to show the text as the frame's tip (HostShowTip): at
    // the point (frame coordinates) when one is given.
    void Show(const VString& text, const VFrame* frame, const VPoint* point);

private:
    uint8_t fShown = 0;
};

extern VTip* gTip;
