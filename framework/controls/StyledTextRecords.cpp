/*
 * Converts styled text between memory and three big-endian byte forms: a style scrap, a record
 * holding text with its style runs, and a stream that mixes characters with style changes. Input
 * goes through Reader, which refuses to step past the end, and output is appended to a string with
 * Put16 and Put32. Records embed a scrap and use Mac text, while the stream uses Windows-1252
 * bytes with an escape for other units. Readers keep what they could decode from a short input
 * where they can, so a success may stand for fewer styles or less text than was written.
 */
#include "framework/controls/StyledTextRecords.h"

#include "framework/controls/VFrameTextEdit.h"

#include <algorithm>

namespace {

constexpr uint16_t kStreamSignature = 0x7F7E;
constexpr uint16_t kStreamVersion = 0x7631;
constexpr uint32_t kRecordConstant = 128;
constexpr int32_t kLayoutAStyleHeaderSize = 20;   // run count, style count, 16 bytes

// These values are stored in the stream and shared by its writer and reader; changing one makes
// existing streams read differently.
enum : uint8_t {
    kCodeBold = 0,
    kCodeItalic = 1,
    kCodeUnderline = 4,
    kCodeFace = 7,
    kCodeSize = 8,
    kCodeColour = 9,
    kCodeUnit = 10,
};

// The units 0x80-0x9F of Windows-1252 (0 where the code page has none).
constexpr char16_t kAnsiHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178};

// Big-endian reading with a bounds check at every step.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : fBytes(bytes), fSize(size) {}
    // The subtraction cannot wrap because fPos never passes fSize: every advance is checked first
    // and Seek clamps. Comparing this way also avoids the overflow that fPos + count could have
    // with a huge count from the data.
    bool Has(size_t count) const { return fSize - fPos >= count; }
    size_t Pos() const { return fPos; }
    size_t Size() const { return fSize; }
    void Seek(size_t pos) { fPos = std::min(pos, fSize); }
    // Like the other reads, a failure leaves both the position and the target untouched.
    bool U8(uint8_t* v)
    {
        if (!Has(1))
            return false;
        *v = fBytes[fPos++];
        return true;
    }
    bool U16(uint16_t* v)
    {
        if (!Has(2))
            return false;
        *v = uint16_t(fBytes[fPos] << 8 | fBytes[fPos + 1]);
        fPos += 2;
        return true;
    }
    bool U32(uint32_t* v)
    {
        // The casts come before the shifts because a byte promotes to int, and a high byte of 0x80
        // or more shifted by 24 would not fit a signed int.
        if (!Has(4))
            return false;
        *v = uint32_t(fBytes[fPos]) << 24 | uint32_t(fBytes[fPos + 1]) << 16 | uint32_t(fBytes[fPos + 2]) << 8 |
             fBytes[fPos + 3];
        fPos += 4;
        return true;
    }
    bool Skip(size_t count)
    {
        if (!Has(count))
            return false;
        fPos += count;
        return true;
    }
    // Valid for as many bytes as a preceding Has confirmed; it checks nothing itself.
    const uint8_t* Here() const { return fBytes + fPos; }

private:
    const uint8_t* fBytes;
    size_t fSize;
    size_t fPos = 0;
};

void Put16(std::string& out, uint16_t v)
{
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xFF));
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, uint16_t(v >> 16));
    Put16(out, uint16_t(v & 0xFFFF));
}

// Overwrites four bytes already in the string, for a size known only once what follows has been
// written. The caller reserves the place with Put32(out, 0).
void Patch32(std::string& out, size_t at, uint32_t v)
{
    out[at] = char(v >> 24);
    out[at + 1] = char(v >> 16 & 0xFF);
    out[at + 2] = char(v >> 8 & 0xFF);
    out[at + 3] = char(v & 0xFF);
}

// One run takes 20 bytes: 4 for the start, 2 each for line height, ascent and font, 1 each for
// face and filler, 2 for the size and 6 for the colour. On failure the run may be partly filled
// and must be dropped.
bool ReadRun(Reader& r, StyleScrapRun* run)
{
    uint32_t start = 0;
    uint16_t lineHeight = 0, ascent = 0, font = 0, size = 0;
    uint8_t face = 0, filler = 0;
    if (!r.U32(&start) || !r.U16(&lineHeight) || !r.U16(&ascent) || !r.U16(&font) || !r.U8(&face) ||
        !r.U8(&filler) || !r.U16(&size) || !r.U16(&run->red) || !r.U16(&run->green) || !r.U16(&run->blue))
        return false;
    run->start = int32_t(start);
    run->lineHeight = int16_t(lineHeight);
    run->ascent = int16_t(ascent);
    run->font = int16_t(font);
    run->face = face;
    run->filler = filler;
    run->size = int16_t(size);
    return true;
}

