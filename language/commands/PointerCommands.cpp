// Pointer commands. A pointer value owns its target block; the result cell
// takes a new block every time, so two pointers never share one.
#include "language/commands/PointerCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "db/StructureSync.h"
#include "db/TableState.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/PStr.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint8_t kFieldTypeSubtable = 7;
// Pascal strings: the first byte is the length, so the characters to compare or append start at
// index 1.
const unsigned char kInterprocessPrefix[] = "\2<>";
const unsigned char kLocalPrefix[] = "\1$";

// Gives 0 when there is no structure, which makes every range check against it fail.
int16_t TableCount()
{
    const VStructure* structure = DatabaseStructure();
    return structure != nullptr ? structure->CountTables() : int16_t(0);
}

// The range check comes first and short-circuits, so DatabaseStructure() is dereferenced only when
// TableCount() has already found a structure with that table.
const VTableDef* TableDefinition(int16_t table)
{
    return table >= 1 && table <= TableCount() ? DatabaseStructure()->TableDef(table) : nullptr;
}

// The record is a plain byte block. Copying the two bytes avoids reading it through a cast int16_t
// pointer, and the word is in the machine's own byte order, as WriteWord stores it.
int16_t ReadWord(const unsigned char* bytes, int32_t offset)
{
    int16_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

void WriteWord(unsigned char* bytes, int32_t offset, int16_t value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// The result becomes a pointer to a new target block filled by the caller;
// null (result unchanged) when memory is short.
unsigned char* NewPointerResult(CommandFrame* frame)
{
    ValueCell made;
    // Callers write only the bytes that matter to them; the rest of the target stays as this blank
    // record sets it.
    MakePointerCell(PointerRecord{}, &made);
    Handle target = CellHandle(&made, kCellPointerHandleOffset);
    if (target == nullptr)
        return nullptr;
    // The old result is cleared only once the new block exists, so a memory shortage leaves it
    // untouched. The cell copy then hands the block to the result, which is why made is not
    // cleared afterwards.
    ClearValue(frame->result);
    *frame->result = made;
    // This address points into the result's own block, so callers fill it at once, before anything
    // can replace the result.
    return reinterpret_cast<unsigned char*>(*target);
}

// Byte 0 is not written here: the blank record from NewPointerResult has to mark the target as a
// field or table. Field 0 makes it a pointer to the table itself.
unsigned char* NewFieldTarget(CommandFrame* frame, int16_t table, int16_t field)
{
    unsigned char* target = NewPointerResult(frame);
    if (target != nullptr) {
        WriteWord(target, kTargetFieldOffset, field);
        WriteWord(target, kTargetTableOffset, table);
    }
    return target;
}

// The target of pointer argument n: null for a value that is no pointer,
// *isPointer false then; a nil handle gives null with *isPointer true.
const unsigned char* PointerTarget(const CommandFrame* frame, int16_t n, bool* isPointer)
{
    const ValueCell* value = ArgValue(frame, n);
    *isPointer = value != nullptr && CellType(value) == kCellPointer;
    if (!*isPointer)
        return nullptr;
    Handle target = CellHandle(value, kCellPointerHandleOffset);
    // A block shorter than a whole record is treated like a nil handle, so callers may read at any
    // record offset without checking the size again.
    if (target == nullptr || *target == nullptr || TbGetHandleSize(target) < kPointerTargetBytes)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(*target);
}

// Appends a Pascal string, cut to 255 characters.
void AppendName(unsigned char* name, const unsigned char* more)
{
    // The sum is computed as int and cannot wrap: with 250 characters held and 10 more to add, 260
    // exceeds 255 and only 5 are copied.
    const int32_t count = name[0] + more[0] > 255 ? 255 - name[0] : more[0];
    std::memcpy(name + 1 + name[0], more + 1, size_t(count));
    name[0] = uint8_t(name[0] + count);
}

// A null target counts as nil, and PointerTarget also returns null for an argument that is no
// pointer, so such a value is reported as nil too.
bool IsNilTarget(const unsigned char* target)
{
    if (target == nullptr)
        return true;
    // For a variable only the length byte of the name decides; kind and index are ignored.
    if (target[0] != 0)
        return target[kTargetNameOffset] == 0;
    // Both numbers must be 0: table 3 with field 0 is a valid pointer to a table.
    return ReadWord(target, kTargetFieldOffset) == 0 && ReadWord(target, kTargetTableOffset) == 0;
}

// A number argument (a Longint, or a Real rounded) as a table or field
// number; out of the 16-bit range gives 0.
int16_t NumberArgument(const CommandFrame* frame, int16_t n)
{
    const int32_t number = GetArgLong(frame, n);
    // Without this check a plain cast would wrap 70000 to 4464, which could be a real table. The 0
    // is refused by the callers' range checks instead.
    return number >= -32768 && number <= 32767 ? int16_t(number) : int16_t(0);
}

} // namespace

// One pass finds the braces, and the name is changed only after every check has passed. For
// "items{12}" (length 9) the braces are at 6 and 9, so *index becomes 12 and the length 5.
bool SplitVariableIndex(unsigned char* name, int32_t* index)
{
    *index = -1;
    int16_t open = 0;
    int16_t close = 0;
    for (int16_t i = 1; i <= name[0]; ++i) {
        if (name[i] == '{') {
            if (open != 0)
                return false;
            open = i;
        } else if (name[i] == '}') {
            if (close != 0)
                return false;
            close = i;
        }
    }
    if (open == 0 && close == 0)
        return true;
    // The closing brace must be the last character, and at least one character must stand between
    // the two. This also refuses a closing brace that comes before the opening one.
    if (open == 0 || close != name[0] || close <= open + 1)
        return false;
    for (int16_t i = open + 1; i < close; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    // INT32_MAX has ten digits, so more are refused here, leading zeros included. This also keeps
    // the int64_t sum below from overflowing.
    if (close - open - 1 > 10)
        return false;
    int64_t number = 0;
    for (int16_t i = open + 1; i < close; ++i)
        number = number * 10 + (name[i] - '0');
    if (number > INT32_MAX)
        return false;
    *index = int32_t(number);
    name[0] = uint8_t(open - 1);
    return true;
}

// This client runs every method interpreted: the compiled-code steps
// (encoded names handed to and back from the compiled runtime) never
// apply, here and in CmdResolvePointer.
void CmdPointerFromName(CommandFrame* frame)
{
    unsigned char name[256] = {};
    const ValueCell* value = ArgValue(frame, 1);
    if (value == nullptr)
        return;
    if (CellType(value) == kCellFixedString)
        GetArgPString(frame, 1, name);
    else
        ValueToName(value, name);
    NormalizeInterprocessPrefix(name);
    int32_t index = -1;
    // The index is split off before the name is cut to 31 characters, so a long name does not lose
    // its braces to the cut.
    if (!SplitVariableIndex(name, &index)) {
        RaiseCommandError(kErrBadVariableName);
        return;
    }
    uint8_t kind = kArgProcessVariable;
    if (name[0] >= kInterprocessPrefix[0] && std::memcmp(name + 1, kInterprocessPrefix + 1, kInterprocessPrefix[0]) == 0) {
        kind = kArgInterprocessVariable;
        PStrDelete(name, 1, kInterprocessPrefix[0]);
    }
    // Cut after the prefix is gone, so all 31 characters belong to the name itself. The name area
    // runs from byte 2 to 33 and the index follows at 34, so a longer name would run into it.
    if (name[0] > kMaxTargetName)
        name[0] = kMaxTargetName;
    unsigned char* target = NewPointerResult(frame);
    if (target == nullptr)
        return;
    target[0] = 1;
    target[kTargetVariableKindOffset] = kind;
    std::memcpy(target + kTargetNameOffset, name, name[0] + 1u);
    std::memcpy(target + kTargetIndexOffset, &index, sizeof index);
}

void CmdIsNilPointer(CommandFrame* frame)
{
    bool isPointer = false;
    const unsigned char* target = PointerTarget(frame, 1, &isPointer);
    SetResultBooleanValue(frame, IsNilTarget(target));
}

// The second output is the array index for a variable (-1 for none) and the table number
// otherwise; the third is always 0 for a variable. A value that is no pointer, or a nil handle,
// gives an empty name and two zeros.
void CmdResolvePointer(CommandFrame* frame)
{
    bool isPointer = false;
    const unsigned char* target = PointerTarget(frame, 1, &isPointer);
    unsigned char name[256] = {};
    int32_t second = 0;
    int32_t third = 0;
    if (target != nullptr && target[0] != 0) {
        const uint8_t kind = target[kTargetVariableKindOffset];
        // Puts back the prefix that the record keeps only as a kind; any other kind is a process
        // variable, whose name has none.
        const unsigned char* prefix = kind == 0 ? kLocalPrefix : kind == 2 ? kInterprocessPrefix : nullptr;
        if (prefix != nullptr)
            AppendName(name, prefix);
        unsigned char stored[33] = {};
        std::memcpy(stored, target + kTargetNameOffset, 32);
        // Only 32 bytes were copied, the length and 31 characters, so a larger stored length must
        // not reach AppendName.
        if (stored[0] > kMaxTargetName)
            stored[0] = kMaxTargetName;
        AppendName(name, stored);
        std::memcpy(&second, target + kTargetIndexOffset, sizeof second);
    } else if (target != nullptr) {
        second = ReadWord(target, kTargetTableOffset);
        third = ReadWord(target, kTargetFieldOffset);
    }
    // Everything is in locals by now, so target is not read again once the output variables start
    // to change. An error stops the remaining writes.
    SetVarArgString(frame, 2, name);
    if (LastLanguageError != 0)
        return;
    SetVarArgLong(frame, 3, second);
    if (LastLanguageError != 0)
        return;
    SetVarArgLong(frame, 4, third);
}

void SetResultFieldPointer(CommandFrame* frame, int16_t table, int16_t field)
{
    (void)NewFieldTarget(frame, table, field);   // without memory the result stays nil
}

void SetResultVariablePointer(CommandFrame* frame, uint8_t kind, const unsigned char* name, int32_t index)
{
    unsigned char* target = NewPointerResult(frame);
    if (target == nullptr)
        return;
    target[0] = 1;
    target[kTargetVariableKindOffset] = kind;
    if (name != nullptr)
        std::memcpy(target + kTargetNameOffset, name, std::min<size_t>(name[0], kMaxTargetName) + 1u);
    // The copy above brought the original length byte along. For a 40-character name it still says
    // 40 although 31 characters were stored, so it is corrected here.
    if (name != nullptr && name[0] > kMaxTargetName)
        target[kTargetNameOffset] = kMaxTargetName;
    std::memcpy(target + kTargetIndexOffset, &index, sizeof index);
}

void CmdDefaultTablePointer(CommandFrame* frame)
{
    const MethodFrame* call = CurrentMethodFrame;
    // Table 0 stands for no running method or a method without a table, and leads to the nil
    // pointer below.
    const int16_t table = call != nullptr && call->tableNumber > 0 ? call->tableNumber : int16_t(0);
    if (table != 0) {
        (void)NewFieldTarget(frame, table, 0);   // without memory the result stays nil
        return;
    }
    SetResultVariablePointer(frame, kArgProcessVariable, nullptr, -1);
}

// One handler for three commands, told apart by commandNumber. Command 252 works both ways: a
// pointer gives the table's number, and a number or a table reference gives a pointer.
void CmdTablePointerOrNumber(CommandFrame* frame)
{
    SyncStructureDefinitions();
    bool isPointer = false;
    const unsigned char* target = PointerTarget(frame, 1, &isPointer);
    int16_t table = 0;
    if (isPointer) {
        // Only a table pointer passes; variable and field targets are refused. A target with table
        // and field both 0 passes as table 0: command 252 answers 0 for it, while the other two
        // fail the range check below.
        if (target == nullptr || target[0] != 0 || ReadWord(target, kTargetFieldOffset) != 0) {
            RaiseCommandError(kErrBadPointer);
            return;
        }
        table = ReadWord(target, kTargetTableOffset);
        if (frame->commandNumber == kCommandTablePointerOrNumber) {
            SetResultLong(frame, table);
            return;
        }
    } else if (ArgValue(frame, 1) != nullptr) {
        table = NumberArgument(frame, 1);
    } else {
        table = TableReferenceArgument(frame, 1);
    }
    if (table < 1 || table > TableCount()) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    if (frame->commandNumber == kCommandTablePointerOrNumber) {
        (void)NewFieldTarget(frame, table, 0);   // without memory the result stays nil
    } else if (frame->commandNumber == kCommandTableNumber) {
        SetResultLong(frame, table);
    } else {
        unsigned char name[32] = {};
        DatabaseStructure()->TableName(table, name);
        SetResultString(frame, name);
    }
}

// A pointer gives the field's number or name; numbers give a pointer or a name. The numbers are
// checked against the structure only after both forms have been reduced to table, field and
// subfield.
void CmdFieldPointerOrNumber(CommandFrame* frame)
{
    SyncStructureDefinitions();
    bool isPointer = false;
    const unsigned char* target = PointerTarget(frame, 1, &isPointer);
    const bool wantsName = frame->commandNumber == kCommandFieldName;
    int16_t table = 0;
    int16_t field = 0;
    int16_t subfield = 0;
    if (isPointer) {
        if (target == nullptr || target[0] != 0) {
            // A variable pointer names no field.
            if (wantsName) {
                unsigned char empty[2] = {};
                SetResultString(frame, empty);
            } else {
                SetResultLong(frame, 0);
            }
            return;
        }
        table = ReadWord(target, kTargetTableOffset);
        field = ReadWord(target, kTargetFieldOffset);
        // The subfield word counts only when the depth is above 0; otherwise subfield stays 0,
        // which means none from here on.
        if (ReadWord(target, kTargetDepthOffset) > 0)
            subfield = ReadWord(target, kTargetSubfieldOffset);
        if (!wantsName) {
            // Answered straight from the record, without looking the field up in the structure.
            SetResultLong(frame, field);
            return;
        }
    } else {
        table = NumberArgument(frame, 1);
        // A missing second argument becomes field 0, which the range check below refuses.
        field = frame->argumentCount >= 2 ? NumberArgument(frame, 2) : int16_t(0);
        if (frame->argumentCount >= 3 && !IsArgOmitted(frame, 3))
            subfield = NumberArgument(frame, 3);
        // A third argument that is omitted, zero or out of the 16-bit range is an error. Otherwise
        // its 0 would be taken for "no subfield" and the parent field returned.
        if (frame->argumentCount >= 3 && subfield == 0) {
            RaiseCommandError(kErrBadTableOrField);
            return;
        }
    }
    const VTableDef* definition = TableDefinition(table);
    if (definition == nullptr || field < 1 || field > definition->CountFields()) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    const VTableDef* subtable = nullptr;
    if (subfield != 0) {
        // Subtable is asked only of a field of the subtable type; any other field leaves null and
        // raises the error.
        subtable = definition->FieldType(field) == kFieldTypeSubtable ? definition->Subtable(field) : nullptr;
        if (subtable == nullptr || subfield < 1 || subfield > subtable->CountFields()) {
            RaiseCommandError(kErrBadTableOrField);
            return;
        }
    }
    if (wantsName) {
        unsigned char name[32] = {};
        if (subtable != nullptr)
            subtable->FieldName(subfield, name);
        else
            definition->FieldName(field, name);
        SetResultString(frame, name);
        return;
    }
    unsigned char* made = NewFieldTarget(frame, table, field);
    // Depth and subfield are written together, since the reading side ignores the subfield while
    // the depth is 0.
    if (made != nullptr && subfield != 0) {
        WriteWord(made, kTargetDepthOffset, 1);
        WriteWord(made, kTargetSubfieldOffset, subfield);
    }
}

void RegisterPointerCommands()
{
    RegisterCommand(kCommandPointerFromName, CmdPointerFromName);
    RegisterCommand(kCommandIsNilPointer, CmdIsNilPointer);
    RegisterCommand(kCommandResolvePointer, CmdResolvePointer);
    RegisterCommand(kCommandDefaultTablePointer, CmdDefaultTablePointer);
    // These commands share a handler, as do the two field commands below, so the handlers depend
    // on frame->commandNumber to know which one was called.
    for (const int16_t command : {kCommandTablePointerOrNumber, kCommandTableNumber, kCommandTableName})
        RegisterCommand(command, CmdTablePointerOrNumber);
    RegisterCommand(kCommandFieldPointerOrNumber, CmdFieldPointerOrNumber);
    RegisterCommand(kCommandFieldName, CmdFieldPointerOrNumber);
}
