// The classic "Windows Standard" colours, metrics and fonts that stand for
// the system's settings.
#include "platform/native/NativeSystemColors.h"

#include "platform/native/NativeDisplayMetrics.h"

namespace {

constexpr uint32_t RGB(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

// The "Windows Standard" scheme, by colour index (25 is unused).
constexpr uint32_t kStandardScheme[] = {
    RGB(212, 208, 200),   //  0 scroll bar
    RGB(58, 110, 165),    //  1 desktop
    RGB(10, 36, 106),     //  2 active caption
    RGB(128, 128, 128),   //  3 inactive caption
    RGB(212, 208, 200),   //  4 menu
    RGB(255, 255, 255),   //  5 window
    RGB(0, 0, 0),         //  6 window frame
    RGB(0, 0, 0),         //  7 menu text
    RGB(0, 0, 0),         //  8 window text
    RGB(255, 255, 255),   //  9 caption text
    RGB(212, 208, 200),   // 10 active border
    RGB(212, 208, 200),   // 11 inactive border
    RGB(128, 128, 128),   // 12 application workspace
    RGB(10, 36, 106),     // 13 highlight
    RGB(255, 255, 255),   // 14 highlight text
    RGB(212, 208, 200),   // 15 button face
    RGB(128, 128, 128),   // 16 button shadow
    RGB(128, 128, 128),   // 17 grey text
    RGB(0, 0, 0),         // 18 button text
    RGB(212, 208, 200),   // 19 inactive caption text
    RGB(255, 255, 255),   // 20 button highlight
    RGB(64, 64, 64),      // 21 3-D dark shadow
    RGB(212, 208, 200),   // 22 3-D light
    RGB(0, 0, 0),         // 23 tip text
    RGB(255, 255, 225),   // 24 tip background
    0,                    // 25 unused
    RGB(0, 0, 128),       // 26 hot-tracked item
    RGB(166, 202, 240),   // 27 active caption gradient
    RGB(192, 192, 192),   // 28 inactive caption gradient
    RGB(10, 36, 106),     // 29 menu highlight
    RGB(212, 208, 200),   // 30 menu bar
};
constexpr int32_t kSchemeSize = int32_t(sizeof kStandardScheme / sizeof kStandardScheme[0]);

struct Metric {
    int32_t index;
    int32_t value;
};

// At 96 pixels per inch.
constexpr Metric kMetrics[] = {
    {kSysMetricVScrollWidth, 16},
    {kSysMetricHScrollHeight, 16},
    {kSysMetricCaptionHeight, 18},
    {kSysMetricBorderWidth, 1},
    {kSysMetricBorderHeight, 1},
    {kSysMetricDialogFrameWidth, 3},
    {kSysMetricDialogFrameHeight, 3},
    {kSysMetricVThumbHeight, 16},
    {kSysMetricHThumbWidth, 16},
    {kSysMetricIconWidth, 32},
    {kSysMetricIconHeight, 32},
    {kSysMetricCursorWidth, 32},
    {kSysMetricCursorHeight, 32},
    {kSysMetricMenuHeight, 19},
    {kSysMetricVScrollArrowHeight, 16},
    {kSysMetricHScrollArrowWidth, 16},
    {kSysMetricFrameWidth, 4},
    {kSysMetricFrameHeight, 4},
    {kSysMetricDoubleClickWidth, 4},
    {kSysMetricDoubleClickHeight, 4},
    {kSysMetricEdgeWidth, 2},
    {kSysMetricEdgeHeight, 2},
    {kSysMetricSmallIconWidth, 16},
    {kSysMetricSmallIconHeight, 16},
    {kSysMetricDragWidth, 4},
    {kSysMetricDragHeight, 4},
    {kSysMetricMenuCheckWidth, 13},
    {kSysMetricMenuCheckHeight, 13},
};

// The three interface fonts of the scheme: 8-point Tahoma (11 pixels at 96
// pixels per inch), normal weight.
constexpr NativeSystemFont kInterfaceFont = {"Tahoma", -11, 400, false};

} // namespace

uint32_t NativeSystemColor(int32_t index)
{
    if (index < 0 || index >= kSchemeSize)
        return 0;
    return kStandardScheme[index];
}

int32_t NativeSystemMetric(int32_t index)
{
    const NativeDisplayMetrics display = NativeGetDisplayMetrics();
    if (index == kSysMetricScreenWidth)
        return display.horzRes;
    if (index == kSysMetricScreenHeight)
        return display.vertRes;
    for (const Metric& metric : kMetrics) {
        if (metric.index == index)
            return metric.value;
    }
    return 0;
}

bool NativeGetSystemFont(NativeSystemFontKind kind, NativeSystemFont* out)
{
    if (out == nullptr)
        return false;
    switch (kind) {
    case NativeSystemFontKind::kMenu:
    case NativeSystemFontKind::kMessage:
    case NativeSystemFontKind::kIconTitle:
        *out = kInterfaceFont;
        return true;
    }
    return false;
}
