// The per-type converter of the served structure's resources.
//
// Positions are byte offsets from the start of the data, kept in 64 bits so
// that no count read from the data can wrap them. Every item is checked as a
// whole against the end before it is touched; the first item that does not
// fit sets gSwapOverrun and ends the layout (Stop()), leaving the rest as it
// is. Counts are read in host order: after their own swap in direction in,
// before it in direction out.
#include "framework/files/StructureResourceConversion.h"

#include "framework/files/ByteOrderConversion.h"
#include "framework/core/ByteSwap.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbTypes.h"

#include <cstring>
#include <climits>
#include <initializer_list>
#include <utility>

namespace {

NullStructureConversions sNullConversions;
StructureConversions* sConversions = &sNullConversions;
// Each routine is listed with the program's delegate slots.
using ConversionSlot = StructureConversions::Slot;
constexpr ConversionSlot kConversionSlots[] = {ConversionSlot::kSwapShellResource, ConversionSlot::kGetPasswordKey};
const bool kConversionSlotsListed = [] {
    RegisterDelegateSlot("StructureConversions.swapShellResource",
        [](const void* slot) { return sConversions->Fills(*static_cast<const ConversionSlot*>(slot)); },
        &kConversionSlots[0]);
    RegisterDelegateSlot("StructureConversions.getPasswordKey",
        [](const void* slot) { return sConversions->Fills(*static_cast<const ConversionSlot*>(slot)); },
        &kConversionSlots[1]);
    return true;
}();

class Layout {
public:
    Layout(uint8_t* data, int32_t size, bool in)
        : fData(data)
        , fEnd(data != nullptr && size > 0 ? size : 0)
        , fIn(in)
    {
    }

    bool In() const { return fIn; }
    int64_t End() const { return fEnd; }
    uint8_t* At(int64_t pos) const { return fData + pos; }
    bool Stopped() const { return fStopped; }
    bool Fits(int64_t pos, int64_t n) const { return pos >= 0 && n >= 0 && pos <= fEnd - n; }
    // Ends the layout with the overrun flag set.
    bool Stop()
    {
        fStopped = true;
        gSwapOverrun = 1;
        return false;
    }

    // Swaps the 16-bit item at pos; value (may be null) receives its host
    // value, sign-extended. False (and stopped) when it does not fit.
    bool I16(int64_t pos, int32_t* value = nullptr)
    {
        if (fStopped || !Fits(pos, 2))
            return Stop();
        uint16_t v;
        std::memcpy(&v, fData + pos, 2);
        uint16_t swapped = SwapBytes16(v);
        std::memcpy(fData + pos, &swapped, 2);
        if (value != nullptr)
            *value = int16_t(fIn ? swapped : v);
        return true;
    }
    bool I32(int64_t pos, int32_t* value = nullptr)
    {
        if (fStopped || !Fits(pos, 4))
            return Stop();
        uint32_t v;
        std::memcpy(&v, fData + pos, 4);
        uint32_t swapped = SwapBytes32(v);
        std::memcpy(fData + pos, &swapped, 4);
        if (value != nullptr)
            *value = int32_t(fIn ? swapped : v);
        return true;
    }
    bool I16Run(int64_t pos, int64_t count)
    {
        for (int64_t i = 0; i < count; ++i)
            if (!I16(pos + 2 * i))
                return false;
        return true;
    }
    // The host value of the 16-bit item at pos without converting it.
    bool Peek16(int64_t pos, int32_t* value) const
    {
        if (!Fits(pos, 2))
            return false;
        uint16_t v;
        std::memcpy(&v, fData + pos, 2);
        *value = int16_t(fIn ? SwapBytes16(v) : v);
        return true;
    }
    bool Byte(int64_t pos, int32_t* value)
    {
        if (fStopped || !Fits(pos, 1))
            return Stop();
        *value = fData[pos];
        return true;
    }
    // Converts by description number from pos to the end; covered receives
    // the bytes the description covered.
    bool Description(int32_t number, int64_t pos, int32_t* covered = nullptr)
    {
        if (fStopped || !Fits(pos, 0))
            return Stop();
        int32_t consumed = 0;
        int16_t err = fIn ? SwapResourceIn(number, fData + pos, 0, &consumed, int32_t(fEnd - pos))
                          : SwapResourceOut(number, fData + pos, 0, &consumed, int32_t(fEnd - pos));
        if (covered != nullptr)
            *covered = consumed;
        if (err != 0) {
            fStopped = true;
            gSwapOverrun = 1;
            return false;
        }
        return true;
    }

    void AllShorts() { I16Run(0, fEnd / 2); }
    void AllLongs()
    {
        for (int64_t pos = 0; pos + 4 <= fEnd; pos += 4)
            I32(pos);
    }

private:
    uint8_t* fData;
    int64_t fEnd;
    bool fIn;
    bool fStopped = false;
};

int64_t EvenDown(int64_t n)
{
    return n & ~int64_t(1);
}

int64_t EvenUp(int64_t n)
{
    return (n + 1) & ~int64_t(1);
}

// --- form objects ---

// The optional tail of kinds 1 and 9 (code id, entry filter, resize flags,
// events, choice list, entry controls, border and bars, help reference,
// drag options, default value, display format); answers the
// position after it, -1 when stopped.
int64_t FormTail(Layout& l, int64_t pos)
{
    int32_t v = 0;
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -2) {
        if (!l.I16(pos) || !l.I16(pos + 2))
            return -1;
        pos += 4;
    }
    // -3 and the entry filter (a Pascal string padded to an even length).
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -3) {
        int32_t length = 0;
        if (!l.I16(pos) || !l.Byte(pos + 2, &length))
            return -1;
        pos += 2 + EvenUp(1 + length);
    }
    // -4 and the resize flags; -5 and the four words of the events.
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -4) {
        if (!l.I16(pos) || !l.I16(pos + 2))
            return -1;
        pos += 4;
    }
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -5) {
        if (!l.I16Run(pos, 5))
            return -1;
        pos += 10;
    }
    // -6 and the id of the choice list the object offers.
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -6) {
        if (!l.I16(pos) || !l.I16(pos + 2))
            return -1;
        pos += 4;
    }
    // -7 and the twelve words of the entry controls.
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -7) {
        if (!l.I16Run(pos, 13))
            return -1;
        pos += 26;
    }
    // -8, the border style and the scroll bars.
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -8) {
        if (!l.I16Run(pos, 3))
            return -1;
        pos += 6;
    }
    // -9 and the help reference: the tip, the string list and its item.
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -9) {
        if (!l.I16Run(pos, 4))
            return -1;
        pos += 8;
    }
    // -10 and the drag-and-drop options.
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -10) {
        if (!l.I16(pos) || !l.I16(pos + 2))
            return -1;
        pos += 4;
    }
    // -11 and the default value text (a Pascal string padded to an even
    // length).
    if (!l.Peek16(pos, &v))
        return l.Stop(), -1;
    if (v == -11) {
        int32_t length = 0;
        if (!l.I16(pos) || !l.Byte(pos + 2, &length))
            return -1;
        pos += 2 + EvenUp(1 + length);
    }
    int32_t flag = 0;
    if (!l.I16(pos, &flag))
        return -1;
    pos += 2;
    if (flag != 0) {
        int32_t length = 0;
        if (!l.Description(27, pos) || !l.Byte(pos + 68, &length))
            return -1;
        pos += 70 + EvenDown(length);
    }
    return pos;
}

