// Variable references resolved to their records, kept valid by the sets'
// stamps.
#include "language/runtime/ResolvedVariables.h"

#include "language/runtime/StatementExecution.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableOperands.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

namespace {

bool sQuickAccessOn = true;

} // namespace

bool QuickAccessSettled = false;

// 0 is no epoch: a record of what was checked starts at 0.
uint64_t StatementEpoch = 1;
uint64_t StatementEpochSource = 1;
uint64_t StatementChanges = 0;
int64_t CallEpochsKept = 0;
uint64_t LineCheckStamp = 1;
uint64_t CallWaysChanges = 0;
uint64_t VariableSetEpoch = 1;

void EnableQuickVariableAccess(bool on)
{
    sQuickAccessOn = on;
    QuickAccessSettled = false;
    MoveStatementEpoch();
    MoveVariableSetEpoch();
    MoveLineCheckStamp();
}

bool SettleQuickVariableAccess()
{
    if (!sQuickAccessOn)
        return false;
    QuickAccessSettled = true;
    return !CompiledCodeActive();
}

Handle ResolveVariable(ResolvedVariable* slot, uint8_t kind, const unsigned char* name)
{
    return ResolveVariableIn(slot, GetVariableSet(nullptr, kind), name);
}

Handle ResolveVariableIn(ResolvedVariable* slot, VKQVariables* set, const unsigned char* name)
{
    if (set == nullptr) {
        ForgetResolvedVariable(slot);
        return nullptr;
    }
    if (Handle record = StillResolved(slot, set))
        return record;
    slot->epoch = 0;
    slot->set = set;
    slot->stamp = set->Stamp();
    slot->record = set->FindVariable(name);
    return slot->record;
}

VKQVariables* EpochVariableSets::Find(uint8_t kind)
{
    if (kind > 2)
        return nullptr;
    VKQVariables* set = GetVariableSet(nullptr, kind);
    // Finding a set may have made it (the epoch moved): what was kept
    // under another epoch goes.
    if (fEpoch != VariableSetEpoch) {
        fKnown[0] = fKnown[1] = fKnown[2] = false;
        fEpoch = VariableSetEpoch;
    }
    fSets[kind] = set;
    if (kind == kLocalVariable) {
        // Found through the innermost link: kept while it stays the
        // innermost and holds the same set (a borrowed link may hold none).
        fLocalLink = Variables()->locals;
        fKnown[kind] = set != nullptr && fLocalLink != nullptr && fLocalLink->set == set;
    } else {
        fKnown[kind] = true;
    }
    return set;
}

ProcessVariables* EpochVariableSets::FindVariables()
{
    fVariables = CurrentProcessVariables();
    fVariablesEpoch = VariableSetEpoch;
    return fVariables;
}

Handle ResolveCurrent(ResolvedVariable* slot, VKQVariables* currentSet, const unsigned char* name)
{
    Handle record = ResolveVariableIn(slot, currentSet, name);
    slot->epoch = record != nullptr ? StatementEpoch : 0;
    return record;
}

void ForgetResolvedVariable(ResolvedVariable* slot)
{
    *slot = ResolvedVariable{};
}
