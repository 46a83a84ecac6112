// What a request carries as the client sends it: a typed message of
// protocol, written in the wire's order by its EncodeRequest overload
// (declared beside the message), which the server's handler reads back with
// the message's decoder. The request channel takes any such message and
// encodes it for the link's byte order; no layer above it handles a
// payload's bytes.
//
// A message whose encoding can fail (a value too long for its field)
// declares EncodeRequestChecked instead: 0 and the bytes, or the error the
// request answers without being sent.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

// A request that carries no payload.
struct EmptyRequest {};

inline std::vector<uint8_t> EncodeRequest(const EmptyRequest&, bool /*swap*/)
{
    return {};
}

// A request whose bytes a method wrote itself (the language's raw request
// command): sent as they are, with the conversion its send description
// names applied by the channel. Nothing else in the client sends one.
struct OpaqueRequest {
    std::vector<uint8_t> bytes;
    int16_t sendDescription = 0;
};

template <typename Message>
concept PlainRequestMessage = requires(const Message& message, bool swap) {
    { EncodeRequest(message, swap) } -> std::same_as<std::vector<uint8_t>>;
};

template <typename Message>
concept CheckedRequestMessage = requires(const Message& message, bool swap, std::vector<uint8_t>* out) {
    { EncodeRequestChecked(message, swap, out) } -> std::same_as<int16_t>;
};

template <typename Message>
concept RequestMessage = PlainRequestMessage<Message> || CheckedRequestMessage<Message>;

// What the request channel sends: a message, or a method's own bytes.
template <typename Message>
concept SendableRequest = RequestMessage<Message> || std::same_as<Message, OpaqueRequest>;

// The message's bytes in the wire's order (swap: the server's order is
// not this machine's); 0, or the encoder's error with *out empty.
template <RequestMessage Message>
int16_t EncodeRequestMessage(const Message& message, bool swap, std::vector<uint8_t>* out)
{
    if constexpr (PlainRequestMessage<Message>) {
        *out = EncodeRequest(message, swap);
        return 0;
    } else {
        const int16_t err = EncodeRequestChecked(message, swap, out);
        if (err != 0)
            out->clear();
        return err;
    }
}
