// PackBits packing and unpacking (format in TbPackBits.h).
#include "platform/toolbox/TbPackBits.h"

#include <cstring>

// Each literal packet of up to 128 bytes costs one flag byte, so the division rounds up: 129 bytes
// may need 129 + 2 = 131.
uint32_t TbPackBitsBound(uint32_t sourceSize)
{
    return sourceSize + (sourceSize + 127) / 128;
}

OSErr TbPackBits(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t destinationSize,
    uint32_t* written)
{
    // The bound is worked out in 64 bits because near the top of the 32-bit range the sum would
    // wrap and let a small destination pass.
    if ((sourceSize > 0 && (source == nullptr || destination == nullptr)) || written == nullptr
        || uint64_t(destinationSize) < uint64_t(sourceSize) + (uint64_t(sourceSize) + 127) / 128)
        return kTbParamErr;
    uint32_t out = 0;
    uint32_t i = 0;
    uint32_t literalStart = 0;
    // Writes the pending bytes from literalStart up to end as packets of at most 128 and leaves
    // literalStart at end: 300 pending bytes become packets of 128, 128 and 44 with flags 127, 127
    // and 43.
    auto flushLiterals = [&](uint32_t end) {
        while (literalStart < end) {
            const uint32_t n = end - literalStart < 128 ? end - literalStart : 128;
            destination[out++] = uint8_t(n - 1);
            std::memcpy(destination + out, source + literalStart, n);
            out += n;
            literalStart += n;
        }
    };
    while (i < sourceSize) {
        uint32_t run = 1;
        while (i + run < sourceSize && run < 128 && source[i + run] == source[i])
            ++run;
        // A pair stays literal, since as a run it takes two bytes anyway and would split the
        // literal packet around it, costing another flag.
        if (run >= 3) {
            flushLiterals(i);
            // A run of 3 gives -2 (0xFE) and one of 128 gives -127 (0x81), so the skipped flag
            // -128 is never produced.
            destination[out++] = uint8_t(1 - int32_t(run));
            destination[out++] = source[i];
            i += run;
            literalStart = i;
        } else {
            // Nothing is written yet; literalStart stays behind, so these bytes join the next
            // flush.
            i += run;
        }
    }
    flushLiterals(sourceSize);
    *written = out;
    return kTbNoErr;
}

OSErr TbUnpackBits(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t destinationSize,
    uint32_t* consumed)
{
    if ((sourceSize > 0 && source == nullptr) || (destinationSize > 0 && destination == nullptr))
        return kTbParamErr;
    uint32_t in = 0;
    uint32_t out = 0;
    OSErr err = kTbNoErr;
    while (out < destinationSize) {
        if (in >= sourceSize) {
            err = kTbPackedTruncatedErr;
            break;
        }
        const int8_t flag = int8_t(source[in++]);
        if (flag == -128)
            continue;
        if (flag >= 0) {
            const uint32_t n = uint32_t(flag) + 1;
            // Compared with the room left instead of adding to out, so the check cannot wrap.
            if (n > destinationSize - out) {
                err = kTbPackedOverrunErr;
                break;
            }
            if (n > sourceSize - in) {
                err = kTbPackedTruncatedErr;
                break;
            }
            std::memcpy(destination + out, source + in, n);
            in += n;
            out += n;
        } else {
            const uint32_t n = uint32_t(1 - flag);
            if (n > destinationSize - out) {
                err = kTbPackedOverrunErr;
                break;
            }
            if (in >= sourceSize) {
                err = kTbPackedTruncatedErr;
                break;
            }
            std::memset(destination + out, source[in++], n);
            out += n;
        }
    }
    // Set on truncation and overrun too, but not when the arguments are refused.
    if (consumed != nullptr)
        *consumed = in;
    return err;
}
