// The statement interpreter: runs one interpreted method line by line, in
// the structured form (control statements: if/else, case, while, repeat,
// for) or the flowchart form (each line names its successor). Conditions and
// statements go to the expression evaluator; between two statements the
// scheduler may switch processes (the time-slice check of SchedulerHooks);
// a pending language error ends the method and, when the process has one,
// runs its error handler method. The debugger, the design environment and the
// call chain come from the layers above through the InterpreterDelegate;
// with the null one the method never stops in the debugger and no edit
// request opens anything.
// One thread; the loop stack and the context live for one call only.
#pragma once

#include "language/runtime/ResolvedVariables.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbTypes.h"

#include <memory>

struct EvalContext;
struct MethodFrame;

// The state of one running call, on the native stack of InterpretMethod.
// The debugger may change the current line and set resumeTrace.
struct InterpreterContext {
    int16_t currentLine = 0;          // 1-based; 0 stops the method
    int16_t tokenPosition = 0;        // inside the current line, for a for-loop header
    Handle currentLineHandle = nullptr;
    ValueCell value;                  // the current condition or statement's result (its fixed
                                      // fields set by the statement loop, CellReset.h)
    const uint8_t* token = nullptr;   // the token that ended the last EvaluateNextArgument
    uint8_t resumeTrace = 0;          // switches trace mode on before the next line
    Handle code = nullptr;            // the line array
    int16_t lineCount = 0;            // absolute
    void* tablePath = nullptr;
    MethodFrame* frame = nullptr;
    int16_t tableNumber = 0;
    uint8_t eventCode = 0;
    int16_t parameterCount = -1;
    Handle parameterCells = nullptr;
    int16_t methodId = 0;
    int16_t methodEndMark = 0;        // the debugger's mark of the line after the last
    Handle loops = nullptr;           // the LoopRecords of the open loops
    int32_t loopCount = 0;            // how many records loops holds
};

// One open loop.
struct LoopRecord {
    int16_t returnLine = 0;            // the while or repeat line, or the line after the for line
    unsigned char variableName[32] = {};  // for loops only
    uint8_t variableKind = 0;          // 0 local, 1 process, 2 interprocess
    uint8_t started = 0;               // 0 until the first test of a for loop
    double step = 1.0;
    double endValue = 0.0;
    ResolvedVariable variable;         // the loop variable's record, once found
};

// Break-point marks of a structured line (header word 0).
constexpr int16_t kOneShotBreakMark = -3;
// The tolerance of the for loop's end test.
constexpr double kForLoopTolerance = 0.000001;

// Language errors of the interpreter.
constexpr int16_t kErrForVariable = 45;
constexpr int16_t kErrConditionNotBoolean = 55;

// Where an edit request from the language-error alert points: the method
// and line the design environment opens.
extern int16_t EditRequestMethod;
extern int16_t EditRequestLine;
extern int16_t EditRequestPending;

