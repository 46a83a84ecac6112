/*
 * Turns an area's settings, drawing objects and link records into one stream of bytes and back
 * again, for a file, for a handle in memory and for the block a paste reads. A DocStream carries
 * the place, the byte order and the first error. Once an error is set, later reads and writes do
 * nothing, so code tests it before a value decides a size, a loop or an allocation. Write and read
 * functions come in pairs that must keep the same order and offsets. Reading builds new objects
 * apart from the area, and a whole document replaces the area's own once all its sections have
 * been read.
 */
#include "chart/objects/ChartDocument.h"

#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartObjects.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"

#include "platform/toolbox/TbFileReplace.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

constexpr int32_t kSettingsSize = kAreaDocumentSettingsSize;
// The head ends with 16 bytes at 210, hence 226. The older head of 126 bytes ends with the 32-bit
// version at 122, so everything from 126 on is missing in it.
constexpr int32_t kHeadSize = 226;
constexpr int32_t kOldHeadSize = 126;
constexpr int32_t kLegendSize = 64;
// Loops over entries count from 1 in an int16_t up to and including the count, so the limit has to
// stay below 32767 or the last increment would overflow.
constexpr int16_t kMostEntries = 32700;
constexpr int32_t kGrowStep = 1024;
constexpr int32_t kRecordRoom = 256;       // the longest stored object record we take
// ReadObject and ReadObjectList call each other once for each level of groups, so this bounds the
// depth of the recursion that data can ask for.
constexpr int32_t kDeepestGroup = 64;      // groups inside groups
constexpr int32_t kLinkRecordSize = 36;
// Real numbers are stored as 80-bit extended values of 10 bytes, although the records in memory
// hold doubles of 8.
constexpr int32_t kRealBytes = 10;

// Stored object records: the common header, then the kind's fields.
constexpr int32_t kHeaderBytes = 30;

// The record a text object is stored in: the image of its memory record,
// its frame pen's width at 74; documents written before kept it in a
// 62-byte record, at 60.
constexpr int32_t kTextFramePenAt = 74;
constexpr int32_t kShortTextRecordSize = 62;
constexpr int32_t kShortTextFramePenAt = 60;

// Both directions use 0 as the sign of an unknown kind. A size reaches at least to the end of the
// last field WriteObject puts: a line's end.x at 60 takes four bytes, which gives 64. Bytes that
// no field covers, such as the four after a group's header, are written as zero.
int32_t StoredObjectSize(uint8_t kind)
{
    switch (kind) {
    case kObjectText: return 76;
    case kObjectPicture: return 62;
    case kObjectChart: return 34;
    case kObjectImage: return 82;
    case kObjectRectangle: return 64;
    case kObjectPolygon: return 64;
    case kObjectArc: return 80;
    case kObjectLine: return 64;
    case kObjectGroup: return 34;
    default: return 0;
    }
}

// A fixed record's bytes, its 16- and 32-bit fields in the machine's order
// or reversed.
class Image {
public:
    // The image points at the caller's bytes without owning them and checks no offset, so the
    // caller must supply a buffer that covers the fields used. Values move through memcpy, which
    // lets a field lie at an odd offset, as many in the settings block do.
    Image(uint8_t* bytes, bool reversed) : fBytes(bytes), fReversed(reversed) {}
    void Put8(int32_t at, uint8_t v) { fBytes[at] = v; }
    uint8_t Get8(int32_t at) const { return fBytes[at]; }
    void Put16(int32_t at, int16_t v) { Put<uint16_t>(at, uint16_t(v)); }
    int16_t Get16(int32_t at) const { return int16_t(Get<uint16_t>(at)); }
    void Put32(int32_t at, int32_t v) { Put<uint32_t>(at, uint32_t(v)); }
    int32_t Get32(int32_t at) const { return int32_t(Get<uint32_t>(at)); }
    void PutRect(int32_t at, const Rect& r)
    {
        Put16(at, r.top);
        Put16(at + 2, r.left);
        Put16(at + 4, r.bottom);
        Put16(at + 6, r.right);
    }
    Rect GetRect(int32_t at) const
    {
        // The braces fill the members in order, so this relies on Rect declaring top, left, bottom
        // and right in the order they are stored.
        return { Get16(at), Get16(at + 2), Get16(at + 4), Get16(at + 6) };
    }
    void PutDocRect(int32_t at, const DocRect& r)
    {
        Put32(at, r.top);
        Put32(at + 4, r.left);
        Put32(at + 8, r.bottom);
        Put32(at + 12, r.right);
    }
    DocRect GetDocRect(int32_t at) const
    {
        return { Get32(at), Get32(at + 4), Get32(at + 8), Get32(at + 12) };
    }
    // Reals are big-endian in both byte orders, so fReversed plays no part here or in GetReal.
    void PutReal(int32_t at, double v) { DoubleToExtended80BigEndian(v, fBytes + at); }
    double GetReal(int32_t at) const
    {
        double v;
        Extended80BigEndianToDouble(fBytes + at, &v);
        return v;
    }
    // The shade of a colour fill is a 16-bit field; the colour and the
    // pattern are bytes.
    void PutFill(int32_t at, const ChartFill& fill)
    {
        // The fill is laid down in the machine's order first and its one word turned afterwards.
        // ReverseShade can still tell the kind of fill, because the kind is a single byte and
        // reads alike in both orders.
        WriteFill(fill, fBytes + at);
        ReverseShade(at);
    }
    ChartFill GetFill(int32_t at) const
    {
        // The word is turned in a copy, so that reading leaves the stored bytes alone and a second
        // read of the same field gives the same fill.
        uint8_t bytes[kFillBytes];
        std::memcpy(bytes, fBytes + at, kFillBytes);
        Image(bytes, fReversed).ReverseShade(0);
        return ReadFill(bytes);
    }
    void PutPen(int32_t at, const ChartPen& pen)
    {
        PutFill(at, pen.fill);
        Put16(at + kFillBytes, pen.width);
    }
    ChartPen GetPen(int32_t at) const
    {
        ChartPen pen;
        pen.fill = GetFill(at);
        pen.width = Get16(at + kFillBytes);
        return pen;
    }
    void PutStyle(int32_t at, const ChartTextStyle& style)
    {
        WriteTextStyle(style, fBytes + at);
        // The first six bytes of a style are three words and follow the byte order; the rest are
        // left as WriteTextStyle put them.
        ReverseWords(at, 3);
    }
    ChartTextStyle GetStyle(int32_t at) const
    {
        uint8_t bytes[kTextStyleBytes];
        std::memcpy(bytes, fBytes + at, kTextStyleBytes);
        Image(bytes, fReversed).ReverseWords(0, 3);
        return ReadTextStyle(bytes);
    }
    void PutFormat(int32_t at, const ValueFormatRef& format)
    {
        Put8(at, format.dateFormat);
        Put8(at + 1, format.timeFormat);
        Put32(at + 2, 0);   // the text follows as a block of its own
    }
    ValueFormatRef GetFormat(int32_t at) const
    {
        // The handle of the format's text is not taken from the record. Callers attach it
        // afterwards, from a sized block or from a stored name, so the assignment of a whole
        // format must come before that of its text.
        ValueFormatRef format;
        format.dateFormat = Get8(at);
        format.timeFormat = Get8(at + 1);
        return format;
    }
    void PutBytes(int32_t at, const void* bytes, int32_t count) { std::memcpy(fBytes + at, bytes, size_t(count)); }
    void GetBytes(int32_t at, void* bytes, int32_t count) const { std::memcpy(bytes, fBytes + at, size_t(count)); }
    // Reverses stored 16- and 32-bit words in place (both directions alike).
    void ReverseWords(int32_t at, int32_t count)
    {
        if (fReversed)
            SwapBytes16Array(fBytes + at, count);
    }
    void ReverseLongs(int32_t at, int32_t count)
    {
        if (fReversed)
            SwapBytes32Array(fBytes + at, count);
    }
    bool Reversed() const { return fReversed; }
    void ReverseShade(int32_t at)
    {
        // Only a colour fill has a word at +6. In other fills those bytes may mean something else,
        // and turning them would damage the fill.
        if (fBytes[at] == kFillColor)
            ReverseWords(at + 6, 1);
    }
    void ReversePenSpec(int32_t at)
    {
        ReverseShade(at);
        ReverseWords(at + kFillBytes, 1);
    }

private:
    static uint16_t Swapped(uint16_t v) { return SwapBytes16(v); }
    static uint32_t Swapped(uint32_t v) { return SwapBytes32(v); }
    // Signed values arrive cast to unsigned, so that reversing the bytes works on plain bit
    // patterns. With reversal on, 0x0102 is stored as the bytes of 0x0201.
    template <typename U> void Put(int32_t at, U v)
    {
        if (fReversed)
            v = Swapped(v);
        std::memcpy(fBytes + at, &v, sizeof v);
    }
    template <typename U> U Get(int32_t at) const
    {
        U v;
        std::memcpy(&v, fBytes + at, sizeof v);
        return fReversed ? Swapped(v) : v;
    }

    uint8_t* fBytes;
    bool fReversed;
};

// --- the stream's fields ---

int32_t Remaining(const DocStream& s)
{
    // A memory stream knows how many bytes are left. For a file the largest number is returned, so
    // the checks made before an allocation pass and TbFSRead reports the end instead.
    if (s.readData != nullptr)
        return s.readLimit - s.readPosition;
    return INT32_MAX;
}

void Fail(DocStream& s, int16_t err)
{
    // The first error is kept, since later ones tend to be its consequences and would hide the
    // cause.
    if (s.readError == 0)
        s.readError = err;
}

uint8_t Read8(DocStream& s)
{
    // The value starts at zero, so a failed read yields 0 and not whatever lay on the stack. The
    // same holds for the wider reads below.
    uint8_t v = 0;
    (void)DocReadBytes(s, 1, &v);   // the error stays in the stream
    return v;
}
int16_t Read16(DocStream& s)
{
    uint8_t b[2] = {};
    (void)DocReadBytes(s, 2, b);   // the error stays in the stream
    return Image(b, s.foreign).Get16(0);
}
int32_t Read32(DocStream& s)
{
    uint8_t b[4] = {};
    (void)DocReadBytes(s, 4, b);   // the error stays in the stream
    return Image(b, s.foreign).Get32(0);
}
double ReadReal(DocStream& s)
{
    uint8_t b[kRealBytes] = {};
    (void)DocReadBytes(s, kRealBytes, b);   // the error stays in the stream
    // The bytes are already in the one order used for reals, so the stream's foreign flag is not
    // passed on.
    return Image(b, false).GetReal(0);
}
// A count of entries: above 32700 (or negative) the data is damaged.
int16_t ReadCount(DocStream& s)
{
    // A count is returned only while the stream has no error, otherwise 0. A loop from 1 to the
    // count then does not run, even where the caller tests the error later.
    const int16_t count = Read16(s);
    if (s.readError != 0)
        return 0;
    if (count < 0)
        Fail(s, kDocErrNotChartData);
    else if (count > kMostEntries)
        Fail(s, kDocErrTooMany);
    return s.readError == 0 ? count : 0;
}
void Skip(DocStream& s, int32_t count)
{
    // Checked before the loop, so a length that runs past the data fails at once and the position
    // stays where it was.
    if (count > Remaining(s)) {
        Fail(s, kDocErrReadPastEnd);
        return;
    }
    // The bytes are read and dropped in parts of at most 4096, which works for memory and file
    // streams alike: 10000 bytes go as 4096, 4096 and 1808. A count of 0 skips the loop, which
    // matters because DocReadBytes treats 0 as an error.
    std::vector<uint8_t> scratch(size_t(std::min(count, 4096)));
    while (count > 0 && s.readError == 0) {
        const int32_t part = std::min(count, int32_t(scratch.size()));
        (void)DocReadBytes(s, part, scratch.data());   // the error stays in the stream
        count -= part;
    }
}

void Write8(DocStream& s, uint8_t v) { DocWriteBytes(s, 1, &v); }
void Write16(DocStream& s, int16_t v)
{
    uint8_t b[2];
    Image(b, s.foreign).Put16(0, v);
    DocWriteBytes(s, 2, b);
}
void Write32(DocStream& s, int32_t v)
{
    uint8_t b[4];
    Image(b, s.foreign).Put32(0, v);
    DocWriteBytes(s, 4, b);
}
void WriteReal(DocStream& s, double v)
{
    uint8_t b[kRealBytes];
    Image(b, false).PutReal(0, v);
    DocWriteBytes(s, kRealBytes, b);
}

// --- sized blocks: a 32-bit length (-1 none), then the bytes ---

void WriteSizedBlock(DocStream& s, Handle h)
{
    // A null handle and an empty one stay apart on disk: null is the length -1 and empty is the
    // length 0. The bytes of an empty one are not written, because DocWriteBytes refuses a count
    // of 0.
    if (h == nullptr) {
        Write32(s, -1);
        return;
    }
    const int32_t size = TbGetHandleSize(h);
    Write32(s, size);
    if (size > 0)
        DocWriteBytes(s, size, *h);
}

