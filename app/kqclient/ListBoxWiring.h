// The list box commands' delegate as the program hands it in: the
// commands' operations on the list boxes of the running forms.
#pragma once

void RegisterListBoxWiring();
void UnregisterListBoxWiring();
