// Fuzz target: values read from a stream by kind, in both byte orders. The
// input's first byte picks the stream's order (bit 0: big-endian, else
// little-endian); the rest is a handle stream of tagged values as
// PutObject(value, true) writes them: a kind, a string class for strings,
// then the value's data. Each value is made by NewValueOfKind (strings by
// NewStringOfClass) and read with GetObject, as the program reads stored
// values, until the stream fails or ends.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VString.h"
#include "framework/core/VText.h"
#include "framework/core/VValue.h"
#include "framework/core/VHandleStream.h"
#include "platform/toolbox/TbMemory.h"

namespace {

constexpr int kMaxValues = 64;

void ReadValues(VHandleStream& stream)
{
    for (int i = 0; i < kMaxValues && stream.GetError() == kStreamNoErr; ++i) {
        int32_t kind = 0;
        if (stream.GetLong(&kind) != kStreamNoErr)
            return;
        VValue* value = nullptr;
        if (kind == kValueString) {
            int32_t stringClass = 0;
            if (stream.GetLong(&stringClass) != kStreamNoErr)
                return;
            value = NewStringOfClass(stringClass);
        } else {
            value = NewValueOfKind(kind);
        }
        if (value == nullptr)
            return;
        int16_t err = stream.GetObject(*value);
        if (err == kStreamNoErr) {
            // What was read is usable: as text and compared with itself.
            VText text;
            value->GetText(text, nullptr, -1);
            (void)value->IsNull(-1);   // only a crash or a leak counts
        }
        delete value;
        if (err != kStreamNoErr && stream.GetError() != kStreamNoErr)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 1)
        return 0;
    int16_t order = (data[0] & 1) != 0 ? 1 : 2;
    Handle h = nullptr;
    if (TbPtrToHand(data + 1, &h, int32_t(size - 1)) != kTbNoErr)
        return 0;
    {
        VHandleStream stream(&h);
        if (stream.OpenReading() == kStreamNoErr) {
            stream.SetByteOrder(order, kStreamOrderHost);
            ReadValues(stream);
            (void)stream.CloseReading();   // only a crash or a leak counts
        }
    }
    TbDisposeHandle(h);
    return 0;
}