// Null comes back both for a block stored as absent and for a failure, so a caller that must know
// which has to look at readError. A stored length of 0 gives an empty handle, not null. The caller
// owns the result.
Handle ReadSizedBlock(DocStream& s)
{
    const int32_t size = Read32(s);
    if (s.readError != 0 || size == -1)
        return nullptr;
    if (size < -1) {
        Fail(s, kDocErrNotChartData);
        return nullptr;
    }
    // The length is compared with what is left before memory is asked for, so a damaged length
    // cannot cause a huge allocation.
    if (size > Remaining(s)) {
        Fail(s, kDocErrReadPastEnd);
        return nullptr;
    }
    Handle h = ChartNewHandle(size);
    if (h == nullptr) {
        Fail(s, kTbMemFullErr);
        return nullptr;
    }
    if (size > 0 && DocReadBytes(s, size, *h) != 0) {
        ChartDisposeHandle(h);
        return nullptr;
    }
    return h;
}

// --- value lists ---

bool IsStoredValueKind(int16_t kind)
{
    // The reader refuses a kind that is not listed here, while WriteValueList writes whatever kind
    // the array has. A new kind must therefore be added here, and to the byte turning in both list
    // functions if it holds words or longs.
    switch (kind) {
    case kValueString:
    case kValueReal:
    case kValueText:
    case kValueDate:
    case kValueBoolean:
    case kValueInteger:
    case kValueLong:
    case kValueTime: return true;
    default: return false;
    }
}

// A list is its kind, the size of one element, a 32-bit count and then the elements. A null array
// is written as an empty list of reals, 8 bytes in all, and so reads back as an empty array and
// not as null.
void WriteValueList(DocStream& s, Handle array)
{
    if (array == nullptr) {   // no values: an empty list of reals
        Write16(s, kValueReal);
        Write16(s, kRealBytes);
        Write32(s, 0);
        return;
    }
    const int16_t kind = ValueType(array);
    const int32_t count = ValueCount(array);
    // The header's size is that of an element in memory. Reals are wider on disk than their
    // doubles, so their size is replaced. For texts the number is only nominal: their elements are
    // sized blocks, and the reader does not check it.
    int16_t size = reinterpret_cast<const ValueArrayHeader*>(*array)->size;
    if (kind == kValueReal)
        size = kRealBytes;
    else if (kind == kValueText)
        size = 6;
    Write16(s, kind);
    Write16(s, size);
    Write32(s, count);
    if (kind == kValueReal) {
        // The reals are converted into one buffer and written in a single call. Three values lie
        // at 0, 10 and 20 in 30 bytes.
        std::vector<uint8_t> stored(size_t(count) * kRealBytes);
        for (int32_t n = 1; n <= count; ++n) {
            double v;
            std::memcpy(&v, ValueElement(array, n), sizeof v);
            Image(stored.data(), false).PutReal((n - 1) * kRealBytes, v);
        }
        if (count > 0)
            DocWriteBytes(s, int32_t(stored.size()), stored.data());
        return;
    }
    for (int32_t n = 1; n <= count && s.writeError == 0; ++n) {
        const uint8_t* element = ValueElement(array, n);
        if (kind == kValueText) {
            TextElement text;
            std::memcpy(&text, element, sizeof text);
            WriteSizedBlock(s, text.text);
            continue;
        }
        // The element is copied before its bytes are turned, because the array stays in use after
        // the document is written.
        std::vector<uint8_t> bytes(element, element + size);
        Image image(bytes.data(), s.foreign);
        // A date is three words, an integer one word, a long or a time one 32-bit value. Strings
        // and booleans have nothing to turn and go out as they are.
        if (kind == kValueDate)
            image.ReverseWords(0, 3);
        else if (kind == kValueInteger)
            image.ReverseWords(0, 1);
        else if (kind == kValueLong || kind == kValueTime)
            image.ReverseLongs(0, 1);
        DocWriteBytes(s, size, bytes.data());
    }
}

// The kind, the element size and the count are all checked before the array is made, because the
// size decides how many bytes are copied into each element further down.
Handle ReadValueList(DocStream& s)
{
    const int16_t kind = Read16(s);
    const int16_t size = Read16(s);
    const int32_t count = Read32(s);
    if (s.readError != 0)
        return nullptr;
    if (!IsStoredValueKind(kind) || count < 0) {
        Fail(s, kDocErrNotChartData);
        return nullptr;
    }
    int16_t maximumLength = 0;
    if (kind == kValueString) {
        // A string element includes its length byte, so a size of 32 means at most 31 characters,
        // and 256 is the largest size a length byte can describe.
        if (size < 1 || size > 256) {
            Fail(s, kDocErrNotChartData);
            return nullptr;
        }
        maximumLength = int16_t(size - 1);
    } else if (kind == kValueReal) {
        if (size != kRealBytes) {
            Fail(s, kDocErrNotChartData);
            return nullptr;
        }
    } else if (kind != kValueText && size != ValueElementSize(kind, 0)) {
        Fail(s, kDocErrNotChartData);
        return nullptr;
    }
    // Every element takes at least its stored bytes (a text its length).
    const int64_t least = int64_t(count) * (kind == kValueText ? 4 : size);
    // The product is taken in 64 bits: a count of 1000000000 reals makes 10000000000 bytes, which
    // a 32-bit product could not hold. Passing this test bounds the array by the size of the data
    // itself.
    if (least > Remaining(s)) {
        Fail(s, kDocErrReadPastEnd);
        return nullptr;
    }
    Handle array = nullptr;
    if (NewValueArray(maximumLength, kind, count, &array) != 0) {
        Fail(s, kTbMemFullErr);
        return nullptr;
    }
    if (kind == kValueReal) {
        for (int32_t n = 1; n <= count && s.readError == 0; ++n) {
            // An infinite or undefined value fails the whole list. Scale and layout code can then
            // rely on finite numbers in an array that was read.
            const double v = ReadReal(s);
            if (!std::isfinite(v))
                Fail(s, kDocErrNotChartData);   // values are numbers
            std::memcpy(ValueElement(array, n), &v, sizeof v);
        }
    } else {
        for (int32_t n = 1; n <= count && s.readError == 0; ++n) {
            uint8_t* element = ValueElement(array, n);
            if (kind == kValueText) {
                TextElement text{};
                // A block stored as absent leaves a null text of length 0. The length field holds
                // at most 32767, while the handle keeps all the bytes read.
                text.text = ReadSizedBlock(s);
                const int32_t length = text.text != nullptr ? TbGetHandleSize(text.text) : 0;
                text.length = int16_t(std::min<int32_t>(length, INT16_MAX));
                std::memcpy(element, &text, sizeof text);
                continue;
            }
            (void)DocReadBytes(s, size, element);   // the error stays in the stream
            // The bytes are turned in place inside the new array. This branch must match the one
            // in WriteValueList kind by kind, or documents in the other byte order would read back
            // with wrong values.
            Image image(element, s.foreign);
            if (kind == kValueDate)
                image.ReverseWords(0, 3);
            else if (kind == kValueInteger)
                image.ReverseWords(0, 1);
            else if (kind == kValueLong || kind == kValueTime)
                image.ReverseLongs(0, 1);
        }
    }
    if (s.readError != 0)
        DisposeValueArray(&array);
    return array;
}

// --- attribute tables ---

void WriteAttributeTable(DocStream& s, AttributeTable kind, Handle table)
{
    // The table is its count followed by entries of one fixed size for its kind. No kind is
    // stored, so the reader must ask for the tables in exactly the order they were written.
    const int16_t count = AttributeTableCount(table);
    Write16(s, count);
    for (int16_t n = 1; n <= count; ++n) {
        // A pen is the largest of the three entries, a fill plus a width, so one buffer of that
        // size serves every kind.
        uint8_t bytes[kPenBytes] = {};
        Image image(bytes, s.foreign);
        int32_t size = kFillBytes;
        if (kind == AttributeTable::Fills) {
            ChartFill fill;
            (void)GetFillEntry(table, n, &fill);   // n is within the count
            image.PutFill(0, fill);
        } else if (kind == AttributeTable::Pens) {
            ChartPen pen;
            (void)GetPenEntry(table, n, &pen);   // n is within the count
            image.PutPen(0, pen);
            size = kPenBytes;
        } else {
            ChartTextStyle style;
            (void)GetTextStyleEntry(table, n, &style);   // n is within the count
            image.PutStyle(0, style);
            size = kTextStyleBytes;
        }
        DocWriteBytes(s, size, bytes);
    }
}

Handle ReadAttributeTable(DocStream& s, AttributeTable kind)
{
    const int16_t count = ReadCount(s);
    if (s.readError != 0)
        return nullptr;
    const int32_t size = kind == AttributeTable::Fills ? kFillBytes
        : kind == AttributeTable::Pens                 ? kPenBytes
                                                       : kTextStyleBytes;
    // The space is checked before the table is allocated. With 16-byte pens, a count of 100 needs
    // 1600 bytes still unread.
    if (int64_t(count) * size > Remaining(s)) {
        Fail(s, kDocErrReadPastEnd);
        return nullptr;
    }
    Handle table = nullptr;
    if (NewAttributeTable(kind, count, &table) != 0) {
        Fail(s, kTbMemFullErr);
        return nullptr;
    }
    for (int16_t n = 1; n <= count && s.readError == 0; ++n) {
        uint8_t bytes[kPenBytes] = {};
        (void)DocReadBytes(s, size, bytes);   // the error stays in the stream
        const Image image(bytes, s.foreign);
        if (kind == AttributeTable::Fills)
            SetFillEntry(table, n, image.GetFill(0));
        else if (kind == AttributeTable::Pens)
            SetPenEntry(table, n, image.GetPen(0));
        else
            SetTextStyleEntry(table, n, image.GetStyle(0));
    }
    if (s.readError != 0)
        DisposeAttributeTable(&table);
    return table;
}

// Replaces a table the record owns by the one read.
void ReadTableInto(DocStream& s, AttributeTable kind, Handle* slot)
{
    // When reading fails, the table already in the slot stays there, so the record remains
    // complete and can be disposed of in the usual way. The old table is freed only once its
    // replacement exists.
    Handle table = ReadAttributeTable(s, kind);
    if (table == nullptr)
        return;
    DisposeAttributeTable(slot);
    *slot = table;
}

// --- the chart record ---

void PutPString(Image& image, int32_t at, const unsigned char* text, int32_t room)
{
    // The text is cut to fit behind its length byte and the rest of the field is zero. In a room
    // of 32 a name of 40 characters is stored as its first 31. The zeros also make the same name
    // give the same bytes each time.
    unsigned char copy[256] = {};
    const int32_t length = std::min<int32_t>(text[0], room - 1);
    copy[0] = uint8_t(length);
    std::memcpy(copy + 1, text + 1, size_t(length));
    image.PutBytes(at, copy, room);
}
void GetPString(const Image& image, int32_t at, unsigned char* text, int32_t room)
{
    std::memset(text, 0, size_t(room));
    image.GetBytes(at, text, room);
    // The length byte comes from the data and may claim more than the field holds. It is held to
    // room - 1, so later users of the string stay inside it.
    text[0] = uint8_t(std::min<int32_t>(text[0], room - 1));
}

// A format's name: its text when it has one, else the name kept.
void FormatName(const ValueFormatRef& format, const unsigned char* kept, unsigned char* name)
{
    // The format's handle holds bare characters, so the length comes from the handle's size and is
    // cut to 31. The kept name is used only when there is no handle, so a format that was changed
    // is stored under its current text.
    std::memcpy(name, kept, 32);
    if (format.format == nullptr)
        return;
    const int32_t length = std::min<int32_t>(TbGetHandleSize(format.format), 31);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, *format.format, size_t(length));
    std::memset(name + 1 + length, 0, size_t(31 - length));
}
// The reverse of FormatName: the characters without their length byte go into a new handle the
// caller owns. An empty name gives null, which stands for no format text.
Handle TextHandle(const unsigned char* name)
{
    if (name[0] == 0)
        return nullptr;
    Handle h = ChartNewHandle(name[0]);
    if (h != nullptr)
        std::memcpy(*h, name + 1, name[0]);
    return h;
}

// Writes the fixed head at offsets that GetHead mirrors. Reals take 10 bytes each, as at 48, 58,
// 68 and 78. Moving a field makes documents already written unreadable, so a new field has to go
// after the last one and raise the head's size.
void PutHead(Image& image, const ChartRecord& r)
{
    image.Put8(0, r.type);
    image.Put8(1, r.changed);
    image.Put8(2, r.twoDimensional);
    image.Put8(3, r.placement);
    image.Put16(4, r.selectedIndex);
    image.Put16(6, r.selectedKind);
    image.PutRect(8, r.chartRect);
    image.PutRect(16, r.layoutRect);
    image.PutRect(24, r.plotFrame);
    image.Put8(32, r.combineCategories);
    image.Put8(33, r.combineSeries);
    image.Put8(34, r.scaleKind);
    image.Put8(35, r.crossTable);
    image.Put16(36, r.sourceTable);
    image.Put16(38, r.sourceCategoryField);
    image.Put16(40, r.sourceSeriesField);
    image.Put16(42, r.sourceValueField);
    image.Put8(44, r.autoMinimum);
    image.Put8(45, r.autoMaximum);
    image.Put8(46, r.autoMinor);
    image.Put8(47, r.autoMajor);
    image.PutReal(48, r.dataMinimum);
    image.PutReal(58, r.dataMaximum);
    image.PutReal(68, r.axisMinimum);
    image.PutReal(78, r.axisMaximum);
    image.Put16(88, r.minorUnit);
    image.PutReal(90, r.minorStep);
    image.Put16(100, r.majorUnit);
    image.PutReal(102, r.majorStep);
    image.PutReal(112, r.pixelsPerUnit);
    image.Put32(122, int32_t(r.version));
    image.Put8(126, r.categoryLabelFrequency);
    image.Put8(127, r.seriesLabelFrequency);
    image.Put8(128, r.autoCategoryFrequency);
    image.Put8(129, r.autoSeriesFrequency);
    // The label settings fill the head's last part: the first format takes 6 bytes at 134, its
    // name 32 at 140, the second format 6 at 172, its name 32 at 178, and 16 more bytes at 210
    // bring the end to 226.
    const DataLabelSettings& labels = r.dataLabels;
    image.Put8(130, labels.flags);
    image.Put8(131, labels.options[0]);
    image.Put8(132, labels.options[1]);
    image.Put8(133, labels.valueMode);
    image.PutFormat(134, labels.valueFormat);
    unsigned char name[32];
    FormatName(labels.valueFormat, labels.valueFormatName, name);
    PutPString(image, 140, name, 32);
    image.PutFormat(172, labels.xFormat);
    FormatName(labels.xFormat, labels.xFormatName, name);
    PutPString(image, 178, name, 32);
    image.PutBytes(210, labels.extra, 16);
}

