// What method execution and evaluation need of the developer tools (the
// debug log, the debug window, the stack watch), registered by the
// developer-tools layer at start-up. Unset, nothing is logged, no debug
// window is serviced and no low-water mark is kept. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct DeveloperToolsHooks {
    // Debug log lines: a method's entry and exit, and the error handler's
    // call and end.
    void (*logMethodEntry)(int16_t methodId, void* context) = nullptr;
    void (*logMethodExit)(int16_t methodId, void* context) = nullptr;
    void (*logErrorCallStart)(void* context) = nullptr;
    void (*logErrorCallEnd)(void* context) = nullptr;
    // A built-in command's entry ("cmd:" and its name) and the end of its
    // line, around its handler.
    void (*logCommandCall)(int16_t command, void* context) = nullptr;
    void (*logCommandReturn)(void* context) = nullptr;
    // Keeps the smallest stack margin seen while the process is watched.
    void (*recordStackLowWater)(int32_t bytesLeft, void* context) = nullptr;
    // Services the debug window of the current process when one is open and
    // due; records the service time.
    void (*serviceDebugWindow)(void* context) = nullptr;
    void* context = nullptr;
};
void SetDeveloperToolsHooks(const DeveloperToolsHooks& hooks);

// Whether the methods' entries or exits are logged (their hooks are set).
bool MethodEntriesLogged();
void DebugLogMethodEntry(int16_t methodId);
void DebugLogMethodExit(int16_t methodId);
void DebugLogErrorCallStart();
void DebugLogErrorCallEnd();
void LogCommandCall(int16_t command);
void LogCommandReturn();
void RecordStackLowWater(int32_t bytesLeft);
void ServiceDebugWindowIfOpen();
// Whether a debug window service is installed (ServiceDebugWindowIfOpen
// would call out).
bool DebugWindowServiceInstalled();