// One object list up to and including its end object; the position after
// it, -1 when stopped.
// activeBlock: the size of active objects' blocks, which depends on the
// description's version (42 in version 13, 74 from version 14 on: the
// variable name's 32 bytes at the end, passed as they are).
int64_t FormObjectList(Layout& l, int64_t pos, int depth, int64_t activeBlock)
{
    if (depth > 64)
        return l.Stop(), -1;
    for (;;) {
        int32_t kind = 0;
        if (!l.Byte(pos, &kind))
            return -1;
        int32_t length = 0;
        switch (kind) {
        case 1:
            if (!l.Description(29, pos + 2) || !l.Byte(pos + 30, &length))
                return -1;
            pos = FormTail(l, pos + 32 + EvenDown(length));
            break;
        case 2:
        case 3:
        case 4:
        case 6:
            if (!l.Description(32, pos + 2))
                return -1;
            pos += 36;
            break;
        case 5:
        case 20:
            if (!l.Description(28, pos + 2) || !l.I16(pos + 30, &length))
                return -1;
            if (length < 0)
                return l.Stop(), -1;
            pos += 32 + EvenUp(length);
            break;
        case 9: {
            int32_t a = 0, b = 0;
            if (!l.Byte(pos + 10, &a) || !l.Byte(pos + 11, &b))
                return -1;
            if (a == 5 && (b == 1 || b == 7) && !l.I32(pos + 12))
                return -1;
            if (!l.Description(25, pos + 2) || !l.Byte(pos + 2 + activeBlock, &length))
                return -1;
            pos = FormTail(l, pos + 4 + activeBlock + EvenDown(length));
            break;
        }
        case 10: {
            // The picture's header words (at most five) are converted only
            // as far as its length holds them: a shorter picture's bytes end
            // before them, and the bytes after it are the next object's.
            int32_t longLength = 0;
            if (!l.I16Run(pos + 2, 4) || !l.I32(pos + 10, &longLength))
                return -1;
            if (longLength < 0)
                return l.Stop(), -1;
            int64_t headerWords = longLength / 2 < 5 ? longLength / 2 : 5;
            if (!l.I16Run(pos + 14, headerWords))
                return -1;
            pos += 14 + EvenUp(longLength);
            break;
        }
        case 11:
            if (!l.Description(30, pos + 2))
                return -1;
            pos += 50;
            break;
        case 18:
            if (!l.I16Run(pos + 2, 4))
                return -1;
            pos = FormObjectList(l, pos + 10, depth + 1, activeBlock);
            break;
        case 19:
            if (!l.Description(24, pos + 2))
                return -1;
            pos += 40;
            break;
        case 22: {
            // A list box: its block, its length and its grid are kept in
            // big-endian order whatever the description's; nothing to
            // convert, only to pass over.
            const int64_t lengthAt = pos + 42;
            if (!l.Fits(lengthAt, 4))
                return l.Stop(), -1;
            const uint8_t* p = l.At(lengthAt);
            const int64_t gridLength = int64_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
            if (!l.Fits(lengthAt + 4, EvenUp(gridLength)))
                return l.Stop(), -1;
            pos = lengthAt + 4 + EvenUp(gridLength);
            break;
        }
        default:
            return pos + 2;
        }
        if (pos < 0)
            return -1;
    }
}

void ConvertForm(Layout& l)
{
    if (l.Fits(0, 4)) {
        const uint8_t* p = l.At(0);
        if (std::memcmp(p, "FORM", 4) == 0 || std::memcmp(p, "MROF", 4) == 0)
            return;
    }
    // The version word is converted too: its low-order byte is the
    // version the loader checks, which a word left in the other order
    // would not show.
    int32_t version = 0;
    int32_t pages = 0;
    if (!l.I16(0, &version) || !l.I16(2, &pages))
        return;
    const int64_t activeBlock = (version & 0xFF) == 13 ? 42 : 74;
    int64_t pos = 4;
    for (int32_t i = 0; i < pages && pos >= 0; ++i)
        pos = FormObjectList(l, pos, 0, activeBlock);
    // The window size settings that may follow the pages: the tag's four
    // characters, then words at 0, 2, 6 and 10 to 16 among bytes and a
    // Pascal name.
    if (pos < 0 || !l.Fits(pos, 4))
        return;
    if (std::memcmp(l.At(pos), "FSET", 4) == 0) {
        const int64_t block = pos + 4;
        for (const int64_t at : {0, 2, 6, 10, 12, 14, 16})
            if (!l.I16(block + at))
                return;
        // The size block is 50 bytes.
        pos = block + 50;
    }
    // The form method's events that may follow: the tag, then four words.
    if (!l.Fits(pos, 4) || std::memcmp(l.At(pos), "FEVT", 4) != 0)
        return;
    for (int64_t at = 0; at < 8; at += 2)
        if (!l.I16(pos + 4 + at))
            return;
}

// --- method code ---

