// The description walk and the per-type converter of framework resources.
//
// Positions are byte offsets from the start of the data, kept in 64 bits and
// added with saturation, so that no count in a description or in the data can
// wrap them. Every 16-bit and 32-bit item is checked against the end as a
// whole before it is touched; a count is read only when all its bytes lie
// before the end.
#include "framework/files/ByteOrderConversion.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteSwapDescription.h"
#include "platform/toolbox/TbTypes.h"

#include <cstring>

uint8_t gSwapOverrun = 0;

namespace {

constexpr int64_t kNoEnd = INT64_MAX;

int64_t Advance(int64_t pos, int64_t delta)
{
    if (delta > 0 && pos > kNoEnd - delta)
        return kNoEnd;
    return pos + delta;
}

// --- description walk ---

class Walker {
public:
    Walker(uint8_t* data, int64_t end, bool in)
        : fData(data)
        , fEnd(end)
        , fIn(in)
    {
    }

    // Converts node at pos; answers the position after it. holder is the
    // structure whose direct element node is (for field references).
    int64_t Convert(ByteSwapDescription* node, int64_t pos, ByteSwapDescription* holder);

private:
    int64_t ConvertChildren(ByteSwapDescription* node, int64_t pos);
    int64_t Repeat(ByteSwapDescription* sub, int64_t count, int64_t pos);
    int64_t SwapItems(ByteSwapDescription* node, int64_t pos, int32_t size);
    bool Reached(int64_t pos) const { return pos >= fEnd; }

