// Fuzz target: values received over a process's communication channel (the
// peer at the other end of a serial port, or a channel document, is outside
// the client). The first byte picks the serial (nibble) form or the raw one;
// the rest is read value after value as the receive-variable command does.
// The reader must stop at the end of the input without reading past it,
// never take more than the limit, refuse data that does not fit its kind,
// and every value it turns into a cell must encode again and read back to
// the same kind and cell bytes.
#include "fuzz/FuzzSupport.h"

#include "language/commands/ChannelValues.h"

#include "framework/util/ValueCell.h"
#include "language/runtime/ValueCells.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class BytesSource : public ChannelByteSource {
public:
    BytesSource(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    bool Read(void* buffer, int32_t count) override
    {
        if (count < 0 || size_t(count) > fSize - fPos)
            return false;
        std::memcpy(buffer, fData + fPos, size_t(count));
        fPos += size_t(count);
        return true;
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 1)
        return 0;
    const bool serial = (data[0] & 1) != 0;
    BytesSource source(data + 1, size - 1);
    for (int values = 0; values < 64; ++values) {
        ChannelValue value;
        const ChannelReadOutcome outcome = ReadChannelValue(source, serial, &value);
        if (outcome == ChannelReadOutcome::Stopped)
            break;
        if (outcome == ChannelReadOutcome::Skipped)
            continue;
        if (value.data.size() > size_t(kMaxChannelValueBytes))
            std::abort();
        ValueCell cell;
        if (!ChannelValueToCell(value, &cell))
            continue;
        std::string bytes;
        if (!EncodeChannelValue(&cell, serial, &bytes))
            std::abort();
        BytesSource again(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ChannelValue back;
        if (ReadChannelValue(again, serial, &back) != ChannelReadOutcome::Value || back.kind != value.kind)
            std::abort();
        ValueCell second;
        if (!ChannelValueToCell(back, &second))
            std::abort();
        std::string twice;
        if (!EncodeChannelValue(&second, serial, &twice) || twice != bytes)
            std::abort();
        ClearValue(&second);
        ClearValue(&cell);
    }
    return 0;
}
