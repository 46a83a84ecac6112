// The "Select Field" dialog: the fields of a table in a hierarchical list
// ("tFields", in the order of the title list when it gives one) under a
// title ("vTitre"); OK (or Return) takes the selected field, Cancel none.
// Runs modal in the calling process, which keeps yielding to the others.
// One thread.
#pragma once

#include <cstdint>
#include <string>

// The name of the dialog's form.
inline constexpr const char* kSelectFieldDialogName = "Select Field";

// The chosen field's number; 0 when the dialog was cancelled, nothing was
// selected, the table lists no field or is not a table of the structure,
// or the dialog cannot open. whichCache names the title list (0 or 1)
// whose field order is used.
int16_t SelectFieldDialog(int16_t table, const std::string& title, int16_t whichCache);
