// The Platinum look: fixed grey and thumb ramps, the fixed interface fonts,
// bevels from the grey ramp, the Platinum check-box and radio pictures
// ("CopCheck...", "CopRadio...") and the drop-down arrow picture
// ("ArrowBottom") of the application's resource file, each loaded on first
// use. Elements it does not draw its own way are drawn as in the classic
// Windows look with its colours.
#pragma once

#include "framework/ui/VLookHandler.h"

class VCopLookHandler : public VLookHandler {
public:
    VCopLookHandler();
    ~VCopLookHandler() override;

    bool DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label, const void* extra) override;
    int32_t GetColor(int32_t index) const override;
    bool GetFont(NativeDeviceContext* dc, int32_t kind, VString* name, int16_t* size, uint8_t* bold,
        uint8_t* italic) const override;
    int32_t GetMetric(int32_t kind) const override;

    static const char* const kCheckPictureNames[kLookStatePictureCount];
    static const char* const kRadioPictureNames[kLookStatePictureCount];
    static const char* const kDropDownPictureName;

protected:
    VIcon* ElementPicture(VPainter& painter, int32_t element, int32_t state) override;
    int32_t DrawButtonFrame(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height) override;

private:
    void DrawEditFrame(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height,
        const VString* label) const;
    void DrawMenuEntry(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label) const;
    void DrawGripper(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height) const;
    void DrawTrack(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height) const;
    void DrawThumb(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height) const;
    void DrawLineArrow(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height) const;
    void DrawDropDownButton(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width, int32_t height);

    static constexpr int32_t kPictureSlots = 2 * kLookStatePictureCount + 1;
    // Slots 0-8 the check boxes, 9-17 the radio buttons, 18 the arrow.
    std::unique_ptr<VIcon> fPictures[kPictureSlots];
};
