// Start-up and shutdown of the language runtime.
#include "language/runtime/LanguageRuntime.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/RealNumbers.h"

void LanguageRuntimeStartup()
{
    RegisterValueCellServices();
    StartErrorReporting();
    ComparisonTolerance = kDefaultComparisonTolerance;
}

void LanguageRuntimeShutdown()
{
    StopErrorReporting();
}
