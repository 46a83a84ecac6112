// Text-edit records.
#include "platform/toolbox/TbTextEdit.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbStyledTextEdit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Holds editable text as one block of bytes plus a list of line starts, with lines broken at
// carriage returns alone. Setting, inserting, typing and deleting all end in ReplaceBytes, which
// builds a new block, swaps it in and has TbTextEditCalText recompute the line starts. Keys and
// clicks turn positions into lines and x offsets and back through LineOf, IndexAt and XOf, then
// move the caret through TbTextEditSetSelect, which keeps selStart and selEnd ordered and inside
// the text.
constexpr int16_t kDefaultTextSize = 12;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kTab = 9;
constexpr uint16_t kKeyHome = 1;
constexpr uint16_t kKeyEnd = 4;
constexpr uint16_t kKeyBackspace = 8;
constexpr uint16_t kKeyLeft = 28;
constexpr uint16_t kKeyRight = 29;
constexpr uint16_t kKeyUp = 30;
constexpr uint16_t kKeyDown = 31;
constexpr uint16_t kKeyDelete = 127;

int16_t sSysJust = kTbJustLeft;

// Replaces the bytes from start to end by length bytes.
OSErr ReplaceBytes(TbTextEditRecord* te, int32_t start, int32_t end, const void* bytes, int32_t length)
{
    // Null bytes are accepted with a length of 0, which is how the deleting keys call this.
    if (te == nullptr || length < 0 || (length > 0 && bytes == nullptr))
        return kTbNilHandleErr;
    // The end is clamped first because it is the upper bound for the start. A reversed range
    // collapses to an empty one: 5 to 3 in a text of 10 becomes 3 to 3.
    end = std::clamp(end, 0, te->teLength);
    start = std::clamp(start, 0, end);
    // Summed in 64 bits so that the check against INT32_MAX comes before any overflow. Replacing 2
    // of 10 bytes by 5 gives 10 - 2 + 5 = 13.
    const int64_t newLength = int64_t(te->teLength) - (end - start) + length;
    if (newLength > INT32_MAX)
        return kTbMemFullErr;
    // The result is put together in a second block, so a failed allocation leaves the old text in
    // place.
    Handle text = TbNewHandle(int32_t(newLength));
    if (text == nullptr)
        return kTbMemFullErr;
    char* out = *text;
    const char* old = te->hText != nullptr ? *te->hText : nullptr;
    if (start > 0)
        std::memcpy(out, old, size_t(start));
    if (length > 0)
        std::memcpy(out + start, bytes, size_t(length));
    if (te->teLength > end)
        std::memcpy(out + start + length, old + end, size_t(te->teLength - end));
    if (te->styled) {
        // The new bytes take the style of the first byte they replace, else
        // of the byte before them.
        std::vector<uint16_t>& styles = te->charStyles;
        // Brings the list to one entry per byte, which the indexing and the erase below rely on;
        // entries added here get style 0.
        styles.resize(size_t(te->teLength), 0);
        // An insertion at position 0 has no byte before it and takes the first byte's style, or 0
        // when the text is empty.
        uint16_t style = start < end ? styles[size_t(start)] : start > 0 ? styles[size_t(start - 1)]
            : styles.empty() ? 0 : styles.front();
        try {
            // A style set at the caret overrides the inherited one, but not for a pure deletion,
            // which puts in no bytes to carry it.
            if (te->hasPendingStyle && length > 0)
                style = TbTextEditStyleIndex(te->pendingStyle, te);
            styles.erase(styles.begin() + start, styles.begin() + end);
            styles.insert(styles.begin() + start, size_t(length), style);
        } catch (const std::bad_alloc&) {
            // The record does not own the new block yet, so it has to be released here.
            TbDisposeHandle(text);
            return kTbMemFullErr;
        }
    }
    if (te->hText != nullptr)
        TbDisposeHandle(te->hText);
    te->hText = text;
    te->teLength = int32_t(newLength);
    te->hasPendingStyle = false;
    te->selStart = te->selEnd = start + length;
    // Must follow the updates above, since it reads hText, teLength and charStyles.
    TbTextEditCalText(te);
    return kTbNoErr;
}

