// The formula editor: the program's form "Calc Editor", in which a user
// writes one formula of the language for a table ("vFormula"), sees the
// first problem of what was written ("vMessage") and loads or saves the
// formula as a formula file ("bLoad", "bSave"). OK takes the formula only
// when it reads without a problem. One thread.
#pragma once

#include "platform/toolbox/OwnedHandle.h"

#include <cstdint>
#include <string>

extern const char* const kFormulaEditorFormName;   // "Calc Editor"

// The formula's tokens for the table (a new code block in *code) or, with
// a problem, false and the problem in words.
bool ParseFormulaText(int16_t table, const std::string& text, OwnedHandle* code, std::string* problem);

// Runs the editor on the text (in and out) for the table; the files it
// loads and saves are of that Mac type. True when accepted: *code then
// holds the formula's tokens.
bool RunFormulaEditor(int16_t table, std::string* text, uint32_t fileType, OwnedHandle* code);

// The query by formula of the user environment: the editor on the table's
// last formula, then the records for which the formula holds (among the
// selection's with withinSelection) become the selection. False when the
// editor was cancelled or the formula could not run.
bool QueryWithFormulaEditor(int16_t table, bool withinSelection);

// The apply formula of the user environment: the editor on the table's
// last applied formula, then the formula runs on every record of the
// selection, each record it changed saved. False when cancelled.
bool ApplyFormulaWithEditor(int16_t table);
