// The list box object of a stored form: its 'GDTL' chunk and the grid's
// chunks after it read back as written in either byte order; a chunk that
// ends after the drop flag leaves the later fields at their defaults; a
// name or variable that does not fit is refused before anything is
// written, and damaged fields are refused when read.
#include "forms/gridobject/GridFormObject.h"

#include "framework/files/IffChunks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gridformobject {

class Chunks : public GridChunkOutput, public GridChunkInput {
public:
    explicit Chunks(bool reversed) : fReversed(reversed) {}
    bool ReversesNumbers() const override { return fReversed; }
    int32_t PutChunk(int32_t id, const std::vector<uint8_t>& data) override
    {
        chunks.push_back({id, data});
        return 0;
    }
    int32_t NextChunk(std::vector<uint8_t>* data, bool* otherOrder) override
    {
        if (next >= chunks.size())
            return kIffEndMark;
        *data = chunks[next].second;
        *otherOrder = fReversed;
        return chunks[next++].first;
    }
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> chunks;
    size_t next = 0;

private:
    bool fReversed;
};

VGridObjectRecord SampleRecord()
{
    VGridObjectRecord record;
    record.bounds = {8, 8, 128, 408};
    record.name = "People";
    record.appearanceCode = 3;
    record.borderStyle = -2;
    record.sizingFlags = 0x05;
    record.layer = 2;
    record.variable = u"aLbSelected";
    record.variableScope = 2;
    record.dragFlag = 1;
    record.dropFlag = 1;
    record.choice = 4;
    record.events = {0x80001234u, 0x00000011u};
    record.methodId = -31000;
    record.invisible = 1;
    record.attributes = 0xDEADBEEFu;
    return record;
}

void SampleGrid(VGridView& grid)
{
    grid.InsertColumns(1, 2);
    grid.GetColumn(1)->SetData(std::make_unique<VGridVarData>(u"aLbNames", kGridScopeUnbound));
    grid.GetColumn(1)->Header().SetTitle(u"Name");
    grid.GetColumn(2)->SetData(std::make_unique<VGridVarData>(u"aLbMember", kGridScopeUnbound));
    grid.lockedColumns = 1;
}

TEST(GridFormObjectTest, TheObjectAndItsGridReadBackInEitherOrder)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "other order" : "host order");
        VGridView grid;
        SampleGrid(grid);
        Chunks chunks(reversed);
        const VGridObjectRecord written = SampleRecord();
        ASSERT_EQ(written.Write(chunks, grid), kIffOkay);
        ASSERT_GE(chunks.chunks.size(), 2u);
        EXPECT_EQ(chunks.chunks[0].first, kGridObjectChunk);
        EXPECT_EQ(chunks.chunks[1].first, kGridChunk);

        VGridObjectRecord read;
        VGridView readGrid;
        ASSERT_EQ(read.Read(chunks, &readGrid), kIffOkay);
        EXPECT_EQ(read, written);
        EXPECT_TRUE(readGrid.IsStoredEqual(grid));
    }
}

TEST(GridFormObjectTest, AShortChunkLeavesTheLaterFieldsAtTheirDefaults)
{
    VGridView grid;
    SampleGrid(grid);
    Chunks chunks(false);
    VGridObjectRecord record = SampleRecord();
    record.name.clear();
    record.variable.clear();
    ASSERT_EQ(record.Write(chunks, grid), kIffOkay);
    // Bounds 8, name 1, appearance 2, border 2, flags 1, layer 1, an empty
    // variable 4, scope 1, drag 1, drop 1: the chunk ends after the drop flag.
    std::vector<uint8_t>& body = chunks.chunks[0].second;
    body.resize(22);
    VGridObjectRecord read;
    VGridView readGrid;
    ASSERT_EQ(read.Read(chunks, &readGrid), kIffOkay);
    EXPECT_EQ(read.dropFlag, 1);
    EXPECT_EQ(read.choice, 0);
    EXPECT_EQ(read.events[0], 0u);
    EXPECT_EQ(read.methodId, 0);
    EXPECT_EQ(read.invisible, 0);
    EXPECT_EQ(read.attributes, 0u);
    EXPECT_EQ(readGrid.GetColumnCount(), 2);

    // Cut inside the frame part: refused, the record unchanged.
    body.resize(5);
    chunks.next = 0;
    VGridObjectRecord untouched;
    EXPECT_EQ(untouched.Read(chunks, &readGrid), kIffShortChunk);
    EXPECT_EQ(untouched, VGridObjectRecord());
}

