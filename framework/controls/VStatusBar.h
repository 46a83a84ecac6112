// VStatusBar: the bar along the bottom of a dock view, with a left and a
// right group of items (read-only boxes, indicators, icons) and a progress
// display that replaces the left group while a long operation runs. Its
// items take no clicks.
#pragma once

#include "framework/ui/VView.h"

#include <cstdint>
#include <vector>

class VDockView;
class VPainter;
class VProgressIndicator;
class VResourceFile;

class VStatusBar : public VView {
public:
    // From the 'XBAR' of the id: the items up to 'XTAB' form the left
    // group, the rest the right one; the height is the tallest item + 5
    // (26 without a resource), the width the dock view's. The bar
    // registers as the view's status bar.
    VStatusBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id);
    ~VStatusBar() override;

    // Writes the visible flag into the bar's description.
    virtual void SaveState(VResourceFile* file);

    // The progress display: the label (string list and item of the file)
    // and the maximum; a step adds to the value.
    void BeginProgress(VPainter* painter, VResourceFile* file, int16_t stringListId, int16_t item, int32_t maximum);
    void StepProgress(int32_t delta);
    void EndProgress();
    VProgressIndicator* GetProgress() const { return fProgress; }

    void Layout();

    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    void RemoveChild(VFrame* child) override;
    bool DispatchClick(VClic& click) override;

    const std::vector<VFrame*>& LeftItems() const { return fLeft; }
    const std::vector<VFrame*>& RightItems() const { return fRight; }
    int16_t GetResourceId() const { return fResourceId; }

private:
    std::vector<VFrame*> fLeft;
    std::vector<VFrame*> fRight;
    VProgressIndicator* fProgress = nullptr;
    int16_t fResourceId = 0;
};
