// The dialogs that choose a database field ("ct_ChooseField") and a display
// format ("ct_FieldFormat") for the references of a chart area's texts,
// and the Object menu's commands that insert a field's reference into the
// text being edited and change the format of the reference selected in it.
// Layer: chart.
#pragma once

#include <cstdint>
#include <string>

namespace plotwell {

struct ChartArea;

// The field chooser: the visible tables, and the chosen table's fields
// without the types no text shows (pictures too unless allowed); true with
// the table and field numbers when confirmed on a field.
bool ChooseFieldDialog(ChartArea& area, bool picturesAllowed, int16_t* table, int16_t* field);
// The format chooser: true with the format text when confirmed; the date
// code (1 to 6) or time code (1 to 5) of the last format name chosen from
// its list, both 0 for the others.
bool ChooseFormatDialog(ChartArea& area, int16_t* dateCode, int16_t* timeCode, std::string* format);

// The Object menu (menu 7) of an area: 1 a field's reference into the text
// being edited at its selection, 2 the format of the reference the edited
// text's selection lies in, 9 the selection published under the name
// asked, 10 the objects of the link chosen selected, 11 the publication
// chosen removed. The error of the command (20 cancelled, 46 no text being
// edited, 15 no reference selected).
int16_t DoObjectMenu(ChartArea& area, int16_t item);

} // namespace plotwell
