// Enhanced-metafile playback (rules in NativeMetafilePlayer.h). The record
// walk relies on the checks NativeMetafile made when the object was created
// (records tile the metafile, each at least 8 bytes); the fields inside a
// record are checked here.
#include "platform/native/NativeMetafilePlayer.h"

#include "platform/native/NativeDib.h"

#include <new>
#include <vector>

namespace {

// The fixed part of the record ends with the destination height at bytes 76 to 79, so the bitmap
// header and bits can start no earlier than byte 80.
constexpr uint32_t kStretchDIBitsSize = 80;

// Joins the bytes lowest first, whatever the alignment of p: 01 02 00 00 gives 513.
uint32_t Long(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int32_t Signed(const uint8_t* p)
{
    return int32_t(Long(p));
}

// Both bounds extents must be positive before X or Y is called, since they divide. With bounds 0
// to 3 wide mapped onto left 10 and width 10, X(1) is 10 + 3 = 13 and X(-1) is 10 - 4 = 6.
struct Mapping {
    int64_t boundsLeft, boundsTop, boundsWidth, boundsHeight;
    int64_t left, top, width, height;

    int64_t X(int64_t x) const { return left + FloorDiv(__int128(x - boundsLeft) * width, boundsWidth); }
    int64_t Y(int64_t y) const { return top + FloorDiv(__int128(y - boundsTop) * height, boundsHeight); }

    // b is positive; the quotient of values within 2^33 * 2^32 by it fits.
    static int64_t FloorDiv(__int128 a, int64_t b)
    {
        // Division truncates toward zero, so an inexact negative quotient is lowered by one: -10 /
        // 3 gives -3, returned as -4.
        const __int128 q = a / b;
        return int64_t((a % b != 0 && a < 0) ? q - 1 : q);
    }
};

bool Fits(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

bool PlayStretchDIBits(NativeDCRef dc, const Mapping& map, const uint8_t* record, uint32_t size)
{
    // Must precede the reads below, which reach up to byte 79 of the record.
    if (size < kStretchDIBitsSize)
        return false;
    const int32_t xDest = Signed(record + 24);
    const int32_t yDest = Signed(record + 28);
    const int32_t xSrc = Signed(record + 32);
    const int32_t ySrc = Signed(record + 36);
    const int32_t cxSrc = Signed(record + 40);
    const int32_t cySrc = Signed(record + 44);
    const uint32_t infoOffset = Long(record + 48);
    const uint32_t infoSize = Long(record + 52);
    const uint32_t bitsOffset = Long(record + 56);
    const uint32_t bitsSize = Long(record + 60);
    const uint32_t usage = Long(record + 64);
    const uint32_t rop = Long(record + 68);
    const int32_t cxDest = Signed(record + 72);
    const int32_t cyDest = Signed(record + 76);
    // Offsets count from the record's start. The sums are made in 64 bits because 0xFFFFFFF0 +
    // 0x20 would wrap to 16 in 32 bits and pass.
    if (usage != 0 || infoOffset < kStretchDIBitsSize || bitsOffset < kStretchDIBitsSize
        || uint64_t(infoOffset) + infoSize > size || uint64_t(bitsOffset) + bitsSize > size)
        return false;
    // Both edges are mapped and the size is taken as their difference, so neighbours sharing an
    // edge meet without a gap: three unit widths over 10 pixels become 3, 3 and 4. A negative
    // extent stays negative or becomes zero.
    const int64_t left = map.X(xDest);
    const int64_t top = map.Y(yDest);
    const int64_t right = map.X(int64_t(xDest) + cxDest);
    const int64_t bottom = map.Y(int64_t(yDest) + cyDest);
    if (!Fits(left) || !Fits(top) || !Fits(right - left) || !Fits(bottom - top))
        return false;
    return NativeDCStretchDib(dc, int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), xSrc,
               ySrc, cxSrc, cySrc, record + bitsOffset, bitsSize, record + infoOffset, infoSize, rop)
        == kNativeDibNoError;
}

} // namespace

bool NativeMetafilePlay(NativeDCRef dc, NativeMetafileRef metafile, const NativeRegionRect& destination,
    int32_t* drawn)
{
    if (dc == nullptr || metafile == nullptr || destination.right <= destination.left
        || destination.bottom <= destination.top)
        return false;
    std::vector<uint8_t> bytes;
    try {
        // The first call only asks for the size; the second must copy exactly that many bytes.
        bytes.resize(NativeMetafileGetBytes(metafile, nullptr, 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (bytes.size() < 88 || NativeMetafileGetBytes(metafile, bytes.data(), uint32_t(bytes.size())) != bytes.size())
        return false;
    NativeMetafileRect bounds = {};
    if (!NativeMetafileGetBounds(metafile, &bounds))
        return false;
    Mapping map;
    map.boundsLeft = bounds.left;
    map.boundsTop = bounds.top;
    // The bounds include their last pixel, hence the 1: left 0 and right 99 make 100. The
    // destination excludes its right edge and needs none.
    map.boundsWidth = int64_t(bounds.right) - bounds.left + 1;
    map.boundsHeight = int64_t(bounds.bottom) - bounds.top + 1;
    map.left = destination.left;
    map.top = destination.top;
    map.width = int64_t(destination.right) - destination.left;
    map.height = int64_t(destination.bottom) - destination.top;
    if (map.boundsWidth <= 0 || map.boundsHeight <= 0)
        return true;   // nothing was recorded
    int32_t count = 0;
    size_t offset = 0;
    while (offset + 8 <= bytes.size()) {
        const uint32_t type = Long(bytes.data() + offset);
        const uint32_t size = Long(bytes.data() + offset + 4);
        // A size of at least 8 keeps the walk moving forward. A bad size ends the walk, but the
        // records already drawn still count and the result is true.
        if (size < 8 || size > bytes.size() - offset)
            break;
        if (type == kEmfRecordEof)
            break;
        if (type == kEmfRecordStretchDib && PlayStretchDIBits(dc, map, bytes.data() + offset, size))
            ++count;
        // A skipped or refused record also advances by its own size.
        offset += size;
    }
    if (drawn != nullptr)
        *drawn = count;
    return true;
}
