// The language's note of every process switch.
#include "language/runtime/LanguageProcessGlobals.h"

#include "language/runtime/ResolvedVariables.h"

namespace {

// Another process runs from here: what a call checked no longer holds, and
// the other process may change lines.
[[gnu::always_inline]] inline void NoteSwitch()
{
    MoveStatementEpoch();
    MoveVariableSetEpoch();
    MoveLineCheckStamp();
}

} // namespace

void LanguageProcessGlobals::SaveLanguageGlobals(ProcessContext&)
{
    NoteSwitch();
}

void LanguageProcessGlobals::RestoreLanguageGlobals(const ProcessContext&)
{
    NoteSwitch();
}
