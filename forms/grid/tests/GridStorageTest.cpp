// The grid's stored forms: a grid written in its stream form and in its
// chunk form, in either byte order, reads back as the same grid; older,
// shorter chunks read with their defaults; damaged bytes give an error.
#include "forms/grid/GridView.h"

#include "framework/core/VHandleStream.h"
#include "framework/files/CIFF_File.h"
#include "framework/files/tests/IffTestSupport.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A grid with a little of everything the stored forms hold.
void FillGrid(VGridView& view)
{
    // A new grid has no columns, so these three must exist before GetColumn, which counts from 1,
    // can give the references below.
    view.InsertColumns(1, 3);
    view.sortable = false;
    view.rowsMovable = false;
    view.horizontalLines = false;
    view.horizontalLineColor = 0x102030;
    view.verticalLineColor = 0x405060;
    view.lockedColumns = 1;
    view.defaultRowHeight = 21;
    view.selectionMode = 1;
    view.verticalScrollBar = false;
    view.defaultFont.font = 4;
    view.defaultFont.size = 12;
    view.defaultFont.style = kGridStyleBold | kGridStyleUnderline;
    view.defaultFont.alignment = kGridAlignRight;
    view.defaultFont.color = 0x00FF00;
    view.defaultColors.Set(0xEEEEEE, 0xDDDDDD);
    view.SetRowArray(kGridRowStyles, u"aStyles");
    view.SetRowArray(kGridRowBackColors, u"<>aColors");

    VGridColumn& first = *view.GetColumn(1);
    first.SetName(u"Column1");
    first.SetData(std::make_unique<VGridVarData>(u"aNames", kGridScopeUnbound));
    first.VarData()->SetDeclaredType(2);
    first.Header().SetTitle(u"Name \u00E9t\u00E9");
    // No scope is given, so the prefix of the name decides it: the angle brackets make this
    // variable interprocess, and the dollar sign on the second column's variable makes that one
    // local, as the stream test checks.
    first.Header().SetVariableName(u"<>hName", kGridScopeUnbound);
    first.Header().tip = {7, 8, 9};
    first.Header().titlePosition = 2;
    VGridFont headerFont;
    headerFont.font = 3;
    headerFont.style = kGridStyleItalic;
    first.Header().SetFont(headerFont, kGridAllParts);
    first.SetEntryFilter(u"&9##");
    first.choiceList = 1001;
    first.excludedList = 1003;
    first.method = 12;
    first.eventSet = {1, 2, 3, 4, 5, 6, 7, 8};
    first.displayMode = 2;
    first.enterable = 0;
    first.minWidth = 30;
    first.maxWidth = 300;

    VGridColumn& second = *view.GetColumn(2);
    VGridFormat format;
    format.SetNumberFormat(u"###,##0.00");
    format.booleanDisplay = 2;
    format.SetTrueText(u"Yes");
    format.SetFalseText(u"No");
    format.SetCheckBoxTitle(u"Done");
    format.dateFormat = 4;
    second.SetFormat(format, kGridAllParts);
    second.colors.Set(0x112233, -2);
    second.resizable = 0;
    second.SetData(std::make_unique<VGridVarData>(u"$aLocal", kGridScopeUnbound));

    VGridColumn& third = *view.GetColumn(3);
    third.width = 80;
    third.visible = 0;
    // With the third column hidden, the second is the last shown one, and so the one that
    // ColumnsChanged stretches in the tests below.
    third.shown = false;
    third.SetData(std::make_unique<VGridVarData>(u"aPrices", kGridScopeUnbound));
    third.VarData()->SetDeclaredType(3);
}

