// Arrays of dates (value kind 106): date records of three 16-bit fields
// (day, month, year), stored as given. Dates read no number and write none;
// storing a date never re-sorts.
#pragma once

#include "framework/core/VArrayValue.h"

class VArrayDate : public VArrayValue {
public:
    explicit VArrayDate(int32_t count = 0);

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetElementKind() const override;
    int32_t FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const override;
    int32_t CompareElements(int32_t a, int32_t b) const override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    VDateRecord GetDate(int32_t index = -1) const override;
    void SetDate(const VDateRecord* date, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;

protected:
    bool SortOrder(bool descending, int32_t* order) const override;

private:
    VArrayDate(const VArrayDate& source);

    VDateRecord Element(int32_t index) const;
};
