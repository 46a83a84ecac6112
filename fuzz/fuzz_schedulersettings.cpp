// Fuzz target: the structure's scheduler settings record ('schd'), read in
// host order as the structure layer hands it. Whatever it holds, the
// settings read stay within the scheduler's bounds, and writing them gives
// a record that reads back the same.
#include "structure/SchedulerPresets.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> record(data, data + size);
    StructureSchedulerSettings settings;
    if (!DecodeSchedulerSettings(record.empty() ? nullptr : record.data(), int32_t(record.size()), &settings))
        return 0;
    if (settings.ticksBetween < 0 || settings.ticksBetween > 60 || settings.minimumSlice < 0
        || settings.minimumSlice > 255 * 256)
        std::abort();
    uint8_t written[kSchedulerSettingsSize];
    if (!EncodeSchedulerSettings(settings, written, kSchedulerSettingsSize))
        return 0;
    StructureSchedulerSettings back;
    if (!DecodeSchedulerSettings(written, kSchedulerSettingsSize, &back) || back.ticksBetween != settings.ticksBetween
        || back.maximumSlice != settings.maximumSlice || back.minimumSlice != settings.minimumSlice)
        std::abort();
    return 0;
}
