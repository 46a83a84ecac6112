// The label document, its file and the older label records.
#include "user/LabelDocument.h"

#include "user/PrintJobs.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The one current document, owned here. It is null before NewLabelDocument and after
// DisposeLabelDocument; both destroy the document held until then, so pointers taken from
// CurrentLabelDocument end with it.
std::unique_ptr<LabelDocument> sCurrent;

// Files are written in this version. The reader also takes 65 and 6, whose layouts differ in the
// places that test the version.
constexpr int16_t kFileVersion = 67;
constexpr int16_t kVersionWithFieldLists = 65;
constexpr int16_t kOldestVersion = 6;
// The sum of what WriteBloc writes: seven rectangles (56), four bytes, sixteen words (32), three
// names of 42 (126), 12 for the reserved values, 4 for the unit and 256 for the document's name. A
// field added there must change this number too.
constexpr size_t kBlocBytes = 490;
constexpr size_t kOldPrintRecordBytes = 120;
// An element without its text and field list, which travel in chunks of their own: 8 + 16 + 1 + 2
// + 84 + 24 + 16 bytes.
constexpr size_t kElemBytes = 151;
// The oldest element holds its text (256) and five table and field pairs (20) itself, which makes
// 423 bytes.
constexpr size_t kOldElemBytes = 8 + 16 + 1 + 256 + 42 + 42 + 22 + 20 + 16;
constexpr size_t kNameField = 42;
constexpr size_t kDocumentNameField = 256;

constexpr uint32_t Id(const char (&text)[5])
{
    // The first character goes to the highest byte, so "FORM" is 0x464F524D. Written little-endian
    // it appears in the file as "MROF", by which ReadNewLayout knows the byte order.
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8
        | uint32_t(uint8_t(text[3]));
}

// --- writing, little-endian ---

