// Big integer values (kind 4): two's complement integers of 1 to 16 bytes,
// least significant byte first. VBigLongInMem works on bytes owned elsewhere
// and never owns them; VBigLong, VLong12 and VLong16 keep theirs inside.
// Arithmetic and comparisons are exact, operands sign-extended to the larger
// size; a result that does not fit wraps at its size. No stream form.
#pragma once

#include "framework/core/VValue.h"

// The widest big long in bytes.
constexpr int32_t kBigLongMaxSize = 16;

class VBigLong;

class VBigLongInMem : public VValueSingle {
public:
    // The size is cut to 0..16 bytes. Without bytes (or with size 0) the
    // value reads as 0 and ignores writes.
    VBigLongInMem(int32_t size, void* bytes);

    // --- value operations ---
    VValue* Clone() const override;
    bool IsTypedValue() const override;
    bool IsNumeric() const override;
    void Clear() override;
    int32_t GetValueKind() const override;
    // Whether the low 32 bits are not 0.
    bool GetBoolean(int32_t index = -1) const override;
    int16_t GetWord(int32_t index = -1) const override;
    int32_t GetLong(int32_t index = -1) const override;
    int64_t GetLong8(int32_t index = -1) const override;
    int32_t GetTime(int32_t index = -1) const override;
    // The nearest real.
    double GetReal(int32_t index = -1) const override;
    // A big long target receives the value; any other target reads this one
    // with its own getter.
    void CopyTo(VValue& target, int32_t index = -1) const override;
    // Decimal text ("-" before a negative value), then the number format.
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;
    void SetBoolean(bool value, int32_t index = -1) override;
    void SetWord(int16_t value, int32_t index = -1) override;
    void SetLong(int32_t value, int32_t index = -1) override;
    void SetLong8(int64_t value, int32_t index = -1) override;
    // Truncated toward zero, wrapping at the size; NaN and infinities give 0.
    void SetReal(double value, int32_t index = -1) override;
    void FromValueSingle(const VValueSingle& source, int32_t index = -1) override;
    // Decimal parse: digits accumulate up to the first "."; a "-" before it
    // makes the result negative; every other character is skipped. No
    // digits give 0; overflow wraps.
    void FromVString(const VString& source, int32_t index = -1) override;
    // Reads the source (big longs and money by their bytes, texts by the
    // decimal parse, reals truncated, other kinds by their 64-bit integer),
    // then takes its null flag. Money values and the kinds whose CopyTo
    // hands over to the target reach a big long only through here, so
    // CompareTo against them depends on it.
    void FromValue(const VValue& source, int32_t index = -1) override;
    // 0, 1 or -1 against the other value read as a 16-byte big long.
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    const void* LoadFromPtr(const void* p, int32_t index = -1) override;
    void* SaveToPtr(void* p, int32_t index = -1) const override;
    int32_t GetSaveSize() const override;

    // --- arithmetic (results have the larger of the two sizes) ---
    // Copies the source's value, sign-extended or cut to this size; the
    // null flag is not touched.
    void CopyValue(const VBigLongInMem& source);
    // Signed comparisons of the two whole values, each sign-extended from
    // its own size: comparing over this value's size alone would read past
    // a shorter operand and cut a wider one to its low bytes.
    bool Equals(const VBigLongInMem& other) const;
    bool IsGreater(const VBigLongInMem& other) const;
    bool IsLess(const VBigLongInMem& other) const;
    VBigLong Add(const VBigLongInMem& other) const;
    VBigLong Subtract(const VBigLongInMem& other) const;
    VBigLong Multiply(const VBigLongInMem& other) const;
    // Truncates toward zero; the remainder is dropped. x / 0 is -1 for
    // x >= 0 and 1 for x < 0.
    VBigLong Divide(const VBigLongInMem& other) const;
    VBigLong Negate() const;
    void NegateInPlace();
    void AddInPlace(const VBigLongInMem& other);
    void MultiplyBy(const VBigLongInMem& other);
    // Shifts the number left by one bit.
    void ShiftLeft1();
    // Shifts the pair (this value high, low value low) left by one bit: the
    // top bit of low enters bit 0 of this value.
    void ShiftPairLeft1(VBigLongInMem& low);

    int32_t Size() const { return fSize; }
    // The bytes, least significant first; null for a value without storage.
    const uint8_t* Bytes() const { return fBytes; }
    uint8_t* Bytes() { return fBytes; }

protected:
    void SetBytes(int32_t size, uint8_t* bytes);

private:
    int32_t fSize;
    uint8_t* fBytes;
};

// A big long of 1 to 16 bytes held inside the object.
class VBigLong : public VBigLongInMem {
public:
    // The size is cut to 1..16; the value is sign-extended.
    VBigLong(int32_t size, int32_t value);
    // Takes the other's size (at least 1) and value.
    explicit VBigLong(const VBigLongInMem& other);
    VBigLong(const VBigLong& other);

private:
    uint8_t fStorage[kBigLongMaxSize] = {};
};

// A 12-byte big long held inside the object.
class VLong12 : public VBigLongInMem {
public:
    VLong12();
    explicit VLong12(int32_t value);
    explicit VLong12(int64_t value);
    explicit VLong12(const VBigLongInMem& other);
    VLong12(const VLong12& other);

private:
    uint8_t fStorage[12] = {};
};

// A 16-byte big long held inside the object.
class VLong16 : public VBigLongInMem {
public:
    VLong16();
    explicit VLong16(const VBigLongInMem& other);
    VLong16(const VLong16& other);

private:
    uint8_t fStorage[16] = {};
};
