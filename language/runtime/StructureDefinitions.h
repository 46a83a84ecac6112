// The open structure's table definitions as the language runtime holds
// them: one handle per (sub)table definition, made on first use and given
// back when the structure closes. The language only passes these handles
// back to the structure routines filled in here and compares them.
#pragma once

#include "framework/core/NumberFormats.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/Tokenizer.h"

// The open structure's tables, fields and subtables, for the runtime (no
// commands and no tables counted: the program adds those). Not final.
class OpenStructureDefinitions : public NullCodeStructureDelegate {
public:
    Handle TableDefinition(int16_t table) override;
    int16_t FieldCount(Handle definition) override;
    int16_t FieldType(Handle definition, int16_t field) override;
    Handle SubtableDefinition(Handle definition, int16_t field) override;
};
// And the project methods' code: code loaded by code id from the structure
// file and kept between calls while the structure's count of method code
// changes holds (structure/MethodCode.h). Not final.
class OpenStructureCode : public OpenStructureDefinitions {
public:
    Handle LoadMethodCode(int16_t codeId, int16_t* lineCount) override;
    void ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount) override;
    // Counted only while the structure keeps code for the running process;
    // asked again only when something that may change it moved.
    uint64_t MethodCodeChangeCount() override;
    const uint64_t* MethodCodeChangeGate() override;
    bool MethodCodeChangesCounted() override;
};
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
// The number formats' source over the structure: its named formats ('STKQ'
// 0, kept by the structure file), its string-list references, and the
// Boolean words of the command-name list in use.
class StructureNumberFormats final : public NumberFormatSource {
public:
    Handle NamedFormats() override;
    void ResolveStringRef(unsigned char* text) override;
    int16_t LanguageNamesListId() override;
};
