// The quick report document file (.kqr, Mac type 'KQSE'). The current
// layout: the big-endian preface 80 1A 00 02 (signature, version 2), then
// one IFF group FORM 'REPT' in the writer's byte order; the reader tells
// the order from the group's identifier (FORM or MROF). Without the
// signature the file is of the old layout version 0; with the signature
// and another version, version 1. The old layouts are big-endian records:
// an 834-byte header, then per column a record (194 bytes, 174 in version
// 0), its break records (112 bytes each) and, for a formula column, its
// code. Reading resets the document first; a failed IFF read leaves what
// was read so far, the caller resets. Layer: the quick report.
#include "report/CQR_Document.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Output.h"
#include "report/ReportChunks.h"

#include "language/runtime/CodeStructureHooks.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t kPrefaceSignature = 0x801A;
constexpr uint16_t kCurrentVersion = 2;
// Given for fewer than four bytes in all and for an old layout that ends too soon; the IFF path
// reports its own chunk errors.
constexpr int32_t kReadErrStream = -3;
constexpr int32_t kReadErrTable = -1;
// The two layouts treat this limit differently: one more column group in an IFF file is an error,
// while the old layout's loop stops there.
constexpr int32_t kMaxColumnsRead = 4096;

// The order of the fields is fixed by ReadFont and must change in both. The background and
// alternate colours come last because the reader accepts a record that ends after the name.
void WriteFont(ReportChunkWriter& w, uint32_t id, const CQR_FontInfo& font)
{
    w.BeginChunk(id);
    w.WriteLong(font.textColour);
    w.WriteWord(uint16_t(font.familyId));
    w.WriteWord(uint16_t(font.size));
    w.WriteWord(uint16_t(font.justification));
    w.WriteWord(uint16_t(font.style & 0xFF));
    w.WriteString(font.name);
    w.WriteLong(font.background);
    w.WriteLong(uint32_t(font.alternate));
    w.EndChunk();
}

int32_t ReadFont(ReportChunkReader& r, CQR_FontInfo* font)
{
    // The values go through locals, so a record that fails before the end of its name leaves the
    // font as it was.
    uint32_t colour = 0;
    uint16_t family = 0, size = 0, justification = 0, style = 0;
    int32_t error = r.ReadLong(&colour);
    if (error == 0)
        error = r.ReadWord(&family);
    if (error == 0)
        error = r.ReadWord(&size);
    if (error == 0)
        error = r.ReadWord(&justification);
    if (error == 0)
        error = r.ReadWord(&style);
    std::string name;
    if (error == 0)
        error = r.ReadString(&name);
    if (error != 0)
        return error;
    font->textColour = colour;
    font->familyId = int16_t(family);
    font->size = int16_t(size);
    font->justification = int16_t(justification);
    font->style = int16_t(style & 0xFF);
    font->name = name;
    // Defaults go in before the optional tail is read; if that tail is cut short they stay in
    // place and the error is returned.
    font->background = 0xFFFFFF;
    font->alternate = -1;
    if (r.Remaining() == 0)
        return 0;   // a record that ends after the name keeps the default colours
    uint32_t background = 0, alternate = 0;
    error = r.ReadLong(&background);
    if (error == 0)
        error = r.ReadLong(&alternate);
    if (error == 0) {
        font->background = background;
        font->alternate = int32_t(alternate);
    }
    return error;
}

void WriteBorders(ReportChunkWriter& w, uint32_t id, const CQR_BorderSet& set)
{
    w.BeginChunk(id);
    // An entry takes five bytes, one for the line and four for the colour. No count is written, so
    // reader and writer must agree on the number of entries in CQR_BorderSet.
    for (const CQR_BorderEntry& entry : set.entries) {
        w.WriteByte(entry.line);
        w.WriteLong(uint32_t(entry.colour));
    }
    w.EndChunk();
}

int32_t ReadBorders(ReportChunkReader& r, CQR_BorderSet* set)
{
    // Filled apart and assigned at the end, so a chunk that ends early does not leave a mixture of
    // old and new borders.
    CQR_BorderSet read;
    for (CQR_BorderEntry& entry : read.entries) {
        uint32_t colour = 0;
        int32_t error = r.ReadByte(&entry.line);
        if (error == 0)
            error = r.ReadLong(&colour);
        if (error != 0)
            return error;
        entry.colour = int32_t(colour);
    }
    *set = read;
    return 0;
}

