// The classic Windows look over the system's colours, metrics and fonts.
#include "framework/ui/VWinLookHandler.h"

#include "framework/graphics/VIcon.h"

#include "framework/core/VString.h"
#include "framework/core/VSystem.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeLocale.h"
#include "platform/native/NativeSystemColors.h"

#include <cstdlib>

namespace {

// Interface colour indexes 17 to 36 by the system colour they answer;
// kDependsOnSystem marks 31 and 33, which follow the system version.
constexpr int32_t kDependsOnSystem = -2;
// Entry i answers colour index 17 + i, so the order and the length of 20 must stay in step with
// the two bounds below; index 20 reads entry 3, the button highlight.
constexpr int32_t kInterfaceColors[] = {
    kSysColorButtonFace,      // 17
    kSysColorButtonFace,      // 18
    kSysColor3DLight,         // 19
    kSysColorButtonHighlight, // 20
    kSysColorButtonShadow,    // 21
    kSysColor3DDarkShadow,    // 22
    kSysColorScrollBar,       // 23
    kSysColorCaptionText,     // 24
    kSysColorWindowText,      // 25
    kSysColorButtonText,      // 26
    kSysColorWindow,          // 27
    kSysColorHighlightText,   // 28
    kSysColorGrayText,        // 29
    kSysColorHighlight,       // 30
    kDependsOnSystem,         // 31
    kSysColorHighlightText,   // 32
    kDependsOnSystem,         // 33
    kSysColorHighlight,       // 34
    kSysColorInfoText,        // 35
    kSysColorInfoBackground,  // 36
};
// Both bounds are inclusive: 36 - 17 + 1 = 20, the length of the table.
constexpr int32_t kFirstInterfaceColor = 17;
constexpr int32_t kLastInterfaceColor = 36;

// The primary languages whose users get the fixed fonts of kinds 6 and 7:
// neutral, German, English and French.
bool UsesFixedTextFonts(int32_t primaryLanguage)
{
    return primaryLanguage == 0 || primaryLanguage == 7 || primaryLanguage == 9 || primaryLanguage == 12;
}

// value * 72 / pixelsPerInch, rounded to the nearest point (value and
// pixelsPerInch positive).
int32_t PointsOfPixels(int32_t value, int32_t pixelsPerInch)
{
    // Half the divisor is added first because integer division cuts off: 13 pixels at 96 per inch
    // are 9.75 points, and (936 + 48) / 96 gives 10. The product is taken in 64 bits so that it
    // cannot overflow.
    return int32_t((int64_t(value) * 72 + pixelsPerInch / 2) / pixelsPerInch);
}

// Each output is optional and skipped when null. When the system has no answer the outputs stay
// untouched and the result is false.
bool SystemFont(NativeSystemFontKind kind, VString* name, int16_t* size, uint8_t* bold, uint8_t* italic)
{
    NativeSystemFont font;
    if (!NativeGetSystemFont(kind, &font))
        return false;
    // Device contexts of this system all draw at the screen's resolution.
    const int32_t pixelsPerInch = NativeGetDisplayMetrics().logPixelsY;
    if (name != nullptr)
        name->FromCString(font.faceName, kSourceAnsi);
    // The height may carry either sign; only its size counts for the conversion to points.
    if (size != nullptr)
        *size = int16_t(PointsOfPixels(std::abs(font.height), pixelsPerInch));
    // The weight must be above 500: 400 and 500 give plain text, 700 gives bold.
    if (bold != nullptr)
        *bold = font.weight > 500 ? 1 : 0;
    if (italic != nullptr)
        *italic = font.italic ? 1 : 0;
    return true;
}

// Answers the given face at 10 points, neither bold nor italic, and skips null outputs as
// SystemFont does.
void FixedFont(const char* face, VString* name, int16_t* size, uint8_t* bold, uint8_t* italic)
{
    if (name != nullptr)
        name->FromCString(face, kSourceAnsi);
    if (size != nullptr)
        *size = 10;
    if (bold != nullptr)
        *bold = 0;
    if (italic != nullptr)
        *italic = 0;
}

} // namespace

// The position is the picture slot: three rows (normal, pushed, disabled) of three values
// (unchecked, checked, mixed). ElementPicture uses one slot number for both the name and the
// cached picture, so a reordered list would show the wrong state.
const char* const VWinLookHandler::kCheckPictureNames[kLookStatePictureCount] = {
    "WinCheckNormal", "WinCheckChecked", "WinCheckMixed",
    "WinCheckPushedNormal", "WinCheckPushedChecked", "WinCheckPushedMixed",
    "WinCheckDisabledNormal", "WinCheckDisabledChecked", "WinCheckDisabledMixed",
};

const char* const VWinLookHandler::kRadioPictureNames[kLookStatePictureCount] = {
    "WinRadioNormal", "WinRadioChecked", "WinRadioMixed",
    "WinRadioPushedNormal", "WinRadioPushedChecked", "WinRadioPushedMixed",
    "WinRadioDisabledNormal", "WinRadioDisabledChecked", "WinRadioDisabledMixed",
};

// The order must follow the arrow element numbers, since ElementPicture subtracts
// kLookElementArrowLeft to get the position here.
const char* const VWinLookHandler::kArrowPictureNames[4] = {"ArrowLeft", "ArrowRight", "ArrowTop", "ArrowBottom"};

