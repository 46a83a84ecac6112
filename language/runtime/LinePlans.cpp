// Decoded statement lines. How a line is decoded:
//  1. Tokens are read as the evaluator reads them (keywords skipped).
//  2. The first is a variable token, the second the assignment; then the
//     expression: an operand where one is expected (a sign before it
//     toggles the negation or is read over, as the evaluator does), an
//     operator after it, parentheses nesting at most kMaxPlanDepth deep.
//  3. The line ends with the expression; or the expression is one call
//     of a project method, its arguments plain expressions between
//     semicolons. A command with a registered Real function and as many
//     arguments as it registered is an operand, its arguments plain
//     expressions; it runs as the function on Real arguments (any other
//     argument gives up). Anything else (another command, a field, an
//     index of an operand, a pointer, an unknown name) leaves the line to
//     the ordinary way, and the table remembers that too.
// How a decoded line runs: each operand is read (a variable through its
// resolved record, as a read by name would find it, texts copied as the
// evaluator copies them) and combined into the running result of its
// level with OperateValues, as the evaluator combines them; the result is
// then stored as AssignToVariable stores it. An assignment that appends a
// text to the same text variable appends in place, to the variable's own
// block, with the same characters, the same cut at the operators' longest
// text and the same change count as the copy would give. A Real line
// without parentheses runs from its operands alone, a call of a
// registered function among them with its arguments' operands
// (RealCall); in a loop's turns such a line, or a Real element line, runs
// straight from the records it resolved under the epoch, and a loop whose
// body is all such lines (or empty) turns in a loop of its own.
#include "language/runtime/LinePlans.h"

#include "language/runtime/CellReset.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/CallFrameEvaluation.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/StatementInterpreter.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VariableSets.h"

#include "structure/CallChain.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// One operator of a Real line on two numbers, as Levels::Combine's Real
// branch computes it (modulo as the operators do for Reals). False, the
// result unchanged, when either is a NaN: those are left to the
// operator's own code.
[[gnu::always_inline]] inline bool CombineReals(uint8_t op, double* result, double number)
{
    const double left = *result;
    if (left != left || number != number)
        return false;
    *result = op == kOpAdd  ? left + number
        : op == kOpSubtract ? left - number
        : op == kOpMultiply ? left * number
        : op == kOpModulo   ? RealModulo(left, number)
                            : left / number;
    return true;
}

// The table of decoded lines: direct-mapped by the block's handle.
constexpr int32_t kPlanSlots = 1024;
// The longest line (in token bytes) that is decoded.
constexpr int32_t kMaxPlannedBytes = 256;
// The most arguments a decoded call passes.
constexpr size_t kMaxCallArguments = 8;
// The deepest parentheses a decoded line holds.
constexpr int32_t kMaxPlanDepth = 8;
// The stack a run asks for beyond the evaluator's need per level.
constexpr int32_t kPlanStackMargin = 4096;

// CallOpen opens a level for a function's first argument, CallNext takes
// the level's result as an argument and starts the next, CallClose takes
// the last and computes the function (its command in parameter), whose
// Real result is the operand.
enum class StepKind : uint8_t { Variable, Parameter, Constant, Text, Open, Close, CallOpen, CallNext, CallClose };

// A function of no arguments is an element source (RegisterElementSource):
// no expression takes it as an operand, since every operand's function
// takes at least one argument in parentheses.
struct RegisteredFunction {
    RealFunction function = nullptr;
    int16_t argumentCount = 0;
};
// By command number.
std::vector<RegisteredFunction>& RealFunctions()
{
    static std::vector<RegisteredFunction> functions;
    return functions;
}

const RegisteredFunction* FunctionOf(int16_t command)
{
    const std::vector<RegisteredFunction>& functions = RealFunctions();
    if (command < 0 || size_t(command) >= functions.size() || functions[size_t(command)].function == nullptr)
        return nullptr;
    return &functions[size_t(command)];
}

struct Step {
    StepKind kind = StepKind::Constant;
    uint8_t op = kOpMultiply;      // the pending operator that combines the operand
    bool negate = false;           // the sign before the operand
    uint8_t variableKind = 0;
    int16_t parameter = 0;         // $n, or a function's command
    uint8_t argumentCount = 0;     // a function's arguments (CallClose)
    unsigned char name[kMaxTokenName + 1] = {};
    ResolvedVariable slot;
    ValueCell constant{};          // a constant that owns no storage
    unsigned char text[kMaxTokenString + 2] = {};   // a text constant
};

// One operand of a Real expression without parentheses: a constant or a
// variable step's record, combined into the result by op.
struct RealCall;
struct RealOperand {
    double constant = 0;
    Step* variable = nullptr;
    int16_t parameter = -1;   // $n, read from the call's parameters
    uint8_t op = kOpMultiply;
    bool negate = false;
    const RealCall* call = nullptr;   // a registered function's call (realCallOperands only)
};

// A call of a registered Real function whose arguments are each operands
// without parentheses or calls, as one operand of realCallOperands: its
// function found as the line was decoded (a registration forgets every
// decoded line).
struct RealCall {
    RealFunction function = nullptr;
    int16_t command = 0;
    int16_t argumentCount = 0;
    std::vector<RealOperand> arguments[kMaxRealFunctionArguments];
};

// What a call line's run uses of its decoded form once the arguments are
// computed, made as the line is decoded. The called method's lines may
// take the form's place in the table while it runs (the form is decoded
// again for another line): the run holds a use of the record, so that what
// it reads and keeps after the call is still its line's.
struct CallRecord {
    int32_t uses = 1;              // the form's, and one per run in progress
    unsigned char method[kMaxTokenName + 1] = {};
    int16_t callPosition = 0;      // where the call's token begins
    int16_t endPosition = 0;       // where the end of the line is read
    CalledMethodSite site;         // what the call last found of its method
    KeptMethodCall kept;           // the method and cells its next calls run with
    bool alone = false;            // Method(arguments) as the statement: no target
    bool toParameter = false;      // $n := Method(arguments)
    int16_t parameter = 0;
    bool toElement = false;        // variable{index} := Method(arguments)
    uint8_t kind = 0;              // the target variable's kind and name
    unsigned char name[kMaxTokenName + 1] = {};
    ResolvedVariable target;       // the target as the runs last found it
    // An element target's Real array as StoreRealIntoElement last found
    // it: its record holding its whole cell, its block and the block's
    // size, and the line epoch they were found under (they serve while it
    // stands).
    Handle elementRecord = nullptr;
    Handle elementBlock = nullptr;
    int64_t elementBlockBytes = 0;
    uint64_t elementEpoch = 0;
    // How the last call RunKeptCallAgain ran passed its call-chain entry:
    // on the runtime's own chain (passedChain the chain it went on, null
    // for none), or the delegates' way.
    bool passedOnOwnChain = false;
    AStack* passedChain = nullptr;
    void* passedLocals = nullptr;
};

void DropCallRecord(CallRecord* record)
{
    if (record != nullptr && --record->uses == 0)
        delete record;
}

// One use of a call record, for as long as a run needs it: taken at once,
// or (taken false) only once the run may run other code (Take).
class CallRecordUse {
public:
    explicit CallRecordUse(CallRecord* record, bool taken = true) : fRecord(record), fTaken(taken)
    {
        if (taken)
            ++record->uses;
    }
    ~CallRecordUse()
    {
        if (fTaken)
            DropCallRecord(fRecord);
    }
    CallRecordUse(const CallRecordUse&) = delete;
    CallRecordUse& operator=(const CallRecordUse&) = delete;
    void Take()
    {
        if (!fTaken) {
            ++fRecord->uses;
            fTaken = true;
        }
    }

private:
    CallRecord* fRecord;
    bool fTaken;
};

// One operand of a prepared line: a variable's record, else the constant.
struct PreparedTerm {
    Handle record = nullptr;   // a variable's, else the constant
    double constant = 0;
    uint8_t op = kOpMultiply;
    bool negate = false;
};
// A Real element line's index and value taken from their records as a
// loop's prepared lines are (PrepareLine, below): each operand's record
// (or constant), a registered function's call with its arguments'
// operands so taken. The line's target, array and block are looked at on
// every run, as RunResolvedRealElement looks at them.
constexpr int32_t kMostElementOperands = 4;
constexpr int32_t kMostElementArgumentTerms = 8;
struct PreparedElementOperand {
    PreparedTerm term;               // a plain operand; a call's op and sign
    const RealCall* call = nullptr;  // a registered function's call, else null
    int8_t firstArgument[kMaxRealFunctionArguments] = {};   // in arguments
    int8_t argumentTerms[kMaxRealFunctionArguments] = {};
};
struct PreparedElement {
    bool ready = false;
    // The commonest shape, run without the loops over operands: the index
    // one operand, the value one call whose arguments are one operand each
    // (in arguments, in order), its function, command and count copied.
    bool oneCall = false;
    RealFunction function = nullptr;
    int16_t command = 0;
    int16_t functionArguments = 0;
    int8_t indexCount = 0;
    int8_t valueCount = 0;
    int8_t argumentCount = 0;
    PreparedTerm index[kMostElementOperands];
    PreparedElementOperand value[kMostElementOperands];
    PreparedTerm arguments[kMostElementArgumentTerms];
};
// A body line of a loop's turns taken from its records once every turn
// runs it the same way: a line of Real operands without parentheses whose
// target and variables were found under the epoch, held Reals (the target
// without a fixed type) when a whole turn had run. Under the same epoch
// only such lines and the loop's Real step run between the turns, and they
// store Reals into records that hold Reals: the records stay the lines'
// and keep their types, so what RunResolvedRealAssignment checks of them
// still holds.
constexpr int32_t kMostPreparedTerms = 8;
struct PreparedLine {
    Handle target = nullptr;
    uint8_t kind = 0;
    int32_t count = 0;
    PreparedTerm terms[kMostPreparedTerms];
    // A Real element line, run from its prepared form when it has one
    // under the epoch, else by RunResolvedRealElement (which checks what
    // it reads each time), in place of the terms.
    struct LinePlan* element = nullptr;
};

struct LinePlan {
    LinePlan() = default;
    ~LinePlan() { DropCallRecord(callRecord); }
    LinePlan(const LinePlan&) = delete;
    LinePlan& operator=(const LinePlan&) = delete;

    Handle line = nullptr;
    uint64_t decodedAt = 0;   // when it was decoded (PlanFor's count)
    int32_t tokenBytes = -1;
    uint8_t tokens[kMaxPlannedBytes] = {};
    bool runnable = false;
    bool condition = false;        // a keyword and an expression in parentheses: (expression)
    // A condition of Real operands without parentheses whose last operator
    // compares and whose others are + - * / %: its operands (else empty).
    std::vector<RealOperand> comparedOperands;
    bool appends = false;          // variable := variable + text, onto itself
    bool toParameter = false;      // $n := expression
    int16_t targetParameter = 0;
    bool toElement = false;        // variable{index} := expression
    std::vector<Step> indexSteps;
    bool call = false;             // target := Method(arguments), or the call alone
    bool callAlone = false;        // Method(arguments) as the statement: no target
    CallRecord* callRecord = nullptr;   // the call's, holding one use
    int16_t endPosition = 0;       // where the end of the line is read
    std::vector<std::vector<Step>> arguments;
    // How many arguments there are, and each argument's step when it is a
    // variable alone, else null (set as a call line is decoded whole).
    int16_t argumentCount = 0;
    Step* argumentVariables[kMaxCallArguments] = {};
    uint8_t targetKind = 0;
    unsigned char targetName[kMaxTokenName + 1] = {};
    ResolvedVariable target;
    int32_t depth = 0;
    std::vector<Step> steps;
    // target := Reals combined by + - * / (in parentheses or not): run on
    // doubles while every variable read and the target hold a Real.
    bool reals = false;
    // variable{Reals} := Reals, the same for one element of a Real array.
    bool realElement = false;
    // $n := Real parameters and constants (no variables, no parentheses).
    bool realParameter = false;
    // The Real array record whose size was found to hold its whole cell,
    // and the epoch of that check.
    Handle elementRecord = nullptr;
    uint64_t elementEpoch = 0;
    // The array's block, its size, and the epoch it was found under.
    Handle elementBlock = nullptr;
    int64_t elementBlockBytes = 0;
    uint64_t elementBlockEpoch = 0;
    // The Real steps of the value and of the index as operands, when they
    // hold no parentheses (else empty).
    std::vector<RealOperand> realOperands;
    int32_t realOperandCount = 0;  // realOperands' size
    std::vector<RealOperand> realIndexOperands;
    // name{Reals} := Command, an element source (RegisterElementSource) as
    // the value: a realElement form whose value is the source's number.
    RealFunction elementSource = nullptr;
    int16_t sourceCommand = 0;
    // The Real steps of the value as operands of which some are calls of
    // registered functions (RealCall), when they hold no other
    // parentheses and realOperands is empty; the calls they point to.
    std::vector<RealOperand> realCallOperands;
    std::vector<std::unique_ptr<RealCall>> realCalls;
    // A realElement form's operands taken from their records by a loop's
    // turns (PrepareLine), and the epoch they were taken under: they serve
    // while it holds.
    PreparedElement preparedElement;
    uint64_t preparedElementEpoch = 0;
    // A Real line of a block's turns (RunDecodedRealLine) taken from its
    // records, and the epoch it was taken under (0: none).
    PreparedLine blockLine;
    uint64_t blockLineEpoch = 0;
    // A condition of compared Reals taken from its records after a run
    // (RunDecodedComparison), as the block line: its operands' records or
    // constants, the fixed-type flag of its last variable (-1: none), and
    // the epoch it was taken under (0: none).
    PreparedTerm blockCondition[kMostPreparedTerms];
    int32_t blockConditionFlag = -1;
    uint64_t blockConditionEpoch = 0;
};

std::unique_ptr<LinePlan[]> sPlans;
// The line CheckRealLine found not to be a Real line, for the PlanFor of
// the evaluator's entry that follows it at once (the same line, the same
// block, the same epoch: nothing ran between the two).
struct PlanHint {
    Handle line = nullptr;
    const char* block = nullptr;
    uint64_t epoch = 0;
    LinePlan* plan = nullptr;
};
PlanHint sHint;
int64_t sRuns = 0;
// Of them, the conditions (RunPlannedCondition).
int64_t sConditionRuns = 0;
// Of them, those run by the statement loop from the form it checked
// (RunCheckedCondition).
int64_t sCheckedConditionRuns = 0;
// Set by RunCallAssignment for CallLineLeftChecksStanding.
bool sCallLeftChecks = false;
int64_t sDecodes = 0;

bool IsKeyword(uint8_t kind)
{
    return (kind >= TokWhile && kind <= TokEndCase) || (kind >= TokFor && kind <= TokUntil);
}

bool VariableToken(uint8_t token, uint8_t* kind)
{
    switch (token) {
    case TokLocalVar:
        *kind = kLocalVariable;
        return true;
    case TokProcessVar:
        *kind = kProcessVariable;
        return true;
    case TokInterprocessVar:
        *kind = kInterprocessVariable;
        return true;
    default:
        return false;
    }
}

void CopyTokenName(const uint8_t* token, unsigned char* name)
{
    const uint8_t length = token[2] > kMaxTokenName ? uint8_t(kMaxTokenName) : token[2];
    name[0] = length;
    std::memcpy(name + 1, token + 3, length);
}

bool SameVariable(uint8_t kindA, const unsigned char* a, uint8_t kindB, const unsigned char* b)
{
    return kindA == kindB && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The token after position, keywords read over, as the evaluator reads it.
// start, when given, takes where the token begins (the evaluator's error
// position after reading it).
const uint8_t* ReadPlanToken(Handle code, int16_t* position, int16_t* start = nullptr)
{
    const uint8_t* token = nullptr;
    do {
        if (start != nullptr)
            *start = *position;
        NextTokenInPlace(code, &token, position);
    } while (token[0] != TokEnd && IsKeyword(token[0]));
    return token;
}

// Decodes an expression from the position up to its closing token (the
// end of the line, or the brace of an index) into steps; false when it is
// not of the plain form.
bool DecodeExpression(Handle code, int16_t* position, uint8_t closing, std::vector<Step>* steps, int32_t* deepest,
    uint8_t otherClosing = TokEnd, uint8_t* closedBy = nullptr, int16_t* closedAt = nullptr)
{
    // The sign and the pending operator of each open level.
    struct Open {
        uint8_t op;
        bool negate;
        int16_t command;           // a function's command, else 0
        uint8_t arguments;         // its arguments so far
    };
    Open open[kMaxPlanDepth + 1];
    int32_t depth = 0;
    bool expectOperand = true;
    bool negate = false;
    uint8_t pending = kOpMultiply;
    for (;;) {
        int16_t start = 0;
        const uint8_t* token = ReadPlanToken(code, position, &start);
        if (depth == 0 && (token[0] == closing || token[0] == otherClosing)) {
            if (closedBy != nullptr)
                *closedBy = token[0];
            if (closedAt != nullptr)
                *closedAt = start;
            return !expectOperand;
        }
        if (depth > 0 && open[depth - 1].command != 0 && token[0] == TokSemicolon) {
            // The next argument of a function.
            if (expectOperand || ++open[depth - 1].arguments >= kMaxRealFunctionArguments)
                return false;
            Step step;
            step.kind = StepKind::CallNext;
            steps->push_back(step);
            pending = kOpMultiply;
            negate = false;
            expectOperand = true;
            continue;
        }
        if (token[0] == closing)
            return false;
        switch (token[0]) {
        case TokCommand: {
            int16_t command = 0;
            std::memcpy(&command, token + 2, sizeof command);
            const RegisteredFunction* function = FunctionOf(command);
            if (!expectOperand || depth == kMaxPlanDepth || function == nullptr)
                return false;
            if (ReadPlanToken(code, position)[0] != TokOpenParen)
                return false;
            open[depth] = {pending, negate, command, 0};
            ++depth;
            if (depth > *deepest)
                *deepest = depth;
            Step step;
            step.kind = StepKind::CallOpen;
            step.parameter = command;
            steps->push_back(step);
            pending = kOpMultiply;
            negate = false;
            continue;
        }
        case TokOperator:
            if (!expectOperand) {
                pending = token[2];
                expectOperand = true;
            } else if (token[2] == kOpSubtract) {
                negate = !negate;
            } else if (token[2] != kOpMultiply) {
                return false;
            }
            continue;
        case TokOpenParen: {
            if (!expectOperand || depth == kMaxPlanDepth)
                return false;
            open[depth] = {pending, negate, 0, 0};
            ++depth;
            if (depth > *deepest)
                *deepest = depth;
            Step step;
            step.kind = StepKind::Open;
            steps->push_back(step);
            pending = kOpMultiply;
            negate = false;
            continue;
        }
        case TokCloseParen: {
            if (expectOperand || depth == 0)
                return false;
            --depth;
            Step step;
            step.kind = StepKind::Close;
            step.op = open[depth].op;
            step.negate = open[depth].negate;
            if (open[depth].command != 0) {
                // A function's arguments end: as many as it takes.
                const RegisteredFunction* function = FunctionOf(open[depth].command);
                const int32_t count = open[depth].arguments + 1;
                if (function == nullptr || count != function->argumentCount)
                    return false;
                step.kind = StepKind::CallClose;
                step.parameter = open[depth].command;
                step.argumentCount = uint8_t(count);
            }
            steps->push_back(step);
            pending = kOpMultiply;
            negate = false;
            continue;
        }
        case TokConstant: {
            if (!expectOperand)
                return false;
            Step step;
            step.op = pending;
            step.negate = negate;
            if (token[2] == kConstantString) {
                step.kind = StepKind::Text;
                const uint8_t length = token[4] > kMaxTokenString ? uint8_t(kMaxTokenString) : token[4];
                step.text[0] = length;
                std::memcpy(step.text + 1, token + 5, length);
            } else if (token[2] == kConstantReal || token[2] == kConstantLongint || token[2] == kConstantTime
                || token[2] == kConstantDate || token[2] == kConstantLong64) {
                step.kind = StepKind::Constant;
                ResetCellFields(&step.constant);
                ReadConstantToken(token, &step.constant);
            } else {
                return false;
            }
            steps->push_back(step);
            break;
        }
        case TokParameter: {
            int16_t number = 0;
            std::memcpy(&number, token + 2, sizeof number);
            if (!expectOperand || number < 0)
                return false;
            Step step;
            step.kind = StepKind::Parameter;
            step.op = pending;
            step.negate = negate;
            step.parameter = number;
            steps->push_back(step);
            break;
        }
        default: {
            uint8_t kind = 0;
            if (!expectOperand || !VariableToken(token[0], &kind))
                return false;
            Step step;
            step.kind = StepKind::Variable;
            step.op = pending;
            step.negate = negate;
            step.variableKind = kind;
            CopyTokenName(token, step.name);
            steps->push_back(step);
            break;
        }
        }
        // After an operand: its index or pointer forms are not plain.
        pending = kOpMultiply;
        negate = false;
        expectOperand = false;
    }
}

// The right-hand side as a call of a project method alone, with plain
// arguments: Method, or Method(a; b; ...), then the end of the line.
bool DecodeCall(Handle code, int16_t position, LinePlan* plan)
{
    int16_t start = position;
    const uint8_t* token = nullptr;
    do {
        start = position;
        NextTokenInPlace(code, &token, &position);
    } while (token[0] != TokEnd && IsKeyword(token[0]));
    if (token[0] != TokMethodCall)
        return false;
    DropCallRecord(plan->callRecord);
    plan->callRecord = new CallRecord;
    CopyTokenName(token, plan->callRecord->method);
    plan->callRecord->callPosition = start;
    int16_t after = position;
    int16_t next = position;
    token = ReadPlanToken(code, &after, &next);
    if (token[0] == TokOpenParen) {
        position = after;
        uint8_t closedBy = TokEnd;
        do {
            plan->arguments.emplace_back();
            if (!DecodeExpression(code, &position, TokSemicolon, &plan->arguments.back(), &plan->depth,
                    TokCloseParen, &closedBy)) {
                plan->arguments.clear();
                return false;
            }
        } while (closedBy == TokSemicolon);
        after = position;
        token = ReadPlanToken(code, &after, &plan->endPosition);
    } else {
        plan->endPosition = next;
    }
    if (token[0] != TokEnd || plan->arguments.size() > kMaxCallArguments) {
        plan->arguments.clear();
        return false;
    }
    plan->call = true;
    return true;
}

// The right-hand side as an element source alone (RegisterElementSource):
// its command without parentheses, then the end of the line.
bool DecodeElementSource(Handle code, int16_t position, LinePlan* plan)
{
    const uint8_t* token = ReadPlanToken(code, &position);
    if (token[0] != TokCommand)
        return false;
    int16_t command = 0;
    std::memcpy(&command, token + 2, sizeof command);
    const RegisteredFunction* function = FunctionOf(command);
    if (function == nullptr || function->argumentCount != 0)
        return false;
    int16_t end = position;
    if (ReadPlanToken(code, &position, &end)[0] != TokEnd)
        return false;
    plan->elementSource = function->function;
    plan->sourceCommand = command;
    plan->endPosition = end;
    return true;
}

// The call record of a call line decoded whole: its end and its target.
void FillCallRecord(LinePlan* plan)
{
    plan->argumentCount = int16_t(plan->arguments.size());
    for (size_t i = 0; i < plan->arguments.size(); ++i) {
        std::vector<Step>& argument = plan->arguments[i];
        const bool alone = argument.size() == 1 && argument[0].kind == StepKind::Variable && !argument[0].negate
            && argument[0].op == kOpMultiply;
        plan->argumentVariables[i] = alone ? &argument[0] : nullptr;
    }
    CallRecord* record = plan->callRecord;
    record->endPosition = plan->endPosition;
    record->alone = plan->callAlone;
    record->toParameter = plan->toParameter;
    record->parameter = plan->targetParameter;
    record->toElement = plan->toElement;
    record->kind = plan->targetKind;
    std::memcpy(record->name, plan->targetName, sizeof record->name);
}

// Whether the steps combine only Real constants and variables with the
// four operators that Levels::Combine computes on doubles, and modulo.
bool RealSteps(const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (step.op != kOpAdd && step.op != kOpSubtract && step.op != kOpMultiply && step.op != kOpDivide
            && step.op != kOpModulo)
            return false;
        switch (step.kind) {
        case StepKind::Open:
        case StepKind::Close:
        case StepKind::CallOpen:
        case StepKind::CallNext:
        case StepKind::CallClose:
        case StepKind::Variable:
            break;
        case StepKind::Constant:
            if (step.constant.bytes[kCellTypeOffset] != kCellReal)
                return false;
            break;
        default:
            return false;
        }
    }
    return !steps.empty();
}

// The steps as operands when RealSteps accepted them and they hold no
// parentheses; operands stays empty otherwise.
void FlatOperands(std::vector<Step>* steps, std::vector<RealOperand>* operands)
{
    operands->clear();
    if (steps->empty() || steps->front().op != kOpMultiply)
        return;
    for (Step& step : *steps) {
        RealOperand operand;
        operand.op = step.op;
        operand.negate = step.negate;
        if (step.kind == StepKind::Variable) {
            operand.variable = &step;
        } else if (step.kind == StepKind::Constant && step.constant.bytes[kCellTypeOffset] == kCellReal) {
            std::memcpy(&operand.constant, step.constant.bytes + kCellValueOffset, sizeof operand.constant);
        } else if (step.kind == StepKind::Parameter && step.parameter >= 0) {
            operand.parameter = step.parameter;
        } else {
            operands->clear();
            return;
        }
        operands->push_back(operand);
    }
}

// A condition's operands when it compares Reals: Real variables and
// constants, the last operator a comparison, the others those CombineReals
// computes (RunComparedReals). Parentheses that open the expression (the
// line's own, and a group the left side starts with) are read over when
// they close with nothing pending: left to right, the group's value is
// then the running value, as without them.
bool FlatOperand(Step* step, RealOperand* operand);

