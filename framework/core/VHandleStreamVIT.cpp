/*
 * Runs a tool stream over a growable byte array. Reads and writes advance one position and record
 * their error and byte count through SetTransfer. The two functions at the end wrap this for whole
 * objects, bracketing the object's own data with the stream's header and end calls and passing the
 * bytes through a handle.
 */
#include "framework/core/VHandleStreamVIT.h"

#include "platform/toolbox/TbMemory.h"

namespace {

constexpr int16_t kDataGrowStep = 100;

} // namespace

VHandleStreamVIT::VHandleStreamVIT()
    : fData(kDataGrowStep)
{
}

int16_t VHandleStreamVIT::ReadBytes(void* buffer, int32_t count)
{
    if (count < 0)
        count = 0;
    int32_t left = Remaining();
    // Asking for 10 bytes with 4 left copies 4, advances by 4 and reports kStreamVITEndOfData with
    // a count of 4.
    int32_t n = count < left ? count : left;
    if (n > 0)
        fData.GetBytes(buffer, Position(), n);
    SetPosition(Position() + n);
    int16_t err = n < count ? kStreamVITEndOfData : 0;
    SetTransfer(err, n);
    return err;
}

int16_t VHandleStreamVIT::WriteBytes(const void* data, int32_t count)
{
    // Writing only appends; after moving back, or attaching a handle with data, it is refused.
    if (Position() != fData.GetCount()) {
        SetTransfer(kStreamVITNotAtEnd, 0);
        return kStreamVITNotAtEnd;
    }
    if (count <= 0) {
        SetTransfer(0, 0);
        return 0;
    }
    if (fData.AppendBytes(data, count) < 0) {
        SetTransfer(kTbMemFullErr, 0);
        return kTbMemFullErr;
    }
    SetPosition(Position() + count);
    SetTransfer(0, count);
    return 0;
}

int32_t VHandleStreamVIT::Remaining() const
{
    int32_t left = fData.GetCount() - Position();
    return left > 0 ? left : 0;
}

void VHandleStreamVIT::AttachHandle(Handle h)
{
    fData.AttachHandle(h);
    SetPosition(0);
    SetTransfer(0, 0);
}

Handle VHandleStreamVIT::DetachHandle()
{
    Handle h = fData.DetachHandle();
    SetPosition(0);
    return h;
}

int16_t ReadObjectFromHandle(VStreamableObject& object, Handle h, void* context)
{
    if (h == nullptr)
        return kTbNilHandleErr;
    VHandleStreamVIT stream;
    stream.AttachHandle(h);
    int16_t err = stream.ReadHeader();
    if (err == 0)
        err = int16_t(object.ReadFromToolStream(&stream, context));
    // Runs even after a failure, but the earlier error is the one returned.
    int16_t endErr = stream.EndReading();
    if (err == 0)
        err = endErr;
    // The handle goes back to the caller whatever happened.
    stream.DetachHandle();
    return err;
}

int16_t WriteObjectToHandle(const VStreamableObject& object, Handle* out)
{
    VHandleStreamVIT stream;
    int16_t err = stream.WriteHeader();
    if (err == 0)
        err = int16_t(object.WriteToToolStream(&stream));
    int16_t endErr = stream.EndWriting();
    if (err == 0)
        err = endErr;
    // On failure *out is left untouched.
    if (err == 0 && out != nullptr)
        *out = stream.DetachHandle();
    return err;
}
