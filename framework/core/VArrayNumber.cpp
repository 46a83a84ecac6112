/*
 * Implements the arrays of booleans, words, longs, reals and times with one template,
 * VArrayNumber, and a traits struct for each kind. Getters read through Element and convert with
 * ConvertNumber; setters convert to the element type and finish in Assign, which checks the index,
 * stores and re-sorts a kept-sorted array. Where kinds differ in how they search, compare, copy or
 * show an element, the template asks the traits. The traits and template bodies come first, then
 * the explicit instantiations that compile them, then the small concrete classes with their
 * constructors and Clone.
 */
#include "framework/core/VArrayNumber.h"

#include "framework/core/ArraySortOrder.h"
#include "framework/core/NumberConversion.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayHour.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayReal.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VString.h"
#include "framework/core/ValueTextForms.h"

#include <type_traits>

// Each kind's traits say what the template cannot: the element kind, whether
// the kind counts as numeric, the typed search, the getter of another value
// an element is compared with, which setter of a target receives an
// element, the element's text, and which getter of another value gives a
// new element (always its current element, index -1). The element's storage
// follows from its type: bits for booleans, else words, longs or reals.

namespace {

// -1, 0 or 1; a pair without order (a NaN) counts as equal.
template <typename N>
int32_t Order(N mine, N theirs)
{
    // Order(3, 7) gives -1 and Order(7, 3) gives 1. With a NaN on either side both tests fail and
    // the result is 0. Comparing rather than subtracting also keeps extreme longs from
    // overflowing.
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

} // namespace

// Traits for bit elements. They are the one kind here that reports itself as not numeric and
// yields no display text.
struct VArrayBooleanTraits {
    static constexpr int32_t kElementKind = kValueBoolean;
    static constexpr bool kNumeric = false;
    static int32_t Find(const VArrayValue& array, const VValueSingle& value, int32_t start, bool forward, int32_t mode)
    {
        return array.FindBoolean(value.GetBoolean(-1), start, forward, mode);
    }
    static bool Theirs(const VValueSingle& other) { return other.GetBoolean(-1); }
    // A general target receives the long 1 or 0, while CopyToSingle below hands over a real
    // boolean, so the two targets are written through different setters.
    static void CopyTo(bool element, VValue& target) { target.SetLong(element ? 1 : 0, -1); }
    static void CopyToSingle(bool element, VValueSingle& target) { target.SetBoolean(element, -1); }
    // Boolean elements have no text.
    static void Text(bool, VString& out, const VValueSingle*) { out.Clear(); }
    // Truth is decided by the source's long reading, unlike OfString and OfValue, which ask the
    // source for its boolean. Merging the three would change which single values are stored as
    // true.
    static bool OfSingle(const VValueSingle& source) { return source.GetLong(-1) != 0; }
    static bool OfString(const VString& source) { return source.GetBoolean(-1); }
    static bool OfValue(const VValue& source) { return source.GetBoolean(-1); }
};

// Traits for 16-bit elements. Searching and comparing read the other value with GetWord, so both
// sides are words before they meet.
struct VArrayWordTraits {
    static constexpr int32_t kElementKind = kValueWord;
    static constexpr bool kNumeric = true;
    static int32_t Find(const VArrayValue& array, const VValueSingle& value, int32_t start, bool forward, int32_t mode)
    {
        return array.FindWord(value.GetWord(-1), start, forward, mode);
    }
    static int16_t Theirs(const VValueSingle& other) { return other.GetWord(-1); }
    static void CopyTo(int16_t element, VValue& target) { target.SetWord(element, -1); }
    static void CopyToSingle(int16_t element, VValueSingle& target) { target.SetWord(element, -1); }
    static void Text(int16_t element, VString& out, const VValueSingle* format)
    {
        out.SetWord(element);
        ApplyNumberDisplayFormat(out, format);
    }
    // Takes the source's long and narrows it with LowWord, where strings and general values supply
    // a word themselves through GetWord.
    static int16_t OfSingle(const VValueSingle& source) { return LowWord(source.GetLong(-1)); }
    static int16_t OfString(const VString& source) { return source.GetWord(-1); }
    static int16_t OfValue(const VValue& source) { return source.GetWord(-1); }
};

// Traits for 32-bit elements; every exchange with another value uses its long accessors, so
// nothing is narrowed on this side.
struct VArrayLongTraits {
    static constexpr int32_t kElementKind = kValueLong;
    static constexpr bool kNumeric = true;
    static int32_t Find(const VArrayValue& array, const VValueSingle& value, int32_t start, bool forward, int32_t mode)
    {
        return array.FindLong(value.GetLong(-1), start, forward, mode);
    }
    static int32_t Theirs(const VValueSingle& other) { return other.GetLong(-1); }
    static void CopyTo(int32_t element, VValue& target) { target.SetLong(element, -1); }
    static void CopyToSingle(int32_t element, VValueSingle& target) { target.SetLong(element, -1); }
    static void Text(int32_t element, VString& out, const VValueSingle* format)
    {
        out.SetLong(element);
        ApplyNumberDisplayFormat(out, format);
    }
    static int32_t OfSingle(const VValueSingle& source) { return source.GetLong(-1); }
    static int32_t OfString(const VString& source) { return source.GetLong(-1); }
    static int32_t OfValue(const VValue& source) { return source.GetLong(-1); }
};

struct VArrayRealTraits {
    static constexpr int32_t kElementKind = kValueReal;
    static constexpr bool kNumeric = true;
    static int32_t Find(const VArrayValue& array, const VValueSingle& value, int32_t start, bool forward, int32_t mode)
    {
        return array.FindReal(value.GetReal(-1), start, forward, mode);
    }
    static double Theirs(const VValueSingle& other) { return other.GetReal(-1); }
    static void CopyTo(double element, VValue& target) { target.SetReal(element, -1); }
    static void CopyToSingle(double element, VValueSingle& target) { target.SetReal(element, -1); }
    static void Text(double element, VString& out, const VValueSingle* format)
    {
        out.SetReal(element);
        ApplyNumberDisplayFormat(out, format);
    }
    static double OfSingle(const VValueSingle& source) { return source.GetReal(-1); }
    static double OfString(const VString& source) { return source.GetReal(-1); }
    static double OfValue(const VValue& source) { return source.GetReal(-1); }
};

// Traits for times. The elements are int32_t like those of VArrayLongTraits, so the storage is the
// same; the separate struct is what makes searching, comparing and reading go through the other
// value's time accessors.
struct VArrayHourTraits {
    static constexpr int32_t kElementKind = kValueTime;
    static constexpr bool kNumeric = true;
    static int32_t Find(const VArrayValue& array, const VValueSingle& value, int32_t start, bool forward, int32_t mode)
    {
        return array.FindTime(value.GetTime(-1), start, forward, mode);
    }
    static int32_t Theirs(const VValueSingle& other) { return other.GetTime(-1); }
    // A general target gets the time as a plain long; only a single target, below, is told that it
    // is a time.
    static void CopyTo(int32_t element, VValue& target) { target.SetLong(element, -1); }
    static void CopyToSingle(int32_t element, VValueSingle& target) { target.SetTime(element, -1); }
    static void Text(int32_t element, VString& out, const VValueSingle* format)
    {
        out.SetTime(element);
        // The string already holds a time written by SetTime, so the text format applies here and
        // not the number format the other numeric kinds use.
        ApplyTextDisplayFormat(out, format);
    }
    static int32_t OfSingle(const VValueSingle& source) { return source.GetTime(-1); }
    static int32_t OfString(const VString& source) { return source.GetTime(-1); }
    static int32_t OfValue(const VValue& source) { return source.GetTime(-1); }
};

// --- construction and element access ---

template <typename T, typename Traits>
VArrayNumber<T, Traits>::VArrayNumber(int32_t count)
    : VArrayValue(std::is_same_v<T, bool> ? 0 : int32_t(sizeof(T)), count)
{
}

// Copies through VArrayValue alone, since the template adds no fields of its own.
template <typename T, typename Traits>
VArrayNumber<T, Traits>::VArrayNumber(const VArrayNumber& source)
    : VArrayValue(source)
{
}

template <typename T, typename Traits>
T VArrayNumber<T, Traits>::Element(int32_t index) const
{
    // Tested before any storage access, because the typed accessors below are given the index as
    // an element position. T{} is false, 0 or 0.0 depending on the kind.
    if (!ResolveIndex(index))
        return T{};
    // The branch is picked at compile time from T, so longs and times both take the LongAt path.
    // Assign must choose the same width for the same T, or values would be read back from the
    // wrong bytes.
    if constexpr (std::is_same_v<T, bool>)
        return BitAt(index);
    else if constexpr (std::is_same_v<T, int16_t>)
        return WordAt(index);
    else if constexpr (std::is_same_v<T, int32_t>)
        return LongAt(index);
    else
        return RealAt(index);
}

// The single point where this template writes an element. A new setter should end here too, so
// that it gets the index check and the re-sort.
template <typename T, typename Traits>
void VArrayNumber<T, Traits>::Assign(T value, int32_t index)
{
    if (!ResolveIndex(index))
        return;
    if constexpr (std::is_same_v<T, bool>)
        SetBitAt(index, value);
    else if constexpr (std::is_same_v<T, int16_t>)
        SetWordAt(index, value);
    else if constexpr (std::is_same_v<T, int32_t>)
        SetLongAt(index, value);
    else
        SetRealAt(index, value);
    // Runs only after a successful store. The value may move to a new position, so the index
    // passed in need not address it afterwards.
    SortIfKept();
}

template <typename T, typename Traits>
bool VArrayNumber<T, Traits>::IsTypedValue() const
{
    return true;
}

template <typename T, typename Traits>
bool VArrayNumber<T, Traits>::IsNumeric() const
{
    return Traits::kNumeric;
}

template <typename T, typename Traits>
int32_t VArrayNumber<T, Traits>::GetElementKind() const
{
    return Traits::kElementKind;
}

// Passes itself to the traits as a plain VArrayValue, whose typed search then does the scanning;
// start, forward and mode go through unchanged.
template <typename T, typename Traits>
int32_t VArrayNumber<T, Traits>::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    return Traits::Find(*this, value, start, forward, mode);
}

