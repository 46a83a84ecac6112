// What the password system needs of the layers above it, registered at
// start-up: the process table (each process's token slot, kind and state),
// the shell's settings (design lock, access group, web user, Shift key,
// the users editor), the structure's resources, and the log-in dialogs and
// alerts. Every routine may be unset: the defaults below say what happens
// then (one process 1 with a token slot of its own; no lock, no setting, no
// editor; no structure open; dialogs cancelled, alerts not shown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VSecurityToken;

// Process kinds whose processes share the user session's token.
bool IsUserSessionProcessKind(int16_t kind);

struct SecurityProcessHooks {
    int16_t (*countProcesses)(void* context) = nullptr;
    // 0 when no process is current.
    int16_t (*currentProcess)(void* context) = nullptr;
    bool (*processEnded)(int16_t process, void* context) = nullptr;
    int16_t (*processKind)(int16_t process, void* context) = nullptr;
    // The process's token field; null for a process outside the table.
    VSecurityToken** (*tokenSlot)(int16_t process, void* context) = nullptr;
    void* context = nullptr;
};
void SetSecurityProcessHooks(const SecurityProcessHooks& hooks);

struct SecuritySettingsHooks {
    bool (*designLocked)(void* context) = nullptr;
    // The Database Properties' access group (0: none).
    int16_t (*accessGroup)(void* context) = nullptr;
    // The user number the Database Properties name for web processes.
    int16_t (*webUser)(void* context) = nullptr;
    bool (*shiftKeyDown)(void* context) = nullptr;
    // True while the users and groups editor holds its working copy.
    bool (*usersEditorOpen)(void* context) = nullptr;
    // True when the structure's resource file is one the client made itself.
    bool (*structureIsLocal)(void* context) = nullptr;
    // A structure resource ('PRKQ' 0, 'PWxx' 0, 'dusr' -1): true with its
    // bytes, false when it or the structure is missing.
    bool (*structureResource)(uint32_t type, int16_t id, std::vector<uint8_t>* data, void* context) = nullptr;
    // Locks (lock true) or releases the password lock resource on the
    // server; 0 or the error.
    int16_t (*passwordLock)(bool lock, void* context) = nullptr;
    // The tick count (sixtieths of a second); unset: the toolbox's.
    uint32_t (*ticks)(void* context) = nullptr;
    void* context = nullptr;
};
void SetSecuritySettingsHooks(const SecuritySettingsHooks& hooks);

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

struct SecurityDialogHooks {
    // One pass of the dialog's modal loop; the dialog layer updates the
    // state. Unset: the dialog is cancelled.
    void (*runPasswordDialogPass)(PasswordDialogState* state, void* context) = nullptr;
    // True when the running process is being stopped.
    bool (*processStopping)(void* context) = nullptr;
    // The connection-document choice: true saves a document naming the
    // user (never a password).
    bool (*askSaveConnectionDocument)(const unsigned char* userName, void* context) = nullptr;
    void (*saveConnectionDocument)(const unsigned char* userName, void* context) = nullptr;
    void (*beep)(int32_t ticks, void* context) = nullptr;
    // An alert with the text; the language runtime's last error.
    void (*alert)(const std::string& text, void* context) = nullptr;
    void (*setLanguageError)(int16_t error, void* context) = nullptr;
    // Error message item of the runtime's error list with the code; the
    // database opening's failure flags.
    void (*showErrorMessage)(int16_t item, int16_t code, void* context) = nullptr;
    void (*markOpeningFailed)(void* context) = nullptr;
    void* context = nullptr;
};
void SetSecurityDialogHooks(const SecurityDialogHooks& hooks);

// --- the registered routines, with their defaults ---

int16_t SecurityCountProcesses();
int16_t SecurityCurrentProcess();
bool SecurityProcessEnded(int16_t process);
int16_t SecurityProcessKind(int16_t process);
VSecurityToken** SecurityTokenSlot(int16_t process);
const SecuritySettingsHooks& SecuritySettings();
const SecurityDialogHooks& SecurityDialogs();
uint32_t SecurityTicks();
bool SecurityStructureResource(uint32_t type, int16_t id, std::vector<uint8_t>* data);
