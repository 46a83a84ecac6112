// The language's note of every process switch.
#include "language/runtime/LanguageProcessGlobals.h"

#include "language/runtime/ResolvedVariables.h"

namespace {

// Another process (or the main fiber) runs from here: what a call checked no longer holds, and
// the other process may change lines.
[[gnu::always_inline]] inline void NoteSwitch()
{
    MoveStatementEpoch();
    MoveVariableSetEpoch();
    MoveLineCheckStamp();
}

} // namespace

// Nothing to keep: the side that stops leaves its words in its context, and
// whichever side runs next is restored first, which notes the switch.
void LanguageProcessGlobals::SaveLanguageGlobals(ProcessContext&) {}

void LanguageProcessGlobals::RestoreLanguageGlobals(const ProcessContext&)
{
    NoteSwitch();
}

// NoteSwitch's counters, for the scheduler to move in line: the statement
// epoch handed out anew, then the statement changes, the variable-set epoch
// and the line-check stamp.
const ProcessSwitchNote* LanguageProcessGlobals::SwitchNote() const
{
    static const ProcessSwitchNote note = {
        &StatementEpoch, &StatementEpochSource, {&StatementChanges, &VariableSetEpoch, &LineCheckStamp}};
    return &note;
}