// Both indexes resolve through Element, so one that addresses nothing takes part as zero instead
// of failing.
template <typename T, typename Traits>
int32_t VArrayNumber<T, Traits>::CompareElements(int32_t a, int32_t b) const
{
    return Order(Element(a), Element(b));
}

// Fills order through OrderByKeys with the element values as keys. The key callback receives
// positions from 0 while elements are numbered from 1, hence i + 1: position 0 reads element 1.
// Direction is passed as a sign, -1 for descending, so Order itself stays ascending. The bool
// result is handed on to the caller.
template <typename T, typename Traits>
bool VArrayNumber<T, Traits>::SortOrder(bool descending, int32_t* order) const
{
    return array_sort::OrderByKeys<T>(GetCount(), descending ? -1 : 1, order,
        [this](int32_t i) { return Element(i + 1); }, Order<T>);
}

// The other value is converted to this array's kind before comparing, so the outcome depends on
// the element type. The options argument is ignored, as numbers have no comparison modes here.
template <typename T, typename Traits>
int32_t VArrayNumber<T, Traits>::CompareTo(const VValueSingle& other, int32_t, int32_t index) const
{
    return Order(Element(index), Traits::Theirs(other));
}

// --- getters ---

template <typename T, typename Traits>
bool VArrayNumber<T, Traits>::GetBoolean(int32_t index) const
{
    return ConvertNumber<bool>(Element(index));
}

