// The statement loop. Rules of one interpreted call:
//  1. Before each line the scheduler may switch processes (its time-slice
//     check) and the debugger may stop; nothing else yields between lines.
//  2. A line runs only while no language error is pending. After it, a
//     pending error (other than the stop codes) runs the process's error
//     handler when one is installed; the method goes on when the handler
//     leaves no error.
//  3. The next line is decided by the line just run: control statements
//     scan forward by the first token of each line only; a scan that finds
//     no match sets the current line to 0, which stops the method quietly.
//  4. Loops keep their return line on the loop stack; a loop end without
//     an open loop stops the method quietly.
//  5. The loop stack and the context's value are released before the call
//     returns, whatever stopped it.
#include "language/runtime/StatementInterpreter.h"

#include "db/session/StructureChecks.h"

#include "language/runtime/CellReset.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>

int16_t EditRequestMethod = 0;
int16_t EditRequestLine = 0;
int16_t EditRequestPending = 0;

namespace {

NullInterpreterDelegate sNullDelegate;
InterpreterDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("InterpreterDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

int16_t Word(Handle block, int32_t offset)
{
    if (block == nullptr || *block == nullptr || TbGetHandleSize(block) < offset + 2)
        return 0;
    int16_t value;
    std::memcpy(&value, *block + offset, sizeof value);
    return value;
}

// The break-point mark of a line checked under the current epoch (its
// block holds a whole header).
int16_t MarkOf(Handle line)
{
    int16_t mark;
    std::memcpy(&mark, *line + kCodeLineWordOffset, sizeof mark);
    return mark;
}

void SetWord(Handle block, int32_t offset, int16_t value)
{
    if (block != nullptr && *block != nullptr && TbGetHandleSize(block) >= offset + 2)
        std::memcpy(*block + offset, &value, sizeof value);
}

uint8_t Byte(Handle block, int32_t offset)
{
    if (block == nullptr || *block == nullptr || TbGetHandleSize(block) < offset + 1)
        return 0;
    return uint8_t((*block)[offset]);
}

// Line n (1-based) of the method, or null when the array does not hold it.
Handle LineAt(const InterpreterContext* context, int32_t line)
{
    if (context->code == nullptr || *context->code == nullptr || line < 1 || line > context->lineCount)
        return nullptr;
    if (int64_t(line) * int64_t(sizeof(Handle)) > int64_t(TbGetHandleSize(context->code)))
        return nullptr;
    Handle handle;
    std::memcpy(&handle, *context->code + (line - 1) * int32_t(sizeof(Handle)), sizeof handle);
    return handle;
}

bool ProcessAborted()
{
    return CurrentProcessState()->aborted != 0;
}

bool IsStopCode(int16_t code)
{
    return code == kLanguageErrorReported || code == kLanguageEditRequested || code == kLanguageAbortCommand;
}

// --- the loop stack ---

int32_t LoopCount(const InterpreterContext* context)
{
    return context->loops != nullptr ? context->loopCount : 0;
}

LoopRecord* TopLoop(InterpreterContext* context)
{
    const int32_t count = LoopCount(context);
    if (count == 0)
        return nullptr;
    return reinterpret_cast<LoopRecord*>(*context->loops) + (count - 1);
}

// Pushes a record; false (with a runtime error) when memory is short.
bool PushLoop(InterpreterContext* context, const LoopRecord& record)
{
    const int32_t count = LoopCount(context);
    const int32_t size = (count + 1) * int32_t(sizeof(LoopRecord));
    if (context->loops == nullptr) {
        context->loops = NewHandleKeepErr(size);
        if (context->loops == nullptr) {
            ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
            return false;
        }
    } else if (TbGetHandleSize(context->loops) < size && SetHandleSizeKeepErr(context->loops, size) != 0) {
        ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
        return false;
    }
    std::memcpy(*context->loops + count * int32_t(sizeof(LoopRecord)), &record, sizeof record);
    context->loopCount = count + 1;
    return true;
}

void PopLoop(InterpreterContext* context)
{
    const int32_t count = LoopCount(context);
    // The block keeps its size for the next push (a While loop pushes and
    // pops its record on every turn); the count says what it holds.
    if (count > 0)
        context->loopCount = count - 1;
}

// --- evaluation of lines ---

// decoded: the line's decoded form as the call checked it, or -1.
void EvaluateLine(InterpreterContext* context, Handle line, uint8_t statement, int32_t decoded = -1)
{
    MethodFrame* frame = context->frame;
    ClearValue(&context->value);
    EvaluateFormula(context->tablePath, frame->recordContext, line, statement, &context->value, context->tableNumber,
        context->eventCode, frame->entryContext, context->parameterCount, context->parameterCells, frame, decoded);
    // The line may have done anything: what the call checked goes.
    MoveStatementEpoch();
    CheckStatementInterrupts(context);
}

enum class Condition { True, False, NotBoolean };

class CallChecks;
bool QuickCondition(InterpreterContext* context, int16_t at, Handle line, CallChecks* checks);
uint8_t KindAt(InterpreterContext* context, CallChecks* checks, int32_t line);

// The line as a condition. A value that is no Boolean raises error 55 when
// the structure checks conditions, and otherwise counts silently. quick:
// the condition was computed into the context's value from the line's
// checked decoded form (QuickCondition), the epoch kept.
Condition EvaluateCondition(InterpreterContext* context, Handle line, bool quick = false)
{
    if (quick)
        CheckStatementInterrupts(context);
    else
        EvaluateLine(context, line, /*statement=*/0);
    Condition result = Condition::NotBoolean;
    if (CellType(&context->value) == kCellBoolean)
        result = context->value.bytes[kCellValueOffset] != 0 ? Condition::True : Condition::False;
    ClearValue(&context->value);
    // The structure's strict-checks switch decides, unless the debugger
    // does (asked only of a value that is no Boolean).
    if (result == Condition::NotBoolean && sDelegate->ConditionCheck()) {
        // The alert may do anything, as an ordinary evaluation may.
        if (quick)
            MoveStatementEpoch();
        ShowRuntimeErrorAlert(kErrConditionNotBoolean, 0, line, -1, nullptr, 0);
    }
    return result;
}

// --- the forward scans ---

// Scans from the line after `from` for the line that closes it: `open`
// counts one level more, `close` ends the scan at depth 0 (else one level
// less). Answers the closing line, or 0 when there is none.
int16_t FindClosing(InterpreterContext* context, int16_t from, uint8_t open, uint8_t close,
    CallChecks* checks = nullptr)
{
    int32_t depth = 0;
    for (int32_t line = from + 1; line <= context->lineCount; ++line) {
        const uint8_t kind = KindAt(context, checks, line);
        if (kind == open) {
            ++depth;
        } else if (kind == close) {
            if (depth == 0)
                return int16_t(line);
            --depth;
        }
    }
    return 0;
}

// After a false condition of an if: the line after its else or its end.
int16_t SkipFalseIf(InterpreterContext* context, int16_t from, CallChecks* checks)
{
    int32_t depth = 0;
    for (int32_t line = from + 1; line <= context->lineCount; ++line) {
        switch (KindAt(context, checks, line)) {
        case TokIf:
        case TokCaseOf:
            ++depth;
            break;
        case TokElse:
            if (depth == 0)
                return int16_t(line + 1);
            break;
        case TokEndIf:
            if (depth == 0)
                return int16_t(line + 1);
            --depth;
            break;
        case TokEndCase:
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return 0;
}

// After the part before an else is done: the line after the end of the
// if or the case.
int16_t SkipElsePart(InterpreterContext* context, int16_t from, CallChecks* checks)
{
    int32_t depth = 0;
    for (int32_t line = from + 1; line <= context->lineCount; ++line) {
        switch (KindAt(context, checks, line)) {
        case TokIf:
        case TokCaseOf:
            ++depth;
            break;
        case TokEndIf:
        case TokEndCase:
            if (depth == 0)
                return int16_t(line + 1);
            --depth;
            break;
        default:
            break;
        }
    }
    return 0;
}

// Chooses the branch of a case: the line after the first true branch, after
// the else, or after the end.
int16_t ChooseCaseBranch(InterpreterContext* context, int16_t from, CallChecks* checks)
{
    int32_t depth = 0;
    for (int32_t line = from + 1; line <= context->lineCount; ++line) {
        Handle handle = LineAt(context, line);
        switch (KindAt(context, checks, line)) {
        case TokIf:
        case TokCaseOf:
            ++depth;
            break;
        case TokEndIf:
            if (depth > 0)
                --depth;
            break;
        case TokElse:
            if (depth == 0)
                return int16_t(line + 1);
            break;
        case TokCaseBranch:
            if (depth == 0
                && EvaluateCondition(context, handle, QuickCondition(context, int16_t(line), handle, checks))
                    == Condition::True)
                return int16_t(line + 1);
            break;
        case TokEndCase:
            if (depth == 0)
                return int16_t(line + 1);
            --depth;
            break;
        default:
            break;
        }
    }
    return 0;
}

// --- what a call keeps of its lines ---

} // namespace

// A line as the call checked it: its handle, its kind, the number of its
// decoded Real form (or -1) and of its decoded form of any kind (or -1),
// under the line-check stamp of the check.
struct CheckedLine {
    uint64_t stamp = 0;
    Handle line = nullptr;
    int32_t plan = -1;
    int32_t decoded = -1;
    int32_t condition = -1;   // the decoded form of a condition line, or -1
    uint8_t kind = TokEnd;
    bool call = false;   // the decoded form is a call of a project method
};

struct KeptLineChecks {
    std::unique_ptr<CheckedLine[]> lines;
    int16_t count = 0;
};

namespace {

// The checks offered to the next run of a code (OfferKeptLineChecks).
Handle sOfferedCode = nullptr;
KeptLineChecks* sOfferedChecks = nullptr;
int64_t sParameterLineMethods = 0;
int64_t sBlockTurnLines = 0;
// No hook sees a call's start, its end or its end mark (SetInterpreterDelegate).
bool sCallUnseen = true;

// A line that evaluates no plain statement: a loop's, a choice's or a
// comment.
bool IsControlLine(uint8_t kind)
{
    switch (kind) {
    case TokEnd:
    case TokEndIf:
    case TokEndCase:
    case TokComment:
    case TokWhile:
    case TokEndWhile:
    case TokIf:
    case TokElse:
    case TokCaseOf:
    case TokCaseBranch:
    case TokFor:
    case TokEndFor:
    case TokRepeat:
    case TokUntil:
        return true;
    default:
        return false;
    }
}

// A line whose expression is a condition.
bool IsConditionLine(uint8_t kind)
{
    return kind == TokWhile || kind == TokIf || kind == TokUntil || kind == TokCaseBranch;
}

// A line of a loop's body as the block's turns run it: what the statement
// loop does for it, with the lines its control statement goes to found once
// from the kinds of the lines (which change only with the line-check
// stamp, and then with the epoch).
struct BlockLine {
    Handle line = nullptr;
    uint8_t kind = TokEnd;
    int32_t plan = -1;        // a Real line's decoded form
    int32_t decoded = -1;     // a call line's decoded form
    int32_t condition = -1;   // a condition line's decoded condition
    bool call = false;
    // While: the line after its end; If: the line after its else or its end
    // (a false condition); Else: the line after the end of its if or case;
    // When: the line after the end of its case.
    int16_t jump = 0;
    // Case of: its branches (a range of the block's branch list) and the
    // line after its Else or its end, or 0 when it has neither.
    int16_t firstBranch = 0;
    int16_t branchCount = 0;
    // A condition's or a Real line's decoded form, found under the epoch
    // of the turns' start.
    void* form = nullptr;
};

// The most lines of a loop the block's turns run, and the most branches of
// its cases together.
constexpr int32_t kMostBlockLines = 64;
constexpr int32_t kMostBlockBranches = 64;

struct LoopBlock {
    int16_t first = 0;   // the While line, or the first body line of a for loop
    int16_t end = 0;     // its End while or End for
    uint64_t stamp = 0;  // the line-check stamp it was read under (0: to be read)
    bool usable = false; // every line is one the turns run
    BlockLine lines[kMostBlockLines];
    int16_t branches[kMostBlockBranches];
    int16_t branchCount = 0;
};

// What one structured call checked: its lines (kept once the call loops
// back: a line that runs once gains nothing from them; kept from call to
// call when the code is kept, KeptLineChecks), while the line-check stamp
// holds; and the variable sets and the quick access, while the statement
// epoch holds.
class CallChecks {
public:
    CallChecks(int16_t lineCount, KeptLineChecks* kept) : fCount(lineCount)
    {
        if (kept != nullptr && kept->count == lineCount)
            fAt = kept->lines.get();
    }

    // The line as checked under the current stamp, or null.
    const CheckedLine* Known(int16_t at) const
    {
        if (fAt == nullptr || at < 1 || at > fCount)
            return nullptr;
        const CheckedLine* known = &fAt[at - 1];
        return known->stamp == LineCheckStamp ? known : nullptr;
    }
    // Notes the line as checked now (the debugger has had its turn).
    void Note(int16_t at, Handle line, uint8_t kind)
    {
        if (fAt == nullptr || at < 1 || at > fCount)
            return;
        CheckedLine* known = &fAt[at - 1];
        known->stamp = 0;
        // A missing line, or one without a whole header, is read the
        // ordinary way each time.
        if (line == nullptr || *line == nullptr || TbGetHandleSize(line) < kCodeHeaderSize)
            return;
        known->line = line;
        known->kind = kind;
        known->plan = -1;
        known->decoded = -1;
        known->call = false;
        known->condition = -1;
        if (IsConditionLine(kind))
            known->condition = CheckConditionLine(line);
        if (!IsControlLine(kind)) {
            known->plan = CheckRealLine(line, &known->decoded);
            known->call = known->plan < 0 && DecodedCallForm(known->decoded, line) != nullptr;
        }
        known->stamp = LineCheckStamp;
    }
    // Checks the line again when next met (its decoded form went to
    // another line, or would not run).
    void Forget(int16_t at)
    {
        if (fAt != nullptr && at >= 1 && at <= fCount)
            fAt[at - 1].stamp = 0;
    }
    // The call loops back: its lines are worth keeping.
    void Looping()
    {
        if (fAt == nullptr && fCount > 0) {
            fLines = std::make_unique<CheckedLine[]>(size_t(fCount));
            fAt = fLines.get();
        }
    }
    bool QuickAccess()
    {
        if (fQuickEpoch != StatementEpoch) {
            fQuick = QuickVariableAccess();
            fPlans = fQuick && !DebugWindowServiceInstalled();
            fQuickEpoch = StatementEpoch;
        }
        return fQuick;
    }
    // Whether a decoded line may run from its form now (CheckRealLine's
    // conditions).
    bool PlanAccess()
    {
        (void)QuickAccess(); // sets fPlans as it checks
        return fPlans;
    }

    // The block of the loop from first to end (RunBlockTurns); fresh tells
    // that it is to be read (new, or read under another stamp).
    LoopBlock* BlockFor(int16_t first, int16_t end, bool* fresh)
    {
        for (std::unique_ptr<LoopBlock>& kept : fBlocks) {
            if (kept != nullptr && kept->first == first && kept->end == end) {
                *fresh = kept->stamp != LineCheckStamp;
                return kept.get();
            }
        }
        std::unique_ptr<LoopBlock>& slot = fBlocks[fNextBlock];
        fNextBlock = (fNextBlock + 1) % kKeptBlocks;
        if (slot == nullptr)
            slot = std::make_unique<LoopBlock>();
        slot->first = first;
        slot->end = end;
        *fresh = true;
        return slot.get();
    }

    EpochVariableSets sets;

private:
    // Loops of the call whose blocks are kept (nested loops each keep one).
    static constexpr int32_t kKeptBlocks = 4;
    std::unique_ptr<LoopBlock> fBlocks[kKeptBlocks];
    int32_t fNextBlock = 0;
    std::unique_ptr<CheckedLine[]> fLines;
    CheckedLine* fAt = nullptr;   // fLines, or the kept checks of the code
    int16_t fCount = 0;
    uint64_t fQuickEpoch = 0;
    bool fQuick = false;
    bool fPlans = false;
};

// Computes the condition of the line at `at` into the context's value from
// the form the call checked for it, the epoch kept: true when it did; false,
// nothing changed, when the line must be evaluated the ordinary way (no
// form, an error pending, the form gone or giving up).
bool QuickCondition(InterpreterContext* context, int16_t at, Handle line, CallChecks* checks)
{
    if (checks == nullptr || LastLanguageError != 0)
        return false;
    const CheckedLine* known = checks->Known(at);
    if (known == nullptr) {
        // A branch of a case is read by the scan that chooses the branch,
        // never by the statement loop: it is checked here.
        checks->Note(at, line, ReadStatementKind(line));
        known = checks->Known(at);
    }
    if (known == nullptr || known->condition < 0 || known->line != line || !checks->PlanAccess())
        return false;
    CheckedConditionWords words;
    words.frame = context->frame;
    words.parameterCount = context->parameterCount;
    words.parameterCells = context->parameterCells;
    if (RunCheckedCondition(known->condition, line, words, &checks->sets, &context->value))
        return true;
    checks->Forget(at);
    return false;
}

// The kind of the line's first token: as the call checked it, else read.
uint8_t KindAt(InterpreterContext* context, CallChecks* checks, int32_t line)
{
    if (checks != nullptr) {
        const CheckedLine* known = checks->Known(int16_t(line));
        if (known != nullptr && known->line == LineAt(context, line))
            return known->kind;
    }
    return ReadStatementKind(LineAt(context, line));
}

Condition CheckedCondition(InterpreterContext* context, int16_t at, Handle line, CallChecks* checks)
{
    return EvaluateCondition(context, line, QuickCondition(context, at, line, checks));
}

// --- for loops ---

double LoopNumber(const ValueCell* cell, double otherwise)
{
    switch (CellType(cell)) {
    case kCellReal:
        return CellReal(cell, kCellValueOffset);
    case kCellLongint:
    case kCellTime:
        return double(CellLong(cell, kCellValueOffset));
    case kCellLong64:
        return 0.0;
    default:
        return otherwise;
    }
}

bool IsLoopVariableToken(uint8_t kind)
{
    return kind == TokProcessVar || kind == TokLocalVar || kind == TokInterprocessVar;
}

uint8_t VariableKindOf(uint8_t tokenKind)
{
    if (tokenKind == TokLocalVar)
        return kLocalVariable;
    return tokenKind == TokInterprocessVar ? kInterprocessVariable : kProcessVariable;
}

// The header of a for loop: the variable, its start value, the end and the
// step. Answers the line to go to next: the matching loop end, which makes
// the first test.
int16_t StartForLoop(InterpreterContext* context, int16_t at, Handle line)
{
    LoopRecord record;
    record.returnLine = int16_t(at + 1);
    if (!PushLoop(context, record))
        return 0;
    context->currentLineHandle = line;
    context->tokenPosition = 0;
    const uint8_t* token = nullptr;
    NextTokenInPlace(line, &token, &context->tokenPosition);
    NextTokenInPlace(line, &token, &context->tokenPosition);
    if (token[0] == TokOpenParen) {
        NextTokenInPlace(line, &token, &context->tokenPosition);
        if (!IsLoopVariableToken(token[0])) {
            ShowRuntimeErrorAlert(kErrForVariable, 0, line, context->tokenPosition, nullptr, 0);
            return FindClosing(context, at, TokFor, TokEndFor);
        }
        const int32_t length = std::min<int32_t>(token[2], kMaxTokenName);
        LoopRecord* top = TopLoop(context);
        top->variableName[0] = uint8_t(length);
        std::memcpy(top->variableName + 1, token + 3, size_t(length));
        top->variableKind = VariableKindOf(token[0]);
        NextTokenInPlace(line, &token, &context->tokenPosition);
        if (token[0] == TokOpenBrace || token[0] == TokDereference || token[0] == TokOpenCharIndex) {
            ShowRuntimeErrorAlert(kErrForVariable, 0, line, context->tokenPosition, nullptr, 0);
            return FindClosing(context, at, TokFor, TokEndFor);
        }
        if (token[0] == TokSemicolon) {
            ValueCell start;
            ResetCellFields(&start);
            EvaluateNextArgument(context, &start);
            top = TopLoop(context);
            unsigned char name[32];
            std::memcpy(name, top->variableName, sizeof name);
            const uint8_t kind = top->variableKind;
            const bool more = context->token[0] == TokSemicolon;
            SetVariableOfLevel(kind, 0, &start, name);
            if (more && LastLanguageError == 0) {
                ValueCell bound;
                ResetCellFields(&bound);
                EvaluateNextArgument(context, &bound);
                TopLoop(context)->endValue = LoopNumber(&bound, 0.0);
                ClearValue(&bound);
                if (context->token[0] == TokSemicolon && LastLanguageError == 0) {
                    EvaluateNextArgument(context, &bound);
                    TopLoop(context)->step = LoopNumber(&bound, 1.0);
                    ClearValue(&bound);
                }
            }
        }
    }
    return FindClosing(context, at, TokFor, TokEndFor);
}

// A Real loop variable steps in place: what StoreInRecord does for a Real
// forced over a Real, without the cells; next takes the line that follows.
// False, nothing changed, when the variable holds no Real.
bool StepRealLoop(InterpreterContext* context, int16_t at, LoopRecord* top, Handle record, CallChecks* checks,
    int16_t* next)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*record);
    if (bytes[kVariableValueOffset + kCellTypeOffset] != kCellReal)
        return false;
    uint16_t flags;
    std::memcpy(&flags, bytes + kVariableFlagsOffset, sizeof flags);
    checks->sets.Variables()->fixedTypeFlag = (flags & kVariableFixedTypeFlag) != 0;
    double current;
    std::memcpy(&current, bytes + kVariableValueOffset + kCellValueOffset, sizeof current);
    current += top->step;
    int32_t counter;
    std::memcpy(&counter, bytes + kVariableCounterOffset, sizeof counter);
    ++counter;
    std::memcpy(bytes + kVariableCounterOffset, &counter, sizeof counter);
    bytes[kVariableValueOffset + kCellArgumentKindOffset] = 0;
    std::memcpy(bytes + kVariableValueOffset + kCellValueOffset, &current, sizeof current);
    const bool again = top->step >= 0 ? current <= top->endValue + kForLoopTolerance
                                      : current >= top->endValue - kForLoopTolerance;
    if (again) {
        *next = top->returnLine;
    } else {
        PopLoop(context);
        *next = int16_t(at + 1);
    }
    return true;
}

// A checked line that runs without the evaluator: the step of a Real for
// loop whose variable was found under the epoch, or a decoded Real line.
// next takes the line that follows; false, nothing changed, when the line
// must run the ordinary way.
// For a loop end, steady tells whether its variable was found under the
// epoch of the turn before (nothing but Real lines ran since: the loop's
// next turns may run from the decoded forms).
bool RunQuickLine(InterpreterContext* context, int16_t at, const CheckedLine* known, CallChecks* checks,
    int16_t* next, bool* steady)
{
    *steady = false;
    if (known->kind == TokEndFor) {
        LoopRecord* top = TopLoop(context);
        if (top == nullptr || top->started == 0 || !checks->QuickAccess())
            return false;
        // As TestForLoop finds it, once the body's lines moved the epoch.
        Handle record = EpochResolved(&top->variable);
        *steady = record != nullptr;
        if (record == nullptr)
            record = ResolveCurrent(&top->variable, checks->sets.Of(top->variableKind), top->variableName);
        return record != nullptr && StepRealLoop(context, at, top, record, checks, next);
    }
    if (known->plan < 0)
        return false;
    if (!checks->PlanAccess() || !RunCheckedRealLine(known->plan, known->line, context->frame, &checks->sets)) {
        // Checked again when next met: the form may have gone to another
        // line, or the line may no longer be a Real line.
        checks->Forget(at);
        return false;
    }
    CheckStatementInterrupts(context);
    *next = int16_t(at + 1);
    return true;
}

// The test at the end of a for loop: adds the step (not before the first
// test) and answers the next line.
int16_t TestForLoop(InterpreterContext* context, int16_t at, CallChecks* checks)
{
    LoopRecord* top = TopLoop(context);
    if (top == nullptr)
        return 0;
    // The loop variable through its record while the record stays its
    // storage, else by name.
    Handle record = nullptr;
    if (checks->QuickAccess()) {
        record = EpochResolved(&top->variable);
        if (record == nullptr)
            record = ResolveCurrent(&top->variable, checks->sets.Of(top->variableKind), top->variableName);
    }
    if (record != nullptr && top->started != 0) {
        int16_t next = 0;
        if (StepRealLoop(context, at, top, record, checks, &next))
            return next;
    }
    ValueCell value;
    if (record != nullptr) {
        LoadVariableRecordValue(record, &value);
        CurrentProcessVariables()->fixedTypeFlag = (VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0;
    } else {
        GetVariableOfLevel(top->variableKind, 0, top->variableName, nullptr, &value);
    }
    const uint8_t type = CellType(&value);
    if (type != kCellReal && type != kCellLongint && type != kCellTime && type != kCellLong64) {
        // A variable that is no number (or no longer exists) cannot step:
        // the loop ends instead of running forever.
        PopLoop(context);
        return int16_t(at + 1);
    }
    if (top->started != 0) {
        ValueCell stepped;
        ResetCellFields(&stepped);
        CopyCellFields(&stepped, &value);
        if (type == kCellLongint || type == kCellTime)
            SetCellLong(&stepped, kCellValueOffset, CellLong(&value, kCellValueOffset) + RealToLong(top->step));
        else if (type == kCellReal)
            SetCellReal(&stepped, kCellValueOffset, CellReal(&value, kCellValueOffset) + top->step);
        CopyCellFields(&value, &stepped);
        if (record != nullptr) {
            // A number's record keeps its size: the store cannot fail.
            (void)top->variable.set->StoreInRecord(record, &stepped, /*force=*/true);
        } else {
            unsigned char name[32];
            std::memcpy(name, top->variableName, sizeof name);
            SetVariableOfLevel(top->variableKind, 0, &stepped, name);
        }
        top = TopLoop(context);
    } else {
        top->started = 1;
    }
    const double current = LoopNumber(&value, 0.0);
    const bool again = top->step >= 0 ? current <= top->endValue + kForLoopTolerance
                                      : current >= top->endValue - kForLoopTolerance;
    if (again)
        return top->returnLine;
    PopLoop(context);
    return int16_t(at + 1);
}

// --- one structured line ---

// The statement loop's words for its call lines.
CallLineWords CallLineWordsOf(const InterpreterContext* context)
{
    CallLineWords words;
    words.tablePath = context->tablePath;
    words.tableNumber = context->tableNumber;
    words.eventCode = context->eventCode;
    words.parameterCount = context->parameterCount;
    words.parameterCells = context->parameterCells;
    words.frame = context->frame;
    return words;
}

// A checked line whose decoded form is a call of a project method, run
// straight from that form with the call's own sets; false, nothing
// changed, when it must go through the evaluator's entry.
bool RunCallLine(InterpreterContext* context, Handle line, int32_t decoded, CallChecks* checks)
{
    if (!checks->PlanAccess())
        return false;
    EvalContext evaluation;
    SetCallLineContext(&evaluation, CallLineWordsOf(context), line, decoded);
    return RunCheckedCallLine(&evaluation, &checks->sets);
}

// The plan of a line RunStructuredLine has not seen checked.
constexpr int32_t kUncheckedPlan = -2;

// Runs the line by the kind of its first token and answers the next line.
// plan is the number of the line's decoded Real form, -1 when the line was
// checked under this epoch and has none, kUncheckedPlan when unchecked;
// decoded the number of its decoded form of any kind as checked, or -1;
// call whether that form is a call of a project method.
int16_t RunStructuredLine(InterpreterContext* context, int16_t at, Handle line, uint8_t kind, CallChecks* checks,
    int32_t plan, int32_t decoded = -1, bool call = false)
{
    const int16_t next = int16_t(at + 1);
    switch (kind) {
    case TokEnd:
    case TokEndIf:
    case TokEndCase:
    case TokComment:
        return next;
    case TokWhile:
        if (CheckedCondition(context, at, line, checks) == Condition::True) {
            LoopRecord record;
            record.returnLine = at;
            return PushLoop(context, record) ? next : 0;
        } else {
            const int16_t end = FindClosing(context, at, TokWhile, TokEndWhile, checks);
            return end == 0 ? 0 : int16_t(end + 1);
        }
    case TokEndWhile: {
        LoopRecord* top = TopLoop(context);
        if (top == nullptr)
            return 0;
        checks->Looping();
        const int16_t back = top->returnLine;
        PopLoop(context);
        return back;
    }
    case TokIf:
        if (CheckedCondition(context, at, line, checks) == Condition::True)
            return next;
        return SkipFalseIf(context, at, checks);
    case TokElse:
        return SkipElsePart(context, at, checks);
    case TokCaseOf:
        return ChooseCaseBranch(context, at, checks);
    case TokCaseBranch: {
        const int16_t end = FindClosing(context, at, TokCaseOf, TokEndCase, checks);
        return end == 0 ? 0 : int16_t(end + 1);
    }
    case TokFor:
        return StartForLoop(context, at, line);
    case TokEndFor:
        checks->Looping();
        return TestForLoop(context, at, checks);
    case TokRepeat: {
        LoopRecord record;
        record.returnLine = at;
        return PushLoop(context, record) ? next : 0;
    }
    case TokUntil: {
        LoopRecord* top = TopLoop(context);
        if (top == nullptr)
            return 0;
        const int16_t back = int16_t(top->returnLine + 1);
        checks->Looping();
        if (CheckedCondition(context, at, line, checks) == Condition::False)
            return back;
        PopLoop(context);
        return next;
    }
    default:
        if (plan >= 0 ? RunCheckedRealLine(plan, line, context->frame, &checks->sets)
                      : plan == kUncheckedPlan && RunRealLine(line, context->frame)) {
            CheckStatementInterrupts(context);
            return next;
        }
        if (call) {
            const CallEpochMark mark;
            if (RunCallLine(context, line, decoded, checks)) {
                // As after the evaluator's entry (the call may have done
                // anything), unless the call line says that it read and
                // wrote only Reals through their records and ran its
                // method in one step, and nothing else moved the epoch.
                mark.Leave(CallLineLeftChecksStanding());
                CheckStatementInterrupts(context);
                return next;
            }
        }
        EvaluateLine(context, line, /*statement=*/1, decoded);
        ClearValue(&context->value);
        return next;
    }
}

// --- the debugger ---

// Checks a break-point mark; answers the mark to keep.
int16_t CheckMark(int16_t mark)
{
    if (mark == kOneShotBreakMark) {
        CurrentProcessState()->traceMode = 1;
        return 0;
    }
    if (mark > 0 && !sDelegate->CheckBreakPoint(mark))
        return 0;
    return mark;
}

void ApplyResumeTrace(InterpreterContext* context)
{
    if (context->resumeTrace == 0)
        return;
    context->resumeTrace = 0;
    CurrentProcessState()->traceMode = 1;
}

bool MayStop()
{
    return CurrentProcessState()->traceMode != 0 && sDelegate->MayStopInDebugger();
}

void StopInDebugger(InterpreterContext* context, bool flowchart)
{
    sDelegate->StopInDebugger(context, flowchart);
    // The debugger may have changed lines, variables or the call's words.
    MoveStatementEpoch();
    MoveVariableSetEpoch();
    MoveLineCheckStamp();
}

// The debugger's part before a structured line. Answers false when the
// debugger moved execution past the last line.
bool DebugBeforeLine(InterpreterContext* context, bool afterEndStop, uint8_t* kindSeen, Handle line,
    const ProcessLanguageState* state)
{
    const uint8_t kind = ReadStatementKind(line);
    *kindSeen = kind;
    const int16_t mark = Word(line, kCodeLineWordOffset);
    // No mark on the line, no trace and none to resume: nothing can stop
    // here (the common case, decided without asking anyone).
    if (mark == 0 && state->traceMode == 0 && context->resumeTrace == 0)
        return true;
    bool noStop = kind == TokEnd || kind == TokComment;
    const bool traceBefore = state->traceMode != 0;
    if (mark != 0)
        SetWord(line, kCodeLineWordOffset, CheckMark(mark));
    if (!traceBefore && CurrentProcessState()->traceMode != 0)
        noStop = false;
    ApplyResumeTrace(context);
    if (noStop || afterEndStop || !MayStop())
        return true;
    StopInDebugger(context, /*flowchart=*/false);
    CheckStatementInterrupts(context);
    return context->currentLine <= context->lineCount;
}

// --- error handler ---

void RunHandlerFor(int16_t code)
{
    if (code == kLanguageStackExhausted)
        StackReserve = kStackExhaustedReserve;
    RunErrorHandlerMethod();
    StackReserve = 0;
    MoveStatementEpoch();
}

bool HandlerShouldRun(int16_t code)
{
    return code != 0 && CurrentProcessState()->errorHandlerInstalled != 0 && !ProcessAborted();
}

// --- the two forms ---

// A line that evaluates nothing (a loop end, a repeat, an else) runs no
// interrupt check of its own: a loop made only of such lines must still
// end when the program quits.
[[gnu::always_inline]] inline void StopWhenRequested()
{
    if (LastLanguageError == 0 && CurrentProcessState()->stopRequested != 0)
        LastLanguageError = kLanguageAbort;
}

bool KeepsRunning(const InterpreterContext* context)
{
    return context->currentLine >= 1 && context->currentLine <= context->lineCount && LastLanguageError == 0
        && !ProcessAborted();
}

// The turns of a for loop whose body is made of checked Real lines, run
// one after the other from the loop's Real step just made (at is the loop's
// end line, the current line the body's first). Each line has the turn of
// the statement loop before it (the time-slice check) and after it (the
// stop and edit requests); the turns go on while the statement epoch holds
// (nothing but Real lines and loop steps has run, no process switch), no
// line has a mark, nothing is to be traced and no error is pending.
// Answers when a line has run and the statement loop must go on itself:
// the current line is the next one; sliceChecked tells whether its
// time-slice check was made.
constexpr int32_t kMostTurnLines = kMaxTurnLines;
// A body line the turns run: a checked Real line or a checked call line.
bool IsTurnLine(const CheckedLine* known)
{
    return known->plan >= 0 || known->call;
}
// Whether the lines from first to end - 1 are all checked Real or call
// lines.
bool TurnLinesOnly(CallChecks* checks, int16_t first, int16_t end)
{
    for (int16_t line = first; line < end; ++line) {
        const CheckedLine* known = checks->Known(line);
        if (known == nullptr || !IsTurnLine(known))
            return false;
    }
    return true;
}
[[gnu::noinline]] void RunLoopTurns(InterpreterContext* context, int16_t at, CallChecks* checks, bool* sliceChecked)
{
    LoopRecord* top = TopLoop(context);
    if (top == nullptr || top->started == 0 || context->currentLine != top->returnLine
        || LastLanguageError != 0 || ProcessAborted() || !checks->PlanAccess())
        return;
    const int16_t first = top->returnLine;
    if (first < 1 || first > at || at - first > kMostTurnLines)
        return;
    if (context->resumeTrace != 0)
        return;
    // A body with a line that is neither a checked Real line nor a checked
    // call line is told before anything is set up: the loop then steps the
    // ordinary way.
    for (int16_t line = first; line < at; ++line) {
        const CheckedLine* known = checks->Known(line);
        if (known == nullptr || !IsTurnLine(known))
            return;
    }
    // The body: checked Real and call lines without a mark, their decoded
    // forms found once. Marks, the line-check stamp and the debugger's
    // words change only with the epoch (a debugger stop, a process switch).
    Handle body[kMostTurnLines + 1] = {};
    void* forms[kMostTurnLines + 1] = {};
    for (int16_t line = first; line <= at; ++line) {
        const CheckedLine* known = checks->Known(line);
        if (known == nullptr || *known->line == nullptr || MarkOf(known->line) != 0)
            return;
        body[line - first] = known->line;
        if (line == at)
            continue;
        void* form = known->plan >= 0 ? DecodedRealForm(known->plan, known->line)
                                      : DecodedCallForm(known->decoded, known->line);
        if (form == nullptr)
            return;
        forms[line - first] = form;
    }
    // The loop variable's record, found under this epoch, and what its
    // step reads.
    Handle record = EpochResolved(&top->variable);
    if (record == nullptr)
        return;
    MethodFrame* frame = context->frame;
    if (frame == nullptr)
        return;
    RealLoopTurns turns;
    turns.lines = body;
    turns.forms = forms;
    turns.first = first;
    turns.end = at;
    turns.variable = record;
    turns.step = top->step;
    turns.endValue = top->endValue;
    turns.tolerance = kForLoopTolerance;
    turns.frame = frame;
    turns.sets = &checks->sets;
    turns.words = CallLineWordsOf(context);
    switch (RunRealLoopTurns(turns, &context->currentLine)) {
    case RealTurnsStop::LineLeft:
        *sliceChecked = true;
        return;
    case RealTurnsStop::LoopEnded:
        PopLoop(context);
        StopWhenRequested();
        return;
    case RealTurnsStop::Stopped:
        return;
    case RealTurnsStop::Interrupted:
        CheckStatementInterrupts(context);
        ++context->currentLine;
        return;
    }
}

// --- the turns of a loop with choices in its body ---

// The lines ChooseCaseBranch evaluates for the case at `from`, and the line
// it goes to when none is true, found from the kinds alone as it scans
// them; false when one lies outside the block or there are too many.
bool FindCaseBranches(InterpreterContext* context, int16_t from, CallChecks* checks, LoopBlock* block,
    BlockLine* caseLine)
{
    caseLine->firstBranch = block->branchCount;
    caseLine->branchCount = 0;
    caseLine->jump = 0;
    int32_t depth = 0;
    for (int32_t line = from + 1; line <= context->lineCount; ++line) {
        switch (KindAt(context, checks, line)) {
        case TokIf:
        case TokCaseOf:
            ++depth;
            break;
        case TokEndIf:
            if (depth > 0)
                --depth;
            break;
        case TokElse:
            if (depth == 0) {
                caseLine->jump = int16_t(line + 1);
                return true;
            }
            break;
        case TokCaseBranch:
            if (depth == 0) {
                if (line > block->end || block->branchCount >= kMostBlockBranches)
                    return false;
                block->branches[block->branchCount++] = int16_t(line);
                ++caseLine->branchCount;
            }
            break;
        case TokEndCase:
            if (depth == 0) {
                caseLine->jump = int16_t(line + 1);
                return true;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// Reads the loop's lines into the block: each checked under the current
// stamp (a line not met yet is checked here, as the statement loop would
// check it: no mark, nothing traced), of a kind the turns run. False when
// a line is none of those: the statement loop then runs the loop itself.
bool ReadLoopBlock(InterpreterContext* context, CallChecks* checks, LoopBlock* block)
{
    block->branchCount = 0;
    const int16_t first = block->first;
    const int16_t end = block->end;
    const bool whileLoop = KindAt(context, checks, end) == TokEndWhile;
    for (int16_t at = first; at <= end; ++at) {
        Handle line = LineAt(context, at);
        if (line == nullptr || *line == nullptr || TbGetHandleSize(line) < kCodeHeaderSize || MarkOf(line) != 0)
            return false;
        const CheckedLine* known = checks->Known(at);
        if (known == nullptr) {
            checks->Note(at, line, ReadStatementKind(line));
            known = checks->Known(at);
        }
        if (known == nullptr || known->line != line)
            return false;
        BlockLine& read = block->lines[at - first];
        read = BlockLine();
        read.line = line;
        read.kind = known->kind;
        switch (known->kind) {
        case TokWhile:
            // Its own line only: an inner loop runs its turns itself.
            if (!whileLoop || at != first || known->condition < 0
                || FindClosing(context, at, TokWhile, TokEndWhile, checks) != end)
                return false;
            read.condition = known->condition;
            read.jump = int16_t(end + 1);
            break;
        case TokEndWhile:
            if (!whileLoop || at != end)
                return false;
            break;
        case TokEndFor:
            if (whileLoop || at != end)
                return false;
            break;
        case TokIf:
            if (known->condition < 0)
                return false;
            read.condition = known->condition;
            read.jump = SkipFalseIf(context, at, checks);
            break;
        case TokElse:
            read.jump = SkipElsePart(context, at, checks);
            break;
        case TokCaseOf:
            if (!FindCaseBranches(context, at, checks, block, &read))
                return false;
            break;
        case TokCaseBranch: {
            if (known->condition < 0)
                return false;
            read.condition = known->condition;
            const int16_t close = FindClosing(context, at, TokCaseOf, TokEndCase, checks);
            read.jump = close == 0 ? 0 : int16_t(close + 1);
            break;
        }
        case TokEnd:
        case TokEndIf:
        case TokEndCase:
        case TokComment:
            break;
        default:
            if (IsControlLine(known->kind))
                return false;
            if (known->plan >= 0) {
                read.plan = known->plan;
            } else if (known->call) {
                read.call = true;
                read.decoded = known->decoded;
            } else {
                // A line the evaluator reads: it would move the epoch on
                // every turn.
                return false;
            }
            break;
        }
    }
    return true;
}

// A condition line of the block computed from its decoded condition (found
// under the turns' epoch) and taken as the statement loop takes it
// (EvaluateCondition); false, nothing changed, when the line must be
// evaluated the ordinary way.
// fresh: something may have changed since the turns last looked at the
// process's requests (RunBlockTurns); pure takes whether the condition
// only read (compared Reals), so that nothing it did needs looking at.
[[gnu::always_inline]] inline bool BlockCondition(InterpreterContext* context, const BlockLine& line,
    const CheckedConditionWords& words, CallChecks* checks, bool fresh, Condition* result, bool* pure)
{
    // Compared Reals answer a Boolean: what EvaluateCondition takes of it
    // without the cell between.
    const int32_t holds = RunDecodedComparison(line.form, line.line, words, &checks->sets);
    if (holds >= 0) {
        ClearValue(&context->value);
        if (fresh)
            CheckStatementInterrupts(context);
        *result = holds != 0 ? Condition::True : Condition::False;
        return true;
    }
    if (!RunDecodedCondition(line.form, line.line, words, &checks->sets, &context->value))
        return false;
    *pure = false;
    *result = EvaluateCondition(context, line.line, /*quick=*/true);
    return true;
}

// The turns of a While loop (first is its While line) or a for loop (first
// is its first body line, the loop's record on top of the stack) whose body
// holds choices (If, Else, Case of) as well as checked Real and call lines:
// each line as the statement loop runs it, with the time-slice check before
// it and its stop requests looked at after it, the lines the choices go to
// found once. The turns go on while the statement epoch holds, no error is
// pending, nothing is traced and the next line is inside the loop. They
// leave the current line either before a line that must run the ordinary
// way, its time-slice check made (sliceChecked), or after a line, for the
// statement loop's checks that follow a line.
[[gnu::noinline]] void RunBlockTurns(InterpreterContext* context, int16_t first, int16_t end, CallChecks* checks,
    bool* sliceChecked)
{
    if (end - first + 1 > kMostBlockLines || first < 1 || context->currentLine != first || LastLanguageError != 0
        || ProcessAborted() || context->resumeTrace != 0 || CurrentProcessState()->traceMode != 0
        || context->frame == nullptr || !checks->PlanAccess())
        return;
    bool unread = false;
    LoopBlock* const block = checks->BlockFor(first, end, &unread);
    if (unread) {
        block->usable = ReadLoopBlock(context, checks, block);
        block->stamp = LineCheckStamp;
    }
    if (!block->usable)
        return;
    // The lines' decoded forms, found under this epoch; a form that went
    // to another line has the block read again.
    for (int16_t i = 0; i <= end - first; ++i) {
        BlockLine& line = block->lines[i];
        line.form = line.condition >= 0 ? DecodedConditionForm(line.condition, line.line)
            : line.plan >= 0              ? DecodedRealForm(line.plan, line.line)
                                          : nullptr;
        if ((line.condition >= 0 || line.plan >= 0) && line.form == nullptr) {
            block->stamp = 0;
            return;
        }
    }
    MethodFrame* const frame = context->frame;
    EpochVariableSets* const sets = &checks->sets;
    CheckedConditionWords words;
    words.frame = frame;
    words.parameterCount = context->parameterCount;
    words.parameterCells = context->parameterCells;
    const uint64_t epoch = StatementEpoch;
    // A While loop's record is held here between its line and its end, and
    // pushed when the turns leave inside the body: the stack's block has
    // room for it (the first turn pushed it), so the push cannot fail.
    const bool holdRecord = context->loops != nullptr
        && int64_t(TbGetHandleSize(context->loops)) >= int64_t(LoopCount(context) + 1) * int64_t(sizeof(LoopRecord));
    bool held = false;
    const auto leave = [&](bool beforeLine) {
        if (held) {
            LoopRecord record;
            record.returnLine = first;
            // The stack's block has room for it (holdRecord): the push cannot fail.
            (void)PushLoop(context, record);
        }
        *sliceChecked = beforeLine;
    };
    // The target kind the access state was last noted for by the lines
    // run here (RunDecodedRealLine), -1 after anything else.
    int32_t notedKind = -1;
    // Whether anything may have changed what the turns look at before and
    // after each line (the epoch, the error, the process's words and
    // requests): a time-slice check that asked the scheduler (another
    // process may run), or a line that may run other code. Between such
    // moments only lines that read, store Reals or choose lines run, which
    // change none of it, and the checks are not made again (as the loop
    // turns of prepared lines do).
    bool fresh = true;
    // A While loop of Real lines alone runs its turns on numbers while
    // nothing is to be looked at (RunWhileLoopTurns), from its While line.
    const int32_t bodyCount = end - first - 1;
    bool whileNumbers = holdRecord && bodyCount >= 0 && bodyCount <= kMaxTurnLines
        && block->lines[0].kind == TokWhile && block->lines[end - first].kind == TokEndWhile;
    Handle bodyLines[kMaxTurnLines] = {};
    void* bodyForms[kMaxTurnLines] = {};
    for (int32_t i = 0; whileNumbers && i < bodyCount; ++i) {
        const BlockLine& line = block->lines[i + 1];
        whileNumbers = line.plan >= 0 && line.form != nullptr;
        bodyLines[i] = line.line;
        bodyForms[i] = line.form;
    }
    WhileLoopTurns whileTurns;
    if (whileNumbers) {
        whileTurns.whileLine = block->lines[0].line;
        whileTurns.condition = block->lines[0].form;
        whileTurns.lines = bodyLines;
        whileTurns.forms = bodyForms;
        whileTurns.count = int16_t(bodyCount);
        whileTurns.first = first;
        whileTurns.frame = frame;
        whileTurns.sets = sets;
    }
    // Else a While loop whose body holds If and Else between its Real lines,
    // or a for loop of Real lines, If, Else and Case of over a Real
    // variable (RunWhileBlockTurns).
    WhileBlockLine blockLines[kMostBlockLines];
    WhileBlockTurns whileBlock;
    const bool whileLoop = block->lines[0].kind == TokWhile && block->lines[end - first].kind == TokEndWhile;
    const bool forLoop = block->lines[end - first].kind == TokEndFor;
    bool whileChoices = !whileNumbers && ((whileLoop && holdRecord) || forLoop);
    if (whileChoices && forLoop) {
        LoopRecord* top = TopLoop(context);
        whileBlock.loopVariable = top != nullptr && top->started != 0 ? EpochResolved(&top->variable) : nullptr;
        whileChoices = whileBlock.loopVariable != nullptr;
        if (whileChoices) {
            whileBlock.step = top->step;
            whileBlock.endValue = top->endValue;
            whileBlock.tolerance = kForLoopTolerance;
        }
    }
    for (int32_t i = 0; whileChoices && i <= end - first; ++i) {
        const BlockLine& line = block->lines[i];
        WhileBlockLine& role = blockLines[i];
        role = WhileBlockLine();
        role.line = line.line;
        role.form = line.form;
        role.jump = line.jump;
        switch (line.kind) {
        case TokWhile:
        case TokIf:
            role.role = BlockLineRole::Condition;
            whileChoices = line.form != nullptr;
            break;
        case TokElse:
            role.role = BlockLineRole::Jump;
            role.form = nullptr;
            break;
        case TokCaseBranch:
            // Reached after its branch: a jump; its condition is its Case
            // of's.
            role.role = BlockLineRole::Jump;
            whileChoices = line.form != nullptr;
            break;
        case TokCaseOf:
            role.role = BlockLineRole::CaseOf;
            role.form = nullptr;
            role.firstBranch = line.firstBranch;
            role.branchCount = line.branchCount;
            break;
        case TokEndWhile:
            role.role = BlockLineRole::EndWhile;
            break;
        case TokEndFor:
            role.role = BlockLineRole::EndFor;
            break;
        case TokEnd:
        case TokEndIf:
        case TokEndCase:
        case TokComment:
            role.role = BlockLineRole::Nothing;
            role.form = nullptr;
            break;
        default:
            role.role = BlockLineRole::RealLine;
            whileChoices = line.plan >= 0 && line.form != nullptr;
            break;
        }
    }
    if (whileChoices) {
        whileBlock.lines = blockLines;
        whileBlock.count = int16_t(end - first + 1);
        whileBlock.first = first;
        whileBlock.branches = block->branches;
        whileBlock.frame = frame;
        whileBlock.sets = sets;
    }
    // The time-slice check of the line at `at` was made (by the turns on
    // numbers).
    bool checkMade = false;
    int16_t at = first;
    for (;;) {
        if ((whileNumbers || whileChoices) && at == first && !fresh && !held) {
            const WhileTurnsEnd run = whileNumbers
                ? RunWhileLoopTurns(whileTurns, &notedKind, &context->currentLine)
                : RunWhileBlockTurns(whileBlock, &notedKind, &context->currentLine);
            if (run.ran) {
                sBlockTurnLines += run.linesRun;
                if (run.linesRun > 0)
                    ClearValue(&context->value);
                if (run.ended && forLoop) {
                    // As after the loop's last step: its record taken off.
                    PopLoop(context);
                    context->currentLine = int16_t(end + 1);
                    leave(false);
                    return;
                }
                if (run.ended) {
                    // As after a false condition: the line after the loop.
                    context->currentLine = block->lines[0].jump;
                    leave(false);
                    return;
                }
                at = run.line;
                held = whileLoop && at > first;
                checkMade = true;
                fresh = run.asked;
                if (run.asked)
                    notedKind = -1;
            }
        }
        if (checkMade) {
            checkMade = false;
        } else if (gSchedulerChecksBeforeClock > 1) {
            --gSchedulerChecksBeforeClock;
        } else {
            SchedulerCheckTimeSliceNow();
            notedKind = -1;
            fresh = true;
        }
        EditRequestFlag = 0;
        context->currentLine = at;
        if (fresh) {
            const ProcessLanguageState* state = CurrentProcessState();
            if (StatementEpoch != epoch || LastLanguageError != 0 || state->aborted != 0 || state->traceMode != 0) {
                leave(true);
                return;
            }
        }
        const BlockLine& line = block->lines[at - first];
        int16_t next = int16_t(at + 1);
        Condition condition = Condition::NotBoolean;
        // Whether the line only read, stored Reals or chose lines.
        bool pure = true;
        switch (line.kind) {
        case TokWhile:
            if (!BlockCondition(context, line, words, checks, fresh, &condition, &pure)) {
                checks->Forget(at);
                block->stamp = 0;
                leave(true);
                return;
            }
            notedKind = -1;
            if (condition == Condition::True) {
                if (holdRecord) {
                    held = true;
                } else {
                    LoopRecord record;
                    record.returnLine = at;
                    if (!PushLoop(context, record))
                        next = 0;
                }
            } else {
                next = line.jump;
            }
            break;
        case TokEndWhile: {
            if (held) {
                held = false;
                next = first;
                break;
            }
            LoopRecord* top = TopLoop(context);
            if (top == nullptr) {
                next = 0;
                break;
            }
            next = top->returnLine;
            PopLoop(context);
            break;
        }
        case TokEndFor: {
            const CheckedLine* known = checks->Known(at);
            bool steady = false;
            if (known == nullptr || !RunQuickLine(context, at, known, checks, &next, &steady)) {
                leave(true);
                return;
            }
            break;
        }
        case TokIf:
            if (!BlockCondition(context, line, words, checks, fresh, &condition, &pure)) {
                checks->Forget(at);
                block->stamp = 0;
                leave(true);
                return;
            }
            notedKind = -1;
            if (condition != Condition::True)
                next = line.jump;
            break;
        case TokElse:
        case TokCaseBranch:
            next = line.jump;
            break;
        case TokCaseOf:
            // As ChooseCaseBranch: each branch's condition in turn, the
            // first true one chosen; a branch whose form does not serve is
            // evaluated the ordinary way there (QuickCondition).
            notedKind = -1;
            next = line.jump;
            for (int16_t b = 0; b < line.branchCount; ++b) {
                const int16_t branch = block->branches[line.firstBranch + b];
                const BlockLine& when = block->lines[branch - first];
                if (LastLanguageError == 0 && CurrentProcessState()->aborted == 0) {
                    Condition chosen = Condition::NotBoolean;
                    if (BlockCondition(context, when, words, checks, fresh, &chosen, &pure)) {
                        if (chosen == Condition::True) {
                            next = int16_t(branch + 1);
                            break;
                        }
                        continue;
                    }
                }
                if (LastLanguageError == 0) {
                    checks->Forget(branch);
                    block->stamp = 0;
                }
                pure = false;
                if (EvaluateCondition(context, when.line, /*quick=*/false) == Condition::True) {
                    next = int16_t(branch + 1);
                    break;
                }
            }
            break;
        case TokEnd:
        case TokEndIf:
        case TokEndCase:
        case TokComment:
            break;
        default:
            if (line.plan >= 0) {
                if (!RunDecodedRealLine(line.form, line.line, frame, sets, &notedKind)) {
                    checks->Forget(at);
                    block->stamp = 0;
                    leave(true);
                    return;
                }
                if (fresh)
                    CheckStatementInterrupts(context);
            } else {
                pure = false;
                notedKind = -1;
                const CallEpochMark mark;
                if (!RunCallLine(context, line.line, line.decoded, checks)) {
                    block->stamp = 0;
                    leave(true);
                    return;
                }
                mark.Leave(CallLineLeftChecksStanding());
                CheckStatementInterrupts(context);
            }
            break;
        }
        // The line ran: the statement loop's checks after it are its own
        // when anything is to be looked at.
        ++sBlockTurnLines;
        context->currentLine = next;
        if (((fresh || !pure) && (LastLanguageError != 0 || CurrentProcessState()->stopRequested != 0))
            || next < first || next > end) {
            leave(false);
            return;
        }
        fresh = !pure;
        at = next;
    }
}

void RunStructured(InterpreterContext* context, KeptLineChecks* kept)
{
    const int16_t count = context->lineCount;
    context->currentLine = 1;
    context->methodEndMark = sDelegate->RegisterMethodEndMark(context);
    bool afterEndStop = false;
    bool running = count > 0 && LastLanguageError == 0 && !ProcessAborted();
    CallChecks checks(count, kept);
    // Whether the current line has had its time-slice check (from the
    // loop turns).
    bool sliceChecked = false;
    while (running) {
        while (KeepsRunning(context)) {
            if (!sliceChecked) {
                SchedulerCheckTimeSlice();
                EditRequestFlag = 0;
            }
            sliceChecked = false;
            const int16_t looked = context->currentLine;
            const CheckedLine* known = checks.Known(looked);
            if (known != nullptr && !afterEndStop && CurrentProcessState()->traceMode == 0
                && context->resumeTrace == 0 && *known->line != nullptr && MarkOf(known->line) == 0) {
                // A line checked under this stamp, nothing to debug: as
                // below, without reading the line again.
                int16_t next = 0;
                Handle line = known->line;
                const uint8_t kind = known->kind;
                const int32_t decoded = known->plan < 0 ? known->decoded : -1;
                const bool call = known->call;
                bool steady = false;
                if (RunQuickLine(context, looked, known, &checks, &next, &steady)) {
                    context->currentLine = next;
                    if (kind == TokEndFor && next <= looked && steady) {
                        // The loop goes on: its next turns, from the
                        // decoded forms when its body is made of Real and
                        // call lines, else as a block (choices in it).
                        StopWhenRequested();
                        if (TurnLinesOnly(&checks, next, looked))
                            RunLoopTurns(context, looked, &checks, &sliceChecked);
                        else
                            RunBlockTurns(context, next, looked, &checks, &sliceChecked);
                    }
                } else {
                    // The evaluator's entry takes the line's decoded form
                    // as it was checked.
                    context->currentLine =
                        RunStructuredLine(context, looked, line, kind, &checks, -1, decoded, call);
                    if (kind == TokEndWhile && context->currentLine >= 1 && context->currentLine < looked) {
                        // The While loop goes on: its next turns as a block.
                        StopWhenRequested();
                        RunBlockTurns(context, context->currentLine, looked, &checks, &sliceChecked);
                    }
                }
            } else {
                uint8_t kind = TokEnd;
                Handle line = LineAt(context, looked);
                if (!DebugBeforeLine(context, afterEndStop, &kind, line, CurrentProcessState()))
                    break;
                afterEndStop = false;
                const int16_t at = context->currentLine;
                // The debugger may have moved to another line.
                if (at != looked) {
                    line = LineAt(context, at);
                    kind = ReadStatementKind(line);
                }
                checks.Note(at, line, kind);
                known = checks.Known(at);
                if (LastLanguageError == 0)
                    context->currentLine = RunStructuredLine(context, at, line, kind, &checks,
                        known != nullptr ? known->plan : kUncheckedPlan);
            }
            StopWhenRequested();
            const int16_t code = LastLanguageError;
            if (HandlerShouldRun(code) && code != kLanguageAbort && !IsStopCode(code)) {
                RunHandlerFor(code);
                CheckStatementInterrupts(context);
            }
        }
        sliceChecked = false;
        running = false;
        if (context->currentLine == count + 1) {
            // The method ran off its end: the debugger may stop once more
            // there, and may send execution back into the method.
            context->methodEndMark = CheckMark(context->methodEndMark);
            ApplyResumeTrace(context);
            if (MayStop()) {
                StopInDebugger(context, /*flowchart=*/false);
                if (KeepsRunning(context)) {
                    afterEndStop = true;
                    running = true;
                }
            }
        }
    }
    sDelegate->ReleaseMethodEndMark(context->methodEndMark);
}

void RunFlowchart(InterpreterContext* context)
{
    context->currentLine = 1;
    while (KeepsRunning(context)) {
        SchedulerCheckTimeSlice();
        EditRequestFlag = 0;
        ApplyResumeTrace(context);
        if (MayStop())
            StopInDebugger(context, /*flowchart=*/true);
        Handle line = LineAt(context, context->currentLine);
        if (LastLanguageError == 0) {
            const bool test = Byte(line, kCodeIsTestOffset) == 1;
            EvaluateLine(context, line, test ? 0 : 1);
            const bool taken = test && CellType(&context->value) == kCellBoolean
                && context->value.bytes[kCellValueOffset] != 0;
            context->currentLine = Word(line, taken ? kCodeTrueLineOffset : kCodeLineWordOffset);
            ClearValue(&context->value);
        }
        StopWhenRequested();
        // Unlike the structured form, an abort leaves the handler its turn.
        const int16_t code = LastLanguageError;
        if (HandlerShouldRun(code) && !IsStopCode(code))
            RunHandlerFor(code);
    }
}

} // namespace

bool NullInterpreterDelegate::ConditionCheck()
{
    return StructureChecksConditions();
}

int16_t NullInterpreterDelegate::RegisterMethodEndMark(InterpreterContext* interpreter)
{
    return interpreter->methodEndMark;
}

void SetInterpreterDelegate(InterpreterDelegate& delegate)
{
    sDelegate = &delegate;
    sCallUnseen = !delegate.WatchesCalls();
    NoteCallWaysChanged();
}

void ResetInterpreterDelegate()
{
    SetInterpreterDelegate(sNullDelegate);
}

uint8_t ReadStatementKind(Handle line)
{
    return FirstTokenKind(line);
}

void EvaluateNextArgument(InterpreterContext* context, ValueCell* value)
{
    static const uint8_t kEndToken[2] = {TokEnd, 0};
    ClearValue(value);
    ResetCellFields(value);
    context->token = kEndToken;
    Handle line = context->currentLineHandle;
    OwnedHandle copy(NewCodeBlock());
    if (copy.Get() == nullptr) {
        ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
        return;
    }
    int32_t depth = 0;
    const uint8_t* token = nullptr;
    for (;;) {
        NextTokenInPlace(line, &token, &context->tokenPosition);
        if (token[0] == TokEnd)
            break;
        if (depth == 0 && (token[0] == TokSemicolon || token[0] == TokCloseParen))
            break;
        if (token[0] == TokOpenParen)
            ++depth;
        else if (token[0] == TokCloseParen)
            --depth;
        AppendToken(copy.Get(), token);
        if (LastToolboxError != 0) {
            ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
            return;
        }
    }
    context->token = token;
    MethodFrame* frame = context->frame;
    EvaluateFormula(context->tablePath, frame->recordContext, copy.Get(), /*statement=*/0, value,
        context->tableNumber, context->eventCode, frame->entryContext, context->parameterCount,
        context->parameterCells, frame);
    MoveStatementEpoch();
    // The evaluation of the copy was the current statement; the line is
    // again.
    frame->currentStatement = line;
}

void CheckStatementInterrupts(InterpreterContext* context)
{
    if (CurrentProcessState()->stopRequested != 0) {
        LastLanguageError = kLanguageAbort;
        return;
    }
    if (EditRequestFlag == 0)
        return;
    EditRequestMethod = context->methodId;
    EditRequestLine = context->currentLine;
    EditRequestPending = 1;
    LastLanguageError = kLanguageEditRequested;
    EditRequestFlag = 0;
    if (sDelegate->DesignProcessExists())
        return;
    if (sDelegate->CanAccessDesign() && !CompiledCodeActive())
        sDelegate->OpenDesignProcess();
    else
        EditRequestPending = 0;
}

std::shared_ptr<KeptLineChecks> NewKeptLineChecks(int16_t lineCount)
{
    auto kept = std::make_shared<KeptLineChecks>();
    kept->count = int16_t(lineCount < 0 ? -int32_t(lineCount) : lineCount);
    if (kept->count > 0)
        kept->lines = std::make_unique<CheckedLine[]>(size_t(kept->count));
    return kept;
}

void OfferKeptLineChecks(Handle code, KeptLineChecks* checks)
{
    sOfferedCode = code;
    sOfferedChecks = checks;
}

void RunInterpretedLines(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount)
{
    KeptLineChecks* kept = code != nullptr && code == sOfferedCode ? sOfferedChecks : nullptr;
    sOfferedCode = nullptr;
    sOfferedChecks = nullptr;
    RunInterpretedLinesWith(frame, methodId, code, lineCount, kept);
}

void RunInterpretedLinesWith(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount,
    KeptLineChecks* kept)
{
    InterpreterContext context;
    ResetCellFields(&context.value);
    context.code = code;
    context.lineCount = int16_t(lineCount < 0 ? -int32_t(lineCount) : lineCount);
    context.frame = frame;
    context.tablePath = frame->tablePath;
    context.tableNumber = frame->tableNumber;
    context.eventCode = frame->eventCode;
    context.parameterCount = frame->parameterCount;
    context.parameterCells = frame->parameterCells;
    context.methodId = methodId;
    void* previousLocals = OpenLocalVariableSet();
    // The call's own sets are current from here.
    MoveStatementEpochForCall();
    sDelegate->EnterCall(&context);
    if (lineCount < 0)
        RunStructured(&context, kept);
    else if (lineCount > 0)
        RunFlowchart(&context);
    ClearValue(&context.value);
    if (context.loops != nullptr)
        TbDisposeHandle(context.loops);
    sDelegate->LeaveCall(&context);
    CloseLocalVariableSet(previousLocals);
    MoveStatementEpochForCall();
}

bool KeptParameterLine(Handle code, int16_t lineCount, KeptLineChecks* kept, int32_t* plan, Handle* line)
{
    // The line as the statement loop's quick way would find it: the one
    // line of a structured method, checked under the current stamp, no
    // mark, no trace, the decoded forms usable; no hook that sees the
    // call's start, end or lines, nothing pending.
    const CheckedLine* known =
        lineCount == -1 && kept != nullptr && kept->count == 1 && kept->lines != nullptr ? &kept->lines[0] : nullptr;
    if (known != nullptr && code != nullptr && *code != nullptr && sCallUnseen && LastLanguageError == 0
        && !ProcessAborted()
        && known->stamp == LineCheckStamp && known->plan >= 0 && known->line != nullptr && *known->line != nullptr
        && MarkOf(known->line) == 0 && CurrentProcessState()->traceMode == 0 && QuickVariableAccess()
        && !DebugWindowServiceInstalled()) {
        *plan = known->plan;
        *line = known->line;
        return true;
    }
    return false;
}

bool KeptParameterLineAgain(Handle code, KeptLineChecks* kept, int32_t plan, Handle line)
{
    const CheckedLine& known = kept->lines[0];
    // The caller has asked compiled code (QuietInPlaceCallAgain), the
    // process's trace and its abort.
    return known.stamp == LineCheckStamp && known.plan == plan && known.line == line && *line != nullptr
        && *code != nullptr && LastLanguageError == 0 && MarkOf(line) == 0
        && (QuickAccessSettled || SettleQuickVariableAccess()) && !DebugWindowServiceInstalled();
}

void EndParameterLineMethod()
{
    ++sParameterLineMethods;
    // The loop's checks after the line (a line of Reals sets no edit
    // request). The method then ends: without trace or an end mark the
    // debugger has no stop there.
    StopWhenRequested();
}

bool RunParameterLineMethod(MethodFrame* frame, Handle code, int16_t lineCount, KeptLineChecks* kept)
{
    int32_t plan = -1;
    Handle line = nullptr;
    if (KeptParameterLine(code, lineCount, kept, &plan, &line)) {
        // No turn of the scheduler inside: nothing can look at the call
        // while it runs, so it needs neither its local set nor an epoch of
        // its own (the caller's lines before and after have their turns).
        EditRequestFlag = 0;
        if (RunCheckedParameterLine(plan, line, frame)) {
            EndParameterLineMethod();
            return true;
        }
    }
    return false;
}

void RunInterpretedMethodInPlace(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount,
    KeptLineChecks* kept)
{
    if (!RunParameterLineMethod(frame, code, lineCount, kept))
        RunInterpretedLinesWith(frame, methodId, code, lineCount, kept);
}

int64_t ParameterLineMethodsRun()
{
    return sParameterLineMethods;
}

int64_t BlockTurnLinesRun()
{
    return sBlockTurnLines;
}
