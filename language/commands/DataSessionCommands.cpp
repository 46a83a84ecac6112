// The process's database session: default table, transaction and the
// server's own counts.
#include "language/commands/DataSessionCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/OutsidePrograms.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/UserNameLookup.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include "db/RecordLocks.h"
#include "db/session/DatabaseOpening.h"
#include "db/TableState.h"
#include "db/Transactions.h"

#include "net/RequestChannel.h"

#include "structure/Modules.h"

#include "protocol/RecordBuffer.h"
#include "protocol/RequestFrames.h"
#include "protocol/SessionRequests.h"
#include "protocol/SharedRequestCodes.h"
#include "protocol/WireBuffer.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The run-time message of a memory shortage.
constexpr int16_t kMessageNoMemory = 55;

} // namespace

int16_t ProcessDefaultTable()
{
    return CurrentCommandProcess()->defaultTable;
}

// Table 0 raises kErrNoTable; a negative number, or one without a table state, raises
// kErrBadTableOrField. In both cases the previous default stays.
void CmdSetDefaultTable(CommandFrame* frame)
{
    const int16_t table = TableReferenceArgument(frame, 1);
    if (table <= 0 || GetTableState(table) == nullptr) {
        RaiseCommandError(table == 0 ? kErrNoTable : kErrBadTableOrField);
        return;
    }
    CurrentCommandProcess()->defaultTable = table;
}

// Serves two commands: the number in the frame decides whether the flag is set or cleared.
void CmdMakeTableReadOnly(CommandFrame* frame)
{
    const uint8_t readOnly = frame->commandNumber == kCommandMakeTableReadOnly ? 1 : 0;
    int32_t code = 0;
    // -1 goes to the server when the star was given, in place of one table's number.
    int16_t sent = -1;
    if (frame->argumentCount >= 1 && OperatorArgument(frame, 1, &code) && code == kStarOperatorCode) {
        // Relies on table numbers running from 1 without a gap: the loop ends at the first number
        // that has no state.
        for (int16_t table = 1; GetTableState(table) != nullptr; ++table)
            GetTableState(table)->tableReadOnly = readOnly;
    } else {
        // A 0 ends the command before a flag is changed or a request is sent.
        const int16_t table = RequireTableArgument(frame);
        if (table == 0)
            return;
        GetTableState(table)->tableReadOnly = readOnly;
        sent = table;
    }
    const auto payload = TableNumberRequest{sent};
    // The loads carry the state themselves; a server that does not keep it
    // changes nothing.
    (void)SendServerRequest(readOnly != 0 ? kReqProtectTable : kReqUnprotectTable, payload);
}

// Puts a deep copy of the current record in its place, marked as new and unsaved. The copy is made
// before the old record is unlocked or released, so a memory shortage leaves the table's state as
// it was.
void CmdDuplicateRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    TableState* state = GetTableState(table);
    if (state->record == nullptr || state->loaded == 0)
        return;
    // Subrecords and blocks are copied too, because the original is released below and nothing in
    // the copy may depend on it.
    RecordBuffer* copy = CloneRecordBuffer(state->definition, state->record, /*deepSubrecords=*/true,
        /*deepBlocks=*/true);
    if (copy == nullptr) {
        ReportRuntimeError(kMessageNoMemory, kErrOutOfMemory);
        return;
    }
    // A stored record the process did not create in its transaction is
    // let go on the server: the copy is a record of its own. A record loaded
    // read-only holds no lock, so nothing is let go for it.
    if (state->recordNumber >= 0 && state->recordNumber < kFirstTransactionRecord && state->readOnly == 0)
        UnlockRecord(state->recordNumber, table);
    ReleaseRecordBuffer(state->definition, state->record);
    // The new record starts without a before image, whatever the clone put in this field.
    copy->beforeImage = nullptr;
    state->record = copy;
    // The number, the modified mark and the read-only mark change together: a copy of a record
    // loaded read-only is itself a new record that can be changed.
    state->recordNumber = kNewRecord;
    state->modified = 1;
    state->readOnly = 0;
}

void CmdStartTransaction(CommandFrame*)
{
    // A refusal leaves the process outside a transaction, which the methods
    // see through In transaction; the request's error stays with the channel.
    (void)StartServerTransaction(/*exclusive=*/false);
}

