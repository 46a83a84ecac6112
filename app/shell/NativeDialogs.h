// What the program adds to the system's print and file dialogs: a check box
// in the print job dialog that switches the print preview of the process
// that prints, and the file type of the next standard file dialog.
// One thread: the fiber of the process that shows the dialog.
#pragma once

#include <cstdint>

struct PrintDialogSettings;

// Set by the user environment's form printing around its print dialog;
// while it is clear the print dialog is shown unchanged.
extern bool PrintHookEnabled;
// The state of the added check box while the print dialog runs: the form
// printing copies the process's preview flag into it before the dialog and
// back after it.
extern bool PrintOptionState;

// Called by the print dialog's delegate with installing set before the
// dialog shows and clear after it: with PrintHookEnabled, the dialog is
// asked for the preview check box, which shows PrintOptionState; after it
// PrintOptionState holds what the box was left at. Nothing otherwise.
void ConfigurePrintDialogHook(bool installing, PrintDialogSettings* record);

// The file type (a four-character code) the next standard file dialog
// lists; taken, and so forgotten, by that dialog. 0: none asked.
void SetNextFileDialogType(uint32_t type);
uint32_t TakeNextFileDialogType();
