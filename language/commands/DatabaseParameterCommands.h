// Database parameters by selector number: most are the server's (request
// 172, {u8 set, u8 0, s16 table, s32 selector, s32 value}, the reply the
// s32 value now current); some are this client's, kept as 4-byte
// resources of the structure or the preferences, or settings of the
// scheduler and the connection layer. The web server's settings (19 to 25,
// 29, 30) are kept and answered where the web server reads them when it
// starts; a running server keeps what it started with.
// 32 is word 39 of the database settings record (a 16-bit word of the
// client's, kept for the run; nothing else here reads it); 34 the debug
// log's switch: the level asked for is kept and the developer tools are
// told through DebugLogDelegate, which records the log itself.
// One thread; the request yields.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSetDatabaseParameter = 642;
constexpr int16_t kCommandDatabaseParameter = 643;

constexpr int16_t req_dbparam = 172;

// The client's own selectors.
constexpr int32_t kParamSchedulerTimeSlices = 12;
constexpr int32_t kParamConnectionTimeout = 14;
constexpr int32_t kParamWebFirst = 19;
constexpr int32_t kParamWebLast = 30;
constexpr int32_t kParamSettingsWord = 32;
constexpr int32_t kParamNoDelay = 33;
constexpr int32_t kParamDebugLog = 34;
constexpr int32_t kParamRightToLeft = 37;
constexpr int32_t kParamPollInterval = 38;
constexpr int32_t kParamDebugText = 666;
constexpr int32_t kParamNameText = 36;

// A value for the settings word beyond 16 bits is refused (error 48).
constexpr int16_t kErrParameterValueRange = 48;
constexpr int32_t kSettingsWordIndex = 39;
constexpr int32_t kDatabaseSettingsWords = 46;   // the record's 92 bytes

// The database settings record's 16-bit words (0-based), 0 outside it.
uint16_t DatabaseSettingsWord(int32_t index);
void SetDatabaseSettingsWord(int32_t index, uint16_t word);

// The debug log: started with a level (any value but 0) or stopped (0).
// The switch is kept here; what the log records, and where, is the
// developer tools'. The null delegate records nothing.
class DebugLogDelegate {
public:
    virtual ~DebugLogDelegate() = default;
    virtual void DebugLogStarted(int32_t level) = 0;
    virtual void DebugLogStopped() = 0;
};
void SetDebugLogDelegate(DebugLogDelegate& delegate);
void ResetDebugLogDelegate();
// Starts (level not 0) or stops the log; the delegate hears only of a
// change of level.
void SetDebugLogLevel(int32_t level);
// 0 when the log is off.
int32_t DebugLogLevel();

// What a stored setting changes above the command library: the
// right-to-left setting (selector 37) recomputes the frame's layout mode.
// The composition root hands the shell's in; the null one changes nothing
// until the next opening reads the setting.
class DatabaseParameterDelegate {
public:
    virtual ~DatabaseParameterDelegate() = default;
    virtual void RightToLeftStored() {}
};
void SetDatabaseParameterDelegate(DatabaseParameterDelegate& delegate);
void ResetDatabaseParameterDelegate();

// Reads (set false) or sets a parameter; the value now current (a set
// answers the value it left). text, for the selectors that take one, is a
// Pascal string.
int32_t AccessDatabaseParameter(int16_t table, int32_t selector, bool set, int32_t value,
    const unsigned char* text);

// The client is about to wait in a modal dialog of the system: selector
// 13 is set for table 1 to the wait the server is to allow (the server's
// answer is of no use here).
constexpr int32_t kParamDialogWait = 13;
constexpr int32_t kModalDialogWait = -43200;
constexpr int32_t kSystemDialogWait = -7200;
void TellServerOfDialogWait(int32_t wait);

// 642: {table;} selector; value. 643: {table;} selector {; text variable}:
// the value; the text variable after selector 36 is emptied (no selector
// answers a text).
void CmdDatabaseParameter(CommandFrame* frame);

void RegisterDatabaseParameterCommands();
