// Database parameters by selector number: most are the server's (request
// 172, {u8 set, u8 0, s16 table, s32 selector, s32 value}, the reply the
// s32 value now current); some are this client's, kept as 4-byte
// resources of the structure or the preferences, or settings of the
// scheduler and the connection layer. The web server's settings (19 to 25,
// 29, 30) are kept and answered; no web server runs here to apply them.
// The structure's settings word (32) and the debug log (34) answer 0.
// One thread; the request yields.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandSetDatabaseParameter = 642;
constexpr int16_t kCommandDatabaseParameter = 643;

constexpr int16_t req_dbparam = 172;
constexpr int32_t kDatabaseParameterPayloadSize = 12;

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

// Reads (set false) or sets a parameter; the value now current (a set
// answers the value it left). text, for the selectors that take one, is a
// Pascal string.
int32_t AccessDatabaseParameter(int16_t table, int32_t selector, bool set, int32_t value,
    const unsigned char* text);

// 642: {table;} selector; value. 643: {table;} selector {; text variable}:
// the value; the text variable after selector 36 is emptied (no selector
// answers a text).
void CmdDatabaseParameter(CommandFrame* frame);

void RegisterDatabaseParameterCommands();