// Bytes 0, 2 and 3 are not taken here. ReadChartRecord needs the type and the placement before the
// record exists, and it settles the dimension from the byte ahead of the head.
void GetHead(const Image& image, ChartRecord& r)
{
    r.changed = image.Get8(1);
    r.selectedIndex = image.Get16(4);
    r.selectedKind = image.Get16(6);
    r.chartRect = image.GetRect(8);
    r.layoutRect = image.GetRect(16);
    r.plotFrame = image.GetRect(24);
    r.combineCategories = image.Get8(32);
    r.combineSeries = image.Get8(33);
    // A larger code becomes kScaleDate, the last one accepted. Such a record must then still pass
    // DateScaleValid once its series are read.
    r.scaleKind = std::min<uint8_t>(image.Get8(34), kScaleDate);
    r.crossTable = image.Get8(35);
    r.sourceTable = image.Get16(36);
    r.sourceCategoryField = image.Get16(38);
    r.sourceSeriesField = image.Get16(40);
    r.sourceValueField = image.Get16(42);
    r.autoMinimum = image.Get8(44);
    r.autoMaximum = image.Get8(45);
    r.autoMinor = image.Get8(46);
    r.autoMajor = image.Get8(47);
    r.dataMinimum = image.GetReal(48);
    r.dataMaximum = image.GetReal(58);
    r.axisMinimum = image.GetReal(68);
    r.axisMaximum = image.GetReal(78);
    r.minorUnit = image.Get16(88);
    r.minorStep = image.GetReal(90);
    r.majorUnit = image.Get16(100);
    r.majorStep = image.GetReal(102);
    r.pixelsPerUnit = image.GetReal(112);
    r.version = uint32_t(image.Get32(122));
    r.categoryLabelFrequency = image.Get8(126);
    r.seriesLabelFrequency = image.Get8(127);
    r.autoCategoryFrequency = image.Get8(128);
    r.autoSeriesFrequency = image.Get8(129);
    DataLabelSettings& labels = r.dataLabels;
    // Records up to version 1 do not hold the settings from 130 on, so those bytes are ignored and
    // the defaults stand. The four frequency fields before them are read in either case.
    if (r.version <= 1) {   // an older record: the settings' defaults
        labels = DataLabelSettings{};
        return;
    }
    labels.flags = image.Get8(130);
    labels.options[0] = image.Get8(131);
    labels.options[1] = image.Get8(132);
    labels.valueMode = image.Get8(133);
    labels.valueFormat = image.GetFormat(134);
    GetPString(image, 140, labels.valueFormatName, 32);
    // The head stores the format's text only as a name, so the handle is made again from it.
    // FormatName does the opposite when the record is written.
    labels.valueFormat.format = TextHandle(labels.valueFormatName);
    labels.xFormat = image.GetFormat(172);
    GetPString(image, 178, labels.xFormatName, 32);
    labels.xFormat.format = TextHandle(labels.xFormatName);
    image.GetBytes(210, labels.extra, 16);
    // The first byte counts the ones after it in a field of 16, so it is held to 15.
    labels.extra[0] = uint8_t(std::min<int32_t>(labels.extra[0], 15));
}

// The last field ends at 60, and the caller's cleared buffer leaves the final four bytes of the 64
// zero. Offsets step by the sizes of the parts: a pen is 16 bytes (14 to 30), a fill 14 (30 to 44)
// and a style 10 (44 to 54).
void PutLegend(Image& image, const LegendSettings& l)
{
    image.Put8(0, l.shown);
    image.Put8(1, l.stacked);
    image.Put8(2, l.lastFirst);
    image.Put8(3, l.keyAfterText);
    image.Put8(4, l.horizontalCode);
    image.Put8(5, l.verticalCode);
    image.PutRect(6, l.rect);
    image.PutPen(14, l.framePen);
    image.PutFill(30, l.background);
    image.PutStyle(44, l.text);
    image.Put16(54, l.horizontalMargin);
    image.Put16(56, l.verticalMargin);
    image.Put16(58, l.swatchSize);
}

void GetLegend(const Image& image, LegendSettings& l)
{
    l.shown = image.Get8(0);
    l.stacked = image.Get8(1);
    l.lastFirst = image.Get8(2);
    l.keyAfterText = image.Get8(3);
    l.horizontalCode = image.Get8(4);
    l.verticalCode = image.Get8(5);
    l.rect = image.GetRect(6);
    l.framePen = image.GetPen(14);
    l.background = image.GetFill(30);
    l.text = image.GetStyle(44);
    l.horizontalMargin = image.Get16(54);
    l.verticalMargin = image.Get16(56);
    l.swatchSize = image.Get16(58);
}

// These sizes are sums of their parts. An axis line is 2 tick bytes, a pen of 16, a position of 2,
// a rectangle of 8 and 2 flags. A grid set is 2 bytes and a pen. A label is 2 bytes, a style of
// 10, a format of 6 and a rectangle of 8.
constexpr int32_t kAxisLineBytes = 30;
constexpr int32_t kGridBytes = 18;
constexpr int32_t kAxisLabelBytes = 26;

// The fixed 26 bytes come first and the format's text follows as a sized block, which is -1 when
// there is none.
void WriteAxisLabel(DocStream& s, const AxisLabelRecord& label)
{
    uint8_t bytes[kAxisLabelBytes] = {};
    Image image(bytes, s.foreign);
    image.Put8(0, label.position);
    image.Put8(1, label.style);
    image.PutStyle(2, label.text);
    image.PutFormat(12, label.format);
    image.PutRect(18, label.rect);
    DocWriteBytes(s, kAxisLabelBytes, bytes);
    WriteSizedBlock(s, label.format.format);
}

// Serves both labels and titles, which share one stored layout. With a title given, the label
// argument is left alone. The format block is read in both cases, because the stream must move
// past it before whatever follows.
void ReadAxisLabel(DocStream& s, AxisLabelRecord& label, AxisTitleRecord* title)
{
    uint8_t bytes[kAxisLabelBytes] = {};
    (void)DocReadBytes(s, kAxisLabelBytes, bytes);   // the error stays in the stream
    const Image image(bytes, s.foreign);
    Handle format = ReadSizedBlock(s);
    if (title != nullptr) {
        ChartDisposeHandle(format);   // titles keep no format
        title->position = image.Get8(0);
        title->unused = image.Get8(1);
        title->style = image.GetStyle(2);
        title->rect = image.GetRect(18);
        return;
    }
    label.position = image.Get8(0);
    label.style = image.Get8(1);
    label.text = image.GetStyle(2);
    // The former format text is freed before the assignment below overwrites the only reference to
    // it. The text just read is attached last, as GetFormat does not supply one.
    ChartDisposeHandle(label.format.format);
    label.format = image.GetFormat(12);
    label.format.format = format;
    label.rect = image.GetRect(18);
}

// The three-dimensional part: the viewing angles, the on-points flags, the
// three walls, the grid lines, the labels and the titles of the three axes
// (the view is computed again by the layout). Its size word tells whether
// the titles follow the labels: a part written before charts kept titles
// of their own has the smaller size and none.
constexpr int32_t kWallBytes = kPenBytes + kFillBytes;
// A wall is a pen and a fill, 30 bytes, so the part is 10 + 3 * 30 + 6 * 18 = 208 bytes. The count
// of titles makes it 210. ReadTail3D tells the two forms apart by exactly these sizes, so a
// further change needs a third size.
constexpr int32_t kTail3DBytes = 10 + 3 * kWallBytes + 6 * kGridBytes;
constexpr int32_t kTail3DWithTitlesBytes = kTail3DBytes + 2;   // and the count of titles
constexpr int16_t kTitles3D = 3;

// A title is stored as a label without a format text, its spare byte in the place of the label's
// style code, and then its own text as a second sized block.
void WriteAxisTitle(DocStream& s, const AxisTitleRecord& title)
{
    AxisLabelRecord asLabel;
    asLabel.position = title.position;
    asLabel.style = title.unused;
    asLabel.text = title.style;
    asLabel.rect = title.rect;
    WriteAxisLabel(s, asLabel);
    WriteSizedBlock(s, title.text);
}

// The temporary label only satisfies the shared reader. The title's previous text is freed before
// the stored one takes its place.
void ReadAxisTitle(DocStream& s, AxisTitleRecord& title)
{
    AxisLabelRecord unused;
    ReadAxisLabel(s, unused, &title);
    ChartDisposeHandle(title.text);
    title.text = ReadSizedBlock(s);
}

void WriteTail3D(DocStream& s, const Chart3DRecord& r)
{
    uint8_t bytes[kTail3DWithTitlesBytes] = {};
    Image image(bytes, s.foreign);
    image.Put32(0, r.angleH);
    image.Put32(4, r.angleV);
    image.Put8(8, r.categoriesOnPoints);
    image.Put8(9, r.seriesOnPoints);
    // The walls start at 10, 40 and 70, each with its pen first and its fill 16 bytes later.
    for (int32_t w = 0; w < 3; ++w) {
        image.PutPen(10 + w * kWallBytes, r.walls[w].pen);
        image.PutFill(10 + w * kWallBytes + kPenBytes, r.walls[w].fill);
    }
    for (int32_t a = 0; a < 3; ++a) {
        const GridLineSet* sets[2] = { &r.grid[a].minor, &r.grid[a].major };
        for (int32_t h = 0; h < 2; ++h) {
            // The grid sets follow the walls from 100 on, minor before major for each axis. The
            // major set of the second axis (a = 1, h = 1) lies at 100 + 3 * 18 = 154, and the last
            // set ends at 208.
            const int32_t at = 10 + 3 * kWallBytes + (a * 2 + h) * kGridBytes;
            image.Put8(at, sets[h]->shown);
            image.Put8(at + 1, sets[h]->unused);
            image.PutPen(at + 2, sets[h]->pen);
        }
    }
    image.Put16(kTail3DBytes, kTitles3D);
    // The size goes ahead of the bytes, and the larger one is used for every part written, since
    // the titles follow unconditionally.
    Write16(s, kTail3DWithTitlesBytes);
    DocWriteBytes(s, kTail3DWithTitlesBytes, bytes);
    for (const AxisLabelRecord& label : r.labels)
        WriteAxisLabel(s, label);
    for (const AxisTitleRecord& title : r.titles)
        WriteAxisTitle(s, title);
}

// A size other than the two known ones is refused before it is used as a read count, which also
// keeps the read inside the buffer below.
void ReadTail3D(DocStream& s, Chart3DRecord& r)
{
    const int16_t size = Read16(s);
    if (s.readError == 0 && size != kTail3DBytes && size != kTail3DWithTitlesBytes)
        Fail(s, kDocErrNotChartData);
    if (s.readError != 0)
        return;
    uint8_t bytes[kTail3DWithTitlesBytes] = {};
    (void)DocReadBytes(s, size, bytes);   // the error stays in the stream
    const Image image(bytes, s.foreign);
    const bool titled = size == kTail3DWithTitlesBytes;
    if (titled && image.Get16(kTail3DBytes) != kTitles3D)
        Fail(s, kDocErrNotChartData);
    r.angleH = image.Get32(0);
    r.angleV = image.Get32(4);
    // whole turns either way and a little more are all a view needs
    constexpr int32_t kMostDegrees = 720 * 65536;
    // The angles carry 65536 units to a degree, so the limit is 47185920 either way. After a
    // failure here the fields are still filled, but the later reads add nothing and the caller
    // disposes of the record.
    if (r.angleH < -kMostDegrees || r.angleH > kMostDegrees || r.angleV < -kMostDegrees || r.angleV > kMostDegrees)
        Fail(s, kDocErrNotChartData);
    r.categoriesOnPoints = image.Get8(8) != 0 ? 1 : 0;
    r.seriesOnPoints = image.Get8(9) != 0 ? 1 : 0;
    for (int32_t w = 0; w < 3; ++w) {
        r.walls[w].pen = image.GetPen(10 + w * kWallBytes);
        r.walls[w].fill = image.GetFill(10 + w * kWallBytes + kPenBytes);
    }
    for (int32_t a = 0; a < 3; ++a) {
        GridLineSet* sets[2] = { &r.grid[a].minor, &r.grid[a].major };
        for (int32_t h = 0; h < 2; ++h) {
            const int32_t at = 10 + 3 * kWallBytes + (a * 2 + h) * kGridBytes;
            sets[h]->shown = image.Get8(at);
            sets[h]->unused = image.Get8(at + 1);
            sets[h]->pen = image.GetPen(at + 2);
        }
    }
    for (AxisLabelRecord& label : r.labels)
        ReadAxisLabel(s, label, nullptr);
    // With the smaller size the loop does not run and the titles stay as the new record has them.
    // Reading on regardless would take the type's own data, which comes next, for titles.
    for (int16_t t = 0; titled && t < kTitles3D && s.readError == 0; ++t)
        ReadAxisTitle(s, r.titles[t]);
}

