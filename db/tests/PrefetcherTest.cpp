// The list-row prefetcher against the built kqserver: rows served from one
// request equal the records loaded one by one, the window is cut to the
// selection, the form's field list is learnt and kept in 'LAYc', reads the
// cache cannot answer fetch the record, and malformed replies are refused.
#include "db/Prefetcher.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "net/RequestChannel.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/VTableDef.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// The number given to each VDBPrefetcher here is also the resource ID under which its 'LAYc' field
// list is stored and looked up.
constexpr int16_t kListForm = 7;

// The test's list form: a local structure resource file holds its 'LAYc'.
class PrefetcherTest : public DbServerTest {
protected:
    // A fatal assertion in the base SetUp only leaves that function, so HasFatalFailure has to be
    // asked before going on. The new resource file must be the current structure file before a
    // prefetcher is built, since the learnt field list is read from and kept in it.
    void SetUp() override
    {
        DbServerTest::SetUp();
        if (HasFatalFailure())
            return;
        TbFSSpec spec;
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "Local structure").c_str(), &spec), kTbNoErr);
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        ASSERT_NE(fRef, 0) << PseudoResError;
        PseudoSetStructureFile(PseudoFindResFile(fRef));
        SelectAllRecords(kCustomers);
    }
    // Runs even when SetUp stopped early, hence the test on fRef. The order is that of dependence:
    // the prefetcher goes before the table states it serves, and the file stops being the
    // structure file before it is closed.
    void TearDown() override
    {
        SetProcessPrefetcher(nullptr);
        ReleaseProcessTableStates(CurrentDatabaseProcess().process);
        PseudoSetStructureFile(nullptr);
        if (fRef != 0)
            PseudoCloseResFile(fRef, /*update=*/false);
        DbServerTest::TearDown();
    }

    // The form's fields: the customer's name, age and city, and the city's
    // name through the automatic relation.
    static void RegisterListFields(VDBPrefetcher& prefetcher)
    {
        // The values returned are positions in the field list, counted from 0 in order of
        // registration. The replies built by hand rely on this order: string, integer, longint,
        // string.
        EXPECT_EQ(prefetcher.RegisterFieldUse(kCustomers, kCustomerName), 0);
        EXPECT_EQ(prefetcher.RegisterFieldUse(kCustomers, kCustomerAge), 1);
        EXPECT_EQ(prefetcher.RegisterFieldUse(kCustomers, kCustomerCity), 2);
        EXPECT_EQ(prefetcher.RegisterFieldUse(kCities, kCityName), 3);
    }

    // Reads through GetRecordFieldValue, as form drawing does, so on a prefetched row the value
    // comes from the cache or the read fetches the record. alpha[0] is the length and the
    // characters follow it.
    std::string Alpha(int16_t table, int16_t field)
    {
        TableState* state = GetTableState(table);
        if (state == nullptr || state->record == nullptr)
            return "<none>";
        FieldValue value;
        GetRecordFieldValue(state->definition, state->record, field, &value);
        return std::string(reinterpret_cast<const char*>(value.alpha + 1), value.alpha[0]);
    }
    // A missing record gives -999 instead of a crash, so the caller's comparison reports it.
    int32_t Word(int16_t table, int16_t field)
    {
        TableState* state = GetTableState(table);
        if (state == nullptr || state->record == nullptr)
            return -999;
        FieldValue value;
        GetRecordFieldValue(state->definition, state->record, field, &value);
        return value.word;
    }

    int16_t fRef = 0;
};

// What one list row shows, gathered the same way from prefetched and from loaded records. The
// defaulted comparison covers all members, so a difference in a record number fails a row even if
// its texts agree.
struct RowSeen {
    int32_t customer;
    std::string name;
    int32_t age;
    int32_t city;
    int32_t cityRecord;
    std::string cityName;
    bool operator==(const RowSeen&) const = default;
};

