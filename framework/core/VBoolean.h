// Boolean values (kind 1): VBoolInMem reads and writes a byte owned
// elsewhere (0 false, any other value true) and never owns it; VBoolean
// holds the byte itself. A value without a datum pointer answers zero
// values, ignores setters and streams as false.
#pragma once

#include "framework/core/VValue.h"

class VBoolInMem : public VValueSingle {
public:
    // With clear, the byte becomes false and the value not null; without
    // it neither the byte nor the null flag is touched.
    VBoolInMem(uint8_t* datum, bool clear);

    VValue* Clone() const override;
    bool IsTypedValue() const override;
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

    uint8_t* Datum() const { return fDatum; }

protected:
    void SetDatumPointer(uint8_t* datum) { fDatum = datum; }

private:
    uint8_t Byte() const { return fDatum != nullptr ? *fDatum : 0; }
    // Writes the byte and marks the value not null.
    void Store(uint8_t byte);

    uint8_t* fDatum;
};

class VBoolean : public VBoolInMem {
public:
    explicit VBoolean(bool value);
    VBoolean(const VBoolean& other);

private:
    uint8_t fStorage = 0;
};