// One token at pos, ending before end; the position after it, -1 when stopped.
int64_t MethodToken(Layout& l, int64_t pos, int64_t end)
{
    int32_t opcode = 0;
    if (!l.Byte(pos, &opcode))
        return -1;
    int64_t size = 2;
    int32_t b = 0;
    auto byteAt = [&](int64_t offset) {
        if (!l.Fits(pos + offset, 1) || pos + offset >= end)
            return false;
        b = *l.At(pos + offset);
        return true;
    };
    // Sizes first, so that no item of a token that does not fit is touched.
    switch (opcode) {
    case 0:
    case 1:
    case 13:
        size = 4;
        break;
    case 2:
        if (!byteAt(2))
            return l.Stop(), -1;
        switch (b) {
        case 0:
            if (!byteAt(4))
                return l.Stop(), -1;
            size = 6 + EvenDown(b);
            break;
        case 1:
            size = 14;
            break;
        case 4:
            size = 10;
            break;
        case 9:
        case 11:
            size = 8;
            break;
        case 25:
            size = 12;
            break;
        default:
            return l.Stop(), -1;
        }
        break;
    case 3: {
        int32_t count = 0;
        if (pos + 8 > end || !l.Peek16(pos + 6, &count) || count < 0)
            return l.Stop(), -1;
        size = 8 + 2 * int64_t(count);
        break;
    }
    case 9:
    case 11:
    case 26:
    case 35:
    case 22:
    case 36:
        if (!byteAt(2))
            return l.Stop(), -1;
        size = 4 + EvenDown(b);
        break;
    case 23:
    case 27:
        if (!byteAt(4))
            return l.Stop(), -1;
        size = 6 + EvenDown(b);
        break;
    case 10:
        // Not a token kind: its size is unknown, so nothing after it can be found.
        return l.Stop(), -1;
    default:
        if (opcode >= 37)
            return l.Stop(), -1;
        size = 2;
        break;
    }
    if (pos + size > end || !l.Fits(pos, size))
        return l.Stop(), -1;
    switch (opcode) {
    case 1:
    case 13:
        l.I16(pos + 2);
        break;
    case 2:
        byteAt(2);
        if (b == 4)
            l.I16Run(pos + 4, 3);
        else if (b == 9 || b == 11)
            l.I32(pos + 4);
        break;
    case 3: {
        int32_t count = 0;
        l.I16(pos + 2);
        l.I16(pos + 4);
        l.I16(pos + 6, &count);
        l.I16Run(pos + 8, count);
        break;
    }
    case 22:
    case 36: {
        int32_t length = 0, kind = 0;
        byteAt(2);
        length = b;
        byteAt(3);
        kind = b;
        if ((length == 5 || length == 7) && kind == 2 && size >= 8)
            l.I16Run(pos + 4, 2);
        break;
    }
    default:
        break;
    }
    return l.Stopped() ? -1 : pos + size;
}

void ConvertMethodCode(Layout& l)
{
    if (!l.I16Run(0, 4))
        return;
    int32_t lines = 0;
    if (!l.I16(8, &lines))
        return;
    int64_t count = lines < 0 ? -int64_t(lines) : lines;
    int64_t record = 10;
    for (int64_t i = 0; i < count; ++i) {
        int32_t recordLength = 0;
        if (!l.I16(record, &recordLength))
            return;
        int32_t codeLength = 0;
        if (!l.In() && !l.Peek16(record + 4, &codeLength)) {
            l.Stop();
            return;
        }
        if (!l.Description(31, record + 2))
            return;
        if (l.In()) {
            // Converted by now: read as it stands.
            if (!l.Fits(record + 4, 2)) {
                l.Stop();
                return;
            }
            int16_t converted;
            std::memcpy(&converted, l.At(record + 4), 2);
            codeLength = converted;
        }
        int64_t end = record + 18 + (codeLength > 0 ? codeLength : 0);
        if (end > l.End()) {
            l.Stop();
            return;
        }
        for (int64_t pos = record + 18; pos < end;) {
            pos = MethodToken(l, pos, end);
            if (pos < 0)
                return;
        }
        if (recordLength < 0) {
            l.Stop();
            return;
        }
        record += int64_t(recordLength) + 2;
    }
}

// One chunk of method code on its own (a stream's copy): the 16-byte line
// header by description 31, then the tokens its second word measures.
void ConvertMethodChunk(Layout& l)
{
    int32_t codeLength = 0;
    if (!l.In() && !l.Peek16(2, &codeLength)) {
        l.Stop();
        return;
    }
    if (!l.Description(31, 0))
        return;
    if (l.In()) {
        if (!l.Fits(2, 2)) {
            l.Stop();
            return;
        }
        int16_t converted;
        std::memcpy(&converted, l.At(2), 2);
        codeLength = converted;
    }
    int64_t end = 16 + (codeLength > 0 ? codeLength : 0);
    if (end > l.End()) {
        l.Stop();
        return;
    }
    for (int64_t pos = 16; pos < end;) {
        pos = MethodToken(l, pos, end);
        if (pos < 0)
            return;
    }
}

// --- users, groups and passwords ---

void ConvertUsersAndGroups(Layout& l)
{
    int32_t userCount = 0, groupCount = 0;
    int64_t pos = 0;
    int32_t userSize = 112;
    int32_t userDescription = 38;
    uint16_t first = 0;
    if (l.Fits(0, 2))
        std::memcpy(&first, l.At(0), 2);
    if (first == 0xA0A0) {
        if (!l.I16(0) || !l.I16(2, &userCount) || !l.I16(4, &groupCount))
            return;
        pos = 6;
    } else {
        if (!l.I16(0, &userCount) || !l.I16(2, &groupCount))
            return;
        pos = 4;
        userSize = 96;
        userDescription = 107;
    }
    for (int32_t i = 0; i < userCount; ++i) {
        if (!l.Fits(pos, userSize)) {
            l.Stop();
            return;
        }
        if (!l.Description(userDescription, pos))
            return;
        pos += userSize;
    }
    for (int32_t i = 0; i < groupCount; ++i) {
        int32_t members = 0, stored = 0;
        if (!l.Peek16(pos, &members) || members < 0 || !l.Fits(pos, 38 + 2 * int64_t(members))
            || !l.Peek16(pos + 34, &stored) || stored != members)
            break;
        int32_t covered = 0;
        if (!l.I16(pos) || !l.Description(40, pos + 2, &covered))
            return;
        pos += 2 + covered;
    }
    if (pos < l.End())
        l.Stop();
}

void ConvertPasswordResource(uint8_t* data, int32_t size, bool in)
{
    unsigned char key[256] = {0};
    sConversions->GetPasswordKey(key);
    ScrambleWithKeyString(data, size, key);
    Layout l(data, size, in);
    ConvertUsersAndGroups(l);
    ScrambleWithKeyString(data, size, key);
}

// --- other layouts ---

void ConvertFontList(Layout& l)
{
    int32_t count = 0;
    if (!l.I16(0, &count))
        return;
    int64_t pos = 2;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        if (!l.I16(pos) || !l.Byte(pos + 2, &length))
            return;
        pos += 4 + EvenDown(length);
    }
}

void ConvertPictureList(Layout& l)
{
    int32_t count = 0;
    if (!l.Peek16(0, &count) || count < 0 || int64_t(2) + 34 * int64_t(count) != l.End())
        return;
    l.I16(0);
    for (int32_t i = 0; i < count; ++i)
        l.I16(2 + 34 * int64_t(i) + 32);
}

