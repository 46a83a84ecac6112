// The engine bridge's delegate: the expression-object dialog (an expression
// object, a field reference or a formula with its display format, edited in
// the program's form "EditEngineObject") and the events of the bridge's
// floater tasks. The tasks come with the floating toolbars, and the
// delegate with them.
#pragma once

void RegisterEngineObjectWiring();
void UnregisterEngineObjectWiring();
