/*
 * Builds typed transfers in a chosen byte order on the storage operations DoGetData and DoPutData.
 * Single values are read through GetExact, which turns a short fetch into kStreamErrEnd, and
 * written through PutData; arrays are fetched or put as one block by GetArray and PutArray. They
 * share fError, so one failure silences the calls after it, and NeedsSwap decides for each number
 * whether its bytes are reversed. The byte order must therefore be set before the first number
 * goes through.
 */
#include "framework/core/VStream.h"

#include "framework/core/ByteSwap.h"

#include <cstring>
#include <memory>
#include <new>

namespace {
// kStreamOrderKeep has no case of its own: like an unknown code it falls to the default and leaves
// the current order.
int16_t ResolveOrder(int16_t requested, int16_t current)
{
    switch (requested) {
    case kByteOrderBig:
    case kByteOrderLittle:
        return requested;
    case kStreamOrderHost:
        return HostByteOrder();
    case kStreamOrderBig:
        return kByteOrderBig;
    default:
        return current;
    }
}
} // namespace

// --- configuration ---

void VStream::SetByteOrder(int16_t streamOrder, int16_t hostOrder)
{
    fStreamOrder = ResolveOrder(streamOrder, fStreamOrder);
    fHostOrder = ResolveOrder(hostOrder, fHostOrder);
}

void VStream::GetByteOrder(int16_t* streamOrder, int16_t* hostOrder) const
{
    if (streamOrder != nullptr)
        *streamOrder = fStreamOrder;
    if (hostOrder != nullptr)
        *hostOrder = fHostOrder;
}

// --- raw transfer ---

int16_t VStream::GetExact(void* buffer, uint32_t count)
{
    // Does not look at fError first; that is left to the callers, because the Read forms go on
    // under a negative word and the Get forms do not. A success leaves such a word in place.
    uint32_t fetched = count;
    int16_t err = DoGetData(buffer, &fetched);
    if (err == 0 && fetched < count)
        err = kStreamErrEnd;
    if (err != 0)
        fError = err;
    return err;
}

int16_t VStream::GetData(void* buffer, uint32_t* count)
{
    if (fError != 0) {
        *count = 0;
        return fError;
    }
    // The bytes of a short read stay in the buffer: asking for 10 with 4 left answers
    // kStreamErrEnd with *count at 4.
    uint32_t wanted = *count;
    int16_t err = DoGetData(buffer, count);
    if (err == 0 && *count < wanted)
        err = kStreamErrEnd;
    if (err != 0)
        fError = err;
    return fError;
}

int16_t VStream::PutData(const void* data, uint32_t count)
{
    if (fError != 0)
        return fError;
    int16_t err = DoPutData(data, count);
    if (err != 0)
        fError = err;
    return fError;
}

int16_t VStream::PutHex(const void* data, uint32_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Each byte becomes two characters, high half first, so 0x3F is written as "3F". An error ends
    // the loop, possibly between the two halves.
    for (uint32_t i = 0; i < count && fError == 0; ++i) {
        char high = kDigits[bytes[i] >> 4];
        char low = kDigits[bytes[i] & 0x0F];
        if (PutData(&high, 1) == 0)
            PutData(&low, 1);
    }
    return fError;
}

// --- bytes ---

uint8_t VStream::ReadByte()
{
    uint8_t v = 0;
    if (fError > 0 || GetExact(&v, 1) != 0)
        return 0;
    return v;
}

int16_t VStream::GetByte(int8_t* out)
{
    // The value goes through a local, so *out keeps what the caller put there when the fetch
    // fails.
    uint8_t v;
    if (fError == 0 && GetExact(&v, 1) == 0)
        *out = int8_t(v);
    return fError;
}

int16_t VStream::GetUByte(uint8_t* out)
{
    uint8_t v;
    if (fError == 0 && GetExact(&v, 1) == 0)
        *out = v;
    return fError;
}

int16_t VStream::PutByte(uint8_t value)
{
    return PutData(&value, 1);
}

