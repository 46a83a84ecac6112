// VObjectArray: a VArray of VObject pointers (null allowed) that owns its
// objects: removing an element deletes its object through its virtual
// destructor, and destroying the array deletes them all. Elements come in by
// Append or InsertAt; Add is refused, and so is CopyFrom, which would leave
// two arrays owning the same objects.
#pragma once

#include "framework/core/VArray.h"

class VObjectArray : public VArray {
public:
    explicit VObjectArray(int16_t growStep = 16);
    // Deletes every element's object.
    ~VObjectArray() override;

    // Refused: answers 0 and leaves the array as it was.
    int32_t CopyFrom(const VArray& other) override;
    // Refused: answers -1 and adds nothing.
    int32_t Add(const void* element) override;
    // Nothing outside 0..count - 1; otherwise removes the element, then
    // deletes its object (when not null).
    void DeleteAt(int32_t index) override;
    // n is cut to the end; each removed element's object is deleted.
    void DeleteRange(int32_t first, int32_t n) override;
    void DeleteLast() override;
    void RemoveAll() override;

    // The object of element index; null outside the array.
    VObject* ObjectAt(int32_t index) const;

protected:
    // No storage until the first object comes.
    VObjectArray(int16_t growStep, NoStorageYet);
};