void WriteHeaderFooter(ReportChunkWriter& w, uint32_t type, const CQR_HeaderFooter& part)
{
    w.BeginGroup(type);
    w.BeginChunk(ChunkId("Heit"));
    w.WriteWord(uint16_t(part.height));
    w.EndChunk();
    w.BeginChunk(ChunkId("Strs"));
    // The number of texts is not stored; ReadHeaderFooter reads as many as its own part has.
    for (const std::string& text : part.texts)
        w.WriteString(text);
    w.EndChunk();
    // A picture without its first 20 bytes cannot be written in this form and is left out.
    if (part.picture.size() >= 20) {
        w.BeginChunk(ChunkId("PICT"));
        w.WriteWord(uint16_t(part.pictureMode));
        // The size covers the whole picture: for 100 bytes it says 100, followed by ten words and
        // 80 raw bytes.
        w.WriteLong(uint32_t(part.picture.size()));
        // The first 20 bytes go as ten numbers, so that they turn with the
        // byte order.
        for (size_t i = 0; i < 20; i += 2)
            w.WriteWord(uint16_t(part.picture[i] << 8 | part.picture[i + 1]));
        w.WriteRaw(part.picture.data() + 20, part.picture.size() - 20);
        w.EndChunk();
    }
    WriteFont(w, ChunkId("Font"), part.font);
    w.EndGroup();
}

} // namespace

// --- writing ---

int32_t CQR_Document::WriteToBytes(std::vector<uint8_t>* bytes, bool bigEndian) const
{
    // Without bigEndian the file takes this machine's order, which on a big-endian machine comes
    // to the same.
    ReportChunkWriter w(bigEndian || std::endian::native == std::endian::big);
    // Written as single bytes, so the preface reads the same whatever order the group after it
    // has.
    const uint8_t preface[4] = {0x80, 0x1A, 0x00, 0x02};
    w.WriteRaw(preface, 4);
    w.BeginGroup(ChunkId("REPT"));
    w.BeginChunk(ChunkId("Vers"));
    w.WriteLong(0x00010000);
    w.EndChunk();
    w.BeginChunk(ChunkId("Mrgn"));
    // Left, top, right, bottom.
    for (int16_t side = 0; side < 4; ++side)
        w.WriteLong(uint32_t(int32_t(fMargins[side])));
    w.EndChunk();
    WriteHeaderFooter(w, ChunkId("Head"), fHeader);
    WriteHeaderFooter(w, ChunkId("Futr"), fFooter);
    w.BeginChunk(ChunkId("Info"));
    w.WriteLong(uint32_t(fReportKind));
    w.WriteLong(uint32_t(int32_t(fTableNumber)));
    w.WriteLong(uint32_t(int32_t(fBreakLevelCount)));
    w.WriteByte(fWithFrame ? 1 : 0);
    w.EndChunk();
    if (!fSortOrder.empty()) {
        w.BeginChunk(ChunkId("Sort"));
        for (int16_t entry : fSortOrder)
            w.WriteWord(uint16_t(entry));
        w.EndChunk();
    }
    int32_t error = 0;
    for (const auto& column : fColumns) {
        w.BeginGroup(ChunkId("Col "));
        WriteFont(w, ChunkId("Tfon"), column->titleFont);
        WriteFont(w, ChunkId("Lfon"), column->dataFont);
        w.BeginChunk(ChunkId("Info"));
        w.WriteWord(uint16_t(column->fixedWidth));
        w.WriteByte(column->autoWidth ? 1 : 0);
        w.WriteByte(column->reservedFlag ? 1 : 0);
        w.WriteByte(column->showRepeatedValues ? 1 : 0);
        w.WriteByte(column->hidden ? 1 : 0);
        w.WriteString(column->title);
        w.WriteString(column->format);
        w.WriteByte(column->hideTitleRow ? 1 : 0);
        w.WriteByte(column->hideDetailRows ? 1 : 0);
        w.EndChunk();
        // Break groups lie inside their column's group, as ReadBreakGroup adds each one to the
        // column appended last.
        for (const CQR_BreakLine& line : column->breakLines) {
            w.BeginGroup(ChunkId("Brek"));
            WriteFont(w, ChunkId("Font"), line.font);
            w.BeginChunk(ChunkId("Info"));
            w.WriteString(line.text);
            w.WriteWord(line.operators);
            w.WriteByte(line.hidden ? 1 : 0);
            w.WriteWord(uint16_t(line.spacing));
            w.EndChunk();
            WriteBorders(w, ChunkId("Brdr"), line.borders);
            w.EndGroup();
        }
        // After a first error no further source is written. The loop still runs to its end, but
        // the buffer is then dropped.
        if (column->source && error == 0)
            error = column->source->Write(w);
        WriteBorders(w, ChunkId("TBrd"), column->titleBorders);
        WriteBorders(w, ChunkId("Brdr"), column->dataBorders);
        w.EndGroup();
    }
    if (error == 0 && fOutput)
        error = fOutput->WriteOutputChunk(w);
    // The record's bytes go out as they lie in memory, not turned to the writer's order; for that
    // reason the reader takes them only from a file in its own order.
    if (error == 0 && fOutput && fOutput->GetPrintRecord() != nullptr) {
        Handle record = fOutput->GetPrintRecord();
        w.BeginChunk(ChunkId("PRNT"));
        w.WriteRaw(reinterpret_cast<const uint8_t*>(*record), size_t(TbGetHandleSize(record)));
        w.EndChunk();
    }
    w.EndGroup();
    // The caller's vector is touched only on success, so a failed write leaves its former
    // contents.
    if (error != 0)
        return error;
    *bytes = std::move(w.Bytes());
    return 0;
}

