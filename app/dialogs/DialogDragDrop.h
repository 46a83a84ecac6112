// The program's own dialogs take drops: a drag of a form object (an input
// form's or a dialog's) released on an object of a dialog that accepts it
// is noted in the dialog's record (its source, the rows, the target) and
// ends a pass with the target's variable name, so that the dialog's owner
// hears of it and asks for the source (the host call 237). One thread.
#pragma once

// Makes the dialogs the drag code's receivers besides the input forms;
// calling it again changes nothing.
void InstallDialogDropReceiver();
