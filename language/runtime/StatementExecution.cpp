// Statements and assignment. How a statement line is read:
//  1. Where a target may start (a variable, a field, a parameter, a
//     parenthesis, a pointer command) the target is parsed; what it parsed
//     is remembered and reading goes on.
//  2. Otherwise the token is read and acted on: a call runs (and may not
//     follow a target), an assignment evaluates its right-hand side and
//     stores it, anything else is read over.
//  3. A target that no assignment follows is error 37.
// The access state (the variable kind and the two indexes of the target
// being parsed) is set by the target parsers and read right after them, with
// no yield between.
#include "language/runtime/StatementExecution.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CellReset.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"
#include "language/runtime/VariableSets.h"

#include "db/session/StructureChecks.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Executes one tokenised statement and carries out its assignment. ExecuteStatement loops over the
// tokens: the Parse functions record a target in gTargetAccess and sFieldSlot,
// ParseStatementTarget copies it into a local Statement, and the assignment token evaluates the
// right-hand side and hands both to Assign. Assign picks the store by target: field, parameter,
// array element, character or whole variable, with FieldValueFor and ConvertForAssignment fitting
// the value to the destination's type. Errors travel through LastLanguageError, which is tested
// after each evaluation that a store depends on. Value cells own their contents, so each path must
// either move them once or release them once.
TargetAccessState gTargetAccess;

