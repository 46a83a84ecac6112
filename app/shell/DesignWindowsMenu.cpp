/*
 * Builds a window list group by group. A call inserts the titled windows of one kind, sorted, at
 * the caller's position and moves that position past them. Successive calls need the same entries,
 * because the result weighs all that is listed so far against all that could be.
 */
#include "app/shell/DesignWindowsMenu.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kTitleLimit = 63;

std::string TitleOf(WindowPtr window)
{
    // Room for the length byte and the 255 bytes it can count.
    unsigned char title[256];
    TbGetWindowTitle(window, title);
    return std::string(reinterpret_cast<const char*>(title + 1), std::min<size_t>(title[0], kTitleLimit));
}

// The Pascal strings' order: the bytes over the common length, then the
// length.
bool TitleBefore(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    // "Form" sorts before "Form 2": the four common bytes tie, so the shorter wins.
    const int order = std::memcmp(a.data(), b.data(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
}

} // namespace

bool AddWindowsOfKind(const std::vector<DesignWindowObject>& objects, uint8_t kind,
    std::vector<DesignWindowEntry>* entries, size_t* position)
{
    const size_t start = std::min(*position, entries->size());
    size_t end = start;
    for (size_t i = 0; i < objects.size(); ++i) {
        const DesignWindowObject& object = objects[i];
        if (object.kind != kind || object.window == nullptr)
            continue;
        DesignWindowEntry entry{TitleOf(object.window), int16_t(i)};
        if (entry.title.empty())
            continue;
        // Found afresh for each object, since inserting invalidates iterators. Equal titles end up
        // in reverse object order: objects 2 and 5 give 5, 2.
        auto at = entries->begin() + std::ptrdiff_t(start);
        while (at != entries->begin() + std::ptrdiff_t(end) && TitleBefore(at->title, entry.title))
            ++at;
        entries->insert(at, std::move(entry));
        ++end;
    }
    *position = end;
    if (end == start)
        return false;
    // Windows of the registered objects that no group has listed yet.
    const size_t listable = size_t(std::count_if(objects.begin(), objects.end(),
        [](const DesignWindowObject& object) { return object.window != nullptr && !TitleOf(object.window).empty(); }));
    // Entries with negative codes don't count as windows.
    const size_t listed = size_t(std::count_if(entries->begin(), entries->end(),
        [](const DesignWindowEntry& entry) { return entry.code >= 0; }));
    return listed < listable;
}
