// The language's process-wide words as the scheduler keeps them for each
// process: the last language error, the current method frame and the
// interpreter's other execution words. The composition root hands one to
// the scheduler (SetProcessGlobalsDelegate), which calls it at every
// switch. The process's method-execution state and variables need no copy:
// they live in its language context, which the scheduler restores itself.
#pragma once

#include "process/ProcessScheduler.h"

class LanguageProcessGlobals final : public ProcessGlobalsDelegate {
public:
    void SaveLanguageGlobals(ProcessContextBlock& block) override;
    void RestoreLanguageGlobals(const ProcessContextBlock& block) override;
};