void ConvertColourTable(Layout& l)
{
    int32_t count = 0;
    if (!l.I32(0) || !l.I16(4) || !l.I16(6, &count))
        return;
    for (int64_t i = 0; i <= count; ++i)
        if (!l.I16Run(8 + 8 * i, 4))
            return;
}

void ConvertStyleSheets(Layout& l)
{
    if (l.End() < 4)
        return;
    l.I16(0);
    l.I16(2);
    int64_t rest = l.End() - 4;
    bool of376 = rest % 376 == 0;
    bool of238 = rest % 238 == 0;
    int64_t recordSize = 0;
    if (of376 && !of238) {
        recordSize = 376;
    } else if (of238 && !of376) {
        recordSize = 238;
    } else if (of376 && of238) {
        recordSize = 376;
        for (int64_t r = 4; r < l.End(); r += 376) {
            int32_t parts = 0;
            if (!l.Peek16(r + 34, &parts) || parts != 5) {
                recordSize = 238;
                break;
            }
        }
    } else {
        return;
    }
    for (int64_t r = 4; r + recordSize <= l.End(); r += recordSize) {
        l.I16(r + 32);
        if (recordSize == 376)
            l.I16(r + 34);
    }
}

void ConvertNameList(Layout& l)
{
    int32_t types = 0;
    if (!l.I32(0, &types))
        return;
    int64_t pos = 4;
    for (int32_t t = 0; t < types && pos < l.End(); ++t) {
        int32_t count = 0;
        if (!l.I32(pos) || !l.I32(pos + 4, &count))
            return;
        pos += 8;
        for (int32_t i = 0; i < count && pos < l.End(); ++i) {
            if (!l.Fits(pos, 34)) {
                l.Stop();
                return;
            }
            l.I16(pos);
            pos += 34;
        }
    }
}

void ConvertCompanionRecord(Layout& l)
{
    int32_t kind = 0;
    if (!l.Byte(0, &kind))
        return;
    if (kind == 'H' || kind == 'O') {
        int32_t count = 0;
        if (!l.I32(4) || !l.I32(8) || !l.I16(12, &count))
            return;
        int64_t pos = 14;
        for (int32_t i = 0; i < count; ++i, pos += 20)
            if (!l.I32(pos) || !l.I16Run(pos + 4, 8))
                return;
        l.I32(pos);
        return;
    }
    int32_t textLength = 0;
    if (!l.I32(4, &textLength))
        return;
    if (textLength < 0) {
        l.Stop();
        return;
    }
    int64_t pos = 8 + EvenUp(textLength);
    int32_t blockLength = 0;
    if (!l.I32(pos, &blockLength))
        return;
    pos += 4;
    int32_t b = 0, e = 0;
    if (!l.I16(pos, &b) || !l.I16(pos + 2, &e) || !l.I16Run(pos + 4, 8))
        return;
    if (b < 0 || e < 0) {
        l.Stop();
        return;
    }
    if (!l.I16Run(pos + 20, 2 * int64_t(b)))
        return;
    pos += 20 + 4 * int64_t(b);
    int32_t recordsLength = 0;
    if (!l.I32(pos, &recordsLength))
        return;
    pos += 4;
    for (int32_t i = 0; i < e; ++i, pos += 18)
        if (!l.I16Run(pos, 4) || !l.I16Run(pos + 10, 4))
            return;
}

void ConvertQuickTimeRecord(Layout& l)
{
    for (int64_t pos : {0, 4, 8, 12, 16})
        if (!l.I32(pos))
            return;
    if (!l.I16(20))
        return;
    for (int64_t pos : {22, 26, 30, 34})
        if (!l.I32(pos))
            return;
}

// Descriptions over the whole data.
int32_t WholeDescriptionOf(uint32_t type)
{
    switch (type) {
    case FourCC("FGls"): return 126;
    case FourCC("FGpp"): return 127;
    case FourCC("FGps"): return 123;
    case FourCC("FIKQ"): return 13;
    case FourCC("FGlp"): return 128;
    case FourCC("ENKQ"): return 21;
    case FourCC("FGdl"): return 129;
    case FourCC("FGb#"): return 134;
    case FourCC("FGS#"): return 125;
    case FourCC("FGa#"): return 137;
    case FourCC("BAKQ"): return 37;
    case FourCC("LEKQ"): return 19;
    case FourCC("MENK"): return 35;
    case FourCC("SCD#"): return 118;
    case FourCC("StyS"): return 116;
    case FourCC("STKQ"): return 43;
    case FourCC("TAB#"): return 120;
    case FourCC("TFKQ"): return 15;
    case FourCC("WLKQ"): return 23;
    case FourCC("PRKQ"): return 11;
    default: return 0;
    }
}

enum class Treatment { kUnknown, kNothing, kFirstLong, kAllShorts, kAllLongs, kFirstTenBytes };

