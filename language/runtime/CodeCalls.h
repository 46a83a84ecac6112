// Calls from code: a built-in command (its arguments walked against the
// command's syntax table and handed to the command dispatcher), a project
// method (its arguments passed by value in parameter cells, its result in
// cell 0) and a plug-in command (its arguments converted into the buffers
// its declared kinds ask for, by-reference variables written back). The
// syntax tables are the loaded ones and the handlers are reached through the
// command dispatcher; the plug-in table and the internal dialogs' named
// methods come from the layers above through the CodeCallDelegate, the
// method list and the call chain through the MethodExecutionDelegate. Any language
// error stops a call before anything runs, and every argument built is
// released whatever happens. One thread; a call may yield inside what it
// calls, and CurrentMethodFrame is the caller's again after it.
#pragma once

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbTypes.h"

struct EvalContext;
struct KeptLineChecks;
struct MethodFrame;

// Arguments of a command: one block per argument. A value argument is a
// ValueCell whose argument-kind byte is kValueArgument; a reference argument
// is a kReferenceArgumentSize-byte record: record type at 0 (9 a variable,
// 3 a field or table, 13 a parameter), kReferenceArgument at 1, the name or
// field reference at 2 (32 bytes; a parameter's s16 number), the s32
// element index at 34, the variable kind at 38, the s32 call level at 40.
constexpr uint8_t kValueArgument = 0;
constexpr uint8_t kReferenceArgument = 1;
constexpr int32_t kReferenceArgumentSize = 88;
constexpr int32_t kReferenceNameOffset = 2;
constexpr int32_t kReferenceIndexOffset = 34;
constexpr int32_t kReferenceKindOffset = 38;
constexpr int32_t kReferenceLevelOffset = 40;
constexpr uint8_t kParameterReference = 13;

// A command's syntax table: s16 element count, s16 use count, then the
// elements of kSyntaxElementSize bytes, numbered from 1.
constexpr int32_t kSyntaxTableHeader = 4;
constexpr int32_t kSyntaxElementSize = 12;
constexpr int32_t kSyntaxTypeOffset = 0;
constexpr int32_t kSyntaxAlternativeOffset = 2;
constexpr int32_t kSyntaxApostropheOffset = 4;
constexpr int32_t kSyntaxLinkOffset = 5;
constexpr int32_t kSyntaxRequiredOffset = 6;
constexpr int32_t kSyntaxNextOffset = 8;
constexpr int32_t kSyntaxLoopBackOffset = 10;
// Syntax type codes with a meaning of their own.
constexpr uint8_t kSyntaxNothingMore = 0;
constexpr uint8_t kSyntaxRestOfLine = 31;

// Language errors of calls.
constexpr int16_t kErrCommandNeedsArguments = 1;
constexpr int16_t kErrUnknownPluginCommand = 21;
constexpr int16_t kErrArgumentNotEnded = 24;
constexpr int16_t kErrPluginFunctionAsStatement = 38;
constexpr int16_t kErrPluginProcedureInExpression = 40;
constexpr int16_t kErrUnknownMethod = 44;
constexpr int16_t kErrLastArgumentNotEnded = 58;
constexpr int16_t kErrArgumentNotExpected = 59;
// The runtime error of a method the user may not run.
constexpr int16_t kMessageMethodNotAllowed = 63;
constexpr int16_t kMethodNotAllowedCode = -9991;

// The command that tells the dispatcher whether a project method ran while
// one of its arguments was tried as a reference.
constexpr int16_t kCommandWithMethodFlag = 70;

// One entry of the plug-in command table.
constexpr int32_t kMaxPluginArguments = 64;
struct PluginCommandEntry {
    int16_t plugin = 0;
    int16_t command = 0;               // the plug-in's own command index
    uint8_t resultKind = 0;            // 0 a procedure
    int16_t argumentCount = 0;
    uint8_t argumentKinds[kMaxPluginArguments] = {};
};

