// The language commands that read and restrict an area's menu commands and
// tools, and read its page: the state of a command (checked, enabled,
// text), the restriction switch, the allowed bit of one command, and the
// page or visible rectangle in points. Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

// The module's menu and item of a language command code (menu * 1000 +
// item, 50000 + item the Apple menu); false when the language may not
// name it.
bool LanguageCodeToMenuItem(int32_t code, int16_t* menu, int16_t* item);

// Selector 12: (area; visible flag; left; top; right; bottom).
int16_t CmdGetPageRect(ChartArea* area, int32_t* result, void** args);
// Selector 20: (area; code; checked; enabled; text).
int16_t CmdGetMenuCommandState(ChartArea* area, int32_t* result, void** args);
// Selector 21: (area; switch): a negative switch reads it.
int16_t CmdSetMenuRestriction(ChartArea* area, int32_t* result, void** args);
// Selector 22: (area; code; disable): a negative value reads the bit.
int16_t CmdSetMenuCommandEnabled(ChartArea* area, int32_t* result, void** args);

} // namespace plotwell