// Chunks gathered in memory, written in either byte order.
class ChunkList : public GridChunkOutput, public GridChunkInput {
public:
    // One flag serves both sides: it tells the writer whether to reverse its numbers and tells the
    // reader that they are reversed, so a list can read back what was written to it.
    explicit ChunkList(bool reversed) : fReversed(reversed) {}
    bool ReversesNumbers() const override { return fReversed; }
    int32_t PutChunk(int32_t id, const std::vector<uint8_t>& data) override
    {
        chunks.push_back({id, data});
        return 0;
    }
    int32_t NextChunk(std::vector<uint8_t>* data, bool* otherOrder) override
    {
        // Reading moves next forward and leaves the chunks in place, so a list is read through
        // once unless next is set back to 0. At the end, data and otherOrder stay untouched.
        if (next >= chunks.size())
            return kIffEndMark;
        *data = chunks[next].second;
        *otherOrder = fReversed;
        return chunks[next++].first;
    }
    // The chunks as a FORM file of the standard big-endian kind.
    std::string BigEndianFile() const
    {
        std::string body;
        // The id is taken apart by shifts, highest byte first, so its four letters come out in
        // reading order whatever the host's byte order. The data is copied as it stands: the list
        // must already hold big-endian numbers if they are to match the headers.
        for (const auto& [id, data] : chunks) {
            char name[5] = {char(uint32_t(id) >> 24), char(uint32_t(id) >> 16), char(uint32_t(id) >> 8),
                char(uint32_t(id)), 0};
            body += ifftest::Chunk(name, std::string(data.begin(), data.end()), true);
        }
        return ifftest::Group("FORM", "TEST", body, true);
    }

    std::vector<std::pair<int32_t, std::vector<uint8_t>>> chunks;
    size_t next = 0;

private:
    bool fReversed;
};

// Reads the grid's chunks from the first FORM of a chunk file.
class GridFileReader : public CIFF_File {
public:
    GridFileReader(VStream* stream, VGridView& view) : CIFF_File(stream), fView(view) {}
    int32_t HandleForm() override
    {
        int32_t status = OpenReadGroup();
        if (status != kIffOkay)
            return status;
        GridIffInput input(*this);
        // The grid's status goes into result and not into the return value, so ReadIFF reports on
        // the container alone and the group is closed even when the grid's chunks were bad.
        result = fView.ReadChunks(input);
        CloseReadGroup();
        return kIffOkay;
    }
    // Starts as a value other than kIffOkay, so a file in which no FORM is reached does not pass
    // for a grid read well.
    int32_t result = 1;

private:
    VGridView& fView;
};

// The handle under the stream is disposed of only after the stream is closed. The container's
// status is checked here; the grid's own is returned for the caller to judge.
int32_t ReadGridFile(const std::string& bytes, VGridView& view)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenReading(), 0);
    GridFileReader reader(&stream, view);
    EXPECT_EQ(reader.ReadIFF(), kIffOkay);
    (void)stream.CloseReading();   // a memory stream closes without error
    TbDisposeHandle(h);
    return reader.result;
}

std::string WriteGridFile(const VGridView& view)
{
    Handle h = nullptr;
    VHandleStream stream(&h);
    EXPECT_EQ(stream.OpenWriting(), 0);
    {
        // The inner block ends the life of the CIFF_File before the stream under it is closed. The
        // FORM starts with an unknown size because the grid's chunks have yet to be written.
        CIFF_File file(&stream);
        EXPECT_EQ(file.OpenWrite(), kIffOkay);
        EXPECT_EQ(file.StartWriteGroup(kIffForm, kIffSizeUnknown, int32_t(FourCC("TEST"))), kIffOkay);
        GridIffOutput out(file);
        EXPECT_EQ(view.WriteChunks(out), kIffOkay);
        EXPECT_EQ(file.EndWriteGroup(), kIffOkay);
        EXPECT_EQ(file.CloseWriteGroup(), kIffOkay);
    }
    EXPECT_EQ(stream.CloseWriting(true), 0);
    std::string bytes(size_t(TbGetHandleSize(h)), '\0');
    std::memcpy(bytes.data(), *h, bytes.size());
    TbDisposeHandle(h);
    return bytes;
}

