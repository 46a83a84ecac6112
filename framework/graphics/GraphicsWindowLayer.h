// What the drawing library asks of the window layer above it: where the
// frames lie (in their parent, in their window), the scroll offsets of the
// scrolling ones, the look handlers' interface fonts and the building of
// the look table. The window layer hands in its answers at start-up; the
// null answers know no frame (shapes made or set from a frame keep the
// callers' fallbacks, clipping to a frame leaves the clip as it is and no
// frame is visible), let no frame scroll, give no look handler a font (the
// painter falls back to its default font) and build no look table.
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>

class VFrame;
class VObject;
class VString;

class GraphicsWindowLayer {
public:
    virtual ~GraphicsWindowLayer() = default;
    // The frame's position in its parent and its size; false when unknown.
    virtual bool FrameBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height) = 0;
    // The frame's origin in its window's coordinates and its size; false
    // when unknown.
    virtual bool FrameWindowBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width,
        int32_t* height) = 0;
    // A scrolling frame's scroll offsets; false for a frame that does not scroll.
    virtual bool ScrollOffsets(const VFrame& frame, int32_t* x, int32_t* y) = 0;
    // The look handler's interface font of the kind on the device context:
    // name, size in points, bold and italic; false when it has none.
    virtual bool LookHandlerFont(VObject* lookHandler, NativeDCRef dc, int16_t kind, VString* name, int16_t* size,
        uint8_t* bold, uint8_t* italic) = 0;
    // Builds the table of the seven look handlers (the painting layer's
    // start-up asks for it).
    virtual void CreateLookTable() = 0;
};
// A stand-in may derive from it to give some answers only.
class NullGraphicsWindowLayer : public GraphicsWindowLayer {
public:
    bool FrameBounds(const VFrame&, int32_t*, int32_t*, int32_t*, int32_t*) override { return false; }
    bool FrameWindowBounds(const VFrame&, int32_t*, int32_t*, int32_t*, int32_t*) override { return false; }
    bool ScrollOffsets(const VFrame&, int32_t*, int32_t*) override { return false; }
    bool LookHandlerFont(VObject*, NativeDCRef, int16_t, VString*, int16_t*, uint8_t*, uint8_t*) override
    {
        return false;
    }
    void CreateLookTable() override {}
};
// The layer must outlive its use; Reset returns to the null one.
void SetGraphicsWindowLayer(GraphicsWindowLayer& layer);
void ResetGraphicsWindowLayer();
// The one handed in, or the null one.
GraphicsWindowLayer& CurrentGraphicsWindowLayer();

// Through the layer; false (outputs untouched) when it knows no such frame.
bool GetFrameBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
bool GetFrameWindowBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
