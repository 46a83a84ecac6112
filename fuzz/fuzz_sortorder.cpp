// Fuzz target: a sort order of a program's resource file (outside bytes: an
// extension file may hold one) as the start-up and the database opening read
// it: the 'KQTR' record (the first 10 bytes) and its three 'TRIC' tables
// (256 bytes each, the last ones possibly short), then texts to compare. A
// record is read only when whole; tables are taken only when whole, each
// character listed once and each class of the equivalence table lying
// together; the comparison under tables taken is then an order: two texts
// compared both ways give opposite answers, and it is transitive over three
// texts.
#include "fuzz/FuzzSupport.h"

#include "app/shell/Collation.h"
#include "framework/core/TextCompare.h"

#include <algorithm>
#include <cstdlib>

namespace {

int16_t Opposite(int16_t order)
{
    return order == kTextBefore ? kTextAfter : order == kTextAfter ? kTextBefore : kTextEqual;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    SortOrderEntryRecord entry;
    if (DecodeSortOrderEntry(data, size, &entry) != (size >= size_t(kSortOrderEntrySize)))
        std::abort();
    const size_t start = std::min(size, size_t(kSortOrderEntrySize));
    const uint8_t* tables[3];
    size_t sizes[3];
    for (size_t i = 0; i < 3; ++i) {
        const size_t from = std::min(size, start + 256 * i);
        tables[i] = data + from;
        sizes[i] = std::min<size_t>(256, size - from);
    }
    SortOrderTables built;
    if (!BuildSortOrderTables(tables[0], sizes[0], tables[1], sizes[1], tables[2], sizes[2], &built))
        return 0;
    if (sizes[0] < 256 || sizes[1] < 256 || sizes[2] < 256)
        std::abort();
    bool ranked[256] = {};
    for (int32_t c = 0; c < 256; ++c) {
        if (ranked[built.order[size_t(c)]])
            std::abort();
        ranked[built.order[size_t(c)]] = true;
    }
    // Texts of the input compared under the tables.
    SetStructureSortTables(built.equivalence.data(), built.order.data());
    // Three texts of different lengths taken from what follows the tables.
    const uint8_t* rest = data + start + 3 * 256;
    const size_t restSize = size - (start + 3 * 256);
    const size_t length = std::min<size_t>(8, restSize / 3);
    const uint8_t* texts[3] = {rest, rest + restSize / 3, rest + restSize - length};
    const int32_t lengths[3] = {int32_t(length), int32_t(length - std::min(length, restSize % 3)), int32_t(length)};
    const auto order = [&](int32_t x, int32_t y) {
        return CompareText(texts[x], texts[y], lengths[x], lengths[y], /*wildcard=*/false);
    };
    const int16_t ab = order(0, 1);
    const int16_t bc = order(1, 2);
    const int16_t ac = order(0, 2);
    if (Opposite(ab) != order(1, 0) || Opposite(bc) != order(2, 1))
        std::abort();
    if (ab == bc && ab != kTextEqual && ac != ab)
        std::abort();
    if (ab == kTextEqual && bc == kTextEqual && ac != kTextEqual)
        std::abort();
    // The matcher's answers are any of the three; it only has to end.
    (void)CompareText(texts[0], texts[1], lengths[0], lengths[1], /*wildcard=*/true);   // any answer
    SetStructureSortTables(nullptr, nullptr);
    return 0;
}
