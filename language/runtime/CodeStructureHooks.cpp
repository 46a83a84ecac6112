// The structure delegate and its guarded readers.
#include "language/runtime/CodeStructureHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullCodeStructureDelegate sNullDelegate;
CodeStructureDelegate* sDelegate = &sNullDelegate;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("CodeStructureDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// How often a delegate was set: code counted under another delegate is not
// this code.
uint64_t sDelegateSet = 0;

uint64_t AskedCodeChangeCount()
{
    const uint64_t count = sDelegate->MethodCodeChangeCount();
    // The delegate's count in the low word, how often a delegate was set in
    // the high one: a delegate set again never answers a count an earlier
    // one answered, whatever its own count (a plain sum could: a new
    // delegate counting from lower down met the old one's sum).
    return count != 0 ? (count & 0xffffffffu) + (sDelegateSet << 32) : 0;
}

} // namespace

GatedCodeChangeCount gGatedCodeChangeCount;

void SetCodeStructureDelegate(CodeStructureDelegate& delegate)
{
    sDelegate = &delegate;
    ++sDelegateSet;
    gGatedCodeChangeCount = GatedCodeChangeCount{};
}

void ResetCodeStructureDelegate()
{
    SetCodeStructureDelegate(sNullDelegate);
}

uint64_t AskLoadedCodeChangeCount()
{
    const uint64_t* gate = sDelegate->MethodCodeChangeGate();
    // Read before asking: a change while the delegate answers moves it again.
    const uint64_t seen = gate != nullptr ? *gate : 0;
    const uint64_t answer = AskedCodeChangeCount();
    const bool counted = gate != nullptr && sDelegate->MethodCodeChangesCounted();
    gGatedCodeChangeCount = counted ? GatedCodeChangeCount{gate, seen, answer} : GatedCodeChangeCount{};
    return answer;
}

int16_t StructureCommandCount()
{
    return sDelegate->CommandCount();
}

int16_t StructureTableCount()
{
    return sDelegate->TableCount();
}

Handle StructureTableDefinition(int16_t table)
{
    if (table < 1 || table > StructureTableCount())
        return nullptr;
    return sDelegate->TableDefinition(table);
}

int16_t StructureFieldCount(Handle definition)
{
    if (definition == nullptr)
        return 0;
    return sDelegate->FieldCount(definition);
}

int16_t StructureFieldType(Handle definition, int16_t field)
{
    if (definition == nullptr || field < 1 || field > StructureFieldCount(definition))
        return -1;
    return sDelegate->FieldType(definition, field);
}

Handle StructureSubtableDefinition(Handle definition, int16_t field)
{
    if (StructureFieldType(definition, field) != kSubtableFieldType)
        return nullptr;
    return sDelegate->SubtableDefinition(definition, field);
}

Handle LoadMethodCode(int16_t codeId, int16_t* lineCount)
{
    if (lineCount != nullptr)
        *lineCount = 0;
    if (lineCount == nullptr)
        return nullptr;
    return sDelegate->LoadMethodCode(codeId, lineCount);
}

void ReleaseMethodCode(int16_t codeId, Handle lines, int16_t lineCount)
{
    sDelegate->ReleaseMethodCode(codeId, lines, lineCount);
}
