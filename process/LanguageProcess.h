// Language processes: a scheduler process together with its language
// context (taskuser), the per-process state of the interpreter, the
// commands, the database client and the web server. NewLanguageProcess is
// the one way the client starts processes. The context list owns the
// contexts; its slots are numbered from 1 (the context number) and reused
// once a context has ended and is no longer alive. An ended process keeps a
// small TaskUserBasic copy in its slot once its context is torn down, so its
// number, name and flags can still be read. One thread.
#pragma once

#include "process/ProcessContext.h"
#include "process/ProcessLanguageState.h"
#include "process/ProcessScheduler.h"
#include "framework/core/VObject.h"

#include <cstdint>

class AStack;
class CallChainDelegate;

// The basic fields of a language context, kept after its process ended.
class TaskUserBasic : public VObject {
public:
    TaskUserBasic() = default;
    ~TaskUserBasic() override = default;

    TaskUserBasic(const TaskUserBasic&) = delete;              // identity: MakeBasicContext
    TaskUserBasic& operator=(const TaskUserBasic&) = delete;   // copies the fields on purpose

    // Copies the basic fields of another context.
    void CopyBasicFrom(const TaskUserBasic& source);

    bool ended = false;
    bool alive = false;
    int16_t processNumber = 0;
    int16_t contextNumber = 0;
    unsigned char name[32] = {};
    bool waitingForStart = false;
    bool startFailed = false;
    bool requestInProgress = false;
    uint8_t spare = 0;
    uint32_t spareWord = 0;
    bool abortRequested = false;
    uint8_t spare2 = 0;
};

// The full language context. The fields of the subsystems that own them
// (interpreter, commands, database client, web server, debugger) join here
// as those subsystems are built; each is created empty.
class taskuser : public TaskUserBasic {
public:
    taskuser() = default;
    ~taskuser() override;

    bool requestAlert = false;
    void* connection = nullptr;
    bool callChainAvailable = true;
    void* debuggerWindow = nullptr;
    bool alertShown = false;
    void* currentDialogRecord = nullptr;
    bool webWait = false;
    uint8_t webContext[20] = {};
    uint32_t webContextFlag = 0;
    bool creating = false;
    uint32_t creationSerial = 0;
    int32_t processKind = 0;
    void* idleObject = nullptr;
    bool endFlags[3] = {};
    bool menusIdle = false;
    uint32_t menuSelection = 0;
    // The quit sequence asks the process to end (it ends its body when it
    // sees this), and marks the context while it tears it down.
    bool quitRequested = false;
    bool ending = false;
    // The custom menu bar the process shows (0: none), the rectangle its
    // forms draw in, and its two transaction flags.
    int16_t processMenuBar = 0;
    int16_t drawingRect[4] = {};
    bool transactionFlags[2] = {};
    // The stack size was given positive at creation.
    bool stackGiven = false;
    // The body the process runs and its argument.
    ProcessEntry body = nullptr;
    void* bodyArgument = nullptr;
    // A character table of the context, the identity at creation.
    uint8_t characterTable[256] = {};
    // The process shares resource bitmaps through the picture layer's cache
    // while the first is set and the second clear.
    bool bitmapCaching = true;
    bool bitmapCachingSuspended = false;
    // The chain of the process's active calls (structure/CallChain.h),
    // made with the context and deleted with it; an evaluation in a call
    // frame may put another in its place for its duration.
    AStack* callChain = nullptr;
    // The event-context word the call chain notes with each bound call,
    // and the debugger's title-set flag and second flag.
    int32_t eventContext = 0;
    bool titleSet = false;
    bool debuggerFlag = false;
    // The process's method-execution state: its error handler, abort,
    // stop and trace.
    ProcessLanguageState languageState;
    // The process's variable set, made by the language on first use and
    // released with the context through the routine it left beside it.
    void* variables = nullptr;
    void (*releaseVariables)(void* variables) = nullptr;
    // The flag a method keeps for itself with the process-flag commands.
    bool methodFlag = false;
    // The process's origin word: 0 when the process is made, and nothing
    // here changes it; methods read it back (Process origin).
    int16_t originWord = 0;
    // Another process asked this one's forms to take the outside-call
    // event; the form that runs takes it and clears it.
    bool outsideCallPending = false;
    // The entry of the title table (the tables' names) that names the
    // process's main window; set to 1 when the main process starts.
    int16_t titleIndex = 0;
};

// The call chain's answers that the processes give: the current process's
// chain (and its replacement), its event-context word and its debugger
// flags; the rest are the null delegate's. The language runtime answers
// the rest and asks this one for these.
CallChainDelegate& ProcessCallChain();

// Kinds of NewLanguageProcess.
constexpr int32_t kInternalProcessKind = -10;
constexpr int32_t kWebProcessKind = -12;
// The stack when no 'KSTK' resource gives one.
constexpr int32_t kDefaultProcessStack = 0x80000;
constexpr uint32_t kStackSizeResourceType = 0x4B53544B;   // 'KSTK'
// The out-of-memory error of a creation.
constexpr int16_t kErrNoMemoryForProcess = -108;

// Creates (or reuses) a context and starts body(argument) on a fiber of its
// own; the context number, 0 on failure (the error in LastToolboxError). A
// null body makes a context for the current process without a fiber. A
// negative timeSlice returns before the new process has run; a negative
// stackSize is stored as a flag (the absolute value is used). name is a
// Pascal string.
int16_t NewLanguageProcess(ProcessEntry body, int32_t timeSlice, int32_t stackSize, const unsigned char* name,
    bool keepResourceFile, int32_t kind, void* argument = nullptr);
// The stack of a process class: 'KSTK' resource of that id, else 512 KB.
int32_t GetDefaultStackSize(int16_t stackClass);
void SetProcessKind(int16_t contextNumber, int32_t kind);
// A new TaskUserBasic holding the basic fields of context, or a new empty
// taskuser for null; both marked ended. The caller owns it.
TaskUserBasic* MakeBasicContext(const TaskUserBasic* context);
// Replaces the context in a list slot by its basic copy.
void ReplaceContextWithBasic(int16_t slot);

// The outside call another process posted to the running process, taken
// (and cleared) by the form that runs; false when none is pending.
bool TakeOutsideCall();

// --- the context list ---
int16_t CountLanguageContexts();
// The context of a slot (1..count); null for an empty or basic one.
taskuser* GetLanguageContext(int16_t contextNumber);
// The basic fields of a slot, full or not; null outside the list.
TaskUserBasic* GetBasicContext(int16_t contextNumber);
// The first full context whose process number is n.
taskuser* FindContextOfProcess(int16_t n);
// Deletes every context (the end of a session).
void DisposeLanguageContexts();
// The running process's language context: a field of its process context,
// switched with it and read before every interpreted line. Setting it sets
// its method-execution state with it.
inline taskuser* CurrentLanguageContext() { return gCurrentProcessContext->taskContext; }
void SetCurrentLanguageContext(taskuser* context);
// The scheduler disposed of process n: its context has ended.
void NoteProcessDisposed(int16_t n);
