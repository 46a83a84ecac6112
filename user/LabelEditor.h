// The label editor: the program's form "Labels_Editor", on the current
// label document (made when there is none) for a table: the sheet's
// layout and the fields the label shows, label documents loaded and
// saved; Print accepts. One thread.
#pragma once

#include <cstdint>

extern const char* const kLabelEditorFormName;   // "Labels_Editor"
// The document name of a print request that asks for the editor.
extern const char* const kDesignLabelsName;       // ":::"

// True when the user accepted (Print): the current document holds what
// the editor shows.
bool LabelEditor(int16_t table);
