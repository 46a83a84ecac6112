/*
 * Applies a key press to a text edit record: cursor keys become a new selection, other keys go on
 * to the record itself. The handler reads the selection, works out new ends from word boundaries,
 * line starts or the record's own vertical movement, and sets them in order once at the end.
 * Between calls it remembers which record was last used, the anchor (the end that stays put while
 * Shift extends) and whether vertical extension moves the start. That memory is shared by all
 * records, so it must be forgotten when it no longer applies.
 */
#include "forms/runtime/TextEditKeys.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbStyledTextEdit.h"
#include "platform/toolbox/TbTextEdit.h"

#include <algorithm>
#include <cctype>

namespace {

// Classic Mac OS character codes, not virtual key codes.
constexpr uint8_t kKeyHome = 1;
constexpr uint8_t kKeyEnd = 4;
constexpr uint8_t kKeyHelp = 5;
constexpr uint8_t kKeyPageUp = 11;
constexpr uint8_t kKeyPageDown = 12;
constexpr uint8_t kKeyFunction = 16;
constexpr uint8_t kKeyLeft = 28;
constexpr uint8_t kKeyRight = 29;
constexpr uint8_t kKeyUp = 30;
constexpr uint8_t kKeyDown = 31;

// Compared with the incoming record but never dereferenced.
const TbTextEditRecord* sLastRecord = nullptr;
int32_t sAnchor = 0;
// Shift with the vertical arrows moves the selection's start.
bool sExtendingStart = false;

// Zero stands for no text or a position out of range; it is neither a space nor a word byte.
uint8_t ByteAt(const TbTextEditRecord* te, int32_t at)
{
    const uint8_t* text = TbTextEditText(te);
    return text != nullptr && at >= 0 && at < te->teLength ? text[at] : uint8_t(0);
}

bool IsSpace(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The unsigned parameter matters: std::isalnum is undefined for negative values other than EOF.
bool IsWordByte(uint8_t c)
{
    // Letters of the Mac character set above 127 belong to words too.
    return std::isalnum(c) != 0 || c == '_' || c >= 0x80;
}

int32_t PreviousPosition(int32_t at)
{
    return std::max(0, at - 1);
}

int32_t NextPosition(const TbTextEditRecord* te, int32_t at)
{
    return std::min(te->teLength, at + 1);
}

// Spaces, then a run of word bytes or a run of other bytes.
int32_t PreviousWordBoundary(const TbTextEditRecord* te, int32_t at)
{
    while (at > 0 && IsSpace(ByteAt(te, at - 1)))
        --at;
    if (at == 0)
        return 0;
    const bool word = IsWordByte(ByteAt(te, at - 1));
    while (at > 0 && !IsSpace(ByteAt(te, at - 1)) && IsWordByte(ByteAt(te, at - 1)) == word)
        --at;
    return at;
}

// Stops at the end of a run, not at the start of the next: in "one two", 0 gives 3, and 3 skips
// the space and gives 7.
int32_t NextWordBoundary(const TbTextEditRecord* te, int32_t at)
{
    while (at < te->teLength && IsSpace(ByteAt(te, at)))
        ++at;
    if (at >= te->teLength)
        return te->teLength;
    const bool word = IsWordByte(ByteAt(te, at));
    while (at < te->teLength && !IsSpace(ByteAt(te, at)) && IsWordByte(ByteAt(te, at)) == word)
        ++at;
    return at;
}

// Relies on ascending line starts, the last one not past the position winning: with starts 0, 6
// and 12, position 5 gives 0 and 6 gives 6.
int32_t LineStartOf(const TbTextEditRecord* te, int32_t at)
{
    int32_t start = 0;
    for (const int32_t s : te->lineStarts)
        if (s <= at)
            start = s;
    return start;
}

// The start of the line after the one holding the position (-1: none).
int32_t NextLineStart(const TbTextEditRecord* te, int32_t at)
{
    for (const int32_t s : te->lineStarts)
        if (s > at)
            return s;
    return -1;
}

// The record's own handling of a vertical arrow from a caret at the
// position.
void RecordKeyFrom(int32_t at, uint8_t key, TbTextEditRecord* te)
{
    TbTextEditSetSelect(at, at, te);
    TbTextEditKey(key, te);
}

} // namespace

// Without this, a new record allocated at the old one's address would inherit its anchor.
void ForgetTextEditKeyAnchor()
{
    sLastRecord = nullptr;
    sAnchor = 0;
    sExtendingStart = false;
}

void HandleTextEditKey(uint8_t key, uint16_t modifiers, TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    const bool shift = (modifiers & kTbShiftKeyModifier) != 0;
    const bool command = (modifiers & kTbCommandKeyModifier) != 0;
    const int32_t a = te->selStart;
    const int32_t b = te->selEnd;
    // p and q are the working start and end; a and b keep the selection as it was on entry.
    int32_t p = a;
    int32_t q = b;
    // An anchor matching neither end is stale, since the selection changed by other means, so it
    // restarts at the start.
    if (te == sLastRecord) {
        if (a != sAnchor && b != sAnchor)
            sAnchor = a;
    } else {
        sLastRecord = te;
        sAnchor = a;
    }
    switch (key) {
    case kKeyHome:
        sExtendingStart = false;
        p = command ? 0 : LineStartOf(te, a);
        if (!shift) {
            q = p;
            sAnchor = p;
        }
        break;
    case kKeyEnd: {
        sExtendingStart = false;
        q = te->teLength;
        if (!command) {
            // One before the next line's start keeps the caret on this line: with starts 0 and 6,
            // an end at 3 goes to 5. On the last line there is no next start and the text's end
            // stands.
            const int32_t next = NextLineStart(te, b);
            if (next > 0 && next - 1 >= b)
                q = next - 1;
        }
        if (!shift) {
            p = q;
            sAnchor = q;
        }
        break;
    }
    // Swallowed: these codes must not reach the record as typed characters.
    case kKeyHelp:
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyFunction:
        break;
    case kKeyLeft:
        if (!command) {
            if (a == b) {
                p = PreviousPosition(p);
                if (!shift)
                    q = p;
            } else if (!shift) {
                q = p;
            } else if (p == sAnchor) {
                // The start is anchored, so Shift-Left shrinks the selection from its end.
                q = PreviousPosition(q);
            } else {
                p = PreviousPosition(p);
            }
            break;
        }
        if (p == sAnchor) {
            q = PreviousWordBoundary(te, q);
            if (!shift)
                p = q;
            else if (q < p) {
                // The moving end crossed the anchor, so the ends trade roles: in "one two", a
                // caret at 4 jumps to 0 and the selection becomes 0 to 4.
                p = q;
                q = sAnchor;
            }
        } else {
            p = PreviousWordBoundary(te, p);
        }
        if (!shift)
            q = p;
        break;
    case kKeyRight:
        if (!command) {
            if (a == b) {
                q = NextPosition(te, q);
                if (!shift)
                    p = q;
            } else if (!shift) {
                p = q;
            } else if (q == sAnchor) {
                p = NextPosition(te, p);
            } else {
                q = NextPosition(te, q);
            }
            break;
        }
        if (q == sAnchor) {
            p = NextWordBoundary(te, p);
            if (!shift)
                q = p;
            else if (p > q) {
                // Mirror of the leftward case: the anchor becomes the start and the boundary
                // reached the end.
                q = p;
                p = sAnchor;
            }
        } else {
            q = NextWordBoundary(te, q);
        }
        if (!shift)
            p = q;
        break;
    case kKeyUp:
    case kKeyDown:
        if (!shift) {
            sExtendingStart = false;
            TbTextEditKey(key, te);
            p = te->selStart;
            q = te->selEnd;
            break;
        }
        if (key == kKeyUp) {
            if (sExtendingStart) {
                // The record moves a bare caret, which collapses its selection; the other end
                // survives in q.
                RecordKeyFrom(p, key, te);
                p = te->selStart;
            } else {
                RecordKeyFrom(q, key, te);
                if (a != b) {
                    q = te->selEnd;
                } else {
                    // Extending up from a caret makes the start the moving end, and later vertical
                    // arrows with Shift must continue from there.
                    sExtendingStart = true;
                    p = te->selStart;
                }
            }
        } else if (sExtendingStart) {
            RecordKeyFrom(p, key, te);
            if (te->selEnd > b) {
                // The start moved past the end: the selection runs from
                // the end it had to the caret now.
                sExtendingStart = false;
                p = b;
                q = te->selEnd;
            } else {
                p = te->selStart;
            }
        } else {
            RecordKeyFrom(q, key, te);
            q = te->selEnd;
        }
        break;
    default:
        sExtendingStart = false;
        // The record edits its own selection here, so returning skips the final update, which
        // would restore the old ends.
        TbTextEditKey(key, te);
        return;
    }
    // A selection the moves turned around is kept in order by the record.
    if (p != te->selStart || q != te->selEnd)
        TbTextEditSetSelect(std::min(p, q), std::max(p, q), te);
    if (te->selStart == te->selEnd)
        TbTextEditIdle(te);
}
