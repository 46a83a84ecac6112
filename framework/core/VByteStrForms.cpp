/*
 * Gives byte strings their storage by forwarding the character operations to fBuffer or fText, so
 * that code in the base classes can lock, resize and end a text without knowing where it lies.
 * Copies of the buffer form share one buffer, while the handle form copies the text. The null flag
 * belongs to the value and not to the storage, so constructors and assignments set it separately.
 */
#include "framework/core/VByteStrForms.h"

#include "framework/core/VAnsiStrInMem.h"
#include "framework/core/VAnsiText.h"
#include "framework/core/VMacStrInMem.h"
#include "framework/core/VMacText.h"

// --- VByteStrInMem ---

template <typename Self, typename Base, int32_t StringClass>
VByteStrInMem<Self, Base, StringClass>::VByteStrInMem(unsigned char* buffer, int32_t capacity, bool clear)
    : Base(ByteBufferStorage::ClampCapacity(capacity))
    , fBuffer(buffer)
{
    // Without clear or without a buffer, the null flag stays as Base left it. A form that sets its
    // buffer later has nothing to empty yet.
    if (clear && buffer != nullptr) {
        ClearChars(/*shrink=*/false);
        this->MarkNotNull();
    }
}

template <typename Self, typename Base, int32_t StringClass>
VByteStrInMem<Self, Base, StringClass>::VByteStrInMem(const VByteStrInMem& other)
    : Base(other)
    , fBuffer(other.fBuffer)
{
    // Not null whatever the source's flag, unlike the handle form, which takes the flag over.
    this->MarkNotNull();
}

template <typename Self, typename Base, int32_t StringClass>
VValue* VByteStrInMem<Self, Base, StringClass>::Clone() const
{
    // Goes through Self's copy constructor, so the clone has the full class. The buffer has to
    // outlive the clone as well.
    return new Self(static_cast<const Self&>(*this));
}

template <typename Self, typename Base, int32_t StringClass>
bool VByteStrInMem<Self, Base, StringClass>::UsesHandle() const
{
    return false;
}

template <typename Self, typename Base, int32_t StringClass>
int32_t VByteStrInMem<Self, Base, StringClass>::GetStringClass() const
{
    return StringClass;
}

// The shrink argument has no effect: the buffer belongs to someone else and keeps its size.
template <typename Self, typename Base, int32_t StringClass>
void VByteStrInMem<Self, Base, StringClass>::ClearChars(bool)
{
    fBuffer.Clear();
}

template <typename Self, typename Base, int32_t StringClass>
int32_t VByteStrInMem<Self, Base, StringClass>::GetLength() const
{
    return fBuffer.Length();
}

template <typename Self, typename Base, int32_t StringClass>
void VByteStrInMem<Self, Base, StringClass>::TerminateChars()
{
    fBuffer.Terminate();
}

template <typename Self, typename Base, int32_t StringClass>
void* VByteStrInMem<Self, Base, StringClass>::LockChars() const
{
    return fBuffer.Chars();
}

// Nothing to undo, since LockChars only hands out the buffer's address.
template <typename Self, typename Base, int32_t StringClass>
void VByteStrInMem<Self, Base, StringClass>::UnlockChars() const
{
}

template <typename Self, typename Base, int32_t StringClass>
bool VByteStrInMem<Self, Base, StringClass>::SetLength(int32_t length)
{
    // The storage is built from the pointer alone, so the limit, already cut to 255 in the
    // constructor, goes along with the call.
    return fBuffer.SetLength(this->Capacity(), length);
}

// --- VByteText ---

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::VByteText()
    : Base(kStringUnbounded)
    , fText(NewBytes, EmptiedBytes)
{
    this->MarkNotNull();
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::VByteText(const VByteText& other)
    : Base(other)
    , fText(other.fText)
{
    // Copying the storage does not carry the null state, so it is taken from the source here.
    this->SetNullFlag(other.IsNull(-1));
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::VByteText(const VString& other)
    : VByteText()
{
    // The delegated constructor has already made the handle that FromVString fills. Virtual calls
    // made from here reach this class's overrides, not those of Self, because Self is not
    // constructed yet.
    this->FromVString(other);
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::~VByteText() = default;

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
auto VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::operator=(const VByteText& other) -> VByteText&
{
    // The flag follows only a copy that worked; otherwise the old text also keeps its old null
    // state.
    if (this != &other && fText.CopyFrom(other.fText))
        this->SetNullFlag(other.IsNull(-1));
    return *this;
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
Self& VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::operator=(const VString& other)
{
    if (this != &other)
        this->FromVString(other);
    // Valid only because Self derives from this template, which each new user of it must keep to.
    return static_cast<Self&>(*this);
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
VValue* VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::Clone() const
{
    Self* copy = new Self(static_cast<const Self&>(*this));
    // The copy constructor took over the null flag, so the clone of a null text has to be marked
    // afterwards.
    copy->MarkNotNull();
    return copy;
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
bool VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::UsesHandle() const
{
    return true;
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
int32_t VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::GetStringClass() const
{
    return StringClass;
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
void VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::ClearChars(bool shrink)
{
    // Unlike the buffer form, this one passes shrink on to the storage, which was given
    // EmptiedBytes at construction.
    fText.Clear(shrink);
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
int32_t VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::GetLength() const
{
    return fText.Length();
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
void VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::TerminateChars()
{
    fText.Terminate();
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
void* VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::LockChars() const
{
    // Take the address again after a SetLength, which may resize the handle. Each call is paired
    // with UnlockChars.
    return fText.Lock();
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
void VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::UnlockChars() const
{
    fText.Unlock();
}

template <typename Self, typename Base, int32_t StringClass, uint32_t NewBytes, uint32_t EmptiedBytes>
bool VByteText<Self, Base, StringClass, NewBytes, EmptiedBytes>::SetLength(int32_t length)
{
    // Tested before the storage is touched, so a length that is refused leaves the text as it was.
    if (length > this->Capacity())
        return false;
    return fText.SetLength(length);
}

// A further class built on these templates needs its own line here, or its members will not link.
// An ANSI text starts with a handle of 0 bytes and gets 1 when emptied; a Mac text has 2 in both
// cases.
template class VByteStrInMem<VAnsiStrInMem, VAnsiString, kStringClassAnsiBuffer>;
template class VByteStrInMem<VMacStrInMem, VMacString, kStringClassMacBuffer>;
template class VByteText<VAnsiText, VAnsiString, kStringClassAnsiText, /*NewBytes=*/0, /*EmptiedBytes=*/1>;
template class VByteText<VMacText, VMacString, kStringClassMacText, /*NewBytes=*/2, /*EmptiedBytes=*/2>;