class Writer {
public:
    void U8(uint8_t value) { fBytes.push_back(value); }
    void W16(int16_t value)
    {
        // Goes through uint16_t so that the shift works on the plain bits of a negative value; 67
        // is written as 43 00 in hexadecimal.
        U8(uint8_t(uint16_t(value)));
        U8(uint8_t(uint16_t(value) >> 8));
    }
    void W32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            U8(uint8_t(value >> shift));
    }
    void Raw(const uint8_t* bytes, size_t size) { fBytes.insert(fBytes.end(), bytes, bytes + size); }
    void Rect(const LabelRect& r)
    {
        W16(r.top);
        W16(r.left);
        W16(r.bottom);
        W16(r.right);
    }
    // A Pascal string in a field of n bytes.
    void PString(const std::string& text, size_t field)
    {
        // Longer text is cut to field - 1 bytes and shorter text filled with zeros, so the field's
        // size is fixed: "Arial" in 42 bytes is the length 5, five characters and 36 zeros. The
        // field may be 256 at most, or the length would not fit its byte.
        const size_t length = std::min(text.size(), field - 1);
        U8(uint8_t(length));
        Raw(reinterpret_cast<const uint8_t*>(text.data()), length);
        fBytes.insert(fBytes.end(), field - 1 - length, 0);
    }
    // Leaves a zero where the length goes and returns its position for EndChunk to fill in. A
    // position is kept rather than a pointer because the vector moves its bytes as it grows.
    // Chunks may nest if the inner one is ended first.
    size_t BeginChunk(uint32_t id)
    {
        W32(id);
        const size_t at = fBytes.size();
        W32(0);
        return at;
    }
    void EndChunk(size_t at)
    {
        // The length counts neither its own four bytes nor the padding: five bytes of text are
        // stored with length 5 and take six. A nested chunk's padding does count in the group
        // around it.
        const uint32_t length = uint32_t(fBytes.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            fBytes[at + size_t(i)] = uint8_t(length >> (8 * i));
        if (length % 2 != 0)
            U8(0);
    }
    std::vector<uint8_t>& Bytes() { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

// --- reading, either order ---

class Reader {
public:
    // Borrows the bytes, which must outlive the reader. Reading past the end gives zeros instead
    // of an error, so callers that must refuse short data ask Has first.
    Reader(const uint8_t* bytes, size_t size, bool bigEndian) : fBytes(bytes), fSize(size), fBig(bigEndian) {}
    // The first test keeps the unsigned subtraction from wrapping.
    bool Has(size_t n) const { return fAt <= fSize && fSize - fAt >= n; }
    size_t Left() const { return fAt <= fSize ? fSize - fAt : 0; }
    uint8_t U8() { return Has(1) ? fBytes[fAt++] : uint8_t(0); }
    int16_t W16()
    {
        // A word that is cut short uses up what is left, so the reads after it give zero as well
        // instead of a stray byte.
        if (!Has(2))
            return fAt = fSize, int16_t(0);
        const uint8_t a = fBytes[fAt];
        const uint8_t b = fBytes[fAt + 1];
        fAt += 2;
        return int16_t(fBig ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a));
    }
    uint32_t W32()
    {
        if (!Has(4))
            return fAt = fSize, 0u;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Held as unsigned 32 bits, since shifting a byte by 24 in a signed int could
            // overflow.
            const uint32_t byte = fBytes[fAt + size_t(i)];
            value |= fBig ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        fAt += 4;
        return value;
    }
    void Raw(uint8_t* out, size_t n)
    {
        // The output is filled to n bytes in any case: what the data lacks becomes zeros.
        const size_t take = std::min(n, Left());
        if (take > 0)
            std::memcpy(out, fBytes + fAt, take);
        std::memset(out + take, 0, n - take);
        fAt += take;
    }
    LabelRect Rect()
    {
        LabelRect r;
        r.top = W16();
        r.left = W16();
        r.bottom = W16();
        r.right = W16();
        return r;
    }
    std::string PString(size_t field)
    {
        // Takes the whole field whatever the text's length, which keeps the next read in place. A
        // length byte beyond the field is cut: 200 in a field of 42 gives 41 characters. The field
        // must be at least 1.
        std::vector<uint8_t> raw(field);
        Raw(raw.data(), field);
        const size_t length = std::min<size_t>(raw[0], field - 1);
        return std::string(reinterpret_cast<const char*>(raw.data() + 1), length);
    }
    void Skip(size_t n) { fAt += std::min(n, Left()); }

private:
    const uint8_t* fBytes;
    size_t fSize;
    size_t fAt = 0;
    bool fBig;
};

LabelRect Moved(LabelRect r, int16_t dh, int16_t dv)
{
    r.left = int16_t(r.left + dh);
    r.right = int16_t(r.right + dh);
    r.top = int16_t(r.top + dv);
    r.bottom = int16_t(r.bottom + dv);
    return r;
}

// The order here is the file's layout; ReadBloc reads the same sequence, and the two must change
// together.
void WriteBloc(Writer& w, const LabelDocument& d)
{
    for (const LabelRect* r : {&d.portraitPreview, &d.landscapePreview, &d.paper, &d.page, &d.previewBlock,
             &d.labelOutline, &d.editingArea})
        w.Rect(*r);
    w.U8(d.marginsMode);
    w.U8(d.landscape);
    w.U8(d.fillDownFirst);
    w.U8(d.methodPerLabel);
    for (const int16_t value : {d.currentTool, d.dropHighlight, d.lastClicked, d.labelWidth, d.labelHeight,
             d.firstLabel, d.labelsDown, d.labelsAcross, d.topMargin, d.bottomMargin, d.leftMargin, d.rightMargin,
             d.horizontalGap, d.verticalGap, d.labelsPerRecord, d.formNumber})
        w.W16(value);
    w.PString(d.formName, kNameField);
    w.PString(d.reservedName, kNameField);
    w.PString(d.methodName, kNameField);
    for (const int32_t value : d.reservedValues)
        w.W32(uint32_t(value));
    // The unit is stored 3 higher, unit 1 as 4, and ReadBloc takes the 3 off again.
    w.W32(uint32_t(d.unit) + 3u);
    w.PString(d.documentName, kDocumentNameField);
}

void WriteElem(Writer& w, const LabelObject& o)
{
    // Bounds are stored relative to the label's origin; ReadElem adds the origin back for this
    // version alone.
    w.Rect(Moved(o.bounds, int16_t(-kLabelOriginLeft), int16_t(-kLabelOriginTop)));
    w.Raw(o.framePattern, 8);
    w.Raw(o.fillPattern, 8);
    w.U8(o.style);
    // The length alone is stored here; the characters go in the TEXT chunk before the element.
    w.W16(int16_t(o.text.size()));
    w.PString(o.format, kNameField);
    w.PString(o.fontName, kNameField);
    for (const int16_t value : {o.font, o.thickness, o.frameColour, o.frameBackground, o.reserved, o.size,
             o.justification, o.kind, o.textColour, o.fillBackground, o.fieldType, int16_t(o.fields.size())})
        w.W16(value);
    for (const int32_t value : o.reservedValues)
        w.W32(uint32_t(value));
}

// What a chunk before an 'Elem' left for it.
struct Pending {
    // Filled as the chunks are met and emptied once an element has been read, so a picture, list
    // or text cannot pass on to a later element.
    bool hasPicture = false;
    bool hasFields = false;
    bool hasText = false;
    std::vector<uint8_t> picture;
    std::vector<LabelFieldRef> fields;
    std::string text;
};

bool ReadBloc(Reader& r, int16_t version, LabelDocument* d)
{
    // Before version 67 the settings also hold the 120-byte print record, between the method's
    // name and the reserved values: 610 bytes instead of 490. The size is tested before the
    // document is touched.
    const size_t needed = version == kFileVersion ? kBlocBytes : kBlocBytes + kOldPrintRecordBytes;
    if (!r.Has(needed))
        return false;
    for (LabelRect* rect : {&d->portraitPreview, &d->landscapePreview, &d->paper, &d->page, &d->previewBlock,
             &d->labelOutline, &d->editingArea})
        *rect = r.Rect();
    d->marginsMode = r.U8();
    d->landscape = r.U8();
    d->fillDownFirst = r.U8();
    d->methodPerLabel = r.U8();
    for (int16_t* value : {&d->currentTool, &d->dropHighlight, &d->lastClicked, &d->labelWidth, &d->labelHeight,
             &d->firstLabel, &d->labelsDown, &d->labelsAcross, &d->topMargin, &d->bottomMargin, &d->leftMargin,
             &d->rightMargin, &d->horizontalGap, &d->verticalGap, &d->labelsPerRecord, &d->formNumber})
        *value = r.W16();
    d->formName = r.PString(kNameField);
    d->reservedName = r.PString(kNameField);
    d->methodName = r.PString(kNameField);
    if (version != kFileVersion) {
        d->printRecord.assign(kOldPrintRecordBytes, 0);
        r.Raw(d->printRecord.data(), kOldPrintRecordBytes);
    }
    for (int32_t& value : d->reservedValues)
        value = int32_t(r.W32());
    d->unit = int32_t(r.W32() - 3u);
    d->documentName = r.PString(kDocumentNameField);
    // What is not kept in the file starts afresh.
    d->portraitPreview = d->landscapePreview = d->editingArea = LabelRect{};
    d->previewScale = d->editingZoom = 1.0;
    d->areaFocused = d->areaDrawn = d->previewDrawn = 0;
    // The tool, the highlight and the last click were read above to keep the words after them in
    // place; the file's values are dropped here.
    d->currentTool = 1;
    d->dropHighlight = -1;
    d->lastClicked = -1;
    return true;
}

// Builds one object from its chunk and from the blocks pending before it. The oldest version has
// its text and fields inside the element, the later ones in those blocks.
bool ReadElem(Reader& r, int16_t version, Pending& pending, LabelObject* o)
{
    *o = LabelObject();
    int16_t textLength = 0;
    int16_t fieldCount = 0;
    if (version == kOldestVersion) {
        if (!r.Has(kOldElemBytes))
            return false;
        // The oldest version's bounds move 45 to the right and not down: a left edge of 10 becomes
        // 55.
        o->bounds = Moved(r.Rect(), 45, 0);
        r.Raw(o->framePattern, 8);
        r.Raw(o->fillPattern, 8);
        o->style = r.U8();
        o->text = r.PString(256);
        textLength = int16_t(o->text.size());
        o->format = r.PString(kNameField);
        o->fontName = r.PString(kNameField);
        for (int16_t* value : {&o->font, &o->thickness, &o->frameColour, &o->frameBackground, &o->reserved,
                 &o->size, &o->justification, &o->kind, &o->textColour, &o->fillBackground, &o->fieldType})
            *value = r.W16();
        // Five pairs are read whatever they hold, so that the reader passes their 20 bytes; pairs
        // with table 0 are left out and the list closes up. (2,1), (0,0), (2,3) gives two fields.
        for (int i = 0; i < 5; ++i) {
            LabelFieldRef ref;
            ref.table = r.W16();
            ref.field = r.W16();
            if (ref.table != 0)
                o->fields.push_back(ref);
        }
        fieldCount = int16_t(o->fields.size());
    } else {
        if (!r.Has(kElemBytes))
            return false;
        o->bounds = r.Rect();
        // Version 65 has its bounds used as stored, while version 67 stores them relative to the
        // label's origin.
        if (version == kFileVersion)
            o->bounds = Moved(o->bounds, kLabelOriginLeft, kLabelOriginTop);
        r.Raw(o->framePattern, 8);
        r.Raw(o->fillPattern, 8);
        o->style = r.U8();
        textLength = r.W16();
        o->format = r.PString(kNameField);
        o->fontName = r.PString(kNameField);
        for (int16_t* value : {&o->font, &o->thickness, &o->frameColour, &o->frameBackground, &o->reserved,
                 &o->size, &o->justification, &o->kind, &o->textColour, &o->fillBackground, &o->fieldType,
                 &fieldCount})
            *value = r.W16();
    }
    for (int32_t& value : o->reservedValues)
        value = int32_t(r.W32());
    // The blocks before the element belong to it when its kind takes them.
    if (pending.hasPicture && o->kind == kLabelPicture)
        o->picture = std::move(pending.picture);
    // The oldest version has filled its text and fields already, so pending blocks must not
    // replace them.
    if (version != kOldestVersion) {
        if (pending.hasFields && o->kind == kLabelField && version >= kVersionWithFieldLists)
            o->fields = std::move(pending.fields);
        // Text and field objects take the text; a TEXT chunk before another kind is dropped with
        // the rest of the pending data.
        if (pending.hasText && (o->kind == kLabelText || o->kind == kLabelField))
            o->text = std::move(pending.text);
        // A count or length beyond what its chunk held is cut to the chunk.
        if (fieldCount >= 0 && size_t(fieldCount) < o->fields.size())
            o->fields.resize(size_t(fieldCount));
        if (textLength >= 0 && size_t(textLength) < o->text.size())
            o->text.resize(size_t(textLength));
    }
    pending = Pending();
    return true;
}

// Walks the group's chunks over a copy of the document and replaces the caller's document at the
// end, so a refused file leaves it as it was. The description must come first, and an object's
// picture, fields and text come before its element. Chunks with an unknown identifier are skipped.
int16_t ReadNewLayout(const uint8_t* bytes, size_t size, LabelDocument* document, std::string* reason)
{
    // Twelve bytes hold the group's identifier, its length and the form type; the subtraction of 8
    // below relies on this test.
    if (size < 12) {
        *reason = "the label document is too short";
        return kLabelErrDamaged;
    }
    bool big = false;
    if (std::memcmp(bytes, "FORM", 4) == 0)
        big = true;
    else if (std::memcmp(bytes, "MROF", 4) != 0) {
        *reason = "the file is not a label document (no FORM group)";
        return kLabelErrDamaged;
    }
    Reader header(bytes, size, big);
    (void)header.W32();   // the identifier, compared above
    const uint32_t groupLength = header.W32();
    // The length counts from the form type on, so it is at least 4 and at most the size less 8: 92
    // in a file of 100 bytes.
    if (groupLength < 4 || groupLength > size - 8) {
        *reason = "the label document's group length is wrong";
        return kLabelErrDamaged;
    }
    if (header.W32() != Id("ETIK")) {
        *reason = "the group is not a label document (form type is not ETIK)";
        return kLabelErrDamaged;
    }
    LabelDocument d = *document;
    size_t at = 12;
    // Bytes after the group's own end are not looked at.
    const size_t end = 8 + size_t(groupLength);
    int16_t version = 0;
    int32_t announced = -1;
    bool described = false;
    bool settingsRead = false;
    bool printRead = false;
    // The caller's print record is set aside so that an empty one in the copy means that the file
    // has brought none yet. It is put back at the end if the file has none.
    std::vector<uint8_t> setAsidePrint = std::move(d.printRecord);
    d.printRecord.clear();
    Pending pending;
    while (at + 8 <= end) {
        Reader chunkHeader(bytes + at, 8, big);
        const uint32_t id = chunkHeader.W32();
        const uint32_t length = chunkHeader.W32();
        // Compared with the room left rather than added to the position, so that a huge length
        // cannot wrap round where size_t has 32 bits.
        if (length > end - at - 8) {
            *reason = "a chunk of the label document runs past its end";
            return kLabelErrDamaged;
        }
        const uint8_t* data = bytes + at + 8;
        Reader r(data, length, big);
        if (id == Id("Desc")) {
            if (length < 4) {
                *reason = "the label document's description is too short";
                return kLabelErrDamaged;
            }
            version = r.W16();
            const int16_t count = r.W16();
            // Leaving the loop here keeps "described" as it was: if this is the first description,
            // the file is refused below for having none.
            if ((version != kFileVersion && version != kVersionWithFieldLists && version != kOldestVersion)
                || count < 0 || count > kMaxLabelObjects) {
                // A version or count this client does not know: what was read stays.
                break;
            }
            described = true;
            announced = count;
            // Object 0 is the template, taken from the document being replaced or made new. The
            // file's objects follow from index 1, and the earlier ones are dropped.
            const LabelObject first = d.objects.empty() ? LabelTemplateObject() : d.objects[0];
            d.objects.assign(1, first);
        } else if (!described) {
            // Nothing is taken before the description.
        } else if (id == Id("Bloc")) {
            if (!ReadBloc(r, version, &d)) {
                *reason = "the label document's settings are too short";
                return kLabelErrDamaged;
            }
            settingsRead = true;
            // ReadBloc fills the print record for the versions before 67; this notes that the file
            // brought it.
            if (!d.printRecord.empty())
                printRead = true;
        } else if (id == Id("PRNT")) {
            // The first print record met is kept, so a PRNT chunk does not replace one read with
            // the settings. An empty chunk counts as read too.
            if (d.printRecord.empty()) {
                d.printRecord.assign(data, data + length);
                printRead = true;
            }
        } else if (id == Id("PICT")) {
            pending.hasPicture = true;
            // In a big-endian file the swap below turns the words little-endian, which is how
            // WriteLabelDocument expects to copy them out again. A picture of seven bytes has
            // three pairs swapped and its last byte left.
            pending.picture.assign(data, data + length);
            // Its first ten bytes are five words in the writer's order.
            if (big)
                for (size_t i = 0; i + 1 < std::min<size_t>(10, pending.picture.size()); i += 2)
                    std::swap(pending.picture[i], pending.picture[i + 1]);
        } else if (id == Id("FFTS")) {
            if (version >= kVersionWithFieldLists) {
                pending.hasFields = true;
                // A second list before the same element replaces the first. Bytes that do not make
                // a whole pair are ignored: a length of 10 gives two pairs.
                pending.fields.clear();
                for (uint32_t i = 0; i + 4 <= length; i += 4) {
                    LabelFieldRef ref;
                    ref.table = r.W16();
                    ref.field = r.W16();
                    pending.fields.push_back(ref);
                }
            }
        } else if (id == Id("TEXT")) {
            pending.hasText = true;
            // The chunk's length ends the text, as no terminator is stored.
            pending.text.assign(reinterpret_cast<const char*>(data), length);
        } else if (id == Id("Elem")) {
            if (d.ObjectCount() >= announced) {
                // The elements the description counts are read; what follows is not.
                pending = Pending();
                // The step must be repeated here, because continue passes over the one at the
                // loop's end and the walk would stay on this chunk.
                at += 8 + size_t(length) + (length % 2);
                continue;
            }
            LabelObject object;
            if (!ReadElem(r, version, pending, &object)) {
                *reason = "an object of the label document is too short";
                return kLabelErrDamaged;
            }
            d.objects.push_back(std::move(object));
        }
        // Steps over the header, the data and the padding byte that the length leaves out: a chunk
        // of length 5 advances 14 bytes.
        at += 8 + size_t(length) + (length % 2);
    }
    if (!described) {
        *reason = "the label document has no description";
        return kLabelErrDamaged;
    }
    // Without settings the label sizes would silently remain those of the document being replaced.
    if (!settingsRead && announced >= 0) {
        *reason = "the label document has no settings";
        return kLabelErrDamaged;
    }
    if (!printRead)
        d.printRecord = std::move(setAsidePrint);
    // Counts a damaged file brings are kept within what printing can lay out.
    d.labelsAcross = std::clamp<int16_t>(d.labelsAcross, 1, kMaxLabelsAcrossOrDown);
    d.labelsDown = std::clamp<int16_t>(d.labelsDown, 1, kMaxLabelsAcrossOrDown);
    // A record prints at least one label, whatever the file holds.
    d.labelsPerRecord = std::max<int16_t>(d.labelsPerRecord, 1);
    for (LabelObject& object : d.objects)
        object.selected = object.mark = 0;
    *document = std::move(d);
    return 0;
}

// The older records are big-endian whatever the host: the bytes 01 0F give 271. The caller must
// know that both bytes are there.
int16_t BigWord(const uint8_t* bytes, size_t at)
{
    return int16_t(uint16_t(bytes[at] << 8 | bytes[at + 1]));
}

} // namespace

