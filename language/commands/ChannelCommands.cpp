// The communication channel: a serial port or a document.
#include "language/commands/ChannelCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/ChannelValues.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/DocumentDialogs.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"

#include "db/TableState.h"
#include "protocol/RecordBuffer.h"

#include "framework/util/ValueCell.h"
#include "platform/native/NativeSerialDriver.h"
#include "platform/native/NativeSerialPorts.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using CharacterMap = std::array<uint8_t, 256>;

CharacterMap IdentityMap()
{
    CharacterMap map {};
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = uint8_t(i);
    return map;
}

struct ChannelState {
    bool serial = false;
    int16_t document = 0;   // the channel document's reference (0: none)
    int32_t timeoutTicks = 0;
    // Every byte received as text goes through the input map, every byte
    // sent as text through the output map.
    CharacterMap inputMap = IdentityMap();
    CharacterMap outputMap = IdentityMap();
};

// The channels of the language contexts, by creation serial (0 outside
// any process); the entries of ended contexts are dropped as the table is
// touched, and their ports closed.
std::map<uint32_t, ChannelState> sChannels;

uint32_t ContextKey()
{
    const taskuser* context = CurrentLanguageContext();
    return context != nullptr ? context->creationSerial : 0;
}

ChannelState& Channel()
{
    return sChannels[ContextKey()];
}

int16_t PortKey()
{
    return CurrentProcessNumber();
}

void DropEndedChannels()
{
    for (auto it = sChannels.begin(); it != sChannels.end();) {
        bool live = it->first == 0;
        for (int16_t i = 1; !live && i <= CountLanguageContexts(); ++i) {
            const taskuser* context = GetLanguageContext(i);
            live = context != nullptr && !context->ended && context->creationSerial == it->first;
        }
        if (!live && it->second.document != 0)
            (void)TbFSClose(it->second.document);   // written as it went: nothing is lost
        it = live ? std::next(it) : sChannels.erase(it);
    }
}

// The document a command names in its first argument: the channel for that
// command alone (0: the process's own channel).
int16_t sCommandDocument = 0;

// Makes the named document the channel while the command runs.
class CommandDocumentScope {
public:
    explicit CommandDocumentScope(int16_t document) : fSaved(sCommandDocument) { sCommandDocument = document; }
    ~CommandDocumentScope() { sCommandDocument = fSaved; }
    CommandDocumentScope(const CommandDocumentScope&) = delete;
    CommandDocumentScope& operator=(const CommandDocumentScope&) = delete;

private:
    int16_t fSaved;
};

// Reports what the driver recorded; true when it recorded an error.
bool ReportSerialError()
{
    int32_t message = 0;
    int32_t code = 0;
    if (GetErreurPortSerieN(&message, &code, nullptr) == 0)
        return false;
    ReportRuntimeError(int16_t(message), int16_t(std::clamp<int32_t>(code, INT16_MIN, INT16_MAX)));
    if (LastLanguageError == 0)
        LastLanguageError = int16_t(std::clamp<int32_t>(code, INT16_MIN, INT16_MAX));
    return true;
}

void Report(int16_t message, int16_t code)
{
    ReportRuntimeError(message, code);
    if (LastLanguageError == 0)
        LastLanguageError = code;
}

// The user interrupts a transfer by holding the command, shift and option
// keys together.
bool InterruptKeysHeld()
{
    TbKeyMap keys {};
    TbGetKeys(&keys);
    const uint8_t modifiers = keys.bytes[kTbKeyMapModifierByte];
    return (keys.bytes[kTbKeyMapCommandByte] & kTbKeyMapCommandBit) != 0 && (modifiers & kTbKeyMapShiftBit) != 0
        && (modifiers & kTbKeyMapOptionBit) != 0;
}

// Lets the other processes run while the port has nothing for us.
void WaitForData()
{
    const int16_t process = CurrentProcessNumber();
    if (process > 0)
        DelayProcess(process, kChannelPollTicks);
    YieldNow();
}

