// The language as the process layer sees it: the scheduler copies the
// language's process-wide words (the last language error, the current
// method frame, the interpreter's execution words) in and out of each
// process's context block at every switch, through the language's delegate
// handed here.
#pragma once

// Hands the language's delegate to the scheduler; safe to call again.
void RegisterLanguageProcessGlobals();
// Returns the scheduler to the null delegate.
void UnregisterLanguageProcessGlobals();
