// Date values (kind 7): day, month and year as signed 16-bit fields, 0/0/0
// being the empty date. VDateInMem reads and writes a date record owned
// elsewhere and never owns it; VDate holds it itself. Stored dates are
// normalised (days past the month's end and months past 12 carry over) by
// exact day-number arithmetic. Dates read no number and write none. A value
// without a datum pointer answers the empty date, ignores setters and
// streams as 0/0/0.
#pragma once

#include "framework/core/VValue.h"

class VDateInMem : public VValueSingle {
public:
    // With clear, the date becomes 0/0/0 and the value not null; without
    // it neither the date nor the null flag is touched.
    VDateInMem(VDateRecord* datum, bool clear);

    VValue* Clone() const override;
    bool IsTypedValue() const override;
    void Clear() override;
    int32_t GetValueKind() const override;
    VDateRecord GetDate(int32_t index = -1) const override;
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;
    void SetDate(const VDateRecord* date, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;
    int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    const void* LoadFromPtr(const void* p, int32_t index = -1) override;
    void* SaveToPtr(void* p, int32_t index = -1) const override;
    int32_t GetSaveSize() const override;

    // --- calendar ---
    // The local date, stored.
    void SetToCurrentDate();
    // The day number of the date (1 January 2000 is 2451544).
    int32_t ToDayNumber() const;
    void FromDayNumber(int32_t dayNumber);
    // Seconds from 1 January of year 0 to the date at 0:00. Day 0 stands
    // for the last day of the previous month, months above 12 carry.
    int64_t ToSeconds() const;
    // The date that many whole days after 1 January of year 0.
    void FromSeconds(int64_t seconds);
    void Normalize();
    void AddToDate(int16_t years, int16_t months, int16_t days);
    // 0 Sunday .. 6 Saturday, the same in every time zone; 0 for a date
    // that normalises outside the years 1 to 9999.
    int32_t GetDayOfWeek() const;
    // Year > 0, month 1..12, day 1..the month's length.
    bool IsValid() const;
    // -1, 0, 1 by year, then month, then day.
    int32_t CompareToDate(const VDateRecord& date) const;
    // "yyyy-mm-ddT00:00:00", assigned as ANSI text.
    void ToXMLDateTime(VString& out) const;

    VDateRecord* Datum() const { return fDatum; }

    // The calendar arithmetic on plain records.
    static int32_t DayNumberOf(const VDateRecord& date);
    static VDateRecord DateOfDayNumber(int32_t dayNumber);
    static int64_t SecondsOf(const VDateRecord& date);
    static VDateRecord DateOfSeconds(int64_t seconds);
    static bool IsValidDate(const VDateRecord& date);
    static int32_t CompareDates(const VDateRecord& a, const VDateRecord& b);

protected:
    void SetDatumPointer(VDateRecord* datum) { fDatum = datum; }
    // Writes the date as it is, leaving the null flag.
    void Put(const VDateRecord& date);

private:
    VDateRecord Date() const { return fDatum != nullptr ? *fDatum : VDateRecord{0, 0, 0}; }

    VDateRecord* fDatum;
};

class VDate : public VDateInMem {
public:
    // The empty date, not null.
    VDate();
    explicit VDate(const VDateRecord& date);
    VDate(const VDate& other);

    // Copies the null flag; when not null, reads characters 1-4 as the year,
    // 6-7 as the month and 9-10 as the day; an invalid date becomes 0/0/0.
    void FromXMLText(const VString& text, int32_t index = -1);

private:
    VDateRecord fStorage = {0, 0, 0};
};