LabelDocument* CurrentLabelDocument()
{
    return sCurrent.get();
}

// Gives the object kept at index 0 of a document's list, with its patterns' bits all set. The
// readers fall back on it when a document has no objects yet.
LabelObject LabelTemplateObject()
{
    LabelObject o;
    o.bounds = LabelRect{0, 0, 1, 1};
    std::memset(o.framePattern, 0xFF, sizeof o.framePattern);
    std::memset(o.fillPattern, 0xFF, sizeof o.fillPattern);
    o.font = 1;
    o.fontName = "Liberation Sans";
    o.size = 9;
    o.justification = 2;
    o.kind = kLabelText;
    return o;
}

// Replaces the current document, so references to the earlier one are no longer valid after this
// call.
LabelDocument& NewLabelDocument()
{
    sCurrent = std::make_unique<LabelDocument>();
    LabelDocument& d = *sCurrent;
    int32_t width = 0;
    int32_t height = 0;
    // When the paper's size cannot be had, paper and page keep their initial values, and the
    // margins below are computed from those.
    if (PrintPaperSize(CurrentPrintSettings(), &width, &height)) {
        PrintRectangle page;
        GetPrintableRect(&page);
        // Rectangles are given as top, left, bottom, right, hence the height before the width.
        d.paper = LabelRect{0, 0, int16_t(height), int16_t(width)};
        d.page = LabelRect{int16_t(page.top), int16_t(page.left), int16_t(page.bottom), int16_t(page.right)};
    }
    // The margins are the strips between paper and printable page: a paper from 0 to 842 and a
    // page from 18 to 824 give 18 at the top and 18 at the bottom.
    d.topMargin = int16_t(d.page.top - d.paper.top);
    d.leftMargin = int16_t(d.page.left - d.paper.left);
    d.rightMargin = int16_t(d.paper.right - d.page.right);
    d.bottomMargin = int16_t(d.paper.bottom - d.page.bottom);
    d.objects.assign(1, LabelTemplateObject());
    return d;
}

