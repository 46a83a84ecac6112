// Decoded statement lines. A line of the plain form
//     target := expression
// where the target is a variable, a parameter ($n) or one element of a
// variable (name{index}), and the expression (and the index) holds only
// variables without indexes, parameters, constants, operators and
// parentheses, or is one call of a project method with such arguments, is
// decoded once into a list of steps with its variables resolved to their
// records (ResolvedVariables.h), and run from that list: no token is read
// again, no variable is looked up by name while its set is unchanged. The
// decoded form is kept in a table by the line's block and checked against
// the line's token bytes on every use, so a line that changed is decoded
// again and a block that went away costs nothing.
//
// The run computes exactly what the evaluator computes, with the same
// operator routine, left to right, and stores as the statement stores. It
// gives up before it changes anything when it meets what the plain form
// does not cover: a variable that does not exist or holds an array, a
// pointer, a picture, a BLOB or nothing; an operator that answers an
// error; an index that is no number; a fixed-type target or typed argument
// that would refuse the value; little stack. The caller then runs the line
// the ordinary way, which does and reports what it always did. Reading
// variables and operating on values change nothing, so running the line a
// second time after a give-up is the same as running it once. A call is
// made only once everything before it has been computed; from there on the
// run does what the statement does, in the same order.
//
// One thread; a decoded call may run other methods, whose lines may take
// the caller's place in the table: after the call the run uses only its
// call's own record (what the line stores into, and what the call found
// of its method), which it holds while it runs.
#pragma once

#include "platform/toolbox/TbTypes.h"

class EpochVariableSets;
struct EvalContext;
struct MethodFrame;
struct ValueCell;

// Runs the statement of the context's code block, from its start, when the
// block holds a plain assignment; false, with nothing changed, when the
// caller must run it itself.
bool RunPlannedStatement(EvalContext* context);

// Runs a structured method's statement line whose decoded form is a call of
// a project method (target := Method(arguments), or Method(arguments)
// alone) without the evaluator's entry: what EvaluateFormula does for the
// line as a statement, with the running call's own sets (kept across the
// call while they hold). The context is the one EvaluateFormula would
// build, its decodedForm the number CheckRealLine gave for the line; the
// caller has checked that decoded lines may run (the quick access is on,
// no debug window is serviced). False, nothing changed, when the caller
// must evaluate the line itself. errorChecked: the caller has just found
// no error pending and the process not aborted (a loop's turn), which the
// evaluator's entry would look at first. measuredStack: the stack left
// where the caller's frame measured and noted it (ProcessStackLeft), of
// which the frames of the line's run take at most kCallLineFramesStack;
// negative, measured by the run.
bool RunCheckedCallLine(EvalContext* context, EpochVariableSets* sets, bool errorChecked = false,
    int32_t measuredStack = -1);
// The context EvaluateFormula builds for a method's statement line, with
// the words of the statement loop that runs the method and the number of
// the line's decoded form, for RunCheckedCallLine.
struct CallLineWords {
    void* tablePath = nullptr;
    int16_t tableNumber = 0;
    uint8_t eventCode = 0;
    int16_t parameterCount = -1;
    Handle parameterCells = nullptr;
    MethodFrame* frame = nullptr;
};
void SetCallLineContext(EvalContext* context, const CallLineWords& words, Handle line, int32_t decodedForm);
// A context SetCallLineContext set, after a call line ran with it, made
// what SetCallLineContext makes for another line of the same statement
// loop: the words the evaluator moves as it reads (its position, the
// token it read last, how it ended) as a fresh context holds them, the
// line and its form given; the statement loop's words stay.
void RestartCallLineContext(EvalContext* context, Handle line, int32_t decodedForm);
// Whether the last call line RunCheckedCallLine ran left standing what its
// caller checked under the statement epoch: its arguments' decoded forms
// only read, its method ran in one step (no hook, no form, no error), and a
// Real went over the Real its target held or into an element of a Real
// array (or a call alone dropped its result). The caller may then keep its epoch when
// nothing else moved it (CallEpochMark).
bool CallLineLeftChecksStanding();

