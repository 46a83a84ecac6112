// Text laid out in a rectangle on a native device context (the DrawTextEx
// role): prefix removal, line ends, word breaking, alignment within the
// rectangle, measuring only (kNativeDtCalcRect) and clipped drawing. The
// rules are those of the header.
#include "platform/native/NativeDCText.h"

#include "platform/native/NativeTextLayout.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kCR = 13;
constexpr uint16_t kLF = 10;
constexpr uint16_t kSpace = 32;
constexpr uint16_t kAmpersand = '&';

// Sums in 64 bits, so a long run of wide units cannot overflow. The range start to start + count
// must lie within widths, as nothing checks it here.
int64_t Width(const std::vector<int32_t>& widths, int32_t start, int32_t count)
{
    int64_t sum = 0;
    for (int32_t i = start; i < start + count; ++i)
        sum += widths[size_t(i)];
    return sum;
}

// Records a line as a range of unit indexes, not as a copy of the text, so the range stays
// meaningful only for the same text and widths. A count of 0 is valid and gives a blank line that
// still takes up height.
void AddLine(std::vector<NativeTextLine>& lines, const std::vector<int32_t>& widths, int32_t start, int32_t count)
{
    NativeTextLine line;
    line.start = start;
    line.count = count;
    line.width = int32_t(std::min<int64_t>(Width(widths, start, count), INT32_MAX));
    lines.push_back(line);
}

// A paragraph's lines with word breaking at the given width.
// A word also ends where breaks (one flag per unit, besides the end) let a
// line break before the unit though no space stands there.
void BreakParagraph(std::vector<NativeTextLine>& lines, const std::vector<uint16_t>& text,
    const std::vector<int32_t>& widths, const std::vector<uint8_t>& breaks, int32_t start, int32_t end,
    int64_t maxWidth, bool breakWords)
{
    int32_t lineStart = start;
    // Each pass emits one line. With units 10 wide and maxWidth 50, "abc de f" first takes "abc"
    // (30); adding " de" would make 60, so the line ends there. The next pass starts at "d" and
    // takes "de f" (40).
    while (true) {
        // The line's words: stop before the first word that does not fit.
        int32_t lineEnd = lineStart;   // end of the last fitting word (spaces excluded)
        int32_t next = lineStart;      // where the next line starts
        int64_t width = 0;
        int32_t i = lineStart;
        bool anyWord = false;
        while (i < end) {
            int32_t wordEnd = i;
            int64_t spaces = 0;
            while (wordEnd < end && text[size_t(wordEnd)] == kSpace) {
                spaces += widths[size_t(wordEnd)];
                ++wordEnd;
            }
            int64_t wordWidth = 0;
            const int32_t wordStart = wordEnd;
            // The first unit of a word is taken even if its break flag is set. Without that, a
            // word starting at a flagged unit would have no length, i would not move and the loop
            // would never end.
            while (wordEnd < end && text[size_t(wordEnd)] != kSpace
                && (wordEnd == wordStart || breaks[size_t(wordEnd)] == 0)) {
                wordWidth += widths[size_t(wordEnd)];
                ++wordEnd;
            }
            if (anyWord && width + spaces + wordWidth > maxWidth)
                break;
            // Without breakWords a first word that is too wide stays whole and runs past maxWidth.
            // With it, units 10 wide and maxWidth 35 give a cut after three units. Taking at least
            // one unit keeps the outer loop moving even when maxWidth is zero or negative.
            if (!anyWord && width + spaces + wordWidth > maxWidth && breakWords) {
                // A word longer than the line: as many characters as fit,
                // at least one.
                int32_t cut = i;
                int64_t cutWidth = width;
                while (cut < wordEnd && (cut == lineStart || cutWidth + widths[size_t(cut)] <= maxWidth)) {
                    cutWidth += widths[size_t(cut)];
                    ++cut;
                }
                lineEnd = cut;
                next = cut;
                anyWord = true;
                i = cut;
                break;
            }
            width += spaces + wordWidth;
            lineEnd = wordEnd;
            next = wordEnd;
            anyWord = true;
            i = wordEnd;
        }
        if (!anyWord) {
            // Only spaces remain (or nothing).
            AddLine(lines, widths, lineStart, end - lineStart);
            return;
        }
        if (next >= end) {
            AddLine(lines, widths, lineStart, lineEnd - lineStart);
            return;
        }
        AddLine(lines, widths, lineStart, lineEnd - lineStart);
        // The spaces at the break are dropped.
        while (next < end && text[size_t(next)] == kSpace)
            ++next;
        // Trailing spaces that did not fit end the paragraph here rather than adding a blank line.
        if (next >= end)
            return;
        lineStart = next;
    }
}

} // namespace

