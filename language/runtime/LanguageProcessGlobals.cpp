// The copy of the language's process-wide words in and out of a process's
// context block.
#include "language/runtime/LanguageProcessGlobals.h"

#include "language/runtime/CallFrameEvaluation.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ResolvedVariables.h"

void LanguageProcessGlobals::SaveLanguageGlobals(ProcessContextBlock& block)
{
    block.languageError = LastLanguageError;
    InterpreterProcessState& interpreter = block.interpreter;
    interpreter.currentFrame = CurrentMethodFrame;
    interpreter.stackReserve = StackReserve;
    interpreter.methodByNameDepth = MethodByNameDepth;
    interpreter.evaluationNesting = EvaluationNestingCount;
    interpreter.outermostStack = OutermostStackPosition();
    interpreter.editRequestFlag = EditRequestFlag;
    // Another process runs from here: what a call checked no longer holds,
    // and the other process may change lines.
    MoveStatementEpoch();
    MoveVariableSetEpoch();
    MoveLineCheckStamp();
}

void LanguageProcessGlobals::RestoreLanguageGlobals(const ProcessContextBlock& block)
{
    LastLanguageError = block.languageError;
    const InterpreterProcessState& interpreter = block.interpreter;
    CurrentMethodFrame = static_cast<MethodFrame*>(interpreter.currentFrame);
    StackReserve = interpreter.stackReserve;
    MethodByNameDepth = interpreter.methodByNameDepth;
    EvaluationNestingCount = interpreter.evaluationNesting;
    SetOutermostStackPosition(interpreter.outermostStack);
    EditRequestFlag = interpreter.editRequestFlag;
    MoveStatementEpoch();
    MoveVariableSetEpoch();
    MoveLineCheckStamp();
}
