// The one place where the scalar values meet the text forms and system
// services: reals to text, the texts of dates and times by format number,
// the display formats, the local date and time, and text to time. The
// scalar classes call only these functions.
#pragma once

#include "framework/core/VValue.h"

// The local date and time as the system gives it: eight 16-bit fields.
struct VLocalDateTime {
    int16_t year;
    int16_t month;
    int16_t day;
    int16_t dayOfWeek;     // 0 Sunday .. 6 Saturday
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t milliseconds;
};

// The utility layer's text of a real (the system's decimal separator, the
// noise of binary fractions removed), assigned as Mac Roman text.
void RealToValueText(double value, VString& out);
// The time's and the date's text in a format number.
void TimeToValueText(int32_t seconds, int32_t format, VString& out);
void DateToValueText(const VDateRecord& date, int32_t format, VString& out);
// The format number a format value stands for: its GetLong, 0 without one.
int32_t FormatNumberOf(const VValueSingle* format);
// Lay a value's text into a display format (numbers, texts); nothing
// happens without a format or with a format that is not a string.
void ApplyNumberDisplayFormat(VString& text, const VValueSingle* format);
void ApplyTextDisplayFormat(VString& text, const VValueSingle* format);

VLocalDateTime GetLocalDateTimeNow();
// Seconds of a time text by the engine bridge's text-to-time conversion
// (the utility layer's TextToTime until the bridge registers); 0 for a text
// that is not a time.
int32_t TextToTimeSeconds(const VString& text);