namespace {

// An element's store: the access state names the element the array's
// store takes.
void AssignArrayElement(ValueCell* array, int32_t index, int32_t element, const ValueCell* value)
{
    // The current kind is handed back as it stands, so this call picks an element without picking
    // another kind of variable.
    SetVariableAccessState(CurrentProcessVariables()->currentKind, index, element);
    // A failed store has raised its error, which stops the statement.
    (void)ArrayElementAssign(array, value);
}

// The field a pointer followed by ParseVariableTarget designates, when the
// access state says one was found.
struct FieldSlot {
    // Holds the same 30 bytes as Statement's fieldReference. A pointer supplies only the first
    // eight, and SetFieldSlot leaves the others zero.
    uint8_t reference[30] = {};   // field, table, path length, path (s16 each)
};
// Meaningful only while gTargetAccess.fieldFound is true. ParseFieldTarget and ParseArgumentTarget
// copy it out directly after ParseVariableTarget, before another parse can replace it.
FieldSlot sFieldSlot;

// The longest name a target keeps: a variable token's name field.
constexpr int32_t kMaxTargetName = kMaxTokenName;

// Copied byte by byte because token and record data may start at an odd address, where a direct
// int16_t read is not allowed on every processor.
int16_t Word(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int32_t Long(const uint8_t* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool ElementNamesOn()
{
    return ElementNameCompatibility;
}

// The fallback lets the conversion and store helpers report an error when they are given no
// evaluation context: it is then shown as an alert instead of being raised in the evaluator.
void Raise(EvalContext* context, int16_t code)
{
    if (context != nullptr)
        RaiseEvalError(context, code);
    else
        ShowRuntimeErrorAlert(code, 0, nullptr, -1, nullptr, 0);
}

// Decides both what may stand as an index and what may set an array's current element in
// AssignToVariable. Time, Boolean and Integer cells are refused in both places.
bool IsIndexNumber(const ValueCell* cell)
{
    const uint8_t type = CellType(cell);
    return type == kCellReal || type == kCellLongint || type == kCellLong64;
}

// An index that evaluates to -1 is kept as -2, so that it is not taken
// for no index (and is out of range wherever it is used).
int32_t RecordedIndex(int32_t index)
{
    return index == -1 ? -2 : index;
}

// A Real rounded, a Longint as it is, a Long64 0.
int32_t IndexOf(const ValueCell* cell)
{
    return CellType(cell) == kCellLong64 ? 0 : ValueToLong(cell);
}

// Evaluates an index expression (after its opening token) into index,
// keeping the access state's kind across it; false with code raised when
// it is no number.
bool ReadIndex(EvalContext* context, int16_t notNumeric, int32_t* index)
{
    // The expression may read other variables, which goes through the same global state, so the
    // kind of the target being parsed is held here and put back before the result is looked at.
    const uint8_t kind = gTargetAccess.kind;
    ValueCell value;
    ResetCellFields(&value);
    EvaluateExpression(&value, context);
    gTargetAccess.kind = kind;
    // The evaluation has already raised its own error. Returning here keeps notNumeric from being
    // raised on top of it, and index keeps the caller's value.
    if (LastLanguageError != 0) {
        ClearValue(&value);
        return false;
    }
    // The test and the reading of the number both come before ClearValue, which releases the cell
    // they read from.
    const bool numeric = IsIndexNumber(&value);
    if (numeric)
        *index = IndexOf(&value);
    ClearValue(&value);
    if (!numeric)
        Raise(context, notNumeric);
    return numeric;
}

uint8_t PeekKind(EvalContext* context)
{
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    return token[0];
}

// Used once a peek has identified the token. Its contents are dropped, so a caller copies what it
// needs from the token first.
void Consume(EvalContext* context)
{
    const uint8_t* token = nullptr;
    NextEvalToken(context, &token);
}

// Names are length-prefixed: byte 0 is the count and the characters follow. A 14-character name
// with a limit of 10 keeps its first 10 characters and gets 10 as its count. The output buffer
// must have limit + 1 bytes, and bytes after the copied characters are left as they were.
void CopyName(const unsigned char* name, unsigned char* out, int32_t limit)
{
    const int32_t length = std::min<int32_t>(name[0], limit);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, name + 1, size_t(length));
}

// What a Pointer value designates.
enum class PointerTarget { None, Variable, Field };

struct PointedTo {
    unsigned char name[32] = {};
    uint8_t kind = kProcessVariable;
    int32_t index = -1;
    uint8_t reference[8] = {};    // field, table, depth, subtable field
};

// Copies what it needs out of the pointer's record, so the caller may clear the cell afterwards
// and still use the result. It neither releases the cell nor takes it over.
PointerTarget ReadPointer(const ValueCell* cell, PointedTo* out)
{
    if (CellType(cell) != kCellPointer)
        return PointerTarget::None;
    Handle record = CellHandle(cell, kCellPointerHandleOffset);
    // The record is read at fixed offsets below, so one that is absent or too short counts as
    // designating nothing.
    if (record == nullptr || *record == nullptr || TbGetHandleSize(record) < kPointerTargetSize)
        return PointerTarget::None;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*record);
    // A nonzero first byte marks a pointer to a variable, with its kind in the next byte. Zero
    // marks a pointer to a field, whose eight reference bytes start at offset 2.
    if (bytes[0] != 0) {
        CopyName(bytes + kPointerTargetNameOffset, out->name, kMaxTargetName);
        out->kind = bytes[1];
        out->index = Long(bytes + kPointerTargetIndexOffset);
        return out->name[0] == 0 ? PointerTarget::None : PointerTarget::Variable;
    }
    std::memcpy(out->reference, bytes + 2, sizeof out->reference);
    // With field and table both zero the pointer designates nothing. A nonzero value in either one
    // is enough to count as a field.
    if (Word(out->reference) == 0 && Word(out->reference + 2) == 0)
        return PointerTarget::None;
    return PointerTarget::Field;
}

// The slot is zeroed before the copy because a pointer's reference is shorter than the slot.
// Without that, the path of an earlier field would remain behind the new field and table numbers.
void SetFieldSlot(const uint8_t* reference, int32_t size)
{
    gTargetAccess.fieldFound = true;
    std::memset(sFieldSlot.reference, 0, sizeof sFieldSlot.reference);
    std::memcpy(sFieldSlot.reference, reference, size_t(std::min<int32_t>(size, sizeof sFieldSlot.reference)));
}

// The variable's value as the target reads it: the whole variable (a
// shallow copy, owned is false) or its current element (a deep copy).
void ReadTargetValue(uint8_t kind, int32_t callLevel, const unsigned char* name, ValueCell* value, bool* owned)
{
    GetVariableOfLevel(kind, callLevel, name, nullptr, value);
    *owned = false;
    // Without an index, or when the variable is no array, the caller gets the shallow copy and
    // must not clear it, since its contents still belong to the variable.
    if (gTargetAccess.arrayIndex == -1 || !IsArrayCellType(CellType(value)))
        return;
    ValueCell element;
    ResetCellFields(&element);
    GetArrayElementValue(value, gTargetAccess.arrayIndex, gTargetAccess.elementIndex, /*copy=*/true, &element);
    // The element replaces the shallow copy byte for byte. The array is not cleared here because
    // the variable still owns it, while the element is a separate copy that the caller now has to
    // release.
    std::memcpy(value, &element, sizeof element);
    *owned = true;
}

// --- characters ---

// The character a character index receives: the first of a Text (cut to 80
// characters) or a FixedString; false when there is none.
bool FirstCharacter(const ValueCell* value, unsigned char* character)
{
    const uint8_t type = CellType(value);
    if (type != kCellText && type != kCellFixedString)
        return false;
    // Room for the length byte and the 255 characters a length byte can count.
    unsigned char string[256];
    if (!ValueToPString(value, string) || string[0] == 0)
        return false;
    *character = string[1];
    return true;
}

// Replaces character index (1-based) of a Text or FixedString cell; an
// index outside the text changes nothing. False for any other type.
bool SetCharacter(ValueCell* cell, int32_t index, const ValueCell* value)
{
    const uint8_t type = CellType(cell);
    if (type != kCellText && type != kCellFixedString)
        return false;
    unsigned char character = 0;
    // A value that offers no character leaves the cell alone and still returns true, so a false
    // result speaks only of the destination's type.
    if (!FirstCharacter(value, &character))
        return true;
    if (type == kCellText) {
        Handle text = CellHandle(cell, kCellTextHandleOffset);
        // The recorded length and the real size of the handle are both checked, since the write
        // goes straight into the handle's memory. Index 3 of "abc" writes byte 2, and index 4 is
        // ignored.
        const int32_t length = CellWord(cell, kCellTextLengthOffset);
        if (text != nullptr && index >= 1 && index <= length && index <= TbGetHandleSize(text))
            (*text)[index - 1] = char(character);
        return true;
    }
    // Here byte 0 is the length, so the 1-based index addresses the character directly, with no 1
    // subtracted. The string is never lengthened: an index past its present length is ignored even
    // when the capacity would allow it.
    const int32_t capacity = CellWord(cell, kCellFixedCapacityOffset);
    unsigned char* string = cell->bytes + kCellFixedStringOffset;
    if (index >= 1 && index <= capacity && index <= string[0])
        string[index] = character;
    return true;
}

// --- the statement ---

struct Statement {
    // False until a target has been parsed. It decides whether an assignment token is acted on,
    // whether a call is refused, and whether reaching the end of the line is an error.
    bool target = false;
    // Selects the store together with parameter below. When both are false the target is a
    // variable given by name, kind and callLevel.
    bool field = false;
    bool parameter = false;
    int16_t parameterNumber = 0;
    uint8_t fieldReference[30] = {};
    // The 0-based byte of a BLOB field, or -1 for the whole field. AssignToField ignores it for
    // the other field types.
    int32_t byteIndex = -1;
    unsigned char name[32] = {};
    uint8_t kind = kProcessVariable;
    // -1 means that no index was given, which is why a computed index of -1 is recorded as -2
    // before it gets here.
    int32_t arrayIndex = -1;
    int32_t elementIndex = -1;
    int32_t callLevel = 0;
    // A 1-based character position, or -1 for none. It is filled in after the rest of the target,
    // when the loop in ExecuteStatement meets the character index token.
    int32_t characterIndex = -1;
};

void TakeVariableTarget(Statement* statement, const unsigned char* name, uint8_t kind, int32_t arrayIndex,
    int32_t elementIndex, int32_t callLevel)
{
    *statement = Statement{};
    // The reset above drops the flags and the character index of any earlier target. It also wipes
    // the stored name, so the name passed in must not point into this same statement.
    statement->target = true;
    CopyName(name, statement->name, kMaxTargetName);
    statement->kind = kind;
    statement->arrayIndex = arrayIndex;
    statement->elementIndex = elementIndex;
    statement->callLevel = callLevel;
}

void TakeFieldTarget(Statement* statement, const uint8_t* reference, int32_t size, int32_t byteIndex)
{
    *statement = Statement{};
    statement->target = true;
    // A reference shorter than 30 bytes, such as the eight from a pointer, is followed by the
    // zeros of the reset above.
    statement->field = true;
    std::memcpy(statement->fieldReference, reference,
        size_t(std::min<int32_t>(size, sizeof statement->fieldReference)));
    statement->byteIndex = byteIndex;
}

// Reads the variable, changes one character in that copy and stores it back. The value is only
// looked at and stays with the caller, which has to clear it.
void AssignCharacterOfVariable(const Statement& statement, ValueCell* value, EvalContext* context)
{
    ValueCell variable;
    GetVariableOfLevel(statement.kind, statement.callLevel, statement.name, nullptr, &variable);
    if (!SetCharacter(&variable, statement.characterIndex, value)) {
        Raise(context, kErrNotAText);
        return;
    }
    // A FixedString keeps its characters inside the cell, so the change exists only in the local
    // copy until this store. The characters of a Text sit in a handle instead.
    SetVariableOfLevel(statement.kind, statement.callLevel, &variable, statement.name);
}

// Stores into an element of an array or BLOB, or into one character of an element. The value is
// consumed: each way out has cleared it, so the caller has nothing left to release.
void AssignToElement(const Statement& statement, ValueCell* value, EvalContext* context)
{
    ValueCell variable;
    bool fixedType = false;
    GetVariableOfLevel(statement.kind, statement.callLevel, statement.name, &fixedType, &variable);
    const uint8_t type = CellType(&variable);
    if (!IsArrayCellType(type) && type != kCellBlob) {
        // The element of a variable that is no array is the variable whose
        // name ends with the index.
        if (!ElementNamesOn())
            Raise(context, kErrElementOfNonArray);
        // For a variable "Item" and index 12 the renamed target is "Item12". Digits that would
        // push the name past kMaxTargetName are cut off. The work is done on a copy because the
        // statement passed in is constant.
        Statement renamed = statement;
        char digits[16];
        const int length = std::snprintf(digits, sizeof digits, "%d", int(statement.arrayIndex));
        const int32_t total = std::min<int32_t>(renamed.name[0] + length, kMaxTargetName);
        std::memcpy(renamed.name + 1 + renamed.name[0], digits, size_t(total - renamed.name[0]));
        renamed.name[0] = uint8_t(total);
        renamed.arrayIndex = -1;
        if (renamed.characterIndex != -1)
            AssignCharacterOfVariable(renamed, value, context);
        else
            AssignToVariable(renamed.kind, renamed.name, renamed.callLevel, value, context);
        ClearValue(value);
        return;
    }
    // For a local, the element store is the whole assignment. The other kinds also get their array
    // cell written back, provided the element store raised no error.
    const bool storeBack = statement.kind != kLocalVariable;
    if (statement.characterIndex == -1) {
        AssignArrayElement(&variable, statement.arrayIndex, statement.elementIndex, value);
        if (storeBack && LastLanguageError == 0)
            SetVariableOfLevel(statement.kind, statement.callLevel, &variable, statement.name);
        ClearValue(value);
        return;
    }
    // A character inside an element is changed in three steps: take a deep copy of the element,
    // alter the copy, and store it as the new element. The copy stays owned here, so it is cleared
    // below whether or not the store happened.
    ValueCell element;
    ResetCellFields(&element);
    GetArrayElementValue(&variable, statement.arrayIndex, statement.elementIndex, /*copy=*/true, &element);
    if (LastLanguageError == 0) {
        if (!SetCharacter(&element, statement.characterIndex, value)) {
            Raise(context, kErrNotAText);
        } else {
            AssignArrayElement(&variable, statement.arrayIndex, statement.elementIndex, &element);
            if (storeBack && LastLanguageError == 0)
                SetVariableOfLevel(statement.kind, statement.callLevel, &variable, statement.name);
        }
    }
    ClearValue(&element);
    ClearValue(value);
}

// Stores into one of the context's parameter cells, and needs a context that is not null. The
// value is consumed on each path, including the one where the number has no cell.
void AssignToParameter(const Statement& statement, ValueCell* value, EvalContext* context)
{
    const int32_t n = statement.parameterNumber;
    Handle cells = context->parameterCells;
    // Cells 0 to parameterCount are valid, so a count of 2 allows 0, 1 and 2 and needs room for
    // three cells. A number outside that range drops the value without an error. The size is
    // computed in 64 bits so that the product cannot overflow.
    if (n < 0 || n > context->parameterCount || cells == nullptr
        || int64_t(n + 1) * int64_t(sizeof(ValueCell)) > int64_t(TbGetHandleSize(cells))) {
        ClearValue(value);
        return;
    }
    // Keeps the block in place while cell points into it, because the conversions and clears below
    // may allocate or release memory.
    HandleLockGuard lock(cells);
    ValueCell* cell = reinterpret_cast<ValueCell*>(*cells) + n;
    if (statement.characterIndex != -1) {
        if (!SetCharacter(cell, statement.characterIndex, value))
            Raise(context, kErrNotAText);
        ClearValue(value);
        return;
    }
    // Read before the cell is overwritten. A nonzero kind means the parameter keeps its type and
    // the value is converted to it, while zero lets the parameter take on the type of the value.
    const uint8_t argumentKind = cell->bytes[kCellArgumentKindOffset];
    // Fixed strings of different capacities count as different types. Copying the cell whole would
    // bring in the value's capacity in place of the parameter's own.
    const bool differentStrings = CellType(cell) == kCellFixedString && CellType(value) == kCellFixedString
        && CellWord(cell, kCellFixedCapacityOffset) != CellWord(value, kCellFixedCapacityOffset);
    if (argumentKind != 0 && (CellType(cell) != CellType(value) || differentStrings)) {
        // The conversion may reset the whole cell, so the kind is written again. It consumes the
        // value on success and on failure, which is why nothing is cleared before the return.
        if (ConvertForAssignment(value, cell, context))
            cell->bytes[kCellArgumentKindOffset] = argumentKind;
        return;
    }
    // The value is moved: the old contents are released, the bytes are taken over, and the source
    // is reset so that two cells do not own one handle. The copy also brings the value's argument
    // kind, so the parameter's own is written back last.
    ClearValue(cell);
    std::memcpy(cell, value, sizeof(ValueCell));
    ResetCellFields(value);
    cell->bytes[kCellArgumentKindOffset] = argumentKind;
}

// The byte of a BLOB field at a 0-based index takes the low 8 bits of the
// value; an index outside the field's data changes nothing, but the field
// is written back all the same.
void AssignFieldByte(const ResolvedField& field, int32_t index, const ValueCell* value)
{
    ValueCell current;
    ResetCellFields(&current);
    ReadStatementField(&field, &current);
    if (CellType(&current) != kCellBlob)
        return;
    Handle data = CellHandle(&current, kCellDataHandleOffset);
    if (data == nullptr)
        return;
    // The byte is changed in a duplicate, and the value read from the field is left as it was. If
    // the duplicate cannot be made, the error is reported and the field is not written.
    ValueCell copy;
    ResetCellFields(&copy);
    DuplicateValue(&current, &copy);
    Handle copied = CellHandle(&copy, kCellDataHandleOffset);
    if (CellType(&copy) != kCellBlob || copied == nullptr) {
        ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
        return;
    }
    // The index must lie inside both the handle and the recorded data size, as the two can differ.
    // A value of 300 stores 44, its low 8 bits.
    if (index >= 0 && index < TbGetHandleSize(copied) && index < CellLong(&copy, kCellDataSizeOffset))
        (*copied)[index] = char(uint8_t(ValueToLong(value)));
    WriteStatementField(&field, &copy);
}

// Works on the field in a fixed order: resolve the reference, mark the field, build the value in
// the field's own type, write it. The value is not consumed here; Assign clears it afterwards.
void AssignToField(const Statement& statement, ValueCell* value, EvalContext* context)
{
    ResolvedField field;
    if (!ResolveStatementField(context, statement.fieldReference, &field) || field.field == 0)
        return;
    MarkStatementField(&field);
    if (field.type == kFieldBlob && statement.byteIndex != -1) {
        AssignFieldByte(field, statement.byteIndex, value);
        return;
    }
    ValueCell current;
    ResetCellFields(&current);
    // The field's present contents matter only when a single character is replaced, so the read is
    // skipped for a whole assignment.
    if (statement.characterIndex != -1)
        ReadStatementField(&field, &current);
    ValueCell stored;
    ResetCellFields(&stored);
    // Three outcomes: 0 means stored is ready to write, kErrFieldValue is raised for the caller,
    // and any other result ends the assignment with no write and no further error.
    const int16_t result = FieldValueFor(value, field, statement.characterIndex, &current, &stored);
    if (result == kErrFieldValue) {
        Raise(context, kErrFieldValue);
        return;
    }
    if (result != 0)
        return;
    WriteStatementField(&field, &stored);
}

// Chooses the store and takes over the value: on return it has been moved or released on each
// path, so a caller must not use its contents again.
void Assign(const Statement& statement, ValueCell* value, EvalContext* context)
{
    if (statement.field) {
        AssignToField(statement, value, context);
        ClearValue(value);
        return;
    }
    if (statement.parameter) {
        AssignToParameter(statement, value, context);
        return;
    }
    if (CompiledCodeActive() && statement.kind == kLocalVariable) {
        Raise(context, kErrNotAvailable);
        ClearValue(value);
        return;
    }
    // Tested before the character index because a target can have both. AssignToElement handles a
    // character of an element itself, while the branch after it handles a character of a plain
    // variable.
    if (statement.arrayIndex != -1) {
        AssignToElement(statement, value, context);
        return;
    }
    if (statement.characterIndex != -1) {
        AssignCharacterOfVariable(statement, value, context);
        ClearValue(value);
        return;
    }
    AssignToVariable(statement.kind, statement.name, statement.callLevel, value, context);
}

// Only the commands that give a pointer count as target starts; other commands are run as
// statements. A project method call is left out too, because the main loop runs it and looks for a
// dereference after its result.
bool StartsTarget(const uint8_t* token)
{
    switch (token[0]) {
    case TokField:
    case TokOpenParen:
    case TokProcessVar:
    case TokNameOf:
    case TokParameter:
    case TokLocalVar:
    case TokInterprocessVar:
        return true;
    case TokCommand: {
        const int16_t command = Word(token + 2);
        return command == kCommandTablePointer || command == kCommandFieldPointer
            || command == kCommandFocusedObjectPointer || command == kCommandVariablePointer
            || command == kCommandSelfPointer;
    }
    default:
        return false;
    }
}

// Ended stops the statement on an error. Parsed sends the loop on to the next token. NotATarget
// means the reader is back where it was, and the token has yet to be acted on.
enum class TargetStep { Ended, Parsed, NotATarget };

// Step 1 at a token that may start a target.
TargetStep ParseStatementTarget(EvalContext* context, const uint8_t* token, Statement* statement)
{
    const uint8_t kind = token[0];
    // Kept so that a failed attempt can be undone by moving the reader back to the token.
    const int16_t before = context->position;
    gTargetAccess.arrayIndex = -1;
    // ParseArgumentTarget does not reset this index on entry, and its branch for calls never sets
    // it. Without this line an element index from an earlier target could end up in the new one.
    gTargetAccess.elementIndex = -1;
    ArgumentTarget target;
    int32_t callLevel = 0;
    ParseArgumentTarget(context, &target, &callLevel);
    if (LastLanguageError != 0)
        return TargetStep::Ended;
    if (target.recordType == kTargetField) {
        // For a field the index in braces serves as the byte index, and it is read from the access
        // state that the parse has just left.
        TakeFieldTarget(statement, target.reference, sizeof target.reference, gTargetAccess.arrayIndex);
        return TargetStep::Parsed;
    }
    if (target.recordType == kTargetVariable) {
        TakeVariableTarget(statement, target.reference, target.variableKind, gTargetAccess.arrayIndex,
            gTargetAccess.elementIndex, callLevel);
        return TargetStep::Parsed;
    }
    // A parenthesised expression that designates nothing was evaluated
    // once already: reading its tokens again would run its calls twice.
    // The statement goes on after it, so a target parsed before it still
    // wants its assignment ("x (1)" is refused as "x" alone is).
    if (kind == TokOpenParen && context->position != before)
        return TargetStep::Parsed;
    // A parameter with no dereference after it ends up here. Parsing has read past it, and the
    // main loop needs to see the token again to make the parameter itself the target.
    context->position = before;
    return TargetStep::NotATarget;
}

// A call of a project method that gives a pointer followed by a
// dereference: what the pointer designates becomes the target.
bool TargetFromMethodResult(EvalContext* context, ValueCell* result, Statement* statement)
{
    // The pointer is copied out, and the result cell stays with the caller. When this returns
    // false nothing has been consumed and the statement is unchanged.
    PointedTo pointed;
    const PointerTarget kind = ReadPointer(result, &pointed);
    if (kind == PointerTarget::None || PeekKind(context) != TokDereference)
        return false;
    Consume(context);
    if (kind == PointerTarget::Variable)
        TakeVariableTarget(statement, pointed.name, pointed.kind, pointed.index, -1, 0);
    else
        TakeFieldTarget(statement, pointed.reference, sizeof pointed.reference, -1);
    return true;
}

} // namespace