VStream& VStream::WriteByte(uint8_t value)
{
    if (fError == 0)
        PutData(&value, 1);
    return *this;
}

// --- words ---

int16_t VStream::ReadWord()
{
    uint16_t v = 0;
    if (fError > 0 || GetExact(&v, 2) != 0)
        return 0;
    return int16_t(NeedsSwap() ? SwapBytes16(v) : v);
}

int16_t VStream::GetUWord(uint16_t* out)
{
    uint16_t v;
    if (fError == 0 && GetExact(&v, 2) == 0)
        *out = NeedsSwap() ? SwapBytes16(v) : v;
    return fError;
}

int16_t VStream::GetWord(int16_t* out)
{
    uint16_t v;
    // GetUWord has already put the bytes in host order; swapping again here would undo it.
    if (fError == 0 && GetUWord(&v) == 0)
        *out = int16_t(v);
    return fError;
}

int16_t VStream::PutWord(int16_t value)
{
    uint16_t v = NeedsSwap() ? SwapBytes16(uint16_t(value)) : uint16_t(value);
    return PutData(&v, 2);
}

VStream& VStream::WriteWord(int16_t value)
{
    // A negative word passes this test, but PutData still refuses it, so nothing is written.
    if (fError <= 0)
        PutWord(value);
    return *this;
}

// --- longs ---

int32_t VStream::ReadLong()
{
    uint32_t v = 0;
    if (fError > 0 || GetExact(&v, 4) != 0)
        return 0;
    return int32_t(NeedsSwap() ? SwapBytes32(v) : v);
}

int16_t VStream::GetULong(uint32_t* out)
{
    uint32_t v;
    if (fError == 0 && GetExact(&v, 4) == 0)
        *out = NeedsSwap() ? SwapBytes32(v) : v;
    return fError;
}

int16_t VStream::GetLong(int32_t* out)
{
    uint32_t v;
    if (fError == 0 && GetULong(&v) == 0)
        *out = int32_t(v);
    return fError;
}

int16_t VStream::PutLong(int32_t value)
{
    uint32_t v = NeedsSwap() ? SwapBytes32(uint32_t(value)) : uint32_t(value);
    return PutData(&v, 4);
}

VStream& VStream::WriteLong(int32_t value)
{
    if (fError <= 0)
        PutLong(value);
    return *this;
}

// --- 64-bit integers and reals ---

int64_t VStream::ReadLong8()
{
    uint64_t v = 0;
    if (fError > 0 || GetExact(&v, 8) != 0)
        return 0;
    return int64_t(NeedsSwap() ? SwapBytes64(v) : v);
}

int16_t VStream::PutLong8(int64_t value)
{
    uint64_t v = NeedsSwap() ? SwapBytes64(uint64_t(value)) : uint64_t(value);
    return PutData(&v, 8);
}

VStream& VStream::WriteLong8(int64_t value)
{
    if (fError <= 0)
        PutLong8(value);
    return *this;
}

