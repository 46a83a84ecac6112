// The foundation's side of the server's requests: the peer's byte order and
// version bounds, the keep-alive tick, and the forwarding of each request to
// the channel the connection layer installed.
#include "framework/files/ServerRequests.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbTime.h"

int16_t ConnectionByteOrder = kConnectionSameOrder;
int16_t AcceptedVersionRange[2] = { kDefaultClientVersion, kDefaultClientVersion };
int16_t ClientVersion = kDefaultClientVersion;

uint32_t gLastRequestTick = 0;

namespace {

ServerRequestHooks sHooks;
// The error of a request made while no channel was installed.
int16_t sUnconnectedError = 0;

const HookTableRegistration kServerRequestHooksRegistration("ServerRequestHooks",
    [] { return AnyHookSet(sHooks.send, sHooks.lastError, sHooks.receive); });

} // namespace

void SetServerRequestHooks(const ServerRequestHooks& hooks)
{
    sHooks = hooks;
}

Handle ServerRequest(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription)
{
    if (sHooks.send == nullptr || sHooks.lastError == nullptr) {
        gLastRequestTick = TbTickCount();
        sUnconnectedError = kRequestErrNotConnected;
        return nullptr;
    }
    sUnconnectedError = 0;
    return sHooks.send(code, payload, length, sendDescription, replyDescription, sHooks.context);
}

int16_t ServerRequestError()
{
    if (sHooks.lastError == nullptr)
        return sUnconnectedError;
    return sHooks.lastError(sHooks.context);
}

int16_t ServerReceive(void* buffer, int32_t length)
{
    if (sHooks.receive == nullptr)
        return kRequestErrNotConnected;
    return sHooks.receive(buffer, length, sHooks.context);
}
