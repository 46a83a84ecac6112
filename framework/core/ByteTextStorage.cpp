/*
 * Keeps a byte string in one resizable memory handle beside a length that leaves out the closing
 * zero byte. SetLength makes room and closes the text, callers reach the bytes between Lock and
 * Unlock, and Clear empties the text while the handle stays. Clear without a shrink leaves the
 * block at its old size, so length and handle size can differ, and Terminate compares them before
 * it writes.
 */
#include "framework/core/ByteTextStorage.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"

#include <cstring>
#include <utility>

namespace {

uint8_t sNoBytes[1] = {0};

} // namespace

ByteTextStorage::ByteTextStorage(uint32_t newBytes, uint32_t emptiedBytes)
    : fEmptiedBytes(emptiedBytes)
{
    if (gMemoryMgr != nullptr)
        fText.Reset(gMemoryMgr->NewHandleClear(newBytes, 0));
}

ByteTextStorage::ByteTextStorage(const ByteTextStorage& other)
    : fEmptiedBytes(other.fEmptiedBytes)
    , fLength(other.fLength)
{
    if (other.fText)
        fText.Reset(gMemoryMgr->CloneHandle(other.fText.Get()));
    if (!fText)
        fLength = 0;
}

ByteTextStorage::~ByteTextStorage() = default;

bool ByteTextStorage::CopyFrom(const ByteTextStorage& other)
{
    // The clone is made before a member changes, so a failed copy leaves the old text whole. A
    // source without a handle is no failure: this text then loses its handle too.
    OwnedHandle copy(other.fText ? gMemoryMgr->CloneHandle(other.fText.Get()) : nullptr);
    if (other.fText && !copy)
        return false;
    fLength = copy ? other.fLength : 0;
    fText = std::move(copy);
    return true;
}

void ByteTextStorage::Clear(bool shrink)
{
    fLength = 0;
    if (!fText)
        return;
    // A refused resize falls through to the plain emptying below, so the length is 0 either way.
    if (shrink && gMemoryMgr->SetHandleSize(fText.Get(), fEmptiedBytes)) {
        if (fEmptiedBytes > 0)
            std::memset(*fText.Get(), 0, fEmptiedBytes);
        return;
    }
    if (gMemoryMgr->GetHandleSize(fText.Get()) >= 1)
        (*fText.Get())[0] = 0;
}

void ByteTextStorage::Terminate()
{
    if (fText && gMemoryMgr->GetHandleSize(fText.Get()) >= uint32_t(fLength) + 1)
        (*fText.Get())[fLength] = 0;
}

void* ByteTextStorage::Lock() const
{
    if (!fText || *fText.Get() == nullptr || gMemoryMgr->GetHandleSize(fText.Get()) == 0) {
        // Callers get a writable pointer to this shared byte, so it is set to zero again each time
        // it is handed out.
        sNoBytes[0] = 0;
        return sNoBytes;
    }
    return gMemoryMgr->LockHandle(fText.Get());
}

void ByteTextStorage::Unlock() const
{
    if (fText && *fText.Get() != nullptr)
        gMemoryMgr->UnlockHandle(fText.Get());
}

bool ByteTextStorage::SetLength(int32_t length)
{
    if (length < 0 || length == kStringUnbounded || gMemoryMgr == nullptr)
        return false;
    uint32_t bytes = uint32_t(length) + 1;
    if (!fText) {
        fText.Reset(gMemoryMgr->NewHandle(bytes, 0));
        if (!fText)
            return false;
    } else if (!gMemoryMgr->SetHandleSize(fText.Get(), bytes)) {
        return false;
    }
    fLength = length;
    (*fText.Get())[length] = 0;
    return true;
}
