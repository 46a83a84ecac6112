// The GIF writer's encoder. The LZW coder keeps an open-addressed hash of
// 5003 slots from (pixel << 12) + prefix to the code of that string; codes
// start one bit wider than the minimum code size and grow to 12 bits, and
// when the 4096 codes are used up the table is emptied and a clear code
// sent. Codes go out least significant bit first into packets of at most
// 254 bytes, each written as a sub-block behind its length byte.
#include "framework/graphics/GIFWriter.h"

#include "framework/graphics/DrawnPictureWorld.h"

#include "framework/graphics/PictureDrawHooks.h"
#include "framework/graphics/PictureHeader.h"

#include "framework/core/VHandleStream.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbPort.h"

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kHashSize = 5003;
constexpr int32_t kHashShift = 4;      // probes start at (pixel << 4) ^ prefix, always below 4096
constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kMaxBits = 12;
constexpr int32_t kPacketSize = 254;
constexpr uint32_t kWhite = 0x00FFFFFF;

int32_t MaxCodeOf(int32_t bits)
{
    return (1 << bits) - 1;
}

// The encoder of one image: pixel cursor, bit accumulator, packet and hash.
class GIFEncoder {
public:
    GIFEncoder(VHandleStream& output, int32_t width, int32_t height, bool interlace, const GIFPixels& pixels,
        uint8_t pixelMask)
        : fOutput(output), fWidth(width), fHeight(height), fInterlace(interlace), fPixels(pixels),
          fPixelMask(pixelMask)
    {
        fRowBytes = pixels.rowBytes & kTbRowBytesMask;
        fLeft = int64_t(width) * height;
    }

    void Compress(int32_t initialBits);

private:
    // The next pixel, or -1 when the image is exhausted. Interlaced images
    // are taken in the order of their four passes.
    int32_t NextPixel();
    void StartRow();
    void Output(int32_t code);
    void PutPacketByte(uint8_t byte);
    void FlushPacket();
    void ClearHash();

    VHandleStream& fOutput;
    int32_t fWidth;
    int32_t fHeight;
    bool fInterlace;
    GIFPixels fPixels;
    uint8_t fPixelMask;
    int32_t fRowBytes = 0;

    // The pixel cursor.
    const uint8_t* fCursor = nullptr;
    int32_t fRow = 0;
    int32_t fColumn = 0;
    int32_t fPass = 0;
    int64_t fLeft = 0;

    // The coder.
    int32_t fInitialBits = 0;
    int32_t fBits = 0;
    int32_t fMaxCode = 0;
    int32_t fFreeCode = 0;
    int32_t fClearCode = 0;
    int32_t fEndCode = 0;
    bool fClearFlag = false;
    uint32_t fAccumulator = 0;
    int32_t fAccumulatorBits = 0;
    uint8_t fPacket[kPacketSize] = {};
    int32_t fPacketCount = 0;
    int32_t fHashKeys[kHashSize] = {};
    int32_t fHashCodes[kHashSize] = {};
};

constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};

void GIFEncoder::StartRow()
{
    fCursor = fPixels.base + size_t(fRow) * size_t(fRowBytes);
    fColumn = 0;
}

int32_t GIFEncoder::NextPixel()
{
    if (fLeft <= 0)
        return -1;
    if (fColumn == fWidth) {
        // The next row: the following one, or in an interlaced image the
        // next of the pass, or the first of the next pass with rows.
        fRow += fInterlace ? kPassStep[fPass] : 1;
        while (fInterlace && fRow >= fHeight && fPass < 3)
            fRow = kPassStart[++fPass];
        StartRow();
    }
    --fLeft;
    ++fColumn;
    return *fCursor++ & fPixelMask;
}

void GIFEncoder::ClearHash()
{
    for (int32_t& key : fHashKeys)
        key = -1;
}

void GIFEncoder::PutPacketByte(uint8_t byte)
{
    fPacket[fPacketCount++] = byte;
    if (fPacketCount >= kPacketSize)
        FlushPacket();
}

void GIFEncoder::FlushPacket()
{
    if (fPacketCount == 0)
        return;
    fOutput.PutByte(uint8_t(fPacketCount));
    // A failed put stays in the stream's error, which the writer answers at the end.
    (void)fOutput.PutData(fPacket, uint32_t(fPacketCount));
    fPacketCount = 0;
}

