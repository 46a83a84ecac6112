/*
 * Stores a list box as one GDTL chunk followed by its grid's own chunks, and wraps the two in a
 * chunk file with a single FORM. To write a file, the record and then the grid go through a chunk
 * output into a memory stream; for the other byte order, numbers are reversed as they are written
 * and headers afterwards, in the finished bytes. To read one, the first twelve bytes are checked,
 * then the FORM handler has the record read itself and the grid after it. The caller's record is
 * replaced only once both have been read.
 */
#include "forms/gridobject/GridFormObject.h"

#include "framework/files/CIFF_File.h"
#include "framework/files/IffChunks.h"

#include <cstring>

int32_t VGridObjectRecord::Write(GridChunkOutput& out, const VGridView& grid) const
{
    // Read refuses lengths above 31 too, so a name of 32 written here could not be read back.
    if (name.size() > kGridObjectNameCapacity || variable.size() > kGridObjectNameCapacity)
        return kGridErrBadData;
    GridChunkData d(out.ReversesNumbers());
    for (int16_t edge : bounds)
        d.Word(edge);
    d.Byte(uint8_t(name.size()));
    d.Bytes(name.data(), name.size());
    d.Word(appearanceCode);
    d.Word(borderStyle);
    d.Byte(sizingFlags);
    d.Byte(layer);
    d.Text(variable);
    d.Byte(variableScope);
    d.Byte(dragFlag);
    d.Byte(dropFlag);
    d.Byte(choice);
    d.Long(kGridEventSetLength);
    d.Long(int32_t(events[0]));
    d.Long(int32_t(events[1]));
    d.Word(methodId);
    d.Byte(invisible);
    d.Long(int32_t(attributes));
    int32_t status = out.PutChunk(kGridObjectChunk, d.Data());
    if (status == kIffOkay)
        status = grid.WriteChunks(out);
    return status;
}

int32_t VGridObjectRecord::Read(GridChunkInput& in, VGridView* grid)
{
    std::vector<uint8_t> data;
    bool other = false;
    const int32_t id = in.NextChunk(&data, &other);
    if (id < 0)
        return id;
    if (id != kGridObjectChunk)
        return kIffBadIff;
    GridChunkCursor c(data, other);
    // Fields are gathered in a local record, so a failure further down, even in the grid's chunks,
    // leaves this one unchanged.
    VGridObjectRecord read;
    uint8_t length = 0;
    for (int16_t& edge : read.bounds)
        if (!c.Word(&edge))
            return kIffShortChunk;
    if (!c.Byte(&length))
        return kIffShortChunk;
    if (length > kGridObjectNameCapacity)
        return kGridErrBadData;
    read.name.assign(length, '\0');
    if ((length != 0 && !c.Bytes(read.name.data(), length)) || !c.Word(&read.appearanceCode)
        || !c.Word(&read.borderStyle) || !c.Byte(&read.sizingFlags) || !c.Byte(&read.layer)
        || !c.Text(&read.variable, kGridObjectNameCapacity) || !c.Byte(&read.variableScope) || !c.Byte(&read.dragFlag)
        || !c.Byte(&read.dropFlag))
        return kIffShortChunk;
    // Another scope value, such as 0, is taken as process and does not make the read fail.
    if (read.variableScope != 1 && read.variableScope != 2)
        read.variableScope = 1;
    // Later fields, each group only while the chunk holds it.
    if (c.Byte(&read.choice) && !c.AtEnd()) {
        // A chunk may end right after choice. One more byte commits it to the whole group: 4 for
        // the length, 8 for the two words and 2 for the method, 14 in all, or it is too short.
        int32_t setLength = 0;
        int32_t words[2] = {};
        if (!c.Long(&setLength))
            return kIffShortChunk;
        if (setLength != kGridEventSetLength)
            return kGridErrBadData;
        if (!c.Long(&words[0]) || !c.Long(&words[1]) || !c.Word(&read.methodId))
            return kIffShortChunk;
        read.events = {uint32_t(words[0]), uint32_t(words[1])};
        // From here on the chunk may end before either field; one that is not reached stays 0.
        if (c.Byte(&read.invisible)) {
            int32_t attributes = 0;
            if (c.Long(&attributes))
                read.attributes = uint32_t(attributes);
        }
    }
    const int32_t status = grid->ReadChunks(in);
    if (status != kIffOkay)
        return status;
    *this = std::move(read);
    return kIffOkay;
}

