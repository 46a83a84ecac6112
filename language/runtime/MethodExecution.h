// Method execution: the entry points through which every method, form
// event method and formula of the application starts. Each entry checks the
// process's stack against its threshold (a stack that is too short gives
// -9996 and runs nothing, never an overflow), builds a MethodFrame on the
// native stack, makes it CurrentMethodFrame for the length of the call and
// restores the saved pointer on every return, then hands the code to the
// compiled code or to the statement loop. The outcome of a call is the last
// language-error word it leaves (LanguageErrors.h). What this needs of the
// process, the forms, the compiled code and the statement loop comes from
// the layers above through the MethodExecutionDelegate. One thread; the words
// below belong to the running process between two yields.
#pragma once

#include "process/ProcessContext.h"
#include "process/ProcessLanguageState.h"
#include "process/ProcessScheduler.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "platform/toolbox/TbTypes.h"

class EpochVariableSets;
struct KeptLineChecks;
struct ValueCell;

// The call frame of a running method or formula. The pointers are opaque
// here: a table path and a record context of the field layer, a form
// context and its entry context of the form runtime.
struct MethodFrame {
    void* tablePath = nullptr;
    int16_t tableNumber = 0;          // never negative
    void* formContext = nullptr;
    void* recordContext = nullptr;
    void* entryContext = nullptr;
    uint8_t eventCode = 0;            // 0 outside form events
    int16_t parameterCount = -1;      // -1: called without a parameter list
    Handle parameterCells = nullptr;  // ValueCells: 0 the result, n the n-th parameter
    Handle currentStatement = nullptr;
    int16_t methodId = 0;             // the code id of the method run, 0 for a formula
    // How many cells parameterCells holds when whoever made the block knows
    // it (nothing resizes a call's cells), -1 when it is to be asked.
    int32_t heldCells = -1;
};

// The running process's execution words, each a word of its context.
// The frame of the innermost running method or formula, or null.
struct CurrentMethodFrameAccess {
    static MethodFrame*& Of(ProcessContext& context) { return context.interpreter.currentFrame; }
};
inline constexpr ProcessContextWord<MethodFrame*, CurrentMethodFrameAccess> CurrentMethodFrame{};
// Taken off every stack threshold; 4000 while the error handler runs for a
// stack-exhausted error, else 0.
struct StackReserveAccess {
    static int32_t& Of(ProcessContext& context) { return context.interpreter.stackReserve; }
};
inline constexpr ProcessContextWord<int32_t, StackReserveAccess> StackReserve{};
// Calls of RunMethodByName under way.
struct MethodByNameDepthAccess {
    static int16_t& Of(ProcessContext& context) { return context.interpreter.methodByNameDepth; }
};
inline constexpr ProcessContextWord<int16_t, MethodByNameDepthAccess> MethodByNameDepth{};

constexpr int32_t kContextMethodStackNeed = 32000;
constexpr int32_t kPlainMethodStackNeed = 12000;
constexpr int32_t kEvaluatorStackNeed = 8000;
constexpr int32_t kStackExhaustedReserve = 4000;
// Without a stack hook, the stack one entry chain may use, counted from the
// outermost entry: half the default stack of a language process.
constexpr int32_t kDefaultStackBudget = 0x40000;
// The process's aborted state, given to evaluations started after it.
constexpr int16_t kProcessAbortedError = 4448;

// Operations of the compiled-code interface used here.
constexpr int16_t kCompiledRunWithoutParameters = 3;
constexpr int16_t kCompiledRunWithParameters = 8;

