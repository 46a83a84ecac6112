// The expression evaluator: computes the value of tokenized code strictly
// from left to right with one running result (no precedence; parentheses
// are the only grouping), combining operands with OperateValues. Constants,
// parameters, parentheses and indexes of texts and BLOBs are evaluated
// here, calls go to CodeCalls.h and statements to StatementExecution.h;
// fields, variables, the name-of form and pointers are read by the variable
// layer (VariableOperands.h); a compiled formula runs through the method
// execution delegate. Every failure is a
// language error raised through RaiseEvalError and left in the last
// language-error word; the result cell is always written (undefined on
// failure). Each nesting level checks the stack, so deep nesting ends with
// -9996 instead of an overflow. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct MethodFrame;
struct ValueCell;

// The state of one evaluation, on the native stack of EvaluateFormula.
struct EvalContext {
    int16_t position = 0;            // token position in the code block
    uint8_t endedBySemicolon = 0;    // how the last EvaluateExpression ended
    uint8_t endedByCloseParen = 0;
    int16_t errorPosition = 0;       // where the token last read begins
    void* tablePath = nullptr;
    void* recordContext = nullptr;
    Handle code = nullptr;
    int16_t tableNumber = 0;
    uint8_t eventCode = 0;
    void* entryContext = nullptr;
    int16_t parameterCount = -1;
    Handle parameterCells = nullptr;
    MethodFrame* frame = nullptr;
    // The token read last at readFrom (keywords skipped): a look at the
    // next token followed by its read, or a read after a look, walks the
    // block once. Never a real constant, whose copy lives in a shared ring.
    int16_t readFrom = -1;
    int16_t readTo = 0;
    int16_t readStart = 0;
    const uint8_t* readToken = nullptr;
    // The number of the code's decoded form (LinePlans.h) as the caller
    // checked it for this very line, under the line-check stamp that still
    // holds; -1 when the caller checked none.
    int32_t decodedForm = -1;
};

// Set before an expression that may be followed by an assignment target:
// the next EvaluateExpression ends before TokAssign or TokDereference and
// leaves the position on it. Cleared when EvaluateExpression starts.
extern uint8_t StopAtTarget;

// Language errors of the evaluator.
constexpr int16_t kErrIndexNotNumeric = 7;
constexpr int16_t kErrNotAText = 8;
constexpr int16_t kErrBraceIndexNotNumeric = 46;
constexpr int16_t kErrUnknownName = 48;
constexpr int16_t kErrAssignInExpression = 49;
constexpr int16_t kErrOperatorWithoutOperand = 50;
constexpr int16_t kErrBlobIndexOutside = 53;
constexpr int16_t kErrNotAvailable = 60;

// Evaluates the code into result (statement 0) or runs it as a statement
// (statement 1, result undefined). Without a frame one is built from the
// arguments; the frame is CurrentMethodFrame during the call. The result
// cell is taken as empty (what it held is not released). Nothing is
// evaluated while an error is pending, nor for an aborted process (which
// leaves 4448). decodedForm, when given, is the code's decoded form as the
// caller checked it (EvalContext).
void EvaluateFormula(void* tablePath, void* recordContext, Handle code, uint8_t statement, ValueCell* result,
    int16_t tableNumber, uint8_t eventCode, void* entryContext, int16_t parameterCount, Handle parameterCells,
    MethodFrame* frame, int32_t decodedForm = -1);
// One expression from the context's position into result (cleared first).
void EvaluateExpression(ValueCell* result, EvalContext* context);
// Read, or look at, the next token; keyword tokens are skipped. The
// pointer is valid until the code block moves.
void NextEvalToken(EvalContext* context, const uint8_t** token);
void PeekEvalToken(EvalContext* context, const uint8_t** token);
void RaiseEvalError(EvalContext* context, int16_t code);
// The value of a constant token (as NextEvalToken hands it out) into an
// empty cell; an unknown subtype leaves the cell as it is.
void ReadConstantToken(const uint8_t* token, ValueCell* operand);

// Longint unchanged, Real rounded in the current mode, anything else 0.
int32_t ValueToLong(const ValueCell* cell);
// A Longint cell takes n, a Long64 cell 0, any other cell becomes a Real.
void SetValueLong(int32_t n, ValueCell* cell);
