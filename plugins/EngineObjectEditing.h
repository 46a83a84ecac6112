// The engine bridge's expression-object dialog: an expression object (a field
// reference or a formula with its display format) edited in the program's form
// "EditEngineObject", its settings stored back through the object's stored
// form.
#pragma once

struct VEngineObjectDialogHooks;

VEngineObjectDialogHooks EngineObjectDialogHooks();
