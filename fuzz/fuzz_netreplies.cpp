// Fuzz target: everything the client reads from a server over TCP. The
// input is the byte stream a server sends on a new connection (greeting,
// frame headers, the byte-order answer, reply headers with notices,
// progress and messages, reply bodies), written by a loopback peer; the
// client opens a link with its version check and sends one request through
// the real TCP component and request channel (after one posted without
// waiting, when the stream's length is odd; held for the request's own
// write when it is 3 modulo 4; and one sent ahead, its reply collected
// first, when the length over 8 is odd). No stream may crash the
// client, overrun a buffer or leave it waiting without end.
#include "fuzz/FuzzSupport.h"
#include "framework/core/SchedulerHooks.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"

#include "platform/native/NativeSocket.h"
#include "platform/toolbox/OwnedHandle.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Peer {
    int32_t listener = kNativeNoSocket;
    int32_t socket = kNativeNoSocket;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

Peer sPeer;

// A busy answer is not waited for: the wait is cancelled at once.
class CancellingShell : public NullConnectionShellDelegate {
public:
    bool BusyServerWait(const ConnectionRecord&) override { return true; }
};
CancellingShell sShell;

// Runs while the client waits: takes the client's connection and sends the
// whole input, then ends the stream.
void ServeWhileWaiting(void*)
{
    if (sPeer.socket != kNativeNoSocket || sPeer.listener == kNativeNoSocket)
        return;
    int32_t socket = NativeSocketAccept(sPeer.listener, nullptr, nullptr);
    if (socket < 0)
        return;
    sPeer.socket = socket;
    size_t sent = 0;
    for (int32_t round = 0; sent < sPeer.size && round < 1000; ++round) {
        int32_t n = NativeSocketWrite(socket, sPeer.data + sent, int32_t(sPeer.size - sent));
        if (n > 0)
            sent += size_t(n);
        else if (n == kNativeSocketFailed)
            break;
        else
            NativeSocketWaitReadable(nullptr, 0, 1);
    }
    NativeSocketShutdownWrite(socket);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        RegisterRequestChannel();
        (void)LoadNetworkComponentsFrom("");   // only a crash or a leak counts
        // The component goes before the registry's own storage does.
        std::atexit(UnloadNetworkComponents);
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        SetNetWaitLimit(3000);
        SchedulerHooks scheduler;
        scheduler.yieldNow = &ServeWhileWaiting;
        SetSchedulerHooks(scheduler);
        SetConnectionShellDelegate(sShell);
        ready = true;
    }
    sPeer = Peer();
    sPeer.data = data;
    sPeer.size = size;
    sPeer.listener = NativeSocketListen(0x7F000001u, 0, 1);
    if (sPeer.listener < 0)
        return 0;
    std::string text = "127.0.0.1:" + std::to_string(NativeSocketLocalPort(sPeer.listener));
    unsigned char pascal[64];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    void* address = nullptr;
    if (OpenServerSession(pascal, &address, ConnectionComponent()) == 0) {
        SetServerAddress(address);
        ConnectToServer(address);
        if (MainConnectionRecord().link != nullptr) {
            int16_t one = 1;
            // An odd stream also answers a request posted before: its
            // reply is read and dropped on the way to the request's own.
            // The post waits on the client and leaves in the request's own
            // write; every other odd stream sends it first, as an idle
            // client does.
            if (size % 2 == 1) {
                PostServerRequestBytes(req_currenttime, &one, 2, 0);
                if (size % 4 == 3)
                    SendWaitingToServer();
            }
            // Every other eighth of the lengths also sends one ahead whose
            // reply is collected before the request's own.
            if ((size / 8) % 2 == 1) {
                RequestResult early;
                (void)CollectPostedReply(PostServerRequestBytesForLater(req_currenttime, &one, 2, 0), 0,
                    &early);   // only a crash, an overrun or a hang counts
            }
            OwnedHandle reply(sendxrequest(req_currenttime, &one, 2, 0, 0));
        }
        CloseServerConnection();
        SetServerAddress(nullptr);
        NetFreeAddress(address, ConnectionComponent());
    }
    // Whatever the client left behind goes with the next polls.
    for (int32_t i = 0; i < 4; ++i)
        (void)NetIdle(ConnectionComponent());   // only a crash or a leak counts
    MainConnectionRecord() = ConnectionRecord();
    ConnectionByteOrder = kConnectionSameOrder;
    NativeSocketAbort(sPeer.socket);
    NativeSocketAbort(sPeer.listener);
    sPeer = Peer();
    return 0;
}