    uint8_t* fData;
    int64_t fEnd;
    bool fIn;
};

int64_t Walker::ConvertChildren(ByteSwapDescription* node, int64_t pos)
{
    for (int32_t i = 0; i < node->childCount && !Reached(pos); ++i)
        pos = Convert(node->children[i], pos, node);
    return pos;
}

int64_t Walker::Repeat(ByteSwapDescription* sub, int64_t count, int64_t pos)
{
    for (int64_t i = 0; i < count && !Reached(pos); ++i) {
        int64_t next = Convert(sub, pos, sub);
        // A repetition that covers no bytes converts nothing, and so would
        // every later one: stop instead of spinning through the count.
        if (next == pos)
            break;
        pos = next;
    }
    return pos;
}

int64_t Walker::SwapItems(ByteSwapDescription* node, int64_t pos, int32_t size)
{
    node->lastValue = 0;
    for (int32_t i = 0; i < node->value && !Reached(pos); ++i) {
        if (pos + size > fEnd) {
            // The item would cross the end: leave its bytes alone; the
            // position past it makes the caller see the overrun.
            return Advance(pos, int64_t(size) * (node->value - i));
        }
        uint8_t* p = fData + pos;
        if (size == 2) {
            if (!fIn) {
                int16_t v;
                std::memcpy(&v, p, 2);
                node->lastValue = v;
            }
            SwapBytes16(static_cast<void*>(p));
            if (fIn) {
                int16_t v;
                std::memcpy(&v, p, 2);
                node->lastValue = v;
            }
        } else {
            if (!fIn) {
                int32_t v;
                std::memcpy(&v, p, 4);
                node->lastValue = v;
            }
            SwapBytes32(static_cast<void*>(p));
            if (fIn) {
                int32_t v;
                std::memcpy(&v, p, 4);
                node->lastValue = v;
            }
        }
        pos += size;
    }
    return pos;
}

int64_t Walker::Convert(ByteSwapDescription* node, int64_t pos, ByteSwapDescription* holder)
{
    switch (node->code) {
    case kSwapStructure:
    case kSwapStructureHeader:
    case kSwapCase:
        return ConvertChildren(node, pos);
    case kSwapBytes:
        // A single byte can be a switch field (a type code stored in one
        // byte needs no conversion but decides the layout after it).
        node->lastValue = node->value == 1 && pos < fEnd ? fData[pos] : 0;
        return Advance(pos, node->value);
    case kSwapWords:
        return SwapItems(node, pos, 2);
    case kSwapLongs:
        return SwapItems(node, pos, 4);
    case kSwapTens:
        return Advance(pos, int64_t(node->value) * 10);
    case kSwapSkip:
        return Advance(pos, node->value);
    case kSwapPascalString:
        if (Reached(pos))
            return Advance(pos, 1);
        return Advance(pos, 1 + int64_t(fData[pos]));
    case kSwapCountedArray: {
        ByteSwapDescription* field = node->value < holder->childCount ? holder->children[node->value] : nullptr;
        return field != nullptr ? Repeat(node->sub, field->lastValue, pos) : pos;
    }
    case kSwapFixedArray:
        return Repeat(node->sub, node->value, pos);
    case kSwapSwitch: {
        ByteSwapDescription* field = node->value < holder->childCount ? holder->children[node->value] : nullptr;
        if (field == nullptr)
            return pos;
        for (int32_t i = 0; i < node->childCount; ++i) {
            if (node->children[i]->value == field->lastValue)
                return Convert(node->children[i], pos, node->children[i]);
        }
        return pos;
    }
    case kSwapAlignEven:
        return (reinterpret_cast<uintptr_t>(fData + pos) & 1) != 0 ? Advance(pos, 1) : pos;
    case kSwapAlignFour:
        // Even addresses go to the next multiple of 4; odd ones advance by
        // their two low bits, as the stored data of this format were laid out.
        return Advance(pos, int64_t(reinterpret_cast<uintptr_t>(fData + pos) & 3));
    default:
        return pos;
    }
}

int16_t SwapByDescription(ByteSwapDescription* description, void* data, int16_t fileSwapFlag,
    int32_t* consumed, int32_t length, bool in)
{
    gSwapOverrun = 0;
    if (consumed != nullptr)
        *consumed = 0;
    if (length < kSwapUnbounded || (data == nullptr && length != 0))
        return kSwapErrBadArgument;
    if (data == nullptr)
        return 0;
    Walker walker(static_cast<uint8_t*>(data), length == kSwapUnbounded ? kNoEnd : length, in);
    int64_t end = walker.Convert(description, 0, description);
    if (consumed != nullptr)
        *consumed = end > INT32_MAX ? INT32_MAX : int32_t(end);
    if (length != kSwapUnbounded && end > length) {
        gSwapOverrun = 1;
        return kSwapErrOverrun;
    }
    return 0;
}

int16_t SwapByNumber(int32_t number, void* data, int16_t fileSwapFlag, int32_t* consumed,
    int32_t length, bool in)
{
    gSwapOverrun = 0;
    if (consumed != nullptr)
        *consumed = 0;
    if (fileSwapFlag == kSwapAlreadyHostOrder || number == 0)
        return 0;
    ByteSwapDescription* description = GetSwapDescription(number);
    if (description == nullptr)
        return kSwapErrNoDescription;
    return SwapByDescription(description, data, fileSwapFlag, consumed, length, in);
}

int16_t SwapByName(const unsigned char* name, void* data, int16_t fileSwapFlag, int32_t length,
    bool in)
{
    gSwapOverrun = 0;
    if (fileSwapFlag == kSwapAlreadyHostOrder)
        return 0;
    ByteSwapDescription* description = FindSwapDescription(name);
    if (description == nullptr)
        return kSwapErrNoDescription;
    int16_t err = SwapByDescription(description, data, fileSwapFlag, nullptr, length, in);
    return err == kSwapErrOverrun ? 0 : err;
}

} // namespace

int16_t SwapResourceIn(int32_t number, void* data, int16_t fileSwapFlag, int32_t* consumed,
    int32_t length)
{
    return SwapByNumber(number, data, fileSwapFlag, consumed, length, /*in=*/true);
}

int16_t SwapResourceOut(int32_t number, void* data, int16_t fileSwapFlag, int32_t* consumed,
    int32_t length)
{
    return SwapByNumber(number, data, fileSwapFlag, consumed, length, /*in=*/false);
}

int16_t SwapResourceInByName(const unsigned char* name, void* data, int16_t fileSwapFlag,
    int32_t length)
{
    return SwapByName(name, data, fileSwapFlag, length, /*in=*/true);
}