// What method execution needs of the layers above. The null one: the stack
// measured by the scheduler in a process and against kDefaultStackBudget
// on the main fiber, no alert window, the code stored into the process
// variable ERROR, no forms, no compiled code, the statement interpreter of
// this library (StatementInterpreter.h), the method table of this library
// (MethodNameTables.h) with no access groups. The process's state is its
// language context's (CurrentProcessState).
class MethodExecutionDelegate {
public:
    virtual ~MethodExecutionDelegate() = default;
    // Whether it measures the bytes of stack left to the running process
    // in place of the scheduler (tools that simulate a short stack), and
    // its measure.
    virtual bool MeasuresStack() = 0;
    virtual int32_t StackLeft() = 0;
    // The stack-exhausted alert (dialog 999), shown until dismissed.
    virtual void ShowStackAlert() = 0;
    // Stores a code for the error handler in the process variable ERROR
    // (or elsewhere, for tools that watch the handler).
    virtual void StoreErrorVariable(int16_t code) = 0;
    // A form context's table number (0 without a table descriptor), table
    // path, record context and entry context; the form context an object
    // has as its base (null when none).
    virtual int16_t FormTableNumber(void* form) = 0;
    virtual void* FormTablePath(void* form) = 0;
    virtual void* FormRecordContext(void* form) = 0;
    virtual void* EntryContext(void* form) = 0;
    virtual void* FormOfObject(void* object) = 0;
    // Runs a method through the compiled-code entry with the operation and
    // the locked parameter cells (null for operation 3).
    virtual void RunCompiled(int16_t methodId, int16_t operation, int16_t parameterCount, ValueCell* cells) = 0;
    // Runs a compiled formula (its routine and argument words) into result,
    // which holds nothing.
    virtual void RunCompiledFormula(int32_t routine, int32_t argument, ValueCell* result) = 0;
    // Whether it replaces the statement interpreter for method bodies
    // (tools that watch or script method bodies), and the run of a body;
    // the frame is installed.
    virtual bool RunsStatements() = 0;
    virtual void RunStatements(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount) = 0;
    // The method list: finds a method by name (its code id and the access
    // group of its entry, 0 for none); whether the user is in a group.
    virtual bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) = 0;
    virtual bool UserInGroup(int16_t group) = 0;
    // Whether it replaces the process's call chain (structure/CallChain.h)
    // for the entries of methods called by code id, and the entries.
    virtual bool PushesCalls() = 0;
    virtual void PushCall(int16_t codeId) = 0;
    virtual void PopCall() = 0;
};
// As described above: the scheduler's measure, no alert, ERROR, no forms,
// no compiled code, the statement interpreter, the loaded method table
// and the process's call chain. Not final: a tool that needs a few of the
// routines overrides those.
class NullMethodExecutionDelegate : public MethodExecutionDelegate {
public:
    bool MeasuresStack() override { return false; }
    int32_t StackLeft() override;
    void ShowStackAlert() override {}
    void StoreErrorVariable(int16_t code) override;
    int16_t FormTableNumber(void*) override { return 0; }
    void* FormTablePath(void*) override { return nullptr; }
    void* FormRecordContext(void*) override { return nullptr; }
    void* EntryContext(void*) override { return nullptr; }
    void* FormOfObject(void*) override { return nullptr; }
    void RunCompiled(int16_t, int16_t, int16_t, ValueCell*) override {}
    void RunCompiledFormula(int32_t, int32_t, ValueCell*) override {}
    bool RunsStatements() override { return false; }
    void RunStatements(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount) override;
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override;
    bool UserInGroup(int16_t) override { return false; }
    bool PushesCalls() override { return false; }
    void PushCall(int16_t) override {}
    void PopCall() override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetMethodExecutionDelegate(MethodExecutionDelegate& delegate);
void ResetMethodExecutionDelegate();

// The running process's state: its language context's, or the process
// layer's own for code that runs outside any language process.
inline ProcessLanguageState* CurrentProcessState() { return gCurrentProcessContext->processState; }
// The stack position the main fiber's stack is measured from (0: no entry
// under way): a word of the running process's context.
[[gnu::always_inline]] inline uintptr_t& OutermostStackWord()
{
    return gCurrentProcessContext->interpreter.outermostStack;
}
uintptr_t OutermostStackPosition();
void SetOutermostStackPosition(uintptr_t position);
// What ProcessStackLeft reads without a call besides the outermost entry's
// position (OutermostStackWord): whether the delegate measures the stack.
struct StackMeasureWords {
    bool hooked = false;
};
extern StackMeasureWords gStackMeasure;
// ProcessStackLeft's measure through the delegate or in a process's fiber.
int32_t MeasureProcessStackLeft();
// Bytes of stack left to the running process: on the main fiber without a
// hook, the budget less what the entries under way use (the stack grows
// downward on every target this program builds for).
[[gnu::always_inline]] inline int32_t ProcessStackLeft()
{
    if (gStackMeasure.hooked || gSchedulerYield.current != MainFiber) [[unlikely]]
        return MeasureProcessStackLeft();
    // Outside any entry (no mark, 0) or above the mark nothing is used.
    const uintptr_t outermost = OutermostStackWord();
    const char probe = 0;
    const auto here = reinterpret_cast<uintptr_t>(&probe);
    if (here >= outermost)
        return kDefaultStackBudget;
    const uintptr_t used = outermost - here;
    return used >= uintptr_t(kDefaultStackBudget) ? 0 : int32_t(kDefaultStackBudget - used);
}
// A compiled formula run through the delegate (the null one leaves the
// result undefined).
void RunCompiledFormula(int32_t routine, int32_t argument, ValueCell* result);
// The method list through the hooks: a method by name (false when unknown
// or unset), membership of an access group (false when unset).
bool FindMethodByName(const unsigned char* name, int16_t* codeId, int16_t* group);
bool UserInGroup(int16_t group);
// The call chain's entry of a method call: pushed through the push hook
// when one is set, else on the process's call chain (nothing while compiled
// code runs or without a chain). The answer says where, and PopMethodCall
// takes it back from there; the pair must enclose the call on every path.
// The next frame installed binds to a pushed entry.
constexpr int16_t kCallNotPushed = 0;
constexpr int16_t kCallPushedByHook = 1;
constexpr int16_t kCallPushedOnChain = 2;
int16_t PushMethodCall(int16_t codeId);
void PopMethodCall(int16_t pushed);
// Notes that an entry was pushed for the call about to install its frame.
void NoteCallAwaitingFrame();
// The form context an object (an input-form context, a plug-in area) has
// as its base, and a form context's entry context; null when none.
void* FormContextOf(void* object);
void* EntryContextOf(void* formContext);
// Notes the stack position of the outermost entry under way, against which
// the stack is measured when no hook measures it; every entry point (and
// EvaluateFormula) holds one for the length of its call.
class OutermostStackMark {
public:
    OutermostStackMark()
    {
        if (OutermostStackWord() == 0) [[unlikely]]
            fOwner = TakeOutermost();
    }
    ~OutermostStackMark()
    {
        if (fOwner) [[unlikely]]
            OutermostStackWord() = 0;
    }
    OutermostStackMark(const OutermostStackMark&) = delete;
    OutermostStackMark& operator=(const OutermostStackMark&) = delete;

private:
    // Notes the position of its own frame; true.
    static bool TakeOutermost();