// --- variables by level ---

void GetVariableOfLevel(uint8_t kind, int32_t callLevel, const unsigned char* name, bool* fixedType,
    ValueCell* value)
{
    // The cell is made undefined before the lookup, so an empty name or a missing variable gives
    // an undefined value and not leftover bytes. AssignToVariable relies on this to tell a new
    // variable from an existing one.
    ResetCellFields(value);
    value->bytes[kCellPayloadOffset] = kCellUndefined;   // not found
    bool fixed = false;
    if (name != nullptr && name[0] != 0) {
        (void)GetVarRefValue(kind, name, value, callLevel);   // not found: undefined
        // The flag sits in shared process state, so it is read directly after the lookup it
        // belongs to.
        fixed = CurrentProcessVariables()->fixedTypeFlag != 0;
    }
    if (fixedType != nullptr)
        *fixedType = fixed;
}

// Takes over the contents of the value. A caller that keeps the cell afterwards resets its fields
// instead of clearing it, because a clear would release what the variable now holds.
void SetVariableOfLevel(uint8_t kind, int32_t callLevel, ValueCell* value, const unsigned char* name)
{
    // A local of a formula run outside any method call has no set to live
    // in: its value goes, as it does when no set holds the local of a key.
    if (name == nullptr || name[0] == 0
        || (kind == kLocalVariableKind && callLevel == 0 && CurrentLocalVariables() == nullptr)) {
        ClearValue(value);
        return;
    }
    // With no variable of that name the cell is released; the statement has
    // no result to give.
    (void)SetVarRefValue(kind, name, value, callLevel);
}