void DisposeLabelDocument()
{
    sCurrent.reset();
}

// With recompute false the label's size stays as set; the first label is still limited and the
// layout marked as changed.
void ComputeLabelSize(LabelDocument& d, bool recompute)
{
    if (recompute) {
        const int32_t paperHeight = d.paper.bottom - d.paper.top;
        const int32_t paperWidth = d.paper.right - d.paper.left;
        int32_t availableHeight = paperHeight - d.topMargin - d.bottomMargin;
        int32_t availableWidth = paperWidth - d.leftMargin - d.rightMargin;
        // In landscape the label's height is taken from the paper's width and its left and right
        // margins, and the width from the other two.
        if (d.landscape != 0) {
            availableHeight = paperWidth - d.leftMargin - d.rightMargin;
            availableWidth = paperHeight - d.topMargin - d.bottomMargin;
        }
        // At least 1, so that the divisions below cannot be by zero.
        const int32_t down = std::max<int16_t>(d.labelsDown, 1);
        const int32_t across = std::max<int16_t>(d.labelsAcross, 1);
        // The gaps lie between labels, one fewer than the labels: 800 points for 8 labels with
        // gaps of 10 give (800 - 70) / 8 = 91, the fraction dropped.
        d.labelHeight = int16_t((availableHeight - d.verticalGap * (down - 1)) / down);
        d.labelWidth = int16_t((availableWidth - d.horizontalGap * (across - 1)) / across);
    }
    // The first label cannot lie beyond the sheet: on 3 across and 8 down, 30 becomes 24.
    d.firstLabel = int16_t(std::min<int32_t>(int32_t(d.labelsAcross) * d.labelsDown, d.firstLabel));
    d.layoutChanged = 1;
}