void ComparedOperands(LinePlan* plan)
{
    std::vector<Step>& steps = plan->steps;
    const size_t count = steps.size();
    std::vector<bool> skip(count, false);
    size_t at = 0;
    while (at < count && steps[at].kind == StepKind::Open) {
        int32_t depth = 0;
        size_t match = at;
        for (size_t i = at; i < count; ++i) {
            if (steps[i].kind == StepKind::Open || steps[i].kind == StepKind::CallOpen)
                ++depth;
            else if (steps[i].kind == StepKind::Close || steps[i].kind == StepKind::CallClose)
                --depth;
            if (depth == 0) {
                match = i;
                break;
            }
        }
        if (match == at || steps[match].kind != StepKind::Close || steps[match].op != kOpMultiply
            || steps[match].negate)
            return;
        skip[at] = true;
        skip[match] = true;
        ++at;
    }
    std::vector<RealOperand> operands;
    for (size_t i = 0; i < count; ++i) {
        if (skip[i])
            continue;
        Step& step = steps[i];
        RealOperand operand;
        if (step.kind == StepKind::Parameter || !FlatOperand(&step, &operand))
            return;
        const uint8_t op = step.op;
        if (operands.empty() ? op != kOpMultiply
                             : op != kOpAdd && op != kOpSubtract && op != kOpMultiply && op != kOpDivide
                    && op != kOpModulo && op != kOpLess && op != kOpGreater && op != kOpEqual
                    && op != kOpNotEqual && op != kOpLessOrEqual && op != kOpGreaterOrEqual)
            return;
        operands.push_back(operand);
    }
    if (operands.size() < 2)
        return;
    for (size_t i = 1; i < operands.size(); ++i) {
        const uint8_t op = operands[i].op;
        const bool compares = op != kOpAdd && op != kOpSubtract && op != kOpMultiply && op != kOpDivide
            && op != kOpModulo;
        if (compares != (i + 1 == operands.size()))
            return;
    }
    plan->comparedOperands = std::move(operands);
}

// One operand of a flat list from a step (a variable, a Real constant or
// a parameter); false for any other step.
bool FlatOperand(Step* step, RealOperand* operand)
{
    operand->op = step->op;
    operand->negate = step->negate;
    if (step->kind == StepKind::Variable) {
        operand->variable = step;
    } else if (step->kind == StepKind::Constant && step->constant.bytes[kCellTypeOffset] == kCellReal) {
        std::memcpy(&operand->constant, step->constant.bytes + kCellValueOffset, sizeof operand->constant);
    } else if (step->kind == StepKind::Parameter && step->parameter >= 0) {
        operand->parameter = step->parameter;
    } else {
        return false;
    }
    return true;
}

// The steps as operands, as FlatOperands makes them, where an operand may
// also be a call of a registered function whose arguments are such
// operands themselves: operands stays empty when some other step is there
// (parentheses, a call inside a call, an argument that is empty or whose
// first operand has an operator before it) or no call is. EvaluateReals
// gives up on each of these, or computes what EvaluateRealOperands
// computes from the operands: the same reads, calls and operations in the
// same order.
void FlatCallOperands(std::vector<Step>* steps, std::vector<RealOperand>* operands,
    std::vector<std::unique_ptr<RealCall>>* calls)
{
    operands->clear();
    calls->clear();
    const size_t count = steps->size();
    size_t i = 0;
    while (i < count) {
        Step& step = (*steps)[i];
        RealOperand operand;
        if (step.kind != StepKind::CallOpen) {
            if (!FlatOperand(&step, &operand))
                break;
            operands->push_back(operand);
            ++i;
            continue;
        }
        // The call's arguments, each up to its CallNext or CallClose.
        auto call = std::make_unique<RealCall>();
        size_t at = i + 1;
        bool closed = false;
        while (!closed && call->argumentCount < kMaxRealFunctionArguments) {
            std::vector<RealOperand>& argument = call->arguments[call->argumentCount];
            RealOperand value;
            while (at < count && FlatOperand(&(*steps)[at], &value)) {
                argument.push_back(value);
                value = RealOperand{};
                ++at;
            }
            if (at == count || argument.empty() || argument.front().op != kOpMultiply)
                break;
            const StepKind end = (*steps)[at].kind;
            if (end != StepKind::CallNext && end != StepKind::CallClose)
                break;
            ++call->argumentCount;
            closed = end == StepKind::CallClose;
            ++at;
        }
        if (!closed)
            break;
        const Step& close = (*steps)[at - 1];
        const RegisteredFunction* function = FunctionOf(close.parameter);
        if (function == nullptr || call->argumentCount != close.argumentCount
            || call->argumentCount != function->argumentCount)
            break;
        call->function = function->function;
        call->command = close.parameter;
        operand.op = close.op;
        operand.negate = close.negate;
        operand.call = call.get();
        calls->push_back(std::move(call));
        operands->push_back(operand);
        i = at;
    }
    if (i != count || calls->empty() || operands->front().op != kOpMultiply) {
        operands->clear();
        calls->clear();
    }
}

void Decode(Handle code, LinePlan* plan)
{
    ++sDecodes;
    plan->runnable = false;
    plan->condition = false;
    plan->comparedOperands.clear();
    plan->appends = false;
    plan->toParameter = false;
    plan->toElement = false;
    plan->call = false;
    plan->callAlone = false;
    DropCallRecord(plan->callRecord);
    plan->callRecord = nullptr;
    plan->arguments.clear();
    plan->argumentCount = 0;
    plan->depth = 0;
    plan->steps.clear();
    plan->reals = false;
    plan->realElement = false;
    plan->realParameter = false;
    plan->elementRecord = nullptr;
    plan->elementEpoch = 0;
    plan->elementBlock = nullptr;
    plan->elementBlockBytes = 0;
    plan->elementBlockEpoch = 0;
    plan->preparedElement.ready = false;
    plan->preparedElementEpoch = 0;
    plan->realOperands.clear();
    plan->realOperandCount = 0;
    plan->realIndexOperands.clear();
    plan->realCallOperands.clear();
    plan->realCalls.clear();
    plan->elementSource = nullptr;
    plan->sourceCommand = 0;
    plan->indexSteps.clear();
    plan->target = ResolvedVariable{};
    int16_t position = 0;
    int16_t first = 0;
    const uint8_t* token = ReadPlanToken(code, &position, &first);
    if (token[0] == TokMethodCall && first == 0) {
        // Method(arguments) alone: the call, its result dropped.
        if (!DecodeCall(code, 0, plan))
            return;
        for (const std::vector<Step>& argument : plan->arguments) {
            for (const Step& step : argument) {
                if (step.kind == StepKind::Variable && step.name[0] == 0)
                    return;
            }
        }
        plan->callAlone = true;
        plan->runnable = true;
        FillCallRecord(plan);
        return;
    }
    if (first > 0 && token[0] == TokOpenParen) {
        // A keyword and its expression (If, While, Until, When): the value
        // the line gives as a condition.
        int16_t start = first;
        if (!DecodeExpression(code, &start, TokEnd, &plan->steps, &plan->depth, TokEnd, nullptr, &plan->endPosition)
            || plan->steps.empty())
            return;
        for (const Step& step : plan->steps) {
            if (step.kind == StepKind::Variable && step.name[0] == 0)
                return;
        }
        plan->condition = true;
        plan->runnable = true;
        ComparedOperands(plan);
        return;
    }
    if (token[0] == TokParameter) {
        std::memcpy(&plan->targetParameter, token + 2, sizeof plan->targetParameter);
        if (plan->targetParameter < 0)
            return;
        plan->toParameter = true;
    } else {
        if (!VariableToken(token[0], &plan->targetKind))
            return;
        CopyTokenName(token, plan->targetName);
        if (plan->targetName[0] == 0)
            return;
    }
    token = ReadPlanToken(code, &position);
    if (token[0] == TokOpenBrace && !plan->toParameter) {
        plan->toElement = true;
        if (!DecodeExpression(code, &position, TokCloseBrace, &plan->indexSteps, &plan->depth)
            || plan->indexSteps.empty())
            return;
        token = ReadPlanToken(code, &position);
    }
    if (token[0] != TokAssign)
        return;
    if (!(plan->toElement && DecodeElementSource(code, position, plan)) && !DecodeCall(code, position, plan)
        && (!DecodeExpression(code, &position, TokEnd, &plan->steps, &plan->depth, TokEnd, nullptr,
                &plan->endPosition)
            || plan->steps.empty()))
        return;
    std::vector<const std::vector<Step>*> lists = {&plan->indexSteps, &plan->steps};
    for (const std::vector<Step>& argument : plan->arguments)
        lists.push_back(&argument);
    for (const std::vector<Step>* steps : lists) {
        for (const Step& step : *steps) {
            if (step.kind == StepKind::Variable && step.name[0] == 0)
                return;
        }
    }
    plan->runnable = true;
    if (plan->call)
        FillCallRecord(plan);
    plan->reals = !plan->toParameter && !plan->toElement && !plan->call && RealSteps(plan->steps);
    plan->realElement = plan->toElement && !plan->call && RealSteps(plan->indexSteps)
        && (plan->elementSource != nullptr || RealSteps(plan->steps));
    if (plan->reals || plan->realElement) {
        FlatOperands(&plan->steps, &plan->realOperands);
        FlatOperands(&plan->indexSteps, &plan->realIndexOperands);
        if (plan->realOperands.empty())
            FlatCallOperands(&plan->steps, &plan->realCallOperands, &plan->realCalls);
    } else if (plan->toParameter && !plan->call) {
        FlatOperands(&plan->steps, &plan->realOperands);
        bool parametersOnly = !plan->realOperands.empty();
        for (const RealOperand& operand : plan->realOperands)
            parametersOnly = parametersOnly && operand.variable == nullptr;
        for (const Step& step : plan->steps)
            parametersOnly = parametersOnly && (step.op == kOpAdd || step.op == kOpSubtract
                || step.op == kOpMultiply || step.op == kOpDivide || step.op == kOpModulo);
        plan->realParameter = parametersOnly;
        if (!parametersOnly)
            plan->realOperands.clear();
    }
    plan->realOperandCount = int32_t(plan->realOperands.size());
    const std::vector<Step>& steps = plan->steps;
    plan->appends = !plan->toParameter && !plan->toElement && steps.size() == 2 && steps[0].kind == StepKind::Variable && !steps[0].negate
        && steps[0].op == kOpMultiply
        && SameVariable(steps[0].variableKind, steps[0].name, plan->targetKind, plan->targetName)
        && steps[1].op == kOpAdd && !steps[1].negate
        && (steps[1].kind == StepKind::Text || steps[1].kind == StepKind::Variable);
}

// The decoded form of the block, decoded now when the table holds none
// for its tokens; null for a block too long to decode.
LinePlan* PlanFor(Handle code)
{
    const int32_t length = CodeBlockLength(code);
    if (length <= 0 || length > kMaxPlannedBytes)
        return nullptr;
    if (sPlans == nullptr)
        sPlans = std::make_unique<LinePlan[]>(kPlanSlots);
    const PlanHint hint = sHint;
    sHint = PlanHint{};
    if (hint.line == code && hint.block == *code && hint.epoch == StatementEpoch && hint.plan->line == code
        && hint.plan->tokenBytes == length)
        return hint.plan;
    // Two places a line's form may take, the second from another hash of
    // the block's address: a called method's line whose first place is its
    // caller's line's takes the other, and the two stay decoded.
    const uintptr_t key = reinterpret_cast<uintptr_t>(code) >> 4;
    LinePlan* const places[2] = {&sPlans[key % kPlanSlots],
        &sPlans[(uint64_t(key) * 0x9E3779B97F4A7C15ull >> 54) % kPlanSlots]};
    LinePlan* plan = places[0]->line == code ? places[0] : places[1]->line == code ? places[1] : nullptr;
    const uint8_t* tokens = reinterpret_cast<const uint8_t*>(*code) + kCodeHeaderSize;
    if (plan != nullptr && plan->tokenBytes == length && std::memcmp(plan->tokens, tokens, size_t(length)) == 0)
        return plan;
    // A line met anew takes a free place, else the one decoded longer ago.
    if (plan == nullptr)
        plan = places[0]->line == nullptr ? places[0]
            : places[1]->line == nullptr  ? places[1]
            : places[0]->decodedAt <= places[1]->decodedAt ? places[0]
                                                           : places[1];
    static uint64_t sDecoded = 0;
    plan->decodedAt = ++sDecoded;
    plan->line = code;
    plan->tokenBytes = length;
    std::memcpy(plan->tokens, tokens, size_t(length));
    Decode(code, plan);
    return plan;
}

// Every line is decoded again when next met. The table stays where it is
// (a run in progress keeps its own line's form).
void ForgetDecodedLines()
{
    sHint = PlanHint{};
    MoveLineCheckStamp();
    if (sPlans == nullptr)
        return;
    for (int32_t i = 0; i < kPlanSlots; ++i) {
        sPlans[i].line = nullptr;
        sPlans[i].tokenBytes = -1;
    }
}

// --- running ---

// The sets of the three kinds as the running call sees them, found once
// per run (nothing a plain line does changes them).
class CurrentSets {
public:
    CurrentSets() = default;
    // The sets as the caller keeps them.
    explicit CurrentSets(EpochVariableSets* kept) : fKept(kept) {}
    // The variable's record in the kind's set.
    [[gnu::always_inline]] Handle Resolve(ResolvedVariable* slot, uint8_t kind, const unsigned char* name)
    {
        // The sets the caller keeps are the current ones of this epoch: a
        // record found under it is still the variable's.
        if (fKept != nullptr) {
            if (Handle record = EpochResolved(slot))
                return record;
            return ResolveCurrent(slot, fKept->Of(kind), name);
        }
        VKQVariables* set = Of(kind);
        if (Handle record = StillResolved(slot, set))
            return record;
        return ResolveVariableIn(slot, set, name);
    }
    ProcessVariables* Variables() { return fKept != nullptr ? fKept->Variables() : CurrentProcessVariables(); }
    VKQVariables* Of(uint8_t kind)
    {
        if (fKept != nullptr)
            return fKept->Of(kind);
        if (kind > kInterprocessVariable)
            return nullptr;
        if (!fKnown[kind]) {
            fSets[kind] = GetVariableSet(nullptr, kind);
            fKnown[kind] = true;
        }
        return fSets[kind];
    }

private:
    EpochVariableSets* fKept = nullptr;
    VKQVariables* fSets[3] = {};
    bool fKnown[3] = {};
};

// Whether a cell of the type owns no storage (nothing to release).
inline bool OwnsNothing(uint8_t type)
{
    return type < 32 && (kCellsOwningNothing & (1u << type)) != 0;
}

inline void Release(ValueCell* cell)
{
    if (!OwnsNothing(cell->bytes[kCellTypeOffset]))
        ClearValue(cell);
}

// Whether the variable's whole value is an operand the plain form reads
// as the evaluator does: a copy, deep for a text, and nothing after it.
bool PlainOperandType(uint8_t type)
{
    switch (type) {
    case kCellReal:
    case kCellLongint:
    case kCellInteger:
    case kCellLong64:
    case kCellTime:
    case kCellDate:
    case kCellBoolean:
    case kCellText:
    case kCellString:
    case kCellFixedString:
        return true;
    default:
        return false;
    }
}

// Whether ConvertForAssignment takes a value of type from into a
// destination of type to.
bool Converts(uint8_t from, uint8_t to)
{
    const bool number = from == kCellReal || from == kCellLongint || from == kCellTime || from == kCellLong64;
    switch (to) {
    case kCellReal:
    case kCellLongint:
    case kCellTime:
    case kCellLong64:
        if (number)
            return true;
        break;
    case kCellText:
        if (from == kCellFixedString)
            return true;
        break;
    case kCellFixedString:
        if (from == kCellText || from == kCellFixedString)
            return true;
        break;
    default:
        break;
    }
    return from == to;
}

double RealIn(const ValueCell* cell)
{
    double value;
    std::memcpy(&value, cell->bytes + kCellValueOffset, sizeof value);
    return value;
}

// Makes an empty cell the Real value.
void MakeReal(ValueCell* cell, double value)
{
    StoreRealCellFields(cell, value, 0);
}

// The arguments of the functions open in one run, innermost last.
class FunctionArguments {
public:
    void Open() { fStarts[fOpen++] = fCount; }
    void Add(double value) { fValues[fCount++] = value; }
    // Calls the innermost function with its arguments and closes it;
    // false when the function cannot answer.
    bool Call(const Step& step, double* result)
    {
        --fOpen;
        const int32_t start = fStarts[fOpen];
        const int32_t count = fCount - start;
        fCount = start;
        const RegisteredFunction* function = FunctionOf(step.parameter);
        if (function == nullptr || count != step.argumentCount || count != function->argumentCount)
            return false;
        return function->function(step.parameter, fValues + start, int16_t(count), result);
    }

private:
    // Each open function holds fewer than kMaxRealFunctionArguments
    // arguments, at most kMaxPlanDepth of them open.
    // Written before they are read: left unset, as a run opens one set of
    // these per line it runs.
    double fValues[kMaxPlanDepth * kMaxRealFunctionArguments];
    int32_t fStarts[kMaxPlanDepth];
    int32_t fOpen = 0;
    int32_t fCount = 0;
};

// The running results of the open levels of one run.
class Levels {
public:
    Levels() { ResetCellFields(&fResults[0]); }
    ~Levels()
    {
        for (int32_t i = 0; i <= fDepth; ++i)
            ClearValue(&fResults[i]);
    }
    Levels(const Levels&) = delete;
    Levels& operator=(const Levels&) = delete;

    void Open()
    {
        ++fDepth;
        ResetCellFields(&fResults[fDepth]);
    }
    // The innermost level's result, taken out as an operand of the one
    // around it.
    void Close(ValueCell* operand)
    {
        CopyCellFields(operand, &fResults[fDepth]);
        ResetCellFields(&fResults[fDepth]);
        --fDepth;
    }
    // result := result op operand, as the evaluator combines them; the
    // operand is consumed. False when the operator answers an error.
    bool Combine(ValueCell* operand, uint8_t op, bool negate)
    {
        ValueCell* result = &fResults[fDepth];
        if (operand->bytes[kCellTypeOffset] == kCellReal) {
            // Reals as RealOperator computes them; the first operand as
            // OperateValues copies it.
            double right = RealIn(operand);
            if (negate)
                right = -right;
            const uint8_t type = result->bytes[kCellTypeOffset];
            if (type == kCellUndefined && op == kOpMultiply) {
                MakeReal(result, right);
                return true;
            }
            // Which NaN a sum or a product of two NaNs keeps depends on the
            // order the compiled code takes them in: the operator's own
            // code decides for NaNs.
            if (type == kCellReal && (op == kOpAdd || op == kOpSubtract || op == kOpMultiply || op == kOpDivide)
                && RealIn(result) == RealIn(result) && right == right) {
                const double left = RealIn(result);
                const double combined = op == kOpAdd ? left + right
                    : op == kOpSubtract               ? left - right
                    : op == kOpMultiply               ? left * right
                                                      : left / right;
                std::memcpy(result->bytes + kCellValueOffset, &combined, sizeof combined);
                return true;
            }
        }
        ValueCell combined;
        ResetCellFields(&combined);
        const int16_t error = OperateValues(result, operand, op, &combined, negate);
        Release(operand);
        if (error != 0) {
            Release(&combined);
            return false;
        }
        Release(result);
        CopyCellFields(result, &combined);
        return true;
    }
    // The outer result, taken out.
    void Take(ValueCell* value)
    {
        CopyCellFields(value, &fResults[0]);
        ResetCellFields(&fResults[0]);
    }

private:
    ValueCell fResults[kMaxPlanDepth + 1];
    int32_t fDepth = 0;
};

// Reads a parameter as the evaluator reads it: a deep copy, or nothing
// when the method has no such parameter.
void ReadParameterStep(const EvalContext* context, int32_t n, ValueCell* operand)
{
    Handle cells = context->parameterCells;
    if (cells == nullptr || n < 0 || n > context->parameterCount)
        return;
    if (int64_t(n + 1) * int64_t(sizeof(ValueCell)) > int64_t(TbGetHandleSize(cells)))
        return;
    const ValueCell* cell = reinterpret_cast<const ValueCell*>(*cells) + n;
    // A copy that allocates nothing moves no block.
    if (OwnsNothing(cell->bytes[kCellTypeOffset])) {
        DuplicateValue(cell, operand);
        return;
    }
    HandleLockGuard lock(cells);
    DuplicateValue(reinterpret_cast<const ValueCell*>(*cells) + n, operand);
}

// Reads a variable's record as the evaluator reads it when it holds a
// Real (a Real's record holds its whole cell: the number is read in place);
// false, nothing written, else. fixedType takes the variable's flag.
[[gnu::always_inline]] inline bool ReadRealRecord(Handle record, ValueCell* operand, int32_t* fixedType)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*record);
    if (bytes[kVariableValueOffset + kCellTypeOffset] != kCellReal)
        return false;
    uint16_t flags;
    std::memcpy(&flags, bytes + kVariableFlagsOffset, sizeof flags);
    *fixedType = (flags & kVariableFixedTypeFlag) != 0 ? 1 : 0;
    double number;
    std::memcpy(&number, bytes + kVariableValueOffset + kCellValueOffset, sizeof number);
    MakeReal(operand, number);
    return true;
}

// Reads a variable step's value as the evaluator reads it; false when the
// variable is not a plain operand. fixedType takes the variable's flag.
bool ReadVariableStep(CurrentSets* sets, Step* step, ValueCell* operand, int32_t* fixedType)
{
    Handle record = sets->Resolve(&step->slot, step->variableKind, step->name);
    if (record == nullptr)
        return false;
    if (ReadRealRecord(record, operand, fixedType))
        return true;
    ValueCell whole;
    LoadVariableRecordValue(record, &whole);
    const uint8_t type = whole.bytes[kCellTypeOffset];
    if (!PlainOperandType(type))
        return false;
    *fixedType = (VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0 ? 1 : 0;
    if (type == kCellReal)
        MakeReal(operand, RealIn(&whole));
    else if (type == kCellText)
        DuplicateValue(&whole, operand);
    else
        CopyValue(&whole, operand);
    return true;
}

// Computes the expression into value; false (value empty) when the plain
// form does not cover what it met. fixedType takes the fixed-type flag of
// the last variable read (-1 when none was).
bool Evaluate(const EvalContext* context, CurrentSets* sets, std::vector<Step>& steps, ValueCell* value,
    int32_t* fixedType)
{
    Levels levels;
    FunctionArguments arguments;
    for (Step& step : steps) {
        ValueCell operand;
        ResetCellFields(&operand);
        switch (step.kind) {
        case StepKind::Open:
            levels.Open();
            continue;
        case StepKind::Close:
            levels.Close(&operand);
            break;
        case StepKind::CallOpen:
            levels.Open();
            arguments.Open();
            continue;
        case StepKind::CallNext:
        case StepKind::CallClose: {
            // The level's result is the next argument: a Real, or the run
            // gives up.
            levels.Close(&operand);
            const bool real = operand.bytes[kCellTypeOffset] == kCellReal;
            if (!real) {
                Release(&operand);
                return false;
            }
            arguments.Add(RealIn(&operand));
            if (step.kind == StepKind::CallNext) {
                levels.Open();
                continue;
            }
            double result = 0;
            if (!arguments.Call(step, &result))
                return false;
            MakeReal(&operand, result);
            break;
        }
        case StepKind::Constant:
            CopyCellFields(&operand, &step.constant);
            break;
        case StepKind::Text:
            PStringToTextValue(step.text, &operand);
            break;
        case StepKind::Variable:
            if (!ReadVariableStep(sets, &step, &operand, fixedType))
                return false;
            break;
        case StepKind::Parameter:
            ReadParameterStep(context, step.parameter, &operand);
            break;
        }
        if (!levels.Combine(&operand, step.op, step.negate))
            return false;
    }
    levels.Take(value);
    return true;
}

// The Real a record holds, when it holds one.
bool RecordReal(Handle record, double* value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*record);
    if (bytes[kVariableValueOffset + kCellTypeOffset] != kCellReal)
        return false;
    std::memcpy(value, bytes + kVariableValueOffset + kCellValueOffset, sizeof *value);
    return true;
}

// Evaluate for steps that RealSteps accepted, on doubles: the same
// operations in the same order as Levels::Combine's Real branch (and
// modulo as the operators compute it for Reals). False,
// nothing changed, when a variable is missing or holds no Real.
bool EvaluateReals(CurrentSets* sets, std::vector<Step>& steps, double* value)
{
    double results[kMaxPlanDepth + 1];
    bool defined[kMaxPlanDepth + 1];
    int32_t depth = 0;
    defined[0] = false;
    FunctionArguments arguments;
    for (Step& step : steps) {
        double operand = 0;
        switch (step.kind) {
        case StepKind::Open:
            ++depth;
            defined[depth] = false;
            continue;
        case StepKind::Close:
            operand = results[depth];
            --depth;
            break;
        case StepKind::CallOpen:
            ++depth;
            defined[depth] = false;
            arguments.Open();
            continue;
        case StepKind::CallNext:
        case StepKind::CallClose:
            if (!defined[depth])
                return false;
            arguments.Add(results[depth]);
            if (step.kind == StepKind::CallNext) {
                defined[depth] = false;
                continue;
            }
            --depth;
            if (!arguments.Call(step, &operand))
                return false;
            break;
        case StepKind::Constant:
            std::memcpy(&operand, step.constant.bytes + kCellValueOffset, sizeof operand);
            break;
        case StepKind::Variable: {
            Handle record = EpochResolved(&step.slot);
            if (record == nullptr)
                record = sets->Resolve(&step.slot, step.variableKind, step.name);
            if (record == nullptr || !RecordReal(record, &operand))
                return false;
            break;
        }
        default:
            return false;
        }
        if (step.negate)
            operand = -operand;
        if (!defined[depth]) {
            if (step.op != kOpMultiply)
                return false;
            results[depth] = operand;
            defined[depth] = true;
            continue;
        }
        if (!CombineReals(step.op, &results[depth], operand))
            return false;
    }
    if (!defined[0])
        return false;
    *value = results[0];
    return true;
}

// EvaluateReals for operands without parentheses: the same operations in
// the same order. A parameter gives up (EvaluateParameterOperands reads
// them).
bool CallRealFunction(CurrentSets* sets, const RealCall& call, double* result);
bool EvaluateRealOperands(CurrentSets* sets, const std::vector<RealOperand>& operands, double* value)
{
    double result = 0;
    bool first = true;
    for (const RealOperand& operand : operands) {
        double number = operand.constant;
        if (operand.parameter >= 0) {
            return false;
        } else if (operand.call != nullptr) {
            if (!CallRealFunction(sets, *operand.call, &number))
                return false;
        } else if (Step* step = operand.variable) {
            Handle record = EpochResolved(&step->slot);
            if (record == nullptr)
                record = sets->Resolve(&step->slot, step->variableKind, step->name);
            if (record == nullptr || !RecordReal(record, &number))
                return false;
        }
        if (operand.negate)
            number = -number;
        if (first) {
            result = number;
            first = false;
            continue;
        }
        if (!CombineReals(operand.op, &result, number))
            return false;
    }
    *value = result;
    return !first;
}

