// Arrays of signed 32-bit integers (value kind 102). Reals are stored
// truncated toward zero; a kept-sorted array re-sorts after every store.
#pragma once

#include "framework/core/VArrayValue.h"

class VArrayLong : public VArrayValue {
public:
    explicit VArrayLong(int32_t count = 0);

    VValue* Clone() const override;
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
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;

private:
    VArrayLong(const VArrayLong& source);

    // The element at a resolved index, or 0.
    int32_t Element(int32_t index) const;
};
