// Owner of a relocatable block: disposes of the block when it goes out of
// scope. Move-only, so exactly one owner holds a block at a time; Release()
// hands the raw handle on to code that takes ownership itself (a stored
// resource, a caller whose signature is fixed). A null handle owns nothing.
#pragma once

#include "platform/toolbox/TbTypes.h"

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(Handle h) : fHandle(h) {}
    ~OwnedHandle() { Reset(); }

    OwnedHandle(OwnedHandle&& other) noexcept : fHandle(other.Release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    Handle Get() const { return fHandle; }
    explicit operator bool() const { return fHandle != nullptr; }
    // Gives up ownership without disposing of the block.
    [[nodiscard]] Handle Release()
    {
        Handle h = fHandle;
        fHandle = nullptr;
        return h;
    }
    // Disposes of the block held (if any) and takes h.
    void Reset(Handle h = nullptr);

private:
    Handle fHandle = nullptr;
};
