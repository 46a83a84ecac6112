// The foundation's side of the server's requests: the peer's byte order and
// version bounds, the keep-alive tick, and the forwarding of each request to
// the channel the connection layer installed.
#include "framework/files/ServerRequests.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbTime.h"

// Each free request function passes its arguments to whatever sChannel points at. That pointer
// starts at the null channel and is only ever set from a reference or back to it, so no call needs
// a null check. The null channel's typed sends all end in its Send, which gives no reply and
// leaves an error to be read afterwards through ServerRequestError.
int16_t ConnectionByteOrder = kConnectionSameOrder;
// Both ends are inclusive: with the initial 1 and 1, a cache file is kept only if the low 16 bits
// of its version value equal 1.
int16_t AcceptedVersionRange[2] = { kDefaultClientVersion, kDefaultClientVersion };
int16_t ClientVersion = kDefaultClientVersion;

// KeepAlive subtracts this from the current tick in unsigned arithmetic, so the elapsed time stays
// right across a counter wrap.
uint32_t gLastRequestTick = 0;

namespace {

NullServerRequestChannel sNullChannel;
ServerRequestChannel* sChannel = &sNullChannel;
// The error of a request made while no channel was installed.
int16_t sUnconnectedError = 0;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kChannelSlotListed = (RegisterDelegateSlot("ServerRequestChannel",
    [](const void*) { return sChannel != &sNullChannel; }, nullptr), true);

} // namespace

Handle NullServerRequestChannel::Send(int16_t, const void*, int32_t, int16_t, int16_t)
{
    // The forwarding functions leave the tick alone, so an installed channel must record it
    // itself.
    gLastRequestTick = TbTickCount();
    sUnconnectedError = kRequestErrNotConnected;
    return nullptr;
}

Handle NullServerRequestChannel::SendResource(int16_t code, const ServerResourceKey&, bool, const void*, int32_t,
    int16_t replyDescription)
{
    return Send(code, nullptr, 0, 0, replyDescription);
}

Handle NullServerRequestChannel::SendResourceName(int16_t code, const ServerResourceName&, int16_t replyDescription)
{
    return Send(code, nullptr, 0, 0, replyDescription);
}

Handle NullServerRequestChannel::SendKeepAlive(bool, int16_t)
{
    return Send(req_hello, nullptr, 0, 0, 0);
}

Handle NullServerRequestChannel::SendClockRequest(int16_t, int16_t replyDescription)
{
    return Send(req_currenttime, nullptr, 0, 0, replyDescription);
}

int16_t NullServerRequestChannel::LastError()
{
    return sUnconnectedError;
}

void SetServerRequestChannel(ServerRequestChannel& channel)
{
    // Only the address is kept; ownership stays with the caller.
    sChannel = &channel;
}

void ResetServerRequestChannel()
{
    sChannel = &sNullChannel;
}

Handle ServerRequest(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription)
{
    // Clears an error left from before the channel was installed: after a failed request (-20001),
    // an install, one request and a reset, ServerRequestError answers 0.
    if (sChannel != &sNullChannel)
        sUnconnectedError = 0;
    return sChannel->Send(code, payload, length, sendDescription, replyDescription);
}

Handle ServerResourceRequest(int16_t code, const ServerResourceKey& key, bool write, const void* data,
    int32_t length, int16_t replyDescription)
{
    if (sChannel != &sNullChannel)
        sUnconnectedError = 0;
    return sChannel->SendResource(code, key, write, data, length, replyDescription);
}

Handle ServerResourceNameRequest(int16_t code, const ServerResourceName& name, int16_t replyDescription)
{
    if (sChannel != &sNullChannel)
        sUnconnectedError = 0;
    return sChannel->SendResourceName(code, name, replyDescription);
}

Handle ServerKeepAlive(bool withValue, int16_t value)
{
    if (sChannel != &sNullChannel)
        sUnconnectedError = 0;
    return sChannel->SendKeepAlive(withValue, value);
}

Handle ServerClockRequest(int16_t value, int16_t replyDescription)
{
    if (sChannel != &sNullChannel)
        sUnconnectedError = 0;
    return sChannel->SendClockRequest(value, replyDescription);
}

int16_t ServerRequestError()
{
    return sChannel->LastError();
}

int16_t ServerReceive(void* buffer, int32_t length)
{
    // Without a channel this returns the error directly, leaving buffer, tick and
    // sUnconnectedError untouched.
    return sChannel->Receive(buffer, length);
}
