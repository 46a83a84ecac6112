// The minimal standard generator over a process-wide seed.
#include "platform/toolbox/TbRandom.h"

namespace {

constexpr int64_t kModulus = 2147483647;
constexpr int64_t kMultiplier = 16807;

int32_t sSeed = 1;

} // namespace

int16_t TbRandom()
{
    // A 32-bit product would overflow for large seeds.
    sSeed = int32_t((int64_t(sSeed) * kMultiplier) % kModulus);
    int32_t value = sSeed & 0xFFFF;
    // 0x8000 would become -32,768, just below the promised range.
    if (value == 0x8000)
        value = 0;
    return int16_t(value);
}

void TbSetRandomSeed(int32_t seed)
{
    int64_t s = int64_t(seed) % kModulus;
    if (s < 0)
        s += kModulus;
    // A zero seed would stay zero forever, so 1 replaces it.
    sSeed = s == 0 ? 1 : int32_t(s);
}

int32_t TbRandomSeed()
{
    return sSeed;
}
