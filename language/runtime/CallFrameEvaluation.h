// Evaluation of an expression in the context of a frame of the running
// process's call chain (structure/CallChain.h), as watch expressions and
// break conditions need it: the frame's record context, table, parameters
// and local variables are those the expression sees, errors only leave
// their code (no alert, no error handler method), and the process's
// flags, locals and error handler are as they were afterwards. Also what
// the call chain asks of the runtime: the current local set, a method
// context's code id and the storage of its locals. One thread.
#pragma once

#include "process/ProcessContext.h"
#include "structure/CallChain.h"

#include "platform/toolbox/TbTypes.h"

struct MethodFrame;
struct ValueCell;

// Evaluations in a call frame under way, in the running process (a word
// of its context).
struct EvaluationNestingAccess {
    static int16_t& Of(ProcessContext& context) { return context.interpreter.evaluationNesting; }
};
inline constexpr ProcessContextWord<int16_t, EvaluationNestingAccess> EvaluationNestingCount{};

// Evaluates the tokenized expression into result (undefined first) in the
// frame's context (a MethodFrame bound on the chain), or without a frame
// in the process's own context under an expression entry of the chain.
// A frame below the top of the chain is evaluated with an empty chain of
// its own, so that calls made by the expression stack above nothing.
// Answers the language error the evaluation left (0 for none); the last
// language-error word is as it was before the call.
int16_t EvaluateInCallFrame(MethodFrame* frame, Handle expression, ValueCell* result);

// The call chain's delegate with the language runtime's answers: the
// owner's current local set, a method context's code id, the locals of a
// context and a saved set for AStack::LocalsSize, and compiled mode. The
// process's part (its chain, event-context word and debugger flags) is
// asked of the process level it is made with.
// Made over the processes' own level (ProcessCallChain), it is the
// runtime's own chain while it is the chain's delegate: the runtime's calls
// then read the current process's chain and compiled mode straight
// (PassBoundProcCallOnOwnChain).
class RuntimeCallChain : public CallChainDelegate {
public:
    explicit RuntimeCallChain(CallChainDelegate& processLevel);
    ~RuntimeCallChain() override;
    RuntimeCallChain(const RuntimeCallChain&) = delete;
    RuntimeCallChain& operator=(const RuntimeCallChain&) = delete;
    void* CurrentLocals(void* owner) override;
    bool KnowsMethodContexts() override { return true; }
    int16_t MethodContextCodeId(void* methodContext) override;
    void ForEachLocal(void* methodContext, void* locals, void (*visit)(int16_t type, int32_t length, void* data),
        void* data) override;
    bool CompiledMode() override;

    int32_t EventContextWord(void* owner) override { return fProcessLevel.EventContextWord(owner); }
    void SetTitleSet(void* owner, bool set) override { fProcessLevel.SetTitleSet(owner, set); }
    bool TitleSet(void* owner) override { return fProcessLevel.TitleSet(owner); }
    bool DebuggerFlag(void* owner) override { return fProcessLevel.DebuggerFlag(owner); }
    void SetDebuggerFlag(void* owner, bool set) override { fProcessLevel.SetDebuggerFlag(owner, set); }
    AStack* CurrentChain() override { return fProcessLevel.CurrentChain(); }
    bool SetCurrentChain(AStack* chain) override { return fProcessLevel.SetCurrentChain(chain); }

private:
    CallChainDelegate& fProcessLevel;
};

// What PassBoundProcCallOnChain does for a project method the runtime ran
// in one step, while the chain's delegate is the runtime's own over the
// processes' level: the chain and compiled mode read here, without the
// delegates' calls, and the pass made when the chain has room (no method
// context is needed then). False, nothing done, when the caller must call
// PassBoundProcCallOnChain itself (another delegate, or a chain that must
// grow for the entry). interpreted: the caller knows no compiled code runs
// (it asked since, and nothing run after could change it).
bool PassBoundProcCallOnOwnChain(void* locals, bool interpreted = false);
// The same, telling the chain it passed on (null: the process has none, or
// compiled code took the pass): a caller that runs the same call again with
// nothing run between may pass on that chain itself (PassBoundProcOnKnownChain).
bool PassBoundProcCallOnOwnChain(void* locals, bool interpreted, AStack** passedOn);
// A pass on the chain a pass just before went on, nothing run since (the
// chain, its delegate and the process are still the ones it found).
[[gnu::always_inline]] inline bool PassBoundProcOnKnownChain(AStack* chain, void* locals)
{
    if (chain == nullptr)
        return true;
    if (chain->Count() == 0)
        chain->SetKeepTitle(false);
    return chain->PassBoundProc(locals);
}
