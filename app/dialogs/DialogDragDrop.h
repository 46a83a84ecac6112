// The program's own dialogs take drops: a drag of a form object (an input
// form's or a dialog's) released on an object of a dialog that accepts it
// is noted in the dialog's record (its source, the rows, the target), the
// dialog's owner is told (form event 16) and may ask for the source (the
// host call 237), and the pass ends with the target's variable name. A
// plug-in area the dialog runs hears the drag as the form areas do (84 and
// 80 decide, its framework view tracks it) and the drop (82) first. One
// thread.
#pragma once

// Makes the dialogs the drag code's receivers besides the input forms;
// calling it again changes nothing.
void InstallDialogDropReceiver();
