// VColorChooser: a chooser showing its command's colour (a Windows colour
// value; a value with a bit above the low 24 names an element of the
// command's choice list, shown as its text) and picking another from the
// colour menu.
#pragma once

#include "framework/controls/VMenuChooser.h"

class VColorChooser : public VMenuChooser {
public:
    VColorChooser(VView* parent, int32_t commandNumber);
    VColorChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    void DrawSwatch(VPainter& painter, const VShape& rect) override;
    bool OnMouseDown(VClic& click) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
};