// The flat chart's part has no size of its own, unlike the head, the legend and the
// three-dimensional part. Its pieces are known by their order alone, so one added or dropped here
// shifts all that follows.
void WriteTail2D(DocStream& s, const ChartRecord& r)
{
    Write8(s, r.categoriesOnTicks);
    Write16(s, r.depthH);
    Write16(s, r.depthV);
    // One buffer serves all the fixed pieces. Its 72 bytes are the largest of them, four grid sets
    // of 18; the two axis lines need 60.
    uint8_t bytes[72] = {};
    Image image(bytes, s.foreign);
    image.PutPen(0, r.plotPen);
    DocWriteBytes(s, kPenBytes, bytes);
    image.PutFill(0, r.plotFill);
    DocWriteBytes(s, kFillBytes, bytes);
    WriteReal(s, r.crossingValue);
    Write16(s, r.crossingCategory);
    WriteAttributeTable(s, AttributeTable::Fills, r.valueLabelFills);
    WriteAttributeTable(s, AttributeTable::TextStyles, r.valueLabelStyles);
    // Clears what the plot's pen and fill left in the shared buffer, so that no stale bytes get
    // into the next piece.
    std::memset(bytes, 0, sizeof bytes);
    image.Put8(0, r.valueLabels.position);
    image.Put8(1, r.valueLabels.content);
    image.Put8(2, r.valueLabels.layout);
    image.Put8(3, r.valueLabels.unused);
    image.PutFormat(4, r.valueLabels.format);
    DocWriteBytes(s, 10, bytes);
    WriteSizedBlock(s, r.valueLabels.format.format);
    std::memset(bytes, 0, sizeof bytes);
    for (int32_t a = 0; a < 2; ++a) {
        const AxisLineRecord& line = r.axisLines[a];
        const int32_t at = a * kAxisLineBytes;
        image.Put8(at, line.minorTick);
        image.Put8(at + 1, line.majorTick);
        image.PutPen(at + 2, line.pen);
        image.Put16(at + 18, line.position);
        image.PutRect(at + 20, line.hit);
        image.Put8(at + 28, line.reversed);
        image.Put8(at + 29, line.crossingFixed);
    }
    DocWriteBytes(s, 2 * kAxisLineBytes, bytes);
    std::memset(bytes, 0, sizeof bytes);
    for (int32_t a = 0; a < 2; ++a) {
        const GridLineSet* sets[2] = { &r.gridLines[a].minor, &r.gridLines[a].major };
        for (int32_t h = 0; h < 2; ++h) {
            const int32_t at = (a * 2 + h) * kGridBytes;
            image.Put8(at, sets[h]->shown);
            image.Put8(at + 1, sets[h]->unused);
            image.PutPen(at + 2, sets[h]->pen);
        }
    }
    DocWriteBytes(s, 4 * kGridBytes, bytes);
    for (const AxisLabelRecord& label : r.axisLabels)
        WriteAxisLabel(s, label);
    for (const AxisTitleRecord& title : r.axisTitles)
        WriteAxisTitle(s, title);
}

void ReadTail2D(DocStream& s, ChartRecord& r)
{
    r.categoriesOnTicks = Read8(s);
    // The depths are held between -100 and 100, so a stored 250 becomes 100 and the chart is still
    // accepted.
    r.depthH = std::clamp<int16_t>(Read16(s), -100, 100);
    r.depthV = std::clamp<int16_t>(Read16(s), -100, 100);
    uint8_t bytes[72] = {};
    // The image looks at the buffer and keeps no copy, so each later read into the buffer changes
    // what its getters return. A piece must be taken out completely before the next is read.
    const Image image(bytes, s.foreign);
    (void)DocReadBytes(s, kPenBytes, bytes);   // the error stays in the stream
    r.plotPen = image.GetPen(0);
    (void)DocReadBytes(s, kFillBytes, bytes);   // the error stays in the stream
    r.plotFill = image.GetFill(0);
    r.crossingValue = ReadReal(s);
    if (!std::isfinite(r.crossingValue))
        r.crossingValue = 0;   // laid out again from the scale
    r.crossingCategory = Read16(s);
    ReadTableInto(s, AttributeTable::Fills, &r.valueLabelFills);
    ReadTableInto(s, AttributeTable::TextStyles, &r.valueLabelStyles);
    (void)DocReadBytes(s, 10, bytes);   // the error stays in the stream
    // Codes beyond the last known one are lowered to it instead of failing the document: a content
    // code of 9 becomes 4.
    r.valueLabels.position = std::min<uint8_t>(image.Get8(0), 10);
    r.valueLabels.content = std::min<uint8_t>(image.Get8(1), 4);
    r.valueLabels.layout = std::min<uint8_t>(image.Get8(2), 3);
    r.valueLabels.unused = image.Get8(3);
    // The record already exists and may hold a format text, so that is freed before the assignment
    // drops it. The new text is the sized block right after these 10 bytes.
    ChartDisposeHandle(r.valueLabels.format.format);
    r.valueLabels.format = image.GetFormat(4);
    r.valueLabels.format.format = ReadSizedBlock(s);
    (void)DocReadBytes(s, 2 * kAxisLineBytes, bytes);   // the error stays in the stream
    for (int32_t a = 0; a < 2; ++a) {
        AxisLineRecord& line = r.axisLines[a];
        const int32_t at = a * kAxisLineBytes;
        line.minorTick = image.Get8(at);
        line.majorTick = image.Get8(at + 1);
        line.pen = image.GetPen(at + 2);
        line.position = image.Get16(at + 18);
        line.hit = image.GetRect(at + 20);
        line.reversed = image.Get8(at + 28);
        line.crossingFixed = image.Get8(at + 29);
    }
    (void)DocReadBytes(s, 4 * kGridBytes, bytes);   // the error stays in the stream
    for (int32_t a = 0; a < 2; ++a) {
        GridLineSet* sets[2] = { &r.gridLines[a].minor, &r.gridLines[a].major };
        for (int32_t h = 0; h < 2; ++h) {
            const int32_t at = (a * 2 + h) * kGridBytes;
            sets[h]->shown = image.Get8(at);
            sets[h]->unused = image.Get8(at + 1);
            sets[h]->pen = image.GetPen(at + 2);
        }
    }
    for (AxisLabelRecord& label : r.axisLabels)
        ReadAxisLabel(s, label, nullptr);
    for (AxisTitleRecord& title : r.axisTitles)
        ReadAxisTitle(s, title);
}

// Writes the chart in the order ReadChartRecord expects: the dimension byte, the head and the
// legend each behind its size, the legend's entries, the two series tables, the series, the
// categories, the series names, the part for its dimension and last the type's own data.
void WriteChartRecord(DocStream& s, Handle chart)
{
    const ChartRecord& r = *ChartOf(chart);
    const bool threeDimensional = r.twoDimensional == 0 && IsThreeDimensionalType(r.type);
    // The dimension byte decides which closing part is written, and the reader requires it to
    // agree with the type. A record not marked flat whose type is not three-dimensional would be
    // refused on reading, so the write fails instead.
    if (r.twoDimensional == 0 && !threeDimensional) {
        if (s.writeError == 0)
            s.writeError = kDocErrNotChartData;
        return;
    }
    Write8(s, r.twoDimensional);
    uint8_t head[kHeadSize] = {};
    Image headImage(head, s.foreign);
    PutHead(headImage, r);
    Write16(s, kHeadSize);
    DocWriteBytes(s, kHeadSize, head);
    uint8_t legend[kLegendSize] = {};
    Image legendImage(legend, s.foreign);
    PutLegend(legendImage, r.legend);
    Write16(s, kLegendSize);
    DocWriteBytes(s, kLegendSize, legend);
    const int16_t entries = LegendEntryCount(r);
    // Each entry is its fill, one byte and a sized text, 19 bytes at least. The reader uses that
    // minimum to test the count against the data.
    Write16(s, entries);
    for (int16_t n = 1; n <= entries; ++n) {
        const LegendEntry* entry = LegendEntryAt(r, n);
        uint8_t fill[kFillBytes];
        Image(fill, s.foreign).PutFill(0, entry->fill);
        DocWriteBytes(s, kFillBytes, fill);
        Write8(s, entry->typed);
        WriteSizedBlock(s, entry->text);
    }
    WriteAttributeTable(s, AttributeTable::Fills, r.seriesFills);
    WriteAttributeTable(s, AttributeTable::Pens, r.seriesPens);
    const int16_t series = SeriesCount(r.series);
    Write16(s, series);
    for (int16_t n = 1; n <= series; ++n) {
        const SeriesEntry* entry = SeriesAt(r.series, n);
        Write16(s, entry->source);
        WriteSizedBlock(s, entry->name);
        WriteValueList(s, entry->values);
    }
    WriteValueList(s, r.categories);
    WriteValueList(s, r.seriesNames);
    if (threeDimensional)
        WriteTail3D(s, *reinterpret_cast<const Chart3DRecord*>(*chart));
    else
        WriteTail2D(s, r);
    // The type is asked for data of its own by message. Whatever it puts into the handle belongs
    // to this function, which writes it as a sized block and frees it.
    Handle own = nullptr;
    (void)SendChartMessage(s.area, kChartMsgStoreData, reinterpret_cast<intptr_t>(&own), nullptr, chart);   // a type without data of its own leaves none
    WriteSizedBlock(s, own);
    ChartDisposeHandle(own);
}

Handle ReadSeries(DocStream& s)
{
    const int16_t count = ReadCount(s);
    if (s.readError != 0)
        return nullptr;
    // The 14 bytes are 2 for the source, 4 for the length of the name and 8 for the head of a
    // value list. A count of 50 therefore needs at least 700 bytes before a table is made for it.
    if (int64_t(count) * 14 > Remaining(s)) {   // a source, an empty block and an empty list each
        Fail(s, kDocErrReadPastEnd);
        return nullptr;
    }
    Handle table = nullptr;
    if (NewSeriesTable(count, &table) != 0) {
        Fail(s, kTbMemFullErr);
        return nullptr;
    }
    // Each entry is stored in the table as soon as it is read, so after a failure halfway the
    // disposal below also frees the names and values read so far.
    for (int16_t n = 1; n <= count && s.readError == 0; ++n) {
        SeriesEntry* entry = SeriesAt(table, n);
        entry->source = Read16(s);
        entry->name = ReadSizedBlock(s);
        entry->values = ReadValueList(s);
    }
    if (s.readError != 0)
        DisposeSeriesTable(&table);
    return table;
}

// A date scale runs over the dates of the first series, in day numbers.
bool DateScaleValid(const ChartRecord& r)
{
    // Limits the scale and its steps to day numbers of sensible size. An undefined number would
    // slip through the comparison below, which is why ReadChartRecord tests for finite values
    // first.
    constexpr double kLastDay = 1.0e8;
    const SeriesEntry* first = SeriesAt(r.series, 1);
    if (first == nullptr || first->values == nullptr || ValueType(first->values) != kValueDate)
        return false;
    for (const double v : { r.dataMinimum, r.dataMaximum, r.axisMinimum, r.axisMaximum, r.minorStep, r.majorStep })
        if (std::fabs(v) > kLastDay)
            return false;
    return true;
}

