// The request channel's foundation side: converts payloads and replies by
// description, keeps the last error and the keep-alive tick, and hands the
// server's change notices to the pseudo resource layer. Everything that
// travels goes through the installed transport.
#include "framework/files/RequestChannel.h"

#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"

#include <cstring>
#include <vector>

int16_t ConnectionByteOrder = kConnectionSameOrder;
int16_t AcceptedVersionRange[2] = { kDefaultClientVersion, kDefaultClientVersion };
int16_t ClientVersion = kDefaultClientVersion;

uint32_t gLastRequestTick = 0;

namespace {

RequestTransportHooks sTransport = {};
bool sHasTransport = false;
RequestYieldHooks sYieldHooks;
int16_t sClientError = 0;
// Set while notices are being handed on, so that a request made by a notice's
// handler does not start a second, nested delivery.
bool sDeliveringNotices = false;

} // namespace

void SetRequestTransportHooks(const RequestTransportHooks& hooks)
{
    if (hooks.exchange == nullptr) {
        sTransport = {};
        sHasTransport = false;
        return;
    }
    sTransport = hooks;
    sHasTransport = true;
}

namespace {
const HookTableRegistration kRequestTransportHooksRegistration("RequestTransportHooks",
    [] { return AnyHookSet(sTransport.exchange, sTransport.receive, sTransport.nextNotice); });
} // namespace

bool HasRequestTransport()
{
    return sHasTransport;
}

void SetRequestYieldHooks(const RequestYieldHooks& hooks)
{
    sYieldHooks = hooks;
}

namespace {
const HookTableRegistration kRequestYieldHooksRegistration("RequestYieldHooks",
    [] { return AnyHookSet(sYieldHooks.yield); });
} // namespace

Handle sendxrequest(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription)
{
    gLastRequestTick = TbTickCount();
    if (!sHasTransport) {
        sClientError = kRequestErrNotConnected;
        return nullptr;
    }
    if (length < 0 || (length > 0 && payload == nullptr)) {
        sClientError = kSwapErrBadArgument;
        return nullptr;
    }

    // The caller's payload stays as it is: the peer's form is built in a copy.
    std::vector<uint8_t> outgoing;
    const void* wire = payload;
    if (length > 0 && ConnectionByteOrder != kConnectionSameOrder && sendDescription != 0) {
        outgoing.assign(static_cast<const uint8_t*>(payload),
            static_cast<const uint8_t*>(payload) + length);
        (void)SwapResourceOut(sendDescription, outgoing.data(), ConnectionByteOrder, nullptr, length);
        wire = outgoing.data();
    }

    OwnedHandle reply;
    int16_t err = sTransport.exchange(sTransport.context, code, length > 0 ? wire : nullptr,
        length, &reply);
    if (sYieldHooks.yield != nullptr)
        sYieldHooks.yield(sYieldHooks.context);
    gLastRequestTick = TbTickCount();

    if (reply && replyDescription != 0 && ConnectionByteOrder != kConnectionSameOrder) {
        int32_t size = TbGetHandleSize(reply.Get());
        if (size > 0 && *reply.Get() != nullptr) {
            int16_t swapErr = SwapResourceIn(replyDescription, *reply.Get(), ConnectionByteOrder,
                nullptr, size);
            if (swapErr == kSwapErrOverrun) {
                // The reply ends before its layout: nothing of it can be trusted.
                reply.Reset();
                if (err == 0)
                    err = kRequestErrBadReply;
            }
        }
    }
    sClientError = err;
    ReceiveServerNotices();
    // A notice's handler may have sent requests of its own: the error that
    // counts is this exchange's.
    sClientError = err;
    return reply.Release();
}

int16_t GetClientError()
{
    return sClientError;
}

int16_t ReceiveFromServer(void* buffer, int32_t length)
{
    if (length == 0)
        return 0;
    if (length < 0 || buffer == nullptr)
        return kSwapErrBadArgument;
    if (!sHasTransport || sTransport.receive == nullptr)
        return kRequestErrNotConnected;
    return sTransport.receive(sTransport.context, buffer, length);
}

int32_t ReceiveServerNotices()
{
    if (!sHasTransport || sTransport.nextNotice == nullptr || sDeliveringNotices)
        return 0;
    sDeliveringNotices = true;
    int32_t count = 0;
    ResourceChangeNotice notice;
    while (sHasTransport && sTransport.nextNotice(sTransport.context, &notice)) {
        PseudoApplyServerNotice(notice.type, notice.id, notice.serverFileRef, notice.kind);
        ++count;
    }
    sDeliveringNotices = false;
    return count;
}
