// The keyboard's ways into the program's windows that the layers below
// cannot reach on their own: the layouts the display frame's keyboard
// offers. (Alt and a letter press the buttons of the front dialog whose
// titles mark that letter with "&": the shell finds them itself.)
#pragma once

void RegisterKeyboardWiring();
void UnregisterKeyboardWiring();
