// The evaluator's loop. Rules of one expression level:
//  1. The stack is checked first; too little ends the level (and, through
//     the close-parenthesis mark, every caller reading arguments).
//  2. The running result starts undefined with the pending operator 3, so
//     the first operand becomes the result unchanged.
//  3. Where an operand is expected, an operator is a sign (1 toggles the
//     negation, 3 is ignored, any other is error 50); after an operand it is
//     the pending operator.
//  4. An operand is computed, its postfix index applied, then combined:
//     result := result op operand. The loop stops at the first pending
//     error or at a closing token, which it consumes.
#include "language/runtime/ExpressionEvaluator.h"

#include "language/runtime/CellReset.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/DeveloperToolsHooks.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/NamedConstants.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VariableOperands.h"

#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

uint8_t StopAtTarget = 0;

namespace {

constexpr uint8_t kPendingFirstOperand = kOpMultiply;

bool IsKeyword(uint8_t kind)
{
    return (kind >= TokWhile && kind <= TokEndCase) || (kind >= TokFor && kind <= TokUntil);
}

bool IsNumber(const ValueCell* cell)
{
    const uint8_t type = CellType(cell);
    return type == kCellReal || type == kCellLongint || type == kCellInteger;
}

// The index an index expression gave, for a cell IsNumber accepted.
int32_t IndexValue(const ValueCell* cell)
{
    if (CellType(cell) == kCellInteger)
        return CellWord(cell, kCellValueOffset);
    return ValueToLong(cell);
}

int16_t Word(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int32_t Long(const uint8_t* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Moves a cell's content into another, which is released first; the source
// is left undefined and owns nothing.
void MoveValue(ValueCell* source, ValueCell* destination)
{
    if (source == destination)
        return;
    ClearValue(destination);
    CopyCellFields(destination, source);
    ResetCellFields(source);
}

// Evaluates the index expression that follows an opening index token into
// index; false (with code raised) when it is not a number.
bool ReadIndex(EvalContext* context, int16_t notNumeric, int32_t* index)
{
    ValueCell value;
    ResetCellFields(&value);
    EvaluateExpression(&value, context);
    if (LastLanguageError != 0) {
        ClearValue(&value);
        return false;
    }
    const bool numeric = IsNumber(&value);
    if (numeric)
        *index = IndexValue(&value);
    ClearValue(&value);
    if (!numeric)
        RaiseEvalError(context, notNumeric);
    return numeric;
}

// The one-character text at the 1-based index of a Text or FixedString,
// replacing the cell. An index outside the text gives an empty text.
void TakeCharacter(ValueCell* cell, int32_t index)
{
    unsigned char one[2] = {0, 0};
    if (CellType(cell) == kCellText) {
        const int16_t length = CellWord(cell, kCellTextLengthOffset);
        Handle text = CellHandle(cell, kCellTextHandleOffset);
        if (text != nullptr && index >= 1 && index <= length && index <= TbGetHandleSize(text)) {
            one[0] = 1;
            one[1] = uint8_t((*text)[index - 1]);
        }
        ClearValue(cell);
        ResetCellFields(cell);
        PStringToTextValue(one, cell);
        return;
    }
    // A FixedString keeps its type and capacity.
    const unsigned char* string = cell->bytes + kCellFixedStringOffset;
    if (index >= 1 && index <= string[0] && CellWord(cell, kCellFixedCapacityOffset) >= 1) {
        one[0] = 1;
        one[1] = string[index];
    }
    cell->bytes[kCellFixedStringOffset] = one[0];
    cell->bytes[kCellFixedStringOffset + 1] = one[1];
}

// The postfix forms of an operand: dereference of a pointer, then a
// character index on a text or a byte index on a BLOB.
void ApplyPostfix(EvalContext* context, ValueCell* operand)
{
    const uint8_t* token = nullptr;
    if (CellType(operand) == kCellPointer) {
        PeekEvalToken(context, &token);
        if (token[0] == TokDereference && DereferencePointer(context, operand))
            NextEvalToken(context, &token);
        if (LastLanguageError != 0)
            return;
    }
    PeekEvalToken(context, &token);
    const uint8_t type = CellType(operand);
    if (token[0] == TokOpenCharIndex && (type == kCellText || type == kCellFixedString)) {
        NextEvalToken(context, &token);
        int32_t index = 0;
        if (ReadIndex(context, kErrIndexNotNumeric, &index))
            TakeCharacter(operand, index);
        return;
    }
    if (token[0] == TokOpenBrace && type == kCellBlob) {
        NextEvalToken(context, &token);
        int32_t index = 0;
        if (!ReadIndex(context, kErrIndexNotNumeric, &index))
            return;
        const int32_t size = CellLong(operand, kCellDataSizeOffset);
        Handle data = CellHandle(operand, kCellDataHandleOffset);
        int32_t byte = 0;
        if (data != nullptr && index >= 0 && index < size && index < TbGetHandleSize(data))
            byte = uint8_t((*data)[index]);
        else
            RaiseEvalError(context, kErrBlobIndexOutside);
        ClearValue(operand);
        ResetCellFields(operand);
        SetCellType(operand, kCellLongint);
        SetCellLong(operand, kCellValueOffset, byte);
    }
}

} // namespace

// A constant token's value.
void ReadConstantToken(const uint8_t* token, ValueCell* operand)
{
    switch (token[2]) {
    case kConstantString:
        PStringToTextValue(token + 4, operand);
        break;
    case kConstantReal: {
        double value;
        std::memcpy(&value, token + 4, sizeof value);
        SetCellType(operand, kCellReal);
        SetCellReal(operand, kCellValueOffset, value);
        break;
    }
    case kConstantDate:
        SetCellType(operand, kCellDate);
        std::memcpy(operand->bytes + kCellDateOffset, token + 4, 6);
        break;
    case kConstantLongint:
    case kConstantTime:
        SetCellType(operand, token[2] == kConstantLongint ? kCellLongint : kCellTime);
        SetCellLong(operand, kCellValueOffset, Long(token + 4));
        break;
    case kConstantLong64:
        SetCellType(operand, kCellLong64);
        std::memcpy(operand->bytes + kCellValueOffset, token + 4, 8);
        break;
    default:
        break;
    }
}

namespace {

// A deep copy of parameter n, or undefined when the method has no such
// parameter (the cells' block must hold it too).
void ReadParameter(EvalContext* context, int32_t n, ValueCell* operand)
{
    Handle cells = context->parameterCells;
    if (cells == nullptr || n < 0 || n > context->parameterCount)
        return;
    if (int64_t(n + 1) * int64_t(sizeof(ValueCell)) > int64_t(TbGetHandleSize(cells)))
        return;
    HandleLockGuard lock(cells);
    DuplicateValue(reinterpret_cast<const ValueCell*>(*cells) + n, operand);
}

void ParameterOperand(EvalContext* context, const uint8_t* token, ValueCell* operand)
{
    if (CompiledCodeActive()) {
        RaiseEvalError(context, kErrNotAvailable);
        return;
    }
    int32_t n = Word(token + 2);
    if (n == -1) {
        const uint8_t* brace = nullptr;
        PeekEvalToken(context, &brace);
        if (brace[0] != TokOpenBrace) {
            RaiseEvalError(context, kErrBraceIndexNotNumeric);
            return;
        }
        NextEvalToken(context, &brace);
        if (!ReadIndex(context, kErrBraceIndexNotNumeric, &n))
            return;
    }
    ReadParameter(context, n, operand);
}

// Computes the operand starting with token; false when the token is no
// operand the evaluator or the variable layer knows.
void ReadOperand(EvalContext* context, const uint8_t* token, ValueCell* operand)
{
    switch (token[0]) {
    case TokConstant:
        ReadConstantToken(token, operand);
        return;
    case TokOpenParen:
        EvaluateExpression(operand, context);
        return;
    case TokParameter:
        ParameterOperand(context, token, operand);
        return;
    case TokCommand:
        CallCommandInExpression(context, Word(token + 2), operand);
        return;
    case TokMethodCall: {
        unsigned char name[kMaxTokenName + 1];
        name[0] = uint8_t(std::min<int32_t>(token[2], kMaxTokenName));
        std::memcpy(name + 1, token + 3, name[0]);
        CallProjectMethod(context, name, operand);
        return;
    }
    case TokPluginCommand:
        CallPluginCommand(token, context, operand);
        return;
    case TokConstantRef:
        if (!ReadNamedConstant(token, operand))
            RaiseEvalError(context, kErrNotAvailable);
        return;
    default:
        break;
    }
    if (!ReadVariableOperand(context, token, operand))
        RaiseEvalError(context, kErrNotAvailable);
}

double RealOf(const ValueCell* cell)
{
    double value;
    std::memcpy(&value, cell->bytes + kCellValueOffset, sizeof value);
    return value;
}

// result := result op operand for a Real operand where OperateValues
// computes it on doubles alone, leaving what it leaves: a new Real cell
// (nothing set but the type and the value) holding the first operand (its
// copy, negated when asked) or + - * / of two Reals as RealOperator
// computes them. False when OperateValues must.
bool ApplyRealOperator(ValueCell* result, const ValueCell* operand, uint8_t op, bool negate)
{
    if (operand->bytes[kCellTypeOffset] != kCellReal)
        return false;
    double right = RealOf(operand);
    if (negate)
        right = -right;
    const uint8_t type = result->bytes[kCellTypeOffset];
    double combined = right;
    if (type != kCellUndefined || op != kOpMultiply) {
        if (type != kCellReal || (op != kOpAdd && op != kOpSubtract && op != kOpMultiply && op != kOpDivide))
            return false;
        const double left = RealOf(result);
        // Which NaN a sum or a product of two NaNs keeps depends on the
        // order the compiled code takes them in: the operator's own code
        // decides.
        if (left != left || right != right)
            return false;
        combined = op == kOpAdd ? left + right
            : op == kOpSubtract ? left - right
            : op == kOpMultiply ? left * right
                                : left / right;
    }
    // An undefined or Real result owns nothing.
    ResetCellFields(result);
    result->bytes[kCellTypeOffset] = kCellReal;
    std::memcpy(result->bytes + kCellValueOffset, &combined, sizeof combined);
    return true;
}

void ApplyOperator(EvalContext* context, ValueCell* result, ValueCell* operand, uint8_t op, bool negate,
    int16_t operandPosition)
{
    if (ApplyRealOperator(result, operand, op, negate))
        return;
    ValueCell combined;
    ResetCellFields(&combined);
    const int16_t error = OperateValues(result, operand, op, &combined, negate);
    MoveValue(&combined, result);
    if (error != 0) {
        context->errorPosition = operandPosition;
        RaiseEvalError(context, error);
    }
}

// The character index met after an operand, on the result so far.
void IndexResult(EvalContext* context, ValueCell* result)
{
    const uint8_t type = CellType(result);
    if (type != kCellText && type != kCellFixedString) {
        RaiseEvalError(context, kErrNotAText);
        return;
    }
    int32_t index = 0;
    if (ReadIndex(context, kErrIndexNotNumeric, &index))
        TakeCharacter(result, index);
}

void ReadToken(EvalContext* context, const uint8_t** token, bool move)
{
    int16_t position = context->position;
    const uint8_t* read = nullptr;
    if (context->readFrom == position && context->readToken != nullptr) {
        context->errorPosition = context->readStart;
        position = context->readTo;
        read = context->readToken;
    } else {
        do {
            context->errorPosition = position;
            NextTokenInPlace(context->code, &read, &position);
            if (read[0] == TokEnd)
                break;
        } while (IsKeyword(read[0]));
        const bool shared = read[0] == TokConstant && read[2] == kConstantReal;
        context->readFrom = shared ? int16_t(-1) : context->position;
        context->readTo = position;
        context->readStart = context->errorPosition;
        context->readToken = read;
    }
    if (move) {
        context->position = position;
    } else {
        context->errorPosition = position;
    }
    *token = read;
}

} // namespace

// --- tokens and errors ---

void NextEvalToken(EvalContext* context, const uint8_t** token)
{
    ReadToken(context, token, /*move=*/true);
}

void PeekEvalToken(EvalContext* context, const uint8_t** token)
{
    ReadToken(context, token, /*move=*/false);
}

void RaiseEvalError(EvalContext* context, int16_t code)
{
    ShowRuntimeErrorAlert(code, 0, context->code, context->errorPosition, nullptr, 0);
}

// --- numbers ---

int32_t ValueToLong(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellLongint:
        return CellLong(cell, kCellValueOffset);
    case kCellReal:
        return RealToLong(CellReal(cell, kCellValueOffset));
    default:
        return 0;
    }
}

void SetValueLong(int32_t n, ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellLongint:
        SetCellLong(cell, kCellValueOffset, n);
        return;
    case kCellLong64:
        std::memset(cell->bytes + kCellValueOffset, 0, 8);
        return;
    default:
        // What the cell owned is released before it becomes a number.
        ClearValue(cell);
        ResetCellFields(cell);
        SetCellType(cell, kCellReal);
        SetCellReal(cell, kCellValueOffset, double(n));
        return;
    }
}