    bool fOwner = false;
};
// True when at least need - StackReserve bytes are left; else the alert is
// shown, the last language-error and toolbox-error words become -9996 and
// the answer is false.
// Inline, as every evaluation asks it; the refusal is ShortStackRefused.
inline bool CheckStackFor(int32_t need);
bool ShortStackRefused();
// The stack-exhausted alert (through the hook) and its error: the last
// language-error and toolbox-error words become -9996, which it answers.
int16_t ShowAbortAlert();

// --- entry points ---
void RunFormEventMethod(Handle code, int16_t lineCount, void* formContext, uint8_t eventCode, int16_t parameterCount,
    Handle parameterCells, int16_t methodId);
void RunMethodOrFormula(Handle code, int16_t lineCount, int16_t parameterCount, Handle parameterCells,
    int16_t methodId);
void RunMethodWithContext(Handle code, int16_t lineCount, void* tablePath, void* recordContext, int16_t tableNumber,
    uint8_t eventCode, void* contextObject, int16_t parameterCount, Handle parameterCells, int16_t methodId);
void RunMethodFrame(int16_t tableNumber, int16_t methodId, void* formContext, Handle code, int16_t lineCount,
    void* tablePath, void* recordContext, uint8_t eventCode, int16_t parameterCount, Handle parameterCells);
void RunCompiledMethod(MethodFrame* frame, int16_t methodId);
void InterpretMethod(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount);
// What the runner of a call line found before the call, which
// RunProjectMethodInPlace would otherwise ask again: the stack left where
// a frame that encloses the call measured it (and noted it), of which the
// frames between take at most kCallLineFramesStack, and the running call's
// own sets (null: none kept), which tell its local set.
struct CallLineFound {
    int32_t stackLeft = 0;
    EpochVariableSets* sets = nullptr;
};
constexpr int32_t kCallLineFramesStack = 4096;
// A kept project method called by code id from a decoded call line, run in
// one step: its frame set up in place from the caller's context, its
// call-chain entry pushed already bound to the frame and unbound and
// popped in one step after it, the statement loop entered at once. What
// it leaves (the chain, the frames, the error words, the process's words)
// is what RunMethodWithContext between PushMethodCall and PopMethodCall
// leaves. False, nothing done, when the call must take that way: a push
// or statement hook is set, compiled code runs, the code is no structured
// method, the caller has a context object, the stack is short (the
// ordinary way shows the alert) or the process is aborted.
// checks: what the method's earlier calls checked of its lines (null: none).
// parameterCells: a block of parameterCount + 1 cells exactly.
// line: what the runner of the calling line found before the call, when
// it tells (null: the run asks itself).
bool RunProjectMethodInPlace(MethodFrame* caller, void* tablePath, void* recordContext, int16_t tableNumber,
    uint8_t eventCode, void* contextObject, Handle code, int16_t lineCount, int16_t parameterCount,
    Handle parameterCells, int16_t methodId, KeptLineChecks* checks, const CallLineFound* line = nullptr);
// Whether RunProjectMethodInPlace would run the method now and let its
// one line run from its form (RunParameterLineMethod) with nothing seeing
// the call: its tests of the call, the stack and the process, no error
// handler starting, no log of the methods. line must be given.
bool QuietInPlaceCall(void* contextObject, Handle code, int16_t lineCount, int16_t methodId,
    const CallLineFound* line);
// The same for a call whose method's way QuietInPlaceCall answered under
// the statement epoch, the line-check stamp and the call ways' count that
// still hold (the method's code and id, the ways calls are run): only what
// may change without them is asked (the call's context, compiled code, the
// stack, the process aborted, traced or starting its error handler, the
// log).
bool QuietInPlaceCallAgain(void* contextObject, const CallLineFound* line);
// Counts a call run so in one step.
void NoteProjectMethodRunInPlace();
// How many calls RunProjectMethodInPlace has run (tests compare the ways).
int64_t ProjectMethodsRunInPlace();
void RunMethodByName(const unsigned char* name, uint8_t* runningFlag);
// Runs the process's installed error-handling method (the statement hook
// the interpreter calls after an error); RunErrorHandlerMethod is the same.
void ExecuteStatementHook();
void RunErrorHandlerMethod();

[[gnu::always_inline]] inline bool CheckStackFor(int32_t need)
{
    const int32_t left = ProcessStackLeft();
    RecordStackLowWater(left);
    return left >= need - StackReserve || ShortStackRefused();
}
