// A request channel transport that hands each request straight to a
// dispatcher in the same process, as one connected client: the client's
// request channel and the server's dispatcher are both the real code, only
// the wire is missing. The bytes that follow a reply wait here for
// ReceiveFromServer; the client's change notices are taken from the
// dispatcher's queue. The pseudo resource layer's error words and current
// file are kept as the client left them across the server's work.
#pragma once

#include "net/RequestChannel.h"

#include <cstdint>
#include <vector>

class RequestDispatcher;

// Changes a reply before the client sees it (fault injection for tests of
// the client's checks): code, the reply bytes and the bytes that follow it.
using ReplyFilter = void (*)(int16_t code, std::vector<uint8_t>& reply,
    std::vector<uint8_t>& trailing, void* context);

class InProcessTransport : public RequestTransport {
public:
    // Connects as a new client of the dispatcher.
    explicit InProcessTransport(RequestDispatcher& dispatcher);
    // Uninstalls itself when installed, and disconnects.
    ~InProcessTransport() override;
    InProcessTransport(const InProcessTransport&) = delete;
    InProcessTransport& operator=(const InProcessTransport&) = delete;

    // Makes this the request channel's transport and sets the channel's
    // byte order from the dispatcher's wire order.
    void Install();
    void Uninstall();

    int16_t ClientID() const { return fClient; }
    void SetReplyFilter(ReplyFilter filter, void* context);

    int16_t Exchange(int16_t code, const void* payload, int32_t length, OwnedHandle* reply) override;
    int16_t Receive(void* buffer, int32_t length) override;
    bool NextNotice(ResourceChangeNotice* notice) override;

private:

    RequestDispatcher& fDispatcher;
    int16_t fClient;
    bool fInstalled = false;
    std::vector<uint8_t> fPending;
    size_t fPendingPosition = 0;
    ReplyFilter fFilter = nullptr;
    void* fFilterContext = nullptr;
};
