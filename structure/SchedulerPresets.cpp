// Scheduler presets.
#include "structure/SchedulerPresets.h"

#include <algorithm>

#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbMemory.h"

#include <climits>
#include <cstring>

namespace {

// Slices are in 1/256 tick, so {0, 256, 4096} means slices of 1 to 16 ticks.
struct Preset {
    int32_t ticksBetween;
    int32_t minimumSlice;
    int32_t maximumSlice;
};

constexpr Preset kPresets[3] = {{0, 256, 4096}, {0, 0, 256}, {5, 0, 256}};
// Differs from kPresets only in preset 1, whose maximum here is 2048 (8 ticks) instead of 256.
constexpr Preset kOldPresets[3] = {{0, 256, 4096}, {0, 0, 2048}, {5, 0, 256}};

// All three values must be equal. The row index is the preset number that records store, so the
// order of a table's rows must not change.
int16_t Find(const Preset (&table)[3], int32_t ticksBetween, int32_t minimumSlice, int32_t maximumSlice)
{
    for (int16_t i = 0; i < 3; ++i) {
        const Preset& p = table[i];
        if (p.ticksBetween == ticksBetween && p.minimumSlice == minimumSlice && p.maximumSlice == maximumSlice)
            return i;
    }
    return kSchedulerPresetCustom;
}

} // namespace

void GetSchedulerPreset(int16_t preset, int32_t* ticksBetween, int32_t* minimumSlice, int32_t* maximumSlice)
{
    // The custom number 3 gives zeros too, so a caller holding custom values must not pass it here
    // or it loses them.
    Preset p = preset >= 0 && preset <= 2 ? kPresets[preset] : Preset{0, 0, 0};
    *ticksBetween = p.ticksBetween;
    *minimumSlice = p.minimumSlice;
    *maximumSlice = p.maximumSlice;
}

int16_t FindSchedulerPreset(int32_t ticksBetween, int32_t minimumSlice, int32_t maximumSlice)
{
    return Find(kPresets, ticksBetween, minimumSlice, maximumSlice);
}

int16_t FindSchedulerPresetOld(int32_t ticksBetween, int32_t minimumSlice, int32_t maximumSlice)
{
    return Find(kOldPresets, ticksBetween, minimumSlice, maximumSlice);
}

