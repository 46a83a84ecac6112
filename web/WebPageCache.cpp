/*
 * Keeps file bytes in memory in a list that each hit reorders, and frees room by dropping entries
 * from the tail. Lookup, update and removal share one linear search by volume, folder and name,
 * with the name compared without regard to case. The running byte total changes with each
 * insertion and erasure, and both sides must charge the same cost for an entry. The limit starts
 * at 0, so an add is refused until CacheReset or CacheApplyLimit sets a larger one.
 */
#include "web/WebPageCache.h"

#include <algorithm>

#include "web/WebHelpers.h"

namespace {

constexpr uint32_t kAgeingHits = 0x3FFFFFFF;

} // namespace

WebPageCache& TheWebPageCache()
{
    static WebPageCache cache;
    return cache;
}

std::list<WebPageCache::Entry>::iterator WebPageCache::Find(const WebCacheRecord& record)
{
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
        if (it->record.volume == record.volume && it->record.folder == record.folder
            && EqualsNoCase(it->record.name, record.name))
            return it;
    return fEntries.end();
}

const std::vector<uint8_t>* WebPageCache::CacheLookup(WebCacheRecord* record, uint32_t now)
{
    auto it = Find(*record);
    const std::vector<uint8_t>* found = nullptr;
    if (it != fEntries.end()) {
        *record = it->record;
        it->lastHit = now;
        ++it->hits;
        // Moves toward the head past every entry with fewer hits.
        auto before = it;
        while (before != fEntries.begin() && std::prev(before)->hits < it->hits)
            --before;
        // Relinks the node without copying it, so the iterator and the entry's data stay valid for
        // the pointer returned below.
        if (before != it)
            fEntries.splice(before, fEntries, it);
        found = &it->data;
    }
    // The head has the highest count, so testing it is enough; halving every count keeps the order
    // and stops the counters from overflowing.
    if (!fEntries.empty() && fEntries.front().hits >= kAgeingHits)
        for (Entry& entry : fEntries)
            entry.hits /= 2;
    return found;
}

void WebPageCache::CacheUpdateRecord(const WebCacheRecord& record)
{
    auto it = Find(record);
    if (it != fEntries.end())
        it->record = record;
}

void WebPageCache::CacheRemove(const std::string& name, int16_t volume, int32_t folder)
{
    WebCacheRecord record;
    record.name = name;
    record.volume = volume;
    record.folder = folder;
    auto it = Find(record);
    if (it == fEntries.end())
        return;
    fUsed -= EntryCost(int64_t(it->data.size()));
    fEntries.erase(it);
}

bool WebPageCache::CacheMakeRoom(int64_t bytes)
{
    const int64_t cost = EntryCost(bytes);
    // Refused before anything is dropped: 100 data bytes cost 392, so a limit of 300 leaves the
    // present entries alone.
    if (fLimit < cost)
        return false;
    while (!fEntries.empty() && fLimit - fUsed < cost) {
        fUsed -= EntryCost(int64_t(fEntries.back().data.size()));
        fEntries.pop_back();
    }
    return fLimit - fUsed >= cost;
}

bool WebPageCache::WebCacheAdd(const WebCacheRecord& record, const uint8_t* data, size_t size, uint32_t now)
{
    if (!CacheMakeRoom(int64_t(size)))
        return false;
    // A duplicate goes only once the new entry fits, so a refused add keeps the old one.
    CacheRemove(record.name, record.volume, record.folder);
    Entry entry;
    entry.record = record;
    entry.lastHit = now;
    entry.data.assign(data, data + size);
    fUsed += EntryCost(int64_t(size));
    fEntries.push_back(std::move(entry));
    return true;
}

void WebPageCache::CacheClear()
{
    fEntries.clear();
    fUsed = 0;
    fLimit = 0;
}

void WebPageCache::CacheReset(int64_t limit)
{
    CacheClear();
    fLimit = limit < 0 ? 0 : limit;
}

void WebPageCache::CacheApplyLimit(int64_t limit)
{
    limit = std::max<int64_t>(limit, 0);
    while (!fEntries.empty() && fUsed > limit) {
        fUsed -= EntryCost(int64_t(fEntries.back().data.size()));
        fEntries.pop_back();
    }
    fLimit = limit;
}

int32_t WebPageCache::CacheUsage() const
{
    // Whole kilobytes are compared, so a smaller limit would divide by zero; 5000 of 10240 bytes
    // gives 4 * 100 / 10 = 40.
    if (fLimit < 1024)
        return 0;
    return int32_t((fUsed / 1024) * 100 / (fLimit / 1024));
}