void CmdValidateTransaction(CommandFrame*)
{
    // Cleared first, so that OK is 0 if the validation ends without setting it.
    SetOKStatus(0);
    // The validation sets OK itself.
    const int16_t error = ValidateServerTransaction();
    if (error != 0)
        ReportRuntimeError(kMessageValidationFailed, error);
}

void CmdCancelTransaction(CommandFrame*)
{
    // A row typed into is kept first, so that its change goes with the
    // transaction; a cell that refused its text keeps it on screen.
    (void)CurrentEntryFormDelegate().EndListRowEditing(/*validate=*/true);
    // Nothing is left of the transaction whatever the server answered.
    (void)CancelServerTransaction();
}

// Asks the server who is behind a link: first receives the station, second the process, both as
// Pascal strings. The outputs are cleared at the start, so a false answer leaves empty names and
// user number 0. The caller's buffers must hold a length byte plus the longest name the decoder
// returns, as nothing is cut here.
bool AskLinkUserInfo(int16_t link, int16_t* userNumber, unsigned char* first, unsigned char* second)
{
    first[0] = 0;
    second[0] = 0;
    *userNumber = 0;
    const bool swap = ServerOrderDiffers();
    const auto payload = LinkUserInfoRequest{link};
    RequestResult answer = SendServerRequest(kReqLinkUserInfo, payload);
    const uint8_t* bytes = answer.ReplyBytes(kLinkUserInfoReplySize);
    if (bytes == nullptr)
        return false;
    WireReader reader(bytes, kLinkUserInfoReplySize, swap);
    LinkUserInfoReply reply;
    if (!DecodeLinkUserInfoReply(reader, &reply))
        return false;
    first[0] = uint8_t(reply.station.size());
    std::memcpy(first + 1, reply.station.data(), reply.station.size());
    *userNumber = reply.user;
    second[0] = uint8_t(reply.process.size());
    std::memcpy(second + 1, reply.process.data(), reply.process.size());
    return true;
}

// Finds the holder in steps: the record gives a link number, the link gives station, process and
// user number, and the user number gives the user's name. A step that fails leaves its strings
// empty, but the link number is still handed to the method.
void CmdGetLockOwner(CommandFrame* frame)
{
    // The out variables begin at argument next: when it is 2, the number, user, station and
    // process go to arguments 2 to 5.
    int16_t next = 1;
    const int16_t table = OptionalTableArgument(frame, &next);
    TableState* state = table > 0 ? GetTableState(table) : nullptr;
    // Without a table nothing is written, so the method's variables keep their old values.
    if (state == nullptr)
        return;
    int16_t holder = 0;
    unsigned char user[256] = {};
    unsigned char station[33] = {};
    unsigned char process[33] = {};
    // A negative record number is not asked about; the variables then receive 0 and empty names.
    if (state->recordNumber >= 0) {
        holder = AskWhoLockedRecord(state->recordNumber, table);
        if (holder != 0 && holder != kNobodyLocked) {
            int16_t number = 0;
            if (AskLinkUserInfo(holder, &number, station, process))
                UserNameOfNumber(number, user);
        }
    }
    // The server's -1 says nobody holds the record: the method sees the 0
    // of an unlocked record rather than a number no process has.
    if (next <= frame->argumentCount)
        SetVarArgLong(frame, next, holder == kNobodyLocked ? 0 : holder);
    // The count is tested for each variable separately, so a method may leave out the later ones.
    if (next + 1 <= frame->argumentCount)
        SetVarArgString(frame, int16_t(next + 1), user);
    if (next + 2 <= frame->argumentCount)
        SetVarArgString(frame, int16_t(next + 2), station);
    if (next + 3 <= frame->argumentCount)
        SetVarArgString(frame, int16_t(next + 3), process);
}

// Serves both counting commands; the frame's number picks the request. Without a two-byte reply
// the result is 0, which a method cannot tell from a count of zero.
void CmdCountConnected(CommandFrame* frame)
{
    const int16_t code = frame->commandNumber == kCommandCountUsers ? kReqCountUsers : kReqCountUserProcesses;
    RequestResult answer = SendServerRequest(code, EmptyRequest{});
    int16_t count = 0;
    if (const uint8_t* bytes = answer.ReplyBytes(2)) {
        WireReader reader(bytes, 2, ServerOrderDiffers());
        (void)reader.GetS16(&count);   // two bytes are there
    }
    SetResultLong(frame, count);
}

