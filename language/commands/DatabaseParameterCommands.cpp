/*
 * Reads and sets database parameters by selector number, for the two language commands and for
 * other callers. CmdDatabaseParameter settles the table and arguments, then
 * AccessDatabaseParameter picks the path: selectors listed in kStored live in 4-byte resources,
 * several others act on settings held in memory or on the network connection, and the rest go to
 * the server as a request. The time-slice selector does both, changing the local scheduler and
 * then asking the server. Two replaceable delegates hear of debug log changes and of a stored
 * right-to-left setting; null versions stand in until one is set.
 */
#include "language/commands/DatabaseParameterCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "process/ProcessScheduler.h"

#include "db/TableState.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"

#include "protocol/ParameterRequests.h"

#include "framework/files/ResourceHelpers.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbDebug.h"
#include "platform/toolbox/TbTypes.h"

#include <algorithm>
#include <cstring>

namespace {

// The reply description of one s32.
constexpr int16_t kSwapLong = 66;

// A client selector kept as a 4-byte resource: its resource, default, and
// the range a set is clamped to.
struct StoredParameter {
    int32_t selector;
    uint32_t type;
    int16_t id;
    // Answered while the resource is absent; it may lie outside the range below, as selector 25's
    // 0 does under its lowest of 10.
    int32_t defaultValue;
    // The range binds only a set: a value read back from the resource is returned unclamped.
    int32_t lowest;
    int32_t highest;
};

constexpr StoredParameter kStored[] = {
    { kParamConnectionTimeout, FourCC("tim!"), 0, 2, 0, INT32_MAX },
    { 19, FourCC("wprs"), -101, 0, 0, 32767 },
    { 20, FourCC("wprs"), -102, 10, 0, 32767 },
    { 21, FourCC("rmax"), -101, INT32_MAX, 100000, INT32_MAX },
    { 22, FourCC("wcpt"), -101, 80, INT32_MIN, INT32_MAX },
    { 23, FourCC("webl"), -101, 0, INT32_MIN, INT32_MAX },
    { 24, FourCC("cset"), -101, 0, INT32_MIN, INT32_MAX },
    { 25, FourCC("wprs"), -103, 0, 10, 32000 },
    { 29, FourCC("wlog"), -1, 0, 0, 1 },
    { 30, FourCC("wlog"), -101, 0, 0, 1 },
    { kParamRightToLeft, FourCC("RTOL"), -1, 0, INT32_MIN, INT32_MAX },
};

const StoredParameter* StoredOf(int32_t selector)
{
    for (const StoredParameter& stored : kStored) {
        if (stored.selector == selector)
            return &stored;
    }
    return nullptr;
}

// The scheduler's time slices a value of selector 12 stands for.
SchedulerSettings TimeSlicesOf(int32_t value)
{
    // Starts from the current settings, so whatever a case does not assign keeps its value.
    SchedulerSettings settings = CurrentSchedulerSettings();
    switch (value) {
    case -3:
        settings.ticksBetween = 0;
        settings.maxTime = 4096;
        settings.minTime = 256;
        break;
    case -2:
        settings.ticksBetween = 0;
        settings.maxTime = 256;
        settings.minTime = 0;
        break;
    case -1:
        settings.ticksBetween = 5;
        settings.maxTime = 256;
        settings.minTime = 0;
        break;
    // Three bytes are packed in the value: ticks lowest, then maximum, then minimum, both in units
    // of 256. For 0x020A05 that gives 5 ticks, a maximum of 10 * 256 = 2560 and a minimum of 2 *
    // 256 = 512. The cap of 100 keeps the products at 25600 or less, which fits int16_t.
    default: {
        settings.ticksBetween = int16_t(std::min(value & 0x7F, 20));
        const int32_t maximum = std::min((value >> 8) & 0x7F, 100) * 256;
        const int32_t minimum = std::min((value >> 16) & 0x7F, 100) * 256;
        settings.maxTime = int16_t(maximum);
        // A minimum above the maximum is lowered to it, so the pair stays ordered.
        settings.minTime = int16_t(std::min(minimum, maximum));
        break;
    }
    }
    return settings;
}

// The last no-delay state the connection accepted; a refused change leaves it alone.
bool sNoDelay = false;

uint16_t sSettingsWords[kDatabaseSettingsWords] = {};

class NullDebugLogDelegate final : public DebugLogDelegate {
public:
    void DebugLogStarted(int32_t) override {}
    void DebugLogStopped() override {}
};
NullDebugLogDelegate sNullDebugLog;
DebugLogDelegate* sDebugLog = &sNullDebugLog;
// The comma expression registers the slot during static initialisation; the constant itself just
// holds true. The lambda compares the pointer when called, so it follows later changes of
// delegate.
const bool kDebugLogSlotListed = (RegisterDelegateSlot("DebugLogDelegate",
    [](const void*) { return sDebugLog != &sNullDebugLog; }, nullptr), true);
int32_t sDebugLogLevel = 0;

class NullDatabaseParameterDelegate final : public DatabaseParameterDelegate {};
NullDatabaseParameterDelegate sNullParameters;
DatabaseParameterDelegate* sParameters = &sNullParameters;
const bool kParameterSlotListed = (RegisterDelegateSlot("DatabaseParameterDelegate",
    [](const void*) { return sParameters != &sNullParameters; }, nullptr), true);

// The server's parameter: request 172; 0 when it does not answer.
int32_t ServerParameter(int16_t table, int32_t selector, bool set, int32_t value)
{
    const auto payload = ParameterRequest{set, table, selector, value};
    RequestResult answer = SendServerRequest(req_dbparam, payload, kSwapLong);
    const uint8_t* reply = answer.ReplyBytes(4);
    int32_t current = 0;
    // Needs both success and a full 4 bytes; a failed request therefore looks the same to the
    // caller as a parameter whose value is 0.
    if (answer.Succeeded() && reply != nullptr)
        std::memcpy(&current, reply, 4);
    return current;
}

} // namespace

