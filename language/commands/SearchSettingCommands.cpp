/*
 * Turns the arguments of three commands into the query settings of the current process: a limit, a
 * destination and a lock, each passed on to the query settings layer. The destination command also
 * records a variable reference in the process state, which the assignment function later uses to
 * deliver a query's count. That reference outlives the command, so the two functions must agree on
 * when it is valid; the flag beside it tells them.
 */
#include "language/commands/SearchSettingCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "db/QuerySettings.h"

#include "protocol/QueryDestination.h"

#include "framework/util/ValueCell.h"

#include <algorithm>
#include <cstring>

namespace {

// A reference to a variable (of any kind), not to a field.
bool IsVariableReference(const uint8_t* record)
{
    return record != nullptr && IsReferenceArg(record) && record[kArgTokenKindOffset] != TokField;
}

} // namespace

void CmdSetSearchLimit(CommandFrame* frame)
{
    const int32_t limit = frame->argumentCount >= 1 ? GetArgLong(frame, 1) : 0;
    // A refused request leaves the client error; the method goes on.
    (void)SetQueryLimit(limit);
}

void CmdSetSearchDestination(CommandFrame* frame)
{
    // A kind given without a second argument counts as the selection, whatever its number.
    int16_t kind = frame->argumentCount >= 2 ? int16_t(GetArgLong(frame, 1)) : int16_t(kDestinationSelection);
    unsigned char name[256] = {};
    CommandProcessState* state = CurrentCommandProcess();
    const uint8_t* second = frame->argumentCount >= 2 ? ArgRecord(frame, 2) : nullptr;
    if (kind != kDestinationSelection && IsVariableReference(second)) {
        if (kind == kDestinationVariable) {
            // The reference is kept rather than the value, because the count is written only when
            // a later query has run.
            std::memcpy(state->queryDestinationVariable, second, kArgReferenceSize);
            state->hasQueryDestinationVariable = true;
        } else if (ReadVariableArgument(second)) {
            (void)ValueToPString(VariableValueCell(), name);   // a value without a text gives an empty one
            ReleaseVariableValue(false);
        }
    } else if (second != nullptr && !IsArgOmitted(frame, 2)) {
        GetArgPString(frame, 2, name);
        if (kind == kDestinationVariable)
            kind = kDestinationSelection;
    }
    if (LastLanguageError != 0)
        return;
    // Shortening the length byte is enough to cut a Pascal string; the characters past it are
    // ignored.
    name[0] = std::min<uint8_t>(name[0], uint8_t(kQueryDestinationMaxName));
    // Drops a variable recorded earlier, so that later counts are no longer written into it.
    if (kind != kDestinationVariable)
        state->hasQueryDestinationVariable = false;
    // A failed request leaves the client error, which the method may read.
    (void)SetQueryDestination(kind, name);
}

void CmdSetSearchLock(CommandFrame* frame)
{
    int32_t number = 0;
    if (frame->argumentCount >= 1 && !IsArgOmitted(frame, 1)) {
        // The value's type is looked at first so that a Boolean is read as one: True gives 1,
        // False 0.
        const ValueCell* value = ArgValue(frame, 1);
        number = value != nullptr && CellType(value) == kCellBoolean ? (GetArgBoolean(frame, 1) ? 1 : 0)
                                                                      : GetArgLong(frame, 1);
    }
    // A failed request leaves the client error, which the method may read.
    (void)SetQueryLock(number);
}

void AssignQueryDestinationVariable(int32_t value)
{
    CommandProcessState* state = CurrentCommandProcess();
    // The flag is not cleared after a write, so the same variable receives the count again on the
    // next call.
    if (!state->hasQueryDestinationVariable)
        return;
    uint8_t record[kArgReferenceSize];
    std::memcpy(record, state->queryDestinationVariable, sizeof record);
    if (!ReadVariableArgument(record))
        return;
    ValueCell* scratch = ScratchCell();
    // A variable holding a Longint keeps that type; for any other, 7 is handed over as the Real
    // 7.0, which is exact for every 32-bit count.
    if (CellType(VariableValueCell()) == kCellLongint) {
        SetCellType(scratch, kCellLongint);
        SetCellLong(scratch, kCellValueOffset, value);
    } else {
        SetCellType(scratch, kCellReal);
        SetCellReal(scratch, kCellValueOffset, double(value));
    }
    StoreScratchToVar(record);
}

void RegisterSearchSettingCommands()
{
    RegisterCommand(kCommandSetQueryLimit, CmdSetSearchLimit);
    RegisterCommand(kCommandSetQueryDestination, CmdSetSearchDestination);
    RegisterCommand(kCommandSetQueryAndLock, CmdSetSearchLock);
}
