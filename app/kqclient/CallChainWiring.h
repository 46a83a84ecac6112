// The per-process call chain as the program hands it its delegate at start-up:
// each language process's context holds its chain, event-context word and
// debugger flags (process/LanguageProcess.h); the language runtime
// answers the current local set, a method frame's code id, the storage of
// locals and compiled mode (language/runtime/CallFrameEvaluation.h).
#pragma once

// Hands the delegate in (SetCallChainDelegate); safe to call again.
void RegisterCallChainHooks();
// Takes it back.
void UnregisterCallChainHooks();
