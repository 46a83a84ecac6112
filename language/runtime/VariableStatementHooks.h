// Connects the statement interpreter to the variable layer: whole variables
// by kind, call level and name, array elements, the element-name rule and
// the local set of a method call. Fields stay with the database layer.
#pragma once

struct VariableAccessHooks;

// Puts the variable layer's routines into the table (its field entries are
// left as they are).
void InstallVariableStatementHooks(VariableAccessHooks* hooks);
// The same on the interpreter's table as it is set now.
void RegisterVariableStatementHooks();
// Whether the interpreter's table holds the variable layer's routines for
// whole variables (no layer above replaced them).
bool VariableStatementHooksInstalled();