// --- evaluation ---

void EvaluateExpression(ValueCell* result, EvalContext* context)
{
    ClearValue(result);
    ResetCellFields(result);
    context->endedBySemicolon = 0;
    context->endedByCloseParen = 0;
    if (!CheckStackFor(kEvaluatorStackNeed)) {
        context->endedByCloseParen = 1;
        return;
    }
    const bool stopAtTarget = StopAtTarget != 0;
    StopAtTarget = 0;
    uint8_t pending = kPendingFirstOperand;
    bool expectOperand = true;
    bool negate = false;
    bool first = true;
    uint8_t endedBy = TokEnd;
    bool ended = false;
    while (!ended && LastLanguageError == 0) {
        const int16_t before = context->position;
        const uint8_t* token = nullptr;
        NextEvalToken(context, &token);
        const uint8_t kind = token[0];
        const int16_t tokenPosition = context->errorPosition;
        switch (kind) {
        case TokEnd:
        case TokSemicolon:
        case TokCloseParen:
        case TokCloseBrace:
        case TokCloseCharIndex:
            endedBy = kind;
            ended = true;
            break;
        case TokOperator:
            if (!expectOperand) {
                pending = token[2];
                expectOperand = true;
            } else if (token[2] == kOpSubtract) {
                negate = !negate;
            } else if (token[2] != kOpMultiply) {
                RaiseEvalError(context, kErrOperatorWithoutOperand);
            }
            break;
        case TokAssign:
            if (stopAtTarget) {
                context->position = before;
                ended = true;
            } else if (!first) {
                RaiseEvalError(context, kErrAssignInExpression);
            }
            break;
        case TokUnknownName:
            RaiseEvalError(context, kErrUnknownName);
            ended = true;
            break;
        case TokOpenCharIndex:
            if (!expectOperand) {
                IndexResult(context, result);
                break;
            }
            RaiseEvalError(context, kErrNotAText);
            break;
        default: {
            if (kind == TokDereference && stopAtTarget) {
                context->position = before;
                ended = true;
                break;
            }
            ValueCell operand;
            ResetCellFields(&operand);
            ReadOperand(context, token, &operand);
            if (LastLanguageError == 0)
                ApplyPostfix(context, &operand);
            if (LastLanguageError == 0)
                ApplyOperator(context, result, &operand, pending, negate, tokenPosition);
            ClearValue(&operand);
            pending = kPendingFirstOperand;
            negate = false;
            expectOperand = false;
            break;
        }
        }
        first = false;
    }
    context->endedBySemicolon = endedBy == TokSemicolon ? 1 : 0;
    context->endedByCloseParen = endedBy == TokCloseParen ? 1 : 0;
}

