#include "framework/core/VAnsiText.h"

#include "framework/core/VMemoryMgr.h"

namespace {

// Bytes of a new text's handle and of an emptied one's.
constexpr uint32_t kNewTextBytes = 0;
constexpr uint32_t kEmptiedTextBytes = 1;

} // namespace

VAnsiText::VAnsiText()
    : VAnsiString(kStringUnbounded)
{
    if (gMemoryMgr != nullptr)
        fText = gMemoryMgr->NewHandleClear(kNewTextBytes, 0);
    MarkNotNull();
}

VAnsiText::VAnsiText(const VAnsiText& other)
    : VAnsiString(other)
    , fLength(other.fLength)
{
    fText = other.fText != nullptr ? gMemoryMgr->CloneHandle(other.fText) : nullptr;
    if (fText == nullptr)
        fLength = 0;
    SetNullFlag(other.IsNull(-1));
}

VAnsiText::VAnsiText(const VString& other)
    : VAnsiText()
{
    FromVString(other);
}

VAnsiText::~VAnsiText()
{
    if (fText != nullptr)
        gMemoryMgr->DisposeHandle(fText);
}

VAnsiText& VAnsiText::operator=(const VAnsiText& other)
{
    if (this == &other)
        return *this;
    Handle copy = other.fText != nullptr ? gMemoryMgr->CloneHandle(other.fText) : nullptr;
    if (other.fText != nullptr && copy == nullptr)
        return *this;   // no memory: the text stays as it was
    if (fText != nullptr)
        gMemoryMgr->DisposeHandle(fText);
    fText = copy;
    fLength = copy != nullptr ? other.fLength : 0;
    SetNullFlag(other.IsNull(-1));
    return *this;
}

VAnsiText& VAnsiText::operator=(const VString& other)
{
    if (this != &other)
        FromVString(other);
    return *this;
}

VValue* VAnsiText::Clone() const
{
    VAnsiText* copy = new VAnsiText(*this);
    copy->MarkNotNull();
    return copy;
}

bool VAnsiText::UsesHandle() const
{
    return true;
}

int32_t VAnsiText::GetStringClass() const
{
    return kStringClassAnsiText;
}

void VAnsiText::ClearChars(bool shrink)
{
    TextClear(&fText, &fLength, shrink, kEmptiedTextBytes);
}

int32_t VAnsiText::GetLength() const
{
    return fLength;
}

void VAnsiText::TerminateChars()
{
    if (fText != nullptr && gMemoryMgr->GetHandleSize(fText) >= uint32_t(fLength) + 1)
        (*fText)[fLength] = 0;
}

void* VAnsiText::LockChars() const
{
    return TextLock(fText);
}

void VAnsiText::UnlockChars() const
{
    TextUnlock(fText);
}

bool VAnsiText::SetLength(int32_t length)
{
    if (length > Capacity())
        return false;
    return TextSetLength(&fText, &fLength, length);
}