// --- reading ---

class CQR_DocumentIFFReader {
public:
    // Document and bytes are held by reference and must outlive the reader.
    CQR_DocumentIFFReader(CQR_Document& document, const std::vector<uint8_t>& bytes)
        : fDoc(document), fBytes(bytes), fReader(bytes.data(), bytes.size())
    {
    }
    int32_t ReadIff();
    int32_t ReadOld(int32_t version);
    ~CQR_DocumentIFFReader()
    {
        // Frees a print record that was read but never handed to an output, as after an error or
        // in a document without one.
        if (fPrintRecord != nullptr)
            TbDisposeHandle(fPrintRecord);
    }

private:
    int32_t ReadGroup(ReportChunk& group);
    int32_t ReadDocumentChunk(const ReportChunk& chunk);
    int32_t ReadColumnChunk(CQR_Column& column, const ReportChunk& chunk);
    int32_t ReadBreakGroup(ReportChunk& group);
    int32_t ReadHeaderFooter(ReportChunk& group, CQR_HeaderFooter& part);
    int32_t ReadOldColumn(size_t* at, int32_t version, int16_t breakLevels, uint16_t showFlags,
        const uint8_t* hiddenBits);

    CQR_Document& fDoc;
    const std::vector<uint8_t>& fBytes;
    ReportChunkReader fReader;
    CQR_Column* fColumn = nullptr;
    // Kept here until the whole group has been read, because an output chunk that comes later
    // replaces the document's output.
    Handle fPrintRecord = nullptr;
    bool fPrintSeen = false;
    int32_t fDepth = 0;
};

int32_t CQR_DocumentIFFReader::ReadIff()
{
    ReportChunk outer;
    // The group starts at offset 4, behind the preface.
    int32_t error = fReader.ReadOuterGroup(4, &outer);
    if (error != 0)
        return error;
    if (outer.type != ChunkId("REPT"))
        return 0;   // another group type is skipped
    error = ReadGroup(outer);
    if (error == 0 && fPrintRecord != nullptr && fDoc.fOutput) {
        fDoc.fOutput->SetPrintRecord(fPrintRecord);
        // The output has the handle now; clearing it keeps the destructor from disposing of it a
        // second time.
        fPrintRecord = nullptr;
    }
    return error;
}

int32_t CQR_DocumentIFFReader::ReadGroup(ReportChunk& group)
{
    // Column and document groups recurse, so nesting in the file becomes nesting on the stack; the
    // limit of 32 bounds it. The count is taken back on the way out, which makes it a depth and
    // not a total.
    if (++fDepth > 32) {
        --fDepth;
        return kChunkErrDepth;
    }
    ReportChunk chunk;
    int32_t status;
    int32_t error = 0;
    // The first pass always sets status, as error starts at 0. A handler's error ends the loop
    // before the next chunk is fetched.
    while (error == 0 && (status = fReader.NextChunk(group, &chunk)) == 0) {
        if (chunk.IsGroup()) {
            if (chunk.type == ChunkId("Col ")) {
                if (fDoc.fColumns.size() >= size_t(kMaxColumnsRead)) {
                    error = kChunkErrBad;
                    break;
                }
                // Column chunks that follow go to this column, so it is appended before its group
                // is read. A failure leaves it in the document half filled, and ReadFromBytes then
                // resets everything.
                fColumn = fDoc.AppendColumn();
                error = ReadGroup(chunk);
            } else if (chunk.type == ChunkId("Brek")) {
                error = ReadBreakGroup(chunk);
            } else if (chunk.type == ChunkId("Head")) {
                error = ReadHeaderFooter(chunk, fDoc.fHeader);
            } else if (chunk.type == ChunkId("Futr")) {
                error = ReadHeaderFooter(chunk, fDoc.fFooter);
            } else if (chunk.type == ChunkId("REPT")) {
                error = ReadGroup(chunk);
            }
            // A group of an unknown type needs no handling: NextChunk has already moved past it.
            continue;
        }
        // The enclosing group decides what a plain chunk means, since Info occurs in both the
        // document and its columns. Chunks directly in a group of another type are ignored.
        if (group.type == ChunkId("Col ") && fColumn != nullptr)
            error = ReadColumnChunk(*fColumn, chunk);
        else if (group.type == ChunkId("REPT"))
            error = ReadDocumentChunk(chunk);
    }
    --fDepth;
    if (error != 0)
        return error;
    // NextChunk answers 1 at the regular end of the group, which is success here; negative values
    // are passed on.
    return status < 0 ? status : 0;
}

