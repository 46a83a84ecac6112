// The classic Mac look: fixed light greys, the fixed interface fonts, drawn
// check boxes and radio buttons, and the four arrow pictures
// ("ArrowLeftMac" ... "ArrowBottomMac") of the application's resource file,
// each loaded on first use. Elements it does not draw its own way are drawn
// as in the classic Windows look with its colours.
#pragma once

#include "framework/ui/VLookHandler.h"

class VMacLookHandler : public VLookHandler {
public:
    VMacLookHandler();
    ~VMacLookHandler() override;

    bool DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label, const void* extra) override;
    int32_t GetColor(int32_t index) const override;
    bool GetFont(NativeDeviceContext* dc, int32_t kind, VString* name, int16_t* size, uint8_t* bold,
        uint8_t* italic) const override;
    int32_t GetMetric(int32_t kind) const override;

    static const char* const kArrowPictureNames[4];

protected:
    VIcon* ElementPicture(VPainter& painter, int32_t element, int32_t state) override;
    int32_t DrawButtonFrame(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height) override;

private:
    void DrawToggleBox(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height,
        const VString* label) const;
    void DrawHatching(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height) const;

    std::unique_ptr<VIcon> fArrows[4];
};
