/*
 * Holds the shared bodies of the scalar value templates and instantiates them for each kind.
 * Getters take the datum through Value and convert it; setters convert their argument and go
 * through Store, which writes the datum and marks the value not null, while stream reads use Put,
 * which leaves the null flag alone. Wherever kinds differ, the templates call static functions of
 * the Traits. The owning forms aim the inherited datum pointer at their own storage, so the same
 * code serves both them and the in-memory forms.
 */
#include "framework/core/VScalarValue.h"

#include "framework/core/NumberConversion.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VLong8.h"
#include "framework/core/VReal.h"
#include "framework/core/VStream.h"
#include "framework/core/VString.h"
#include "framework/core/VWord.h"
#include "framework/core/ValueTextForms.h"

#include <cstddef>
#include <cstring>

// Each kind's traits say what the template cannot: the owning class, the kind
// number, whether the kind counts as numeric, how the datum compares with
// another value, its stream primitive, and (for the number kinds) which
// setter of a target receives the datum, its text, and which getter of
// another value gives a new datum. The kinds differ on purpose in places that
// look alike: a word compares as a long; a boolean copies into a value as a
// long of its byte; a time reads a text through the real getter.

namespace {

// -1, 0 or 1; when either side is a NaN, -1.
template <typename N>
int32_t Order(N mine, N theirs)
{
    // With a NaN both tests fail and the last branch answers, whichever side the NaN is on.
    // Swapping the sides therefore does not flip the sign, as it does for ordered values: 3
    // against 5 gives -1, and 5 against 3 gives 1.
    return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
}

} // namespace

struct VBooleanTraits {
    using Owner = VBoolean;
    static constexpr int32_t kKind = kValueBoolean;
    static constexpr bool kNumeric = false;
    // The byte is reduced to true or false first, so a stored 2 equals a true on the other side.
    static int32_t Compare(uint8_t mine, const VValueSingle& other) { return Order(mine != 0, other.GetBoolean(-1)); }
    // A word on the stream; any non-zero word is true.
    static bool Read(VStream& stream, uint8_t& out)
    {
        int16_t word = 0;
        if (stream.GetWord(&word) != 0)
            return false;
        out = word != 0;
        return true;
    }
    // The byte goes out as it stands: a stored 2 is written as 2, and Read turns it into 1.
    static void Write(VStream& stream, uint8_t value) { stream.PutWord(value); }
    static void CopyTo(uint8_t value, VValue& target) { target.SetLong(value, -1); }
    // Unlike CopyTo, which passes the byte's number on, this passes only its truth: a byte of 5
    // arrives as 5 there and as true here.
    static void CopyToSingle(uint8_t value, VValueSingle& target) { target.SetBoolean(value != 0, -1); }
    static void Text(uint8_t value, VString& out, const VValueSingle* format)
    {
        out.SetBoolean(value != 0);
        ApplyTextDisplayFormat(out, format);
    }
    // The test against zero comes before the narrowing to a byte, so a long of 256 gives true
    // rather than its zero low byte. The source is read as a long, so a real of 0.5 truncates to 0
    // and gives false.
    static uint8_t OfSingle(const VValueSingle& source) { return source.GetLong(-1) != 0; }
    static uint8_t OfString(const VString& source) { return source.GetBoolean(-1); }
    static uint8_t OfValue(const VValue& source, int32_t index) { return source.GetBoolean(index); }
};

struct VWordTraits {
    using Owner = VWord;
    static constexpr int32_t kKind = kValueWord;
    static constexpr bool kNumeric = true;
    // Widening the word, rather than narrowing the other side, keeps large values apart: a word of
    // -1 against a long of 65535 answers -1, where a comparison as words would call them equal.
    static int32_t Compare(int16_t mine, const VValueSingle& other) { return Order(int32_t(mine), other.GetLong(-1)); }
    static bool Read(VStream& stream, int16_t& out) { return stream.GetWord(&out) == 0; }
    static void Write(VStream& stream, int16_t value) { stream.PutWord(value); }
    static void CopyTo(int16_t value, VValue& target) { target.SetWord(value, -1); }
    static void CopyToSingle(int16_t value, VValueSingle& target) { target.SetWord(value, -1); }
    static void Text(int16_t value, VString& out, const VValueSingle* format)
    {
        out.SetWord(value);
        ApplyNumberDisplayFormat(out, format);
    }
    // Single values are read as a long and then cut to a word, while strings and indexed values
    // are asked for a word directly.
    static int16_t OfSingle(const VValueSingle& source) { return LowWord(source.GetLong(-1)); }
    static int16_t OfString(const VString& source) { return source.GetWord(-1); }
    static int16_t OfValue(const VValue& source, int32_t index) { return source.GetWord(index); }
};