// Whether replacing [start, end) by length bytes keeps the text within the
// limit typing and inserting have (or at least does not lengthen it).
bool FitsLimit(const TbTextEditRecord* te, int32_t start, int32_t end, int32_t length)
{
    end = std::clamp(end, 0, te->teLength);
    start = std::clamp(start, 0, end);
    const int64_t newLength = int64_t(te->teLength) - (end - start) + length;
    // The second test lets an overlong text shrink. In a text of 40000 bytes, replacing 10 by 4
    // gives 39994 and passes, while typing at a caret gives 40001 and is refused.
    return newLength <= kTbTextEditMaxLength || newLength <= te->teLength;
}

int32_t LineOf(const TbTextEditRecord* te, int32_t index)
{
    auto it = std::upper_bound(te->lineStarts.begin(), te->lineStarts.end(), index);
    return int32_t(it - te->lineStarts.begin()) - 1;
}

int32_t LineEnd(const TbTextEditRecord* te, int32_t line)
{
    if (line + 1 < int32_t(te->lineStarts.size()))
        return te->lineStarts[size_t(line + 1)] - 1;   // before the carriage return
    return te->teLength;
}

// The width of the character at the index: the record's, or in a styled
// record its style's.
int32_t WidthAt(const TbTextEditRecord* te, int32_t index)
{
    return TbTextEditCharWidth(index, te);
}

// Turns an x measured from the line's own left edge, indent already taken off, into a position. A
// line past either end is clamped to the nearest one, and an x beyond the text gives the line's
// end.
int32_t IndexAt(const TbTextEditRecord* te, int32_t line, int32_t x)
{
    line = std::clamp(line, 0, int32_t(te->lineStarts.size()) - 1);
    const int32_t start = te->lineStarts[size_t(line)];
    const int32_t end = LineEnd(te, line);
    int32_t at = start;
    for (int32_t left = 0; at < end; ++at) {
        const int32_t width = WidthAt(te, at);
        // The caret goes to the nearer side of the character, with an odd width's half rounded up:
        // at width 7, x 3 stays before it and x 4 moves past it.
        if (x < left + width / 2 + (width & 1))
            break;
        left += width;
    }
    return at;
}

// The x of the index from its line's start.
int32_t XOf(const TbTextEditRecord* te, int32_t line, int32_t index)
{
    // Widths are added one by one because in a styled record they can differ from byte to byte.
    int32_t x = 0;
    for (int32_t i = te->lineStarts[size_t(line)]; i < index; ++i)
        x += WidthAt(te, i);
    return x;
}

} // namespace

void TbGetFontInfo(TbFontInfo* info)
{
    if (info == nullptr)
        return;
    // Without a port the size passed is 0, which TbFontInfoForSize turns into the default.
    GrafPtr port = TbGetPort();
    *info = TbFontInfoForSize(port != nullptr ? port->txSize : 0);
}

TbFontInfo TbFontInfoForSize(int16_t size)
{
    if (size <= 0)
        size = kDefaultTextSize;
    TbFontInfo info{};
    // Size 12 gives ascent 9, descent 3, width 7 and leading 1. The lower bounds of 1 keep small
    // sizes from getting a zero width or descent.
    info.ascent = int16_t((size * 3 + 3) / 4);
    info.descent = int16_t(std::max(1, size / 4));
    info.widMax = int16_t(std::max(1, (size * 7 + 6) / 12));
    info.leading = int16_t(size / 12);
    return info;
}

int16_t TbGetSysJust()
{
    return sSysJust;
}

void TbSetSysJust(int16_t just)
{
    sSysJust = just;
}

void TbTextEditDeleter::operator()(TbTextEditRecord* record) const
{
    if (record == nullptr)
        return;
    // The record has no destructor that frees its text, so the block goes before the pointer to it
    // is lost.
    if (record->hText != nullptr)
        TbDisposeHandle(record->hText);
    delete record;
}