// What calls need of the layers above: plug-in commands, and the code of
// the program's internal dialogs. The syntax tables are the loaded ones
// (CommandSyntax.h) and commands reach their handlers through the
// dispatcher (CommandDispatch.h). The null delegate fills nothing: no
// plug-in commands, no internal dialogs.
class CodeCallDelegate {
public:
    // Its routines, each listed with the program's delegate slots.
    enum class Slot { kFindPluginCommand, kInvokePluginCommand, kRunningDialogCode, kFindNamedMethodCode,
        kPushNamedMethodCall };
    virtual ~CodeCallDelegate() = default;
    // Whether the delegate answers for the routine (an unfilled one is not
    // asked: the calls go on as without the delegate). The answers stay the
    // same while the delegate is handed in.
    virtual bool Fills(Slot slot) const = 0;
    // The plug-in command a token names (its name or packed reference).
    virtual bool FindPluginCommand(const uint8_t* token, PluginCommandEntry* entry) = 0;
    // Calls it with one buffer per declared argument and the result buffer.
    virtual void InvokePluginCommand(const PluginCommandEntry* entry, void** buffers, void* result) = 0;
    // Whether the process runs the code of an internal dialog, and that
    // dialog's methods by name: the code (cached answers stay the
    // dialog's), its line count and id; null when there is none.
    virtual bool RunningDialogCode() = 0;
    virtual Handle FindNamedMethodCode(const unsigned char* name, int16_t* lineCount, int16_t* methodId,
        bool* cached) = 0;
    virtual void PushNamedMethodCall(const unsigned char* name) = 0;
};
class NullCodeCallDelegate : public CodeCallDelegate {
public:
    bool Fills(Slot) const override { return false; }
    bool FindPluginCommand(const uint8_t*, PluginCommandEntry*) override { return false; }
    void InvokePluginCommand(const PluginCommandEntry*, void**, void*) override {}
    bool RunningDialogCode() override { return false; }
    Handle FindNamedMethodCode(const unsigned char*, int16_t*, int16_t*, bool*) override { return nullptr; }
    void PushNamedMethodCall(const unsigned char*) override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetCodeCallDelegate(CodeCallDelegate& delegate);
void ResetCodeCallDelegate();
// The call chain's entry for a method of an internal dialog, by name:
// through the delegate when it fills it, else on the process's call chain;
// nothing while compiled code runs. Answers where, as PushMethodCall
// (MethodExecution.h) does; PopMethodCall takes it back.
int16_t PushNamedMethodCall(const unsigned char* name);
// Calls a plug-in command with one buffer per declared argument and the
// result buffer; nothing without a delegate that fills it.
void InvokePluginCommand(const PluginCommandEntry* entry, void** buffers, void* result);

// Counts the project methods called from code; the command walk compares
// it before and after trying a reference argument.
extern int32_t ProjectMethodCalls;
// Whether the last CallProjectMethodWithCells ran its method in one
// step (RunProjectMethodInPlace), set as it returns.
extern bool ProjectCallRanInPlace;

// The state of one command's argument walk.
struct CommandWalk {
    EvalContext* context = nullptr;
    int16_t command = 0;
    int16_t element = 0;               // the element being tried
    int16_t count = 0;                 // arguments appended
    ValueCell* value = nullptr;        // the value evaluated for the current argument
    bool haveValue = false;
    int16_t start = 0;                 // the position before the current argument
    int16_t afterValue = 0;            // the position after its value
    bool valueEndedBySemicolon = false;
    bool valueEndedByCloseParen = false;
    bool moreFollow = false;           // the last argument ended with ";"
    bool closed = false;               // the last argument ended with ")"
    bool complete = false;
    uint8_t methodCalledInReference = 0;
    uint8_t tried[16] = {};            // codes tried for the current argument
    int16_t triedCount = 0;
    int16_t restOfLineEntries = 0;     // the entries that are no blocks of the walk
    // The arguments' addresses, in order, as the handler receives them, and
    // what each entry owns: a few in place, more in blocks of their own.
    static constexpr int16_t kArgumentsInPlace = 8;
    void** addresses = addressesInPlace;
    uint8_t* forms = formsInPlace;
    int16_t room = kArgumentsInPlace;
    void* addressesInPlace[kArgumentsInPlace] = {};
    uint8_t formsInPlace[kArgumentsInPlace] = {};

