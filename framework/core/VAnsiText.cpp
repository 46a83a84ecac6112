/*
 * A byte string whose text lives in a handle kept by the storage member, with the null flag held
 * beside it in the string. Copies and assignments must therefore carry both over, while the length
 * and locking calls go straight to the storage.
 */
#include "framework/core/VAnsiText.h"

namespace {

// Bytes of a new text's handle and of an emptied one's.
constexpr uint32_t kNewTextBytes = 0;
constexpr uint32_t kEmptiedTextBytes = 1;

} // namespace

VAnsiText::VAnsiText()
    : VAnsiString(kStringUnbounded)
    , fText(kNewTextBytes, kEmptiedTextBytes)
{
    MarkNotNull();
}

VAnsiText::VAnsiText(const VAnsiText& other)
    : VAnsiString(other)
    , fText(other.fText)
{
    SetNullFlag(other.IsNull(-1));
}

VAnsiText::VAnsiText(const VString& other)
    : VAnsiText()
{
    // The delegated constructor has already set up a new, non-null text for this call to fill.
    FromVString(other);
}

VAnsiText::~VAnsiText() = default;

// The null flag follows only when the bytes were copied, so a failed copy leaves text and flag
// matching.
VAnsiText& VAnsiText::operator=(const VAnsiText& other)
{
    // No memory for the copy: the text stays as it was.
    if (this != &other && fText.CopyFrom(other.fText))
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
    // The copy constructor took over the source's null flag; a clone drops it.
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
    fText.Clear(shrink);
}

int32_t VAnsiText::GetLength() const
{
    return fText.Length();
}

void VAnsiText::TerminateChars()
{
    fText.Terminate();
}

void* VAnsiText::LockChars() const
{
    return fText.Lock();
}

void VAnsiText::UnlockChars() const
{
    fText.Unlock();
}

bool VAnsiText::SetLength(int32_t length)
{
    if (length > Capacity())
        return false;
    return fText.SetLength(length);
}