// Reads exactly count bytes from the process's serial channel; false after
// a reported time-out or driver error. *got (when given) holds how many
// came before it ended.
bool ReceiveSerial(void* buffer, int32_t count, int32_t* got = nullptr)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    const int32_t wanted = count;
    if (got != nullptr)
        *got = 0;
    const int32_t timeout = Channel().timeoutTicks;
    uint32_t start = SchedulerTicks();
    while (count > 0) {
        if (InterruptKeysHeld()) {
            Report(kMessageChannel, kErrChannelInterrupted);
            return false;
        }
        if (timeout > 0 && SchedulerTicks() - start > uint32_t(timeout)) {
            Report(kMessageChannel, kErrChannelTimeout);
            return false;
        }
        uint32_t waiting = 0;
        SerGetBufN(PortKey(), &waiting);
        if (ReportSerialError())
            return false;
        if (waiting == 0) {
            WaitForData();
            continue;
        }
        uint32_t n = std::min<uint32_t>(waiting, uint32_t(count));
        SerReadN(PortKey(), &n, bytes);
        if (ReportSerialError())
            return false;
        bytes += n;
        count -= int32_t(n);
        if (got != nullptr)
            *got = wanted - count;
        // Each piece that arrives starts the time-out again.
        start = SchedulerTicks();
    }
    return true;
}

class SerialSource : public ChannelByteSource {
public:
    bool Read(void* buffer, int32_t count) override { return ReceiveSerial(buffer, count); }
};

// Writes the bytes at the channel document's position; false after a
// reported file error.
bool SendToDocument(const std::string& bytes)
{
    int32_t count = int32_t(bytes.size());
    const OSErr err = TbFSWrite(sCommandDocument, &count, bytes.data());
    if (err != 0) {
        Report(kMessageChannelDocumentWrite, err);
        return false;
    }
    return true;
}

// Reads up to count bytes at the channel document's position; *read holds
// what came. The end of the document is no error. False when nothing came
// or a file error was reported (unless quiet).
bool ReceiveFromDocument(void* buffer, int32_t count, int32_t* read, bool quiet)
{
    *read = count;
    const OSErr err = TbFSRead(sCommandDocument, read, buffer);
    if (err != 0 && err != kTbEofErr) {
        if (!quiet)
            Report(kMessageChannelDocumentRead, err);
        return false;
    }
    return *read > 0;
}

// The channel document's bytes: the end of the document, or a short read,
// stops the reading without a message.
class DocumentSource : public ChannelByteSource {
public:
    bool Read(void* buffer, int32_t count) override
    {
        int32_t read = 0;
        return count <= 0 || (ReceiveFromDocument(buffer, count, &read, /*quiet=*/true) && read == count);
    }
};

// Sends the bytes over the process's channel; false after a reported error.
bool SendToChannel(const std::string& bytes)
{
    if (sCommandDocument != 0)
        return SendToDocument(bytes);
    if (!Channel().serial) {
        Report(kMessageChannel, kErrNoChannel);
        return false;
    }
    uint32_t count = uint32_t(bytes.size());
    // The driver records its error, read just below.
    (void)SerWriteN(PortKey(), &count, bytes.data());
    if (ReportSerialError())
        return false;
    // A write that the port took whole is a sent packet: it ends the
    // command with OK 1 (it never counts as a finished, failed transfer).
    // The write waits for the port itself (the driver's bounded wait), so
    // no time-out is measured around the yield below.
    YieldNow();
    if (InterruptKeysHeld()) {
        Report(kMessageChannel, kErrChannelInterrupted);
        return false;
    }
    return true;
}

void Translate(std::string* bytes, const CharacterMap& map)
{
    for (char& c : *bytes)
        c = char(map[uint8_t(c)]);
}

// Stores received text into variable argument n without losing an error
// reported while it was received.
void StoreReceived(CommandFrame* frame, int16_t n, const std::string& received)
{
    const int16_t error = LastLanguageError;
    LastLanguageError = 0;
    SetVarArgBytes(frame, n, received.data(), int32_t(received.size()));
    if (LastLanguageError == 0)
        LastLanguageError = error;
}

bool IsSerialMode(int32_t mode)
{
    switch (mode) {
    case 0: case 1: case 20: case 21: case 30: case 31: case 40: case 41:
        return true;
    default:
        return mode >= 101 && mode <= 499;
    }
}

void CloseChannel()
{
    ChannelState& channel = Channel();
    if (channel.serial)
        SerCloseN(PortKey());
    channel.serial = false;
    if (channel.document != 0)
        (void)TbFSClose(channel.document);   // written as it went: nothing is lost
    channel.document = 0;
}