// The byte order is set before the stream is opened, so it holds from the first number on; the
// same grid gives different bytes for orders 1 and 2.
std::string WriteGridStream(const VGridView& view, int16_t order)
{
    Handle h = nullptr;
    VHandleStream stream(&h);
    stream.SetByteOrder(order, kStreamOrderHost);
    EXPECT_EQ(stream.OpenWriting(), 0);
    EXPECT_EQ(view.WriteToStream(stream, 0), 0);
    EXPECT_EQ(stream.CloseWriting(true), 0);
    std::string bytes(size_t(TbGetHandleSize(h)), '\0');
    std::memcpy(bytes.data(), *h, bytes.size());
    TbDisposeHandle(h);
    return bytes;
}

int16_t ReadGridStream(const std::string& bytes, int16_t order, VGridView& view)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    VHandleStream stream(&h);
    stream.SetByteOrder(order, kStreamOrderHost);
    EXPECT_EQ(stream.OpenReading(), 0);
    int16_t err = view.ReadFromStream(stream, 0);
    (void)stream.CloseReading();   // a memory stream closes without error
    TbDisposeHandle(h);
    return err;
}

TEST(GridStorageTest, StreamFormReadsBackInBothByteOrders)
{
    VGridView view;
    FillGrid(view);
    // Both shown columns start at 120, so a grid width of 500 leaves room to spare and column 2
    // grows past its own width. The stored width and the current one now differ, and the loop
    // below can tell which was written.
    view.ColumnsChanged(500);   // the last shown column (2) stretches
    ASSERT_EQ(view.StretchedColumn(), 2);
    ASSERT_GT(view.GetColumn(2)->width, 120);
    for (int16_t order : {int16_t(1), int16_t(2)}) {
        std::string bytes = WriteGridStream(view, order);
        VGridView back;
        ASSERT_EQ(ReadGridStream(bytes, order, back), 0) << "order " << order;
        // The grid that was written is still stretched and the one read back is not, so this
        // comparison has to go by column 2's own width of 120.
        EXPECT_TRUE(view.IsStoredEqual(back)) << "order " << order;
        EXPECT_EQ(back.GetColumn(2)->width, 120) << "the stretched column is stored with its own width";
        EXPECT_EQ(back.GetHeader(1)->title, u"Name \u00E9t\u00E9");
        EXPECT_EQ(back.GetHeader(1)->scope, kGridScopeInterprocess);
        EXPECT_EQ(back.GetColumn(2)->VarData()->Scope(), kGridScopeLocal);
        EXPECT_FALSE(back.GetColumn(3)->shown);
        EXPECT_EQ(back.RowArray(kGridRowBackColors)->GetVariableName(), u"<>aColors");
        EXPECT_EQ(back.RowArray(kGridRowFontColors), nullptr);
    }
    EXPECT_NE(WriteGridStream(view, 1), WriteGridStream(view, 2)) << "the two orders differ in their bytes";
}

