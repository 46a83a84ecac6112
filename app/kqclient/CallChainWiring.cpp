// The program's wiring of the per-process call chain.
#include "app/kqclient/CallChainWiring.h"

#include "process/LanguageProcess.h"
#include "language/runtime/CallFrameEvaluation.h"
#include "structure/CallChain.h"

void RegisterCallChainHooks()
{
    CallChainHooks hooks = {};
    InstallCallChainProcessHooks(&hooks);
    InstallCallChainRuntimeHooks(&hooks);
    SetCallChainHooks(hooks);
}

void UnregisterCallChainHooks()
{
    SetCallChainHooks({});
}
