// The language's side of a process switch. Its per-process words (the last
// language error, the current method frame and the interpreter's other
// execution words, the method-execution state and the variables through
// the language context) are fields of the process's context, which the
// scheduler makes current by one pointer; nothing is copied. What a switch
// does change is what a running call may keep of its checks: the restore of
// the side that runs next moves the interpreter's epochs (every switch
// restores that side before its code runs). The composition root hands one
// to the scheduler (SetProcessGlobalsDelegate), which makes its note at
// every switch (in line, from the counters SwitchNote names).
#pragma once

#include "process/ProcessScheduler.h"

class LanguageProcessGlobals final : public ProcessGlobalsDelegate {
public:
    void SaveLanguageGlobals(ProcessContext& context) override;
    void RestoreLanguageGlobals(const ProcessContext& context) override;
    // The save keeps nothing (the words stay in the context).
    bool SavesLanguageGlobals() const override { return false; }
    // The restore only moves the interpreter's epochs: the scheduler moves
    // them in line.
    const ProcessSwitchNote* SwitchNote() const override;
};
