// The program's own dialogs as the program hands them in: the language's
// alert, confirmation and request commands run the dialog layer's forms
// ("runAlert", "doconfirm", "Ask2"); the program's alerts (the connection
// error, the language error) show the "attention" form. Each also writes
// its text on the output ("alert: ...", "confirm: ...", "request: ...") and
// "dialog shown: NAME at H V" (the window content's global top left) once
// its form is drawn, and its outcome ("dialog
// accepted" or "dialog cancelled"), so that a test can follow it.
//
// The program's own connection dialogs go through here as well: the
// connection dialog of the connection sequence when no server is named
// ("connection dialog", then "connection dialog, again" each time it comes
// back; "connection dialog page: TITLE" when a page is first drawn, and
// "connection dialog choice: NAME at ADDRESS" when one is accepted), the
// server search and kept address it needs (ConnectionWiring), the log-in dialog when no user is ("log-in dialog"), the
// busy-server dialog while a request waits ("the server is busy: PROCESS
// waits"), and the dialogs --show-dialog names. Every record a process
// disposed of still held is freed with it.
//
// A headless program has no user to answer: its dialogs end at once,
// cancelled, unless its scripted input (KQ_HEADLESS_INPUT) is to answer
// them (KQ_DIALOG_INPUT=1). When the
// environment's KQ_DIALOG_CAPTURE names a folder, every dialog's window is
// written there as NAME.png when first drawn (a file there already stays).
#pragma once

#include "app/shell/ProgramDialogs.h"

void RegisterDialogsWiring();
void UnregisterDialogsWiring();
