// What kqstructure adds to the structure resources of a description: the
// method table ('TPKQ' 0) and each method's tokenized code ('CCKQ'), the
// tables' access groups in the structure directory, the directory's format
// byte and an empty menu-bar list ('LIBA' 0), so that a client opens the
// structure. The methods are tokenized by the language's own tokenizer
// with the program's vocabulary (its resource file) and the description's
// tables, fields and methods.
#pragma once

#include <cstdint>
#include <string>

struct StructureDescription;
struct StructureMethodsDescription;
struct ServedUserTables;

// Writes them into the structure file at path (which WriteStructureFile
// wrote); the resource file gives the vocabulary. Nothing is written when
// a statement names a table or group that does not exist or a method line
// does not fit a code block. 0, or the error with its reason.
[[nodiscard]] int16_t WriteStructureMethods(const char* path, const char* resourceFile,
    const StructureDescription& description, const StructureMethodsDescription& methods,
    const ServedUserTables& users, bool otherOrder, std::string* error);

// The structure's image that kqserver offers its clients' structure caches
// ("kqserver --files DIR" serves DIR/structure.res): a resource file holding
// the database's name ('STR ' 128). The file is replaced; 0 or the error
// with its reason.
[[nodiscard]] int16_t WriteStructureImage(const std::string& folder, const std::string& databaseName,
    std::string* error);