std::u16string MacUnits(const uint8_t* bytes, size_t count)
{
    return TextEditUnitsOfMacText(std::string(reinterpret_cast<const char*>(bytes), count));
}

} // namespace

bool ReadStyleScrap(const uint8_t* bytes, size_t size, std::vector<StyleScrapRun>* out)
{
    out->clear();
    Reader r(bytes, size);
    uint16_t count = 0;
    if (!r.U16(&count))
        return false;
    // The count is signed 16-bit, so 0xFFFF reads as -1 and gives no runs.
    const int32_t runs = int16_t(count) < 0 ? 0 : int32_t(count);
    for (int32_t i = 0; i < runs; ++i) {
        StyleScrapRun run;
        // A scrap cut short keeps its whole runs: a count of 5 followed by 50 bytes yields 2 runs
        // and still answers true.
        if (!ReadRun(r, &run))
            break;
        out->push_back(run);
    }
    return true;
}

bool WriteStyleScrap(const std::vector<StyleScrapRun>& runs, std::string* out)
{
    // Checked before anything is built, so out stays as it was on failure.
    if (runs.size() > size_t(kStyleScrapMaxRuns))
        return false;
    std::string bytes;
    bytes.reserve(2 + runs.size() * kStyleScrapRunSize);
    Put16(bytes, uint16_t(runs.size()));
    for (const StyleScrapRun& run : runs) {
        Put32(bytes, uint32_t(run.start));
        Put16(bytes, uint16_t(run.lineHeight));
        Put16(bytes, uint16_t(run.ascent));
        Put16(bytes, uint16_t(run.font));
        bytes.push_back(char(run.face));
        bytes.push_back(char(run.filler));
        Put16(bytes, uint16_t(run.size));
        Put16(bytes, run.red);
        Put16(bytes, run.green);
        Put16(bytes, run.blue);
    }
    *out = std::move(bytes);
    return true;
}

bool IsStyledTextRecordType(uint32_t type)
{
    // Accepts the mark in either half of the value. The records written here carry it in the high
    // half, as 0x48450002.
    return (type >> 16) == 0x4845 || (type & 0xFFFF) == 0x4845;
}

