// Scheduler presets.
#include "structure/SchedulerPresets.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

struct Preset {
    int32_t ticksBetween;
    int32_t minimumSlice;
    int32_t maximumSlice;
};

constexpr Preset kPresets[3] = {{0, 256, 4096}, {0, 0, 256}, {5, 0, 256}};
constexpr Preset kOldPresets[3] = {{0, 256, 4096}, {0, 0, 2048}, {5, 0, 256}};

SchedulerAccountingHooks sHooks = {};

const HookTableRegistration kSchedulerAccountingHooksRegistration(
    "SchedulerAccountingHooks", [] { return AnyHookSet(sHooks.category, sHooks.nesting); });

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

void SetSchedulerAccountingHooks(const SchedulerAccountingHooks& hooks)
{
    sHooks = hooks;
}

int16_t GetSchedulerAccountingCategory()
{
    return sHooks.category != nullptr ? sHooks.category(sHooks.context) : 0;
}

bool IsSchedulerAtBaseLevel()
{
    return sHooks.nesting == nullptr || sHooks.nesting(sHooks.context) == 1;
}
