// The main fiber's context and the pointer to the running one.
#include "process/ProcessContext.h"

ProcessLanguageState gProgramLanguageState{};

namespace {

// Current at start and outside every process.
ProcessContext sMainFiberContext{};

} // namespace

ProcessContext* gCurrentProcessContext = &sMainFiberContext;

ProcessContext& MainFiberProcessContext()
{
    return sMainFiberContext;
}
