// The program's wiring of the per-process call chain.
#include "app/kqclient/CallChainWiring.h"

#include "process/LanguageProcess.h"
#include "language/runtime/CallFrameEvaluation.h"
#include "structure/CallChain.h"

void RegisterCallChainHooks()
{
    // The runtime answers for the locals and compiled mode, the processes
    // for their chains, words and flags.
    static RuntimeCallChain chain(ProcessCallChain());
    SetCallChainDelegate(chain);
}

void UnregisterCallChainHooks()
{
    ResetCallChainDelegate();
}
