// The binary interface between the client and a plug-in library on this
// system. A plug-in is a shared library (.so) that exports "VexoPack", the
// entry through which the client calls it, and may export "SwapRsrcProc",
// which converts its resources between their stored byte order and the
// host's. Both sides are built with the same compiler conventions for
// 64-bit Linux; the layouts below are fixed and their offsets are tested.
#pragma once

#include <cstddef>
#include <cstdint>

// The names the client looks up in a plug-in library.
constexpr const char* kPluginEntryName = "VexoPack";
constexpr const char* kPluginSwapName = "SwapRsrcProc";

// The host entry a plug-in calls back through: a signed selector and the
// address of the plug-in interface's call block.
using PluginHostEntry = void (*)(int32_t selector, void* block);

// A plug-in's entry: the selector (a command number inside the plug-in, or
// one of the selectors below), the call's parameters and the address of the
// plug-in's data word, which the plug-in may set and gets back on every call.
using PluginEntryProc = void (*)(int32_t selector, void* parameters, void** dataWord);

// The resource converter: direction non-zero when the resource was just read
// from the file, zero before it is written. Answers whether it knew the type.
using PluginResourceSwapProc = bool (*)(int32_t direction, uint32_t type, uint32_t size, void* data);

// Selectors of the calls the client itself makes.
constexpr int32_t kPluginSelectorInit = 0;     // parameters: PluginInitRecord
constexpr int32_t kPluginSelectorDeinit = -1;  // parameters: null; the plug-in releases its data

// The parameters of a command call (selector: the command's number inside
// its plug-in, from 1). Each argument address points at the argument's value
// in the form of its type: a 16-bit or 32-bit integer, a double, a Pascal
// string (256 bytes), or, for texts, pictures and BLOBs, a handle followed by
// its 32-bit length. A variable given by reference is read back from its
// argument after the call. The result has the form of the result type; a
// text result is a handle the plug-in makes (host selector 434) and the
// client takes.
struct PluginCommandParameters {
    void** arguments;    // count addresses
    void* result;        // null for a command without result
    int32_t count;
    int32_t reserved;
};
static_assert(offsetof(PluginCommandParameters, arguments) == 0);
static_assert(offsetof(PluginCommandParameters, result) == 8);
static_assert(offsetof(PluginCommandParameters, count) == 16);
static_assert(sizeof(PluginCommandParameters) == 24);

// The record of the initialisation call. The client fills the first four
// fields; the plug-in answers its interface version in pluginVersion.
struct PluginInitRecord {
    uint32_t hostVersion;       // the client's version number
    int16_t constantA;          // always 20
    int16_t constantB;          // always 3
    PluginHostEntry hostEntry;  // the client's entry for calls back
    int32_t pluginVersion;      // out: the plug-in's interface version
    int32_t reserved;
};
static_assert(offsetof(PluginInitRecord, hostVersion) == 0);
static_assert(offsetof(PluginInitRecord, constantA) == 4);
static_assert(offsetof(PluginInitRecord, constantB) == 6);
static_assert(offsetof(PluginInitRecord, hostEntry) == 8);
static_assert(offsetof(PluginInitRecord, pluginVersion) == 16);
static_assert(sizeof(PluginInitRecord) == 24);

constexpr int16_t kPluginInitConstantA = 20;
constexpr int16_t kPluginInitConstantB = 3;
// The answer of a plug-in that keeps no data of its own.
constexpr int32_t kPluginAnswerNoData = 0x3FE;
// Interface versions from which the three interface level bytes are set.
constexpr int32_t kPluginInterfaceLevels[3] = { 0x600, 0x650, 0x660 };

