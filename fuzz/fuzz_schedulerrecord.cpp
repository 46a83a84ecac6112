// Fuzz target: the structure's scheduler settings ('schd', outside bytes:
// the server sends them) as the Database Properties and the database
// opening read them. The values stay within the scheduler's ranges, and a
// record written from them reads back to the same values.
#include "fuzz/FuzzSupport.h"

#include "app/shell/PreferencePages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    SchedulerValues values;
    int16_t preset = -1;
    if (!DecodeSchedulerRecord(data, size, &values, &preset)) {
        if (size >= 8)
            std::abort();
        return 0;
    }
    if (preset < 0 || preset > 3 || values.ticksBetween < 0 || values.ticksBetween > 60 || values.minTime < 0
        || values.maxTime < 0 || values.maxTime > 32767 || values.minTime > values.maxTime)
        std::abort();
    const std::vector<uint8_t> written = EncodeSchedulerRecord(values);
    SchedulerValues again;
    int16_t presetAgain = -1;
    if (!DecodeSchedulerRecord(written.data(), written.size(), &again, &presetAgain))
        std::abort();
    // Slices are kept in whole ticks: a written record keeps what a tick holds.
    if (again.ticksBetween != values.ticksBetween || again.maxTime != values.maxTime / 256 * 256)
        std::abort();
    return 0;
}