TEST(GridStorageTest, ChunkFormReadsBackInBothByteOrders)
{
    VGridView view;
    FillGrid(view);
    view.ColumnsChanged(500);
    // The chunk form binds process and interprocess variables only: a local
    // one reads back as a process variable.
    {
        ChunkList list(false);
        ASSERT_EQ(view.WriteChunks(list), kIffOkay);
        VGridView back;
        ASSERT_EQ(back.ReadChunks(list), kIffOkay);
        EXPECT_EQ(back.GetColumn(2)->VarData()->Scope(), kGridScopeProcess);
    }
    // Column 2 now gets a scope that the chunks can carry; with the local one left in place, the
    // comparisons below would find a difference.
    view.GetColumn(2)->VarData()->SetVariableName(u"aLocal", kGridScopeProcess);

    // The host's order through the chunk file.
    VGridView fromHost;
    ASSERT_EQ(ReadGridFile(WriteGridFile(view), fromHost), kIffOkay);
    EXPECT_TRUE(view.IsStoredEqual(fromHost));

    // The other order: numbers and headers big-endian, as another machine writes.
    ChunkList big(true);
    ASSERT_EQ(view.WriteChunks(big), kIffOkay);
    VGridView fromBig;
    ASSERT_EQ(ReadGridFile(big.BigEndianFile(), fromBig), kIffOkay);
    EXPECT_TRUE(view.IsStoredEqual(fromBig));
    // The last items show that reversing numbers leaves the order of the items alone. The event
    // set was stored as 1 to 8: if its second word were left reversed, byte 7 would be 5 and not
    // 8.
    EXPECT_EQ(fromBig.GetHeader(1)->tip[2], 9);
    EXPECT_EQ(fromBig.GetColumn(1)->eventSet[7], 8);

    // The chunk form and the stream form carry the same grid.
    VGridView fromStream;
    ASSERT_EQ(ReadGridStream(WriteGridStream(fromBig, 2), 2, fromStream), 0);
    EXPECT_TRUE(fromHost.IsStoredEqual(fromStream));
}

TEST(GridStorageTest, ChunkSizesAndOrderAreAsStored)
{
    VGridView view;
    FillGrid(view);
    ChunkList list(false);
    ASSERT_EQ(view.WriteChunks(list), kIffOkay);
    std::vector<std::string> ids;
    for (const auto& chunk : list.chunks) {
        uint32_t id = uint32_t(chunk.first);
        ids.push_back({char(id >> 24), char(id >> 16), char(id >> 8), char(id)});
    }
    // A column's parts come first and GCLM closes the column. All seven are written even for the
    // third column, which was given no format, font or colours of its own. The full list is 3 + 3
    // * 7 = 24 chunks.
    std::vector<std::string> perColumn = {"GFON", "GHDR", "GFON", "GFOR", "GCLR", "GVDT", "GCLM"};
    std::vector<std::string> expected = {"GRID", "GFON", "GCLR"};
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), perColumn.begin(), perColumn.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(list.chunks[1].second.size(), 12u) << "a font chunk holds 12 bytes";
    EXPECT_EQ(list.chunks[2].second.size(), 8u);
    // The column count takes bytes 0 to 3 and two words take 4 to 7, so index 11 is the fourth of
    // the five single bytes that follow; the next test builds the same layout by hand.
    EXPECT_EQ(list.chunks[0].second[11], 0) << "the reserved byte";
    VGridFormat empty;
    empty.booleanDisplay = 2;
    ChunkList one(false);
    ASSERT_EQ(empty.WriteChunk(one), kIffOkay);
    EXPECT_EQ(one.chunks[0].second.size(), 5u * 4 + 4) << "five empty texts and four bytes";
}