double VStream::ReadReal()
{
    // The swap is done on the integer, before the bits are taken as a double, so a reversed
    // pattern is never handled as a real. A failed read gives zero bits, which is 0.0.
    uint64_t bits = uint64_t(ReadLong8());
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

int16_t VStream::PutReal(double value)
{
    int64_t bits;
    std::memcpy(&bits, &value, 8);
    return PutLong8(bits);
}

VStream& VStream::WriteReal(double value)
{
    if (fError <= 0)
        PutReal(value);
    return *this;
}

// --- arrays ---

int16_t VStream::GetArray(void* buffer, int32_t* count, uint32_t elementSize)
{
    if (*count <= 0) {
        *count = 0;
        return fError;
    }
    if (fError != 0) {
        *count = 0;
        return fError;
    }
    // The product is 64-bit because 0x40000000 longs make 0x100000000 bytes, which would wrap to 0
    // in 32 bits.
    const uint64_t wanted = uint64_t(*count) * elementSize;
    if (wanted > UINT32_MAX) {
        *count = 0;
        fError = kStreamErrEnd;
        return fError;
    }
    uint32_t bytes = uint32_t(wanted);
    int16_t err = DoGetData(buffer, &bytes);
    if (err == 0 && bytes < wanted)
        err = kStreamErrEnd;
    if (err != 0)
        fError = err;
    *count = int32_t(bytes / elementSize);
    // A short read still delivers its whole elements, so they are reversed too: 10 bytes fetched
    // for longs count as 2 elements, and the 2 bytes left over stay as read. Codes above
    // kStreamErrEnd skip the swap.
    if (NeedsSwap() && fError <= kStreamErrEnd) {
        if (elementSize == 2)
            SwapBytes16Array(buffer, *count);
        else if (elementSize == 4)
            SwapBytes32Array(buffer, *count);
        else
            SwapBytes64Array(buffer, *count);
    }
    return fError;
}

int16_t VStream::PutArray(const void* buffer, int32_t count, uint32_t elementSize)
{
    if (count <= 0 || fError != 0)
        return fError;
    // Refuses the array before any of it is written, and also ensures that the 32-bit product
    // below cannot overflow.
    if (CheckRoomFor(uint64_t(count) * elementSize) != 0)
        return fError;
    const uint32_t bytes = uint32_t(count) * elementSize;
    if (!NeedsSwap())
        return PutData(buffer, bytes);
    // The caller's buffer is never changed: reverse a copy.
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[bytes]);
    if (!copy) {
        // Running out of memory becomes a sticky error like a failed write, so a check at the end
        // of a run of puts still sees it.
        fError = kStreamErrMemory;
        return fError;
    }
    std::memcpy(copy.get(), buffer, bytes);
    if (elementSize == 2)
        SwapBytes16Array(copy.get(), count);
    else if (elementSize == 4)
        SwapBytes32Array(copy.get(), count);
    else
        SwapBytes64Array(copy.get(), count);
    return PutData(copy.get(), bytes);
}

int16_t VStream::CheckRoomFor(uint64_t bytes)
{
    if (fError != 0)
        return fError;
    // GetPos is signed, so it is cast to 32 bits unsigned before widening: position 0x80000000
    // would otherwise be sign-extended to a huge 64-bit value. Ending exactly at UINT32_MAX is
    // allowed.
    if (uint64_t(uint32_t(GetPos())) + bytes > UINT32_MAX)
        fError = kStreamErrCannotGrow;
    return fError;
}

int16_t VStream::GetWords(int16_t* buffer, int32_t* count)
{
    return GetArray(buffer, count, 2);
}

int16_t VStream::GetLongs(int32_t* buffer, int32_t* count)
{
    return GetArray(buffer, count, 4);
}

int16_t VStream::GetReals(double* buffer, int32_t* count)
{
    return GetArray(buffer, count, 8);
}

int16_t VStream::PutWords(const int16_t* buffer, int32_t count)
{
    return PutArray(buffer, count, 2);
}

int16_t VStream::PutLongs(const int32_t* buffer, int32_t count)
{
    return PutArray(buffer, count, 4);
}

int16_t VStream::PutReals(const double* buffer, int32_t count)
{
    return PutArray(buffer, count, 8);
}

// --- objects ---

int16_t VStream::GetObject(VObject& object)
{
    if (fError > 0)
        return fError;
    int16_t err = object.ReadFromStream(*this, 0);
    // An object that cannot stream says so even though the stream is fine.
    return fError != 0 ? fError : err;
}

int16_t VStream::PutObject(const VObject& object, bool tagged)
{
    if (fError != 0)
        return fError;
    // As in GetObject, an error that only the object reports is answered but not stored in fError,
    // so it does not stop later calls; the caller has to check this answer itself.
    int16_t err = object.WriteToStream(*this, tagged ? kTagValue : 0);
    return fError != 0 ? fError : err;
}