int32_t CQR_DocumentIFFReader::ReadDocumentChunk(const ReportChunk& chunk)
{
    ReportChunkReader& r = fReader;
    int32_t error = 0;
    if (chunk.id == ChunkId("Info")) {
        uint32_t kind = 0, table = 0, levels = 0;
        uint8_t frame = 0;
        error = r.ReadLong(&kind);
        if (error == 0)
            error = r.ReadLong(&table);
        if (error == 0)
            error = r.ReadLong(&levels);
        if (error == 0)
            error = r.ReadByte(&frame);
        if (error != 0)
            return error;
        // Any kind other than 1 is read as 0.
        fDoc.fReportKind = int32_t(kind) == 1 ? 1 : 0;
        if (fDoc.fOwner != nullptr)
            fDoc.fOwner->ShowReportKind(fDoc.fReportKind);
        const int16_t number = int16_t(table);
        // The test uses the full 32 bits and not number: a stored 65537 would become 1 when cut
        // and pass for a real table.
        if (int32_t(table) < 1 || int32_t(table) > StructureTableCount())
            return kReadErrTable;
        fDoc.fTableNumber = number;
        fDoc.RefreshRecordCount();
        // Clamped while still 32 bits wide, so the cast to 16 bits cannot change the value.
        fDoc.fBreakLevelCount = int16_t(std::clamp<int32_t>(int32_t(levels), 0, 1000));
        fDoc.fWithFrame = frame != 0;
    } else if (chunk.id == ChunkId("Mrgn")) {
        for (int16_t side = 0; side < 4 && error == 0; ++side) {
            uint32_t v = 0;
            error = r.ReadLong(&v);
            fDoc.fMargins[side] = int16_t(v);
        }
    } else if (chunk.id == ChunkId("Sort")) {
        // Takes whole words up to 1000 entries; an odd last byte and whatever lies beyond the
        // limit are skipped with the chunk.
        while (r.Remaining() >= 2 && error == 0 && fDoc.fSortOrder.size() < 1000) {
            uint16_t entry = 0;
            error = r.ReadWord(&entry);
            fDoc.fSortOrder.push_back(int16_t(entry));
        }
    } else if (chunk.id == ChunkId("Outp")) {
        CQR_Output* output = CQR_Output::ReadOutputChunk(&fDoc, r);
        if (output == nullptr)
            return kReportErrBadOutput;
        // A second output chunk replaces the output of the first.
        fDoc.fOutput.reset(output);
    } else if (chunk.id == ChunkId("PRNT") && !fPrintSeen) {
        // Set even when the record is dropped below, so only the first such chunk is ever
        // considered.
        fPrintSeen = true;
        std::vector<uint8_t> data;
        error = r.ReadRaw(&data, r.Remaining());
        // A print record of the other order would need its own byte-order
        // description; it is dropped (the output keeps its defaults).
        if (error == 0 && !r.OtherOrder() && !data.empty()) {
            fPrintRecord = TbNewHandle(int32_t(data.size()));
            // If no memory was available the document is still read, just without a print record.
            if (fPrintRecord != nullptr)
                std::memcpy(*fPrintRecord, data.data(), data.size());
        }
    }
    return error;
}

