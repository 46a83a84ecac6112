// The server-message queue, its cooperative lock and the dispatcher. The
// queue is one block of packed 50-byte messages sized to their count. The
// lock word doubles as the wake flag of a process waiting for it: the
// scheduler resumes the waiter once the word reads 0.
#include "framework/files/ServerMessages.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/RuntimeServices.h"
#include "framework/util/RuntimeServiceHooks.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

Handle sQueue = nullptr;
int32_t sCount = 0;
int16_t sLockOwner = 0;
bool sDispatching = false;

const RuntimeServiceHooks& Hooks()
{
    return CurrentRuntimeServiceHooks();
}

// --- message fields ---

int16_t ReadWord(const uint8_t* p)
{
    int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

int32_t ReadLong(const uint8_t* p)
{
    int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// --- stale marks ---

bool MarkEntryStale(PseudoResEntry* entry)
{
    if (entry == nullptr)
        return false;
    entry->attributes |= kPseudoAttrChanged;
    return true;
}

// --- the dispatcher's steps ---

void ResetLastSyncTime()
{
    if (Hooks().resetLastSyncTime != nullptr)
        Hooks().resetLastSyncTime(Hooks().context);
}

void SyncStructure()
{
    if (Hooks().syncStructureDefinitions != nullptr)
        Hooks().syncStructureDefinitions(Hooks().context);
}

// A fresh synchronisation, not held back by the time since the last one.
void SyncNow()
{
    ResetLastSyncTime();
    SyncStructure();
}

Handle Resolve(const ServerMessage& message)
{
    if (Hooks().resolveRelatedFieldPath == nullptr)
        return nullptr;
    int16_t field = 0;
    return Hooks().resolveRelatedFieldPath(ServerMessageToken(message), &field, Hooks().context);
}

// The definition the message's reference names. When it cannot be resolved,
// the structure may have changed on the server: every server resource is
// marked for refetching, the structure synchronised, and the reference
// resolved once more.
Handle ResolveMessageDefinition(const ServerMessage& message)
{
    Handle definition = Resolve(message);
    if (definition != nullptr)
        return definition;
    ForceServerResourceRefresh();
    SyncNow();
    return Resolve(message);
}

void RefreshDefinition(Handle definition)
{
    MarkResourceStale(definition);
    if (Hooks().refreshTableDefinition != nullptr)
        Hooks().refreshTableDefinition(definition, Hooks().context);
    else
        PseudoRefreshResource(definition);
}

void HandleMethodsMessage(const ServerMessage& message, bool inFront)
{
    switch (ServerMessageSubKind(message)) {
    case kServerMsgMethodListStale:
        MarkResourceStaleByID(kMethodListType, kMethodListID);
        break;
    case kServerMsgMethodListChanged:
        RefreshMethodListCount();
        if (inFront && Hooks().explorerRefreshB != nullptr)
            Hooks().explorerRefreshB(ServerMessageValue(message), Hooks().context);
        break;
    case kServerMsgMethodDefinition: {
        Handle definition = ResolveMessageDefinition(message);
        if (ServerMessageValue(message) != 0) {
            if (definition != nullptr)
                RefreshDefinition(definition);
        } else {
            SyncNow();
        }
        break;
    }
    default:
        break;
    }
}

void HandleMessage(const ServerMessage& message, bool inFront)
{
    const RuntimeServiceHooks& hooks = Hooks();
    int32_t value = ServerMessageValue(message);
    switch (ServerMessageType(message)) {
    case kServerMsgDefinitionChanged: {
        Handle definition = ResolveMessageDefinition(message);
        if (definition == nullptr)
            break;
        SyncNow();
        if (inFront && hooks.explorerRefreshA != nullptr)
            hooks.explorerRefreshA(definition, value, hooks.context);
        break;
    }
    case kServerMsgDefinitionResource: {
        Handle definition = ResolveMessageDefinition(message);
        if (definition == nullptr)
            break;
        RefreshDefinition(definition);
        if (inFront && hooks.explorerRefreshD != nullptr)
            hooks.explorerRefreshD(definition, value, hooks.context);
        break;
    }
    case kServerMsgMethods:
        HandleMethodsMessage(message, inFront);
        break;
    case kServerMsgLanguageDefinitions:
        ForceServerResourceRefresh();
        if (hooks.refreshLanguageDefinitions != nullptr)
            hooks.refreshLanguageDefinitions(hooks.context);
        if (inFront && hooks.explorerRefreshC != nullptr)
            hooks.explorerRefreshC(value, hooks.context);
        break;
    case kServerMsgResourceNotice:
        if (hooks.resNotification != nullptr)
            hooks.resNotification(message, hooks.context);
        break;
    case kServerMsgDesignListener:
        if (hooks.designListener != nullptr)
            hooks.designListener(value, hooks.context);
        break;
    default:
        break;
    }
}

} // namespace

// --- the message record ---

uint8_t ServerMessageType(const ServerMessage& message)
{
    return message.bytes[kServerMessageTypeOffset];
}

int32_t ServerMessageValue(const ServerMessage& message)
{
    return ReadLong(message.bytes + kServerMessageValueOffset);
}

int16_t ServerMessageSubKind(const ServerMessage& message)
{
    return ReadWord(message.bytes + kServerMessageSubKindOffset);
}

const uint8_t* ServerMessageToken(const ServerMessage& message)
{
    return message.bytes + kServerMessageTokenOffset;
}

ServerMessage MakeServerMessage(uint8_t type, int32_t value, int16_t subKind)
{
    ServerMessage message = {};
    message.bytes[kServerMessageTypeOffset] = type;
    std::memcpy(message.bytes + kServerMessageValueOffset, &value, sizeof value);
    std::memcpy(message.bytes + kServerMessageSubKindOffset, &subKind, sizeof subKind);
    return message;
}

// --- the lock ---

void LockServerMessages()
{
    const bool canYield = SchedulerCanYield();
    int16_t current = SchedulerCurrentProcess();
    bool registered = false;
    // Without a scheduler no other process can run to release the lock, so
    // there is nothing to wait for.
    while (canYield && sLockOwner != 0 && sLockOwner != current) {
        SchedulerSetProcessWaitFlag(&sLockOwner);
        registered = true;
        SchedulerYieldNow();
    }
    // The flag would keep this process waiting whenever the lock is held
    // later: it is registered only for this wait.
    if (registered)
        SchedulerSetProcessWaitFlag(nullptr);
    sLockOwner = current;
}

void UnlockServerMessages()
{
    sLockOwner = 0;
}

// --- the queue ---

void ResetServerMessages()
{
    if (sQueue != nullptr)
        TbDisposeHandle(sQueue);
    sQueue = nullptr;
    sCount = 0;
    sLockOwner = 0;
    sDispatching = false;
}

void ClearServerMessages()
{
    LockServerMessages();
    DisposeHandleAndClear(&sQueue);
    sCount = 0;
    UnlockServerMessages();
}

bool AppendServerMessage(const ServerMessage& message)
{
    LockServerMessages();
    // Both allocations keep the out-of-memory alert off.
    bool added = false;
    int32_t newSize = (sCount + 1) * kServerMessageSize;
    if (sQueue != nullptr && sCount >= kMaxServerMessages) {
        LastToolboxError = kTbMemFullErr;
    } else if (sQueue == nullptr) {
        sQueue = NewHandleQuiet(kServerMessageSize);
        sCount = 0;
        newSize = kServerMessageSize;
        added = sQueue != nullptr;
    } else {
        added = SetHandleSizeQuiet(sQueue, newSize) == kTbNoErr;
    }
    if (added) {
        std::memcpy(*sQueue + newSize - kServerMessageSize, message.bytes, kServerMessageSize);
        ++sCount;
    }
    UnlockServerMessages();
    return added;
}

bool PopServerMessage(ServerMessage* message)
{
    LockServerMessages();
    bool taken = sCount > 0 && sQueue != nullptr && *sQueue != nullptr;
    if (taken) {
        std::memcpy(message->bytes, *sQueue, kServerMessageSize);
        --sCount;
        std::memmove(*sQueue, *sQueue + kServerMessageSize, size_t(sCount) * kServerMessageSize);
        // Shrinking never fails and keeps the block at the queue's size.
        TbSetHandleSize(sQueue, sCount * kServerMessageSize);
    }
    UnlockServerMessages();
    return taken;
}

int32_t CountServerMessages()
{
    return sCount;
}

int16_t ServerMessagesLockOwner()
{
    return sLockOwner;
}

bool ServerMessagesDispatching()
{
    return sDispatching;
}

// --- the dispatcher ---

void ProcessServerMessages()
{
    int16_t current = SchedulerCurrentProcess();
    int16_t front = SchedulerFrontProcess();
    if (sDispatching || (front != 0 && front != current))
        return;
    // Not a scope guard: the handlers send requests, which may switch
    // processes, and a process deleted meanwhile is not unwound.
    sDispatching = true;
    ServerMessage message;
    while (PopServerMessage(&message))
        HandleMessage(message, current == front);
    sDispatching = false;
}

// --- forced refresh of server resources ---

bool MarkResourceStale(Handle resource)
{
    if (resource == nullptr)
        return false;
    int16_t typeIndex = 0;
    int16_t entryIndex = 0;
    CPseudoResFile* file = gPseudoResManager != nullptr
        ? gPseudoResManager->FindFileOfHandle(resource, &typeIndex, &entryIndex)
        : nullptr;
    if (file == nullptr || file->IsLocal())
        return false;
    return MarkEntryStale(file->EntryAt(typeIndex, entryIndex));
}

int32_t MarkResourceStaleByID(uint32_t type, int16_t id)
{
    if (gPseudoResManager == nullptr)
        return 0;
    int32_t marked = 0;
    for (CPseudoResFile* file = gPseudoResManager->Head(); file != nullptr; file = file->Next()) {
        if (file->IsLocal())
            continue;
        int16_t typeIndex = file->TypeIndex(type);
        for (int32_t e = 1; typeIndex > 0 && e <= file->CountEntriesAt(typeIndex); ++e) {
            PseudoResEntry* entry = file->EntryAt(typeIndex, e);
            if (entry != nullptr && entry->id == id && MarkEntryStale(entry))
                ++marked;
        }
    }
    return marked;
}

void ForceServerResourceRefresh()
{
    if (gPseudoResManager == nullptr)
        return;
    for (CPseudoResFile* file = gPseudoResManager->Head(); file != nullptr; file = file->Next()) {
        if (file->IsLocal())
            continue;
        for (int32_t t = 1; t <= file->CountTypes(); ++t) {
            for (int32_t e = 1; e <= file->CountEntriesAt(t); ++e)
                MarkEntryStale(file->EntryAt(t, e));
        }
    }
}

void RefreshResourceNow(Handle resource)
{
    if (resource == nullptr)
        return;
    MarkResourceStale(resource);
    PseudoRefreshResource(resource);
}