// Unit 1 is points, 2 millimetres, 3 centimetres and 4 inches, at 72 points to the inch. The
// result is cut, not rounded, to a tenth for millimetres and a hundredth for the last two: 100
// points give 35.2, 3.52 or 1.38. An unknown unit gives 0.
double PointsToLabelUnit(double v, int16_t unit)
{
    switch (unit) {
    case 1:
        return v;
    case 2:
        return std::trunc(v * 25.4 * (1.0 / 72) * 10) * 0.1;
    case 3:
        return std::trunc(v * 2.54 * (1.0 / 72) * 100) * 0.01;
    case 4:
        return std::trunc(v * (1.0 / 72) * 100) * 0.01;
    default:
        return 0;
    }
}

// Points are rounded, while the other units are cut to whole points. The two conversions are
// therefore not exact inverses: 100 points shown as 35.2 millimetres come back as 99.
int32_t LabelUnitToPoints(double v, int16_t unit)
{
    switch (unit) {
    case 1:
        return int32_t(std::lround(v));
    case 2:
        return int32_t(std::trunc(v * 72 * 0.03937007874015748));
    case 3:
        return int32_t(std::trunc(v * 72 * 0.39370078740157477));
    case 4:
        return int32_t(std::trunc(v * 72));
    default:
        return 0;
    }
}