// The web server's reply filter, host selector 171: the call block's
// pointer holds the address of this record, which the client copies (a
// null pointer, or a record of null routines, removes the filter). request
// sees each request of a browser session as it came (its header), before
// the session serves it. reply sees each reply of a session as it goes out
// (its header and body); it may answer bytes of its own, which go out
// instead and are handed to release after they were sent. The bytes a
// routine is given are valid for the call only. beforeConversion: the
// reply is shown before the output character conversion.
using PluginWebRequestProc = void (*)(const char* bytes, int32_t count);
using PluginWebReplyProc = void (*)(const char* bytes, int32_t count, char** newBytes, int32_t* newCount);
using PluginWebReleaseProc = void (*)(char* bytes, int32_t count);
struct PluginWebReplyFilter {
    PluginWebRequestProc request;
    PluginWebReplyProc reply;
    PluginWebReleaseProc release;
    int16_t beforeConversion;
    int16_t reserved1;
    int32_t reserved2;
};
static_assert(offsetof(PluginWebReplyFilter, request) == 0);
static_assert(offsetof(PluginWebReplyFilter, reply) == 8);
static_assert(offsetof(PluginWebReplyFilter, release) == 16);
static_assert(offsetof(PluginWebReplyFilter, beforeConversion) == 24);
static_assert(sizeof(PluginWebReplyFilter) == 32);

// The web server's connection provider, host selector 170: the call
// block's pointer holds the address of this record, which the client
// copies and takes at the server's next start (a null pointer, or a record
// without accept, close, receive or send, removes it); the server then
// opens no port and takes every connection from accept. A connection is a
// word of the plug-in's own, 0 for none. Each routine is given a status
// word at 1 and sets it to 0 when done, to another value when it failed;
// it may complete later, from idle, which the client calls while it waits.
// receive gives at most *count bytes and sets *count (0: none yet); send
// takes all the bytes. noContext hears that no session could be made for
// a connection, with the start's result.
using PluginWebAcceptProc = void (*)(int32_t* status, intptr_t* connection);
using PluginWebCloseProc = void (*)(intptr_t connection, int32_t* status);
using PluginWebReceiveProc = void (*)(intptr_t connection, char* buffer, int32_t* count, int32_t* status);
using PluginWebSendProc = void (*)(intptr_t connection, const char* bytes, int32_t count, int32_t* status);
using PluginWebIdleProc = void (*)();
using PluginWebNoContextProc = void (*)(int16_t code);
struct PluginWebConnectionProvider {
    PluginWebAcceptProc accept;
    PluginWebCloseProc close;
    PluginWebReceiveProc receive;
    PluginWebSendProc send;
    PluginWebIdleProc idle;
    PluginWebNoContextProc noContext;
};
static_assert(offsetof(PluginWebConnectionProvider, accept) == 0);
static_assert(offsetof(PluginWebConnectionProvider, close) == 8);
static_assert(offsetof(PluginWebConnectionProvider, receive) == 16);
static_assert(offsetof(PluginWebConnectionProvider, send) == 24);
static_assert(offsetof(PluginWebConnectionProvider, idle) == 32);
static_assert(offsetof(PluginWebConnectionProvider, noContext) == 40);
static_assert(sizeof(PluginWebConnectionProvider) == 48);

// The Gridwell plug-in (number 13000) shows a SYLK text in an area of
// its own: the entry is called with kGridwellSelectorShowText and this
// block, which names the area (the window and the area's private data)
// and a copy of the text (the ANSI character set) the host disposes of
// after the call.
constexpr int16_t kGridwellPluginId = 13000;
constexpr int32_t kGridwellSelectorShowText = 2000;
struct PluginGridwellText {
    void* window;
    int32_t areaPrivateData;
    int32_t length;
    char** text;
};
static_assert(offsetof(PluginGridwellText, window) == 0);
static_assert(offsetof(PluginGridwellText, areaPrivateData) == 8);
static_assert(offsetof(PluginGridwellText, length) == 12);
static_assert(offsetof(PluginGridwellText, text) == 16);
static_assert(sizeof(PluginGridwellText) == 24);
