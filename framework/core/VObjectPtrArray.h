// VObjectPtrArray: an array of object pointers that may own its objects
// (deleting an element deletes its object) and streams them on the toolkit
// stream: a negated version, the count, then per object its class tag (when
// the array writes tags) and the object's own data. Subclasses make the
// objects back from their tags and choose the versions they accept.
#pragma once

#include "framework/core/VArray.h"

class VObjectPtrArray : public VArray {
public:
    VObjectPtrArray(int16_t growStep, bool ownsObjects, bool tagged);
    // Deletes every object, from the last to the first, when it owns them.
    ~VObjectPtrArray() override;

    // Deleting elements disposes their objects first when the array owns them.
    void DeleteRange(int32_t first, int32_t n) override;
    void RemoveAll() override;

    [[nodiscard]] int32_t ReadFromToolStream(void* stream, void* context) override;
    [[nodiscard]] int32_t WriteToToolStream(void* stream) const override;

    // A new object for a class tag read from a stream; null (the base) when
    // the tag is unknown.
    virtual VStreamableObject* CreateObject(int32_t tag);
    // The tag written before an object (the base: 0).
    virtual int32_t GetClassTag(const VObject* object) const;
    // Releases the object of element index (the base deletes it; null is ignored).
    virtual void DisposeElement(int32_t index, VObject* object);
    // Given the version read (or 1 when writing), answers whether it is
    // accepted and may change the version to write; the base sets 1 and accepts.
    virtual bool StreamVersion(int32_t* version);

    // Disposes every element's object, from the last to the first, and
    // clears each pointer (the count stays).
    void DeleteAll();
    // Adds the pointer; its index or -1.
    int32_t AddPtr(VObject* object);
    VObject* ObjectAt(int32_t index) const;

    bool OwnsObjects() const { return fOwnsObjects; }
    bool IsTagged() const { return fTagged; }

private:
    void DisposeRange(int32_t first, int32_t n);

    bool fOwnsObjects;
    bool fTagged;
};