// Reads one chart and returns it laid out, or null with the error in the stream. The record is
// created early, so every failure after that point has to free it, and the reads in between are
// guarded by readError to let them fall through to one exit.
Handle ReadChartRecord(DocStream& s)
{
    const uint8_t twoDimensional = Read8(s);
    const int16_t headSize = Read16(s);
    if (s.readError != 0)
        return nullptr;
    // The head must at least reach past the type and placement bytes, which are needed to create
    // the record.
    if (twoDimensional > 1 || headSize < 8) {
        Fail(s, kDocErrNotChartData);
        return nullptr;
    }
    // A head shorter than the present one leaves the remaining bytes zero. A longer one is read up
    // to 226 bytes and the rest skipped, so the stream stands at the legend in both cases.
    uint8_t head[kHeadSize] = {};
    (void)DocReadBytes(s, std::min<int32_t>(headSize, kHeadSize), head);   // the error stays in the stream
    if (headSize > kHeadSize)
        Skip(s, headSize - kHeadSize);
    // The older head stops before the two label frequencies at 126 and 127. Zero would be left
    // there, so they are set to 1.
    if (headSize == kOldHeadSize)
        head[126] = head[127] = 1;
    if (s.readError != 0)
        return nullptr;
    const uint8_t type = head[0];
    // Only single bytes have been used so far, so nothing here depends on the byte order. The type
    // and the dimension byte must agree, because the cast to a three-dimensional record below
    // rests on it.
    if (!IsAcceptedChartType(type) || IsTwoDimensionalType(type) != (twoDimensional == 1)) {
        Fail(s, kDocErrNotChartData);
        return nullptr;
    }
    Handle chart = nullptr;
    // The record starts without series, categories or names, so these are simply assigned later.
    // Its attribute tables are handled by ReadTableInto, which frees what was there. A placement
    // outside 1 to 3 is brought to the nearest code.
    if (NewChartRecord(type, std::clamp<uint8_t>(head[3], 1, 3), nullptr, nullptr, nullptr, &chart) != 0) {
        Fail(s, kTbMemFullErr);
        return nullptr;
    }
    ChartRecord& r = *ChartOf(chart);
    GetHead(Image(head, s.foreign), r);
    for (const double v : { r.axisMinimum, r.axisMaximum, r.minorStep, r.majorStep })
        if (!std::isfinite(v))
            Fail(s, kDocErrNotChartData);
    // What the layout computes is computed again.
    for (double* computed : { &r.dataMinimum, &r.dataMaximum, &r.pixelsPerUnit })
        if (!std::isfinite(*computed))
            *computed = 0;
    if (r.axisMaximum < r.axisMinimum)
        std::swap(r.axisMinimum, r.axisMaximum);   // a scale runs upward

    // The legend follows the same rule as the head: a short one is completed with zeros, a long
    // one skipped to its end, and a size of 0 leaves the settings all zero.
    const int16_t legendSize = Read16(s);
    if (s.readError == 0 && legendSize < 0)
        Fail(s, kDocErrNotChartData);
    uint8_t legend[kLegendSize] = {};
    if (s.readError == 0 && legendSize > 0) {
        (void)DocReadBytes(s, std::min<int32_t>(legendSize, kLegendSize), legend);   // the error stays in the stream
        if (legendSize > kLegendSize)
            Skip(s, legendSize - kLegendSize);
    }
    GetLegend(Image(legend, s.foreign), r.legend);
    const int16_t entries = ReadCount(s);
    // The 19 bytes are a fill of 14, the typed byte and the length of the text. The count is
    // tested before the record makes room for the entries.
    if (s.readError == 0 && int64_t(entries) * 19 > Remaining(s))
        Fail(s, kDocErrReadPastEnd);
    if (s.readError == 0 && SetLegendEntryCount(r, entries) != 0)
        Fail(s, kTbMemFullErr);
    for (int16_t n = 1; n <= entries && s.readError == 0; ++n) {
        LegendEntry* entry = LegendEntryAt(r, n);
        uint8_t fill[kFillBytes] = {};
        (void)DocReadBytes(s, kFillBytes, fill);   // the error stays in the stream
        entry->fill = Image(fill, s.foreign).GetFill(0);
        // Version 7 stored a pen between the fill and the typed byte. It must be stepped over, or
        // the text's length would be read from the middle of the pen.
        if (s.version == 7)
            Skip(s, kPenBytes);
        entry->typed = Read8(s);
        entry->text = ReadSizedBlock(s);
    }
    ReadTableInto(s, AttributeTable::Fills, &r.seriesFills);
    ReadTableInto(s, AttributeTable::Pens, &r.seriesPens);
    if (s.readError == 0)
        r.series = ReadSeries(s);
    if (s.readError == 0)
        r.categories = ReadValueList(s);
    if (s.readError == 0)
        r.seriesNames = ReadValueList(s);
    // This has to wait until the series are read, since a date scale is judged by the kind of the
    // first series' values.
    if (s.readError == 0 && r.scaleKind == kScaleDate && !DateScaleValid(r))
        Fail(s, kDocErrNotChartData);
    if (s.readError == 0 && twoDimensional == 0)
        ReadTail3D(s, Chart3DOf(chart));
    else if (s.readError == 0)
        ReadTail2D(s, r);
    Handle own = s.readError == 0 ? ReadSizedBlock(s) : nullptr;
    if (s.readError == 0) {
        // The type makes its data again from what it stored, then lays the
        // chart out at the plot size it was written with. A chart fits its
        // plot into its chart rectangle from its last layout, which the
        // document keeps (the rectangles at +16 and +24): read back, it
        // takes no fitting step of its own, so it writes the same bytes.
        int16_t err = SendChartMessage(s.area, kChartMsgCreate, reinterpret_cast<intptr_t>(own), nullptr, chart);
        // The chart is reached through its handle again after each message, and not through r,
        // which points into the block as it was before them. The stored rectangle is put back
        // whether or not the layout succeeded.
        if (err == 0) {
            const Rect frame = ChartOf(chart)->chartRect;
            ChartOf(chart)->chartRect = {};   // an empty chart rectangle fits nothing
            err = SendChartMessage(s.area, kChartMsgRecompute, 0, nullptr, chart);
            ChartOf(chart)->chartRect = frame;
        }
        if (err != 0)
            Fail(s, err);
        else
            ChartDisposeHandle(own);
        // Once the create message has been sent, the chart is disposed of through the area with
        // DisposeChart. The exit at the end, where no message was sent, frees the bare record
        // instead.
        if (err != 0) {
            ChartDisposeHandle(own);
            DisposeChart(s.area, &chart);
            return nullptr;
        }
        return chart;
    }
    ChartDisposeHandle(own);
    DisposeChartRecord(&chart);
    return nullptr;
}

// --- drawing objects ---

// Stored bounds have their top at least their bottom and their right at
// least their left, and no side past 7776 points. Sides under a point are
// kept: the module makes them (a line drawn almost upright or from a point
// to itself, the members of a group made smaller, a resize to no width),
// and a document holding one must read back.
bool BoundsValid(const DocRect& r)
{
    // The sides are widened to 64 bits before subtracting, because the corners come from the data
    // and the difference of two extreme values would overflow 32 bits. The height is top less
    // bottom, since document coordinates grow upward.
    const int64_t width = int64_t(r.right) - r.left;
    const int64_t height = int64_t(r.top) - r.bottom;
    return width >= 0 && height >= 0 && width <= kDocSideMax && height <= kDocSideMax;
}

// Declared ahead because a group writes and reads its members through the list functions, which
// call back to the object functions.
void WriteObjectList(DocStream& s, Handle list, int32_t depth);
Handle ReadObjectList(DocStream& s, int32_t depth);

// The text's one style as a run of the style scrap: its first character,
// line height and ascent (laid out again), font, face, size and colour.
constexpr int32_t kStyleRunsSize = 2 + 20;

void WriteTextData(DocStream& s, const ChartTextObject& text)
{
    Write8(s, uint8_t(text.justification));
    Write8(s, 0);   // text flag
    uint8_t rects[16] = {};
    DocWriteBytes(s, 16, rects);
    // A missing text is written with the length 0 and so reads back as an empty handle, which
    // spares the reader a separate case.
    const int32_t length = text.text != nullptr ? TbGetHandleSize(text.text) : 0;
    Write32(s, length);
    if (length > 0)
        DocWriteBytes(s, length, *text.text);
    // The 22 bytes are the run count (2), the start (4), line height and ascent (2 and 2), the
    // font (2), the face and a filler (1 and 1), the size (2) and six bytes of colour, of which
    // the text's colour fills four.
    Write32(s, kStyleRunsSize);
    Write16(s, 1);
    Write32(s, 0);
    Write16(s, 0);
    Write16(s, 0);
    Write16(s, text.font);
    Write8(s, text.face);
    Write8(s, 0);
    Write16(s, text.size);
    Write32(s, int32_t(text.color));
    Write16(s, 0);
    const int16_t references = HandleListCount(text.references);
    Write16(s, references);
    for (int16_t n = 1; n <= references; ++n) {
        Handle entry = HandleListAt(text.references, n);
        // Each reference has a 16-bit length, so a longer entry is cut to 32767 bytes. A null
        // entry is written as length 0 and comes back as an empty handle.
        const int32_t size = entry != nullptr ? std::min<int32_t>(TbGetHandleSize(entry), INT16_MAX) : 0;
        Write16(s, int16_t(size));
        if (size <= 0)
            continue;
        // The entry's six words in the order written (as the reader turns them).
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(*entry), reinterpret_cast<const uint8_t*>(*entry) + size);
        if (s.foreign && size >= 12)
            Image(bytes.data(), true).ReverseWords(0, 6);
        DocWriteBytes(s, size, bytes.data());
    }
}

// Fills a text object that already exists. On a failure it returns at once and leaves what it has
// attached to the object, which ReadObject then disposes of together with the object.
void ReadTextData(DocStream& s, ChartTextObject& text)
{
    text.justification = int8_t(Read8(s));
    Skip(s, 1 + 16);   // the flag and the two rectangles: laid out again
    const int32_t length = Read32(s);
    if (s.readError == 0 && (length < 0 || length > Remaining(s)))
        Fail(s, length < 0 ? kDocErrNotChartData : kDocErrReadPastEnd);
    if (s.readError != 0)
        return;
    text.text = ChartNewHandle(length);
    if (text.text == nullptr) {
        Fail(s, kTbMemFullErr);
        return;
    }
    if (length > 0)
        (void)DocReadBytes(s, length, *text.text);   // the error stays in the stream
    const int32_t styles = Read32(s);
    if (s.readError == 0 && styles < 0)
        Fail(s, kDocErrNotChartData);
    if (s.readError == 0 && styles >= kStyleRunsSize) {
        // The first run's style is the text's (one style a text).
        (void)Read16(s);
        // Steps over the run's first character (4), line height (2) and ascent (2), which the
        // layout works out again.
        Skip(s, 8);
        text.font = Read16(s);
        text.face = Read8(s);
        Skip(s, 1);
        text.size = Read16(s);
        text.color = uint32_t(Read32(s));
        // Passes the two last bytes of the first run and any further runs. With 42 style bytes, 20
        // are used up by now and 2 + 42 - 22 = 22 remain to be skipped.
        Skip(s, 2 + styles - kStyleRunsSize);
    } else if (s.readError == 0 && styles > 0) {
        // Too short to hold one run, so the text keeps the style it was created with and only the
        // position moves on.
        Skip(s, styles);
    }
    const int16_t references = ReadCount(s);
    if (s.readError != 0)
        return;
    if (int64_t(references) * 2 > Remaining(s)) {
        Fail(s, kDocErrReadPastEnd);
        return;
    }
    if (NewHandleList(references, &text.references) != 0) {
        Fail(s, kTbMemFullErr);
        return;
    }
    for (int16_t n = 1; n <= references && s.readError == 0; ++n) {
        const int16_t size = Read16(s);
        if (s.readError == 0 && (size < 0 || size > Remaining(s)))
            Fail(s, size < 0 ? kDocErrNotChartData : kDocErrReadPastEnd);
        if (s.readError != 0)
            break;
        // An entry of length 0 still gets a handle, so the list keeps its number of entries and
        // their places.
        Handle entry = ChartNewHandle(size);
        if (entry == nullptr) {
            Fail(s, kTbMemFullErr);
            break;
        }
        if (size > 0)
            (void)DocReadBytes(s, size, *entry);   // the error stays in the stream
        if (s.foreign && size >= 12)
            Image(reinterpret_cast<uint8_t*>(*entry), true).ReverseWords(0, 6);
        SetHandleListAt(text.references, n, entry);
    }
}

// A plain cast without a check: the caller must have looked at the object's kind first. The
// reference points into the handle's block and is good only while that block stays where it is.
template <typename T> T& As(Handle object)
{
    return *reinterpret_cast<T*>(*object);
}

// A drawing object keeps its pen and fill in their stored layout.
void PutFillBytes(Image& image, int32_t at, const uint8_t* fill)
{
    // The bytes are copied as the object holds them, without passing through a ChartFill, so even
    // parts that no field describes survive being saved and read.
    image.PutBytes(at, fill, kFillBytes);
    image.ReverseShade(at);
}
void GetFillBytes(const Image& image, int32_t at, uint8_t* fill)
{
    image.GetBytes(at, fill, kFillBytes);
    // The shade is turned in the object's own bytes after the copy; the stored image stays as it
    // was read.
    Image(fill, image.Reversed()).ReverseShade(0);
}
void PutPenSpec(Image& image, int32_t at, const ChartPenSpec& pen)
{
    PutFillBytes(image, at, pen.fill);
    image.Put16(at + kFillBytes, pen.width);
}
ChartPenSpec GetPenSpec(const Image& image, int32_t at)
{
    ChartPenSpec pen{};
    GetFillBytes(image, at, pen.fill);
    pen.width = image.Get16(at + kFillBytes);
    return pen;
}

