// The entry points of method execution. Rules every entry keeps:
//  1. An aborted process starts nothing.
//  2. The stack check comes before the frame: a refused call leaves -9996
//     and has changed nothing else.
//  3. CurrentMethodFrame is saved before a frame is installed and restored
//     before the entry returns, so nested calls form a stack of frames on
//     the native stack.
//  4. The last language-error word is not cleared on return: the caller
//     sees what the method left.
#include "language/runtime/MethodExecution.h"

#include "language/runtime/CallFrameEvaluation.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/StatementInterpreter.h"
#include "language/runtime/VariableSets.h"

#include "process/LanguageProcess.h"
#include "process/ProcessScheduler.h"

#include "structure/CallChain.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>


namespace {

NullMethodExecutionDelegate sNullDelegate;
MethodExecutionDelegate* sDelegate = &sNullDelegate;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("MethodExecutionDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

int64_t sRunInPlace = 0;
// The delegate pushes calls or runs method bodies: no call runs in place.
bool sCallsOwnWay = false;


// Installs a frame as CurrentMethodFrame and restores the previous one.
class CurrentFrameGuard {
public:
    explicit CurrentFrameGuard(MethodFrame* frame) : fSaved(CurrentMethodFrame) { CurrentMethodFrame = frame; }
    ~CurrentFrameGuard() { CurrentMethodFrame = fSaved; }
    CurrentFrameGuard(const CurrentFrameGuard&) = delete;
    CurrentFrameGuard& operator=(const CurrentFrameGuard&) = delete;

private:
    MethodFrame* fSaved;
};

bool ProcessAborted()
{
    return CurrentProcessState()->aborted != 0;
}

// Nothing to run: no code in interpreted mode, or no method id in compiled
// mode.
bool NothingToRun(Handle code, int16_t methodId)
{
    return CompiledCodeActive() ? methodId == 0 : code == nullptr;
}

// Installs the frame and runs the method in it. A frame installed for a
// call that pushed a call-chain entry is that entry's method context
// while the method runs: bound to the chain's top on entry and unbound on
// leaving, whatever the method left.
void RunInstalledFrame(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount)
{
    frame->methodId = methodId;
    ProcessLanguageState* state = CurrentProcessState();
    const bool bound = state->callAwaitingFrame != 0;
    state->callAwaitingFrame = 0;
    CurrentFrameGuard installed(frame);
    if (bound)
        BindTopCall(frame);
    if (CompiledCodeActive())
        RunCompiledMethod(frame, methodId);
    else
        InterpretMethod(frame, methodId, code, lineCount);
    if (bound)
        UnbindTopCall();
}

// Around a method body: when the method is the error handler, the code
// that made it run goes into ERROR and is cleared, and the handler is not
// called again for its own errors. Answers whether it is the handler.
bool EnterMethodBody(int16_t methodId)
{
    DebugLogMethodEntry(methodId);
    ProcessLanguageState* state = CurrentProcessState();
    if (state->runningErrorHandler == 0)
        return false;
    state->runningErrorHandler = 0;
    state->errorHandlerInstalled = 0;
    sDelegate->StoreErrorVariable(LastLanguageError);
    LastLanguageError = 0;
    return true;
}

void LeaveMethodBody(int16_t methodId, bool wasErrorHandler)
{
    if (wasErrorHandler && LastLanguageError != kLanguageAbort && LastLanguageError != kLanguageAbortCommand
        && LastLanguageError != kLanguageEditRequested)
        CurrentProcessState()->errorHandlerInstalled = 1;
    DebugLogMethodExit(methodId);
}

} // namespace

StackMeasureWords gStackMeasure;

void SetMethodExecutionDelegate(MethodExecutionDelegate& delegate)
{
    sDelegate = &delegate;
    gStackMeasure.hooked = delegate.MeasuresStack();
    sCallsOwnWay = delegate.PushesCalls() || delegate.RunsStatements();
    NoteCallWaysChanged();
}

void ResetMethodExecutionDelegate()
{
    SetMethodExecutionDelegate(sNullDelegate);
}

void NullMethodExecutionDelegate::StoreErrorVariable(int16_t code)
{
    SetErrorVariable(code);
}

void NullMethodExecutionDelegate::RunStatements(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount)
{
    RunInterpretedLines(frame, methodId, code, lineCount);
}

void RunCompiledFormula(int32_t routine, int32_t argument, ValueCell* result)
{
    sDelegate->RunCompiledFormula(routine, argument, result);
}

void* FormContextOf(void* object)
{
    if (object == nullptr)
        return nullptr;
    return sDelegate->FormOfObject(object);
}

void* EntryContextOf(void* formContext)
{
    if (formContext == nullptr)
        return nullptr;
    return sDelegate->EntryContext(formContext);
}

bool FindMethodByName(const unsigned char* name, int16_t* codeId, int16_t* group)
{
    if (name == nullptr)
        return false;
    return sDelegate->FindMethod(name, codeId, group);
}

// The method table the open database loaded.
bool NullMethodExecutionDelegate::FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group)
{
    const int16_t entry = name[0] != 0 ? LookupMethodNumber(MethodTable, MethodTableCount, name, false) : 0;
    if (entry <= 0 || MethodTable == nullptr)
        return false;
    const uint8_t* record = reinterpret_cast<const uint8_t*>(*MethodTable) + (entry - 1) * kMethodEntrySize;
    std::memcpy(codeId, record + kMethodEntryIdOffset, sizeof *codeId);
    std::memcpy(group, record + kMethodEntryGroupOffset, sizeof *group);
    return true;
}

