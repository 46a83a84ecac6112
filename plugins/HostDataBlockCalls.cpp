/*
 * Reads, writes and looks up named blocks of data on the server for plug-ins. RequestOf puts the
 * name and two words into a request, SendServerRequest carries it, and the answer is copied into
 * the parameter block.
 */
#include "plugins/HostDataBlockCalls.h"

#include "net/RequestChannel.h"
#include "protocol/DataBlockRequests.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int16_t kHostErrNullHandle = -109;
constexpr int16_t kHostErrMemory = -108;
constexpr int16_t kHostErrBadParameter = -50;

DataBlockRequest RequestOf(const HostParamBlock& block, DataBlockRequestKind kind)
{
    DataBlockRequest request;
    request.kind = kind;
    request.name.assign(reinterpret_cast<const char*>(block.name + 1), block.name[0]);
    request.first = block.param3;
    request.second = block.param4;
    return request;
}

} // namespace

void HostReadDataBlockCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    RequestResult answer = SendServerRequest(req_readfile, RequestOf(block, DataBlockRequestKind::kRead));
    if (!answer.Succeeded()) {
        block.error = answer.Error();
        return;
    }
    const Handle reply = answer.Reply();
    // An empty or missing reply gives a handle of size 0, so a null pointer always comes with an
    // error.
    const int32_t size = reply != nullptr ? TbGetHandleSize(reply) : 0;
    Handle copy = TbNewHandle(size);
    if (copy == nullptr) {
        block.error = kHostErrMemory;
        return;
    }
    if (size > 0)
        std::memcpy(*copy, *reply, size_t(size));
    block.pointer = copy;
}

void HostWriteDataBlockCall(HostParamBlock& block)
{
    const auto data = static_cast<Handle>(block.pointer);
    // The handle comes from the plug-in, so it is checked before its size is read.
    if (data == nullptr || !TbIsLiveHandle(data)) {
        block.error = kHostErrNullHandle;
        return;
    }
    const int32_t held = TbGetHandleSize(data);
    const int32_t size = block.param2 < 0 ? held : block.param2;
    if (size > held) {
        block.error = kHostErrBadParameter;
        return;
    }
    DataBlockRequest request = RequestOf(block, DataBlockRequestKind::kWrite);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*data);
    // The request holds its own copy; the plug-in keeps its handle.
    request.data.assign(bytes, bytes + size);
    block.error = SendServerRequest(req_writefile, request).Error();
}

void HostDataBlockExistsCall(HostParamBlock& block)
{
    constexpr int16_t kSwapReplyWord = 39;
    // Absence is preset, so a failed request does not report a block.
    block.param1 = 1;
    RequestResult answer =
        SendServerRequest(req_existfile, RequestOf(block, DataBlockRequestKind::kExists), kSwapReplyWord);
    // A successful answer shorter than two bytes is an error too.
    const uint8_t* reply = answer.Succeeded() ? answer.ReplyBytes(2) : nullptr;
    if (reply == nullptr) {
        block.error = answer.Succeeded() ? kHostErrBadParameter : answer.Error();
        return;
    }
    int16_t word = 1;
    std::memcpy(&word, reply, sizeof word);
    // Zero means found; any other word gives 1.
    block.param1 = word == 0 ? 0 : 1;
}
