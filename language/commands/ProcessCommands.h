// The process commands: starting a project method in a new language process
// (with parameters, and once only under a name when asked), asking a
// process's state and properties, finding a process by name, pausing,
// resuming, delaying, hiding and showing processes, and the number of the
// running process. Processes are the scheduler's cooperative processes
// (process), numbered from 1; the commands that act on another process
// give the processor up afterwards, so that the change takes effect before
// the method goes on. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandNewProcess = 317;
constexpr int16_t kCommandProcessOrigin = 369;
constexpr int16_t kCommandPauseProcess = 319;
constexpr int16_t kCommandResumeProcess = 320;
constexpr int16_t kCommandCurrentProcess = 322;
constexpr int16_t kCommandDelayProcess = 323;
constexpr int16_t kCommandHideProcess = 324;
constexpr int16_t kCommandShowProcess = 325;
constexpr int16_t kCommandBringProcessToFront = 326;
constexpr int16_t kCommandProcessState = 330;
constexpr int16_t kCommandCountProcesses = 335;
constexpr int16_t kCommandProcessProperties = 336;
constexpr int16_t kCommandProcessNumber = 372;
constexpr int16_t kCommandSetProcessVariables = 635;
constexpr int16_t kCommandRunTextAsCode = 63;
constexpr int16_t kCommandCallProcess = 329;
constexpr int16_t kCommandSetProcessFlag = 364;
constexpr int16_t kCommandProcessFlag = 397;

// The smallest stack a method asks for its process, and what the process
// gets on top of it for the native frames of the interpreter (which are far
// larger here than the stack a method asks for could allow for).
constexpr int32_t kMinimumMethodStack = 16000;
constexpr int32_t kProcessNativeStackMargin = 256 * 1024;
// The longest method name and process name taken.
constexpr int32_t kMethodNameLimit = 31;
constexpr int32_t kProcessNameLimit = 80;
// The runtime message and code of a process that could not be made.
constexpr int16_t kMessageProcessNotStarted = 96;
constexpr int16_t kErrProcessNotStarted = -108;
// The runtime message of a process whose windows cannot be hidden.
constexpr int16_t kMessageProcessNotHidden = 101;
// The kind a process started by a method gets.
constexpr int32_t kMethodProcessKind = 4;

// Runs the project method of the code id in the running process, with the
// parameter cells (cell 0 the result, 1..count; null for none).
void RunProjectMethod(int16_t codeId, int16_t parameterCount, Handle parameters);

// What a process started to run a method takes at its start: the method's
// code id and its parameter cells (cell 0 the result, 1..count; null for
// none), owned by the process once it has started.
struct MethodProcessParameters {
    int16_t codeId = 0;
    int16_t parameterCount = 0;
    Handle parameters = nullptr;
};

// Clears the parameter cells 0..count and releases their block (null: none).
void ReleaseMethodParameters(Handle cells, int16_t count);

// Seam: the body every process started to run a method runs (the user
// environment's method process body), handed in by the composition root
// (SetMethodProcessDelegate). The null one leaves the command library's
// own body, which runs the method with its parameters and nothing else.
class MethodProcessDelegate {
public:
    virtual ~MethodProcessDelegate() = default;
    // The body; null for the command library's own.
    virtual void (*Body())(void*) { return nullptr; }
    // The start parameters of the process about to be made with Body(),
    // taken over by that body at its start; an empty set clears them (the
    // process could not be made).
    virtual void SetStart(const MethodProcessParameters&) {}
};
class NullMethodProcessDelegate final : public MethodProcessDelegate {};
void SetMethodProcessDelegate(MethodProcessDelegate& delegate);
void ResetMethodProcessDelegate();

// Makes the language process that runs the method, of the time slice,
// stack size and name NewLanguageProcess takes, with kind -10 (the kind
// the caller gives it afterwards): the context number, 0 when none could
// be made (the parameters are then still the caller's).
int16_t NewMethodProcess(const MethodProcessParameters& start, int32_t timeSlice, int32_t stackSize,
    const unsigned char* name);

// Method; stack; [name or *]; [parameters and *]: the new process's number,
// 0 when the method is unknown or nothing was started. With * and a live
// process of that name, that process's number and nothing is started.
void CmdNewProcess(CommandFrame* frame);
// Process: the scheduler's state code, -100 for a number that names none.
void CmdProcessState(CommandFrame* frame);
// Process (above 1 only): pauses it; Process; ticks: delays it.
void CmdPauseProcess(CommandFrame* frame);
void CmdDelayProcess(CommandFrame* frame);
// Process: unpaused and its delay ended.
void CmdResumeProcess(CommandFrame* frame);
void CmdCurrentProcess(CommandFrame* frame);
void CmdCountProcesses(CommandFrame* frame);
// Process; name; state; time {; visible {; unique id {; origin}}}.
void CmdProcessProperties(CommandFrame* frame);
// Process: hides (not 0 or 1) or shows its windows, or brings them forward.
void CmdHideProcess(CommandFrame* frame);
void CmdShowProcess(CommandFrame* frame);
void CmdBringProcessToFront(CommandFrame* frame);
// Name: the last live local process of that name, 0 when none. With a
// second argument the server's processes are asked; this client answers 0
// for them (the request is not built).
void CmdProcessNumber(CommandFrame* frame);

// Process; destination; source {; destination; source ...}: each source
// value (read in the calling process) is assigned to the destination
// process variable of the process, converted to its type when it has one.
// Only this client's processes are reached: a negative number (a server
// process) does nothing. An ended process or one out of range: nothing.
void CmdSetProcessVariables(CommandFrame* frame);

// Process, or -1 for every process: its forms take the outside-call event
// the next time they wait for input. Other numbers are ignored.
void CmdCallProcess(CommandFrame* frame);
// Boolean: the running process's own flag; 397 reads it back.
void CmdSetProcessFlag(CommandFrame* frame);
void CmdProcessFlag(CommandFrame* frame);
// Text: the statement is tokenized and run in the calling method's frame
// (its variables, table and record); its errors are the interpreter's.
// A text longer than a statement can be (32,767 bytes) is error
// kErrStatementTooLong and runs nothing.
void CmdRunTextAsCode(CommandFrame* frame);
constexpr int16_t kErrStatementTooLong = -9940;

void RegisterProcessCommands();
