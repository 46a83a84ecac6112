// Fuzz target: the structure's named formats ('STKQ' 0, outside bytes: the
// server sends them), which number and text displays name with "|name".
// The input is a name length byte, the name, then the resource. Looking the
// name up must never read past the resource, the found format is a Pascal
// string of at most 81 characters, and laying a number into it (as a
// display of a field does) never writes past the 256-byte text.
#include "fuzz/FuzzSupport.h"

#include "framework/core/NumberFormats.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

Handle sFormats = nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool kReady = [] {
        FuzzInitFramework();
        static struct Source final : NumberFormatSource {
            Handle NamedFormats() override { return sFormats; }
            void ResolveStringRef(unsigned char*) override {}
            int16_t LanguageNamesListId() override { return 8; }
        } source;
        SetNumberFormatSource(source);
        return true;
    }();
    (void)kReady;
    if (size < 1 || size > 65536)
        return 0;
    const size_t nameLength = data[0] < size - 1 ? data[0] : size - 1;
    unsigned char format[256];
    format[0] = uint8_t(nameLength + 1);
    format[1] = '|';
    std::memcpy(format + 2, data + 1, nameLength > 254 ? 254 : nameLength);
    if (nameLength > 254)
        format[0] = 255;
    const size_t rest = size - 1 - nameLength;
    // A block of the resource's own size, so that the sanitizer sees a read past it.
    sFormats = TbNewHandle(int32_t(rest));
    if (sFormats == nullptr)
        return 0;
    if (rest > 0)
        std::memcpy(*sFormats, data + 1 + nameLength, rest);
    unsigned char found[256];
    LookupNamedFormat(found, format);
    if (found[0] > 81)
        std::abort();
    // The first entry's own name, so that the lookup finds one.
    if (rest >= 2 + size_t(kNamedFormatEntrySize)) {
        unsigned char first[256];
        const uint8_t length = data[1 + nameLength + 2] > 31 ? 31 : data[1 + nameLength + 2];
        first[0] = uint8_t(length + 1);
        first[1] = '|';
        std::memcpy(first + 2, data + 1 + nameLength + 3, length);
        LookupNamedFormat(found, first);
        if (found[0] > 81)
            std::abort();
        unsigned char value[256];
        RealToText(-1234.5678, value, 1);
        ApplyNumberFormat(value, first);
    }
    TbDisposeHandle(sFormats);
    sFormats = nullptr;
    return 0;
}
