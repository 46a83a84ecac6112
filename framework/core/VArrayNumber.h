// The shape the arrays of fixed-size numbers share (booleans as bits, words,
// longs, reals, times): typed access to the elements, the conversions to and
// from every number kind by the common rules (ConvertNumber in
// NumberConversion.h), searching and ordering. Storing an element re-sorts
// a kept-sorted array. What differs between kinds (the element kind, the
// search, the getter that reads another value, the setter a copy goes to,
// the text) is the Traits struct's. The bodies and the traits live in
// VArrayNumber.cpp, which instantiates them once for each kind, so that
// this header stays light.
#pragma once

#include "framework/core/VArrayValue.h"

template <typename T, typename Traits>
class VArrayNumber : public VArrayValue {
public:
    bool IsTypedValue() const override;
    bool IsNumeric() const override;
    int32_t GetElementKind() const override;
    int32_t FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const override;
    int32_t CompareElements(int32_t a, int32_t b) const override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    bool GetBoolean(int32_t index = -1) const override;
    int16_t GetWord(int32_t index = -1) const override;
    int32_t GetLong(int32_t index = -1) const override;
    int64_t GetLong8(int32_t index = -1) const override;
    int32_t GetTime(int32_t index = -1) const override;
    double GetReal(int32_t index = -1) const override;
    void SetBoolean(bool value, int32_t index = -1) override;
    void SetWord(int16_t value, int32_t index = -1) override;
    void SetLong(int32_t value, int32_t index = -1) override;
    void SetLong8(int64_t value, int32_t index = -1) override;
    void SetTime(int32_t seconds, int32_t index = -1) override;
    void SetReal(double value, int32_t index = -1) override;
    void FromValueSingle(const VValueSingle& source, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;
    void CopyTo(VValue& target, int32_t index = -1) const override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;
    // Empty for an index that addresses nothing.
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;

protected:
    explicit VArrayNumber(int32_t count);
    VArrayNumber(const VArrayNumber& source);

    bool SortOrder(bool descending, int32_t* order) const override;

private:
    // The element at an index, or zero when the index addresses nothing.
    T Element(int32_t index) const;
    // Stores at an index that addresses an element, then re-sorts when kept
    // sorted; nothing otherwise.
    void Assign(T value, int32_t index);
};
