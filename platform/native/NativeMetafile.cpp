/*
 * Checks, stores and converts EMF and WMF byte streams without drawing them. Input passes
 * CheckedEmfSize or CheckWmf before an object is made, and the later readers (ForEachWmfRecord,
 * EmbeddedEmf, the frame getters) rely on those checks instead of repeating them. Going from WMF
 * to EMF first looks for an embedded EMF and otherwise wraps the WMF in a comment record behind a
 * newly built header; going from EMF to WMF splits the EMF into escape chunks. A failed allocation
 * comes back as null or 0, not as an exception.
 */
#include "platform/native/NativeMetafile.h"

#include "platform/native/NativeDisplayMetrics.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Both formats are little-endian on every machine: fields are read and
// written byte by byte, never through a struct.
struct NativeMetafile {
    std::vector<uint8_t> bytes;
};

struct NativeWinMetafile {
    std::vector<uint8_t> bytes;   // the standard metafile, without a placeable header
    // True only when a placeable header with nonzero units per inch was given; frame has no
    // meaning otherwise.
    bool hasFrame = false;
    NativeMetafileRect frame = {};
};

namespace {

// --- EMF layout ---
constexpr uint32_t kEmfMinHeaderSize = 88;
// The long header: 88 basic bytes, 12 for the pixel-format and OpenGL fields and 8 for the device
// size in micrometres. BuildEmf has to write exactly this many bytes before the records.
constexpr uint32_t kEmfWrittenHeaderSize = 108;
constexpr uint32_t kEmfOffsetBounds = 8;
constexpr uint32_t kEmfOffsetFrame = 24;
constexpr uint32_t kEmfOffsetSignature = 40;
constexpr uint32_t kEmfOffsetTotalBytes = 48;
constexpr uint32_t kEmfEofSize = 20;
// Fields of the Windows-metafile comment between its data-size field and
// the embedded bytes: "GDIC", the public identifier, version and checksum
// (16 bits each), flags and the metafile's size.
constexpr uint32_t kEmfWmfCommentFixed = 4 + 4 + 2 + 2 + 4 + 4;

// --- WMF layout ---
constexpr uint32_t kWmfPlaceableSize = 22;
constexpr uint32_t kWmfHeaderSize = 18;
constexpr uint16_t kWmfHeaderWords = 9;
constexpr uint16_t kWmfRecordSetMapMode = 0x0103;
constexpr uint16_t kWmfRecordSetWindowOrg = 0x020B;
constexpr uint16_t kWmfRecordSetWindowExt = 0x020C;
// Bytes of an escape record before its chunk: record size, function,
// escape function, byte count, then the comment's identifier, type,
// version, checksum, flags, record count, chunk size, remaining bytes and
// total size.
constexpr uint32_t kWmfEscapeHead = 4 + 2 + 2 + 2;
// 34 bytes. The record count lies at 18, the chunk size at 22, the remaining bytes at 26 and the
// total at 30, the offsets EmbeddedEmf reads.
constexpr uint32_t kWmfCommentFixed = 4 + 4 + 4 + 2 + 4 + 4 + 4 + 4 + 4;
// Has to stay even, as WMF records are counted in 16-bit words, and together with the 34 fixed
// bytes has to fit the escape's 16-bit byte count (8226 here).
constexpr uint32_t kWmfChunkBytes = 8192;
constexpr uint32_t kWmfCommentTypeEmf = 1;
constexpr uint32_t kWmfCommentVersion = 0x00010000;

uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before the shift, so the top byte does not run into the sign bit of an
    // int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int32_t GetS32(const uint8_t* p)
{
    return int32_t(Get32(p));
}

// Appends little-endian fields to a byte vector.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out)
        : fOut(out)
    {
    }
    void U16(uint16_t v)
    {
        fOut.push_back(uint8_t(v));
        fOut.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Bytes(const uint8_t* p, size_t n) { fOut.insert(fOut.end(), p, p + n); }
    void Zeros(size_t n) { fOut.insert(fOut.end(), n, 0); }

private:
    // Held by reference: the vector has to outlive the writer, and fields written as 0 can be
    // patched in it later with Put16At and Put32At.
    std::vector<uint8_t>& fOut;
};

// Overwrites four bytes that must already exist; the vector is not grown.
void Put32At(std::vector<uint8_t>& v, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        v[offset + i] = uint8_t(value >> (8 * i));
}

void Put16At(std::vector<uint8_t>& v, size_t offset, uint16_t value)
{
    v[offset] = uint8_t(value);
    v[offset + 1] = uint8_t(value >> 8);
}

// Saturates instead of wrapping, so 40000 becomes 32767 and not a negative coordinate.
int16_t Clamp16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// The 16-bit value that makes the sum of all 16-bit words of the bytes 0.
uint16_t ComplementSum(const uint8_t* p, size_t size)
{
    uint16_t sum = 0;
    // An odd last byte is left out of the sum.
    for (size_t i = 0; i + 1 < size; i += 2)
        sum = uint16_t(sum + Get16(p + i));
    // For the words 0x0001 and 0xFFFE the sum is 0xFFFF and the answer 0x0001; the three together
    // wrap to 0.
    return uint16_t(-sum);
}

// --- EMF checks ---

// The number of bytes the EMF occupies, or 0 when the bytes are no EMF.
uint32_t CheckedEmfSize(const uint8_t* p, uint32_t length)
{
    // The basic header has to be within reach before its fields, up to offset 48, are read.
    if (p == nullptr || length < kEmfMinHeaderSize)
        return 0;
    uint32_t headerSize = Get32(p + 4);
    uint32_t total = Get32(p + kEmfOffsetTotalBytes);
    if (Get32(p) != kEmfRecordHeader || headerSize < kEmfMinHeaderSize || headerSize % 4 != 0
        || headerSize > length || Get32(p + kEmfOffsetSignature) != kEmfSignature || total < headerSize
        || total > length || total % 4 != 0)
        return 0;
    // The walk begins at the header record itself. With a total of 128, sizes 108 and 20 end
    // exactly at 128 and pass; a last size of 24 would exceed the 20 bytes left and fail.
    uint32_t offset = 0;
    while (offset < total) {
        if (total - offset < 8)
            return 0;
        uint32_t size = Get32(p + offset + 4);
        // The minimum of 8 also guarantees that the walk advances. Comparing with the bytes left,
        // rather than adding to offset, keeps a huge size from wrapping.
        if (size < 8 || size % 4 != 0 || size > total - offset)
            return 0;
        offset += size;
    }
    return total;
}

// --- WMF checks ---

struct WmfLayout {
    uint32_t start = 0;       // offset of the standard header
    uint32_t size = 0;        // bytes of the standard metafile
    bool hasFrame = false;
    NativeMetafileRect frame = {};
};

// Accepts a standard metafile with or without a placeable header. The layout is filled only on
// success, so a failed call leaves the caller's copy as it was.
bool CheckWmf(const uint8_t* p, uint32_t length, WmfLayout* layout)
{
    if (p == nullptr)
        return false;
    WmfLayout result;
    if (length >= 4 && Get32(p) == kWmfPlaceableKey) {
        if (length < kWmfPlaceableSize)
            return false;
        // The casts to int16_t restore the sign of edges left of or above the origin.
        int64_t left = int16_t(Get16(p + 6)), top = int16_t(Get16(p + 8));
        int64_t right = int16_t(Get16(p + 10)), bottom = int16_t(Get16(p + 12));
        int64_t inch = Get16(p + 14);
        // Converts to hundredths of a millimetre, 2540 to the inch: an edge at 720 with 1440 units
        // per inch gives 1270. Zero units per inch leave the metafile without a frame, which also
        // avoids a division by zero.
        if (inch > 0) {
            result.hasFrame = true;
            result.frame = {int32_t(left * 2540 / inch), int32_t(top * 2540 / inch),
                int32_t(right * 2540 / inch), int32_t(bottom * 2540 / inch)};
        }
        result.start = kWmfPlaceableSize;
    }
    const uint8_t* h = p + result.start;
    // Cannot wrap: start is nonzero only after length was found to cover the placeable header.
    uint32_t available = length - result.start;
    if (available < kWmfHeaderSize)
        return false;
    uint16_t type = Get16(h), headerWords = Get16(h + 2), version = Get16(h + 4);
    // The header counts 16-bit words. Doubling in 64 bits keeps a count such as 0x80000009 from
    // wrapping to a plausible 18 bytes.
    uint64_t size = uint64_t(Get32(h + 6)) * 2;
    if ((type != 1 && type != 2) || headerWords != kWmfHeaderWords || (version != 0x0100 && version != 0x0300)
        || size < kWmfHeaderSize || size > available)
        return false;
    uint64_t offset = kWmfHeaderSize;
    while (offset < size) {
        // The smallest record is 6 bytes: a 32-bit size in words and a 16-bit function.
        if (size - offset < 6)
            return false;
        uint64_t recordSize = uint64_t(Get32(h + offset)) * 2;
        if (recordSize < 6 || recordSize > size - offset)
            return false;
        uint16_t function = Get16(h + offset + 4);
        offset += recordSize;
        // Bytes after the end record go unchecked but remain part of size and are kept.
        // ForEachWmfRecord stops at the same record, so it does not reach them.
        if (function == kWmfRecordEof)
            break;
    }
    result.size = uint32_t(size);
    *layout = result;
    return true;
}

// Calls visit (function, record bytes, record size) for each record of a
// checked standard metafile.
template <typename Visit>
void ForEachWmfRecord(const uint8_t* h, uint32_t size, Visit visit)
{
    uint32_t offset = kWmfHeaderSize;
    while (offset < size) {
        // Doubling in 32 bits is enough here, since CheckWmf has shown that the records up to the
        // end record lie within size.
        uint32_t recordSize = Get32(h + offset) * 2;
        uint16_t function = Get16(h + offset + 4);
        // The visitor is shown the end record too; returning false ends the walk early.
        if (!visit(function, h + offset, recordSize) || function == kWmfRecordEof)
            return;
        offset += recordSize;
    }
}

// The EMF embedded in the comment escapes of a checked WMF; empty when the
// WMF carries none or an incomplete one.
std::vector<uint8_t> EmbeddedEmf(const uint8_t* h, uint32_t size)
{
    // Chunks are joined in record order, and the first one fixes the chunk count and total size
    // that the others must repeat.
    std::vector<uint8_t> emf;
    uint32_t expectedChunks = 0, total = 0, chunks = 0;
    bool broken = false;
    ForEachWmfRecord(h, size, [&](uint16_t function, const uint8_t* record, uint32_t recordSize) {
        // Other records, and comments that are not marked as an embedded EMF, are stepped over
        // without spoiling the result.
        if (function != kWmfRecordEscape || recordSize < kWmfEscapeHead + kWmfCommentFixed)
            return true;
        const uint8_t* data = record + kWmfEscapeHead;
        uint16_t byteCount = Get16(record + 8);
        if (Get16(record + 6) != kWmfEscapeComment || Get32(data) != kWmfCommentEmf
            || Get32(data + 4) != kWmfCommentTypeEmf)
            return true;
        uint32_t recordCount = Get32(data + 18);
        uint32_t chunkSize = Get32(data + 22);
        uint32_t remaining = Get32(data + 26);
        uint32_t emfSize = Get32(data + 30);
        // The chunk has to fit both the escape's byte count and the record around it. The first
        // test comes first because the subtraction in the second would wrap for a byteCount below
        // 34.
        if (byteCount < kWmfCommentFixed || chunkSize > uint32_t(byteCount - kWmfCommentFixed)
            || kWmfEscapeHead + kWmfCommentFixed + uint64_t(chunkSize) > recordSize) {
            broken = true;
            return false;
        }
        if (chunks == 0) {
            expectedChunks = recordCount;
            total = emfSize;
        }
        // remaining counts the bytes after this chunk: 20000 bytes in chunks of 8192 give 11808,
        // 3616 and 0. The size is tested against total beforehand, so the subtraction cannot wrap.
        if (recordCount != expectedChunks || emfSize != total || uint64_t(emf.size()) + chunkSize > total
            || remaining != total - emf.size() - chunkSize) {
            broken = true;
            return false;
        }
        emf.insert(emf.end(), data + kWmfCommentFixed, data + kWmfCommentFixed + chunkSize);
        ++chunks;
        return true;
    });
    // A WMF that ends between two chunks looks consistent up to there; only the final count and
    // total reveal the gap.
    if (broken || chunks == 0 || chunks != expectedChunks || emf.size() != total)
        emf.clear();
    return emf;
}

// The first window extent of a checked WMF, or false.
bool FirstWindowExtent(const uint8_t* h, uint32_t size, int32_t* x, int32_t* y)
{
    bool found = false;
    ForEachWmfRecord(h, size, [&](uint16_t function, const uint8_t* record, uint32_t recordSize) {
        // Ten bytes hold the size, the function and both extents, with y stored before x.
        if (function != kWmfRecordSetWindowExt || recordSize < 10)
            return true;
        *y = int16_t(Get16(record + 6));
        *x = int16_t(Get16(record + 8));
        found = true;
        return false;
    });
    return found;
}

// --- EMF building ---

int64_t CeilDiv(int64_t num, int64_t den)   // den > 0
{
    // Division truncates toward zero, which is already the ceiling for a negative quotient, so
    // only a positive remainder rounds up: 7 / 2 gives 4 and -7 / 2 gives -3.
    int64_t q = num / den;
    return (num % den != 0 && num > 0) ? q + 1 : q;
}

// An EMF of the frame with the records between header and end record.
std::vector<uint8_t> BuildEmf(const NativeMetafileRect& frame, const std::vector<uint8_t>& records,
    uint32_t recordCount)
{
    NativeDisplayMetrics screen = NativeGetDisplayMetrics();
    // The frame is in hundredths of a millimetre, hence the factor 100 on the screen size. On a
    // screen 1920 pixels and 480 mm wide, a frame width of 2540 is 101.6 pixels, rounded up to
    // 102.
    int64_t widthPixels = CeilDiv(int64_t(frame.right - frame.left) * screen.horzRes, int64_t(screen.horzSize) * 100);
    int64_t heightPixels = CeilDiv(int64_t(frame.bottom - frame.top) * screen.vertRes, int64_t(screen.vertSize) * 100);
    std::vector<uint8_t> out;
    out.reserve(kEmfWrittenHeaderSize + records.size() + kEmfEofSize);
    Writer w(out);
    w.U32(kEmfRecordHeader);
    w.U32(kEmfWrittenHeaderSize);
    w.U32(0);
    w.U32(0);
    // The bounds include their last pixel: a width of 102 ends at 101, and an empty frame ends at
    // -1, before the left edge at 0.
    w.U32(uint32_t(int32_t(std::max<int64_t>(widthPixels, 0) - 1)));
    w.U32(uint32_t(int32_t(std::max<int64_t>(heightPixels, 0) - 1)));
    w.U32(uint32_t(frame.left));
    w.U32(uint32_t(frame.top));
    w.U32(uint32_t(frame.right));
    w.U32(uint32_t(frame.bottom));
    w.U32(kEmfSignature);
    w.U32(0x00010000);              // version
    w.U32(0);                       // total bytes, set below
    // Header and end record count too, so one comment record gives 3.
    w.U32(recordCount + 2);
    w.U16(1);                       // handles: the metafile's own slot
    w.U16(0);
    w.U32(0);                       // no description
    w.U32(0);
    w.U32(0);                       // no palette
    w.U32(uint32_t(screen.horzRes));
    w.U32(uint32_t(screen.vertRes));
    w.U32(uint32_t(screen.horzSize));
    w.U32(uint32_t(screen.vertSize));
    w.U32(0);                       // no pixel format
    w.U32(0);
    w.U32(0);                       // not OpenGL
    // The screen size again, in micrometres; these two fields complete the 108 header bytes.
    w.U32(uint32_t(screen.horzSize) * 1000);
    w.U32(uint32_t(screen.vertSize) * 1000);
    w.Bytes(records.data(), records.size());
    w.U32(kEmfRecordEof);
    w.U32(kEmfEofSize);
    w.U32(0);                       // no palette entries
    w.U32(16);                      // where they would start
    // The end record repeats its size in its last field, so it can be located from the end of the
    // metafile.
    w.U32(kEmfEofSize);
    // Only now is the full size known: header, records and the 20 bytes of the end record.
    Put32At(out, kEmfOffsetTotalBytes, uint32_t(out.size()));
    return out;
}

// The EMR_COMMENT record embedding the standard WMF bytes.
std::vector<uint8_t> WindowsMetafileComment(const uint8_t* wmf, uint32_t size)
{
    // dataSize leaves out the padding, while the record size is rounded up to the multiple of 4
    // that CheckedEmfSize demands. A WMF of 30 bytes gives dataSize 50, padded 52 and a record of
    // 64 bytes ending in two zeros.
    uint32_t dataSize = kEmfWmfCommentFixed + size;
    uint32_t padded = (dataSize + 3) & ~3u;
    std::vector<uint8_t> out;
    Writer w(out);
    w.U32(kEmfRecordComment);
    w.U32(8 + 4 + padded);
    w.U32(dataSize);
    w.U32(kEmfCommentGdic);
    w.U32(kEmfCommentWindowsMetafile);
    w.U16(Get16(wmf + 4));          // the metafile's version
    // Chosen so that this field and the words of the WMF sum to 0. A checked WMF is a whole number
    // of words, so no odd byte drops out.
    w.U16(ComplementSum(wmf, size));
    w.U32(0);                       // flags
    w.U32(size);
    w.Bytes(wmf, size);
    w.Zeros(padded - dataSize);
    return out;
}

NativeMetafileRect FrameForWmf(const WmfLayout& layout, const uint8_t* h, int32_t mapMode, int32_t xExt,
    int32_t yExt)
{
    // Extents passed by the caller win over what the WMF says, but only in these two modes and
    // only when both are positive; they are used as hundredths of a millimetre.
    if ((mapMode == kNativeMapModeAnisotropic || mapMode == kNativeMapModeIsotropic) && xExt > 0 && yExt > 0)
        return {0, 0, xExt, yExt};
    if (layout.hasFrame)
        return layout.frame;
    int32_t x = 0, y = 0;
    if (FirstWindowExtent(h, layout.size, &x, &y)) {
        NativeDisplayMetrics screen = NativeGetDisplayMetrics();
        // The reverse of the conversion in BuildEmf, rounded down: 400 pixels on a screen of 1920
        // pixels and 480 mm give 10000. A negative extent flips the axis, so only its magnitude
        // counts here.
        int64_t width = int64_t(x < 0 ? -x : x) * screen.horzSize * 100 / screen.horzRes;
        int64_t height = int64_t(y < 0 ? -y : y) * screen.vertSize * 100 / screen.vertRes;
        return {0, 0, int32_t(width), int32_t(height)};
    }
    return {0, 0, 0, 0};
}

// Takes over bytes that are already known to form an EMF; nothing is checked here. Null means that
// the object itself could not be allocated.
NativeMetafileRef NewEmf(std::vector<uint8_t>&& bytes)
{
    auto* metafile = new (std::nothrow) NativeMetafile;
    if (metafile != nullptr)
        metafile->bytes = std::move(bytes);
    return metafile;
}

uint32_t CopyOut(const std::vector<uint8_t>& bytes, void* buffer, uint32_t size)
{
    auto total = uint32_t(bytes.size());
    // Tested before size, so a size query works whatever size is passed.
    if (buffer == nullptr)
        return total;
    if (size < total)
        return 0;
    if (total > 0)
        std::memcpy(buffer, bytes.data(), total);
    return total;
}

} // namespace