// The second 16-bit value picks the layout: 0 has no text, 1 is the layout with a separate style
// table, and any other value goes on to layout B, which checks its header more closely. In both,
// run starts are passed on as stored, without comparing them to the text's length.
StyledRecordRead ReadStyledTextRecord(const uint8_t* bytes, size_t size, StyledTextRecord* out)
{
    *out = StyledTextRecord{};
    Reader r(bytes, size);
    uint16_t signature = 0, kind = 0;
    if (!r.U16(&signature) || !r.U16(&kind))
        return StyledRecordRead::kDamaged;
    if (kind == 0)
        return StyledRecordRead::kNoText;
    if (kind == 1) {
        uint32_t length = 0;
        if (size < 5 || !r.U32(&length) || !r.Has(length))
            return StyledRecordRead::kDamaged;
        out->text = MacUnits(r.Here(), length);
        // Text of odd length is followed by a pad byte: 5 bytes of text advance the position by 6.
        r.Skip(length + (length & 1));
        uint32_t styleSize = 0;
        if (!r.U32(&styleSize) || !r.Has(styleSize))
            return StyledRecordRead::kText;   // the text without its styles
        const size_t styleStart = r.Pos();
        uint16_t runCount = 0, styleCount = 0;
        std::vector<std::pair<uint16_t, uint16_t>> runs;   // start, style index
        if (styleSize >= uint32_t(kLayoutAStyleHeaderSize) && r.U16(&runCount) && r.U16(&styleCount) && r.Skip(16)) {
            // The block's size bounds the loop as well as the count: a block of 32 bytes leaves 12
            // after its 20-byte header, so at most 3 runs are read whatever runCount says.
            for (uint16_t i = 0; i < runCount && r.Pos() + 4 <= styleStart + styleSize; ++i) {
                uint16_t start = 0, index = 0;
                r.U16(&start);
                r.U16(&index);
                runs.emplace_back(start, index);
            }
        }
        // Goes to the end of the block by its stated size, not by what was read, since the loop
        // may stop before or short of it. An odd size is padded here too.
        r.Seek(styleStart + styleSize + (styleSize & 1));
        if (!r.Skip(4))
            return StyledRecordRead::kText;
        std::vector<StyleScrapRun> table;
        // Each entry is 18 bytes. The use count is read only to get past it, and an entry cut
        // short ends the table while the earlier ones stay usable.
        for (uint16_t i = 0; i < styleCount; ++i) {
            uint16_t useCount = 0;
            StyleScrapRun entry;
            uint16_t lineHeight = 0, ascent = 0, font = 0, fontSize = 0;
            if (!r.U16(&useCount) || !r.U16(&lineHeight) || !r.U16(&ascent) || !r.U16(&font) || !r.U8(&entry.face) ||
                !r.U8(&entry.filler) || !r.U16(&fontSize) || !r.U16(&entry.red) || !r.U16(&entry.green) ||
                !r.U16(&entry.blue))
                break;
            entry.lineHeight = int16_t(lineHeight);
            entry.ascent = int16_t(ascent);
            entry.font = int16_t(font);
            entry.size = int16_t(fontSize);
            table.push_back(entry);
        }
        // Joins the two lists: the style comes from the table and only the start from the run, so
        // several runs can share one entry.
        for (const auto& [start, index] : runs) {
            if (index >= table.size())
                continue;   // a run naming a style the table lacks keeps the style before it
            StyleScrapRun run = table[index];
            run.start = start;
            out->runs.push_back(run);
        }
        return StyledRecordRead::kText;
    }
    // Layout B: the header again as a 32-bit value, then the constant.
    Reader b(bytes, size);
    uint32_t head = 0, constant = 0, scrapSize = 0, textSize = 0;
    // The header is checked as one 32-bit value this time, so a fresh reader starts again from the
    // first byte.
    if (!b.U32(&head) || !IsStyledTextRecordType(head) || !b.U32(&constant) || constant != kRecordConstant ||
        !b.U32(&scrapSize) || !b.Has(scrapSize))
        return StyledRecordRead::kDamaged;
    // The scrap is read within its own size, so a count too large for it cannot run on into the
    // text.
    ReadStyleScrap(b.Here(), scrapSize, &out->runs);
    for (StyleScrapRun& run : out->runs) {
        // In this layout a nonzero filler byte takes the place of the face.
        if (run.filler != 0)
            run.face = run.filler;
    }
    b.Skip(scrapSize);
    if (!b.U32(&textSize) || !b.Has(textSize)) {
        // Runs without their text would mislead the caller, so they go when the text is cut short.
        out->runs.clear();
        return StyledRecordRead::kDamaged;
    }
    out->text = MacUnits(b.Here(), textSize);
    b.Skip(textSize);
    uint32_t selStart = 0, selEnd = 0;
    // The 8 bytes skipped are the two zero values WriteStyledTextRecord puts there. A record
    // ending before the selection is still good text; hasSelection then stays false.
    if (b.Skip(8) && b.U32(&selStart) && b.U32(&selEnd)) {
        out->hasSelection = true;
        out->selStart = int32_t(selStart);
        out->selEnd = int32_t(selEnd);
    }
    return StyledRecordRead::kText;
}

bool WriteStyledTextRecord(const std::u16string& text, const std::vector<StyleScrapRun>& runs, int32_t selStart,
    int32_t selEnd, std::string* out)
{
    std::string scrap;
    if (!WriteStyleScrap(runs, &scrap))
        return false;
    const std::string mac = MacTextOfTextEditUnits(text);
    // Keeps scrap and text together below 2^31 bytes, so both lengths fit their 32-bit fields.
    if (mac.size() > 0x7FFFFFF0u - scrap.size())
        return false;
    std::string bytes;
    Put16(bytes, 0x4845);   // "HE"
    // Neither 0 nor 1, so ReadStyledTextRecord takes this record as layout B. Together with the
    // value before it, it forms the 32-bit header checked there.
    Put16(bytes, 2);
    Put32(bytes, kRecordConstant);
    Put32(bytes, uint32_t(scrap.size()));
    bytes += scrap;
    Put32(bytes, uint32_t(mac.size()));
    bytes += mac;
    Put32(bytes, 0);
    Put32(bytes, 0);
    Put32(bytes, uint32_t(selStart));
    Put32(bytes, uint32_t(selEnd));
    *out = std::move(bytes);
    return true;
}

