// The web server's page cache: one process-wide memory cache of the static
// files it sends, ordered by hit count (most hits first); when room is
// needed the least-hit entries go first. An entry counts its data and a
// 290-byte header, rounded to 4 bytes, against the limit. A data pointer
// handed out by CacheLookup is valid only until the cache changes (until the
// caller yields). One thread: changed only between yields.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The file record an entry keeps with its data.
struct WebCacheRecord {
    uint32_t checkTime = 0;     // the clock's seconds of the last freshness check
    int64_t catalogDate = 0;    // the file's modification time (seconds since 1970)
    int16_t volume = 0;
    int32_t folder = 0;
    std::string name;           // the URL path, at most 255 characters
};

class WebPageCache {
public:
    struct Entry {
        WebCacheRecord record;
        uint32_t lastHit = 0;
        uint32_t hits = 0;
        std::vector<uint8_t> data;
    };

    // The rounded size of an entry of that many data bytes.
    static int64_t EntryCost(int64_t bytes) { return (bytes + 293) & ~int64_t(3); }

    // The entry's data on a hit (its record copied back, its hit counted);
    // null on a miss.
    const std::vector<uint8_t>* CacheLookup(WebCacheRecord* record, uint32_t now);
    void CacheUpdateRecord(const WebCacheRecord& record);
    void CacheRemove(const std::string& name, int16_t volume, int32_t folder);
    // Frees room for an entry of that many bytes; false when it cannot fit.
    bool CacheMakeRoom(int64_t bytes);
    // Adds an entry at the tail when there is room; false otherwise.
    bool WebCacheAdd(const WebCacheRecord& record, const uint8_t* data, size_t size, uint32_t now);
    // Frees every entry; the limit becomes 0.
    void CacheClear();
    // Clears and sets the limit.
    void CacheReset(int64_t limit);
    // A new limit for the entries there are: a lower one first drops the
    // entries with the fewest hits until the rest fit under it (0: all).
    void CacheApplyLimit(int64_t limit);

    int64_t Limit() const { return fLimit; }
    int64_t Used() const { return fUsed; }
    int32_t Count() const { return int32_t(fEntries.size()); }
    // Percent of the limit used, 0 when the cache is off.
    int32_t CacheUsage() const;
    // From the head: the names and hit counts.
    const std::list<Entry>& Entries() const { return fEntries; }

private:
    std::list<Entry>::iterator Find(const WebCacheRecord& record);

    int64_t fLimit = 0;
    int64_t fUsed = 0;
    std::list<Entry> fEntries;
};

// The server's one cache.
WebPageCache& TheWebPageCache();