// The function's result on its arguments' values, computed left to right
// as EvaluateReals computes them; false when an argument or the function
// gives up.
bool CallRealFunction(CurrentSets* sets, const RealCall& call, double* result)
{
    double values[kMaxRealFunctionArguments];
    for (int16_t i = 0; i < call.argumentCount; ++i) {
        if (!EvaluateRealOperands(sets, call.arguments[i], &values[i]))
            return false;
    }
    return call.function(call.command, values, call.argumentCount, result);
}

// A Real operand of a parameter form: its constant, or the Real its
// parameter holds; false when the parameter is missing or holds no Real.
[[gnu::always_inline]] inline bool ParameterOperand(const RealOperand& operand, const ValueCell* parameters,
    int32_t parameterCount, double* number)
{
    *number = operand.constant;
    if (operand.parameter >= 0) {
        const ValueCell* cell = parameters + operand.parameter;
        if (operand.parameter > parameterCount || cell->bytes[kCellTypeOffset] != kCellReal)
            return false;
        std::memcpy(number, cell->bytes + kCellValueOffset, sizeof *number);
    }
    if (operand.negate)
        *number = -*number;
    return true;
}

// $n := Real parameters and constants, into a parameter the call has that
// is no typed argument of another type: what AssignToParameter stores (a
// new Real cell, the argument's kind kept), with the access state of a
// parameter target. False, nothing changed, when it does not apply.
// EvaluateRealOperands for operands that are parameters and constants
// only: the same operations in the same order.
[[gnu::always_inline]] inline bool EvaluateParameterOperands(const std::vector<RealOperand>& operands,
    const ValueCell* parameters, int32_t parameterCount, double* value)
{
    const RealOperand* operand = operands.data();
    const RealOperand* const end = operand + operands.size();
    double result = 0;
    if (operand == end || !ParameterOperand(*operand, parameters, parameterCount, &result))
        return false;
    for (++operand; operand != end; ++operand) {
        double number = 0;
        if (!ParameterOperand(*operand, parameters, parameterCount, &number)
            || !CombineReals(operand->op, &result, number))
            return false;
    }
    *value = result;
    return true;
}

// RunRealParameterAssignment over a frame's cells, parameter count and
// held cells (-1: asked of the block).
[[gnu::always_inline]] inline bool RunRealParameterCells(LinePlan* plan, Handle cells, int16_t parameterCount,
    int32_t heldCells)
{
    if (cells == nullptr || *cells == nullptr)
        return false;
    const int32_t held = heldCells >= 0 ? heldCells : TbGetHandleSize(cells) / int32_t(sizeof(ValueCell));
    const int32_t count = std::min<int32_t>(parameterCount, held - 1);
    const int32_t n = plan->targetParameter;
    if (n > count)
        return false;
    auto* parameters = reinterpret_cast<ValueCell*>(*cells);
    double value = 0;
    // A parameter and a constant ($0:=$1+1), the commonest form, read at
    // once: EvaluateParameterOperands' steps for the two.
    const std::vector<RealOperand>& operands = plan->realOperands;
    if (operands.size() == 2 && operands[0].parameter >= 0 && operands[0].parameter <= count
        && operands[1].parameter < 0) {
        const ValueCell* first = parameters + operands[0].parameter;
        if (first->bytes[kCellTypeOffset] != kCellReal)
            return false;
        value = operands[0].negate ? -RealIn(first) : RealIn(first);
        const double constant = operands[1].negate ? -operands[1].constant : operands[1].constant;
        if (!CombineReals(operands[1].op, &value, constant))
            return false;
    } else if (!EvaluateParameterOperands(operands, parameters, count, &value)) {
        return false;
    }
    ValueCell* cell = parameters + n;
    const uint8_t argumentKind = cell->bytes[kCellArgumentKindOffset];
    if (argumentKind != 0 && cell->bytes[kCellTypeOffset] != kCellReal)
        return false;
    ++sRuns;
    NoteVariableTarget(kProcessVariable);
    Release(cell);
    StoreRealCellFields(cell, value, argumentKind);
    return true;
}

bool RunRealParameterAssignment(LinePlan* plan, MethodFrame* frame)
{
    return RunRealParameterCells(plan, frame->parameterCells, frame->parameterCount, frame->heldCells);
}

// The value of Real steps, from their operands when they have them.
bool EvaluateRealSteps(CurrentSets* sets, std::vector<Step>& steps, const std::vector<RealOperand>& operands,
    double* value)
{
    if (!operands.empty())
        return EvaluateRealOperands(sets, operands, value);
    return EvaluateReals(sets, steps, value);
}

// The operands a Real form's value is computed from, when it has them.
const std::vector<RealOperand>& ValueOperands(const LinePlan* plan)
{
    return plan->realOperands.empty() ? plan->realCallOperands : plan->realOperands;
}

// target := Reals, into a target that holds a Real and has no fixed type:
// the store StoreInRecord makes of a Real forced over a Real (the counter
// moves, the value is written in place). False, nothing changed, when it
// does not apply.
bool RunRealAssignment(LinePlan* plan, CurrentSets* sets, Handle record)
{
    double current = 0;
    uint16_t flags;
    std::memcpy(&flags, *record + kVariableFlagsOffset, sizeof flags);
    if (!RecordReal(record, &current) || (flags & kVariableFixedTypeFlag) != 0)
        return false;
    double value = 0;
    if (!EvaluateRealSteps(sets, plan->steps, ValueOperands(plan), &value))
        return false;
    ++sRuns;
    NoteVariableTarget(plan->targetKind);
    sets->Variables()->fixedTypeFlag = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*record);
    int32_t counter;
    std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
    ++counter;
    std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
    bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
    std::memcpy(bytes + kVariableValueOffset + kCellValueOffset, &value, sizeof value);
    return true;
}

// variable{index} := value, index and value Reals, into an element of a
// Real array: what AssignToElementNumber does for it (the element written,
// the access state of an element target, the process's current index, and
// for a variable that is no local the variable stored back, which counts a
// change). False, nothing changed, when it does not apply; an element
// outside the array is left to the ordinary way, which reports it.
// The store of a Real into element index of a Real array whose record
// holds its whole cell, the index and the block checked: the access state
// noted, the element written in place and, for a variable other than a
// local (which is changed in place), the change counted as the record's
// store counts it when the variable takes its cell back (the cell it
// holds, so the record keeps its bytes).
[[gnu::always_inline]] inline void WriteRealElement(Handle record, Handle block, uint8_t kind, int32_t index,
    double value, ProcessVariables* variables)
{
    NoteElementTarget(kind, index);
    uint16_t flags;
    std::memcpy(&flags, *record + kVariableFlagsOffset, sizeof flags);
    variables->fixedTypeFlag = (flags & kVariableFixedTypeFlag) != 0 ? 1 : 0;
    variables->currentIndex = index;
    variables->currentElement = -1;
    std::memcpy(*block + int64_t(index) * int64_t(sizeof(double)), &value, sizeof value);
    if (kind != kLocalVariable) {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(*record);
        int32_t counter;
        std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
        ++counter;
        std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
        bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
    }
}

bool RunRealElementAssignment(LinePlan* plan, CurrentSets* sets)
{
    double indexValue = 0;
    double value = 0;
    if (!EvaluateRealSteps(sets, plan->indexSteps, plan->realIndexOperands, &indexValue)
        || (plan->elementSource == nullptr && !EvaluateRealSteps(sets, plan->steps, ValueOperands(plan), &value)))
        return false;
    Handle record = EpochResolved(&plan->target);
    if (record == nullptr)
        record = sets->Resolve(&plan->target, plan->targetKind, plan->targetName);
    VKQVariables* set = sets->Of(plan->targetKind);
    if (record == nullptr || set == nullptr
        || uint8_t((*record)[kVariableValueOffset + kCellTypeOffset]) != kCellRealArray)
        return false;
    if (plan->elementRecord != record || plan->elementEpoch != StatementEpoch) {
        // A record of the cell's size (else the ordinary way stores it):
        // its cell's bytes are read in place from here on, while the epoch
        // holds (nothing run since has resized it).
        ValueCell array;
        LoadVariableRecordValue(record, &array);
        if (TbGetHandleSize(record) < ValueStoredSize(&array))
            return false;
        plan->elementRecord = record;
        plan->elementEpoch = StatementEpoch;
    }
    const uint8_t* cell = reinterpret_cast<const uint8_t*>(*record) + kVariableValueOffset;
    Handle block;
    std::memcpy(&block, cell + kCellArrayBlockOffset, sizeof block);
    int32_t last;
    std::memcpy(&last, cell + kCellArrayLastOffset, sizeof last);
    // A Real index as ValueToLong takes it: a whole number as it is.
    const int32_t whole = indexValue >= 0 && indexValue <= 2147483647.0 ? int32_t(indexValue) : -1;
    const int32_t index = double(whole) == indexValue ? whole : RealToLong(indexValue);
    if (block == nullptr || *block == nullptr || index < 0 || index > last)
        return false;
    if (plan->elementBlock != block || plan->elementBlockEpoch != StatementEpoch) {
        // Nothing that runs while the epoch holds resizes the block.
        plan->elementBlock = block;
        plan->elementBlockBytes = TbGetHandleSize(block);
        plan->elementBlockEpoch = StatementEpoch;
    }
    if ((int64_t(index) + 1) * int64_t(sizeof(double)) > plan->elementBlockBytes)
        return false;
    if (plan->elementSource != nullptr && !plan->elementSource(plan->sourceCommand, nullptr, 0, &value))
        return false;
    ++sRuns;
    WriteRealElement(record, block, plan->targetKind, index, value, sets->Variables());
    return true;
}

// The characters a text operand adds; false when it is no Text.
bool AppendedText(Step* step, const char** characters, int32_t* length, ValueCell* holder)
{
    ResetCellFields(holder);
    if (step->kind == StepKind::Text) {
        *characters = reinterpret_cast<const char*>(step->text + 1);
        *length = step->text[0];
        return true;
    }
    Handle record = ResolveVariable(&step->slot, step->variableKind, step->name);
    if (record == nullptr)
        return false;
    LoadVariableRecordValue(record, holder);
    if (CellType(holder) != kCellText)
        return false;
    Handle text = CellHandle(holder, kCellTextHandleOffset);
    *length = CellWord(holder, kCellTextLengthOffset);
    if (*length < 0 || (*length > 0 && (text == nullptr || TbGetHandleSize(text) < *length)))
        return false;
    *characters = *length > 0 ? *text : nullptr;
    return true;
}

// variable := variable + text on a Text variable: the characters join the
// variable's own block. False, nothing changed, when it does not apply.
bool AppendInPlace(LinePlan* plan, VKQVariables* set, Handle record, ValueCell* current)
{
    if (CellType(current) != kCellText)
        return false;
    const int32_t length = CellWord(current, kCellTextLengthOffset);
    Handle text = CellHandle(current, kCellTextHandleOffset);
    if (length < 0 || (length > 0 && (text == nullptr || TbGetHandleSize(text) < length)))
        return false;
    Step* added = &plan->steps[1];
    ValueCell holder;
    const char* characters = nullptr;
    int32_t count = 0;
    if (!AppendedText(added, &characters, &count, &holder))
        return false;
    if (added->kind == StepKind::Variable && CellHandle(&holder, kCellTextHandleOffset) == text && text != nullptr)
        return false;
    if (length + count > kMaxOperatorText)
        return false;
    if (count > 0) {
        // A text variable's storage is its own: no other cell shares it.
        if (text == nullptr || TbGetHandleSize(text) != length) {
            return false;
        }
        // The step's characters may live in a block that moves when this
        // one grows: keep an offset, not the address, of a variable's.
        Handle source = added->kind == StepKind::Variable ? CellHandle(&holder, kCellTextHandleOffset) : nullptr;
        if (SetHandleSizeKeepErr(text, length + count) != kTbNoErr)
            return false;
        const char* from = source != nullptr ? *source : characters;
        std::memcpy(*text + length, from, size_t(count));
        SetCellWord(current, kCellTextLengthOffset, int16_t(length + count));
    }
    // The record keeps its size and type: the store only counts the change.
    return set->StoreInRecord(record, current, /*force=*/true);
}

// Where the evaluator stands when the statement stores its value: the end
// of the line read (an error raised by the store points there).
void AtEndOfLine(EvalContext* context, const LinePlan* plan)
{
    context->position = plan->endPosition;
    context->errorPosition = plan->endPosition;
}

// variable{index} := expression: the index and the value computed here,
// the store as the statement's own.
bool RunElementAssignment(EvalContext* context, LinePlan* plan)
{
    // An element source's number goes only into a Real array's element
    // (RunRealElementAssignment); anything else is the ordinary way's.
    if (plan->elementSource != nullptr)
        return false;
    ValueCell index;
    ResetCellFields(&index);
    int32_t fixedType = -1;
    CurrentSets sets;
    if (!Evaluate(context, &sets, plan->indexSteps, &index, &fixedType))
        return false;
    const uint8_t indexType = CellType(&index);
    const bool numeric = indexType == kCellReal || indexType == kCellLongint || indexType == kCellLong64;
    const int32_t number = indexType == kCellLong64 ? 0 : ValueToLong(&index);
    ClearValue(&index);
    if (!numeric)
        return false;
    ValueCell value;
    ResetCellFields(&value);
    if (!Evaluate(context, &sets, plan->steps, &value, &fixedType))
        return false;
    ++sRuns;
    AtEndOfLine(context, plan);
    AssignToElementNumber(context, plan->targetKind, plan->targetName, number, &value);
    ClearValue(&value);
    return true;
}

// The statement epoch a call line began under, and what moved it since:
// while only the calls' own entries and exits did (CallEpochMark), what
// the line found under it stands.
struct LineEpoch {
    uint64_t epoch = StatementEpoch;
    uint64_t changes = StatementChanges;
    bool Stands() const { return StatementChanges == changes; }
};

// A Real stored into a variable that holds a Real and has no fixed type, as
// AssignToVariable stores it: the variable's flag read, the change counted,
// the value written in place. False, nothing changed, when it does not
// apply (the sets are looked at afresh: a call may have changed them).
// kept, when given, are the running call's own sets, which tell when the
// call made changed them; line, the epoch the line began under: a record
// the slot found under it serves while it stands, and one found now is
// marked as found under it.
// The record a call line's store goes to, found as StoreRealOverReal
// finds it (null when there is none).
[[gnu::always_inline]] inline Handle CallTargetRecord(uint8_t kind, const unsigned char* name, ResolvedVariable* slot,
    EpochVariableSets* kept, const LineEpoch* line)
{
    const bool stands = kept != nullptr && line != nullptr && line->Stands();
    Handle record = stands && slot->epoch == line->epoch ? slot->record : nullptr;
    if (record == nullptr) {
        VKQVariables* set = kept != nullptr ? kept->Of(kind) : GetVariableSet(nullptr, kind);
        record = StillResolved(slot, set);
        if (record == nullptr)
            record = ResolveVariableIn(slot, set, name);
        if (stands && record != nullptr)
            slot->epoch = line->epoch;
    }
    return record;
}

bool StoreRealOverReal(uint8_t kind, const unsigned char* name, const ValueCell* value, ResolvedVariable* slot,
    EpochVariableSets* kept, const LineEpoch* line = nullptr)
{
    if (value->bytes[kCellTypeOffset] != kCellReal || !QuickVariableAccess())
        return false;
    Handle record = CallTargetRecord(kind, name, slot, kept, line);
    double current = 0;
    if (record == nullptr || !RecordReal(record, &current)
        || (VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0)
        return false;
    (kept != nullptr ? kept->Variables() : CurrentProcessVariables())->fixedTypeFlag = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*record);
    int32_t counter;
    std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
    ++counter;
    std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
    // The cell as the record's store writes it (a Real's stored bytes: its
    // type, its argument kind and the number).
    constexpr size_t kRealStored = size_t(kVariableRecordHeader + sizeof(double) - kVariableValueOffset);
    std::memcpy(bytes + kVariableValueOffset, value->bytes, kRealStored);
    bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
    return true;
}

// A Real stored into element index of a Real array, as
// RunRealElementAssignment stores a decoded line's value (the statement's
// store of a Real into such an element): the array's record holding its
// whole cell, the index within the array and its block, the access state
// noted, the element written in place and the change counted. False,
// nothing changed, when it does not apply; the sets and the slot as
// StoreRealOverReal takes them.
bool StoreRealIntoElement(CallRecord* call, int32_t index, const ValueCell* value, EpochVariableSets* kept,
    const LineEpoch* line)
{
    if (value->bytes[kCellTypeOffset] != kCellReal || !QuickVariableAccess())
        return false;
    const uint8_t kind = call->kind;
    Handle record = CallTargetRecord(kind, call->name, &call->target, kept, line);
    if (record == nullptr || uint8_t((*record)[kVariableValueOffset + kCellTypeOffset]) != kCellRealArray)
        return false;
    // What was found of the array under the line's epoch serves while it
    // stands: nothing run since has resized the record or the block.
    const bool stands = kept != nullptr && line != nullptr && line->Stands();
    const bool known = stands && call->elementEpoch == line->epoch && call->elementRecord == record;
    if (!known) {
        ValueCell array;
        LoadVariableRecordValue(record, &array);
        if (TbGetHandleSize(record) < ValueStoredSize(&array))
            return false;
    }
    const uint8_t* cell = reinterpret_cast<const uint8_t*>(*record) + kVariableValueOffset;
    Handle block;
    std::memcpy(&block, cell + kCellArrayBlockOffset, sizeof block);
    int32_t last;
    std::memcpy(&last, cell + kCellArrayLastOffset, sizeof last);
    if (block == nullptr || *block == nullptr || index < 0 || index > last)
        return false;
    const int64_t blockBytes = known && call->elementBlock == block ? call->elementBlockBytes
                                                                    : int64_t(TbGetHandleSize(block));
    if ((int64_t(index) + 1) * int64_t(sizeof(double)) > blockBytes)
        return false;
    call->elementRecord = stands ? record : nullptr;
    call->elementBlock = block;
    call->elementBlockBytes = blockBytes;
    call->elementEpoch = stands ? line->epoch : 0;
    WriteRealElement(record, block, kind, index, RealIn(value),
        kept != nullptr ? kept->Variables() : CurrentProcessVariables());
    return true;
}

// The arguments of a call line evaluated into the call's parameter cells
// (they read only); false, the block given back, when the plain form gives
// up. fixedType takes the fixed-type flag of the last variable read.
bool EvaluateArguments(EvalContext* context, CurrentSets* sets, LinePlan* plan, Handle cells, int32_t* fixedType)
{
    const int16_t count = plan->argumentCount;
    for (int16_t filled = 0; filled < count; ++filled) {
        // A variable alone that holds a Real: what Evaluate leaves is the
        // Real read (and the variable's fixed-type flag).
        if (Step* step = plan->argumentVariables[filled]) {
            Handle record = sets->Resolve(&step->slot, step->variableKind, step->name);
            ValueCell* cell = reinterpret_cast<ValueCell*>(*cells) + filled + 1;
            if (record != nullptr && ReadRealRecord(record, cell, fixedType))
                continue;
        }
        ValueCell value;
        ResetCellFields(&value);
        if (!Evaluate(context, sets, plan->arguments[size_t(filled)], &value, fixedType)) {
            GiveBackCallParameters(cells, count, filled);
            return false;
        }
        ValueCell* cell = reinterpret_cast<ValueCell*>(*cells) + filled + 1;
        CopyCellFields(cell, &value);
        cell->bytes[kCellArgumentKindOffset] = kValueArgument;
    }
    return true;
}

// The call of a kept method of one line that writes a parameter from Reals
// ($0:=$1+1), with the line's kept cells (the arguments written): what
// RunProjectMethodInPlace and RunParameterLineMethod do for it, in one
// step, from what the line kept of the method. False, nothing done, when
// either would take another way or the line's form gives up (the call
// then takes the ordinary way with the arguments read).
int64_t sKeptCalls = 0;
int64_t sKeptCallsAgain = 0;
int64_t sSettledCalls = 0;

[[gnu::noinline, gnu::flatten]] bool RunKeptParameterLineCall(EvalContext* context, KeptMethodCall* call,
    ValueCell* result, const CallLineFound* line)
{
    MethodFrame* const caller = context->frame;
    if (caller != nullptr && caller->formContext != nullptr)
        return false;
    int32_t slot = -1;
    Handle bodyLine = nullptr;
    // What the last call found of the method's way, while nothing that
    // decides it but what the quick tests ask again can have changed.
    if (call->foundEpoch == StatementEpoch && call->foundStamp == LineCheckStamp
        && call->foundWays == CallWaysChanges) [[likely]] {
        slot = call->foundPlan;
        bodyLine = call->foundLine;
        if (!QuietInPlaceCallAgain(context->entryContext, line)
            || !KeptParameterLineAgain(call->code, call->checks, slot, bodyLine))
            return false;
    } else {
        if (!QuietInPlaceCall(context->entryContext, call->code, call->lineCount, call->id, line))
            return false;
        if (!KeptParameterLine(call->code, call->lineCount, call->checks, &slot, &bodyLine) || slot >= kPlanSlots)
            return false;
        call->foundEpoch = StatementEpoch;
        call->foundStamp = LineCheckStamp;
        call->foundWays = CallWaysChanges;
        call->foundPlan = slot;
        call->foundLine = bodyLine;
    }
    if (sPlans == nullptr)
        return false;
    LinePlan* const body = &sPlans[slot];
    if (body->line != bodyLine || !body->realParameter)
        return false;
    const int16_t count = call->count;
    Handle cells = call->Cells();
    ResetCellFields(reinterpret_cast<ValueCell*>(*cells));
    // The method's frame is made only for a chain that must push its
    // entry: nothing else run here reads the frame or the current one (the
    // line reads and writes the cells alone).
    EditRequestFlag = 0;
    if (!RunRealParameterCells(body, cells, count, int32_t(count) + 1))
        return false;
    NoteProjectMethodRunInPlace();
    EndParameterLineMethod();
    CurrentProcessState()->callAwaitingFrame = 0;
    VKQVariables* const locals = line->sets != nullptr ? line->sets->Of(kLocalVariable) : CurrentLocalVariables();
    // The tests above asked compiled code; the line could not change it.
    if (!PassBoundProcCallOnOwnChain(locals, /*interpreted=*/true)) {
        MethodFrame frame;
        frame.tablePath = context->tablePath;
        frame.tableNumber = int16_t(std::abs(int32_t(context->tableNumber)));
        frame.recordContext = context->recordContext;
        frame.eventCode = context->eventCode;
        frame.parameterCount = count;
        frame.parameterCells = cells;
        frame.heldCells = int32_t(count) + 1;
        frame.methodId = call->id;
        frame.currentStatement = bodyLine;
        CurrentMethodFrame = &frame;
        PassBoundProcCallOnChain(call->id, &frame, locals);
        CurrentMethodFrame = caller;
    }
    ++ProjectMethodCalls;
    // The result moves out of cell 0. The arguments own nothing to
    // release: they were Reals, and the line writes only a Real.
    // Cell 0 is left as it is: the next call makes it undefined first.
    ValueCell* first = reinterpret_cast<ValueCell*>(*cells);
    CopyCellFields(result, first);
    result->bytes[kCellArgumentKindOffset] = 0;
    ProjectCallRanInPlace = true;
    ++sKeptCalls;
    return true;
}

// EvaluateArguments for a call whose arguments are each a variable alone
// that holds a Real, into the call line's kept cells; false, the cells
// left to be written again, when one is not.
[[gnu::always_inline]] inline bool ReadRealArguments(CurrentSets* sets, LinePlan* plan, Handle cells,
    int32_t* fixedType)
{
    const int16_t count = plan->argumentCount;
    for (int16_t filled = 0; filled < count; ++filled) {
        Step* step = plan->argumentVariables[filled];
        if (step == nullptr)
            return false;
        Handle record = sets->Resolve(&step->slot, step->variableKind, step->name);
        if (record == nullptr
            || !ReadRealRecord(record, reinterpret_cast<ValueCell*>(*cells) + filled + 1, fixedType))
            return false;
    }
    return true;
}

bool ArgumentsAreVariables(const LinePlan* plan)
{
    const int16_t count = plan->argumentCount;
    for (int16_t i = 0; i < count; ++i)
        if (plan->argumentVariables[i] == nullptr)
            return false;
    return true;
}

// The lock of a call line's block, taken only once something may run that
// could look at the block: a call that runs its kept method's line at once
// runs nothing else.
class CallLineLock {
public:
    explicit CallLineLock(Handle line) : fLine(line) {}
    ~CallLineLock()
    {
        if (fTaken)
            TbPutBackHandleState(fLine, fState);
    }
    CallLineLock(const CallLineLock&) = delete;
    CallLineLock& operator=(const CallLineLock&) = delete;
    void Take()
    {
        if (fLine != nullptr && !fTaken) {
            fState = TbLockHandleSavingState(fLine);
            fTaken = true;
        }
    }

private:
    Handle fLine;
    int8_t fState = 0;
    bool fTaken = false;
};

