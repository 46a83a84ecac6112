// Server sets and named selections across the dispatcher: sets made from
// the selection, changed, counted, combined, copied, sent and fetched as
// nodes; record numbers to and from sets and selections; the selection as
// a bit table; named selections kept, used, cut and cleared; the names of
// one link apart from another's unless they carry the interprocess
// prefix; and the set errors as the client decodes them.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ServerSetRequestsTest_local {

namespace {

// Table numbers in the test structure. Only customers get records; cities serve as the other table
// where a set and a request must disagree.
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;

// Gives two links a table of ten blank customers, and wraps the set and selection requests in
// helpers that pack the payload and unpack the reply. Most helpers return the error code or the
// numbers found, so a test reads as a series of steps on one link. Sets and selections live in the
// dispatcher between the calls, and many checks depend on what an earlier step left there.
class SetRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
        // Only pointers are handed over; fDatabase remains the owner and has to stay alive while
        // the dispatcher uses them.
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fFirst = fDispatcher->ConnectClient();
        fSecond = fDispatcher->ConnectClient();
        // Ten customers, 0 to 9.
        const VTableDef* def = fDatabase.structure->TableDef(kCustomers);
        // The field values do not matter here, only that records 0 to 9 exist. Ten records also
        // make every full bit table of customers two bytes long.
        for (int32_t i = 0; i < 10; ++i) {
            RecordBuffer* record = NewRecordBuffer(def);
            std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
            int32_t position = 0;
            ASSERT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
            ReleaseRecordBuffer(def, record);
            int32_t number = -1;
            ASSERT_EQ(fDatabase.store->CreateRecord(kCustomers, image.data(), int32_t(image.size()), &number), 0);
        }
    }
    void TearDown() override
    {
        // The dispatcher is dropped before the database whose structure and store it points to.
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    bool OtherOrder() const { return fDispatcher->WireOrder() != HostByteOrder(); }
    WireWriter Payload() const { return WireWriter(OtherOrder()); }
    // Writes a name as a fixed field: length byte, characters, zeros up to size. The default 81
    // holds 80 characters, and a larger size also covers the zero bytes that follow the name in
    // some requests. The name must be shorter than size, as the copy is unchecked.
    static void PutName(WireWriter& w, const std::string& name, int32_t size = 81)
    {
        std::vector<uint8_t> field(size_t(size), 0);
        field[0] = uint8_t(name.size());
        std::memcpy(field.data() + 1, name.data(), name.size());
        w.PutBytes(field.data(), size);
    }
    // Writes a name without padding, so the next field starts right after its last character. The
    // combine and copy requests take their names this way.
    static void PutPascal(WireWriter& w, const std::string& name)
    {
        w.PutU8(uint8_t(name.size()));
        w.PutBytes(name.data(), int32_t(name.size()));
    }
    DispatchResult Send(int16_t client, int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(client, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    // Reads 32-bit numbers until the reply runs out. An empty reply gives an empty list, so a
    // caller who must tell a refusal from an empty result has to look at the error too.
    std::vector<int32_t> Numbers(const DispatchResult& r) const
    {
        WireReader reader(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
        std::vector<int32_t> numbers;
        int32_t n = 0;
        while (reader.GetS32(&n))
            numbers.push_back(n);
        return numbers;
    }
    // Reads the first 16-bit word of a reply; a reply too short for one fails the test here and
    // yields -99.
    int16_t Word(const DispatchResult& r) const
    {
        WireReader reader(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
        int16_t value = -99;
        EXPECT_TRUE(reader.GetS16(&value));
        return value;
    }

    // The link's selection of customers becomes these records (171).
    int16_t Select(int16_t client, const std::vector<int32_t>& numbers, const std::string& set = "")
    {
        WireWriter w = Payload();
        PutName(w, set, 82);
        w.PutS16(0);
        w.PutS16(kCustomers);
        // This word picks the target: 0 makes the numbers the selection, 2 puts them in the named
        // set.
        w.PutS16(set.empty() ? 0 : 2);
        w.PutS32(int32_t(numbers.size()));
        for (int32_t n : numbers)
            w.PutS32(n);
        return Send(client, req_RecNumsToSelOrSet, w.Bytes()).error;
    }
    // The link's selection (empty name) or a set as record numbers (183).
    std::vector<int32_t> NumbersOf(int16_t client, const std::string& set = "", int16_t* error = nullptr)
    {
        WireWriter w = Payload();
        w.PutS16(kCustomers);
        PutName(w, set, 86);
        DispatchResult r = Send(client, req_SelToRecNums, w.Bytes());
        if (error != nullptr)
            *error = r.error;
        return Numbers(r);
    }
    // The position is an index into the link's selection and picks the set's current record:
    // position 2 of { 1, 3, 5, 7 } is record 5. The table travels as 32 bits, which lets a test
    // send one that does not fit in 16.
    int16_t CreateSet(int16_t client, const std::string& name, int32_t position, int32_t table = kCustomers)
    {
        WireWriter w = Payload();
        PutName(w, name);
        w.PutU8(0);
        w.PutS32(table);
        w.PutS32(position);
        w.PutS32(0);
        return Send(client, req_ens_createset, w.Bytes()).error;
    }
    std::vector<uint8_t> NamePayload(const std::string& name) const
    {
        WireWriter w = Payload();
        PutName(w, name);
        return w.Bytes();
    }
    // Gives -1 unless the reply is exactly one number, so an unknown set differs from an empty
    // one, which counts 0.
    int32_t Count(int16_t client, const std::string& name, int16_t* error = nullptr)
    {
        DispatchResult r = Send(client, req_ens_cardinal, NamePayload(name));
        if (error != nullptr)
            *error = r.error;
        std::vector<int32_t> n = Numbers(r);
        return n.size() == 1 ? n[0] : -1;
    }
    // Operation 1 keeps what both sets hold, 2 joins them, and 3 takes b away from a, so the order
    // of the names matters for 3.
    int16_t Combine(int16_t client, int16_t operation, const std::string& a, const std::string& b,
        const std::string& result)
    {
        WireWriter w = Payload();
        w.PutS16(operation);
        PutPascal(w, a);
        PutPascal(w, b);
        PutPascal(w, result);
        return Send(client, req_ens_melange, w.Bytes()).error;
    }
    // Adds the record when include is true and takes it out otherwise. The table sent has to be
    // the set's own, or the request is refused.
    int16_t AddToSet(int16_t client, const std::string& name, int32_t record, bool include, int16_t table = kCustomers)
    {
        WireWriter w = Payload();
        PutName(w, name);
        w.PutU8(0);
        w.PutS32(table);
        w.PutS32(record);
        w.PutS32(include ? 1 : 0);
        return Send(client, req_ens_addtoset, w.Bytes()).error;
    }

    ServedDatabase fDatabase;
    int16_t fFirst = 0;
    int16_t fSecond = 0;
};

TEST_F(SetRequestsTest, SetsAreMadeChangedCombinedAndUsed)
{
    ASSERT_EQ(Select(fFirst, { 1, 3, 5, 7 }), 0);
    ASSERT_EQ(CreateSet(fFirst, "Odd", 2), 0);
    EXPECT_EQ(Count(fFirst, "odd"), 4);   // names ignore case
    ASSERT_EQ(AddToSet(fFirst, "ODD", 9, true), 0);
    ASSERT_EQ(AddToSet(fFirst, "Odd", 1, false), 0);
    // { 1, 3, 5, 7 } plus 9 and minus 1. Set numbers come back in ascending order.
    EXPECT_EQ(NumbersOf(fFirst, "Odd"), (std::vector<int32_t>{ 3, 5, 7, 9 }));
    for (int32_t record : { 3, 4 }) {
        WireWriter w = Payload();
        w.PutS32(record);
        PutName(w, "Odd");
        EXPECT_EQ(Word(Send(fFirst, req_ens_isdedans, w.Bytes())), record == 3 ? 1 : 0) << record;
    }

    ASSERT_EQ(Select(fFirst, { 0, 1, 2, 3 }), 0);
    ASSERT_EQ(CreateSet(fFirst, "Low", -1), 0);
    struct Case {
        int16_t operation;
        std::vector<int32_t> expected;
    };
    for (const Case& c : { Case{ 1, { 3 } }, Case{ 2, { 0, 1, 2, 3, 5, 7, 9 } }, Case{ 3, { 5, 7, 9 } } }) {
        // "Result" is reused on each pass without being deleted, so every operation must replace
        // what the previous one stored.
        ASSERT_EQ(Combine(fFirst, c.operation, "Odd", "Low", "Result"), 0) << c.operation;
        EXPECT_EQ(NumbersOf(fFirst, "result"), c.expected) << c.operation;
    }
    // A set minus itself is empty, its current record 0.
    ASSERT_EQ(Combine(fFirst, 3, "Odd", "Odd", "None"), 0);
    EXPECT_EQ(Count(fFirst, "None"), 0);

    // The set becomes the selection; the position is its current record's
    // (record 5, position 2 of the set made above, now at position 1).
    DispatchResult used = Send(fFirst, req_ens_useset, NamePayload("Odd"));
    ASSERT_EQ(used.error, 0);
    WireReader reader(used.reply.data(), int32_t(used.reply.size()), OtherOrder());
    int16_t table = 0;
    int32_t position = -1;
    ASSERT_TRUE(reader.GetS16(&table) && reader.GetS32(&position));
    EXPECT_EQ(table, kCustomers);
    EXPECT_EQ(position, 1);
    // The selection was { 0, 1, 2, 3 } before, so this shows that using a set replaces it.
    EXPECT_EQ(NumbersOf(fFirst), (std::vector<int32_t>{ 3, 5, 7, 9 }));

    // Copied, deleted, and the table of a set.
    WireWriter copy = Payload();
    PutPascal(copy, "Odd");
    PutPascal(copy, "Kept");
    ASSERT_EQ(Send(fFirst, req_ens_copy, copy.Bytes()).error, 0);
    // The original is deleted before the copy is read, to prove that the copy has its own records.
    ASSERT_EQ(Send(fFirst, req_ens_deleteset, NamePayload("Odd")).error, 0);
    // An unknown set is answered with table 0 in the reply word.
    EXPECT_EQ(Word(Send(fFirst, req_ens_findfile, NamePayload("Odd"))), 0);
    EXPECT_EQ(Word(Send(fFirst, req_ens_findfile, NamePayload("Kept"))), kCustomers);
    EXPECT_EQ(NumbersOf(fFirst, "Kept"), (std::vector<int32_t>{ 3, 5, 7, 9 }));
}

TEST_F(SetRequestsTest, ALinksSetsAreItsOwnUnlessNamedForEveryProcess)
{
    ASSERT_EQ(Select(fFirst, { 2, 4 }), 0);
    for (const char* name : { "Mine", "<>Shared", "\xD7" "Lozenge" })
        ASSERT_EQ(CreateSet(fFirst, name, 0), 0) << name;
    int16_t error = 0;
    EXPECT_EQ(Count(fSecond, "Mine", &error), -1);
    EXPECT_EQ(error, kSetErrNoSet);
    // Both the prefix and the case rule apply here: another link finds the set, and under
    // different case.
    EXPECT_EQ(Count(fSecond, "<>shared"), 2);
    // The lozenge stands for the interprocess prefix.
    EXPECT_EQ(Count(fSecond, "<>Lozenge"), 2);
    // Ending the link drops its own sets but not the shared ones. The new link after it must not
    // inherit "Mine".
    fDispatcher->DisconnectClient(fFirst);
    EXPECT_EQ(Count(fSecond, "<>Shared"), 2);
    int16_t next = fDispatcher->ConnectClient();
    EXPECT_EQ(Count(next, "Mine", &error), -1);
    EXPECT_EQ(error, kSetErrNoSet);
}

TEST_F(SetRequestsTest, NodesGoBothWaysWithTheTransactionRange)
{
    ASSERT_EQ(Select(fFirst, { 0, 8, 9 }), 0);
    ASSERT_EQ(CreateSet(fFirst, "Ends", 1), 0);
    DispatchResult node = Send(fFirst, req_ens_getset, NamePayload("Ends"));
    ASSERT_EQ(node.error, 0);
    WireReader reader(node.reply.data(), int32_t(node.reply.size()), OtherOrder());
    int32_t link = -1, current = -1, bits = -1;
    int16_t table = 0;
    // The head of a node is link, current record, table and bit count, 14 bytes in all. An 81-byte
    // name and one more byte follow, so the bits begin at 96.
    ASSERT_TRUE(reader.GetS32(&link) && reader.GetS32(&current) && reader.GetS16(&table) && reader.GetS32(&bits));
    EXPECT_EQ(current, 8);
    EXPECT_EQ(table, kCustomers);
    EXPECT_EQ(bits, 10);   // the table's record count
    // Ten bits need two bytes, at 96 and 97; two further bytes end the node.
    ASSERT_EQ(node.reply.size(), 96u + 2 + 2);
    EXPECT_EQ(node.reply[14], 4);
    EXPECT_EQ(node.reply[96], 0x01);   // record 0
    // Bit 0 of the second byte is record 8 and bit 1 is record 9, which gives 0x03.
    EXPECT_EQ(node.reply[97], 0x03);   // records 8 and 9

    // Sent back under another name, then the transaction range's node
    // joins it.
    std::vector<uint8_t> sent = node.reply;
    WireWriter renamed = Payload();
    PutName(renamed, "Back");
    // Overwrites the whole 81-byte name field in place, so nothing of the old name remains and the
    // bits stay at 96.
    std::memcpy(sent.data() + 14, renamed.Bytes().data(), 81);
    ASSERT_EQ(Send(fSecond, req_ens_sendset, sent).error, 0);
    WireWriter range = Payload();
    range.PutS32(0);
    range.PutS32(0);
    // A negated table number means that the bits count from the first record of the transaction:
    // bits 0 and 2 become kFirstTransactionRecord and that plus 2.
    range.PutS16(-kCustomers);
    range.PutS32(3);
    PutName(range, "Back");
    range.PutU8(0);
    range.PutU8(0x05);   // new records 0 and 2 of the transaction
    ASSERT_EQ(Send(fSecond, req_ens_sendset, range.Bytes()).error, 0);
    EXPECT_EQ(NumbersOf(fSecond, "Back"),
        (std::vector<int32_t>{ 0, 8, 9, kFirstTransactionRecord, kFirstTransactionRecord + 2 }));

    // A node whose bits are missing is refused.
    std::vector<uint8_t> cut(sent.begin(), sent.begin() + 97);
    EXPECT_EQ(Send(fSecond, req_ens_sendset, cut).error, kServerErrBadPayload);
}

TEST_F(SetRequestsTest, SelectionsAsBitsPositionsAndNumbers)
{
    ASSERT_EQ(Select(fFirst, { 9, 2, 4 }), 0);
    // An empty payload names no table, and so it is refused.
    DispatchResult bits = Send(fFirst, req_seltosheet, Payload().Bytes());
    EXPECT_EQ(bits.error, kServerErrBadPayload);
    WireWriter table = Payload();
    table.PutS16(kCustomers);
    bits = Send(fFirst, req_seltosheet, table.Bytes());
    ASSERT_EQ(bits.error, 0);
    // Records 2 and 4 are bits of the first byte (0x04 + 0x10 = 0x14) and record 9 is bit 1 of the
    // second. The order of the selection is lost in this form.
    EXPECT_EQ(bits.reply, (std::vector<uint8_t>{ 0x14, 0x02 }));
    for (int32_t record : { 4, 5 }) {
        WireWriter w = Payload();
        w.PutS16(kCustomers);
        w.PutS32(record);
        // Record 4 is third in { 9, 2, 4 }, so its position is 2; a record outside the selection
        // gives -1.
        EXPECT_EQ(Numbers(Send(fFirst, req_getnumficinsel, w.Bytes())), std::vector<int32_t>{ record == 4 ? 2 : -1 });
    }
    // Numbers into a set and back; the selection is left alone.
    ASSERT_EQ(Select(fFirst, { 6, 1 }, "Two"), 0);
    // The set returns 6 and 1 in ascending order, whereas the selection below keeps the order it
    // was given.
    EXPECT_EQ(NumbersOf(fFirst, "Two"), (std::vector<int32_t>{ 1, 6 }));
    EXPECT_EQ(NumbersOf(fFirst), (std::vector<int32_t>{ 9, 2, 4 }));
}

TEST_F(SetRequestsTest, HighlightedPositionsComeBackAsBits)
{
    ASSERT_EQ(Select(fFirst, { 9, 2, 4, 0 }), 0);
    struct Case {
        int32_t first;
        int32_t second;
        std::vector<uint8_t> bits;   // ten records: two bytes
    };
    // The range is in positions of { 9, 2, 4, 0 }, but the bits are record numbers. Positions 1 to
    // 2 hold records 2 and 4, hence 0x14. The reply keeps its two bytes even when no position
    // falls inside.
    const Case cases[] = {
        { 1, 2, { 0x14, 0x00 } },     // records 2 and 4
        { 2, 1, { 0x14, 0x00 } },     // either order
        { 0, 0, { 0x00, 0x02 } },     // record 9
        { -5, 99, { 0x15, 0x02 } },   // clamped to the selection
        { 4, 7, { 0x00, 0x00 } },     // past its end
    };
    for (const Case& c : cases) {
        WireWriter w = Payload();
        w.PutS16(kCustomers);
        w.PutS32(c.first);
        w.PutS32(c.second);
        DispatchResult r = Send(fFirst, req_selinlist, w.Bytes());
        ASSERT_EQ(r.error, 0) << c.first << ".." << c.second;
        EXPECT_EQ(r.reply, c.bits) << c.first << ".." << c.second;
    }
    // The transaction range holds none of these records.
    WireWriter negated = Payload();
    negated.PutS16(-kCustomers);
    negated.PutS32(0);
    negated.PutS32(3);
    DispatchResult r = Send(fFirst, req_selinlist, negated.Bytes());
    EXPECT_EQ(r.error, 0);
    // Having nothing to report in the transaction range is not an error: the reply is simply
    // empty.
    EXPECT_TRUE(r.reply.empty());
    // Six bytes, with the second position left out, so the request is too short.
    WireWriter shortPayload = Payload();
    shortPayload.PutS16(kCustomers);
    shortPayload.PutS32(0);
    EXPECT_EQ(Send(fFirst, req_selinlist, shortPayload.Bytes()).error, kServerErrBadPayload);
}

TEST_F(SetRequestsTest, NamedSelectionsAreKeptUsedCutAndCleared)
{
    // Stores the first link's selection under a name. The code decides what happens to the
    // original: req_copyselet leaves it in place, req_moveselect empties it.
    auto keep = [&](int16_t code, const std::string& name, int32_t position) {
        WireWriter w = Payload();
        w.PutS16(kCustomers);
        PutName(w, name);
        w.PutU8(0);
        w.PutS32(position);
        return Send(fFirst, code, w.Bytes()).error;
    };
    // Makes a named selection the link's current one and returns its table, or -1 for a name the
    // link cannot see. The unknown name is told by that table alone, as the error is 0 in both
    // cases.
    auto use = [&](int16_t client, const std::string& name, int32_t* position) {
        WireWriter w = Payload();
        w.PutS16(0);
        PutName(w, name);
        w.PutU8(0);
        w.PutS32(0);
        DispatchResult r = Send(client, req_useselect, w.Bytes());
        EXPECT_EQ(r.error, 0);
        WireReader reader(r.reply.data(), int32_t(r.reply.size()), OtherOrder());
        int16_t table = 0;
        EXPECT_TRUE(reader.GetS16(&table) && reader.GetS32(position));
        return table;
    };
    ASSERT_EQ(Select(fFirst, { 3, 1 }), 0);
    ASSERT_EQ(keep(req_copyselet, "Pair", 1), 0);
    ASSERT_EQ(Select(fFirst, { 7 }), 0);
    ASSERT_EQ(keep(req_moveselect, "<>Seven", 0), 0);
    EXPECT_TRUE(NumbersOf(fFirst).empty());   // cut

    int32_t position = -1;
    EXPECT_EQ(use(fFirst, "pair", &position), kCustomers);
    // The position comes back as it was stored with the selection.
    EXPECT_EQ(position, 1);
    EXPECT_EQ(NumbersOf(fFirst), (std::vector<int32_t>{ 3, 1 }));
    // "Pair" has no interprocess prefix, so the second link cannot see it, while "<>Seven" below
    // is open to both.
    EXPECT_EQ(use(fSecond, "Pair", &position), -1);
    EXPECT_EQ(use(fSecond, "<>Seven", &position), kCustomers);
    EXPECT_EQ(NumbersOf(fSecond), std::vector<int32_t>{ 7 });

    WireWriter clear = Payload();
    clear.PutS16(0);
    PutName(clear, "Pair");
    ASSERT_EQ(Send(fFirst, req_killselect, clear.Bytes()).error, 0);
    EXPECT_EQ(use(fFirst, "Pair", &position), -1);
}

TEST_F(SetRequestsTest, BadRequestsGetTheirErrors)
{
    ASSERT_EQ(Select(fFirst, { 1 }), 0);
    ASSERT_EQ(CreateSet(fFirst, "Customers", 0), 0);
    WireWriter city = Payload();
    PutName(city, "City");
    city.PutU8(0);
    city.PutS32(kCities);
    ASSERT_EQ(Send(fFirst, req_ens_createemptyset, city.Bytes()).error, 0);

    std::vector<uint8_t> longName = NamePayload("x");
    // One more than the 80 characters the field can hold; the field itself keeps its full length,
    // so only the length byte is wrong.
    longName[0] = 81;
    WireWriter badOperation = Payload();
    // Operations run from 1 to 3. The names are valid, which leaves the operation as the only
    // reason to refuse.
    badOperation.PutS16(4);
    PutPascal(badOperation, "Customers");
    PutPascal(badOperation, "Customers");
    PutPascal(badOperation, "R");
    WireWriter countMismatch = Payload();
    PutName(countMismatch, "", 82);
    countMismatch.PutS16(0);
    countMismatch.PutS16(kCustomers);
    countMismatch.PutS16(0);
    // Announces two numbers and sends one.
    countMismatch.PutS32(2);
    countMismatch.PutS32(1);
    struct Case {
        const char* what;
        int16_t error;
        int16_t actual;
    };
    int16_t missing = 0;
    Count(fFirst, "Nothing", &missing);
    // Both sets exist, but one is of customers and the other of cities, so their record numbers
    // cannot be combined.
    int16_t otherTables = Combine(fFirst, 1, "Customers", "City", "R");
    int16_t addElsewhere = AddToSet(fFirst, "City", 1, true, kCustomers);
    int16_t table9 = CreateSet(fFirst, "S", 0, 9);
    // 70000 needs more than 16 bits, so the request has to be refused rather than the number cut
    // to a smaller table.
    int16_t bigTable = CreateSet(fFirst, "S", 0, 70000);
    // The remaining requests are sent while this list is being built, so all of them have run
    // before the first comparison.
    const std::vector<Case> cases = {
        { "an unknown set", kSetErrNoSet, missing },
        { "sets of two tables", kSetErrOtherTable, otherTables },
        { "adding to a set of another table", kSetErrOtherTable, addElsewhere },
        { "table 9", kStoreErrNoTable, table9 },
        { "a table beyond 16 bits", kStoreErrNoTable, bigTable },
        { "a name longer than 80", kServerErrBadPayload, Send(fFirst, req_ens_cardinal, longName).error },
        { "a short name", kServerErrBadPayload, Send(fFirst, req_ens_getset, std::vector<uint8_t>(80, 0)).error },
        { "operation 4", kServerErrBadPayload, Send(fFirst, req_ens_melange, badOperation.Bytes()).error },
        { "a Pascal name past the end", kServerErrBadPayload,
            Send(fFirst, req_ens_copy, std::vector<uint8_t>{ 5, 'a' }).error },
        { "more numbers announced than sent", kServerErrBadPayload,
            Send(fFirst, req_RecNumsToSelOrSet, countMismatch.Bytes()).error },
        { "a negative record number", kStoreErrNoRecord, Select(fFirst, { 2, -4 }) },
        { "adding record -1", kStoreErrNoRecord, AddToSet(fFirst, "Customers", -1, true) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.error) << c.what;
    // None of the refused requests may leave a trace. The list { 2, -4 } began with a valid
    // record, so the unchanged selection shows that such a list is refused as a whole.
    EXPECT_EQ(NumbersOf(fFirst, "Customers"), std::vector<int32_t>{ 1 });
    EXPECT_EQ(NumbersOf(fFirst), std::vector<int32_t>{ 1 });
}

} // namespace

} // namespace ServerSetRequestsTest_local
