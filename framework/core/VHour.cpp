#include "framework/core/VHour.h"

#include "framework/core/VStr.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"
#include "framework/core/VStream.h"

#include <cstring>

VHourInMem::VHourInMem(int32_t* datum, bool clear)
    : fDatum(datum)
{
    if (clear)
        Clear();
}

VValue* VHourInMem::Clone() const
{
    return new VHour(Datum_());
}

bool VHourInMem::IsTypedValue() const
{
    return true;
}

bool VHourInMem::IsNumeric() const
{
    return false;
}

void VHourInMem::Clear()
{
    if (fDatum != nullptr)
        *fDatum = 0;
    SetNull(false);
}

int32_t VHourInMem::GetValueKind() const
{
    return kValueTime;
}

void VHourInMem::Store(int32_t value)
{
    if (fDatum == nullptr)
        return;
    *fDatum = value;
    SetNull(false);
}

// --- getters ---

bool VHourInMem::GetBoolean(int32_t) const
{
    return false;
}

int16_t VHourInMem::GetWord(int32_t) const
{
    return LowWord(Datum_());
}

int32_t VHourInMem::GetLong(int32_t) const
{
    return Datum_();
}

int64_t VHourInMem::GetLong8(int32_t) const
{
    return Datum_();
}

int32_t VHourInMem::GetTime(int32_t) const
{
    return Datum_();
}

double VHourInMem::GetReal(int32_t) const
{
    return double(Datum_());
}

void VHourInMem::CopyTo(VValue& target, int32_t) const
{
    target.SetLong(Datum_(), -1);
}

void VHourInMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    TimeToValueText(Datum_(), FormatNumberOf(format), out);
}

void VHourInMem::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.SetTime(Datum_(), -1);
}

// --- setters ---

void VHourInMem::SetBoolean(bool, int32_t)
{
}

void VHourInMem::SetWord(int16_t value, int32_t)
{
    Store(value);
}

void VHourInMem::SetLong(int32_t value, int32_t)
{
    Store(value);
}

void VHourInMem::SetLong8(int64_t value, int32_t)
{
    Store(LowLong(value));
}

void VHourInMem::SetTime(int32_t seconds, int32_t)
{
    Store(seconds);
}

void VHourInMem::SetReal(double value, int32_t)
{
    Store(TruncateRealToLong(value));
}

void VHourInMem::FromValueSingle(const VValueSingle& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetLong(-1));
}

void VHourInMem::FromVString(const VString& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(TruncateRealToLong(source.GetReal(-1)));
}

void VHourInMem::FromValue(const VValue& source, int32_t index)
{
    Store(source.GetTime(index));
    SetNull(source.IsNull(index));
}

int32_t VHourInMem::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    int32_t mine = Datum_();
    int32_t theirs = other.GetTime(-1);
    return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
}

// --- streams and flattening ---

int16_t VHourInMem::ReadFromStream(VStream& stream, int32_t)
{
    int32_t v = 0;
    if (stream.GetLong(&v) == 0 && fDatum != nullptr)
        *fDatum = v;
    return stream.GetError();
}

int16_t VHourInMem::WriteToStream(VStream& stream, int32_t tag) const
{
    if (tag == kTagValue)
        stream.PutLong(kValueTime);
    stream.PutLong(Datum_());
    return stream.GetError();
}

const void* VHourInMem::LoadFromPtr(const void* p, int32_t)
{
    if (fDatum != nullptr)
        std::memcpy(fDatum, p, sizeof(int32_t));
    SetNull(false);
    return static_cast<const char*>(p) + sizeof(int32_t);
}

void* VHourInMem::SaveToPtr(void* p, int32_t) const
{
    int32_t value = Datum_();
    std::memcpy(p, &value, sizeof(int32_t));
    return static_cast<char*>(p) + sizeof(int32_t);
}

int32_t VHourInMem::GetSaveSize() const
{
    return 4;
}

// --- time of day ---

void VHourInMem::SetToCurrentTime()
{
    VLocalDateTime now = GetLocalDateTimeNow();
    Store(now.hour * 3600 + now.minute * 60 + now.second);
}

int32_t VHourInMem::GetHours() const
{
    return Datum_() / 3600;
}

int32_t VHourInMem::GetMinutes() const
{
    return (Datum_() / 60) % 60;
}

int32_t VHourInMem::GetSeconds() const
{
    return Datum_() % 60;
}

void VHourInMem::SetParts(int64_t hours, int64_t minutes, int64_t seconds)
{
    if (fDatum != nullptr)
        *fDatum = LowLong(hours * 3600 + minutes * 60 + seconds);
}

void VHourInMem::SetHours(int16_t hours)
{
    SetParts(hours, GetMinutes(), GetSeconds());
}

void VHourInMem::SetMinutes(int16_t minutes)
{
    SetParts(GetHours(), minutes, GetSeconds());
}

void VHourInMem::SetSeconds(int16_t seconds)
{
    SetParts(GetHours(), GetMinutes(), seconds);
}

void VHourInMem::ToXMLDateTime(VString& out) const
{
    VStr<80> time;
    TimeToValueText(Datum_(), /*format=*/1, time);
    out.FromCString("0000-00-00T", kSourceAnsi);
    out.CopyChars(time);
}

// --- owning form ---

VHour::VHour(int32_t value)
    : VHourInMem(&fStorage, /*clear=*/false)
{
    fStorage = value;
    SetNullFlag(false);
}

VHour::VHour(const VHour& other)
    : VHourInMem(other)
    , fStorage(other.Datum() != nullptr ? *other.Datum() : 0)
{
    SetDatumPointer(&fStorage);
}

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