bool UserInGroup(int16_t group)
{
    return sDelegate->UserInGroup(group);
}

int16_t PushMethodCall(int16_t codeId)
{
    if (sDelegate->PushesCalls()) {
        sDelegate->PushCall(codeId);
        NoteCallAwaitingFrame();
        return kCallPushedByHook;
    }
    if (CallChainCompiledMode() || PushProcCall(codeId, /*byCodeId=*/true) < 0)
        return kCallNotPushed;
    NoteCallAwaitingFrame();
    return kCallPushedOnChain;
}

void PopMethodCall(int16_t pushed)
{
    CurrentProcessState()->callAwaitingFrame = 0;
    if (pushed == kCallPushedByHook)
        sDelegate->PopCall();
    else if (pushed == kCallPushedOnChain)
        // Removes the entry pushed for the call; the entry itself is not needed.
        (void)PopCallChainEntry();
}

void NoteCallAwaitingFrame()
{
    CurrentProcessState()->callAwaitingFrame = 1;
}

// --- the stack check ---

bool OutermostStackMark::TakeOutermost()
{
    OutermostStackWord() = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return true;
}

uintptr_t OutermostStackPosition()
{
    return OutermostStackWord();
}

void SetOutermostStackPosition(uintptr_t position)
{
    OutermostStackWord() = position;
}

int32_t MeasureProcessStackLeft()
{
    if (sDelegate->MeasuresStack())
        return sDelegate->StackLeft();
    return sNullDelegate.StackLeft();
}

int32_t NullMethodExecutionDelegate::StackLeft()
{
    // A process's fiber knows its own limit.
    if (CurrentProcessNumber() != MainFiber)
        return CheckProcessStackDepth();
    return ProcessStackLeft();
}

bool ShortStackRefused()
{
    // The error words it sets stop the method; false tells the caller.
    (void)ShowAbortAlert();
    return false;
}

int16_t ShowAbortAlert()
{
    sDelegate->ShowStackAlert();
    LastLanguageError = kLanguageStackExhausted;
    LastToolboxError = kLanguageStackExhausted;
    return kLanguageStackExhausted;
}

// --- entry points ---

void RunFormEventMethod(Handle code, int16_t lineCount, void* formContext, uint8_t eventCode, int16_t parameterCount,
    Handle parameterCells, int16_t methodId)
{
    if (NothingToRun(code, methodId))
        return;
    OutermostStackMark mark;
    if (!CheckStackFor(kContextMethodStackNeed))
        return;
    int16_t table = 0;
    void* tablePath = nullptr;
    void* recordContext = nullptr;
    if (formContext != nullptr) {
        table = sDelegate->FormTableNumber(formContext);
        tablePath = sDelegate->FormTablePath(formContext);
        recordContext = sDelegate->FormRecordContext(formContext);
    }
    if (table == 0)
        table = 1;
    RunMethodFrame(table, methodId, formContext, code, lineCount, tablePath, recordContext, eventCode, parameterCount,
        parameterCells);
}

