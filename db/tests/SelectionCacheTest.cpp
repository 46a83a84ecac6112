// The selection cache and the record bit tables against a real kqserver,
// in either byte order: a selection walked by position in blocks of 64,
// truncated, reduced to one record, changed at one position and kept in
// step by its stamp; bit tables sized, counted, combined and made the
// selection on the server; replies that fall short answered from request 5.
#include "db/SelectionCache.h"

#include "db/RecordRequests.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/StructureBytes.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace SelectionCacheTest_local {

namespace {

using SelectionCacheTest = DbServerTest;

// Reads a 32-bit number out of a sent payload. In the other-order run the payload holds it
// swapped, so it is swapped back before it is compared.
int32_t S32Of(const std::vector<uint8_t>& bytes, int32_t offset, bool otherOrder)
{
    int32_t v = LoadI32(bytes.data() + offset);
    if (otherOrder)
        Swap32At(reinterpret_cast<uint8_t*>(&v));
    return v;
}

TEST_P(SelectionCacheTest, SelectAllMakesTheFirstRecordCurrent)
{
    SelectAllRecords(kCustomers);
    TableState* state = GetTableState(kCustomers);
    EXPECT_EQ(state->selectionSize, kCustomerCount);
    // Positions and record numbers both start at 0, so with all records selected position p holds
    // record p. The later tests lean on this when they expect a position to answer its own number.
    EXPECT_EQ(state->selectionPosition, 0);
    EXPECT_EQ(state->recordNumber, 0);
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C00");
}

TEST_P(SelectionCacheTest, WalkingTheSelectionAsksOncePerBlock)
{
    struct Case {
        int32_t size;
        std::vector<int32_t> blockCounts;   // the count asked by each request 37
    };
    // A block covers at most 64 positions and the last one asks just for the rest. With 70,
    // position 0 brings 0 to 63 and position 64 brings the remaining 6; with exactly 64 there must
    // be no second, empty request.
    const Case cases[] = {
        { 70, { 64, 6 } },
        { 65, { 64, 1 } },
        { 64, { 64 } },
        { 63, { 63 } },
        { 1, { 1 } },
    };
    for (const Case& c : cases) {
        SelectAllRecords(kCustomers);
        TruncateSelection(kCustomers, c.size);
        (void)FlushSelectionCache(kCustomers);   // the requests it sent are not looked at
        ClearSent();
        for (int32_t position = 0; position < c.size; ++position)
            ASSERT_EQ(GetSelectedRecordNumber(position, kCustomers), position) << c.size << " at " << position;
        // Both reads out of range come before the requests are taken, so the counts below also
        // show that they cost no request.
        EXPECT_EQ(GetSelectedRecordNumber(c.size, kCustomers), -1) << "past the end";
        EXPECT_EQ(GetSelectedRecordNumber(-1, kCustomers), -1);
        std::vector<int32_t> counts;
        for (const SentRequest& request : TakeRequests()) {
            EXPECT_EQ(request.code, kReqSelectionBlock) << c.size << ": nothing but blocks";
            // The count is the last four bytes of a ten-byte payload. A block request of another
            // length adds nothing to the list, and the comparison of the counts then fails.
            if (request.code == kReqSelectionBlock && request.payload.size() == 10)
                counts.push_back(S32Of(request.payload, 6, OtherOrder()));
        }
        EXPECT_EQ(counts, c.blockCounts) << c.size;
    }
}

TEST_P(SelectionCacheTest, TruncationDropsTheCacheAndThePositionsBeyond)
{
    SelectAllRecords(kCustomers);
    // Fills the cache first; otherwise the empty cache after the truncation would prove nothing.
    EXPECT_EQ(GetSelectedRecordNumber(20, kCustomers), 20);
    TruncateSelection(kCustomers, 10);
    TableState* state = GetTableState(kCustomers);
    EXPECT_TRUE(state->selectionBlocks.empty()) << "the cache is gone";
    EXPECT_EQ(GetSelectedRecordNumber(10, kCustomers), -1);
    EXPECT_EQ(GetSelectedRecordNumber(9, kCustomers), 9);
    // The sync overwrites the client's size with the server's, so a 10 afterwards can no longer be
    // the number the client set by itself.
    SyncSelectionStates(kCustomers);
    EXPECT_EQ(state->selectionSize, 10) << "the server truncated too";
}

TEST_P(SelectionCacheTest, UnchangedStateKeepsTheCacheAndAChangedOneFlushesIt)
{
    SelectAllRecords(kCustomers);
    EXPECT_EQ(GetSelectedRecordNumber(3, kCustomers), 3);
    TableState* state = GetTableState(kCustomers);
    const int32_t stamp = state->selectionStamp;
    SyncSelectionStates(kCustomers);
    EXPECT_FALSE(state->selectionBlocks.empty()) << "same size and stamp";
    EXPECT_EQ(state->selectionStamp, stamp);
    EXPECT_EQ(TableRecordCount(kCustomers), kCustomerCount);

    // Position 0 held record 0 until now, so the 42 read below cannot come from a block cached
    // earlier.
    SelectOnlyRecord(kCustomers, 42);
    EXPECT_EQ(state->selectionSize, 1);
    EXPECT_TRUE(state->selectionBlocks.empty());
    EXPECT_EQ(GetSelectedRecordNumber(0, kCustomers), 42);
    SyncSelectionStates(-1);
    EXPECT_EQ(state->selectionSize, 1);
    EXPECT_NE(state->selectionStamp, stamp);
    EXPECT_EQ(TableRecordCount(kCities), 3) << "every table's count";
}

TEST_P(SelectionCacheTest, AllTablesButOneAreSynchronised)
{
    SelectAllRecords(kCities);
    TableState* cities = GetTableState(kCities);
    // A wrong size put in by hand as a marker: it survives a sync that skips the table and is
    // replaced by the real 3 in one that covers it.
    cities->selectionSize = 77;
    // Minus 10 minus the table number stands for all tables but that one, so table 2 would be
    // passed as -12; plain -1 leaves none out.
    SyncSelectionStates(int16_t(-10 - kCities));
    EXPECT_EQ(cities->selectionSize, 77) << "the excluded table is left alone";
    SyncSelectionStates(-1);
    EXPECT_EQ(cities->selectionSize, 3);
}

TEST_P(SelectionCacheTest, PuttingARecordAtAPositionUpdatesServerAndCache)
{
    SelectAllRecords(kCustomers);
    EXPECT_EQ(GetSelectedRecordNumber(5, kCustomers), 5);
    SetSelectedRecordNumber(5, kCustomers, 60);
    EXPECT_EQ(GetSelectedRecordNumber(5, kCustomers), 60) << "from the cache";
    (void)FlushSelectionCache(kCustomers);   // the requests it sent are not looked at
    EXPECT_EQ(GetSelectedRecordNumber(5, kCustomers), 60) << "from the server";
}

TEST_P(SelectionCacheTest, ShortBlockReplyFallsBackToOnePosition)
{
    SelectAllRecords(kCustomers);
    (void)FlushSelectionCache(kCustomers);   // the requests it sent are not looked at
    // Three bytes without an error are less than one four-byte record number, so the block is
    // unusable and position 7 is asked for alone. The flush above matters: a cached block would
    // answer without any request.
    Script(kReqSelectionBlock, { 0, true, { 1, 2, 3 } });
    ClearSent();
    EXPECT_EQ(GetSelectedRecordNumber(7, kCustomers), 7);
    EXPECT_EQ(CountSent(kReqRecordAtPosition), 1);
    // With the single-position request failing as well, the caller gets -1, the same answer as for
    // a position outside the selection.
    Script(kReqRecordAtPosition, { -1, false, {} });
    EXPECT_EQ(GetSelectedRecordNumber(8, kCustomers), -1) << "no answer at all";
}

TEST_P(SelectionCacheTest, ShortStateRepliesChangeNothing)
{
    SelectAllRecords(kCustomers);
    TableState* state = GetTableState(kCustomers);
    Script(kReqSelectionStates, { 0, true, { 0, 0, 0, 5 } });
    SyncSelectionStates(kCustomers);
    EXPECT_EQ(state->selectionSize, kCustomerCount);
    // An error is not treated like a short reply in everything: the record count drops to 0 while
    // the selection size keeps its old value, so the two disagree afterwards.
    Script(kReqSelectionStates, { -20010, false, {} });
    SyncSelectionStates(kCustomers);
    EXPECT_EQ(TableRecordCount(kCustomers), 0) << "an error leaves the count 0";
    EXPECT_EQ(state->selectionSize, kCustomerCount);
}

TEST(BitTables, SizesAreEvenWithSpareBytes)
{
    struct Case {
        int32_t bits;
        int32_t bytes;
    };
    // The bits are rounded up to whole 16-bit words and two spare bytes are added. 17 bits need
    // two words, 4 + 2 = 6 bytes; 70 bits need five, 10 + 2 = 12; 0 bits leave just the spare 2.
    const Case cases[] = { { 0, 2 }, { 1, 4 }, { 8, 4 }, { 9, 4 }, { 16, 4 }, { 17, 6 }, { 70, 12 } };
    for (const Case& c : cases)
        EXPECT_EQ(BitTableByteSize(c.bits), c.bytes) << c.bits << " bits";
}

TEST_P(SelectionCacheTest, BitTablesCountAndCombine)
{
    // Brings in the tables' record counts, by which the bit table is sized below.
    SyncSelectionStates(-1);
    OwnedHandle bits(TbNewHandleClear(1));
    ASSERT_EQ(SizeBitTableForTable(bits.Get(), kCustomers), 0);
    EXPECT_EQ(TbGetHandleSize(bits.Get()), BitTableByteSize(kCustomerCount));
    EXPECT_EQ(BitTableCount(bits.Get(), kCustomers), 0) << "grown bytes are clear";
    // Taken only after the sizing, because growing a handle may move its block and leave an
    // earlier pointer dangling.
    auto* bytes = reinterpret_cast<uint8_t*>(*bits.Get());
    // Record n is bit n % 8, counted from the low end, of byte n / 8: record 40 is the lowest bit
    // of byte 5, record 65 is mask 0x02 in byte 8.
    for (int32_t bit : { 1, 3, 40, 65, 69 })
        bytes[bit / 8] |= uint8_t(1u << (bit % 8));
    bytes[BitTableByteSize(kCustomerCount) - 1] = 0xFF;   // spare bits beyond the count
    EXPECT_EQ(BitTableCount(bits.Get(), kCustomers), 5) << "bits past the count do not count";
    std::vector<int32_t> found;
    // The search includes the record it starts from, so the walk goes on from n + 1; starting from
    // n again would find the same record for ever. A negative result ends it.
    for (int32_t n = NextSetRecord(bits.Get(), 0, kCustomers); n >= 0; n = NextSetRecord(bits.Get(), n + 1, kCustomers))
        found.push_back(n);
    EXPECT_EQ(found, (std::vector<int32_t>{ 1, 3, 40, 65, 69 }));
    BitTableClear(bits.Get(), kCustomers);
    EXPECT_EQ(BitTableCount(bits.Get(), kCustomers), 0);
    EXPECT_EQ(NextSetRecord(bits.Get(), 0, kCustomers), -1);

    // Set nodes: bits from byte 96 on.
    const int32_t nodeSize = kSetNodeHeaderSize + BitTableByteSize(kCustomerCount);
    OwnedHandle a(TbNewHandleClear(nodeSize));
    // Just two bytes of bits, so byte 4 of the longer node has no counterpart here.
    OwnedHandle b(TbNewHandleClear(kSetNodeHeaderSize + 2));   // a shorter node
    auto* aBits = reinterpret_cast<uint8_t*>(*a.Get()) + kSetNodeHeaderSize;
    auto* bBits = reinterpret_cast<uint8_t*>(*b.Get()) + kSetNodeHeaderSize;
    // Byte 0 through the steps below: 0x0F united with 0x3C gives 0x3F, intersecting that with
    // 0x3C gives 0x3C, and 0xFF without 0x3C gives 0xC3. Each result is left in the first node.
    aBits[0] = 0x0F;
    aBits[4] = 0x01;
    bBits[0] = 0x3C;
    SetBitsUnion(a.Get(), b.Get(), kCustomers);
    EXPECT_EQ(aBits[0], 0x3F);
    EXPECT_EQ(aBits[4], 0x01) << "past the shorter node";
    // The intersection also stops at the end of the shorter node: bit 32, in byte 4, stays set
    // although the other node has no such bit. Code that combines nodes of different lengths has
    // to reckon with this.
    SetBitsIntersection(a.Get(), b.Get(), kCustomers);
    EXPECT_EQ(aBits[0], 0x3C);
    EXPECT_EQ(aBits[4], 0x01) << "past the shorter node";
    aBits[0] = 0xFF;
    SetBitsDifference(a.Get(), b.Get(), kCustomers);
    EXPECT_EQ(aBits[0], 0xC3);
    SetBitsClear(a.Get(), kCustomers);
    EXPECT_EQ(aBits[0], 0);
    EXPECT_EQ(aBits[4], 0);
}

TEST_P(SelectionCacheTest, BitTableBecomesTheSelection)
{
    struct Case {
        int16_t sent;
        const char* why;
    };
    // The flag is added to the table number. The server must receive the sum unchanged, while the
    // client must still find the plain table's state to update, so both cases end in the same
    // selection.
    const Case cases[] = { { kCustomers, "the table" }, { int16_t(kSetAsSelectionFlag + kCustomers), "flagged" } };
    for (const Case& c : cases) {
        SyncSelectionStates(-1);
        OwnedHandle bits(TbNewHandleClear(1));
        ASSERT_EQ(SizeBitTableForTable(bits.Get(), kCustomers), 0);
        auto* bytes = reinterpret_cast<uint8_t*>(*bits.Get());
        for (int32_t bit : { 2, 64, 66 })
            bytes[bit / 8] |= uint8_t(1u << (bit % 8));
        const int32_t size = TbGetHandleSize(bits.Get());
        // Drops the requests of the sync and the sizing, so that the first one taken below belongs
        // to the conversion.
        ClearSent();
        ASSERT_EQ(BitTableToSelection(bits.Get(), c.sent), 0) << c.why;
        EXPECT_EQ(TbGetHandleSize(bits.Get()), size) << c.why << ": the handle keeps its size";
        std::vector<SentRequest> sent = TakeRequests();
        ASSERT_FALSE(sent.empty());
        ASSERT_EQ(sent[0].code, req_sheettosel);
        // The payload is the whole bit table, then the table number in two bytes and the record
        // count in four, hence size + 6 with the fields at size and size + 2.
        ASSERT_EQ(int32_t(sent[0].payload.size()), size + 6);
        int16_t table = LoadI16(sent[0].payload.data() + size);
        if (OtherOrder())
            Swap16At(reinterpret_cast<uint8_t*>(&table));
        EXPECT_EQ(table, c.sent) << c.why << ": the table as flagged";
        EXPECT_EQ(S32Of(sent[0].payload, size + 2, OtherOrder()), kCustomerCount) << c.why;
        TableState* state = GetTableState(kCustomers);
        // Three set bits make three positions in ascending record order: 2, 64, 66.
        EXPECT_EQ(state->selectionSize, 3) << c.why;
        EXPECT_EQ(GetSelectedRecordNumber(0, kCustomers), 2);
        EXPECT_EQ(GetSelectedRecordNumber(2, kCustomers), 66);
    }
}

TEST_P(SelectionCacheTest, TemporarySelectionsComeBack)
{
    // The selection is kept under a temporary name, replaced, and brought
    // back by that name.
    SelectAllRecords(kCustomers);
    const int32_t size = GetTableState(kCustomers)->selectionSize;
    // The number returned is the only key to the kept selection: the temporary name is built from
    // it and the pop takes it back.
    const int32_t n = PushTempSelection(kCustomers);
    EXPECT_GT(n, 0);
    SelectOnlyRecord(kCustomers, 2);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 1);
    EXPECT_EQ(PopTempSelection(n), kCustomers);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, size);
    EXPECT_TRUE(fReports.empty());
    std::vector<SentRequest> sent = TakeRequests();
    bool named = false;
    for (const SentRequest& request : sent)
        if (request.code == req_moveselect) {
            // The name is stored as a length byte at offset 2 followed by its characters from
            // offset 3; for number 1 that is length 6 and "zzsel1". Each such request must carry
            // the same name.
            ASSERT_EQ(request.payload.size(), 88u);
            const std::string name(reinterpret_cast<const char*>(request.payload.data() + 3),
                request.payload[2]);
            EXPECT_EQ(name, "zzsel" + std::to_string(n));
            named = true;
        }
    // Without this the test would pass even if no such request had been sent, since the loop would
    // then check nothing.
    EXPECT_TRUE(named);
}

// Each TEST_P above runs twice, once per byte order; BitTables is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(ByteOrders, SelectionCacheTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace

} // namespace SelectionCacheTest_local
