// The references inside the static texts of forms: a field or variable
// name between "<" and ">" (with an optional display format after ";") is
// shown as its current value. The form's table is the table named fields
// belong to when the reference gives none, and its current record gives
// their values. One thread: the fiber of the process that shows the form.
#pragma once

#include <cstdint>
#include <string>

// Gives the text-reference layer the open structure, the process's
// variables and the current records of the tables.
void InstallFormTextReferences();

// The text with its references replaced by their values (the form's
// table given for fields without a table); false, and the text left
// alone, when it holds none.
bool ExpandFormText(const std::string& text, int16_t table, std::string* expanded);
