// The sort the array values share: a stable merge sort over entries that
// carry a key and the element's position, so that an array is ordered with
// one direct comparison per step (no virtual call, no element access) and
// then rearranged once. Included only by the array sources.
//
// The merge never reads outside its runs, whatever the comparison answers:
// comparisons that are not a strict order (a real NaN, a string pattern)
// leave an unspecified order but never a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace array_sort {

template <typename Key>
struct Entry {
    Key key;
    int32_t position;
};

// Sorts n entries; before(a, b) is true when a must come before b. Equal
// entries keep their order. scratch holds n entries.
template <typename T, typename Before>
void StableSort(T* data, T* scratch, size_t n, Before before)
{
    constexpr size_t kRun = 24;
    // Short runs by insertion, bounded by the run's start.
    for (size_t start = 0; start < n; start += kRun) {
        size_t end = start + kRun < n ? start + kRun : n;
        for (size_t i = start + 1; i < end; ++i) {
            if (!before(data[i], data[i - 1]))
                continue;
            T moving = std::move(data[i]);
            size_t j = i;
            do {
                data[j] = std::move(data[j - 1]);
                --j;
            } while (j > start && before(moving, data[j - 1]));
            data[j] = std::move(moving);
        }
    }
    // Then merge passes, alternating between the two buffers; on a tie the
    // left run's entry goes first.
    T* from = data;
    T* to = scratch;
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            size_t mid = low + width < n ? low + width : n;
            size_t high = low + 2 * width < n ? low + 2 * width : n;
            size_t i = low;
            size_t j = mid;
            size_t k = low;
            if (mid < high && !before(from[mid], from[mid - 1])) {
                // Already in order: copied as it is.
                for (; i < high; ++i)
                    to[k++] = std::move(from[i]);
                continue;
            }
            while (i < mid && j < high)
                to[k++] = before(from[j], from[i]) ? std::move(from[j++]) : std::move(from[i++]);
            while (i < mid)
                to[k++] = std::move(from[i++]);
            while (j < high)
                to[k++] = std::move(from[j++]);
        }
        std::swap(from, to);
    }
    if (from != data) {
        for (size_t i = 0; i < n; ++i)
            data[i] = std::move(from[i]);
    }
}

// Fills order[0..n) with the positions 0..n-1 in the order of their keys
// (key(i) gives the key of position i; compare answers -1, 0 or 1, and
// factor -1 reverses it), equal keys keeping their order. False when the
// scratch memory is refused.
template <typename Key, typename KeyOf, typename Compare>
bool OrderByKeys(int32_t n, int32_t factor, int32_t* order, KeyOf keyOf, Compare compare)
{
    if (n <= 0)
        return true;
    std::unique_ptr<Entry<Key>[]> entries(new (std::nothrow) Entry<Key>[size_t(n) * 2]);
    if (entries == nullptr)
        return false;
    for (int32_t i = 0; i < n; ++i)
        entries[size_t(i)] = Entry<Key>{keyOf(i), i};
    auto before = [&](const Entry<Key>& a, const Entry<Key>& b) { return factor * compare(a.key, b.key) < 0; };
    StableSort(entries.get(), entries.get() + n, size_t(n), before);
    for (int32_t i = 0; i < n; ++i)
        order[i] = entries[size_t(i)].position;
    return true;
}

} // namespace array_sort