// target := Method(arguments): the index and the arguments computed here
// (they read only), then the call and the store as the statement's own.
// Nothing may give up once the method has run.
// stackLeft: the stack the caller measured (and noted) for the line.
// callSets, when given, are the running call's own sets (RunCheckedCallLine).
// line, when given, is the call line's block, locked while the index, the
// arguments or the method may run other code.
bool RunCallAssignment(EvalContext* context, LinePlan* plan, int32_t stackLeft, EpochVariableSets* callSets = nullptr,
    Handle line = nullptr)
{
    CallLineLock lock(line);
    sCallLeftChecks = false;
    const LineEpoch lineEpoch;
    CurrentSets sets(callSets);
    int32_t fixedType = -1;
    int32_t index = 0;
    if (plan->toElement) {
        lock.Take();
        ValueCell indexValue;
        ResetCellFields(&indexValue);
        // A variable alone that holds a Real: what Evaluate leaves is the
        // Real read (and the variable's fixed-type flag), as for the
        // arguments.
        bool read = false;
        if (plan->indexSteps.size() == 1) {
            Step* step = &plan->indexSteps[0];
            if (step->kind == StepKind::Variable && !step->negate && step->op == kOpMultiply) {
                Handle record = sets.Resolve(&step->slot, step->variableKind, step->name);
                read = record != nullptr && ReadRealRecord(record, &indexValue, &fixedType);
            }
        }
        if (!read && !Evaluate(context, &sets, plan->indexSteps, &indexValue, &fixedType))
            return false;
        const uint8_t indexType = indexValue.bytes[kCellTypeOffset];
        const bool numeric = indexType == kCellReal || indexType == kCellLongint || indexType == kCellLong64;
        // A Real index as ValueToLong takes it: a whole number as it is.
        const double real = indexType == kCellReal ? RealIn(&indexValue) : -1.0;
        const int32_t whole = real >= 0 && real <= 2147483647.0 ? int32_t(real) : -1;
        index = indexType == kCellLong64    ? 0
            : whole >= 0 && double(whole) == real ? whole
                                              : ValueToLong(&indexValue);
        ClearValue(&indexValue);
        if (!numeric)
            return false;
    }
    const int16_t count = plan->argumentCount;
    // The method and the cells the line kept from its last call, when they
    // serve and every argument is a variable that holds a Real; else the
    // method is looked up and the cells taken.
    CallRecord* const call = plan->callRecord;
    const bool kept = MethodCallStands(&call->kept) && ReadRealArguments(&sets, plan, call->kept.Cells(), &fixedType);
    if (!kept)
        lock.Take();
    Handle cells = kept ? nullptr : TakeCallParameters(count);
    if (!kept && (cells == nullptr || !EvaluateArguments(context, &sets, plan, cells, &fixedType)))
        return false;
    ++sRuns;
    // The method may run lines that take this plan's place in the table:
    // from here on the run reads and keeps what it needs in its record.
    const bool variables = kept || ArgumentsAreVariables(plan);
    // A call that runs its kept method's line at once runs no other line
    // (nor anything that could take the plan's place): it takes the use
    // only once it goes another way.
    CallRecordUse use(call, !kept);
    plan = nullptr;
    // The target is parsed before the call, as the statement parses it.
    if (!call->alone)
        NoteVariableTarget(call->toParameter ? uint8_t(kProcessVariable) : call->kind);
    if (fixedType >= 0)
        sets.Variables()->fixedTypeFlag = uint8_t(fixedType);
    // The result is written whole by a kept call that runs in one step,
    // else made undefined before the ordinary way takes it.
    ValueCell result;
    context->errorPosition = call->callPosition;
    // The method's name is read only before the method's first line runs
    // (its lookup and its call-chain entry).
    const CallLineFound found{stackLeft, callSets};
    if (!kept || !RunKeptParameterLineCall(context, &call->kept, &result, &found)) {
        ResetCellFields(&result);
        lock.Take();
        use.Take();
        // The arguments read into the kept cells are Reals: they move to a
        // block of the call's own (a call may run the line again inside).
        if (kept && (cells = TakeCallParameters(count)) != nullptr) {
            for (int16_t i = 1; i <= count; ++i)
                CopyCellFields(reinterpret_cast<ValueCell*>(*cells) + i, &call->kept.cells[i]);
        }
        call->kept.method = nullptr;
        const int64_t inPlace = ProjectMethodsRunInPlace();
        const int64_t lineMethods = ParameterLineMethodsRun();
        if (cells != nullptr)
            CallProjectMethodWithCells(context, call->method, cells, count, &result, &call->site, &found);
        else
            ReportRuntimeError(kMessageValueNotCopied, TbMemError());
        // A call that ran in one step from its method's one line, and no
        // other, serves the next ones.
        if (ProjectCallRanInPlace && variables && LastLanguageError == 0 && ProjectMethodsRunInPlace() == inPlace + 1
            && ParameterLineMethodsRun() == lineMethods + 1)
            KeepMethodCall(&call->site, count, &call->kept);
    }
    // The arguments' forms only read; the call ran in one step.
    const bool plainCall = !call->toElement && ProjectCallRanInPlace;
    if (LastLanguageError != 0 || call->alone) {
        // A call alone drops its result, as the statement does.
        ClearValue(&result);
        sCallLeftChecks = plainCall && LastLanguageError == 0;
        return true;
    }
    context->position = call->endPosition;
    context->errorPosition = call->endPosition;
    const bool toVariable = !call->toParameter && !call->toElement;
    // A Real over a Real variable's Real: stored straight from the result,
    // the bytes the evaluator's copy of it would store.
    if (toVariable && StoreRealOverReal(call->kind, call->name, &result, &call->target, callSets, &lineEpoch)) {
        sCallLeftChecks = plainCall && LastLanguageError == 0;
        return true;
    }
    // A Real into an element of a Real array, in place: the store changes
    // no set and no record's size, so what the line checked stands as
    // after a store over a Real.
    if (call->toElement && StoreRealIntoElement(call, index, &result, callSets, &lineEpoch)) {
        sCallLeftChecks = ProjectCallRanInPlace && LastLanguageError == 0;
        return true;
    }
    // The result as the evaluator takes its first operand: a deep copy
    // (of a Real, its fixed fields).
    use.Take();
    ValueCell value;
    ResetCellFields(&value);
    if (result.bytes[kCellTypeOffset] == kCellReal)
        MakeReal(&value, RealIn(&result));
    else
        DuplicateValue(&result, &value);
    ClearValue(&result);
    if (call->toParameter)
        AssignToParameterNumber(context, call->parameter, &value);
    else if (call->toElement)
        AssignToElementNumber(context, call->kind, call->name, index, &value);
    else
        AssignToVariableTarget(context, call->kind, call->name, &value);
    ClearValue(&value);
    return true;
}

// $n := expression, as AssignToParameter stores it.
bool RunParameterAssignment(EvalContext* context, LinePlan* plan)
{
    const int32_t n = plan->targetParameter;
    Handle cells = context->parameterCells;
    ValueCell value;
    ResetCellFields(&value);
    int32_t fixedType = -1;
    CurrentSets sets;
    if (!Evaluate(context, &sets, plan->steps, &value, &fixedType))
        return false;
    if (cells != nullptr && n <= context->parameterCount
        && int64_t(n + 1) * int64_t(sizeof(ValueCell)) <= int64_t(TbGetHandleSize(cells))) {
        // A typed argument converts the value; one that would refuse it is
        // left to the ordinary way, which reports it.
        const ValueCell* cell = reinterpret_cast<const ValueCell*>(*cells) + n;
        const uint8_t argumentKind = cell->bytes[kCellArgumentKindOffset];
        const bool differentStrings = CellType(cell) == kCellFixedString && CellType(&value) == kCellFixedString
            && CellWord(cell, kCellFixedCapacityOffset) != CellWord(&value, kCellFixedCapacityOffset);
        if (argumentKind != 0 && (CellType(cell) != CellType(&value) || differentStrings)
            && !Converts(CellType(&value), CellType(cell))) {
            ClearValue(&value);
            return false;
        }
    }
    ++sRuns;
    NoteVariableTarget(kProcessVariable);
    if (fixedType >= 0)
        CurrentProcessVariables()->fixedTypeFlag = uint8_t(fixedType);
    AtEndOfLine(context, plan);
    AssignToParameterNumber(context, n, &value);
    ClearValue(&value);
    return true;
}

// Whether an element target's index is a variable alone (read as
// RunCallAssignment reads it, without the evaluator).
bool VariableIndex(const LinePlan* plan)
{
    if (plan->indexSteps.size() != 1)
        return false;
    const Step& step = plan->indexSteps[0];
    return step.kind == StepKind::Variable && !step.negate && step.op == kOpMultiply;
}

// A kept call line (target := Method(variables), the same into an element
// whose index is a variable alone, or the call alone) whose kept method
// runs in one step from its one line, as RunCallFormInline
// runs it through RunCallAssignment and RunKeptParameterLineCall: the same
// checks, all made before anything changes, then the same effects in the
// same order, the arguments and the result carried as doubles. False,
// nothing changed (but the kept cells, which hold nothing between calls),
// when the call must take that way. measured: the stack the caller measured
// and noted for the line.
// settled: the line's last call ran here, left the checks standing and
// stored in place, and since then nothing has run but the loop's step,
// Real lines from their records, other such calls and time-slice checks
// answered from the scheduler's count: what the way's checks of the kept
// method, the process and the target answered then still holds (nothing
// that could change it has run), and they are not asked again.
[[gnu::always_inline]] inline bool RunKeptCallAgain(EvalContext* context, LinePlan* plan, EpochVariableSets* sets,
    int32_t measured, bool settled)
{
    CallRecord* const call = plan->callRecord;
    KeptMethodCall* const kept = &call->kept;
    MethodFrame* const caller = context->frame;
    const int16_t count = plan->argumentCount;
    // A settled call's record, stack, method's way and caller are the ones
    // its last call found here: the tests below answered then as they
    // would now.
    if (!settled) {
        if (call == nullptr || call->toParameter || (call->toElement && !VariableIndex(plan)) || measured < 0
            || measured < kEvaluatorStackNeed * (plan->depth + 1) + kPlanStackMargin - StackReserve)
            return false;
        // What the last call found of the method's way stands, and the
        // quick tests the way asks again answer as then.
        if (kept->foundEpoch != StatementEpoch || kept->foundStamp != LineCheckStamp
            || kept->foundWays != CallWaysChanges || caller == nullptr || caller->formContext != nullptr
            || !QuickAccessSettled || sPlans == nullptr || kept->foundPlan < 0 || kept->foundPlan >= kPlanSlots)
            return false;
        if (count != kept->count || !MethodCallStands(kept))
            return false;
    }
    int32_t fixedType = -1;
    // An element's index first, as RunCallAssignment reads it: a variable
    // alone found under the epoch that holds a whole Real.
    int32_t index = 0;
    if (call->toElement) {
        Handle record = EpochResolved(&plan->indexSteps[0].slot);
        ValueCell indexValue;
        if (record == nullptr || !ReadRealRecord(record, &indexValue, &fixedType))
            return false;
        const double real = RealIn(&indexValue);
        index = real >= 0 && real <= 2147483647.0 ? int32_t(real) : -1;
        if (index < 0 || double(index) != real)
            return false;
    }
    // The arguments, each a variable alone found under the epoch that
    // holds a Real, into the kept cells.
    Handle cells = kept->Cells();
    auto* parameters = reinterpret_cast<ValueCell*>(*cells);
    for (int16_t a = 0; a < count; ++a) {
        Step* step = plan->argumentVariables[a];
        Handle record = step != nullptr ? EpochResolved(&step->slot) : nullptr;
        if (record == nullptr || !ReadRealRecord(record, parameters + a + 1, &fixedType))
            return false;
    }
    const CallLineFound found{measured, sets};
    if (!settled
        && (!QuietInPlaceCallAgain(context->entryContext, &found)
            || !KeptParameterLineAgain(kept->code, kept->checks, kept->foundPlan, kept->foundLine)))
        return false;
    LinePlan* const body = &sPlans[kept->foundPlan];
    const int32_t n = body->targetParameter;
    if (!settled && (body->line != kept->foundLine || !body->realParameter || n > count))
        return false;
    // The method's line computed on its parameters (RunRealParameterCells'
    // reading, which changes nothing).
    ResetCellFields(parameters);
    double value = 0;
    const std::vector<RealOperand>& operands = body->realOperands;
    if (operands.size() == 2 && operands[0].parameter >= 0 && operands[0].parameter <= count
        && operands[1].parameter < 0) {
        const ValueCell* first = parameters + operands[0].parameter;
        if (first->bytes[kCellTypeOffset] != kCellReal)
            return false;
        value = operands[0].negate ? -RealIn(first) : RealIn(first);
        const double constant = operands[1].negate ? -operands[1].constant : operands[1].constant;
        if (!CombineReals(operands[1].op, &value, constant))
            return false;
    } else if (!EvaluateParameterOperands(operands, parameters, count, &value)) {
        return false;
    }
    ValueCell* const cell = parameters + n;
    const uint8_t argumentKind = cell->bytes[kCellArgumentKindOffset];
    if (argumentKind != 0 && cell->bytes[kCellTypeOffset] != kCellReal)
        return false;
    // From here on, what the ways change, in their order.
    sCallLeftChecks = false;
    sHint.line = nullptr;
    OutermostStackMark mark;
    MethodFrame* const saved = CurrentMethodFrame;
    CurrentMethodFrame = caller;
    caller->currentStatement = context->code;
    const LineEpoch lineEpoch;
    ++sRuns;
    // (The caller's target noted here is noted over by the method's line
    // below before anything reads it.)
    if (fixedType >= 0)
        sets->Variables()->fixedTypeFlag = uint8_t(fixedType);
    context->errorPosition = call->callPosition;
    EditRequestFlag = 0;
    ++sRuns;
    NoteVariableTarget(kProcessVariable);
    // A settled call passes on the chain its last call passed on, with
    // the local set it passed then (nothing since has changed either).
    const bool onKnownChain = settled && call->passedOnOwnChain;
    // The result goes from the number to the target itself when nothing
    // reads the result cell: the call passes on the runtime's own chain,
    // without a frame over the cells.
    bool resultInCell = !onKnownChain || n != 0;
    Release(cell);
    if (resultInCell)
        StoreRealCellFields(cell, value, argumentKind);
    NoteProjectMethodRunInPlace();
    EndParameterLineMethod();
    CurrentProcessState()->callAwaitingFrame = 0;
    void* const locals = onKnownChain ? call->passedLocals : sets->Of(kLocalVariable);
    const bool passed = onKnownChain ? PassBoundProcOnKnownChain(call->passedChain, locals)
                                     : PassBoundProcCallOnOwnChain(locals, /*interpreted=*/true, &call->passedChain);
    call->passedOnOwnChain = passed;
    call->passedLocals = locals;
    if (!passed) {
        // The frame holds the cells: its result cell holds the result.
        if (!resultInCell)
            StoreRealCellFields(cell, value, argumentKind);
        resultInCell = true;
        MethodFrame frame;
        frame.tablePath = context->tablePath;
        frame.tableNumber = int16_t(std::abs(int32_t(context->tableNumber)));
        frame.recordContext = context->recordContext;
        frame.eventCode = context->eventCode;
        frame.parameterCount = count;
        frame.parameterCells = cells;
        frame.heldCells = int32_t(count) + 1;
        frame.methodId = kept->id;
        frame.currentStatement = kept->foundLine;
        CurrentMethodFrame = &frame;
        PassBoundProcCallOnChain(kept->id, &frame, sets->Of(kLocalVariable));
        CurrentMethodFrame = caller;
    }
    ++ProjectMethodCalls;
    ProjectCallRanInPlace = true;
    ++sKeptCalls;
    ++sKeptCallsAgain;
    // The result is the method's result cell: a Real, or a cell left empty
    // (the line computed another parameter); neither owns anything, so a
    // result dropped needs no clearing.
    if (LastLanguageError != 0 || call->alone) {
        sCallLeftChecks = LastLanguageError == 0;
        CurrentMethodFrame = saved;
        return true;
    }
    context->position = call->endPosition;
    context->errorPosition = call->endPosition;
    // StoreRealOverReal's store when what it found of the target stands
    // (the access it asks stands with the rest).
    Handle const target = call->target.record;
    if (settled && !call->toElement && lineEpoch.Stands() && call->target.epoch == lineEpoch.epoch
        && target != nullptr) {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(*target);
        uint16_t flags;
        std::memcpy(&flags, bytes + kVariableFlagsOffset, sizeof flags);
        if (bytes[kVariableValueOffset + kCellTypeOffset] == kCellReal && (flags & kVariableFixedTypeFlag) == 0) {
            sets->Variables()->fixedTypeFlag = 0;
            int32_t counter;
            std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
            ++counter;
            std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
            constexpr size_t kRealStored = size_t(kVariableRecordHeader + sizeof(double) - kVariableValueOffset);
            static_assert(kRealStored == kCellValueOffset + sizeof(double));
            if (resultInCell) {
                std::memcpy(bytes + kVariableValueOffset, parameters->bytes, kRealStored);
            } else {
                bytes[kVariableValueOffset + kCellTypeOffset] = kCellReal;
                std::memcpy(bytes + kVariableValueOffset + kCellValueOffset, &value, sizeof value);
            }
            bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
            sCallLeftChecks = LastLanguageError == 0;
            CurrentMethodFrame = saved;
            ++sSettledCalls;
            return true;
        }
    }
    ValueCell result;
    if (resultInCell)
        CopyCellFields(&result, parameters);
    else
        StoreRealCellFields(&result, value, 0);
    result.bytes[kCellArgumentKindOffset] = 0;
    if (call->toElement ? StoreRealIntoElement(call, index, &result, sets, &lineEpoch)
                        : StoreRealOverReal(call->kind, call->name, &result, &call->target, sets, &lineEpoch)) {
        sCallLeftChecks = LastLanguageError == 0;
        CurrentMethodFrame = saved;
        return true;
    }
    // As RunCallAssignment stores a result it cannot store in place.
    CallRecordUse use(call);
    ValueCell stored;
    ResetCellFields(&stored);
    if (result.bytes[kCellTypeOffset] == kCellReal)
        MakeReal(&stored, RealIn(&result));
    else
        DuplicateValue(&result, &stored);
    ClearValue(&result);
    if (call->toElement)
        AssignToElementNumber(context, call->kind, call->name, index, &stored);
    else
        AssignToVariableTarget(context, call->kind, call->name, &stored);
    ClearValue(&stored);
    CurrentMethodFrame = saved;
    return true;
}

// RunCheckedCallLine once its checks are made: the form is the line's and
// a runnable call, no error is pending, the process is not aborted.
// measured: the stack left where the caller's frame measured (and noted)
// it, of which the frames down to the call take at most
// kCallLineFramesStack (as they do of a measure made here); negative,
// measured here.
[[gnu::always_inline]] inline bool RunCallFormInline(EvalContext* context, LinePlan* plan, EpochVariableSets* sets,
    int32_t measured)
{
    sCallLeftChecks = false;
    const int32_t left = measured >= 0 ? measured : ProcessStackLeft();
    if (left < kEvaluatorStackNeed * (plan->depth + 1) + kPlanStackMargin - StackReserve)
        return false;
    if (measured < 0)
        RecordStackLowWater(left);
    // The hint is for no line of the call's.
    sHint.line = nullptr;
    OutermostStackMark mark;
    MethodFrame* const saved = CurrentMethodFrame;
    CurrentMethodFrame = context->frame;
    context->frame->currentStatement = context->code;
    // The line is locked while anything else may run (RunCallAssignment).
    const bool ran = RunCallAssignment(context, plan, left, sets, context->code);
    CurrentMethodFrame = saved;
    return ran;
}

// The same out of line, for the statement loop's call lines; the loop's
// turns take it inline.
[[gnu::noinline]] bool RunCallForm(EvalContext* context, LinePlan* plan, EpochVariableSets* sets, int32_t measured)
{
    return RunCallFormInline(context, plan, sets, measured);
}

} // namespace