struct VLongTraits {
    using Owner = VLong;
    static constexpr int32_t kKind = kValueLong;
    static constexpr bool kNumeric = true;
    // The other value is converted to this kind before comparing, so the answer depends on which
    // side asks: a long 3 against a real 3.7 compares 3 with 3 and gives 0, while the real asked
    // about the long gives 1.
    static int32_t Compare(int32_t mine, const VValueSingle& other) { return Order(mine, other.GetLong(-1)); }
    static bool Read(VStream& stream, int32_t& out) { return stream.GetLong(&out) == 0; }
    static void Write(VStream& stream, int32_t value) { stream.PutLong(value); }
    static void CopyTo(int32_t value, VValue& target) { target.SetLong(value, -1); }
    static void CopyToSingle(int32_t value, VValueSingle& target) { target.SetLong(value, -1); }
    static void Text(int32_t value, VString& out, const VValueSingle* format)
    {
        out.SetLong(value);
        ApplyNumberDisplayFormat(out, format);
    }
    static int32_t OfSingle(const VValueSingle& source) { return source.GetLong(-1); }
    static int32_t OfString(const VString& source) { return source.GetLong(-1); }
    static int32_t OfValue(const VValue& source, int32_t index) { return source.GetLong(index); }
};

struct VLong8Traits {
    using Owner = VLong8;
    static constexpr int32_t kKind = kValueLong8;
    static constexpr bool kNumeric = true;
    static int32_t Compare(int64_t mine, const VValueSingle& other) { return Order(mine, other.GetLong8(-1)); }
    static bool Read(VStream& stream, int64_t& out)
    {
        // This primitive returns the value instead of an error code, so success has to be read
        // from the stream afterwards. On failure out may already be overwritten; ReadFromStream
        // allows for that by passing a local.
        out = stream.ReadLong8();
        return stream.GetError() == 0;
    }
    static void Write(VStream& stream, int64_t value) { stream.PutLong8(value); }
    static void CopyTo(int64_t value, VValue& target) { target.SetLong8(value, -1); }
    static void CopyToSingle(int64_t value, VValueSingle& target) { target.SetLong8(value, -1); }
    static void Text(int64_t value, VString& out, const VValueSingle* format)
    {
        out.SetLong8(value);
        ApplyNumberDisplayFormat(out, format);
    }
    static int64_t OfSingle(const VValueSingle& source) { return source.GetLong8(-1); }
    static int64_t OfString(const VString& source) { return source.GetLong8(-1); }
    static int64_t OfValue(const VValue& source, int32_t index) { return source.GetLong8(index); }
};

struct VRealTraits {
    using Owner = VReal;
    static constexpr int32_t kKind = kValueReal;
    static constexpr bool kNumeric = true;
    // Comparing as doubles keeps fractions, but a 64-bit long beyond 2^53 may be rounded before it
    // is compared.
    static int32_t Compare(double mine, const VValueSingle& other) { return Order(mine, other.GetReal(-1)); }
    static bool Read(VStream& stream, double& out)
    {
        out = stream.ReadReal();
        return stream.GetError() == 0;
    }
    static void Write(VStream& stream, double value) { stream.PutReal(value); }
    static void CopyTo(double value, VValue& target) { target.SetReal(value, -1); }
    static void CopyToSingle(double value, VValueSingle& target) { target.SetReal(value, -1); }
    static void Text(double value, VString& out, const VValueSingle* format)
    {
        // The text comes from RealToValueText, not from a setter of the string as with the integer
        // kinds; the display format is applied on top.
        RealToValueText(value, out);
        ApplyNumberDisplayFormat(out, format);
    }
    static double OfSingle(const VValueSingle& source) { return source.GetReal(-1); }
    static double OfString(const VString& source) { return source.GetReal(-1); }
    static double OfValue(const VValue& source, int32_t index) { return source.GetReal(index); }
};

