// Typed stacks over one movable block of the memory manager, kept locked
// while it exists. The block grows by 10 elements at a time, cleared to zero.
// A push that cannot grow the block fails and leaves the stack as it was; a
// pop of an empty stack answers the kind's empty value.
#pragma once

#include "framework/core/VObject.h"

class VStack : public VObject {
public:
    explicit VStack(int32_t elementSize);
    ~VStack() override;

    VStack(const VStack&) = delete;
    VStack& operator=(const VStack&) = delete;

    // Count 0; the elements are not released.
    void Clear();
    // Room for count elements; false (nothing changed) when the block cannot grow.
    bool EnsureCapacity(int32_t count);

    int32_t GetCount() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }
    bool IsEmpty() const { return fCount == 0; }

protected:
    bool PushBytes(const void* element);
    // False, with nothing copied, when the stack is empty.
    bool PopBytes(void* element);
    const char* ElementAddress(int32_t index) const { return fAddress + int64_t(index) * fElementSize; }

private:
    Handle fHandle;
    char* fAddress;
    int32_t fElementSize;
    int32_t fCount;
    int32_t fCapacity;
};

class VObjectStack : public VStack {
public:
    VObjectStack();
    // Deletes the objects still on the stack, from the bottom up.
    ~VObjectStack() override;

    bool Push(VObject* object);
    VObject* Pop();
};

class VByteStack : public VStack {
public:
    VByteStack();
    bool Push(uint8_t value);
    uint8_t Pop();
};

class VLongStack : public VStack {
public:
    VLongStack();
    bool Push(int32_t value);
    int32_t Pop();
};

class VRealStack : public VStack {
public:
    VRealStack();
    bool Push(double value);
    double Pop();
};

class VWordStack : public VStack {
public:
    VWordStack();
    bool Push(int16_t value);
    int16_t Pop();
};