TEST_P(PrefetcherTest, PrefetchedRowsEqualRecordsLoadedOneByOne)
{
    std::vector<RowSeen> prefetched;
    {
        VDBPrefetcher prefetcher(kListForm, kCustomers);
        SetProcessPrefetcher(&prefetcher);
        RegisterListFields(prefetcher);
        // Whatever registering the fields may have sent is dropped, so the counts below start with
        // the prefetch itself.
        ClearSent();
        ASSERT_TRUE(prefetcher.PrefetchListRows(0, kCustomerCount));
        EXPECT_EQ(prefetcher.FirstRow(), 0);
        EXPECT_EQ(prefetcher.RowCount(), kCustomerCount);
        for (int32_t row = 0; row < kCustomerCount; ++row) {
            ASSERT_TRUE(prefetcher.LoadRowAsCurrent(row));
            // The row must be current as a placeholder before its fields are read. A loaded record
            // here would make the comparison one of loaded records with themselves.
            EXPECT_EQ(GetTableState(kCustomers)->record->state, kRecordPrefetchedPlaceholder);
            prefetched.push_back({ GetTableState(kCustomers)->recordNumber, Alpha(kCustomers, kCustomerName),
                Word(kCustomers, kCustomerAge), CurrentLong(kCustomers, kCustomerCity),
                GetTableState(kCities)->recordNumber, Alpha(kCities, kCityName) });
            EXPECT_EQ(GetTableState(kCustomers)->selectionPosition, row);
        }
        // One request for the whole window; every read came from the cache.
        EXPECT_EQ(CountSent(req_getcacheddisplay_new), 1);
        // Releasing a record is the one other request allowed. A record load among them would mean
        // that a field read missed the cache.
        for (const SentRequest& request : fSent)
            EXPECT_TRUE(request.code == req_getcacheddisplay_new || request.code == kReqReleaseRecord)
                << request.code;
        // With no prefetcher in place, the second pass reads its fields from real records and not
        // from cached cells.
        SetProcessPrefetcher(nullptr);
    }
    std::vector<RowSeen> loaded;
    for (int32_t row = 0; row < kCustomerCount; ++row) {
        const int32_t record = GetSelectedRecordNumber(row, kCustomers);
        ASSERT_TRUE(LoadCurrentRecord(record, kCustomers, /*manyToOne=*/true, /*oneToMany=*/false));
        loaded.push_back({ record, Alpha(kCustomers, kCustomerName), Word(kCustomers, kCustomerAge),
            CurrentLong(kCustomers, kCustomerCity), GetTableState(kCities)->recordNumber,
            Alpha(kCities, kCityName) });
    }
    ASSERT_EQ(prefetched.size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(prefetched[i], loaded[i]) << "row " << i;
    EXPECT_EQ(loaded[4].name, "C04");
    EXPECT_EQ(loaded[4].cityName, "Rome");
}

// A list walked window after window: from the second window on, the next
// two are asked for ahead, so that the server builds them while the rows
// are used; the rows are those of records loaded one by one whatever runs
// between the windows, and a window asked for ahead but not used (another
// exchange read the link first, the field list grew) is asked for again.
TEST_P(PrefetcherTest, AWalkThroughTheSelectionAsksTheNextWindowsAhead)
{
    // The rows as records loaded one by one show them.
    std::vector<RowSeen> expected;
    // Collected before a prefetcher exists, so the expected rows do not depend on the code under
    // test.
    for (int32_t row = 0; row < kCustomerCount; ++row) {
        const int32_t record = GetSelectedRecordNumber(row, kCustomers);
        ASSERT_TRUE(LoadCurrentRecord(record, kCustomers, /*manyToOne=*/true, /*oneToMany=*/false));
        expected.push_back({ record, Alpha(kCustomers, kCustomerName), Word(kCustomers, kCustomerAge),
            CurrentLong(kCustomers, kCustomerCity), GetTableState(kCities)->recordNumber,
            Alpha(kCities, kCityName) });
    }
    // The last customer and city loaded by the loop would otherwise still be current when the walk
    // begins.
    UnloadCurrentRecord(kCustomers);
    UnloadCurrentRecord(kCities);
    // The scripting interceptor sees every request: without it the
    // channel may send ahead.
    SetRequestInterceptor(nullptr);
    constexpr int32_t kRows = 10;
    // 70 customers in windows of 10 give 7 full windows. The division drops a remainder, so rows
    // past the last full window would go unchecked if the count were no multiple of 10.
    constexpr int32_t kWindows = kCustomerCount / kRows;
    enum class Between { kNothing, kAnotherExchange, kAFieldLearnt, kBackwards };
    struct Case {
        const char* what;
        Between between;
        bool ahead;             // from the second window on the next two are asked for
        int32_t extraWindows;   // windows asked for ahead and not used
    };
    // The 9 comes from an exchange after each window, which makes those asked for ahead useless:
    // windows 1 to 4 each lose two, window 5 loses one, and window 6 has none. Learning a field in
    // the third window wastes windows 3 and 4, thus 2.
    const Case cases[] = {
        { "nothing between the windows", Between::kNothing, true, 0 },
        { "an exchange after each window", Between::kAnotherExchange, true, 9 },
        { "a field learnt in the third window", Between::kAFieldLearnt, true, 2 },
        { "the windows walked backwards", Between::kBackwards, false, 0 },
    };
    for (const Case& c : cases) {
        VDBPrefetcher prefetcher(kListForm, kCustomers);
        SetProcessPrefetcher(&prefetcher);
        RegisterListFields(prefetcher);
        // Taken anew for each case, because the connection's count runs on through all of them.
        const uint64_t before = CurrentConnectionRecord().requestCount;
        uint64_t hellos = 0;
        for (int32_t w = 0; w < kWindows; ++w) {
            const int32_t window = c.between == Between::kBackwards ? kWindows - 1 - w : w;
            ASSERT_TRUE(prefetcher.PrefetchListRows(window * kRows, kRows)) << c.what << ", window " << window;
            ASSERT_EQ(prefetcher.RowCount(), kRows) << c.what;
            // The condition groups as (ahead and w >= 1). For 7 windows going forwards this
            // expects 0, 2, 2, 2, 2, 1, 0: nothing at the first window, where no direction is
            // known yet, and fewer near the end of the selection.
            EXPECT_EQ(prefetcher.WindowsAhead(), c.ahead && w >= 1 ? std::min(2, kWindows - 1 - w) : 0)
                << c.what << ", window " << window;
            for (int32_t row = window * kRows; row < (window + 1) * kRows; ++row) {
                ASSERT_TRUE(prefetcher.LoadRowAsCurrent(row)) << c.what;
                const RowSeen seen{ GetTableState(kCustomers)->recordNumber, Alpha(kCustomers, kCustomerName),
                    Word(kCustomers, kCustomerAge), CurrentLong(kCustomers, kCustomerCity),
                    GetTableState(kCities)->recordNumber, Alpha(kCities, kCityName) };
                EXPECT_EQ(seen, expected[size_t(row)]) << c.what << ", row " << row;
            }
            // Left out after the last window, where nothing is ahead to be lost. These 6 exchanges
            // are counted in hellos and so kept apart from the window requests.
            if (c.between == Between::kAnotherExchange && w < kWindows - 1) {
                OwnedHandle reply(sendxrequest(req_hello, nullptr, 0, 0, 0));
                EXPECT_EQ(GetClientError(), 0) << c.what;
                ++hellos;
            }
            // Position 4 shows that a fifth field was added. Windows 3 and 4 were asked for with
            // four fields, so their rows would lack the new one and cannot be used.
            if (c.between == Between::kAFieldLearnt && w == 2)
                EXPECT_EQ(prefetcher.RegisterFieldUse(kCustomers, kCustomerName + 3), 4) << c.what;
        }
        // Every window was asked for once, and those asked for ahead but not
        // used once more.
        EXPECT_EQ(CurrentConnectionRecord().requestCount - before, uint64_t(kWindows + c.extraWindows) + hellos)
            << c.what;
        SetProcessPrefetcher(nullptr);
    }
    // Nothing is left to read before the next exchange's reply.
    OwnedHandle reply(sendxrequest(req_hello, nullptr, 0, 0, 0));
    EXPECT_EQ(GetClientError(), 0);
    EXPECT_TRUE(CurrentConnectionRecord().postedRequests.empty());
}

TEST_P(PrefetcherTest, WindowIsCutToTheSelection)
{
    struct Case {
        int32_t first, count, selection, firstKept, countKept;
    };
    // A window running past the end is shortened: 65 + 20 against 70 rows keeps 5. A start beyond
    // the end moves to the last row, so 100 becomes 69 with one row. An empty selection gives 0/0.
    const Case cases[] = {
        { 65, 20, kCustomerCount, 65, 5 },
        { 100, 5, kCustomerCount, 69, 1 },
        { 0, 10, 1, 0, 1 },
        { 3, 10, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        // The case before may have truncated the selection, so each case starts again from all
        // records.
        SelectAllRecords(kCustomers);
        if (c.selection < kCustomerCount)
            TruncateSelection(kCustomers, c.selection);
        VDBPrefetcher prefetcher(kListForm, kCustomers);
        RegisterListFields(prefetcher);
        // Success is expected for the empty selection too: having no rows to fetch is not an
        // error.
        ASSERT_TRUE(prefetcher.PrefetchListRows(c.first, c.count)) << c.first << "+" << c.count;
        EXPECT_EQ(prefetcher.FirstRow(), c.firstKept) << c.first << "+" << c.count;
        EXPECT_EQ(prefetcher.RowCount(), c.countKept) << c.first << "+" << c.count;
        EXPECT_EQ(GetTableState(kCustomers)->selectionSize, c.selection);
    }
}

TEST_P(PrefetcherTest, FieldsLearntInOnePassArePrefetchedInTheNext)
{
    {
        // The record is loaded in the ordinary way, with its city, because the first prefetcher
        // knows no fields and has nothing to fetch.
        ASSERT_TRUE(LoadCurrentRecord(GetSelectedRecordNumber(0, kCustomers), kCustomers, true, false));
        VDBPrefetcher first(kListForm, kCustomers);
        // Field reads reach only the process's prefetcher, so it must be set before the reads
        // below for them to be learnt.
        SetProcessPrefetcher(&first);
        EXPECT_FALSE(first.PrefetchListRows(0, 10));
        // Drawing reads the rows one by one; every field read registers.
        EXPECT_EQ(Alpha(kCustomers, kCustomerName), "C00");
        EXPECT_EQ(Alpha(kCities, kCityName), "Oslo");
        EXPECT_TRUE(first.Changed());
        SetProcessPrefetcher(nullptr);
    }
    // The list learnt by the first prefetcher has been stored by the time its block is left. The
    // second one starts from that resource, with no registering of its own.
    ASSERT_NE(PseudoGet1Resource(kListLayoutType, kListForm), nullptr);
    VDBPrefetcher second(kListForm, kCustomers);
    ASSERT_EQ(second.CountFields(), 2);
    EXPECT_EQ(second.FieldAt(0).table, kCustomers);
    EXPECT_EQ(second.FieldAt(0).field, kCustomerName);
    EXPECT_EQ(second.FieldAt(1).table, kCities);
    // A related table stands negated in the list until a window has been fetched: {customers,
    // -cities} here becomes {customers, cities} after PrefetchListRows.
    EXPECT_EQ(second.Tables(), (std::vector<int16_t>{ kCustomers, int16_t(-kCities) }));
    EXPECT_FALSE(second.Changed());
    SetProcessPrefetcher(&second);
    ASSERT_TRUE(second.PrefetchListRows(0, 10));
    EXPECT_EQ(second.Tables(), (std::vector<int16_t>{ kCustomers, kCities }));
    ASSERT_TRUE(second.LoadRowAsCurrent(5));
    // Making a row current may itself send a release, so the record of requests is cleared after
    // it and only the two reads are measured.
    ClearSent();
    EXPECT_EQ(Alpha(kCustomers, kCustomerName), "C05");
    EXPECT_EQ(Alpha(kCities, kCityName), "Lima");
    EXPECT_EQ(fSent.size(), 0u);
    SetProcessPrefetcher(nullptr);
}

// 'LAYc' blocks the prefetcher must ignore, each starting it empty.
TEST_P(PrefetcherTest, UnacceptableListLayoutsAreIgnored)
{
    // Builds a block as four header words (field count, table count, main table, version), then
    // the table numbers, then the field entries. The counts are written as given and not derived
    // from the words, so a case can state a wrong one.
    auto layout = [](int16_t fields, int16_t tables, int16_t main, int16_t version, std::vector<int16_t> words) {
        std::vector<uint8_t> bytes(8);
        StoreI16(bytes.data(), fields);
        StoreI16(bytes.data() + 2, tables);
        StoreI16(bytes.data() + 4, main);
        StoreI16(bytes.data() + 6, version);
        for (int16_t w : words) {
            bytes.resize(bytes.size() + 2);
            StoreI16(bytes.data() + bytes.size() - 2, w);
        }
        return bytes;
    };
    // One field entry is {table, field, cached byte and pad} = 3 words.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t fieldsKept;
    };
    // The acceptable block is 8 header bytes + 2 for one table + 6 for one field = 16. Each other
    // case departs from it in one respect. "size too short" claims two fields, which need 22
    // bytes, but brings only 16.
    const Case cases[] = {
        { "acceptable", layout(1, 1, kCustomers, 1, { kCustomers, kCustomers, kCustomerAge, 0 }), 1 },
        { "other main table", layout(1, 1, kCities, 1, { kCities, kCities, kCityName, 0 }), 0 },
        { "version 2", layout(1, 1, kCustomers, 2, { kCustomers, kCustomers, kCustomerAge, 0 }), 0 },
        { "size too short", layout(2, 1, kCustomers, 1, { kCustomers, kCustomers, kCustomerAge, 0 }), 0 },
        { "table 9", layout(1, 1, kCustomers, 1, { 9, kCustomers, kCustomerAge, 0 }), 0 },
        { "field 40", layout(1, 1, kCustomers, 1, { kCustomers, kCustomers, 40, 0 }), 0 },
        { "no tables", layout(0, 0, kCustomers, 1, {}), 0 },
        { "header cut", std::vector<uint8_t>(6, 0), 0 },
    };
    for (const Case& c : cases) {
        // The resource of the case before has the same type and ID, and must go first so that the
        // prefetcher finds the new one.
        PseudoRemoveResourceID(kListLayoutType, kListForm, false);
        Handle h = TbNewHandle(int32_t(c.bytes.size()));
        ASSERT_NE(h, nullptr);
        std::memcpy(*h, c.bytes.data(), c.bytes.size());
        // The OwnedHandle takes over the block, so the test does not free it.
        PseudoAddResource(OwnedHandle(h), kListLayoutType, kListForm);
        ASSERT_EQ(PseudoResError, 0);
        VDBPrefetcher prefetcher(kListForm, kCustomers);
        EXPECT_EQ(prefetcher.CountFields(), c.fieldsKept) << c.name;
        // Even after a refused block the main table is the one given to the constructor, never the
        // one named in the block.
        EXPECT_EQ(prefetcher.Tables().front(), kCustomers) << c.name;
    }
}

TEST_P(PrefetcherTest, ReadsTheCacheCannotAnswerFetchTheRecord)
{
    VDBPrefetcher prefetcher(kListForm, kCustomers);
    SetProcessPrefetcher(&prefetcher);
    RegisterListFields(prefetcher);
    ASSERT_TRUE(prefetcher.PrefetchListRows(0, 10));
    // A cell of another type than the field's: the cache does not answer.
    ValueCell wrong;
    ResetCell(&wrong);
    SetCellType(&wrong, kCellLongint);
    // A longint cell is put where the alpha name of row 3 belongs. The type mismatch, not a
    // missing cell, is what makes the cache decline.
    ASSERT_TRUE(prefetcher.SetCachedValue(kCustomers, kCustomerName, 3, wrong));
    ASSERT_TRUE(prefetcher.LoadRowAsCurrent(3));
    ClearSent();
    // The age cell of the same row is untouched, so this read still costs no request. Only the
    // name read after it loads the record, which turns the placeholder into a loaded record.
    EXPECT_EQ(Word(kCustomers, kCustomerAge), 3);
    EXPECT_EQ(fSent.size(), 0u);
    EXPECT_EQ(Alpha(kCustomers, kCustomerName), "C03");
    EXPECT_EQ(CountSent(kReqLoadRecord), 1);
    EXPECT_EQ(GetTableState(kCustomers)->record->state, kRecordLoaded);
    // A field the form did not use before is fetched too (and learnt).
    ASSERT_TRUE(prefetcher.LoadRowAsCurrent(4));
    ClearSent();
    TableState* state = GetTableState(kCustomers);
    FieldValue notes;
    // The value is not checked. What counts is the read's effect: one record load, and a fifth
    // entry added to the four registered fields.
    GetRecordFieldValue(state->definition, state->record, 4, &notes);
    EXPECT_EQ(CountSent(kReqLoadRecord), 1);
    EXPECT_EQ(prefetcher.CountFields(), 5);
    SetProcessPrefetcher(nullptr);
}

TEST_P(PrefetcherTest, ValueAssignedToAPrefetchedRowLandsInTheCacheOnly)
{
    VDBPrefetcher prefetcher(kListForm, kCustomers);
    SetProcessPrefetcher(&prefetcher);
    RegisterListFields(prefetcher);
    ASSERT_TRUE(prefetcher.PrefetchListRows(0, 10));
    ASSERT_TRUE(prefetcher.LoadRowAsCurrent(2));
    ClearSent();
    TableState* state = GetTableState(kCustomers);
    // The record is still a placeholder, so the value is written into the cached cell of the
    // current row. No request goes out and the record is not loaded for it.
    SetRecordFieldValue(state->definition, state->record, kCustomerName, AlphaValue("Renamed"));
    EXPECT_EQ(fSent.size(), 0u);
    EXPECT_EQ(state->record->state, kRecordPrefetchedPlaceholder);
    EXPECT_EQ(Alpha(kCustomers, kCustomerName), "Renamed");
    ValueCell cell;
    ASSERT_TRUE(prefetcher.GetCachedValue(kCustomers, kCustomerName, 2, &cell));
    // In a string cell the length is at byte 2 and the characters start at byte 3.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cell.bytes + 3), cell.bytes[2]), "Renamed");
    SetProcessPrefetcher(nullptr);
}

TEST_P(PrefetcherTest, ABlockAssignedToAWindowOfFixedValuesIsFreedWithIt)
{
    VDBPrefetcher prefetcher(kListForm, kCustomers);
    SetProcessPrefetcher(&prefetcher);
    RegisterListFields(prefetcher);
    ASSERT_TRUE(prefetcher.PrefetchListRows(0, 10));
    // FlushRowCache returns the size of what it freed. This first flush measures the window with
    // fixed values alone, and fetching the same rows again makes the second flush comparable.
    const int32_t plain = prefetcher.FlushRowCache();
    // The window's cells own no block; a text cell put in one does, and it
    // goes when the window goes (the leak check would see it stay).
    ASSERT_TRUE(prefetcher.PrefetchListRows(0, 10));
    Handle text = TbNewHandle(12);
    ASSERT_NE(text, nullptr);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    // A length of -1 marks a text held in the handle, the same form in which the reply reader
    // stores a text.
    SetCellWord(&cell, kCellTextLengthOffset, -1);
    SetCellHandle(&cell, kCellTextHandleOffset, text);
    // From here the window owns the handle. Freeing it in the test as well would free it twice.
    ASSERT_TRUE(prefetcher.SetCachedValue(kCustomers, kCustomerName, 4, cell));
    // The 12 more are exactly the text block.
    EXPECT_EQ(prefetcher.FlushRowCache(), plain + 12);
    SetProcessPrefetcher(nullptr);
}

// Replies built by hand in the server's order.
class ReplyBytes {
public:
    // When otherOrder is set, numbers are written with their bytes reversed, as a server of the
    // other byte order sends them.
    explicit ReplyBytes(bool otherOrder) : fOther(otherOrder) {}
    ReplyBytes& U8(uint8_t v)
    {
        fBytes.push_back(v);
        return *this;
    }
    ReplyBytes& S16(int16_t v)
    {
        return Raw(&v, 2, fOther);
    }
    ReplyBytes& S32(int32_t v)
    {
        return Raw(&v, 4, fOther);
    }
    // Reverses all n bytes as one unit, which is right for a single number. Characters must be
    // passed with reversed false, or the text itself would be turned round.
    ReplyBytes& Raw(const void* p, size_t n, bool reversed)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            fBytes.push_back(reversed ? b[n - 1 - i] : b[i]);
        return *this;
    }
    std::vector<uint8_t> fBytes;
    bool fOther;
};

