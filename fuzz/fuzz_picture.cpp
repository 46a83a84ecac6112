// Fuzz target: picture data read from outside. The first byte picks the
// reader, the rest is the data: the QuickDraw picture scans and the opcode
// walk (in memory and as a file with its 512-byte header), a tagged picture
// value read from a stream in either byte order, the component-size clamp
// of a picture handle, and enhanced and Windows metafiles made from bytes,
// copied, measured and converted into each other.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/ByteSwap.h"
#include "framework/core/VPtrStream.h"
#include "framework/graphics/PictScans.h"
#include "framework/graphics/VImageData.h"
#include "framework/graphics/VPictData.h"
#include "framework/graphics/VPictParser.h"
#include "platform/native/NativeMetafile.h"

#include <cstring>
#include <vector>

namespace {

void WalkOpcodes(const uint8_t* data, size_t size, bool file)
{
    VPtrStream stream(reinterpret_cast<const char*>(data), uint32_t(size));
    VPictParser parser(&stream, file);
    if (parser.Open() != 0)
        return;
    static const uint16_t kWanted[] = { 0x8200, 0x00A1, 0x009A, 0x0098 };
    parser.FindAnyOpcode(kWanted, 4);
    for (int i = 0; i < 64 && parser.FindOpcode(0x00A1) >= 0; ++i) {
    }
    parser.Close();
}

void ScanPicture(const uint8_t* data, size_t size)
{
    PictHasQuickTimeData(reinterpret_cast<const char*>(data), uint32_t(size));
    PictHasPictureMarker(reinterpret_cast<const char*>(data), uint32_t(size));
    VPictData picture(data, int32_t(size));
    picture.HasQuickTimeData();
    picture.HasPictureMarker();
    picture.GetWidth();
    picture.GetHeight();
    Handle handle = static_cast<Handle>(picture.GetHandle());
    if (handle != nullptr)
        ClampPictComponentSize(handle);
    WalkOpcodes(data, size, false);
    WalkOpcodes(data, size, true);
}

void ReadTaggedValue(const uint8_t* data, size_t size, bool swapped)
{
    VPtrStream stream(reinterpret_cast<const char*>(data), uint32_t(size));
    if (stream.OpenReading() != 0)
        return;
    int16_t host = HostByteOrder();
    int16_t other = host == kByteOrderBig ? kByteOrderLittle : kByteOrderBig;
    stream.SetByteOrder(swapped ? other : host, host);
    int16_t error = 0;
    VImageData* value = VImageData::ReadTagged(stream, &error);
    if (value != nullptr) {
        value->GetWidth();
        value->GetHeight();
        value->GetDataSize();
        VValue* copy = value->Clone();
        delete copy;
        delete value;
    }
    (void)stream.CloseReading();   // only a crash or a leak counts
}

void MakeMetafiles(const uint8_t* data, size_t size)
{
    NativeMetafileRef emf = NativeMetafileCreateFromBytes(data, uint32_t(size));
    if (emf != nullptr) {
        NativeMetafileRect frame;
        NativeMetafileGetFrame(emf, &frame);
        NativeMetafileGetBounds(emf, &frame);
        NativeMetafileRef copy = NativeMetafileCopy(emf);
        uint32_t length = NativeMetafileGetWinMetafileBits(emf, 8, nullptr, 0);
        std::vector<uint8_t> wmf(length);
        if (length > 0)
            NativeMetafileGetWinMetafileBits(emf, 8, wmf.data(), length);
        NativeMetafileDelete(copy);
        NativeMetafileDelete(emf);
    }
    NativeWinMetafileRef wmf = NativeWinMetafileCreateFromBytes(data, uint32_t(size));
    if (wmf != nullptr) {
        NativeMetafileRect frame;
        NativeWinMetafileGetFrame(wmf, &frame);
        NativeWinMetafileDelete(wmf);
    }
    NativeMetafileRef fromWmf = NativeMetafileCreateFromWinMetafileBits(data, uint32_t(size), 8, 100, 100);
    NativeMetafileDelete(fromWmf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    switch (selector % 4) {
    case 0:
        ScanPicture(data, size);
        break;
    case 1:
        ReadTaggedValue(data, size, false);
        break;
    case 2:
        ReadTaggedValue(data, size, true);
        break;
    default:
        MakeMetafiles(data, size);
        break;
    }
    return 0;
}
