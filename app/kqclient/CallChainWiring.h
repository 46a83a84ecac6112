// The per-process call chain as the program fills its hooks at start-up:
// each language process's context holds its chain, event-context word and
// debugger flags (process/LanguageProcess.h); the language runtime
// answers the current local set, a method frame's code id, the storage of
// locals and compiled mode (language/runtime/CallFrameEvaluation.h).
#pragma once

// Fills the table (SetCallChainHooks); safe to call again.
void RegisterCallChainHooks();
// Empties it again.
void UnregisterCallChainHooks();