TEST_P(PrefetcherTest, ReplyOfEveryValueTypeReads)
{
    const bool other = OtherOrder();
    ReplyBytes r(other);
    // A reply opens with one type byte per field. Each row follows with its record numbers, one
    // per table, and then its values in the order of these types.
    const uint8_t types[] = { kCellString, kCellReal, kCellText, kCellPicture, kCellBlob, kCellDate, kCellBoolean,
        kCellInteger, kCellLongint, kCellTime, kCellLong64 };
    for (uint8_t t : types)
        r.U8(t);
    r.S32(12).S32(-1);   // the row's records: main table 12, related table none
    // A string has a one-byte length, while text, picture and BLOB have a 32-bit one.
    r.U8(3).Raw("Ann", 3, false);
    const double real = 2.5;
    r.Raw(&real, 8, other);
    r.S32(4).Raw("text", 4, false);
    uint8_t picture[12] = { 0, 12, 0, 1, 0, 2, 0, 3, 0, 4, 0x11, 0xFF };
    uint8_t sent[12];
    std::memcpy(sent, picture, 12);
    // Only the first ten bytes of a picture depend on the byte order. The last two go out
    // unchanged, and the reader must give back the original twelve.
    if (other)
        ReverseBytes(sent, 10);
    r.S32(12).Raw(sent, 12, false);
    r.S32(0);   // an empty BLOB
    const int16_t date[3] = { 14, 12, 2026 };
    // The three words of a date are reversed together as six bytes, so in the other order the year
    // comes first.
    r.Raw(date, 6, other);
    r.U8(1).S16(-7).S32(123456).S32(3600);
    const int64_t big = 0x0102030405060708LL;
    r.Raw(&big, 8, other);
    // The trailer has entries of a table number and three longs, the last of them the selection
    // stamp, here 9. A table number of 0 ends it.
    r.S16(kCustomers).S32(70).S32(70).S32(9).S16(0);

    PrefetchRows rows;
    std::vector<PrefetchTableInfo> trailer;
    // The counts passed are 11 fields, 2 tables and 1 row. The reply does not state them, so they
    // must match what was asked for.
    ASSERT_EQ(ReadPrefetchReply(r.fBytes.data(), int32_t(r.fBytes.size()), 11, 2, 1, other, &rows, &trailer), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector<int32_t>(rows.RecordsOf(0), rows.RecordsOf(0) + 2), (std::vector<int32_t>{ 12, -1 }));
    const ValueCell* c = rows.CellsOf(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c[0].bytes + 3), c[0].bytes[2]), "Ann");
    EXPECT_EQ(CellReal(&c[1], kCellValueOffset), 2.5);
    EXPECT_EQ(CellWord(&c[2], kCellTextLengthOffset), -1);
    EXPECT_EQ(std::memcmp(*CellHandle(&c[2], kCellTextHandleOffset), "text", 4), 0);
    EXPECT_EQ(CellLong(&c[3], kCellDataSizeOffset), 12);
    EXPECT_EQ(std::memcmp(*CellHandle(&c[3], kCellDataHandleOffset), picture, 12), 0);
    EXPECT_EQ(CellHandle(&c[4], kCellDataHandleOffset), nullptr);
    EXPECT_EQ(std::memcmp(c[5].bytes + kCellDateOffset, date, 6), 0);
    EXPECT_EQ(c[6].bytes[kCellValueOffset], 1);
    EXPECT_EQ(CellWord(&c[7], kCellValueOffset), -7);
    EXPECT_EQ(CellLong(&c[8], kCellValueOffset), 123456);
    EXPECT_EQ(CellLong(&c[9], kCellValueOffset), 3600);
    int64_t read = 0;
    std::memcpy(&read, c[10].bytes + kCellValueOffset, 8);
    EXPECT_EQ(read, big);
    ASSERT_EQ(trailer.size(), 1u);
    EXPECT_EQ(trailer[0].selectionStamp, 9);
    // The 4 bytes of text and 12 of picture make 16. The result must be larger, since the rows'
    // own storage counts too.
    EXPECT_GT(ReleasePrefetchRows(&rows), 16);
}