// Returns the height of all lines, or 0 on failure. The rectangle is written only when measuring.
// A negative count means the source ends at a zero unit.
int32_t NativeDCDrawText(NativeDCRef dc, const uint16_t* source, int32_t count, NativeRegionRect* rect,
    uint32_t format)
{
    if (dc == nullptr || rect == nullptr || source == nullptr)
        return 0;
    if (count < 0) {
        count = 0;
        while (source[count] != 0 && count < INT32_MAX)
            ++count;
    }
    NativeTextMetrics metrics;
    if (!NativeDCGetTextMetrics(dc, &metrics))
        return 0;

    std::vector<uint16_t> text;
    text.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        // "A&&B &C" becomes "A&B C": a doubled ampersand leaves one, a single one vanishes, even
        // at the end. This comes before layout, so all later indexes refer to text, not to source.
        if ((format & kNativeDtNoPrefix) == 0 && source[i] == kAmpersand) {
            if (i + 1 < count && source[i + 1] == kAmpersand) {
                text.push_back(kAmpersand);
                ++i;
            }
            continue;
        }
        text.push_back(source[i]);
    }
    const int32_t length = int32_t(text.size());
    NativeTextLayout layout;
    if (!layout.Build(NativeDCGetFont(dc), text.data(), length))
        return 0;
    std::vector<int32_t> widths = layout.UnitAdvances();
    // Line ends stay in the text when kNativeDtSingleLine is set, so their advances are zeroed to
    // keep them from widening the line.
    for (int32_t i = 0; i < length; ++i) {
        if (text[size_t(i)] == kCR || text[size_t(i)] == kLF)
            widths[size_t(i)] = 0;
    }

    const int64_t boxWidth = int64_t(rect->right) - rect->left;
    const bool singleLine = (format & kNativeDtSingleLine) != 0;
    const bool wrap = (format & kNativeDtWordBreak) != 0 && !singleLine;
    std::vector<uint8_t> breaks;
    if (wrap) {
        // The extra entry gives a break position equal to length a valid slot.
        breaks.assign(size_t(length) + 1, 0);
        for (int32_t p : NativeTextLineBreaks(text.data(), length))
            breaks[size_t(p)] = 1;
    }
    std::vector<NativeTextLine> lines;
    if (singleLine) {
        AddLine(lines, widths, 0, length);
    } else {
        int32_t start = 0;
        // Running up to length itself closes the last paragraph. "a", CR, LF, "b", LF gives three
        // lines: "a", "b" and a blank one.
        for (int32_t i = 0; i <= length; ++i) {
            if (i < length && text[size_t(i)] != kCR && text[size_t(i)] != kLF)
                continue;
            if (wrap)
                BreakParagraph(lines, text, widths, breaks, start, i, boxWidth, (format & kNativeDtEditControl) != 0);
            else
                AddLine(lines, widths, start, i - start);
            if (i < length && text[size_t(i)] == kCR && i + 1 < length && text[size_t(i + 1)] == kLF)
                ++i;
            start = i + 1;
        }
    }

    int32_t lineHeight = metrics.height;
    if ((format & kNativeDtExternalLeading) != 0)
        lineHeight += metrics.externalLeading;
    const int64_t textHeight = int64_t(lineHeight) * int64_t(lines.size());
    const int32_t height = int32_t(std::min<int64_t>(textHeight, INT32_MAX));

    if ((format & kNativeDtCalcRect) != 0) {
        int64_t widest = 0;
        for (const NativeTextLine& line : lines)
            widest = std::max<int64_t>(widest, line.width);
        // Left and top stay fixed. When wrapping, the incoming right edge has already set the line
        // width through boxWidth, and it is now replaced by the widest line's edge.
        rect->right = int32_t(std::min<int64_t>(int64_t(rect->left) + widest, INT32_MAX));
        rect->bottom = int32_t(std::min<int64_t>(int64_t(rect->top) + textHeight, INT32_MAX));
        return height;
    }

    int64_t top = rect->top;
    // Vertical alignment applies to single lines only, and bottom wins over centre. For a
    // rectangle from 0 to 50 and a line height of 20, top becomes 30 or 15.
    if (singleLine && (format & kNativeDtBottom) != 0)
        top = int64_t(rect->bottom) - lineHeight;
    else if (singleLine && (format & kNativeDtVCenter) != 0)
        top = rect->top + (int64_t(rect->bottom) - rect->top - lineHeight) / 2;

    // The x and y computed below are each line's top left corner, so the context's own alignment
    // is set aside until the loop ends.
    const uint32_t savedAlign = NativeDCSetTextAlign(dc, kNativeTextAlignLeft | kNativeTextAlignTop);
    const uint32_t options = (format & kNativeDtNoClip) != 0 ? 0 : kNativeEtoClipped;
    int64_t y = top;
    for (size_t n = 0; n < lines.size(); ++n) {
        const NativeTextLine& line = lines[n];
        // A line that would cross the bottom edge is left out, except the first. With height 20 in
        // a rectangle from 0 to 50, the third line would end at 60 and is not drawn.
        if ((format & kNativeDtEditControl) != 0 && n > 0 && y + lineHeight > rect->bottom)
            break;
        int64_t x = rect->left;
        if ((format & kNativeDtRight) != 0)
            x = int64_t(rect->right) - line.width;
        else if ((format & kNativeDtCenter) != 0)
            x = rect->left + (boxWidth - line.width) / 2;
        // The range test keeps the casts to int32_t valid. Blank or out-of-range lines are skipped
        // but still advance y. Text and widths are offset by the same start, so each unit keeps
        // its measured advance.
        if (line.count > 0 && y < INT32_MAX && y > INT32_MIN && x < INT32_MAX && x > INT32_MIN)
            NativeDCExtTextOut(dc, int32_t(x), int32_t(y), options, rect, text.data() + line.start, line.count,
                widths.data() + line.start);
        y += lineHeight;
    }
    NativeDCSetTextAlign(dc, savedAlign);
    return height;
}