template <typename T, typename Traits>
int16_t VArrayNumber<T, Traits>::GetWord(int32_t index) const
{
    return ConvertNumber<int16_t>(Element(index));
}

template <typename T, typename Traits>
int32_t VArrayNumber<T, Traits>::GetLong(int32_t index) const
{
    return ConvertNumber<int32_t>(Element(index));
}

template <typename T, typename Traits>
int64_t VArrayNumber<T, Traits>::GetLong8(int32_t index) const
{
    return ConvertNumber<int64_t>(Element(index));
}

// Seconds are an int32_t, so this converts exactly as GetLong does: a real element of 90.7 reads
// as 90 seconds.
template <typename T, typename Traits>
int32_t VArrayNumber<T, Traits>::GetTime(int32_t index) const
{
    return ConvertNumber<int32_t>(Element(index));
}

template <typename T, typename Traits>
double VArrayNumber<T, Traits>::GetReal(int32_t index) const
{
    return ConvertNumber<double>(Element(index));
}

// --- setters ---

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::SetBoolean(bool value, int32_t index)
{
    Assign(ConvertNumber<T>(value), index);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::SetWord(int16_t value, int32_t index)
{
    Assign(ConvertNumber<T>(value), index);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::SetLong(int32_t value, int32_t index)
{
    Assign(ConvertNumber<T>(value), index);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::SetLong8(int64_t value, int32_t index)
{
    Assign(ConvertNumber<T>(value), index);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::SetTime(int32_t seconds, int32_t index)
{
    Assign(ConvertNumber<T>(seconds), index);
}

// In an integer array the fraction is lost before the store, so reading the element back with
// GetReal does not restore it.
template <typename T, typename Traits>
void VArrayNumber<T, Traits>::SetReal(double value, int32_t index)
{
    Assign(ConvertNumber<T>(value), index);
}

// The traits choose the getter, because a source read as a long, a time or a real can give
// different numbers. FromVString and FromValue follow the same pattern with their own traits
// functions.
template <typename T, typename Traits>
void VArrayNumber<T, Traits>::FromValueSingle(const VValueSingle& source, int32_t index)
{
    Assign(Traits::OfSingle(source), index);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::FromVString(const VString& source, int32_t index)
{
    Assign(Traits::OfString(source), index);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::FromValue(const VValue& source, int32_t index)
{
    Assign(Traits::OfValue(source), index);
}

// An index that addresses nothing still writes to the target, which then receives zero; the target
// is not left as it was.
template <typename T, typename Traits>
void VArrayNumber<T, Traits>::CopyTo(VValue& target, int32_t index) const
{
    Traits::CopyTo(Element(index), target);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::CopyToSingle(VValueSingle& target, int32_t index) const
{
    Traits::CopyToSingle(Element(index), target);
}

template <typename T, typename Traits>
void VArrayNumber<T, Traits>::GetText(VString& out, const VValueSingle* format, int32_t index) const
{
    // Needed although Element checks the index again: its zero fallback would otherwise be printed
    // as if it were a stored number.
    if (!ResolveIndex(index)) {
        out.Clear();
        return;
    }
    Traits::Text(Element(index), out, format);
}

// The template bodies are visible only in this source file, so these lines generate the code that
// other files link against. They must stay below the bodies, and a new kind needs its own line
// here. Longs and times share int32_t but are separate classes through their traits.
template class VArrayNumber<bool, VArrayBooleanTraits>;
template class VArrayNumber<int16_t, VArrayWordTraits>;
template class VArrayNumber<int32_t, VArrayLongTraits>;
template class VArrayNumber<double, VArrayRealTraits>;
template class VArrayNumber<int32_t, VArrayHourTraits>;

// --- the kinds ---

VArrayBoolean::VArrayBoolean(int32_t count)
    : VArrayNumber(count)
{
}

VArrayBoolean::VArrayBoolean(const VArrayBoolean& source) = default;

// Returns a new heap object through a raw pointer, so the caller takes over its deletion. The
// other Clone methods below work the same way.
VValue* VArrayBoolean::Clone() const
{
    return new VArrayBoolean(*this);
}

// Deliberately empty body: a call leaves the bits in their present order, whatever the direction
// asked for.
void VArrayBoolean::Sort(bool)
{
}

// Like Sort, leaves the boolean elements where they are.
void VArrayBoolean::Reverse()
{
}

VArrayWord::VArrayWord(int32_t count)
    : VArrayNumber(count)
{
}

VArrayWord::VArrayWord(const VArrayWord& source) = default;

VValue* VArrayWord::Clone() const
{
    return new VArrayWord(*this);
}

VArrayLong::VArrayLong(int32_t count)
    : VArrayNumber(count)
{
}

// Member-wise copying is enough because the elements are plain numbers that own nothing. The
// constructor is private, so code outside the class duplicates an array through Clone.
VArrayLong::VArrayLong(const VArrayLong& source) = default;

VValue* VArrayLong::Clone() const
{
    return new VArrayLong(*this);
}

VArrayReal::VArrayReal(int32_t count)
    : VArrayNumber(count)
{
}

// Private as for longs; Clone is the way in, and it keeps the concrete type when only a VValue is
// at hand.
VArrayReal::VArrayReal(const VArrayReal& source) = default;

VValue* VArrayReal::Clone() const
{
    return new VArrayReal(*this);
}

VArrayHour::VArrayHour(int32_t count)
    : VArrayNumber(count)
{
}

// Uses the same default copy as the long array, but the result keeps its time traits and so its
// element kind.
VArrayHour::VArrayHour(const VArrayHour& source) = default;

VValue* VArrayHour::Clone() const
{
    return new VArrayHour(*this);
}
