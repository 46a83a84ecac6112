// VMenuButton: a button of the menu toolbar that pops up its menu (a font,
// colour, pattern or text menu named by its 'XMBU' description) below
// itself, or to its right when its bar is docked at a side or floating.
// The menu acts on the chosen item itself. The menu belongs to the button
// and is shared with clones.
#pragma once

#include "framework/controls/VControl.h"

#include <memory>

class VMenu;

// Placements: the bar's dock side (0 floating, 1 left, 2 top, 3 right,
// 4 bottom); 255 until the bar says.
constexpr uint8_t kMenuButtonUnplaced = 255;

class VMenuButton : public VControl {
public:
    // From an 'XMBU' description; a missing one gives (0, 0) and 60 x 20
    // and no menu.
    VMenuButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);
    explicit VMenuButton(VView* parent);

    uint32_t GetKindCode() const override;
    void SetLookKind(int16_t kind) override;
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;

    // Side bars and floating bars stretch the button to their width less 8
    // (never below its natural width).
    void SetPlacement(uint8_t placement);
    uint8_t GetPlacement() const { return fPlacement; }
    int16_t GetNaturalWidth() const { return fNaturalWidth; }
    VMenu* GetMenu() const { return fMenu.get(); }
    // Where the menu opens, in global coordinates.
    void GetMenuPoint(int32_t* x, int32_t* y) const;

private:
    void MakeMenu();
    bool OpensSideways() const { return fPlacement == 0 || fPlacement == 1 || fPlacement == 3; }

    std::shared_ptr<VMenu> fMenu;
    uint32_t fMenuKind = 0;
    int16_t fMenuId = 0;
    VResourceFile* fFile = nullptr;
    int16_t fNaturalWidth = 0;
    uint8_t fPlacement = kMenuButtonUnplaced;
};
