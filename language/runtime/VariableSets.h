// Where the language's variables live and how they are found: the
// process set of each process, a local set per running method call (found
// by the call's key along the process's call chain), one interprocess set
// shared by all processes, and private sets of owners such as dialogs.
// While natively compiled code runs, the compiled code's own table is
// asked first for process and interprocess variables. Also the two
// language variables that commands maintain, OK and ERROR, and the helpers
// that turn compiled-code variable names into addresses and back. The
// running process's variables and the compiled table come from the layers
// above through the VariableDelegate; with the null one, one process's
// variables are kept here. One thread; nothing here yields.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VKQVariables;
class VariableOwner;
struct ValueCell;
struct VarRef;

// One local set on the call chain. A call's set is made when first asked
// for (a call that names no local makes none); a borrowed link (a set made
// current for a scope) holds what it was given, none included.
struct LocalVariablesLink {
    VKQVariables* set = nullptr;
    int32_t key = 0;
    LocalVariablesLink* outer = nullptr;
    bool borrowed = false;
};

// The variables of one language process and its access state.
struct ProcessVariables {
    VKQVariables* processSet = nullptr;    // created on first use
    LocalVariablesLink* locals = nullptr;  // the innermost call's set
    int32_t nextLocalsKey = 1;
    // The access state: read and written between a set and the next use.
    uint8_t currentKind = 0;
    int32_t currentIndex = -1;
    int32_t currentElement = -1;
    // The fixed-type output of the last read through a reference.
    uint8_t fixedTypeFlag = 0;
    // The OK status that UpdateOKVariable copies into OK.
    int16_t okStatus = 0;
    // What a layer above keeps per process with its variables (the command
    // library's state), released with them by the routine given.
    void* layerState = nullptr;
    void (*releaseLayerState)(void* state) = nullptr;
};

