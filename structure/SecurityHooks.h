// What the password system needs of the layers above it, handed in at
// start-up: the process table (each process's token slot, kind and state),
// the shell's settings (design lock, access group, web user, Shift key,
// the users editor), the structure's resources, and the log-in dialogs and
// alerts. The null delegates say what happens without them (one process 1
// with a token slot of its own; no lock, no setting, no editor; no
// structure open; dialogs cancelled, alerts not shown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VSecurityToken;

// Process kinds whose processes share the user session's token.
bool IsUserSessionProcessKind(int16_t kind);

// The process table as the password system sees it. The null one: one
// process 1, current, not ended, of kind 1, with a token slot of its own.
class SecurityProcessDelegate {
public:
    virtual ~SecurityProcessDelegate() = default;
    virtual int16_t CountProcesses() = 0;
    // 0 when no process is current.
    virtual int16_t CurrentProcess() = 0;
    virtual bool ProcessEnded(int16_t process) = 0;
    virtual int16_t ProcessKind(int16_t process) = 0;
    // The process's token field; null for a process outside the table.
    virtual VSecurityToken** TokenSlot(int16_t process) = 0;
};
class NullSecurityProcessDelegate : public SecurityProcessDelegate {
public:
    int16_t CountProcesses() override { return 1; }
    int16_t CurrentProcess() override { return 1; }
    bool ProcessEnded(int16_t) override { return false; }
    int16_t ProcessKind(int16_t) override { return 1; }
    VSecurityToken** TokenSlot(int16_t process) override;
};
// The delegate must outlive its use; Reset returns to the null one.
void SetSecurityProcessDelegate(SecurityProcessDelegate& delegate);
void ResetSecurityProcessDelegate();

// The shell's settings and the structure's resources. The null one: no
// lock, no setting, no editor, no structure open, the toolbox's ticks.
class SecuritySettingsDelegate {
public:
    virtual ~SecuritySettingsDelegate() = default;
    virtual bool DesignLocked() = 0;
    // The Database Properties' access group (0: none).
    virtual int16_t AccessGroup() = 0;
    // The user number the Database Properties name for web processes;
    // false when they name none.
    virtual bool WebUser(int16_t* user) = 0;
    virtual bool ShiftKeyDown() = 0;
    // True while the users and groups editor holds its working copy.
    virtual bool UsersEditorOpen() = 0;
    // True when the structure's resource file is one the client made itself.
    virtual bool StructureIsLocal() = 0;
    // A structure resource ('PRKQ' 0, 'PWxx' 0, 'dusr' -1): true with its
    // bytes, false when it or the structure is missing.
    virtual bool StructureResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) = 0;
    // Locks (lock true) or releases the password lock resource on the
    // server; 0 or the error (the null one: 0, there is nothing to lock).
    virtual int16_t PasswordLock(bool lock) = 0;
    // The tick count (sixtieths of a second).
    virtual uint32_t Ticks() = 0;
};
class NullSecuritySettingsDelegate : public SecuritySettingsDelegate {
public:
    bool DesignLocked() override { return false; }
    int16_t AccessGroup() override { return 0; }
    bool WebUser(int16_t*) override { return false; }
    bool ShiftKeyDown() override { return false; }
    bool UsersEditorOpen() override { return false; }
    bool StructureIsLocal() override { return false; }
    bool StructureResource(uint32_t, int16_t, std::vector<uint8_t>*) override { return false; }
    int16_t PasswordLock(bool) override { return 0; }
    uint32_t Ticks() override;
};
// The delegate must outlive its use; Reset returns to the null one.
void SetSecuritySettingsDelegate(SecuritySettingsDelegate& delegate);
void ResetSecuritySettingsDelegate();

// The log-in dialog's form and objects, as the dialog layer shows them.
struct PasswordDialogState {
    std::string form;                      // "PassBootList" or "PassBootNoList"
    std::vector<std::string> listNames;    // "listpass": the users' names ...
    std::vector<int16_t> listNumbers;      // ... and their numbers
    int32_t selected = -1;                 // the selected item of "listpass"
    std::string userName;                  // "username"
    bool nameEnterable = true;
    bool focusOnPassword = false;
    bool changeHidden = false;             // "bChange" hidden
    std::string password;                  // "password", as typed
    std::string hitObject;                 // "bSave", ... of the last pass
    bool accepted = false;
    bool cancelled = false;
};

// The log-in dialogs and alerts. The null one: dialogs cancelled, alerts
// not shown, no document saved.
class SecurityDialogDelegate {
public:
    virtual ~SecurityDialogDelegate() = default;
    // One pass of the dialog's modal loop; the dialog layer updates the
    // state (the null one cancels the dialog).
    virtual void RunPasswordDialogPass(PasswordDialogState* state) = 0;
    // True when the running process is being stopped.
    virtual bool ProcessStopping() = 0;
    // Whether the connection-document choice is offered, and the choice:
    // true saves a document naming the user (never a password).
    virtual bool OffersConnectionDocument() = 0;
    virtual bool AskSaveConnectionDocument(const unsigned char* userName) = 0;
    virtual void SaveConnectionDocument(const unsigned char* userName) = 0;
    virtual void Beep(int32_t ticks) = 0;
    // An alert with the text; the language runtime's last error.
    virtual void Alert(const std::string& text) = 0;
    virtual void SetLanguageError(int16_t error) = 0;
    // Error message item of the runtime's error list with the code; the
    // database opening's failure flags.
    virtual void ShowErrorMessage(int16_t item, int16_t code) = 0;
    virtual void MarkOpeningFailed() = 0;
};
class NullSecurityDialogDelegate : public SecurityDialogDelegate {
public:
    void RunPasswordDialogPass(PasswordDialogState* state) override { state->cancelled = true; }
    bool ProcessStopping() override { return false; }
    bool OffersConnectionDocument() override { return false; }
    bool AskSaveConnectionDocument(const unsigned char*) override { return false; }
    void SaveConnectionDocument(const unsigned char*) override {}
    void Beep(int32_t) override {}
    void Alert(const std::string&) override {}
    void SetLanguageError(int16_t) override {}
    void ShowErrorMessage(int16_t, int16_t) override {}
    void MarkOpeningFailed() override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetSecurityDialogDelegate(SecurityDialogDelegate& delegate);
void ResetSecurityDialogDelegate();

// --- the registered routines, with their defaults ---

int16_t SecurityCountProcesses();
int16_t SecurityCurrentProcess();
bool SecurityProcessEnded(int16_t process);
int16_t SecurityProcessKind(int16_t process);
VSecurityToken** SecurityTokenSlot(int16_t process);
SecuritySettingsDelegate& SecuritySettings();
SecurityDialogDelegate& SecurityDialogs();
uint32_t SecurityTicks();
bool SecurityStructureResource(uint32_t type, int16_t id, std::vector<uint8_t>* data);
