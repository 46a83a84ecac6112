// Fuzz target: PackBits rows read from outside (QuickDraw pixel maps in
// pictures and icons). The first two bytes give the row length; rows are
// unpacked from the rest until it ends or a packet is refused, and each
// unpacked row must pack and unpack back to itself.
#include "fuzz/FuzzSupport.h"

#include "platform/toolbox/TbPackBits.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint32_t rowSize = in.U16() % 8192;
    const uint8_t* packed = in.Rest();
    uint32_t left = uint32_t(in.Remaining());
    std::vector<uint8_t> row(rowSize);
    std::vector<uint8_t> repacked(TbPackBitsBound(rowSize));
    std::vector<uint8_t> again(rowSize);
    for (int rows = 0; rows < 64 && left > 0; ++rows) {
        uint32_t consumed = 0;
        if (TbUnpackBits(packed, left, row.data(), rowSize, &consumed) != kTbNoErr)
            break;
        if (consumed > left)
            std::abort();
        uint32_t written = 0;
        if (TbPackBits(row.data(), rowSize, repacked.data(), uint32_t(repacked.size()), &written) != kTbNoErr
            || TbUnpackBits(repacked.data(), written, again.data(), rowSize, nullptr) != kTbNoErr
            || (rowSize > 0 && std::memcmp(row.data(), again.data(), rowSize) != 0))
            std::abort();
        if (consumed == 0)
            break;
        packed += consumed;
        left -= consumed;
    }
    return 0;
}