void GIFEncoder::Output(int32_t code)
{
    fAccumulator |= uint32_t(code) << fAccumulatorBits;
    fAccumulatorBits += fBits;
    while (fAccumulatorBits >= 8) {
        PutPacketByte(uint8_t(fAccumulator));
        fAccumulator >>= 8;
        fAccumulatorBits -= 8;
    }
    // The width follows the next free code, and returns to the initial
    // width after a clear.
    if (fFreeCode > fMaxCode || fClearFlag) {
        if (fClearFlag) {
            fBits = fInitialBits;
            fMaxCode = MaxCodeOf(fBits);
            fClearFlag = false;
        } else {
            ++fBits;
            fMaxCode = fBits == kMaxBits ? kMaxCodes : MaxCodeOf(fBits);
        }
    }
    if (code == fEndCode) {
        while (fAccumulatorBits > 0) {
            PutPacketByte(uint8_t(fAccumulator));
            fAccumulator >>= 8;
            fAccumulatorBits -= 8;
        }
        fAccumulatorBits = 0;
        FlushPacket();
    }
}

void GIFEncoder::Compress(int32_t initialBits)
{
    fInitialBits = initialBits;
    fBits = initialBits;
    fMaxCode = MaxCodeOf(fBits);
    fClearCode = 1 << (initialBits - 1);
    fEndCode = fClearCode + 1;
    fFreeCode = fClearCode + 2;
    fClearFlag = false;
    fAccumulator = 0;
    fAccumulatorBits = 0;
    fPacketCount = 0;
    fRow = 0;
    fPass = 0;
    StartRow();

    ClearHash();
    Output(fClearCode);
    int32_t prefix = NextPixel();
    for (int32_t pixel = NextPixel(); pixel >= 0; pixel = NextPixel()) {
        const int32_t key = (pixel << kMaxBits) + prefix;
        int32_t slot = (pixel << kHashShift) ^ prefix;
        bool found = fHashKeys[slot] == key;
        if (!found && fHashKeys[slot] >= 0) {
            const int32_t step = slot == 0 ? 1 : kHashSize - slot;
            do {
                slot -= step;
                if (slot < 0)
                    slot += kHashSize;
                found = fHashKeys[slot] == key;
            } while (!found && fHashKeys[slot] >= 0);
        }
        if (found) {
            prefix = fHashCodes[slot];
            continue;
        }
        Output(prefix);
        prefix = pixel;
        if (fFreeCode < kMaxCodes) {
            fHashCodes[slot] = fFreeCode++;
            fHashKeys[slot] = key;
        } else {
            ClearHash();
            fFreeCode = fClearCode + 2;
            fClearFlag = true;
            Output(fClearCode);
        }
    }
    Output(prefix);
    Output(fEndCode);
}

void PutLittleWord(VHandleStream& output, int32_t value)
{
    output.PutByte(uint8_t(value));
    output.PutByte(uint8_t(value >> 8));
}

int32_t BitsForEntries(int32_t count)
{
    int32_t bits = 1;
    while (bits < 8 && (1 << bits) < count)
        ++bits;
    return bits;
}

// The colour table of an 8-bit pixel map: its own, or the layer's default
// read back through a copy of the 256 indexes into a 32-bit map.
bool ColorTableOf(const TbPixMap& map, uint32_t table[256], int32_t* count)
{
    if (map.table != nullptr && map.tableCount > 0) {
        *count = map.tableCount > 256 ? 256 : map.tableCount;
        std::memcpy(table, map.table, size_t(*count) * sizeof(uint32_t));
        return true;
    }
    uint8_t indexes[256];
    for (int32_t i = 0; i < 256; ++i)
        indexes[i] = uint8_t(i);
    TbPixMap source{reinterpret_cast<Ptr>(indexes), int16_t(256 | kTbPixMapFlag), Rect{0, 0, 1, 256}, 8, nullptr, 0};
    TbPixMap target{reinterpret_cast<Ptr>(table), int16_t(1024 | kTbPixMapFlag), Rect{0, 0, 1, 256}, 32, nullptr, 0};
    const Rect all{0, 0, 1, 256};
    if (TbCopyBits(&source, &target, all, all, kTbSrcCopy, nullptr) != kTbNoErr)
        return false;
    *count = 256;
    return true;
}

} // namespace

