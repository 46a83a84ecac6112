// Fuzz target: the HTTP client's reader of replies. The bytes are what a
// server sent: the header blocks (status 100 blocks among them) and a body
// framed by Content-Length, by chunks or by the end of the connection, read
// through a link over the bytes with small limits. The header helpers read
// the same bytes. No input may crash, read outside its bytes, or keep more
// than the limits allow.
#include "xml/soap/HttpClient.h"

#include "transport/NetParamBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The server's bytes; a peer that has nothing more closes.
class BytesLink final : public HttpLink {
public:
    BytesLink(const uint8_t* data, size_t size) : fData(reinterpret_cast<const char*>(data)), fSize(size) {}

    int16_t Send(const void*, int32_t) override { return 0; }
    int16_t ReadLine(std::string* line) override
    {
        const void* end = std::memchr(fData + fAt, '\n', fSize - fAt);
        while (end != nullptr) {
            const size_t length = static_cast<const char*>(end) - (fData + fAt) + 1;
            if (length >= 2 && fData[fAt + length - 2] == '\r') {
                line->append(fData + fAt, length);
                fAt += length;
                return 0;
            }
            end = std::memchr(static_cast<const char*>(end) + 1, '\n', fSize - (static_cast<const char*>(end) + 1 - fData));
        }
        fAt = fSize;
        return kNetErrClosed;
    }
    int16_t ReadBytes(void* out, int32_t count) override
    {
        if (count < 0 || size_t(count) > fSize - fAt) {
            fAt = fSize;
            return kNetErrClosed;
        }
        std::memcpy(out, fData + fAt, size_t(count));
        fAt += size_t(count);
        return 0;
    }
    int16_t ReadSome(void* out, int32_t capacity, int32_t* count) override
    {
        *count = int32_t(std::min<size_t>(size_t(capacity), fSize - fAt));
        if (*count == 0)
            return kNetErrClosed;
        std::memcpy(out, fData + fAt, size_t(*count));
        fAt += size_t(*count);
        return 0;
    }
    int16_t StartTls() override { return 0; }

private:
    const char* fData;
    size_t fSize;
    size_t fAt = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpReplyLimits limits;
    limits.headerBytes = 4096;
    limits.bodyBytes = 65536;
    BytesLink link(data, size);
    HttpReply reply;
    const int16_t result = ReadHttpReply(link, &reply, limits);
    if (int64_t(reply.header.size()) > limits.headerBytes || int64_t(reply.body.size()) > limits.bodyBytes)
        std::abort();
    if (result == 0 && reply.header.compare(0, 5, "HTTP/") != 0)
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)GetContentLength(text);   // only the reading is checked
    std::string value;
    (void)GetHeaderValue(text, "Location", &value);   // only the reading is checked
    (void)ParseHexNumber(text, INT32_MAX);   // only the reading is checked
    (void)StatusCodeOf(text);   // only the reading is checked
    return 0;
}
