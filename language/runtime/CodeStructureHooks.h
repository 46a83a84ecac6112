// What the language runtime needs of the structure (the open database's
// tables, fields, commands and method code): one delegate the program
// hands in at start-up. With the null one no structure is open: no
// commands, no tables, no method code, so every command, field and method
// check refuses. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

// Field type of a subtable field in a table definition.
constexpr int16_t kSubtableFieldType = 7;

class CodeStructureDelegate {
public:
    virtual ~CodeStructureDelegate() = default;
    // The number of commands of the language in the open structure.
    virtual int16_t CommandCount() = 0;
    virtual int16_t TableCount() = 0;
    // The definition of table 1 .. TableCount (asked for no other number).
    virtual Handle TableDefinition(int16_t table) = 0;
    virtual int16_t FieldCount(Handle definition) = 0;
    // The type of field 1 .. FieldCount of the definition (asked for no
    // other number).
    virtual int16_t FieldType(Handle definition, int16_t field) = 0;
    // The definition of the subtable a subtable field holds.
    virtual Handle SubtableDefinition(Handle definition, int16_t field) = 0;
    // Loads the line blocks of a method's code: a block of lineCount code
    // handles (its absolute value counts; negative for a method in
    // structured form), or null. Some slots may be null when lines are
    // missing. The caller hands the result back to ReleaseMethodCode.
    virtual Handle LoadMethodCode(int16_t codeId, int16_t* lineCount) = 0;
    // Disposes the line blocks and their array and drops the cached code.
    virtual void ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount) = 0;
    // A count that moves whenever code LoadMethodCode would give may differ
    // from what it gave before, or the method list may have changed; code
    // not yet handed back stays as it was given, unchanged. While it
    // answers non-zero, the runtime keeps a method's code, its name's
    // lookup and what its calls checked of its lines between calls, while
    // the count holds; 0 (for the running process), nothing is kept.
    virtual uint64_t MethodCodeChangeCount() = 0;
    // When not null, a count that moves whenever MethodCodeChangeCount's
    // answer may move, while MethodCodeChangesCounted answers true (asked
    // each time the count has moved): the runtime asks for the change count
    // again only when this count moved.
    virtual const uint64_t* MethodCodeChangeGate() = 0;
    virtual bool MethodCodeChangesCounted() = 0;
};
// No structure is open. Not final: a structure of a test or a tool
// overrides what it has.
class NullCodeStructureDelegate : public CodeStructureDelegate {
public:
    int16_t CommandCount() override { return 0; }
    int16_t TableCount() override { return 0; }
    Handle TableDefinition(int16_t) override { return nullptr; }
    int16_t FieldCount(Handle) override { return 0; }
    int16_t FieldType(Handle, int16_t) override { return -1; }
    Handle SubtableDefinition(Handle, int16_t) override { return nullptr; }
    Handle LoadMethodCode(int16_t, int16_t*) override { return nullptr; }
    void ReleaseMethodCode(int16_t, Handle, int16_t) override {}
    uint64_t MethodCodeChangeCount() override { return 0; }
    const uint64_t* MethodCodeChangeGate() override { return nullptr; }
    bool MethodCodeChangesCounted() override { return true; }
};
// The delegate must outlive its use; Reset returns to the null one. Each
// of them counts as new structure code (LoadedCodeChangeCount moves).
void SetCodeStructureDelegate(CodeStructureDelegate& delegate);
void ResetCodeStructureDelegate();

// --- the structure as the runtime reads it (0 or null when none) ---
int16_t StructureCommandCount();
int16_t StructureTableCount();
Handle StructureTableDefinition(int16_t table);
int16_t StructureFieldCount(Handle definition);
int16_t StructureFieldType(Handle definition, int16_t field);
Handle StructureSubtableDefinition(Handle definition, int16_t field);
Handle LoadMethodCode(int16_t codeId, int16_t* lineCount);
void ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount);
// The delegate's change count of method code, 0 when code is not counted;
// it also moves when a delegate is set again. Under a gate
// (MethodCodeChangeGate) the last answer serves while the gate's count
// stays where it was when the answer was asked.
struct GatedCodeChangeCount {
    const uint64_t* gate = nullptr;   // null: nothing kept
    uint64_t seen = 0;
    uint64_t answer = 0;
};
extern GatedCodeChangeCount gGatedCodeChangeCount;
uint64_t AskLoadedCodeChangeCount();
inline uint64_t LoadedCodeChangeCount()
{
    const GatedCodeChangeCount& kept = gGatedCodeChangeCount;
    if (kept.gate != nullptr && *kept.gate == kept.seen) [[likely]]
        return kept.answer;
    return AskLoadedCodeChangeCount();
}