struct VHourTraits {
    using Owner = VHour;
    static constexpr int32_t kKind = kValueTime;
    static constexpr bool kNumeric = false;
    static int32_t Compare(int32_t mine, const VValueSingle& other) { return Order(mine, other.GetTime(-1)); }
    static bool Read(VStream& stream, int32_t& out) { return stream.GetLong(&out) == 0; }
    static void Write(VStream& stream, int32_t value) { stream.PutLong(value); }
    // An array or other general target receives the seconds as a plain long; only a single value,
    // in CopyToSingle, is told that they are a time.
    static void CopyTo(int32_t value, VValue& target) { target.SetLong(value, -1); }
    static void CopyToSingle(int32_t value, VValueSingle& target) { target.SetTime(value, -1); }
    static void Text(int32_t value, VString& out, const VValueSingle* format)
    {
        // A time uses only the format's number, and the text is made in one step instead of being
        // set first and formatted after.
        TimeToValueText(value, FormatNumberOf(format), out);
    }
    static int32_t OfSingle(const VValueSingle& source) { return source.GetLong(-1); }
    // A text whose real value is 90.7 gives 90 seconds, because the fraction is cut off.
    static int32_t OfString(const VString& source) { return TruncateRealToLong(source.GetReal(-1)); }
    static int32_t OfValue(const VValue& source, int32_t index) { return source.GetTime(index); }
};

// There are no copy, text or source functions here because dates use VScalarValue and VScalarOwner
// only; VScalarNumber, which needs those functions, is not instantiated for them.
struct VDateTraits {
    using Owner = VDate;
    static constexpr int32_t kKind = kValueDate;
    static constexpr bool kNumeric = false;
    static int32_t Compare(const VDateRecord& mine, const VValueSingle& other)
    {
        return VDateInMem::CompareDates(mine, other.GetDate(-1));
    }
    // Year, month and day as words; the date only when all three arrived.
    static bool Read(VStream& stream, VDateRecord& out)
    {
        int16_t year = 0;
        int16_t month = 0;
        int16_t day = 0;
        // The reads stop at the first failure, and out is untouched until the whole date is in.
        if (stream.GetWord(&year) != 0 || stream.GetWord(&month) != 0 || stream.GetWord(&day) != 0)
            return false;
        // The initializer follows the record's field order, day first, whereas the stream carries
        // the year first. Changing either order alone would mix up the fields.
        out = VDateRecord{day, month, year};
        return true;
    }
    static void Write(VStream& stream, const VDateRecord& value)
    {
        stream.PutWord(value.year);
        stream.PutWord(value.month);
        stream.PutWord(value.day);
    }
};

// The flat form copies the datum's bytes: a date is its three fields in
// order (day, month, year) with nothing between them.
static_assert(sizeof(VDateRecord) == 6 && offsetof(VDateRecord, month) == 2 && offsetof(VDateRecord, year) == 4);

// --- VScalarValue ---

template <typename T, typename Traits>
VScalarValue<T, Traits>::VScalarValue(T* datum, bool clear)
    : fDatum(datum)
{
    // Inside a constructor this virtual call reaches this class's own Clear, not an override in a
    // derived class.
    if (clear)
        Clear();
}

template <typename T, typename Traits>
VValue* VScalarValue<T, Traits>::Clone() const
{
    // The clone is of the owning form even when this value is an in-memory one, so it stays usable
    // after the memory behind this datum is gone. The caller owns it.
    return new typename Traits::Owner(Value());
}

template <typename T, typename Traits>
bool VScalarValue<T, Traits>::IsTypedValue() const
{
    return true;
}

template <typename T, typename Traits>
bool VScalarValue<T, Traits>::IsNumeric() const
{
    return Traits::kNumeric;
}

template <typename T, typename Traits>
void VScalarValue<T, Traits>::Clear()
{
    // Put and SetNull are called separately, so the value becomes not null even without a datum
    // pointer; Store would leave the flag alone in that case.
    Put(T{});
    SetNull(false);
}