// What the variable layer needs of the process and of compiled code.
class VariableDelegate {
public:
    virtual ~VariableDelegate() = default;
    // The running process's variables (kept here when null).
    virtual ProcessVariables* RunningProcessVariables() = 0;
    // The compiled code's variable table: read, store, store with
    // conversion; each answers whether it knows the name.
    virtual bool CompiledGet(const unsigned char* name, uint8_t kind, ValueCell* cell) = 0;
    virtual bool CompiledSet(const unsigned char* name, uint8_t kind, const ValueCell* cell) = 0;
    virtual bool CompiledAssign(const unsigned char* name, uint8_t kind, const ValueCell* cell, bool lenient) = 0;
    // Resolves a variable name to its absolute address (selector 13 or 4).
    virtual int32_t CompiledAddress(const unsigned char* name, int16_t selector) = 0;
    // The base of the interprocess variable block (kind code 1) and of the
    // process's (kind code 7).
    virtual int32_t CompiledBase(uint8_t kindCode) = 0;
};
// Without processes of their own and without compiled code: the variables
// are kept here, the compiled table knows no name and every address and
// base is 0. Not final: a tool that needs a few of the routines overrides
// those.
class NullVariableDelegate : public VariableDelegate {
public:
    ProcessVariables* RunningProcessVariables() override { return nullptr; }
    bool CompiledGet(const unsigned char*, uint8_t, ValueCell*) override { return false; }
    bool CompiledSet(const unsigned char*, uint8_t, const ValueCell*) override { return false; }
    bool CompiledAssign(const unsigned char*, uint8_t, const ValueCell*, bool) override { return false; }
    int32_t CompiledAddress(const unsigned char*, int16_t) override { return 0; }
    int32_t CompiledBase(uint8_t) override { return 0; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetVariableDelegate(VariableDelegate& delegate);
void ResetVariableDelegate();

// --- encoded names of compiled code ---
// Length 5 and a first character below 10: a kind code, then a 32-bit
// number (host order).
struct EncodedVariableName {
    uint8_t kindCode = 0;
    int32_t number = 0;
};
constexpr uint8_t kEncodedInterprocessOffset = 1;
constexpr uint8_t kEncodedAbsoluteAddress = 3;
constexpr uint8_t kEncodedProcessOffset = 7;
constexpr int16_t kCompiledAddressSelector = 4;
constexpr int16_t kCompiledAddressSelectorFlagged = 13;
bool DecodeVariableName(const unsigned char* name, EncodedVariableName* out);
void EncodeVariableName(const EncodedVariableName& encoded, unsigned char* name);

// --- process, locals and interprocess sets ---

// The running process's variables.
ProcessVariables* CurrentProcessVariables();
// Releases a process's sets and any local sets left on its chain (a
// process whose fiber ended without unwinding).
void ReleaseProcessVariables(ProcessVariables* variables);
// The interprocess set, created on first use; released by
// ReleaseInterprocessVariables at quit.
VKQVariables* InterprocessVariables();
void ReleaseInterprocessVariables();

// A new local set for a method call, made the innermost of the running
// process; answers the call's key. PopLocalVariables releases the set of
// that key and every inner one left.
int32_t PushLocalVariables();
void PopLocalVariables(int32_t key);
// The current local set, and the set of a call by its key; null when none.
VKQVariables* CurrentLocalVariables();
VKQVariables* FindLocalsByKey(int32_t key);
// The key of the innermost call's locals, 0 when none.
int32_t CurrentLocalsKey();

// A method call's local set for the length of a scope.
class LocalVariablesScope {
public:
    LocalVariablesScope() : fKey(PushLocalVariables()) {}
    ~LocalVariablesScope() { PopLocalVariables(fKey); }
    LocalVariablesScope(const LocalVariablesScope&) = delete;
    LocalVariablesScope& operator=(const LocalVariablesScope&) = delete;
    int32_t Key() const { return fKey; }

private:
    int32_t fKey;
};

// The set for an owner and a kind: the owner's own, else kind 0 the
// current local set, 1 the process set, 2 the interprocess set.
VKQVariables* GetVariableSet(VariableOwner* owner, uint8_t kind);

// --- lookup by owner, kind and name ---
// Markers and counters as in VKQVariables (kKeepMarker, null: none given).

bool GetVariableByName(VariableOwner* owner, uint8_t kind, const unsigned char* name, ValueCell* cell,
    uint8_t* fixedType = nullptr, uint8_t* marker = nullptr, int32_t* counter = nullptr);
bool SetVariableByName(VariableOwner* owner, uint8_t kind, const unsigned char* name, const ValueCell* cell,
    int16_t marker = -1, const int32_t* counter = nullptr);
bool AssignVariableByRef(VariableOwner* owner, uint8_t kind, const VarRef& reference, const ValueCell* cell,
    bool lenient, bool force, int16_t marker = -1, const int32_t* counter = nullptr);
// Reads through a kind, a name and a locals key (0: none). A local of a
// call that has returned reads as undefined, found, with a fixed type.
// The process's fixed-type flag takes the read's fixed-type output.
bool GetVarRefValue(uint8_t kind, const unsigned char* name, ValueCell* cell, int32_t localsOwner);
// Stores the cell (taken over); when no set holds a local of that key the
// cell is released instead.
bool SetVarRefValue(uint8_t kind, const unsigned char* name, ValueCell* cell, int32_t localsOwner);

// --- OK and ERROR ---
// The names of the two process variables that commands keep up to date.
extern const unsigned char kOKVariableName[];
extern const unsigned char kErrorVariableName[];
// Copies the process's OK status into OK (kept Longint when it is one,
// else Real), creating OK when missing.
void UpdateOKVariable();
void SetErrorVariable(int32_t value);

// --- names of compiled code ---
// Outside compiled mode a copy cut to 31 characters; in compiled mode
// names and offsets become absolute addresses (kind code 3).
void MakePointerToVariable(const unsigned char* name, unsigned char* out, bool flag);
void RelativizeCompiledRef(VarRef* reference);
uint8_t CompiledRefKind(const VarRef& reference);
// 0 when both name the same variable.
int16_t CompareVariableNames(const unsigned char* a, const unsigned char* b);