    CommandWalk() = default;
    CommandWalk(const CommandWalk&) = delete;
    CommandWalk& operator=(const CommandWalk&) = delete;
    ~CommandWalk();
};

// Parses the arguments of a built-in command and calls it; result holds
// the command's result, or what it held when the command was not called.
void CallCommand(int16_t command, ValueCell* result, MethodFrame* frame, EvalContext* context);
void CallCommandInExpression(EvalContext* context, int16_t command, ValueCell* result);
// As a statement: the result is dropped.
void ExecuteCommandStatement(EvalContext* context, int16_t command);
// Tries the next argument as the syntax type code; appends it on success.
bool MatchCommandArgument(uint8_t typeCode, bool required, CommandWalk* walk);
void RaiseExpectedError(CommandWalk* walk, uint8_t typeCode);

void CallProjectMethod(EvalContext* context, const unsigned char* name, ValueCell* result);
// The same with the arguments already evaluated into a call's parameter
// cells: the method is looked up, run and its result moved out as above.
// TakeCallParameters gives a block of cells for a call of count arguments
// (null when memory is short): cell 0 for the result, cells 1 to count for
// the caller to write, each the value argument as its kind reads it
// (CellReset.h). CallProjectMethodWithCells takes the block and its count
// arguments whatever happens; a block that goes to no call goes back
// through GiveBackCallParameters, with the first filled argument cells
// written (they are released).
// site, when given, is what the calling line found of the method at its
// last call: the method is taken from it while the kept methods are those
// it was found among, and it takes what this call found.
struct CalledMethodSite {
    void* method = nullptr;     // the kept method (the kept methods' own)
    uint64_t generation = 0;    // of the kept methods it was found among
};
Handle TakeCallParameters(int16_t count);
void GiveBackCallParameters(Handle cells, int16_t count, int16_t filled);
// line, when given, is what the calling line's runner found before the
// call (RunProjectMethodInPlace).
struct CallLineFound;
void CallProjectMethodWithCells(EvalContext* context, const unsigned char* name, Handle cells, int16_t count,
    ValueCell* result, CalledMethodSite* site = nullptr, const CallLineFound* line = nullptr);

// What a call line keeps of its method once a call found it at the site
// and ran it in one step (a kept method called by its id), and cells for
// its arguments: the next calls whose arguments are Reals write them there
// and run the method from what is kept, without looking it up or taking
// and giving back a block of cells. It serves while the kept methods are
// those it was kept among and stand as they were (MethodCallStands): a
// method replaced, reloaded or dropped meanwhile, or the method table or
// list changed, and the next call looks the method up again. The cells
// hold only Reals, and nothing between calls; they stay the line's (no
// heap block: the frame is given them through their master pointer).
struct KeptMethodCall {
    static constexpr int16_t kMostCells = 5;   // the result's and four arguments'
    void* method = nullptr;     // the kept method (the kept methods' own); null: nothing kept
    uint64_t generation = 0;    // of the kept methods it was found among
    int16_t count = 0;          // the arguments
    // The method's, as it was kept (they hold while it is).
    int16_t id = 0;
    int16_t lineCount = 0;
    Handle code = nullptr;
    KeptLineChecks* checks = nullptr;
    ValueCell cells[kMostCells] = {};
    void* master = nullptr;     // points at cells while something is kept
    // What its last call run in one step found of the method's way (the
    // slot of its line's decoded form and the line), under the statement
    // epoch, the line-check stamp and the call ways' count it was found
    // under (RunKeptParameterLineCall); 0: nothing found.
    uint64_t foundEpoch = 0;
    uint64_t foundStamp = 0;
    uint64_t foundWays = 0;
    int32_t foundPlan = -1;
    Handle foundLine = nullptr;

    KeptMethodCall() = default;
    KeptMethodCall(const KeptMethodCall&) = delete;
    KeptMethodCall& operator=(const KeptMethodCall&) = delete;
    Handle Cells() { return reinterpret_cast<Handle>(&master); }
};
// Keeps what site found for the call line's next calls of count arguments
// (nothing when the site holds no method that may be called so, or there
// are too many arguments).
void KeepMethodCall(const CalledMethodSite* site, int16_t count, KeptMethodCall* call);
// Whether what was kept serves the call now.
bool MethodCallStands(const KeptMethodCall* call);

void CallPluginCommand(const uint8_t* token, EvalContext* context, ValueCell* result);
void ExecutePluginStatement(const uint8_t* token, EvalContext* context);
// In compiled mode, a Pointer to a variable by name gets the compiled
// variable's reference; nothing otherwise.
void NormalizePointerArg(ValueCell* cell);
