// Lists of variable-size items kept back to back in one byte buffer, with a
// parallel array of the items' start offsets: item i runs from its offset to
// the next item's (the last one to the end of the data). Indexes are 0-based.
// A list flagged sorted inserts at the sorted position of CompareItems.
// VIndString holds texts compared in the Mac sorting order; VTaggedIndString
// holds Pascal strings with a 32-bit tag; VFIIndString keeps the indexes of
// deleted items and reuses them.
#pragma once

#include "framework/core/VArrayKinds.h"

class VIndList : public VObject {
public:
    VIndList(int16_t offsetGrowStep, int16_t dataGrowStep, int16_t flags);

    VIndList(const VIndList&) = delete;
    VIndList& operator=(const VIndList&) = delete;

    // Appends, or inserts at the sorted position; the index or -1.
    virtual int32_t Add(const void* item, int32_t length);
    // index equal to the count appends; an index outside 0 to count fails.
    virtual bool InsertAt(const void* item, int32_t index, int32_t length);
    // Copies at most maximum bytes of item index; *length receives the bytes
    // copied (0 for an index outside the list).
    virtual void GetAt(int32_t index, void* destination, int32_t maximum, int32_t* length) const;
    virtual void DeleteAt(int32_t index);
    virtual void DeleteLast();
    // Nothing unless first to first + n - 1 all lie inside the list.
    virtual void DeleteRange(int32_t first, int32_t n);
    virtual void RemoveAll();
    // Replaces the item's bytes; false (the item unchanged) when there is no
    // such item or no room.
    virtual bool SetAt(int32_t index, const void* item, int32_t length);
    virtual int32_t GetCount() const;
    // Bytes of all items.
    virtual int32_t GetDataSize() const;
    virtual void Lock();
    virtual void Unlock();
    // Room for more items and bytes; false when either could not be made.
    virtual bool Reserve(int32_t items, int32_t bytes, bool withStep);
    // The address of the item's bytes (valid while the list is locked or
    // unchanged); null for an index outside the list.
    virtual const void* GetItemPtr(int32_t index, int32_t* length) const;
    // Halving search by CompareItems: true with the index of an equal item,
    // or false with the insertion position.
    virtual bool BinarySearch(const void* item, int32_t length, int32_t* index);
    // Negative, 0 or positive; the base compares the addresses themselves.
    virtual int32_t CompareItems(const void* a, int32_t lengthA, const void* b, int32_t lengthB) const;
    // The index or -1.
    virtual int32_t Append(const void* item, int32_t length);

    bool IsSorted() const { return (fFlags & kArraySorted) != 0; }

protected:
    // Number of offsets, free slots included.
    int32_t SlotCount() const { return fOffsets.GetCount(); }
    int32_t OffsetAt(int32_t index) const;
    int32_t ItemLength(int32_t index) const;
    // Adds delta to the offsets of the items after index.
    void ShiftOffsetsAfter(int32_t index, int32_t delta);
    // Removes the bytes of item index, keeping its slot with length 0.
    void EmptyItem(int32_t index);

private:
    VLongArray fOffsets;
    VDataArray fData;
    int16_t fFlags;
};

class VIndString : public VIndList {
public:
    VIndString(int16_t dataGrowStep, int16_t flags);

    int32_t CompareItems(const void* a, int32_t lengthA, const void* b, int32_t lengthB) const override;

    // Item index as a Pascal string of at most maximum (at most 255) characters.
    void GetPString(int32_t index, unsigned char* out, int16_t maximum) const;
};

class VTaggedIndString : public VIndList {
public:
    VTaggedIndString(int16_t dataGrowStep, int16_t flags);

    // Compares the strings of two tagged items only.
    int32_t CompareItems(const void* a, int32_t lengthA, const void* b, int32_t lengthB) const override;

    // Adds the item {length byte, characters, zero padding to a multiple of
    // 4 bytes, 32-bit tag}; the index or -1.
    int32_t AddTagged(const unsigned char* string, int32_t tag);
    // Reads item index back, the string cut to maximum characters; false
    // (nothing stored) for an index outside the list or a damaged item.
    bool GetTagged(int32_t index, unsigned char* string, int16_t maximum, int32_t* tag) const;
};

class VFIIndString : public VIndString {
public:
    VFIIndString();

    // Reuses the most recently freed index when there is one.
    int32_t Add(const void* item, int32_t length) override;
    // Empties the item and frees its index; every other index stays.
    void DeleteAt(int32_t index) override;
    void RemoveAll() override;
    // Items in use: slots less free indexes.
    int32_t GetCount() const override;

    bool IsFree(int32_t index) const;

private:
    VLongArray fFree;
};