void AssignToParameterNumber(EvalContext* context, int32_t n, ValueCell* value)
{
    Statement statement;
    statement.target = true;
    statement.parameter = true;
    // Clamping comes before the narrowing to 16 bits. Without it 65537 would wrap to 1 and
    // overwrite parameter 1; clamped, it becomes 32767 and is then checked against the parameter
    // count.
    statement.parameterNumber = int16_t(std::clamp<int32_t>(n, -1, INT16_MAX));
    AssignToParameter(statement, value, context);
}

void AssignToElementNumber(EvalContext* context, uint8_t kind, const unsigned char* name, int32_t index,
    ValueCell* value)
{
    Statement statement;
    // An index of -1 is recorded as -2, so this call cannot turn into an assignment of the whole
    // variable.
    TakeVariableTarget(&statement, name, kind, RecordedIndex(index), -1, 0);
    // No tokens were parsed for this target, so the kind and index are entered in the access state
    // by hand before the store.
    NoteVariableTarget(kind);
    gTargetAccess.arrayIndex = statement.arrayIndex;
    Assign(statement, value, context);
}

// Follows the same rules as a written assignment to the variable: a typed variable converts the
// value, and a number given to an existing array sets its current element.
void AssignToVariableTarget(EvalContext* context, uint8_t kind, const unsigned char* name, ValueCell* value)
{
    Statement statement;
    TakeVariableTarget(&statement, name, kind, -1, -1, 0);
    Assign(statement, value, context);
}

