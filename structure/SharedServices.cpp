// Small shared services.
#include "structure/SharedServices.h"

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "framework/core/HandleHelpers.h"
#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// Key and listener together identify an entry; process is the one that registered it last. The
// listener pointer is not owned.
struct ResListener {
    int32_t key;
    void* listener;
    int16_t process;
};

struct ResMessage {
    ResMessageCallback callback;
    void* userData;
    int16_t first;
    int16_t second;
};

// The process-wide list of resource listeners, in registration order.
class VResListenerArray : public std::vector<ResListener> {};
// One process's queue of resource messages, first in, first out.
class IPResMessageArray : public std::deque<ResMessage> {};

VResListenerArray sListeners;
std::map<int16_t, IPResMessageArray> sQueues;

NullDesignEnvironmentDelegate sNullDesign;
constinit DesignEnvironmentDelegate* sDesign = &sNullDesign;
NullDialogContextDelegate sNullDialog;
constinit DialogContextDelegate* sDialog = &sNullDialog;

// The one design editor request that can be outstanding. While pending is set, RequestDesignEditor
// opens nothing more.
struct PendingEditor {
    bool pending = false;
    int32_t value = 0;
    int16_t kind = 0;
    int32_t id = 0;
    int32_t option = 0;
    unsigned char name[256] = {};
};
PendingEditor sPending;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDesignSlotListed = (RegisterDelegateSlot("DesignEnvironmentDelegate",
    [](const void*) { return sDesign != &sNullDesign; }, nullptr), true);
const bool kDialogSlotListed = (RegisterDelegateSlot("DialogContextDelegate",
    [](const void*) { return sDialog != &sNullDialog; }, nullptr), true);

// Asks the delegate anew on each call; the state tests below read bits 1, 2 and 4 of the answer.
uint8_t DialogFlags()
{
    return sDialog->Flags();
}

} // namespace

// --- resource listeners ---

int32_t AddResListener(int32_t key, void* listener)
{
    int16_t process = SchedulerCurrentProcess();
    for (size_t i = 0; i < sListeners.size(); ++i) {
        // A pair registered again keeps its place and moves to the current process, so the list
        // holds no duplicates and the entry now goes away with that process.
        if (sListeners[i].key == key && sListeners[i].listener == listener) {
            sListeners[i].process = process;
            return int32_t(i);
        }
    }
    sListeners.push_back({key, listener, process});
    // The index holds only until an entry before it is removed, since erasing shifts the later
    // ones down.
    return int32_t(sListeners.size() - 1);
}

