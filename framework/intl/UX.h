// The from-Unicode analyser of the table-building tool: the (Unicode value,
// code) pairs of a from-Unicode table, in unit order. Loading never reads
// past the table it is given. Codes are bytes, or for double-byte tables
// lead byte x 256 + trail byte.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class UX {
public:
    UX() = default;
    virtual ~UX() = default;

    UX(const UX&) = delete;
    UX& operator=(const UX&) = delete;

    // A file-form from-Unicode table (12-byte header, big-endian): one pair
    // for every UTF-16 unit. False when the table is damaged (no pairs).
    virtual bool LoadFileTable(const uint8_t* table, int32_t size);
    // A resource-form from-Unicode table (host order): one pair per unit of
    // every range; a range that runs past the table ends the reading.
    virtual bool LoadResourceTable(const uint8_t* table, int32_t size);

    const std::vector<std::pair<uint16_t, uint16_t>>& Pairs() const { return fPairs; }

private:
    std::vector<std::pair<uint16_t, uint16_t>> fPairs;
};
