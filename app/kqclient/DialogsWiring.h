// The program's own dialogs as the program hands them in: the language's
// alert, confirmation and request commands run the dialog layer's forms,
// the program's alerts show the "attention" form, and the connection
// sequence, the log-in and the busy server ask through the program's own
// dialogs (app/shell/ProgramDialogs.h).
#pragma once

#include "app/shell/ProgramDialogs.h"

void RegisterDialogsWiring();
void UnregisterDialogsWiring();