// An object is written as its record's length, the fixed record and then whatever its kind adds.
// Hence the two switches: the first fills the record, and the second writes the variable part once
// the record is in the stream.
void WriteObject(DocStream& s, Handle object, int32_t depth)
{
    const ChartObjectHeader& header = *ObjectOf(object);
    const int32_t size = StoredObjectSize(header.kind);
    if (size == 0 || depth > kDeepestGroup) {
        if (s.writeError == 0)
            s.writeError = kDocErrNotChartData;
        return;
    }
    // The room is larger than any record written and starts as zeros, so gaps between fields have
    // a defined content.
    uint8_t bytes[kRecordRoom] = {};
    Image image(bytes, s.foreign);
    image.Put8(0, header.kind);
    image.Put8(1, 0);   // the file link record stays with the links
    // The common header ends at 30: two bytes, the flags at 2, the id at 4, the value at 8, the
    // bounds from 12 to 28 and the angle at 28. The fields of the kind start right after it.
    image.Put16(2, int16_t(header.flags));
    image.Put32(4, header.id);
    image.Put32(8, header.value);
    image.PutDocRect(12, header.bounds);
    image.Put16(28, header.angle);
    switch (header.kind) {
    case kObjectText: image.Put16(kTextFramePenAt, As<ChartTextObject>(object).framePenWidth); break;
    case kObjectPicture: {
        const auto& picture = As<ChartPictureObject>(object);
        image.Put8(52, picture.sizeToPicture);
        image.Put8(53, picture.placement);
        image.Put16(58, picture.table);
        image.Put16(60, picture.field);
        break;
    }
    case kObjectImage: {
        const auto& picture = As<ChartImageObject>(object);
        image.PutBytes(30, picture.image, 22);
        image.Put32(52, picture.corners[0].y);
        image.Put32(56, picture.corners[0].x);
        image.Put32(60, picture.corners[1].y);
        image.Put32(64, picture.corners[1].x);
        image.Put8(68, picture.created);
        image.Put32(70, int32_t(picture.color));
        image.Put16(74, picture.shade);
        break;
    }
    case kObjectRectangle: {
        const auto& rectangle = As<ChartRectangleObject>(object);
        PutPenSpec(image, 30, rectangle.pen);
        PutFillBytes(image, 46, rectangle.fill);
        image.Put32(60, rectangle.cornerRounding);
        break;
    }
    case kObjectPolygon: {
        const auto& polygon = As<ChartPolygonObject>(object);
        PutPenSpec(image, 30, polygon.pen);
        PutFillBytes(image, 46, polygon.fill);
        break;
    }
    case kObjectArc: {
        const auto& arc = As<ChartArcObject>(object);
        PutPenSpec(image, 30, arc.pen);
        PutFillBytes(image, 46, arc.fill);
        image.Put32(60, arc.verticalRadius);
        image.Put32(64, arc.horizontalRadius);
        image.Put32(68, arc.centreY);
        image.Put32(72, arc.centreX);
        image.Put16(76, arc.startAngle);
        image.Put16(78, arc.arcAngle);
        break;
    }
    case kObjectLine: {
        const auto& line = As<ChartLineObject>(object);
        PutPenSpec(image, 30, line.pen);
        image.Put8(46, line.created);
        image.Put8(47, line.arrowheads);
        image.Put32(48, line.start.y);
        image.Put32(52, line.start.x);
        image.Put32(56, line.end.y);
        image.Put32(60, line.end.x);
        break;
    }
    default: break;
    }
    Write32(s, size);
    DocWriteBytes(s, size, bytes);
    switch (header.kind) {
    case kObjectText: WriteTextData(s, As<ChartTextObject>(object)); break;
    case kObjectPicture: {
        // The picture's own header (its size and frame) is in the writer's
        // order too.
        Handle picture = As<ChartPictureObject>(object).picture;
        // The first five words are turned in a copy, because the picture remains the object's. A
        // picture under 10 bytes has no complete header and is written unchanged.
        if (s.foreign && picture != nullptr && TbGetHandleSize(picture) >= 10) {
            std::vector<uint8_t> copy(reinterpret_cast<uint8_t*>(*picture),
                reinterpret_cast<uint8_t*>(*picture) + TbGetHandleSize(picture));
            Image(copy.data(), true).ReverseWords(0, 5);
            Write32(s, int32_t(copy.size()));
            DocWriteBytes(s, int32_t(copy.size()), copy.data());
            break;
        }
        WriteSizedBlock(s, picture);
        break;
    }
    case kObjectImage: WriteSizedBlock(s, nullptr); break;   // the image is made again from its picture
    case kObjectChart: WriteChartRecord(s, As<ChartChartObject>(object).chart); break;
    case kObjectPolygon: {
        Handle points = As<ChartPolygonObject>(object).points;
        const int16_t count = PointCount(points);
        Write16(s, count);
        // Points are stored y before x, 8 bytes each. The fixed corners, line ends and arc centres
        // in the records keep the same order.
        for (int16_t n = 1; n <= count; ++n) {
            const DocPoint point = GetPoint(points, n);
            Write32(s, point.y);
            Write32(s, point.x);
        }
        break;
    }
    // The members are written by the same code one level deeper. A list that goes past the deepest
    // level fails in WriteObject.
    case kObjectGroup: WriteObjectList(s, As<ChartGroupObject>(object).members, depth + 1); break;
    default: break;
    }
}

// Returns the object, which the caller then owns, or null with the error in the stream. Members of
// a group come back through the same function, so a damaged member fails the whole group.
Handle ReadObject(DocStream& s, int32_t depth)
{
    const int32_t size = Read32(s);
    if (s.readError != 0)
        return nullptr;
    // The length decides how much goes into the buffer below, so it must fit there and hold at
    // least the common header. The error tells a document that was cut off from one with a wrong
    // length.
    if (size < kHeaderBytes || size > kRecordRoom) {
        Fail(s, size > Remaining(s) ? kDocErrReadPastEnd : kDocErrNotChartData);
        return nullptr;
    }
    uint8_t bytes[kRecordRoom] = {};
    if (DocReadBytes(s, size, bytes) != 0)
        return nullptr;
    const Image image(bytes, s.foreign);
    const uint8_t kind = image.Get8(0);
    const DocRect bounds = image.GetDocRect(12);
    // Text objects may come in the older record of 62 bytes, so their minimum is lower than the
    // size written now. Records longer than their kind needs are accepted and the surplus ignored.
    const int32_t shortest = kind == kObjectText ? kShortTextRecordSize : StoredObjectSize(kind);
    if (StoredObjectSize(kind) == 0 || size < shortest || !BoundsValid(bounds)
        || (kind == kObjectGroup && depth >= kDeepestGroup)) {
        Fail(s, kDocErrNotChartData);
        return nullptr;
    }
    Handle object = nullptr;
    if (NewObject(*s.area, kind, &object) != 0) {
        Fail(s, kTbMemFullErr);
        return nullptr;
    }
    ChartObjectHeader& header = *ObjectOf(object);
    header.linkLength = 0;
    // Flags outside the mask are dropped, so a state that is not meant to be stored cannot come in
    // with a document.
    header.flags = uint16_t(image.Get16(2)) & kObjectStoredFlags;
    header.id = image.Get32(4);
    header.value = image.Get32(8);
    header.bounds = bounds;
    header.angle = image.Get16(28);
    switch (kind) {
    case kObjectText: {
        auto& text = As<ChartTextObject>(object);
        // The record's length tells where the pen's width lies: with 76 bytes or more it is at 74,
        // with 62 it is at 60.
        text.framePenWidth = image.Get16(size >= StoredObjectSize(kind) ? kTextFramePenAt : kShortTextFramePenAt);
        ReadTextData(s, text);
        break;
    }
    case kObjectPicture: {
        auto& picture = As<ChartPictureObject>(object);
        picture.sizeToPicture = image.Get8(52);
        picture.placement = image.Get8(53);
        picture.table = image.Get16(58);
        picture.field = image.Get16(60);
        picture.picture = ReadSizedBlock(s);
        // The picture's own header: its size and frame.
        if (s.foreign && picture.picture != nullptr && TbGetHandleSize(picture.picture) >= 10)
            Image(reinterpret_cast<uint8_t*>(*picture.picture), true).ReverseWords(0, 5);
        break;
    }
    case kObjectImage: {
        auto& picture = As<ChartImageObject>(object);
        image.GetBytes(30, picture.image, 22);
        picture.corners[0] = { image.Get32(52), image.Get32(56) };
        picture.corners[1] = { image.Get32(60), image.Get32(64) };
        picture.created = image.Get8(68);
        picture.color = uint32_t(image.Get32(70));
        picture.shade = image.Get16(74);
        // The stored block is read and freed, since the stream has to move past it for the next
        // object to be found.
        ChartDisposeHandle(ReadSizedBlock(s));   // the image is made again from its picture
        break;
    }
    case kObjectRectangle: {
        auto& rectangle = As<ChartRectangleObject>(object);
        rectangle.pen = GetPenSpec(image, 30);
        GetFillBytes(image, 46, rectangle.fill);
        rectangle.cornerRounding = image.Get32(60);
        break;
    }
    case kObjectPolygon: {
        auto& polygon = As<ChartPolygonObject>(object);
        polygon.pen = GetPenSpec(image, 30);
        GetFillBytes(image, 46, polygon.fill);
        const int16_t count = ReadCount(s);
        // Each point needs 8 bytes, so the count is tested against the data before the list is
        // made. The three guards in a row let the first failure skip the rest.
        if (s.readError == 0 && int64_t(count) * 8 > Remaining(s))
            Fail(s, kDocErrReadPastEnd);
        if (s.readError == 0 && NewPointList(count, &polygon.points) != 0)
            Fail(s, kTbMemFullErr);
        for (int16_t n = 1; n <= count && s.readError == 0; ++n) {
            const int32_t y = Read32(s);
            const int32_t x = Read32(s);
            SetPoint(polygon.points, n, { y, x });
        }
        break;
    }
    case kObjectArc: {
        auto& arc = As<ChartArcObject>(object);
        arc.pen = GetPenSpec(image, 30);
        GetFillBytes(image, 46, arc.fill);
        arc.verticalRadius = image.Get32(60);
        arc.horizontalRadius = image.Get32(64);
        arc.centreY = image.Get32(68);
        arc.centreX = image.Get32(72);
        arc.startAngle = image.Get16(76);
        arc.arcAngle = image.Get16(78);
        break;
    }
    case kObjectLine: {
        auto& line = As<ChartLineObject>(object);
        line.pen = GetPenSpec(image, 30);
        line.created = image.Get8(46);
        line.arrowheads = image.Get8(47);
        line.start = { image.Get32(48), image.Get32(52) };
        line.end = { image.Get32(56), image.Get32(60) };
        break;
    }
    // On a failure this is null and the error is set, and the test after the switch then disposes
    // of the object with whatever parts it already has.
    case kObjectChart: As<ChartChartObject>(object).chart = ReadChartRecord(s); break;
    case kObjectGroup: As<ChartGroupObject>(object).members = ReadObjectList(s, depth + 1); break;
    default: break;
    }
    if (s.readError != 0)
        DisposeObject(*s.area, &object);
    return object;
}

// The count goes first, so a list with a gap cannot be repaired by leaving the entry out; a null
// entry fails the write. The loop stops at the first error.
void WriteObjectList(DocStream& s, Handle list, int32_t depth)
{
    const int16_t count = HandleListCount(list);
    Write16(s, count);
    for (int16_t n = 1; n <= count && s.writeError == 0; ++n) {
        Handle object = HandleListAt(list, n);
        if (object == nullptr) {
            s.writeError = kDocErrNotChartData;
            break;
        }
        WriteObject(s, object, depth);
    }
}

Handle ReadObjectList(DocStream& s, int32_t depth)
{
    const int16_t count = ReadCount(s);
    if (s.readError != 0)
        return nullptr;
    // An object takes at least 34 bytes, its length and its common header. A count of 100 is
    // therefore refused when fewer than 3400 bytes are left.
    if (int64_t(count) * (4 + kHeaderBytes) > Remaining(s)) {
        Fail(s, kDocErrReadPastEnd);
        return nullptr;
    }
    Handle list = nullptr;
    // The list starts empty and grows by appending, so after a failure it holds exactly the
    // objects that were read and can be freed as it is.
    if (NewObjectList(0, &list) != 0) {
        Fail(s, kTbMemFullErr);
        return nullptr;
    }
    for (int16_t n = 1; n <= count && s.readError == 0; ++n) {
        Handle object = ReadObject(s, depth);
        if (object == nullptr)
            break;
        // Until the append succeeds the object belongs to this loop, so on a failure it is freed
        // here and the list afterwards frees the others.
        const OSErr err = AppendObject(*s.area, object, list);
        if (err != 0) {
            DisposeObject(*s.area, &object);
            Fail(s, err);
        }
    }
    if (s.readError != 0)
        DisposeObjectList(*s.area, &list);
    return list;
}

// --- the settings section ---

void ReverseSettings(uint8_t* block, bool reversed)
{
    // Turning is its own reverse, so writing and reading share this function. A new word or 32-bit
    // field in the settings block must be entered in these lists, or it would come out wrong in
    // documents of the other byte order.
    Image image(block, reversed);
    for (int32_t at : { 1, 3, 5, 53, 55, 57, 59, 119, 123, 125, 127, 173, 183, 185 })
        image.ReverseWords(at, 1);
    for (int32_t at : { 7, 11, 15, 19, 29, 33, 37, 41, 45, 49, 61, 65, 69, 73, 77, 81, 107, 111, 115, 163, 169, 175,
             179, 739, 743, 747, 751 })
        image.ReverseLongs(at, 1);
    // The pen takes the 16 bytes from 133 to 149 and the fill the 14 from there to 163, where the
    // next 32-bit field begins.
    image.ReversePenSpec(133);
    image.ReverseShade(149);
    for (int32_t at : { 187, 195, 203 })
        image.ReverseWords(at, 4);
}

void ReversePrintRecord(uint8_t* record, bool reversed)
{
    Image image(record, reversed);
    for (int32_t at : { 0, 2, 4, 6, 32, 34, 36, 46, 48, 50, 52 })
        image.ReverseWords(at, 1);
    for (int32_t at : { 8, 16, 38 })
        image.ReverseWords(at, 4);
}