// Document channels: 10 any existing document, 12 a new text document (an
// existing one replaced), 13 an existing text document. A document that is
// not there is created in every mode. The name is the second argument; an
// empty one asks the user (a cancelled dialog leaves no channel).
void OpenChannelDocument(CommandFrame* frame, int32_t mode)
{
    constexpr uint32_t kTextDocument = 0x54455854;   // 'TEXT'
    std::string path = frame->argumentCount >= 2 ? ArgPStringText(frame, 2) : std::string();
    if (path.empty()) {
        const int16_t err = mode == 12 ? AskSaveDocumentFile(kTextDocument, std::string(), &path)
                                       : AskOpenDocumentFile(mode == 13 ? kTextDocument : 0, &path);
        if (err != 0 || path.empty())
            return;
    }
    int16_t probe = 0;
    const bool exists = TbOpenFileByPath(path.c_str(), kTbPermRead, &probe) == 0;
    if (exists)
        (void)TbFSClose(probe);   // only asked whether it is there
    if (!exists || mode == 12) {
        int32_t file = kTbNoFile;
        int32_t err = exists ? TbNativeDelete(path.c_str()) : 0;
        if (err == 0)
            err = TbNativeCreateNew(path.c_str(), &file);
        if (err != 0) {
            ReportDocumentError(kMessageChannelDocumentCreate, TbOSErrorToMacError(err), path);
            return;
        }
        (void)TbNativeClose(file);   // created empty: nothing to lose
    }
    int16_t reference = 0;
    if (const OSErr open = TbOpenFileByPath(path.c_str(), kTbPermReadWrite, &reference); open != 0) {
        ReportDocumentError(kMessageChannelDocumentOpen, open, path);
        return;
    }
    (void)TbSetFPos(reference, kTbFromStart, 0);   // the start of an open file: cannot fail
    Channel().document = reference;
    SetOKStatus(1);
}

// The value of argument n: a value argument's cell, or a variable's current
// value read into the caller's cell (a deep copy). False when neither.
bool ArgumentValue(const CommandFrame* frame, int16_t n, ValueCell* out)
{
    ResetCell(out);
    if (const ValueCell* value = ArgValue(frame, n)) {
        DuplicateValue(value, out);
        return true;
    }
    if (GetVarArg(frame, n) == nullptr)
        return false;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return false;
    }
    DuplicateValue(VariableValueCell(), out);
    ReleaseVariableValue(false);
    return true;
}

bool IsNumberType(uint8_t type)
{
    return type == kCellReal || type == kCellLongint || type == kCellTime;
}

double NumberOf(const ValueCell* cell)
{
    return CellType(cell) == kCellReal ? CellReal(cell, kCellValueOffset) : double(CellLong(cell, kCellValueOffset));
}

// Assigns a received value to variable argument n: a variable without a
// value, or of the same type, takes it as it is; numbers convert into
// numbers and texts into strings and back; any other pair is language
// error 54, and the variable keeps its value.
void AssignReceived(const CommandFrame* frame, int16_t n, ValueCell* received)
{
    const uint8_t* argument = GetVarArg(frame, n);
    if (argument == nullptr || LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        ClearValue(received);
        return;
    }
    const uint8_t target = CellType(VariableValueCell());
    const uint8_t source = CellType(received);
    if (target == kCellUndefined || target == source) {
        AssignVariableArgument(argument, received);
        return;
    }
    ValueCell converted;
    ResetCell(&converted);
    if (IsNumberType(target) && IsNumberType(source)) {
        const double number = NumberOf(received);
        SetCellType(&converted, target);
        if (target == kCellReal)
            SetCellReal(&converted, kCellValueOffset, number);
        else
            SetCellLong(&converted, kCellValueOffset,
                std::isfinite(number) ? int32_t(std::clamp(std::nearbyint(number), -2147483648.0, 2147483647.0)) : 0);
    } else if ((target == kCellText || target == kCellFixedString)
        && (source == kCellText || source == kCellFixedString)) {
        std::string text;
        if (source == kCellText) {
            Handle handle = CellHandle(received, kCellTextHandleOffset);
            const int16_t length = CellWord(received, kCellTextLengthOffset);
            if (handle != nullptr && *handle != nullptr && length > 0)
                text.assign(*handle, size_t(std::min<int32_t>(length, TbGetHandleSize(handle))));
        } else {
            text.assign(reinterpret_cast<const char*>(received->bytes + kCellFixedStringOffset + 1),
                received->bytes[kCellFixedStringOffset]);
        }
        ClearValue(received);
        ReleaseVariableValue(false);
        SetVarArgBytes(frame, n, text.data(), int32_t(text.size()));
        return;
    } else {
        ClearValue(received);
        ReleaseVariableValue(false);
        RaiseCommandError(kErrArgElementType);
        return;
    }
    ClearValue(received);
    AssignVariableArgument(argument, &converted);
}

