// The stack of current windows a language process keeps while it opens
// forms, so that closing or leaving a nested form makes the right window
// current again; the statement shown in the language-error alert; the
// names of variables as the user sees them; the animated cursor list; and
// a small keyed list of 4-byte entries. The process's stack, its windows
// and compiled code's answers come from the layers above through
// the ProcessWindowDelegate; with the null one, one stack is kept here and
// no window list exists. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VariableOwner;

// --- the window stack ---
// Entries of 46 bytes: the window (a pointer) at 0, a saved value (s32)
// at 8, a second saved state (s16) at 44.
constexpr int32_t kWindowStackEntrySize = 46;
constexpr int32_t kWindowStackSavedValueOffset = 8;
constexpr int32_t kWindowStackStateOffset = 44;

struct ProcessWindowStack {
    Handle entries = nullptr;
    int16_t count = 0;
    void* currentWindow = nullptr;
    int32_t savedValue = 0;        // of the top entry
    void* enabling = nullptr;      // no stack work while null
    int16_t suppression = 0;       // no stack work while above 0
    void* mainWindow = nullptr;
};

class ProcessWindowDelegate {
public:
    virtual ~ProcessWindowDelegate() = default;
    // The running process's stack (one kept here when null).
    virtual ProcessWindowStack* WindowStack() = 0;
    // Re-applies a window's saved state; makes a window the current port
    // and activates it.
    virtual void ApplySavedState(void* window, int16_t state) = 0;
    virtual void ActivateWindow(void* window) = 0;
    // The window list, from the front (null at its end).
    virtual void* FrontWindow() = 0;
    virtual void* NextWindow(void* window) = 0;
    virtual bool InternalDialogMode() = 0;
    virtual void* CurrentFormWindow() = 0;
    // Compiled code: the failing method's name and statement number, and
    // the name of the variable at an address (false when unknown), and the
    // base of a kind's variable block (0 when none).
    virtual bool CompiledStatement(unsigned char* method, int32_t* statement) = 0;
    virtual bool CompiledVariableName(int32_t address, unsigned char* name) = 0;
    virtual int32_t CompiledBase(uint8_t kindCode) = 0;
    // Whether a process has locked the cursors.
    virtual bool CursorsLocked() = 0;
};
// Without windows and compiled code. Not final: a layer that gives a few
// of the answers overrides those.
class NullProcessWindowDelegate : public ProcessWindowDelegate {
public:
    ProcessWindowStack* WindowStack() override { return nullptr; }
    void ApplySavedState(void*, int16_t) override {}
    void ActivateWindow(void*) override {}
    void* FrontWindow() override { return nullptr; }
    void* NextWindow(void*) override { return nullptr; }
    bool InternalDialogMode() override { return false; }
    void* CurrentFormWindow() override { return nullptr; }
    bool CompiledStatement(unsigned char*, int32_t*) override { return false; }
    bool CompiledVariableName(int32_t, unsigned char*) override { return false; }
    int32_t CompiledBase(uint8_t) override { return 0; }
    bool CursorsLocked() override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetProcessWindowDelegate(ProcessWindowDelegate& delegate);
void ResetProcessWindowDelegate();

ProcessWindowStack* CurrentProcessWindowStack();
// Pushes a window with its saved value and state (the form layer's side).
bool PushProcessWindow(void* window, int32_t savedValue, int16_t state);
// Pops down to level - 1 entries (level at least 1), making each new top
// current; an emptied stack makes the main window current and releases
// its block. Nothing while the stack is disabled or suppressed, or holds
// fewer than level entries.
void RestoreProcessWindowStack(int16_t level);
// 1-based position of the last entry holding the window, 0 when none.
int16_t IndexOfProcessWindow(void* window);
bool IsFirstProcessWindow(void* window);
bool IsOtherWindowInFront();
// The window of the current form context; null when none (or unset).
void* CurrentFormWindow();

// --- the statement in the alert ---
// The failing statement: its text and the range to select.
struct CodeTextRecord {
    Handle text = nullptr;
    int32_t start = 0;
    int32_t end = 0;
};
constexpr int16_t kCompiledLocationList = 164;
constexpr int16_t kCompiledMethodItem = 3;
constexpr int16_t kCompiledStatementItem = 4;
// The dialog variable that shows the statement.
extern const unsigned char kStatementVariableName[];
// Sets mess1 of the dialog to the statement's text and answers the range
// to select; without a record, in compiled mode, to the method name and
// statement number. False when there is nothing to show.
bool ShowStatementInAlert(VariableOwner* dialog, const CodeTextRecord* record, int32_t* selectionStart,
    int32_t* selectionEnd);

// A variable's name as the user sees it (at most 80 characters); an
// encoded name of compiled code is turned back into the name.
void VariableDisplayName(const unsigned char* name, unsigned char* out);

// --- cursors and system ---
constexpr uint32_t kAnimatedCursorType = FourCC("acur");
// The loaded list: s16 frame count at 0, then one cursor handle per frame
// from offset 8. Null before loading or when there is none.
extern Handle AnimatedCursors;
void LoadAnimatedCursors();
Handle AnimatedCursorAt(int16_t frame);
void ReleaseAnimatedCursors();
// The operating system's version class found at start-up (0 when none).
extern int16_t SystemVersionClass;
bool IsRecentWindowsVersion();

// --- the keyed list ---
// A handle of 4-byte entries {s16 key, u8 byte, u8}.
struct KeyedEntry {
    int16_t key = 0;
    uint8_t byte = 0;
    uint8_t spare = 0;
};
void AppendKeyedEntry(Handle list, const KeyedEntry& entry);
void RemoveKeyedEntry(Handle list, int16_t key);
bool FindKeyedEntryByte(Handle list, int16_t key, uint8_t* byte);
