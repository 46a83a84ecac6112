// The field aggregates (requests 103 to 106) and the index scan (124)
// across the dispatcher, over the link's selection of the test structure's
// customers: the stored values with the client's unsaved current value in
// place of its record's, the first records in a key's order becoming the
// selection, and bad payloads refused. Run on SQLite and, with
// KQ_TEST_STORE=postgresql, on PostgreSQL.
#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace ServerAggregateRequestsTest_local {

namespace {

constexpr int16_t kAggCustomers = 1;
constexpr int16_t kAggName = 1, kAggAge = 2, kAggNotes = 4;
constexpr int16_t kAggSum = 103, kAggAverage = 104, kAggMin = 105, kAggMax = 106;
constexpr int16_t kAggScanIndex = 124;

// Each test starts with four customers, dora 30, bob 10, ann 40 and carl 20, as the selection of
// fClient's link. The aggregate payload names a field and a table but no records, so its answer
// depends on what the last selecting request on the same link left; Scan replaces that selection.
class AggregateRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The test opens a copy under its own path, so the shared structure file is never the one
        // handed to the store.
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        // The dispatcher gets plain pointers while fDatabase keeps ownership, which fixes the
        // order of release in TearDown.
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fClient = fDispatcher->ConnectClient();
        // Four customers through the arrays-to-selection request, which
        // leaves them the link's selection.
        WireWriter w = Payload();
        // Two fields follow, each named by a table and a field number. The first gives table 0 and
        // the second the customers' own number; both mean the table named at the head.
        w.PutS16(2);
        w.PutS16(kAggCustomers);
        w.PutS16(0);
        w.PutS16(0);
        w.PutS16(kAggName);
        w.PutS16(kAggCustomers);
        w.PutS16(kAggAge);
        // An array goes out as its kind, its element count, its current element and then elements
        // 0 to n. The empty text written before the loop is element 0, which makes no record, so a
        // count of 4 gives four customers.
        w.PutU8(18);
        w.PutS32(4);
        w.PutS32(0);
        w.PutS16(0);
        for (const char* name : {"dora", "bob", "ann", "carl"}) {
            w.PutS16(int16_t(std::string(name).size()));
            w.PutBytes(name, int32_t(std::string(name).size()));
        }
        // The ages line up with the names by position, again after an element 0 that is not
        // stored. They add up to 100, which the expected sums and the average of 25 rest on.
        w.PutU8(15);
        w.PutS32(4);
        w.PutS32(0);
        w.PutS16(0);
        for (int16_t age : {30, 10, 40, 20})
            w.PutS16(age);
        ASSERT_EQ(Send(req_arrayTOsel, w.Bytes()).error, 0);
        ASSERT_EQ(fDatabase.store->RecordNumbers(kAggCustomers, &fNumbers), 0);
        ASSERT_EQ(fNumbers.size(), 4u);
    }
    void TearDown() override
    {
        // The dispatcher still points into fDatabase, so it has to go before the structure and
        // store are released.
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // The same flag goes to writers and readers, so numbers are swapped both ways when the wire
    // order differs from the host's.
    bool OtherOrder() const { return fDispatcher->WireOrder() != HostByteOrder(); }
    WireWriter Payload() const { return WireWriter(OtherOrder()); }
    DispatchResult Send(int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(fClient, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    std::vector<uint8_t> Aggregate(int16_t field, int16_t table, double current, int32_t record) const
    {
        WireWriter w = Payload();
        w.PutS16(field);
        w.PutS16(table);
        uint8_t real[kExtended80Size];
        // The real is converted to its 80-bit form first and then put as raw bytes, not as a
        // number the writer could swap.
        DoubleToExtended80(current, real);
        w.PutBytes(real, kExtended80Size);
        w.PutS32(record);
        return w.Bytes();
    }
    // The aggregate's answer; NaN when it failed.
    double AggregateOf(int16_t code, double current = 0, int32_t record = -1)
    {
        DispatchResult r = Send(code, Aggregate(kAggAge, kAggCustomers, current, record));
        EXPECT_EQ(r.error, 0);
        // The size is checked before decoding, so a short reply is never read past its end. NaN
        // equals nothing, so the caller's comparison fails too.
        if (r.error != 0 || r.reply.size() != size_t(kExtended80Size))
            return std::numeric_limits<double>::quiet_NaN();
        double value = 0;
        Extended80ToDouble(r.reply.data(), &value);
        return value;
    }
    // The sign of the table number picks the end of the index: positive takes the lowest keys,
    // negative the highest.
    DispatchResult Scan(int32_t count, int16_t table, int16_t field)
    {
        WireWriter w = Payload();
        w.PutS32(count);
        w.PutS16(table);
        w.PutS16(field);
        return Send(kAggScanIndex, w.Bytes());
    }

    ServedDatabase fDatabase;
    int16_t fClient = 0;
    std::vector<int32_t> fNumbers;
};

TEST_F(AggregateRequestsTest, AggregatesTheSelectionWithTheCurrentValueInPlace)
{
    // The first record made holds 30.
    const int32_t first = fNumbers.front();
    // Putting 50 in place of the first record's 30 gives 100 - 30 + 50 = 120. Record -1 matches no
    // record, so the stored values count alone. The last case still expects 100 after the earlier
    // replacements, because a current value is used for one answer and not stored.
    struct Case {
        const char* what;
        int16_t code;
        double current;
        int32_t record;
        double expected;
    } const cases[] = {
        {"sum", kAggSum, 0, -1, 100},
        {"average", kAggAverage, 0, -1, 25},
        {"minimum", kAggMin, 0, -1, 10},
        {"maximum", kAggMax, 0, -1, 40},
        {"sum with 30 changed to 50", kAggSum, 50, first, 120},
        {"maximum with 30 changed to 50", kAggMax, 50, first, 50},
        {"minimum with 30 changed to 5", kAggMin, 5, first, 5},
        {"a record outside the selection counts nothing", kAggSum, 1000, 999999, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(AggregateOf(c.code, c.current, c.record), c.expected);
    }
    // An empty selection gives 0 for every aggregate.
    ASSERT_EQ(Scan(0, kAggCustomers, kAggName).error, 0);
    // The scan for 0 records has just emptied the selection, so even the average must answer 0
    // rather than divide by no records.
    for (int16_t code : {kAggSum, kAggAverage, kAggMin, kAggMax})
        EXPECT_DOUBLE_EQ(AggregateOf(code), 0);
}

TEST_F(AggregateRequestsTest, TheFirstRecordsInAKeysOrderBecomeTheSelection)
{
    struct Case {
        const char* what;
        int32_t count;
        int16_t table;
        int32_t size;
        // Ann and bob give 40 + 10, dora and carl 30 + 20, so both pairs make 50; the single
        // highest name, 30 against ann's 40, tells the two ends apart.
        double ages;   // the sum of the ages of the records kept
    } const cases[] = {
        {"the two lowest names, ann and bob", 2, kAggCustomers, 2, 50},
        {"the two highest names, dora and carl", 2, int16_t(-kAggCustomers), 2, 50},
        {"the highest name, dora", 1, int16_t(-kAggCustomers), 1, 30},
        {"more than there are", 10, kAggCustomers, 4, 100},
        {"none", 0, kAggCustomers, 0, 0},
    };
    // The scans run one after another on the same link. Asking for 10 right after a selection of
    // one record still gives 4, so a scan draws on the whole table and not on the current
    // selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DispatchResult r = Scan(c.count, c.table, kAggName);
        ASSERT_EQ(r.error, 0);
        WireReader reader(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
        // Starting from -1 keeps a failed read from passing as the empty selection's 0.
        int32_t size = -1;
        EXPECT_TRUE(reader.GetS32(&size));
        EXPECT_EQ(size, c.size);
        EXPECT_DOUBLE_EQ(AggregateOf(kAggSum), c.ages);
    }
    // Ordered by a number: the youngest first.
    ASSERT_EQ(Scan(1, kAggCustomers, kAggAge).error, 0);
    EXPECT_DOUBLE_EQ(AggregateOf(kAggSum), 10);
}

TEST_F(AggregateRequestsTest, RefusesWhatNamesNoNumericFieldOrIsCut)
{
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        // A payload that ends early is a bad payload: ten bytes stop inside the real, and four
        // hold only a scan's count. A complete one naming an unsuitable field gets the no-table
        // error, even when the table exists.
        int16_t error;
    } const cases[] = {
        {"no payload", kAggSum, {}, kServerErrBadPayload},
        {"a cut aggregate", kAggSum, std::vector<uint8_t>(10, 0), kServerErrBadPayload},
        {"a text field", kAggSum, Aggregate(kAggNotes, kAggCustomers, 0, -1), kStoreErrNoTable},
        {"an alpha field", kAggMax, Aggregate(kAggName, kAggCustomers, 0, -1), kStoreErrNoTable},
        {"a field beyond the table", kAggMin, Aggregate(99, kAggCustomers, 0, -1), kStoreErrNoTable},
        {"table 0", kAggAverage, Aggregate(kAggAge, 0, 0, -1), kStoreErrNoTable},
        {"a cut scan", kAggScanIndex, {0, 0, 0, 1}, kServerErrBadPayload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(c.code, c.payload).error, c.error);
    }
    // Notes is a field of the table, so the refusal here is for the missing index, while an
    // unknown table is reported as such.
    EXPECT_EQ(Scan(1, kAggCustomers, kAggNotes).error, kStoreErrNoIndex);
    EXPECT_EQ(Scan(1, 99, kAggName).error, kStoreErrNoTable);
}

} // namespace

} // namespace ServerAggregateRequestsTest_local
