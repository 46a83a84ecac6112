// Variable references resolved once to their records. A statement that
// names a variable by a token keeps a ResolvedVariable beside its decoded
// form; on each use the reference is still good while the set that the
// name's kind designates now is the set it was found in and that set's
// stamp has not moved (no record inserted or removed since). Records are
// relocatable blocks that keep their handle while the set holds them, so
// the handle stays the variable's storage however its value grows. Where
// the quick access does not apply (compiled code runs, or a layer above
// replaced the variable routines of the statement interpreter or of the
// evaluator) every answer is "not resolved" and the caller takes the
// lookup by name. One thread; nothing here yields.
#pragma once

#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbTypes.h"

struct ProcessVariables;
struct ValueCell;

struct ResolvedVariable {
    VKQVariables* set = nullptr;
    uint64_t stamp = 0;
    Handle record = nullptr;
    uint64_t epoch = 0;   // the statement epoch it was found under, 0 none
};

// Whether statements may read and write variables through their records:
// the access is on and no compiled code runs. QuickAccessSettled: the
// access is on (since the last switch); then only compiled code is left to
// ask about, in line.
extern bool QuickAccessSettled;
bool SettleQuickVariableAccess();
[[gnu::always_inline]] inline bool QuickVariableAccess()
{
    return QuickAccessSettled ? !CompiledCodeActive() : SettleQuickVariableAccess();
}
// Switches the quick access (and with it the decoded statement lines) on,
// the default, or off, so that a test can run the same lines both ways and
// compare what they leave.
void EnableQuickVariableAccess(bool on);
// The record of the variable of that kind and name in the running
// process's current set of the kind (the set a read by name without an
// owner and without a locals key would search), or null when the set holds
// no such variable. Answers from the slot while it is good, else looks the
// name up once and fills the slot.
Handle ResolveVariable(ResolvedVariable* slot, uint8_t kind, const unsigned char* name);
// The same in a set already known to be the kind's current one.
Handle ResolveVariableIn(ResolvedVariable* slot, VKQVariables* set, const unsigned char* name);
// Forgets what the slot resolved.
void ForgetResolvedVariable(ResolvedVariable* slot);
// ResolveVariableIn's answer when the slot is still good, without a call;
// null when the caller must ask ResolveVariableIn.
inline Handle StillResolved(const ResolvedVariable* slot, const VKQVariables* set)
{
    return slot->set == set && set != nullptr && slot->stamp == set->Stamp() ? slot->record : nullptr;
}

// The statement epoch. It moves whenever something may have changed what
// a running call has checked of its lines, its variable sets and the quick
// access: a statement or condition run the ordinary way, a process switch,
// a call entered or left, a set made, released or given a record or
// losing one, a debugger stop, an error handler, a change of the quick
// access. While it holds, only decoded Real lines and loop steps have run
// since the check, and none of them changes a line, a set's records or the
// quick access, so what was checked under the same epoch still holds.
// Every epoch is handed out once (StatementEpochSource), so that a call
// line may give its caller back the epoch it ran under (CallEpochMark).
// StatementChanges counts the moves made for anything but entering and
// leaving a call.
extern uint64_t StatementEpoch;
extern uint64_t StatementEpochSource;
extern uint64_t StatementChanges;
// How many call lines gave their caller its epoch back (tests compare).
extern int64_t CallEpochsKept;
inline void MoveStatementEpoch()
{
    StatementEpoch = ++StatementEpochSource;
    ++StatementChanges;
}
// The move made as a call is entered or left (its local set made current
// or taken back, its lines begun or ended): the call's lines are not the
// caller's, and nothing of the caller's changes by it.
inline void MoveStatementEpochForCall()
{
    StatementEpoch = ++StatementEpochSource;
}