TEST_P(PrefetcherTest, MalformedRepliesAreRefused)
{
    const bool other = OtherOrder();
    // Two type bytes shared by most cases. Each call returns a new object, and the finished bytes
    // are copied into the case before that temporary ends.
    auto base = [other] {
        ReplyBytes r(other);
        r.U8(kCellString).U8(kCellText);
        return r;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "empty", {} },
        { "unknown type", ReplyBytes(other).U8(kCellString).U8(7).S32(1).U8(0).U8(0).S16(0).fBytes },
        { "record numbers cut", base().S32(1).fBytes },
        { "string past the end", base().S32(1).U8(40).Raw("ab", 2, false).fBytes },
        { "text past the end", base().S32(1).U8(0).S32(1000).Raw("ab", 2, false).fBytes },
        { "no trailer end", base().S32(1).U8(0).S32(0).fBytes },
        { "trailer entry cut", base().S32(1).U8(0).S32(0).S16(1).S32(5).fBytes },
        { "bytes after the end", base().S32(1).U8(0).S32(0).S16(0).U8(9).fBytes },
    };
    for (const Case& c : cases) {
        PrefetchRows rows;
        std::vector<PrefetchTableInfo> trailer;
        EXPECT_EQ(ReadPrefetchReply(c.bytes.data(), int32_t(c.bytes.size()), 2, 1, 1, other, &rows, &trailer),
            kErrBadPrefetchReply)
            << c.name;
        // Several cases fail only in the trailer, after the row was read in full. Rows already
        // read must be dropped, not left for the caller.
        EXPECT_TRUE(rows.empty()) << c.name;
    }
    // Through the prefetcher: the cache stays empty and the window -1/0.
    VDBPrefetcher prefetcher(kListForm, kCustomers);
    RegisterListFields(prefetcher);
    // Takes the "string past the end" case by its index, so inserting a case before it changes
    // what is sent here.
    Script(req_getcacheddisplay_new, { 0, true, cases[3].bytes });
    EXPECT_FALSE(prefetcher.PrefetchListRows(0, 1));
    EXPECT_EQ(prefetcher.FirstRow(), -1);
    EXPECT_EQ(prefetcher.RowCount(), 0);
    EXPECT_FALSE(prefetcher.LoadRowAsCurrent(0));
    // Here the request itself fails and brings no payload, which must also end in false.
    Script(req_getcacheddisplay_new, { -10503, false, {} });
    EXPECT_FALSE(prefetcher.PrefetchListRows(0, 1));
}

