// The names the language and the structure find things by, as the program
// hands them in at start-up: the tokenizer resolves the open structure's
// tables and fields, the project methods of the method table and the loaded
// plug-ins' commands; the code descriptors and the modules read the same
// method table, the descriptors reach the open database's module manager;
// named number formats and string-list references are the structure's.
// Left at their defaults: the process's default table (no process has one
// yet), the code descriptors' form registry and database-method ids.
#pragma once

// Sets the tokenizer's, the code descriptors', the modules' and the number
// formats' tables; safe to call again.
void RegisterStructureNames();
// Puts the defaults back.
void UnregisterStructureNames();