std::vector<uint8_t> WriteLabelDocument(const LabelDocument& d)
{
    Writer w;
    // The group stays open round the other chunks and is ended last, when its length is known.
    const size_t group = w.BeginChunk(Id("FORM"));
    w.W32(Id("ETIK"));
    size_t chunk = w.BeginChunk(Id("Desc"));
    w.W16(kFileVersion);
    w.W16(d.ObjectCount());
    w.EndChunk(chunk);
    chunk = w.BeginChunk(Id("Bloc"));
    WriteBloc(w, d);
    w.EndChunk(chunk);
    if (!d.printRecord.empty()) {
        chunk = w.BeginChunk(Id("PRNT"));
        w.Raw(d.printRecord.data(), d.printRecord.size());
        w.EndChunk(chunk);
    }
    // Starts at 1 because object 0 is the template, which is not written.
    for (size_t i = 1; i < d.objects.size(); ++i) {
        const LabelObject& o = d.objects[i];
        // Picture, fields and text go before their element, since ReadElem gives an element what
        // was pending when it came.
        if (o.kind == kLabelPicture && !o.picture.empty()) {
            chunk = w.BeginChunk(Id("PICT"));
            w.Raw(o.picture.data(), o.picture.size());
            w.EndChunk(chunk);
        }
        if (!o.fields.empty()) {
            chunk = w.BeginChunk(Id("FFTS"));
            for (const LabelFieldRef& ref : o.fields) {
                w.W16(ref.table);
                w.W16(ref.field);
            }
            w.EndChunk(chunk);
        }
        if (!o.text.empty()) {
            chunk = w.BeginChunk(Id("TEXT"));
            w.Raw(reinterpret_cast<const uint8_t*>(o.text.data()), o.text.size());
            w.EndChunk(chunk);
        }
        chunk = w.BeginChunk(Id("Elem"));
        WriteElem(w, o);
        w.EndChunk(chunk);
    }
    w.EndChunk(group);
    // Moves the bytes out of the writer, which is not used again.
    return std::move(w.Bytes());
}

int16_t ReadLabelDocument(const uint8_t* bytes, size_t size, LabelDocument* document, std::string* reason)
{
    std::string scratch;
    // A caller may pass null for the reason; the readers below write to it unconditionally and get
    // a local string then.
    std::string& why = reason != nullptr ? *reason : scratch;
    // A document that happens to have an older record's size is still read
    // as the document it is: an older record never begins with a group.
    const bool group = size >= 4 && (std::memcmp(bytes, "FORM", 4) == 0 || std::memcmp(bytes, "MROF", 4) == 0);
    // An older record has no identifier and is known by its size alone.
    if (!group && (size == kOldLabelRecordShort || size == kOldLabelRecordLong))
        return ConvertOldLabelRecord(bytes, size, document, &why) ? int16_t(0) : kLabelErrDamaged;
    return ReadNewLayout(bytes, size, document, &why);
}

