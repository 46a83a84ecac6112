// A resource file held as one image in a memory handle that the caller owns
// ('VRES' images, written in the writer's byte order). The image's index is
// read at construction into ordered maps (types, then ids per type), so that
// a lookup by type and id is logarithmic and handles are found by hashing;
// data is copied out of the image only when a resource is asked for, and a
// new image, always in host order, replaces the old one when the file is
// updated. Every count, offset and size read from an image is checked
// against the image's size: a damaged image leaves the file closed with an
// error, never a read past its end.
#pragma once

#include "framework/files/VResourceFile.h"

#include <memory>

struct MemResIndex;
struct MemResRecord;
struct MemResType;

// The image's signature and version, written as 32-bit integers in the
// writer's order, and the mark that begins every entry.
constexpr uint32_t kMemResSignature = FourCC("VRES");
constexpr uint32_t kMemResVersion = FourCC("0100");
constexpr uint32_t kMemResEntryMark = 0x8E8EA1A1u;
constexpr int32_t kMemResHeaderSize = 12;
constexpr int32_t kMemResEntryHeaderSize = 48;
// Resource names are stored in 32 bytes: at most 31 characters.
constexpr int32_t kMemResNameMax = 31;

// Answers of Update and ImageError.
constexpr int16_t kMemResErrMemory = 100;      // the new image could not be made
constexpr int16_t kMemResErrDamaged = 200;     // the image ends before what it promises
constexpr int16_t kMemResErrNotOpen = 400;     // no image, or not a 'VRES' image
// An image longer than a 32-bit size (its sizes and offsets are 32-bit, its
// handle's size signed 32-bit) cannot be made: the update is refused before
// anything is written, with the code of a handle that cannot grow.
constexpr int16_t kMemResErrImageFull = kMemResErrMemory;

class VMemResFile : public VResourceFile {
public:
    // The image stays the caller's. With create the file starts empty and
    // writes its image at the next update; otherwise the image is read.
    VMemResFile(Handle image, bool create);
    // Updates a changed file the owner did not close (a failure of that
    // update goes to the debug channel), then frees every record and loaded
    // handle.
    ~VMemResFile() override;

    // Writes the image of a changed file (as Update) and closes the file:
    // records and loaded handles are freed and IsOpen turns false. Answers
    // the error of that final update; on an error the file stays open and
    // changed, as it was, so that nothing is lost before the owner decides.
    // A file that is not open or not changed closes with 0 and writes nothing.
    [[nodiscard]] int16_t Close();

    // The length of an image whose entries hold data of these sizes (each
    // padded to 4 bytes after its 48-byte entry header), in 64 bits; Update
    // refuses one past INT32_MAX with kMemResErrImageFull.
    static int64_t ImageLength(const uint32_t* dataSizes, size_t count);

    // Why the image was not opened: 0 when it was, kMemResErrNotOpen for no
    // image or a wrong signature, kMemResErrDamaged for a header, entry or
    // data that runs past the image's end (the image is left untouched).
    int16_t ImageError() const { return fImageError; }
    bool IsChanged() const { return fChanged != 0; }
    // True while the image is in the other byte order (until an update).
    bool IsOtherByteOrder() const { return fOtherOrder != 0; }

    // --- VResourceFile ---
    // An id of -1, or one already present for the type, is replaced by a
    // fresh one: an existing resource is never replaced.
    int16_t AddResource(uint32_t type, int16_t id, const VString* name, const void* data,
        uint32_t size) override;
    bool RemoveResourceHandle(Handle resource) override;
    bool RemoveResource(uint32_t type, int16_t id) override;
    Handle GetResource(uint32_t type, int16_t id, bool* wasLoaded) override;
    int16_t GetResourceID(Handle resource) override;
    int16_t GetIndResourceID(uint32_t type, int16_t index) override;
    int16_t GetIDByPName(uint32_t type, const unsigned char* name) override;
    int16_t GetIDByName(uint32_t type, const VString* name) override;
    VArrayLong* GetTypes() override;
    int16_t UniqueID(uint32_t type) override;
    VArrayString* GetResourceNames(uint32_t type) override;
    VArrayWord* GetResourceIDs(uint32_t type) override;
    void ReleaseResourceByID(uint32_t type, int16_t id) override;
    void ReleaseResource(Handle resource) override;
    [[nodiscard]] int16_t Update() override;
    Handle GetIndResource(uint32_t type, int16_t index, bool* wasLoaded) override;
    void GetResourceNameByID(VString* out, uint32_t type, int16_t id) override;
    void GetResourceNameOfHandle(VString* out, Handle resource) override;
    bool IsOpen() const override;
    int16_t CountResources(uint32_t type) override;
    void* LockResource(Handle resource) override;
    void UnlockResource(Handle resource) override;
    uint32_t GetResourceSize(Handle resource) override;
    bool SetResourceSize(Handle resource, uint32_t size) override;
    Handle DetachResource(Handle resource) override;
    void WriteResource(Handle resource) override;
    uint32_t GetResourceSizeByID(uint32_t type, int16_t id) override;
    bool RemoveAllOfType(uint32_t type) override;
    void SetResourceName(uint32_t type, int16_t id, const VString* name) override;
    bool ResourceExists(uint32_t type, int16_t id) override;
    void BeginUse() override;
    void EndUse() override;
    int16_t GetCharSet() const override;

private:
    void ReadImage();
    void FreeAll();
    // Takes the record into the index; null (the record is dropped) when its
    // id is already present for its type, else the record as kept.
    MemResRecord* Insert(std::unique_ptr<MemResRecord> record);
    MemResType* FindType(uint32_t type) const;
    MemResRecord* Find(uint32_t type, int16_t id) const;
    // The index-th record (from 1) of the type in ascending id order.
    MemResRecord* RecordAt(uint32_t type, int16_t index) const;
    // The loaded record whose handle this is, or null.
    MemResRecord* FindByHandle(Handle resource) const;
    // Gives the record its handle (or none), keeping the handle index in step.
    void SetRecordData(MemResRecord* record, Handle data);
    void RemoveRecord(MemResRecord* record);
    // Copies the record's data out of the image into its handle.
    bool LoadFromImage(MemResRecord* record);
    // One use less; at none the record leaves the loaded list and, with
    // dispose and unless it holds changed data, drops its handle.
    void DropUse(MemResRecord* record, bool dispose);
    void AddToLoaded(MemResRecord* record);
    void RemoveFromLoaded(MemResRecord* record);
    // Converts data read from an image of the other byte order.
    void ConvertIn(uint32_t type, uint32_t size, void* data) const;

    Handle fImage = nullptr;
    std::unique_ptr<MemResIndex> fIndex;
    uint8_t fOpen = 0;
    uint8_t fChanged = 0;
    uint8_t fOtherOrder = 0;
    uint32_t fSignature = 0;
    uint32_t fVersion = 0;
    uint32_t fCount = 0;
    int16_t fTypeCount = 0;
    int16_t fImageError = 0;
};