bool RunPlannedStatement(EvalContext* context)
{
    if (context == nullptr || context->code == nullptr || context->position != 0 || !QuickVariableAccess())
        return false;
    // The form the caller checked for the line, while the table still
    // holds it for the line (the line is alive and unchanged under the
    // stamp the caller checked it by); else looked up.
    const int32_t known = context->decodedForm;
    LinePlan* plan = nullptr;
    if (known >= 0 && known < kPlanSlots && sPlans != nullptr && sPlans[known].line == context->code) {
        plan = &sPlans[known];
        sHint = PlanHint{};
    } else {
        plan = PlanFor(context->code);
    }
    if (plan == nullptr || !plan->runnable || plan->condition)
        return false;
    // The evaluator asks for its stack at each level; so much is asked for
    // here at once, and a shortage is left to it to report.
    const int32_t left = ProcessStackLeft();
    if (left < kEvaluatorStackNeed * (plan->depth + 1) + kPlanStackMargin - StackReserve)
        return false;
    RecordStackLowWater(left);
    if (plan->call)
        return RunCallAssignment(context, plan, left);
    if (plan->toParameter)
        return RunParameterAssignment(context, plan);
    if (plan->toElement)
        return RunElementAssignment(context, plan);
    CurrentSets sets;
    VKQVariables* set = sets.Of(plan->targetKind);
    Handle record = ResolveVariableIn(&plan->target, set, plan->targetName);
    if (record == nullptr)
        return false;
    if (plan->reals && RunRealAssignment(plan, &sets, record))
        return true;
    ValueCell current;
    LoadVariableRecordValue(record, &current);
    const uint8_t currentType = CellType(&current);
    if (IsArrayCellType(currentType))
        return false;
    const bool fixedType = (VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0;
    if (plan->appends && AppendInPlace(plan, set, record, &current)) {
        ++sRuns;
        NoteVariableTarget(plan->targetKind);
        CurrentProcessVariables()->fixedTypeFlag = fixedType ? 1 : 0;
        return true;
    }
    ValueCell value;
    ResetCellFields(&value);
    int32_t operandFixedType = -1;
    if (!Evaluate(context, &sets, plan->steps, &value, &operandFixedType))
        return false;
    const uint8_t type = CellType(&value);
    if (currentType != kCellUndefined && fixedType && !Converts(type, currentType)) {
        ClearValue(&value);
        return false;
    }
    ++sRuns;
    NoteVariableTarget(plan->targetKind);
    CurrentProcessVariables()->fixedTypeFlag = fixedType ? 1 : 0;
    if (currentType != kCellUndefined && fixedType) {
        if (ConvertForAssignment(&value, &current, context) && !set->StoreInRecord(record, &current, true))
            ClearValue(&current);
        return true;
    }
    if (set->StoreInRecord(record, &value, /*force=*/true)) {
        Release(&current);
    } else {
        // The record kept its value; the new one goes.
        ClearValue(&value);
    }
    return true;
}

bool RunPlannedCondition(EvalContext* context, ValueCell* result)
{
    if (context == nullptr || context->code == nullptr || context->position != 0 || !QuickVariableAccess())
        return false;
    LinePlan* const plan = PlanFor(context->code);
    if (plan == nullptr || !plan->runnable || !plan->condition)
        return false;
    // The evaluator's stack, asked for at once (RunPlannedStatement).
    const int32_t left = ProcessStackLeft();
    if (left < kEvaluatorStackNeed * (plan->depth + 1) + kPlanStackMargin - StackReserve)
        return false;
    RecordStackLowWater(left);
    ValueCell value;
    ResetCellFields(&value);
    int32_t fixedType = -1;
    CurrentSets sets;
    // The steps only read: giving up leaves the line to the evaluator.
    if (!Evaluate(context, &sets, plan->steps, &value, &fixedType))
        return false;
    ++sRuns;
    ++sConditionRuns;
    if (fixedType >= 0)
        sets.Variables()->fixedTypeFlag = uint8_t(fixedType);
    AtEndOfLine(context, plan);
    ClearValue(result);
    CopyCellFields(result, &value);
    return true;
}

int32_t CheckConditionLine(Handle line)
{
    if (line == nullptr || *line == nullptr || DebugWindowServiceInstalled() || !QuickVariableAccess())
        return -1;
    LinePlan* plan = PlanFor(line);
    if (plan == nullptr || !plan->runnable || !plan->condition)
        return -1;
    // As RunPlannedCondition asks, with room for the frames of the
    // evaluator's entry this skips.
    const int32_t left = ProcessStackLeft();
    if (left < kEvaluatorStackNeed * (plan->depth + 1) + 2 * kPlanStackMargin - StackReserve)
        return -1;
    RecordStackLowWater(left);
    return int32_t(plan - sPlans.get());
}

namespace {

// A condition of compared Reals (ComparedOperands) computed as Evaluate
// computes it: the operands before the comparison combined on doubles, the
// comparison made by OperateValues on the two Reals. False, nothing
// changed, when a variable is missing or holds no Real, or a NaN is met
// (Evaluate then decides).
[[gnu::always_inline]] inline bool ComparedRealsHold(LinePlan* plan, CurrentSets* sets, bool* result,
    int32_t* fixedType)
{
    const std::vector<RealOperand>& operands = plan->comparedOperands;
    const size_t count = operands.size();
    double left = 0;
    double right = 0;
    bool negateRight = false;
    int32_t flag = -1;
    for (size_t i = 0; i < count; ++i) {
        const RealOperand& operand = operands[i];
        double number = operand.constant;
        if (Step* step = operand.variable) {
            Handle record = EpochResolved(&step->slot);
            if (record == nullptr)
                record = sets->Resolve(&step->slot, step->variableKind, step->name);
            if (record == nullptr || !RecordReal(record, &number))
                return false;
            flag = (VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0 ? 1 : 0;
        }
        if (i + 1 == count) {
            // As Levels::Combine hands it to OperateValues: the sign apart.
            right = number;
            negateRight = operand.negate;
            break;
        }
        if (operand.negate)
            number = -number;
        if (i == 0)
            left = number;
        else if (!CombineReals(operand.op, &left, number))
            return false;
    }
    if (negateRight)
        right = -right;
    if (left != left || right != right)
        return false;
    // What OperateValues leaves for two Reals and a comparison
    // (RealOperator): a Boolean, within the comparison tolerance.
    const double tolerance = ComparisonTolerance;
    const bool equal = std::fabs(left - right) <= tolerance;
    bool holds = false;
    switch (operands.back().op) {
    case kOpLess:
        holds = right - left > tolerance;
        break;
    case kOpGreater:
        holds = left - right > tolerance;
        break;
    case kOpEqual:
        holds = equal;
        break;
    case kOpNotEqual:
        holds = !equal;
        break;
    case kOpLessOrEqual:
        holds = equal || right - left > tolerance;
        break;
    default:   // kOpGreaterOrEqual
        holds = equal || left - right > tolerance;
        break;
    }
    *result = holds;
    *fixedType = flag;
    return true;
}

bool RunComparedReals(LinePlan* plan, CurrentSets* sets, ValueCell* value, int32_t* fixedType)
{
    bool holds = false;
    if (!ComparedRealsHold(plan, sets, &holds, fixedType))
        return false;
    ResetCellFields(value);
    SetCellType(value, kCellBoolean);
    value->bytes[kCellValueOffset] = holds ? 1 : 0;
    return true;
}

} // namespace

namespace {

// RunCheckedCondition once the form is known to be the line's runnable
// condition and the process not aborted.
[[gnu::always_inline]] inline bool RunConditionForm(LinePlan* decoded, Handle line, const CheckedConditionWords& words,
    EpochVariableSets* sets, ValueCell* result)
{
    words.frame->currentStatement = line;
    ValueCell value;
    int32_t fixedType = -1;
    CurrentSets current(sets);
    // The steps only read: giving up leaves the line to the evaluator.
    if (decoded->comparedOperands.empty() || !RunComparedReals(decoded, &current, &value, &fixedType)) {
        EvalContext context;
        context.code = line;
        context.parameterCount = words.parameterCount;
        context.parameterCells = words.parameterCells;
        context.frame = words.frame;
        MethodFrame* const saved = CurrentMethodFrame;
        CurrentMethodFrame = words.frame;
        ResetCellFields(&value);
        const bool ran = Evaluate(&context, &current, decoded->steps, &value, &fixedType);
        CurrentMethodFrame = saved;
        if (!ran)
            return false;
    }
    ++sRuns;
    ++sConditionRuns;
    ++sCheckedConditionRuns;
    if (fixedType >= 0)
        current.Variables()->fixedTypeFlag = uint8_t(fixedType);
    ClearValue(result);
    CopyCellFields(result, &value);
    return true;
}

} // namespace

bool RunCheckedCondition(int32_t plan, Handle line, const CheckedConditionWords& words, EpochVariableSets* sets,
    ValueCell* result)
{
    if (plan < 0 || plan >= kPlanSlots || sPlans == nullptr || sets == nullptr || words.frame == nullptr)
        return false;
    LinePlan* decoded = &sPlans[plan];
    if (decoded->line != line || !decoded->runnable || !decoded->condition || CurrentProcessState()->aborted != 0)
        return false;
    return RunConditionForm(decoded, line, words, sets, result);
}

void* DecodedConditionForm(int32_t plan, Handle line)
{
    if (plan < 0 || plan >= kPlanSlots || sPlans == nullptr)
        return nullptr;
    LinePlan* decoded = &sPlans[plan];
    return decoded->line == line && decoded->runnable && decoded->condition ? decoded : nullptr;
}

bool RunDecodedCondition(void* form, Handle line, const CheckedConditionWords& words, EpochVariableSets* sets,
    ValueCell* result)
{
    auto* decoded = static_cast<LinePlan*>(form);
    // The caller has looked at the process's abort since the form was found.
    if (decoded->line != line || !decoded->runnable || !decoded->condition)
        return false;
    return RunConditionForm(decoded, line, words, sets, result);
}

int64_t PlannedConditionRuns()
{
    return sConditionRuns;
}

int64_t CheckedConditionRuns()
{
    return sCheckedConditionRuns;
}

bool CallLineLeftChecksStanding()
{
    return sCallLeftChecks;
}

bool RunCheckedCallLine(EvalContext* context, EpochVariableSets* sets, bool errorChecked, int32_t measuredStack)
{
    sCallLeftChecks = false;
    const int32_t known = context->decodedForm;
    if (known < 0 || known >= kPlanSlots || sPlans == nullptr || sPlans[known].line != context->code)
        return false;
    LinePlan* plan = &sPlans[known];
    if (!plan->runnable || !plan->call)
        return false;
    // What the evaluator's entry would find before it runs the line: an
    // error pending or the process aborted are reported by the ordinary way.
    if (!errorChecked && (LastLanguageError != 0 || CurrentProcessState()->aborted != 0))
        return false;
    return RunCallForm(context, plan, sets, measuredStack);
}

void SetCallLineContext(EvalContext* context, const CallLineWords& words, Handle line, int32_t decodedForm)
{
    MethodFrame* frame = words.frame;
    context->tablePath = words.tablePath;
    context->recordContext = frame->recordContext;
    context->code = line;
    context->tableNumber = words.tableNumber;
    context->eventCode = words.eventCode;
    context->entryContext = frame->entryContext;
    context->parameterCount = words.parameterCount;
    context->parameterCells = words.parameterCells;
    context->frame = frame;
    context->decodedForm = decodedForm;
}

// The words of EvalContext, whose size tells when one is added: the
// evaluator moves the reading words below, the others are the caller's.
static_assert(sizeof(EvalContext) == 96, "a word added to EvalContext: restart it below if the evaluator moves it");

void RestartCallLineContext(EvalContext* context, Handle line, int32_t decodedForm)
{
    const EvalContext fresh;
    context->position = fresh.position;
    context->endedBySemicolon = fresh.endedBySemicolon;
    context->endedByCloseParen = fresh.endedByCloseParen;
    context->errorPosition = fresh.errorPosition;
    context->readFrom = fresh.readFrom;
    context->readTo = fresh.readTo;
    context->readStart = fresh.readStart;
    context->readToken = fresh.readToken;
    context->code = line;
    context->decodedForm = decodedForm;
}

int32_t CheckRealLine(Handle line, int32_t* decodedForm)
{
    if (decodedForm != nullptr)
        *decodedForm = -1;
    if (line == nullptr || *line == nullptr || DebugWindowServiceInstalled() || !QuickVariableAccess())
        return -1;
    // A compiled formula's block holds no tokens: it has no decoded form.
    LinePlan* plan = PlanFor(line);
    if (plan == nullptr)
        return -1;
    if (decodedForm != nullptr)
        *decodedForm = int32_t(plan - sPlans.get());
    if (!plan->reals && !plan->realElement && !plan->realParameter) {
        sHint = PlanHint{line, *line, StatementEpoch, plan};
        return -1;
    }
    // As RunPlannedStatement asks, with room for the frames of the
    // evaluator's entry this skips.
    const int32_t left = ProcessStackLeft();
    if (left < kEvaluatorStackNeed * (plan->depth + 1) + 2 * kPlanStackMargin - StackReserve)
        return -1;
    RecordStackLowWater(left);
    return int32_t(plan - sPlans.get());
}


namespace {

// RunRealAssignment for a line of Real operands without parentheses whose
// target and variables were all resolved under the current epoch: the same
// reads, operations and store, straight from the records. False, nothing
// changed, when anything is otherwise (the caller then runs the line
// through RunRealAssignment, which decides).
// One operand of such a line, read from its record; false when it is no
// variable resolved under the epoch holding a Real (or a parameter).
[[gnu::always_inline]] inline bool ReadResolvedReal(const RealOperand& operand, uint64_t epoch, double* number)
{
    if (operand.parameter >= 0)
        return false;
    double value = operand.constant;
    if (const Step* step = operand.variable) {
        if (step->slot.epoch != epoch || step->slot.record == nullptr)
            return false;
        const uint8_t* held = reinterpret_cast<const uint8_t*>(*step->slot.record);
        if (held[kVariableValueOffset + kCellTypeOffset] != kCellReal)
            return false;
        std::memcpy(&value, held + kVariableValueOffset + kCellValueOffset, sizeof value);
    }
    *number = operand.negate ? -value : value;
    return true;
}

// variables, when given, is the running process's (sets->Variables());
// notedKind, when given, is the target kind the access state was last
// noted for by the caller's run of such lines, under the same epoch with
// nothing else run between: a target of that kind notes nothing again.
[[gnu::always_inline]] inline bool RunResolvedRealAssignment(LinePlan* plan, EpochVariableSets* sets,
    ProcessVariables* variables = nullptr, int32_t* notedKind = nullptr)
{
    const uint64_t epoch = StatementEpoch;
    const int32_t count = plan->realOperandCount;
    const RealOperand* operand = plan->realOperands.data();
    if (count < 1 || plan->target.epoch != epoch || plan->target.record == nullptr)
        return false;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*plan->target.record);
    uint16_t flags;
    std::memcpy(&flags, bytes + kVariableFlagsOffset, sizeof flags);
    if (bytes[kVariableValueOffset + kCellTypeOffset] != kCellReal || (flags & kVariableFixedTypeFlag) != 0)
        return false;
    double result = 0;
    if (!ReadResolvedReal(operand[0], epoch, &result))
        return false;
    for (int32_t i = 1; i < count; ++i) {
        double number = 0;
        if (!ReadResolvedReal(operand[i], epoch, &number))
            return false;
        if (!CombineReals(operand[i].op, &result, number))
            return false;
    }
    ++sRuns;
    if (notedKind == nullptr || *notedKind != plan->targetKind) {
        NoteVariableTarget(plan->targetKind);
        if (notedKind != nullptr)
            *notedKind = plan->targetKind;
    }
    (variables != nullptr ? variables : sets->Variables())->fixedTypeFlag = 0;
    // The target's block has not moved: nothing above allocates.
    int32_t counter;
    std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
    ++counter;
    std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
    bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
    std::memcpy(bytes + kVariableValueOffset + kCellValueOffset, &result, sizeof result);
    return true;
}

// Real operands without parentheses (some of them calls of registered
// functions, whose arguments are such operands without calls), each read
// by ReadResolvedReal: what EvaluateRealOperands computes from them, in
// the same order; false when an operand is not resolved so, or the
// operations or a function give up.
[[gnu::always_inline]] inline bool EvaluateResolvedOperands(const RealOperand* operand, const RealOperand* end,
    uint64_t epoch, double* value);
[[gnu::always_inline]] inline bool ReadResolvedTerm(const RealOperand& operand, uint64_t epoch, double* number)
{
    const RealCall* call = operand.call;
    if (call == nullptr)
        return ReadResolvedReal(operand, epoch, number);
    double values[kMaxRealFunctionArguments];
    for (int16_t i = 0; i < call->argumentCount; ++i) {
        const std::vector<RealOperand>& argument = call->arguments[i];
        const RealOperand* first = argument.data();
        const RealOperand* const end = first + argument.size();
        if (first == end || !ReadResolvedReal(*first, epoch, &values[i]))
            return false;
        for (++first; first != end; ++first) {
            double number = 0;
            if (!ReadResolvedReal(*first, epoch, &number) || !CombineReals(first->op, &values[i], number))
                return false;
        }
    }
    double result = 0;
    if (!call->function(call->command, values, call->argumentCount, &result))
        return false;
    *number = operand.negate ? -result : result;
    return true;
}
inline bool EvaluateResolvedOperands(const RealOperand* operand, const RealOperand* end, uint64_t epoch,
    double* value)
{
    double result = 0;
    if (operand == end || !ReadResolvedTerm(*operand, epoch, &result))
        return false;
    for (++operand; operand != end; ++operand) {
        double number = 0;
        if (!ReadResolvedTerm(*operand, epoch, &number) || !CombineReals(operand->op, &result, number))
            return false;
    }
    *value = result;
    return true;
}

// Whether what RunRealElementAssignment found of the line's target under
// the current epoch (its record, the array's record and block) still
// stands for RunResolvedRealElement.
[[gnu::always_inline]] inline bool ElementFoundUnder(const LinePlan* plan, uint64_t epoch)
{
    const Handle record = plan->target.record;
    return plan->target.epoch == epoch && record != nullptr && plan->elementRecord == record
        && plan->elementEpoch == epoch && plan->elementBlockEpoch == epoch;
}

// RunResolvedRealElement's store once the index and the value (unless an
// element source gives it) are computed: the array's cell, block and size
// looked at, then the element written as the statement writes it. False,
// nothing changed, when anything is otherwise.
[[gnu::always_inline]] inline bool StoreResolvedRealElement(LinePlan* plan, ProcessVariables* variables,
    double indexValue, double value)
{
    Handle record = plan->target.record;
    const uint8_t* cell = reinterpret_cast<const uint8_t*>(*record) + kVariableValueOffset;
    if (cell[kCellTypeOffset] != kCellRealArray)
        return false;
    Handle block;
    std::memcpy(&block, cell + kCellArrayBlockOffset, sizeof block);
    int32_t last;
    std::memcpy(&last, cell + kCellArrayLastOffset, sizeof last);
    const int32_t whole = indexValue >= 0 && indexValue <= 2147483647.0 ? int32_t(indexValue) : -1;
    const int32_t index = double(whole) == indexValue ? whole : RealToLong(indexValue);
    // The block's size as RunRealElementAssignment found it under this
    // epoch, while the record holds the same block.
    if (block == nullptr || block != plan->elementBlock || *block == nullptr || index < 0 || index > last
        || (int64_t(index) + 1) * int64_t(sizeof(double)) > plan->elementBlockBytes)
        return false;
    if (plan->elementSource != nullptr && !plan->elementSource(plan->sourceCommand, nullptr, 0, &value))
        return false;
    ++sRuns;
    WriteRealElement(record, block, plan->targetKind, index, value, variables);
    return true;
}

// RunRealElementAssignment for a line whose index and value are Real
// operands without parentheses (the value's may be calls of registered
// functions) and whose target and variables were all resolved under the
// current epoch, its array's record and block checked under it: the same
// reads, calls and store, straight from the records. False, nothing
// changed, when anything is otherwise (the caller then runs the line
// through RunCheckedRealLine, which decides). variables is the running
// process's.
[[gnu::always_inline]] inline bool RunResolvedRealElement(LinePlan* plan, ProcessVariables* variables)
{
    const uint64_t epoch = StatementEpoch;
    const std::vector<RealOperand>& indexOperands = plan->realIndexOperands;
    const std::vector<RealOperand>& valueOperands = ValueOperands(plan);
    if (!ElementFoundUnder(plan, epoch))
        return false;
    double indexValue = 0;
    double value = 0;
    if (!EvaluateResolvedOperands(indexOperands.data(), indexOperands.data() + indexOperands.size(), epoch,
            &indexValue)
        || (plan->elementSource == nullptr
            && !EvaluateResolvedOperands(valueOperands.data(), valueOperands.data() + valueOperands.size(), epoch,
                &value)))
        return false;
    return StoreResolvedRealElement(plan, variables, indexValue, value);
}

} // namespace

bool RunCheckedRealLine(int32_t plan, Handle line, MethodFrame* frame, EpochVariableSets* sets)
{
    if (plan < 0 || plan >= kPlanSlots || sPlans == nullptr)
        return false;
    LinePlan* decoded = &sPlans[plan];
    if (decoded->line != line || (!decoded->reals && !decoded->realElement && !decoded->realParameter)
        || frame == nullptr || CurrentProcessState()->aborted != 0)
        return false;
    if (decoded->reals && !decoded->realOperands.empty() && sets != nullptr
        && RunResolvedRealAssignment(decoded, sets)) {
        frame->currentStatement = line;
        return true;
    }
    if (decoded->realParameter) {
        frame->currentStatement = line;
        return RunRealParameterAssignment(decoded, frame);
    }
    CurrentSets current(sets);
    if (decoded->realElement) {
        frame->currentStatement = line;
        return RunRealElementAssignment(decoded, &current);
    }
    Handle record = EpochResolved(&decoded->target);
    if (record == nullptr)
        record = current.Resolve(&decoded->target, decoded->targetKind, decoded->targetName);
    if (record == nullptr)
        return false;
    frame->currentStatement = line;
    return RunRealAssignment(decoded, &current, record);
}

namespace {

// A condition's compared Reals taken from their records under the epoch,
// once a run found them so: false when one is a parameter or a call, a
// variable not resolved under it or holding no Real, or there are too
// many.
bool PrepareCondition(LinePlan* plan, uint64_t epoch)
{
    const std::vector<RealOperand>& operands = plan->comparedOperands;
    if (operands.size() < 2 || operands.size() > size_t(kMostPreparedTerms))
        return false;
    int32_t flag = -1;
    for (size_t i = 0; i < operands.size(); ++i) {
        const RealOperand& operand = operands[i];
        PreparedTerm& term = plan->blockCondition[i];
        if (operand.parameter >= 0 || operand.call != nullptr)
            return false;
        term.record = nullptr;
        if (const Step* step = operand.variable) {
            Handle record = step->slot.record;
            if (step->slot.epoch != epoch || record == nullptr
                || uint8_t((*record)[kVariableValueOffset + kCellTypeOffset]) != kCellReal)
                return false;
            term.record = record;
            flag = (VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0 ? 1 : 0;
        }
        term.constant = operand.constant;
        term.op = operand.op;
        term.negate = operand.negate;
    }
    plan->blockConditionFlag = flag;
    return true;
}

[[gnu::always_inline]] inline double ConditionTermValue(const PreparedTerm& term)
{
    double value = term.constant;
    if (term.record != nullptr)
        std::memcpy(&value, *term.record + kVariableValueOffset + kCellValueOffset, sizeof value);
    return term.negate ? -value : value;
}

// ComparedRealsHold from the prepared operands: the same operations in the
// same order; false, nothing changed, at a NaN.
[[gnu::always_inline]] inline bool PreparedComparisonHolds(const LinePlan* plan, bool* result)
{
    const PreparedTerm* term = plan->blockCondition;
    const size_t last = plan->comparedOperands.size() - 1;
    double left = ConditionTermValue(term[0]);
    for (size_t i = 1; i < last; ++i)
        if (!CombineReals(term[i].op, &left, ConditionTermValue(term[i])))
            return false;
    const double right = ConditionTermValue(term[last]);
    if (left != left || right != right)
        return false;
    const double tolerance = ComparisonTolerance;
    const bool equal = std::fabs(left - right) <= tolerance;
    bool holds = false;
    switch (term[last].op) {
    case kOpLess:
        holds = right - left > tolerance;
        break;
    case kOpGreater:
        holds = left - right > tolerance;
        break;
    case kOpEqual:
        holds = equal;
        break;
    case kOpNotEqual:
        holds = !equal;
        break;
    case kOpLessOrEqual:
        holds = equal || right - left > tolerance;
        break;
    default:   // kOpGreaterOrEqual
        holds = equal || left - right > tolerance;
        break;
    }
    *result = holds;
    return true;
}

} // namespace

int32_t RunDecodedComparison(void* form, Handle line, const CheckedConditionWords& words, EpochVariableSets* sets)
{
    auto* decoded = static_cast<LinePlan*>(form);
    if (decoded->line != line || !decoded->runnable || !decoded->condition || decoded->comparedOperands.empty())
        return -1;
    const uint64_t epoch = StatementEpoch;
    bool holds = false;
    // Taken from its records after a run under this epoch: under it only
    // reads and lines that store Reals into records holding Reals have run
    // (anything else moves it), so its records stay its own, hold Reals
    // and keep their flags.
    if (decoded->blockConditionEpoch == epoch && PreparedComparisonHolds(decoded, &holds)) {
        words.frame->currentStatement = line;
        ++sRuns;
        ++sConditionRuns;
        ++sCheckedConditionRuns;
        if (decoded->blockConditionFlag >= 0)
            sets->Variables()->fixedTypeFlag = uint8_t(decoded->blockConditionFlag);
        return holds ? 1 : 0;
    }
    CurrentSets current(sets);
    int32_t fixedType = -1;
    if (!ComparedRealsHold(decoded, &current, &holds, &fixedType))
        return -1;
    decoded->blockConditionEpoch = PrepareCondition(decoded, epoch) ? epoch : 0;
    // What RunConditionForm leaves but the result's cell.
    words.frame->currentStatement = line;
    ++sRuns;
    ++sConditionRuns;
    ++sCheckedConditionRuns;
    if (fixedType >= 0)
        current.Variables()->fixedTypeFlag = uint8_t(fixedType);
    return holds ? 1 : 0;
}

[[gnu::flatten]] bool RunCheckedParameterLine(int32_t plan, Handle line, MethodFrame* frame)
{
    if (plan < 0 || plan >= kPlanSlots || sPlans == nullptr)
        return false;
    LinePlan* decoded = &sPlans[plan];
    // RunCheckedRealLine's branch for such a form, and only for it (a form
    // that writes a parameter is neither of the other Real forms).
    if (decoded->line != line || !decoded->realParameter || frame == nullptr
        || CurrentProcessState()->aborted != 0)
        return false;
    frame->currentStatement = line;
    return RunRealParameterAssignment(decoded, frame);
}

void* DecodedRealForm(int32_t plan, Handle line)
{
    if (plan < 0 || plan >= kPlanSlots || sPlans == nullptr)
        return nullptr;
    LinePlan* decoded = &sPlans[plan];
    if (decoded->line != line || (!decoded->reals && !decoded->realElement && !decoded->realParameter))
        return nullptr;
    return decoded;
}

void* DecodedCallForm(int32_t plan, Handle line)
{
    if (plan < 0 || plan >= kPlanSlots || sPlans == nullptr)
        return nullptr;
    LinePlan* decoded = &sPlans[plan];
    if (decoded->line != line || !decoded->runnable || !decoded->call)
        return nullptr;
    return decoded;
}

namespace {

int64_t sLoopTurnCalls = 0;
int64_t sPreparedElementRuns = 0;
int64_t sNumberTurns = 0;

bool HoldsPlainReal(Handle record, bool target)
{
    if (record == nullptr)
        return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*record);
    uint16_t flags;
    std::memcpy(&flags, bytes + kVariableFlagsOffset, sizeof flags);
    return bytes[kVariableValueOffset + kCellTypeOffset] == kCellReal
        && (!target || (flags & kVariableFixedTypeFlag) == 0);
}

// A plain operand (no parameter, no call) as RunPreparedLine reads it: a
// constant, or a variable resolved under the epoch that holds a Real.
bool PrepareTerm(const RealOperand& operand, uint64_t epoch, PreparedTerm* term)
{
    if (operand.parameter >= 0 || operand.call != nullptr)
        return false;
    term->record = nullptr;
    if (const Step* step = operand.variable) {
        if (step->slot.epoch != epoch || !HoldsPlainReal(step->slot.record, /*target=*/false))
            return false;
        term->record = step->slot.record;
    }
    term->constant = operand.constant;
    term->op = operand.op;
    term->negate = operand.negate;
    return true;
}

// The element line's operands as RunResolvedRealElement would read them
// now; false when one would not be read so (or there are too many).
bool PrepareElement(const LinePlan* plan, uint64_t epoch, PreparedElement* form)
{
    form->ready = false;
    const std::vector<RealOperand>& index = plan->realIndexOperands;
    if (index.empty() || index.size() > size_t(kMostElementOperands))
        return false;
    form->indexCount = int8_t(index.size());
    for (size_t i = 0; i < index.size(); ++i)
        if (!PrepareTerm(index[i], epoch, &form->index[i]))
            return false;
    form->valueCount = 0;
    form->argumentCount = 0;
    if (plan->elementSource == nullptr) {
        const std::vector<RealOperand>& value = ValueOperands(plan);
        if (value.empty() || value.size() > size_t(kMostElementOperands))
            return false;
        form->valueCount = int8_t(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            const RealOperand& operand = value[i];
            PreparedElementOperand& prepared = form->value[i];
            prepared.call = operand.call;
            if (operand.call == nullptr) {
                if (!PrepareTerm(operand, epoch, &prepared.term))
                    return false;
                continue;
            }
            if (operand.parameter >= 0)
                return false;
            prepared.term.record = nullptr;
            prepared.term.op = operand.op;
            prepared.term.negate = operand.negate;
            const RealCall* call = operand.call;
            for (int16_t a = 0; a < call->argumentCount; ++a) {
                const std::vector<RealOperand>& argument = call->arguments[a];
                if (argument.empty()
                    || form->argumentCount + int32_t(argument.size()) > kMostElementArgumentTerms)
                    return false;
                prepared.firstArgument[a] = form->argumentCount;
                prepared.argumentTerms[a] = int8_t(argument.size());
                for (const RealOperand& term : argument)
                    if (!PrepareTerm(term, epoch, &form->arguments[form->argumentCount++]))
                        return false;
            }
        }
    }
    const PreparedElementOperand& first = form->value[0];
    form->oneCall = form->indexCount == 1 && form->valueCount == 1 && first.call != nullptr
        && first.call->argumentCount == form->argumentCount;
    if (form->oneCall) {
        form->function = first.call->function;
        form->command = first.call->command;
        form->functionArguments = first.call->argumentCount;
    }
    form->ready = true;
    return true;
}

// The line as RunResolvedRealAssignment would run it from its records now;
// false when it would not.
bool PrepareLine(LinePlan* plan, uint64_t epoch, PreparedLine* prepared)
{
    prepared->element = nullptr;
    if (plan->realElement) {
        prepared->element = plan;
        plan->preparedElementEpoch = PrepareElement(plan, epoch, &plan->preparedElement) ? epoch : 0;
        return true;
    }
    const int32_t count = plan->realOperandCount;
    if (!plan->reals || count < 1 || count > kMostPreparedTerms || plan->target.epoch != epoch
        || !HoldsPlainReal(plan->target.record, /*target=*/true))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const RealOperand& operand = plan->realOperands[size_t(i)];
        PreparedTerm& term = prepared->terms[i];
        if (operand.parameter >= 0)
            return false;
        term.record = nullptr;
        if (const Step* step = operand.variable) {
            if (step->slot.epoch != epoch || !HoldsPlainReal(step->slot.record, /*target=*/false))
                return false;
            term.record = step->slot.record;
        }
        term.constant = operand.constant;
        term.op = operand.op;
        term.negate = operand.negate;
    }
    prepared->target = plan->target.record;
    prepared->kind = plan->targetKind;
    prepared->count = count;
    return true;
}

[[gnu::always_inline]] inline double PreparedValue(const PreparedTerm& term)
{
    double value = term.constant;
    if (term.record != nullptr)
        std::memcpy(&value, *term.record + kVariableValueOffset + kCellValueOffset, sizeof value);
    return term.negate ? -value : value;
}

// Prepared terms combined left to right as EvaluateResolvedOperands
// combines the operands they were taken from; false at a NaN.
[[gnu::always_inline]] inline bool CombinePreparedTerms(const PreparedTerm* term, int32_t count, double* value)
{
    double result = PreparedValue(term[0]);
    for (int32_t i = 1; i < count; ++i)
        if (!CombineReals(term[i].op, &result, PreparedValue(term[i])))
            return false;
    *value = result;
    return true;
}

// A Real element line run from its prepared form, as RunResolvedRealElement
// runs it from its operands: the same values, calls and store; false,
// nothing changed, where it gives up.
[[gnu::always_inline]] inline bool RunPreparedElement(LinePlan* plan, uint64_t epoch, ProcessVariables* variables)
{
    const PreparedElement& form = plan->preparedElement;
    if (!ElementFoundUnder(plan, epoch))
        return false;
    if (form.oneCall) {
        const double indexValue = PreparedValue(form.index[0]);
        double arguments[kMaxRealFunctionArguments];
        for (int16_t a = 0; a < form.functionArguments; ++a)
            arguments[a] = PreparedValue(form.arguments[a]);
        double result = 0;
        if (!form.function(form.command, arguments, form.functionArguments, &result))
            return false;
        if (!StoreResolvedRealElement(plan, variables, indexValue, form.value[0].term.negate ? -result : result))
            return false;
        ++sPreparedElementRuns;
        return true;
    }
    double indexValue = 0;
    if (!CombinePreparedTerms(form.index, form.indexCount, &indexValue))
        return false;
    double value = 0;
    for (int32_t i = 0; i < form.valueCount; ++i) {
        const PreparedElementOperand& operand = form.value[i];
        double number = 0;
        if (const RealCall* call = operand.call) {
            double arguments[kMaxRealFunctionArguments];
            for (int16_t a = 0; a < call->argumentCount; ++a)
                if (!CombinePreparedTerms(form.arguments + operand.firstArgument[a], operand.argumentTerms[a],
                        &arguments[a]))
                    return false;
            double result = 0;
            if (!call->function(call->command, arguments, call->argumentCount, &result))
                return false;
            number = operand.term.negate ? -result : result;
        } else {
            number = PreparedValue(operand.term);
        }
        if (i == 0)
            value = number;
        else if (!CombineReals(operand.term.op, &value, number))
            return false;
    }
    if (!StoreResolvedRealElement(plan, variables, indexValue, value))
        return false;
    ++sPreparedElementRuns;
    return true;
}

// An element line of the turns from its prepared form while the epoch it
// was taken under holds, else as RunResolvedRealElement runs it.
[[gnu::always_inline]] inline bool RunElementLine(const PreparedLine& line, ProcessVariables* variables)
{
    LinePlan* const plan = line.element;
    const uint64_t epoch = StatementEpoch;
    return plan->preparedElementEpoch == epoch && plan->preparedElement.ready
        ? RunPreparedElement(plan, epoch, variables)
        : RunResolvedRealElement(plan, variables);
}

// Runs a prepared line as RunResolvedRealAssignment runs it; false,
// nothing changed, at a NaN (left to the operator's own code).
[[gnu::always_inline]] inline bool RunPreparedLine(const PreparedLine& line, ProcessVariables* variables,
    int32_t* notedKind)
{
    double result = PreparedValue(line.terms[0]);
    for (int32_t i = 1; i < line.count; ++i) {
        const double number = PreparedValue(line.terms[i]);
        if (!CombineReals(line.terms[i].op, &result, number))
            return false;
    }
    ++sRuns;
    if (*notedKind != line.kind) {
        NoteVariableTarget(line.kind);
        *notedKind = line.kind;
    }
    variables->fixedTypeFlag = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*line.target);
    int32_t counter;
    std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
    ++counter;
    std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
    bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
    std::memcpy(bytes + kVariableValueOffset + kCellValueOffset, &result, sizeof result);
    return true;
}