void EvaluateFormula(void* tablePath, void* recordContext, Handle code, uint8_t statement, ValueCell* result,
    int16_t tableNumber, uint8_t eventCode, void* entryContext, int16_t parameterCount, Handle parameterCells,
    MethodFrame* frame, int32_t decodedForm)
{
    ResetCellFields(result);
    OutermostStackMark mark;
    ServiceDebugWindowIfOpen();
    MethodFrame* const saved = CurrentMethodFrame;
    if (code != nullptr && TbGetHandleSize(code) >= kCodeHeaderSize
        && Word(reinterpret_cast<const uint8_t*>(*code) + kCodeUsedLengthOffset) == kCompiledFormulaLength) {
        if (frame != nullptr) {
            CurrentMethodFrame = frame;
            frame->currentStatement = nullptr;
        }
        ValueCell computed;
        ResetCellFields(&computed);
        if (TbGetHandleSize(code) >= kCompiledFormulaArgumentOffset + 4) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*code);
            RunCompiledFormula(Long(bytes + kCompiledFormulaRoutineOffset),
                Long(bytes + kCompiledFormulaArgumentOffset), &computed);
        }
        if (statement == 0)
            std::memcpy(result, &computed, sizeof(ValueCell));
        else
            ClearValue(&computed);
        CurrentMethodFrame = saved;
        return;
    }
    // A frame of its own only when the caller gives none.
    std::optional<MethodFrame> built;
    if (frame == nullptr) {
        built.emplace();
        built->tableNumber = int16_t(std::abs(int32_t(tableNumber)));
        built->tablePath = tablePath;
        built->recordContext = recordContext;
        built->formContext = FormContextOf(entryContext);
        built->entryContext = entryContext;
        built->eventCode = eventCode;
        built->parameterCount = parameterCount;
        built->parameterCells = parameterCells;
        frame = &*built;
    }
    CurrentMethodFrame = frame;
    frame->currentStatement = code;
    if (CurrentProcessState()->aborted != 0) {
        LastLanguageError = kProcessAbortedError;
    } else if (LastLanguageError == 0 && code != nullptr) {
        EvalContext context;
        context.tablePath = tablePath;
        context.recordContext = recordContext;
        context.code = code;
        context.tableNumber = tableNumber;
        context.eventCode = eventCode;
        context.entryContext = entryContext;
        context.parameterCount = parameterCount;
        context.parameterCells = parameterCells;
        context.frame = frame;
        context.decodedForm = decodedForm;
        HandleLockGuard lock(code);
        if (statement != 0) {
            // A plain assignment runs from its decoded form.
            if (!RunPlannedStatement(&context))
                ExecuteStatement(&context, /*noCode=*/0);
        } else if (!RunPlannedCondition(&context, result)) {
            EvaluateExpression(result, &context);
        }
    }
    CurrentMethodFrame = saved;
}
