// The in-process wire between the request channel and the dispatcher.
#include "server/tests/InProcessTransport.h"

#include "server/PseudoStateSaver.h"
#include "server/RequestDispatcher.h"

#include "framework/core/ByteSwap.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

InProcessTransport::InProcessTransport(RequestDispatcher& dispatcher)
    : fDispatcher(dispatcher), fClient(dispatcher.ConnectClient())
{
}

InProcessTransport::~InProcessTransport()
{
    Uninstall();
    fDispatcher.DisconnectClient(fClient);
}

void InProcessTransport::Install()
{
    SetRequestTransport(this);
    ConnectionByteOrder = fDispatcher.WireOrder() == HostByteOrder() ? kConnectionSameOrder
                                                                      : kConnectionOtherOrder;
    fInstalled = true;
}

void InProcessTransport::Uninstall()
{
    if (!fInstalled)
        return;
    SetRequestTransport(nullptr);
    ConnectionByteOrder = kConnectionSameOrder;
    fInstalled = false;
}

void InProcessTransport::SetReplyFilter(ReplyFilter filter, void* context)
{
    fFilter = filter;
    fFilterContext = context;
}

int16_t InProcessTransport::Exchange(int16_t code, const void* payload, int32_t length, OwnedHandle* reply)
{
    InProcessTransport* self = this;
    reply->Reset();
    DispatchResult result;
    {
        PseudoStateSaver saver;
        self->fDispatcher.Dispatch(self->fClient, code, static_cast<const uint8_t*>(payload),
            length, &result);
    }
    if (self->fFilter != nullptr)
        self->fFilter(code, result.reply, result.trailing, self->fFilterContext);
    // What followed an earlier reply and was not taken is gone with the
    // next exchange, as on a connection that reads every frame.
    self->fPending = std::move(result.trailing);
    self->fPendingPosition = 0;
    if (result.hasReply) {
        OwnedHandle h(TbNewHandle(int32_t(result.reply.size())));
        if (!h)
            return kTbMemFullErr;
        if (!result.reply.empty())
            std::memcpy(*h.Get(), result.reply.data(), result.reply.size());
        *reply = std::move(h);
    }
    return result.error;
}

int16_t InProcessTransport::Receive(void* buffer, int32_t length)
{
    InProcessTransport* self = this;
    if (length < 0)
        return kTbParamErr;
    size_t available = self->fPending.size() - self->fPendingPosition;
    if (size_t(length) > available)
        return kRequestErrBadReply;
    std::memcpy(buffer, self->fPending.data() + self->fPendingPosition, size_t(length));
    self->fPendingPosition += size_t(length);
    return 0;
}

bool InProcessTransport::NextNotice(ResourceChangeNotice* notice)
{
    return fDispatcher.NextNotice(fClient, notice);
}