// Runs a structured method's statement line without the evaluator's
// set-up when it is a plain assignment of Reals (a Real target without a
// fixed type, Real operands, + - * / %) and nothing calls out around the
// evaluation: what EvaluateFormula would leave, with the frame's current
// statement set to the line. False, nothing changed but that, when the
// caller must evaluate the line itself.
bool RunRealLine(Handle line, MethodFrame* frame);

// RunRealLine in two halves, for a caller that keeps what it checked
// while the statement epoch holds (ResolvedVariables.h). CheckRealLine
// answers the number of the line's decoded form when RunRealLine would run
// the line from that form (the quick access is on, no debug window is
// serviced, the line is a plain assignment of Reals, the stack suffices),
// else -1. RunCheckedRealLine runs it as RunRealLine does, with the current
// variable set of each kind (local, process, interprocess) as the caller
// found them under the same epoch; false, nothing changed, when the form
// no longer belongs to the line (a line of another call took its place) or
// RunRealLine would give up.
// decodedForm, when given, takes the number of the line's decoded form of
// any kind (-1 when it has none), for the evaluator's entry
// (EvaluateFormula's decodedForm).
int32_t CheckRealLine(Handle line, int32_t* decodedForm = nullptr);
bool RunCheckedRealLine(int32_t plan, Handle line, MethodFrame* frame, EpochVariableSets* sets);
// RunCheckedRealLine for a form that writes a parameter ($n := Reals) and
// nothing else: it reads and writes only the frame's parameter cells.
// False, nothing changed, for any other form (or when it gives up).
bool RunCheckedParameterLine(int32_t plan, Handle line, MethodFrame* frame);
// The decoded Real form of that number while it still belongs to the
// line (else null), for a caller that runs the line many times while the
// statement epoch holds (no line is decoded meanwhile): RunRealLoopTurns.
void* DecodedRealForm(int32_t plan, Handle line);
// The decoded call form of that number (a call of a project method, with
// or without a target) while it still belongs to the line, else null.
void* DecodedCallForm(int32_t plan, Handle line);
// The turns of a for loop whose body lines (first to end - 1) have decoded
// Real forms found by DecodedRealForm or decoded call forms found by
// DecodedCallForm under the current epoch, and whose end line (end) steps
// the loop's Real variable in place: the statement loop's turns, line by
// line, each with its time-slice check before it and its stop and edit
// requests looked at after it, while the epoch holds, no error is pending
// and nothing is traced. A call line runs as RunCheckedCallLine runs it
// from the statement loop, its epoch given back as there
// (CallLineLeftChecksStanding); a call that leaves an error, or a stop or
// edit request, ends the turns after it (Interrupted); one after which the
// epoch moved ends them before the next line (LineLeft). A line whose form
// went to another line meanwhile (a called method's lines took its place)
// is left to the statement loop. currentLine follows the line the turns
// stand on.
// The most body lines of such a loop.
constexpr int32_t kMaxTurnLines = 16;
struct RealLoopTurns {
    Handle const* lines = nullptr;   // the body's lines
    void* const* forms = nullptr;    // their decoded forms
    int16_t first = 0;
    int16_t end = 0;
    Handle variable = nullptr;       // the loop variable's record, found under the epoch
    double step = 1;
    double endValue = 0;
    double tolerance = 0;            // of the loop's end test
    MethodFrame* frame = nullptr;
    EpochVariableSets* sets = nullptr;
    // What the evaluator's entry is given for the method's lines, for the
    // call lines (the statement loop's words).
    CallLineWords words;
};
enum class RealTurnsStop : uint8_t {
    LineLeft,     // the current line runs the ordinary way; its time-slice check was made
    LoopEnded,    // the test ended the loop: the current line is the one after its end
    Stopped,      // the loop stepped back to its first line and an error is pending
    Interrupted,  // a stop or edit request came after the current line
};
RealTurnsStop RunRealLoopTurns(const RealLoopTurns& loop, int16_t* currentLine);
// The turns of a While loop whose condition compares Reals and whose body
// lines are Real lines (no element line), the condition and each line run
// once under the current epoch from the records they took (RunDecoded-
// Comparison, RunDecodedRealLine): on the numbers of their records, as
// RunRealLoopTurns' turns run, each position of a turn (the While line,
// the body's lines, the End while) with its time-slice check before it,
// from the While line on, a check that asks the scheduler with the
// numbers put back. The caller holds the loop's record while it runs
// (the block's turns) and has looked at the process's words and requests
// under the epoch. Not ran: nothing ran, nothing was checked. Else
// linesRun positions ran; ended: the condition was false (the caller goes
// where a false condition goes); otherwise the turns stopped before line,
// whose time-slice
// check was made (asked: by asking the scheduler, after which the
// process's words are looked at again), at a NaN or a check after which
// they may not go on. notedKind as the block's turns keep it.
struct WhileLoopTurns {
    Handle whileLine = nullptr;
    void* condition = nullptr;     // the While line's decoded condition
    Handle const* lines = nullptr; // the body's lines
    void* const* forms = nullptr;  // their decoded Real forms
    int16_t count = 0;
    int16_t first = 0;             // the While line's number
    MethodFrame* frame = nullptr;
    EpochVariableSets* sets = nullptr;
};
struct WhileTurnsEnd {
    bool ran = false;
    bool ended = false;
    bool asked = false;
    int16_t line = 0;
    int64_t linesRun = 0;
};
WhileTurnsEnd RunWhileLoopTurns(const WhileLoopTurns& loop, int32_t* notedKind, int16_t* currentLine);
// RunWhileLoopTurns for a While loop whose body holds choices (If, Else,
// their ends) between its Real lines: each of the loop's lines (the While
// line first, the End while last) as the block's turns run it, a
// condition's false answer going to its line's jump, an Else to its jump.
// The same stops, and the same words left.
// A for loop's block (its first body line to its End for, a Real loop
// variable stepped as the statement loop steps it) runs the same way; its
// Case of chooses the first branch whose When condition holds, or goes to
// its jump.
enum class BlockLineRole : uint8_t { RealLine, Condition, Jump, Nothing, EndWhile, CaseOf, EndFor };
struct WhileBlockLine {
    BlockLineRole role = BlockLineRole::Nothing;
    Handle line = nullptr;
    void* form = nullptr;   // a Real line's decoded form, a condition's decoded condition
    int16_t jump = 0;       // a condition's when false, a jump's, a Case of's when no branch holds
    // A Case of's When lines (line numbers), in branches.
    int16_t firstBranch = 0;
    int16_t branchCount = 0;
};
struct WhileBlockTurns {
    const WhileBlockLine* lines = nullptr;   // from the While line (the first body line) to the end
    int16_t count = 0;
    int16_t first = 0;                       // the first line's number
    const int16_t* branches = nullptr;
    MethodFrame* frame = nullptr;
    EpochVariableSets* sets = nullptr;
    // A for loop's variable (found under the epoch), step and end value.
    Handle loopVariable = nullptr;
    double step = 1;
    double endValue = 0;
    double tolerance = 0;
};
// For a for loop, ended: its step ended the loop (the caller takes its
// record off as the statement loop does).
WhileTurnsEnd RunWhileBlockTurns(const WhileBlockTurns& loop, int32_t* notedKind, int16_t* currentLine);
// How many call lines RunRealLoopTurns ran (tests compare the ways).
int64_t LoopTurnCallsRun();
// How many turns of a body of Real lines ran on the numbers of their
// records alone, the records written back when the turns stop.
int64_t NumberTurnsRun();
// How many calls ran from what their line kept of the method (a method of
// one line that writes a parameter from Reals), without a lookup.
int64_t KeptMethodCallsRun();
// Of them, how many a loop's turns ran with the checks made first and the
// arguments and the result carried as numbers.
int64_t KeptCallsRunAgain();
// Of those, how many ran settled (what they checked of the method, the
// process and the target found standing from the call before) and stored
// their result in place.
int64_t SettledCallsRun();
// How many element lines its turns ran from the operands they took from
// their records once (tests tell the ways apart).
int64_t PreparedElementRuns();