int32_t CQR_DocumentIFFReader::ReadColumnChunk(CQR_Column& column, const ReportChunk& chunk)
{
    ReportChunkReader& r = fReader;
    if (chunk.id == ChunkId("Tfon"))
        return ReadFont(r, &column.titleFont);
    if (chunk.id == ChunkId("Lfon"))
        return ReadFont(r, &column.dataFont);
    if (chunk.id == ChunkId("TBrd"))
        return ReadBorders(r, &column.titleBorders);
    if (chunk.id == ChunkId("Brdr"))
        return ReadBorders(r, &column.dataBorders);
    if (chunk.id == ChunkId("Info")) {
        uint16_t fixed = 0;
        uint8_t flags[4] = {};
        int32_t error = r.ReadWord(&fixed);
        // The four bytes are, in order, automatic width, the reserved flag, repeated values and
        // hidden, as WriteToBytes lays them down.
        for (uint8_t& flag : flags)
            if (error == 0)
                error = r.ReadByte(&flag);
        std::string title, format;
        if (error == 0)
            error = r.ReadString(&title);
        if (error == 0)
            error = r.ReadString(&format);
        if (error != 0)
            return error;
        // Nothing is stored in the column until both strings have been read.
        column.fixedWidth = int16_t(fixed);
        column.autoWidth = flags[0] != 0;
        // With automatic width the column starts at -1 and not at the stored width, which stays in
        // fixedWidth.
        column.width = column.autoWidth ? int16_t(-1) : column.fixedWidth;
        column.reservedFlag = flags[1] != 0;
        column.showRepeatedValues = flags[2] != 0;
        column.hidden = flags[3] != 0;
        column.title = title;
        column.format = format;
        uint8_t hideTitle = 0, hideDetail = 0;
        // These two flags may be missing at the end of the chunk; the rows are then shown.
        if (r.Remaining() > 0 && (error = r.ReadByte(&hideTitle)) != 0)
            return error;
        if (r.Remaining() > 0 && (error = r.ReadByte(&hideDetail)) != 0)
            return error;
        column.hideTitleRow = hideTitle != 0;
        column.hideDetailRows = hideDetail != 0;
        return 0;
    }
    CQR_Data_Ref* source = nullptr;
    if (chunk.id == ChunkId("Fild"))
        source = new CQR_Data_Field_Ref;
    else if (chunk.id == ChunkId("Var "))
        source = new CQR_Data_Var_Ref;
    else if (chunk.id == ChunkId("Frml"))
        source = new CQR_Data_Formula_Ref;
    // A chunk with an unknown identifier is no error; the column is read on without it.
    if (source == nullptr)
        return 0;
    // The former source goes before the new one is read, so after a failure the column has none.
    column.source.reset();
    const int32_t error = source->Read(r);
    if (error != 0) {
        delete source;
        return error;
    }
    column.source.reset(source);
    return 0;
}

int32_t CQR_DocumentIFFReader::ReadBreakGroup(ReportChunk& group)
{
    if (fDoc.fColumns.empty())
        return kReportErrBadSource;
    CQR_Column& column = *fDoc.fColumns.back();
    if (column.breakLines.size() >= 1000)
        return kChunkErrBad;
    // Collected apart and added only once the whole group has been read, so a failure does not
    // leave a half-filled line in the column.
    CQR_BreakLine line;
    ReportChunk chunk;
    int32_t status;
    int32_t error = 0;
    while (error == 0 && (status = fReader.NextChunk(group, &chunk)) == 0) {
        if (chunk.id == ChunkId("Font")) {
            error = ReadFont(fReader, &line.font);
        } else if (chunk.id == ChunkId("Brdr")) {
            error = ReadBorders(fReader, &line.borders);
        } else if (chunk.id == ChunkId("Info")) {
            uint16_t operators = 0;
            error = fReader.ReadString(&line.text);
            if (error == 0)
                error = fReader.ReadWord(&operators);
            // The file has a word here, of which the low byte is kept.
            line.operators = uint8_t(operators);
            uint8_t hidden = 0;
            uint16_t spacing = 0;
            // Hidden and spacing may be missing at the end of the chunk and then count as 0.
            if (error == 0 && fReader.Remaining() > 0)
                error = fReader.ReadByte(&hidden);
            if (error == 0 && fReader.Remaining() > 0)
                error = fReader.ReadWord(&spacing);
            line.hidden = hidden != 0;
            line.spacing = int16_t(spacing);
        }
    }
    if (error != 0)
        return error;
    if (status < 0)
        return status;
    column.breakLines.push_back(std::move(line));
    return 0;
}