// What a call line's caller had checked, kept across the line: when
// nothing but the calls' own entries and exits moved the epoch meanwhile
// (no line ran the ordinary way in the calls, no set gained or lost a
// record, no process switch, no debugger stop, no change of the quick
// access), the caller's epoch comes back and with it everything it
// checked under it. Each epoch is handed out once, so nothing checked in
// the calls can pass for something checked by the caller.
class CallEpochMark {
public:
    CallEpochMark() : fEpoch(StatementEpoch), fChanges(StatementChanges) {}
    // Gives the caller its epoch back when keep is true and nothing else
    // changed; else moves the epoch as after any line run the ordinary way.
    void Leave(bool keep) const
    {
        if (keep && StatementChanges == fChanges) {
            StatementEpoch = fEpoch;
            ++CallEpochsKept;
        } else {
            MoveStatementEpoch();
        }
    }

private:
    uint64_t fEpoch;
    uint64_t fChanges;
};

// The line-check stamp. It moves whenever what a running call found out
// about the form of its lines may no longer hold: a debugger stop (which
// may change lines), a change of the quick access or of the variable
// routines, the decoded lines forgotten. Unlike the epoch it does not move
// when a statement runs the ordinary way or a call is made: a line's kind
// and its decoded form depend on its tokens only, and a call's lines are
// its own for as long as it runs.
extern uint64_t LineCheckStamp;
inline void MoveLineCheckStamp()
{
    ++LineCheckStamp;
}

// The count of changes of the ways a call may be run: a method-execution
// delegate or an interpreter delegate handed in (whether calls are pushed
// and run their own way, whether a hook sees a call's start and end). What
// a call line found of a kept method's way holds while it stands with the
// epoch and the stamp.
extern uint64_t CallWaysChanges;
inline void NoteCallWaysChanged()
{
    ++CallWaysChanges;
}

// The variable-set epoch. It moves whenever the set a variable's kind
// designates for a running call may have changed other than by calls
// entered and left in between: a set made or destroyed, a process's or the
// interprocess sets released, a process switch, a local set made current
// for a scope, a change of the quick access or of the variable routines, a
// debugger stop. A record given to a set or taken from it does not move it
// (the set's stamp tells that to the references resolved in it). A call
// that returns gives its caller back the caller's own local set, so the
// sets a call found (EpochVariableSets) stay its sets across the calls it
// makes while this epoch holds.
extern uint64_t VariableSetEpoch;
inline void MoveVariableSetEpoch()
{
    ++VariableSetEpoch;
}

// The slot's record when the slot was resolved under the current epoch in
// the kind's current set (ResolveCurrent), else null.
inline Handle EpochResolved(const ResolvedVariable* slot)
{
    return slot->epoch == StatementEpoch ? slot->record : nullptr;
}
// ResolveVariableIn in the kind's current set, the slot marked as resolved
// under the current epoch when it found the record.
Handle ResolveCurrent(ResolvedVariable* slot, VKQVariables* currentSet, const unsigned char* name);

// The current variable set of each kind (local, process, interprocess) as
// GetVariableSet finds it, found once by a running call and kept while the
// variable-set epoch holds and, for the local kind, while the process's
// innermost local link is the one the set was found through: the calls it
// makes meanwhile leave them as they found them.
class EpochVariableSets {
public:
    [[gnu::always_inline]] VKQVariables* Of(uint8_t kind)
    {
        if (fEpoch != VariableSetEpoch || kind > 2 || !fKnown[kind]
            || (kind == 0 && (fVariables->locals != fLocalLink || fLocalLink->set != fSets[0])))
            return Find(kind);
        return fSets[kind];
    }
    // The running process's variables (CurrentProcessVariables).
    ProcessVariables* Variables()
    {
        if (fVariablesEpoch != VariableSetEpoch)
            return FindVariables();
        return fVariables;
    }

private:
    VKQVariables* Find(uint8_t kind);
    ProcessVariables* FindVariables();

    uint64_t fVariablesEpoch = 0;
    ProcessVariables* fVariables = nullptr;
    uint64_t fEpoch = 0;
    VKQVariables* fSets[3] = {};
    bool fKnown[3] = {};
    // The local link the local set was found through.
    LocalVariablesLink* fLocalLink = nullptr;
};
