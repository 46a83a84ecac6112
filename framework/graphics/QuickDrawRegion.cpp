/*
 * Converts between the stored form of a region and a list of rectangles, working from top to
 * bottom one horizontal band at a time. Both directions hold a band's covered columns as a sorted
 * toggle list, read in pairs as left and right edges, and both rely on XorToggles. The decoder
 * applies a scan line to the band above to get the band below; the encoder compares two
 * neighbouring bands to get the line between them. No state is kept between calls.
 */
#include "framework/graphics/QuickDrawRegion.h"

#include <algorithm>

namespace {

constexpr uint32_t kRegionHeaderSize = 10;
// A region of more bands of rectangles than this is refused rather than
// spread over memory: its stored form cannot hold that many legitimately.
constexpr size_t kMaxRegionRects = size_t(1) << 20;

// Joins the high byte first, whatever the machine's order. There is no bounds check here, so the
// caller makes sure that two bytes remain.
uint16_t Word(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

// The toggles of a XOR b, where each lists the columns at which coverage
// toggles, sorted: equal columns cancel.
std::vector<int32_t> XorToggles(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    std::vector<int32_t> out;
    out.reserve(a.size() + b.size());
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i] < b[j])) {
            out.push_back(a[i++]);
        } else if (i == a.size() || b[j] < a[i]) {
            out.push_back(b[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    return out;
}

// A negative value goes out in two's complement: -2 is written as FF FE.
void PutWord(std::vector<uint8_t>* out, int32_t value)
{
    out->push_back(uint8_t(uint32_t(value) >> 8));
    out->push_back(uint8_t(value));
}

bool Fits16(int32_t v)
{
    return v >= INT16_MIN && v <= INT16_MAX;
}

} // namespace

bool DecodeQuickDrawRegion(const uint8_t* bytes, uint32_t size, std::vector<NativeRegionRect>* rects,
    NativeRegionRect* bounds)
{
    rects->clear();
    if (bytes == nullptr || size < kRegionHeaderSize)
        return false;
    const uint32_t regionSize = Word(bytes);
    if (regionSize < kRegionHeaderSize || regionSize > size)
        return false;
    *bounds = {int16_t(Word(bytes + 4)), int16_t(Word(bytes + 2)), int16_t(Word(bytes + 8)),
        int16_t(Word(bytes + 6))};
    // A size of exactly 10 means the bounding box is the whole region. An empty or inverted box is
    // still valid and yields no rectangles.
    if (regionSize == kRegionHeaderSize) {
        if (bounds->right > bounds->left && bounds->bottom > bounds->top)
            rects->push_back(*bounds);
        return true;
    }

    uint32_t pos = kRegionHeaderSize;
    // Words are read as signed, so negative coordinates survive. A read past the region's own size
    // fails even when the buffer holds more bytes.
    auto next = [&](int32_t* value) {
        if (pos + 2 > regionSize)
            return false;
        *value = int16_t(Word(bytes + pos));
        pos += 2;
        return true;
    };
    std::vector<int32_t> toggles;
    std::vector<int32_t> line;
    int32_t bandTop = 0;
    bool haveBand = false;
    int32_t y = 0;
    while (true) {
        if (!next(&y))
            return false;
        if (y == kQuickDrawRegionEnd)
            break;
        if (haveBand && y < bandTop)
            return false;
        line.clear();
        int32_t x = 0;
        while (true) {
            if (!next(&x))
                return false;
            if (x == kQuickDrawRegionEnd)
                break;
            if (!line.empty() && x < line.back())
                return false;
            line.push_back(x);
        }
        // A line without columns changes no coverage, so the band above simply runs on.
        if (line.empty())
            continue;
        // The band above this line ends here.
        if (haveBand && y > bandTop) {
            // Tested before the band is spread out, so the list never passes the limit.
            if (rects->size() + toggles.size() / 2 > kMaxRegionRects)
                return false;
            for (size_t i = 0; i + 1 < toggles.size(); i += 2)
                rects->push_back({toggles[i], bandTop, toggles[i + 1], y});
        }
        // The line holds only changes: with {10, 50} above, a line of {30, 50} leaves {10, 30},
        // since 50 cancels and 30 is new.
        toggles = XorToggles(toggles, line);
        if (toggles.size() % 2 != 0)
            return false;
        bandTop = y;
        haveBand = true;
    }
    return true;
}

bool EncodeQuickDrawRegion(const NativeRegionRect* rects, int32_t count, std::vector<uint8_t>* out)
{
    out->clear();
    std::vector<int32_t> edges;
    for (int32_t i = 0; i < count; ++i) {
        const NativeRegionRect& r = rects[i];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        if (!Fits16(r.left) || !Fits16(r.right) || !Fits16(r.top) || !Fits16(r.bottom))
            return false;
        // Each top and bottom becomes a band limit, so a rectangle covers a band completely or not
        // at all.
        edges.push_back(r.top);
        edges.push_back(r.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<uint8_t> lines;
    std::vector<int32_t> previous;
    NativeRegionRect box = {0, 0, 0, 0};
    bool any = false;
    int32_t bandsWritten = 0;
    for (size_t e = 0; e < edges.size(); ++e) {
        // The coverage of the band from this edge to the next, as toggles.
        std::vector<std::pair<int32_t, int32_t>> spans;
        // The last edge has no band below it. Its coverage stays empty, so the comparison with the
        // band above writes the line that closes whatever is still open.
        if (e + 1 < edges.size()) {
            for (int32_t i = 0; i < count; ++i) {
                const NativeRegionRect& r = rects[i];
                if (r.right > r.left && r.top <= edges[e] && r.bottom >= edges[e + 1] && r.bottom > r.top)
                    spans.emplace_back(r.left, r.right);
            }
        }
        std::sort(spans.begin(), spans.end());
        std::vector<int32_t> current;
        for (const auto& s : spans) {
            // Overlapping and touching spans are merged: 0 to 10 and 10 to 20 become {0, 20}.
            // Otherwise column 10 would be listed twice, and XorToggles expects a plain list of
            // changes.
            if (!current.empty() && s.first <= current.back()) {
                current.back() = std::max(current.back(), s.second);
            } else {
                current.push_back(s.first);
                current.push_back(s.second);
            }
        }
        if (!current.empty()) {
            if (!any)
                box = {current.front(), edges[e], current.back(), edges[e + 1]};
            box.left = std::min(box.left, current.front());
            box.right = std::max(box.right, current.back());
            box.bottom = edges[e + 1];
            any = true;
        }
        const std::vector<int32_t> change = XorToggles(previous, current);
        if (!change.empty()) {
            PutWord(&lines, edges[e]);
            for (int32_t x : change)
                PutWord(&lines, x);
            PutWord(&lines, kQuickDrawRegionEnd);
            ++bandsWritten;
        }
        previous = current;
    }
    // A single rectangle (one line opening two columns, one closing them)
    // needs no scan lines.
    const bool rectangular = bandsWritten == 2 && lines.size() == 2 * 4 * 2;
    // The two extra bytes are the closing marker. An L made of 0 to 20 above 0 to 10 needs three
    // lines of 8 bytes, so its size is 10 + 24 + 2 = 36.
    const size_t total = kRegionHeaderSize + (rectangular || !any ? 0 : lines.size() + 2);
    if (total > INT16_MAX)
        return false;
    PutWord(out, int32_t(total));
    PutWord(out, box.top);
    PutWord(out, box.left);
    PutWord(out, box.bottom);
    PutWord(out, box.right);
    if (total > kRegionHeaderSize) {
        out->insert(out->end(), lines.begin(), lines.end());
        PutWord(out, kQuickDrawRegionEnd);
    }
    return true;
}
