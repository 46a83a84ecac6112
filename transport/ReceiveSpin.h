// How long a waiting receive reads before it sleeps, following what the
// spins before found (see SockGen::ReceiveWithin, its user): the whole
// spin while the processor is free, none once another process took it
// from a spin, with short trials now and then, less often each time the
// processor is taken again, to see whether it is free again.
#pragma once

#include <cstdint>

class ReceiveSpin {
public:
    // Brief: a reply a few microseconds away is taken without a wake-up,
    // and a wait for one further off sleeps in the kernel at once, so the
    // wait costs a few microseconds of processor, not the whole wait.
    static constexpr int64_t kLongestNanoseconds = 5000;
    static constexpr int64_t kTrialNanoseconds = 2000;
    // Giving up the processor for longer than this means another process ran.
    static constexpr int64_t kDisplacedNanoseconds = 60000;
    static constexpr int32_t kFirstTrialGap = 16;
    static constexpr int32_t kLastTrialGap = 4096;

    // How a spin ended.
    enum class Outcome {
        kThereBefore,   // the bytes were there at the first read
        kFound,         // bytes came while it read
        kRanOut,        // nothing came in its time
        kDisplaced,     // giving up the processor took longer than
                        // kDisplacedNanoseconds: another process ran
    };

    // The spin of the next receive (nanoseconds; 0: it sleeps at once).
    // Every such call but one that answers 0 is followed by End.
    int64_t Begin();
    void End(Outcome outcome);

    int32_t Microseconds() const { return int32_t(fNanoseconds / 1000); }
    // While there is no spin: the receives until the next trial (the last
    // of them tries).
    int32_t ReceivesUntilTrial() const { return fNanoseconds == 0 ? fUntilTrial : 0; }

private:
    int64_t fNanoseconds = kLongestNanoseconds;
    int32_t fUntilTrial = 0;
    int32_t fTrialGap = kFirstTrialGap;
    bool fTrial = false;
};