int16_t SwapResourceOutByName(const unsigned char* name, void* data, int16_t fileSwapFlag,
    int32_t length)
{
    return SwapByName(name, data, fileSwapFlag, length, /*in=*/false);
}

// --- framework resources ---

namespace {

// Swaps items at offsets of one resource. An item that lies wholly past the
// end is skipped (layouts may run longer than short resources); one that
// starts before the end but crosses it is left alone and sets the flag.
class Layout {
public:
    Layout(uint8_t* data, int32_t size, bool in)
        : fData(data)
        , fSize(size < 0 ? 0 : size)
        , fIn(in)
    {
    }

    bool Fits(int64_t offset, int32_t width)
    {
        if (offset < 0 || offset >= fSize)
            return false;
        if (offset + width > fSize) {
            gSwapOverrun = 1;
            return false;
        }
        return true;
    }

    void I16(int64_t offset)
    {
        if (Fits(offset, 2))
            SwapBytes16(static_cast<void*>(fData + offset));
    }

    void I32(int64_t offset)
    {
        if (Fits(offset, 4))
            SwapBytes32(static_cast<void*>(fData + offset));
    }

    void I16Run(int64_t offset, int64_t count)
    {
        for (int64_t i = 0; i < count && offset + 2 * i < fSize; ++i)
            I16(offset + 2 * i);
    }

    void I32Run(int64_t offset, int64_t count)
    {
        for (int64_t i = 0; i < count && offset + 4 * i < fSize; ++i)
            I32(offset + 4 * i);
    }

    // Swaps the 16-bit item at offset and gives its host-order value; false
    // when it is not wholly inside the data.
    bool Value16(int64_t offset, int32_t* value)
    {
        if (!Fits(offset, 2))
            return false;
        uint16_t raw;
        std::memcpy(&raw, fData + offset, 2);
        *value = int16_t(fIn ? SwapBytes16(raw) : raw);
        SwapBytes16(static_cast<void*>(fData + offset));
        return true;
    }

    // A count: as Value16; 0 when it is not wholly inside the data, so that
    // nothing after it converts.
    int32_t Count(int64_t offset)
    {
        int32_t value = 0;
        return Value16(offset, &value) ? value : 0;
    }

    // The host-order value of the 16-bit item at offset before it is
    // converted; 0 when it is not wholly inside the data.
    int16_t HostValue(int64_t offset) const
    {
        if (offset < 0 || offset + 2 > fSize)
            return 0;
        uint16_t raw;
        std::memcpy(&raw, fData + offset, 2);
        return int16_t(fIn ? SwapBytes16(raw) : raw);
    }

    uint8_t Byte(int64_t offset) const { return offset >= 0 && offset < fSize ? fData[offset] : 0; }
    bool Has(int64_t offset) const { return offset >= 0 && offset < fSize; }
    int32_t Size() const { return fSize; }

private:
    uint8_t* fData;
    int32_t fSize;
    bool fIn;
};

// count records of a fixed size from start, each converted by one.
template <typename Each>
void Records(Layout& layout, int32_t count, int64_t start, int64_t recordSize, Each each)
{
    for (int32_t i = 0; i < count && layout.Has(start + recordSize * i); ++i)
        each(start + recordSize * i);
}

void HeaderOfFiveLongs(Layout& l)
{
    for (int off = 0; off <= 16; off += 4)
        l.I32(off);
}

// 'MACU', 'WINU', 'UMAC', 'UWIN': the table size follows from the kind at 8.
void ConverterTable(Layout& l, bool shortTableOtherwise)
{
    l.I32(0);
    l.I16(6);
    int16_t kind = l.HostValue(8);
    l.I16(8);
    l.I16(10);
    if (kind == 2)
        l.I16Run(12, 65535);
    else if (shortTableOtherwise)
        l.I16Run(12, 255);
}

} // namespace

