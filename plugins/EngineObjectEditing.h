// The engine bridge's expression-object dialog: an expression object (a field
// reference or a formula with its display format) edited in the program's form
// "EditEngineObject", its settings stored back through the object's stored
// form.
#pragma once

#include <cstdint>

class VEngineObject;

// Runs the dialog modally over the object: 1 when its settings were
// accepted and stored, else 0.
int32_t EditEngineObject(VEngineObject* object);