TEST(GridStorageTest, OlderShorterChunksKeepTheirDefaults)
{
    // A 'GRID' chunk that ends after the vertical line colour, one column
    // whose 'GCLM' ends after the enterable byte, a 'GFOR' without the
    // check box title and a 'GHDR' that ends after the title position.
    ChunkList list(false);
    // The chunks are built in the byte order that the list reports to the reader, false in both
    // places; a mismatch would turn the count of 1 into 0x01000000.
    GridChunkData grid(false);
    grid.Long(1);
    grid.Word(19);
    grid.Word(40);   // header height: not taken
    for (int i = 0; i < 5; ++i)
        grid.Byte(1);
    grid.Word(3);
    grid.Byte(1);
    grid.Byte(0);
    grid.Long(0x111111);
    grid.Long(0x222222);
    list.PutChunk(kGridChunk, grid.Data());
    GridChunkData format(false);
    format.Text(u"");
    format.Text(u"#0");
    for (int i = 0; i < 4; ++i)
        format.Byte(2);
    format.Text(u"T");
    format.Text(u"F");
    list.PutChunk(kGridFormatChunk, format.Data());
    GridChunkData header(false);
    header.Text(u"H");
    header.Text(u"v");
    header.Byte(0);   // local: read as process
    header.Text(u"Title");
    header.Byte(0);
    header.Byte(2);
    list.PutChunk(kGridHeaderChunk, header.Data());
    GridChunkData column(false);
    column.Text(u"C");
    column.Byte(1);
    column.Word(90);
    column.Word(-1);
    column.Word(-1);
    column.Byte(1);
    column.Byte(0);
    list.PutChunk(kGridColumnChunk, column.Data());

    VGridView view;
    view.rowsMovable = true;
    // Set away from the default so that the reset shows: the list holds no GFON chunk, yet the
    // font must end as a new VGridFont and not keep 30.
    view.defaultFont.size = 30;
    ASSERT_EQ(view.ReadChunks(list), kIffOkay);
    EXPECT_TRUE(view.rowsMovable);
    EXPECT_EQ(view.lockedColumns, 0);
    EXPECT_EQ(view.RowArray(kGridRowStyles), nullptr);
    EXPECT_TRUE(view.defaultFont.IsEqual(VGridFont())) << "reset to the font defaults";
    EXPECT_EQ(view.headerHeight, 17);
    EXPECT_EQ(view.defaultRowHeight, 19);
    EXPECT_FALSE(view.verticalLines);
    ASSERT_EQ(view.GetColumnCount(), 1);
    const VGridColumn& c = *view.GetColumn(1);
    EXPECT_EQ(c.width, 90);
    EXPECT_EQ(c.enterable, 0);
    EXPECT_TRUE(c.entryFilter.empty());
    EXPECT_EQ(c.choiceList, -1);
    EXPECT_EQ(c.requiredList, -1);
    EXPECT_EQ(c.excludedList, -1);
    VGridFormat f;
    c.GetEffectiveFormat(&f);
    EXPECT_EQ(f.numberFormat, u"#0");
    EXPECT_EQ(f.falseText, u"F");
    EXPECT_TRUE(f.checkBoxTitle.empty());
    EXPECT_EQ(c.Header().title, u"Title");
    EXPECT_EQ(c.Header().scope, kGridScopeProcess);
    EXPECT_EQ(c.Header().titlePosition, 2);
}

TEST(GridStorageTest, DamagedBytesGiveAnErrorAtEveryLength)
{
    VGridView view;
    FillGrid(view);
    std::string bytes = WriteGridStream(view, 2);
    for (size_t length = 0; length < bytes.size(); ++length) {
        VGridView back;
        EXPECT_NE(ReadGridStream(bytes.substr(0, length), 2, back), 0) << "cut at " << length;
    }
    // A column count no grid holds is refused before anything is made.
    std::string huge = bytes;
    // The column count is the first number of the stream form, so replacing the first four bytes
    // changes the 3 to 2,147,483,647 and leaves the rest as it was.
    const int32_t count = 0x7FFFFFFF;
    std::memcpy(huge.data(), &count, 4);
    VGridView back;
    EXPECT_EQ(ReadGridStream(huge, 2, back), kGridErrBadData);
    EXPECT_EQ(back.GetColumnCount(), 0);

    // Every chunk cut short: an error or the defaults, never more.
    ChunkList list(false);
    ASSERT_EQ(view.WriteChunks(list), kIffOkay);
    for (size_t i = 0; i < list.chunks.size(); ++i) {
        for (size_t cut = 0; cut < list.chunks[i].second.size(); ++cut) {
            // A fresh copy for each cut keeps the damage to one chunk at a time: a font chunk of
            // 12 bytes is tried at 0 to 11 bytes, with the other 23 chunks whole.
            ChunkList damaged = list;
            damaged.next = 0;
            damaged.chunks[i].second.resize(cut);
            VGridView target;
            // Only a crash or a leak counts here.
            (void)target.ReadChunks(damaged);
            EXPECT_LE(target.GetColumnCount(), 3);
        }
    }
}

