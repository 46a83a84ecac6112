// What the language runtime needs of the structure (the open database's
// tables, fields, commands and method code) while the structure layer is
// not built: one hook table the structure layer registers at start-up.
// Unset, no structure is open: no commands, no tables, no method code, so
// every command, field and method check refuses. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

// Field type of a subtable field in a table definition.
constexpr int16_t kSubtableFieldType = 7;

struct CodeStructureHooks {
    // The number of commands of the language in the open structure.
    int16_t (*commandCount)(void* context) = nullptr;
    int16_t (*tableCount)(void* context) = nullptr;
    // The definition of table 1 .. tableCount; null for any other number.
    Handle (*tableDefinition)(int16_t table, void* context) = nullptr;
    int16_t (*fieldCount)(Handle definition, void* context) = nullptr;
    // The type of field 1 .. fieldCount of the definition; -1 otherwise.
    int16_t (*fieldType)(Handle definition, int16_t field, void* context) = nullptr;
    // The definition of the subtable a subtable field holds; null otherwise.
    Handle (*subtableDefinition)(Handle definition, int16_t field, void* context) = nullptr;
    // Loads the line blocks of a method's code: a block of lineCount code
    // handles (its absolute value counts; negative for a method in
    // structured form), or null. Some slots may be null when lines are
    // missing. The caller hands the result back to releaseMethodCode.
    Handle (*loadMethodCode)(int16_t codeId, int16_t* lineCount, void* context) = nullptr;
    // Disposes the line blocks and their array and drops the cached code.
    void (*releaseMethodCode)(int16_t codeId, Handle lines, int16_t lineCount, void* context) = nullptr;
    // A count that moves whenever code loadMethodCode would give may differ
    // from what it gave before, or the method list may have changed; code
    // not yet handed back stays as it was given, unchanged. While it
    // answers non-zero, the runtime keeps a method's code, its name's
    // lookup and what its calls checked of its lines between calls, while
    // the count holds; unset or 0 (for the running process), nothing is
    // kept.
    uint64_t (*methodCodeChangeCount)(void* context) = nullptr;
    // When set, a count that moves whenever methodCodeChangeCount's answer
    // may move, while methodCodeChangesCounted answers true (asked each time
    // the count has moved; unset, true): the runtime asks for the change
    // count again only when this count moved.
    const uint64_t* methodCodeChangeGate = nullptr;
    bool (*methodCodeChangesCounted)(void* context) = nullptr;
    void* context = nullptr;
};
void SetCodeStructureHooks(const CodeStructureHooks& hooks);

// --- the structure as the runtime reads it (0 or null when unset) ---
int16_t StructureCommandCount();
int16_t StructureTableCount();
Handle StructureTableDefinition(int16_t table);
int16_t StructureFieldCount(Handle definition);
int16_t StructureFieldType(Handle definition, int16_t field);
Handle StructureSubtableDefinition(Handle definition, int16_t field);
Handle LoadMethodCode(int16_t codeId, int16_t* lineCount);
void ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount);
// The hooks' change count of method code, 0 when code is not counted; it
// also moves when the hooks are set again. Under a gate
// (methodCodeChangeGate) the last answer serves while the gate's count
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