Treatment TreatmentOf(uint32_t type)
{
    switch (type) {
    // Nothing to convert. 'LCKM', 'SGAN' and 'SGGA' are known in both
    // directions, so that data written out read back the same way.
    case FourCC("HEKQ"): case FourCC("FOKU"): case FourCC("DOCH"): case FourCC("****"):
    case FourCC("BKBK"): case FourCC("ALDN"): case FourCC("CERT"): case FourCC("CMN#"):
    case FourCC("BKBP"): case FourCC("BKDP"): case FourCC("BLDA"): case FourCC("BKSP"):
    case FourCC("BXPP"): case FourCC("MODK"): case FourCC("LPME"): case FourCC("LCKM"):
    case FourCC("LBKP"): case FourCC("KOpt"): case FourCC("IOth"): case FourCC("HTad"):
    case FourCC("MEPL"): case FourCC("MNFG"): case FourCC("MEGA"): case FourCC("M68K"):
    case FourCC("MAPK"): case FourCC("Look"): case FourCC("List"): case FourCC("PSKQ"):
    case FourCC("PrTo"): case FourCC("QATZ"): case FourCC("SENM"): case FourCC("PRPG"):
    case FourCC("PKEY"): case FourCC("MPPC"): case FourCC("MX86"): case FourCC("PBNM"):
    case FourCC("webl"): case FourCC("tmpf"): case FourCC("moKQ"): case FourCC("path"):
    case FourCC("fnam"): case FourCC("form"): case FourCC("hmpg"): case FourCC("comp"):
    case FourCC("dbws"): case FourCC("dbpr"): case FourCC("atbl"): case FourCC("brkl"):
    case FourCC("brkp"): case FourCC("XXKQ"): case FourCC("WFSH"): case FourCC("WNKQ"):
    case FourCC("Webf"): case FourCC("XTDE"): case FourCC("WEDD"): case FourCC("SOse"):
    case FourCC("STR "): case FourCC("SOpr"): case FourCC("SOna"): case FourCC("SGAN"):
    case FourCC("SGGA"): case FourCC("SHCW"): case FourCC("VLFG"): case FourCC("VART"):
    case FourCC("UUID"):
        return Treatment::kNothing;
    case FourCC("SEpo"): case FourCC("FEc3"): case FourCC("FEsu"): case FourCC("KQCo"):
    case FourCC("AUre"): case FourCC("CPEL"): case FourCC("CrSh"): case FourCC("HTpo"):
    case FourCC("HTpr"): case FourCC("PUBL"): case FourCC("RTOL"): case FourCC("RWDB"):
    case FourCC("RtoL"): case FourCC("TRHE"): case FourCC("SOOK"): case FourCC("afgn"):
    case FourCC("cmps"): case FourCC("cook"): case FourCC("creg"): case FourCC("cset"):
    case FourCC("dusr"): case FourCC("eSSL"): case FourCC("fnum"): case FourCC("fsiz"):
    case FourCC("keAl"): case FourCC("keMR"): case FourCC("keTI"): case FourCC("pver"):
    case FourCC("rmax"): case FourCC("shpr"): case FourCC("sslP"): case FourCC("tmpm"):
    case FourCC("umod"): case FourCC("wasw"): case FourCC("wcgi"): case FourCC("wcon"):
    case FourCC("wcpt"): case FourCC("wePR"): case FourCC("wgen"): case FourCC("wjsc"):
    case FourCC("wlog"): case FourCC("wpas"): case FourCC("wpgc"): case FourCC("wpgo"):
    case FourCC("wprs"): case FourCC("wsla"): case FourCC("wvar"): case FourCC("xchr"):
        return Treatment::kFirstLong;
    case FourCC("#GMO"): case FourCC("#GRP"): case FourCC("#MOD"): case FourCC("KQTR"):
    case FourCC("DBPR"): case FourCC("DICS"): case FourCC("DTPT"): case FourCC("FGdf"):
    case FourCC("FOR#"): case FourCC("LAYc"): case FourCC("LIBA"): case FourCC("KEYS"):
    case FourCC("CRCM"): case FourCC("PRO#"): case FourCC("POSW"): case FourCC("stru"):
    case FourCC("pass"): case FourCC("proc"): case FourCC("rex1"): case FourCC("schd"):
    case FourCC("expl"): case FourCC("exru"): case FourCC("xfon"): case FourCC("x001"):
    case FourCC("ZRNT"): case FourCC("TRI2"): case FourCC("SHDT"): case FourCC("VEKQ"):
    case FourCC("enu "): case FourCC("fbo_"):
        return Treatment::kAllShorts;
    // 'offs' converts in both directions, for the same reason as above.
    case FourCC("KQKQ"): case FourCC("RegI"): case FourCC("RegR"): case FourCC("RegS"):
    case FourCC("tim!"): case FourCC("offs"): case FourCC("mem!"): case FourCC("grac"):
    case FourCC("XCXC"): case FourCC("TBa2"): case FourCC("TBar"):
        return Treatment::kAllLongs;
    case FourCC("MEPI"): case FourCC("PICT"):
        return Treatment::kFirstTenBytes;
    default:
        return Treatment::kUnknown;
    }
}

bool ConvertByType(uint32_t type, int32_t size, void* data, bool in)
{
    gSwapOverrun = 0;
    auto* bytes = static_cast<uint8_t*>(data);
    if (bytes == nullptr || size < 0)
        size = 0;
    Layout l(bytes, size, in);

    switch (TreatmentOf(type)) {
    case Treatment::kNothing:
        return true;
    case Treatment::kFirstLong:
        l.I32(0);
        return true;
    case Treatment::kAllShorts:
        l.AllShorts();
        return true;
    case Treatment::kAllLongs:
        l.AllLongs();
        return true;
    case Treatment::kFirstTenBytes:
        l.I16Run(0, 5);
        return true;
    case Treatment::kUnknown:
        break;
    }

    if (int32_t number = WholeDescriptionOf(type); number != 0) {
        if (type == FourCC("PRKQ") && size < 10)
            return true;
        l.Description(number, 0);
        return true;
    }

    switch (type) {
    case FourCC("LiHe"):
        for (int64_t pos = 0; pos + 18 <= size; pos += 18)
            if (!l.Description(17, pos))
                break;
        return true;
    case FourCC("TPKQ"):
        for (int64_t pos = 0; pos + 44 <= size; pos += 44)
            if (!l.Description(16, pos))
                break;
        return true;
    case FourCC("FOKQ"):
        ConvertForm(l);
        return true;
    case FourCC("FON#"):
        ConvertFontList(l);
        return true;
    case FourCC("CCKQ"):
    case FourCC("cckq"):
        ConvertMethodCode(l);
        return true;
    case FourCC("PAKQ"):
        ConvertPasswordResource(bytes, size, in);
        return true;
    case FourCC("PIC#"):
        ConvertPictureList(l);
        return true;
    case FourCC("plpr"):
        if (l.I32(0) && l.I16(4) && l.I16(6) && l.I32(8))
            l.I32(12);
        return true;
    case FourCC("PIWZ"):
        if (l.I32(0) && l.I32(4))
            l.I16Run(8, 4);
        return true;
    case FourCC("cdKQ"):
        if (l.I32(0) && l.I32(4) && l.I16(8))
            l.I32(10);
        return true;
    case FourCC("clut"):
        ConvertColourTable(l);
        return true;
    case FourCC("Styl"):
    case FourCC("Stlx"):
        ConvertStyleSheets(l);
        return true;
    case FourCC("NAM#"):
        ConvertNameList(l);
        return true;
    case FourCC("SYNT"):
        // A damaged one stays as stored; its reader refuses it.
        (void)sConversions->SwapShellResource(in ? kSwapDirectionIn : kSwapDirectionOut, type, size, data);
        return true;
    case FourCC("FIHE"):
    case FourCC("FOHE"):
    case FourCC("GRHE"):
    case FourCC("KQHE"):
    case FourCC("BAHE"):
    case FourCC("CCHE"):
    case FourCC("IHHE"):
    case FourCC("MEHE"):
        ConvertCompanionRecord(l);
        return true;
    default:
        break;
    }

    char first = char(type >> 24);
    char second = char(type >> 16);
    if (first == 'Q' && second == 'T') {
        ConvertQuickTimeRecord(l);
        return true;
    }
    if (first == 'F' && second == 'i') {
        if (in)
            return true;
        // Out: only a Pascal string is known.
        return size > 0 && size == int32_t(bytes[0]) + 1;
    }
    if (first == 'f' && size == 48) {
        l.Description(33, 0);
        return true;
    }
    if ((first == 'l' && size == 14) || ((first == 'm' || first == 'x') && size == 8)) {
        l.AllShorts();
        return true;
    }
    return false;
}

} // namespace