bool SwapFrameworkResource(int16_t direction, uint32_t type, int32_t size, void* data)
{
    gSwapOverrun = 0;
    Layout l(static_cast<uint8_t*>(data), data != nullptr ? size : 0, direction != 0);
    switch (type) {
    case FourCC("BLFI"):
        Records(l, l.Count(0), 2, 6, [&](int64_t r) { l.I32(r + 2); });
        return true;
    case FourCC("FGET"): {
        l.I16(2);
        l.I16(4);
        l.I16(38);
        int32_t count = l.Count(40);
        int64_t r = 42;
        for (int32_t i = 0; i < count && l.Has(r); ++i) {
            l.I32(r + 32);
            int32_t m = 0;
            if (!l.Value16(r + 36, &m))
                break;
            if (m < 0)
                m = 0;
            l.I32Run(r + 38, m);
            r += 38 + 4 * int64_t(m);
        }
        return true;
    }
    case FourCC("FMAP"):
        Records(l, l.Count(0), 2, 14, [&](int64_t r) {
            l.I32(r);
            l.I32(r + 4);
            l.I32(r + 8);
        });
        return true;
    case FourCC("FPUT"): {
        l.I16(2);
        l.I16(4);
        l.I16(38);
        Records(l, l.Count(40), 42, 44, [&](int64_t r) {
            l.I32(r + 32);
            l.I32(r + 36);
            l.I32(r + 40);
        });
        return true;
    }
    case FourCC("MACU"):
    case FourCC("WINU"):
        ConverterTable(l, /*shortTableOtherwise=*/true);
        return true;
    case FourCC("UMAC"):
    case FourCC("UWIN"):
        ConverterTable(l, /*shortTableOtherwise=*/false);
        return true;
    case FourCC("TIPS"):
        Records(l, l.Count(0), 2, 4, [&](int64_t r) {
            l.I16(r);
            l.I16(r + 2);
        });
        return true;
    case FourCC("XBAR"):
        l.I32(2);
        l.I32(6);
        Records(l, l.Count(42), 44, 6, [&](int64_t r) {
            l.I32(r);
            l.I16(r + 4);
        });
        return true;
    case FourCC("XBUT"):
        HeaderOfFiveLongs(l);
        l.I16(52);
        l.I16(54);
        return true;
    case FourCC("XCAT"): {
        int32_t count = l.Count(0);
        int64_t r = 2;
        for (int32_t i = 0; i < count && l.Has(r); ++i) {
            int32_t m = 0;
            if (!l.Value16(r + 32, &m))
                break;
            if (m < 0)
                m = 0;
            Records(l, m, r + 34, 6, [&](int64_t item) {
                l.I32(item);
                l.I16(item + 4);
            });
            r += 34 + 6 * int64_t(m);
        }
        return true;
    }
    case FourCC("XCCH"):
        HeaderOfFiveLongs(l);
        l.I16(20);
        l.I16(22);
        l.I16(24);
        return true;
    case FourCC("XCHK"):
    case FourCC("XRAD"):
        HeaderOfFiveLongs(l);
        l.I16(52);
        return true;
    case FourCC("XCOM"):
        Records(l, l.Count(0), 2, 36, [&](int64_t r) { l.I32(r); });
        return true;
    case FourCC("XDLC"):
        Records(l, l.Count(0), 2, 22, [&](int64_t r) {
            l.I32(r);
            l.I16Run(r + 4, 5);
            l.I32Run(r + 14, 2);
        });
        return true;
    case FourCC("XDLN"): {
        int32_t count = l.Count(0);
        int64_t r = 2;
        for (int32_t i = 0; i < count && l.Has(r); ++i) {
            l.I32(r);
            if (!l.Has(r + 4))
                break;
            r += 5 + int64_t(l.Byte(r + 4));
        }
        return true;
    }
    case FourCC("XDRE"):
        l.I32(0);
        l.I32(4);
        l.I16(8);
        return true;
    case FourCC("XDRP"):
        HeaderOfFiveLongs(l);
        l.I16(52);
        l.I16(54);
        l.I16(56);
        l.I32(58);
        Records(l, l.Count(64), 66, 66, [&](int64_t r) { l.I16(r); });
        return true;
    case FourCC("XDVE"):
        if (l.Size() >= 4)
            l.I32(0);
        return true;
    case FourCC("xVER"):
        l.I32(0);
        return true;
    case FourCC("XEDT"):
        HeaderOfFiveLongs(l);
        l.I16(52);
        l.I16(54);
        l.I16(56);
        return true;
    case FourCC("XICO"):
        HeaderOfFiveLongs(l);
        l.I16(52);
        if (l.Size() > 54)
            l.I16Run(54, (l.Size() - 54) / 2);
        return true;
    case FourCC("XKEY"):
        Records(l, l.Count(0), 2, 6, [&](int64_t r) { l.I32(r); });
        return true;
    case FourCC("XKLI"):
        HeaderOfFiveLongs(l);
        l.I16(20);
        return true;
    case FourCC("XMBA"):
        l.I32(2);
        l.I32(6);
        Records(l, l.Count(106), 108, 6, [&](int64_t r) {
            l.I32(r);
            l.I16(r + 4);
        });
        return true;
    case FourCC("XMBR"):
        if (l.Size() > 64)
            l.I16Run(64, (l.Size() - 64) / 2);
        return true;
    case FourCC("XMBU"):
        HeaderOfFiveLongs(l);
        l.I16(52);
        l.I16(54);
        l.I32(56);
        l.I16(60);
        return true;
    case FourCC("XMNU"):
        l.I32(32);
        Records(l, l.Count(36), 38, 48, [&](int64_t r) {
            l.I16(r + 32);
            l.I16(r + 34);
            l.I32(r + 36);
            l.I32(r + 40);
            l.I16(r + 46);
        });
        return true;
    case FourCC("XPRF"):
        l.I32(0);
        Records(l, l.Count(4), 6, 8, [&](int64_t r) {
            l.I32(r);
            l.I16(r + 4);
            l.I16(r + 6);
        });
        return true;
    case FourCC("XPRO"): {
        int32_t count = l.Count(32);
        if (count > 0)
            l.I32Run(34, count);
        return true;
    }
    case FourCC("XTHM"):
        l.I16(32);
        l.I16(34);
        Records(l, l.Count(36), 38, 10, [&](int64_t r) {
            l.I32(r);
            l.I32(r + 4);
            l.I16(r + 8);
        });
        return true;
    case FourCC("XTXT"):
        HeaderOfFiveLongs(l);
        l.I16(20);
        l.I16(22);
        return true;
    case FourCC("macu"):
    case FourCC("winu"): {
        int32_t k = 0;
        if (!l.Value16(0, &k))
            return true;
        if (k == 1) {
            l.I16Run(2, 256);
        } else if (k >= 0) {
            int64_t recordSize = 2 + ((int64_t(k) + 1) & ~int64_t(1));
            Records(l, l.Count(2), 4, recordSize, [&](int64_t r) { l.I16(r); });
        }
        return true;
    }
    case FourCC("umac"):
    case FourCC("uwin"): {
        int32_t w = 0;
        if (!l.Value16(0, &w))
            return true;
        int32_t count = l.Count(2);
        if (w < 0)
            return true;
        int64_t itemSize = (int64_t(w) + 1) & ~int64_t(1);
        int64_t r = 4;
        for (int32_t i = 0; i < count && l.Has(r); ++i) {
            int32_t first = 0;
            int32_t last = 0;
            if (!l.Value16(r, &first) || !l.Value16(r + 2, &last))
                break;
            // A range that runs backwards has no size: nothing after it can
            // be found.
            if (last < first)
                break;
            r += 4 + (int64_t(last) - first + 1) * itemSize;
        }
        return true;
    }
    case FourCC("XIC#"):
    case FourCC("XTH#"):
    case FourCC("char"):
    case FourCC("diac"):
    case FourCC("lowr"):
    case FourCC("lwra"):
    case FourCC("lwrn"):
    case FourCC("sort"):
    case FourCC("uppr"):
    case FourCC("upra"):
    case FourCC("uprn"):
    case FourCC("uset"):
    case FourCC("XDOK"):
        l.I16Run(0, l.Size() / 2);
        return true;
    case FourCC("KSAM"):
        l.I16(0);
        l.I16(2);
        return true;
    case FourCC("DOCK"):
        return true;
    default:
        return false;
    }
}
