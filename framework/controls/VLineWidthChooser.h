// VLineWidthChooser: a chooser showing its command's line width (below 1:
// the label, the text of the width menu's item of value 0) as a line
// through the swatch, and picking another from its text menu, whose items'
// values are the widths. The width menu belongs to the chooser; a clone
// makes its own.
#pragma once

#include "framework/controls/VMenuChooser.h"

#include "framework/core/VStr.h"

#include <memory>

class VTextMenu;

// Widths the menu may report; larger data is not a width.
constexpr int32_t kLineWidthMax = 99;

class VLineWidthChooser : public VMenuChooser {
public:
    VLineWidthChooser(VView* parent, int32_t commandNumber);
    VLineWidthChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);
    ~VLineWidthChooser() override;

    void DrawSwatch(VPainter& painter, const VShape& rect) override;
    bool OnMouseDown(VClic& click) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;

    VTextMenu* GetWidthMenu() const { return fWidthMenu.get(); }
    const VString& GetLabel() const { return fLabel; }
    // Marks the menu's item of the current width as chosen.
    void MarkCurrentWidth();

private:
    void MakeWidthMenu();
    bool IsWidthItemCommand(int32_t code) const;

    std::unique_ptr<VTextMenu> fWidthMenu;
    VStr<255> fLabel;
};