// Answers 0 for a unit without a byte, which the stream writer takes as the sign to escape it.
// 0x2019 stands at index 18 of the table and gives 0x92.
uint8_t AnsiByteOfUnit(char16_t unit)
{
    if (unit == 0)
        return 0;
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return uint8_t(unit);
    for (int i = 0; i < 32; ++i) {
        if (kAnsiHigh[i] == unit)
            return uint8_t(0x80 + i);
    }
    return 0;
}

char16_t UnitOfAnsiByte(uint8_t byte)
{
    // The code page's empty places answer 0, as for byte 0x81; the stream reader turns that into a
    // question mark.
    if (byte >= 0x80 && byte < 0xA0)
        return kAnsiHigh[byte - 0x80];
    return char16_t(byte);
}

std::string WriteStyledTextStream(const NativeRichText& text)
{
    std::string out;
    if (text.Length() == 0)
        return out;
    // The font table: every face name in the order first used.
    std::vector<std::string> faces;
    for (const NativeRichRun& run : text.Runs()) {
        if (std::find(faces.begin(), faces.end(), run.format.face) == faces.end())
            faces.push_back(run.format.face);
    }
    // ReadStyledTextStream refuses a stream whose first byte is not this zero.
    out.push_back('\0');
    Put16(out, kStreamSignature);
    // The place of the total length, patched at the very end; it counts from the leading zero
    // byte.
    const size_t endAt = out.size();
    Put32(out, 0);
    const size_t tableSizeAt = out.size();
    Put32(out, 0);
    const size_t versionAt = out.size();
    Put16(out, kStreamVersion);
    Put16(out, uint16_t(std::min<size_t>(faces.size(), 0xFFFF)));
    for (const std::string& face : faces) {
        const size_t n = std::min<size_t>(face.size(), 255);
        out.push_back(char(n));
        out.append(face, 0, n);
    }
    // Covers the version, the face count and the names: a single face "Arial" gives 2 + 2 + 6 =
    // 10.
    Patch32(out, tableSizeAt, uint32_t(out.size() - versionAt));

    // A style change takes 7 bytes: two zeros, the code and a 32-bit value. A character takes 2
    // bytes, a zero and its own nonzero byte, so the second byte tells the two apart.
    auto style = [&out](uint8_t code, uint32_t value) {
        Put16(out, 0);
        out.push_back(char(code));
        Put32(out, value);
    };
    // Only changes are written, so the effects and the colour must start as the reader starts
    // them: all off and 0. Face and size start from the reader's base until a code sets them.
    bool bold = false, italic = false, underline = false;
    std::string face = "0";
    int32_t size = 0;
    uint32_t colour = 0;
    int32_t at = 0;
    const std::u16string& units = text.Text();
    // The runs must cover the text in order without gaps, as at is just the sum of the lengths so
    // far.
    for (const NativeRichRun& run : text.Runs()) {
        const NativeCharFormat& f = run.format;
        if (((f.effects & kNativeRichBold) != 0) != bold) {
            bold = !bold;
            style(kCodeBold, bold ? 1 : 0);
        }
        if (((f.effects & kNativeRichItalic) != 0) != italic) {
            italic = !italic;
            style(kCodeItalic, italic ? 2 : 0);
        }
        if (((f.effects & kNativeRichUnderline) != 0) != underline) {
            underline = !underline;
            style(kCodeUnderline, underline ? 1 : 0);
        }
        if (f.face != face) {
            face = f.face;
            const auto index = std::find(faces.begin(), faces.end(), face) - faces.begin();
            // Stored counting from 1; the reader subtracts 1 again and ignores 0.
            style(kCodeFace, uint32_t(index + 1));
        }
        if (f.sizeTwips / 20 != size) {
            // Whole points only: 250 twips are written as 12 and read back as 240.
            size = f.sizeTwips / 20;
            style(kCodeSize, uint32_t(size));
        }
        if (f.colour != colour) {
            colour = f.colour;
            style(kCodeColour, colour);
        }
        for (int32_t i = 0; i < run.length; ++i) {
            const char16_t unit = units[size_t(at + i)];
            const uint8_t byte = AnsiByteOfUnit(unit);
            // "A" becomes 00 41. A unit outside the code page, such as 0x0394, becomes 00 00 0A 00
            // 00 03 94, since a zero second byte would be read as a style change.
            if (byte != 0) {
                out.push_back('\0');
                out.push_back(char(byte));
            } else {
                style(kCodeUnit, unit);
            }
        }
        at += run.length;
    }
    Patch32(out, endAt, uint32_t(out.size()));
    return out;
}

