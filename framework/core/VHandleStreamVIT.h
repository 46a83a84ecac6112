// The toolkit stream over a growable memory handle: writing appends at the
// end only, reading moves at most the bytes that remain. The framework reads
// an object from a handle and writes an object into a new handle through it.
#pragma once

#include "framework/core/VArrayKinds.h"
#include "framework/core/VStreamVIT.h"

class VHandleStreamVIT : public VStreamVIT {
public:
    VHandleStreamVIT();

    // Copies what remains when fewer than count bytes are left, answering
    // kStreamVITEndOfData.
    [[nodiscard]] int16_t ReadBytes(void* buffer, int32_t count) override;
    // kStreamVITNotAtEnd away from the end; kTbMemFullErr when the data
    // cannot grow.
    [[nodiscard]] int16_t WriteBytes(const void* data, int32_t count) override;

    // Disposes the stream's data and reads h from position 0; the stream
    // owns h until it is detached.
    void AttachHandle(Handle h);
    // Trims the data to its size and hands it out; the stream starts again
    // empty at position 0.
    Handle DetachHandle();

    int32_t Size() const { return fData.GetCount(); }

protected:
    int32_t Remaining() const override;

private:
    VDataArray fData;
};

// Reads the object from a handle (header, the object's own read, end of
// reading); the handle stays the caller's.
[[nodiscard]] int16_t ReadObjectFromHandle(VStreamableObject& object, Handle h, void* context = nullptr);
// Writes the object into a new handle (header, the object's own write, end
// of writing), stored in *out on success.
[[nodiscard]] int16_t WriteObjectToHandle(const VStreamableObject& object, Handle* out);
