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

// The scheduler's load statistics, as the shell keeps them: its current
// category and the nesting counter of timed sections (1 at start). Unset,
// category 0 and the base level.
struct SchedulerAccountingHooks {
    int16_t (*category)(void* context);
    int32_t (*nesting)(void* context);
    void* context;
};
void SetSchedulerAccountingHooks(const SchedulerAccountingHooks& hooks);
int16_t GetSchedulerAccountingCategory();
bool IsSchedulerAtBaseLevel();