// Builds a document from an older record's counts and lines of fields, taking paper and page from
// the document passed in. That one is replaced at the end, so a refusal leaves it unchanged.
// Unlike in ReadLabelDocument, the reason must not be null.
bool ConvertOldLabelRecord(const uint8_t* bytes, size_t size, LabelDocument* document, std::string* reason)
{
    if (size != kOldLabelRecordShort && size != kOldLabelRecordLong) {
        *reason = "an older label record has 978 or 986 bytes";
        return false;
    }
    const int16_t lines = BigWord(bytes, 0);
    const int16_t down = BigWord(bytes, 134);
    const int16_t across = BigWord(bytes, 136);
    // Twenty lines of 42 bytes from offset 138 end at 978, the short record's size, so this limit
    // keeps the reads below inside the record.
    if (lines < 0 || lines > 20) {
        *reason = "the older label record has " + std::to_string(lines) + " lines (at most 20)";
        return false;
    }
    // Also keeps the divisions by these counts below from being by zero.
    if (down < 1 || down > kMaxLabelsAcrossOrDown || across < 1 || across > kMaxLabelsAcrossOrDown) {
        *reason = "the older label record has labels " + std::to_string(across) + " across and "
            + std::to_string(down) + " down (1 to 25 each)";
        return false;
    }
    LabelDocument d = *document;
    const bool isLong = size == kOldLabelRecordLong;
    // The long record adds eight bytes with font, size, style and labels per record; a short one
    // gets font 1, size 9, no style and one label.
    const int16_t font = isLong ? BigWord(bytes, 978) : int16_t(1);
    const int16_t fontSize = isLong ? BigWord(bytes, 980) : int16_t(9);
    const uint8_t style = isLong ? bytes[982] : uint8_t(0);
    const int16_t perRecord = isLong ? BigWord(bytes, 984) : int16_t(1);
    const LabelObject first = d.objects.empty() ? LabelTemplateObject() : d.objects[0];
    d.objects.assign(1, first);
    d.horizontalGap = d.verticalGap = 0;
    d.firstLabel = 1;
    d.reservedName.clear();
    d.landscape = d.fillDownFirst = d.methodPerLabel = 0;
    d.methodName.clear();
    d.areaFocused = d.areaDrawn = d.previewDrawn = d.layoutChanged = 0;
    d.dropHighlight = d.lastClicked = 0;
    d.formNumber = -1;
    d.formName.clear();
    d.currentTool = 1;
    d.labelsDown = down;
    d.labelsAcross = across;
    d.labelsPerRecord = std::max<int16_t>(perRecord, 1);
    d.printRecord.assign(bytes + 6, bytes + 6 + kOldPrintRecordBytes);
    // The margins are the printer's, not the record's own.
    d.topMargin = int16_t(d.page.top - d.paper.top);
    d.leftMargin = int16_t(d.page.left - d.paper.left);
    d.rightMargin = int16_t(d.paper.right - d.page.right);
    d.bottomMargin = int16_t(d.paper.bottom - d.page.bottom);
    const int32_t pageHeight = d.page.bottom - d.page.top;
    const int32_t pageWidth = d.page.right - d.page.left;
    // The page is shared out evenly, as these records have no gaps: a height of 800 with 8 labels
    // down gives 100.
    d.labelHeight = int16_t(pageHeight / down);
    d.labelWidth = int16_t(pageWidth / across);
    d.editingZoom = 1.0;
    d.labelOutline = LabelRect{kLabelOriginTop, kLabelOriginLeft, int16_t(kLabelOriginTop + d.labelHeight),
        int16_t(kLabelOriginLeft + d.labelWidth)};
    d.reservedValues[0] = bytes[2];
    d.reservedValues[1] = BigWord(bytes, 4);
    // The line height of the record's font: ascent, descent and leading of a
    // size-point face, and 2.
    const int32_t h = fontSize + fontSize / 4 + 2;
    const int32_t n = lines;
    // The free height per space, in hundredths to keep precision in whole numbers. For a label 100
    // high with three lines of size 9, h is 13, step is (100 - 39) * 100 / 4 = 1525 and gap is (13
    // + 15) / 2 = 14. When the lines do not fit, step is negative and they move closer together.
    const int32_t step = n > 0 ? (d.labelHeight - h * n) * 100 / (n + 1) : 0;
    const int32_t gap = (h + step / 100) / 2;
    int32_t top = d.labelOutline.top;
    for (int32_t line = 0; line < n; ++line) {
        // Advances before the count is looked at, so a line without fields still keeps its place
        // on the label.
        top += gap;
        // A line's entry holds its count, ten field numbers from byte 2 and ten table numbers from
        // byte 22. The second line starts at 180; the limit of 10 keeps the reads inside the
        // entry.
        const size_t entry = 138 + size_t(line) * 42;
        const int16_t count = std::clamp<int16_t>(BigWord(bytes, entry), 0, 10);
        if (count == 0)
            continue;
        LabelObject o;
        o.selected = 1;
        o.thickness = 1;
        o.frameColour = 255;
        o.style = style;
        o.font = font;
        o.size = fontSize;
        o.justification = 0;
        o.kind = kLabelField;
        o.textColour = 271;
        o.fillBackground = 0;
        o.fontName = first.fontName;
        for (int16_t i = 0; i < count; ++i) {
            LabelFieldRef ref;
            ref.field = BigWord(bytes, entry + 2 + size_t(i) * 2);
            ref.table = BigWord(bytes, entry + 22 + size_t(i) * 2);
            o.fields.push_back(ref);
        }
        // Begins 10 inside the label's left edge and is 180 wide, or less where the label ends
        // sooner.
        o.bounds = LabelRect{int16_t(top), int16_t(d.labelOutline.left + 10), int16_t(top + h),
            int16_t(std::min<int32_t>(d.labelOutline.right, d.labelOutline.left + 10 + 3 * 60))};
        d.objects.push_back(std::move(o));
    }
    *document = std::move(d);
    return true;
}