void CmdIsDatabaseLocked(CommandFrame* frame)
{
    RequestResult answer = SendServerRequest(kReqIsDatabaseLocked, EmptyRequest{});
    const uint8_t* bytes = answer.ReplyBytes(1);
    // A missing reply reads as not locked.
    SetResultBooleanValue(frame, bytes != nullptr && bytes[0] != 0);
}

void CmdStructureUserValue(CommandFrame* frame)
{
    constexpr uint32_t kUserValueType = 0x64757372;   // 'dusr'
    constexpr int16_t kUserValueId = -1;
    int32_t value = 0;
    if (CPseudoResFile* structure = PseudoStructureFile(); structure != nullptr) {
        // The current resource file is shared state, so it is put back right after the lookup,
        // before the result is examined.
        const int16_t saved = PseudoCurResFile();
        PseudoUseResFile(structure->RefNum());
        Handle resource = PseudoGetResource(kUserValueType, kUserValueId, false);
        PseudoUseResFile(saved);
        // A missing resource, or one shorter than the four bytes read below, leaves the value at
        // 0.
        if (resource != nullptr && *resource != nullptr && TbGetHandleSize(resource) >= 4) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
            // The bytes are joined high byte first whatever the machine's own order: 00 00 01 02
            // gives 258. The shifts are unsigned so that a high first byte does not overflow.
            value = int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
        }
    }
    SetResultLong(frame, value);
}

// Sends the server a log file name, where an empty name means stop. The star and the text "*" are
// both turned into that empty name.
void CmdSetLogFile(CommandFrame* frame)
{
    unsigned char name[256] = {};
    int32_t code = 0;
    constexpr int32_t kStarOperator = 3;
    if (OperatorArgument(frame, 1, &code) && code == kStarOperator) {
        name[0] = 0;   // the star stops the log
    } else {
        GetArgPString(frame, 1, name);
        // An empty argument must not be sent, since it would stop the log; the command ends here
        // and OK keeps its earlier value.
        if (name[0] == 0)
            return;
        // The name "*" stops the log as the star does.
        if (name[0] == 1 && name[1] == '*')
            name[0] = 0;
    }
    const auto payload = LogFileRequest{std::string(reinterpret_cast<const char*>(name + 1), name[0])};
    RequestResult answer = SendServerRequest(req_setlogfile, payload);
    const int16_t error = answer.Error();
    SetOKStatus(error == 0 ? 1 : 0);
    constexpr int16_t kErrCancelled = 3;
    // A cancelled request sets OK to 0 like other errors, but shows no message.
    if (error != 0 && error != kErrCancelled)
        ReportRuntimeError(kMessageLogFileRefused, error);
}

void CmdModuleResourceNumber(CommandFrame* frame)
{
    // The OK word is cleared; the variable OK is left as it is.
    if (CommandProcessState* process = CurrentCommandProcess())
        process->okStatus = 0;
    const std::string module = ArgPStringText(frame, 1);
    const std::string typeText = ArgPStringText(frame, 2);
    uint32_t type = 0;
    // Packs the first four characters, high byte first, and pads a short text with spaces: "AB"
    // gives 0x41422020. Characters after the fourth are ignored.
    for (size_t i = 0; i < 4; ++i)
        type = type << 8 | (i < typeText.size() ? uint8_t(typeText[i]) : uint8_t(' '));
    const int32_t number = GetArgLong(frame, 3);
    // The number itself is the answer when there are no modules to map it or it does not fit 16
    // bits.
    int32_t result = number;
    ModuleMgr* modules = OpenDatabaseModules();
    // The range is tested before the cast, which would turn 40000 into -25536 and map a different
    // resource.
    if (modules != nullptr && number >= INT16_MIN && number <= INT16_MAX)
        result = modules->MapResID(module.c_str(), type, int16_t(number));
    SetResultLong(frame, result);
}

void CmdStartBackup(CommandFrame*)
{
    RequestResult answer = SendServerRequest(req_fullbackup, EmptyRequest{});
    // A refusal shows only in OK; no message is raised.
    SetOKStatus(answer.Error() == 0 ? 1 : 0);
}

