// The open structure's table definitions as the language runtime holds
// them: one handle per (sub)table definition, made on first use and given
// back when the structure closes. The language only passes these handles
// back to the structure routines filled in here and compares them.
#pragma once

#include "framework/core/NumberFormats.h"

struct CodeStructureHooks;
struct TokenizerHooks;

// Fills the table, field and subtable routines of the structure hooks.
void FillStructureDefinitions(CodeStructureHooks* hooks);
// Fills the project methods' code routines of the structure hooks: code
// loaded by code id from the structure file and kept between calls while
// the structure's count of method code changes holds (structure/MethodCode.h).
void FillMethodCode(CodeStructureHooks* hooks);
// Gives back every handle made for the structure (at its closing).
void ReleaseStructureDefinitions();

// Fills the table and field names and the table number of a definition of
// the tokenizer's hooks.
void FillStructureNames(TokenizerHooks* hooks);
// The number formats' source over the structure: its named formats ('STKQ'
// 0, kept by the structure file), its string-list references, and the
// Boolean words of the command-name list in use.
class StructureNumberFormats final : public NumberFormatSource {
public:
    Handle NamedFormats() override;
    void ResolveStringRef(unsigned char* text) override;
    int16_t LanguageNamesListId() override;
};