TEST(GridStorageTest, FontCopiesOnlyTheMaskedParts)
{
    VGridFont a;
    a.style = kGridStyleBold;
    VGridFont b;
    b.style = kGridStyleItalic | kGridStyleUnderline;
    b.size = 14;
    // Only the italic bit is in the mask: a keeps bold, takes italic, and gets neither the
    // underline nor the size 14.
    a.CopyFrom(b, kGridFontItalic);
    EXPECT_EQ(a.style, kGridStyleBold | kGridStyleItalic);
    EXPECT_EQ(a.size, 9);
    // A masked part is copied also when it is off: b is not bold, so a loses bold. The italic
    // stays from the call before.
    a.CopyFrom(b, kGridFontSize | kGridFontBold);
    EXPECT_EQ(a.style, kGridStyleItalic);
    EXPECT_EQ(a.size, 14);
}

} // namespace

// A column method's events: the codes enabled take part, a double click
// the set lacks is taken as a click when clicks are in it, and codes past
// 63 never.
TEST(GridStorageTest, AColumnsMethodTakesTheEventsOfItsSet)
{
    // The field takes is the expected answer and effective the code reported with it: with 4
    // enabled, 13 is taken as 4, but with 13 enabled, 4 is not taken as 13. A refused code comes
    // back as itself.
    struct Case {
        std::vector<uint8_t> enabled;
        uint8_t code;
        bool takes;
        uint8_t effective;
    };
    const Case cases[] = {
        {{}, 4, false, 4},
        {{4}, 4, true, 4},
        {{4}, 13, true, 4},
        {{13}, 13, true, 13},
        {{13}, 4, false, 4},
        {{0, 31, 32, 63}, 31, true, 31},
        {{0, 31, 32, 63}, 32, true, 32},
        {{0, 31, 32, 63}, 63, true, 63},
        {{0, 31, 32, 63}, 33, false, 33},
        {{64, 200}, 64, false, 64},
    };
    for (const Case& c : cases) {
        VGridColumn column;
        for (uint8_t code : c.enabled)
            column.EnableEvent(code);
        // Starts at 0, which no case expects, so TakesEvent has to set it also when it refuses the
        // event.
        uint8_t effective = 0;
        EXPECT_EQ(column.TakesEvent(c.code, &effective), c.takes) << int(c.code);
        EXPECT_EQ(effective, c.effective) << int(c.code);
    }
    // Event n is bit n mod 32 of the big-endian word n / 32.
    VGridColumn column;
    // Event 4 is bit 4 of the first word, 0x00000010, whose last byte is byte 3. Event 40 falls in
    // word 40 / 32 = 1 at bit 8, 0x00000100, which puts 0x01 in byte 6.
    column.EnableEvent(4);
    column.EnableEvent(40);
    const std::array<uint8_t, 8> stored{0, 0, 0, 0x10, 0, 0, 0x01, 0};
    EXPECT_EQ(column.eventSet, stored);
}

// Columns inserted past the end are appended; a position below 1 inserts
// nothing.
TEST(GridStorageTest, ColumnsInsertedPastTheEndAreAppendedAndBeforeTheFirstNot)
{
    VGridView view;
    view.InsertColumns(1, 3);
    view.GetColumn(3)->SetName(u"third");
    // Position 10 in a grid of three is taken as the end: the new column becomes the fourth and
    // the named one stays third.
    view.InsertColumns(10, 1);
    ASSERT_EQ(view.GetColumnCount(), 4);
    EXPECT_EQ(view.GetColumn(3)->name, u"third");
    view.InsertColumns(0, 1);
    view.InsertColumns(-2, 1);
    EXPECT_EQ(view.GetColumnCount(), 4);
    EXPECT_EQ(view.GetColumn(3)->name, u"third");
}
