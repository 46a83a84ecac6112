// What the parameter access keeps per language process, and what it needs
// of the variables. Each process has its own OK status, the kind and
// indexes of the variable being read or written, the two scratch cells
// through which values reach variable arguments (ScratchCell, where a
// command builds a value, and VariableValueCell, which receives a variable
// argument's current value), and the flag by which the form runtime
// forbids some commands. Both cells are undefined between commands: a
// setter leaves ScratchCell's storage to the variable it wrote and clears
// VariableValueCell. The variables themselves are reached through the
// CommandProcessDelegate the command library's start hands in. One thread.
#pragma once

#include "framework/util/ValueCell.h"

struct CommandProcessState {
    CommandProcessState();
    ~CommandProcessState();
    CommandProcessState(const CommandProcessState&) = delete;
    CommandProcessState& operator=(const CommandProcessState&) = delete;

    int16_t okStatus = 0;
    uint8_t currentVariableKind = 0;   // 0 local, 1 process, 2 interprocess
    int32_t currentArrayIndex = -1;    // -1: the whole variable
    int32_t currentElementIndex = -1;  // second index of an array of arrays, -1 none
    ValueCell scratchCell;
    ValueCell variableValueCell;
    uint8_t commandForbidden = 0;      // set by the form runtime
    // The table the data commands use when their table argument is left
    // out and the running method belongs to no table (0: none).
    int16_t defaultTable = 0;
    // While an array is built in a cell for a variable argument: whether
    // the cell shares the variable's own storage (never released on a
    // failure), and the memory error met while building it.
    uint8_t arraySharesVariable = 0;
    int16_t arrayMemoryError = 0;
    // The variable a query into a variable writes its count to: a copy of
    // the variable argument's reference record (token kind 9 layout of
    // CommandFrame.h), kept while the destination is a variable.
    bool hasQueryDestinationVariable = false;
    uint8_t queryDestinationVariable[88] = {};
};

// One variable access: the reference record (token kind 9 layout of
// CommandFrame.h) and the kind and indexes to use.
struct VariableAccess {
    const uint8_t* reference = nullptr;
    uint8_t kind = 0;
    int32_t index = -1;
    int32_t element = -1;
};

// What the parameter access needs of the processes and their variables.
// Errors (52 an index on a variable that is not an array, 53 an index out
// of range, 54 an element of another type) are raised by the variable
// layer and left in the last language-error word; after an error the cell
// given to read is left undefined and a cell given to write keeps its
// storage.
class CommandProcessDelegate {
public:
    virtual ~CommandProcessDelegate() = default;
    // The running process's state; null: one state kept here serves.
    virtual CommandProcessState* ProcessState() = 0;
    // Reads the variable into cell (which holds nothing): a whole variable
    // as a shallow copy of its own value, an element as a deep copy, a row
    // of an array of arrays as a shallow copy of the row. An unknown
    // variable reads as undefined.
    virtual void ReadVariable(const VariableAccess& access, ValueCell* cell) = 0;
    // Assigns cell to the variable, which takes over its storage (the cell
    // is left undefined). A whole variable's old value is not released
    // here: the caller holds it in VariableValueCell and clears it.
    virtual void WriteVariable(const VariableAccess& access, ValueCell* cell) = 0;
    // Copies the process's OK status into the language variable OK.
    virtual void UpdateOKVariable(int16_t ok) = 0;
};
// Without processes and variables: one state kept here serves, a read
// gives an undefined cell and a write releases the cell, so that nothing
// is lost track of. Not final: a store of variables alone overrides the
// variable routines.
class NullCommandProcessDelegate : public CommandProcessDelegate {
public:
    CommandProcessState* ProcessState() override { return nullptr; }
    void ReadVariable(const VariableAccess&, ValueCell*) override {}
    void WriteVariable(const VariableAccess&, ValueCell* cell) override { ClearValue(cell); }
    void UpdateOKVariable(int16_t) override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetCommandProcessDelegate(CommandProcessDelegate& delegate);
void ResetCommandProcessDelegate();

CommandProcessState* CurrentCommandProcess();
ValueCell* ScratchCell();
ValueCell* VariableValueCell();

// The variable layer's reads and writes (its ReadVarRefEx, WriteVarRefEx
// and UpdateOKVariable) through the delegate.
void ReadVariableOfArg(const VariableAccess& access, ValueCell* cell);
void WriteVariableOfArg(const VariableAccess& access, ValueCell* cell);
void CopyOKStatusToVariable(int16_t ok);
