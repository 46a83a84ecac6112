// The structure hook table and its guarded readers.
#include "language/runtime/CodeStructureHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

CodeStructureHooks sHooks{};

const HookTableRegistration kCodeStructureHooksRegistration("CodeStructureHooks", [] {
    return AnyHookSet(sHooks.commandCount, sHooks.tableCount, sHooks.tableDefinition, sHooks.fieldCount,
        sHooks.fieldType, sHooks.subtableDefinition, sHooks.loadMethodCode, sHooks.releaseMethodCode,
        sHooks.methodCodeChangeCount, sHooks.methodCodeChangesCounted);
});

// How often the hooks were set: code counted under other hooks is not
// this code.
uint64_t sHooksSet = 0;

uint64_t AskedCodeChangeCount()
{
    const uint64_t count = sHooks.methodCodeChangeCount != nullptr ? sHooks.methodCodeChangeCount(sHooks.context) : 0;
    // Both move only up: the sum moves when either does.
    return count != 0 ? count + sHooksSet : 0;
}

} // namespace

GatedCodeChangeCount gGatedCodeChangeCount;

void SetCodeStructureHooks(const CodeStructureHooks& hooks)
{
    sHooks = hooks;
    ++sHooksSet;
    gGatedCodeChangeCount = GatedCodeChangeCount{};
}

uint64_t AskLoadedCodeChangeCount()
{
    const uint64_t* gate = sHooks.methodCodeChangeGate;
    // Read before asking: a change while the hooks answer moves it again.
    const uint64_t seen = gate != nullptr ? *gate : 0;
    const uint64_t answer = AskedCodeChangeCount();
    const bool counted = gate != nullptr
        && (sHooks.methodCodeChangesCounted == nullptr || sHooks.methodCodeChangesCounted(sHooks.context));
    gGatedCodeChangeCount = counted ? GatedCodeChangeCount{gate, seen, answer} : GatedCodeChangeCount{};
    return answer;
}

int16_t StructureCommandCount()
{
    return sHooks.commandCount != nullptr ? sHooks.commandCount(sHooks.context) : 0;
}

int16_t StructureTableCount()
{
    return sHooks.tableCount != nullptr ? sHooks.tableCount(sHooks.context) : 0;
}

Handle StructureTableDefinition(int16_t table)
{
    if (sHooks.tableDefinition == nullptr || table < 1 || table > StructureTableCount())
        return nullptr;
    return sHooks.tableDefinition(table, sHooks.context);
}

int16_t StructureFieldCount(Handle definition)
{
    if (definition == nullptr || sHooks.fieldCount == nullptr)
        return 0;
    return sHooks.fieldCount(definition, sHooks.context);
}

int16_t StructureFieldType(Handle definition, int16_t field)
{
    if (definition == nullptr || sHooks.fieldType == nullptr || field < 1 || field > StructureFieldCount(definition))
        return -1;
    return sHooks.fieldType(definition, field, sHooks.context);
}

Handle StructureSubtableDefinition(Handle definition, int16_t field)
{
    if (sHooks.subtableDefinition == nullptr || StructureFieldType(definition, field) != kSubtableFieldType)
        return nullptr;
    return sHooks.subtableDefinition(definition, field, sHooks.context);
}

Handle LoadMethodCode(int16_t codeId, int16_t* lineCount)
{
    if (lineCount != nullptr)
        *lineCount = 0;
    if (sHooks.loadMethodCode == nullptr || lineCount == nullptr)
        return nullptr;
    return sHooks.loadMethodCode(codeId, lineCount, sHooks.context);
}

void ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount)
{
    if (sHooks.releaseMethodCode != nullptr)
        sHooks.releaseMethodCode(codeId, lines, lineCount, sHooks.context);
}