// Sends a request whose code, bytes and descriptions come from the method, and returns the reply
// as a Blob. Arguments are range-checked before anything is sent, because the request takes 16-bit
// values.
void CmdSendRequest(CommandFrame* frame)
{
    // OK is 0 from the start, so both early returns below report failure.
    SetOKStatus(0);
    if (frame->result != nullptr) {
        // The result is made a Blob before the arguments are checked, so a refused call still
        // returns that type.
        ResetCell(frame->result);
        SetCellType(frame->result, kCellBlob);
    }
    const int32_t code = GetArgLong(frame, 1);
    const std::string data = ArgBytes(frame, 2);
    const int32_t length = GetArgLong(frame, 3);
    const int32_t sendDescription = GetArgLong(frame, 4);
    const int32_t replyDescription = GetArgLong(frame, 5);
    // One test after the five reads covers an error raised in them, before a request is built from
    // the values.
    if (LastLanguageError != 0)
        return;
    // These exchanges keep the connection for the progress and the rows
    // that follow their reply; the command would leave it held.
    constexpr int32_t kContinuingCodes[] = {req_search, req_sort, req_selret, req_searchinsel, req_join};
    const bool continuing = std::find(std::begin(kContinuingCodes), std::end(kContinuingCodes), code)
        != std::end(kContinuingCodes);
    // Without these limits the casts below would change the meaning: code 65537 would be sent as
    // 1. The length may be shorter than the data but not longer, as it sets how far the copy
    // reads.
    if (code < 1 || code > INT16_MAX || continuing || length < 0 || size_t(length) > data.size()
        || sendDescription < INT16_MIN || sendDescription > INT16_MAX || replyDescription < INT16_MIN
        || replyDescription > INT16_MAX) {
        RaiseCommandError(kErrRequestRefused);
        return;
    }
    // Only the first length bytes go out: 10 bytes of data with length 4 send 4.
    const OpaqueRequest request{{data.begin(), data.begin() + length}, int16_t(sendDescription)};
    RequestResult answer = SendServerRequest(int16_t(code), request, int16_t(replyDescription));
    const int16_t error = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    // The reply is handed over even when the server reported an error, so a method can look at
    // both.
    if (frame->result != nullptr && reply.Get() != nullptr && *reply.Get() != nullptr) {
        // The size is read while reply still owns the block; Release then passes ownership to the
        // result cell.
        const int32_t size = TbGetHandleSize(reply.Get());
        SetCellLong(frame->result, kCellDataSizeOffset, size);
        SetCellHandle(frame->result, kCellDataHandleOffset, reply.Release());
    }
    SetOKStatus(error == 0 ? 1 : 0);
    if (error != 0)
        ReportRuntimeError(kMessageRequestFailed, error);
}

// Must run before a method uses these commands, which otherwise have no handler here. Registering
// a number again replaces its handler.
void RegisterDataSessionCommands()
{
    RegisterCommand(kCommandSendRequest, CmdSendRequest);
    RegisterCommand(kCommandStartBackup, CmdStartBackup);
    RegisterCommand(kCommandModuleResourceNumber, CmdModuleResourceNumber);
    RegisterCommand(kCommandSetLogFile, CmdSetLogFile);
    RegisterCommand(kCommandStructureUserValue, CmdStructureUserValue);
    RegisterCommand(kCommandSetDefaultTable, CmdSetDefaultTable);
    RegisterCommand(kCommandDuplicateRecord, CmdDuplicateRecord);
    RegisterCommand(kCommandMakeTableReadOnly, CmdMakeTableReadOnly);
    // The same handler as the line above: a number other than kCommandMakeTableReadOnly makes it
    // clear the flag.
    RegisterCommand(kCommandMakeTableReadWrite, CmdMakeTableReadOnly);
    RegisterCommand(kCommandStartTransaction, CmdStartTransaction);
    RegisterCommand(kCommandValidateTransaction, CmdValidateTransaction);
    RegisterCommand(kCommandCancelTransaction, CmdCancelTransaction);
    RegisterCommand(kCommandGetLockOwner, CmdGetLockOwner);
    RegisterCommand(kCommandCountUsers, CmdCountConnected);
    RegisterCommand(kCommandCountUserProcesses, CmdCountConnected);
    RegisterCommand(kCommandIsDatabaseLocked, CmdIsDatabaseLocked);
}
