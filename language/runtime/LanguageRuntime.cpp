// Start-up and shutdown of the language runtime.
#include "language/runtime/LanguageRuntime.h"

#include "language/runtime/CodeCalls.h"
#include "language/runtime/CommandSyntax.h"
#include "language/runtime/CommandDispatch.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/TokenTextRegistration.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableOperands.h"
#include "language/runtime/VariableSets.h"
#include "language/runtime/VariableStatementHooks.h"

#include "framework/core/RealNumbers.h"

namespace {

void DispatchFromCode(int16_t command, ValueCell* result, void* const* arguments, int16_t count, uint8_t, void*)
{
    DispatchCommandAt(command, result, arguments, count);
}

} // namespace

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
    // Commands called from code find their parameters in the syntax
    // tables and reach the command library through the dispatch.
    CommandCallHooks calls = CurrentCommandCallHooks();
    calls.syntaxTable = [](int16_t command, int32_t* size, void*) { return LoadedCommandSyntax(command, size); };
    calls.dispatchCommand = DispatchFromCode;
    SetCommandCallHooks(calls);
    // The structure layer prints, tokenizes and walks code through us.
    RegisterTokenTextHooks();
}

void LanguageRuntimeShutdown()
{
    ReleaseInterprocessVariables();
    StopErrorReporting();
    ReleaseCommandSyntax();
}
