// Help tips of form objects: while the mouse rests over a field or an
// active object of a form's window, the object's help tip shows beside it.
#pragma once

#include <cstdint>

class VFormContext;
struct FormObject;

// The mouse tracking of the context's idle step: the object under the
// mouse shows its tip once the mouse has rested for the tip delay.
void TrackHelpTips(VFormContext& context);

// The tip of a tab control's tab (from 0) in the table's context (at most
// 254 characters, out a Pascal string): the object's tip list gives each
// tab its item, tab n item n + 1: the string list the object names, else
// the list its tip refers to (by its name or its text); a tip that is a
// plain text shows for every tab. False when the tab has none.
bool TabTipText(const FormObject& o, int32_t tab, int16_t table, unsigned char* out);