bool SwapStructureResourceIn(bool swapNeeded, uint32_t type, int32_t size, void* data)
{
    gSwapOverrun = 0;
    if (!swapNeeded)
        return true;
    return ConvertByType(type, size, data, /*in=*/true);
}

bool SwapStructureResourceOut(bool swapNeeded, uint32_t type, int32_t size, void* data)
{
    gSwapOverrun = 0;
    if (!swapNeeded)
        return true;
    return ConvertByType(type, size, data, /*in=*/false);
}

void SetStructureConversions(StructureConversions& conversions)
{
    sConversions = &conversions;
}

void ResetStructureConversions()
{
    sConversions = &sNullConversions;
}

void ScrambleWithKeyString(void* buffer, int32_t length, const unsigned char* key)
{
    if (buffer == nullptr || key == nullptr || key[0] == 0 || length <= 0)
        return;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t keyLength = key[0];
    for (int32_t i = 0; i < length; ++i)
        bytes[i] ^= key[1 + i % keyLength];
}

bool SwapMethodChunk(bool in, int32_t size, void* data)
{
    gSwapOverrun = 0;
    auto* bytes = static_cast<uint8_t*>(data);
    Layout l(bytes, bytes == nullptr || size < 0 ? 0 : size, in);
    ConvertMethodChunk(l);
    return !l.Stopped();
}

// --- the program's own resource types ---

const uint32_t SwappedTypeList[] = {
    FourCC("Micn"), FourCC("Byte"), FourCC("TEST"), FourCC("LANG"), FourCC("FOKQ"), FourCC("CCKQ"),
    FourCC("ICN*"), FourCC("CODE"), FourCC("CUST"), FourCC("INTK"), FourCC("TRIC"), FourCC("TRI2"),
    FourCC("TRI#"), FourCC("KQTR"), FourCC("TR2#"), FourCC("UPdt"), FourCC("INKQ"), FourCC("COM#"),
    FourCC("KRec"), FourCC("Cach"), FourCC("SYNT"), FourCC("KSTK"), FourCC("COL#"), FourCC("FON#"),
    FourCC("THM#"), FourCC("ISO "), FourCC("w2mT"), FourCC("ExtW"), FourCC("WEDD"), FourCC("KBNX"),
    FourCC("BBOX"), FourCC("itl1"), FourCC("KQTY"), FourCC("KQKQ"), FourCC("nCom"), FourCC("RCTX"),
    FourCC("Swap"), FourCC("Look"), FourCC("snd "), FourCC("xxxx"), 0x8B5896BFu, FourCC("CALC"),
    FourCC("CLAC"), FourCC("Styl"), FourCC("STyl"), FourCC("Stl#"), FourCC("KQK#"), FourCC("HEKQ"),
    FourCC("ENKQ"), FourCC("STIP"), FourCC("WNDX"), FourCC("StyS"), FourCC("TAB#"), FourCC("SCD#"),
    FourCC("FGps"), FourCC("FGls"), FourCC("FGpp"), FourCC("FGlp"), FourCC("FGdl"), FourCC("FGS#"),
    FourCC("FGb#"), FourCC("FGa#"), FourCC("FSt#"), FourCC("cckq"), FourCC("vers"), FourCC("TFLT"),
    FourCC("SPC#"), FourCC("SP2#"), FourCC("KQTE"), FourCC("KQte"), FourCC("KQEX"), FourCC("KQPX"),
    FourCC("KBND"), FourCC("KBNX"), FourCC("CFLT"), FourCC("FLT2"), FourCC("FLTR"), FourCC("FLTX"),
    FourCC("Oblk"), FourCC("C_PR"), FourCC("C_Pm"), FourCC("C_mn"), FourCC("@FNT"), FourCC("APRM"),
    FourCC("EPRM"), FourCC("MMBR"), FourCC("MITM"), FourCC("xPRM"), FourCC("WNDD"), FourCC("PREF"),
    FourCC("EMap"), FourCC("#GRP"), FourCC("#MOD"), FourCC("#GMO"), FourCC("moKQ"), FourCC("Comm"),
    FourCC("cdKQ"), FourCC("NUM#"), FourCC("Tmpl"), FourCC("CHR#"), FourCC("MSTL"), FourCC("DPRF"),
    FourCC("dLST"), FourCC("xMAP"), FourCC("EtiK"), FourCC("mem!"), FourCC("offs"), FourCC("tim!"),
    FourCC("expl"), FourCC("Html"), FourCC("TBar"), FourCC("TXT#"), FourCC("WKCA"), FourCC("WKTA"),
    FourCC("uset"), FourCC("char"), FourCC("lowr"), FourCC("uppr"), FourCC("sort"), FourCC("diac"),
    FourCC("uprn"), FourCC("lwrn"), FourCC("upra"), FourCC("lwra"), FourCC("uwin"), FourCC("winu"),
    FourCC("umac"), FourCC("macu"), FourCC("TIPS"), FourCC("FPUT"), FourCC("FGET"), FourCC("FMAP"),
    FourCC("XPRF"), FourCC("BLFI"), FourCC("XCAT"), FourCC("XCOM"), FourCC("XKEY"), FourCC("DOCK"),
    FourCC("XDOK"), FourCC("XBAR"), FourCC("XMBA"), FourCC("XMBU"), FourCC("XKLI"), FourCC("XTXT"),
    FourCC("XBUT"), FourCC("XEDT"), FourCC("XDRP"), FourCC("XMNU"), FourCC("XICO"), FourCC("XCCH"),
    FourCC("XCHK"), FourCC("XRAD"), FourCC("XDLN"), FourCC("XDLC"), FourCC("XDRE"), FourCC("XTH#"),
    FourCC("XTHM"), FourCC("XPRO"), FourCC("bprf"), FourCC("x001"), FourCC("KQT5"), FourCC("PRLA"),
    FourCC("fnum"), FourCC("fsiz"), FourCC("TOOL"), FourCC("MBKQ"), FourCC("MMKQ"), FourCC("KQSH"),
    FourCC("VEKQ"), FourCC("euro"), FourCC("BROM"), FourCC("RegR"), FourCC("RegI"), FourCC("RegS"),
    FourCC("RegF"), FourCC("RegA"), FourCC("Stlx"), FourCC("MeP#"), FourCC("MENK"), FourCC("DOCH"),
    FourCC("XTDE"), FourCC("BLDA"), FourCC("MEGA"), FourCC("GRAM"), FourCC("LPME"), FourCC("MEPL"),
    FourCC("PSKQ"), FourCC("LiHe"), FourCC("CERT"), FourCC("PKEY"), FourCC("KOpt"), FourCC("WFSH"),
    FourCC("PRPG"), FourCC("ZRNT"), FourCC("DICS"), FourCC("SHDT"), FourCC("KEYS"), FourCC("DLKy"),
    FourCC("Xsyn"), FourCC("XTV#"), FourCC("FOpt"), FourCC("XDOM"), FourCC("TPKQ"), FourCC("PFPG"),
    FourCC("EnCm"), FourCC("ope#"), FourCC("FSF#"), FourCC("TBa2"), FourCC("BKBK"), FourCC("BKDP"),
    FourCC("BKSP"), FourCC("fnam"), FourCC("RTXK"), FourCC("BKBP"), FourCC("ndel"), 0};

