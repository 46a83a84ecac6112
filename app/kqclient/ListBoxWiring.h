// The list box commands' delegate as the program hands it in: the
// commands' operations on the list boxes of the running forms; and the
// chooser the entry objects that offer a stored choice list show it in.
#pragma once

void RegisterListBoxWiring();
void UnregisterListBoxWiring();
