// The counts of failed log-ins and the waits they impose.
#include "server/LogInThrottle.h"

#include <algorithm>

namespace {

// A name's failures are forgotten this long after the last one (seconds).
constexpr uint32_t kNameMemory = 15 * 60;
// The most names counted at once.
constexpr size_t kMostNames = 4096;

} // namespace

bool LogInThrottle::MayTry(int16_t client, const std::string& name, uint32_t now) const
{
    auto link = fClients.find(client);
    if (link != fClients.end() && now < link->second.until)
        return false;
    auto named = fNames.find(name);
    return named == fNames.end() || now >= named->second.until;
}

void LogInThrottle::Count1(Count* count, uint32_t now)
{
    if (count->failures > 0 && now - count->last > kNameMemory)
        count->failures = 0;
    ++count->failures;
    count->last = now;
    count->until = now;
    if (count->failures > kFreeFailures) {
        const int32_t doublings = std::min<int32_t>(count->failures - kFreeFailures - 1, 16);
        count->until = now + std::min<uint32_t>(uint32_t(1) << doublings, kLongestWait);
    }
}

void LogInThrottle::Failed(int16_t client, const std::string& name, uint32_t now, int32_t* failures,
    uint32_t* wait)
{
    Count& link = fClients[client];
    Count1(&link, now);
    int32_t most = link.failures;
    uint32_t until = link.until;
    if (fNames.size() >= kMostNames)
        ForgetOldNames(now);
    auto named = fNames.find(name);
    if (named == fNames.end() && fNames.size() < kMostNames)
        named = fNames.emplace(name, Count()).first;
    if (named != fNames.end()) {
        Count1(&named->second, now);
        most = std::max(most, named->second.failures);
        until = std::max(until, named->second.until);
    }
    *failures = most;
    *wait = until - now;
}

void LogInThrottle::Succeeded(int16_t client, const std::string& name)
{
    fClients.erase(client);
    fNames.erase(name);
}

void LogInThrottle::ForgetOldNames(uint32_t now)
{
    std::erase_if(fNames, [now](const auto& entry) { return now - entry.second.last > kNameMemory; });
}
