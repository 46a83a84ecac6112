// The style runs of styled text-edit records.
#include "platform/toolbox/TbStyleRuns.h"

#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <map>
#include <new>

namespace {

// Edits the style tables of a text record, a run table over a style table with use counts, and
// converts them from and to the bytes of a styled text-edit record. A selection change first
// splits runs at both ends, then finds or adds a style for each run inside, moves the counts,
// drops styles that reach zero and merges equal neighbours. RunCount leaves out the end marker, so
// loops over runs don't touch it. Measuring a new style's font goes through a nesting state shared
// by the whole file, and each push needs its pop.
bool SameLook(const TbStyleElement& element, uint8_t face, int16_t font, int16_t size, const RGBColor& colour)
{
    return element.face == face && element.font == font && element.size == size && element.colour.red == colour.red
        && element.colour.green == colour.green && element.colour.blue == colour.blue;
}

// Makes offset the start of a run: the run that holds it is split in two,
// both halves of its style. The run that starts there (the end marker for
// the text's end or beyond).
int32_t SplitAt(TbStyleRecord* record, int32_t offset)
{
    // The end marker must exist, so the record may not be empty here; SplitStyleRuns checks that
    // before it calls.
    const int32_t end = record->runs.back().start;
    if (offset >= end)
        return record->RunCount();
    const int32_t i = RunIndexOfOffset(*record, offset);
    if (record->runs[size_t(i)].start == offset)
        return i;
    const int16_t style = record->runs[size_t(i)].style;
    // With runs starting at 0 and 10 and the end at 20, offset 4 gives starts 0, 4, 10, 20 and the
    // answer 1. The count rises only after the insert, so a failed allocation leaves runs and
    // counts in agreement.
    record->runs.insert(record->runs.begin() + i + 1, TbStyleRunEntry{offset, style});
    if (style >= 0 && size_t(style) < record->styles.size())
        ++record->styles[size_t(style)].useCount;
    return i + 1;
}

// Port font nesting: how deep, and what the first push found.
struct PortFontNesting {
    // Pushes not yet popped. Only the step from 0 to 1 saves the port's state, and only the step
    // back to 0 restores it.
    int32_t depth = 0;
    // The port that was current at the first push; null when there was none, and then the last pop
    // restores nothing.
    GrafPtr port = nullptr;
    int16_t font = 0;
    int16_t size = 0;
    uint8_t face = 0;
};
PortFontNesting sNesting;

} // namespace

