// Picture data: a value of kind 10 holding a picture in one of the data
// kinds (VPictData 1, VEmfData 2, VWmfData 3, VQTimeData 105, VPixelData
// 106; the codes of PictureFormats.h). Pictures do not compare (-1000) and
// are not typed values. Each kind holds its data with an owned flag: data
// the value owns is freed when it is released, borrowed data never is.
// Operations on a value without data answer 0 and do nothing; conversions
// that cannot be made leave the value without data.
//
// Stream form (after the value kind 10 and the data kind as 32-bit numbers
// when the tag 'VVAL' is given): a 32-bit byte count, then the bytes. Reading
// never takes the tag or the kinds (the value reader does) and refuses a
// count that the stream's remaining bytes cannot hold (200) before it
// allocates anything.
#pragma once

#include "framework/core/VValue.h"

class VFile;

// Picture errors.
constexpr int16_t kPictErrMemory = 100;
constexpr int16_t kPictErrImport = 600;

// The picture bridge's import of a picture file, handed in when the bridge
// starts (and a stand-in in the tests). The null importer skips the import.
class PictureFileImporter {
public:
    virtual ~PictureFileImporter() = default;
    // The file as a QuickDraw picture in a new toolbox handle (header words
    // in the machine's order, owned by the caller); null with *error set to
    // 100 when memory ran out, 600 for any other failure.
    virtual Handle ImportPictureFile(VFile& file, int16_t* error) = 0;
};
class NullPictureFileImporter final : public PictureFileImporter {
public:
    Handle ImportPictureFile(VFile&, int16_t*) override { return nullptr; }
};
// The importer must outlive its use; Reset returns to the null one.
void SetPictureFileImporter(PictureFileImporter& importer);
void ResetPictureFileImporter();

class VImageData : public VValueSingle {
public:
    VImageData(const VImageData&) = delete;
    VImageData& operator=(const VImageData&) = delete;

    bool IsTypedValue() const override;
    int32_t GetValueKind() const override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    // The base form, used by the kinds that keep no stream form of their
    // own: GetHandle's block (a toolbox handle) is written; read bytes go to
    // SetFromBytes (skipped when no temporary block can be had).
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;

    // --- the picture operations ---
    virtual int32_t GetDataKind() const = 0;
    virtual bool HasData() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void GetSize(int32_t* width, int32_t* height) const = 0;
    // The kind's data (a toolbox handle, a metafile, a QuickTime handle or
    // an opaque value); null without data.
    virtual void* GetHandle() const = 0;
    // The data, which the value then no longer holds (nothing is freed;
    // owned becomes false).
    virtual void* DetachHandle() = 0;
    // Releases the current data, then holds the given data as it is.
    virtual void SetHandle(void* data, bool owned) = 0;
    // Releases the current data, then holds new owned data of the kind made
    // from a copy of the bytes.
    virtual void SetFromBytes(const void* bytes, int32_t length) = 0;
    // Releases the current data, then holds owned data converted from the
    // other picture data (nothing when the other holds none or when no
    // conversion exists).
    virtual void SetFromPicture(const VImageData* other) = 0;
    // Releases the current data, then imports the file.
    virtual void LoadFromFile(VFile& file) = 0;
    // The data's bytes as text, two upper-case hexadecimal digits a byte.
    [[nodiscard]] virtual int16_t WriteHex(VStream& stream) const = 0;
    // Pairs of hexadecimal digits (carriage returns and line feeds skipped)
    // up to the terminator, found where a pair would start, become the new
    // data; swap: the text holds the header words big-endian.
    [[nodiscard]] virtual int16_t ReadHex(VStream& stream, char terminator, bool swap) = 0;
    virtual int32_t GetDataSize() const = 0;
    // Records an error code: the first one stays the first error; any
    // non-zero one becomes the last error.
    virtual void SetError(int32_t code);

    // New empty data of kind 1, 2, 105 or 106 (the caller's); null for any
    // other kind.
    static VImageData* CreateOfKind(int32_t kind);
    // Reads a tagged picture value: the value kind (10), the data kind and
    // the data. New data the caller owns, or null with *error set (the
    // stream's error, 600 for another value kind or a data kind without a
    // class, or the data's own reading error).
    static VImageData* ReadTagged(VStream& stream, int16_t* error);

    int32_t GetFirstError() const { return fFirstError; }
    int32_t GetLastError() const { return fLastError; }

protected:
    VImageData() = default;

    // The value kind and data kind, when the tag asks for them.
    void WriteKinds(VStream& stream, int32_t tag) const;
    // Whether the kinds (when tagged), the signed 32-bit count and size
    // bytes fit the count and the stream: a picture is refused whole,
    // before anything is written (kStreamErrCannotGrow).
    static int16_t CheckCountedRoom(VStream& stream, int32_t tag, uint32_t size);
    // The stream form: the kinds (when the tag asks), the byte count, then
    // the bytes; the stream's error.
    [[nodiscard]] int16_t WriteCounted(VStream& stream, int32_t tag, const void* bytes, uint32_t size) const;
    // The stream form's byte count, once the stream's remaining bytes are
    // known to hold that many; otherwise the stream's error (200 for a
    // count that runs past its end).
    [[nodiscard]] static int16_t ReadCount(VStream& stream, uint32_t* size);
    // The count and its bytes in a new block of the memory manager (the
    // caller's, freed with DisposePtr); no block for a count of 0. When no
    // block can be had, 100 with *size the count and the bytes left unread;
    // when reading fails, the stream's error with *size 0.
    [[nodiscard]] static int16_t ReadCountedBytes(VStream& stream, Ptr* block, uint32_t* size);
    // The first steps of LoadFromFile for kinds 1 and 2: the bridge's import
    // (kind 1 only; its error recorded), then the parser of the file's
    // format. New data of any kind (the caller's), or null.
    Handle ImportPicture(VFile& file);
    VImageData* ParseFile(VFile& file) const;

private:
    int32_t fFirstError = 0;
    int32_t fLastError = 0;
};