uint16_t DatabaseSettingsWord(int32_t index)
{
    return index >= 0 && index < kDatabaseSettingsWords ? sSettingsWords[index] : uint16_t(0);
}

// An index out of range is ignored without a report, as reading one answers 0.
void SetDatabaseSettingsWord(int32_t index, uint16_t word)
{
    if (index >= 0 && index < kDatabaseSettingsWords)
        sSettingsWords[index] = word;
}

// Only the address is kept, so the delegate must outlive its use here or be reset first.
void SetDatabaseParameterDelegate(DatabaseParameterDelegate& delegate)
{
    sParameters = &delegate;
}

void ResetDatabaseParameterDelegate()
{
    sParameters = &sNullParameters;
}

void TellServerOfDialogWait(int32_t wait)
{
    // Before a database is open there is no server to tell.
    if (!IsDatabaseOpenForMethods())
        return;
    constexpr int16_t kFirstTable = 1;
    (void)AccessDatabaseParameter(kFirstTable, kParamDialogWait, /*set=*/true, wait, nullptr);   // the server's answer is not needed
}

// A delegate set while logging is already on is not told of it; it hears only the next change of
// level. It is kept by address and must stay alive until reset.
void SetDebugLogDelegate(DebugLogDelegate& delegate)
{
    sDebugLog = &delegate;
}

void ResetDebugLogDelegate()
{
    sDebugLog = &sNullDebugLog;
}

void SetDebugLogLevel(int32_t level)
{
    if (level == sDebugLogLevel)
        return;
    // Stored before the delegate is called, so a delegate that asks for the level sees the new
    // one. Going from 1 to 2 calls DebugLogStarted again with no stop between.
    sDebugLogLevel = level;
    if (level != 0)
        sDebugLog->DebugLogStarted(level);
    else
        sDebugLog->DebugLogStopped();
}

int32_t DebugLogLevel()
{
    return sDebugLogLevel;
}

