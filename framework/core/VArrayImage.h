// Arrays of pictures (value kind 109): each element points to a picture
// value (value kind 10) that the array owns, or is empty. Pictures have no
// order and no stream form: searches answer -1, comparisons -1000, sorting
// leaves the array as it is, and streaming answers -2.
#pragma once

#include "framework/core/VArrayValue.h"

class VArrayImage : public VArrayValue {
public:
    explicit VArrayImage(int32_t count = 0);
    ~VArrayImage() override;

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetElementKind() const override;
    int32_t FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const override;
    int32_t CompareElements(int32_t a, int32_t b) const override;
    void Sort(bool descending) override;
    void DuplicateElements() override;
    void DisposeElements(int32_t first, int32_t count) override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    // A picture value is cloned and stored; any other value empties the element.
    void FromValue(const VValue& source, int32_t index = -1) override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;

private:
    VArrayImage(const VArrayImage& source);
};
