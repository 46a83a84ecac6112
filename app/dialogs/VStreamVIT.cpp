// The toolkit's byte stream.
#include "app/dialogs/VStreamVIT.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

uint16_t Swap16(uint16_t v)
{
    return uint16_t((v >> 8) | (v << 8));
}

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

int32_t VStreamVIT::WriteHeader()
{
    fSwap = false;
    int32_t error = PutByte(0);
    if (error == 0)
        error = PutByte(0);
    if (error == 0)
        error = PutWord(fVersion);
    return error;
}

int32_t VStreamVIT::ReadHeader()
{
    uint8_t flag = 0;
    int32_t error = GetByte(&flag);
    if (error != 0)
        return error;
    uint8_t spare = 0;
    error = GetByte(&spare);
    if (error != 0)
        return error;
    fSwap = flag != 0;
    // GetWord swaps the version once the flag is known.
    int16_t version = 0;
    error = GetWord(&version);
    if (error == 0)
        fVersion = version;
    return error;
}

int32_t VStreamVIT::PutByte(uint8_t value)
{
    return WriteBytes(&value, 1);
}

int32_t VStreamVIT::GetByte(uint8_t* value)
{
    *value = 0;
    return ReadBytes(value, 1);
}

int32_t VStreamVIT::PutWord(int16_t value)
{
    uint16_t v = uint16_t(value);
    if (fSwap)
        v = Swap16(v);
    const uint8_t bytes[2] = {uint8_t(v), uint8_t(v >> 8)};
    return WriteBytes(bytes, 2);
}

int32_t VStreamVIT::GetWord(int16_t* value)
{
    uint8_t bytes[2] = {};
    const int32_t error = ReadBytes(bytes, 2);
    uint16_t v = uint16_t(bytes[0] | (bytes[1] << 8));
    if (fSwap)
        v = Swap16(v);
    *value = error == 0 ? int16_t(v) : 0;
    return error;
}

int32_t VStreamVIT::PutLong(int32_t value)
{
    uint32_t v = uint32_t(value);
    if (fSwap)
        v = Swap32(v);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return WriteBytes(bytes, 4);
}

int32_t VStreamVIT::GetLong(int32_t* value)
{
    uint8_t bytes[4] = {};
    const int32_t error = ReadBytes(bytes, 4);
    uint32_t v = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16)
        | (uint32_t(bytes[3]) << 24);
    if (fSwap)
        v = Swap32(v);
    *value = error == 0 ? int32_t(v) : 0;
    return error;
}

int32_t VStreamVIT::PutRect(const Rect& rect)
{
    int32_t error = PutWord(rect.top);
    if (error == 0)
        error = PutWord(rect.left);
    if (error == 0)
        error = PutWord(rect.bottom);
    if (error == 0)
        error = PutWord(rect.right);
    return error;
}

int32_t VStreamVIT::GetRect(Rect* rect)
{
    *rect = Rect{0, 0, 0, 0};
    int32_t error = GetWord(&rect->top);
    if (error == 0)
        error = GetWord(&rect->left);
    if (error == 0)
        error = GetWord(&rect->bottom);
    if (error == 0)
        error = GetWord(&rect->right);
    return error;
}

int32_t VStreamVIT::PutPString(const unsigned char* text)
{
    const uint8_t length = text != nullptr ? text[0] : 0;
    int32_t error = PutWord(int16_t(length));
    if (error == 0 && length > 0)
        error = WriteBytes(text + 1, length);
    return error;
}

int32_t VStreamVIT::GetPString(unsigned char* out, int16_t maximum)
{
    out[0] = 0;
    int16_t stored = 0;
    int32_t error = GetWord(&stored);
    if (error != 0)
        return error;
    if (stored < 0) {
        fLastError = kStreamEndOfData;
        return fLastError;
    }
    const int16_t limit = maximum < 0 ? 0 : (maximum > 255 ? 255 : maximum);
    const int16_t taken = stored <= limit ? stored : limit;
    if (taken > 0) {
        error = ReadBytes(out + 1, taken);
        if (error != 0)
            return error;
    }
    out[0] = uint8_t(taken);
    // What the caller has no room for is passed over.
    for (int32_t left = stored - taken; left > 0;) {
        uint8_t skipped[64];
        const int32_t n = left < 64 ? left : 64;
        error = ReadBytes(skipped, n);
        if (error != 0)
            return error;
        left -= n;
    }
    return 0;
}

int32_t VStreamVIT::PutHandle(Handle handle)
{
    const int32_t size = handle != nullptr ? TbGetHandleSize(handle) : 0;
    int32_t error = PutLong(size);
    if (error == 0 && size > 0) {
        HandleLockGuard lock(handle);
        error = WriteBytes(*handle, size);
    }
    return error;
}

int32_t VStreamVIT::GetHandle(Handle* out)
{
    *out = nullptr;
    int32_t size = 0;
    int32_t error = GetLong(&size);
    if (error != 0)
        return error;
    const int32_t remaining = Remaining();
    if (size < 0 || (remaining >= 0 && size > remaining)) {
        fLastError = kStreamEndOfData;
        return fLastError;
    }
    Handle made = TbNewHandle(size);
    if (made == nullptr)
        return TbMemError() != 0 ? TbMemError() : kStreamMemoryFull;
    *out = made;
    if (size < 1)
        return TbMemError();
    HandleLockGuard lock(made);
    return ReadBytes(*made, size);
}

VHandleStreamVIT::VHandleStreamVIT() : fData(TbNewHandle(0)), fOwned(true) {}

VHandleStreamVIT::VHandleStreamVIT(Handle data) : fData(data), fOwned(false) {}

VHandleStreamVIT::~VHandleStreamVIT()
{
    if (fOwned && fData != nullptr)
        TbDisposeHandle(fData);
}

Handle VHandleStreamVIT::Detach()
{
    if (!fOwned)
        return nullptr;
    Handle data = fData;
    fData = nullptr;
    fOwned = false;
    return data;
}

int32_t VHandleStreamVIT::Remaining() const
{
    if (fData == nullptr)
        return 0;
    const int32_t size = TbGetHandleSize(fData);
    return size > fPosition ? size - fPosition : 0;
}

int32_t VHandleStreamVIT::ReadBytes(void* buffer, int32_t count)
{
    fLastCount = 0;
    if (count <= 0) {
        fLastError = 0;
        return 0;
    }
    const int32_t available = Remaining();
    const int32_t n = count < available ? count : available;
    if (n > 0)
        std::memcpy(buffer, *fData + fPosition, size_t(n));
    fLastCount = n;
    fPosition += n;
    fLastError = n < count ? kStreamEndOfData : 0;
    return fLastError;
}

int32_t VHandleStreamVIT::WriteBytes(const void* data, int32_t count)
{
    fLastCount = 0;
    if (fData == nullptr) {
        fLastError = kStreamMemoryFull;
        return fLastError;
    }
    const int32_t size = TbGetHandleSize(fData);
    if (fPosition != size) {
        fLastError = kStreamNotAtEnd;
        return fLastError;
    }
    if (count <= 0 || count > INT32_MAX - size) {
        fLastError = count <= 0 ? 0 : kStreamMemoryFull;
        return fLastError;
    }
    TbSetHandleSize(fData, size + count);
    if (TbMemError() != 0 || TbGetHandleSize(fData) != size + count) {
        fLastError = kStreamMemoryFull;
        return fLastError;
    }
    std::memcpy(*fData + size, data, size_t(count));
    fLastCount = count;
    fPosition += count;
    fLastError = 0;
    return 0;
}