// The returned pointer carries an integer key and is no address. It must not be dereferenced, only
// handed to CloseLocalVariableSet, which turns it back into the key.
void* OpenLocalVariableSet()
{
    // The previous set's key comes back to close it.
    return reinterpret_cast<void*>(static_cast<intptr_t>(PushLocalVariables()));
}

void CloseLocalVariableSet(void* previous)
{
    PopLocalVariables(static_cast<int32_t>(reinterpret_cast<intptr_t>(previous)));
}

// --- targets ---

void ParseVariableTarget(unsigned char* name, int32_t* callLevel, EvalContext* context)
{
    // The caller sees one of three results: a name means a variable, an empty name with fieldFound
    // means a field in sFieldSlot, and an empty name without it means that nothing was designated.
    // An error can leave a name behind, so LastLanguageError has to be checked as well.
    gTargetAccess.fieldFound = false;   // its reference is written whole whenever it is found
    gTargetAccess.arrayIndex = -1;
    gTargetAccess.elementIndex = -1;
    gTargetAccess.kind = kProcessVariable;
    name[0] = 0;
    int32_t level = 0;
    if (callLevel != nullptr)
        *callLevel = 0;
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    switch (token[0]) {
    case TokProcessVar:
    case TokInterprocessVar:
    case TokLocalVar: {
        gTargetAccess.kind = token[0] == TokLocalVar ? kLocalVariable
            : token[0] == TokInterprocessVar  ? kInterprocessVariable
                                              : kProcessVariable;
        // The name is copied before the token is consumed, so nothing depends on the token pointer
        // once the reader has moved on.
        unsigned char tokenName[32];
        CopyName(token + 2, tokenName, kMaxTargetName);
        Consume(context);
        CopyName(tokenName, name, kMaxTargetName);
        if (PeekKind(context) == TokOpenBrace) {
            Consume(context);
            int32_t index = -1;
            if (!ReadIndex(context, kErrBraceIndexNotNumeric, &index))
                return;
            gTargetAccess.arrayIndex = RecordedIndex(index);
        }
        break;
    }
    // The variable is named by the text of an expression in parentheses. Its kind stays the
    // process variable default set above, and a result that is not a Text leaves the name empty.
    case TokNameOf: {
        Consume(context);
        if (PeekKind(context) != TokOpenParen)
            return;
        Consume(context);
        ValueCell value;
        ResetCellFields(&value);
        const uint8_t kind = gTargetAccess.kind;
        EvaluateExpression(&value, context);
        gTargetAccess.kind = kind;
        if (CellType(&value) == kCellText)
            ValueToName(&value, name);
        ClearValue(&value);
        // Evaluating the name may have parsed an indexed variable of its own, and its index must
        // not be taken for an index of this target.
        gTargetAccess.arrayIndex = -1;
        break;
    }
    case TokParameter: {
        ValueCell value;
        ResetCellFields(&value);
        // Asks the evaluator to hand back the pointer itself, with the dereference still unread.
        // The check below expects that token to be next.
        StopAtTarget = 1;
        EvaluateExpression(&value, context);
        PointedTo pointed;
        const PointerTarget kind = ReadPointer(&value, &pointed);
        ClearValue(&value);
        // A parameter not used through a pointer is no target for this function. It returns with
        // the name empty, and ParseStatementTarget then rewinds to the parameter.
        if (kind == PointerTarget::None || PeekKind(context) != TokDereference)
            return;
        Consume(context);
        if (kind == PointerTarget::Field) {
            SetFieldSlot(pointed.reference, sizeof pointed.reference);
            return;
        }
        CopyName(pointed.name, name, kMaxTargetName);
        gTargetAccess.kind = pointed.kind;
        // A pointer to an array element brings its own index, so no braces are needed after the
        // dereference to reach that element.
        gTargetAccess.arrayIndex = pointed.index;
        break;
    }
    default:
        return;
    }
    // The chain of indexes and dereferences after the name.
    while (name[0] != 0 && LastLanguageError == 0) {
        // An index is already known here, so another brace selects within that element. For a
        // pointer to element 3 followed by {5}, arrayIndex is 3 and elementIndex becomes 5.
        if (gTargetAccess.arrayIndex != -1 && PeekKind(context) == TokOpenBrace) {
            Consume(context);
            int32_t element = -1;
            if (!ReadIndex(context, kErrIndexNotNumeric, &element))
                return;
            gTargetAccess.elementIndex = RecordedIndex(element);
        }
        // The usual way out: without a dereference, the name and indexes gathered so far are the
        // target.
        if (PeekKind(context) != TokDereference)
            return;
        ValueCell value;
        bool owned = false;
        ReadTargetValue(gTargetAccess.kind, level, name, &value, &owned);
        PointedTo pointed;
        const PointerTarget kind = ReadPointer(&value, &pointed);
        // Noted before the value is cleared. A value that is no pointer leaves the dereference
        // unread for the caller, while a pointer that designates nothing has it consumed and the
        // name emptied.
        const bool isPointer = CellType(&value) == kCellPointer;
        if (owned)
            ClearValue(&value);
        if (!isPointer)
            return;
        Consume(context);
        if (kind == PointerTarget::Field) {
            SetFieldSlot(pointed.reference, sizeof pointed.reference);
            name[0] = 0;
            return;
        }
        if (kind == PointerTarget::None) {
            name[0] = 0;
            return;
        }
        // The designated variable takes the place of the pointer and the loop goes round again. If
        // p points to q and q points to r, two dereferences after p make the name q on the first
        // pass and r on the second, and the third pass returns.
        CopyName(pointed.name, name, kMaxTargetName);
        gTargetAccess.kind = pointed.kind;
        gTargetAccess.arrayIndex = pointed.index;
        gTargetAccess.elementIndex = -1;
        level = 0;
        if (callLevel != nullptr)
            *callLevel = 0;
        // Braces right after a dereference are the array index only when the pointer brought none.
        // Otherwise they are left for the top of the loop, which reads them as the element index.
        if (gTargetAccess.arrayIndex == -1 && PeekKind(context) == TokOpenBrace) {
            Consume(context);
            int32_t index = -1;
            if (!ReadIndex(context, kErrIndexNotNumeric, &index))
                return;
            gTargetAccess.arrayIndex = RecordedIndex(index);
        }
    }
}

