// Fuzz target: the ByteSwap.txt parser and the converters that apply a
// description to a buffer. The input is a description text, optionally
// followed by a zero byte and the data to convert. The text is loaded as
// the program loads ByteSwap.txt; when it loads, every description converts
// a copy of the data in both directions, by number and by name, with the
// data's true length as the bound: no text may crash the parser, and no
// description may reach a byte past the bound. The framework's own resource
// types convert the same data.
#include "fuzz/FuzzSupport.h"

#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ByteSwapDescription.h"
#include "platform/toolbox/TbTypes.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kFrameworkTypes[] = {
    FourCC("BLFI"), FourCC("FGET"), FourCC("FMAP"), FourCC("FPUT"), FourCC("MACU"), FourCC("WINU"),
    FourCC("UMAC"), FourCC("UWIN"), FourCC("TIPS"), FourCC("XBAR"), FourCC("XBUT"), FourCC("XCAT"),
    FourCC("XCCH"), FourCC("XCHK"), FourCC("XRAD"), FourCC("XCOM"), FourCC("XDLC"), FourCC("XDLN"),
    FourCC("XDRE"), FourCC("XDRP"), FourCC("XDVE"), FourCC("xVER"), FourCC("XEDT"), FourCC("XICO"),
    FourCC("XKEY"), FourCC("XKLI"), FourCC("XMBA"), FourCC("XMBR"), FourCC("XMBU"), FourCC("XMNU"),
    FourCC("XPRF"), FourCC("XPRO"), FourCC("XTHM"), FourCC("XTXT"), FourCC("macu"), FourCC("winu"),
    FourCC("umac"), FourCC("uwin"), FourCC("XIC#"), FourCC("XTH#"), FourCC("char"), FourCC("diac"),
    FourCC("lowr"), FourCC("lwra"), FourCC("lwrn"), FourCC("sort"), FourCC("uppr"), FourCC("upra"),
    FourCC("uprn"), FourCC("uset"), FourCC("XDOK"), FourCC("KSAM"), FourCC("DOCK"),
};

// A heap block of exactly the data's size, so that any byte touched past
// the bound is caught.
struct Buffer {
    explicit Buffer(const uint8_t* data, size_t size) : bytes(data, data + size) {}
    uint8_t* Data() { return bytes.empty() ? nullptr : bytes.data(); }
    int32_t Size() const { return int32_t(bytes.size()); }
    std::vector<uint8_t> bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t textSize = zero != nullptr ? size_t(zero - data) : size;
    const uint8_t* payload = zero != nullptr ? zero + 1 : data + size;
    size_t payloadSize = size_t(data + size - payload);

    int16_t err = LoadByteSwapDescriptionsFromText(reinterpret_cast<const char*>(data), int32_t(textSize));
    (void)ByteSwapErrorText();   // only a crash or a leak counts
    if (err == 0 && payloadSize > 0) {
        int32_t count = CountSwapDescriptions();
        for (int32_t number = 1; number <= count; ++number) {
            ByteSwapDescription* description = GetSwapDescription(number);
            if (description == nullptr)
                continue;
            for (int16_t flag : { int16_t(0), int16_t(1) }) {
                Buffer in(payload, payloadSize);
                int32_t consumed = 0;
                (void)SwapResourceIn(number, in.Data(), flag, &consumed, in.Size());   // only a crash or a leak counts
                Buffer out(payload, payloadSize);
                // Only a crash or a leak counts.
                (void)SwapResourceOut(number, out.Data(), flag, &consumed, out.Size());
            }
            if (description->name != nullptr) {
                Buffer in(payload, payloadSize);
                // Only a crash or a leak counts.
                (void)SwapResourceInByName(description->name, in.Data(), 0, in.Size());
                Buffer out(payload, payloadSize);
                // Only a crash or a leak counts.
                (void)SwapResourceOutByName(description->name, out.Data(), 0, out.Size());
                // Only a crash or a leak counts.
                (void)FindSwapDescription(description->name);
            }
        }
    }
    if (payloadSize > 0) {
        for (uint32_t type : kFrameworkTypes) {
            for (int16_t direction : { int16_t(0), int16_t(1) }) {
                Buffer buffer(payload, payloadSize);
                // Only a crash or a leak counts.
                (void)SwapFrameworkResource(direction, type, buffer.Size(), buffer.Data());
            }
        }
    }
    UnloadByteSwapDescriptions();
    return 0;
}
