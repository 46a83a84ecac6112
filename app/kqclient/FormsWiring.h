// The form runtime as the program hands it in: the field layer's form
// delegate (a form context's table), the drawing library's form-runtime
// hooks (the system family) and the painting layer's offscreen worlds. And
// the --show-form path: once the start-up methods ran, the table's form
// opens in a window of its own and is drawn.
#pragma once

#include "plugins/ProgramForms.h"

void RegisterFormsWiring();
void UnregisterFormsWiring();