void ParseFieldTarget(EvalContext* context, ArgumentTarget* target)
{
    gTargetAccess.arrayIndex = -1;
    *target = ArgumentTarget{};
    bool found = false;
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    switch (token[0]) {
    case TokField: {
        NextEvalToken(context, &token);
        // The reference starts after the token's first two bytes. The cap keeps a longer token
        // inside the target, and a shorter one leaves zeros behind it.
        const int32_t size = std::min<int32_t>(TokenSize(token) - 2, sizeof target->reference);
        if (size > 0)
            std::memcpy(target->reference, token + 2, size_t(size));
        found = true;
        break;
    }
    case TokProcessVar:
    case TokLocalVar:
    case TokInterprocessVar: {
        unsigned char name[kMaxValueName + 2];
        ParseVariableTarget(name, nullptr, context);
        // A variable counts here only when its chain of pointers ends at a field. One that ends at
        // another variable leaves found false, and the result is kTargetNone.
        if (gTargetAccess.fieldFound) {
            std::memcpy(target->reference, sFieldSlot.reference, sizeof sFieldSlot.reference);
            found = true;
        }
        break;
    }
    default: {
        ValueCell value;
        ResetCellFields(&value);
        StopAtTarget = 1;
        EvaluateExpression(&value, context);
        PointedTo pointed;
        // The pointer is read and its reference copied before ClearValue releases the cell below.
        if (ReadPointer(&value, &pointed) == PointerTarget::Field && PeekKind(context) == TokDereference) {
            Consume(context);
            std::memcpy(target->reference, pointed.reference, sizeof pointed.reference);
            found = true;
        }
        ClearValue(&value);
        break;
    }
    }
    if (!found || LastLanguageError != 0) {
        target->recordType = kTargetNone;
        return;
    }
    target->recordType = kTargetField;
    if (PeekKind(context) == TokOpenBrace) {
        Consume(context);
        int32_t index = -1;
        if (ReadIndex(context, kErrBraceIndexNotNumeric, &index))
            gTargetAccess.arrayIndex = RecordedIndex(index);
    }
    target->elementIndex = gTargetAccess.arrayIndex;
}

void ParseArgumentTarget(EvalContext* context, ArgumentTarget* target, int32_t* callLevel)
{
    gTargetAccess.arrayIndex = -1;
    *target = ArgumentTarget{};
    if (callLevel != nullptr)
        *callLevel = 0;
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    switch (token[0]) {
    // These can designate something only through a pointer they return, so they are evaluated in
    // full. By the time the result proves to be no pointer any calls have already run, which is
    // why ParseStatementTarget does not rewind past a parenthesis.
    case TokCommand:
    case TokOpenParen:
    case TokMethodCall:
    case TokPluginCommand: {
        ValueCell value;
        ResetCellFields(&value);
        StopAtTarget = 1;
        EvaluateExpression(&value, context);
        PointedTo pointed;
        const PointerTarget kind = ReadPointer(&value, &pointed);
        ClearValue(&value);
        if (LastLanguageError != 0 || kind == PointerTarget::None || PeekKind(context) != TokDereference)
            return;
        Consume(context);
        if (kind == PointerTarget::Field) {
            target->recordType = kTargetField;
            std::memcpy(target->reference, pointed.reference, sizeof pointed.reference);
            return;
        }
        target->recordType = kTargetVariable;
        CopyName(pointed.name, target->reference, kMaxTargetName);
        target->variableKind = pointed.kind;
        // In a variable target this member holds the array index, not the index within an element.
        target->elementIndex = pointed.index;
        gTargetAccess.kind = pointed.kind;
        if (pointed.index == -1 && PeekKind(context) == TokOpenBrace) {
            Consume(context);
            int32_t index = -1;
            if (ReadIndex(context, kErrIndexNotNumeric, &index))
                index = RecordedIndex(index);
            target->elementIndex = index;
        }
        // The index is entered in the access state as well, because ParseStatementTarget takes it
        // from there and not from the target.
        gTargetAccess.arrayIndex = target->elementIndex;
        return;
    }
    case TokField:
        ParseFieldTarget(context, target);
        return;
    case TokProcessVar:
    case TokNameOf:
    case TokParameter:
    case TokLocalVar:
    case TokInterprocessVar: {
        unsigned char name[kMaxValueName + 2];
        int32_t level = 0;
        ParseVariableTarget(name, &level, context);
        if (gTargetAccess.fieldFound) {
            target->recordType = kTargetField;
            std::memcpy(target->reference, sFieldSlot.reference, sizeof sFieldSlot.reference);
            // The dereference that led to the field has been consumed, so braces at this point
            // index the field itself.
            if (PeekKind(context) == TokOpenBrace) {
                Consume(context);
                int32_t index = -1;
                if (ReadIndex(context, kErrBraceIndexNotNumeric, &index))
                    gTargetAccess.arrayIndex = RecordedIndex(index);
            }
            target->elementIndex = gTargetAccess.arrayIndex;
            return;
        }
        if (name[0] == 0)
            return;
        target->recordType = kTargetVariable;
        CopyName(name, target->reference, kMaxTargetName);
        target->elementIndex = gTargetAccess.arrayIndex;
        target->variableKind = gTargetAccess.kind;
        target->callLevel = level;
        if (callLevel != nullptr)
            *callLevel = level;
        return;
    }
    default:
        return;
    }
}

// --- assignment ---

namespace {

// An Integer cell keeps only the low 16 bits, so 70000 is stored as 4464. The other types given
// here keep all 32 bits.
void MakeNumber(ValueCell* out, uint8_t type, int32_t n)
{
    SetCellType(out, type);
    if (type == kCellInteger)
        SetCellWord(out, kCellValueOffset, int16_t(n));
    else
        SetCellLong(out, kCellValueOffset, n);
}

// A text field's or an alpha field's value after an assignment of the
// characters, or of one character at the index.
int16_t TextForField(const ValueCell* value, const ResolvedField& field, int32_t characterIndex,
    const ValueCell* current, ValueCell* out)
{
    const bool alpha = field.type == kFieldAlpha;
    if (characterIndex != -1) {
        // Only that character of the field's current value changes.
        unsigned char character = 0;
        if (!FirstCharacter(value, &character) || CellType(current) != kCellText || characterIndex < 1)
            return -1;
        const int32_t length = CellWord(current, kCellTextLengthOffset);
        // A position beyond the current text changes nothing, as does one above kMaxAlphaLength in
        // an alpha field. The result of -1 tells AssignToField to skip the write without raising
        // an error.
        if ((alpha && characterIndex > kMaxAlphaLength) || characterIndex > length)
            return -1;
        DuplicateValue(current, out);
        Handle text = CellHandle(out, kCellTextHandleOffset);
        // The duplicate is checked before it is written to, because a failed copy could leave no
        // handle or one too short for the index.
        if (CellType(out) != kCellText || text == nullptr || TbGetHandleSize(text) < characterIndex) {
            ClearValue(out);
            ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
            return -1;
        }
        (*text)[characterIndex - 1] = char(character);
        return 0;
    }
    if (alpha || CellType(value) == kCellFixedString) {
        unsigned char string[256];
        // Only string kinds reach here; any other gives the empty string.
        (void)ValueToPString(value, string);
        // An alpha field is cut twice: for a declared length of 20, a 35-character text ends up
        // with 20. A negative declared length counts as 0. A text field given a FixedString gets
        // only the first cut.
        int32_t length = std::min<int32_t>(string[0], kMaxAlphaLength);
        if (alpha)
            length = std::min<int32_t>(length, std::max<int32_t>(field.declaredLength, 0));
        string[0] = uint8_t(length);
        PStringToTextValue(string, out);
        return 0;
    }
    DuplicateValue(value, out);
    if (CellType(out) != kCellText) {
        // The copy could not be made: the field becomes empty.
        ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
        ResetCellFields(out);
        PStringToTextValue(reinterpret_cast<const unsigned char*>(""), out);
    }
    return 0;
}

// A picture or BLOB field takes its own copy; a size above 32767 is
// stored as -1.
int16_t DataForField(const ValueCell* value, uint8_t type, ValueCell* out)
{
    DuplicateValue(value, out);
    // When the copy fails, the result is an empty cell of the right type and a return of 0, so the
    // field is still written and loses its earlier contents.
    if (CellType(out) != type) {
        ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
        ResetCellFields(out);
        SetCellType(out, type);
        return 0;
    }
    if (CellLong(out, kCellDataSizeOffset) > kLargestCountedData)
        SetCellLong(out, kCellDataSizeOffset, -1);
    return 0;
}

} // namespace

