// Time values (kind 6): a signed count of seconds, a time of day or a
// duration. VHourInMem reads and writes the count owned elsewhere and never
// owns it; VHour holds it itself. Booleans are neither read nor written. A
// value without a datum pointer answers zero values, ignores setters and
// streams as 0. The conversions and streams are the scalars' common ones
// (VScalarValue.cpp); the time of day is here.
#pragma once

#include "framework/core/VScalarValue.h"

struct VHourTraits;

class VHourInMem : public VScalarNumber<int32_t, VHourTraits> {
public:
    using VScalarNumber::VScalarNumber;

    // False, whatever the count; setting a boolean changes nothing.
    bool GetBoolean(int32_t index = -1) const override;
    void SetBoolean(bool value, int32_t index = -1) override;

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

protected:
    // Writes hours x 3600 + minutes x 60 + seconds, leaving the null flag.
    void SetParts(int64_t hours, int64_t minutes, int64_t seconds);
};

class VHour : public VScalarOwner<VHourInMem, int32_t> {
public:
    using VScalarOwner::VScalarOwner;

    // The text turned into seconds by the engine bridge's conversion and
    // stored with SetLong; the source's null flag is not consulted.
    void FromVString(const VString& source, int32_t index = -1) override;
    // Copies the null flag; when not null, seconds = characters 12-13 x 3600
    // + 15-16 x 60 + 18-19 of an XML date-time text.
    void FromXMLText(const VString& text, int32_t index = -1);
};