// Answers false only when the first byte is absent or not zero. A header cut short answers true
// with an empty fragment, and later damage keeps the text read so far.
bool ReadStyledTextStream(const uint8_t* bytes, size_t size, const NativeCharFormat& base, NativeRichFragment* out)
{
    *out = NativeRichFragment{};
    Reader r(bytes, size);
    uint8_t marker = 1;
    if (!r.U8(&marker) || marker != 0)
        return false;
    uint16_t signature = 0, version = 0, faceCount = 0;
    uint32_t end = 0, tableSize = 0;
    if (!r.U16(&signature) || !r.U32(&end) || !r.U32(&tableSize) || !r.U16(&version))
        return true;
    std::vector<std::string> faces;
    if (r.U16(&faceCount)) {
        for (uint16_t i = 0; i < faceCount; ++i) {
            uint8_t n = 0;
            if (!r.U8(&n) || !r.Has(n))
                break;
            faces.emplace_back(reinterpret_cast<const char*>(r.Here()), n);
            r.Skip(n);
        }
    }
    // The stated end cuts off anything stored after the stream, and the real size limits a stated
    // end that is too large.
    const size_t stop = std::min<size_t>(end, size);
    NativeCharFormat current = base;
    // Clears just the three effects the stream can switch on; other effects, the face and the size
    // carry over from base.
    current.effects &= ~(kNativeRichBold | kNativeRichItalic | kNativeRichUnderline);
    current.colour = 0;
    auto append = [out, &current](char16_t unit) {
        out->text.push_back(unit);
        // Extends the last run while the format is unchanged, so neighbouring runs always differ
        // and their lengths add up to the text's length.
        if (!out->runs.empty() && out->runs.back().format == current)
            ++out->runs.back().length;
        else
            out->runs.push_back({1, current});
    };
    auto effect = [&current](uint32_t bit, bool on) {
        current.effects = on ? (current.effects | bit) : (current.effects & ~bit);
    };
    while (r.Pos() + 2 <= stop) {
        uint8_t first = 0, second = 0;
        r.U8(&first);
        r.U8(&second);
        if (second != 0) {
            const char16_t unit = UnitOfAnsiByte(second);
            append(unit != 0 ? unit : u'?');
            continue;
        }
        uint8_t code = 0;
        uint32_t value = 0;
        // A style change cut off by the end stops the reading; the characters before it are kept.
        if (r.Pos() + 5 > stop || !r.U8(&code) || !r.U32(&value))
            break;
        switch (code) {
        case kCodeBold: effect(kNativeRichBold, value != 0); break;
        case kCodeItalic: effect(kNativeRichItalic, value != 0); break;
        case kCodeUnderline: effect(kNativeRichUnderline, value != 0); break;
        case kCodeFace:
            // A number outside the font table leaves the current face in place.
            if (value >= 1 && value <= faces.size())
                current.face = faces[value - 1];
            break;
        case kCodeSize:
            // The upper limit keeps the result within a signed 16-bit range: 1638 * 20 is 32760,
            // while 1639 would give 32780.
            if (value >= 1 && value <= 1638)
                current.sizeTwips = int32_t(value) * 20;
            break;
        case kCodeColour: current.colour = value & 0x00FFFFFF; break;
        case kCodeUnit:
            // The escaped unit joins the text in the current format, like a plain character; 0 or
            // a value beyond 16 bits adds nothing.
            if (value != 0 && value <= 0xFFFF)
                append(char16_t(value));
            break;
        default: break;   // a code this reader does not know changes nothing
        }
    }
    // A paragraph format for every paragraph the text holds.
    out->paras.assign(size_t(std::count(out->text.begin(), out->text.end(), u'\r')) + 1, NativeParaFormat{});
    return true;
}