int16_t GIFEncode(VHandleStream& output, int32_t width, int32_t height, bool interlace, int32_t background,
    int32_t transparent, const uint32_t* table, int32_t tableCount, const GIFPixels& pixels)
{
    // The screen and image sizes are 16-bit fields; an empty image has no
    // first pixel to start the coder with.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || table == nullptr || tableCount <= 0
        || tableCount > 256 || pixels.base == nullptr || (pixels.rowBytes & kTbRowBytesMask) < width)
        return kGIFErrSize;
    const int32_t bits = BitsForEntries(tableCount);
    const int32_t entries = 1 << bits;

    int32_t transparentIndex = -1;
    if (transparent >= 0) {
        const uint8_t first = pixels.base[0] & uint8_t(entries - 1);
        if (first < tableCount && (table[first] & kWhite) == kWhite) {
            transparentIndex = first;
        } else {
            transparentIndex = transparent;
            for (int32_t i = 0; i < tableCount; ++i) {
                if ((table[i] & kWhite) == kWhite) {
                    transparentIndex = i;
                    break;
                }
            }
        }
    }

    // A failed put stays in the stream's error, which the writer answers at the end.
    (void)output.PutData(transparentIndex >= 0 ? "GIF89a" : "GIF87a", 6);
    PutLittleWord(output, width);
    PutLittleWord(output, height);
    output.PutByte(uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)));
    output.PutByte(uint8_t(background));
    output.PutByte(0);
    for (int32_t i = 0; i < entries; ++i) {
        const uint32_t colour = i < tableCount ? table[i] : 0;
        output.PutByte(uint8_t(colour >> 16));
        output.PutByte(uint8_t(colour >> 8));
        output.PutByte(uint8_t(colour));
    }
    if (transparentIndex >= 0) {
        const uint8_t control[8] = {0x21, 0xF9, 4, 0x01, 0, 0, uint8_t(transparentIndex), 0};
        // A failed put stays in the stream's error, which the writer answers at the end.
        (void)output.PutData(control, sizeof control);
    }
    output.PutByte(0x2C);
    PutLittleWord(output, 0);
    PutLittleWord(output, 0);
    PutLittleWord(output, width);
    PutLittleWord(output, height);
    output.PutByte(interlace ? 0x40 : 0x00);

    const int32_t codeSize = bits < 2 ? 2 : bits;
    output.PutByte(uint8_t(codeSize));
    // The coder's hash tables are large: they live on the heap, not the stack.
    auto encoder = std::make_unique<GIFEncoder>(output, width, height, interlace, pixels, uint8_t(entries - 1));
    encoder->Compress(codeSize + 1);
    output.PutByte(0);
    output.PutByte(0x3B);
    return 0;
}

Handle WriteGIF(Handle picture)
{
    if (picture == nullptr)
        return nullptr;
    PictFrame frame{};
    {
        HandleLockGuard lock(picture);
        if (!ReadPictFrame(lock.Data(), uint32_t(TbGetHandleSize(picture)), /*bigEndian=*/false, &frame))
            return nullptr;
    }
    const int32_t width = int32_t(frame.right) - frame.left;
    const int32_t height = int32_t(frame.bottom) - frame.top;
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxRenderedPixels)
        return nullptr;
    const Rect bounds{0, 0, int16_t(height), int16_t(width)};

    // Drawn on the white of index 0 of the default table.
    DrawnPictureWorld world(picture, 8, bounds);
    TbPixMap* map = world.Pixels();
    if (map == nullptr)
        return nullptr;
    Handle result = nullptr;
    VHandleStream output(&result);
    if (output.OpenWriting() != 0) {
        if (result != nullptr)
            TbDisposeHandle(result);
        return nullptr;
    }

    uint32_t table[256];
    int32_t tableCount = 0;
    int16_t err = ColorTableOf(*map, table, &tableCount) ? int16_t(0) : kGIFErrSize;
    if (err == 0) {
        GIFPixels pixels{reinterpret_cast<const uint8_t*>(map->baseAddr), map->rowBytes};
        err = GIFEncode(output, width, height, /*interlace=*/false, /*background=*/0, /*transparent=*/0, table,
            tableCount, pixels);
    }
    if (err == 0)
        err = output.GetError();
    const int16_t closeErr = output.CloseWriting(/*setSize=*/true);
    if (err == 0)
        err = closeErr;
    if (err != 0 && result != nullptr) {
        TbDisposeHandle(result);
        result = nullptr;
    }
    return result;
}
