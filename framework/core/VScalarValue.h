// The shape every scalar value shares (booleans, words, longs, 64-bit longs,
// reals, times, dates): one datum of type T in memory that the value does not
// own (the "in memory" forms), or inside the value (the owning forms, which
// point the datum at their own storage). A value without a datum pointer
// answers zero values, ignores setters and streams as zero.
//
// VScalarValue carries the datum, clearing, cloning, comparison, the stream
// form and the flat form; VScalarNumber adds the conversions to and from the
// number kinds. What differs between kinds (the kind number, the stream
// primitive, the comparison, the text) is the Traits struct's. The bodies
// and the traits live in VScalarValue.cpp, which instantiates them once for
// each kind, so that this header stays light.
#pragma once

#include "framework/core/VValue.h"

template <typename T, typename Traits>
class VScalarValue : public VValueSingle {
public:
    // With clear, the datum becomes zero and the value not null; without it
    // neither the datum nor the null flag is touched.
    VScalarValue(T* datum, bool clear);

    // A new value of the kind's owning form with the same datum.
    VValue* Clone() const override;
    bool IsTypedValue() const override;
    bool IsNumeric() const override;
    void Clear() override;
    int32_t GetValueKind() const override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    // Reading stores the datum only when the read succeeded and leaves the
    // null flag; writing puts the kind first when tagged. Both answer the
    // stream's error word.
    int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    // The datum's bytes in host order; loading marks the value not null.
    const void* LoadFromPtr(const void* p, int32_t index = -1) override;
    void* SaveToPtr(void* p, int32_t index = -1) const override;
    int32_t GetSaveSize() const override;

    T* Datum() const { return fDatum; }

protected:
    void SetDatumPointer(T* datum) { fDatum = datum; }
    // The datum, or zero without a datum pointer.
    T Value() const { return fDatum != nullptr ? *fDatum : T{}; }
    // Writes the datum when there is one; the null flag is not changed.
    void Put(const T& value);
    // Writes the datum and marks the value not null; nothing without one.
    void Store(const T& value);

private:
    T* fDatum;
};

// A scalar that converts to and from every number kind by the common rules
// (ConvertNumber in NumberConversion.h), copies itself into other values,
// reads other values and gives its text as its Traits say.
template <typename T, typename Traits>
class VScalarNumber : public VScalarValue<T, Traits> {
public:
    VScalarNumber(T* datum, bool clear);

    bool GetBoolean(int32_t index = -1) const override;
    int16_t GetWord(int32_t index = -1) const override;
    int32_t GetLong(int32_t index = -1) const override;
    int64_t GetLong8(int32_t index = -1) const override;
    int32_t GetTime(int32_t index = -1) const override;
    double GetReal(int32_t index = -1) const override;
    void CopyTo(VValue& target, int32_t index = -1) const override;
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;
    void SetBoolean(bool value, int32_t index = -1) override;
    void SetWord(int16_t value, int32_t index = -1) override;
    void SetLong(int32_t value, int32_t index = -1) override;
    void SetLong8(int64_t value, int32_t index = -1) override;
    void SetTime(int32_t seconds, int32_t index = -1) override;
    void SetReal(double value, int32_t index = -1) override;
    // The source's null flag is copied; the datum is stored when the source
    // is not null (FromValue stores it first, whatever the flag).
    void FromValueSingle(const VValueSingle& source, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;
};

// The owning form of a scalar kind: the datum lives in the value itself.
template <typename InMem, typename T>
class VScalarOwner : public InMem {
public:
    // The value holds the datum and is not null.
    explicit VScalarOwner(const T& value);
    // A copy of the other's datum (zero when it has no datum pointer) and
    // null flag, held by this value.
    VScalarOwner(const VScalarOwner& other);

private:
    T fStorage;
};
