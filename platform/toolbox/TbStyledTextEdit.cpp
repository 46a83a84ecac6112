// Styled text-edit records.
#include "platform/toolbox/TbStyledTextEdit.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbScript.h"
#include "platform/toolbox/TbStyleRuns.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <new>

namespace {

// Keeps a style for every byte of a text-edit record, as indexes into a table of distinct styles,
// and answers questions about layout from it. Style changes of a selection go through the run
// tables and come back as bytes, while a change at a caret is only kept as a pending style. Widths
// come from an optional hook shared by all records, or else from the size's cell. Line indents,
// the x of an offset and the hit test all add up these widths, so points and offsets agree.
constexpr size_t kStyleTableMax = 0xFFFF;

TbTextMeasureHooks sMeasureHooks;
const HookTableRegistration kTbTextMeasureHooksRegistration("TbTextMeasureHooks",
    [] { return AnyHookSet(sMeasureHooks.byteWidth); });

// Drops the table entries no byte uses (entry 0 stays first).
void CompactStyles(TbTextEditRecord* te)
{
    std::vector<uint16_t> map(te->styleTable.size(), 0);
    std::vector<bool> used(te->styleTable.size(), false);
    // Entry 0 is kept even when unused, because it is the style reported for an empty text.
    used[0] = true;
    for (uint16_t style : te->charStyles)
        used[style] = true;
    std::vector<TbTextStyle> table;
    for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i])
            continue;
        // The order is kept and the gaps close: if 0, 2 and 3 are in use, 2 becomes 1 and 3
        // becomes 2.
        map[i] = uint16_t(table.size());
        table.push_back(te->styleTable[i]);
    }
    for (uint16_t& style : te->charStyles)
        style = map[style];
    te->styleTable = std::move(table);
}

// The table index of a style, added when new.
uint16_t IndexOf(TbTextEditRecord* te, const TbTextStyle& style)
{
    auto it = std::find(te->styleTable.begin(), te->styleTable.end(), style);
    if (it != te->styleTable.end())
        return uint16_t(it - te->styleTable.begin());
    // Compacting renumbers entries, so an index obtained earlier and not yet stored in charStyles
    // may no longer fit.
    if (te->styleTable.size() >= kStyleTableMax)
        CompactStyles(te);
    te->styleTable.push_back(style);
    return uint16_t(te->styleTable.size() - 1);
}

bool IsStyled(const TbTextEditRecord* te)
{
    // Callers rely on the last condition: once it holds, any offset below teLength can index
    // charStyles without a further check.
    return te != nullptr && te->styled && !te->styleTable.empty() &&
        te->charStyles.size() == size_t(te->teLength);
}

// The fields of the mode taken from given into base.
TbTextStyle Merged(TbTextStyle base, const TbTextStyle& given, int16_t mode, uint8_t faceAllHave)
{
    if (mode & kTbStyleFont)
        base.font = given.font;
    if (mode & kTbStyleFace) {
        // Toggling compares against the bits that everything selected has, not just this base.
        // Base 0x03 and given 0x01 yield 0x02 if all have 0x01; base 0x02 yields 0x03 if not.
        if (mode & kTbStyleToggle)
            base.face = (faceAllHave & given.face) == given.face ? uint8_t(base.face & ~given.face)
                                                                 : uint8_t(base.face | given.face);
        else
            base.face = given.face;
    }
    if (mode & kTbStyleSize)
        base.size = given.size;
    if (mode & kTbStyleColour)
        base.colour = given.colour;
    return base;
}

// Fields outside the mode are ignored, so a mode naming none of them makes any two styles equal.
bool SameFields(const TbTextStyle& a, const TbTextStyle& b, int16_t mode)
{
    if ((mode & kTbStyleFont) && a.font != b.font)
        return false;
    if ((mode & kTbStyleFace) && a.face != b.face)
        return false;
    if ((mode & kTbStyleSize) && a.size != b.size)
        return false;
    if ((mode & kTbStyleColour) &&
        (a.colour.red != b.colour.red || a.colour.green != b.colour.green || a.colour.blue != b.colour.blue))
        return false;
    return true;
}

} // namespace

