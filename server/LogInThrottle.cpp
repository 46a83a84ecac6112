// The counts of failed log-ins and the waits they impose.
#include "server/LogInThrottle.h"

#include <algorithm>

bool LogInThrottle::MayTry(uint32_t address, int16_t user, uint32_t now) const
{
    auto from = fAddresses.find(address);
    if (from != fAddresses.end() && now < from->second.until)
        return false;
    if (user == 0)
        return true;
    auto named = fUsers.find(user);
    return named == fUsers.end() || now >= named->second.count.until
        || named->second.addresses.count(address) == 0;
}

void LogInThrottle::Count1(Count* count, uint32_t now) const
{
    if (count->failures > 0 && now - count->last > fLimits.memory)
        count->failures = 0;
    ++count->failures;
    count->last = now;
    count->until = now;
    if (count->failures > fLimits.freeFailures) {
        const int32_t doublings = std::min<int32_t>(count->failures - fLimits.freeFailures - 1, 16);
        // The clock counts whole seconds: one more makes a wait of n seconds
        // last at least n, where a failure late in a second would have
        // seen a one-second wait end at once.
        count->until = now + 1 + std::min<uint32_t>(uint32_t(1) << doublings, fLimits.longestWait);
    }
}

// The forgotten counts go first; then, while the table is still at its
// bound, the address whose wait ends soonest (the oldest of those).
void LogInThrottle::MakeRoomForAddress(uint32_t now)
{
    const uint32_t memory = fLimits.memory;
    std::erase_if(fAddresses, [now, memory](const auto& entry) { return now - entry.second.last > memory; });
    while (!fAddresses.empty() && int32_t(fAddresses.size()) >= fLimits.mostAddresses) {
        auto lightest = std::min_element(fAddresses.begin(), fAddresses.end(), [](const auto& a, const auto& b) {
            return a.second.until != b.second.until ? a.second.until < b.second.until
                                                    : a.second.last < b.second.last;
        });
        fAddresses.erase(lightest);
    }
}

void LogInThrottle::Failed(uint32_t address, int16_t user, uint32_t now, int32_t* failures, uint32_t* wait)
{
    if (fAddresses.count(address) == 0 && int32_t(fAddresses.size()) >= std::max(fLimits.mostAddresses, 1))
        MakeRoomForAddress(now);
    Count& from = fAddresses[address];
    Count1(&from, now);
    int32_t most = from.failures;
    uint32_t until = from.until;
    if (user != 0) {
        UserCount& named = fUsers[user];
        Count1(&named.count, now);
        named.addresses[address] = now;
        while (int32_t(named.addresses.size()) > std::max(fLimits.mostAddressesPerUser, 1)) {
            auto oldest = std::min_element(named.addresses.begin(), named.addresses.end(),
                [](const auto& a, const auto& b) { return a.second < b.second; });
            named.addresses.erase(oldest);
        }
        most = std::max(most, named.count.failures);
        until = std::max(until, named.count.until);
    }
    *failures = most;
    *wait = until - now;
}

void LogInThrottle::Succeeded(uint32_t address, int16_t user)
{
    fAddresses.erase(address);
    auto named = fUsers.find(user);
    if (named == fUsers.end())
        return;
    named->second.addresses.erase(address);
    if (named->second.addresses.empty())
        fUsers.erase(named);
}
