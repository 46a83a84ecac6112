// Money values (kind 11): a fixed-point amount with four decimal places,
// kept as the amount x 10000 in a 12-byte big long. SetLong and SetReal take
// whole units; the text, SetLong8, FromVString, the flattened form and the
// comparisons work on the scaled integer unchanged (the text of 3.0000 is
// "30000"). Every other value slot keeps the value defaults.
#pragma once

#include "framework/core/VBigLong.h"

// The amount is kept multiplied by this.
constexpr int32_t kMoneyScale = 10000;

class VMoney : public VValueSingle {
public:
    // An amount of 0, not null.
    VMoney();
    VMoney(const VMoney& other);

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    bool IsNumeric() const override;
    void Clear() override;
    int32_t GetValueKind() const override;
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;
    // The amount becomes value x 10000.
    void SetLong(int32_t value, int32_t index = -1) override;
    // Stores the scaled integer itself.
    void SetLong8(int64_t value, int32_t index = -1) override;
    // The real's shortest decimal form, cut after the fourth decimal (toward
    // zero): 2.75 gives 27500, -0.29 gives -2900. NaN and infinities give 0;
    // amounts beyond 12 bytes wrap.
    void SetReal(double value, int32_t index = -1) override;
    // Parses the scaled integer (see VBigLongInMem::FromVString).
    void FromVString(const VString& source, int32_t index = -1) override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    const void* LoadFromPtr(const void* p, int32_t index = -1) override;
    void* SaveToPtr(void* p, int32_t index = -1) const override;
    int32_t GetSaveSize() const override;

    // The amount x 10000.
    const VLong12& Amount() const { return fAmount; }

private:
    VLong12 fAmount;
};
