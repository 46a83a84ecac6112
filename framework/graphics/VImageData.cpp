/*
 * Carries what the picture kinds share: their behaviour as values, the counted byte form in
 * streams, creation by kind, and the first steps of loading a file. Writing checks the room for
 * the whole record before a byte goes out, and reading checks the count against the stream before
 * allocating. A tagged value is read by taking its two kind numbers, creating an empty value of
 * that kind and letting it read the rest. Stream methods answer their error, while SetError keeps
 * import errors on the value.
 */
#include "framework/graphics/VImageData.h"

#include "framework/graphics/PictureFormats.h"
#include "framework/graphics/VEmfData.h"
#include "framework/graphics/VImageParser.h"
#include "framework/graphics/VPictData.h"
#include "framework/graphics/VPixelData.h"
#include "framework/graphics/VQTimeData.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/files/FileTypeTable.h"
#include "framework/files/VFile.h"
#include "framework/files/VFileStream.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"

#include <memory>

namespace {

NullPictureFileImporter sNullImporter;
PictureFileImporter* sImporter = &sNullImporter;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kImporterSlotListed = (RegisterDelegateSlot("PictureFileImporter",
    [](const void*) { return sImporter != &sNullImporter; }, nullptr), true);

// The file's four-character type: its own, else the one recorded with it,
// else the type of its name's extension (files of this system carry no
// type of their own).
uint32_t FileTypeOf(VFile& file)
{
    uint32_t type = file.GetType();
    // Both 0 and kAnyFileType count as no type, so either sends the search on to the next source.
    if (type != 0 && type != kAnyFileType)
        return type;
    uint32_t stored = 0, creator = 0;
    if (file.GetStoredTypeAndCreator(&stored, &creator) == 0 && stored != 0 && stored != kAnyFileType)
        return stored;
    VStr<255> name;
    file.GetFullName(name);
    return FileTypeForExtension(FileExtensionCodeOfName(name));
}

} // namespace

void SetPictureFileImporter(PictureFileImporter& importer)
{
    sImporter = &importer;
}

void ResetPictureFileImporter()
{
    sImporter = &sNullImporter;
}

// --- value slots ---

bool VImageData::IsTypedValue() const
{
    return false;
}

int32_t VImageData::GetValueKind() const
{
    return kValuePicture;
}

int32_t VImageData::CompareTo(const VValueSingle&, int32_t, int32_t) const
{
    return kCompareUnordered;
}

void VImageData::SetError(int32_t code)
{
    // After the codes 0, 600, 0 and 100 in turn, the first error is 600 and the last is 100; a 0
    // erases neither.
    if (fFirstError == 0)
        fFirstError = code;
    if (code != 0)
        fLastError = code;
}

// --- streams ---

void VImageData::WriteKinds(VStream& stream, int32_t tag) const
{
    if (tag != kTagValue)
        return;
    stream.PutLong(kValuePicture);
    stream.PutLong(GetDataKind());
}

int16_t VImageData::CheckCountedRoom(VStream& stream, int32_t tag, uint32_t size)
{
    if (size > uint32_t(INT32_MAX))
        return kStreamErrCannotGrow;
    // A tagged picture of 100 bytes asks for 8 + 4 + 100 = 112 bytes. The 8 must match the two
    // numbers WriteKinds puts out, and the 64-bit sum stays exact for sizes near INT32_MAX.
    return stream.CheckRoomFor((tag == kTagValue ? 8 : 0) + 4 + uint64_t(size));
}

int16_t VImageData::WriteCounted(VStream& stream, int32_t tag, const void* bytes, uint32_t size) const
{
    if (int16_t err = CheckCountedRoom(stream, tag, size); err != 0)
        return err;
    WriteKinds(stream, tag);
    stream.PutLong(int32_t(size));
    if (size > 0)
        stream.PutData(bytes, size);
    return stream.GetError();
}

int16_t VImageData::ReadCount(VStream& stream, uint32_t* size)
{
    *size = 0;
    uint32_t count = 0;
    if (stream.GetULong(&count) != kStreamNoErr)
        return stream.GetError();
    // A count the remaining bytes cannot hold takes the stream to its end,
    // so that it reports it, before anything is allocated.
    int32_t pos = stream.GetPos();
    // At position 20 of a 50-byte stream 30 bytes are left, so a count of 30 passes and 31 is
    // refused. A negative position leaves 0, and only a count of 0 passes.
    int64_t left = pos < 0 ? 0 : int64_t(stream.GetSize()) - pos;
    if (left < 0 || count > left) {
        if (pos >= 0)
            // Running to the end only positions the stream; the read past it below sets the end error.
            (void)stream.SetPos(stream.GetSize());
        stream.ReadByte();
        // The fallback code keeps a refused count from being answered as success.
        return stream.GetError() != kStreamNoErr ? stream.GetError() : kStreamErrEnd;
    }
    *size = count;
    return kStreamNoErr;
}

