/*
 * Lets a class that implements only the two stream methods also be read from and written to
 * handles and memory blocks. Each of those calls wraps its target in a stream, opens it, calls the
 * virtual ReadFromStream or WriteToStream with the tag, and closes it. A class that overrides
 * neither gets kErrNotStreamable from them once the stream has opened. The code also holds the
 * warning defaults for copying, assigning and comparing, and the reference count's release.
 */
#include "framework/core/VObject.h"

#include "framework/core/VHandleStream.h"
#include "framework/core/VPtrStream.h"
#include "platform/toolbox/TbDebug.h"

namespace {

// The warning texts are stored with their length byte in front.
template <size_t N>
struct PascalText {
    unsigned char bytes[N];
};

// N counts the literal's closing zero, whose place the length byte takes: "abc" has N = 4 and
// becomes 3, a, b, c. The length must fit one byte, so a text may have at most 255 characters.
template <size_t N>
constexpr PascalText<N> MakePascal(const char (&text)[N])
{
    PascalText<N> p{};
    p.bytes[0] = static_cast<unsigned char>(N - 1);
    for (size_t i = 0; i + 1 < N; ++i)
        p.bytes[i + 1] = static_cast<unsigned char>(text[i]);
    return p;
}

constexpr auto kCopyWarning = MakePascal(
    "Warning !!!\nUse of default copy construcutor\nPlease fix this situation as soon as possible");
constexpr auto kAssignWarning = MakePascal(
    "Warning !!!\nUse of default = operator\nPlease fix this situation as soon as possible");
constexpr auto kEqualsWarning = MakePascal(
    "Warning !!!\nUse of default == operator\nPlease fix this situation as soon as possible");

// The first non-zero of the open, transfer and close results.
[[nodiscard]] int16_t FirstError(int16_t a, int16_t b, int16_t c)
{
    return a != 0 ? a : (b != 0 ? b : c);
}

} // namespace

// A derived copy constructor that names VObject() in its initializer list, instead of passing the
// other object, does not trigger this warning.
VObject::VObject(const VObject&)
{
    TbDebugString(kCopyWarning.bytes);
}

VObject& VObject::AssignDefault(const VObject&)
{
    TbDebugString(kAssignWarning.bytes);
    return *this;
}

bool VObject::EqualsDefault(const VObject&) const
{
    TbDebugString(kEqualsWarning.bytes);
    return false;
}

int16_t VObject::ReadFromStream(VStream&, int32_t)
{
    return kErrNotStreamable;
}

int16_t VObject::WriteToStream(VStream&, int32_t) const
{
    return kErrNotStreamable;
}

int16_t VObject::ReadFromHandle(Handle h, int32_t tag)
{
    VHandleStream stream(&h);
    int16_t openErr = stream.OpenReading();
    if (openErr != 0)
        return openErr;
    int16_t readErr = ReadFromStream(stream, tag);
    // The stream is closed even after a failed read, and the read error takes precedence over a
    // close error.
    int16_t closeErr = stream.CloseReading();
    return FirstError(openErr, readErr, closeErr);
}

int16_t VObject::WriteToHandle(Handle* h, int32_t tag) const
{
    // Works on the caller's own handle variable, whereas reading wraps a local copy of the handle.
    VHandleStream stream(h);
    int16_t openErr = stream.OpenWriting();
    if (openErr != 0)
        return openErr;
    int16_t writeErr = WriteToStream(stream, tag);
    int16_t closeErr = stream.CloseWriting(/*setSize=*/true);
    return FirstError(openErr, writeErr, closeErr);
}

int16_t VObject::ReadFromPtrStream(const void* data, int32_t size, int32_t tag)
{
    // A negative size is taken as 0, since converting it to unsigned would give a huge length.
    VPtrStream stream(static_cast<const char*>(data), uint32_t(size < 0 ? 0 : size));
    int16_t openErr = stream.OpenReading();
    if (openErr != 0)
        return openErr;
    int16_t readErr = ReadFromStream(stream, tag);
    int16_t closeErr = stream.CloseReading();
    return FirstError(openErr, readErr, closeErr);
}

bool VObject::QueryInfo(int32_t, int32_t* out) const
{
    // Every selector is answered with 0 and true unless a class overrides this.
    if (out != nullptr)
        *out = 0;
    return true;
}

int32_t VStreamableObject::ReadFromToolStream(void*, void*)
{
    return 0;
}

int32_t VStreamableObject::WriteToToolStream(void*) const
{
    return 0;
}

int32_t IRefCountable::Release()
{
    int32_t count = fRefCount - 1;
    if (count > 0) {
        fRefCount = count;
        return count;
    }
    // The object must have been created with new, and the caller must not touch it after a result
    // of 0.
    delete this;
    return 0;
}
