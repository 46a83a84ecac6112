// The engine bridge's expression-object dialog: an expression object (a
// field reference or a formula with its display format) edited in the
// program's form "EditEngineObject". The bridge's tasks come with the
// floating toolbars, and the dialog with them.
#pragma once

void RegisterEngineObjectWiring();
void UnregisterEngineObjectWiring();
