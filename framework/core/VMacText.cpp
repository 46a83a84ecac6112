/*
 * Implements the string operations on top of a handle-based text store, with no capacity limit of
 * its own.
 */
#include "framework/core/VMacText.h"

namespace {

// Bytes of a new text's handle and of an emptied one's.
constexpr uint32_t kNewTextBytes = 2;
constexpr uint32_t kEmptiedTextBytes = 2;

} // namespace

VMacText::VMacText()
    : VMacString(kStringUnbounded)
    , fText(kNewTextBytes, kEmptiedTextBytes)
{
    MarkNotNull();
}

VMacText::VMacText(const VMacText& other)
    : VMacString(other)
    , fText(other.fText)
{
    // The store copies only the text, so the null state is carried over separately.
    SetNullFlag(other.IsNull(-1));
}

// Delegating first gives the object a working handle before the conversion writes into it.
VMacText::VMacText(const VString& other)
    : VMacText()
{
    FromVString(other);
}

VMacText::~VMacText() = default;

VMacText& VMacText::operator=(const VMacText& other)
{
    // No memory for the copy: the text stays as it was.
    if (this != &other && fText.CopyFrom(other.fText))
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
    // Unlike the copy constructor, a clone of a null text is not null.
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
    fText.Clear(shrink);
}

int32_t VMacText::GetLength() const
{
    return fText.Length();
}

void VMacText::TerminateChars()
{
    fText.Terminate();
}

void* VMacText::LockChars() const
{
    return fText.Lock();
}

void VMacText::UnlockChars() const
{
    fText.Unlock();
}

bool VMacText::SetLength(int32_t length)
{
    // A refused length returns before the store is touched, so the text stays as it was.
    if (length > Capacity())
        return false;
    return fText.SetLength(length);
}
