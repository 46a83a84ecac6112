// Statements and assignment: a method line that is no control keyword is a
// statement, either an assignment (a target, TokAssign, an expression) or a
// call whose result is dropped. This unit reads the statement, parses its
// target (variables with their indexes and pointer chains, fields, tables,
// parameters of the running method, characters of texts), converts the value
// for typed targets and assigns it. Variables, array elements and fields
// belong to the layers that hold them and are reached through
// VariableAccessHooks; unset, no variable exists and a write drops the value.
// Every failure is a language error left in the last language-error word.
// One thread; the value given to an assignment is always consumed.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct EvalContext;
struct ValueCell;

// Record types of an ArgumentTarget.
constexpr uint8_t kTargetField = 3;
constexpr uint8_t kTargetVariable = 9;
constexpr uint8_t kTargetNone = 22;

// Variable kinds.
constexpr uint8_t kLocalVariable = 0;
constexpr uint8_t kProcessVariable = 1;
constexpr uint8_t kInterprocessVariable = 2;

// What a statement, or a reference argument of a command, designates.
struct ArgumentTarget {
    uint8_t recordType = kTargetNone;
    // A variable's name (Pascal string, at most 31 characters), or a field
    // or table reference in the layout of a field token from its byte 2
    // (field, table, path length, path; field 0 for a table).
    unsigned char reference[32] = {};
    int32_t elementIndex = -1;    // array element or BLOB byte; -1 none
    uint8_t variableKind = kProcessVariable;
    int32_t callLevel = 0;        // the call whose locals hold it; 0 the running one
};

// Language errors of statements.
constexpr int16_t kErrStatementTarget = 37;
constexpr int16_t kErrFieldValue = 18;
constexpr int16_t kErrElementOfNonArray = 52;
constexpr int16_t kErrCannotConvert = 54;
// The message of list 91 for a value that could not be copied.
constexpr int16_t kMessageValueNotCopied = 54;

// Commands that give a pointer and may start an assignment target.
constexpr int16_t kCommandTablePointer = 252;
constexpr int16_t kCommandFieldPointer = 253;
constexpr int16_t kCommandFocusedObjectPointer = 278;
constexpr int16_t kCommandVariablePointer = 304;
constexpr int16_t kCommandSelfPointer = 308;

// The 42-byte target of a Pointer value: byte 0 non-zero for a variable
// (byte 1 its kind, its name from 2, the s32 array index at 34), 0 for a
// field or table (s16 field, table, depth and subtable field from 2).
constexpr int32_t kPointerTargetNameOffset = 2;
constexpr int32_t kPointerTargetIndexOffset = 34;

// What statements need of the variables and fields. A value handed out by
// readVariable is a shallow copy the caller never releases; writeVariable
// makes the variable take over the cell's storage without releasing what it
// held (the caller releases the previous value when it replaces it).
struct VariableAccessHooks {
    // Answers whether the variable exists; the value is undefined when not.
    bool (*readVariable)(uint8_t kind, int32_t callLevel, const unsigned char* name, ValueCell* value,
        bool* fixedType, void* context) = nullptr;
    void (*writeVariable)(uint8_t kind, int32_t callLevel, const unsigned char* name, ValueCell* value,
        void* context) = nullptr;
    // Reads element (index, element) of an array, or a BLOB's byte, as a
    // deep copy; raises 53 outside the array.
    void (*readElement)(const ValueCell* array, int32_t index, int32_t element, ValueCell* value,
        void* context) = nullptr;
    // Stores a value into element (index, element) in place; raises 53 or
    // 54 as an array's element store does.
    void (*assignElement)(ValueCell* array, int32_t index, int32_t element, const ValueCell* value,
        void* context) = nullptr;
    // Whether an index on a variable that is no array names the variable of
    // the name followed by the index. Unset: on.
    bool (*elementNameCompatibility)(void* context) = nullptr;
    // A new local variable set made current for a method call; answers the
    // previous one, which closeLocalSet makes current again.
    void* (*openLocalSet)(void* context) = nullptr;
    void (*closeLocalSet)(void* previous, void* context) = nullptr;
    // Stores a value into a field (or a byte of a BLOB field, or a
    // character of an alpha or text field) of the evaluation's record,
    // marking it modified; raises 18 for a value the field cannot take.
    void (*assignField)(EvalContext* evaluation, const uint8_t* reference, int32_t byteIndex, int32_t characterIndex,
        ValueCell* value, void* context) = nullptr;
    void* context = nullptr;
};
void SetVariableAccessHooks(const VariableAccessHooks& hooks);

// Runs the statement at the context's position; returns at once with
// noCode set.
void ExecuteStatement(EvalContext* context, uint8_t noCode);

// --- targets ---
// Each reads from the context's position and leaves it after the target.
// callLevel, when given, receives the target's call level.
void ParseArgumentTarget(EvalContext* context, ArgumentTarget* target, int32_t* callLevel);
// A variable with its indexes and pointer chain; the name is empty when the
// target is a field (then in the field target slot) or nothing was parsed.
// The kind and the indexes are left in the access state.
void ParseVariableTarget(unsigned char* name, int32_t* callLevel, EvalContext* context);
void ParseFieldTarget(EvalContext* context, ArgumentTarget* target);

// --- assignment ---
void AssignToVariable(uint8_t kind, const unsigned char* name, int32_t callLevel, ValueCell* value,
    EvalContext* context);
// Converts value into the destination's type in place in the destination;
// false with error 54 (the destination unchanged). The value is consumed.
[[nodiscard]] bool ConvertForAssignment(ValueCell* value, ValueCell* destination, EvalContext* context);
// Variables by kind, call level and name: a shallow copy and whether the
// variable has a fixed type; the variable takes over the cell.
void GetVariableOfLevel(uint8_t kind, int32_t callLevel, const unsigned char* name, bool* fixedType,
    ValueCell* value);
void SetVariableOfLevel(uint8_t kind, int32_t callLevel, ValueCell* value, const unsigned char* name);

// A new local variable set for a method call, and the way back.
void* OpenLocalVariableSet();
void CloseLocalVariableSet(void* previous);
