#include "framework/core/ByteTextStorage.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"

#include <cstring>

namespace {

uint8_t sNoBytes[1] = {0};

} // namespace

ByteTextStorage::ByteTextStorage(uint32_t newBytes, uint32_t emptiedBytes)
    : fEmptiedBytes(emptiedBytes)
{
    if (gMemoryMgr != nullptr)
        fText = gMemoryMgr->NewHandleClear(newBytes, 0);
}

ByteTextStorage::ByteTextStorage(const ByteTextStorage& other)
    : fEmptiedBytes(other.fEmptiedBytes)
    , fLength(other.fLength)
{
    fText = other.fText != nullptr ? gMemoryMgr->CloneHandle(other.fText) : nullptr;
    if (fText == nullptr)
        fLength = 0;
}

ByteTextStorage::~ByteTextStorage()
{
    if (fText != nullptr)
        gMemoryMgr->DisposeHandle(fText);
}

bool ByteTextStorage::CopyFrom(const ByteTextStorage& other)
{
    Handle copy = other.fText != nullptr ? gMemoryMgr->CloneHandle(other.fText) : nullptr;
    if (other.fText != nullptr && copy == nullptr)
        return false;
    if (fText != nullptr)
        gMemoryMgr->DisposeHandle(fText);
    fText = copy;
    fLength = copy != nullptr ? other.fLength : 0;
    return true;
}

void ByteTextStorage::Clear(bool shrink)
{
    fLength = 0;
    if (fText == nullptr)
        return;
    if (shrink && gMemoryMgr->SetHandleSize(fText, fEmptiedBytes)) {
        if (fEmptiedBytes > 0)
            std::memset(*fText, 0, fEmptiedBytes);
        return;
    }
    if (gMemoryMgr->GetHandleSize(fText) >= 1)
        (*fText)[0] = 0;
}

void ByteTextStorage::Terminate()
{
    if (fText != nullptr && gMemoryMgr->GetHandleSize(fText) >= uint32_t(fLength) + 1)
        (*fText)[fLength] = 0;
}

void* ByteTextStorage::Lock() const
{
    if (fText == nullptr || *fText == nullptr || gMemoryMgr->GetHandleSize(fText) == 0) {
        sNoBytes[0] = 0;
        return sNoBytes;
    }
    return gMemoryMgr->LockHandle(fText);
}

void ByteTextStorage::Unlock() const
{
    if (fText != nullptr && *fText != nullptr)
        gMemoryMgr->UnlockHandle(fText);
}

bool ByteTextStorage::SetLength(int32_t length)
{
    if (length < 0 || length == kStringUnbounded || gMemoryMgr == nullptr)
        return false;
    uint32_t bytes = uint32_t(length) + 1;
    if (fText == nullptr) {
        fText = gMemoryMgr->NewHandle(bytes, 0);
        if (fText == nullptr)
            return false;
    } else if (!gMemoryMgr->SetHandleSize(fText, bytes)) {
        return false;
    }
    fLength = length;
    (*fText)[length] = 0;
    return true;
}
