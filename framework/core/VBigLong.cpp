/*
 * Implements integers of up to 16 bytes kept in plain byte buffers, with their conversions,
 * comparisons and arithmetic. Single-value setters store through Put, which also makes the value
 * not null; copying and arithmetic store through StoreBits and leave the flag to their caller. The
 * owning forms start their base without storage and attach their own array in the constructor
 * body, which must happen before the first store, because a store without bytes is dropped.
 */
#include "framework/core/VBigLong.h"

#include "framework/core/VMoney.h"
#include "framework/core/VStr.h"
#include "framework/core/ValueTextForms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Every operation loads the bytes into one 128-bit word, sign-extended from
// the value's own size, works there in modular arithmetic and stores the low
// bytes of the result: this is exact for every size up to 16 bytes, and the
// truncation at the end is the wrap at the value's size.

namespace {

using UInt128 = unsigned __int128;
using Int128 = __int128;

// Answers the value sign-extended to 128 bits. The two bytes FE FF give 0xFFFE; the top bit of the
// last byte is set, so all higher bits are filled and the result is -2.
UInt128 Load(const VBigLongInMem& v)
{
    const uint8_t* bytes = v.Bytes();
    int32_t size = v.Size();
    if (bytes == nullptr || size <= 0)
        return 0;
    UInt128 bits = 0;
    for (int32_t i = size - 1; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    // A 16-byte value already fills the word, and shifting by all 128 bits would be undefined,
    // hence the size test.
    if (size < kBigLongMaxSize && (bytes[size - 1] & 0x80) != 0)
        bits |= ~UInt128(0) << (8 * size);
    return bits;
}

// Writes the low bytes of bits; the null flag is not touched.
void StoreBits(VBigLongInMem& v, UInt128 bits)
{
    uint8_t* bytes = v.Bytes();
    if (bytes == nullptr)
        return;
    // Bits above the size are dropped here, which is where results wrap: 300 stored in one byte
    // leaves 44.
    for (int32_t i = 0; i < v.Size(); ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
}

// Stores as a setter does: a value without storage is left alone, any other
// becomes not null.
void Put(VBigLongInMem& v, UInt128 bits)
{
    if (v.Bytes() == nullptr)
        return;
    StoreBits(v, bits);
    v.SetNull(false);
}

// Works for values of every size, because Load has already copied their sign up to bit 127.
bool IsNegative(UInt128 bits)
{
    return (bits >> 127) != 0;
}

// Stays unsigned so that the lowest value, -2^127, has a magnitude too; a signed 128-bit word
// cannot hold 2^127.
UInt128 Magnitude(UInt128 bits)
{
    return IsNegative(bits) ? UInt128(0) - bits : bits;
}

int32_t ResultSize(const VBigLongInMem& a, const VBigLongInMem& b)
{
    return std::max<int32_t>(1, std::max(a.Size(), b.Size()));
}

// The result is not null whatever the operands' flags were: the constructor's SetLong clears the
// flag and StoreBits leaves it alone.
VBigLong MakeResult(int32_t size, UInt128 bits)
{
    VBigLong result(size, 0);
    StoreBits(result, bits);
    return result;
}

// The real's integer part, wrapped to 128 bits; 0 for NaN and infinities.
UInt128 TruncateReal(double value)
{
    if (!std::isfinite(value))
        return 0;
    double whole = std::trunc(std::fabs(value));
    int exponent = 0;
    double fraction = std::frexp(whole, &exponent);   // whole = fraction x 2^exponent
    // A double carries 53 significant bits, so scaling the fraction by 2^53 gives a whole number
    // without rounding.
    uint64_t mantissa = uint64_t(std::ldexp(fraction, 53));
    // For 5.75 the whole part is 5 = 0.625 x 2^3, so the mantissa is 5 x 2^50 and the shift -50;
    // moving right by 50 gives 5 back.
    int shift = exponent - 53;
    UInt128 magnitude = 0;
    // Such a number is a multiple of 2^128, so its wrapped value is 0; the shift itself would be
    // undefined at this count.
    if (shift >= 128)
        magnitude = 0;
    else if (shift >= 0)
        magnitude = UInt128(mantissa) << shift;
    else
        magnitude = UInt128(mantissa >> -shift);   // exact: whole has no fraction bits
    return value < 0 ? UInt128(0) - magnitude : magnitude;
}

// The decimal parse of a text: see FromVString.
UInt128 ParseDecimal(const VString& text)
{
    UInt128 magnitude = 0;
    bool negative = false;
    int32_t length = text.GetLength();
    for (int32_t position = 1; position <= length; ++position) {
        UniChar c = text.GetUniChar(position);
        if (c == '.')
            break;   // the fraction is dropped, as integer conversions truncate
        // The sign is only noted and applied after the last digit, so "12-3.9" gives -123.
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            magnitude = magnitude * 10 + UInt128(c - '0');
    }
    return negative ? UInt128(0) - magnitude : magnitude;
}

// Runs from the lowest byte up, handing each byte's top bit to bit 0 of the next: 80 01 becomes 00
// 03. The top bit of the last byte is lost.
void ShiftLeftWithCarry(VBigLongInMem& v, uint8_t carryIn)
{
    uint8_t* bytes = v.Bytes();
    if (bytes == nullptr)
        return;
    uint8_t carry = carryIn & 1;
    for (int32_t i = 0; i < v.Size(); ++i) {
        uint8_t out = uint8_t(bytes[i] >> 7);
        bytes[i] = uint8_t((bytes[i] << 1) | carry);
        carry = out;
    }
}

} // namespace

// --- construction ---

VBigLongInMem::VBigLongInMem(int32_t size, void* bytes)
{
    SetBytes(size, static_cast<uint8_t*>(bytes));
}

// Keeps the pointer without copying, so the bytes must outlive their use through this value. The
// upper limit keeps every shift in Load and StoreBits inside 128 bits.
void VBigLongInMem::SetBytes(int32_t size, uint8_t* bytes)
{
    fSize = std::clamp<int32_t>(size, 0, kBigLongMaxSize);
    fBytes = bytes;
}

// --- value operations ---

VValue* VBigLongInMem::Clone() const
{
    // The clone holds its bytes inside itself and no longer depends on the buffer this value works
    // on.
    return new VBigLong(*this);
}

bool VBigLongInMem::IsTypedValue() const
{
    return true;
}

bool VBigLongInMem::IsNumeric() const
{
    return true;
}

void VBigLongInMem::Clear()
{
    StoreBits(*this, 0);
    SetNull(false);
}

int32_t VBigLongInMem::GetValueKind() const
{
    return kValueBigLong;
}

bool VBigLongInMem::GetBoolean(int32_t) const
{
    return uint32_t(Load(*this)) != 0;
}

int16_t VBigLongInMem::GetWord(int32_t) const
{
    return int16_t(uint16_t(Load(*this)));
}

int32_t VBigLongInMem::GetLong(int32_t) const
{
    return int32_t(uint32_t(Load(*this)));
}

int64_t VBigLongInMem::GetLong8(int32_t) const
{
    return int64_t(uint64_t(Load(*this)));
}

int32_t VBigLongInMem::GetTime(int32_t) const
{
    return int32_t(uint32_t(Load(*this)));
}

double VBigLongInMem::GetReal(int32_t) const
{
    // The signed cast matters: read as unsigned, -1 would become about 3.4e38.
    return double(Int128(Load(*this)));
}

void VBigLongInMem::CopyTo(VValue& target, int32_t) const
{
    if (auto* big = dynamic_cast<VBigLongInMem*>(&target)) {
        if (big != this)
            big->CopyValue(*this);
        // CopyValue does not touch the flag, so the target is made not null here, also when it is
        // this value.
        big->SetNull(false);
        return;
    }
    target.FromValue(*this, -1);
}

void VBigLongInMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    UInt128 bits = Load(*this);
    UInt128 magnitude = Magnitude(bits);
    // 39 digits hold 2^128; one more for the sign and one for the zero.
    char text[48];
    char* p = text + sizeof text;
    *--p = '\0';
    // Digits come out lowest first and are therefore written backward from the end of the buffer.
    // Testing after the first digit makes 0 print as "0".
    do {
        *--p = char('0' + int(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (IsNegative(bits))
        *--p = '-';
    out.FromCString(p, kSourceAnsi);
    ApplyNumberDisplayFormat(out, format);
}

void VBigLongInMem::SetBoolean(bool value, int32_t)
{
    SetLong(value ? 1 : 0);
}

void VBigLongInMem::SetWord(int16_t value, int32_t)
{
    SetLong(value);
}

void VBigLongInMem::SetLong(int32_t value, int32_t)
{
    // Passing through the signed type extends the sign, so -1 fills all 128 bits before the cut to
    // size.
    Put(*this, UInt128(Int128(value)));
}

void VBigLongInMem::SetLong8(int64_t value, int32_t)
{
    Put(*this, UInt128(Int128(value)));
}

void VBigLongInMem::SetReal(double value, int32_t)
{
    Put(*this, TruncateReal(value));
}

namespace {

// Reads any value: big longs by their bytes, money by its scaled amount,
// texts by the decimal parse, reals truncated, everything else by its
// 64-bit integer. The null flag is the caller's.
void ReadValue(VBigLongInMem& target, const VValue& source, int32_t index)
{
    // Big longs, money and texts are tested first because the last branch reads no more than 64
    // bits and would cut wide values.
    if (auto* big = dynamic_cast<const VBigLongInMem*>(&source)) {
        target.CopyValue(*big);
    } else if (auto* money = dynamic_cast<const VMoney*>(&source)) {
        target.CopyValue(money->Amount());
    } else if (auto* text = dynamic_cast<const VString*>(&source)) {
        StoreBits(target, ParseDecimal(*text));
    } else {
        int32_t kind = source.GetValueKind();
        if (kind == kValueReal || kind == kValueArrayReal)
            StoreBits(target, TruncateReal(source.GetReal(index)));
        else
            StoreBits(target, UInt128(Int128(source.GetLong8(index))));
    }
}

} // namespace

void VBigLongInMem::FromValueSingle(const VValueSingle& source, int32_t)
{
    if (&source == this)
        return;
    bool null = source.IsNull(-1);
    SetNull(null);
    // A null source passes on only its flag; the bytes here keep their former contents.
    if (!null && fBytes != nullptr)
        ReadValue(*this, source, -1);
}

void VBigLongInMem::FromVString(const VString& source, int32_t)
{
    bool null = source.IsNull(-1);
    SetNull(null);
    if (!null)
        StoreBits(*this, ParseDecimal(source));
}

void VBigLongInMem::FromValue(const VValue& source, int32_t index)
{
    if (&source == this)
        return;
    ReadValue(*this, source, index);
    SetNull(source.IsNull(index));
}

// The other value is read into 16 bytes, the widest size, so a wide operand is not cut to this
// value's size before the comparison.
int32_t VBigLongInMem::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    VLong16 theirs;
    if (&other == this)
        theirs.CopyValue(*this);
    else
        other.CopyTo(theirs, -1);
    if (Equals(theirs))
        return 0;
    return IsGreater(theirs) ? 1 : -1;
}

const void* VBigLongInMem::LoadFromPtr(const void* p, int32_t)
{
    if (fBytes != nullptr && fSize > 0)
        std::memcpy(fBytes, p, size_t(fSize));
    SetNull(false);
    // Advances by the size even when there is no storage to fill, which keeps the caller's
    // position in step with GetSaveSize.
    return static_cast<const char*>(p) + fSize;
}

void* VBigLongInMem::SaveToPtr(void* p, int32_t) const
{
    if (fSize > 0) {
        // A value without storage writes zeros, matching the 0 it reads as, so the space it takes
        // is always filled.
        if (fBytes != nullptr)
            std::memcpy(p, fBytes, size_t(fSize));
        else
            std::memset(p, 0, size_t(fSize));
    }
    return static_cast<char*>(p) + fSize;
}

int32_t VBigLongInMem::GetSaveSize() const
{
    return fSize;
}

// --- arithmetic ---

void VBigLongInMem::CopyValue(const VBigLongInMem& source)
{
    StoreBits(*this, Load(source));
}

bool VBigLongInMem::Equals(const VBigLongInMem& other) const
{
    return Load(*this) == Load(other);
}

bool VBigLongInMem::IsGreater(const VBigLongInMem& other) const
{
    // Compared as signed words; unsigned, every negative value would rank above the positive ones.
    return Int128(Load(*this)) > Int128(Load(other));
}

bool VBigLongInMem::IsLess(const VBigLongInMem& other) const
{
    return Int128(Load(*this)) < Int128(Load(other));
}

// The sum wraps at the larger operand size: 100 + 100 in one-byte values is stored as C8 and reads
// as -56.
VBigLong VBigLongInMem::Add(const VBigLongInMem& other) const
{
    return MakeResult(ResultSize(*this, other), Load(*this) + Load(other));
}

VBigLong VBigLongInMem::Subtract(const VBigLongInMem& other) const
{
    return MakeResult(ResultSize(*this, other), Load(*this) - Load(other));
}

VBigLong VBigLongInMem::Multiply(const VBigLongInMem& other) const
{
    // No sign handling is needed, since the low bits of a product are the same for signed and
    // unsigned factors.
    return MakeResult(ResultSize(*this, other), Load(*this) * Load(other));
}

// Divides the magnitudes and sets the sign afterwards, which truncates toward zero: -7 / 2 gives
// 3, then -3.
VBigLong VBigLongInMem::Divide(const VBigLongInMem& other) const
{
    UInt128 dividend = Load(*this);
    UInt128 divisor = Load(other);
    // Every quotient bit is set when dividing by zero.
    UInt128 quotient = divisor == 0 ? ~UInt128(0) : Magnitude(dividend) / Magnitude(divisor);
    // A zero divisor counts as not negative, so the all-ones quotient stays -1 for a dividend of 0
    // or more and turns into 1 for a negative one.
    if (IsNegative(dividend) != IsNegative(divisor))
        quotient = UInt128(0) - quotient;
    return MakeResult(ResultSize(*this, other), quotient);
}

VBigLong VBigLongInMem::Negate() const
{
    // The lowest value of a size has no positive counterpart and comes back unchanged: -128 in one
    // byte gives 128, stored as 80 again.
    return MakeResult(std::max<int32_t>(1, fSize), UInt128(0) - Load(*this));
}

void VBigLongInMem::NegateInPlace()
{
    StoreBits(*this, UInt128(0) - Load(*this));
}

void VBigLongInMem::AddInPlace(const VBigLongInMem& other)
{
    StoreBits(*this, Load(*this) + Load(other));
}

void VBigLongInMem::MultiplyBy(const VBigLongInMem& other)
{
    StoreBits(*this, Load(*this) * Load(other));
}

void VBigLongInMem::ShiftLeft1()
{
    ShiftLeftWithCarry(*this, 0);
}

void VBigLongInMem::ShiftPairLeft1(VBigLongInMem& low)
{
    uint8_t carry = 0;
    // The top bit of low must be taken before low is shifted, as the shift discards it. With one
    // byte each, high 01 and low 80 become 03 and 00.
    if (low.Bytes() != nullptr && low.Size() > 0)
        carry = uint8_t(low.Bytes()[low.Size() - 1] >> 7);
    ShiftLeftWithCarry(low, 0);
    ShiftLeftWithCarry(*this, carry);
}

// --- owning forms ---

VBigLong::VBigLong(int32_t size, int32_t value)
    : VBigLongInMem(0, nullptr)
{
    // The array member is initialised only after the base constructor has run, so it is attached
    // here, and before SetLong, which would otherwise store nothing.
    SetBytes(std::clamp<int32_t>(size, 1, kBigLongMaxSize), fStorage);
    SetLong(value);
}

VBigLong::VBigLong(const VBigLongInMem& other)
    : VBigLongInMem(0, nullptr)
{
    SetBytes(std::clamp<int32_t>(other.Size(), 1, kBigLongMaxSize), fStorage);
    CopyValue(other);
    SetNullFlag(false);
}

// Goes through the constructor above so that the copy points to its own array; a memberwise copy
// would keep pointing into the source.
VBigLong::VBigLong(const VBigLong& other)
    : VBigLong(static_cast<const VBigLongInMem&>(other))
{
}

VLong12::VLong12()
    : VLong12(int32_t(0))
{
}

VLong12::VLong12(int32_t value)
    : VBigLongInMem(0, nullptr)
{
    SetBytes(sizeof fStorage, fStorage);
    SetLong(value);
}

VLong12::VLong12(int64_t value)
    : VBigLongInMem(0, nullptr)
{
    SetBytes(sizeof fStorage, fStorage);
    SetLong8(value);
}

// A wider source is cut to its low 12 bytes, a narrower one is sign-extended.
VLong12::VLong12(const VBigLongInMem& other)
    : VBigLongInMem(0, nullptr)
{
    SetBytes(sizeof fStorage, fStorage);
    CopyValue(other);
    SetNullFlag(false);
}

VLong12::VLong12(const VLong12& other)
    : VLong12(static_cast<const VBigLongInMem&>(other))
{
}

VLong16::VLong16()
    : VBigLongInMem(0, nullptr)
{
    SetBytes(sizeof fStorage, fStorage);
    // The array starts as zeros, so the value is already 0 and only the flag needs setting.
    SetNullFlag(false);
}

// Delegating first attaches the storage and clears the null flag, so CopyValue has bytes to write
// to.
VLong16::VLong16(const VBigLongInMem& other)
    : VLong16()
{
    CopyValue(other);
}

VLong16::VLong16(const VLong16& other)
    : VLong16(static_cast<const VBigLongInMem&>(other))
{
}
