// The area's Font menu: its items name the installed font families in
// number order, and its last item asks for a text size with the font size
// dialog ("ct_FontSize"). A choice applies to the text being edited, else
// to the selected objects, else to the area's defaults for new text.
// Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

// The module's menu and the language's menu number of it.
constexpr int16_t kFontMenu = 9;
constexpr int16_t kLanguageFontMenu = 8;

// The items of the Font menu: the families and the size item.
int16_t FontMenuItemCount();
// Asks for a text size (4 to 32767 points), the dialog opening on the one
// given; true when the user confirmed one.
bool RunFontSizeDialog(ChartArea& area, int16_t* size);
// An item of the Font menu (3 for an item outside it, 4 when the area's
// menu is disabled).
int16_t DoFontMenu(ChartArea& area, int16_t item);

} // namespace plotwell
