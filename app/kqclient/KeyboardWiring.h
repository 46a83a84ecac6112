// The keyboard's ways into the program's windows that the layers below
// cannot reach on their own. Alt and a letter press the buttons of the
// front dialog whose titles mark that letter with "&": the shell's window
// services find the buttons through here, among the objects of the dialog
// shown in the window, and a press reaches the dialog as a click in the
// middle of the button, as the dialog layer takes any click.
#pragma once

void RegisterKeyboardWiring();
void UnregisterKeyboardWiring();