// --- enhanced metafiles ---

NativeMetafileRef NativeMetafileCreateFromBytes(const void* bytes, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t total = CheckedEmfSize(p, length);
    if (total == 0)
        return nullptr;
    // The vector's allocation throws while NewEmf's own does not, so both ways of failing have to
    // end in null.
    try {
        return NewEmf(std::vector<uint8_t>(p, p + total));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

NativeMetafileRef NativeMetafileCopy(NativeMetafileRef metafile)
{
    if (metafile == nullptr)
        return nullptr;
    try {
        // The bytes were checked when the source was made, so the copy needs no second check.
        return NewEmf(std::vector<uint8_t>(metafile->bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

uint32_t NativeMetafileGetBytes(NativeMetafileRef metafile, void* buffer, uint32_t size)
{
    return metafile != nullptr ? CopyOut(metafile->bytes, buffer, size) : 0;
}

bool NativeMetafileGetFrame(NativeMetafileRef metafile, NativeMetafileRect* frame)
{
    if (metafile == nullptr || frame == nullptr)
        return false;
    // A stored EMF has at least 88 bytes, so the 16 bytes from offset 24 can be read without a
    // length test.
    const uint8_t* p = metafile->bytes.data() + kEmfOffsetFrame;
    *frame = {GetS32(p), GetS32(p + 4), GetS32(p + 8), GetS32(p + 12)};
    return true;
}

bool NativeMetafileGetBounds(NativeMetafileRef metafile, NativeMetafileRect* bounds)
{
    if (metafile == nullptr || bounds == nullptr)
        return false;
    // The edges are stored as left, top, right, bottom, the order in which BuildEmf writes them.
    const uint8_t* p = metafile->bytes.data() + kEmfOffsetBounds;
    *bounds = {GetS32(p), GetS32(p + 4), GetS32(p + 8), GetS32(p + 12)};
    return true;
}

void NativeMetafileDelete(NativeMetafileRef metafile)
{
    delete metafile;
}

// --- Windows metafiles ---

NativeWinMetafileRef NativeWinMetafileCreateFromBytes(const void* bytes, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    WmfLayout layout;
    if (!CheckWmf(p, length, &layout))
        return nullptr;
    // Owns the object until release, so it is freed when the assignment below throws.
    std::unique_ptr<NativeWinMetafile> metafile(new (std::nothrow) NativeWinMetafile);
    if (metafile == nullptr)
        return nullptr;
    try {
        // The placeable header is skipped here; its box survives only in hasFrame and frame.
        metafile->bytes.assign(p + layout.start, p + layout.start + layout.size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    metafile->hasFrame = layout.hasFrame;
    metafile->frame = layout.frame;
    return metafile.release();
}

NativeWinMetafileRef NativeWinMetafileCopy(NativeWinMetafileRef metafile)
{
    if (metafile == nullptr)
        return nullptr;
    std::unique_ptr<NativeWinMetafile> copy(new (std::nothrow) NativeWinMetafile);
    if (copy == nullptr)
        return nullptr;
    // Assigning the struct copies the bytes and the placeable frame together; if that throws,
    // unique_ptr frees the unfinished copy.
    try {
        *copy = *metafile;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}

uint32_t NativeWinMetafileGetBytes(NativeWinMetafileRef metafile, void* buffer, uint32_t size)
{
    return metafile != nullptr ? CopyOut(metafile->bytes, buffer, size) : 0;
}

bool NativeWinMetafileGetFrame(NativeWinMetafileRef metafile, NativeMetafileRect* frame)
{
    // On a false answer *frame is left untouched.
    if (metafile == nullptr || frame == nullptr || !metafile->hasFrame)
        return false;
    *frame = metafile->frame;
    return true;
}

void NativeWinMetafileDelete(NativeWinMetafileRef metafile)
{
    delete metafile;
}

// --- conversions ---

NativeMetafileRef NativeMetafileCreateFromWinMetafileBits(const void* bytes, uint32_t length, int32_t mapMode,
    int32_t xExt, int32_t yExt)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    WmfLayout layout;
    if (!CheckWmf(p, length, &layout))
        return nullptr;
    // Points into the caller's bytes, which are read until the new EMF has been built.
    const uint8_t* h = p + layout.start;
    try {
        std::vector<uint8_t> embedded = EmbeddedEmf(h, layout.size);
        if (!embedded.empty()) {
            // The joined chunks go through the full EMF check. If they fail it, the WMF is wrapped
            // like one that carries no EMF.
            if (NativeMetafileRef restored = NativeMetafileCreateFromBytes(embedded.data(), uint32_t(embedded.size())))
                return restored;
        }
        NativeMetafileRect frame = FrameForWmf(layout, h, mapMode, xExt, yExt);
        // The WMF goes in as a single comment record, hence the count of 1.
        std::vector<uint8_t> emf = BuildEmf(frame, WindowsMetafileComment(h, layout.size), 1);
        return NewEmf(std::move(emf));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

uint32_t NativeMetafileGetWinMetafileBits(NativeMetafileRef metafile, int32_t mapMode, void* buffer, uint32_t size)
{
    if (metafile == nullptr)
        return 0;
    try {
        const std::vector<uint8_t>& emf = metafile->bytes;
        auto emfSize = uint32_t(emf.size());
        // Rounded up: 8192 bytes make one chunk, 20000 make three, the last of 3616 bytes.
        uint32_t chunkCount = (emfSize + kWmfChunkBytes - 1) / kWmfChunkBytes;
        std::vector<uint8_t> out;
        Writer w(out);
        w.U16(1);                   // in memory
        w.U16(kWmfHeaderWords);
        w.U16(0x0300);
        w.U32(0);                   // size in words, set below
        w.U16(0);                   // no objects
        w.U32(0);                   // largest record, set below
        w.U16(0);
        uint32_t largest = 0;
        size_t checksumAt = 0;
        for (uint32_t i = 0; i < chunkCount; ++i) {
            uint32_t offset = i * kWmfChunkBytes;
            uint32_t chunk = std::min(kWmfChunkBytes, emfSize - offset);
            uint32_t recordBytes = kWmfEscapeHead + kWmfCommentFixed + chunk;   // even: chunks are whole words
            largest = std::max(largest, recordBytes / 2);
            w.U32(recordBytes / 2);
            w.U16(kWmfRecordEscape);
            w.U16(kWmfEscapeComment);
            w.U16(uint16_t(kWmfCommentFixed + chunk));
            w.U32(kWmfCommentEmf);
            w.U32(kWmfCommentTypeEmf);
            w.U32(kWmfCommentVersion);
            // Only the first chunk's checksum field is remembered and filled in later; the others
            // stay 0.
            if (i == 0)
                checksumAt = out.size();
            w.U16(0);
            w.U32(0);               // flags
            w.U32(chunkCount);
            w.U32(chunk);
            // The bytes still to come after this chunk, which EmbeddedEmf compares with its own
            // tally.
            w.U32(emfSize - offset - chunk);
            w.U32(emfSize);
            w.Bytes(emf.data() + offset, chunk);
        }
        const uint8_t* frame = emf.data() + kEmfOffsetFrame;
        int32_t left = GetS32(frame), top = GetS32(frame + 4);
        int32_t right = GetS32(frame + 8), bottom = GetS32(frame + 12);
        // Record sizes are in words: two for the size, one for the function and one for each
        // parameter, so 4 here and 5 for the origin and the extent.
        w.U32(4);
        w.U16(kWmfRecordSetMapMode);
        w.U16(uint16_t(mapMode));
        w.U32(5);
        w.U16(kWmfRecordSetWindowOrg);
        // These records store the vertical value before the horizontal one, the order
        // FirstWindowExtent reads.
        w.U16(uint16_t(Clamp16(top)));
        w.U16(uint16_t(Clamp16(left)));
        w.U32(5);
        w.U16(kWmfRecordSetWindowExt);
        // The difference is taken in 64 bits and then cut, so a frame 40000 units high gets an
        // extent of 32767.
        w.U16(uint16_t(Clamp16(int64_t(bottom) - top)));
        w.U16(uint16_t(Clamp16(int64_t(right) - left)));
        w.U32(3);
        w.U16(kWmfRecordEof);
        // The origin and extent records, at 5 words, are the longest ones outside the chunks.
        largest = std::max<uint32_t>(largest, 5);
        // Offsets 6 and 12 hold the metafile's size and its largest record, both in words. They
        // have to be set before the checksum, which sums them as well.
        Put32At(out, 6, uint32_t(out.size() / 2));
        Put32At(out, 12, largest);
        // The first comment's checksum makes the words of the whole
        // metafile sum to 0.
        if (chunkCount > 0)
            Put16At(out, checksumAt, ComplementSum(out.data(), out.size()));
        // The whole WMF is built even for a size query, so the size answered matches what a second
        // call with a buffer copies.
        return CopyOut(out, buffer, size);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