// The four page margins of the settings, in points, from the print
// record's paper and page rectangles.
void SetPrintMargins(uint8_t* settings, const uint8_t* print)
{
    // Both blocks must already be in the machine's order, so this runs after the turning. A page
    // top of 0 in a paper whose top is -40 gives a top margin of 40, and a page bottom of 700
    // under a paper bottom of 740 gives 40 as well.
    const Image record(const_cast<uint8_t*>(print), false);
    const Rect page = record.GetRect(8);
    const Rect paper = record.GetRect(16);
    Image block(settings, false);
    block.Put16(53, int16_t(page.top - paper.top));
    block.Put16(55, int16_t(page.left - paper.left));
    block.Put16(57, int16_t(paper.bottom - page.bottom));
    block.Put16(59, int16_t(paper.right - page.right));
}

void WriteSettingsSection(DocStream& s, const ChartArea& area)
{
    uint8_t block[kSettingsSize];
    // Works on a copy, so that clearing the handle and turning the bytes do not touch the settings
    // the area is using.
    std::memcpy(block, area.documentSettings, kSettingsSize);
    std::memset(block + 755, 0, 4);   // the print record's handle means nothing on disk
    ReverseSettings(block, s.foreign);
    Write32(s, kSettingsSize);
    DocWriteBytes(s, kSettingsSize, block);
    // A record that is missing or too short to copy is written as the length 0, and the reader
    // then leaves its caller's print record alone.
    if (area.printRecord == nullptr || TbGetHandleSize(area.printRecord) < kPrintRecordSize) {
        Write16(s, 0);
        return;
    }
    uint8_t print[kPrintRecordSize];
    std::memcpy(print, *area.printRecord, kPrintRecordSize);
    ReversePrintRecord(print, s.foreign);
    Write16(s, kPrintRecordSize);
    DocWriteBytes(s, kPrintRecordSize, print);
}

// Into the given settings block and print record (null when the data has
// none).
void ReadSettingsSection(DocStream& s, uint8_t* settings, Handle* printRecord)
{
    const int32_t length = Read32(s);
    if (s.readError != 0)
        return;
    if (length < 0) {
        Fail(s, kDocErrNotChartData);
        return;
    }
    // Cleared first, so that a shorter block from the data leaves the remaining settings zero and
    // not as the area had them. The caller must keep a copy if it wants the old ones back.
    std::memset(settings, 0, kSettingsSize);
    if (length > 0)
        (void)DocReadBytes(s, std::min(length, kSettingsSize), settings);   // the error stays in the stream
    if (length > kSettingsSize)
        Skip(s, length - kSettingsSize);
    if (s.foreign)
        ReverseSettings(settings, true);
    // A length of zero or less means there is no print record, and the margins in the settings
    // stay as they were stored.
    const int16_t printLength = Read16(s);
    if (s.readError != 0 || printLength <= 0)
        return;
    Handle print = ChartNewHandle(kPrintRecordSize);
    if (print == nullptr) {
        Fail(s, kTbMemFullErr);
        return;
    }
    (void)DocReadBytes(s, std::min<int32_t>(printLength, kPrintRecordSize), *print);   // the error stays in the stream
    if (printLength > kPrintRecordSize)
        Skip(s, printLength - kPrintRecordSize);
    if (s.readError != 0) {
        ChartDisposeHandle(print);
        return;
    }
    if (s.foreign)
        ReversePrintRecord(reinterpret_cast<uint8_t*>(*print), true);
    // The margins are worked out from the record just read and replace the ones stored in the
    // settings, so the two cannot disagree.
    SetPrintMargins(settings, reinterpret_cast<uint8_t*>(*print));
    *printRecord = print;
}

// --- the link section ---
// The area's link records, each a 36-byte record (its id, then its name as
// a Pascal string in 32 bytes) and the ids of its members. The ids read are
// checked against the objects read; a whole document's records go to its
// area.

bool HasObjectId(Handle list, int32_t id)
{
    // Looks only at the entries of the list itself and not inside groups, so a link member has to
    // be an object at the top level.
    for (int16_t n = 1; n <= HandleListCount(list); ++n) {
        Handle object = HandleListAt(list, n);
        if (object != nullptr && ObjectOf(object)->id == id)
            return true;
    }
    return false;
}

void WriteLinksSection(DocStream& s, Handle links)
{
    // The chain has no stored length, and the count must stand ahead of the records, so the chain
    // is walked once to count and a second time to write.
    int16_t count = 0;
    for (Handle record = links; record != nullptr; record = LinkOf(record)->next)
        ++count;
    Write16(s, count);
    for (Handle record = links; record != nullptr; record = LinkOf(record)->next) {
        Write32(s, LinkOf(record)->id);
        uint8_t name[kLinkRecordSize - 4] = {};
        name[0] = std::min<uint8_t>(LinkOf(record)->name[0], uint8_t(kLinkNameMax));
        std::memcpy(name + 1, LinkOf(record)->name + 1, name[0]);
        DocWriteBytes(s, int32_t(sizeof name), name);
        const std::vector<int32_t> members = LinkMembers(record);
        // The count and the loop below use the same limit. If only one were changed, the reader
        // would take member ids for the next record or the other way round.
        Write16(s, int16_t(std::min<size_t>(members.size(), size_t(kHandleListMax))));
        for (size_t m = 0; m < members.size() && m < size_t(kHandleListMax); ++m)
            Write32(s, members[m]);
    }
}

// The records read go into *records (when given) in their order; the
// caller hands them to the area once the whole document is read.
void ReadLinks(DocStream& s, Handle objects, std::vector<Handle>* records = nullptr)
{
    const int16_t count = ReadCount(s);
    for (int16_t n = 1; n <= count && s.readError == 0; ++n) {
        const int32_t linkId = Read32(s);
        uint8_t name[kLinkRecordSize - 4] = {};
        (void)DocReadBytes(s, int32_t(sizeof name), name);   // the error stays in the stream
        name[0] = std::min<uint8_t>(name[0], uint8_t(kLinkNameMax));
        const int16_t members = ReadCount(s);
        std::vector<int32_t> ids;
        // Ids are checked one by one while they are read. The first that belongs to no object sets
        // the error, and that ends both loops.
        for (int16_t m = 1; m <= members && s.readError == 0; ++m) {
            const int32_t id = Read32(s);
            if (s.readError == 0 && !HasObjectId(objects, id))
                Fail(s, kDocErrUnknownLinkMember);
            ids.push_back(id);
        }
        // Without a place for the records the section is only checked, which is what
        // ReadBlockSections does for a pasted block. The stream has still moved through all the
        // names and members.
        if (s.readError != 0 || records == nullptr)
            continue;
        Handle record = nullptr;
        const OSErr err = NewNamedLinkRecord(linkId, name, ids, &record);
        if (err != 0) {
            Fail(s, err);
            continue;
        }
        records->push_back(record);
    }
}

// --- the document's header ---

int16_t CheckMagic(uint32_t stored, bool* foreign)
{
    *foreign = false;
    // The stored word was read in the machine's order. If it equals the mark, the data has that
    // order; if it does so only after its four bytes are reversed, the data was written in the
    // other order.
    if (stored == kChartDocumentMagic)
        return 0;
    if (SwapBytes32(stored) == kChartDocumentMagic) {
        *foreign = true;
        return 0;
    }
    return kDocErrNotChartData;
}

int16_t CheckVersion(int32_t version)
{
    // Version 7 is the oldest one read, and its legend entries have an extra pen that
    // ReadChartRecord steps over.
    if (version < 7)
        return kDocErrVersionTooOld;
    if (version > kChartDocumentVersion)
        return kDocErrVersionTooNew;
    return 0;
}

void BeginRead(DocStream& s, ChartArea& area, const uint8_t* data, int32_t size)
{
    // The whole stream is reset, including its error, its position, its byte order and its
    // version. Callers that know the order and the version must therefore set them after this
    // call.
    s = DocStream{};
    s.area = &area;
    s.readData = data;
    s.readLimit = size;
}

} // namespace

// --- the stream ---

int16_t DocReadBytes(DocStream& s, int32_t count, void* destination)
{
    // Once an error is set, nothing more is read and the same error is returned. This is what lets
    // callers ignore the result of single reads and test the stream later.
    if (s.readError != 0)
        return s.readError;
    // A count of 0 is an error here and not an empty read, so callers with a length that may be 0
    // test it first.
    if (count <= 0) {
        s.readError = kDocErrReadCount;
        return s.readError;
    }
    if (s.readData != nullptr) {
        // The count is compared with a difference, not added to the position, so a very large
        // count cannot overflow the test.
        if (count > s.readLimit - s.readPosition) {
            s.readError = kDocErrReadPastEnd;
            return s.readError;
        }
        std::memcpy(destination, s.readData + s.readPosition, size_t(count));
        s.readPosition += count;
        return 0;
    }
    int32_t read = count;
    s.readError = TbFSRead(s.readFile, &read, destination);
    return s.readError;
}

void DocWriteBytes(DocStream& s, int32_t count, const void* source)
{
    if (s.writeError != 0)
        return;
    if (count <= 0) {
        s.writeError = kDocErrWriteCount;
        return;
    }
    if (s.block != nullptr) {
        // Leaves room for one more growth step, so that neither the new position nor the capacity
        // rounded up beyond it can pass the largest 32-bit number.
        if (count > INT32_MAX - s.writePosition - kGrowStep) {
            s.writeError = kTbMemFullErr;
            return;
        }
        // The block grows in steps of 1024: with a capacity of 0, a write of 1500 bytes makes it
        // 2048. It is thus usually longer than its content, and whoever started the writing must
        // cut it to writePosition at the end.
        if (s.writePosition + count > s.writeCapacity) {
            int32_t capacity = s.writeCapacity;
            while (capacity < s.writePosition + count)
                capacity += kGrowStep;
            ChartSetHandleSize(s.block, capacity);
            const OSErr err = TbMemError();
            if (err != 0 || TbGetHandleSize(s.block) != capacity) {
                s.writeError = err != 0 ? err : kTbMemFullErr;
                return;
            }
            s.writeCapacity = capacity;
        }
        // The handle is followed only now, after the resize, because growing it may have moved its
        // block.
        std::memcpy(reinterpret_cast<uint8_t*>(*s.block) + s.writePosition, source, size_t(count));
        s.writePosition += count;
        return;
    }
    int32_t written = count;
    s.writeError = TbFSWrite(s.writeFile, &written, source);
}

// --- whole documents ---

void ReleaseAreaDocument(ChartArea& area)
{
    // Cleared before anything is freed, since the object being edited may be one of those about to
    // go.
    area.objectInEdit = nullptr;
    if (area.selection != nullptr)
        ChartDisposeHandle(area.selection);   // the selection's entries are the page's objects
    area.selection = nullptr;
    // The step first: it frees the objects only it holds, which it tells
    // from the page's by the page's list.
    ForgetUndo(area);
    DisposeLinkRecords(area);
    DisposeObjectList(area, &area.objects);
}

namespace {

// The whole document is read before it replaces the area's: a document
// that fails to read leaves the area's objects, links, settings and print
// record as they were.
int16_t ReadDocumentFromBytes(ChartArea& area, const uint8_t* data, int32_t size)
{
    // The stream starts in the machine's order. The first word decides whether it has to be
    // switched, and every later read depends on that.
    DocStream s;
    BeginRead(s, area, data, size);
    const uint32_t magic = uint32_t(Read32(s));
    // Data too short for the first word is reported as no chart data, not as a read past the end,
    // because nothing yet shows that it is a document.
    if (s.readError != 0)
        return kDocErrNotChartData;
    int16_t err = CheckMagic(magic, &s.foreign);
    if (err != 0)
        return err;
    s.version = Read32(s);
    // Steps over the three words that WriteDocument puts after the version.
    Skip(s, 6);
    if (s.readError != 0)
        return s.readError;
    err = CheckVersion(s.version);
    if (err != 0)
        return err;
    // The settings are read into the area (its objects are read under
    // them) and put back when the read fails.
    std::vector<uint8_t> formerSettings(area.documentSettings, area.documentSettings + kSettingsSize);
    Handle printRecord = nullptr;
    ReadSettingsSection(s, area.documentSettings, &printRecord);
    Handle objects = s.readError == 0 ? ReadObjectList(s, 0) : nullptr;
    std::vector<Handle> links;
    if (s.readError == 0)
        ReadLinks(s, objects, &links);
    if (s.readError != 0) {
        // Nothing read has reached the area yet except the settings. The links, the objects and
        // the print record are freed here, and the settings are copied back from the saved bytes.
        for (Handle record : links)
            DisposeLinkRecord(&record);
        DisposeObjectList(area, &objects);
        ChartDisposeHandle(printRecord);
        std::memcpy(area.documentSettings, formerSettings.data(), kSettingsSize);
        return s.readError;
    }
    // From here on nothing can fail any more with an error, so the old content may go. It must be
    // released before the new list is assigned, since the release works on the area's own list.
    ReleaseAreaDocument(area);
    ChartDisposeHandle(area.printRecord);
    area.printRecord = printRecord;
    area.objects = objects;
    for (Handle record : links)
        AppendLinkRecord(area, record);
    area.documentDirty = 0;
    // The view starts at the top-left corner of the document read.
    if (HasDocumentBounds(area)) {
        const DocRect bounds = GetDocumentBounds(area);
        SetDocOrigin(area, bounds.left, bounds.top);
    }
    return 0;
}

// The sections must come in the order in which ReadDocumentFromBytes takes them. The links are
// last, since their members are checked against the objects already read. The first word goes
// through the stream's byte order too, and that is how a reader recognises the order.
void WriteDocument(DocStream& s, ChartArea& area)
{
    Write32(s, int32_t(kChartDocumentMagic));
    Write32(s, kChartDocumentVersion);
    Write16(s, 1);
    Write16(s, 0);
    Write16(s, 0);
    WriteSettingsSection(s, area);
    WriteObjectList(s, area.objects, 0);
    WriteLinksSection(s, area.links);
}

} // namespace