// The loop's step and test, as the statement loop makes them for a Real
// loop variable: false, nothing changed, when the variable holds no Real;
// again tells whether the loop goes on.
[[gnu::always_inline]] inline bool StepRealLoop(Handle variable, ProcessVariables* variables, double step,
    double endValue, double tolerance, bool* again)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*variable);
    if (bytes[kVariableValueOffset + kCellTypeOffset] != kCellReal)
        return false;
    uint16_t flags;
    std::memcpy(&flags, bytes + kVariableFlagsOffset, sizeof flags);
    variables->fixedTypeFlag = (flags & kVariableFixedTypeFlag) != 0;
    double current;
    std::memcpy(&current, bytes + kVariableValueOffset + kCellValueOffset, sizeof current);
    current += step;
    int32_t counter;
    std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
    ++counter;
    std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
    bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
    std::memcpy(bytes + kVariableValueOffset + kCellValueOffset, &current, sizeof current);
    *again = step >= 0 ? current <= endValue + tolerance : current >= endValue - tolerance;
    return true;
}

// The turns of a loop whose body is empty: RunRealLoopTurns' turns for its
// end line alone, kept apart so that the turn's words stay at hand.
[[gnu::noinline]] RealTurnsStop RunEmptyLoopTurns(const RealLoopTurns& loop, int16_t* currentLine)
{
    const uint64_t epoch = StatementEpoch;
    ProcessVariables* const variables = loop.sets->Variables();
    const int16_t end = loop.end;
    const Handle variable = loop.variable;
    const double step = loop.step;
    const double endValue = loop.endValue;
    const double tolerance = loop.tolerance;
    for (;;) {
        SchedulerCheckTimeSlice();
        EditRequestFlag = 0;
        *currentLine = end;
        const ProcessLanguageState* state = CurrentProcessState();
        if (StatementEpoch != epoch || LastLanguageError != 0 || state->aborted != 0 || state->traceMode != 0)
            return RealTurnsStop::LineLeft;
        bool again = false;
        if (!StepRealLoop(variable, variables, step, endValue, tolerance, &again))
            return RealTurnsStop::LineLeft;
        if (!again) {
            *currentLine = int16_t(end + 1);
            return RealTurnsStop::LoopEnded;
        }
        // A loop end runs no interrupt check of its own: a stop request
        // stops the method here.
        if (state->stopRequested != 0) {
            LastLanguageError = kLanguageAbort;
            return RealTurnsStop::Stopped;
        }
        // The turns whose time-slice checks answer from the count alone:
        // nothing else runs in them, so what the turn above looked at
        // stands, and the words each turn sets keep the values it set.
        while (gSchedulerChecksBeforeClock > 1) {
            --gSchedulerChecksBeforeClock;
            if (!StepRealLoop(variable, variables, step, endValue, tolerance, &again))
                return RealTurnsStop::LineLeft;
            if (!again) {
                *currentLine = int16_t(end + 1);
                return RealTurnsStop::LoopEnded;
            }
        }
    }
}

// The whole turns of a body of prepared Real lines on numbers alone: every
// record the lines and the loop's step read or write taken once into a
// number of its own (a record met twice, as a target and an operand, or as
// the loop variable, is one number), the constants beside them, and each
// line's operands as the numbers they read. The turns run on the numbers
// and put them back into their records when they stop, with each record's
// change counter moved by as many stores as it took: nothing reads a
// record, its counter or its cell's argument kind between the turns of a
// block (nothing else runs in it), so what the records hold when the block
// ends is what the line-by-line way leaves. An element line (of the
// shapes RunPreparedElement runs: its value plain operands, one call of a
// registered function of one-operand arguments, or an element source)
// writes its element in place, as RunPreparedElement writes it.
constexpr int32_t kMostTurnNumbers = 40;
constexpr int32_t kMostTurnTerms = kMaxTurnLines * (kMostPreparedTerms + kMostElementArgumentTerms);
struct TurnTerm {
    uint8_t number = 0;
    uint8_t op = kOpMultiply;
    uint64_t sign = 0;   // the sign bit when the operand is negated
};
struct TurnLine {
    uint8_t target = 0;  // a Real line's record
    uint8_t kind = 0;    // the target's kind
    uint8_t firstTerm = 0;
    uint8_t termCount = 0;
    // An element line: its index's terms, and its value's (the terms
    // above), or its call's arguments (one term each, from firstTerm), or
    // its element source.
    LinePlan* element = nullptr;
    uint8_t indexFirst = 0;
    uint8_t indexCount = 0;
    RealFunction function = nullptr;   // the one call's
    int16_t command = 0;
    bool negateCall = false;
    RealFunction source = nullptr;     // the element source's
    int16_t sourceCommand = 0;
};
struct TurnForm {
    bool ready = false;
    int32_t records = 0;          // numbers 0..records-1 are the records'
    int32_t numbers = 0;          // then the constants
    Handle record[kMostTurnNumbers] = {};
    double constant[kMostTurnNumbers] = {};
    int32_t storesPerTurn[kMostTurnNumbers] = {};   // the lines' stores and the step
    // The stores the lines before each line make into each record.
    uint8_t storesBefore[kMaxTurnLines + 1][kMostTurnNumbers] = {};
    uint8_t loopNumber = 0;
    int32_t lineCount = 0;
    bool elements = false;        // whether a line is an element line
    // A While loop's condition of compared Reals (no loop variable then):
    // its terms, the comparison being the last one's operator, and the
    // fixed-type flag it leaves (-1: none).
    uint8_t conditionFirst = 0;
    uint8_t conditionCount = 0;
    int32_t conditionFlag = -1;
    TurnLine line[kMaxTurnLines];
    TurnTerm term[kMostTurnTerms];
};

// The number of the record (found or added), -1 when there are too many.
int32_t TurnRecordNumber(TurnForm* form, Handle record)
{
    for (int32_t i = 0; i < form->records; ++i)
        if (form->record[i] == record)
            return i;
    if (form->records >= kMostTurnNumbers)
        return -1;
    form->record[form->records] = record;
    return form->records++;
}

// A prepared term as a turn term, its constant added; false when there
// are too many numbers or terms.
bool AddTurnTerm(TurnForm* form, const PreparedTerm& prepared, double* constants, int32_t* constantCount,
    int32_t* terms)
{
    if (*terms >= kMostTurnTerms)
        return false;
    TurnTerm& term = form->term[(*terms)++];
    term.op = prepared.op;
    term.sign = prepared.negate ? uint64_t(1) << 63 : 0;
    if (prepared.record != nullptr) {
        const int32_t number = TurnRecordNumber(form, prepared.record);
        if (number < 0)
            return false;
        term.number = uint8_t(number);
        return true;
    }
    if (*constantCount >= kMostTurnNumbers)
        return false;
    constants[*constantCount] = prepared.constant;
    // Numbered after the records once they are all known (MakeTurnForm).
    term.number = uint8_t(kMostTurnNumbers + *constantCount);
    ++*constantCount;
    return true;
}

// The body's prepared lines as a TurnForm under the epoch; not ready when
// an element line has no prepared form of the shapes the turns run, or
// there are too many numbers.
// condition: a While loop's prepared condition (its LinePlan), whose loop
// has no variable.
void MakeTurnForm(const PreparedLine* prepared, int32_t body, Handle variable, uint64_t epoch, TurnForm* form,
    const LinePlan* condition = nullptr)
{
    form->ready = false;
    form->records = 0;
    form->lineCount = body;
    form->elements = false;
    form->conditionCount = 0;
    double constants[kMostTurnNumbers];
    int32_t constantCount = 0;
    int32_t terms = 0;
    if (condition != nullptr) {
        const int32_t count = int32_t(condition->comparedOperands.size());
        if (condition->blockConditionEpoch != epoch || count < 2 || count > kMostPreparedTerms)
            return;
        form->conditionFirst = uint8_t(terms);
        form->conditionCount = uint8_t(count);
        form->conditionFlag = condition->blockConditionFlag;
        for (int32_t k = 0; k < count; ++k)
            if (!AddTurnTerm(form, condition->blockCondition[k], constants, &constantCount, &terms))
                return;
    }
    for (int32_t i = 0; i < body; ++i) {
        const PreparedLine& line = prepared[i];
        TurnLine& turnLine = form->line[i];
        turnLine = TurnLine();
        if (LinePlan* plan = line.element) {
            const PreparedElement& element = plan->preparedElement;
            if (plan->preparedElementEpoch != epoch || !element.ready)
                return;
            form->elements = true;
            turnLine.element = plan;
            turnLine.kind = plan->targetKind;
            turnLine.indexFirst = uint8_t(terms);
            turnLine.indexCount = uint8_t(element.indexCount);
            for (int32_t k = 0; k < element.indexCount; ++k)
                if (!AddTurnTerm(form, element.index[k], constants, &constantCount, &terms))
                    return;
            turnLine.firstTerm = uint8_t(terms);
            if (plan->elementSource != nullptr) {
                turnLine.source = plan->elementSource;
                turnLine.sourceCommand = plan->sourceCommand;
            } else if (element.oneCall) {
                turnLine.function = element.function;
                turnLine.command = element.command;
                turnLine.negateCall = element.value[0].term.negate;
                turnLine.termCount = uint8_t(element.functionArguments);
                for (int32_t k = 0; k < element.functionArguments; ++k)
                    if (!AddTurnTerm(form, element.arguments[k], constants, &constantCount, &terms))
                        return;
            } else {
                turnLine.termCount = uint8_t(element.valueCount);
                for (int32_t k = 0; k < element.valueCount; ++k) {
                    if (element.value[k].call != nullptr
                        || !AddTurnTerm(form, element.value[k].term, constants, &constantCount, &terms))
                        return;
                }
            }
            continue;
        }
        if (line.count < 1 || line.count > kMostPreparedTerms)
            return;
        const int32_t target = TurnRecordNumber(form, line.target);
        if (target < 0)
            return;
        turnLine.target = uint8_t(target);
        turnLine.kind = line.kind;
        turnLine.firstTerm = uint8_t(terms);
        turnLine.termCount = uint8_t(line.count);
        for (int32_t k = 0; k < line.count; ++k)
            if (!AddTurnTerm(form, line.terms[k], constants, &constantCount, &terms))
                return;
    }
    const int32_t loopNumber = variable != nullptr ? TurnRecordNumber(form, variable) : kMostTurnNumbers;
    if (loopNumber < 0 || form->records + constantCount > kMostTurnNumbers)
        return;
    form->loopNumber = uint8_t(loopNumber);
    // The constants after the records.
    for (int32_t t = 0; t < terms; ++t)
        if (form->term[t].number >= kMostTurnNumbers)
            form->term[t].number = uint8_t(form->records + form->term[t].number - kMostTurnNumbers);
    form->numbers = form->records + constantCount;
    for (int32_t i = 0; i < constantCount; ++i)
        form->constant[form->records + i] = constants[i];
    for (int32_t r = 0; r < form->records; ++r) {
        form->storesPerTurn[r] = 0;
        form->storesBefore[0][r] = 0;
        for (int32_t i = 0; i < body; ++i) {
            const bool stores = form->line[i].element == nullptr && form->line[i].target == r;
            form->storesBefore[i + 1][r] = uint8_t(form->storesBefore[i][r] + (stores ? 1 : 0));
        }
        form->storesPerTurn[r] = form->storesBefore[body][r] + (r == loopNumber ? 1 : 0);
    }
    form->ready = true;
}

