// Tab controls: a row of tabs along the top of a framed panel. The block
// holds the tabs (label, icon, enabled, rectangle), the selected tab and
// the scroll state of a row that does not fit; the base look lays the row
// out, draws it and answers clicks (VI_Handler::LayoutTabs, DrawTabControl,
// TabClick). Labels are cut to 79 characters.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <vector>

constexpr int32_t kTabLabelMax = 79;

struct VI_TabRecord {
    unsigned char label[kTabLabelMax + 1] = {};
    Rect rect = {};
    uint32_t icon = 0;       // 0 for none
    int16_t iconWidth = 0;
    int16_t iconHeight = 0;
    uint8_t enabled = 1;
    uint8_t marked = 0;
};

class VI_TabInfoBlock : public VObject {
public:
    explicit VI_TabInfoBlock(int16_t count);
    VI_TabInfoBlock(const VI_TabInfoBlock&) = delete;
    VI_TabInfoBlock& operator=(const VI_TabInfoBlock&) = delete;
    ~VI_TabInfoBlock() override = default;

    // Ignored for an index outside 0..tabCount - 1. The label (Pascal) is
    // cut to 79 characters; the icon's size counts toward the largest.
    void SetTab(int32_t index, const unsigned char* label, bool marked, bool enabled, uint32_t icon = 0,
        int16_t iconWidth = 0, int16_t iconHeight = 0);
    // -1 the selected tab; null outside the tabs.
    VI_TabRecord* GetTab(int32_t index);
    const VI_TabRecord* GetTab(int32_t index) const;
    bool ScrollLeft();
    bool ScrollRight();

    int16_t tabCount = 0;
    int16_t selected = -1;
    int16_t firstVisible = 0;
    int16_t lastVisible = 0;
    uint8_t labelsHidden = 0;
    uint8_t overflow = 0;
    uint8_t descOption = 0;
    int16_t iconTabCount = 0;
    int16_t fontSize = 0;
    Rect rowRect = {};
    Rect panelRect = {};
    int16_t side = 0;
    int16_t tabHeight = 0;
    int16_t maxIconWidth = 0;
    int16_t maxIconHeight = 0;
    Rect leftArrowRect = {};
    Rect rightArrowRect = {};
    std::vector<VI_TabRecord> tabs;
};
