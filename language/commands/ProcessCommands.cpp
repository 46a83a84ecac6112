// The process commands over the scheduler and the language contexts.
#include "language/commands/ProcessCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCells.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <new>

namespace {

NullMethodProcessDelegate sNullMethodProcesses;
// Never null: it points to the null delegate until SetMethodProcessDelegate is called and again
// after a reset, so NewMethodProcess can call through it without a check.
MethodProcessDelegate* sMethodProcesses = &sNullMethodProcesses;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kMethodProcessSlotListed = (RegisterDelegateSlot("MethodProcessDelegate",
    [](const void*) { return sMethodProcesses != &sNullMethodProcesses; }, nullptr), true);

// The body of a process started by a method: runs the method with its
// parameters; the process ends when it returns.
void RunMethodProcess(void* argument)
{
    auto* start = static_cast<MethodProcessParameters*>(argument);
    // The fields are copied out first because the block is deleted before the method runs. From
    // here on the parameter cells belong to this body, which releases them after the method
    // returns.
    const int16_t codeId = start->codeId;
    const int16_t count = start->parameterCount;
    Handle cells = start->parameters;
    delete start;
    RunProjectMethod(codeId, count, cells);
    ReleaseMethodParameters(cells, count);
    // What the method left is the process's own and ends with it.
    LastLanguageError = 0;
}

// Both names carry their length in byte 0. The lengths are compared first, so memcmp reads no
// further than either name; the comparison is byte for byte, so "Worker" and "worker" differ.
bool SameName(const unsigned char* a, const unsigned char* b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The number of the last live local process whose name is name; 0 when none.
int16_t FindProcessByName(const unsigned char* name)
{
    int16_t found = 0;
    for (int16_t i = 1; i <= CountLanguageContexts(); ++i) {
        const taskuser* context = GetLanguageContext(i);
        // Contexts without a positive process number are passed over, so the 0 returned for no
        // match cannot be mistaken for a process.
        if (context == nullptr || context->ended || !context->alive || context->processNumber <= 0)
            continue;
        if (!IsProcessInUse(context->processNumber))
            continue;
        // 32 bytes hold the length byte and at most 31 characters, so a name searched for must be
        // cut to 31 characters first, as both callers do with CopyLimited.
        unsigned char stored[32] = {};
        std::memcpy(stored, context->name, sizeof stored);
        // The search goes through all contexts and keeps the highest number: if processes 3 and 7
        // share the name, the result is 7 in whichever order their contexts stand.
        if (SameName(stored, name) && context->processNumber > found)
            found = context->processNumber;
    }
    return found;
}

// The unique-process marker: the star argument, which the command walk
// hands over either as an omitted argument or, where the syntax takes an
// expression, as an undefined value.
bool IsMarker(const CommandFrame* frame, int16_t n)
{
    if (IsArgOmitted(frame, n))
        return true;
    const ValueCell* value = ArgValue(frame, n);
    return value != nullptr && CellType(value) == kCellUndefined;
}

// The process number of argument n: a longint, or a real rounded.
int16_t ProcessArg(const CommandFrame* frame, int16_t n)
{
    const int32_t number = GetArgLong(frame, n);
    // A number that does not fit 16 bits becomes 0 instead of wrapping round to some other
    // process: a plain cast would turn 70000 into 4464. The commands that check for a number of at
    // least 1 then ignore it.
    return number < INT16_MIN || number > INT16_MAX ? int16_t(0) : int16_t(number);
}

// The parameter block of a new process: arguments from `first` on that are
// not the star argument, deep copies; *unique is set by a star among them.
// Null when memory is short.
Handle CopyParameters(const CommandFrame* frame, int16_t first, int16_t* count, bool* unique)
{
    *count = 0;
    // The block starts with one cell, index 0, which holds no parameter; the parameters follow
    // from index 1. Even a call without parameters therefore returns a handle, and null can only
    // mean that memory was short.
    Handle cells = TbNewHandleClear(int32_t(sizeof(ValueCell)));
    if (cells == nullptr)
        return nullptr;
    ResetCell(reinterpret_cast<ValueCell*>(*cells));
    for (int16_t n = first; n <= frame->argumentCount; ++n) {
        if (IsMarker(frame, n)) {
            *unique = true;
            // A star takes up no cell and is not counted, so the parameters after it close up: the
            // arguments 5, star, 8 give cells 1 and 2 and a count of 2.
            continue;
        }
        const ValueCell* value = ArgValue(frame, n);
        ValueCell copy;
        ResetCell(&copy);
        // An argument without a value still takes its place as an empty cell, so the parameters
        // after it keep their numbers.
        if (value != nullptr)
            DuplicateValue(value, &copy);
        // *count is still the old number here, so two is added: one for cell 0 and one for the new
        // parameter. The first parameter grows the block to 2 cells, the third to 4.
        if (SetHandleSizeKeepErr(cells, int32_t(*count + 2) * int32_t(sizeof(ValueCell))) != 0) {
            ClearValue(&copy);
            // The new cell was not added, so *count still matches the cells that hold copies; the
            // copy that found no room is cleared separately above.
            ReleaseMethodParameters(cells, *count);
            return nullptr;
        }
        ++*count;
        // The address is worked out only after the resize, which may have moved the block.
        ValueCell* cell = reinterpret_cast<ValueCell*>(*cells) + *count;
        // The bytes move into the block together with whatever the copy owns, so copy must not be
        // cleared afterwards; ReleaseMethodParameters does that later through the cell.
        std::memcpy(cell, &copy, sizeof copy);
        cell->bytes[kCellArgumentKindOffset] = kValueArgument;
    }
    return cells;
}

// The destination needs limit + 1 bytes, one of them for the length. A name of 40 characters with
// limit 31 is stored with length 31; no terminating zero is written.
void CopyLimited(unsigned char* destination, const unsigned char* source, uint8_t limit)
{
    const uint8_t length = source[0] > limit ? limit : source[0];
    destination[0] = length;
    std::memcpy(destination + 1, source + 1, length);
}

} // namespace

// Frees the block CopyParameters builds. Whoever holds the handle calls this once: the process
// body after its method returns, or CmdNewProcess when no process was made.
void ReleaseMethodParameters(Handle cells, int16_t count)
{
    if (cells == nullptr)
        return;
    // The bound is inclusive because cell 0 comes before the parameters: a count of 2 means three
    // cells. The handle is dereferenced anew for each cell, so a block that moves meanwhile does
    // no harm.
    for (int16_t i = 0; i <= count; ++i)
        ClearValue(reinterpret_cast<ValueCell*>(*cells) + i);
    TbDisposeHandle(cells);
}

// Only the address is kept, so the delegate must stay alive until it is replaced or reset.
void SetMethodProcessDelegate(MethodProcessDelegate& delegate)
{
    sMethodProcesses = &delegate;
}

void ResetMethodProcessDelegate()
{
    sMethodProcesses = &sNullMethodProcesses;
}

// Starts a process through the delegate's body when it gives one, otherwise through
// RunMethodProcess with a heap copy of start. Returns the context's number, not the process
// number, or 0 on failure. The parameter cells are not copied: after a success they belong to the
// new process, after a 0 they are still the caller's to release.
int16_t NewMethodProcess(const MethodProcessParameters& start, int32_t timeSlice, int32_t stackSize,
    const unsigned char* name)
{
    if (auto body = sMethodProcesses->Body()) {
        // Set just before the process is made; its body clears them.
        sMethodProcesses->SetStart(start);
        const int16_t context = NewLanguageProcess(body, timeSlice, stackSize, name, false, kInternalProcessKind);
        // The start values hold the caller's parameter handle, which the caller releases after a
        // failure, so they are replaced by empty ones and no later body can pick up a dead handle.
        if (context == 0)
            sMethodProcesses->SetStart(MethodProcessParameters());
        return context;
    }
    auto* block = new (std::nothrow) MethodProcessParameters(start);
    if (block == nullptr)
        return 0;
    // The block travels as the body's argument, and RunMethodProcess deletes it. It must not be
    // touched here once a process was made.
    const int16_t context = NewLanguageProcess(&RunMethodProcess, timeSlice, stackSize, name, false,
        kInternalProcessKind, block);
    // The body never ran: the block is still ours.
    if (context == 0)
        delete block;
    return context;
}

// Runs the method in the current process and returns when it is done. The parameters are only
// lent: this function does not release them, and RunMethodProcess does so afterwards.
void RunProjectMethod(int16_t codeId, int16_t parameterCount, Handle parameters)
{
    int16_t lineCount = 0;
    Handle lines = LoadMethodCode(codeId, &lineCount);
    // Code that cannot be loaded ends the call quietly, before anything was pushed that would need
    // undoing.
    if (lines == nullptr)
        return;
    // The value returned by the push goes back to PopMethodCall, and the code is released only
    // after the run and the pop. A new exit between these calls would have to undo both.
    const int16_t pushed = PushMethodCall(codeId);
    RunMethodWithContext(lines, lineCount, nullptr, nullptr, 0, 0, nullptr, parameterCount, parameters, codeId);
    PopMethodCall(pushed);
    ReleaseMethodCode(codeId, lines, lineCount);
}

void CmdNewProcess(CommandFrame* frame)
{
    // The result is 0 from the start, so each return below that neither starts nor finds a process
    // leaves 0 as the answer.
    SetResultLong(frame, 0);
    unsigned char method[256] = {};
    GetArgPString(frame, 1, method);
    if (method[0] > kMethodNameLimit)
        method[0] = kMethodNameLimit;
    int32_t stack = GetArgLong(frame, 2);
    if (stack < kMinimumMethodStack)
        stack = kMinimumMethodStack;
    // The upper limit leaves room for the margin added when the process is made; without it a huge
    // stack argument would overflow the 32-bit sum.
    if (stack > INT32_MAX - kProcessNativeStackMargin)
        stack = INT32_MAX - kProcessNativeStackMargin;
    bool unique = false;
    unsigned char name[256] = {};
    if (frame->argumentCount >= 3) {
        if (IsMarker(frame, 3))
            unique = true;
        else
            GetArgPString(frame, 3, name);
    }
    // A process keeps a name of at most 31 characters (its table entry):
    // the longer names a method may give are cut there, so that the unique
    // search compares what the process table holds.
    unsigned char processName[32] = {};
    CopyLimited(processName, name, 31);
    int16_t count = 0;
    // Parameters begin at argument 4, and a star among them also sets unique: with 5 and a star
    // after the name, count is 1 and unique is true.
    Handle parameters = CopyParameters(frame, 4, &count, &unique);
    if (parameters == nullptr) {
        ReportRuntimeError(kMessageProcessNotStarted, kErrProcessNotStarted);
        return;
    }
    // This comes before the method is looked up, so a running process of that name is the answer
    // even when the method does not exist. The copied parameters are not handed to it and are
    // released.
    if (unique) {
        const int16_t running = FindProcessByName(processName);
        if (running != 0) {
            ReleaseMethodParameters(parameters, count);
            SetResultLong(frame, running);
            return;
        }
    }
    int16_t codeId = 0;
    int16_t group = 0;
    // An unknown method gives the result 0, and this command reports no error of its own for it.
    if (!FindMethodByName(method, &codeId, &group) || codeId == 0) {
        ReleaseMethodParameters(parameters, count);
        return;
    }
    // Cleared so that a code found after a failure comes from this start and not from an earlier
    // call; when none was set, the general error is reported.
    LastToolboxError = 0;
    const int16_t context = NewMethodProcess(MethodProcessParameters{codeId, count, parameters}, 1,
        stack + kProcessNativeStackMargin, processName);
    if (context == 0) {
        // The body never ran: the parameters are still ours.
        ReleaseMethodParameters(parameters, count);
        ReportRuntimeError(kMessageProcessNotStarted,
            LastToolboxError != 0 ? LastToolboxError : kErrProcessNotStarted);
        return;
    }
    // NewMethodProcess makes every process with the internal kind; one started by this command is
    // marked as a method process here, once its context exists.
    SetProcessKind(context, kMethodProcessKind);
    const TaskUserBasic* basic = GetBasicContext(context);
    // The context number and the process number are separate things, and the language works with
    // the latter, so it is fetched from the new context.
    SetResultLong(frame, basic != nullptr ? basic->processNumber : 0);
}

void CmdProcessState(CommandFrame* frame)
{
    SetResultLong(frame, GetProcessState(ProcessArg(frame, 1)));
}

void CmdPauseProcess(CommandFrame* frame)
{
    const int16_t process = ProcessArg(frame, 1);
    // Process 1 and everything below it is left alone. That also covers numbers out of range,
    // which ProcessArg turned into 0.
    if (process <= 1)
        return;
    ServiceDebugWindowIfOpen();
    PauseProcess(process);
    YieldNow();
}

void CmdDelayProcess(CommandFrame* frame)
{
    const int16_t process = ProcessArg(frame, 1);
    if (process <= 1)
        return;
    ServiceDebugWindowIfOpen();
    DelayProcess(process, GetArgLong(frame, 2));
    YieldNow();
}

void CmdResumeProcess(CommandFrame* frame)
{
    const int16_t process = ProcessArg(frame, 1);
    // Unlike pausing and delaying, resuming accepts process 1.
    if (process <= 0)
        return;
    ResumeProcess(process);
}

void CmdCurrentProcess(CommandFrame* frame)
{
    SetResultLong(frame, CurrentProcessNumber());
}

// The same count is the upper bound against which the other commands check a process number before
// they look up its context.
void CmdCountProcesses(CommandFrame* frame)
{
    SetResultLong(frame, CountProcesses());
}

void CmdProcessProperties(CommandFrame* frame)
{
    const int16_t process = ProcessArg(frame, 1);
    // The range is checked first, so FindContextOfProcess is asked only about numbers from 1 to
    // the current count.
    const taskuser* context = process >= 1 && process <= CountProcesses() ? FindContextOfProcess(process) : nullptr;
    if (context == nullptr) {
        unsigned char empty[1] = {0};
        SetVarArgString(frame, 2, empty);
        // An assignment to a variable argument can fail; the first failure ends the command so
        // that no later assignment runs with the error pending. The same check follows the
        // assignments below.
        if (LastLanguageError != 0)
            return;
        SetVarArgLong(frame, 3, kProcessStateInvalid);
        if (LastLanguageError != 0)
            return;
        if (frame->argumentCount >= 5)
            SetVarArgBool(frame, 5, 0);
        if (LastLanguageError == 0 && frame->argumentCount >= 6)
            SetVarArgLong(frame, 6, 0);
        if (LastLanguageError == 0 && frame->argumentCount >= 7)
            SetVarArgLong(frame, 7, 0);
        return;
    }
    // Name, serial and kind are copied before the first assignment, so nothing further down reads
    // the context again.
    unsigned char name[32] = {};
    std::memcpy(name, context->name, sizeof name);
    const int32_t uniqueId = int32_t(context->creationSerial);
    const int32_t origin = context->processKind;
    SetVarArgString(frame, 2, name);
    if (LastLanguageError != 0)
        return;
    SetVarArgLong(frame, 3, GetProcessState(process));
    if (LastLanguageError != 0)
        return;
    int32_t mode = kProcessTimeTotalOnly;
    SetVarArgLong(frame, 4, int32_t(GetProcessTime(process, &mode)));
    // The argument reports visibility, so the hidden state is turned round: hidden gives 0, shown
    // gives 1.
    if (LastLanguageError == 0 && frame->argumentCount >= 5)
        SetVarArgBool(frame, 5, IsProcessHidden(process) ? 0 : 1);
    if (LastLanguageError == 0 && frame->argumentCount >= 6)
        SetVarArgLong(frame, 6, uniqueId);
    if (LastLanguageError == 0 && frame->argumentCount >= 7)
        SetVarArgLong(frame, 7, origin);
}

void CmdHideProcess(CommandFrame* frame)
{
    const int16_t process = ProcessArg(frame, 1);
    if (process <= 1)
        return;
    // Cleared first, because the check after the call must not take an older code for the answer
    // of HideProcess. Only the dialog case is reported to the language.
    LastToolboxError = 0;
    HideProcess(process);
    if (LastToolboxError == kErrProcessShowsDialog)
        ReportRuntimeError(kMessageProcessNotHidden, kErrProcessShowsDialog);
}

void CmdShowProcess(CommandFrame* frame)
{
    ShowProcess(ProcessArg(frame, 1));
}

void CmdBringProcessToFront(CommandFrame* frame)
{
    const int16_t process = ProcessArg(frame, 1);
    if (IsProcessInUse(process))
        ActivateProcessWindows(process);
}

void CmdProcessNumber(CommandFrame* frame)
{
    unsigned char name[256] = {};
    GetArgPString(frame, 1, name);
    unsigned char processName[32] = {};
    // The name is cut just as CmdNewProcess cuts it, so a process started under a 40-character
    // name is still found by that full name.
    CopyLimited(processName, name, 31);
    // With a second argument the answer is 0, whatever the name.
    SetResultLong(frame, frame->argumentCount >= 2 ? 0 : FindProcessByName(processName));
}

void CmdSetProcessVariables(CommandFrame* frame)
{
    const int16_t process = ProcessArg(frame, 1);
    if (process < 1 || process > CountProcesses())
        return;
    // Arguments come in pairs of destination and value: 2 and 3, 4 and 5. A last destination
    // without a value is ignored, and an error in one pair stops the pairs after it, while those
    // already assigned stay.
    for (int16_t n = 2; n + 1 <= frame->argumentCount && LastLanguageError == 0; n += 2) {
        const uint8_t* destination = ArgRecord(frame, n);
        // Only references to process variables are accepted; any other destination ends the
        // command at this pair.
        if (destination == nullptr || !IsReferenceArg(destination)
            || destination[kArgTokenKindOffset] != TokProcessVar)
            break;
        // The value, read in the calling process.
        ValueCell value;
        ResetCell(&value);
        if (const ValueCell* cell = ArgValue(frame, n + 1)) {
            // The value is a deep copy in either branch, taken while the caller's context is still
            // current; after the switch below, a variable would be looked up in the target
            // instead.
            DuplicateValue(cell, &value);
        } else {
            if (GetVarArg(frame, n + 1) == nullptr)
                break;
            if (LastLanguageError != 0) {
                ResetCell(VariableValueCell());
                break;
            }
            DuplicateValue(VariableValueCell(), &value);
            ReleaseVariableValue(false);
        }
        // The target is looked up again for each pair, after its value was read, so a process that
        // has ended by then is not written to. The copy is cleared before leaving.
        taskuser* target = FindContextOfProcess(process);
        if (target == nullptr || target->ended) {
            ClearValue(&value);
            return;
        }
        // The assignment runs among the target's variables.
        taskuser* const caller = CurrentLanguageContext();
        // From here to the restoring call at the end of the loop the caller's code runs with the
        // target's context. A return or break in between would leave the caller working on another
        // process's variables.
        SetCurrentLanguageContext(target);
        if (GetVarArg(frame, n) != nullptr && LastLanguageError == 0) {
            // The variable's present type decides: an undefined variable or one of the same type
            // takes the value as it is, any other type needs a conversion.
            const uint8_t type = CellType(VariableValueCell());
            if (type == kCellUndefined || type == CellType(&value)) {
                AssignVariableArgument(destination, &value);
            } else {
                ValueCell converted;
                ResetCell(&converted);
                // The copy of the present value gives the conversion its target type. If the
                // conversion fails, only this copy is dropped and the variable is not assigned.
                DuplicateValue(VariableValueCell(), &converted);
                if (AssignWithConversion(&value, &converted, /*lenient=*/true)) {
                    AssignVariableArgument(destination, &converted);
                } else {
                    ClearValue(&converted);
                    ReleaseVariableValue(false);
                }
            }
        } else {
            ResetCell(VariableValueCell());
        }
        ClearValue(&value);
        SetCurrentLanguageContext(caller);
    }
}

void CmdCallProcess(CommandFrame* frame)
{
    constexpr int16_t kEveryProcess = -1;
    const int16_t process = ProcessArg(frame, 1);
    // This test must come before the range check, which would reject -1.
    if (process == kEveryProcess) {
        for (int16_t i = 1; i <= CountLanguageContexts(); ++i)
            if (taskuser* context = GetLanguageContext(i); context != nullptr && !context->ended)
                context->outsideCallPending = true;
        return;
    }
    if (process < 1 || process > CountProcesses())
        return;
    // Only a mark is set on the context; the command neither runs anything in the other process
    // nor waits for it.
    if (taskuser* context = FindContextOfProcess(process); context != nullptr && !context->ended)
        context->outsideCallPending = true;
}

void CmdSetProcessFlag(CommandFrame* frame)
{
    // The flag is kept in the context of the running process, so each process has its own and
    // CmdProcessFlag reads back only what its own process set.
    if (taskuser* context = CurrentLanguageContext())
        context->methodFlag = GetArgBoolean(frame, 1);
}

void CmdProcessFlag(CommandFrame* frame)
{
    const taskuser* context = CurrentLanguageContext();
    SetResultBooleanValue(frame, context != nullptr && context->methodFlag);
}

// The running process's origin word, as a number.
void CmdProcessOrigin(CommandFrame* frame)
{
    const taskuser* context = CurrentLanguageContext();
    // Without a current context the answer is 0.
    SetResultLong(frame, context != nullptr ? context->originWord : 0);
}

void CmdRunTextAsCode(CommandFrame* frame)
{
    OwnedHandle text(GetArgTextHandle(frame, 1));
    if (!text)
        return;
    const int32_t length = TbGetHandleSize(text.Get());
    // The tokenizer is given the length as a 16-bit number: 32767 bytes still pass, 32768 raise
    // the error.
    if (length > INT16_MAX) {
        RaiseCommandError(kErrStatementTooLong);
        return;
    }
    if (length == 0)
        return;
    OwnedHandle code = TokenizeTextForTable(nullptr, *text.Get(), int16_t(length));
    if (!code)
        return;
    // The statement runs in the caller's frame; the frame goes back to its
    // own line afterwards.
    MethodFrame* caller = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    const Handle statement = caller != nullptr ? caller->currentStatement : nullptr;
    ValueCell result;
    ResetCell(&result);
    EvaluateFormula(nullptr, nullptr, code.Get(), 1, &result, 0, 0, nullptr, -1, nullptr, caller);
    // The statement's value is not handed to the caller; it is cleared so that whatever it holds
    // is freed.
    ClearValue(&result);
    if (caller != nullptr)
        caller->currentStatement = statement;
}

// Ties the handlers to their command numbers. A handler added above also needs a line here, since
// nothing else in this code connects it to its command.
void RegisterProcessCommands()
{
    RegisterCommand(kCommandCallProcess, CmdCallProcess);
    RegisterCommand(kCommandSetProcessFlag, CmdSetProcessFlag);
    RegisterCommand(kCommandProcessFlag, CmdProcessFlag);
    RegisterCommand(kCommandProcessOrigin, CmdProcessOrigin);
    RegisterCommand(kCommandRunTextAsCode, CmdRunTextAsCode);
    RegisterCommand(kCommandSetProcessVariables, CmdSetProcessVariables);
    RegisterCommand(kCommandNewProcess, CmdNewProcess);
    RegisterCommand(kCommandPauseProcess, CmdPauseProcess);
    RegisterCommand(kCommandResumeProcess, CmdResumeProcess);
    RegisterCommand(kCommandCurrentProcess, CmdCurrentProcess);
    RegisterCommand(kCommandDelayProcess, CmdDelayProcess);
    RegisterCommand(kCommandHideProcess, CmdHideProcess);
    RegisterCommand(kCommandShowProcess, CmdShowProcess);
    RegisterCommand(kCommandBringProcessToFront, CmdBringProcessToFront);
    RegisterCommand(kCommandProcessState, CmdProcessState);
    RegisterCommand(kCommandCountProcesses, CmdCountProcesses);
    RegisterCommand(kCommandProcessProperties, CmdProcessProperties);
    RegisterCommand(kCommandProcessNumber, CmdProcessNumber);
}
