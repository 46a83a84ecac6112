/*
 * Splits a count of seconds into hours, minutes and seconds and joins such parts again, for the
 * time-of-day calls and the XML date-time text. The three getters divide the stored value, and
 * each single-part setter reads the other two parts through them before SetParts writes the sum.
 * The XML reader ends in SetParts too, after setting the null flag itself.
 */
#include "framework/core/VHour.h"

#include "framework/core/VStr.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"

bool VHourInMem::GetBoolean(int32_t) const
{
    return false;
}

void VHourInMem::SetBoolean(bool, int32_t)
{
}

// --- time of day ---

void VHourInMem::SetToCurrentTime()
{
    VLocalDateTime now = GetLocalDateTimeNow();
    Store(now.hour * 3600 + now.minute * 60 + now.second);
}

int32_t VHourInMem::GetHours() const
{
    return Value() / 3600;
}

int32_t VHourInMem::GetMinutes() const
{
    return (Value() / 60) % 60;
}

int32_t VHourInMem::GetSeconds() const
{
    return Value() % 60;
}

void VHourInMem::SetParts(int64_t hours, int64_t minutes, int64_t seconds)
{
    // The sum is made in 64 bits and only then cut to its low 32, so large parts wrap instead of
    // overflowing.
    Put(LowLong(hours * 3600 + minutes * 60 + seconds));
}

void VHourInMem::SetHours(int16_t hours)
{
    SetParts(hours, GetMinutes(), GetSeconds());
}

void VHourInMem::SetMinutes(int16_t minutes)
{
    // With 3725 stored (1:02:05), setting 30 minutes gives 3600 + 1800 + 5 = 5405.
    SetParts(GetHours(), minutes, GetSeconds());
}

void VHourInMem::SetSeconds(int16_t seconds)
{
    SetParts(GetHours(), GetMinutes(), seconds);
}

void VHourInMem::ToXMLDateTime(VString& out) const
{
    VStr<80> time;
    TimeToValueText(Value(), /*format=*/1, time);
    out.FromCString("0000-00-00T", kSourceAnsi);
    out.CopyChars(time);
}

// --- owning form ---

void VHour::FromVString(const VString& source, int32_t)
{
    SetLong(TextToTimeSeconds(source), -1);
}

void VHour::FromXMLText(const VString& text, int32_t)
{
    SetNull(text.IsNull(-1));
    if (text.IsNull(-1))
        return;
    auto pair = [&text](int32_t first) {
        VStr<4> digits;
        for (int32_t position = first; position <= first + 1; ++position) {
            if (UniChar c = text.GetUniChar(position); c != 0)
                digits.AppendUniChar(c);
        }
        return int64_t(digits.GetLong(-1));
    };
    SetParts(pair(12), pair(15), pair(18));
}