VWinLookHandler::VWinLookHandler() = default;

VWinLookHandler::~VWinLookHandler()
{
    DeletePictures(fPictures, kPictureSlots);
}

bool VWinLookHandler::DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra)
{
    return DrawClassicElement(painter, element, state, x, y, width, height, label, extra);
}

// Picks the cache slot and the resource name of an element and leaves the loading to LoadPicture.
// A radio button in slot 4 uses entry 4 + 9 + 4 = 17 and the name "WinRadioPushedChecked".
// Elements without a picture answer null.
VIcon* VWinLookHandler::ElementPicture(VPainter& painter, int32_t element, int32_t state)
{
    const int32_t slot = PictureSlotOfState(state);
    switch (element) {
    case kLookElementCheckBox:
        return LoadPicture(fPictures[kArrowSlots + slot], painter, kCheckPictureNames[slot]);
    case kLookElementRadioButton:
        return LoadPicture(fPictures[kArrowSlots + kLookStatePictureCount + slot], painter, kRadioPictureNames[slot]);
    case kLookElementArrowLeft:
    case kLookElementArrowRight:
    case kLookElementArrowUp:
    case kLookElementArrowDown: {
        // This holds only while the four arrow elements are numbered consecutively: left, right,
        // up, down.
        const int32_t arrow = element - kLookElementArrowLeft;
        return LoadPicture(fPictures[arrow], painter, kArrowPictureNames[arrow]);
    }
    case kLookElementDropDownButton:
        // The drop-down button shares entry 3 with the down arrow, so the two use one cached
        // picture.
        return LoadPicture(fPictures[3], painter, kArrowPictureNames[3]);
    default:
        return nullptr;
    }
}

int32_t VWinLookHandler::GetColor(int32_t index) const
{
    if (index >= 0 && index < kLookPaletteSize)
        return PaletteColor(index);
    // A placeholder: every path that reaches NativeSystemColor has replaced it by then.
    int32_t system = -1;
    if (index >= kFirstInterfaceColor && index <= kLastInterfaceColor) {
        system = kInterfaceColors[index - kFirstInterfaceColor];
        // Entries 31 and 33 hold the marker kDependsOnSystem, which is no system colour and must
        // be replaced before the lookup at the end.
        const int32_t os = VSystem::GetOSVersionCode();
        if (index == 31)
            system = os == kOSVersionNT4 ? kSysColorMenuText : kSysColorButtonText;
        else if (index == 33)
            system = os == kOSVersionXP ? kSysColorButtonFace : kSysColorMenu;
    } else {
        switch (index) {
        case 59: system = kSysColorWindowText; break;
        case 60: system = kSysColorButtonFace; break;
        case 61: system = kSysColorHighlightText; break;
        case 62: system = kSysColorHighlight; break;
        case 65: system = kSysColorGrayText; break;
        default: return kLookNoColor;
        }
    }
    return int32_t(NativeSystemColor(system));
}

// The device context is not used. Kinds outside 0 to 7 answer false and leave the outputs alone.
bool VWinLookHandler::GetFont(NativeDeviceContext*, int32_t kind, VString* name, int16_t* size, uint8_t* bold,
    uint8_t* italic) const
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
        return SystemFont(NativeSystemFontKind::kMenu, name, size, bold, italic);
    case 4:
        return SystemFont(NativeSystemFontKind::kIconTitle, name, size, bold, italic);
    case 5:
        return SystemFont(NativeSystemFontKind::kMessage, name, size, bold, italic);
    case 6:
    case 7:
        // Users of other languages get the message font for kinds 6 and 7 instead of the fixed
        // faces.
        if (!UsesFixedTextFonts(UserPrimaryLanguage()))
            return SystemFont(NativeSystemFontKind::kMessage, name, size, bold, italic);
        FixedFont(kind == 6 ? "Times New Roman" : "Arial", name, size, bold, italic);
        return true;
    default:
        return false;
    }
}

int32_t VWinLookHandler::UserPrimaryLanguage() const
{
    // The bits above the low ten hold the regional variant: 0x0407 and 0x0C07 both give 7, so all
    // variants of German are treated alike.
    return NativeUserDefaultLanguage() & 0x3FF;
}

int32_t VWinLookHandler::GetMetric(int32_t kind) const
{
    switch (kind) {
    case kLookMetricProportionalThumb: return 1;
    case kLookMetricArrowWidth: return NativeSystemMetric(kSysMetricHScrollArrowWidth);
    case kLookMetricScrollBarThickness: return NativeSystemMetric(kSysMetricVScrollWidth);
    case kLookMetricMinimumThumb: return NativeSystemMetric(kSysMetricHThumbWidth);
    case kLookMetricSmallScrollBarThickness: return NativeSystemMetric(kSysMetricVScrollWidth);
    case kLookMetricDropDownWidth:
    case kLookMetricDropDownWidthSmall:
    case kLookMetricDropDownWidthList:
        // The call is virtual, so a derived class that answers another scroll-bar thickness
        // changes these three widths as well.
        return GetMetric(kLookMetricScrollBarThickness);
    case kLookMetricTen: return 18;
    case kLookMetricEleven: return 12;
    case kLookMetricGridRow: return 17;
    // Metrics without a case here answer 0.
    default: return 0;
    }
}