[[gnu::always_inline]] inline double TurnOperand(const double* numbers, const TurnTerm& term)
{
    uint64_t bits;
    std::memcpy(&bits, &numbers[term.number], sizeof bits);
    bits ^= term.sign;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Turn terms combined left to right as CombinePreparedTerms combines the
// prepared terms they were taken from; false at a NaN.
[[gnu::always_inline]] inline bool CombineTurnTerms(const double* numbers, const TurnTerm* term, int32_t count,
    double* value)
{
    double result = TurnOperand(numbers, term[0]);
    for (int32_t i = 1; i < count; ++i)
        if (!CombineReals(term[i].op, &result, TurnOperand(numbers, term[i])))
            return false;
    *value = result;
    return true;
}

// What the number turns leave and look at beside their numbers: the loop's
// step and test, and the words of the statement loop the line-by-line way
// sets.
struct NumberTurnsWords {
    double step = 1;
    double limit = 0;     // the end value with the test's tolerance
    bool up = true;
    uint64_t epoch = 0;
    int16_t first = 0;    // the body's first line
    Handle variable = nullptr;
    Handle const* lines = nullptr;
    MethodFrame* frame = nullptr;
    ProcessVariables* variables = nullptr;
    int32_t* noted = nullptr;
    int16_t* currentLine = nullptr;
};

// The numbers and where the turns stand since they were last put back.
class TurnNumbers {
public:
    TurnNumbers(const TurnForm& form, const NumberTurnsWords& words) : fForm(form), fWords(words) {}
    double numbers[kMostTurnNumbers];

    // From the records, and each element line's array as
    // RunPreparedElement finds it (again after a time-slice check that let
    // the slice go on: nothing else ran, but they are read where they are
    // now); false when an array is not as its line found it.
    bool Take()
    {
        for (int32_t i = 0; i < fForm.records; ++i) {
            fBytes[i] = reinterpret_cast<uint8_t*>(*fForm.record[i]);
            std::memcpy(&numbers[i], fBytes[i] + kVariableValueOffset + kCellValueOffset, sizeof(double));
        }
        for (int32_t i = fForm.records; i < fForm.numbers; ++i)
            numbers[i] = fForm.constant[i];
        if (!fForm.elements)
            return true;
        for (int32_t l = 0; l < fForm.lineCount; ++l) {
            const LinePlan* plan = fForm.line[l].element;
            if (plan == nullptr)
                continue;
            if (!ElementFoundUnder(plan, fWords.epoch))
                return false;
            const uint8_t* cell = reinterpret_cast<const uint8_t*>(*plan->target.record) + kVariableValueOffset;
            if (cell[kCellTypeOffset] != kCellRealArray)
                return false;
            Handle block;
            std::memcpy(&block, cell + kCellArrayBlockOffset, sizeof block);
            if (block == nullptr || block != plan->elementBlock || *block == nullptr)
                return false;
            ArrayAt& array = fArrays[l];
            std::memcpy(&array.last, cell + kCellArrayLastOffset, sizeof array.last);
            array.data = reinterpret_cast<uint8_t*>(*block);
            array.bytes = plan->elementBlockBytes;
        }
        return true;
    }
    // The element line at l as RunPreparedElement runs it, on the numbers:
    // the index, the value (the call's arguments and result), the element
    // source last, then the store. False, nothing changed, where it gives
    // up.
    [[gnu::always_inline]] bool RunElement(const TurnLine& line, int32_t l)
    {
        double indexValue = 0;
        double value = 0;
        if (line.function != nullptr) {
            indexValue = TurnOperand(numbers, fForm.term[line.indexFirst]);
            double arguments[kMaxRealFunctionArguments];
            for (int32_t a = 0; a < line.termCount; ++a)
                arguments[a] = TurnOperand(numbers, fForm.term[line.firstTerm + a]);
            double result = 0;
            if (!line.function(line.command, arguments, int16_t(line.termCount), &result))
                return false;
            value = line.negateCall ? -result : result;
        } else {
            if (!CombineTurnTerms(numbers, fForm.term + line.indexFirst, line.indexCount, &indexValue))
                return false;
            if (line.source == nullptr
                && !CombineTurnTerms(numbers, fForm.term + line.firstTerm, line.termCount, &value))
                return false;
        }
        const ArrayAt& array = fArrays[l];
        const int32_t whole = indexValue >= 0 && indexValue <= 2147483647.0 ? int32_t(indexValue) : -1;
        const int32_t index = double(whole) == indexValue ? whole : RealToLong(indexValue);
        if (index < 0 || index > array.last || (int64_t(index) + 1) * int64_t(sizeof(double)) > array.bytes)
            return false;
        if (line.source != nullptr && !line.source(line.sourceCommand, nullptr, 0, &value))
            return false;
        std::memcpy(array.data + int64_t(index) * int64_t(sizeof(double)), &value, sizeof value);
        fLastIndex = index;
        fElementStored = true;
        return true;
    }
    // Back into the records, from the turns at (turns, line) since the
    // last time: each record's change counter moved by the stores it took
    // (an array of another kind than local by its elements' stores, as
    // WriteRealElement moves it), the words of the last line or step run.
    void PutBack(int64_t turns, int32_t line)
    {
        const int64_t whole = turns - fTurns;
        if (whole == 0 && line == fLine)
            return;
        for (int32_t i = 0; i < fForm.records; ++i) {
            const int64_t stores = int64_t(fForm.storesPerTurn[i]) * whole + fForm.storesBefore[line][i]
                - fForm.storesBefore[fLine][i];
            if (stores == 0)
                continue;
            uint8_t* const record = fBytes[i];
            int32_t counter;
            std::memcpy(&counter, record + kVariableCounterOffset, sizeof counter);
            counter = int32_t(uint32_t(counter) + uint32_t(stores));
            std::memcpy(record + kVariableCounterOffset, &counter, sizeof counter);
            record[kVariableValueOffset + kCellArgumentKindOffset] = 0;
            std::memcpy(record + kVariableValueOffset + kCellValueOffset, &numbers[i], sizeof(double));
        }
        if (fForm.elements) {
            for (int32_t l = 0; l < fForm.lineCount; ++l) {
                const LinePlan* plan = fForm.line[l].element;
                if (plan == nullptr)
                    continue;
                const int64_t stores = whole + (l < line ? 1 : 0) - (l < fLine ? 1 : 0);
                // Runs of the line's prepared form.
                sPreparedElementRuns += stores;
                if (stores == 0 || plan->targetKind == kLocalVariable)
                    continue;
                uint8_t* const record = reinterpret_cast<uint8_t*>(*plan->target.record);
                int32_t counter;
                std::memcpy(&counter, record + kVariableCounterOffset, sizeof counter);
                counter = int32_t(uint32_t(counter) + uint32_t(stores));
                std::memcpy(record + kVariableCounterOffset, &counter, sizeof counter);
                record[kVariableValueOffset + kCellArgumentKindOffset] = 0;
            }
            if (fElementStored) {
                fWords.variables->currentIndex = fLastIndex;
                fWords.variables->currentElement = -1;
                fElementStored = false;
            }
        }
        sRuns += whole * fForm.lineCount + line - fLine;
        sNumberTurns += whole;
        const int32_t last = line > 0 ? line - 1 : fForm.lineCount - 1;
        fWords.frame->currentStatement = fWords.lines[last];
        const TurnLine& lastLine = fForm.line[last];
        if (lastLine.element != nullptr) {
            NoteElementTarget(lastLine.kind, fLastIndex);
            *fWords.noted = -1;
        } else if (*fWords.noted != lastLine.kind) {
            NoteVariableTarget(lastLine.kind);
            *fWords.noted = lastLine.kind;
        }
        const uint8_t* flagsOf = line > 0 ? lastLine.element != nullptr
                ? reinterpret_cast<const uint8_t*>(*lastLine.element->target.record) : nullptr
                                          : fBytes[fForm.loopNumber];
        uint16_t flags = 0;
        if (flagsOf != nullptr)
            std::memcpy(&flags, flagsOf + kVariableFlagsOffset, sizeof flags);
        fWords.variables->fixedTypeFlag = (flags & kVariableFixedTypeFlag) != 0;
        fTurns = turns;
        fLine = line;
    }

    // PutBack for a While loop's turns, at (turns, position): a turn's
    // positions are its While line (0), its body's lines (1 to the body's
    // count) and its End while; position counts those run in the turn. The
    // words are those of the last line run that leaves any (the End while
    // leaves none): the While line's (its condition's flag, the target not
    // noted), or a Real line's.
    void PutBackWhile(int64_t turns, int32_t position, Handle whileLine)
    {
        const int64_t whole = turns - fTurns;
        if (whole == 0 && position == fLine)
            return;
        const int32_t body = fForm.lineCount;
        const int32_t lines = std::clamp(position - 1, 0, body);
        const int32_t fromLines = std::clamp(fLine - 1, 0, body);
        for (int32_t i = 0; i < fForm.records; ++i) {
            const int64_t stores = int64_t(fForm.storesPerTurn[i]) * whole + fForm.storesBefore[lines][i]
                - fForm.storesBefore[fromLines][i];
            if (stores == 0)
                continue;
            uint8_t* const record = fBytes[i];
            int32_t counter;
            std::memcpy(&counter, record + kVariableCounterOffset, sizeof counter);
            counter = int32_t(uint32_t(counter) + uint32_t(stores));
            std::memcpy(record + kVariableCounterOffset, &counter, sizeof counter);
            record[kVariableValueOffset + kCellArgumentKindOffset] = 0;
            std::memcpy(record + kVariableValueOffset + kCellValueOffset, &numbers[i], sizeof(double));
        }
        const int64_t conditions = whole + (position >= 1 ? 1 : 0) - (fLine >= 1 ? 1 : 0);
        sRuns += whole * body + lines - fromLines + conditions;
        sConditionRuns += conditions;
        sCheckedConditionRuns += conditions;
        sNumberTurns += whole;
        const int32_t last = position > 0 ? position - 1 : body + 1;
        const int32_t worded = last == body + 1 ? body : last;
        if (worded == 0) {
            fWords.frame->currentStatement = whileLine;
            if (fForm.conditionFlag >= 0)
                fWords.variables->fixedTypeFlag = uint8_t(fForm.conditionFlag);
            *fWords.noted = -1;
        } else {
            const TurnLine& line = fForm.line[worded - 1];
            fWords.frame->currentStatement = fWords.lines[worded - 1];
            if (*fWords.noted != line.kind) {
                NoteVariableTarget(line.kind);
                *fWords.noted = line.kind;
            }
            fWords.variables->fixedTypeFlag = 0;
        }
        fTurns = turns;
        fLine = position;
    }

    struct ArrayAt {
        uint8_t* data = nullptr;
        int32_t last = 0;
        int64_t bytes = 0;
    };
    const ArrayAt& Array(int32_t l) const { return fArrays[l]; }
    // An element store made outside RunElement, at that index.
    void NoteElementStored(int32_t index)
    {
        fLastIndex = index;
        fElementStored = true;
    }

private:
    const TurnForm& fForm;
    const NumberTurnsWords& fWords;
    uint8_t* fBytes[kMostTurnNumbers];
    ArrayAt fArrays[kMaxTurnLines];
    int64_t fTurns = 0;
    int32_t fLine = 0;
    int32_t fLastIndex = -1;
    bool fElementStored = false;
};

// How number turns ended.
// Either way but Ended, the line at `line` (the step at the body's count)
// has had its time-slice check and is left to the line-by-line way.
enum class NumberTurnsStop : uint8_t {
    Ended,      // the last step ended the loop
    NaN,        // the line met a NaN (or, an element line, what RunPreparedElement gives up at)
    Asked,      // the line's check asked the scheduler, and the turns may not go on
    NotRun,     // an element line's array is not as its line found it: nothing ran, nothing checked
};
struct NumberTurnsEnd {
    NumberTurnsStop stop = NumberTurnsStop::Ended;
    int32_t line = 0;
};

// The time-slice check of the line at `line` once the count is out, as
// the line-by-line way makes it: the numbers put back and the words set
// first, then the scheduler asked. True when the slice goes on with
// nothing else run (the count handed back) and the turns may go on: the
// epoch, the error, the process's words and requests as before.
[[gnu::noinline]] bool AskTimeSlice(TurnNumbers* numbers, const NumberTurnsWords& words, int64_t turns,
    int32_t line, int32_t* left)
{
    numbers->PutBack(turns, line);
    gSchedulerChecksBeforeClock = *left;
    SchedulerCheckTimeSliceNow();
    EditRequestFlag = 0;
    *words.currentLine = int16_t(words.first + line);
    const ProcessLanguageState* state = CurrentProcessState();
    if (gSchedulerChecksBeforeClock <= 1 || StatementEpoch != words.epoch || LastLanguageError != 0
        || state->aborted != 0 || state->traceMode != 0 || state->stopRequested != 0)
        return false;
    *left = gSchedulerChecksBeforeClock;
    return numbers->Take();
}

// A line's operator on two numbers (CombineReals), for one operator known
// ahead.
template <uint8_t Op>
[[gnu::always_inline]] inline bool CombineAs(double* result, double number)
{
    const double left = *result;
    if (left != left || number != number)
        return false;
    *result = Op == kOpAdd ? left + number : Op == kOpSubtract ? left - number : left * number;
    return true;
}

// The turns of a body of one line T := T op B (op one of + - *, T not the
// loop variable, neither operand negated but a fixed one), B the loop
// variable (FromLoop) or a number that does not change in the turns (a
// constant, or a record neither T nor the loop variable): T and the loop
// variable in registers. Turns whose two checks answer from the count run
// at once; the others, and what they end in, as RunNumberTurns runs them.
template <uint8_t Op, bool FromLoop>
[[gnu::noinline]] NumberTurnsEnd RunOneLineTurns(const TurnForm& form, const NumberTurnsWords& words,
    TurnNumbers* numbers, int32_t* checks)
{
    const TurnTerm& b = form.term[form.line[0].firstTerm + 1];
    const uint8_t target = form.line[0].target;
    const uint8_t loop = form.loopNumber;
    const double step = words.step;
    // The test as StepRealLoop makes it, the other way round for a loop
    // that counts down (negation is exact).
    const double direction = words.up ? 1.0 : -1.0;
    const double limit = words.limit * direction;
    int32_t left = *checks;
    int64_t turns = 0;
    NumberTurnsEnd ended;
    for (;;) {
        double t = numbers->numbers[target];
        double v = numbers->numbers[loop];
        const double fixed = TurnOperand(numbers->numbers, b);
        while (left > 2) {
            const double operand = FromLoop ? v : fixed;
            if (!CombineAs<Op>(&t, operand))
                break;
            left -= 2;
            ++turns;
            v += step;
            if (!(v * direction <= limit)) {
                numbers->numbers[target] = t;
                numbers->numbers[loop] = v;
                numbers->PutBack(turns, 0);
                *checks = left;
                return ended;
            }
        }
        // The line's check, then the line.
        if (left <= 1) {
            numbers->numbers[target] = t;
            numbers->numbers[loop] = v;
            if (!AskTimeSlice(numbers, words, turns, 0, &left)) {
                *checks = left;
                ended.stop = NumberTurnsStop::Asked;
                return ended;
            }
        } else {
            --left;
        }
        if (!CombineAs<Op>(&t, FromLoop ? v : fixed)) {
            numbers->numbers[target] = t;
            numbers->numbers[loop] = v;
            numbers->PutBack(turns, 0);
            *checks = left;
            ended.stop = NumberTurnsStop::NaN;
            return ended;
        }
        numbers->numbers[target] = t;
        // The step's check, then the step.
        if (left <= 1) {
            numbers->numbers[loop] = v;
            if (!AskTimeSlice(numbers, words, turns, 1, &left)) {
                *checks = left;
                ended.stop = NumberTurnsStop::Asked;
                ended.line = 1;
                return ended;
            }
            v = numbers->numbers[loop];
        } else {
            --left;
        }
        ++turns;
        v += step;
        numbers->numbers[loop] = v;
        if (!(v * direction <= limit)) {
            numbers->PutBack(turns, 0);
            *checks = left;
            return ended;
        }
    }
}

// Whole turns of a body of one element line whose index is the loop
// variable alone and whose value is one operand, one call of a registered
// function of one-operand arguments or an element source, while both of a
// turn's time-slice checks answer from the count (left > 2): the loop
// variable in a register, every other operand fixed in the turns, each
// turn as RunElement and the step run it. It stops at the start of a turn
// that does not run so (the count, a call or a store that gives up) and
// answers true when the loop ended; the caller goes on from there.
bool OneElementLine(const TurnForm& form)
{
    if (form.lineCount != 1 || form.line[0].element == nullptr)
        return false;
    const TurnLine& line = form.line[0];
    const TurnTerm& index = form.term[line.indexFirst];
    if (line.indexCount != 1 || index.number != form.loopNumber || index.sign != 0)
        return false;
    return line.function != nullptr || line.source != nullptr || line.termCount == 1;
}

[[gnu::noinline]] bool RunElementTurns(const TurnForm& form, TurnNumbers* numbers, int32_t* checks,
    int64_t* turns, double step, double limit, bool up)
{
    const TurnLine& line = form.line[0];
    const TurnNumbers::ArrayAt array = numbers->Array(0);
    const uint8_t loop = form.loopNumber;
    // The operands: the loop variable (its sign) or a fixed number.
    const int32_t count = line.source != nullptr ? 0 : line.termCount;
    bool fromLoop[kMaxRealFunctionArguments] = {};
    uint64_t sign[kMaxRealFunctionArguments] = {};
    double fixed[kMaxRealFunctionArguments] = {};
    for (int32_t a = 0; a < count; ++a) {
        const TurnTerm& term = form.term[line.firstTerm + a];
        fromLoop[a] = term.number == loop;
        sign[a] = term.sign;
        fixed[a] = TurnOperand(numbers->numbers, term);
    }
    const RealFunction function = line.function;
    const RealFunction source = line.source;
    double v = numbers->numbers[loop];
    int32_t left = *checks;
    int64_t run = 0;
    int32_t lastIndex = -1;
    bool ended = false;
    while (left > 2) {
        double operands[kMaxRealFunctionArguments];
        for (int32_t a = 0; a < count; ++a) {
            if (fromLoop[a]) {
                uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                bits ^= sign[a];
                std::memcpy(&operands[a], &bits, sizeof bits);
            } else {
                operands[a] = fixed[a];
            }
        }
        double value = 0;
        if (function != nullptr) {
            double result = 0;
            if (!function(line.command, operands, int16_t(count), &result))
                break;
            value = line.negateCall ? -result : result;
        } else if (source == nullptr) {
            value = operands[0];
        }
        const int32_t whole = v >= 0 && v <= 2147483647.0 ? int32_t(v) : -1;
        const int32_t index = double(whole) == v ? whole : RealToLong(v);
        if (index < 0 || index > array.last || (int64_t(index) + 1) * int64_t(sizeof(double)) > array.bytes)
            break;
        if (source != nullptr && !source(line.sourceCommand, nullptr, 0, &value))
            break;
        std::memcpy(array.data + int64_t(index) * int64_t(sizeof(double)), &value, sizeof value);
        lastIndex = index;
        left -= 2;
        ++run;
        v += step;
        if (!(up ? v <= limit : v >= limit)) {
            ended = true;
            break;
        }
    }
    numbers->numbers[loop] = v;
    if (run > 0)
        numbers->NoteElementStored(lastIndex);
    *turns += run;
    *checks = left;
    return ended;
}

// Runs the form's lines and the loop's step, one after the other from the
// body's first line, while no stop is requested (nothing in the turns can
// request one): the step and test as StepRealLoop makes them, each line as
// RunPreparedLine computes it, each line's and the step's time-slice check
// from the count, and one that asks the scheduler as the line-by-line way
// asks it (AskTimeSlice). It stops before a line that meets a NaN and at a
// check after which the turns may not go on; the numbers go back into
// their records, with their counters and the words of the last line or
// step run, before it answers.
[[gnu::noinline]] NumberTurnsEnd RunNumberTurns(const TurnForm& form, const NumberTurnsWords& words, int32_t* checks)
{
    NumberTurnsEnd ended;
    TurnNumbers numbers(form, words);
    if (!numbers.Take()) {
        ended.stop = NumberTurnsStop::NotRun;
        return ended;
    }
    const TurnLine& only = form.line[0];
    if (form.lineCount == 1 && only.element == nullptr && only.termCount == 2 && only.target != form.loopNumber) {
        const TurnTerm& a = form.term[only.firstTerm];
        const TurnTerm& b = form.term[only.firstTerm + 1];
        const bool fromLoop = b.number == form.loopNumber && b.sign == 0;
        const bool fixed = b.number != form.loopNumber && b.number != only.target;
        if (a.number == only.target && a.sign == 0 && (fromLoop || fixed)) {
            switch (b.op) {
            case kOpAdd:
                return fromLoop ? RunOneLineTurns<kOpAdd, true>(form, words, &numbers, checks)
                                : RunOneLineTurns<kOpAdd, false>(form, words, &numbers, checks);
            case kOpSubtract:
                return fromLoop ? RunOneLineTurns<kOpSubtract, true>(form, words, &numbers, checks)
                                : RunOneLineTurns<kOpSubtract, false>(form, words, &numbers, checks);
            case kOpMultiply:
                return fromLoop ? RunOneLineTurns<kOpMultiply, true>(form, words, &numbers, checks)
                                : RunOneLineTurns<kOpMultiply, false>(form, words, &numbers, checks);
            default:
                break;
            }
        }
    }
    int32_t left = *checks;
    const int32_t lineCount = form.lineCount;
    const uint8_t loopNumber = form.loopNumber;
    const double step = words.step;
    const double limit = words.limit;
    const bool up = words.up;
    int64_t turns = 0;
    const bool oneElement = OneElementLine(form);
    for (;;) {
        if (oneElement && left > 2 && RunElementTurns(form, &numbers, &left, &turns, step, limit, up)) {
            numbers.PutBack(turns, 0);
            *checks = left;
            ended.stop = NumberTurnsStop::Ended;
            return ended;
        }
        for (int32_t i = 0; i < lineCount; ++i) {
            if (left > 1)
                --left;
            else if (!AskTimeSlice(&numbers, words, turns, i, &left)) {
                *checks = left;
                ended.stop = NumberTurnsStop::Asked;
                ended.line = i;
                return ended;
            }
            const TurnLine& line = form.line[i];
            double result = 0;
            if (line.element != nullptr ? !numbers.RunElement(line, i)
                                        : !CombineTurnTerms(numbers.numbers, form.term + line.firstTerm,
                                              line.termCount, &result)) {
                numbers.PutBack(turns, i);
                *checks = left;
                ended.stop = NumberTurnsStop::NaN;
                ended.line = i;
                return ended;
            }
            if (line.element == nullptr)
                numbers.numbers[line.target] = result;
        }
        if (left > 1)
            --left;
        else if (!AskTimeSlice(&numbers, words, turns, lineCount, &left)) {
            *checks = left;
            ended.stop = NumberTurnsStop::Asked;
            ended.line = lineCount;
            return ended;
        }
        ++turns;
        const double current = numbers.numbers[loopNumber] + step;
        numbers.numbers[loopNumber] = current;
        if (!(up ? current <= limit : current >= limit)) {
            numbers.PutBack(turns, 0);
            *checks = left;
            ended.stop = NumberTurnsStop::Ended;
            return ended;
        }
    }
}

// A condition's terms on the numbers, as PreparedComparisonHolds computes it
// from the records; false at a NaN.
[[gnu::always_inline]] inline bool TermsHold(const TurnTerm* term, int32_t count, const double* numbers, bool* result)
{
    const int32_t last = count - 1;
    double left = TurnOperand(numbers, term[0]);
    for (int32_t i = 1; i < last; ++i)
        if (!CombineReals(term[i].op, &left, TurnOperand(numbers, term[i])))
            return false;
    const double right = TurnOperand(numbers, term[last]);
    if (left != left || right != right)
        return false;
    const double tolerance = ComparisonTolerance;
    const bool equal = std::fabs(left - right) <= tolerance;
    switch (term[last].op) {
    case kOpLess:
        *result = right - left > tolerance;
        break;
    case kOpGreater:
        *result = left - right > tolerance;
        break;
    case kOpEqual:
        *result = equal;
        break;
    case kOpNotEqual:
        *result = !equal;
        break;
    case kOpLessOrEqual:
        *result = equal || right - left > tolerance;
        break;
    default:   // kOpGreaterOrEqual
        *result = equal || left - right > tolerance;
        break;
    }
    return true;
}

// A While loop's condition on the numbers.
[[gnu::always_inline]] inline bool TurnConditionHolds(const TurnForm& form, const double* numbers, bool* result)
{
    return TermsHold(form.term + form.conditionFirst, form.conditionCount, numbers, result);
}

// The turns of a While loop on numbers (RunWhileLoopTurns): each position
// of a turn (the While line, the body's lines, the End while) with its
// time-slice check from the count, a check that asks the scheduler as the
// block's turns ask it, the condition and the lines as their prepared
// forms compute them. It stops after a false condition (Ended), before a
// position that meets a NaN or whose check let the turns go on no further
// (its check made), with the numbers put back; position takes the
// positions run in the last turn, run all the positions run.
[[gnu::noinline]] NumberTurnsEnd RunWhileNumbers(const TurnForm& form, const NumberTurnsWords& words,
    Handle whileLine, int32_t* checks, int64_t* run)
{
    NumberTurnsEnd ended;
    TurnNumbers numbers(form, words);
    if (!numbers.Take()) {
        ended.stop = NumberTurnsStop::NotRun;
        return ended;
    }
    const int32_t body = form.lineCount;
    int32_t left = *checks;
    int64_t turns = 0;
    const auto stop = [&](NumberTurnsStop how, int32_t position) {
        if (how != NumberTurnsStop::Asked)
            numbers.PutBackWhile(turns, position, whileLine);
        *checks = left;
        *run = turns * (body + 2) + position;
        ended.stop = how;
        ended.line = position;
        return ended;
    };
    // The check of the position, asking the scheduler when the count is
    // out; false when the turns may not go on.
    const auto check = [&](int32_t position) {
        if (left > 1) {
            --left;
            return true;
        }
        numbers.PutBackWhile(turns, position, whileLine);
        gSchedulerChecksBeforeClock = left;
        SchedulerCheckTimeSliceNow();
        EditRequestFlag = 0;
        *words.currentLine = int16_t(words.first + position);
        left = gSchedulerChecksBeforeClock;
        const ProcessLanguageState* state = CurrentProcessState();
        if (left <= 1 || StatementEpoch != words.epoch || LastLanguageError != 0 || state->aborted != 0
            || state->traceMode != 0 || state->stopRequested != 0)
            return false;
        return numbers.Take();
    };
    for (;;) {
        if (!check(0))
            return stop(NumberTurnsStop::Asked, 0);
        bool holds = false;
        if (!TurnConditionHolds(form, numbers.numbers, &holds))
            return stop(NumberTurnsStop::NaN, 0);
        if (!holds)
            return stop(NumberTurnsStop::Ended, 1);
        for (int32_t i = 0; i < body; ++i) {
            if (!check(i + 1))
                return stop(NumberTurnsStop::Asked, i + 1);
            const TurnLine& line = form.line[i];
            double result = 0;
            if (!CombineTurnTerms(numbers.numbers, form.term + line.firstTerm, line.termCount, &result))
                return stop(NumberTurnsStop::NaN, i + 1);
            numbers.numbers[line.target] = result;
        }
        if (!check(body + 1))
            return stop(NumberTurnsStop::Asked, body + 1);
        ++turns;
    }
}

// The form RunWhileLoopTurns last made, for the loop's next turns: its
// While line and first body line, and the epoch it was made under.
struct WhileFormCache {
    TurnForm form;
    Handle whileLine = nullptr;
    Handle firstLine = nullptr;
    int16_t count = -1;
    uint64_t epoch = 0;
};
WhileFormCache& WhileForms()
{
    static WhileFormCache cache;
    return cache;
}

// A While loop's lines with choices on numbers (RunWhileBlockTurns): the
// records and constants of its Real lines and conditions, each line's
// role, and the counts and words kept as each line runs (the turns take
// no fixed path, so each store is counted as it is made).
constexpr int32_t kMostBlockNumberLines = 32;
struct BlockNumberLine {
    BlockLineRole role = BlockLineRole::Nothing;
    int16_t jump = 0;          // an index into the lines
    uint8_t firstTerm = 0;
    uint8_t termCount = 0;
    uint8_t target = 0;        // a Real line's record
    uint8_t kind = 0;          // its kind
    int32_t flag = -1;         // a condition's fixed-type flag
    Handle line = nullptr;
    int16_t firstBranch = 0;   // a Case of's When lines (indexes into the lines), in branch
    int16_t branchCount = 0;
};
struct BlockNumberForm {
    TurnForm numbers;          // the records, constants and terms (no lines of its own)
    int32_t count = 0;
    BlockNumberLine line[kMostBlockNumberLines];
    int16_t branch[kMostBlockNumberLines] = {};
    int32_t loopNumber = -1;   // a for loop's variable
    int32_t loopFlag = 0;      // its fixed-type flag
    double step = 1;
    double limit = 0;
    bool up = true;
};

// The block's lines as a BlockNumberForm under the epoch; false when a
// Real line or a condition has not run from its records under it, or there
// are too many numbers.
// never: the form cannot be made under the epoch at all (a condition of
// no compared Reals, a line of no Real form), not only not yet (a line
// that has not run from its records yet).
bool MakeBlockNumberForm(const WhileBlockTurns& loop, uint64_t epoch, BlockNumberForm* block, bool* never)
{
    *never = false;
    TurnForm* form = &block->numbers;
    form->ready = false;
    form->records = 0;
    form->lineCount = 0;
    form->elements = false;
    form->conditionCount = 0;
    if (loop.count > kMostBlockNumberLines)
        return false;
    block->count = loop.count;
    double constants[kMostTurnNumbers];
    int32_t constantCount = 0;
    int32_t terms = 0;
    int16_t branches = 0;
    block->loopNumber = -1;
    if (loop.loopVariable != nullptr) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*loop.loopVariable);
        if (bytes[kVariableValueOffset + kCellTypeOffset] != kCellReal)
            return false;
        block->loopNumber = TurnRecordNumber(form, loop.loopVariable);
        uint16_t flags;
        std::memcpy(&flags, bytes + kVariableFlagsOffset, sizeof flags);
        block->loopFlag = (flags & kVariableFixedTypeFlag) != 0;
        block->step = loop.step;
        block->up = loop.step >= 0;
        block->limit = block->up ? loop.endValue + loop.tolerance : loop.endValue - loop.tolerance;
    }
    for (int16_t i = 0; i < loop.count; ++i) {
        const WhileBlockLine& from = loop.lines[i];
        BlockNumberLine& to = block->line[i];
        to = BlockNumberLine();
        to.role = from.role;
        to.line = from.line;
        to.jump = int16_t(from.jump - loop.first);
        if (from.role == BlockLineRole::CaseOf) {
            to.firstBranch = branches;
            to.branchCount = from.branchCount;
            for (int16_t b = 0; b < from.branchCount; ++b) {
                const int32_t at = loop.branches[from.firstBranch + b] - loop.first;
                if (at < 0 || at >= loop.count || branches >= kMostBlockNumberLines)
                    return false;
                block->branch[branches++] = int16_t(at);
            }
            continue;
        }
        auto* plan = static_cast<LinePlan*>(from.form);
        if (from.role == BlockLineRole::RealLine) {
            *never = plan == nullptr || plan->line != from.line || !plan->reals;
            if (*never || plan->blockLineEpoch != epoch || plan->blockLine.element != nullptr)
                return false;
            const PreparedLine& line = plan->blockLine;
            if (line.count < 1 || line.count > kMostPreparedTerms)
                return false;
            const int32_t target = TurnRecordNumber(form, line.target);
            if (target < 0)
                return false;
            to.target = uint8_t(target);
            to.kind = line.kind;
            to.firstTerm = uint8_t(terms);
            to.termCount = uint8_t(line.count);
            for (int32_t k = 0; k < line.count; ++k)
                if (!AddTurnTerm(form, line.terms[k], constants, &constantCount, &terms))
                    return false;
        } else if (from.role == BlockLineRole::Condition
            || (from.role == BlockLineRole::Jump && from.form != nullptr)) {
            // A condition, or a When line's (reached after its branch, a
            // jump; its condition is the Case of's to evaluate).
            *never = plan == nullptr || plan->line != from.line || plan->comparedOperands.empty();
            if (*never || plan->blockConditionEpoch != epoch)
                return false;
            const int32_t count = int32_t(plan->comparedOperands.size());
            if (count < 2 || count > kMostPreparedTerms)
                return false;
            to.firstTerm = uint8_t(terms);
            to.termCount = uint8_t(count);
            to.flag = plan->blockConditionFlag;
            for (int32_t k = 0; k < count; ++k)
                if (!AddTurnTerm(form, plan->blockCondition[k], constants, &constantCount, &terms))
                    return false;
        }
    }
    // The jumps stay inside the block (but a While line's, out of it).
    for (int16_t i = 0; i < loop.count; ++i) {
        const BlockNumberLine& line = block->line[i];
        const bool jumps = line.role == BlockLineRole::Jump || line.role == BlockLineRole::CaseOf
            || (line.role == BlockLineRole::Condition && !(i == 0 && block->loopNumber < 0));
        if (jumps && (line.jump < 0 || line.jump >= loop.count)) {
            *never = true;
            return false;
        }
    }
    if (block->loopNumber < 0 && loop.lines[0].role != BlockLineRole::Condition)
        return false;
    if (form->records + constantCount > kMostTurnNumbers)
        return false;
    for (int32_t t = 0; t < terms; ++t)
        if (form->term[t].number >= kMostTurnNumbers)
            form->term[t].number = uint8_t(form->records + form->term[t].number - kMostTurnNumbers);
    form->numbers = form->records + constantCount;
    for (int32_t i = 0; i < constantCount; ++i)
        form->constant[form->records + i] = constants[i];
    form->ready = true;
    return true;
}

// A block line's condition on the numbers.
[[gnu::always_inline]] inline bool BlockConditionHolds(const TurnForm& form, const BlockNumberLine& line,
    const double* numbers, bool* result)
{
    return TermsHold(form.term + line.firstTerm, line.termCount, numbers, result);
}

// The numbers of a block's turns, the stores and runs counted as they are
// made, and the line whose words were left last.
class BlockNumbers {
public:
    BlockNumbers(const BlockNumberForm& block, const NumberTurnsWords& words) : fBlock(block), fWords(words) {}
    double numbers[kMostTurnNumbers];

    void Take()
    {
        const TurnForm& form = fBlock.numbers;
        for (int32_t i = 0; i < form.records; ++i) {
            fBytes[i] = reinterpret_cast<uint8_t*>(*form.record[i]);
            std::memcpy(&numbers[i], fBytes[i] + kVariableValueOffset + kCellValueOffset, sizeof(double));
            fStores[i] = 0;
        }
        for (int32_t i = form.records; i < form.numbers; ++i)
            numbers[i] = form.constant[i];
    }
    void Stored(uint8_t record, int32_t line)
    {
        ++fStores[record];
        ++fRealRuns;
        fStatement = line;
        fFlag = 0;
    }
    // Conditions evaluated, the last at line.
    void Conditioned(int32_t count, int32_t line)
    {
        fConditionRuns += count;
        fStatement = line;
        if (fBlock.line[line].flag >= 0)
            fFlag = fBlock.line[line].flag;
    }
    void Stepped()
    {
        ++fStores[fBlock.loopNumber];
        fFlag = fBlock.loopFlag;
    }
    void Ran() { ++fLines; }
    int64_t Lines() const { return fLines; }
    // The numbers back into their records, their counters moved by their
    // stores, the runs counted and the words the lines left: the current
    // statement and the noted target of the last Real line or condition,
    // the fixed-type flag of the last line or step that sets it.
    void PutBack()
    {
        const TurnForm& form = fBlock.numbers;
        for (int32_t i = 0; i < form.records; ++i) {
            if (fStores[i] == 0)
                continue;
            uint8_t* const record = fBytes[i];
            int32_t counter;
            std::memcpy(&counter, record + kVariableCounterOffset, sizeof counter);
            counter = int32_t(uint32_t(counter) + uint32_t(fStores[i]));
            std::memcpy(record + kVariableCounterOffset, &counter, sizeof counter);
            record[kVariableValueOffset + kCellArgumentKindOffset] = 0;
            std::memcpy(record + kVariableValueOffset + kCellValueOffset, &numbers[i], sizeof(double));
            fStores[i] = 0;
        }
        sRuns += fRealRuns + fConditionRuns;
        sConditionRuns += fConditionRuns;
        sCheckedConditionRuns += fConditionRuns;
        fRealRuns = 0;
        fConditionRuns = 0;
        if (fStatement >= 0) {
            const BlockNumberLine& line = fBlock.line[fStatement];
            fWords.frame->currentStatement = line.line;
            if (line.role != BlockLineRole::RealLine) {
                *fWords.noted = -1;
            } else if (*fWords.noted != line.kind) {
                NoteVariableTarget(line.kind);
                *fWords.noted = line.kind;
            }
            fStatement = -1;
        }
        if (fFlag >= 0) {
            fWords.variables->fixedTypeFlag = uint8_t(fFlag);
            fFlag = -1;
        }
    }

private:
    const BlockNumberForm& fBlock;
    const NumberTurnsWords& fWords;
    uint8_t* fBytes[kMostTurnNumbers];
    int64_t fStores[kMostTurnNumbers] = {};
    int64_t fRealRuns = 0;
    int64_t fConditionRuns = 0;
    int64_t fLines = 0;
    int32_t fStatement = -1;
    int32_t fFlag = -1;
};