// What the interpreter needs of the structure, the debugger and the design
// environment. The null delegate gives every harmless answer.
class InterpreterDelegate {
public:
    virtual ~InterpreterDelegate() = default;
    // The structure's condition-check setting.
    virtual bool ConditionCheck() = 0;
    // Whether the debugger may stop the process now: the user may access
    // the design environment, the process is not inside a modal dialog and
    // is interactive.
    virtual bool MayStopInDebugger() = 0;
    // Stops in the debugger at the current line (flowchart: the debugger
    // ignores the stop). It may change the current line, the trace mode,
    // the resume-trace flag and the last language-error word.
    virtual void StopInDebugger(InterpreterContext* interpreter, bool flowchart) = 0;
    // The break-point service for a positive mark: may switch trace mode
    // on; answers whether the break point still exists.
    virtual bool CheckBreakPoint(int16_t mark) = 0;
    // Whether it sees the calls (the four routines below); while not, the
    // interpreter may keep a call's checks of its lines between calls.
    virtual bool WatchesCalls() = 0;
    // The mark of the virtual line after the last one, and its release.
    virtual int16_t RegisterMethodEndMark(InterpreterContext* interpreter) = 0;
    virtual void ReleaseMethodEndMark(int16_t mark) = 0;
    // The call chain the debugger reads: one entry per interpreted call.
    virtual void EnterCall(InterpreterContext* interpreter) = 0;
    virtual void LeaveCall(InterpreterContext* interpreter) = 0;
    // The design environment, opened at EditRequestMethod and
    // EditRequestLine after an edit request.
    virtual bool DesignProcessExists() = 0;
    virtual bool CanAccessDesign() = 0;
    virtual void OpenDesignProcess() = 0;
};
// Without debugger and design environment: the open structure's
// strict-checks switch (StructureChecks.h) decides conditions, the process
// never stops, no break point exists, no call is seen and no design
// environment opens. Not final: a tool that needs a few of the routines
// overrides those.
class NullInterpreterDelegate : public InterpreterDelegate {
public:
    bool ConditionCheck() override;
    bool MayStopInDebugger() override { return false; }
    void StopInDebugger(InterpreterContext*, bool) override {}
    bool CheckBreakPoint(int16_t) override { return false; }
    bool WatchesCalls() override { return false; }
    int16_t RegisterMethodEndMark(InterpreterContext* interpreter) override;
    void ReleaseMethodEndMark(int16_t) override {}
    void EnterCall(InterpreterContext*) override {}
    void LeaveCall(InterpreterContext*) override {}
    bool DesignProcessExists() override { return false; }
    bool CanAccessDesign() override { return false; }
    void OpenDesignProcess() override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetInterpreterDelegate(InterpreterDelegate& delegate);
void ResetInterpreterDelegate();

// The statement loop of InterpretMethod over the method's lines: line count
// negative for the structured form, positive for the flowchart form. The
// frame is installed; the error-handler bookkeeping is the caller's.
void RunInterpretedLines(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount);

// What the calls of one method's code checked of its lines, kept from one
// call to the next by a caller that keeps the code and leaves it unchanged
// (a kept project method, CodeCalls.cpp). What was checked still holds
// only under the same line-check stamp, as within one call.
struct KeptLineChecks;
std::shared_ptr<KeptLineChecks> NewKeptLineChecks(int16_t lineCount);
// The next RunInterpretedLines of that code uses the checks (which must
// live until the call ends); the offer ends with that run, or with
// OfferKeptLineChecks(nullptr, nullptr) when the call never got there.
void OfferKeptLineChecks(Handle code, KeptLineChecks* checks);
// RunInterpretedLines with the checks given at once (null: none kept).
void RunInterpretedLinesWith(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount,
    KeptLineChecks* checks);
// RunInterpretedLinesWith for a kept method called in one step
// (RunProjectMethodInPlace). A method of one line whose checked decoded
// form writes a parameter from Reals ($0:=$1+1) runs that line straight
// from the form when nothing could see the call's own set-up: no
// interpreter hook, no trace, no mark, no error pending, no debug window.
// It then opens no local set, moves no statement epoch and gives the
// scheduler no turn inside the call (the line reads and writes only the
// frame's parameter cells, and cannot yield). Anything else, or a line the
// form gives up on, runs the ordinary way.
void RunInterpretedMethodInPlace(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount,
    KeptLineChecks* checks);
// Its quick way alone: the method's one line run from its form when
// nothing could see the call; false, nothing run, when the method takes
// the statement loop (RunInterpretedLinesWith).
bool RunParameterLineMethod(MethodFrame* frame, Handle code, int16_t lineCount, KeptLineChecks* checks);
// What RunParameterLineMethod checks before it runs the line: the slot of
// the line's decoded form and the line, when the method's one line would
// run from it now; false when the method would take the statement loop.
bool KeptParameterLine(Handle code, int16_t lineCount, KeptLineChecks* checks, int32_t* plan, Handle* line);
// The same for a line it answered (plan and line) under the statement
// epoch, the line-check stamp and the call ways' count that still hold,
// once QuietInPlaceCallAgain has answered true: the checks' form and the
// hooks that see calls are not asked again, the line's check, its mark,
// the error, the quick access and the debug window are.
bool KeptParameterLineAgain(Handle code, KeptLineChecks* checks, int32_t plan, Handle line);
// What RunParameterLineMethod does once the line ran from its form.
void EndParameterLineMethod();
// How many calls RunInterpretedMethodInPlace ran from their one line's
// form (tests compare the ways).
int64_t ParameterLineMethodsRun();
// How many lines the turns of loops with choices in their bodies (While
// loops, for loops with If or Case of) ran as a block (tests compare the
// ways).
int64_t BlockTurnLinesRun();

// The kind of a line's first token (TokEnd for a missing line).
uint8_t ReadStatementKind(Handle line);
// Evaluates the tokens of the current line from the context's token
// position up to a semicolon or closing parenthesis at depth 0 (or the
// end) into value; the stopping token is left in context->token and the
// position moves past it.
void EvaluateNextArgument(InterpreterContext* context, ValueCell* value);
// After every statement and debugger stop: a stop request of the program
// gives -1000, an edit request gives 2001 and opens the design environment.
void CheckStatementInterrupts(InterpreterContext* context);