void RunMethodOrFormula(Handle code, int16_t lineCount, int16_t parameterCount, Handle parameterCells,
    int16_t methodId)
{
    CurrentProcessState()->currentObject = nullptr;
    OutermostStackMark mark;
    if (lineCount == 0) {
        // An empty method: the formula entry builds a frame and evaluates
        // nothing (it notes an aborted process).
        ValueCell result;
        EvaluateFormula(nullptr, nullptr, nullptr, /*statement=*/0, &result, 0, 0, nullptr, parameterCount,
            parameterCells, nullptr);
        return;
    }
    if (!CheckStackFor(kPlainMethodStackNeed))
        return;
    RunMethodFrame(0, methodId, nullptr, code, lineCount, nullptr, nullptr, 0, parameterCount, parameterCells);
}

void RunMethodWithContext(Handle code, int16_t lineCount, void* tablePath, void* recordContext, int16_t tableNumber,
    uint8_t eventCode, void* contextObject, int16_t parameterCount, Handle parameterCells, int16_t methodId)
{
    if (NothingToRun(code, methodId))
        return;
    OutermostStackMark mark;
    if (!CheckStackFor(kContextMethodStackNeed))
        return;
    if (ProcessAborted())
        return;
    MethodFrame frame;
    frame.tablePath = tablePath;
    frame.tableNumber = int16_t(std::abs(int32_t(tableNumber)));
    frame.formContext = FormContextOf(contextObject);
    frame.recordContext = recordContext;
    frame.entryContext = EntryContextOf(frame.formContext);
    frame.eventCode = eventCode;
    frame.parameterCount = parameterCount;
    frame.parameterCells = parameterCells;
    RunInstalledFrame(&frame, methodId, code, lineCount);
}

void RunMethodFrame(int16_t tableNumber, int16_t methodId, void* formContext, Handle code, int16_t lineCount,
    void* tablePath, void* recordContext, uint8_t eventCode, int16_t parameterCount, Handle parameterCells)
{
    if (ProcessAborted())
        return;
    MethodFrame frame;
    frame.tablePath = tablePath;
    frame.tableNumber = int16_t(std::abs(int32_t(tableNumber)));
    frame.formContext = formContext;
    frame.recordContext = recordContext;
    frame.entryContext = EntryContextOf(formContext);
    frame.eventCode = eventCode;
    frame.parameterCount = parameterCount;
    frame.parameterCells = parameterCells;
    RunInstalledFrame(&frame, methodId, code, lineCount);
}

void RunCompiledMethod(MethodFrame* frame, int16_t methodId)
{
    const bool errorHandler = EnterMethodBody(methodId);
    if (frame->parameterCells == nullptr) {
        sDelegate->RunCompiled(methodId, kCompiledRunWithoutParameters, 0, nullptr);
    } else {
        HandleLockGuard lock(frame->parameterCells);
        sDelegate->RunCompiled(methodId, kCompiledRunWithParameters, frame->parameterCount,
            reinterpret_cast<ValueCell*>(*frame->parameterCells));
    }
    LeaveMethodBody(methodId, errorHandler);
}

void InterpretMethod(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount)
{
    const bool errorHandler = EnterMethodBody(methodId);
    if (sDelegate->RunsStatements())
        sDelegate->RunStatements(frame, methodId, code, lineCount);
    else
        RunInterpretedLines(frame, methodId, code, lineCount);
    LeaveMethodBody(methodId, errorHandler);
}