TEST(GridFormObjectTest, WhatDoesNotFitIsRefusedAndDamageIsFound)
{
    VGridView grid;
    SampleGrid(grid);
    {
        Chunks chunks(false);
        VGridObjectRecord record = SampleRecord();
        record.name = std::string(32, 'n');
        EXPECT_EQ(record.Write(chunks, grid), kGridErrBadData);
        record.name = "ok";
        record.variable = std::u16string(32, u'v');
        EXPECT_EQ(record.Write(chunks, grid), kGridErrBadData);
        EXPECT_TRUE(chunks.chunks.empty()) << "nothing is written";
    }
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        int32_t expected;
    };
    // Offsets into the chunk of SampleRecord with an empty name and
    // variable: the name's length at 8, the scope at 19, the event set's
    // length (host order, low byte first) at 23.
    const Case cases[] = {
        {"a name longer than 31", 8, 40, kGridErrBadData},
        {"an event set of 7 bytes", 23, 7, kGridErrBadData},
        {"a scope of 9 reads as 1", 19, 9, kIffOkay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chunks chunks(false);
        VGridObjectRecord record = SampleRecord();
        record.name.clear();
        record.variable.clear();
        record.dragFlag = 0;
        ASSERT_EQ(record.Write(chunks, grid), kIffOkay);
        std::vector<uint8_t>& body = chunks.chunks[0].second;
        int32_t length = 0;
        std::memcpy(&length, body.data() + 23, 4);
        ASSERT_EQ(length, kGridEventSetLength);
        body[c.offset] = c.value;
        VGridObjectRecord read;
        VGridView readGrid;
        EXPECT_EQ(read.Read(chunks, &readGrid), c.expected);
        if (c.expected == kIffOkay)
            EXPECT_EQ(read.variableScope, 1);
    }
    // Another chunk where 'GDTL' belongs.
    Chunks chunks(false);
    ASSERT_EQ(grid.WriteChunks(chunks), kIffOkay);
    VGridObjectRecord read;
    VGridView readGrid;
    EXPECT_EQ(read.Read(chunks, &readGrid), kIffBadIff);
}

// The list box as a chunk file of its own, as a form description keeps it:
// read back the same from either byte order; bytes of another kind (the
// grid's stream form, a FORM of another kind, a cut file) are refused and
// leave the record unchanged.
TEST(GridFormObjectTest, TheObjectFileReadsBackInEitherOrderAndRefusesOtherBytes)
{
    VGridView grid;
    SampleGrid(grid);
    const VGridObjectRecord written = SampleRecord();
    std::vector<uint8_t> files[2];
    for (bool other : {false, true}) {
        SCOPED_TRACE(other ? "other order" : "host order");
        std::vector<uint8_t>& bytes = files[other ? 1 : 0];
        ASSERT_EQ(WriteGridObjectFile(written, grid, other, &bytes), kIffOkay);
        EXPECT_TRUE(IsGridObjectFile(bytes.data(), bytes.size()));
        VGridObjectRecord read;
        VGridView readGrid;
        ASSERT_EQ(ReadGridObjectFile(bytes, &read, &readGrid), kIffOkay);
        EXPECT_EQ(read, written);
        EXPECT_TRUE(readGrid.IsStoredEqual(grid));
    }
    EXPECT_NE(files[0], files[1]) << "the two orders differ in their bytes";

    VGridObjectRecord tooLong = written;
    tooLong.name = std::string(32, 'n');
    std::vector<uint8_t> none = {1, 2, 3};
    EXPECT_EQ(WriteGridObjectFile(tooLong, grid, false, &none), kGridErrBadData);
    EXPECT_TRUE(none.empty());

    std::vector<uint8_t> otherKind = files[0];
    std::memcpy(otherKind.data() + 8, "TEST", 4);
    std::vector<uint8_t> cut = files[1];
    cut.resize(cut.size() - 7);
    std::vector<uint8_t> stream = {0, 0, 0, 2, 0, 0};
    for (const std::vector<uint8_t>* bytes : {&otherKind, &cut, &stream}) {
        VGridObjectRecord read;
        VGridView readGrid;
        EXPECT_NE(ReadGridObjectFile(*bytes, &read, &readGrid), kIffOkay);
        EXPECT_EQ(read, VGridObjectRecord());
    }
}

} // namespace gridformobject