template <typename T, typename Traits>
int32_t VScalarValue<T, Traits>::GetValueKind() const
{
    return Traits::kKind;
}

template <typename T, typename Traits>
int32_t VScalarValue<T, Traits>::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    // The options and the index are ignored, since a scalar has one datum and one way to compare.
    return Traits::Compare(Value(), other);
}

template <typename T, typename Traits>
void VScalarValue<T, Traits>::Put(const T& value)
{
    if (fDatum != nullptr)
        *fDatum = value;
}

template <typename T, typename Traits>
void VScalarValue<T, Traits>::Store(const T& value)
{
    // Returning before SetNull makes a setter on a value without a datum change nothing at all,
    // the null flag included.
    if (fDatum == nullptr)
        return;
    *fDatum = value;
    SetNull(false);
}

// --- VScalarValue: streams and flattening ---

template <typename T, typename Traits>
int16_t VScalarValue<T, Traits>::ReadFromStream(VStream& stream, int32_t)
{
    // Reading into a local keeps the old datum when the stream fails. The tag is ignored: if the
    // value was written with kTagValue, the caller must already have taken the kind off the
    // stream, or the kind number would be read as data.
    T value{};
    if (Traits::Read(stream, value))
        Put(value);
    return stream.GetError();
}

template <typename T, typename Traits>
int16_t VScalarValue<T, Traits>::WriteToStream(VStream& stream, int32_t tag) const
{
    if (tag == kTagValue)
        stream.PutLong(Traits::kKind);
    // The null flag is not part of the stream form; a null value writes whatever its datum holds.
    Traits::Write(stream, Value());
    return stream.GetError();
}

template <typename T, typename Traits>
const void* VScalarValue<T, Traits>::LoadFromPtr(const void* p, int32_t)
{
    // The bytes are copied with memcpy because p need not be aligned for T.
    if (fDatum != nullptr)
        std::memcpy(fDatum, p, sizeof(T));
    SetNull(false);
    // The pointer moves on by the full size even without a datum to fill, so that a caller walking
    // a buffer finds the next value in the right place.
    return static_cast<const char*>(p) + sizeof(T);
}

template <typename T, typename Traits>
void* VScalarValue<T, Traits>::SaveToPtr(void* p, int32_t) const
{
    // Going through Value means that a value without a datum still writes sizeof(T) zero bytes,
    // which keeps the length equal to GetSaveSize.
    T value = Value();
    std::memcpy(p, &value, sizeof(T));
    return static_cast<char*>(p) + sizeof(T);
}

template <typename T, typename Traits>
int32_t VScalarValue<T, Traits>::GetSaveSize() const
{
    // This must match the step that LoadFromPtr and SaveToPtr take: 6 bytes for a date, 8 for a
    // real.
    return int32_t(sizeof(T));
}

// --- VScalarNumber: getters ---

template <typename T, typename Traits>
VScalarNumber<T, Traits>::VScalarNumber(T* datum, bool clear)
    : VScalarValue<T, Traits>(datum, clear)
{
}

template <typename T, typename Traits>
bool VScalarNumber<T, Traits>::GetBoolean(int32_t) const
{
    return ConvertNumber<bool>(this->Value());
}

template <typename T, typename Traits>
int16_t VScalarNumber<T, Traits>::GetWord(int32_t) const
{
    return ConvertNumber<int16_t>(this->Value());
}

template <typename T, typename Traits>
int32_t VScalarNumber<T, Traits>::GetLong(int32_t) const
{
    return ConvertNumber<int32_t>(this->Value());
}

template <typename T, typename Traits>
int64_t VScalarNumber<T, Traits>::GetLong8(int32_t) const
{
    return ConvertNumber<int64_t>(this->Value());
}

template <typename T, typename Traits>
int32_t VScalarNumber<T, Traits>::GetTime(int32_t) const
{
    // A time is a count of seconds in a long, so this converts exactly as GetLong does.
    return ConvertNumber<int32_t>(this->Value());
}

