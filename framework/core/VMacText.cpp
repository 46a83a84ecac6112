#include "framework/core/VMacText.h"

#include "framework/core/VMemoryMgr.h"

namespace {

// Bytes of a new text's handle and of an emptied one's.
constexpr uint32_t kNewTextBytes = 2;
constexpr uint32_t kEmptiedTextBytes = 2;

} // namespace

VMacText::VMacText()
    : VMacString(kStringUnbounded)
{
    if (gMemoryMgr != nullptr)
        fText = gMemoryMgr->NewHandleClear(kNewTextBytes, 0);
    MarkNotNull();
}

VMacText::VMacText(const VMacText& other)
    : VMacString(other)
    , fLength(other.fLength)
{
    fText = other.fText != nullptr ? gMemoryMgr->CloneHandle(other.fText) : nullptr;
    if (fText == nullptr)
        fLength = 0;
    SetNullFlag(other.IsNull(-1));
}

VMacText::VMacText(const VString& other)
    : VMacText()
{
    FromVString(other);
}

VMacText::~VMacText()
{
    if (fText != nullptr)
        gMemoryMgr->DisposeHandle(fText);
}

VMacText& VMacText::operator=(const VMacText& other)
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

VMacText& VMacText::operator=(const VString& other)
{
    if (this != &other)
        FromVString(other);
    return *this;
}

VValue* VMacText::Clone() const
{
    VMacText* copy = new VMacText(*this);
    copy->MarkNotNull();
    return copy;
}

bool VMacText::UsesHandle() const
{
    return true;
}

int32_t VMacText::GetStringClass() const
{
    return kStringClassMacText;
}

void VMacText::ClearChars(bool shrink)
{
    TextClear(&fText, &fLength, shrink, kEmptiedTextBytes);
}

int32_t VMacText::GetLength() const
{
    return fLength;
}

void VMacText::TerminateChars()
{
    if (fText != nullptr && gMemoryMgr->GetHandleSize(fText) >= uint32_t(fLength) + 1)
        (*fText)[fLength] = 0;
}

void* VMacText::LockChars() const
{
    return TextLock(fText);
}

void VMacText::UnlockChars() const
{
    TextUnlock(fText);
}

bool VMacText::SetLength(int32_t length)
{
    if (length > Capacity())
        return false;
    return TextSetLength(&fText, &fLength, length);
}