bool RunProjectMethodInPlace(MethodFrame* caller, void* tablePath, void* recordContext, int16_t tableNumber,
    uint8_t eventCode, void* contextObject, Handle code, int16_t lineCount, int16_t parameterCount,
    Handle parameterCells, int16_t methodId, KeptLineChecks* checks, const CallLineFound* line)
{
    if (code == nullptr || lineCount >= 0 || contextObject != nullptr || methodId == 0 || sCallsOwnWay
        || CompiledCodeActive() || ProcessAborted())
        return false;
    OutermostStackMark mark;
    // The line's measure, less what the frames since may take, stands for
    // the stack here (it was noted where it was made).
    const int32_t left = line != nullptr ? line->stackLeft - kCallLineFramesStack : ProcessStackLeft();
    if (left < kContextMethodStackNeed - StackReserve)
        return false;
    if (line == nullptr)
        RecordStackLowWater(left);
    ProcessLanguageState* state = CurrentProcessState();
    void* savedObject = state->currentObject;
    state->currentObject = nullptr;
    state->callAwaitingFrame = 0;
    ++sRunInPlace;
    MethodFrame frame;
    frame.tablePath = tablePath;
    frame.tableNumber = int16_t(std::abs(int32_t(tableNumber)));
    frame.recordContext = recordContext;
    frame.eventCode = eventCode;
    frame.parameterCount = parameterCount;
    frame.parameterCells = parameterCells;
    frame.heldCells = int32_t(parameterCount) + 1;
    frame.methodId = methodId;
    // No chain (or compiled code on it): nothing was pushed.
    // The frame's code id is the method's, the local set the caller's.
    VKQVariables* const locals =
        line != nullptr && line->sets != nullptr ? line->sets->Of(kLocalVariable) : CurrentLocalVariables();
    // A method whose one line runs from its form (RunParameterLineMethod)
    // while no error handler starts with it and no log is kept of the
    // methods (its body's entry and exit then do nothing) is seen by
    // nothing while it runs: its chain entry's push and pop leave only what
    // they leave after it (PassBoundProcCallOnChain).
    const bool quiet = state->runningErrorHandler == 0 && !MethodEntriesLogged();
    CurrentMethodFrame = &frame;
    if (quiet && RunParameterLineMethod(&frame, code, lineCount, checks)) {
        if (!PassBoundProcCallOnOwnChain(locals))
            PassBoundProcCallOnChain(methodId, &frame, locals);
    } else {
        AStack* const chain = PushBoundProcCallOnChain(methodId, &frame, locals);
        // InterpretMethod's steps, the statement loop given the checks at once.
        const bool errorHandler = EnterMethodBody(methodId);
        RunInterpretedLinesWith(&frame, methodId, code, lineCount, checks);
        LeaveMethodBody(methodId, errorHandler);
        if (chain != nullptr)
            // Takes back the entry pushed above; its number is not needed.
            (void)PopBoundProcCall(chain);
    }
    CurrentMethodFrame = caller;
    state = CurrentProcessState();
    state->callAwaitingFrame = 0;
    state->currentObject = savedObject;
    return true;
}

bool QuietInPlaceCall(void* contextObject, Handle code, int16_t lineCount, int16_t methodId,
    const CallLineFound* line)
{
    if (code == nullptr || lineCount >= 0 || contextObject != nullptr || methodId == 0 || sCallsOwnWay
        || CompiledCodeActive() || ProcessAborted())
        return false;
    if (line->stackLeft - kCallLineFramesStack < kContextMethodStackNeed - StackReserve)
        return false;
    return CurrentProcessState()->runningErrorHandler == 0 && !MethodEntriesLogged();
}

bool QuietInPlaceCallAgain(void* contextObject, const CallLineFound* line)
{
    if (contextObject != nullptr || CompiledCodeActive()
        || line->stackLeft - kCallLineFramesStack < kContextMethodStackNeed - StackReserve)
        return false;
    const ProcessLanguageState* state = CurrentProcessState();
    return (state->aborted | state->runningErrorHandler | state->traceMode) == 0 && !MethodEntriesLogged();
}

void NoteProjectMethodRunInPlace()
{
    ++sRunInPlace;
}

int64_t ProjectMethodsRunInPlace()
{
    return sRunInPlace;
}

// --- methods by name and the error handler ---

void RunMethodByName(const unsigned char* name, uint8_t* runningFlag)
{
    struct DepthCount {
        DepthCount() { ++MethodByNameDepth; }
        ~DepthCount() { --MethodByNameDepth; }
    } depth;
    ProcessLanguageState* state = CurrentProcessState();
    int16_t codeId = 0;
    int16_t group = 0;
    if (!FindMethodByName(name, &codeId, &group)) {
        state->handlerErrorCode = 0;
        return;
    }
    if (group != 0 && !UserInGroup(group)) {
        state->handlerErrorCode = 0;
        return;
    }
    if (runningFlag != nullptr)
        *runningFlag = 1;
    int16_t lineCount = 0;
    Handle lines = LoadMethodCode(codeId, &lineCount);
    void* savedObject = state->currentObject;
    state->currentObject = nullptr;
    const int16_t pushed = PushMethodCall(codeId);
    RunMethodWithContext(lines, lineCount, nullptr, nullptr, 0, 0, nullptr, -1, nullptr, codeId);
    PopMethodCall(pushed);
    state = CurrentProcessState();
    state->currentObject = savedObject;
    if (lines != nullptr)
        ReleaseMethodCode(codeId, lines, lineCount);
    state->handlerErrorCode = 0;
}

void ExecuteStatementHook()
{
    DebugLogErrorCallStart();
    ProcessLanguageState* state = CurrentProcessState();
    RunMethodByName(state->errorHandlerName, &state->runningErrorHandler);
    DebugLogErrorCallEnd();
}

void RunErrorHandlerMethod()
{
    ExecuteStatementHook();
}