namespace {

int32_t Load32(const uint8_t* p)
{
    int32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t Reversed32(int32_t v)
{
    const uint32_t u = uint32_t(v);
    // 0x11223344 becomes 0x44332211. The shifts are done unsigned so that a negative number brings
    // in zeros from the left.
    return int32_t((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

void Store32(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

// Writes the grid's numbers in the other byte order when asked.
class GridObjectFileOutput : public GridIffOutput {
public:
    GridObjectFileOutput(CIFF_File& file, bool otherOrder) : GridIffOutput(file), fOtherOrder(otherOrder) {}
    bool ReversesNumbers() const override { return fOtherOrder; }

private:
    bool fOtherOrder;
};

// Reverses the 32-bit items of the headers of a file written here: the
// FORM's id, size and kind, then each chunk's id and size (the chunks lie
// flat in the FORM). False when the bytes are not laid out so.
bool ReverseHeaders(std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 12)
        return false;
    for (size_t at = 0; at < 12; at += 4)
        Store32(bytes.data() + at, Reversed32(Load32(bytes.data() + at)));
    size_t at = 12;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return false;
        // The size is loaded before its bytes are reversed, as the walk needs it in the host's
        // order.
        const int32_t size = Load32(bytes.data() + at + 4);
        if (size < 0 || size_t(size) > bytes.size() - at - 8)
            return false;
        Store32(bytes.data() + at, Reversed32(Load32(bytes.data() + at)));
        Store32(bytes.data() + at + 4, Reversed32(size));
        // An odd chunk is followed by a pad byte that its size leaves out: size 5 moves on by 8 +
        // 5 + 1 = 14. If that byte is missing at the end, the position passes the last byte and
        // the result is false.
        at += 8 + size_t(size) + size_t(size % 2);
    }
    return at == bytes.size();
}

class GridObjectFileReader : public CIFF_File {
public:
    GridObjectFileReader(VStream* stream, VGridObjectRecord* record, VGridView* grid)
        : CIFF_File(stream), fRecord(record), fGrid(grid)
    {
    }
    int32_t HandleForm() override
    {
        // Only the first FORM is the list box; later ones are passed over.
        if (fSeen)
            return kIffOkay;
        // Set before the checks, so a bad first FORM is not made good by a later one.
        fSeen = true;
        const IffContext* form = Current();
        if (form == nullptr || form->subtype != kGridObjectFileKind) {
            // Errors go into result while ReadIFF is told to go on; ReadGridObjectFile looks at
            // result first.
            result = kIffBadIff;
            return kIffOkay;
        }
        int32_t status = OpenReadGroup();
        if (status != kIffOkay) {
            result = status;
            return kIffOkay;
        }
        GridIffInput input(*this);
        VGridObjectRecord record;
        result = record.Read(input, fGrid);
        if (result == kIffOkay)
            *fRecord = std::move(record);
        CloseReadGroup();
        return kIffOkay;
    }
    int32_t result = kIffBadIff;

private:
    VGridObjectRecord* fRecord;
    VGridView* fGrid;
    bool fSeen = false;
};

} // namespace

bool IsGridObjectFile(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 12)
        return false;
    // The size between the two is not looked at. Both must match in the same byte order.
    const int32_t id = Load32(bytes);
    const int32_t kind = Load32(bytes + 8);
    return (id == kIffForm && kind == kGridObjectFileKind)
        || (Reversed32(id) == kIffForm && Reversed32(kind) == kGridObjectFileKind);
}

int32_t WriteGridObjectFile(const VGridObjectRecord& record, const VGridView& grid, bool otherOrder,
    std::vector<uint8_t>* bytes)
{
    bytes->clear();
    GridByteStream stream;
    if (stream.OpenWriting() != 0)
        return kIffIOError;
    int32_t status = kIffOkay;
    {
        CIFF_File file(&stream);
        status = file.OpenWrite();
        if (status == kIffOkay)
            status = file.StartWriteGroup(kIffForm, kIffSizeUnknown, kGridObjectFileKind);
        if (status == kIffOkay) {
            GridObjectFileOutput out(file, otherOrder);
            status = record.Write(out, grid);
        }
        if (status == kIffOkay)
            status = file.EndWriteGroup();
        // The group is closed also after an error, but the first error is the one kept.
        const int32_t closed = file.CloseWriteGroup();
        if (status == kIffOkay)
            status = closed;
    }
    if (stream.CloseWriting(true) != 0 && status == kIffOkay)
        status = kIffIOError;
    if (status != kIffOkay)
        return status;
    std::vector<uint8_t> written = stream.Bytes();
    if (otherOrder && !ReverseHeaders(written))
        return kIffClientError;
    *bytes = std::move(written);
    return kIffOkay;
}

int32_t ReadGridObjectFile(const std::vector<uint8_t>& bytes, VGridObjectRecord* record, VGridView* grid)
{
    if (!IsGridObjectFile(bytes.data(), bytes.size()))
        return kIffBadIff;
    GridByteStream stream(bytes);
    if (stream.OpenReading() != 0)
        return kIffIOError;
    GridObjectFileReader reader(&stream, record, grid);
    const int32_t status = reader.ReadIFF();
    (void)stream.CloseReading();   // a memory stream closes without error
    if (reader.result != kIffOkay)
        return reader.result;
    // The end mark is the normal end of reading, so it counts as success although it is negative.
    return status < 0 && status != kIffEndMark ? status : kIffOkay;
}
