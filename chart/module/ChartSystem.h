// The few services the area engine asks of the system itself rather than of
// the toolbox layer: the system's interface colours (for the tool bar and
// the menu bar), whether the system draws in its newer look, the face name
// and height of the system's menu font (the module's default text style
// follows it), and the answer that no routine is handled elsewhere. This
// system's interface settings are those of the platform layer (its classic
// scheme). Layer: chart.
#pragma once

#include "platform/toolbox/TbPalette.h"

#include <cstdint>

namespace plotwell {

// The colour of a system colour index, each 8-bit component v as the
// 16-bit v * 257.
void SystemColor(int32_t index, RGBColor* out);
// Whether the system's major version is above 3 (the newer look).
bool WindowsNewLook();
// The menu font's face name (empty when the system gives none) and the
// absolute value of its height (0 likewise).
void MenuFontName(unsigned char* name);
int16_t MenuFontHeight();
// Always 0: the callers run the routine themselves.
int16_t RoutineHandledElsewhere(const void* routine);

// The module's default text style (14 bytes: line height, font, size, gap,
// descent, a word and the face): the resource's, then set to the system's
// menu font (font number of its face name, size the font's height), its
// gap twice a space's width and its line height and descent from the
// font's metrics.
struct ChartDefaultTextStyle {
    int16_t lineHeight;
    int16_t font;
    int16_t size;
    int16_t gap;
    int16_t descent;
    int16_t word;
    int16_t face;
};
static_assert(sizeof(ChartDefaultTextStyle) == 14);
void LoadDefaultTextStyle(uint8_t* record);

} // namespace plotwell