int32_t CQR_DocumentIFFReader::ReadHeaderFooter(ReportChunk& group, CQR_HeaderFooter& part)
{
    ReportChunk chunk;
    int32_t status;
    int32_t error = 0;
    while (error == 0 && (status = fReader.NextChunk(group, &chunk)) == 0) {
        if (chunk.id == ChunkId("Heit")) {
            uint16_t height = 0;
            error = fReader.ReadWord(&height);
            part.height = int16_t(height);
        } else if (chunk.id == ChunkId("Strs")) {
            for (std::string& text : part.texts)
                if (error == 0)
                    error = fReader.ReadString(&text);
        } else if (chunk.id == ChunkId("Font")) {
            error = ReadFont(fReader, &part.font);
        } else if (chunk.id == ChunkId("PICT")) {
            uint16_t mode = 0;
            uint32_t size = 0;
            error = fReader.ReadWord(&mode);
            if (error == 0)
                error = fReader.ReadLong(&size);
            if (error != 0)
                break;
            part.pictureMode = mode;
            // An empty picture sets the mode only; the part keeps the picture it had.
            if (size == 0)
                continue;
            // Checked before anything is read, so that size - 20 below cannot wrap and the raw
            // read stays in the chunk.
            if (size < 20 || size > fReader.Remaining())
                return kChunkErrShort;
            std::vector<uint8_t> picture;
            for (int i = 0; i < 10 && error == 0; ++i) {
                uint16_t word = 0;
                error = fReader.ReadWord(&word);
                // The word has been read in the file's order, so putting its high byte first
                // restores the order in which the writer took the two bytes from memory.
                picture.push_back(uint8_t(word >> 8));
                picture.push_back(uint8_t(word));
            }
            std::vector<uint8_t> rest;
            if (error == 0)
                error = fReader.ReadRaw(&rest, size - 20);
            picture.insert(picture.end(), rest.begin(), rest.end());
            if (error == 0)
                part.picture = std::move(picture);
        }
    }
    if (error != 0)
        return error;
    return status < 0 ? status : 0;
}

// --- the old layouts ---

