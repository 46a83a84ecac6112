// Statements and assignment: a method line that is no control keyword is a
// statement, either an assignment (a target, TokAssign, an expression) or a
// call whose result is dropped. This unit reads the statement, parses its
// target (variables with their indexes and pointer chains, fields, tables,
// parameters of the running method, characters of texts), converts the value
// for typed targets and assigns it. Variables and array elements are the
// variable layer's (VariableSets.h, ArrayValues.h), fields the current
// records' (FieldValues.h), each called directly.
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

// Field types.
constexpr int16_t kFieldAlpha = 0;
constexpr int16_t kFieldReal = 1;
constexpr int16_t kFieldText = 2;
constexpr int16_t kFieldPicture = 3;
constexpr int16_t kFieldDate = 4;
constexpr int16_t kFieldBoolean = 6;
constexpr int16_t kFieldInteger = 8;
constexpr int16_t kFieldLongint = 9;
constexpr int16_t kFieldTime = 11;
constexpr int16_t kFieldLong64 = 25;
constexpr int16_t kFieldBlob = 30;
// The most characters an alpha field holds.
constexpr int32_t kMaxAlphaLength = 80;
// A picture or BLOB above this size is stored with the size -1.
constexpr int32_t kLargestCountedData = 32767;

// A field resolved for an assignment. The pointers are opaque here: the
// table definition and the record context of the record layer.
struct ResolvedField {
    void* table = nullptr;
    void* record = nullptr;
    int16_t tableNumber = 0;
    int16_t field = 0;             // 0: the reference names a table
    int16_t type = kFieldAlpha;
    int16_t declaredLength = kMaxAlphaLength;   // alpha fields
};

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
// The value a field of the given type stores for an assignment of value
// (a character index from 1 replaces one character of current, the
// field's value). Answers 0 with out filled, kErrFieldValue for a value the
// field cannot take, or -1 when nothing is stored (a value of no field's
// kind, a character index beyond the field). out owns its storage.
[[nodiscard]] int16_t FieldValueFor(const ValueCell* value, const ResolvedField& field, int32_t characterIndex,
    const ValueCell* current, ValueCell* out);
// Converts value into the destination's type in place in the destination;
// false with error 54 (the destination unchanged). The value is consumed.
[[nodiscard]] bool ConvertForAssignment(ValueCell* value, ValueCell* destination, EvalContext* context);
// Variables by kind, call level and name: a shallow copy and whether the
// variable has a fixed type; the variable takes over the cell.
void GetVariableOfLevel(uint8_t kind, int32_t callLevel, const unsigned char* name, bool* fixedType,
    ValueCell* value);
void SetVariableOfLevel(uint8_t kind, int32_t callLevel, ValueCell* value, const unsigned char* name);

// Assigns the value to parameter n of the running method as a statement
// with the target $n does (the value is consumed).
void AssignToParameterNumber(EvalContext* context, int32_t n, ValueCell* value);
// Assigns the value to element index of the variable (kind, name) of the
// running call as a statement with the target name{index} does, the index
// already evaluated (the value is consumed).
void AssignToElementNumber(EvalContext* context, uint8_t kind, const unsigned char* name, int32_t index,
    ValueCell* value);
// Assigns the value to the whole variable (kind, name) of the running call
// as a statement with that target does (the value is consumed).
void AssignToVariableTarget(EvalContext* context, uint8_t kind, const unsigned char* name, ValueCell* value);
// The access state of the target parsed last: whether a pointer led to a
// field (whose reference is written whole whenever one is found), the
// variable kind, the array index and the element index (-1: none).
struct TargetAccessState {
    bool fieldFound = false;
    uint8_t kind = kProcessVariable;
    int32_t arrayIndex = -1;
    int32_t elementIndex = -1;
};
extern TargetAccessState gTargetAccess;
// The access state a plain variable target (no index, no pointer) of the
// given kind leaves behind, for a runner that parsed the target itself.
// Inline: every decoded line that assigns notes it.
inline void NoteVariableTarget(uint8_t kind)
{
    gTargetAccess = TargetAccessState{false, kind, -1, -1};
}
// The same for one element (name{index}) of a variable of the kind (an
// index of -1 is recorded as -2: -1 means no index).
inline void NoteElementTarget(uint8_t kind, int32_t index)
{
    gTargetAccess = TargetAccessState{false, kind, index == -1 ? -2 : index, -1};
}

// A new local variable set for a method call, and the way back.
void* OpenLocalVariableSet();
void CloseLocalVariableSet(void* previous);
