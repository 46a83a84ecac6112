// The engine bridge's access to the language's variables: a variable of the
// process running at the call, named by a VarRef (its kind and name; a
// local through the call its locals owner names). Whole variables only: a
// read is a shallow copy whose storage stays the variable's. Layer:
// plugins. One thread.
#pragma once

struct ValueCell;
struct VarRef;

// The variable's value into the cell (taken as empty); false, the cell
// undefined, for an empty name or a variable that does not exist.
bool GetVarRefValueDirect(const VarRef& reference, ValueCell* cell);
// The variable takes the cell's value (and its storage); false when it
// does not, the cell's storage then released.
bool SetVarRefValueDirect(const VarRef& reference, ValueCell* cell);
