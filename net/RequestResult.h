// The outcome of one request to the database server: the exchange's error
// and the reply body, handed back together so that the error travels with
// the reply instead of waiting in a word the next request overwrites.
//
// Most exchanges give either a reply (error 0) or an error and no reply.
// A few give both: a record that another process holds comes back with
// its image and the "busy" error, so the result keeps whatever the server
// sent. The reply is owned by the result until a caller takes it.
#pragma once

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <utility>

class [[nodiscard]] RequestResult {
public:
    RequestResult() = default;
    RequestResult(int16_t error, OwnedHandle reply) : fError(error), fReply(std::move(reply)) {}
    static RequestResult Failure(int16_t error) { return RequestResult(error, OwnedHandle()); }

    RequestResult(RequestResult&&) noexcept = default;
    RequestResult& operator=(RequestResult&&) noexcept = default;
    RequestResult(const RequestResult&) = delete;
    RequestResult& operator=(const RequestResult&) = delete;

    // 0, a toolbox code, a connection code or the server's own code.
    int16_t Error() const { return fError; }
    bool Succeeded() const { return fError == 0; }
    // The reply body, null when the server sent none; still owned here.
    Handle Reply() const { return fReply.Get(); }
    // The reply's bytes, or null when there is no reply, its block was
    // purged, or it holds fewer than minimum bytes.
    const uint8_t* ReplyBytes(int32_t minimum = 0) const;
    // Hands the reply body on; the result keeps its error.
    [[nodiscard]] OwnedHandle TakeReply() { return std::move(fReply); }

private:
    int16_t fError = 0;
    OwnedHandle fReply;
};
