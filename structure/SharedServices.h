// Small services many layers call: resource listeners and the per-process
// queues of resource messages, the request to open a design editor, the
// byte-copy helpers and the process's dialog-context questions.
#pragma once

#include <cstdint>

#include "platform/toolbox/TbTypes.h"

// --- resource listeners ---

// Registers the pair for the current process: a pair registered already
// only changes owner. The entry's index.
int32_t AddResListener(int32_t key, void* listener);
void RemoveResListener(int32_t key, void* listener);
void RemoveProcessResListeners(int16_t process);
// The listeners of the key, in registration order (for the resource layer's
// notices); count receives their number.
int32_t CountResListeners();
bool ResListenerAt(int32_t index, int32_t* key, void** listener, int16_t* process);

// --- resource messages ---

using ResMessageCallback = void (*)(void* userData, int16_t first, int16_t second);
// Appends the message to the process's queue when the process exists and is
// not ending.
void PostResMessage(int16_t process, ResMessageCallback callback, void* userData, int16_t first, int16_t second);
// Delivers the current process's messages first in, first out, each taken
// off the queue before its callback runs, until the queue is empty.
void DeliverResMessages();
// At the end of a process: its queue goes and its listeners are removed.
void EndProcessResMessages(int16_t process);

// --- design editors ---

// What the structure layer asks of the design environment (and the users
// layer it asks for access): whether the user may use it, opening the
// editor a request names, and the line height of the structure editor's
// list font. The null one is a program without the design environment:
// no access, every answer 0, and lines 12 high.
class DesignEnvironmentDelegate {
public:
    virtual ~DesignEnvironmentDelegate() = default;
    virtual bool CanAccessDesign() = 0;
    // Opens the editor the pending request names; its answer.
    virtual int32_t OpenEditor(int16_t kind, int32_t id, const unsigned char* name, int32_t option) = 0;
    // The list font's ascent + descent + leading, measured at start-up.
    virtual int16_t ListLineHeight() = 0;
};
class NullDesignEnvironmentDelegate : public DesignEnvironmentDelegate {
public:
    bool CanAccessDesign() override { return false; }
    int32_t OpenEditor(int16_t, int32_t, const unsigned char*, int32_t) override { return 0; }
    int16_t ListLineHeight() override { return 12; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetDesignEnvironmentDelegate(DesignEnvironmentDelegate& delegate);
void ResetDesignEnvironmentDelegate();
DesignEnvironmentDelegate& DesignEnvironment();
// 0 when the user may not use the design environment; the pending request's
// value when one is pending; else the design environment's answer.
int32_t RequestDesignEditor(int16_t kind, int32_t id, const unsigned char* name, int32_t option);
// Ends the pending request (the design environment calls it once served).
void ClearDesignEditorRequest();

// --- byte copies ---

struct ByteBufferCursor {
    uint8_t* data;
    int32_t offset;
};
void CopyIntoBufferAt(ByteBufferCursor* buffer, const void* source, int32_t n);
void CopyToCursor(uint8_t** cursor, const void* source, int32_t n);
// Grows the block by n and copies the bytes to its end; false when memory
// is short (the block is unchanged).
bool AppendToHandle(Handle handle, const void* source, int32_t n);

// --- the process's dialog context ---

// The process's dialog-context flags, asked of the dialog layer. The null
// one answers them all clear, and counts its changes (it has none).
class DialogContextDelegate {
public:
    virtual ~DialogContextDelegate() = default;
    // Bit 0 first, bit 1 second, bit 2 third.
    virtual uint8_t Flags() = 0;
    // Whether the layer that answers Flags moves CodeLookupChangeCount
    // whenever its answer may change (a process's flags set, the running
    // process switched).
    virtual bool ChangesCounted() = 0;
};
class NullDialogContextDelegate : public DialogContextDelegate {
public:
    uint8_t Flags() override { return 0; }
    bool ChangesCounted() override { return true; }
};
// The delegate must outlive its use; Reset returns to the null one. Both
// count as a change of the code lookups.
void SetDialogContextDelegate(DialogContextDelegate& delegate);
void ResetDialogContextDelegate();
// Whether the dialog flags' changes are counted (see ChangesCounted).
bool DialogContextChangesCounted();
bool InFirstDialogState();
bool InSecondDialogState();
bool InThirdDialogState();
bool InSecondDialogStateOnly();
