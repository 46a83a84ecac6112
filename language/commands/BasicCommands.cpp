// The dispatcher's own small commands.
#include "language/commands/BasicCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/LanguageErrors.h"

#include "process/LanguageProcess.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

namespace {

constexpr int16_t kCommandNot = 34;
constexpr int16_t kCommandStopWithError = 156;
constexpr int16_t kCommandTrue = 214;
constexpr int16_t kCommandFalse = 215;
constexpr int16_t kCommandHandleFlag = 294;
constexpr int16_t kCommandClearOK = 361;
constexpr int16_t kCommandZero = 398;
constexpr int16_t kCommandIsProcessAborted = 672;

// The language error word a method stops with.
constexpr int16_t kStopError = 2000;

void CmdNot(CommandFrame* frame)
{
    // A missing argument counts as false, so the result is then true; otherwise the first byte of
    // the cell's value decides, with any nonzero byte meaning true.
    const ValueCell* value = ArgValue(frame, 1);
    SetResultBooleanValue(frame, !(value != nullptr && value->bytes[kCellValueOffset] != 0));
}

void CmdTrue(CommandFrame* frame)
{
    SetResultBooleanValue(frame, true);
}

void CmdFalse(CommandFrame* frame)
{
    SetResultBooleanValue(frame, false);
}

void CmdStopWithError(CommandFrame*)
{
    // The error is raised by setting the shared error word directly; no result is written to the
    // frame.
    LastLanguageError = kStopError;
}

// The first byte of the data of the handle the argument holds.
void CmdHandleFlag(CommandFrame* frame)
{
    const ValueCell* value = ArgValue(frame, 1);
    bool flag = false;
    if (value != nullptr) {
        const uint8_t type = CellType(value);
        // The handle lies at a different offset in a text cell than in a picture or BLOB cell. The
        // -1 marks kinds that hold no handle, for which the flag stays false.
        const int32_t offset = type == kCellText ? kCellTextHandleOffset
            : (type == kCellPicture || type == kCellBlob) ? kCellDataHandleOffset : -1;
        if (offset >= 0) {
            Handle data = CellHandle(value, offset);
            // The order of the tests matters: the handle, then its block, then a size above 0 must
            // be established before the first byte is read.
            flag = data != nullptr && *data != nullptr && TbGetHandleSize(data) > 0 && (*data)[0] != 0;
        }
    }
    SetResultBooleanValue(frame, flag);
}

void CmdClearOK(CommandFrame*)
{
    SetOKStatus(0);
}

void CmdZero(CommandFrame* frame)
{
    SetResultLong(frame, 0);
}

void CmdIsProcessAborted(CommandFrame* frame)
{
    // Without a current language context the answer is false, and the context is not dereferenced.
    const taskuser* context = CurrentLanguageContext();
    SetResultBooleanValue(frame, context != nullptr && context->languageState.aborted != 0);
}

} // namespace

void RegisterBasicCommands()
{
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandNot, CmdNot},
        {kCommandStopWithError, CmdStopWithError},
        {kCommandTrue, CmdTrue},
        {kCommandFalse, CmdFalse},
        {kCommandHandleFlag, CmdHandleFlag},
        {kCommandClearOK, CmdClearOK},
        {kCommandZero, CmdZero},
        {kCommandIsProcessAborted, CmdIsProcessAborted},
    };
    // The handlers have internal linkage, so a new one can be reached from outside only once it
    // has a row in this table.
    for (const auto& entry : handlers)
        RegisterCommand(entry.command, entry.handler);
}
