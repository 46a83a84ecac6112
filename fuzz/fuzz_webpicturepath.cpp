// Fuzz target: the picture links of the web server's pages. The input is
// the path of a "/KQimg/" request; what it asks for must be a known source
// with a 16-bit number, or nothing, and a segment's number must be the
// digits it holds; read as a picture field's segment (or as an image-field
// URL's rest) it names a table and a field within 16 bits and a record of
// 0 or more, or nothing; nothing may crash.
#include "web/WebPictures.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);
    const WebPictureRequest request = WebPictureRequestOfPath(path);
    if (request.source == WebPictureSource::kNone && request.id != 0)
        std::abort();
    // A segment of digits alone reads as its number (up to the cap).
    std::string digits;
    for (const char c : path.substr(0, 80))
        if (c >= '0' && c <= '9')
            digits += c;
    const int32_t number = WebSegmentNumber(path);
    if (digits.size() < 10 && number != 0 && std::abs(number) != std::atoi(digits.c_str()))
        std::abort();
    if (digits.empty() && number != 0)
        std::abort();
    WebFieldPictureRequest field;
    if (WebFieldPictureRequestOf(path, &field)
        && (field.table < 0 || field.field < 1 || field.record < -1 || path.find_first_of("-.") == 0))
        std::abort();
    if (!WebFieldPictureRequestOf(path, &field) && (field.table != 0 || field.field != 0 || field.record != -1))
        std::abort();
    if (WebImageFieldRequestOf(path, &field) && (field.table < 1 || field.field < 1 || field.record < 0))
        std::abort();
    return 0;
}
