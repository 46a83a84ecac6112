// Registers the scheduler's answers in the tables through which the lower
// layers reach it: the scheduler table of the foundation
// (framework/core/SchedulerHooks.h) and the window framework's per-process
// queues (framework/ui/ShellProcessHooks.h). Called once by the shell's
// start-up; UnregisterSchedulerHooks restores the single-process answers.
#pragma once

void RegisterSchedulerHooks();
void UnregisterSchedulerHooks();