// Built-in functions a decoded line may call: a command registered here,
// called with argumentCount Real arguments (each a plain expression of the
// decoded form) in an expression, leaves a Real result that the function
// computes from the arguments' values, changes nothing else that a line
// could see, and raises no error. The function answers false, nothing
// changed, when it cannot say what the command would leave; the line then
// runs the ordinary way. Registered by the command library; a command
// without a function leaves its line to the ordinary way.
using RealFunction = bool (*)(int16_t command, const double* arguments, int16_t argumentCount, double* result);
constexpr int16_t kMaxRealFunctionArguments = 4;
void RegisterRealFunction(int16_t command, int16_t argumentCount, RealFunction function);
// Commands without arguments whose number a decoded line may store into
// an element of a Real array, the command alone as the value
// (name{index} := Command): the function leaves the command's result as a
// double (its Longint is exact in one), may change what only the command's
// later calls see (a generator's state) and raises no error; it answers
// false only before it changed anything. The line calls it once, after
// everything it checks and right before the store, so that a line that
// gives up to the ordinary way has not called it. Registered by the
// command library, forgotten with the Real functions.
void RegisterElementSource(int16_t command, RealFunction function);
// Forgets every registered function (and every decoded line).
void ForgetRealFunctions();

// A condition line (a keyword and its expression in parentheses: If, While,
// Until, When) evaluated from its decoded form into result, as the
// evaluator's EvaluateExpression leaves it: false, nothing changed, when the
// evaluator must read the line itself. The context is EvaluateFormula's.
bool RunPlannedCondition(EvalContext* context, ValueCell* result);
// RunPlannedCondition in two halves, for a caller that keeps what it
// checked while the statement epoch holds (as CheckRealLine and
// RunCheckedRealLine): CheckConditionLine answers the number of the line's
// decoded condition form when RunPlannedCondition would run it from that
// form (the quick access is on, no debug window is serviced, the stack
// suffices), else -1. RunCheckedCondition computes the condition into
// result as RunPlannedCondition leaves it, with the caller's sets, the
// frame's current statement set to the line; the steps only read, so no
// epoch moves. False, nothing changed, when the form no longer belongs to
// the line or the evaluator must read the line itself.
struct CheckedConditionWords {
    MethodFrame* frame = nullptr;
    int16_t parameterCount = -1;
    Handle parameterCells = nullptr;
};
int32_t CheckConditionLine(Handle line);
bool RunCheckedCondition(int32_t plan, Handle line, const CheckedConditionWords& words, EpochVariableSets* sets,
    ValueCell* result);