TbTextEditHandle TbTextEditNew(const Rect& destRect, const Rect& viewRect, int16_t flag, void* owner)
{
    TbTextEditHandle te;
    try {
        te.reset(new TbTextEditRecord);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    te->destRect = destRect;
    te->viewRect = viewRect;
    te->createFlag = flag;
    te->owner = owner;
    if (GrafPtr port = TbGetPort(); port != nullptr) {
        te->txFont = port->txFont;
        te->txSize = port->txSize;
        te->txFace = port->txFace;
    } else {
        te->txSize = kDefaultTextSize;
    }
    TbFontInfo info{};
    TbGetFontInfo(&info);
    te->fontAscent = info.ascent;
    // For size 12 this is 9 + 3 + 1 = 13.
    te->lineHeight = int16_t(info.ascent + info.descent + info.leading);
    te->charWidth = info.widMax;
    // Even an empty record gets a block. If that fails, returning null lets the handle's deleter
    // free the record.
    te->hText = TbNewHandle(0);
    if (te->hText == nullptr)
        return nullptr;
    return te;
}

OSErr TbTextEditSetText(const void* bytes, int32_t length, TbTextEditRecord* te)
{
    if (te == nullptr)
        return kTbNilHandleErr;
    OSErr err = ReplaceBytes(te, 0, te->teLength, bytes, length);
    if (err == kTbNoErr)
        te->selStart = te->selEnd = te->teLength;
    return err;
}

OSErr TbTextEditInsert(const void* bytes, int32_t length, TbTextEditRecord* te)
{
    if (te == nullptr)
        return kTbNilHandleErr;
    // A negative length passes this test and is then turned down by ReplaceBytes.
    if (!FitsLimit(te, te->selStart, te->selEnd, length))
        return kTbTextEditFullErr;
    return ReplaceBytes(te, te->selStart, te->selEnd, bytes, length);
}

const uint8_t* TbTextEditText(const TbTextEditRecord* te)
{
    if (te == nullptr || te->hText == nullptr || te->teLength == 0)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(*te->hText);
}

int32_t TbTextEditGetText(const TbTextEditRecord* te, void* out, int32_t max)
{
    // Null here covers a null record too, so te can be read below.
    const uint8_t* text = TbTextEditText(te);
    if (text == nullptr || out == nullptr || max <= 0)
        return 0;
    const int32_t n = std::min(te->teLength, max);
    std::memcpy(out, text, size_t(n));
    return n;
}

void TbTextEditSetSelect(int32_t start, int32_t end, TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    start = std::clamp(start, 0, te->teLength);
    end = std::clamp(end, 0, te->teLength);
    // Compared before the fields are overwritten. Setting the same selection again, in either
    // order of its ends, keeps the pending style.
    if (std::min(start, end) != te->selStart || std::max(start, end) != te->selEnd)
        te->hasPendingStyle = false;
    te->selStart = std::min(start, end);
    te->selEnd = std::max(start, end);
}

void TbTextEditKey(uint16_t key, TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    const bool empty = te->selStart == te->selEnd;
    switch (key) {
    // Home and End go to the start and end of the caret's line, as the
    // edit frame's keys do.
    case kKeyHome: {
        const int32_t at = te->lineStarts.empty() ? 0 : te->lineStarts[size_t(LineOf(te, te->selStart))];
        TbTextEditSetSelect(at, at, te);
        return;
    }
    case kKeyEnd: {
        const int32_t at = te->lineStarts.empty() ? te->teLength : LineEnd(te, LineOf(te, te->selEnd));
        TbTextEditSetSelect(at, at, te);
        return;
    }
    // A selection collapses to its left edge without a further step. From a caret at 0 this asks
    // for -1, which TbTextEditSetSelect clamps back to 0; the right arrow relies on the same at
    // the text's end.
    case kKeyLeft: {
        int32_t at = empty ? te->selStart - 1 : te->selStart;
        TbTextEditSetSelect(at, at, te);
        return;
    }
    case kKeyRight: {
        int32_t at = empty ? te->selEnd + 1 : te->selEnd;
        TbTextEditSetSelect(at, at, te);
        return;
    }
    case kKeyUp:
    case kKeyDown: {
        const int32_t from = key == kKeyUp ? te->selStart : te->selEnd;
        const int32_t line = LineOf(te, from);
        // Measured with the indent included, so that the caret keeps its horizontal place between
        // lines with different indents.
        const int32_t x = TbTextEditLineIndent(line, te) + XOf(te, line, from);
        const int32_t target = line + (key == kKeyUp ? -1 : 1);
        // Up from the first line goes to the text's start and down from the last to its end.
        // Otherwise the target's indent comes off again: x 40 with an indent of 10 looks up 30.
        int32_t at = target < 0 ? 0 : target >= int32_t(te->lineStarts.size()) ? te->teLength : IndexAt(te, target, x - TbTextEditLineIndent(target, te));
        TbTextEditSetSelect(at, at, te);
        return;
    }
    case kKeyBackspace:
        if (!empty)
            // An edit that finds no memory is dropped; the text stays as it was.
            (void)ReplaceBytes(te, te->selStart, te->selEnd, nullptr, 0);
        else if (te->selStart > 0)
            // An edit that finds no memory is dropped; the text stays as it was.
            (void)ReplaceBytes(te, te->selStart - 1, te->selStart, nullptr, 0);
        return;
    case kKeyDelete:
        if (!empty)
            // An edit that finds no memory is dropped; the text stays as it was.
            (void)ReplaceBytes(te, te->selStart, te->selEnd, nullptr, 0);
        else if (te->selStart < te->teLength)
            // An edit that finds no memory is dropped; the text stays as it was.
            (void)ReplaceBytes(te, te->selStart, te->selStart + 1, nullptr, 0);
        return;
    default:
        break;
    }
    // What remains must fit one byte, and control codes other than Return and Tab are dropped.
    if (key > 255 || (key < 32 && key != kReturn && key != kTab))
        return;
    const uint8_t byte = uint8_t(key);
    if (!FitsLimit(te, te->selStart, te->selEnd, 1))
        return;
    // A key that finds no memory is dropped; the text stays as it was.
    (void)ReplaceBytes(te, te->selStart, te->selEnd, &byte, 1);
}

void TbTextEditClick(Point point, bool extend, TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    // Keeps the division below from dividing by zero.
    const int32_t height = std::max<int32_t>(1, te->lineHeight);
    const int32_t line = std::max(0, (point.v - te->destRect.top) / height);
    const int32_t at = IndexAt(te, line, point.h - te->destRect.left - TbTextEditLineIndent(line, te));
    // Extending can grow the selection but not shrink it: with 5 to 8 selected, a click at 10
    // gives 5 to 10 and a click at 6 changes nothing.
    if (extend)
        TbTextEditSetSelect(std::min(te->selStart, at), std::max(te->selEnd, at), te);
    else
        TbTextEditSetSelect(at, at, te);
}

void TbTextEditCalText(TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    // The first line starts at 0 even in an empty text, and a final return adds an empty line
    // after it.
    te->lineStarts.assign(1, 0);
    const char* text = te->hText != nullptr ? *te->hText : nullptr;
    try {
        for (int32_t i = 0; i < te->teLength; ++i) {
            if (uint8_t(text[i]) == kReturn)
                te->lineStarts.push_back(i + 1);
        }
    } catch (const std::bad_alloc&) {
        // Short of memory the record counts its text as one line.
        te->lineStarts.assign(1, 0);
    }
    if (te->styled && !te->styleTable.empty()) {
        // Every line is as high as the largest size the text uses (the
        // first style's when it is empty).
        std::vector<bool> used(te->styleTable.size(), false);
        if (te->charStyles.empty())
            used[0] = true;
        for (uint16_t style : te->charStyles)
            if (style < used.size())
                used[style] = true;
        // Sizes 12 and 24 need heights of 13 and 26, so every line becomes 26 high. Style numbers
        // outside the table are passed over above.
        int16_t ascent = 0;
        int32_t height = 0;
        for (size_t i = 0; i < used.size(); ++i) {
            if (!used[i])
                continue;
            const TbFontInfo info = TbFontInfoForSize(te->styleTable[i].size);
            ascent = std::max(ascent, info.ascent);
            height = std::max<int32_t>(height, info.ascent + info.descent + info.leading);
        }
        te->fontAscent = ascent;
        // The field is 16 bits wide, and a size of 32767 would come to 35497.
        te->lineHeight = int16_t(std::min<int32_t>(height, INT16_MAX));
    }
}

int32_t TbTextEditLineCount(const TbTextEditRecord* te)
{
    return te != nullptr ? int32_t(te->lineStarts.size()) : 0;
}

int32_t TbTextEditViewLines(const TbTextEditRecord* te)
{
    if (te == nullptr || te->lineHeight <= 0)
        return 0;
    // Counts whole lines: a view 100 high with lines of 13 gives 7.
    return (te->viewRect.bottom - te->viewRect.top) / te->lineHeight;
}

void TbTextEditActivate(TbTextEditRecord* te)
{
    if (te != nullptr)
        te->active = true;
}

void TbTextEditDeactivate(TbTextEditRecord* te)
{
    if (te != nullptr)
        te->active = false;
}

void TbTextEditSetAlignment(int16_t just, TbTextEditRecord* te)
{
    if (te != nullptr)
        te->just = just;
}
