// Start-up and shutdown of the language runtime.
#include "language/runtime/LanguageRuntime.h"

#include "language/runtime/CommandSyntax.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/TokenTextRegistration.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableOperands.h"
#include "language/runtime/VariableSets.h"
#include "language/runtime/VariableStatementHooks.h"

#include "framework/core/RealNumbers.h"

void LanguageRuntimeStartup()
{
    RegisterValueCellServices();
    StartErrorReporting();
    ComparisonTolerance = kDefaultComparisonTolerance;
    // Expressions read and write variables, elements and fields.
    RegisterVariableEvaluatorHooks();
    // Statements assign to variables, array elements and fields.
    RegisterVariableStatementHooks();
    RegisterFieldStatementHooks();
    // The structure layer prints, tokenizes and walks code through us.
    RegisterTokenTextHooks();
}

void LanguageRuntimeShutdown()
{
    ReleaseInterprocessVariables();
    StopErrorReporting();
    ReleaseCommandSyntax();
}