namespace {

constexpr size_t kOldHeaderSize = 834;
constexpr size_t kOldColumnSize1 = 194;
constexpr size_t kOldColumnSize0 = 174;
constexpr size_t kOldBreakSize = 112;

int16_t Big16(const uint8_t* p)
{
    // The sign is kept: FF FE gives -2.
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// A counted string in a slot of the given size (the count cut to the slot).
std::string Counted(const uint8_t* p, size_t slot)
{
    // The first byte of the slot is the count, so a slot of 82 holds at most 81 characters; a
    // count of 200 is cut to 81.
    const size_t n = std::min<size_t>(p[0], slot - 1);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
}

CQR_FontInfo OldFont(int16_t family, int16_t size, int16_t justification, uint8_t style)
{
    // The old records give no name or colours here, so those keep what a new CQR_FontInfo has.
    CQR_FontInfo font;
    font.familyId = family;
    font.size = size;
    font.justification = justification;
    font.style = style;
    return font;
}

bool HiddenBit(const uint8_t* bits, int32_t n)
{
    // Bits count from the lowest of each byte: n = 10 is bit 2 of byte 1. The limit of 48 is the
    // six bytes from 0x2BA up to the level count at 0x2C0; a number outside it reads as not
    // hidden.
    return n >= 0 && n < 48 && (bits[n / 8] & (1 << (n % 8))) != 0;
}

} // namespace

int32_t CQR_DocumentIFFReader::ReadOld(int32_t version)
{
    // Version 0 has no preface, so its header begins with the file's first byte.
    const size_t start = version == 0 ? 0 : 4;
    fDoc.fReportKind = 0;
    // The first test keeps the subtraction in the second from wrapping in a very short file. From
    // here on, the fixed offsets into the header need no test of their own.
    if (fBytes.size() < start || fBytes.size() - start < kOldHeaderSize)
        return kReadErrStream;
    const uint8_t* h = fBytes.data() + start;
    fDoc.fHeader.height = Big16(h + 0x000);
    fDoc.fFooter.height = Big16(h + 0x002);
    // The old header gives only left and right, which are sides 0 and 2; top and bottom are set to
    // 0.
    fDoc.fMargins[0] = Big16(h + 0x004);
    fDoc.fMargins[2] = Big16(h + 0x006);
    fDoc.fMargins[1] = fDoc.fMargins[3] = 0;
    fDoc.fHeader.font = OldFont(Big16(h + 0x00A), Big16(h + 0x00C), 0, h[0x012]);
    fDoc.fFooter.font = OldFont(Big16(h + 0x00E), Big16(h + 0x010), 0, h[0x013]);
    fDoc.fWithFrame = h[0x014] != 0;
    const uint16_t showFlags = uint16_t(Big16(h + 0x016));
    const int16_t columns = Big16(h + 0x01C);
    for (int i = 0; i < 3; ++i) {
        // Each text has a slot of 82 bytes, so the header's three start at 0x072, 0x0C4 and 0x116.
        fDoc.fHeader.texts[i] = Counted(h + 0x072 + 82 * i, 82);
        fDoc.fFooter.texts[i] = Counted(h + 0x168 + 82 * i, 82);
    }
    // A sort count above the header's room of 20 is cut to it.
    const int16_t sorts = std::clamp<int16_t>(Big16(h + 0x28A), 0, 20);
    // Twenty entries of two bytes from 0x262 end at 0x28A, where the count itself lies.
    for (int16_t i = 0; i < sorts; ++i)
        fDoc.fSortOrder.push_back(Big16(h + 0x262 + 2 * i));
    // Cut to 40 before use, since the count sets how many break records are expected behind every
    // column.
    const int16_t levels = std::clamp<int16_t>(Big16(h + 0x2C0), 0, 40);
    fDoc.fBreakLevelCount = levels;
    size_t at = start + kOldHeaderSize;
    // A file cut short among its columns is refused whole: a report that
    // silently lost its last columns would run as if it were complete.
    for (int16_t c = 0; c < columns && c < kMaxColumnsRead; ++c)
        if (const int32_t error = ReadOldColumn(&at, version, levels, showFlags, h + 0x2BA); error != 0)
            return error;
    return 0;
}

int32_t CQR_DocumentIFFReader::ReadOldColumn(size_t* at, int32_t version, int16_t breakLevels, uint16_t showFlags,
    const uint8_t* hiddenBits)
{
    const size_t recordSize = version == 0 ? kOldColumnSize0 : kOldColumnSize1;
    // Tests the column record and all its break records at once: in version 1 with three levels
    // that is 194 + 3 * 112 = 530 bytes. A formula's code lies behind them and is tested on its
    // own.
    if (fBytes.size() - *at < recordSize + kOldBreakSize * size_t(breakLevels))
        return kReadErrStream;
    // Version 0 lacks bytes 0x84 to 0x97: the fields behind them sit 20
    // bytes earlier.
    uint8_t record[kOldColumnSize1] = {};
    const uint8_t* p = fBytes.data() + *at;
    if (version == 0) {
        std::memcpy(record, p, 0x84);
        // The 132 bytes in front and the 42 behind the gap make up the 174 of version 0.
        // Afterwards the same offsets serve both versions, and the gap reads as zeros.
        std::memcpy(record + 0x98, p + 0x84, kOldColumnSize1 - 0x98);
    } else {
        std::memcpy(record, p, kOldColumnSize1);
    }
    *at += recordSize;
    const bool field = record[0x72] == 1;
    auto column = std::make_unique<CQR_Column>();
    column->title = Counted(record + 0x00, 52);
    column->titleFont = OldFont(Big16(record + 0x34), Big16(record + 0x36), Big16(record + 0x38), record[0x3A]);
    column->format = Counted(record + 0x3E, 52);
    column->autoWidth = record[0x73] != 0;
    column->dataFont = OldFont(Big16(record + 0x9E), Big16(record + 0xA0), Big16(record + 0xA2), record[0xA6]);
    column->fixedWidth = Big16(record + 0xAC);
    column->width = -1;
    // Tests the top bit of the flags, which makes the number negative as 16 bits. Without it the
    // two bytes are not looked at and the column keeps its defaults.
    if (int16_t(showFlags) < 0) {
        column->showRepeatedValues = record[0xBE] != 0;
        column->hidden = record[0xBF] != 0;
    }
    // The hidden bits come from the header, not the column record, so every column gets the same
    // answers: bit 0 for the title row, bit 1 for the detail rows.
    column->hideTitleRow = HiddenBit(hiddenBits, 0);
    column->hideDetailRows = HiddenBit(hiddenBits, 1);
    for (int16_t k = 0; k < breakLevels; ++k) {
        const uint8_t* b = fBytes.data() + *at;
        *at += kOldBreakSize;
        CQR_BreakLine line;
        line.text = Counted(b, 52);
        line.font = OldFont(Big16(b + 0x34), Big16(b + 0x36), Big16(b + 0x38), b[0x3A]);
        line.operators = uint8_t(b[0x3B] & 0x1F);
        // With three levels, the lines k = 0, 1 and 2 take bits 2, 3 and 4, behind the two bits
        // used for title and detail.
        line.hidden = k + 1 < breakLevels ? HiddenBit(hiddenBits, k + 2) : HiddenBit(hiddenBits, breakLevels + 1);
        column->breakLines.push_back(std::move(line));
    }
    if (field) {
        // Table 0 stands for the document's own table.
        const int16_t table = Big16(record + 0x98);
        column->source = std::make_unique<CQR_Data_Field_Ref>(table == 0 ? fDoc.fTableNumber : table,
            Big16(record + 0x9A), Big16(record + 0x9C));
    } else {
        if (fBytes.size() - *at < 2)
            return kReadErrStream;
        // Through uint16_t the length stays positive: FF FF means 65535 bytes, not -1.
        const size_t length = size_t(uint16_t(Big16(fBytes.data() + *at)));
        *at += 2;
        if (fBytes.size() - *at < length)
            return kReadErrStream;
        *at += length;
        // Old tokenized code needs the conversions of its version, which
        // are not built: the column keeps its formula's number and no code,
        // as an empty expression.
        const std::string name = Counted(record + 0x78, version == 0 ? 12 : 32);
        // The number follows the name's first character, so a name such as C12 gives 12. A shorter
        // name gives -1, which ReadFromBytes later replaces with a number.
        const int16_t number = name.size() > 1 ? int16_t(std::atoi(name.c_str() + 1)) : int16_t(-1);
        column->source = std::make_unique<CQR_Data_Formula_Ref>(nullptr, number);
    }
    // Added only when complete; an error above frees the column with its unique_ptr.
    fDoc.fColumns.push_back(std::move(column));
    return 0;
}

int32_t CQR_Document::ReadFromBytes(const std::vector<uint8_t>& bytes)
{
    Reset();
    SetReportKind(0);
    fBusy = true;
    int32_t result = 0;
    {
        // The inner block ends the reader's life before the result is acted on, so a print record
        // it still holds is freed by then.
        CQR_DocumentIFFReader reader(*this, bytes);
        // The length is tested first because the branches after it look at the first four bytes.
        // 80 1A 00 02 leads to ReadIff, 80 1A with another version to layout 1, and other first
        // bytes to layout 0.
        if (bytes.size() < 4)
            result = kReadErrStream;
        else if (uint16_t(bytes[0] << 8 | bytes[1]) != kPrefaceSignature)
            result = reader.ReadOld(0);
        else if (uint16_t(bytes[2] << 8 | bytes[3]) == kCurrentVersion)
            result = reader.ReadIff();
        else
            result = reader.ReadOld(1);
    }
    fBusy = false;
    if (result != 0) {
        // A refused file leaves no half-read document behind.
        Reset();
        SetReportKind(0);
        Changed(/*structural=*/true);
        // Comes after Changed, so the document ends up unmodified whatever that call does to the
        // flag; the same order holds at the end of a good read.
        fModified = false;
        return result;
    }
    fHighestFormulaNumber = 0;
    for (size_t c = fColumns.size(); c-- > 0;) {
        CQR_Data_Ref* source = fColumns[c]->source.get();
        if (source == nullptr || dynamic_cast<CQR_Data_Formula_Ref*>(source) == nullptr)
            continue;
        if (source->GetFormulaNumber() == -1)
            source->SetFormulaNumber(++fHighestFormulaNumber);
        else if (source->GetFormulaNumber() > fHighestFormulaNumber)
            fHighestFormulaNumber = source->GetFormulaNumber();
    }
    // Title rows share one height, the largest that any column has, and never less than 0.
    int16_t tallest = 0;
    for (auto& column : fColumns)
        tallest = std::max(tallest, column->titleRowHeight);
    for (auto& column : fColumns)
        column->titleRowHeight = tallest;
    if (fReportKind == 1) {
        // A report of kind 1 gets three levels whatever the file says, and at least three columns;
        // the columns added here bring their three break lines with them.
        fBreakLevelCount = 3;
        while (fColumns.size() < 3)
            AppendColumn()->breakLines.resize(3);
    } else {
        // There must be one level more than sorts. With two sorts and one level read, the loop
        // runs at 1 and 2 and stops at 3. New lines go in at the front, so the lines from the file
        // remain the last ones.
        while (fBreakLevelCount <= GetSortCount()) {
            for (auto& column : fColumns)
                column->breakLines.insert(column->breakLines.begin(), CQR_BreakLine());
            ++fBreakLevelCount;
        }
        // Brings a larger count down as well: five levels read with two sorts become 3.
        fBreakLevelCount = int16_t(GetSortCount() + 1);
    }
    Changed(/*structural=*/true);
    fModified = false;
    return result;
}
