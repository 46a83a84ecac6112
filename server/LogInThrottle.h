// Slows down guessing of passwords without letting a stranger lock a user
// out. Failed log-ins are counted per source address and per user; after a
// few in a row each further one makes the next attempt wait, the wait
// doubling up to a bound. An attempt made while it must wait is refused
// without its password being checked. The server never sleeps for it (it
// serves every link from one thread): refusing is the delay.
//
// Rules:
// 1. An address that keeps failing waits, whatever names it tries: a flood
//    of made-up names costs its sender, and new connections do not help.
// 2. A user's count is kept for the users that exist only; a name that
//    names nobody is counted against its address alone, so no number of
//    made-up names can push a real user's count out.
// 3. A user's wait holds for the addresses that failed for that user
//    (kept per user, the oldest dropped past a bound): a guesser spread
//    over many addresses gets one free check per address, while the user's
//    own address, which did not fail, is checked at once.
// 4. A success clears its address's count and its address from the user's;
//    a count is forgotten a while after its last failure.
// 5. Memory is bounded: past the bound of addresses the one that weighs
//    least (its wait over soonest, then the oldest) makes room.
#pragma once

#include <cstdint>
#include <map>

class LogInThrottle {
public:
    struct Limits {
        // Failures in a row that cost nothing.
        int32_t freeFailures = 3;
        // The longest wait, in seconds.
        uint32_t longestWait = 60;
        // A count is forgotten this long after its last failure (seconds).
        uint32_t memory = 15 * 60;
        // The most addresses counted at once.
        int32_t mostAddresses = 4096;
        // The most failing addresses kept per user.
        int32_t mostAddressesPerUser = 256;
    };

    void SetLimits(const Limits& limits) { fLimits = limits; }
    const Limits& CurrentLimits() const { return fLimits; }

    // Whether an attempt from the address for the user (0: a name that
    // names nobody) may be checked now (seconds of the server's clock).
    bool MayTry(uint32_t address, int16_t user, uint32_t now) const;
    // Records a failed attempt; the failures in a row of the address and
    // of the user (the larger) in *failures, the seconds the next attempt
    // from that address waits in *wait.
    void Failed(uint32_t address, int16_t user, uint32_t now, int32_t* failures, uint32_t* wait);
    void Succeeded(uint32_t address, int16_t user);

    int32_t CountAddresses() const { return int32_t(fAddresses.size()); }
    int32_t CountUsers() const { return int32_t(fUsers.size()); }

private:
    struct Count {
        int32_t failures = 0;
        uint32_t last = 0;    // the time of the last failure
        uint32_t until = 0;   // no attempt is checked before this time
    };
    struct UserCount {
        Count count;
        std::map<uint32_t, uint32_t> addresses;   // failing address -> its last failure
    };
    void Count1(Count* count, uint32_t now) const;
    void MakeRoomForAddress(uint32_t now);

    Limits fLimits;
    std::map<uint32_t, Count> fAddresses;
    std::map<int16_t, UserCount> fUsers;
};