TEST_P(PrefetcherTest, RowWithoutRelatedRecordLeavesItsTableEmpty)
{
    // Allocated with new so that it can be deleted while still set as the process's prefetcher.
    // The last check shows that deleting it also unsets it.
    VDBPrefetcher* prefetcher = new VDBPrefetcher(kListForm, kCustomers);
    RegisterListFields(*prefetcher);
    // Row 0 has city record 1; row 1 has none.
    ReplyBytes r(OtherOrder());
    r.U8(kCellString).U8(kCellInteger).U8(kCellLongint).U8(kCellString);
    r.S32(0).S32(1).U8(1).Raw("A", 1, false).S16(1).S32(20).U8(4).Raw("Rome", 4, false);
    // City record -1 means that no related record was found, although the customer holds the city
    // value 99. The city name is still sent, as an empty string, to keep the fields in step.
    r.S32(1).S32(-1).U8(1).Raw("B", 1, false).S16(2).S32(99).U8(0);
    r.S16(kCustomers).S32(70).S32(70).S32(3).S16(kCities).S32(3).S32(3).S32(4).S16(0);
    Script(req_getcacheddisplay_new, { 0, true, r.fBytes });
    SetProcessPrefetcher(prefetcher);
    ASSERT_TRUE(prefetcher->PrefetchListRows(0, 2));
    ASSERT_TRUE(prefetcher->LoadRowAsCurrent(0));
    EXPECT_EQ(GetTableState(kCities)->recordNumber, 1);
    EXPECT_EQ(GetTableState(kCities)->selectionSize, 1);
    EXPECT_EQ(Alpha(kCities, kCityName), "Rome");
    // Row 0 has just left Rome current, so this step must clear the city table. Otherwise row 1
    // would show the city of the row before.
    ASSERT_TRUE(prefetcher->LoadRowAsCurrent(1));
    EXPECT_EQ(Alpha(kCustomers, kCustomerName), "B");
    EXPECT_EQ(GetTableState(kCities)->recordNumber, -1);
    EXPECT_EQ(GetTableState(kCities)->record, nullptr);
    EXPECT_EQ(GetTableState(kCities)->selectionSize, 0);
    EXPECT_EQ(GetTableState(kCities)->loaded, 0);
    delete prefetcher;
    EXPECT_EQ(ProcessPrefetcher(), nullptr);
}

// A reply with a payload leaves the server as two writes; the server's
// links send without waiting for the client's delayed acknowledgement of
// the first (which cost some 40 ms per record loaded).
TEST_P(PrefetcherTest, RecordsLoadedOneByOneDoNotWaitForAcknowledgements)
{
    // 40 loads may take 40 x 30 = 1200 ms. Waiting some 40 ms on each would take about 1600 ms, so
    // the limit tells the two apart with room for a slow machine.
    constexpr int32_t kLoads = 40;
    const auto start = std::chrono::steady_clock::now();
    // Relations are switched off so that each turn loads the customer alone.
    for (int32_t record = 0; record < kLoads; ++record)
        ASSERT_TRUE(LoadCurrentRecord(record, kCustomers, /*manyToOne=*/false, /*oneToMany=*/false));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(kLoads * 30)) << "the payloads waited for acknowledgements";
}

// Runs each test twice, once with the server in the client's byte order and once in the other. The
// lambda only names the two runs.
INSTANTIATE_TEST_SUITE_P(ByteOrders, PrefetcherTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
