// The form runtime as the program hands it in: the field layer's form
// delegate (a form context's table), the drawing library's form-runtime
// hooks (the system family) and the painting layer's offscreen worlds. And
// the --show-form path: once the start-up methods ran, the table's form
// opens in a window of its own and is drawn.
#pragma once

#include <string>

void RegisterFormsWiring();
void UnregisterFormsWiring();

// Shows the form named "TABLE;FORM" and reports "form drawn: TABLE;FORM
// (WIDTH x HEIGHT)" through report, or why it could not. When the
// environment's KQ_FORM_CAPTURE names a file, the window's pixels are
// written there as a PNG image. The window stays until CloseShownForm.
// False when the form could not be shown.
bool ShowFormFromOption(const std::string& tableAndForm, void (*report)(const std::string& line));
void CloseShownForm();
