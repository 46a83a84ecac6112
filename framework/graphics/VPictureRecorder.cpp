// The picture recorder. The metafile it makes is: the header record (with
// the description "Korvana"), one EMR_STRETCHDIBITS record of the area's
// 32-bit pixels (bottom-up rows, copy mode) and the end record, all
// little-endian as the format stores them.
#include "framework/graphics/VPictureRecorder.h"

#include "framework/graphics/VEmfData.h"
#include "framework/graphics/VPicture.h"
#include "platform/native/NativeDisplayMetrics.h"

#include <vector>

namespace {

constexpr uint32_t kEmfRecordStretchDIBits = 81;
constexpr uint32_t kSourceCopy = 0x00CC0020;
constexpr uint32_t kHeaderSize = 88;
// The record's fixed part; the bitmap info and the pixels follow it. The size constants must match
// the fields MakeMetafile writes.
constexpr uint32_t kStretchDIBitsSize = 80;
constexpr uint32_t kBitmapInfoSize = 40;
constexpr uint32_t kEofSize = 20;

// Collects bytes by shifting, so the output is little-endian whatever the machine's order:
// 0x00010000 becomes 00 00 01 00.
class LittleBytes {
public:
    void Long(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            fBytes.push_back(uint8_t(value >> (8 * i)));
    }
    // Keeps the low 16 bits; anything above them is dropped.
    void Word(uint32_t value)
    {
        fBytes.push_back(uint8_t(value));
        fBytes.push_back(uint8_t(value >> 8));
    }
    void Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        Long(uint32_t(left));
        Long(uint32_t(top));
        Long(uint32_t(right));
        Long(uint32_t(bottom));
    }
    std::vector<uint8_t>& Data() { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

} // namespace

VPictureRecorder::VPictureRecorder(NativeDCRef metafileDC)
    : VPainter(metafileDC, true)
{
}

VPictureRecorder::VPictureRecorder(NativeDCRef referenceDC, int32_t x, int32_t y, int32_t width, int32_t height,
    bool useScreen)
    : fX(x), fY(y), fWidth(width), fHeight(height)
{
    (void)referenceDC;
    (void)useScreen;
    // The frame is the area in hundredths of a millimetre. With a display 320 mm and 1920 pixels
    // wide, x = 192 gives 100 * 320 * 192 / 1920 = 3200, or 32 mm. The products are made in 64
    // bits before the division.
    const NativeDisplayMetrics m = NativeGetDisplayMetrics();
    fFrame.left = int32_t(int64_t(100) * m.horzSize * x / m.horzRes);
    fFrame.top = int32_t(int64_t(100) * m.vertSize * y / m.vertRes);
    fFrame.right = int32_t((int64_t(x) + width) * 100 * m.horzSize / m.horzRes);
    fFrame.bottom = int32_t((int64_t(y) + height) * 100 * m.vertSize / m.vertRes);

    // What is not drawn stays white, as on a fresh page.
    if (!fSurface.Create(width, height, /*white=*/true))
        return;
    AttachDC(fSurface.DC());
    // The area's corner (x, y) is the bitmap's (0, 0).
    NativeDCSetViewportOrigin(fSurface.DC(), -x, -y, nullptr, nullptr);
    // The rectangle is in the area's coordinates, so it must follow the origin shift: with x =
    // 100, drawing at 100 lands in bitmap column 0.
    NativeDCIntersectClipRect(fSurface.DC(), x, y, x + width, y + height);
    // Reached only when the surface was created; EndRecording gives null while this is 0.
    fRecording = 1;
}

VPictureRecorder::~VPictureRecorder()
{
    // The painter must let go of the surface's DC first, because members are destroyed after this
    // body but before the VPainter base.
    Detach(true);
}

bool VPictureRecorder::IsRecordingPicture() const
{
    return true;
}

NativeMetafileRef VPictureRecorder::EndRecording()
{
    if (fRecording == 0)
        return nullptr;
    // The order matters: drawing ends, the pixels are read from the bitmap, and only then is the
    // surface released. A failed metafile ends the recording as well, so a second call gives null.
    Detach(true);
    NativeMetafileRef metafile = MakeMetafile();
    fRecording = 0;
    fSurface.Release();
    return metafile;
}

VEmfData* VPictureRecorder::MakeEmfData()
{
    NativeMetafileRef metafile = EndRecording();
    return metafile != nullptr ? new VEmfData(metafile, true) : nullptr;
}

VPicture* VPictureRecorder::MakePicture()
{
    VEmfData* data = MakeEmfData();
    return data != nullptr ? new VPicture(data) : nullptr;
}

NativeMetafileRef VPictureRecorder::MakeMetafile() const
{
    const uint32_t* pixels = NativeBitmapPixels(fSurface.Bitmap());
    if (pixels == nullptr)
        return nullptr;
    const NativeDisplayMetrics m = NativeGetDisplayMetrics();
    // Computed in 64 bits: 40000 by 40000 pixels need 6,400,000,000 bytes, which 32 bits cannot
    // hold.
    const uint64_t bitsSize = uint64_t(fWidth) * uint64_t(fHeight) * 4;
    const uint32_t description[] = {'K', 'o', 'r', 'v', 'a', 'n', 'a', 0, 0, 0};   // 9 used, padded
    // The ten 16-bit units of the description add 20 bytes, making 88 + 20 = 108.
    const uint32_t headerSize = kHeaderSize + 20;
    const uint64_t total = uint64_t(headerSize) + kStretchDIBitsSize + kBitmapInfoSize + bitsSize + kEofSize;
    // For 2 by 1 pixels the total is 108 + 80 + 40 + 8 + 20 = 256. The limit also makes the later
    // 32-bit casts of total and bitsSize lossless.
    if (total > 0x7FFFFFFF)
        return nullptr;

    LittleBytes out;
    out.Data().reserve(size_t(total));
    // Header.
    out.Long(kEmfRecordHeader);
    out.Long(headerSize);
    // With x = 10 and a width of 5 the bounds run from 10 to 14.
    out.Rect(fX, fY, fX + fWidth - 1, fY + fHeight - 1);          // bounds, edges included
    out.Rect(fFrame.left, fFrame.top, fFrame.right - 1, fFrame.bottom - 1);
    out.Long(kEmfSignature);
    out.Long(0x00010000);                                        // version
    out.Long(uint32_t(total));
    out.Long(3);                                                 // records
    out.Word(1);                                                 // handles
    out.Word(0);
    // Counts the seven letters and two closing zeros; the tenth unit only pads the text to a
    // multiple of four bytes.
    out.Long(9);                                                 // description length
    out.Long(kHeaderSize);                                       // and offset
    out.Long(0);                                                 // palette entries
    out.Long(uint32_t(m.horzRes));
    out.Long(uint32_t(m.vertRes));
    out.Long(uint32_t(m.horzSize));
    out.Long(uint32_t(m.vertSize));
    for (uint32_t c : description)
        out.Word(c);
    // The pixels.
    const uint32_t recordSize = kStretchDIBitsSize + kBitmapInfoSize + uint32_t(bitsSize);
    out.Long(kEmfRecordStretchDIBits);
    // For 2 by 1 pixels 80 + 40 + 8 = 128. The offsets below count from the start of this record,
    // so the pixels begin at 120.
    out.Long(recordSize);
    out.Rect(fX, fY, fX + fWidth - 1, fY + fHeight - 1);
    out.Long(uint32_t(fX));
    out.Long(uint32_t(fY));
    out.Long(0);
    out.Long(0);
    out.Long(uint32_t(fWidth));
    out.Long(uint32_t(fHeight));
    out.Long(kStretchDIBitsSize);                                // bitmap info offset
    out.Long(kBitmapInfoSize);
    out.Long(kStretchDIBitsSize + kBitmapInfoSize);              // bits offset
    out.Long(uint32_t(bitsSize));
    out.Long(0);                                                 // RGB colours
    out.Long(kSourceCopy);
    out.Long(uint32_t(fWidth));
    out.Long(uint32_t(fHeight));
    out.Long(kBitmapInfoSize);
    out.Long(uint32_t(fWidth));
    out.Long(uint32_t(fHeight));                                 // bottom-up rows
    out.Word(1);
    out.Word(32);
    out.Long(0);
    out.Long(uint32_t(bitsSize));
    // 96 / 0.0254 is about 3779.5, rounded up.
    out.Long(3780);                                              // 96 dpi in pixels per metre
    out.Long(3780);
    out.Long(0);
    out.Long(0);
    // The surface keeps its top row first, so rows are taken from the last to the first. At four
    // bytes a pixel each row is already a multiple of four and needs no padding.
    for (int32_t row = fHeight - 1; row >= 0; --row) {
        const uint32_t* source = pixels + size_t(row) * size_t(fWidth);
        for (int32_t col = 0; col < fWidth; ++col)
            out.Long(source[col] & 0x00FFFFFF);                  // blue, green, red, 0
    }
    // End.
    out.Long(kEmfRecordEof);
    out.Long(kEofSize);
    out.Long(0);
    // The offset just past the record's first four values, where palette entries would stand;
    // there are none. The record's size is repeated at its very end.
    out.Long(16);
    out.Long(kEofSize);
    return NativeMetafileCreateFromBytes(out.Data().data(), uint32_t(out.Data().size()));
}
