// The composition root's wiring of the language into the process layer.
#include "app/kqclient/ProcessGlobalsWiring.h"

#include "language/runtime/LanguageProcessGlobals.h"

#include "process/ProcessScheduler.h"

namespace {

LanguageProcessGlobals sLanguageGlobals;

} // namespace

void RegisterLanguageProcessGlobals()
{
    SetProcessGlobalsDelegate(sLanguageGlobals);
}

void UnregisterLanguageProcessGlobals()
{
    ResetProcessGlobalsDelegate();
}
