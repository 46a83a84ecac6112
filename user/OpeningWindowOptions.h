// The windows the command line asks for at the opening: the dialogs of
// --show-dialog and the tool windows of --show-tool-window (headless, the
// session then ends), and the form --print-form prints.
#pragma once

void ShowWindowsAskedAtOpening();
// Printing is the session's work: it ends once the file is written.
void PrintFormAskedAtOpening();
