/*
 * Keeps a string's UTF-16 units in a resizable memory-manager block and the length in a field of
 * its own, since the block may be larger than the text needs. SetLength sizes the block and places
 * the terminator; LockChars and UnlockChars bracket direct access to the units. Handles arrive by
 * allocation, by cloning or from a caller, and the not-owned flag decides whether replacement and
 * destruction dispose of them.
 */
#include "framework/core/VText.h"

#include "framework/core/VMemoryMgr.h"

// Every byte count of the handle is (length + 1) units; the length of a
// handed-in handle is derived from its size.

namespace {

constexpr uint32_t kEmptyTextBytes = 4;

UniChar sNoChars[1] = {0};

} // namespace

VText::VText()
    : VUniString(kStringUnbounded)
{
    if (gMemoryMgr != nullptr)
        fText = gMemoryMgr->NewHandleClear(kEmptyTextBytes, 0);
    MarkNotNull();
}

VText::VText(Handle text, bool notOwned)
    : VUniString(kStringUnbounded)
{
    SetHandle(text, notOwned);
}

VText::VText(const VText& other)
    : VUniString(other)
    , fLength(other.fLength)
{
    fText = other.fText != nullptr ? gMemoryMgr->CloneHandle(other.fText) : nullptr;
    if (fText == nullptr)
        fLength = 0;
    SetNullFlag(other.IsNull(-1));
}

VText::VText(const VString& other)
    : VText()
{
    FromVString(other);
}

// A handed-in handle whose caller keeps responsibility for it is left to
// that caller: freeing it here too would free it twice.
VText::~VText()
{
    if (fText != nullptr && !fNotOwned)
        gMemoryMgr->DisposeHandle(fText);
}

VText& VText::operator=(const VText& other)
{
    if (this != &other) {
        CopyFrom(other);
        SetNullFlag(other.IsNull(-1));
    }
    return *this;
}

VText& VText::operator=(const VString& other)
{
    if (this != &other)
        FromVString(other);
    return *this;
}

VValue* VText::Clone() const
{
    VText* copy = new VText(*this);
    copy->MarkNotNull();
    return copy;
}

bool VText::UsesHandle() const
{
    return true;
}

int32_t VText::GetStringClass() const
{
    return kStringClassUniText;
}

void VText::ClearChars(bool shrink)
{
    fLength = 0;
    if (fText == nullptr)
        return;
    // A successful shrink leaves exactly two units, both zeroed; otherwise the block keeps its
    // size and only the first unit is cleared, if the block has room for it.
    if (shrink && gMemoryMgr->SetHandleSize(fText, kEmptyTextBytes)) {
        UniChar* units = static_cast<UniChar*>(static_cast<void*>(*fText));
        units[0] = 0;
        units[1] = 0;
        return;
    }
    if (gMemoryMgr->GetHandleSize(fText) >= 2)
        static_cast<UniChar*>(static_cast<void*>(*fText))[0] = 0;
}

int32_t VText::GetLength() const
{
    return fLength;
}

void VText::TerminateChars()
{
    if (fText != nullptr && gMemoryMgr->GetHandleSize(fText) >= uint32_t(fLength + 1) * 2)
        static_cast<UniChar*>(static_cast<void*>(*fText))[fLength] = 0;
}

void* VText::LockChars() const
{
    // With no block the caller gets the shared static unit, zeroed again each time because an
    // earlier holder may have written to it.
    if (fText == nullptr || *fText == nullptr) {
        sNoChars[0] = 0;
        return sNoChars;
    }
    return gMemoryMgr->LockHandle(fText);
}

void VText::UnlockChars() const
{
    if (fText != nullptr && *fText != nullptr)
        gMemoryMgr->UnlockHandle(fText);
}

bool VText::SetLength(int32_t length)
{
    if (length < 0 || length > Capacity() || gMemoryMgr == nullptr)
        return false;
    // Computed in 64 bits because (length + 1) * 2 can pass the 32-bit range; the largest length
    // this limit lets through is 1073741822, which takes 2147483646 bytes.
    uint64_t bytes = (uint64_t(length) + 1) * 2;
    if (bytes > 0x7FFFFFFF)
        return false;
    if (fText == nullptr) {
        fText = gMemoryMgr->NewHandle(uint32_t(bytes), 0);
        if (fText == nullptr)
            return false;
        fNotOwned = false;
    } else if (!gMemoryMgr->SetHandleSize(fText, uint32_t(bytes))) {
        return false;
    }
    // The length changes only once the block has its new size, so a refused request leaves the old
    // length in force.
    fLength = length;
    static_cast<UniChar*>(static_cast<void*>(*fText))[length] = 0;
    return true;
}

void VText::SetHandle(Handle text, bool notOwned)
{
    // Handing in the current handle again must not dispose of it, as it is about to be kept.
    if (fText != nullptr && fText != text && !fNotOwned)
        gMemoryMgr->DisposeHandle(fText);
    fText = text;
    fNotOwned = notOwned;
    int32_t length = 0;
    // A 10-byte block gives 10 / 2 - 1 = 4 units; an empty one gives -1, which is stored as 0 and
    // gets no terminator.
    if (fText != nullptr && *fText != nullptr)
        length = int32_t(gMemoryMgr->GetHandleSize(fText) / 2) - 1;
    fLength = length < 0 ? 0 : length;
    if (length >= 0)
        TerminateChars();
    MarkNotNull();
}

void VText::CopyFrom(const VText& other)
{
    if (this == &other)
        return;
    Handle copy = other.fText != nullptr ? gMemoryMgr->CloneHandle(other.fText) : nullptr;
    if (other.fText != nullptr && copy == nullptr)
        return;   // no memory: the text stays as it was
    if (fText != nullptr && !fNotOwned)
        gMemoryMgr->DisposeHandle(fText);
    fText = copy;
    fLength = copy != nullptr ? other.fLength : 0;
    fNotOwned = false;
}
