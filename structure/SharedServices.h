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

// What the request needs of the users layer and the design environment.
struct DesignEditorHooks {
    bool (*canAccessDesign)(void* context);
    // Opens the editor the pending request names; its answer.
    int32_t (*openEditor)(int16_t kind, int32_t id, const unsigned char* name, int32_t option, void* context);
    void* context;
};
void SetDesignEditorHooks(const DesignEditorHooks& hooks);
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

// The process's dialog-context flags, asked of the process layer; all
// clear while it does not answer.
struct DialogContextHooks {
    uint8_t (*flags)(void* context);   // bit 0 first, bit 1 second, bit 2 third
    void* context;
    // Whether the layer that answers flags moves CodeLookupChangeCount
    // whenever its answer may change (a process's flags set, the running
    // process switched).
    bool changesCounted = false;
};
void SetDialogContextHooks(const DialogContextHooks& hooks);
// Whether the dialog flags' changes are counted (see changesCounted).
bool DialogContextChangesCounted();
bool InFirstDialogState();
bool InSecondDialogState();
bool InThirdDialogState();
bool InSecondDialogStateOnly();
