// Evaluation of an expression in the context of a frame of the running
// process's call chain (structure/CallChain.h), as watch expressions and
// break conditions need it: the frame's record context, table, parameters
// and local variables are those the expression sees, errors only leave
// their code (no alert, no error handler method), and the process's
// flags, locals and error handler are as they were afterwards. Also what
// the call chain asks of the runtime: the current local set, a method
// context's code id and the storage of its locals. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct CallChainHooks;
struct MethodFrame;
struct ValueCell;

// Evaluations in a call frame under way.
extern int16_t EvaluationNestingCount;

// Evaluates the tokenized expression into result (undefined first) in the
// frame's context (a MethodFrame bound on the chain), or without a frame
// in the process's own context under an expression entry of the chain.
// A frame below the top of the chain is evaluated with an empty chain of
// its own, so that calls made by the expression stack above nothing.
// Answers the language error the evaluation left (0 for none); the last
// language-error word is as it was before the call.
int16_t EvaluateInCallFrame(MethodFrame* frame, Handle expression, ValueCell* result);

// Fills the call chain's routines that the language runtime answers: the
// owner's current local set, a method context's code id, the locals of a
// context and a saved set for AStack::LocalsSize, and compiled mode. The
// process's part (its chain, event-context word and debugger flags) is
// left to the layer that keeps processes.
void InstallCallChainRuntimeHooks(CallChainHooks* hooks);
