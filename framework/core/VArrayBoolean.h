// Arrays of booleans (value kind 100): one bit an element, least
// significant bit first. Boolean arrays neither sort nor reverse, and their
// text is the value default (empty).
#pragma once

#include "framework/core/VArrayValue.h"

class VArrayBoolean : public VArrayValue {
public:
    explicit VArrayBoolean(int32_t count = 0);

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetElementKind() const override;
    int32_t FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const override;
    int32_t CompareElements(int32_t a, int32_t b) const override;
    void Sort(bool descending) override;
    void Reverse() override;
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

private:
    VArrayBoolean(const VArrayBoolean& source);

    bool Element(int32_t index) const;
};