int16_t FieldValueFor(const ValueCell* value, const ResolvedField& field, int32_t characterIndex,
    const ValueCell* current, ValueCell* out)
{
    // Builds the value to store in out and leaves value unchanged. It returns 0 when out is ready,
    // kErrFieldValue when the two types do not go together, and -1 when nothing is to be stored
    // and no such error is due.
    ResetCellFields(out);
    const int16_t type = field.type;
    const uint8_t from = CellType(value);
    switch (from) {
    case kCellReal: {
        const double real = CellReal(value, kCellValueOffset);
        if (type == kFieldReal) {
            SetCellType(out, kCellReal);
            SetCellReal(out, kCellValueOffset, real);
        } else if (type == kFieldInteger) {
            MakeNumber(out, kCellInteger, RealToLong(real));
        } else if (type == kFieldLongint || type == kFieldTime) {
            MakeNumber(out, type == kFieldLongint ? kCellLongint : kCellTime, RealToLong(real));
        } else if (type == kFieldLong64) {
            SetCellType(out, kCellLong64);
        } else {
            return kErrFieldValue;
        }
        return 0;
    }
    case kCellLongint:
    case kCellTime: {
        const int32_t n = CellLong(value, kCellValueOffset);
        if (type == kFieldReal) {
            SetCellType(out, kCellReal);
            SetCellReal(out, kCellValueOffset, double(n));
        } else if (type == kFieldInteger && from == kCellLongint) {
            // An Integer field accepts a Longint but refuses a Time, although both arrive through
            // this case.
            MakeNumber(out, kCellInteger, n);
        } else if (type == kFieldLongint || type == kFieldTime) {
            MakeNumber(out, type == kFieldLongint ? kCellLongint : kCellTime, n);
        } else if (type == kFieldLong64) {
            SetCellType(out, kCellLong64);
        } else {
            return kErrFieldValue;
        }
        return 0;
    }
    case kCellLong64:
        if (type == kFieldReal) {
            SetCellType(out, kCellReal);
        } else if (type == kFieldInteger || type == kFieldLongint || type == kFieldTime) {
            // A Long64 gives 0 in the narrower number fields. Only a Long64 field takes over the
            // number itself.
            MakeNumber(out, type == kFieldInteger ? kCellInteger : type == kFieldLongint ? kCellLongint : kCellTime, 0);
        } else if (type == kFieldLong64) {
            std::memcpy(out, value, sizeof(ValueCell));
            // The kind describes a parameter cell and has no meaning in a field, so it is removed
            // from the copied cell.
            out->bytes[kCellArgumentKindOffset] = 0;
        } else {
            return kErrFieldValue;
        }
        return 0;
    case kCellText:
    case kCellFixedString:
        if (type != kFieldAlpha && type != kFieldText)
            return kErrFieldValue;
        return TextForField(value, field, characterIndex, current, out);
    case kCellDate:
        if (type != kFieldDate)
            return kErrFieldValue;
        SetCellType(out, kCellDate);
        std::memcpy(out->bytes + kCellDateOffset, value->bytes + kCellDateOffset, 6);
        return 0;
    case kCellBoolean: {
        const bool truth = value->bytes[kCellValueOffset] != 0;
        if (type == kFieldBoolean) {
            SetCellType(out, kCellBoolean);
            out->bytes[kCellValueOffset] = truth ? 1 : 0;
        } else if (type == kFieldInteger) {
            // A Boolean fits an Integer field as 1 or 0, while the Longint, Time and Real fields
            // refuse it.
            MakeNumber(out, kCellInteger, truth ? 1 : 0);
        } else {
            return kErrFieldValue;
        }
        return 0;
    }
    case kCellPicture:
        return type == kFieldPicture ? DataForField(value, kCellPicture, out) : kErrFieldValue;
    case kCellBlob:
        return type == kFieldBlob ? DataForField(value, kCellBlob, out) : kErrFieldValue;
    default:
        // Pointers and the other kinds store nothing, and say nothing.
        return -1;
    }
}

bool ConvertForAssignment(ValueCell* value, ValueCell* destination, EvalContext* context)
{
    // The destination's type decides the conversion, and the destination keeps that type. The
    // value is released or moved on each path, even when the conversion is refused, so callers do
    // not clear it again.
    const uint8_t from = CellType(value);
    const uint8_t to = CellType(destination);
    const bool number = from == kCellReal || from == kCellLongint || from == kCellTime || from == kCellLong64;
    const bool text = from == kCellText || from == kCellFixedString;
    auto numberAsReal = [&] {
        if (from == kCellReal)
            return CellReal(value, kCellValueOffset);
        if (from == kCellLong64)
            return 0.0;
        return double(CellLong(value, kCellValueOffset));
    };
    bool done = false;
    switch (to) {
    case kCellReal:
        if (number) {
            // Only the number is overwritten, so the type and argument kind already in the
            // destination stay as they are.
            SetCellReal(destination, kCellValueOffset, numberAsReal());
            done = true;
        }
        break;
    case kCellLongint:
    case kCellTime:
        if (number) {
            int32_t n = 0;
            if (from == kCellReal)
                n = RealToLong(CellReal(value, kCellValueOffset));
            else if (from != kCellLong64)
                n = CellLong(value, kCellValueOffset);
            SetCellLong(destination, kCellValueOffset, n);
            done = true;
        }
        break;
    case kCellLong64:
        if (number) {
            if (from == kCellLong64)
                std::memcpy(destination->bytes + kCellValueOffset, value->bytes + kCellValueOffset, 8);
            else
                std::memset(destination->bytes + kCellValueOffset, 0, 8);
            done = true;
        }
        break;
    case kCellText:
        if (from == kCellFixedString) {
            unsigned char string[256];
            // Only string kinds reach here; any other gives the empty string.
            (void)ValueToPString(value, string);
            // The characters have been taken into string by now, so the old text can be released.
            // The reset also drops the cell's argument kind, which AssignToParameter puts back
            // afterwards.
            ClearValue(destination);
            ResetCellFields(destination);
            PStringToTextValue(string, destination);
            done = true;
        }
        break;
    case kCellFixedString:
        if (text) {
            unsigned char string[256];
            // Only string kinds reach here; any other gives the empty string.
            (void)ValueToPString(value, string);
            // PStringToTextValue cuts the string to the capacity.
            PStringToTextValue(string, destination);
            done = true;
        }
        break;
    default:
        break;
    }
    if (done) {
        ClearValue(value);
        return true;
    }
    // Reached by pairs the switch does not convert, such as Text to Text or Date to Date. Number
    // pairs and fixed strings have already been handled above.
    if (from == to) {
        // The same type: the value moves into the destination.
        const uint8_t argumentKind = destination->bytes[kCellArgumentKindOffset];
        ClearValue(destination);
        CopyCellFields(destination, value);
        destination->bytes[kCellArgumentKindOffset] = argumentKind;
        ResetCellFields(value);
        return true;
    }
    Raise(context, kErrCannotConvert);
    ClearValue(value);
    return false;
}