void TbSetTextMeasureHooks(const TbTextMeasureHooks& hooks)
{
    // The context pointer is kept along with the function and handed to each measuring call, so it
    // must stay valid until the hooks are replaced.
    sMeasureHooks = hooks;
}

TbTextEditHandle TbTextEditStyleNew(const Rect& destRect, const Rect& viewRect)
{
    TbTextEditHandle te = TbTextEditNew(destRect, viewRect, 0, nullptr);
    if (te == nullptr)
        return nullptr;
    try {
        // The table needs its first entry before the record counts as styled; IsStyled refuses an
        // empty table.
        te->styleTable.push_back(TbTextStyle{te->txFont, te->txFace, te->txSize, RGBColor{0, 0, 0}});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    te->styled = true;
    TbTextEditCalText(te.get());
    return te;
}

TbTextStyle TbTextEditStyleAt(const TbTextEditRecord* te, int32_t offset)
{
    if (te == nullptr)
        return {};
    // An unstyled record may have no table at all, in which case its own font fields answer in
    // black.
    if (!IsStyled(te))
        return te->styleTable.empty() ? TbTextStyle{te->txFont, te->txFace, te->txSize, RGBColor{0, 0, 0}}
                                      : te->styleTable.front();
    if (te->charStyles.empty())
        return te->styleTable.front();
    // The empty case is handled above, as the clamp needs at least one byte. An offset at the
    // text's end gives the last byte's style.
    offset = std::clamp<int32_t>(offset, 0, int32_t(te->charStyles.size()) - 1);
    return te->styleTable[te->charStyles[size_t(offset)]];
}

// The record must exist and have a first table entry. Store the index before another style is
// added, since a full table is renumbered.
uint16_t TbTextEditStyleIndex(const TbTextStyle& style, TbTextEditRecord* te)
{
    return IndexOf(te, style);
}

bool TbTextEditSetStyle(int16_t mode, const TbTextStyle& style, TbTextEditRecord* te)
{
    if (!IsStyled(te))
        return true;
    // Without a selection no byte changes. Repeated changes build on the pending style, so setting
    // a font and then a size keeps both; the first one starts from the byte before the caret, or
    // the first byte at offset 0.
    if (te->selStart >= te->selEnd) {
        const TbTextStyle current = te->hasPendingStyle ? te->pendingStyle
            : TbTextEditStyleAt(te, std::max(0, te->selStart - 1));
        te->pendingStyle = Merged(current, style, mode, current.face);
        te->hasPendingStyle = true;
        return true;
    }
    // The change is made on the record's runs and styles, then handed
    // back to its bytes.
    TbStyleRecord record;
    // All work is done on a local copy, so a failure up to the last step leaves the text's styles
    // as they were.
    if (!StyleRecordOfTextEdit(*te, &record))
        return false;
    TbStyleElement change;
    change.font = style.font;
    change.face = style.face;
    change.size = style.size;
    change.colour = style.colour;
    // The mode passes through unconverted: the kTbStyle bits and the kStyleChange bits have the
    // same values (1, 2, 4, 8 and 32) and must stay equal.
    if (!SetSelectionStyle(mode, change, &record, te->selStart, te->selEnd))
        return false;
    return ApplyStyleRecordToTextEdit(record, te);
}

bool TbTextEditContinuousStyle(int16_t mode, TbTextStyle* style, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return false;
    int32_t from = te->selStart;
    int32_t to = te->selEnd;
    // A caret is judged by the byte before it: caret 5 looks at 4 to 5, and caret 0 at 0 to 1.
    if (from == to) {
        from = std::max(0, from - 1);
        to = from + 1;
    }
    // A pending style hides the byte before the caret, and as a single style it is uniform for
    // every mode.
    if (te->selStart == te->selEnd && te->hasPendingStyle) {
        if (style != nullptr)
            *style = te->pendingStyle;
        return true;
    }
    const TbTextStyle first = TbTextEditStyleAt(te, from);
    // Filled in before the comparison, so the caller gets the first byte's style even when the
    // answer is false.
    if (style != nullptr)
        *style = first;
    if (!IsStyled(te))
        return true;
    for (int32_t i = from + 1; i < to && i < te->teLength; ++i) {
        if (!SameFields(te->styleTable[te->charStyles[size_t(i)]], first, mode))
            return false;
    }
    return true;
}

std::vector<TbTextStyleRun> TbTextEditGetStyleRuns(int32_t start, int32_t end, const TbTextEditRecord* te)
{
    std::vector<TbTextStyleRun> runs;
    if (te == nullptr)
        return runs;
    // end is clamped first because it is the upper limit for start; a reversed range becomes
    // empty.
    end = std::clamp(end, 0, te->teLength);
    start = std::clamp(start, 0, end);
    // The first run is added unconditionally, so empty ranges and unstyled records still get one.
    runs.push_back(TbTextStyleRun{0, TbTextEditStyleAt(te, start)});
    if (!IsStyled(te))
        return runs;
    for (int32_t i = start + 1; i < end; ++i) {
        // A run starts where the table index differs from the byte before. Starts are relative:
        // with start 10, a change at byte 14 is reported as 4.
        if (te->charStyles[size_t(i)] != te->charStyles[size_t(i - 1)])
            runs.push_back(TbTextStyleRun{i - start, te->styleTable[te->charStyles[size_t(i)]]});
    }
    return runs;
}

bool TbTextEditUseStyleRuns(int32_t start, int32_t end, const std::vector<TbTextStyleRun>& runs,
    TbTextEditRecord* te)
{
    if (!IsStyled(te))
        return false;
    end = std::clamp(end, 0, te->teLength);
    start = std::clamp(start, 0, end);
    try {
        for (size_t r = 0; r < runs.size(); ++r) {
            // The sums are 64-bit, as start plus a large run start could overflow 32 bits.
            // Negative run starts count as 0.
            const int64_t from = int64_t(start) + std::max(0, runs[r].start);
            // Each run ends where the next begins and the last at end: for the range 10 to 20,
            // runs at 0 and 4 cover 10 to 14 and 14 to 20.
            const int64_t to = r + 1 < runs.size() ? int64_t(start) + std::max(0, runs[r + 1].start) : end;
            if (from >= end)
                continue;
            // The index is written to the bytes before the next IndexOf call, which may compact
            // the table.
            const uint16_t index = IndexOf(te, runs[r].style);
            for (int64_t i = from; i < std::min<int64_t>(to, end); ++i)
                te->charStyles[size_t(i)] = index;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    TbTextEditCalText(te);
    return true;
}

void TbTextEditDelete(TbTextEditRecord* te)
{
    if (te == nullptr || te->selStart >= te->selEnd)
        return;
    // Removing needs no room of its own; a record short of memory keeps its text.
    (void)TbTextEditInsert(nullptr, 0, te);
}

int32_t TbTextEditGetHeight(int32_t last, int32_t first, const TbTextEditRecord* te)
{
    const int32_t lines = TbTextEditLineCount(te);
    if (lines == 0)
        return 0;
    first = std::clamp(first, 0, lines - 1);
    // The lower bound is first, so a last line before it counts as one line. Of 5 lines, first 1
    // and last 9 become 1 to 4, four line heights.
    last = std::clamp(last, first, lines - 1);
    return (last - first + 1) * te->lineHeight;
}

int32_t TbTextEditLineOf(int32_t offset, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return 0;
    auto it = std::upper_bound(te->lineStarts.begin(), te->lineStarts.end(), offset);
    return std::max(0, int32_t(it - te->lineStarts.begin()) - 1);
}

int32_t TbTextEditCharWidth(int32_t offset, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return 0;
    // Unstyled records have one fixed width, which also serves offsets outside the text.
    if (!IsStyled(te) || offset < 0 || offset >= te->teLength)
        return std::max<int32_t>(1, te->charWidth);
    const TbTextStyle& style = te->styleTable[te->charStyles[size_t(offset)]];
    int32_t width = 0;
    if (sMeasureHooks.byteWidth != nullptr)
        width = sMeasureHooks.byteWidth(style, uint8_t((*te->hText)[offset]), sMeasureHooks.context);
    if (width <= 0)
        width = TbFontInfoForSize(style.size).widMax;
    // The face's extra is added to a hook's width as well, so the hook should return the advance
    // without it. The minimum holds where condensed would take a one-pixel width to 0.
    return std::max<int32_t>(1, width + TbFaceExtraWidth(style.face));
}

int32_t TbFaceExtraWidth(uint8_t face)
{
    // The ring of the outline takes a pixel, the shadow's second ring one
    // more; condensed and extended take one away or add one.
    int32_t extra = 0;
    // The shadow is tested first because its 2 already includes the outline's pixel; shadow with
    // condensed comes to 1.
    if ((face & kTbFaceShadow) != 0)
        extra += 2;
    else if ((face & kTbFaceOutline) != 0)
        extra += 1;
    if ((face & kTbFaceCondensed) != 0)
        extra -= 1;
    if ((face & kTbFaceExtended) != 0)
        extra += 1;
    return extra;
}

int32_t TbTextEditLineX(int32_t offset, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return 0;
    offset = std::clamp(offset, 0, te->teLength);
    const int32_t line = TbTextEditLineOf(offset, te);
    int32_t x = 0;
    // Measured byte by byte from the line's start, so the cost grows with the distance. The indent
    // is not included; TbTextEditGetPoint adds it.
    for (int32_t i = te->lineStarts[size_t(line)]; i < offset; ++i)
        x += TbTextEditCharWidth(i, te);
    return x;
}

int32_t TbTextEditLineIndent(int32_t line, const TbTextEditRecord* te)
{
    if (!IsStyled(te) || line < 0 || line >= TbTextEditLineCount(te))
        return 0;
    int16_t just = te->just;
    // 0 is resolved to flush right or flush left by the system's direction, so only -1 and 1 need
    // an indent below.
    if (just == 0)
        just = TbGetSysJust() == kTbJustRight ? int16_t(-1) : int16_t(-2);
    if (just != -1 && just != 1)
        return 0;
    const int32_t start = te->lineStarts[size_t(line)];
    // The last byte before the next line's start is not measured, so it doesn't shift an aligned
    // line. The final line runs to the text's end.
    const int32_t end = line + 1 < TbTextEditLineCount(te) ? te->lineStarts[size_t(line + 1)] - 1 : te->teLength;
    int32_t width = 0;
    for (int32_t i = start; i < end; ++i)
        width += TbTextEditCharWidth(i, te);
    // A line wider than the destination gets no room rather than a negative indent. With a width
    // of 100 and a line of 60, the room is 40: flush right starts at 40, centred at 20.
    const int32_t room = std::max(0, te->destRect.right - te->destRect.left - width);
    return just == -1 ? room : room / 2;
}

int32_t TbTextEditGetOffset(Point point, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return 0;
    // As the record's click finds it: the line under the point (the last
    // below the text), then the character whose nearer edge the point is.
    const int32_t lines = TbTextEditLineCount(te);
    const int32_t height = std::max<int32_t>(1, te->lineHeight);
    const int32_t line = std::clamp((point.v - te->destRect.top) / height, 0, std::max(0, lines - 1));
    const int32_t x = point.h - te->destRect.left - TbTextEditLineIndent(line, te);
    int32_t at = te->lineStarts[size_t(line)];
    // Leaving out the last byte before the next line keeps a click far to the right on the clicked
    // line.
    const int32_t end = line + 1 < lines ? te->lineStarts[size_t(line + 1)] - 1 : te->teLength;
    for (int32_t left = 0; at < end; ++at) {
        const int32_t width = TbTextEditCharWidth(at, te);
        // The odd pixel belongs to the left half: in a width of 7, x 0 to 3 lands before the
        // character and 4 to 6 after it; in a width of 6 the change comes at 3.
        if (x < left + width / 2 + (width & 1))
            break;
        left += width;
    }
    return at;
}

Point TbTextEditGetPoint(int32_t offset, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return Point{0, 0};
    const int32_t line = TbTextEditLineOf(offset, te);
    const int64_t v = int64_t(te->destRect.top) + int64_t(line) * te->lineHeight;
    const int64_t h = int64_t(te->destRect.left) + TbTextEditLineIndent(line, te) + TbTextEditLineX(offset, te);
    // Summed in 64 bits and then clamped, because a Point holds 16-bit coordinates and a far line
    // would otherwise wrap round to a wrong place.
    return Point{int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)), int16_t(std::clamp<int64_t>(h, INT16_MIN, INT16_MAX))};
}

void TbTextEditAutoView(bool on, TbTextEditRecord* te)
{
    if (te != nullptr)
        te->autoView = on;
}

void TbTextEditSelView(TbTextEditRecord* te)
{
    if (te == nullptr || !te->autoView)
        return;
    const Point caret = TbTextEditGetPoint(te->selEnd, te);
    int32_t dv = 0, dh = 0;
    // A positive dv moves the text down, a negative one up. With the caret at 110, a line height
    // of 12 and the view's bottom at 100, dv is 100 - 122 = -22.
    if (caret.v < te->viewRect.top)
        dv = te->viewRect.top - caret.v;
    else if (caret.v + te->lineHeight > te->viewRect.bottom)
        dv = te->viewRect.bottom - (caret.v + te->lineHeight);
    if (caret.h < te->viewRect.left)
        dh = te->viewRect.left - caret.h;
    else if (caret.h + 1 > te->viewRect.right)
        dh = te->viewRect.right - (caret.h + 1);
    // The destination never moves right of or below the view's corner.
    dv = std::min<int32_t>(dv, te->viewRect.top - te->destRect.top);
    dh = std::min<int32_t>(dh, te->viewRect.left - te->destRect.left);
    te->destRect.top = int16_t(te->destRect.top + dv);
    // The cap keeps a very tall destination's bottom from wrapping to a negative 16-bit value when
    // it moves down.
    te->destRect.bottom = int16_t(std::min<int32_t>(0x7FFF, te->destRect.bottom + dv));
    te->destRect.left = int16_t(te->destRect.left + dh);
    te->destRect.right = int16_t(te->destRect.right + dh);
}

void TbTextEditIdle(TbTextEditRecord* te)
{
    if (te == nullptr || !te->active)
        return;
    const uint32_t now = TbTickCount();
    // The state switches at most once per call and the wait restarts from now, so a late call
    // doesn't make up for missed blinks.
    if (now - te->caretTick >= TbGetCaretTime()) {
        te->caretShown = !te->caretShown;
        te->caretTick = now;
    }
}

int32_t TbTextEditNextOffset(int32_t offset, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return 0;
    int32_t i = std::clamp(offset + 1, 0, te->teLength);
    const auto* text = reinterpret_cast<const unsigned char*>(TbTextEditText(te));
    // Steps on while i stands on a second byte: for a character at 3 and 4, offset 3 first gives 4
    // and then 5. TbCharByteType is passed a 16-bit offset, so beyond INT16_MAX the move is by
    // single bytes.
    while (text != nullptr && i < te->teLength && i <= INT16_MAX &&
        TbCharByteType(text, int16_t(i), kTbSystemScript) == kTbSecondByte)
        ++i;
    return i;
}

int32_t TbTextEditPreviousOffset(int32_t offset, const TbTextEditRecord* te)
{
    if (te == nullptr)
        return 0;
    int32_t n = std::clamp(offset - 1, 0, te->teLength);
    const auto* text = reinterpret_cast<const unsigned char*>(TbTextEditText(te));
    // The mirror of the step forward: from 5 it tries 4, finds a second byte and settles on 3.
    // Offset 0 always ends the search.
    while (text != nullptr && n > 0 && n <= INT16_MAX && TbCharByteType(text, int16_t(n), kTbSystemScript) == kTbSecondByte)
        --n;
    return n;
}
