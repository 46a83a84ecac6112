// What method execution and evaluation need of the developer tools (the
// debug log, the debug window, the stack watch), handed in by the
// developer-tools layer at start-up. The null delegate logs nothing,
// services no debug window and keeps no low-water mark. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

class DeveloperToolsDelegate {
public:
    virtual ~DeveloperToolsDelegate() = default;
    // Whether the methods' entries and exits are logged.
    virtual bool LogsMethods() = 0;
    // Debug log lines: a method's entry and exit, and the error handler's
    // call and end.
    virtual void LogMethodEntry(int16_t methodId) = 0;
    virtual void LogMethodExit(int16_t methodId) = 0;
    virtual void LogErrorCallStart() = 0;
    virtual void LogErrorCallEnd() = 0;
    // A built-in command's entry ("cmd:" and its name) and the end of its
    // line, around its handler.
    virtual void LogCommandCall(int16_t command) = 0;
    virtual void LogCommandReturn() = 0;
    // Keeps the smallest stack margin seen while the process is watched.
    virtual void RecordStackLowWater(int32_t bytesLeft) = 0;
    // Whether it services a debug window; then services the debug window
    // of the current process when one is open and due, and records the
    // service time.
    virtual bool ServicesDebugWindow() = 0;
    virtual void ServiceDebugWindow() = 0;
};
// Without developer tools. Not final: a tool that needs a few of the
// routines overrides those.
class NullDeveloperToolsDelegate : public DeveloperToolsDelegate {
public:
    bool LogsMethods() override { return false; }
    void LogMethodEntry(int16_t) override {}
    void LogMethodExit(int16_t) override {}
    void LogErrorCallStart() override {}
    void LogErrorCallEnd() override {}
    void LogCommandCall(int16_t) override {}
    void LogCommandReturn() override {}
    void RecordStackLowWater(int32_t) override {}
    bool ServicesDebugWindow() override { return false; }
    void ServiceDebugWindow() override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetDeveloperToolsDelegate(DeveloperToolsDelegate& delegate);
void ResetDeveloperToolsDelegate();

// Whether the methods' entries or exits are logged.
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
