// The navigation keys of a form object edited in a toolbox text-edit
// record: Home, End and the arrows move the caret or, with Shift, extend
// the selection from a remembered anchor; the command key turns the
// horizontal arrows into word moves and Home and End into moves to the
// start and end of the whole text. Every other key is the record's own.
// The anchor, the record it belongs to and whether Shift with the vertical
// arrows extends the selection at its start are kept for the program (one
// record is typed into at a time). One thread.
//
// A character is one byte here: the records hold Mac text, one byte a
// character, so the previous and next positions are one byte away. The
// form's own fields do not come here: they edit in the framework's Unicode
// text frame (VFrameTextEdit), whose own navigation serves them (there Page
// Up and Page Down move the caret by the lines shown); this serves the
// toolbox text-edit records.
#pragma once

#include <cstdint>

struct TbTextEditRecord;

// The key (the key event's character) with its modifiers (the toolbox's:
// Shift 0x0200, the command key 0x0100) on the record.
void HandleTextEditKey(uint8_t key, uint16_t modifiers, TbTextEditRecord* te);
// Forgets the anchor and the record it belongs to (a record disposed of).
void ForgetTextEditKeyAnchor();
