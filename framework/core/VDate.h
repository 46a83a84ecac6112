// Date values (kind 7): day, month and year as signed 16-bit fields, 0/0/0
// being the empty date. VDateInMem reads and writes a date record owned
// elsewhere and never owns it; VDate holds it itself. Stored dates are
// normalised (days past the month's end and months past 12 carry over) by
// exact day-number arithmetic. Dates read no number and write none. A value
// without a datum pointer answers the empty date, ignores setters and
// streams as 0/0/0. The datum, stream and flat forms are the scalars'
// common ones (VScalarValue.cpp); the conversions and calendar are here.
#pragma once

#include "framework/core/VScalarValue.h"

struct VDateTraits;

class VDateInMem : public VScalarValue<VDateRecord, VDateTraits> {
public:
    using VScalarValue::VScalarValue;

    VDateRecord GetDate(int32_t index = -1) const override;
    void GetText(VString& out, const VValueSingle* format = nullptr, int32_t index = -1) const override;
    void CopyToSingle(VValueSingle& target, int32_t index = -1) const override;
    void SetDate(const VDateRecord* date, int32_t index = -1) override;
    void FromVString(const VString& source, int32_t index = -1) override;
    void FromValue(const VValue& source, int32_t index = -1) override;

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

    // The calendar arithmetic on plain records.
    static int32_t DayNumberOf(const VDateRecord& date);
    static VDateRecord DateOfDayNumber(int32_t dayNumber);
    static int64_t SecondsOf(const VDateRecord& date);
    static VDateRecord DateOfSeconds(int64_t seconds);
    static bool IsValidDate(const VDateRecord& date);
    static int32_t CompareDates(const VDateRecord& a, const VDateRecord& b);
};

class VDate : public VScalarOwner<VDateInMem, VDateRecord> {
public:
    // The empty date, not null.
    VDate()
        : VScalarOwner(VDateRecord{0, 0, 0})
    {
    }
    using VScalarOwner::VScalarOwner;

    // Copies the null flag; when not null, reads characters 1-4 as the year,
    // 6-7 as the month and 9-10 as the day; an invalid date becomes 0/0/0.
    void FromXMLText(const VString& text, int32_t index = -1);
};
