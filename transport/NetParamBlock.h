// The parameter block of every network component call: the binary interface
// between the client and a component library (a .so in the extensions
// folder exporting "net_c32"). The block is built by the caller, usually on
// its stack, and handed to the component by address; results come back in
// it. Its 64-bit layout is fixed here and nowhere else (offsets in the
// comments, checked by the tests); a field that may hold a pointer is 8
// bytes wide.
#pragma once

#include <cstdint>

extern "C" {

struct NetParamBlock {
    int32_t selector;            // 0: operation number (kNetSel...)
    volatile int32_t result;     // 4: 0 done, positive pending (written later), negative error
    void* componentData;         // 8: the component's own reference, filled by the client
    void* link;                  // 16: link or plain stream; first value of open and accept
    void* second;                // 24: second value of open and accept (the connection)
    void* address;               // 32: address record, search handle or value
    void* text;                  // 40: Pascal address text, or a returned pointer
    void* name;                  // 48: Pascal name (server, listener, component)
    void* data;                  // 56: data buffer, option text or list
    int32_t length;              // 64: byte count, mode value, or the idle event code
    int32_t extra;               // 68: 'MMMM' at init; a value returned by some operations
    union {
        void* security;          // 72: the SSL binding's security object
        int64_t status;          //     receive time-out (seconds) at read; activity at idle
    };
    uint32_t option;             // 80: four-character option code; 'dele' with find-address
    int32_t extraOut;            // 84: second result of the web listeners' start
    int64_t value;               // 88: option value; client version in and kind out at init
};

// The entry point every component exports under the name "net_c32".
typedef void (*NetComponentEntry)(NetParamBlock* block);

} // extern "C"

static_assert(sizeof(NetParamBlock) == 96, "the component interface's block is 96 bytes");

// --- selectors ---
constexpr int32_t kNetSelInit = 0;
constexpr int32_t kNetSelIdle = 1;
constexpr int32_t kNetSelDeInit = 2;
constexpr int32_t kNetSelPublish = 3;
constexpr int32_t kNetSelUnpublish = 4;
constexpr int32_t kNetSelListen = 5;
constexpr int32_t kNetSelSelectAddr = 6;
constexpr int32_t kNetSelFindAddr = 7;
constexpr int32_t kNetSelOpen = 8;
constexpr int32_t kNetSelClose = 9;
constexpr int32_t kNetSelRead = 10;
constexpr int32_t kNetSelWrite = 11;
constexpr int32_t kNetSelSetOption = 12;
constexpr int32_t kNetSelGetOption = 13;
constexpr int32_t kNetSelSomethingToRead = 19;
constexpr int32_t kNetSelEndWrite = 20;
constexpr int32_t kNetSelWriteBegin = 23;
constexpr int32_t kNetSelCount = 35;    // selectors 0 to 34 are known

// Mode words of open and listen.
constexpr int32_t kNetOpenReestablish = 666;
constexpr int32_t kNetListenTakeOver = 667;
// The status word preset before idle: a component that leaves it reports no activity.
constexpr int32_t kNetIdleNoReport = 42;
// Written at +36 by idle when the component re-established a lost connection.
constexpr int32_t kNetIdleReconnected = 33;
// The client's version number given to components at init.
constexpr uint32_t kNetClientVersion = 0xF0010808u;
// Component kinds.
constexpr int16_t kNetKindTcp = 2;

// --- results ---
constexpr int16_t kNetErrNoLink = -10001;          // no link, or the operation was refused
constexpr int16_t kNetErrClosed = -10002;          // the connection failed or closed
constexpr int16_t kNetErrNoAddress = -10021;       // no address for the name
constexpr int16_t kNetErrLinkBusy = -10030;        // an operation is in progress on the link
constexpr int16_t kNetErrWrongLength = -10033;     // the next frame has another length
constexpr int16_t kNetErrUnknownOption = -10050;   // the component does not know the option
constexpr int16_t kNetErrReconnected = -10066;     // the link was lost and replaced
constexpr int16_t kNetErrTimedOut = -10070;        // a wait passed its limit (this client's own)