void RemoveResListener(int32_t key, void* listener)
{
    // Stopping at the first match is enough because AddResListener keeps each pair unique.
    for (size_t i = sListeners.size(); i-- > 0;) {
        if (sListeners[i].key == key && sListeners[i].listener == listener) {
            sListeners.erase(sListeners.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

void RemoveProcessResListeners(int16_t process)
{
    // Runs backwards so that an erase shifts only entries already examined; a forward loop would
    // skip the one after each removal.
    for (size_t i = sListeners.size(); i-- > 0;) {
        if (sListeners[i].process == process)
            sListeners.erase(sListeners.begin() + std::ptrdiff_t(i));
    }
}

int32_t CountResListeners()
{
    return int32_t(sListeners.size());
}

bool ResListenerAt(int32_t index, int32_t* key, void** listener, int16_t* process)
{
    if (index < 0 || size_t(index) >= sListeners.size())
        return false;
    *key = sListeners[size_t(index)].key;
    *listener = sListeners[size_t(index)].listener;
    *process = sListeners[size_t(index)].process;
    return true;
}

// --- resource messages ---

void PostResMessage(int16_t process, ResMessageCallback callback, void* userData, int16_t first, int16_t second)
{
    bool ended = false;
    bool active = false;
    // A message for an unknown or ended process is dropped silently, so no queue is created for
    // it.
    if (process < 1 || callback == nullptr || !SchedulerProcessState(process, &ended, &active) || ended)
        return;
    sQueues[process].push_back({callback, userData, first, second});
}

void DeliverResMessages()
{
    int16_t process = SchedulerCurrentProcess();
    for (;;) {
        // The queue is looked up again for each message because a callback may end the process and
        // erase it. Messages a callback posts to this process are delivered in the same call.
        auto it = sQueues.find(process);
        if (it == sQueues.end() || it->second.empty())
            return;
        ResMessage message = it->second.front();
        // Copied and removed before the callback runs, so a nested delivery does not repeat it.
        it->second.pop_front();
        message.callback(message.userData, message.first, message.second);
    }
}

void EndProcessResMessages(int16_t process)
{
    // Undelivered messages are discarded without their callbacks being called.
    sQueues.erase(process);
    RemoveProcessResListeners(process);
}

// --- design editors ---

void SetDesignEnvironmentDelegate(DesignEnvironmentDelegate& delegate)
{
    sDesign = &delegate;
}

void ResetDesignEnvironmentDelegate()
{
    sDesign = &sNullDesign;
}

DesignEnvironmentDelegate& DesignEnvironment()
{
    return *sDesign;
}

int32_t RequestDesignEditor(int16_t kind, int32_t id, const unsigned char* name, int32_t option)
{
    if (!sDesign->CanAccessDesign())
        return 0;
    // The caller gets the first request's value even if it asked for another kind or id, until
    // ClearDesignEditorRequest is called.
    if (sPending.pending)
        return sPending.value;
    sPending.name[0] = 0;
    // The first byte is the length: a name of 5 characters copies 6 bytes, and the longest, 255,
    // fills the 256-byte field exactly.
    if (name != nullptr)
        std::memcpy(sPending.name, name, size_t(name[0]) + 1);
    // Set before the editor opens, so a request made from inside OpenEditor returns at once, with
    // the value still 0.
    sPending.pending = true;
    sPending.option = option;
    sPending.kind = kind;
    sPending.id = id;
    sPending.value = sDesign->OpenEditor(kind, id, sPending.name, option);
    return sPending.value;
}

void ClearDesignEditorRequest()
{
    sPending = PendingEditor{};
}

// --- byte copies ---

void CopyIntoBufferAt(ByteBufferCursor* buffer, const void* source, int32_t n)
{
    // A count of 0 or less leaves the offset alone. Otherwise the caller must have made room for n
    // bytes from the offset on.
    if (n <= 0)
        return;
    std::memcpy(buffer->data + buffer->offset, source, size_t(n));
    buffer->offset += n;
}

void CopyToCursor(uint8_t** cursor, const void* source, int32_t n)
{
    if (n <= 0)
        return;
    std::memcpy(*cursor, source, size_t(n));
    *cursor += n;
}

bool AppendToHandle(Handle handle, const void* source, int32_t n)
{
    if (handle == nullptr || n < 0)
        return false;
    int32_t size = TbGetHandleSize(handle);
    // Added in 64 bits because the 32-bit sum could overflow: 2147483000 + 1000 is above INT32_MAX
    // and is refused before the handle changes.
    if (int64_t(size) + n > INT32_MAX)
        return false;
    if (SetHandleSizeQuiet(handle, size + n) != 0)
        return false;
    // Dereferenced after the resize, which may move the block; for the same reason source must not
    // point into this handle.
    if (n > 0)
        std::memcpy(*handle + size, source, size_t(n));
    return true;
}

// --- the process's dialog context ---

void SetDialogContextDelegate(DialogContextDelegate& delegate)
{
    sDialog = &delegate;
    // Replacing the delegate counts as a code lookup change, and so does the reset below.
    NoteCodeLookupChange();
}

void ResetDialogContextDelegate()
{
    sDialog = &sNullDialog;
    NoteCodeLookupChange();
}

bool DialogContextChangesCounted()
{
    return sDialog->ChangesCounted();
}

bool InFirstDialogState()
{
    return (DialogFlags() & 1) != 0;
}

bool InSecondDialogState()
{
    return (DialogFlags() & 2) != 0;
}

bool InThirdDialogState()
{
    return (DialogFlags() & 4) != 0;
}

bool InSecondDialogStateOnly()
{
    // Read once so that both tests see the same answer: flags 2 give true, flags 6 give false.
    uint8_t flags = DialogFlags();
    return (flags & 2) != 0 && (flags & 4) == 0;
}
