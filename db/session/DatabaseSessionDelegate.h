// What the database session asks of the layers above it while it opens and
// closes a database and runs its start-up methods: messages, the language's
// method table, the compiled-code runtime, the look, the shell's reactions
// to the opening and closing, the backup's open segment files and the
// running of a method's code. The composition root hands the delegate in;
// the null one answers as a program without those layers: messages go
// unshown, no compiled code is used, the method table is kept here only,
// no backup segment is open, and a start-up method's code is loaded and
// released but nothing runs.
// Layer: db/session.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

class DatabaseSessionDelegate {
public:
    // The routines the delegate fills, each listed with the program's
    // delegate slots.
    enum class Slot {
        kAlert, kRuntimeError, kUseCompiledCode, kStartCompiledCode, kMethodTableLoaded, kApplyLook,
        kDatabaseOpened, kDatabaseClosed, kQuitApplication, kCloseBackupSegments, kRunCode, kCompiled,
        kCompiledStartupMethod, kAfterMethod, kStartupDone, kUpdateMainWindow, kApplyPendingMenuBar
    };
    virtual ~DatabaseSessionDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;

    // --- opening and closing ---
    // An alert with item of a string list (attention alerts).
    virtual void Alert(int16_t list, int16_t item) = 0;
    // Runtime error text item of list 91 with the code.
    virtual void RuntimeError(int16_t item, int16_t code) = 0;
    // Whether compiled code is to be used (the compiled-code decision).
    virtual bool UseCompiledCode() = 0;
    // Starts the compiled-code runtime and its variables (the language's
    // InitCompiledVariables); 0 or its error.
    virtual int16_t StartCompiledCode() = 0;
    // The method table was read: the language builds its name indexes from
    // the raw entries (count entries of 44 bytes, this machine's order).
    virtual void MethodTableLoaded(const uint8_t* entries, int32_t count) = 0;
    // Applies the interface look of 'Look' 128.
    virtual void ApplyLook(uint8_t look) = 0;
    // The database opened (after every step) or closed.
    virtual void DatabaseOpened() = 0;
    virtual void DatabaseClosed() = 0;
    // Quits the application (the plug-in loading stopped).
    virtual void QuitApplication() = 0;
    // Closes the backup's open data-segment files.
    virtual void CloseBackupSegments() = 0;

    // --- the start-up methods ---
    // Runs the method's code (a chunk array of count lines, negative for a
    // structured method) as the language's entry does, with no value;
    // clears the language's last error before and after.
    virtual void RunCode(Handle code, int16_t count, int16_t methodId, const unsigned char* name) = 0;
    // Whether the structure runs compiled code, and then the first entry of
    // its compiled database-method table (-1: none).
    virtual bool Compiled() = 0;
    virtual int16_t CompiledStartupMethod() = 0;
    // After a method: a pending debug window, the printer, the process's
    // window stack back to level 1.
    virtual void AfterMethod() = 0;
    // The start-up ran (the shell's mark); the main window is brought up to
    // date; a pending menu-bar change of the current process is applied
    // unless the structure's header forbids it.
    virtual void StartupDone() = 0;
    virtual void UpdateMainWindow() = 0;
    virtual void ApplyPendingMenuBar() = 0;
};
class NullDatabaseSessionDelegate : public DatabaseSessionDelegate {
public:
    bool Fills(Slot) const override { return false; }
    void Alert(int16_t, int16_t) override {}
    void RuntimeError(int16_t, int16_t) override {}
    bool UseCompiledCode() override { return false; }
    int16_t StartCompiledCode() override { return 0; }
    void MethodTableLoaded(const uint8_t*, int32_t) override {}
    void ApplyLook(uint8_t) override {}
    void DatabaseOpened() override {}
    void DatabaseClosed() override {}
    void QuitApplication() override {}
    void CloseBackupSegments() override {}
    void RunCode(Handle, int16_t, int16_t, const unsigned char*) override {}
    bool Compiled() override { return false; }
    int16_t CompiledStartupMethod() override { return -1; }
    void AfterMethod() override {}
    void StartupDone() override {}
    void UpdateMainWindow() override {}
    void ApplyPendingMenuBar() override {}
};

// The delegate must outlive its use; Reset returns to the null one.
void SetDatabaseSessionDelegate(DatabaseSessionDelegate& delegate);
void ResetDatabaseSessionDelegate();
DatabaseSessionDelegate& SessionDelegate();