bool ReadStandardLabelFormat(const uint8_t* bytes, size_t size, StandardLabelFormat* out)
{
    // Eight words and the length byte of the name make 17 bytes, the least a format can have.
    if (size < 17)
        return false;
    // The resource's words come in the host's order (its file is
    // big-endian; loading converts them).
    StandardLabelFormat f;
    int16_t words[8] = {};
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for
    // words.
    std::memcpy(words, bytes, sizeof words);
    f.labelsDown = words[0];
    f.labelsAcross = words[1];
    f.labelWidth = words[2];
    f.labelHeight = words[3];
    f.leftMargin = words[4];
    f.topMargin = words[5];
    f.horizontalGap = words[6];
    f.verticalGap = words[7];
    // The name is cut to the bytes present: a length of 10 in a resource of 20 bytes gives 3
    // characters.
    const size_t length = std::min<size_t>(bytes[16], size - 17);
    f.name.assign(reinterpret_cast<const char*>(bytes + 17), length);
    // Formats with counts outside the limits or an empty label are refused, and the caller's
    // output is then left alone.
    if (f.labelsDown < 1 || f.labelsDown > kMaxLabelsAcrossOrDown || f.labelsAcross < 1
        || f.labelsAcross > kMaxLabelsAcrossOrDown || f.labelWidth < 1 || f.labelHeight < 1)
        return false;
    *out = std::move(f);
    return true;
}

std::vector<StandardLabelFormat> StandardLabelFormats()
{
    constexpr uint32_t kFormatType = 0x4574694Bu;   // 'EtiK'
    // The formats are numbered from 128 on.
    constexpr int16_t kFirstFormat = 128;
    constexpr int16_t kLastFormat = 255;
    std::vector<StandardLabelFormat> formats;
    // Numbers without a resource are passed over, so gaps do not end the search, and the formats
    // come out in the order of their numbers.
    for (int16_t id = kFirstFormat; id <= kLastFormat; ++id) {
        Handle resource = TbGetResource(kFormatType, id);
        // A handle can exist while its contents are not in memory; they are loaded then and tested
        // again below.
        if (resource != nullptr && *resource == nullptr)
            TbLoadResource(resource);
        if (resource == nullptr || *resource == nullptr)
            continue;
        StandardLabelFormat format;
        // What is needed is copied out, so the list does not depend on the resource staying
        // loaded. A format that cannot be read is left out without a message.
        if (ReadStandardLabelFormat(reinterpret_cast<const uint8_t*>(*resource), size_t(TbGetHandleSize(resource)), &format))
            formats.push_back(std::move(format));
    }
    return formats;
}

void ApplyStandardLabelFormat(const StandardLabelFormat& f, LabelDocument* d)
{
    d->labelsDown = f.labelsDown;
    d->labelsAcross = f.labelsAcross;
    d->labelWidth = f.labelWidth;
    d->labelHeight = f.labelHeight;
    d->leftMargin = f.leftMargin;
    d->topMargin = f.topMargin;
    d->horizontalGap = f.horizontalGap;
    d->verticalGap = f.verticalGap;
    const int32_t paperHeight = d->paper.bottom - d->paper.top;
    const int32_t paperWidth = d->paper.right - d->paper.left;
    // The right margin is what remains: on paper 595 wide, a left margin of 20, three labels of
    // 180 and two gaps of 5 leave 25. It turns negative if the labels are wider than the paper.
    d->rightMargin = int16_t(paperWidth - f.leftMargin - f.labelsAcross * f.labelWidth
        - (f.labelsAcross - 1) * f.horizontalGap);
    d->bottomMargin = int16_t(paperHeight - f.topMargin - f.labelsDown * f.labelHeight
        - (f.labelsDown - 1) * f.verticalGap);
    // False because the format has set the label's size, which computing it again could change by
    // rounding.
    ComputeLabelSize(*d, false);
}

bool LoadLabelDocumentFile(const std::string& path, std::string* reason)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *reason = "the label document " + path + " cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[8192];
    size_t n = 0;
    // Reading ends once 64 MiB are held, which bounds the memory that a wrong file can take.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < (64u << 20))
        bytes.insert(bytes.end(), buffer, buffer + n);
    // Asked before the file is closed, as the stream cannot be used after that.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *reason = "the label document " + path + " cannot be read";
        return false;
    }
    // The reader needs a document to start from, for its template, paper and page. One made here
    // remains, empty of objects, even if the file is then refused.
    if (CurrentLabelDocument() == nullptr)
        NewLabelDocument();
    if (ReadLabelDocument(bytes.data(), bytes.size(), CurrentLabelDocument(), reason) != 0) {
        *reason = "the label document " + path + " is refused: " + *reason;
        return false;
    }
    // The path used now replaces the name stored in the file, cut to the 255 bytes that its field
    // can hold when saved.
    CurrentLabelDocument()->documentName = path.substr(0, kDocumentNameField - 1);
    return true;
}

bool SaveLabelDocumentFile(const LabelDocument& document, const std::string& path, std::string* reason)
{
    // The bytes are made before the file is opened, because opening it for writing empties an
    // existing one.
    const std::vector<uint8_t> bytes = WriteLabelDocument(document);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *reason = "the label document " + path + " cannot be made";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the test so that it happens after a short write too; it can itself
    // report the failure of bytes still buffered.
    if (std::fclose(file) != 0 || !written) {
        *reason = "the label document " + path + " cannot be written";
        return false;
    }
    return true;
}