int16_t VImageData::ReadCountedBytes(VStream& stream, Ptr* block, uint32_t* size)
{
    *block = nullptr;
    int16_t err = ReadCount(stream, size);
    if (err != kStreamNoErr || *size == 0)
        return err;
    *block = gMemoryMgr != nullptr ? gMemoryMgr->NewPtr(*size) : nullptr;
    if (*block == nullptr)
        return kPictErrMemory;
    uint32_t count = *size;
    if (stream.GetData(*block, &count) != kStreamNoErr) {
        // The size is cleared along with the block, so that ReadFromStream does not skip bytes
        // after a read that already failed.
        gMemoryMgr->DisposePtr(*block);
        *block = nullptr;
        *size = 0;
    }
    return stream.GetError();
}

int16_t VImageData::WriteToStream(VStream& stream, int32_t tag) const
{
    auto h = static_cast<Handle>(GetHandle());
    uint32_t size = h != nullptr && gMemoryMgr != nullptr ? gMemoryMgr->GetHandleSize(h) : 0;
    // An empty picture still writes its count of 0, and its kinds when tagged, so the reader meets
    // a complete record.
    if (size == 0)
        return WriteCounted(stream, tag, nullptr, 0);
    HandleLockGuard lock(h);
    return WriteCounted(stream, tag, lock.Data(), size);
}

int16_t VImageData::ReadFromStream(VStream& stream, int32_t)
{
    Ptr block = nullptr;
    uint32_t size = 0;
    int16_t err = ReadCountedBytes(stream, &block, &size);
    if (block == nullptr) {
        // Without a temporary block the bytes are passed over.
        if (size > 0) {
            // Passing over the bytes only positions the stream; its error is answered next.
            (void)stream.SetPosByOffset(int32_t(size));
            return stream.GetError();
        }
        // A count of 0 also ends here with no error; SetFromBytes is not called, so the value
        // keeps what it held before.
        return err;
    }
    SetFromBytes(block, int32_t(size));
    gMemoryMgr->DisposePtr(block);
    return stream.GetError();
}

VImageData* VImageData::ReadTagged(VStream& stream, int16_t* error)
{
    int32_t valueKind = 0, dataKind = 0;
    int16_t err = stream.GetLong(&valueKind);
    if (err == kStreamNoErr)
        err = stream.GetLong(&dataKind);
    std::unique_ptr<VImageData> data;
    if (err == kStreamNoErr) {
        data.reset(valueKind == kValuePicture ? CreateOfKind(dataKind) : nullptr);
        err = data != nullptr ? data->ReadFromStream(stream, 0) : kPictErrImport;
    }
    // Drops a value whose reading failed, so a null result and a non-zero error always go
    // together.
    if (err != kStreamNoErr)
        data.reset();
    if (error != nullptr)
        *error = err;
    return data.release();
}

// --- kinds and files ---

VImageData* VImageData::CreateOfKind(int32_t kind)
{
    switch (kind) {
    case kPictureFormatPict: return new VPictData();
    case kPictureFormatEmf: return new VEmfData();
    case kPictureFormatQuickTime: return new VQTimeData();
    case kPictureFormatPixels: return new VPixelData();
    default: return nullptr;
    }
}

Handle VImageData::ImportPicture(VFile& file)
{
    if (sImporter == &sNullImporter)
        return nullptr;
    int16_t error = 0;
    Handle picture = sImporter->ImportPictureFile(file, &error);
    // A successful import passes 0, which changes neither recorded error.
    SetError(error);
    return picture;
}

VImageData* VImageData::ParseFile(VFile& file) const
{
    int32_t format = PictureFormatFromFileType(FileTypeOf(file));
    if (format == kPictureFormatNone)
        return nullptr;
    // Declared before the parser, which is given its address, so that it is destroyed after the
    // parser.
    VFileStream stream(&file);
    std::unique_ptr<VImageParser> parser(VImageParser::CreateForFormat(format, &stream, /*fileFlag=*/true));
    if (parser == nullptr || parser->Open() != 0)
        return nullptr;
    VImageData* data = nullptr;
    // The kind of this value, not the file's format, decides which form the parser is asked for.
    if (GetDataKind() == kPictureFormatEmf)
        data = parser->ReadMetafile();
    else
        data = parser->ReadPicture();
    parser->Close();
    return data;
}
