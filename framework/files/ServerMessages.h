// The server's pushed messages: a process-wide queue that the request channel
// fills while the client waits for replies, guarded by a small cooperative
// lock between language processes, and the dispatcher that the front
// process's event loop runs to refresh the definitions, resources and design
// windows the messages name. Also the forced refresh of server-backed
// resources the dispatcher relies on. A queue operation never leaves the
// queue half-changed: a message is added whole or not at all.
#pragma once

#include "platform/toolbox/TbTypes.h"

// --- the message record ---

constexpr int32_t kServerMessageSize = 50;
constexpr int32_t kServerMessageTypeOffset = 0;
constexpr int32_t kServerMessageTokenOffset = 2;      // field or object reference token
constexpr int32_t kServerMessageTokenSize = 40;
constexpr int32_t kServerMessageValueOffset = 42;     // s32
constexpr int32_t kServerMessageSubKindOffset = 46;   // s16
constexpr int32_t kServerMessageExtraOffset = 48;     // s16

// Message types the dispatcher handles.
constexpr uint8_t kServerMsgDefinitionChanged = 2;
constexpr uint8_t kServerMsgDefinitionResource = 3;
constexpr uint8_t kServerMsgMethods = 4;
constexpr uint8_t kServerMsgLanguageDefinitions = 5;
constexpr uint8_t kServerMsgResourceNotice = 6;
constexpr uint8_t kServerMsgDesignListener = 7;
// Sub-kinds of type 4.
constexpr int16_t kServerMsgMethodListStale = 1;
constexpr int16_t kServerMsgMethodListChanged = 2;
constexpr int16_t kServerMsgMethodDefinition = 3;

// A 50-byte message in host order; fields at the offsets above.
struct ServerMessage {
    uint8_t bytes[kServerMessageSize];
};

uint8_t ServerMessageType(const ServerMessage& message);
int32_t ServerMessageValue(const ServerMessage& message);
int16_t ServerMessageSubKind(const ServerMessage& message);
const uint8_t* ServerMessageToken(const ServerMessage& message);
// A message of the type with the value and sub-kind, its other bytes 0.
ServerMessage MakeServerMessage(uint8_t type, int32_t value, int16_t subKind);

// --- the queue ---
// Every operation takes the queue lock first and releases it at the end.

// Waits while another process holds the lock (the lock word is the waiting
// process's wake flag, which reads 0 once released), then makes the current
// process the owner.
void LockServerMessages();
void UnlockServerMessages();
// At start-up: lock free, no messages, no block, dispatcher not running.
// A block left from before is released.
void ResetServerMessages();
// Releases the queue's block (the error in LastToolboxError); count 0.
void ClearServerMessages();
// The most messages the queue holds. The server decides how many it pushes,
// so the queue is bounded like any other block it fills: a full queue is a
// memory shortage.
constexpr int32_t kMaxServerMessages = 1024;

// Appends a copy of the message, allocating with the memory alert off;
// false (and nothing added) when memory is short or the queue already holds
// kMaxServerMessages, with the error (memory full) in LastToolboxError.
bool AppendServerMessage(const ServerMessage& message);
// Takes the oldest message out; false when the queue is empty.
bool PopServerMessage(ServerMessage* message);
int32_t CountServerMessages();
// The process holding the queue lock, 0 when free.
int16_t ServerMessagesLockOwner();
// Whether ProcessServerMessages is running.
bool ServerMessagesDispatching();

// --- the dispatcher ---

// In the front process (or when no process is front) and never re-entered:
// takes every queued message and acts on it by type (2 to 7; others are
// dropped). The design windows are updated only in the front process.
void ProcessServerMessages();

// --- forced refresh of server resources ---

// Marks the resource's entry stale when it lies in a server-backed file, so
// that its next refresh or get fetches it again; answers whether it did.
bool MarkResourceStale(Handle resource);
// The same for a resource by type and id in every server-backed file of the
// chain, loaded or not; answers how many entries were marked.
int32_t MarkResourceStaleByID(uint32_t type, int16_t id);
// Marks every entry of every server-backed file of the chain stale: the
// next refresh or get of each fetches it from the server again.
void ForceServerResourceRefresh();
// Fetches the resource from the server now, whether or not a change notice
// said it changed (PseudoRefreshResource after MarkResourceStale).
void RefreshResourceNow(Handle resource);
