// The root class of the framework and of most application classes: a virtual
// destructor and a uniform way to be written to and read back from a stream,
// a memory handle or a memory block. Copying, assigning or comparing through
// the root class's defaults reports a warning through the debug-message
// operation: it marks a class that forgot to define its own.
#pragma once

#include "framework/core/Forward.h"
#include "platform/toolbox/TbTypes.h"

// The tag that asks a value to write its kind before its data.
constexpr int32_t kTagValue = FourCC("VVAL");

// Result of a stream operation on a class that does not stream.
constexpr int16_t kErrNotStreamable = -2;

class VObject {
public:
    VObject() = default;
    VObject(const VObject& other);
    virtual ~VObject() = default;

    // Reports the default-assignment warning; the left-hand object stays as it was.
    VObject& operator=(const VObject& other) { return AssignDefault(other); }
    // Reports the default-comparison warning and answers false.
    bool operator==(const VObject& other) const { return EqualsDefault(other); }

    [[nodiscard]] virtual int16_t ReadFromStream(VStream& stream, int32_t tag);
    [[nodiscard]] virtual int16_t WriteToStream(VStream& stream, int32_t tag) const;
    [[nodiscard]] virtual int16_t ReadFromHandle(Handle h, int32_t tag);
    [[nodiscard]] virtual int16_t WriteToHandle(Handle* h, int32_t tag) const;
    [[nodiscard]] virtual int16_t ReadFromPtrStream(const void* data, int32_t size, int32_t tag);
    virtual bool QueryInfo(int32_t selector, int32_t* out) const;

    VObject& AssignDefault(const VObject& other);
    bool EqualsDefault(const VObject& other) const;
};

// A VObject that the tool-window toolkit's stream can also read and write.
class VStreamableObject : public VObject {
public:
    VStreamableObject() = default;

    [[nodiscard]] virtual int32_t ReadFromToolStream(void* stream, void* context);
    [[nodiscard]] virtual int32_t WriteToToolStream(void* stream) const;
};

// Reference-count mixin: a new object holds one reference for its creator;
// the last Release deletes it.
class IRefCountable {
public:
    IRefCountable() = default;
    virtual ~IRefCountable() = default;

    IRefCountable(const IRefCountable&) = delete;
    IRefCountable& operator=(const IRefCountable&) = delete;

    void Retain() { ++fRefCount; }
    // Answers the new count while the object lives; deletes it at the last
    // reference (the destructor runs with the count still at 1) and answers 0.
    int32_t Release();
    int32_t RefCount() const { return fRefCount; }

private:
    int32_t fRefCount = 1;
};
