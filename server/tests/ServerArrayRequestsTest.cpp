// Field and array transfers across the dispatcher: arrays written into the
// link's selection (records past its end created), the selection's fields
// read back as arrays of the kinds asked or chosen by field type, the same
// inside a transaction, and bad transfers refused before anything is
// stored.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ServerArrayRequestsTest_local {

namespace {

constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;
constexpr int16_t kName = 1, kAge = 2, kNotes = 4;

class ArrayRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fClient = fDispatcher->ConnectClient();
    }
    void TearDown() override
    {
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    bool OtherOrder() const { return fDispatcher->WireOrder() != HostByteOrder(); }
    WireWriter Payload() const { return WireWriter(OtherOrder()); }
    static void PutTexts(WireWriter& w, const std::vector<std::string>& texts)
    {
        w.PutU8(18);
        w.PutS32(int32_t(texts.size()));
        w.PutS32(0);
        w.PutS16(0);
        for (const std::string& text : texts) {
            w.PutS16(int16_t(text.size()));
            w.PutBytes(text.data(), int32_t(text.size()));
        }
    }
    static void PutIntegers(WireWriter& w, const std::vector<int16_t>& values)
    {
        w.PutU8(15);
        w.PutS32(int32_t(values.size()));
        w.PutS32(0);
        w.PutS16(0);
        for (int16_t v : values)
            w.PutS16(v);
    }
    // Request 92 with Name and Age (and Notes when given).
    std::vector<uint8_t> Write(const std::vector<std::string>& names, const std::vector<int16_t>& ages,
        const std::vector<std::string>& notes = {}) const
    {
        WireWriter w = Payload();
        w.PutS16(notes.empty() ? 2 : 3);
        w.PutS16(kCustomers);
        w.PutS16(0);
        w.PutS16(0);
        w.PutS16(kName);
        w.PutS16(kCustomers);
        w.PutS16(kAge);
        if (!notes.empty()) {
            w.PutS16(0);
            w.PutS16(kNotes);
        }
        PutTexts(w, names);
        PutIntegers(w, ages);
        if (!notes.empty())
            PutTexts(w, notes);
        return w.Bytes();
    }
    // Request 91 for the pairs {field, kind, string length}.
    std::vector<uint8_t> Read(const std::vector<std::vector<int16_t>>& pairs, int32_t first = 0,
        int32_t last = 2000000000) const
    {
        WireWriter w = Payload();
        w.PutS32(first);
        w.PutS32(last);
        w.PutS16(kCustomers);
        w.PutS16(int16_t(pairs.size()));
        for (const auto& pair : pairs) {
            w.PutS16(0);
            w.PutS16(pair[0]);
            w.PutS16(pair[1]);
            w.PutS16(pair[2]);
        }
        return w.Bytes();
    }
    DispatchResult Send(int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(fClient, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    int32_t SelectionSize()
    {
        WireWriter w = Payload();
        w.PutS16(kCustomers);
        DispatchResult r = Send(req_nbfic, w.Bytes());
        WireReader reader(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
        int32_t count = 0, size = -1;
        EXPECT_TRUE(reader.GetS32(&count) && reader.GetS32(&size));
        return size;
    }

    ServedDatabase fDatabase;
    int16_t fClient = 0;
};

// The elements 1 to n of an array in a reply, as text.
std::vector<std::string> Elements(WireReader& reader)
{
    uint8_t kind = 0;
    int32_t n = 0, current = 0;
    std::vector<std::string> out;
    if (!reader.GetU8(&kind) || !reader.GetS32(&n) || !reader.GetS32(&current))
        return { "bad header" };
    int16_t size = 0;
    if (kind == 21 && !reader.GetS16(&size))
        return { "bad size" };
    for (int32_t i = 0; i <= n; ++i) {
        std::string text;
        if (kind == 18) {
            int16_t length = 0;
            if (!reader.GetS16(&length))
                return { "bad text" };
            text.assign(reinterpret_cast<const char*>(reader.Position()), size_t(length));
            reader.Skip(length);
        } else if (kind == 21) {
            text.assign(reinterpret_cast<const char*>(reader.Position()) + 1, reader.Position()[0]);
            reader.Skip(size);
        } else if (kind == 15) {
            int16_t v = 0;
            reader.GetS16(&v);
            text = std::to_string(v);
        } else if (kind == 14) {
            uint8_t real[kExtended80Size];
            reader.GetBytes(real, kExtended80Size);
            double v = 0;
            Extended80ToDouble(real, &v);
            text = std::to_string(int(v * 10));
        } else {
            return { "kind " + std::to_string(kind) };
        }
        if (i > 0)
            out.push_back(text);
    }
    return out;
}

using Texts = std::vector<std::string>;

TEST_F(ArrayRequestsTest, ArraysBecomeRecordsAndComeBack)
{
    ASSERT_EQ(Send(req_arrayTOsel, Write({ "Ann", "Bob", "Cy" }, { 30, 40, 50 }, { "tea", "", "cake" })).error, 0);
    EXPECT_EQ(SelectionSize(), 3);
    std::vector<int32_t> stored;
    ASSERT_EQ(fDatabase.store->RecordNumbers(kCustomers, &stored), 0);
    EXPECT_EQ(stored, (std::vector<int32_t>{ 0, 1, 2 }));

    // By field type, as a real array, as a string array of 2 characters;
    // positions 1 to 2 only.
    DispatchResult r = Send(req_selTOarray, Read({ { kName, 12, 0 }, { kAge, 14, 0 }, { kName, 21, 2 }, { kNotes, 12, 0 } }, 1, 2));
    ASSERT_EQ(r.error, 0);
    WireReader reader(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
    EXPECT_EQ(Elements(reader), (Texts{ "Bob", "Cy" }));
    EXPECT_EQ(Elements(reader), (Texts{ "400", "500" }));
    EXPECT_EQ(Elements(reader), (Texts{ "Bo", "Cy" }));
    EXPECT_EQ(Elements(reader), (Texts{ "", "cake" }));
    EXPECT_EQ(reader.Remaining(), 0);

    // Four elements over the three records: three updated, one created.
    ASSERT_EQ(Send(req_arrayTOsel, Write({ "A", "B", "C", "D" }, { 1, 2, 3, 4 })).error, 0);
    EXPECT_EQ(SelectionSize(), 4);
    r = Send(req_selTOarray, Read({ { kName, 12, 0 }, { kAge, 12, 0 }, { kNotes, 18, 0 } }));
    ASSERT_EQ(r.error, 0);
    WireReader again(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
    EXPECT_EQ(Elements(again), (Texts{ "A", "B", "C", "D" }));
    EXPECT_EQ(Elements(again), (Texts{ "1", "2", "3", "4" }));
    // The fields not written keep their values.
    EXPECT_EQ(Elements(again), (Texts{ "tea", "", "cake", "" }));
}

// The arrays a window of plain records gives (read straight from the
// stored images) are byte for byte those of the full reading that a
// transaction's window takes, for every kind and for records with value
// blocks and subrecords (read in full) as well; the values are the ones
// written.
TEST_F(ArrayRequestsTest, AWindowReadsTheSameArraysInsideAndOutsideATransaction)
{
    constexpr int16_t kNumber = 1, kCityName = 2, kFounded = 3;
    const int32_t n = 7;
    WireWriter cities = Payload();
    cities.PutS16(3);
    cities.PutS16(kCities);
    cities.PutS16(0);
    for (const int16_t field : { kNumber, kCityName, kFounded }) {
        cities.PutS16(0);
        cities.PutS16(field);
    }
    cities.PutU8(16);
    cities.PutS32(n);
    cities.PutS32(0);
    for (int32_t i = 0; i <= n; ++i)
        cities.PutS32(i == 0 ? 0 : -70000 + 30011 * i);
    PutTexts(cities, { "Ann Arbor", "", "Bern", "Cork", "Douala", "Essen", "Fès" });
    cities.PutU8(17);
    cities.PutS32(n);
    cities.PutS32(0);
    for (int32_t i = 0; i <= n; ++i)
        for (const int16_t part : { int16_t(i), int16_t(i == 0 ? 0 : 1 + i % 12), int16_t(i == 0 ? 0 : 1800 + 31 * i) })
            cities.PutS16(part);
    // The cities come from another client; this one selects them all.
    const int16_t other = fDispatcher->ConnectClient();
    const auto sendAs = [&](int16_t client, int16_t code, const std::vector<uint8_t>& payload) {
        DispatchResult result;
        fDispatcher->Dispatch(client, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    };
    ASSERT_EQ(sendAs(other, req_arrayTOsel, cities.Bytes()).error, 0);
    WireWriter all = Payload();
    all.PutS16(kCities);
    ASSERT_EQ(Send(req_selectall, all.Bytes()).error, 0);
    ASSERT_EQ(Send(req_arrayTOsel, Write({ "Ann", "Bob", "Cy", "Di", "Ed", "Flo", "Gus" }, { 30, -40, 50, 0, 7, 8, 9 },
                                       { "tea", "", "cake", "x", "", "y", "z" }))
                  .error,
        0);
    // Request 91 of a table's pairs {field, kind} over positions first to last.
    const auto read = [&](int16_t table, const std::vector<std::pair<int16_t, int16_t>>& pairs, int32_t first,
                          int32_t last) {
        WireWriter w = Payload();
        w.PutS32(first);
        w.PutS32(last);
        w.PutS16(table);
        w.PutS16(int16_t(pairs.size()));
        for (const auto& [field, kind] : pairs) {
            w.PutS16(0);
            w.PutS16(field);
            w.PutS16(kind);
            w.PutS16(0);
        }
        return w.Bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
    };
    const std::vector<Case> cases = {
        { "cities by field type", read(kCities, { { kNumber, 12 }, { kCityName, 12 }, { kFounded, 12 } }, 0, 100) },
        { "city numbers as reals, integers, longints", read(kCities, { { kNumber, 14 }, { kNumber, 15 }, { kNumber, 16 } }, 1, 5) },
        { "city names as texts, one position", read(kCities, { { kCityName, 18 } }, 3, 3) },
        { "customers' names and ages", read(kCustomers, { { kName, 12 }, { kAge, 12 }, { kAge, 14 }, { kAge, 16 } }, 0, 6) },
    };
    std::vector<std::vector<uint8_t>> outside;
    for (const Case& c : cases) {
        DispatchResult r = Send(req_selTOarray, c.payload);
        EXPECT_EQ(r.error, 0) << c.what;
        outside.push_back(r.reply);
    }
    WireWriter start = Payload();
    start.PutS16(0);
    ASSERT_EQ(Send(req_starttrans, start.Bytes()).error, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        DispatchResult r = Send(req_selTOarray, cases[i].payload);
        EXPECT_EQ(r.error, 0) << cases[i].what;
        EXPECT_EQ(r.reply, outside[i]) << cases[i].what;
    }
    ASSERT_EQ(Send(req_annultrans, {}).error, 0);
    WireReader names(outside[2].data(), int32_t(outside[2].size()), OtherOrder());
    EXPECT_EQ(Elements(names), (Texts{ "Cork" }));
    WireReader customers(outside[3].data(), int32_t(outside[3].size()), OtherOrder());
    EXPECT_EQ(Elements(customers), (Texts{ "Ann", "Bob", "Cy", "Di", "Ed", "Flo", "Gus" }));
    EXPECT_EQ(Elements(customers), (Texts{ "30", "-40", "50", "0", "7", "8", "9" }));
    EXPECT_EQ(Elements(customers), (Texts{ "300", "-400", "500", "0", "70", "80", "90" }));
    // The longints of the city numbers, from the reply's own bytes.
    WireReader numbers(outside[1].data(), int32_t(outside[1].size()), OtherOrder());
    Elements(numbers);
    Elements(numbers);
    uint8_t kind = 0;
    int32_t count = 0, current = 0, number = -1;
    ASSERT_TRUE(numbers.GetU8(&kind) && numbers.GetS32(&count) && numbers.GetS32(&current));
    EXPECT_EQ(kind, 16);
    EXPECT_EQ(count, 5);
    ASSERT_TRUE(numbers.GetS32(&number) && numbers.GetS32(&number));
    EXPECT_EQ(number, -70000 + 30011 * 2);

    // The other client renames two cities between two windows of this one:
    // the next window (either way read) shows the new names.
    WireWriter rename = Payload();
    rename.PutS16(1);
    rename.PutS16(kCities);
    rename.PutS16(0);
    rename.PutS16(0);
    rename.PutS16(kCityName);
    PutTexts(rename, { "Aarhus", "Basel" });
    ASSERT_EQ(sendAs(other, req_arrayTOsel, rename.Bytes()).error, 0);
    const std::vector<uint8_t> window = read(kCities, { { kCityName, 12 } }, 0, 2);
    const DispatchResult renamed = Send(req_selTOarray, window);
    ASSERT_EQ(renamed.error, 0);
    WireReader after(renamed.reply.data(), int32_t(renamed.reply.size()), OtherOrder());
    EXPECT_EQ(Elements(after), (Texts{ "Aarhus", "Basel", "Bern" }));
    ASSERT_EQ(Send(req_starttrans, start.Bytes()).error, 0);
    EXPECT_EQ(Send(req_selTOarray, window).reply, renamed.reply);
    ASSERT_EQ(Send(req_annultrans, {}).error, 0);
}

TEST_F(ArrayRequestsTest, InsideATransactionTheNewRecordsWaitForIt)
{
    WireWriter start = Payload();
    start.PutS16(0);
    ASSERT_EQ(Send(req_starttrans, start.Bytes()).error, 0);
    ASSERT_EQ(Send(req_arrayTOsel, Write({ "Ann", "Bob" }, { 1, 2 })).error, 0);
    WireWriter table = Payload();
    table.PutS16(kCustomers);
    DispatchResult count = Send(req_getnbnewrec, table.Bytes());
    ASSERT_EQ(count.error, 0);
    WireReader reader(count.reply.data(), int32_t(count.reply.size()), OtherOrder());
    int32_t created = 0;
    ASSERT_TRUE(reader.GetS32(&created));
    EXPECT_EQ(created, 2);
    int32_t stored = -1;
    ASSERT_EQ(fDatabase.store->CountRecords(kCustomers, &stored), 0);
    EXPECT_EQ(stored, 0);
    ASSERT_EQ(Send(req_annultrans, {}).error, 0);
    EXPECT_EQ(SelectionSize(), 0);
    ASSERT_EQ(fDatabase.store->CountRecords(kCustomers, &stored), 0);
    EXPECT_EQ(stored, 0);
}

// A client reads a selection window by window, asking for the selection states
// after each or not: the window after the last one asked is worked out while
// the server has nothing else to do, and the request for it gets the same bytes
// as one answered at once. Another window, or a change of the records by
// another link in between, gets what the records then hold. Over a store that
// other servers share nothing is worked out ahead.
TEST_F(ArrayRequestsTest, AWindowWorkedOutAheadAnswersTheSameBytes)
{
    constexpr int32_t kRecords = 45;
    constexpr int32_t kWindow = 20;
    constexpr int32_t kRenamed = 30;
    std::vector<std::string> names;
    std::vector<int16_t> ages;
    for (int32_t i = 0; i < kRecords; ++i) {
        names.push_back("N" + std::to_string(i));
        ages.push_back(int16_t(i % 97));
    }
    // The records come from another link; this one selects them all.
    const int16_t other = fDispatcher->ConnectClient();
    DispatchResult otherResult;
    const std::vector<uint8_t> made = Write(names, ages);
    fDispatcher->Dispatch(other, req_arrayTOsel, made.data(), int32_t(made.size()), &otherResult);
    ASSERT_EQ(otherResult.error, 0);
    WireWriter customers = Payload();
    customers.PutS16(kCustomers);
    ASSERT_EQ(Send(req_selectall, customers.Bytes()).error, 0);
    ASSERT_EQ(SelectionSize(), kRecords);
    const bool sharedStore = fDatabase.store->SharedLocks() != nullptr;
    const std::vector<std::vector<int16_t>> pairs = { { kName, 12, 0 }, { kAge, 15, 0 }, { kAge, 14, 0 } };
    WireWriter everyTable = Payload();
    everyTable.PutS16(-1);
    // The windows answered at once: nothing worked out ahead without a
    // quiet moment.
    std::vector<std::vector<uint8_t>> atOnce;
    for (int32_t first = 0; first < kRecords; first += kWindow) {
        const DispatchResult r = Send(req_selTOarray, Read(pairs, first, first + kWindow - 1));
        ASSERT_EQ(r.error, 0) << first;
        atOnce.push_back(r.reply);
    }
    // As the client asks: each window, the selection states, a quiet moment.
    for (size_t i = 0; i < atOnce.size(); ++i) {
        const int32_t first = int32_t(i) * kWindow;
        const DispatchResult r = Send(req_selTOarray, Read(pairs, first, first + kWindow - 1));
        ASSERT_EQ(r.error, 0) << first;
        EXPECT_EQ(r.reply, atOnce[i]) << "the window from " << first;
        ASSERT_EQ(Send(req_nbfic, everyTable.Bytes()).error, 0);
        // After the last window there is none to work out.
        EXPECT_EQ(fDispatcher->RunIdleWork(), !sharedStore && i + 1 < atOnce.size()) << first;
        EXPECT_FALSE(fDispatcher->RunIdleWork()) << "a second time after " << first;
    }
    // As a report's run asks: each window and a quiet moment, without the
    // selection states between.
    for (size_t i = 0; i < atOnce.size(); ++i) {
        const int32_t first = int32_t(i) * kWindow;
        const DispatchResult r = Send(req_selTOarray, Read(pairs, first, first + kWindow - 1));
        ASSERT_EQ(r.error, 0) << first;
        EXPECT_EQ(r.reply, atOnce[i]) << "the window from " << first << " read straight on";
        EXPECT_EQ(fDispatcher->RunIdleWork(), !sharedStore && i + 1 < atOnce.size()) << first;
    }

    // Another window than the one worked out.
    ASSERT_EQ(Send(req_selTOarray, Read(pairs, 0, kWindow - 1)).reply, atOnce[0]);
    ASSERT_EQ(Send(req_nbfic, everyTable.Bytes()).error, 0);
    EXPECT_EQ(fDispatcher->RunIdleWork(), !sharedStore);
    const DispatchResult part = Send(req_selTOarray, Read(pairs, kWindow, kWindow + 9));
    ASSERT_EQ(part.error, 0);
    WireReader partNames(part.reply.data(), int32_t(part.reply.size()), OtherOrder());
    const Texts tenNames = Elements(partNames);
    ASSERT_EQ(tenNames.size(), 10u);
    EXPECT_EQ(tenNames.front(), "N" + std::to_string(kWindow));
    EXPECT_EQ(tenNames.back(), "N" + std::to_string(kWindow + 9));

    // Another link renames the first kRenamed records after the second window
    // was worked out.
    ASSERT_EQ(Send(req_selTOarray, Read(pairs, 0, kWindow - 1)).reply, atOnce[0]);
    ASSERT_EQ(Send(req_nbfic, everyTable.Bytes()).error, 0);
    EXPECT_EQ(fDispatcher->RunIdleWork(), !sharedStore);
    std::vector<std::string> renamed;
    for (int32_t i = 0; i < kRenamed; ++i)
        renamed.push_back("R" + std::to_string(i));
    const std::vector<uint8_t> rename = Write(renamed, std::vector<int16_t>(ages.begin(), ages.begin() + kRenamed));
    fDispatcher->Dispatch(other, req_arrayTOsel, rename.data(), int32_t(rename.size()), &otherResult);
    ASSERT_EQ(otherResult.error, 0);
    const DispatchResult second = Send(req_selTOarray, Read(pairs, kWindow, 2 * kWindow - 1));
    ASSERT_EQ(second.error, 0);
    WireReader secondNames(second.reply.data(), int32_t(second.reply.size()), OtherOrder());
    const Texts windowNames = Elements(secondNames);
    ASSERT_EQ(windowNames.size(), size_t(kWindow));
    EXPECT_EQ(windowNames[0], "R" + std::to_string(kWindow));
    EXPECT_EQ(windowNames[kRenamed - kWindow - 1], "R" + std::to_string(kRenamed - 1));
    EXPECT_EQ(windowNames[kRenamed - kWindow], "N" + std::to_string(kRenamed));
    EXPECT_NE(second.reply, atOnce[1]);
}

TEST_F(ArrayRequestsTest, BadTransfersStoreNothing)
{
    std::vector<uint8_t> trailing = Write({ "Ann" }, { 1 });
    trailing.push_back(0);
    std::vector<uint8_t> shortAges = Write({ "Ann", "Bob" }, { 1 });
    WireWriter otherTable = Payload();
    otherTable.PutS16(2);
    otherTable.PutS16(kCustomers);
    otherTable.PutS16(0);
    otherTable.PutS16(0);
    otherTable.PutS16(kName);
    otherTable.PutS16(kCities);
    otherTable.PutS16(2);
    PutTexts(otherTable, { "Ann" });
    PutTexts(otherTable, { "Paris" });
    WireWriter dateIntoAge = Payload();
    dateIntoAge.PutS16(1);
    dateIntoAge.PutS16(kCustomers);
    dateIntoAge.PutS16(0);
    dateIntoAge.PutS16(0);
    dateIntoAge.PutS16(kAge);
    dateIntoAge.PutU8(17);
    dateIntoAge.PutS32(0);
    dateIntoAge.PutS32(0);
    dateIntoAge.PutBytes("\0\0\0\0\0\0", 6);
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    const std::vector<Case> cases = {
        { "nothing", req_arrayTOsel, {}, kServerErrBadPayload },
        { "a byte after the arrays", req_arrayTOsel, trailing, kServerErrBadPayload },
        { "an array shorter than the first", req_arrayTOsel, shortAges, kServerErrBadPayload },
        { "a field of another table", req_arrayTOsel, otherTable.Bytes(), kStoreErrNoTable },
        { "a date array into an integer field", req_arrayTOsel, dateIntoAge.Bytes(), kServerErrBadPayload },
        { "no pairs", req_selTOarray, Read({}), kServerErrBadPayload },
        { "field 12", req_selTOarray, Read({ { 12, 12, 0 } }), kStoreErrNoTable },
        { "a text array of an integer field", req_selTOarray, Read({ { kAge, 18, 0 } }), kServerErrBadPayload },
        { "kind 3", req_selTOarray, Read({ { kAge, 3, 0 } }), kServerErrBadPayload },
        { "a negative first position", req_selTOarray, Read({ { kAge, 12, 0 } }, -1), kServerErrBadPayload },
        { "the new-record count of table 0", req_getnbnewrec, std::vector<uint8_t>(2, 0), kStoreErrNoTable },
    };
    for (const Case& c : cases) {
        DispatchResult r = Send(c.code, c.payload);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_FALSE(r.hasReply) << c.what;
    }
    int32_t stored = -1;
    ASSERT_EQ(fDatabase.store->CountRecords(kCustomers, &stored), 0);
    EXPECT_EQ(stored, 0);
}

} // namespace

} // namespace ServerArrayRequestsTest_local
