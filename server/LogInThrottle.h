// Slows down guessing of passwords: failed log-ins are counted per link and
// per user name, and after a few in a row each further one makes the next
// attempt on that link, and for that name on any link, wait, the wait
// doubling up to a bound. An attempt made while it must wait is refused
// without its password being checked. The server never sleeps for it (it
// serves every link from one thread): refusing is the delay. A success
// clears the counts of its link and name; a name's count is forgotten a
// while after its last failure, and the names kept are bounded, so a flood
// of made-up names cannot grow the table without end.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class LogInThrottle {
public:
    // Failures in a row that cost nothing.
    static constexpr int32_t kFreeFailures = 3;
    // The longest wait, in seconds.
    static constexpr uint32_t kLongestWait = 60;

    // Whether an attempt of the link for the name may be checked now
    // (seconds of the server's clock).
    bool MayTry(int16_t client, const std::string& name, uint32_t now) const;
    // Records a failed attempt; the failures in a row of the link and of
    // the name (the larger) in *failures, the seconds the next attempt
    // waits in *wait.
    void Failed(int16_t client, const std::string& name, uint32_t now, int32_t* failures, uint32_t* wait);
    void Succeeded(int16_t client, const std::string& name);
    void DropClient(int16_t client) { fClients.erase(client); }

private:
    struct Count {
        int32_t failures = 0;
        uint32_t last = 0;    // the time of the last failure
        uint32_t until = 0;   // no attempt is checked before this time
    };
    static void Count1(Count* count, uint32_t now);
    void ForgetOldNames(uint32_t now);

    std::map<int16_t, Count> fClients;
    std::map<std::string, Count> fNames;
};