int32_t AccessDatabaseParameter(int16_t table, int32_t selector, bool set, int32_t value,
    const unsigned char* text)
{
    // A stored selector is settled here and never reaches the server; the table argument plays no
    // part.
    if (const StoredParameter* stored = StoredOf(selector)) {
        const int32_t kept = ReadResourceLong(stored->type, stored->id, stored->defaultValue);
        if (!set) {
            // An unset maximum of connections answers the value asked with, within its range.
            if (selector == 25 && kept == stored->defaultValue)
                return std::clamp(value, stored->lowest, stored->highest);
            return kept;
        }
        // Without this test the clamp would turn a negative timeout into 0 and store it.
        if (selector == kParamConnectionTimeout && value < 0)
            return kept;
        int32_t now = std::clamp(value, stored->lowest, stored->highest);
        // Zero restores the default of 80, since this selector's range would otherwise let 0
        // through.
        if (selector == 22 && value == 0)
            now = 80;
        // Tests the value as given, not the clamped one: 5 clamps to 1 but is still stored as 0,
        // so only an exact 1 switches these on.
        if ((selector == 29 || selector == 30) && value != 1)
            now = 0;
        WriteResourceLong(stored->type, stored->id, now);
        if (selector == kParamConnectionTimeout)
            (void)NetSetConnectionTime(now);   // a component without the option keeps its own
        if (selector == kParamRightToLeft)
            sParameters->RightToLeftStored();
        return now;
    }
    switch (selector) {
    case kParamSchedulerTimeSlices:
        if (set)
            SetSchedulerSettings(TimeSlicesOf(value));
        return ServerParameter(table, selector, set, value);
    case kParamNoDelay: {
        void* link = MainConnectionRecord().link;
        // With no main connection nothing is set and the answer is 0, whatever was accepted
        // earlier.
        if (link == nullptr)
            return 0;
        if (set && NetSetNoDelay(link, value != 0) == 0)
            sNoDelay = value != 0;
        return sNoDelay ? 1 : 0;
    }
    case kParamSettingsWord:
        if (set)
            SetDatabaseSettingsWord(kSettingsWordIndex, uint16_t(value));
        // The word is unsigned, so a set of -1 reads back as 65535.
        return DatabaseSettingsWord(kSettingsWordIndex);
    case kParamDebugLog:
        if (set)
            SetDebugLogLevel(value);
        // Answers only whether the log is on; the level itself comes from DebugLogLevel.
        return DebugLogLevel() != 0 ? 1 : 0;
    case kParamPollInterval:
        if (set)
            SetNetPollInterval(std::max(value, 0));
        return GetNetPollInterval();
    case kParamDebugText: {
        if (set && text != nullptr) {
            unsigned char line[256];
            // 253 characters plus the carriage return and line feed make 255, the longest a Pascal
            // string's length byte can state.
            const uint8_t length = std::min<uint8_t>(text[0], 253);
            std::memcpy(line + 1, text + 1, length);
            line[length + 1] = '\r';
            line[length + 2] = '\n';
            line[0] = uint8_t(length + 2);
            TbDebugString(line);
        }
        return 0;
    }
    default:
        return ServerParameter(table, selector, set, value);
    }
}

void CmdDatabaseParameter(CommandFrame* frame)
{
    const bool set = frame->commandNumber == kCommandSetDatabaseParameter;
    int16_t table = TableReferenceArgument(frame, 1);
    // The table is optional and shifts the rest: with it the selector is argument 2 and the value
    // 3, without it 1 and 2.
    const int16_t first = table != 0 ? 2 : 1;
    if (table == 0)
        table = ProcessDefaultTable();
    if (table <= 0) {
        // A process without a default table keeps the running method's,
        // as the methods written before the default table was kept expect.
        const MethodFrame* method = CurrentMethodFrame;
        table = method != nullptr && method->tableNumber > 0 ? method->tableNumber : int16_t(1);
    }
    // With no selector given, nothing is read or set and no result is stored.
    if (first > frame->argumentCount)
        return;
    const int32_t selector = GetArgLong(frame, first);
    int32_t value = 0;
    unsigned char text[256] = {};
    if (set && first + 1 <= frame->argumentCount) {
        // These two selectors take text, so their number stays 0; every other selector reads a
        // number.
        if (selector == kParamNameText || selector == kParamDebugText)
            GetArgPString(frame, int16_t(first + 1), text);
        else
            value = GetArgLong(frame, int16_t(first + 1));
    }
    // The settings word holds 16 bits: a value past them is refused before
    // anything is written.
    if (set && selector == kParamSettingsWord && (value < INT16_MIN || value > UINT16_MAX)) {
        RaiseCommandError(kErrParameterValueRange);
        return;
    }
    const int32_t current = AccessDatabaseParameter(table, selector, set, value, set ? text : nullptr);
    if (set)
        return;
    SetResultLong(frame, current);
    // The server answers the parameter of selector 36 with a number alone:
    // the text the variable after the selector receives is empty.
    if (selector == kParamNameText && first + 1 <= frame->argumentCount && LastLanguageError == 0) {
        const unsigned char empty[1] = { 0 };
        SetVarArgString(frame, int16_t(first + 1), empty);
    }
}

void RegisterDatabaseParameterCommands()
{
    // Both commands share one handler, which tells set from get by the frame's command number.
    RegisterCommand(kCommandSetDatabaseParameter, CmdDatabaseParameter);
    RegisterCommand(kCommandDatabaseParameter, CmdDatabaseParameter);
}
