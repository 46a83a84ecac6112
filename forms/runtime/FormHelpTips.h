// Help tips of form objects: while the mouse rests over a field or an
// active object of a form's window, the object's help tip shows beside it.
#pragma once

class VFormContext;

// The mouse tracking of the context's idle step: the object under the
// mouse shows its tip once the mouse has rested for the tip delay.
void TrackHelpTips(VFormContext& context);
