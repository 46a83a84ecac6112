// VPatternChooser: a chooser showing its command's fill pattern (value n
// is pattern n - 1 of the framework's pattern list 'PAT#' 9000; value 1 the
// text of 'STR ' 9016) and picking another from the pattern menu. The
// pattern list is copied out of the file at construction; a value beyond
// the list shows an empty swatch.
#pragma once

#include "framework/controls/VMenuChooser.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr int16_t kPatternListId = 9000;
constexpr int16_t kPatternNoneTextId = 9016;

class VPatternChooser : public VMenuChooser {
public:
    VPatternChooser(VView* parent, int32_t commandNumber);
    VPatternChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    void DrawSwatch(VPainter& painter, const VShape& rect) override;
    bool OnMouseDown(VClic& click) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;

    // The 8 rows of pattern value n; false outside the list.
    bool GetPattern(int32_t value, uint8_t rows[8]) const;

private:
    void LoadPatterns();

    std::vector<std::array<uint8_t, 8>> fPatterns;
};
