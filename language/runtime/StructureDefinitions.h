// The open structure's table definitions as the language runtime holds
// them: one handle per (sub)table definition, made on first use and given
// back when the structure closes. The language only passes these handles
// back to the structure routines filled in here and compares them.
#pragma once

#include "language/runtime/Tokenizer.h"

struct CodeStructureHooks;
struct NumberFormatHooks;

// Fills the table, field and subtable routines of the structure hooks.
void FillStructureDefinitions(CodeStructureHooks* hooks);
// Fills the project methods' code routines of the structure hooks: code
// loaded by code id from the structure file and kept between calls while
// the structure's count of method code changes holds (structure/MethodCode.h).
void FillMethodCode(CodeStructureHooks* hooks);
// Gives back every handle made for the structure (at its closing).
void ReleaseStructureDefinitions();

// The table and field names and the table number of a definition, for the
// tokenizer. Not final: the program adds its methods and plug-in commands.
class OpenStructureNames : public NullTokenizerDelegate {
public:
    bool TableName(int16_t table, bool display, unsigned char* name) override;
    bool FieldName(Handle definition, int16_t field, bool display, unsigned char* name) override;
    int16_t TableNumberOf(Handle definition) override;
};
// Fills the structure's named formats ('STKQ' 0, kept by the structure
// file) and its string-list references of the number formats' hooks.
void FillStructureFormats(NumberFormatHooks* hooks);