// A first argument that is a document reference other than 0 names a
// document channel for the command, which is not built here; 0 names the
// process's own channel.
bool NamesDocument(const CommandFrame* frame)
{
    const ValueCell* first = ArgValue(frame, 1);
    return first != nullptr && CellType(first) == kCellTime && CellLong(first, kCellValueOffset) != 0;
}

// The settings word: a number, or its digits in a text (the command's
// syntax takes a text there, for the document modes' names).
int32_t SettingsArg(const CommandFrame* frame)
{
    const ValueCell* value = ArgValue(frame, 2);
    if (value == nullptr || (CellType(value) != kCellText && CellType(value) != kCellFixedString))
        return GetArgLong(frame, 2);
    unsigned char text[256] = {};
    GetArgPString(frame, 2, text);
    int64_t number = 0;
    for (int i = 1; i <= text[0]; ++i) {
        if (text[i] < '0' || text[i] > '9' || number > 0xFFFF)
            return -1;
        number = number * 10 + (text[i] - '0');
    }
    return text[0] == 0 ? -1 : int32_t(number);
}

int16_t DocumentOf(const CommandFrame* frame)
{
    return int16_t(CellLong(ArgValue(frame, 1), kCellValueOffset));
}

// Receive packet on a document: a count of bytes, or up to a stop text
// (removed) or the end of the document; what came is stored either way. OK
// is 1 only when the count came whole or the stop text was met.
void ReceivePacketFromDocument(CommandFrame* frame, int16_t variable, int16_t limit)
{
    const ValueCell* until = ArgValue(frame, limit);
    std::string received;
    bool complete = false;
    if (until != nullptr && (CellType(until) == kCellReal || CellType(until) == kCellLongint)) {
        const int32_t count = std::clamp<int32_t>(GetArgLong(frame, limit), 0, kMaxPacketCharacters);
        received.resize(size_t(count));
        int32_t read = 0;
        if (count > 0)
            // What was read counts: the end of the document is no error.
            (void)ReceiveFromDocument(received.data(), count, &read, /*quiet=*/false);
        received.resize(size_t(read));
        // A short read at the end of the document completes it; only a
        // read that delivered nothing (or failed) does not.
        complete = read > 0 || count == 0;
    } else {
        unsigned char stop[256] = {};
        GetArgPString(frame, limit, stop);
        const std::string stopText(reinterpret_cast<const char*>(stop + 1), stop[0]);
        // An empty stop text reads nothing and completes.
        complete = stopText.empty();
        while (!stopText.empty()) {
            char c = 0;
            int32_t read = 0;
            if (!ReceiveFromDocument(&c, 1, &read, /*quiet=*/true))
                break;
            received.push_back(c);
            if (received.size() >= stopText.size()
                && received.compare(received.size() - stopText.size(), stopText.size(), stopText) == 0) {
                received.resize(received.size() - stopText.size());
                complete = true;
                break;
            }
            if (int32_t(received.size()) >= kMaxPacketCharacters) {
                Report(kMessageChannel, kErrPacketTooLong);
                break;
            }
        }
    }
    Translate(&received, Channel().inputMap);
    StoreReceived(frame, variable, received);
    if (complete && LastLanguageError == 0)
        SetOKStatus(1);
}

} // namespace

void CmdSetChannel(CommandFrame* frame)
{
    ServiceDebugWindowIfOpen();
    DropEndedChannels();
    SetOKStatus(0);
    const int32_t mode = GetArgLong(frame, 1);
    CloseChannel();
    if (IsSerialMode(mode)) {
        if (frame->argumentCount != 2)
            return;
        SerOpenN(PortKey(), mode, SettingsArg(frame));
        if (ReportSerialError())
            return;
        Channel().serial = true;
        SetOKStatus(1);
        return;
    }
    switch (mode) {
    case 11:
        SetOKStatus(1);
        return;
    case 10:
    case 12:
    case 13:
        OpenChannelDocument(frame, mode);
        return;
    default:
        RaiseCommandError(kErrBadChannelMode);
        return;
    }
}