// The decoded condition form of that number while it still belongs to the
// line, else null; and RunCheckedCondition from such a form, for a caller
// that found it once under the statement epoch and has looked at the
// process's abort since (the loop's turns run as a block).
void* DecodedConditionForm(int32_t plan, Handle line);
bool RunDecodedCondition(void* form, Handle line, const CheckedConditionWords& words, EpochVariableSets* sets,
    ValueCell* result);
// RunDecodedCondition for a condition of compared Reals, answered as a
// number instead of a Boolean cell: 1 when it holds, 0 when not; -1,
// nothing changed, when the form is no such condition or gives up (the
// caller then asks RunDecodedCondition).
int32_t RunDecodedComparison(void* form, Handle line, const CheckedConditionWords& words, EpochVariableSets* sets);
// RunCheckedRealLine from a form DecodedRealForm found under the statement
// epoch, for a caller that has looked at the process's abort since;
// notedKind as the loop's turns keep it (the target kind the access state
// was last noted for by this caller, -1 when unknown).
bool RunDecodedRealLine(void* form, Handle line, MethodFrame* frame, EpochVariableSets* sets, int32_t* notedKind);
// How many conditions ran from their decoded form (for the tests).
int64_t PlannedConditionRuns();
// Of them, how many RunCheckedCondition ran.
int64_t CheckedConditionRuns();
// How many plain statements ran from their decoded form, and how many
// lines were decoded, since the program started (for the tests).
int64_t PlannedStatementRuns();
int64_t PlannedStatementDecodes();
