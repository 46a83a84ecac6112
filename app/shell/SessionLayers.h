// What a session of the shell asks of the layers above it: the database
// it opens and the parts of the quit sequence (QuitSequence.h) that belong
// to them. The composition root hands in its SessionLayers; the null one
// has no database to open and nothing to release. One thread.
#pragma once

#include "process/ProcessScheduler.h"

#include <cstdint>
#include <string>

class taskuser;

// The error of an opening nobody provides.
constexpr int16_t kErrDatabaseNotAvailable = -10050;

class SessionLayers {
public:
    virtual ~SessionLayers() = default;

    // --- the session's database ---
    // Opens the database on the connected server; 0 or the error. With a
    // start mode of the application environment (kStartModeApplication)
    // and an application menu bar, the main process runs the application
    // environment before its own event loop.
    virtual int16_t OpenDatabase() = 0;
    virtual int16_t StartMode() = 0;
    virtual bool HasApplicationMenuBar() = 0;
    // The sentence a user reads before the error's number ("the server
    // refused the user name or password"); empty: the shell says that the
    // database cannot be opened.
    virtual std::string DescribeError(int16_t error) = 0;

    // --- the quit sequence's parts ---
    // Tells the network components that the program closes and closes the
    // plug-ins' windows (waiting, yielding, at most 600 ticks).
    virtual void PrepareQuit() = 0;
    // Whether the start-up methods ran (the exit method runs only then),
    // the exit method's id (0 or -1: none) and the process body that runs
    // it (null: none); the body sets ExitMethodHandshake to 2 when the
    // method is done.
    virtual bool StartupMethodsRan() = 0;
    virtual int32_t ExitMethodId() = 0;
    virtual ProcessEntry ExitMethodBody() = 0;
    // Stops the web server; answers once it has stopped.
    virtual void StopWebServer() = 0;
    // Asks the compiled code of a context to stop.
    virtual void StopCompiledCode(int16_t contextNumber) = 0;
    // The subsystems' parts of a context's teardown (files, tables,
    // buffers, transactions, semaphores) while it is the current one.
    virtual void ReleaseProcessContext(taskuser* language) = 0;
    // The close steps' releases, in their order.
    virtual void CloseDatabase(bool quitForGood) = 0;
    virtual void UnloadPlugins() = 0;
    virtual void CloseStructureFiles() = 0;
    virtual void ReleaseGlobalServices(bool quitForGood) = 0;
};
class NullSessionLayers : public SessionLayers {
public:
    int16_t OpenDatabase() override { return kErrDatabaseNotAvailable; }
    int16_t StartMode() override { return 0; }
    bool HasApplicationMenuBar() override { return false; }
    std::string DescribeError(int16_t) override { return {}; }
    void PrepareQuit() override {}
    bool StartupMethodsRan() override { return false; }
    int32_t ExitMethodId() override { return 0; }
    ProcessEntry ExitMethodBody() override { return nullptr; }
    void StopWebServer() override {}
    void StopCompiledCode(int16_t) override {}
    void ReleaseProcessContext(taskuser*) override {}
    void CloseDatabase(bool) override {}
    void UnloadPlugins() override {}
    void CloseStructureFiles() override {}
    void ReleaseGlobalServices(bool) override {}
};
// The layers must outlive their use; Reset returns to the null ones.
void SetSessionLayers(SessionLayers& layers);
void ResetSessionLayers();
SessionLayers& CurrentSessionLayers();