// The turns of the block on numbers, from its While line: each line with
// its time-slice check, as RunWhileNumbers runs a plain body, the choices
// going where the block's turns go. stop as there; line is the index of
// the line it stopped before (Ended: the While line's jump).
[[gnu::noinline]] NumberTurnsEnd RunWhileBlockNumbers(const BlockNumberForm& block, const NumberTurnsWords& words,
    int32_t* checks, int64_t* run)
{
    NumberTurnsEnd ended;
    BlockNumbers numbers(block, words);
    numbers.Take();
    const TurnForm& form = block.numbers;
    const bool whileLoop = block.loopNumber < 0;
    int32_t left = *checks;
    const auto stop = [&](NumberTurnsStop how, int32_t at) {
        numbers.PutBack();
        *checks = left;
        *run = numbers.Lines();
        ended.stop = how;
        ended.line = at;
        return ended;
    };
    int32_t at = 0;
    for (;;) {
        if (left > 1) {
            --left;
        } else {
            numbers.PutBack();
            gSchedulerChecksBeforeClock = left;
            SchedulerCheckTimeSliceNow();
            EditRequestFlag = 0;
            *words.currentLine = int16_t(words.first + at);
            left = gSchedulerChecksBeforeClock;
            const ProcessLanguageState* state = CurrentProcessState();
            if (left <= 1 || StatementEpoch != words.epoch || LastLanguageError != 0 || state->aborted != 0
                || state->traceMode != 0 || state->stopRequested != 0)
                return stop(NumberTurnsStop::Asked, at);
            numbers.Take();
        }
        const BlockNumberLine& line = block.line[at];
        int32_t next = at + 1;
        switch (line.role) {
        case BlockLineRole::RealLine: {
            double result = 0;
            if (!CombineTurnTerms(numbers.numbers, form.term + line.firstTerm, line.termCount, &result))
                return stop(NumberTurnsStop::NaN, at);
            numbers.numbers[line.target] = result;
            numbers.Stored(line.target, at);
            break;
        }
        case BlockLineRole::Condition: {
            bool holds = false;
            if (!BlockConditionHolds(form, line, numbers.numbers, &holds))
                return stop(NumberTurnsStop::NaN, at);
            numbers.Conditioned(1, at);
            if (!holds) {
                if (at == 0 && whileLoop) {
                    // The While line's condition was false.
                    numbers.Ran();
                    return stop(NumberTurnsStop::Ended, line.jump);
                }
                next = line.jump;
            }
            break;
        }
        case BlockLineRole::CaseOf: {
            // The first branch whose condition holds, all evaluated before
            // anything is counted (a NaN leaves the line as it found it).
            int32_t chosen = -1;
            int32_t evaluated = 0;
            for (int16_t b = 0; b < line.branchCount && chosen < 0; ++b) {
                const int16_t branch = block.branch[line.firstBranch + b];
                bool holds = false;
                if (!BlockConditionHolds(form, block.line[branch], numbers.numbers, &holds))
                    return stop(NumberTurnsStop::NaN, at);
                ++evaluated;
                if (holds)
                    chosen = branch;
            }
            if (evaluated > 0)
                numbers.Conditioned(evaluated, block.branch[line.firstBranch + evaluated - 1]);
            next = chosen >= 0 ? chosen + 1 : line.jump;
            break;
        }
        case BlockLineRole::Jump:
            next = line.jump;
            break;
        case BlockLineRole::EndWhile:
            next = 0;
            break;
        case BlockLineRole::EndFor: {
            const double current = numbers.numbers[block.loopNumber] + block.step;
            numbers.numbers[block.loopNumber] = current;
            numbers.Stepped();
            numbers.Ran();
            if (!(block.up ? current <= block.limit : current >= block.limit))
                return stop(NumberTurnsStop::Ended, block.count);
            next = 0;
            // A loop end runs no interrupt check of its own: a stop
            // request is looked at after it, which nothing here sets.
            at = next;
            continue;
        }
        case BlockLineRole::Nothing:
            break;
        }
        numbers.Ran();
        if (next < 0 || next >= block.count)
            return stop(NumberTurnsStop::Ended, next);
        at = next;
    }
}

// How RunPreparedTurns ended: resume < 0, with how the turns stop; else
// the line (counted from the first) at which the caller's turns go on
// without the prepared lines, every line before it in its turn run.
struct PreparedTurnsEnd {
    RealTurnsStop stop = RealTurnsStop::LineLeft;
    int32_t resume = -1;
};

// RunRealLoopTurns' turns once every body line is prepared, from the
// body's first line: the same checks before and after each line, each
// line run from its prepared form, kept apart so that the turn's words
// stay at hand. A prepared line that meets a NaN runs as RunRealLoopTurns
// runs a line it did not prepare, and the caller goes on after it.
[[gnu::noinline]] PreparedTurnsEnd RunPreparedTurns(const RealLoopTurns& loop, const PreparedLine* prepared,
    ProcessVariables* variables, int32_t* notedKind, int16_t* currentLine)
{
    const uint64_t epoch = StatementEpoch;
    const int16_t first = loop.first;
    const int16_t end = loop.end;
    const int32_t body = end - first;
    const Handle variable = loop.variable;
    const double step = loop.step;
    const double endValue = loop.endValue;
    const double tolerance = loop.tolerance;
    MethodFrame* const frame = loop.frame;
    Handle const* const lines = loop.lines;
    int32_t noted = *notedKind;
    PreparedTurnsEnd ended;
    // The epoch, the error, the process and its words change only where
    // something else runs: in the time-slice check when it asks the
    // scheduler (another process may run), or in a line that is run
    // through RunCheckedRealLine. They are looked at again after those
    // only; the prepared lines and the loop's step change none of them.
    bool recheck = true;
    const ProcessLanguageState* state = CurrentProcessState();
    // The checks of a whole turn (one before each line and the loop's end).
    const int32_t turnChecks = body + 1;
    TurnForm numberForm;
    MakeTurnForm(prepared, body, variable, epoch, &numberForm);
    NumberTurnsWords numberWords;
    numberWords.step = step;
    numberWords.up = step >= 0;
    numberWords.limit = numberWords.up ? endValue + tolerance : endValue - tolerance;
    numberWords.epoch = epoch;
    numberWords.first = first;
    numberWords.variable = variable;
    numberWords.lines = lines;
    numberWords.frame = frame;
    numberWords.variables = variables;
    numberWords.noted = &noted;
    numberWords.currentLine = currentLine;
    for (;;) {
        int32_t start = 0;
        // The turns on numbers alone, when every line is a Real line and no
        // stop is requested (nothing in them can request one), up to a line
        // that meets a NaN or a time-slice check after which they may not
        // go on: from that line, its check made, the line-by-line way below.
        bool checkMade = false;
        if (numberForm.ready && !recheck && state->stopRequested == 0
            && uint8_t((*variable)[kVariableValueOffset + kCellTypeOffset]) == kCellReal) {
            int32_t checks = gSchedulerChecksBeforeClock;
            const NumberTurnsEnd run = RunNumberTurns(numberForm, numberWords, &checks);
            gSchedulerChecksBeforeClock = checks;
            if (run.stop == NumberTurnsStop::Ended) {
                EditRequestFlag = 0;
                *currentLine = int16_t(end + 1);
                ended.stop = RealTurnsStop::LoopEnded;
                *notedKind = noted;
                return ended;
            }
            if (run.stop != NumberTurnsStop::NotRun) {
                checkMade = true;
                recheck = run.stop == NumberTurnsStop::Asked;
                start = run.line;
            }
        }
        while (!checkMade && !recheck && gSchedulerChecksBeforeClock > turnChecks) {
            int32_t i = 0;
            for (; i < body; ++i) {
                const PreparedLine& line = prepared[i];
                if (line.element != nullptr) {
                    if (!RunElementLine(line, variables))
                        break;
                    noted = -1;
                } else if (!RunPreparedLine(line, variables, &noted)) {
                    break;
                }
            }
            if (i < body) {
                gSchedulerChecksBeforeClock -= i;
                if (i > 0)
                    frame->currentStatement = lines[i - 1];
                start = i;
                break;
            }
            gSchedulerChecksBeforeClock -= turnChecks;
            frame->currentStatement = lines[body - 1];
            bool again = false;
            if (!StepRealLoop(variable, variables, step, endValue, tolerance, &again)) {
                // As the line-by-line way leaves it before its step.
                EditRequestFlag = 0;
                *currentLine = end;
                *notedKind = noted;
                return ended;
            }
            if (!again) {
                EditRequestFlag = 0;
                *currentLine = int16_t(end + 1);
                ended.stop = RealTurnsStop::LoopEnded;
                *notedKind = noted;
                return ended;
            }
            if (state->stopRequested != 0) {
                EditRequestFlag = 0;
                *currentLine = first;
                LastLanguageError = kLanguageAbort;
                ended.stop = RealTurnsStop::Stopped;
                *notedKind = noted;
                return ended;
            }
        }
        for (int32_t i = start; i <= body; ++i) {
            if (checkMade) {
                checkMade = false;
            } else {
                recheck = recheck || gSchedulerChecksBeforeClock <= 1;
                SchedulerCheckTimeSlice();
            }
            EditRequestFlag = 0;
            *currentLine = int16_t(first + i);
            if (recheck) {
                state = CurrentProcessState();
                if (StatementEpoch != epoch || LastLanguageError != 0 || state->aborted != 0
                    || state->traceMode != 0) {
                    *notedKind = noted;
                    return ended;
                }
                recheck = false;
            }
            if (i == body) {
                bool again = false;
                if (!StepRealLoop(variable, variables, step, endValue, tolerance, &again)) {
                    *notedKind = noted;
                    return ended;
                }
                if (!again) {
                    *currentLine = int16_t(end + 1);
                    ended.stop = RealTurnsStop::LoopEnded;
                    *notedKind = noted;
                    return ended;
                }
                *currentLine = first;
                if (state->stopRequested != 0) {
                    LastLanguageError = kLanguageAbort;
                    ended.stop = RealTurnsStop::Stopped;
                    *notedKind = noted;
                    return ended;
                }
                continue;
            }
            const PreparedLine& line = prepared[i];
            bool nan = false;
            if (LinePlan* plan = line.element) {
                if (RunElementLine(line, variables)) {
                    frame->currentStatement = lines[i];
                    noted = -1;
                } else {
                    noted = -1;
                    recheck = true;
                    if (!RunCheckedRealLine(int32_t(plan - sPlans.get()), lines[i], frame, loop.sets)) {
                        *notedKind = noted;
                        return ended;
                    }
                }
            } else if (RunPreparedLine(line, variables, &noted)) {
                frame->currentStatement = lines[i];
            } else {
                // As RunRealLoopTurns runs a line it did not prepare.
                nan = true;
                auto* plan = static_cast<LinePlan*>(loop.forms[i]);
                if (plan->reals && RunResolvedRealAssignment(plan, loop.sets, variables, &noted)) {
                    frame->currentStatement = lines[i];
                } else {
                    noted = -1;
                    if (!RunCheckedRealLine(int32_t(plan - sPlans.get()), lines[i], frame, loop.sets)) {
                        *notedKind = noted;
                        return ended;
                    }
                }
            }
            *notedKind = noted;
            if (state->stopRequested != 0 || EditRequestFlag != 0) {
                ended.stop = RealTurnsStop::Interrupted;
                return ended;
            }
            if (nan) {
                ended.resume = i + 1;
                return ended;
            }
        }
    }
}

} // namespace

bool RunDecodedRealLine(void* form, Handle line, MethodFrame* frame, EpochVariableSets* sets, int32_t* notedKind)
{
    auto* decoded = static_cast<LinePlan*>(form);
    if (decoded->line != line)
        return false;
    const uint64_t epoch = StatementEpoch;
    ProcessVariables* const variables = sets->Variables();
    // Taken from its records after a run under this epoch: under it only
    // lines that store Reals into records that hold Reals, and reads, have
    // run (anything else moves it), so its records stay its own and keep
    // their types, as for a loop's prepared lines.
    if (decoded->blockLineEpoch == epoch && RunPreparedLine(decoded->blockLine, variables, notedKind)) {
        frame->currentStatement = line;
        return true;
    }
    if (decoded->reals && RunResolvedRealAssignment(decoded, sets, variables, notedKind)) {
        frame->currentStatement = line;
        decoded->blockLineEpoch = PrepareLine(decoded, epoch, &decoded->blockLine)
                && decoded->blockLine.element == nullptr ? epoch : 0;
        return true;
    }
    // The other ways note the access state themselves.
    *notedKind = -1;
    return RunCheckedRealLine(int32_t(decoded - sPlans.get()), line, frame, sets);
}

RealTurnsStop RunRealLoopTurns(const RealLoopTurns& loop, int16_t* currentLine)
{
    const uint64_t epoch = StatementEpoch;
    ProcessVariables* variables = loop.sets->Variables();
    // The loop's words, kept here: the calls below cannot change them.
    const int16_t first = loop.first;
    const int16_t end = loop.end;
    const int32_t lines = end - first + 1;
    const Handle variable = loop.variable;
    const double step = loop.step;
    const double endValue = loop.endValue;
    const double tolerance = loop.tolerance;
    MethodFrame* const frame = loop.frame;
    EpochVariableSets* const sets = loop.sets;
    if (lines == 1)
        return RunEmptyLoopTurns(loop, currentLine);
    // The target kind the access state holds from the last line run here.
    int32_t notedKind = -1;
    // The body's lines prepared at the end of a turn, for the turns after.
    PreparedLine prepared[kMaxTurnLines];
    bool preparedBody = false;
    bool mayPrepare = lines - 1 <= kMaxTurnLines;
    // Whether a body line calls a method: the others' forms are then made
    // sure of before each use.
    bool withCalls = false;
    for (int32_t i = 0; i < lines - 1; ++i)
        withCalls = withCalls || static_cast<const LinePlan*>(loop.forms[i])->call;
    // A body with a call is never prepared: the call may do anything.
    mayPrepare = mayPrepare && !withCalls;
    // The call lines' context as the evaluator's entry builds it, but for
    // the line and its form: set for each call (RestartCallLineContext).
    EvalContext evaluation;
    // The stack is where it is on every turn: measured and noted once for
    // the calls.
    int32_t callStack = -1;
    if (withCalls) {
        SetCallLineContext(&evaluation, loop.words, nullptr, -1);
        callStack = ProcessStackLeft();
        RecordStackLowWater(callStack);
    }
    // The call lines whose last call ran from RunKeptCallAgain with nothing
    // since that could change what it checked (its settled calls): cleared
    // by a time-slice check that asks the scheduler and lets something else
    // run (another process, the main fiber's step) and by any other way of
    // running a line.
    uint32_t settledCalls = 0;
    // The line a turn begins at (after the prepared turns left off).
    int32_t resume = 0;
    for (;;) {
        for (int32_t i = resume; i < lines; ++i) {
            resume = 0;
            if (gSchedulerChecksBeforeClock > 1) {
                --gSchedulerChecksBeforeClock;
            } else {
                SchedulerCheckTimeSliceNow();
                // The scheduler hands the count back only when the slice
                // goes on and nothing else ran: a switch between
                // processes leaves it at 1.
                if (gSchedulerChecksBeforeClock <= 1)
                    settledCalls = 0;
            }
            EditRequestFlag = 0;
            const int16_t line = int16_t(first + i);
            *currentLine = line;
            const ProcessLanguageState* state = CurrentProcessState();
            if (StatementEpoch != epoch || LastLanguageError != 0 || state->aborted != 0 || state->traceMode != 0)
                return RealTurnsStop::LineLeft;
            if (line == end) {
                bool again = false;
                if (!StepRealLoop(variable, variables, step, endValue, tolerance, &again))
                    return RealTurnsStop::LineLeft;
                if (!again) {
                    *currentLine = int16_t(end + 1);
                    return RealTurnsStop::LoopEnded;
                }
                *currentLine = first;
                if (mayPrepare && !preparedBody) {
                    // Once: a whole turn has run every body line.
                    mayPrepare = false;
                    preparedBody = true;
                    for (int32_t j = 0; j < lines - 1 && preparedBody; ++j)
                        preparedBody = PrepareLine(static_cast<LinePlan*>(loop.forms[j]), epoch, &prepared[j]);
                }
                // A loop end runs no interrupt check of its own: a stop
                // request stops the method here.
                if (LastLanguageError == 0 && state->stopRequested != 0)
                    LastLanguageError = kLanguageAbort;
                if (LastLanguageError != 0)
                    return RealTurnsStop::Stopped;
                if (preparedBody) {
                    // The turns from here on, of prepared lines.
                    const PreparedTurnsEnd ended = RunPreparedTurns(loop, prepared, variables, &notedKind,
                        currentLine);
                    if (ended.resume < 0)
                        return ended.stop;
                    // A NaN: the lines after it and the turns after run
                    // as the first.
                    preparedBody = false;
                    resume = ended.resume;
                    break;
                }
                continue;
            }
            auto* plan = static_cast<LinePlan*>(loop.forms[i]);
            if (withCalls && plan->line != loop.lines[i])
                // A called method's line took the form's place.
                return RealTurnsStop::LineLeft;
            if (withCalls && plan->call) {
                // What the statement loop's call line does (RunCallLine),
                // with the epoch given back as there. What RunCheckedCallLine
                // checks was tested above (the error, the process, the form
                // is the line's and a call) but for the form's runnable mark.
                if (!plan->runnable) {
                    sCallLeftChecks = false;
                    return RealTurnsStop::LineLeft;
                }
                RestartCallLineContext(&evaluation, loop.lines[i], int32_t(plan - sPlans.get()));
                const CallEpochMark mark;
                const uint32_t bit = 1u << i;
                const bool again = RunKeptCallAgain(&evaluation, plan, sets, callStack, (settledCalls & bit) != 0);
                if (!again) {
                    settledCalls = 0;
                    if (!RunCallFormInline(&evaluation, plan, sets, callStack))
                        return RealTurnsStop::LineLeft;
                }
                ++sLoopTurnCalls;
                const bool standing = CallLineLeftChecksStanding();
                mark.Leave(standing);
                if (again && standing && StatementEpoch == epoch)
                    settledCalls |= bit;
                else
                    settledCalls = 0;
                // The call set the access state itself.
                notedKind = -1;
                state = CurrentProcessState();
                if (LastLanguageError != 0 || state->stopRequested != 0 || EditRequestFlag != 0)
                    return RealTurnsStop::Interrupted;
                continue;
            }
            if (plan->reals && RunResolvedRealAssignment(plan, sets, variables, &notedKind)) {
                frame->currentStatement = loop.lines[i];
            } else if (plan->realElement && RunResolvedRealElement(plan, variables)) {
                frame->currentStatement = loop.lines[i];
                // The access state holds the element.
                notedKind = -1;
            } else {
                // Another Real form notes the access state itself.
                notedKind = -1;
                settledCalls = 0;
                if (!RunCheckedRealLine(int32_t(plan - sPlans.get()), loop.lines[i], frame, sets))
                    return RealTurnsStop::LineLeft;
            }
            if (state->stopRequested != 0 || EditRequestFlag != 0)
                return RealTurnsStop::Interrupted;
        }
    }
}

WhileTurnsEnd RunWhileLoopTurns(const WhileLoopTurns& loop, int32_t* notedKind, int16_t* currentLine)
{
    WhileTurnsEnd ended;
    const uint64_t epoch = StatementEpoch;
    auto* condition = static_cast<LinePlan*>(loop.condition);
    if (loop.count > kMaxTurnLines || condition == nullptr || condition->line != loop.whileLine
        || condition->blockConditionEpoch != epoch || gSchedulerChecksBeforeClock <= 1)
        return ended;
    PreparedLine prepared[kMaxTurnLines];
    for (int16_t i = 0; i < loop.count; ++i) {
        auto* plan = static_cast<LinePlan*>(loop.forms[i]);
        if (plan == nullptr || plan->line != loop.lines[i] || plan->blockLineEpoch != epoch
            || plan->blockLine.element != nullptr)
            return ended;
        prepared[i] = plan->blockLine;
    }
    WhileFormCache& cache = WhileForms();
    const Handle firstLine = loop.count > 0 ? loop.lines[0] : nullptr;
    if (cache.epoch != epoch || cache.whileLine != loop.whileLine || cache.firstLine != firstLine
        || cache.count != loop.count) {
        cache.epoch = 0;
        MakeTurnForm(prepared, loop.count, nullptr, epoch, &cache.form, condition);
        if (!cache.form.ready)
            return ended;
        cache.epoch = epoch;
        cache.whileLine = loop.whileLine;
        cache.firstLine = firstLine;
        cache.count = loop.count;
    }
    NumberTurnsWords words;
    words.epoch = epoch;
    words.first = loop.first;
    words.lines = loop.lines;
    words.frame = loop.frame;
    words.variables = loop.sets->Variables();
    words.noted = notedKind;
    words.currentLine = currentLine;
    int32_t checks = gSchedulerChecksBeforeClock;
    int64_t run = 0;
    const NumberTurnsEnd turns = RunWhileNumbers(cache.form, words, loop.whileLine, &checks, &run);
    gSchedulerChecksBeforeClock = checks;
    if (turns.stop == NumberTurnsStop::NotRun)
        return ended;
    ended.ran = true;
    ended.linesRun = run;
    ended.ended = turns.stop == NumberTurnsStop::Ended;
    ended.asked = turns.stop == NumberTurnsStop::Asked;
    ended.line = int16_t(loop.first + turns.line);
    return ended;
}

WhileTurnsEnd RunWhileBlockTurns(const WhileBlockTurns& loop, int32_t* notedKind, int16_t* currentLine)
{
    WhileTurnsEnd ended;
    const uint64_t epoch = StatementEpoch;
    const BlockLineRole last = loop.count >= 2 ? loop.lines[loop.count - 1].role : BlockLineRole::Nothing;
    if (loop.count < 2 || loop.count > kMostBlockNumberLines || gSchedulerChecksBeforeClock <= 1
        || (last == BlockLineRole::EndWhile) == (loop.loopVariable != nullptr)
        || (last != BlockLineRole::EndWhile && last != BlockLineRole::EndFor))
        return ended;
    // The form made last, while it is this loop's under this epoch.
    static uint64_t madeEpoch = 0;
    static Handle madeLine = nullptr;
    static int16_t madeCount = -1;
    static BlockNumberForm* made = new BlockNumberForm;
    bool same = madeEpoch == epoch && madeLine == loop.lines[0].line && madeCount == loop.count;
    for (int16_t i = 0; same && i < loop.count; ++i) {
        const WhileBlockLine& line = loop.lines[i];
        const auto* plan = static_cast<const LinePlan*>(line.form);
        if (line.role == BlockLineRole::RealLine)
            same = plan != nullptr && plan->line == line.line && plan->blockLineEpoch == epoch
                && made->line[i].line == line.line;
        else if (line.role == BlockLineRole::Condition || (line.role == BlockLineRole::Jump && plan != nullptr))
            same = plan != nullptr && plan->line == line.line && plan->blockConditionEpoch == epoch
                && made->line[i].line == line.line;
    }
    // A for loop's variable, step and end as the form took them.
    if (same && loop.loopVariable != nullptr)
        same = made->loopNumber >= 0 && made->numbers.record[made->loopNumber] == loop.loopVariable
            && made->step == loop.step && made->limit
                == (loop.step >= 0 ? loop.endValue + loop.tolerance : loop.endValue - loop.tolerance);
    // A loop whose form cannot be made under this epoch is not tried again
    // under it (its lines' forms stay as they are while it holds).
    static uint64_t failedEpoch = 0;
    static Handle failedLine = nullptr;
    if (!same && failedEpoch == epoch && failedLine == loop.lines[0].line)
        return ended;
    if (!same) {
        madeEpoch = 0;
        bool never = false;
        if (!MakeBlockNumberForm(loop, epoch, made, &never)) {
            if (never) {
                failedEpoch = epoch;
                failedLine = loop.lines[0].line;
            }
            return ended;
        }
        madeEpoch = epoch;
        madeLine = loop.lines[0].line;
        madeCount = loop.count;
    }
    NumberTurnsWords words;
    words.epoch = epoch;
    words.first = loop.first;
    words.frame = loop.frame;
    words.variables = loop.sets->Variables();
    words.noted = notedKind;
    words.currentLine = currentLine;
    int32_t checks = gSchedulerChecksBeforeClock;
    int64_t run = 0;
    const NumberTurnsEnd turns = RunWhileBlockNumbers(*made, words, &checks, &run);
    gSchedulerChecksBeforeClock = checks;
    ended.ran = true;
    ended.linesRun = run;
    ended.ended = turns.stop == NumberTurnsStop::Ended;
    ended.asked = turns.stop == NumberTurnsStop::Asked;
    ended.line = int16_t(loop.first + turns.line);
    return ended;
}

bool RunRealLine(Handle line, MethodFrame* frame)
{
    if (frame == nullptr || CurrentProcessState()->aborted != 0)
        return false;
    const int32_t slot = CheckRealLine(line);
    if (slot < 0)
        return false;
    LinePlan* plan = &sPlans[slot];
    CurrentSets sets;
    if (plan->realParameter) {
        frame->currentStatement = line;
        return RunRealParameterAssignment(plan, frame);
    }
    if (plan->realElement) {
        frame->currentStatement = line;
        return RunRealElementAssignment(plan, &sets);
    }
    Handle record = ResolveVariableIn(&plan->target, sets.Of(plan->targetKind), plan->targetName);
    if (record == nullptr)
        return false;
    frame->currentStatement = line;
    return RunRealAssignment(plan, &sets, record);
}

int64_t PreparedElementRuns()
{
    return sPreparedElementRuns;
}

int64_t NumberTurnsRun()
{
    return sNumberTurns;
}

int64_t LoopTurnCallsRun()
{
    return sLoopTurnCalls;
}

int64_t KeptMethodCallsRun()
{
    return sKeptCalls;
}

int64_t KeptCallsRunAgain()
{
    return sKeptCallsAgain;
}

int64_t SettledCallsRun()
{
    return sSettledCalls;
}

int64_t PlannedStatementRuns()
{
    return sRuns;
}

int64_t PlannedStatementDecodes()
{
    return sDecodes;
}

void RegisterRealFunction(int16_t command, int16_t argumentCount, RealFunction function)
{
    if (command < 1 || argumentCount < 1 || argumentCount > kMaxRealFunctionArguments)
        return;
    std::vector<RegisteredFunction>& functions = RealFunctions();
    if (functions.size() <= size_t(command))
        functions.resize(size_t(command) + 1);
    functions[size_t(command)] = RegisteredFunction{function, argumentCount};
    // Lines decoded before knew no such function.
    ForgetDecodedLines();
}

void RegisterElementSource(int16_t command, RealFunction function)
{
    if (command < 1 || function == nullptr)
        return;
    std::vector<RegisteredFunction>& functions = RealFunctions();
    if (functions.size() <= size_t(command))
        functions.resize(size_t(command) + 1);
    functions[size_t(command)] = RegisteredFunction{function, 0};
    ForgetDecodedLines();
}

void ForgetRealFunctions()
{
    RealFunctions().clear();
    ForgetDecodedLines();
}
