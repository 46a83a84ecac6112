// Scoped clip of a port: keeps a copy of the port's clip region, narrows the
// clip to a rectangle or region within it, and puts the saved clip back at
// the end of the scope. Each operation works on the saver's port, making it
// current only for the call.
#pragma once

#include "platform/toolbox/TbPort.h"

class ClipSaver {
public:
    // Saves a copy of the port's present clip.
    explicit ClipSaver(GrafPtr port);
    // Takes savedClip (a copy of the port's clip made by the caller) as the
    // clip to restore; the saver owns and disposes it.
    ClipSaver(GrafPtr port, RgnHandle savedClip);
    ~ClipSaver();

    ClipSaver(const ClipSaver&) = delete;
    ClipSaver& operator=(const ClipSaver&) = delete;

    // The clip becomes the saved clip intersected with rect (or region).
    void ClipToRect(const Rect& rect);
    void ClipToRgn(RgnHandle region);
    // The saved clip becomes the clip again.
    void Restore();

private:
    GrafPtr fPort;
    RgnHandle fSavedClip;
};