template <typename T, typename Traits>
double VScalarNumber<T, Traits>::GetReal(int32_t) const
{
    return ConvertNumber<double>(this->Value());
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::CopyTo(VValue& target, int32_t) const
{
    Traits::CopyTo(this->Value(), target);
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    Traits::Text(this->Value(), out, format);
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::CopyToSingle(VValueSingle& target, int32_t) const
{
    Traits::CopyToSingle(this->Value(), target);
}

// --- VScalarNumber: setters ---

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::SetBoolean(bool value, int32_t)
{
    this->Store(ConvertNumber<T>(value));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::SetWord(int16_t value, int32_t)
{
    this->Store(ConvertNumber<T>(value));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::SetLong(int32_t value, int32_t)
{
    this->Store(ConvertNumber<T>(value));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::SetLong8(int64_t value, int32_t)
{
    this->Store(ConvertNumber<T>(value));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::SetTime(int32_t seconds, int32_t)
{
    // The seconds are stored as an ordinary number: 90 seconds put into a real become 90.0.
    this->Store(ConvertNumber<T>(seconds));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::SetReal(double value, int32_t)
{
    this->Store(ConvertNumber<T>(value));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::FromValueSingle(const VValueSingle& source, int32_t)
{
    // A null source changes only the flag: a value holding 5 becomes null and still has 5 as its
    // datum. For other sources Store writes the new datum.
    this->SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        this->Store(Traits::OfSingle(source));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::FromVString(const VString& source, int32_t)
{
    // The same rule as in FromValueSingle: a null string leaves the old datum in place.
    this->SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        this->Store(Traits::OfString(source));
}

template <typename T, typename Traits>
void VScalarNumber<T, Traits>::FromValue(const VValue& source, int32_t index)
{
    // The order matters: Store marks the value not null, so the source's flag has to be copied
    // after it. The other way round, a null element would arrive as not null.
    this->Store(Traits::OfValue(source, index));
    this->SetNull(source.IsNull(index));
}

// --- VScalarOwner ---

template <typename InMem, typename T>
VScalarOwner<InMem, T>::VScalarOwner(const T& value)
    : InMem(&fStorage, /*clear=*/false)
    , fStorage(value)
{
    // The base received the address of fStorage before that member was constructed, which works
    // only because clear is false and nothing is written through the pointer. The flag that
    // clearing would have set is therefore set here.
    this->SetNullFlag(false);
}

template <typename InMem, typename T>
VScalarOwner<InMem, T>::VScalarOwner(const VScalarOwner& other)
    : InMem(other)
    , fStorage(other.Datum() != nullptr ? *other.Datum() : T{})
{
    // Copying the base also copied its datum pointer, which still refers to the other value's
    // datum. Without this line both values would share one datum, and the copy would be left with
    // a dangling pointer once that datum's memory was gone.
    this->SetDatumPointer(&fStorage);
}

// --- the kinds ---

template class VScalarValue<uint8_t, VBooleanTraits>;
// The template bodies are visible only in this source, so a class left out of this list would
// compile elsewhere and fail at link time. A new number kind needs its traits and all three lines.
template class VScalarNumber<uint8_t, VBooleanTraits>;
template class VScalarOwner<VBoolInMem, uint8_t>;

template class VScalarValue<int16_t, VWordTraits>;
template class VScalarNumber<int16_t, VWordTraits>;
template class VScalarOwner<VWordInMem, int16_t>;

template class VScalarValue<int32_t, VLongTraits>;
template class VScalarNumber<int32_t, VLongTraits>;
template class VScalarOwner<VLongInMem, int32_t>;

template class VScalarValue<int64_t, VLong8Traits>;
template class VScalarNumber<int64_t, VLong8Traits>;
template class VScalarOwner<VLong8InMem, int64_t>;

template class VScalarValue<double, VRealTraits>;
template class VScalarNumber<double, VRealTraits>;
template class VScalarOwner<VRealInMem, double>;

// Times and longs both store an int32_t; the differing Traits make them separate classes.
template class VScalarValue<int32_t, VHourTraits>;
template class VScalarNumber<int32_t, VHourTraits>;
template class VScalarOwner<VHourInMem, int32_t>;

template class VScalarValue<VDateRecord, VDateTraits>;
// With no VScalarNumber line for dates, VDateInMem gets nothing from these templates for number
// conversion or text.
template class VScalarOwner<VDateInMem, VDateRecord>;