namespace {

// Every s16 from pos to the end.
void ShortsFrom(Layout& l, int64_t pos)
{
    if (pos < l.End())
        l.I16Run(pos, (l.End() - pos) / 2);
}

// Every 8-byte value, each reversed whole.
void EightByteValues(Layout& l)
{
    for (int64_t pos = 0; pos + 8 <= l.End(); pos += 8) {
        uint8_t* p = l.At(pos);
        for (int i = 0; i < 4; ++i)
            std::swap(p[i], p[7 - i]);
    }
}

// A Pascal string padded to an even total length: its size, -1 when its
// length byte is past the end.
int64_t EvenPascalSize(Layout& l, int64_t pos)
{
    int32_t length = 0;
    if (!l.Byte(pos, &length))
        return -1;
    return EvenUp(1 + length);
}

// 'KBND', 'KBNX': a count, then entries {s32, s16, s16}.
void SwapCountedLongPairs(Layout& l)
{
    int32_t count = 0;
    if (!l.I16(0, &count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = 2 + 8 * int64_t(i);
        if (!l.I32(at) || !l.I16(at + 4) || !l.I16(at + 6))
            return;
    }
}

// 'MITM': two even-padded Pascal strings, 8 bytes as they are, two s16, a
// count and its s16 values.
void SwapMitmResource(Layout& l)
{
    int64_t pos = 0;
    for (int s = 0; s < 2; ++s) {
        const int64_t size = EvenPascalSize(l, pos);
        if (size < 0)
            return;
        pos += size;
    }
    pos += 8;
    int32_t count = 0;
    if (!l.I16(pos) || !l.I16(pos + 2) || !l.I16(pos + 4, &count))
        return;
    l.I16Run(pos + 6, count);
}

// 'MMBR': an s16, the item count, then items {s16, an even-padded Pascal
// string, a count and its s16 values}; a count outside 1 to 32766 converts
// no items.
void SwapMmbrResource(Layout& l)
{
    int32_t count = 0;
    if (!l.I16(0) || !l.I16(2, &count) || count < 1 || count > 32766)
        return;
    int64_t pos = 4;
    for (int32_t i = 0; i < count; ++i) {
        if (!l.I16(pos))
            return;
        const int64_t size = EvenPascalSize(l, pos + 2);
        if (size < 0)
            return;
        pos += 2 + size;
        int32_t values = 0;
        if (!l.I16(pos, &values))
            return;
        if (values < 0)
            values = 0;
        if (!l.I16Run(pos + 2, values))
            return;
        pos += 2 + 2 * int64_t(values);
    }
}

bool IsShellSwappedType(uint32_t type)
{
    for (const uint32_t* t = SwappedTypeList; *t != 0; ++t)
        if (*t == type)
            return true;
    return false;
}

void ConvertShellType(uint32_t type, Layout& l, int16_t direction, int32_t size, void* data)
{
    switch (type) {
    // Every s32 of the whole data.
    case FourCC("TBa2"): case FourCC("TBar"): case FourCC("XTV#"): case FourCC("Xsyn"):
    case FourCC("mem!"): case FourCC("offs"): case FourCC("tim!"): case FourCC("Cach"):
    case FourCC("KQTY"): case FourCC("KQKQ"): case FourCC("RTXK"): case FourCC("RegR"):
    case FourCC("RegI"): case FourCC("RegF"):
        l.AllLongs();
        return;
    // Every s16 of the whole data.
    case FourCC("WNDD"): case FourCC("WNDX"): case FourCC("ZRNT"): case FourCC("expl"):
    case FourCC("nCom"): case FourCC("x001"): case 0x8B5896BFu: case FourCC("C_PR"):
    case FourCC("C_Pm"): case FourCC("DICS"): case FourCC("EMap"): case FourCC("EPRM"):
    case FourCC("EnCm"): case FourCC("KRec"): case FourCC("@FNT"): case FourCC("APRM"):
    case FourCC("INKQ"): case FourCC("INTK"): case FourCC("KEYS"): case FourCC("LANG"):
    case FourCC("MBKQ"): case FourCC("Micn"): case FourCC("COL#"): case FourCC("#GMO"):
    case FourCC("#GRP"): case FourCC("#MOD"): case FourCC("SHDT"): case FourCC("RegA"):
    case FourCC("TR2#"): case FourCC("TRI2"): case FourCC("ndel"):
        l.AllShorts();
        return;
    case FourCC("THM#"): case FourCC("TXT#"): case FourCC("CHR#"): case FourCC("KQK#"):
    case FourCC("PFPG"): case FourCC("FLT2"): case FourCC("FLTR"): case FourCC("FLTX"):
        l.I16(0);
        return;
    case FourCC("KSTK"): case FourCC("KQSH"): case FourCC("fnum"): case FourCC("fsiz"):
    case FourCC("shpr"):
        l.I32(0);
        return;
    case FourCC("VEKQ"):
        l.I16Run(0, 2);
        return;
    case FourCC("vers"): case FourCC("PREF"):
        l.I16Run(0, 3);
        return;
    case FourCC("MSTL"):
        l.I16Run(0, 6);
        return;
    case FourCC("EtiK"):
        l.I16Run(0, 8);
        return;
    case FourCC("TOOL"):
        if (l.I16(0))
            for (int64_t pos = 2; pos <= 22; pos += 4)
                if (!l.I32(pos))
                    return;
        return;
    case FourCC("Styl"):
        l.I16Run(32, 2);
        return;
    case FourCC("STyl"): case FourCC("MMKQ"):
        l.I16(32);
        return;
    case FourCC("CUST"):
        if (l.I16Run(0, 20) && l.I32(40) && l.I32(44))
            ShortsFrom(l, 48);
        return;
    case FourCC("WKCA"):
        ShortsFrom(l, 288);
        return;
    case FourCC("WKTA"): {
        int32_t count = 0;
        if (!l.I16(354) || !l.I16(356) || !l.I16(358, &count))
            return;
        for (int32_t i = 0; i < count; ++i)
            if (!l.I16Run(392 + 42 * int64_t(i), 4))
                return;
        return;
    }
    case FourCC("snd "):
        if (l.I16Run(0, 3) && l.I32(6) && l.I16Run(10, 3) && l.I32(16))
            l.I16Run(20, 11);
        return;
    case FourCC("ExtW"):
        for (int64_t pos = (l.End() / 40 - 1) * 40; pos >= 0; pos -= 40)
            if (!l.I32(pos))
                return;
        return;
    case FourCC("euro"):
        EightByteValues(l);
        return;
    case FourCC("RegS"): {
        int32_t count = 0;
        if (!l.I32(0) || !l.I32(4) || !l.I32(8) || !l.I32(12))
            return;
        for (int64_t pos = 16; pos < 40; pos += 4)
            if (!l.I32(pos))
                return;
        if (!l.I32(40, &count) || !l.I32(44))
            return;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t at = 48 + 12 * i;
            if (!l.Fits(at, 12))
                return;
            l.I32(at), l.I32(at + 4), l.I32(at + 8);
        }
        return;
    }
    case FourCC("KBND"): case FourCC("KBNX"):
        SwapCountedLongPairs(l);
        return;
    case FourCC("MITM"):
        SwapMitmResource(l);
        return;
    case FourCC("MMBR"):
        SwapMmbrResource(l);
        return;
    // The style converter.
    case FourCC("Stl#"): case FourCC("Stlx"):
        ConvertStyleSheets(l);
        return;
    // The structure converter's layouts: forms, method code and the
    // structure's table records; 'cdKQ' has the same layout there.
    case FourCC("FOKQ"): case FourCC("CCKQ"): case FourCC("cckq"): case FourCC("TPKQ"):
    case FourCC("cdKQ"):
        // A description that does not cover the data converts what it
        // covers; the readers check the rest.
        (void)ConvertByType(type, size, data, l.In());
        return;
    // The shell's own records by their descriptions; 'CALC' is listed here
    // but has no description, so it stays as it is.
    case FourCC("TAB#"): case FourCC("StyS"): case FourCC("FGlp"): case FourCC("ENKQ"):
    case FourCC("FGS#"): case FourCC("FGa#"): case FourCC("FGb#"): case FourCC("FGdl"):
    case FourCC("CALC"): case FourCC("CLAC"): case FourCC("FGls"): case FourCC("FGpp"):
    case FourCC("FGps"): case FourCC("FOCU"): case FourCC("Item"): case FourCC("MENK"):
    case FourCC("SCD#"): case FourCC("SYNT"):
        // An unknown type answers false and is left; a description that
        // does not cover the data converts what it covers.
        (void)ConvertShellResourceByteOrder(l.In(), type, size, data);
        return;
    default:
        // The framework's own types; every other listed type stays as it is.
        (void)SwapFrameworkResource(direction, type, size, data);
        return;
    }
}

} // namespace