void CmdSetChannelTimeout(CommandFrame* frame)
{
    const int32_t seconds = GetArgLong(frame, 1);
    Channel().timeoutTicks = seconds > 0 ? std::min(seconds, INT32_MAX / 60) * 60 : 0;
}

void CmdSendPacket(CommandFrame* frame)
{
    SetOKStatus(0);
    const bool withReference = frame->argumentCount >= 2;
    CommandDocumentScope document(withReference && NamesDocument(frame) ? DocumentOf(frame) : Channel().document);
    ValueCell text;
    if (!ArgumentValue(frame, withReference ? 2 : 1, &text))
        return;
    std::string bytes;
    if (CellType(&text) == kCellText) {
        Handle handle = CellHandle(&text, kCellTextHandleOffset);
        const int16_t length = CellWord(&text, kCellTextLengthOffset);
        if (handle != nullptr && *handle != nullptr && length > 0)
            bytes.assign(*handle, size_t(std::min<int32_t>(length, TbGetHandleSize(handle))));
    } else {
        unsigned char pascal[256] = {};
        if (ValueToPString(&text, pascal))
            bytes.assign(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
    }
    ClearValue(&text);
    if (bytes.empty()) {
        SetOKStatus(1);
        return;
    }
    Translate(&bytes, Channel().outputMap);
    if (SendToChannel(bytes))
        SetOKStatus(1);
}

void CmdReceivePacket(CommandFrame* frame)
{
    SetOKStatus(0);
    const bool withReference = frame->argumentCount >= 3;
    CommandDocumentScope document(withReference && NamesDocument(frame) ? DocumentOf(frame) : Channel().document);
    const int16_t variable = withReference ? 2 : 1;
    const int16_t limit = int16_t(variable + 1);
    if (sCommandDocument != 0) {
        ReceivePacketFromDocument(frame, variable, limit);
        return;
    }
    // Without a channel there is nothing to wait for: the receive reports
    // the missing channel at once instead of waiting out its time-out.
    if (!Channel().serial) {
        Report(kMessageChannel, kErrNoChannel);
        return;
    }
    const ValueCell* until = ArgValue(frame, limit);
    std::string received;
    bool complete = true;
    if (until != nullptr && (CellType(until) == kCellReal || CellType(until) == kCellLongint)) {
        // A packet is at most kMaxPacketCharacters long: a larger count
        // asks for that many, so that a count from outside never decides
        // how much memory is taken.
        const int32_t count = std::clamp<int32_t>(GetArgLong(frame, limit), 0, kMaxPacketCharacters);
        received.resize(size_t(count));
        int32_t got = 0;
        complete = ReceiveSerial(received.data(), count, &got);
        // The bytes that came before a time-out or an error are kept.
        received.resize(size_t(got));
    } else {
        unsigned char stop[256] = {};
        GetArgPString(frame, limit, stop);
        const std::string stopText(reinterpret_cast<const char*>(stop + 1), stop[0]);
        while (!stopText.empty()) {
            char c = 0;
            if (!ReceiveSerial(&c, 1)) {
                complete = false;
                break;
            }
            received.push_back(c);
            if (received.size() >= stopText.size()
                && received.compare(received.size() - stopText.size(), stopText.size(), stopText) == 0) {
                received.resize(received.size() - stopText.size());
                break;
            }
            if (int32_t(received.size()) >= kMaxPacketCharacters) {
                Report(kMessageChannel, kErrPacketTooLong);
                complete = false;
                break;
            }
        }
    }
    // What came before an error is still stored.
    Translate(&received, Channel().inputMap);
    StoreReceived(frame, variable, received);
    if (complete && LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdSendVariable(CommandFrame* frame)
{
    SetOKStatus(0);
    CommandDocumentScope document(Channel().document);
    const bool serial = sCommandDocument == 0;
    bool sent = true;
    for (int16_t n = 1; n <= frame->argumentCount && LastLanguageError == 0; ++n) {
        ValueCell value;
        if (!ArgumentValue(frame, n, &value))
            break;
        std::string bytes;
        const bool encoded = EncodeChannelValue(&value, serial, &bytes);
        ClearValue(&value);
        // A value the format has no kind for is not sent.
        if (encoded && !SendToChannel(bytes))
            sent = false;
    }
    if (sent && LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdReceiveVariable(CommandFrame* frame)
{
    SetOKStatus(0);
    CommandDocumentScope document(Channel().document);
    const bool serial = sCommandDocument == 0;
    if (serial && !Channel().serial) {
        Report(kMessageChannel, kErrNoChannel);
        return;
    }
    SerialSource serialSource;
    DocumentSource documentSource;
    ChannelByteSource& source = serial ? static_cast<ChannelByteSource&>(serialSource) : documentSource;
    for (int16_t n = 1; n <= frame->argumentCount; ++n) {
        if (LastLanguageError != 0)
            return;
        ChannelValue received;
        const ChannelReadOutcome outcome = ReadChannelValue(source, serial, &received);
        if (outcome == ChannelReadOutcome::Stopped)
            return;
        if (outcome == ChannelReadOutcome::Skipped)
            continue;
        ValueCell cell;
        if (!ChannelValueToCell(received, &cell))
            continue;
        AssignReceived(frame, n, &cell);
    }
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdDrainInputQueue(CommandFrame* frame)
{
    // The process's serial port, whatever the command's channel.
    std::string received;
    uint32_t waiting = 0;
    if (Channel().serial) {
        SerGetBufN(PortKey(), &waiting);
        if (!ReportSerialError() && waiting > 0) {
            // At most a packet's length at a time; the rest stays queued
            // for the next drain.
            received.resize(std::min<uint32_t>(waiting, uint32_t(kMaxPacketCharacters)));
            uint32_t n = uint32_t(received.size());
            SerReadN(PortKey(), &n, received.data());
            received.resize(ReportSerialError() ? 0 : n);
        }
    }
    Translate(&received, Channel().inputMap);
    StoreReceived(frame, 1, received);
}

const std::array<uint8_t, 256>& ProcessInputCharacterMap()
{
    return Channel().inputMap;
}

const std::array<uint8_t, 256>& ProcessOutputCharacterMap()
{
    return Channel().outputMap;
}

void CmdLoadCharacterMap(CommandFrame* frame)
{
    SetOKStatus(0);
    const bool input = frame->argumentCount >= 2 && GetArgLong(frame, 2) > 0;
    CharacterMap& map = input ? Channel().inputMap : Channel().outputMap;
    if (frame->argumentCount == 0 || IsArgOmitted(frame, 1)) {
        map = IdentityMap();
        SetOKStatus(1);
        return;
    }
    std::string path = ArgPStringText(frame, 1);
    if (path.empty() && AskOpenDocumentFile(kCharacterMapType, &path) != 0)
        return;
    // The error reported is this system's "no such file" (-43) or read
    // error (-39) rather than the system's own number, as the method's
    // error handler knows them.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ReportDocumentError(kMessageCharacterMap, errno == ENOENT ? kErrCharacterMapMissing : kErrCharacterMapRead,
            path);
        return;
    }
    CharacterMap loaded {};
    const size_t got = std::fread(loaded.data(), 1, loaded.size(), file);
    std::fclose(file);
    // A document shorter than a map is a read error: no map is half loaded.
    if (got != loaded.size()) {
        ReportDocumentError(kMessageCharacterMap, kErrCharacterMapRead, path);
        return;
    }
    map = loaded;
    SetOKStatus(1);
}

void CmdListSerialPorts(CommandFrame* frame)
{
    SetOKStatus(0);
    const char* folder = std::getenv("KQ_SERIAL_DEVICES");
    const std::vector<NativeSerialPort> ports = NativeListSerialPorts(folder != nullptr && *folder ? folder : nullptr);
    ValueCell numbers;
    ResetCell(&numbers);
    if (PrepareNumericArrayArg(frame, 1, int32_t(ports.size()), &numbers))
        return;
    for (size_t i = 0; i < ports.size(); ++i)
        SetNumericArrayElement(&numbers, int32_t(i + 1), ports[i].number);
    StoreArrayToVarArg(frame, 1, &numbers);
    if (LastLanguageError != 0)
        return;
    PrepareStringArrayArg(frame, 2, int32_t(ports.size()));
    for (size_t i = 0; i < ports.size(); ++i) {
        unsigned char name[256] = {};
        name[0] = uint8_t(std::min<size_t>(ports[i].path.size(), 255));
        std::memcpy(name + 1, ports[i].path.data(), name[0]);
        SetScratchArrayString(int32_t(i + 1), name);
    }
    StoreScratchArrayToVarArg(frame, 2);
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdSendRecord(CommandFrame* frame)
{
    SetOKStatus(0);
    const int16_t table = OptionalTableArgument(frame);
    TableState* state = table > 0 ? GetTableState(table) : nullptr;
    if (state == nullptr) {
        RaiseCommandError(kErrNoTable);
        SetOKStatus(1);
        return;
    }
    if (state->record == nullptr) {
        SetOKStatus(1);
        return;
    }
    const int32_t size = ComputePackedRecordSize(state->definition, state->record, 0);
    std::string image(size_t(std::max<int32_t>(size, 0)), '\0');
    int32_t position = 0;
    if (size < 1
        || PackRecord(state->definition, state->record, kNoRecord, reinterpret_cast<uint8_t*>(image.data()), size,
               &position) != 0
        || position < 1)
        return;
    image.resize(size_t(position));
    // Over a port the image travels as characters, and its length counts them.
    const std::string encoded = NibbleEncode(image);
    const uint32_t length = uint32_t(encoded.size());
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(char((length >> shift) & 0xFF));
    if (!SendToChannel(NibbleEncode(bytes)) || LastLanguageError != 0)
        return;
    if (SendToChannel(encoded) && LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdReceiveRecord(CommandFrame* frame)
{
    SetOKStatus(0);
    const int16_t table = OptionalTableArgument(frame);
    if (table <= 0 || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrNoTable);
        SetOKStatus(1);
        return;
    }
    if (!Channel().serial) {
        Report(kMessageChannel, kErrNoChannel);
        return;
    }
    // The current record stays loaded until a whole image came: a receive
    // that fails (time-out, port error, refused image) loses nothing, and a
    // refused image is reported rather than only leaving OK at 0.
    std::string lengthCharacters(8, '\0');
    if (!ReceiveSerial(lengthCharacters.data(), 8))
        return;
    const std::string lengthBytes = NibbleDecode(lengthCharacters);
    uint32_t length = 0;
    for (char c : lengthBytes)
        length = (length << 8) | uint8_t(c);
    // A length that is no whole number of bytes, or that no record image
    // needs, is refused before anything is read into the record.
    if (length < 2 || length % 2 != 0 || length > uint32_t(kMaxRecordImageCharacters)) {
        Report(kMessageChannelDocumentRead, kErrBadReceivedRecord);
        return;
    }
    std::string characters(length, '\0');
    if (!ReceiveSerial(characters.data(), int32_t(length)))
        return;
    std::string image = NibbleDecode(characters);
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    uint16_t marker = 0;
    std::memcpy(&marker, bytes, 2);
    if (marker == kOtherOrderRecordMarker)
        // An image that runs past its bytes stops the flip there; the read below refuses it.
        (void)SwapByTemplate(bytes, int32_t(image.size()), /*alreadyLocal=*/false);
    // The record that was current is let go; the image becomes a new record.
    UnloadCurrentRecord(table);
    if (!LoadCurrentRecord(kNewRecord, table, false, false))
        return;
    TableState* state = GetTableState(table);
    RecordBuffer* fresh = nullptr;
    int32_t position = 0;
    if (ReadRecordImage(state->definition, bytes, int32_t(image.size()), &position, /*subrecordList=*/false, &fresh)
            != 0
        || fresh == nullptr) {
        Report(kMessageChannelDocumentRead, kErrBadReceivedRecord);
        return;
    }
    MarkAllFieldsChanged(state->definition, fresh);
    RecordBuffer* old = state->record;
    state->record = fresh;
    state->modified = 1;
    ReleaseRecordBuffer(state->definition, old);
    SetOKStatus(1);
}

void RegisterChannelCommands()
{
    RegisterCommand(kCommandSetChannel, CmdSetChannel);
    RegisterCommand(kCommandSendVariable, CmdSendVariable);
    RegisterCommand(kCommandReceiveVariable, CmdReceiveVariable);
    RegisterCommand(kCommandSendPacket, CmdSendPacket);
    RegisterCommand(kCommandReceivePacket, CmdReceivePacket);
    RegisterCommand(kCommandSetChannelTimeout, CmdSetChannelTimeout);
    RegisterCommand(kCommandDrainInputQueue, CmdDrainInputQueue);
    RegisterCommand(kCommandLoadCharacterMap, CmdLoadCharacterMap);
    RegisterCommand(kCommandListSerialPorts, CmdListSerialPorts);
    RegisterCommand(kCommandSendRecord, CmdSendRecord);
    RegisterCommand(kCommandReceiveRecord, CmdReceiveRecord);
}
