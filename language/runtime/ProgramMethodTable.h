// The open database's method table as the language holds it (MethodTable,
// MethodTableCount), from its loading at the opening to its release at the
// closing, and the open structure's commands, tables and method code.
#pragma once

#include "language/runtime/StructureDefinitions.h"

#include <cstdint>

// Takes a copy of the entries the opening loaded, in place of the table
// before, and rebuilds the index of their names.
void StoreMethodTable(const uint8_t* entries, int32_t count);
// Drops the table and its name index.
void ReleaseMethodTable();
// A project method of the method table whose code the structure holds; the
// name as the table stores it.
bool FindMethodTableEntry(const unsigned char* name, unsigned char* storedName);
// The method table's entries and count while it holds whole entries (null
// and 0 otherwise).
uint8_t* MethodTableEntries(int32_t* count);

// The open structure's commands (the command-name list in use), tables and
// method code, as the program hands them to the runtime.
CodeStructureDelegate& ProgramStructureCode();
