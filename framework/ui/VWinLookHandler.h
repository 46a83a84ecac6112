// The classic Windows look: the system's interface colours, fonts and
// metrics, the classic drawing of every element, and the check-box, radio
// and arrow pictures ("WinCheck...", "WinRadio...", "Arrow...") of the
// application's resource file, each loaded on first use.
#pragma once

#include "framework/ui/VLookHandler.h"

class VWinLookHandler : public VLookHandler {
public:
    VWinLookHandler();
    ~VWinLookHandler() override;

    bool DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y, int32_t width,
        int32_t height, const VString* label, const void* extra) override;
    int32_t GetColor(int32_t index) const override;
    bool GetFont(NativeDeviceContext* dc, int32_t kind, VString* name, int16_t* size, uint8_t* bold,
        uint8_t* italic) const override;
    int32_t GetMetric(int32_t kind) const override;

    // The picture names: nine check-box and nine radio names by picture
    // slot, then the four arrows (left, right, up, down).
    static const char* const kCheckPictureNames[kLookStatePictureCount];
    static const char* const kRadioPictureNames[kLookStatePictureCount];
    static const char* const kArrowPictureNames[4];

protected:
    VIcon* ElementPicture(VPainter& painter, int32_t element, int32_t state) override;
    // The primary language (low 10 bits of the language identifier) of the
    // user's default language.
    virtual int32_t UserPrimaryLanguage() const;

private:
    static constexpr int32_t kArrowSlots = 4;
    static constexpr int32_t kPictureSlots = kArrowSlots + 2 * kLookStatePictureCount;

    // Slots 0-3 the arrows, 4-12 the check boxes, 13-21 the radio buttons.
    std::unique_ptr<VIcon> fPictures[kPictureSlots];
};
