// One instance of the built-in TCP component called directly, without the
// client's registry of network components: what kqserver's listener stands
// on. The instance is made by Open() and ended (every link and connection
// with it) by Close() or the destructor.
#pragma once

#include "transport/NetParamBlock.h"

#include <cstdint>
#include <vector>

class TcpEndpoint {
public:
    TcpEndpoint() = default;
    ~TcpEndpoint();
    TcpEndpoint(const TcpEndpoint&) = delete;
    TcpEndpoint& operator=(const TcpEndpoint&) = delete;

    // Makes the instance: 0, or the component's error.
    [[nodiscard]] int16_t Open();
    bool IsOpen() const { return fData != nullptr; }
    // Hands the block to the instance (the block's component reference is
    // set here); a closed endpoint answers kNetErrNoLink.
    void Call(NetParamBlock* block);
    // An option of the instance ('port', 'time', 'IPTa', 'ndel', ...); the
    // component's result.
    [[nodiscard]] int16_t SetOption(uint32_t option, int64_t value, void* link = nullptr,
        void* data = nullptr, int32_t length = 0);
    // One accept step: *link gets a link a peer opened (its connection in
    // *connection), or null.
    [[nodiscard]] int16_t Accept(void** link, void** connection);
    void Unpublish();
    // Waits for traffic on the instance's sockets or the wake socket, at
    // most milliseconds (kTcpWaitForTimers: until traffic comes or one of
    // the instance's timers is due).
    // True when the wake socket was seen readable.
    bool WaitForTraffic(int32_t milliseconds, int32_t wakeSocket = -1);
    // After traffic on the instance's only connection, reads it for at
    // most milliseconds (2 at most): true when its next request came
    // (TcpComponentReadBusyConnection).
    bool ReadBusyConnection(int32_t milliseconds);
    // Milliseconds until the instance's next timer is due
    // (TcpComponentMillisecondsToNextTimer).
    int32_t MillisecondsToNextTimer() const;
    // Writes what the link's connection has queued now, where its sending
    // side is free (TcpComponentWriteForLink): true when bytes went.
    bool WriteForLink(void* link);
    // Ends the operation in progress on the link (TcpComponentAbandon).
    void Abandon(void* link);
    // The links the instance moved on since the last call
    // (TcpComponentTakeTouchedLinks).
    void TakeTouchedLinks(std::vector<void*>* links);
    // The link's connection keeps its descriptor (its client logged in).
    void Trust(void* link);
    int32_t CountConnections() const;
    // Ends every operation, link and connection of the instance.
    void Close();

private:
    void* fData = nullptr;
};
