// VIconControl: an icon (with an optional title) that changes with its
// command's value: a table of pairs maps values to icon ids, and the icon
// of the current value is loaded when the value changed. A value not in
// the table keeps the icon shown last. The table and the icon are shared
// with clones.
#pragma once

#include "framework/controls/VControl.h"

#include <memory>
#include <vector>

class VIcon;

class VIconControl : public VControl {
public:
    // At (0, 0) with the parent's size, no table (clones start so).
    explicit VIconControl(VView* parent);
    // From an 'XICO' description; a missing one gives (0, 0) and 60 x 20.
    VIconControl(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    void DrawContent(VPainter& painter) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;

    // The icon id listed for the command's value; 0 when not listed.
    int16_t IconIdForValue() const;
    VIcon* GetIcon() const { return fIcon.get(); }

private:
    struct Table {
        std::vector<int16_t> values;
        std::vector<int16_t> iconIds;
    };
    std::shared_ptr<Table> fTable;
    std::shared_ptr<VIcon> fIcon;
};