int32_t ShellResourceDescriptionOf(uint32_t type)
{
    switch (type) {
    case FourCC("KBNX"): return 53;
    case FourCC("CLAC"): return 112;
    case FourCC("CUST"): return 51;
    case FourCC("ENKQ"): return 21;
    case FourCC("FGS#"): return 125;
    case FourCC("FGa#"): return 137;
    case FourCC("FGb#"): return 134;
    case FourCC("FGdl"): return 129;
    case FourCC("FGlp"): return 128;
    case FourCC("FGls"): return 126;
    case FourCC("FGpp"): return 127;
    case FourCC("FGps"): return 123;
    case FourCC("FOCU"): return 111;
    case FourCC("Item"): return 110;
    case FourCC("MENK"): return 35;
    case FourCC("SCD#"): return 118;
    case FourCC("StyS"): return 116;
    case FourCC("TAB#"): return 120;
    default: return 0;
    }
}

bool ConvertShellResourceByteOrder(bool incoming, uint32_t type, int32_t size, void* data)
{
    gSwapOverrun = 0;
    auto* bytes = static_cast<uint8_t*>(data);
    if (bytes == nullptr || size < 0)
        size = 0;
    if (type == FourCC("SYNT")) {
        // Its layout (counted blocks of counted entries) is the command
        // syntax's own; its converter checks every count against the size.
        // A damaged one stays as stored; its reader refuses it.
        (void)sConversions->SwapShellResource(incoming ? kSwapDirectionIn : kSwapDirectionOut, type, size, data);
        return true;
    }
    const int32_t number = ShellResourceDescriptionOf(type);
    if (number == 0)
        return false;
    // The customisation record holds no counts: the incoming walk converts
    // it either way.
    Layout l(bytes, size, incoming || type == FourCC("CUST"));
    l.Description(number, 0);
    return true;
}

int32_t ShellSwappedTypeCount()
{
    int32_t n = 0;
    while (SwappedTypeList[n] != 0)
        ++n;
    return n;
}

bool SwapShellResource(int16_t direction, uint32_t type, int32_t size, void* data)
{
    gSwapOverrun = 0;
    auto* bytes = static_cast<uint8_t*>(data);
    if (bytes == nullptr || size < 0)
        size = 0;
    Layout l(bytes, size, direction != 0);
    ConvertShellType(type, l, direction != 0 ? kSwapDirectionIn : kSwapDirectionOut, size, bytes);
    return true;
}

bool ShellResourceSwapCallback(int16_t direction, uint16_t index, int32_t size, void* data)
{
    if (int32_t(index) >= ShellSwappedTypeCount())
        return false;
    return SwapShellResource(direction, SwappedTypeList[index], size, data);
}

bool ConvertShellResourceFile(int32_t direction, uint32_t type, uint32_t size, void* data)
{
    if (size > uint32_t(INT32_MAX))
        return false;
    const int16_t d = direction != 0 ? kSwapDirectionIn : kSwapDirectionOut;
    // The command syntax and the program's dialog forms pass as stored:
    // their readers take them in the order the resource compiler wrote.
    if (type == FourCC("SYNT") || type == FourCC("FOKQ"))
        return true;
    if (IsShellSwappedType(type))
        return SwapShellResource(d, type, int32_t(size), data);
    return SwapFrameworkResource(d, type, int32_t(size), data);
}