int32_t RunIndexOfOffset(const TbStyleRecord& record, int32_t offset)
{
    // The end marker is not counted, so an offset at or past the text's end lands on the last real
    // run.
    const int32_t count = record.RunCount();
    if (count <= 0)
        return 0;
    // The last run whose start is at or before the offset.
    int32_t low = 0;
    int32_t high = count - 1;
    while (low < high) {
        // Rounding up is what lets the search end: with low 0 and high 1 a rounded-down middle
        // would be 0, and low = middle would make no progress. For starts 0, 5, 9 and offset 7,
        // middle 1 raises low to 1, then middle 2 lowers high to 1.
        const int32_t middle = (low + high + 1) / 2;
        if (record.runs[size_t(middle)].start <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

bool SplitStyleRuns(TbStyleRecord* record, int32_t from, int32_t to, int32_t* firstRun, int32_t* lastRun)
{
    if (firstRun != nullptr)
        *firstRun = 0;
    if (lastRun != nullptr)
        *lastRun = 0;
    // The size includes the end marker, so 1 means there are no runs to split.
    if (record == nullptr || record->runs.size() <= 1)
        return true;
    try {
        // The split at from comes first. With from no greater than to, the second split can only
        // insert behind the first run, so the index in first stays valid.
        const int32_t first = SplitAt(record, from);
        const int32_t last = SplitAt(record, to);
        if (firstRun != nullptr)
            *firstRun = first;
        if (lastRun != nullptr)
            *lastRun = last;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RemoveStyleEntry(int16_t index, TbStyleRecord* record)
{
    if (record == nullptr || index < 0 || size_t(index) >= record->styles.size())
        return;
    // Runs hold plain indexes, so filling the gap with the last style renumbers just one entry:
    // removing 0 from A, B, C leaves C, B, and runs naming 2 now name 0. A run still naming the
    // removed index would silently take on the moved style, so the count must have reached zero
    // before.
    const int16_t moved = int16_t(record->styles.size() - 1);
    record->styles[size_t(index)] = record->styles[size_t(moved)];
    record->styles.pop_back();
    record->styles.shrink_to_fit();
    for (int32_t i = 0; i < record->RunCount(); ++i)
        if (record->runs[size_t(i)].style == moved)
            record->runs[size_t(i)].style = index;
}

void MergeStyleRuns(TbStyleRecord* record, int32_t first, int32_t last)
{
    if (record == nullptr || record->runs.size() < 3)
        return;
    first = std::max(first, int32_t(0));
    // SplitStyleRuns answers the run count for a selection that reaches the text's end, one past
    // the last run, so the bound is pulled back.
    last = std::min(last, record->RunCount() - 1);
    bool merged = false;
    // i stays put after a merge, so a chain of equal runs collapses into its first one. last drops
    // with each erase because the runs behind have moved down by one.
    for (int32_t i = first; i < last && i + 1 < record->RunCount();) {
        TbStyleRunEntry& run = record->runs[size_t(i)];
        if (run.style == record->runs[size_t(i) + 1].style) {
            if (run.style >= 0 && size_t(run.style) < record->styles.size())
                --record->styles[size_t(run.style)].useCount;
            record->runs.erase(record->runs.begin() + i + 1);
            --last;
            merged = true;
        } else {
            ++i;
        }
    }
    if (merged)
        record->runs.shrink_to_fit();
}

void FillStyleElement(int16_t lineHeight, int16_t ascent, int16_t font, TbStyleElement* out, uint8_t face,
    int16_t size, const RGBColor& colour)
{
    *out = TbStyleElement{};
    out->font = font;
    out->face = face;
    out->size = size;
    out->colour = colour;
    out->lineHeight = lineHeight;
    out->ascent = ascent;
    // The port is touched only when something has to be measured; a value that was given is kept
    // even if the other one is -1.
    if (lineHeight != -1 && ascent != -1)
        return;
    PushPopPortFont(true, nullptr, out);
    TbFontInfo info{};
    TbGetFontInfo(&info);
    PushPopPortFont(false, nullptr, out);
    // The leading is part of the ascent and is added once more to the line height: ascent 9,
    // leading 1 and descent 3 give an ascent of 10 and a line height of 10 + 3 + 1 + 1 = 15.
    const int16_t measuredAscent = int16_t(info.ascent + info.leading);
    if (ascent == -1)
        out->ascent = measuredAscent;
    if (lineHeight == -1)
        out->lineHeight = int16_t(measuredAscent + info.descent + info.leading + 1);
}

int16_t FindOrAddStyle(TbStyleRecord* record, uint8_t face, int16_t font, int16_t size, const RGBColor& colour,
    int16_t lineHeight, int16_t ascent)
{
    // Line height and ascent are not compared, so a style that is found keeps its own and the ones
    // passed in go unused.
    for (size_t i = 0; i < record->styles.size(); ++i)
        if (SameLook(record->styles[i], face, font, size, colour))
            return int16_t(i);
    // Runs store the index as int16_t, so the table stops growing before an index could overflow.
    if (record->styles.size() >= size_t(INT16_MAX))
        return -1;
    TbStyleElement element;
    FillStyleElement(lineHeight, ascent, font, &element, face, size, colour);
    try {
        // The new entry has a count of 0; the caller must raise it once a run names it. Growing
        // the table can move it, so references into styles don't survive this call.
        record->styles.push_back(element);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return int16_t(record->styles.size() - 1);
}

void PushPopPortFont(bool push, const TbTextEditRecord* /*te*/, const TbStyleElement* element)
{
    TbPortRecord* port = TbGetPort();
    if (push) {
        if (sNesting.depth++ == 0) {
            sNesting.port = port;
            if (port != nullptr) {
                sNesting.font = port->txFont;
                sNesting.size = port->txSize;
                sNesting.face = port->txFace;
            }
        }
        // Nested pushes apply their element too, without saving what they replace; the last pop
        // goes straight back to the state before the first push.
        if (element != nullptr && port != nullptr) {
            TbTextFont(element->font);
            TbTextSize(element->size);
            TbTextFace(element->face);
        }
        return;
    }
    // A pop without a push is ignored and cannot take the depth below zero; an inner pop only
    // counts down.
    if (sNesting.depth == 0 || --sNesting.depth > 0)
        return;
    if (sNesting.port != nullptr) {
        // The saved port is made current first, as another may have become current since the push
        // and the font calls name no port.
        TbSetPort(sNesting.port);
        TbTextFont(sNesting.font);
        TbTextSize(sNesting.size);
        TbTextFace(sNesting.face);
    }
    sNesting.port = nullptr;
}

bool SetSelectionStyle(int16_t mode, const TbStyleElement& style, TbStyleRecord* record, int32_t selStart,
    int32_t selEnd)
{
    if (record == nullptr || selStart >= selEnd || record->runs.empty())
        return true;
    int32_t first = 0;
    int32_t last = 0;
    if (record->runs.size() <= 1)
        return true;
    if (!SplitStyleRuns(record, selStart, selEnd, &first, &last))
        return false;
    // All bits set is the neutral start for the AND. Runs with faces 0x03 and 0x01 leave 0x01, so
    // toggling 0x01 removes it from both, while toggling 0x02 adds it to both. This is worked out
    // before the loop below changes a face.
    uint8_t common = 0xFF;
    if (mode & kStyleChangeToggleFace)
        for (int32_t i = first; i < last; ++i)
            common &= record->styles[size_t(record->runs[size_t(i)].style)].face;
    for (int32_t i = first; i < last; ++i) {
        const int16_t oldIndex = record->runs[size_t(i)].style;
        // A copy, since FindOrAddStyle may reallocate the table while the derived style is still
        // needed.
        TbStyleElement derived = record->styles[size_t(oldIndex)];
        // Adding wins when both size modes are set.
        if (mode & kStyleChangeAddSize)
            derived.size = int16_t(std::max<int32_t>(1, int32_t(derived.size) + style.size));
        else if (mode & kStyleChangeSize)
            derived.size = style.size;
        if (mode & kStyleChangeFont)
            derived.font = style.font;
        if (mode & kStyleChangeFace) {
            if (!(mode & kStyleChangeToggleFace))
                derived.face = style.face;
            else if (style.face == 0)
                derived.face = 0;
            else if ((common & style.face) == style.face)
                derived.face = uint8_t(derived.face & ~style.face);
            else
                derived.face = uint8_t(derived.face | style.face);
        }
        if (mode & kStyleChangeColour)
            derived.colour = style.colour;
        // A pure colour change leaves the metrics as they are; a new font, size or face passes -1
        // so that they are measured again.
        const bool sameLine = derived.size == record->styles[size_t(oldIndex)].size
            && derived.font == record->styles[size_t(oldIndex)].font
            && derived.face == record->styles[size_t(oldIndex)].face;
        const int16_t newIndex = FindOrAddStyle(record, derived.face, derived.font, derived.size, derived.colour,
            sameLine ? derived.lineHeight : int16_t(-1), sameLine ? derived.ascent : int16_t(-1));
        // Runs handled so far keep their new style, and their counts are already right.
        if (newIndex < 0)
            return false;
        if (newIndex == oldIndex)
            continue;
        // The run must name its new style before the old one can be removed. If A at 0 loses its
        // last run to a newly appended B at 1, B moves into slot 0, and RemoveStyleEntry finds
        // this run naming 1 and turns it to 0.
        record->runs[size_t(i)].style = newIndex;
        ++record->styles[size_t(newIndex)].useCount;
        if (--record->styles[size_t(oldIndex)].useCount <= 0)
            RemoveStyleEntry(oldIndex, record);
    }
    // Starting one run early and ending at the run behind the selection lets both edges join their
    // outer neighbours. For a selection at the start, first - 1 is -1 and is clamped to 0.
    MergeStyleRuns(record, first - 1, last);
    return true;
}

bool StyleRecordOfTextEdit(const TbTextEditRecord& te, TbStyleRecord* out)
{
    if (!te.styled || te.styleTable.empty() || te.charStyles.size() != size_t(te.teLength))
        return false;
    try {
        TbStyleRecord record;
        // Maps table indexes to record indexes, so styles are numbered by first use and unused
        // table entries are left out. Bytes 2, 2, 5, 2 give two styles with counts 2 and 1, runs
        // at 0, 2, 3 and the marker at 4.
        std::map<uint16_t, int16_t> indexOf;
        for (int32_t i = 0; i < te.teLength; ++i) {
            const uint16_t tableIndex = te.charStyles[size_t(i)];
            if (!record.runs.empty() && i > 0 && te.charStyles[size_t(i - 1)] == tableIndex)
                continue;
            auto found = indexOf.find(tableIndex);
            if (found == indexOf.end()) {
                const TbTextStyle& look = te.styleTable[tableIndex];
                // Line height and ascent stay 0 here; the way back to the bytes doesn't read them.
                TbStyleElement element;
                element.font = look.font;
                element.face = look.face;
                element.size = look.size;
                element.colour = look.colour;
                record.styles.push_back(element);
                found = indexOf.emplace(tableIndex, int16_t(record.styles.size() - 1)).first;
            }
            ++record.styles[size_t(found->second)].useCount;
            record.runs.push_back(TbStyleRunEntry{i, found->second});
        }
        // The marker's style 0 is only a filler and is not counted. An empty text gets the marker
        // alone.
        record.runs.push_back(TbStyleRunEntry{te.teLength, 0});
        *out = std::move(record);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ApplyStyleRecordToTextEdit(const TbStyleRecord& record, TbTextEditRecord* te)
{
    if (te == nullptr || !te->styled || te->styleTable.empty() || record.RunCount() <= 0
        || record.runs.back().start != te->teLength)
        return false;
    try {
        // The old first entry stays at index 0 even if no run uses it; it also serves runs whose
        // style index is out of range.
        std::vector<TbTextStyle> table{te->styleTable.front()};
        std::vector<uint16_t> map(record.styles.size(), 0);
        for (size_t s = 0; s < record.styles.size(); ++s) {
            const TbStyleElement& element = record.styles[s];
            const TbTextStyle look{element.font, element.face, element.size, element.colour};
            // Styles that look the same share one entry, as line height, ascent and count have no
            // place in the table.
            auto it = std::find(table.begin(), table.end(), look);
            if (it == table.end()) {
                table.push_back(look);
                it = table.end() - 1;
            }
            map[s] = uint16_t(it - table.begin());
        }
        std::vector<uint16_t> chars(size_t(te->teLength), 0);
        for (int32_t r = 0; r < record.RunCount(); ++r) {
            const int16_t style = record.runs[size_t(r)].style;
            const uint16_t index = style >= 0 && size_t(style) < map.size() ? map[size_t(style)] : 0;
            const int32_t from = std::clamp(record.runs[size_t(r)].start, int32_t(0), te->teLength);
            // The marker makes r + 1 valid for the last run. The lower bound from turns a start
            // that runs backwards into an empty range.
            const int32_t to = std::clamp(record.runs[size_t(r) + 1].start, from, te->teLength);
            std::fill(chars.begin() + from, chars.begin() + to, index);
        }
        // Both tables are replaced together after the last allocation, so the byte indexes always
        // match the table.
        te->styleTable = std::move(table);
        te->charStyles = std::move(chars);
    } catch (const std::bad_alloc&) {
        return false;
    }
    TbTextEditCalText(te);
    return true;
}
