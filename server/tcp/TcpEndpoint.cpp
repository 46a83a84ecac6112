// The built-in TCP component as one directly called instance.
#include "server/tcp/TcpEndpoint.h"

#include "transport/TcpComponent.h"

#include <cstring>

namespace {

// Wraps one component instance behind plain methods. Most requests fill a zeroed parameter block
// and go through Call() to the component's single entry point; the rest pass the instance to a
// component function directly. The shared state is fData: Open() stores it, Call() copies it into
// each block, and Close() clears it, so null means closed.
void ClearBlock(NetParamBlock* block, int32_t selector)
{
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->selector = selector;
}

} // namespace

TcpEndpoint::~TcpEndpoint()
{
    Close();
}

int16_t TcpEndpoint::Open()
{
    // A second Open() keeps the running instance and reports success.
    if (fData != nullptr)
        return 0;
    NetParamBlock block;
    ClearBlock(&block, kNetSelInit);
    block.value = int64_t(kNetClientVersion);
    // Goes straight to the entry point, because Call() refuses while fData is null.
    TcpComponentEntry(&block);
    if (block.result != 0)
        return int16_t(block.result);
    fData = block.componentData;
    // An init that reports no error but yields no instance still fails, so 0 means IsOpen() holds.
    return fData != nullptr ? 0 : kNetErrNoLink;
}

void TcpEndpoint::Call(NetParamBlock* block)
{
    if (fData == nullptr) {
        block->result = kNetErrNoLink;
        return;
    }
    block->componentData = fData;
    TcpComponentEntry(block);
}

int16_t TcpEndpoint::SetOption(uint32_t option, int64_t value, void* link, void* data,
    int32_t length)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelSetOption);
    block.option = option;
    block.value = value;
    block.link = link;
    block.data = data;
    block.length = length;
    Call(&block);
    return int16_t(block.result);
}

int16_t TcpEndpoint::Accept(void** link, void** connection)
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelListen);
    // On a closed endpoint the block's zeroed fields stay, so both outputs become null beside the
    // error.
    Call(&block);
    *link = block.link;
    *connection = block.second;
    return int16_t(block.result);
}

void TcpEndpoint::Unpublish()
{
    NetParamBlock block;
    ClearBlock(&block, kNetSelUnpublish);
    Call(&block);
}

bool TcpEndpoint::WaitForTraffic(int32_t milliseconds, int32_t wakeSocket)
{
    return TcpComponentWaitForTraffic(fData, milliseconds, wakeSocket);
}

bool TcpEndpoint::ReadBusyConnection(int32_t milliseconds)
{
    return TcpComponentReadBusyConnection(fData, milliseconds);
}

int32_t TcpEndpoint::MillisecondsToNextTimer() const
{
    return TcpComponentMillisecondsToNextTimer(fData);
}

bool TcpEndpoint::WriteForLink(void* link)
{
    return fData != nullptr && TcpComponentWriteForLink(fData, link);
}

void TcpEndpoint::Abandon(void* link)
{
    TcpComponentAbandon(fData, link);
}

void TcpEndpoint::TakeTouchedLinks(std::vector<void*>* links)
{
    TcpComponentTakeTouchedLinks(fData, links);
}

void TcpEndpoint::Trust(void* link)
{
    TcpComponentTrustConnection(link);
}

int32_t TcpEndpoint::CountConnections() const
{
    return TcpComponentCountConnections(fData);
}

void TcpEndpoint::Close()
{
    if (fData == nullptr)
        return;
    NetParamBlock block;
    ClearBlock(&block, kNetSelDeInit);
    // Must run before fData is cleared, or Call() would turn it away; afterwards the destructor's
    // Close() returns early.
    Call(&block);
    fData = nullptr;
}