// A block, when given, is used and the file ignored. With a null block the file is read from its
// start, wherever its position was.
int16_t ReadChartDocument(ChartArea& area, Handle block, int16_t file)
{
    if (block != nullptr)
        return ReadDocumentFromBytes(area, reinterpret_cast<const uint8_t*>(*block), TbGetHandleSize(block));
    // A file is read whole first, so that no length in it is taken before
    // it is known to fit.
    int32_t length = 0;
    OSErr err = TbGetEOF(file, &length);
    if (err == 0)
        err = TbSetFPos(file, kTbFromStart, 0);
    if (err != 0)
        return err;
    std::vector<uint8_t> bytes(size_t(std::max(length, 0)));
    int32_t read = length;
    if (length > 0) {
        err = TbFSRead(file, &read, bytes.data());
        if (err != 0)
            return err;
    }
    // The number of bytes actually read is passed on, so the checks against the remaining data
    // rest on what is really in the buffer.
    return ReadDocumentFromBytes(area, bytes.data(), read);
}

int16_t WriteChartDocument(ChartArea& area, Handle block, int16_t file, bool otherOrder)
{
    DocStream s;
    s.area = &area;
    s.block = block;
    s.writeFile = file;
    s.foreign = otherOrder;
    int32_t oldLength = 0;
    // An open file is overwritten from the start, and its old length is noted so that a remainder
    // can be cut off afterwards. A block is emptied instead and grows as it is written.
    if (block == nullptr) {
        s.writeError = TbGetEOF(file, &oldLength);
        if (s.writeError == 0)
            s.writeError = TbSetFPos(file, kTbFromStart, 0);
    } else {
        ChartSetHandleSize(block, 0);
    }
    if (s.writeError == 0)
        WriteDocument(s, area);
    if (block != nullptr) {
        // Cuts off the spare room from growing the block. This happens after an error as well,
        // when the block holds only what was written before it.
        ChartSetHandleSize(block, s.writePosition);
    } else if (s.writeError == 0) {
        int32_t mark = 0;
        s.writeError = TbGetFPos(file, &mark);
        // If 5000 bytes replace 8000, the last 3000 of the old document would otherwise stay
        // behind the new one.
        if (s.writeError == 0 && mark < oldLength)
            s.writeError = TbSetEOF(file, mark);
        if (s.writeError == 0)
            s.writeError = TbFlushFile(file);
    }
    return s.writeError;
}

int16_t SaveChartDocumentFile(ChartArea& area, const std::string& path)
{
    Handle block = ChartNewHandle(0);
    if (block == nullptr)
        return kTbMemFullErr;
    // The document is first made completely in memory, so an error while writing it leaves the
    // disk untouched. The file number is not used when a block is given.
    int16_t err = WriteChartDocument(area, block, 0);
    if (err == 0) {
        // The bytes reach the disk beside the file and replace it whole: a
        // failure leaves the former file as it was.
        const int32_t os = TbNativeReplaceFile(path.c_str(), *block, TbGetHandleSize(block));
        if (os != 0)
            err = TbOSErrorToMacError(os);
    }
    ChartDisposeHandle(block);
    // The area counts as saved only once the file has been replaced; after a failure it still
    // shows unsaved changes.
    if (err == 0)
        area.documentDirty = 0;
    return err;
}

int16_t OpenDocumentFile(ChartArea& area, const std::string& path)
{
    std::vector<uint8_t> bytes;
    // The limit keeps the length within 32 bits, which the cast below and the stream's positions
    // need.
    const int32_t os = TbNativeReadWholeFile(path.c_str(), INT32_MAX, &bytes);
    if (os != 0)
        return TbOSErrorToMacError(os);
    return ReadDocumentFromBytes(area, bytes.data(), int32_t(bytes.size()));
}

// --- the clipboard block ---

namespace {

// One section appended at the end of the handle: its offset from base and
// its length.
template <typename Writer> int16_t AppendSection(DocStream& s, Writer writer, int32_t base, int32_t* offset,
    int32_t* length)
{
    *offset = s.writePosition - base;
    // The start is noted before the writer runs and the length taken after it, both relative to
    // the block's beginning. They can thus go straight into the header and stay true when other
    // data lies before the block.
    writer();
    *length = s.writePosition - base - *offset;
    return s.writeError;
}

} // namespace

int16_t AppendChartData(ChartArea& area, Handle objects, Handle destination, bool otherOrder)
{
    // The settings go along only when the list is the area's own page; a selection copied into a
    // list of its own is written without them.
    return AppendChartDataBlock(area, objects == area.objects, objects, destination, otherOrder);
}

int16_t AppendChartDataBlock(ChartArea& area, bool settings, Handle objects, Handle destination, bool otherOrder)
{
    if (destination == nullptr)
        return kTbParamErr;
    DocStream s;
    s.area = &area;
    s.block = destination;
    s.foreign = otherOrder;
    // Whatever the destination already holds is kept, and the block is added behind it. Position
    // and capacity both start there, so the first write makes the handle grow.
    const int32_t base = TbGetHandleSize(destination);
    s.writePosition = s.writeCapacity = base;
    uint8_t header[kScrapHeaderSize] = {};
    // Reserves the header as zeros. Its words are known only when all the sections are written,
    // and they are filled in at the end.
    DocWriteBytes(s, kScrapHeaderSize, header);
    // The links name objects by id among the whole page, so they are written only with the page's
    // own list. In a part of it some members could be absent, and ReadLinks would refuse them.
    const bool wholePage = settings && objects != nullptr && objects == area.objects;
    // The words are the mark, the version, the total length and then an offset and a length each
    // for the settings, the objects and the links. A section not written keeps 0 in both.
    int32_t words[9] = { int32_t(kChartDocumentMagic), kChartDocumentVersion };
    if (settings)
        (void)AppendSection(s, [&] { WriteSettingsSection(s, area); }, base, &words[3], &words[4]);   // the error stays in the stream
    if (objects != nullptr)
        (void)AppendSection(s, [&] { WriteObjectList(s, objects, 0); }, base, &words[5], &words[6]);   // the error stays in the stream
    if (wholePage && area.links != nullptr)
        (void)AppendSection(s, [&] { WriteLinksSection(s, area.links); }, base, &words[7], &words[8]);   // the error stays in the stream
    // Adds one zero byte when the block's length is odd, so that its length is even. The total
    // below includes this byte.
    if (((s.writePosition - base) & 1) != 0)
        Write8(s, 0);
    words[2] = s.writePosition - base;
    if (s.writeError == 0) {
        // The header's address is taken after the last write, because the handle may have moved
        // while growing. On an error the destination is cut back to its former length instead, so
        // no partial block remains.
        Image image(reinterpret_cast<uint8_t*>(*destination) + base, s.foreign);
        for (int32_t w = 0; w < 9; ++w)
            image.Put32(w * 4, words[w]);
        ChartSetHandleSize(destination, s.writePosition);
    } else {
        ChartSetHandleSize(destination, base);
    }
    return s.writeError;
}

namespace {

// The block's header at start: its nine words, checked against the data.
int16_t ReadBlockHeader(const uint8_t* data, int32_t size, int32_t start, bool foreign, int32_t* words)
{
    const Image header(const_cast<uint8_t*>(data + start), foreign);
    for (int32_t w = 0; w < 9; ++w)
        words[w] = header.Get32(w * 4);
    const int16_t err = CheckVersion(words[1]);
    if (err != 0)
        return err;
    const int32_t total = words[2];
    // The total must cover the header and lie within the data after the block's start. The section
    // tests below then need to look only at the total.
    if (total < kScrapHeaderSize || total > size - start)
        return kDocErrNotChartData;
    // Every section lies inside the block, after the header.
    for (int32_t w = 3; w <= 7; w += 2) {
        const int32_t offset = words[w];
        const int32_t length = words[w + 1];
        if (offset == 0 && length == 0)
            continue;
        // The offset is compared with the total before the subtraction, which so cannot go below
        // zero. With a total of 200, a section at 150 may have 50 bytes, and a length of 60 is
        // refused.
        if (offset < kScrapHeaderSize || length <= 0 || offset > total || length > total - offset)
            return kDocErrNotChartData;
    }
    return 0;
}

// The first block of data whose header holds; its header's error when a
// tag is found but no header holds, -1 in *start when no tag is found.
int16_t FindBlock(const uint8_t* data, int32_t size, int32_t* start, bool* foreign, int32_t* words)
{
    *start = -1;
    int16_t first = 0;
    // The search goes byte by byte, since the block may begin at an odd place after other data.
    // The word is therefore copied out with memcpy before it is compared.
    for (int32_t at = 0; at + kScrapHeaderSize <= size; ++at) {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        if (CheckMagic(word, foreign) != 0)
            continue;
        const int16_t err = ReadBlockHeader(data, size, at, *foreign, words);
        if (err == 0) {
            *start = at;
            return 0;
        }
        // The mark may turn up by chance in other data, so the search goes on after a header that
        // does not hold. Only the first such error is kept, for the case that no good block
        // follows.
        if (first == 0)
            first = err;
    }
    return first;
}

// The block's sections: the settings into the given block and print
// record when settings is not null (else only checked), the objects into
// a new list (null when the block has none), the links checked.
int16_t ReadBlockSections(ChartArea& area, const uint8_t* block, bool foreign, const int32_t* words, uint8_t* settings,
    Handle* printRecord, Handle* objects)
{
    DocStream s;
    if (words[3] != 0) {
        // Each section is read through a stream limited to its own bytes, so a damaged length in
        // one cannot draw on the next. The order and the version are set again, because BeginRead
        // clears them.
        BeginRead(s, area, block + words[3], words[4]);
        s.foreign = foreign;
        s.version = words[1];
        // When the caller wants no settings they are still read, into a buffer that is thrown
        // away, so that damage in them is noticed.
        std::vector<uint8_t> ignored(kSettingsSize);
        Handle print = nullptr;
        ReadSettingsSection(s, settings != nullptr ? settings : ignored.data(), &print);
        if (s.readError != 0 || printRecord == nullptr)
            ChartDisposeHandle(print);
        else
            *printRecord = print;
        if (s.readError != 0)
            return s.readError;
    }
    if (words[5] == 0)
        return 0;
    BeginRead(s, area, block + words[5], words[6]);
    s.foreign = foreign;
    s.version = words[1];
    Handle list = ReadObjectList(s, 0);
    if (s.readError == 0 && words[7] != 0) {
        // The links get a stream of their own, and its error is carried over so that the test
        // below frees the list for either failure. No records are passed on, so they are only
        // checked against the objects.
        DocStream links;
        BeginRead(links, area, block + words[7], words[8]);
        links.foreign = foreign;
        ReadLinks(links, list);
        s.readError = links.readError;
    }
    if (s.readError != 0) {
        DisposeObjectList(area, &list);
        return s.readError;
    }
    *objects = list;
    return 0;
}

} // namespace

int16_t ReadChartDataTable(ChartArea& area, const uint8_t* data, int32_t size, Handle* objects)
{
    *objects = nullptr;
    int32_t start = -1;
    bool foreign = false;
    int32_t words[9] = {};
    const int16_t err = FindBlock(data, size, &start, &foreign, words);
    if (start < 0)
        return err != 0 ? err : kDocErrNotChartData;
    // Tested before the sections are read, since ReadBlockSections accepts a block without objects
    // and would report success with a null list.
    if (words[5] == 0)
        return kDocErrNotChartData;   // a block without objects
    // The settings are checked; a paste keeps the area's own.
    return ReadBlockSections(area, data + start, foreign, words, nullptr, nullptr, objects);
}

int16_t ReadEmbeddedChartData(ChartArea& area, const uint8_t* data, int32_t size, EmbeddedChartData* out)
{
    *out = EmbeddedChartData{};
    int32_t start = -1;
    bool foreign = false;
    int32_t words[9] = {};
    int16_t err = FindBlock(data, size, &start, &foreign, words);
    // When no mark is found at all, FindBlock's result is 0, so data without a chart block is not
    // an error here. The caller tells it from success by the offset, which is set only at the end.
    // ReadChartDataTable does treat it as an error.
    if (start < 0)
        return err;
    // The settings get their full size only when the block has such a section; an empty vector
    // afterwards means it had none.
    out->settings.assign(words[3] != 0 ? kSettingsSize : 0, 0);
    err = ReadBlockSections(area, data + start, foreign, words, words[3] != 0 ? out->settings.data() : nullptr,
        &out->printRecord, &out->objects);
    if (err != 0) {
        // The parts read before the failure are already in the result, so they are freed here and
        // the caller gets an emptied structure.
        ReleaseEmbeddedChartData(area, out);
        return err;
    }
    out->offset = start;
    return 0;
}

void ReleaseEmbeddedChartData(ChartArea& area, EmbeddedChartData* data)
{
    // The objects are disposed of through the area, so the area passed must be the one they were
    // read for. The remaining fields are put back to mean that no block is held.
    DisposeObjectList(area, &data->objects);
    ChartDisposeHandle(data->printRecord);
    data->printRecord = nullptr;
    data->settings.clear();
    data->offset = -1;
}

} // namespace plotwell
