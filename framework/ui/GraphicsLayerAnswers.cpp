// The frames, the scrolling frames and the look handlers as the drawing
// library asks for them.
#include "framework/ui/GraphicsLayerAnswers.h"

#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/GraphicsWindowLayer.h"

namespace {

// Each query tests its part's flag before it writes anything, so while the part is off it returns
// false and leaves the caller's outputs as they were.
class WindowLayerAnswers final : public GraphicsWindowLayer {
public:
    bool frames = false;
    bool scrollOffsets = false;
    bool lookFonts = false;
    bool lookTable = false;

    bool FrameBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height) override
    {
        if (!frames)
            return false;
        frame.GetPosition(x, y);
        *width = frame.GetWidth();
        *height = frame.GetHeight();
        return true;
    }
    // Shares the frames flag and the size with FrameBounds; only the corner differs, taken from
    // GetWindowOrigin instead of GetPosition.
    bool FrameWindowBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height) override
    {
        if (!frames)
            return false;
        frame.GetWindowOrigin(x, y);
        *width = frame.GetWidth();
        *height = frame.GetHeight();
        return true;
    }
    bool ScrollOffsets(const VFrame& frame, int32_t* x, int32_t* y) override
    {
        // A frame that does not scroll is answered like a part that is off: false, with x and y
        // unwritten.
        if (!scrollOffsets || !frame.IsScroller())
            return false;
        frame.GetScrollPosition(x, y);
        return true;
    }
    bool LookHandlerFont(VObject* look, NativeDCRef dc, int16_t kind, VString* name, int16_t* size, uint8_t* bold,
        uint8_t* italic) override
    {
        if (!lookFonts)
            return false;
        VLookHandler* handler = LookHandlerOf(look);
        // An object for which LookHandlerOf finds no handler gives false here, before GetFont is
        // reached.
        return handler != nullptr && handler->GetFont(dc, kind, name, size, bold, italic);
    }
    void CreateLookTable() override
    {
        if (lookTable)
            LookTable::Create();
    }
};
WindowLayerAnswers sAnswers;

} // namespace

void SetGraphicsLayerPartOn(GraphicsLayerPart part, bool on)
{
    switch (part) {
    case GraphicsLayerPart::kFrames: sAnswers.frames = on; break;
    case GraphicsLayerPart::kScrollOffsets: sAnswers.scrollOffsets = on; break;
    case GraphicsLayerPart::kLookFonts: sAnswers.lookFonts = on; break;
    case GraphicsLayerPart::kLookTable: sAnswers.lookTable = on; break;
    }
    // The object stays in while at least one flag is set: with kFrames and kLookFonts on, turning
    // kLookFonts off hands it in again, and turning kFrames off as well resets the layer.
    if (sAnswers.frames || sAnswers.scrollOffsets || sAnswers.lookFonts || sAnswers.lookTable)
        SetGraphicsWindowLayer(sAnswers);
    else
        ResetGraphicsWindowLayer();
}
