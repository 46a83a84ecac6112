// The scheduler's time-slice presets a structure may choose ('schd'): ticks
// between scheduler steps, the minimum and the maximum slice (slices in
// 1/256 of a tick); number 3 means custom values. Older records carry no
// preset number and are classified by the older table.
#pragma once

#include <cstdint>

constexpr int16_t kSchedulerPresetCustom = 3;

// Preset 0, 1 or 2: its values; any other number: all three 0.
void GetSchedulerPreset(int16_t preset, int32_t* ticksBetween, int32_t* minimumSlice, int32_t* maximumSlice);
// The first preset whose three values are the given ones; 3 when none.
int16_t FindSchedulerPreset(int32_t ticksBetween, int32_t minimumSlice, int32_t maximumSlice);
int16_t FindSchedulerPresetOld(int32_t ticksBetween, int32_t minimumSlice, int32_t maximumSlice);

// The structure's scheduler settings ('schd', id 3): ticks between steps
// and the minimum and maximum slices in 1/256 tick.
constexpr uint32_t kSchedulerSettingsType = 0x73636864;   // 'schd'
constexpr int16_t kSchedulerSettingsId = 3;
constexpr int32_t kSchedulerSettingsSize = 26;
struct StructureSchedulerSettings {
    int32_t ticksBetween = 0;
    int32_t minimumSlice = 0;
    int32_t maximumSlice = 256;
};
// The settings a stored record (host order) gives: the stored preset, or
// the one the stored values match, replaces the values unless it is the
// custom one (a preset number out of range counts as custom); ticks
// between steps are kept to 0..60, the slices to 0..32512 (127 ticks), and a minimum
// above the maximum is the maximum. *preset (when given) is the preset the
// record names. False (nothing changed) for a record shorter than its
// four words.
bool DecodeSchedulerSettings(const uint8_t* data, int32_t size, StructureSchedulerSettings* settings,
    int16_t* preset = nullptr);
// The stored record of the settings (kSchedulerSettingsSize bytes, host
// order). False, nothing written, when a value does not fit its word.
bool EncodeSchedulerSettings(const StructureSchedulerSettings& settings, uint8_t* data, int32_t size);
// Reads the open structure's settings (a negative id reads id 3). A missing
// resource leaves the settings as they are: 0 when the structure answered
// that it has none, else the error, with the defaults (0, 0, 256) set.
int16_t ReadSchedulerSettings(int16_t id, StructureSchedulerSettings* settings);
// Writes them (a negative id writes id 3); the resource layer's error.
int16_t WriteSchedulerSettings(int16_t id, const StructureSchedulerSettings& settings);
