// Time values (kind 6): a signed count of seconds, a time of day or a
// duration. VHourInMem reads and writes the count owned elsewhere and never
// owns it; VHour holds it itself. Booleans are neither read nor written. A
// value without a datum pointer answers zero values, ignores setters and
// streams as 0.
#pragma once

#include "framework/core/VValue.h"

class VHourInMem : public VValueSingle {
public:
    // With clear, the datum becomes 0 and the value not null; without it
    // neither the datum nor the null flag is touched.
    VHourInMem(int32_t* datum, bool clear);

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

    // --- time of day ---
    // Hour x 3600 + minute x 60 + second of the local time, stored.
    void SetToCurrentTime();
    // Seconds / 3600, (seconds / 60) modulo 60, seconds modulo 60
    // (truncating toward zero).
    int32_t GetHours() const;
    int32_t GetMinutes() const;
    int32_t GetSeconds() const;
    // Rebuild the seconds from the two unchanged parts and the new one; the
    // null flag is not changed.
    void SetHours(int16_t hours);
    void SetMinutes(int16_t minutes);
    void SetSeconds(int16_t seconds);
    // "0000-00-00T" followed by the time's text in time format 1.
    void ToXMLDateTime(VString& out) const;

    int32_t* Datum() const { return fDatum; }

protected:
    void SetDatumPointer(int32_t* datum) { fDatum = datum; }
    // Writes hours x 3600 + minutes x 60 + seconds, leaving the null flag.
    void SetParts(int64_t hours, int64_t minutes, int64_t seconds);

private:
    int32_t Datum_() const { return fDatum != nullptr ? *fDatum : 0; }
    // Writes the datum and marks the value not null.
    void Store(int32_t value);

    int32_t* fDatum;
};

class VHour : public VHourInMem {
public:
    explicit VHour(int32_t value);
    VHour(const VHour& other);

    // The text turned into seconds by the engine bridge's conversion and
    // stored with SetLong; the source's null flag is not consulted.
    void FromVString(const VString& source, int32_t index = -1) override;
    // Copies the null flag; when not null, seconds = characters 12-13 x 3600
    // + 15-16 x 60 + 18-19 of an XML date-time text.
    void FromXMLText(const VString& text, int32_t index = -1);

private:
    int32_t fStorage = 0;
};
