// The tick arithmetic of the TCP component's timers (keep-alives, idle
// time-outs, the log-in time, a dropped connection's take-over). The tick
// clock (TcpTicks) wraps in 32 bits, and a peer announces any 32-bit
// time-out in its keep-alives: every difference here is taken modulo 2^32
// and every time-out is clamped to kTcpLongestTimeoutTicks, so no sum or
// difference of ticks overflows, whatever a peer sends. Layer: transport.
#pragma once

#include <cstdint>

// The longest idle time-out a connection keeps: a day. Longer ones (a
// peer's keep-alive, a receive's time-out in seconds) are taken as a day;
// the 'time' option gives at most some three hours.
constexpr int32_t kTcpLongestTimeoutTicks = 24 * 3600 * 60;

// The ticks from earlier to now on the wrapping clock (negative when
// earlier is later than now); right for spans under 2^31 ticks (a year).
constexpr int32_t TcpTicksSince(int32_t earlier, int32_t now)
{
    return int32_t(uint32_t(now) - uint32_t(earlier));
}

// The tick that many ticks after tick on the wrapping clock (ticks within
// +-kTcpLongestTimeoutTicks, clamped).
constexpr int32_t TcpTickAfter(int32_t tick, int64_t ticks)
{
    const int64_t bounded = ticks < -kTcpLongestTimeoutTicks ? -kTcpLongestTimeoutTicks
        : ticks > kTcpLongestTimeoutTicks                   ? kTcpLongestTimeoutTicks
                                                            : ticks;
    return int32_t(uint32_t(tick) + uint32_t(int32_t(bounded)));
}

// A time-out in ticks as a connection keeps it: 0 (none) for 0 or less,
// at most kTcpLongestTimeoutTicks.
constexpr int32_t TcpTimeoutTicks(int64_t ticks)
{
    return ticks <= 0 ? 0 : ticks > kTcpLongestTimeoutTicks ? kTcpLongestTimeoutTicks : int32_t(ticks);
}

// A time-out given in seconds, as ticks (clamped as above).
constexpr int32_t TcpTimeoutTicksFromSeconds(int64_t seconds)
{
    return seconds <= 0 ? 0
        : seconds > kTcpLongestTimeoutTicks / 60 ? kTcpLongestTimeoutTicks
                                                 : int32_t(seconds * 60);
}

// The ticks from now until a timer set span ticks after start is due (0
// or less: due), computed in 64 bits.
constexpr int64_t TcpTicksUntil(int32_t start, int64_t span, int32_t now)
{
    return span - int64_t(TcpTicksSince(start, now));
}