namespace {

int16_t SettingsWord(const uint8_t* data, int32_t at)
{
    int16_t v;
    // Copied as bytes because the word's address need not be aligned for a 16-bit read.
    std::memcpy(&v, data + at, 2);
    return v;
}

void PutSettingsWord(uint8_t* data, int32_t at, int32_t value)
{
    // Keeps only the low 16 bits, so a value must pass FitsSettingsWord before it comes here.
    const auto v = int16_t(value);
    std::memcpy(data + at, &v, 2);
}

bool FitsSettingsWord(int32_t value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

} // namespace

bool DecodeSchedulerSettings(const uint8_t* data, int32_t size, StructureSchedulerSettings* settings,
    int16_t* named)
{
    if (data == nullptr || settings == nullptr || size < 8)
        return false;
    StructureSchedulerSettings read;
    read.ticksBetween = SettingsWord(data, 0);
    // The maximum is stored in whole ticks: a word of 16 becomes 4096.
    read.maximumSlice = int32_t(SettingsWord(data, 2)) * 256;
    // Only the low byte counts, so the minimum starts out as 0 to 255 ticks and is never negative.
    read.minimumSlice = int32_t(uint8_t(SettingsWord(data, 4) & 0xFF)) * 256;
    const int16_t stored = SettingsWord(data, 6);
    // The stored number is one above the preset: 1 is preset 0 and 4 is custom. With 0 or less the
    // record names none, and its values are matched against the older table.
    int16_t preset = stored > 0 ? int16_t(stored - 1)
                                : FindSchedulerPresetOld(read.ticksBetween, read.minimumSlice, read.maximumSlice);
    if (preset < 0 || preset > kSchedulerPresetCustom)
        preset = kSchedulerPresetCustom;
    // The values come from the current table even when the older one matched: the words 0, 8, 0, 0
    // read as a maximum of 2048, match old preset 1 and end with a maximum of 256.
    if (preset != kSchedulerPresetCustom)
        GetSchedulerPreset(preset, &read.ticksBetween, &read.minimumSlice, &read.maximumSlice);
    if (read.ticksBetween < 0)
        read.ticksBetween = 0;
    if (read.ticksBetween > 60)
        read.ticksBetween = 60;
    // Whole ticks up to the most the scheduler's 16-bit field holds, so that
    // the record written back reads the same.
    read.maximumSlice = std::clamp<int32_t>(read.maximumSlice, 0, INT16_MAX / 256 * 256);
    // Must follow the clamp of the maximum, which is the upper bound here and has to be 0 or more:
    // a minimum of 65280 with a maximum of 4096 becomes 4096.
    read.minimumSlice = std::clamp<int32_t>(read.minimumSlice, 0, read.maximumSlice);
    *settings = read;
    if (named != nullptr)
        *named = preset;
    return true;
}

bool EncodeSchedulerSettings(const StructureSchedulerSettings& settings, uint8_t* data, int32_t size)
{
    if (data == nullptr || size < kSchedulerSettingsSize)
        return false;
    // The shift drops fractions of a tick: 300 is written as 1 and reads back as 256.
    const int32_t maximum = settings.maximumSlice >> 8;
    const int32_t minimum = settings.minimumSlice >> 8;
    if (!FitsSettingsWord(settings.ticksBetween) || !FitsSettingsWord(maximum) || !FitsSettingsWord(minimum))
        return false;
    std::memset(data, 0, size_t(kSchedulerSettingsSize));
    PutSettingsWord(data, 0, settings.ticksBetween);
    PutSettingsWord(data, 2, maximum);
    PutSettingsWord(data, 4, minimum);
    // Custom gives 3 + 1 = 4, a positive number, so decoding keeps the values and does not try the
    // older table.
    PutSettingsWord(data, 6,
        FindSchedulerPreset(settings.ticksBetween, settings.minimumSlice, settings.maximumSlice) + 1);
    return true;
}

int16_t ReadSchedulerSettings(int16_t id, StructureSchedulerSettings* settings)
{
    if (settings == nullptr)
        return -50;
    if (id < 0)
        id = kSchedulerSettingsId;
    Handle resource = PseudoGetResource(kSchedulerSettingsType, id, false);
    if (resource == nullptr || *resource == nullptr) {
        const int16_t err = PseudoResError;
        if (err != 0)
            *settings = StructureSchedulerSettings();
        return err;
    }
    // A damaged record leaves the settings as they are.
    (void)DecodeSchedulerSettings(reinterpret_cast<const uint8_t*>(*resource), TbGetHandleSize(resource),
        settings);
    return 0;
}

int16_t WriteSchedulerSettings(int16_t id, const StructureSchedulerSettings& settings)
{
    if (id < 0)
        id = kSchedulerSettingsId;
    uint8_t record[kSchedulerSettingsSize];
    // Encoded before the resource is looked up, so settings that do not fit leave the stored
    // record untouched.
    if (!EncodeSchedulerSettings(settings, record, kSchedulerSettingsSize))
        return -50;
    Handle resource = PseudoGetResource(kSchedulerSettingsType, id, false);
    const bool added = resource == nullptr || *resource == nullptr;
    if (added) {
        resource = TbNewHandle(kSchedulerSettingsSize);
        if (resource == nullptr)
            return -108;
    } else if (TbGetHandleSize(resource) < kSchedulerSettingsSize) {
        TbSetHandleSize(resource, kSchedulerSettingsSize);
        // The size is read again to learn whether the resize succeeded.
        if (TbGetHandleSize(resource) < kSchedulerSettingsSize)
            return -108;
    }
    // The handle is dereferenced only now because resizing may move its block. In a longer record
    // the bytes after the first 26 stay as they were.
    std::memcpy(*resource, record, sizeof record);
    if (added)
        PseudoAddResource(OwnedHandle(resource), kSchedulerSettingsType, id);   // the file's from here on
    if (PseudoResError == 0)
        PseudoWriteResource(resource);
    return PseudoResError;
}
