// 64-bit integer values (kind 12): VLong8InMem reads and writes a signed
// 64-bit integer owned elsewhere and never owns it; VLong8 holds it itself.
// Narrower integers are sign-extended, reals truncated toward zero. A value
// without a datum pointer answers zero values, ignores setters and streams
// as 0.
#pragma once

#include "framework/core/VValue.h"

class VLong8InMem : public VValueSingle {
public:
    // With clear, the datum becomes 0 and the value not null; without it
    // neither the datum nor the null flag is touched.
    VLong8InMem(int64_t* datum, bool clear);

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    bool IsNumeric() const override;
    void Clear() override;
    int32_t GetValueKind() const override;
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
    void FromValueSingle(const VValueSingle& source, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    const void* LoadFromPtr(const void* p, int32_t index = -1) override;
    void* SaveToPtr(void* p, int32_t index = -1) const override;
    int32_t GetSaveSize() const override;

    int64_t* Datum() const { return fDatum; }

protected:
    void SetDatumPointer(int64_t* datum) { fDatum = datum; }

private:
    int64_t Datum_() const { return fDatum != nullptr ? *fDatum : 0; }
    // Writes the datum and marks the value not null.
    void Store(int64_t value);

    int64_t* fDatum;
};

class VLong8 : public VLong8InMem {
public:
    explicit VLong8(int64_t value);
    VLong8(const VLong8& other);

private:
    int64_t fStorage = 0;
};