void AssignToVariable(uint8_t kind, const unsigned char* name, int32_t callLevel, ValueCell* value,
    EvalContext* context)
{
    ValueCell current;
    bool fixedType = false;
    GetVariableOfLevel(kind, callLevel, name, &fixedType, &current);
    const uint8_t type = CellType(&current);
    // An undefined variable sets no type to respect, so it takes the value as it comes. The
    // contents now belong to the variable, and the local cell is reset instead of cleared.
    if (type == kCellUndefined) {
        SetVariableOfLevel(kind, callLevel, value, name);
        ResetCellFields(value);
        return;
    }
    if (IsArrayCellType(type)) {
        // A number sets the array's current element.
        if (IsIndexNumber(value)) {
            SetCellWord(&current, kCellArrayCurrentOffset, int16_t(IndexOf(value)));
            SetVariableOfLevel(kind, callLevel, &current, name);
        }
        // A value that is no index number is dropped without an error. The array itself is never
        // replaced by this assignment.
        ClearValue(value);
        return;
    }
    if (fixedType) {
        // The conversion changes current in place, and storing it gives the variable its new value
        // in the old type. When the conversion is refused, its error is raised and nothing is
        // stored.
        if (ConvertForAssignment(value, &current, context))
            SetVariableOfLevel(kind, callLevel, &current, name);
        return;
    }
    // The new value goes in first. The copy taken at the start still refers to the old contents,
    // so clearing it last releases them.
    SetVariableOfLevel(kind, callLevel, value, name);
    ResetCellFields(value);
    ClearValue(&current);
}

// --- the statement ---

void ExecuteStatement(EvalContext* context, uint8_t noCode)
{
    if (noCode != 0 || context == nullptr)
        return;
    Statement statement;
    for (;;) {
        // Tested on each pass, so an error raised by the previous step ends the statement before
        // another token is read.
        if (LastLanguageError != 0)
            return;
        const uint8_t* token = nullptr;
        PeekEvalToken(context, &token);
        // A second target before the assignment replaces the first, since taking a target resets
        // the whole statement.
        if (StartsTarget(token)) {
            const TargetStep step = ParseStatementTarget(context, token, &statement);
            if (step == TargetStep::Ended)
                return;
            if (step == TargetStep::Parsed)
                continue;
            // Peeked again because the attempt has moved the reader forward and back, and the
            // earlier token pointer may no longer be valid.
            PeekEvalToken(context, &token);
        }
        switch (token[0]) {
        case TokEnd:
            if (statement.target)
                RaiseEvalError(context, kErrStatementTarget);
            return;
        case TokUnknownName:
            RaiseEvalError(context, kErrUnknownName);
            return;
        case TokComment:
            return;
        default:
            break;
        }
        NextEvalToken(context, &token);
        switch (token[0]) {
        // Only a parameter without a dereference reaches this point, so the target is the
        // parameter's own cell and not something it points to.
        case TokParameter: {
            if (CompiledCodeActive()) {
                RaiseEvalError(context, kErrNotAvailable);
                return;
            }
            int32_t n = Word(token + 2);
            // -1 in the token means that the number is computed: an expression in braces must
            // follow and supplies it.
            if (n == -1) {
                if (PeekKind(context) != TokOpenBrace) {
                    RaiseEvalError(context, kErrBraceIndexNotNumeric);
                    return;
                }
                Consume(context);
                if (!ReadIndex(context, kErrBraceIndexNotNumeric, &n))
                    return;
            }
            statement = Statement{};
            statement.target = true;
            statement.parameter = true;
            statement.parameterNumber = int16_t(std::clamp<int32_t>(n, -1, INT16_MAX));
            break;
        }
        case TokOpenCharIndex: {
            int32_t index = -1;
            if (!ReadIndex(context, kErrIndexNotNumeric, &index))
                return;
            // Added to the target already taken, without resetting it, so the name and array index
            // gathered before stay in force.
            statement.characterIndex = RecordedIndex(index);
            break;
        }
        case TokCommand:
            if (statement.target)
                RaiseEvalError(context, kErrStatementTarget);
            else
                ExecuteCommandStatement(context, Word(token + 2));
            return;
        case TokMethodCall: {
            if (statement.target) {
                RaiseEvalError(context, kErrStatementTarget);
                return;
            }
            unsigned char name[32];
            CopyName(token + 2, name, kMaxTargetName);
            ValueCell result;
            ResetCellFields(&result);
            CallProjectMethod(context, name, &result);
            // The error test comes first, so the result of a failed call is never read as a
            // pointer. When a target is found the loop goes on to look for the assignment;
            // otherwise the call was the whole statement.
            const bool pointed = LastLanguageError == 0 && TargetFromMethodResult(context, &result, &statement);
            ClearValue(&result);
            if (!pointed)
                return;
            break;
        }
        case TokPluginCommand:
            if (statement.target)
                RaiseEvalError(context, kErrStatementTarget);
            else
                ExecutePluginStatement(token, context);
            return;
        case TokAssign: {
            // Without a target the assignment token is read over and the loop goes on.
            if (!statement.target)
                break;
            ValueCell value;
            ResetCellFields(&value);
            // The target was copied into statement before this point, so the right-hand side may
            // parse targets of its own and overwrite the access state without changing where the
            // value goes.
            EvaluateExpression(&value, context);
            if (LastLanguageError == 0)
                Assign(statement, &value, context);
            // Releases whatever a failed evaluation left behind. After Assign nothing remains in
            // the cell to release.
            ClearValue(&value);
            return;
        }
        default:
            break;
        }
    }
}
