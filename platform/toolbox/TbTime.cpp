// Ticks from the operating system's monotonic clock.
#include "platform/toolbox/TbTime.h"

#include <time.h>

uint32_t TbTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ticks = uint64_t(now.tv_sec) * 60 + uint64_t(now.tv_nsec) * 60 / 1000000000;
    return uint32_t(ticks);
}
