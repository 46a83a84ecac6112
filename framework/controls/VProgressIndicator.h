// VProgressIndicator: the status bar's progress bar, a sunken 160-pixel
// well with a bar of 0 to 158 pixels and a label to its right. Advance adds
// to the value and redraws only when the value passes the threshold at
// which the next pixel fills. A maximum of 0 or less counts as an empty
// task: the bar shows full (nothing can be divided by it).
#pragma once

#include "framework/controls/VControl.h"

#include "framework/core/VStr.h"

constexpr int32_t kProgressBarPixels = 158;

class VProgressIndicator : public VControl {
public:
    // The label is the string id (item < 1) or item of string list id of
    // the file; the width becomes the label's width + 169, the height the
    // one the control has (the parent's).
    VProgressIndicator(VView* parent, VPainter* painter, VResourceFile* file, int16_t stringListId, int16_t item,
        int32_t maximum);

    void Advance(int32_t delta);
    void SetFull();
    void DrawContent(VPainter& painter) override;

    int32_t GetValue() const { return fValue; }
    int32_t GetFilledWidth() const { return fFilledWidth; }
    int32_t GetThreshold() const { return fThreshold; }
    int32_t GetMaximum() const { return fMaximum; }
    const VString& GetLabel() const { return fLabel; }

private:
    void RedrawNow();

    int32_t fValue = 0;
    int32_t fThreshold = 0;
    int32_t fFilledWidth = 0;
    int32_t fMaximum;
    VStr<255> fLabel;
};
