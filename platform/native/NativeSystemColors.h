// The system's interface colours, metrics and interface fonts, as the
// classic Windows look reads them. This system has no such settings, so the
// values are those of the classic "Windows Standard" scheme (the scheme of
// Windows 2000 and of the classic look of later versions) at 96 pixels per
// inch, except the screen sizes, which come from the display metrics.
// Indexes outside the tables answer 0, as the other system does.
#pragma once

#include <cstdint>

// --- colour indexes (the other system's numbering) ---
constexpr int32_t kSysColorScrollBar = 0;
constexpr int32_t kSysColorBackground = 1;
constexpr int32_t kSysColorActiveCaption = 2;
constexpr int32_t kSysColorInactiveCaption = 3;
constexpr int32_t kSysColorMenu = 4;
constexpr int32_t kSysColorWindow = 5;
constexpr int32_t kSysColorWindowFrame = 6;
constexpr int32_t kSysColorMenuText = 7;
constexpr int32_t kSysColorWindowText = 8;
constexpr int32_t kSysColorCaptionText = 9;
constexpr int32_t kSysColorActiveBorder = 10;
constexpr int32_t kSysColorInactiveBorder = 11;
constexpr int32_t kSysColorAppWorkspace = 12;
constexpr int32_t kSysColorHighlight = 13;
constexpr int32_t kSysColorHighlightText = 14;
constexpr int32_t kSysColorButtonFace = 15;
constexpr int32_t kSysColorButtonShadow = 16;
constexpr int32_t kSysColorGrayText = 17;
constexpr int32_t kSysColorButtonText = 18;
constexpr int32_t kSysColorInactiveCaptionText = 19;
constexpr int32_t kSysColorButtonHighlight = 20;
constexpr int32_t kSysColor3DDarkShadow = 21;
constexpr int32_t kSysColor3DLight = 22;
constexpr int32_t kSysColorInfoText = 23;
constexpr int32_t kSysColorInfoBackground = 24;
constexpr int32_t kSysColorHotLight = 26;
constexpr int32_t kSysColorGradientActiveCaption = 27;
constexpr int32_t kSysColorGradientInactiveCaption = 28;
constexpr int32_t kSysColorMenuHighlight = 29;
constexpr int32_t kSysColorMenuBar = 30;

// --- metric indexes (the other system's numbering) ---
constexpr int32_t kSysMetricScreenWidth = 0;
constexpr int32_t kSysMetricScreenHeight = 1;
constexpr int32_t kSysMetricVScrollWidth = 2;      // width of a vertical scroll bar
constexpr int32_t kSysMetricHScrollHeight = 3;     // height of a horizontal scroll bar
constexpr int32_t kSysMetricCaptionHeight = 4;
constexpr int32_t kSysMetricBorderWidth = 5;
constexpr int32_t kSysMetricBorderHeight = 6;
constexpr int32_t kSysMetricDialogFrameWidth = 7;
constexpr int32_t kSysMetricDialogFrameHeight = 8;
constexpr int32_t kSysMetricVThumbHeight = 9;      // thumb of a vertical scroll bar
constexpr int32_t kSysMetricHThumbWidth = 10;      // thumb of a horizontal scroll bar
constexpr int32_t kSysMetricIconWidth = 11;
constexpr int32_t kSysMetricIconHeight = 12;
constexpr int32_t kSysMetricCursorWidth = 13;
constexpr int32_t kSysMetricCursorHeight = 14;
constexpr int32_t kSysMetricMenuHeight = 15;
constexpr int32_t kSysMetricVScrollArrowHeight = 20;
constexpr int32_t kSysMetricHScrollArrowWidth = 21;
constexpr int32_t kSysMetricFrameWidth = 32;
constexpr int32_t kSysMetricFrameHeight = 33;
constexpr int32_t kSysMetricDoubleClickWidth = 36;
constexpr int32_t kSysMetricDoubleClickHeight = 37;
constexpr int32_t kSysMetricEdgeWidth = 45;
constexpr int32_t kSysMetricEdgeHeight = 46;
constexpr int32_t kSysMetricSmallIconWidth = 49;
constexpr int32_t kSysMetricSmallIconHeight = 50;
constexpr int32_t kSysMetricDragWidth = 68;
constexpr int32_t kSysMetricDragHeight = 69;
constexpr int32_t kSysMetricMenuCheckWidth = 71;
constexpr int32_t kSysMetricMenuCheckHeight = 72;

// The colour (0x00BBGGRR) of a colour index; 0 for an unknown index.
uint32_t NativeSystemColor(int32_t index);
// The metric in pixels; 0 for an unknown index.
int32_t NativeSystemMetric(int32_t index);

// --- interface fonts ---
enum class NativeSystemFontKind : int32_t {
    kMenu,        // the menu font of the non-client metrics
    kMessage,     // the message-box font of the non-client metrics
    kIconTitle,   // the icon-title font
};

// A logical font as the system describes it: the face name (at most 31
// characters), the height in pixels (negative: the character height), the
// weight (400 normal, 700 bold) and the italic flag.
struct NativeSystemFont {
    char faceName[32];
    int32_t height;
    int32_t weight;
    bool italic;
};

// False (out untouched) for a kind outside the three.
bool NativeGetSystemFont(NativeSystemFontKind kind, NativeSystemFont* out);
