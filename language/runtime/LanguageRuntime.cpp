// Start-up and shutdown of the language runtime.
#include "language/runtime/LanguageRuntime.h"

#include "language/runtime/CommandSyntax.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/TokenTextRegistration.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/RealNumbers.h"

void LanguageRuntimeStartup()
{
    RegisterValueCellServices();
    StartErrorReporting();
    ComparisonTolerance = kDefaultComparisonTolerance;
    // The structure layer prints, tokenizes and walks code through us.
    RegisterTokenTextHooks();
}

void LanguageRuntimeShutdown()
{
    ReleaseInterprocessVariables();
    StopErrorReporting();
    ReleaseCommandSyntax();
}
