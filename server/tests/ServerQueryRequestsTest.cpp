// Queries and sorts across the dispatcher, over a structure with a field of
// every type a criterion compares and a many-to-one relation: criterion
// lines of each type and operator, conjunctions, wildcards, fields of the
// related table, queries within the selection, sorts, the progress
// exchange's outcome (the selection changes only when the client let the
// operation end) with the query's trailer, and bad query blocks.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureText.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "db/RecordRequests.h"
#include "net/RequestChannel.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/QueryDestination.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ServerQueryRequestsTest_local {

namespace {

// The numbers follow the order of the tables in kStructure, counted from 1, and the field
// constants below follow the order of the fields in each table. Moving a line of that text means
// renumbering here.
constexpr int16_t kPeople = 1;
constexpr int16_t kTowns = 2;
// Fields of People.
constexpr int16_t kName = 1, kHeight = 2, kNotes = 3, kBorn = 4, kMember = 5, kAge = 6, kTown = 7,
                  kWakes = 8, kSerial = 9, kPhoto = 10;
// Fields of Towns.
constexpr int16_t kTownId = 1, kTownName = 2;

// Town is the many side of the relation and Towns.Id the one side, so a query on People can name a
// field of Towns but not the other way round.
constexpr const char* kStructure = "table People\n"
                                   "  field Name alpha indexed\n"
                                   "  field Height real\n"
                                   "  field Notes text\n"
                                   "  field Born date\n"
                                   "  field Member boolean\n"
                                   "  field Age integer\n"
                                   "  field Town longint -> Towns.Id\n"
                                   "  field Wakes time\n"
                                   "  field Serial int64\n"
                                   "  field Photo picture\n"
                                   "end\n"
                                   "table Towns\n"
                                   "  field Id longint indexed\n"
                                   "  field Name alpha\n"
                                   "end\n";

struct Person {
    const char* name;
    double height;
    const char* notes;
    int16_t born[3];   // day, month, year
    bool member;
    int16_t age;
    int32_t town;
    int32_t wakes;
    int64_t serial;
};

// The position in this list identifies a person: fNumbers keeps the record numbers in the same
// order. The tests count on the shared values: Ann and di are born on the same day, Ann and Bea
// are both 34, and Bob and di have empty notes.
const Person kPersons[] = {
    { "Ann", 1.62, "likes tea", { 3, 4, 1990 }, true, 34, 1, 25200, 5000000000 },
    { "Bob", 1.80, "", { 12, 11, 1985 }, false, 39, 2, 21600, -7 },
    { "Cy", 1.75, "tea and cake", { 1, 1, 2001 }, true, 23, 1, 30000, 12 },
    { "Bea", 1.55, "coffee", { 30, 6, 1990 }, false, 34, 3, 25200, 0 },
    { "di", 1.91, "", { 3, 4, 1990 }, true, 51, 0, 0, 99 },
};

// One criterion line as the client lays it out.
struct LineSpec {
    int16_t field;
    int16_t table;     // 0: the query's table
    // 1 is equal, 2 not equal, 3 greater, 4 greater or equal, 5 less, 6 less or equal. In a sort
    // line the same byte gives the direction: 5 ascending, 3 descending.
    uint8_t op;
    uint8_t type;      // a field type, 5 without value
    std::vector<uint8_t> value;
    // Joins the line to the result of the lines before it: 1 and, 2 or, 3 except. The first line
    // has nothing before it and carries 0.
    uint8_t conjunction;
};

// Fixture with five people and three towns stored and one link connected. The small builders turn
// values into wire bytes, Block lays them out as a query, Send dispatches it, Finish plays the end
// of the progress exchange and Selected reads the outcome back as names.
class QueryRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(kStructure, &description, &error), 0) << error;
        ASSERT_EQ(WriteStructureFile(PathOf("server/Query.structure").c_str(), description, false, &error), 0)
            << error;
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Query.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Query.sqlite"), &fDatabase), 0);
        // The dispatcher gets plain pointers; fDatabase stays the owner of both objects and has to
        // outlive the dispatcher's use of them.
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fClient = fDispatcher->ConnectClient();
        // The numbers are kept in the order of kPersons; Selected and the lock checks translate
        // between a person and a record through that position.
        for (const Person& p : kPersons)
            fNumbers.push_back(StorePerson(p));
        // The towns go in by id, so that Paris, Oslo and Porto become records 0, 1 and 2. The
        // relation tests expect those numbers.
        StoreTown(1, "Paris");
        StoreTown(2, "Oslo");
        StoreTown(3, "Porto");
    }
    void TearDown() override
    {
        // The dispatcher holds pointers into fDatabase, so it has to be gone before the database
        // is emptied.
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // Takes over the record buffer: packs it into an image, releases it and creates a record from
    // the image, so the caller must not touch the buffer afterwards. Returns the number the store
    // gave, or -1 if none was set.
    int32_t Store(int16_t table, RecordBuffer* record)
    {
        const VTableDef* def = fDatabase.structure->TableDef(table);
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        int32_t number = -1;
        EXPECT_EQ(fDatabase.store->CreateRecord(table, image.data(), int32_t(image.size()), &number), 0);
        return number;
    }
    // Sets each field but Photo. The value is cleared whenever the next field uses another member
    // of FieldValue; Member and Age share the word, Town and Wakes the long, and are simply
    // overwritten.
    int32_t StorePerson(const Person& p)
    {
        const VTableDef* def = fDatabase.structure->TableDef(kPeople);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue v;
        v.alpha[0] = uint8_t(std::strlen(p.name));
        std::memcpy(v.alpha + 1, p.name, v.alpha[0]);
        SetRecordFieldValue(def, record, kName, v);
        v = FieldValue();
        v.real = p.height;
        SetRecordFieldValue(def, record, kHeight, v);
        v = FieldValue();
        v.blockLength = int32_t(std::strlen(p.notes));
        // The text sits behind a handle, a pointer to the pointer to the bytes, hence the extra
        // dereference in the copy. Empty notes still ask for a handle, of length 0.
        v.block = TbNewHandle(v.blockLength);
        std::memcpy(*v.block, p.notes, size_t(v.blockLength));
        SetRecordFieldValue(def, record, kNotes, v);
        v = FieldValue();
        std::memcpy(v.date, p.born, sizeof v.date);
        SetRecordFieldValue(def, record, kBorn, v);
        v = FieldValue();
        v.word = p.member ? 1 : 0;
        SetRecordFieldValue(def, record, kMember, v);
        v.word = p.age;
        SetRecordFieldValue(def, record, kAge, v);
        v = FieldValue();
        v.longValue = p.town;
        SetRecordFieldValue(def, record, kTown, v);
        v.longValue = p.wakes;
        SetRecordFieldValue(def, record, kWakes, v);
        v = FieldValue();
        v.integer64 = p.serial;
        SetRecordFieldValue(def, record, kSerial, v);
        return Store(kPeople, record);
    }
    void StoreTown(int32_t id, const char* name)
    {
        const VTableDef* def = fDatabase.structure->TableDef(kTowns);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue v;
        v.longValue = id;
        SetRecordFieldValue(def, record, kTownId, v);
        v = FieldValue();
        v.alpha[0] = uint8_t(std::strlen(name));
        std::memcpy(v.alpha + 1, name, v.alpha[0]);
        SetRecordFieldValue(def, record, kTownName, v);
        Store(kTowns, record);
    }

    // Asked at each call rather than kept, so that values and blocks built after SetWireOrder
    // follow the new order. Those built before it keep the old one and have to be built again.
    bool OtherOrder() const { return fDispatcher->WireOrder() != HostByteOrder(); }

    // Values in the line's 81 bytes, in the wire order.
    std::vector<uint8_t> Text(const std::string& text) const
    {
        std::vector<uint8_t> bytes(1, uint8_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    }
    std::vector<uint8_t> Word(int16_t value) const
    {
        WireWriter w(OtherOrder());
        w.PutS16(value);
        return w.Bytes();
    }
    std::vector<uint8_t> Long(int32_t value) const
    {
        WireWriter w(OtherOrder());
        w.PutS32(value);
        return w.Bytes();
    }
    std::vector<uint8_t> Long64(int64_t value) const
    {
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), &value, 8);
        if (OtherOrder())
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }
    // The extended format has the same bytes in both wire orders, so nothing is reversed here.
    std::vector<uint8_t> Real(double value) const
    {
        std::vector<uint8_t> bytes(kExtended80Size);
        DoubleToExtended80(value, bytes.data());
        return bytes;
    }
    // Day, month, year; a client of the other order reverses the 6 bytes.
    std::vector<uint8_t> Date(int16_t day, int16_t month, int16_t year) const
    {
        std::vector<uint8_t> bytes(6);
        const int16_t parts[3] = { day, month, year };
        std::memcpy(bytes.data(), parts, 6);
        // Reversing all 6 bytes swaps the bytes of each word and the order of the words as well.
        // On a little-endian machine 3 April 1990 is 03 00 04 00 C6 07 and becomes 07 C6 00 04 00
        // 03, year first.
        if (OtherOrder())
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }

    // A block is two words, the number of lines and the negated table number, followed by 96 bytes
    // for each line: one line makes 100 bytes, two make 196.
    std::vector<uint8_t> Block(int16_t table, const std::vector<LineSpec>& lines) const
    {
        WireWriter w(OtherOrder());
        w.PutS16(int16_t(lines.size()));
        w.PutS16(int16_t(-table));
        for (const LineSpec& line : lines) {
            // The array stands for the whole line, so its indexes are the offsets within it. Bytes
            // 0 to 3 stay unused, because the field and table words go through the writer to get
            // the wire order; the bytes put at the end therefore start at 4.
            uint8_t bytes[96] = {};
            w.PutS16(line.field);
            w.PutS16(line.table);
            bytes[4] = line.op;
            bytes[6] = line.type;
            // The value's room runs from byte 8 to byte 88, enough for a length byte and 80
            // characters. Longer values are cut, shorter ones leave zeros behind them.
            if (!line.value.empty())
                std::memcpy(bytes + 8, line.value.data(), std::min<size_t>(line.value.size(), 81));
            bytes[92] = line.conjunction;
            w.PutBytes(bytes + 4, 92);
        }
        return w.Bytes();
    }
    DispatchResult Send(int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(fClient, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    std::vector<int32_t> Numbers(const std::vector<uint8_t>& bytes) const
    {
        WireReader reader(bytes.data(), int32_t(bytes.size()), OtherOrder());
        std::vector<int32_t> numbers;
        int32_t n = 0;
        while (reader.GetS32(&n))
            numbers.push_back(n);
        return numbers;
    }
    // Runs a query or sort to its end (or stops it) as the exchange would;
    // the trailer's numbers.
    std::vector<int32_t> Finish(DispatchResult& result, bool completed)
    {
        // A result without a finish function fails the test here, but the guard below keeps the
        // empty function from being called; the caller then sees an empty trailer.
        EXPECT_TRUE(static_cast<bool>(result.finish));
        std::vector<uint8_t> trailer;
        if (result.finish)
            result.finish(completed, &trailer);
        return Numbers(trailer);
    }
    // The names in the link's selection of People, in its order.
    std::vector<std::string> Selected()
    {
        WireWriter count(OtherOrder());
        count.PutS16(kPeople);
        // The answer is five numbers, of which the second is the size of the selection. That size
        // is the count asked for in the second request, from position 0. An empty selection or an
        // unexpected answer gives an empty list without the second request.
        std::vector<int32_t> state = Numbers(Send(req_nbfic, count.Bytes()).reply);
        std::vector<std::string> names;
        if (state.size() != 5 || state[1] == 0)
            return names;
        WireWriter block(OtherOrder());
        block.PutS16(kPeople);
        block.PutS32(0);
        block.PutS32(state[1]);
        // Each record number is looked up in fNumbers and its position gives the person. A number
        // that belongs to nobody shows as a question mark, so that it spoils the comparison
        // instead of vanishing.
        for (int32_t number : Numbers(Send(req_getcachefic, block.Bytes()).reply)) {
            auto at = std::find(fNumbers.begin(), fNumbers.end(), number);
            names.push_back(at == fNumbers.end() ? "?" : kPersons[at - fNumbers.begin()].name);
        }
        return names;
    }
    // Completes the exchange before reading the selection, because the selection changes only in
    // finish. The trailer's first number must equal the size of the selection, which holds only
    // while the link's destination is its selection.
    std::vector<std::string> Query(const std::vector<LineSpec>& lines, int16_t code = req_search)
    {
        DispatchResult r = Send(code, Block(kPeople, lines));
        EXPECT_EQ(r.error, 0);
        std::vector<int32_t> trailer = Finish(r, true);
        std::vector<std::string> names = Selected();
        EXPECT_EQ(trailer.size(), 4u);
        if (trailer.size() == 4) {
            EXPECT_EQ(trailer[0], int32_t(names.size()));
        }
        return names;
    }

    ServedDatabase fDatabase;
    int16_t fClient = 0;
    std::vector<int32_t> fNumbers;
};

using Names = std::vector<std::string>;

TEST_F(QueryRequestsTest, CriteriaOfEveryTypeAndOperator)
{
    struct Case {
        const char* what;
        std::vector<LineSpec> lines;
        Names expected;
    };
    // Everything runs twice, first with the client in this machine's order and then in the
    // opposite one, so that the values of each type and the numbers in the replies are turned
    // round in both directions.
    for (int32_t order = 0; order < 2; ++order) {
        if (order == 1)
            fDispatcher->SetWireOrder(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
        SCOPED_TRACE(order == 0 ? "same order" : "other order");
        // Built inside the loop because the values are encoded as the list is made. In the
        // left-to-right case Ann or Bob is taken first and the age above 35 then applied to both,
        // which leaves Bob with 39; had the and bound tighter, Ann would be found too. di has town
        // 0 and no town record, so the related name compares as empty.
        const std::vector<Case> cases = {
            { "alpha = ignores case", { { kName, 0, 1, kFieldAlpha, Text("ann"), 0 } }, { "Ann" } },
            { "alpha = with a wildcard", { { kName, 0, 1, kFieldAlpha, Text("b@"), 0 } }, { "Bob", "Bea" } },
            { "alpha #", { { kName, 0, 2, kFieldAlpha, Text("Bob"), 0 } }, { "Ann", "Cy", "Bea", "di" } },
            { "alpha >=", { { kName, kPeople, 4, kFieldAlpha, Text("C"), 0 } }, { "Cy", "di" } },
            { "alpha <", { { kName, 0, 5, kFieldAlpha, Text("Bea"), 0 } }, { "Ann" } },
            { "text contains", { { kNotes, 0, 1, kFieldText, Text("@TEA@"), 0 } }, { "Ann", "Cy" } },
            { "text = empty", { { kNotes, 0, 1, kFieldText, Text(""), 0 } }, { "Bob", "di" } },
            { "real >", { { kHeight, 0, 3, kFieldReal, Real(1.75), 0 } }, { "Bob", "di" } },
            { "real <=", { { kHeight, 0, 6, kFieldReal, Real(1.62), 0 } }, { "Ann", "Bea" } },
            // 1.80 as a peer writes the stored real: mantissa 0xE666666666666800
            // from its least significant word, then the exponent word 0x3FFF.
            { "real = stored by hand", { { kHeight, 0, 1, kFieldReal,
                { 0x68, 0x00, 0x66, 0x66, 0x66, 0x66, 0xE6, 0x66, 0x3F, 0xFF }, 0 } }, { "Bob" } },
            { "date =", { { kBorn, 0, 1, kFieldDate, Date(3, 4, 1990), 0 } }, { "Ann", "di" } },
            { "date <", { { kBorn, 0, 5, kFieldDate, Date(30, 6, 1990), 0 } }, { "Ann", "Bob", "di" } },
            { "boolean", { { kMember, 0, 1, kFieldBoolean, Word(1), 0 } }, { "Ann", "Cy", "di" } },
            { "integer >", { { kAge, 0, 3, kFieldInteger, Word(34), 0 } }, { "Bob", "di" } },
            { "integer range", { { kAge, 0, 4, kFieldInteger, Word(30), 0 }, { kAge, 0, 6, kFieldInteger, Word(39), 1 } },
                { "Ann", "Bob", "Bea" } },
            { "long integer", { { kTown, 0, 1, kFieldLongInteger, Long(1), 0 } }, { "Ann", "Cy" } },
            { "time >=", { { kWakes, 0, 4, kFieldTime, Long(25200), 0 } }, { "Ann", "Cy", "Bea" } },
            { "integer 64 >", { { kSerial, 0, 3, kFieldInteger64, Long64(12), 0 } }, { "Ann", "di" } },
            { "integer 64 <", { { kSerial, 0, 5, kFieldInteger64, Long64(0), 0 } }, { "Bob" } },
            { "or", { { kName, 0, 1, kFieldAlpha, Text("Ann"), 0 }, { kName, 0, 1, kFieldAlpha, Text("Bob"), 2 } },
                { "Ann", "Bob" } },
            { "except", { { kAge, 0, 3, kFieldInteger, Word(30), 0 }, { kName, 0, 1, kFieldAlpha, Text("B@"), 3 } },
                { "Ann", "di" } },
            { "left to right", { { kName, 0, 1, kFieldAlpha, Text("Ann"), 0 },
                { kName, 0, 1, kFieldAlpha, Text("Bob"), 2 }, { kAge, 0, 3, kFieldInteger, Word(35), 1 } },
                { "Bob" } },
            { "a field of the related table", { { kTownName, kTowns, 1, kFieldAlpha, Text("P@"), 0 } },
                { "Ann", "Cy", "Bea" } },
            { "no related record", { { kTownName, kTowns, 1, kFieldAlpha, Text(""), 0 } }, { "di" } },
            { "nothing found", { { kAge, 0, 3, kFieldInteger, Word(99), 0 } }, {} },
        };
        // Each query starts from the whole table, so the cases do not depend on one another.
        for (const Case& c : cases)
            EXPECT_EQ(Query(c.lines), c.expected) << c.what;
    }
}

TEST_F(QueryRequestsTest, WithinTheSelectionAndTheTrailer)
{
    ASSERT_EQ(Query({ { kMember, 0, 1, kFieldBoolean, Word(1), 0 } }), (Names{ "Ann", "Cy", "di" }));
    // The query before leaves three people to search in. Bob is 39 and would pass an age below 40,
    // but he is not in the selection and must not come back; di, at 51, drops out.
    DispatchResult r = Send(req_searchinsel, Block(kPeople, { { kAge, 0, 5, kFieldInteger, Word(40), 0 } }));
    ASSERT_EQ(r.error, 0);
    // The reply is the progress maximum: the three records examined.
    EXPECT_EQ(Numbers(r.reply), std::vector<int32_t>{ 3 });
    EXPECT_EQ(r.progress.back(), 3);
    std::vector<int32_t> trailer = Finish(r, true);
    ASSERT_EQ(trailer.size(), 4u);
    EXPECT_EQ(trailer[0], 2);   // found
    EXPECT_EQ(trailer[1], 5);   // the table's record count
    EXPECT_EQ(trailer[2], 2);   // the selection
    EXPECT_EQ(Selected(), (Names{ "Ann", "Cy" }));

    // Stopped by the client: nothing found, the selection as it was.
    const int32_t stamp = trailer[3];
    // Completed, this query would find all five, since every age is above 0. That makes a change
    // visible if the stopped exchange caused one.
    DispatchResult stopped = Send(req_search, Block(kPeople, { { kAge, 0, 3, kFieldInteger, Word(0), 0 } }));
    ASSERT_EQ(stopped.error, 0);
    trailer = Finish(stopped, false);
    // Found is 0, while the table's count stays 5 and the selection still holds 2. The unchanged
    // stamp shows that the selection was not even replaced by an equal one.
    EXPECT_EQ(trailer, (std::vector<int32_t>{ 0, 5, 2, stamp }));
    EXPECT_EQ(Selected(), (Names{ "Ann", "Cy" }));
}

TEST_F(QueryRequestsTest, SortsOrderTheSelection)
{
    ASSERT_EQ(Query({ { kAge, 0, 3, kFieldInteger, Word(0), 0 } }), (Names{ "Ann", "Bob", "Cy", "Bea", "di" }));
    struct Case {
        const char* what;
        std::vector<LineSpec> lines;
        Names expected;
    };
    // The cases build on one another, as each sort starts from the order the one before left. di
    // and Ann share a birthday and come out with di first, because the sort by age had put 51
    // ahead of 34. In the last case di has no town and leads, then come Oslo, Paris and Porto, and
    // within Paris the descending name puts Cy before Ann.
    const std::vector<Case> cases = {
        { "alpha ascending", { { kName, 0, 5, 5, {}, 0 } }, { "Ann", "Bea", "Bob", "Cy", "di" } },
        { "age descending, then name", { { kAge, 0, 3, 5, {}, 0 }, { kName, 0, 5, 5, {}, 1 } },
            { "di", "Bob", "Ann", "Bea", "Cy" } },
        // Equal dates keep the order of the sort before (stable).
        { "date ascending", { { kBorn, 0, 5, 5, {}, 0 } }, { "Bob", "di", "Ann", "Bea", "Cy" } },
        { "real descending", { { kHeight, 0, 3, 5, {}, 0 } }, { "di", "Bob", "Cy", "Ann", "Bea" } },
        { "the related town's name", { { kTownName, kTowns, 5, 5, {}, 0 }, { kName, 0, 3, 5, {}, 1 } },
            { "di", "Bob", "Cy", "Ann", "Bea" } },
    };
    for (const Case& c : cases) {
        DispatchResult r = Send(req_sort, Block(kPeople, c.lines));
        ASSERT_EQ(r.error, 0) << c.what;
        EXPECT_EQ(Numbers(r.reply), std::vector<int32_t>{ 5 }) << c.what;
        EXPECT_TRUE(Finish(r, true).empty()) << c.what;
        EXPECT_EQ(Selected(), c.expected) << c.what;
    }
    // A stopped sort leaves the order alone.
    DispatchResult r = Send(req_sort, Block(kPeople, { { kName, 0, 5, 5, {}, 0 } }));
    // Completed, this sort would have put Ann first; the order of the last case, with di first,
    // has to remain.
    Finish(r, false);
    EXPECT_EQ(Selected(), cases.back().expected);
}

// The destination block of request 151 in the wire order; withNumber adds
// the lock number.
std::vector<uint8_t> DestinationBlock(bool otherOrder, int16_t kind, const std::string& name, int16_t lockWord,
    bool withNumber, int32_t lockNumber)
{
    // Order in the block: the kind, the name field, a gap of zeros, the lock word and, if wanted,
    // the lock number of 4 bytes. The two forms differ only in those last bytes.
    WireWriter w(otherOrder);
    w.PutS16(kind);
    uint8_t field[kQueryDestinationNameSize] = {};
    field[0] = uint8_t(name.size());
    std::memcpy(field + 1, name.data(), std::min<size_t>(name.size(), kQueryDestinationNameSize - 1));
    w.PutBytes(field, kQueryDestinationNameSize);
    // The gap's length comes from the protocol's offsets, so that the lock word follows the name
    // field at its own offset.
    const std::vector<uint8_t> rest(kQueryDestinationLockWordOffset - kQueryDestinationNameOffset
        - kQueryDestinationNameSize, 0);
    w.PutBytes(rest.data(), int32_t(rest.size()));
    w.PutS16(lockWord);
    if (withNumber)
        w.PutS32(lockNumber);
    return w.Bytes();
}

// Each case sets the link's limit, destination and lock, runs the same query for members, and then
// checks every place the result may have gone: trailer, selection, set or named selection, locks
// and refused records. Ann, Cy and di match each time, so differences come from the settings
// alone.
TEST_F(QueryRequestsTest, TheLinksLimitDestinationAndLockPlaceWhatAQueryFinds)
{
    const int16_t other = fDispatcher->ConnectClient();
    ServedRecords& records = fDispatcher->Records();
    // Another link holds Cy: a locking query cannot lock it.
    ASSERT_TRUE(records.TakeLock(other, kPeople, fNumbers[2]));
    const Names all{ "Ann", "Bob", "Cy", "Bea", "di" };
    const LineSpec members{ kMember, 0, 1, kFieldBoolean, Word(1), 0 };
    struct Case {
        const char* what;
        int32_t limit;
        int16_t kind;
        std::string name;
        int32_t lock;
        Names selection;              // the link's selection afterwards
        int32_t found;                // the trailer's count
        std::vector<int32_t> placed;  // the set's or named selection's records (person indexes)
        std::vector<int32_t> locked;  // the persons whose locks the link holds
        std::vector<int32_t> refused; // the persons in "LockedSet"
    };
    // A limit of 0 does not cut; a limit of 2 keeps the first two matches, Ann and Cy. With a
    // variable, a set or a named selection as destination the count is reported but all five
    // people stay selected. In the last case Cy is found and selected although the other link's
    // lock keeps this link from locking the record.
    const std::vector<Case> cases = {
        { "the selection", 0, kDestinationSelection, "", 0, { "Ann", "Cy", "di" }, 3, {}, {}, {} },
        { "cut to two", 2, kDestinationSelection, "", 0, { "Ann", "Cy" }, 2, {}, {}, {} },
        { "a variable: the count alone", 0, kDestinationVariable, "", 0, all, 3, {}, {}, {} },
        { "a set, cut to one", 1, kDestinationSet, "Found", 0, all, 1, { 0 }, {}, {} },
        { "a shared set", 0, kDestinationSet, "<>Found", 0, all, 3, { 0, 2, 4 }, {}, {} },
        { "a named selection", 0, kDestinationNamedSelection, "Kept", 0, all, 3, { 0, 2, 4 }, {}, {} },
        { "locked, Cy refused", 0, kDestinationSelection, "", 1, { "Ann", "Cy", "di" }, 3, {}, { 0, 4 }, { 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Relies on the plain settings restored at the end of the loop, since Query expects its
        // result in the selection. It has to come before the new settings are sent.
        ASSERT_EQ(Query({ { kAge, 0, 3, kFieldInteger, Word(0), 0 } }), all);
        // A link can hold several locks on one record, so each is released until the count is 0.
        // Locks left from one case would otherwise be counted in the next.
        for (int16_t table : { kPeople })
            for (int32_t record : records.LockedRecords(fClient, table))
                while (records.LockCount(fClient, table, record) > 0)
                    records.ReleaseLock(fClient, table, record);
        EXPECT_EQ(Send(req_SetSearchLimit, Long(c.limit)).error, 0);
        EXPECT_EQ(Send(req_SetSearchDest, DestinationBlock(OtherOrder(), c.kind, c.name, 1, true, c.lock)).error, 0);
        DispatchResult r = Send(req_search, Block(kPeople, { members }));
        ASSERT_EQ(r.error, 0);
        const std::vector<int32_t> trailer = Finish(r, true);
        ASSERT_EQ(trailer.size(), 4u);
        // The first number counts what was found after the limit, the third is the size of the
        // link's selection. They part when the result goes elsewhere: 3 and 5 for the variable.
        EXPECT_EQ(trailer[0], c.found);
        EXPECT_EQ(trailer[2], int32_t(c.selection.size()));
        EXPECT_EQ(Selected(), c.selection);
        std::vector<int32_t> placed;
        const LinkRecordState& link = records.Link(fClient);
        // Sets and named selections are kept under the name in capitals, so Found is looked up as
        // FOUND.
        std::string key = c.name;
        std::transform(key.begin(), key.end(), key.begin(), [](char ch) { return char(std::toupper(ch)); });
        // A name beginning with <> is a shared set: it is kept by user rather than with the link,
        // and the two characters stay part of the key.
        if (c.kind == kDestinationSet) {
            const auto& sets = key.rfind("<>", 0) == 0 ? records.sharedSets[records.CallerUser()] : link.sets;
            ASSERT_EQ(sets.count(key), 1u);
            EXPECT_EQ(sets.at(key).table, kPeople);
            placed.assign(sets.at(key).records.begin(), sets.at(key).records.end());
        } else if (c.kind == kDestinationNamedSelection) {
            ASSERT_EQ(link.namedSelections.count(key), 1u);
            placed = link.namedSelections.at(key).records;
        }
        std::vector<int32_t> expected;
        for (int32_t i : c.placed)
            expected.push_back(fNumbers[size_t(i)]);
        EXPECT_EQ(placed, expected);
        expected.clear();
        for (int32_t i : c.locked)
            expected.push_back(fNumbers[size_t(i)]);
        EXPECT_EQ(records.LockedRecords(fClient, kPeople), expected);
        // After a locking query LOCKEDSET holds the records it could not lock, here Cy's alone.
        // Without a lock number the set is not looked at.
        if (c.lock != 0) {
            ASSERT_EQ(link.sets.count("LOCKEDSET"), 1u);
            std::vector<int32_t> refused;
            for (int32_t i : c.refused)
                refused.push_back(fNumbers[size_t(i)]);
            EXPECT_EQ(std::vector<int32_t>(link.sets.at("LOCKEDSET").records.begin(),
                          link.sets.at("LOCKEDSET").records.end()),
                refused);
        }
        // Back to the plain settings for the next case.
        EXPECT_EQ(Send(req_SetSearchLimit, Long(0)).error, 0);
        // Puts back the destination and the lock number; the next Query would otherwise place its
        // result elsewhere or lock what it finds.
        EXPECT_EQ(Send(req_SetSearchDest, DestinationBlock(OtherOrder(), 0, "", 1, true, 0)).error, 0);
    }
    // The block without the lock number keeps the lock as it was.
    EXPECT_EQ(Send(req_SetSearchDest, DestinationBlock(OtherOrder(), 0, "", 1, true, 7)).error, 0);
    // The block before set the number 7. This one ends before the number, and its lock word is 0
    // as well, yet 7 has to remain.
    EXPECT_EQ(Send(req_SetSearchDest, DestinationBlock(OtherOrder(), 0, "", 0, false, 0)).error, 0);
    EXPECT_EQ(records.Link(fClient).queryLockNumber, 7);
    // Another link's settings are its own.
    EXPECT_EQ(records.Link(other).queryLockNumber, 0);
    EXPECT_EQ(records.Link(other).queryDestination, kDestinationSelection);
}

TEST_F(QueryRequestsTest, BadQuerySettingsAreRefusedAndChangeNothing)
{
    // Both settings differ from the plain ones, so a refused request that fell back to those would
    // show in the checks at the end.
    EXPECT_EQ(Send(req_SetSearchLimit, Long(3)).error, 0);
    EXPECT_EQ(Send(req_SetSearchDest, DestinationBlock(OtherOrder(), kDestinationSet, "Kept", 0, false, 0)).error, 0);
    std::vector<uint8_t> longName = DestinationBlock(OtherOrder(), kDestinationSet, "x", 0, false, 0);
    // Only the length byte is raised, to one more than the longest name allowed. The block keeps
    // its proper size, so the refusal comes from the name.
    longName[kQueryDestinationNameOffset] = uint8_t(kQueryDestinationMaxName + 1);
    std::vector<uint8_t> shortBlock = DestinationBlock(OtherOrder(), 0, "", 0, false, 0);
    shortBlock.pop_back();
    // Starts from the longer form, with the lock number, and adds a byte, while the short block is
    // the shorter form less a byte. Neither size matches a proper form.
    std::vector<uint8_t> longBlock = DestinationBlock(OtherOrder(), 0, "", 0, true, 0);
    longBlock.push_back(0);
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
    };
    const std::vector<Case> cases = {
        { "limit: 3 bytes", req_SetSearchLimit, { 0, 0, 1 } },
        { "limit: 5 bytes", req_SetSearchLimit, { 0, 0, 0, 1, 0 } },
        { "limit: none", req_SetSearchLimit, {} },
        { "destination: kind 4", req_SetSearchDest, DestinationBlock(OtherOrder(), 4, "x", 0, false, 0) },
        { "destination: kind -1", req_SetSearchDest, DestinationBlock(OtherOrder(), -1, "x", 0, false, 0) },
        { "destination: a name of 81", req_SetSearchDest, longName },
        { "destination: a set without name", req_SetSearchDest,
            DestinationBlock(OtherOrder(), kDestinationSet, "", 0, false, 0) },
        { "destination: a byte short", req_SetSearchDest, shortBlock },
        { "destination: a byte over", req_SetSearchDest, longBlock },
        { "destination: none", req_SetSearchDest, {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.code, c.payload).error, kServerErrBadPayload) << c.what;
    }
    // After ten refusals the limit, the kind and the name are as first set. The name is kept here
    // as it was sent; only the key a set is stored under is in capitals.
    const LinkRecordState& link = fDispatcher->Records().Link(fClient);
    EXPECT_EQ(link.queryLimit, 3);
    EXPECT_EQ(link.queryDestination, kDestinationSet);
    EXPECT_EQ(link.queryDestinationName, "Kept");
}

TEST_F(QueryRequestsTest, DatabaseParametersAreKeptPerTableAndSelectorForEveryLink)
{
    constexpr int16_t kParameterRequest = 172;
    // Builds the 12 bytes of the request: the set flag, a filler byte, the table as a word, the
    // selector and the value. With flag 0 the value is sent as well but does not show in the
    // answer.
    auto parameter = [&](uint8_t set, int16_t table, int32_t selector, int32_t value) {
        WireWriter w(OtherOrder());
        w.PutU8(set);
        w.PutU8(0);
        w.PutS16(table);
        w.PutS32(selector);
        w.PutS32(value);
        return w.Bytes();
    };
    const int16_t other = fDispatcher->ConnectClient();
    struct Case {
        const char* what;
        int16_t client;
        std::vector<uint8_t> payload;
        int16_t error;
        int32_t answer;
    };
    std::vector<uint8_t> shortPayload = parameter(0, kPeople, 13, 0);
    shortPayload.pop_back();
    std::vector<uint8_t> longPayload = parameter(0, kPeople, 13, 0);
    longPayload.push_back(0);
    // The order of the cases matters, as each sees what the ones before stored. Reading before
    // anything is set gives 0, not the 99 sent along. After one link sets -7200 the other reads
    // it, while the same selector of Towns is still 0. Setting answers with the new value.
    const std::vector<Case> cases = {
        { "never set", fClient, parameter(0, kPeople, 13, 99), 0, 0 },
        { "set", fClient, parameter(1, kPeople, 13, -7200), 0, -7200 },
        { "read back by another link", other, parameter(0, kPeople, 13, 0), 0, -7200 },
        { "another table's", other, parameter(0, kTowns, 13, 0), 0, 0 },
        { "set again", other, parameter(1, kPeople, 13, 5), 0, 5 },
        { "a table outside", fClient, parameter(0, 9, 13, 0), kStoreErrNoTable, 0 },
        { "a set flag of 2", fClient, parameter(2, kPeople, 13, 1), kServerErrBadPayload, 0 },
        { "a byte short", fClient, shortPayload, kServerErrBadPayload, 0 },
        { "a byte over", fClient, longPayload, kServerErrBadPayload, 0 },
    };
    for (const Case& c : cases) {
        DispatchResult r;
        fDispatcher->Dispatch(c.client, kParameterRequest, c.payload.data(), int32_t(c.payload.size()), &r);
        EXPECT_EQ(r.error, c.error) << c.what;
        if (c.error == 0) {
            EXPECT_EQ(Numbers(r.reply), std::vector<int32_t>{ c.answer }) << c.what;
        }
    }
}

TEST_F(QueryRequestsTest, BadQueryBlocksGetTheirErrors)
{
    std::vector<uint8_t> shortBlock = Block(kPeople, { { kName, 0, 1, kFieldAlpha, Text("Ann"), 0 } });
    shortBlock.pop_back();
    std::vector<uint8_t> noLines = Block(kPeople, {});
    // 80 characters and the length byte fill the value's 81 bytes. Raising that byte to 81 claims
    // a character for which the line has no room.
    std::vector<uint8_t> longText = Text(std::string(80, 'x'));
    longText[0] = 81;
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    // Unknown tables and fields get kStoreErrNoTable, and so does a table no relation leads to:
    // People points to Towns, so a query on Towns cannot ask for a field of People. Malformed or
    // mismatched lines get kServerErrBadPayload, as do a criterion on a picture and a sort on a
    // text field.
    const std::vector<Case> cases = {
        { "nothing", req_search, {}, kServerErrBadPayload },
        { "no lines", req_search, noLines, kServerErrBadPayload },
        { "a line cut short", req_search, shortBlock, kServerErrBadPayload },
        { "table 3", req_search, Block(3, { { kName, 0, 1, kFieldAlpha, Text("A"), 0 } }), kStoreErrNoTable },
        { "field 11", req_search, Block(kPeople, { { 11, 0, 1, kFieldAlpha, Text("A"), 0 } }), kStoreErrNoTable },
        { "a table without relation", req_search,
            Block(kTowns, { { kName, kPeople, 1, kFieldAlpha, Text("A"), 0 } }), kStoreErrNoTable },
        { "operator 7", req_search, Block(kPeople, { { kName, 0, 7, kFieldAlpha, Text("A"), 0 } }),
            kServerErrBadPayload },
        { "conjunction 4", req_search,
            Block(kPeople, { { kAge, 0, 1, kFieldInteger, Word(1), 0 }, { kAge, 0, 1, kFieldInteger, Word(2), 4 } }),
            kServerErrBadPayload },
        { "a number against an alpha field", req_search,
            Block(kPeople, { { kName, 0, 1, kFieldInteger, Word(1), 0 } }), kServerErrBadPayload },
        { "text against a number field", req_search, Block(kPeople, { { kAge, 0, 1, kFieldAlpha, Text("1"), 0 } }),
            kServerErrBadPayload },
        { "a text longer than 80", req_search, Block(kPeople, { { kName, 0, 1, kFieldAlpha, longText, 0 } }),
            kServerErrBadPayload },
        { "value type 3", req_search, Block(kPeople, { { kAge, 0, 1, 3, {}, 0 } }), kServerErrBadPayload },
        { "a picture field", req_search, Block(kPeople, { { kPhoto, 0, 1, 5, {}, 0 } }), kServerErrBadPayload },
        { "sort operator 1", req_sort, Block(kPeople, { { kName, 0, 1, 5, {}, 0 } }), kServerErrBadPayload },
        { "sort on text", req_sort, Block(kPeople, { { kNotes, 0, 5, 5, {}, 0 } }), kServerErrBadPayload },
    };
    for (const Case& c : cases) {
        DispatchResult r = Send(c.code, c.payload);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_FALSE(r.hasReply) << c.what;
        EXPECT_FALSE(static_cast<bool>(r.finish)) << c.what;
    }
    // No query has succeeded on this link, so its selection is still the empty one it began with.
    EXPECT_TRUE(Selected().empty());
}

// The selections of another table's through relations, and the query with
// an array, as the client sends them.
class RelationRequestsTest : public QueryRequestsTest {
protected:
    // Does for any table what Selected does for People, but returns the bare record numbers.
    std::vector<int32_t> SelectionOf(int16_t table)
    {
        WireWriter count(OtherOrder());
        count.PutS16(table);
        std::vector<int32_t> state = Numbers(Send(req_nbfic, count.Bytes()).reply);
        if (state.size() != 5 || state[1] == 0)
            return {};
        WireWriter block(OtherOrder());
        block.PutS16(table);
        block.PutS32(0);
        block.PutS32(state[1]);
        return Numbers(Send(req_getcachefic, block.Bytes()).reply);
    }
    // The body is 40 bytes: mode, filler, field, table, a zero word and 32 zero bytes. The table
    // is the one whose selection is to change. Mode 3 is the one the good cases use; mode 2 is
    // refused.
    std::vector<uint8_t> Relate(int16_t table, int16_t field, uint8_t mode = 3) const
    {
        WireWriter w(OtherOrder());
        w.PutU8(mode);
        w.PutU8(0);
        w.PutS16(field);
        w.PutS16(table);
        w.PutS16(0);
        w.PutBytes(std::vector<uint8_t>(32, 0).data(), 32);
        return w.Bytes();
    }
    std::vector<uint8_t> Join(int16_t source, int16_t target) const
    {
        WireWriter w(OtherOrder());
        w.PutS16(source);
        w.PutS16(target);
        return w.Bytes();
    }
    // A field reference's 16 bytes (from its second byte), reversed as a
    // whole by a client of the other order, then the typed value.
    std::vector<uint8_t> ArrayQuery(int16_t table, int16_t field, const std::vector<uint8_t>& value) const
    {
        std::vector<uint8_t> reference(16, 0);
        // The field number sits at byte 1 and the table at byte 3, both odd offsets, hence the
        // copies. Reversing the 16 bytes moves them to the far end and swaps their bytes in one
        // go; the value is appended only afterwards because it is already in the wire order.
        std::memcpy(reference.data() + 1, &field, 2);
        std::memcpy(reference.data() + 3, &table, 2);
        if (OtherOrder())
            std::reverse(reference.begin(), reference.end());
        reference.insert(reference.end(), value.begin(), value.end());
        return reference;
    }
    // An array value: type, s32 last, s32 current, then elements 0 to last.
    std::vector<uint8_t> Array(uint8_t type, int32_t last, const std::vector<std::vector<uint8_t>>& elements) const
    {
        // The header takes 9 bytes: the type and two 32-bit numbers. The last index is written as
        // given, whatever the number of elements, which lets the bad cases promise more or fewer
        // than they hold.
        WireWriter w(OtherOrder());
        w.PutU8(type);
        w.PutS32(last);
        w.PutS32(0);
        std::vector<uint8_t> bytes = w.Bytes();
        for (const std::vector<uint8_t>& element : elements)
            bytes.insert(bytes.end(), element.begin(), element.end());
        return bytes;
    }
    // A date of a typed value: day, month and year, each word in the wire order.
    std::vector<uint8_t> DateWords(int16_t day, int16_t month, int16_t year) const
    {
        // Unlike Date, which reverses the 6 bytes as a whole, this keeps day, month and year in
        // their places in both orders.
        WireWriter w(OtherOrder());
        w.PutS16(day);
        w.PutS16(month);
        w.PutS16(year);
        return w.Bytes();
    }
    std::vector<uint8_t> LongText(const std::string& text) const
    {
        std::vector<uint8_t> bytes = Word(int16_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    }
};

TEST_F(RelationRequestsTest, RelateAndJoinFollowTheRelation)
{
    ASSERT_EQ(Query({ { kName, 0, 1, kFieldAlpha, Text("Cy"), 0 } }), Names{ "Cy" });
    // Relate one: the town of Cy.
    DispatchResult r = Send(req_selret, Relate(kTowns, kTownId));
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(Finish(r, true).empty()) << "no trailer";
    EXPECT_EQ(SelectionOf(kTowns), std::vector<int32_t>{ 0 });
    // Relate many: the people of Paris.
    r = Send(req_selret, Relate(kPeople, kTown));
    ASSERT_EQ(r.error, 0);
    Finish(r, true);
    // Starts from the selection of Towns that the step before left, Paris alone. Ann comes in
    // beside Cy, as both have town 1.
    EXPECT_EQ(Selected(), (Names{ "Ann", "Cy" }));
    // A stopped relate changes nothing.
    Query({ { kName, 0, 1, kFieldAlpha, Text("Bea"), 0 } });
    r = Send(req_selret, Relate(kTowns, kTownId));
    // Bea lives in Porto, record 2; had the stopped request taken effect, that would be selected
    // instead of Paris, record 0.
    Finish(r, false);
    EXPECT_EQ(SelectionOf(kTowns), std::vector<int32_t>{ 0 });
    // Join: the towns of Bea; the trailer only after a completed exchange.
    r = Send(req_join, Join(kPeople, kTowns));
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(Finish(r, false).empty());
    r = Send(req_join, Join(kPeople, kTowns));
    const std::vector<int32_t> trailer = Finish(r, true);
    ASSERT_EQ(trailer.size(), 3u);
    EXPECT_EQ(trailer[0], 1);
    EXPECT_EQ(trailer[1], 3) << "the towns' record range";
    EXPECT_EQ(SelectionOf(kTowns), std::vector<int32_t>{ 2 });
}

TEST_F(RelationRequestsTest, QueryWithAnArraySelectsTheHolders)
{
    struct Case {
        const char* what;
        int16_t field;
        std::vector<uint8_t> value;
        Names expected;
    };
    // No elements are passed, because string arrays carry an extra word after the header, the size
    // of an element. With size 4, element 0 is four zero bytes, and ann and BEA each take a length
    // byte and three characters.
    std::vector<uint8_t> strings = Array(kCellStringArray, 2, {});
    // Elements of 4 bytes each: a Pascal string and its room.
    for (const std::vector<uint8_t>& part : { Word(4), std::vector<uint8_t>(4, 0), Text("ann"), Text("BEA") })
        strings.insert(strings.end(), part.begin(), part.end());
    // A single value has no header but its type byte, followed directly by the 4 bytes of 34. It
    // is a long integer compared with an integer field.
    std::vector<uint8_t> oneLong = { kCellLongint };
    const std::vector<uint8_t> thirtyFour = Long(34);
    oneLong.insert(oneLong.end(), thirtyFour.begin(), thirtyFour.end());
    // Each array brings an element 0, but the values meant to match start at 1: with last 2 they
    // are elements 1 and 2. With last 0 only element 0 is there and nobody is found. Zed is held
    // by nobody and adds nothing.
    const std::vector<Case> cases = {
        { "names, any case", kName, strings, { "Ann", "Bea" } },
        { "texts", kName, Array(kCellTextArray, 2, { LongText(""), LongText("Bob"), LongText("Zed") }), { "Bob" } },
        { "dates", kBorn, Array(kCellDateArray, 1, { DateWords(0, 0, 0), DateWords(3, 4, 1990) }), { "Ann", "di" } },
        { "reals", kHeight, Array(kCellRealArray, 1, { Real(0), Real(1.80) }), { "Bob" } },
        { "one long integer", kAge, oneLong, { "Ann", "Bea" } },
        { "an empty array", kAge, Array(kCellLongintArray, 0, { Long(0) }), {} },
    };
    for (const Case& c : cases) {
        DispatchResult r = Send(req_QueryWithArray, ArrayQuery(kPeople, c.field, c.value));
        ASSERT_EQ(r.error, 0) << c.what;
        // The reply is the number of records found. The selection is already replaced when
        // Dispatch returns, as there is no finish call to wait for.
        EXPECT_EQ(Numbers(r.reply), std::vector<int32_t>{ int32_t(c.expected.size()) }) << c.what;
        EXPECT_FALSE(static_cast<bool>(r.finish)) << c.what << ": no progress exchange";
        EXPECT_EQ(Selected(), c.expected) << c.what;
    }
}

TEST_F(RelationRequestsTest, BadRelationRequestsGetTheirErrors)
{
    // Last is 2, which promises elements 0, 1 and 2, while only two follow; the array after it
    // holds the same elements with the right index, 1.
    std::vector<uint8_t> cut = Array(kCellLongintArray, 2, { Long(0), Long(34) });
    const std::vector<uint8_t> whole = Array(kCellLongintArray, 1, { Long(0), Long(34) });
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    // The array named whole is a valid value, so the table, field and picture cases fail for the
    // reference alone. The case with bytes after the value promises element 0 only and sends 4
    // bytes more. People is not related to itself and Age has no relation, which gives
    // kServerErrNoRelation.
    const std::vector<Case> cases = {
        { "relate: nothing", req_selret, {}, kServerErrBadPayload },
        { "relate: mode 2", req_selret, Relate(kPeople, kTown, 2), kServerErrBadPayload },
        { "relate: table 3", req_selret, Relate(3, kTown), kStoreErrNoTable },
        { "relate: a field without relation", req_selret, Relate(kPeople, kAge), kServerErrNoRelation },
        { "join: a table with itself", req_join, Join(kPeople, kPeople), kServerErrNoRelation },
        { "join: cut short", req_join, Word(kPeople), kServerErrBadPayload },
        { "array: table 9", req_QueryWithArray, ArrayQuery(9, kAge, whole), kStoreErrNoTable },
        { "array: field 11", req_QueryWithArray, ArrayQuery(kPeople, 11, whole), kStoreErrNoTable },
        { "array: a picture field", req_QueryWithArray, ArrayQuery(kPeople, kPhoto, whole), kServerErrBadPayload },
        { "array: cut short", req_QueryWithArray, ArrayQuery(kPeople, kAge, cut), kServerErrBadPayload },
        { "array: a negative count", req_QueryWithArray,
            ArrayQuery(kPeople, kAge, Array(kCellLongintArray, -1, {})), kServerErrBadPayload },
        { "array: text against a number", req_QueryWithArray,
            ArrayQuery(kPeople, kAge, Array(kCellTextArray, 1, { LongText(""), LongText("34") })),
            kServerErrBadPayload },
        { "array: bytes after the value", req_QueryWithArray,
            ArrayQuery(kPeople, kAge, Array(kCellLongintArray, 0, { Long(0), Long(1) })), kServerErrBadPayload },
        { "array: no reference", req_QueryWithArray, Word(1), kServerErrBadPayload },
        { "client sort: nothing", req_ficselverstabfic, {}, kServerErrBadPayload },
        { "client sort: table 3", req_ficselverstabfic, Word(3), kStoreErrNoTable },
    };
    for (const Case& c : cases) {
        DispatchResult r = Send(c.code, c.payload);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_FALSE(r.hasReply) << c.what;
        EXPECT_FALSE(static_cast<bool>(r.finish)) << c.what;
    }
    // The same request for an existing table succeeds and sends no reply either, so only the error
    // tells success from refusal here.
    DispatchResult r = Send(req_ficselverstabfic, Word(kPeople));
    EXPECT_EQ(r.error, 0);
    EXPECT_FALSE(r.hasReply);
}

} // namespace

// Queries and sorts on indexed fields answer as the scan of every record
// does. Each fixed-width type has an indexed field and a twin without index
// holding the same values; every criterion runs on both, and once more
// inside an (empty) transaction, where the store's indexes are not used.
class IndexedQueryTest : public ServerTest {
protected:
    // The fields of Things: the indexed one of each type, its twin after it.
    enum : int16_t { kAlpha = 1, kReal = 3, kDate = 5, kBoolean = 7, kInteger = 9, kLong = 11, kTime = 13, kInt64 = 15 };
    // Each twin stands right after its indexed field, so adding 1 to a field number gives the
    // twin. The tests lean on this, and on the 16 fields being numbered without a gap.
    static constexpr const char* kThings = "table Things\n"
                                           "  field A alpha indexed\n  field A2 alpha\n"
                                           "  field R real indexed\n  field R2 real\n"
                                           "  field D date indexed\n  field D2 date\n"
                                           "  field B boolean indexed\n  field B2 boolean\n"
                                           "  field I integer indexed\n  field I2 integer\n"
                                           "  field L longint indexed\n  field L2 longint\n"
                                           "  field T time indexed\n  field T2 time\n"
                                           "  field N int64 indexed\n  field N2 int64\n"
                                           "end\n";

    // The values stored, record i holding value i % size of each list.
    // Texts differ in case only, in a Mac Roman accent (0x8E, 0x83), hold
    // the wildcard or nothing; reals a NaN, -0 and infinities; integers 64
    // values the doubles of the queries no longer tell apart.
    const std::vector<std::string> kTexts = { "abc", "ABC", "Abd", "", "caf\x8E", "CAF\x8E", "caf\x83", "ab@",
        "zz", "aBc d", "\xFF\xFF", "ab" };
    // The list has ten entries with the NaN at position 3, so records 3, 13, 23 and 33 get it. 1.5
    // appears twice, and 0 with either sign, which makes ties between different records.
    const std::vector<double> kReals = { 1.5, -2, 0, std::nan(""), -0.0, 1e300, 1.5, HUGE_VAL, -HUGE_VAL, 3 };
    const std::vector<std::array<int16_t, 3>> kDates = { { 1, 1, 2000 }, { 0, 0, 0 }, { 31, 12, 1999 },
        { 1, 1, 2000 }, { 2, 1, 2000 } };
    // The lowest value is written as a subtraction, since 2147483648 does not fit an int and the
    // minus sign is applied only afterwards. Cut to 16 bits for the integer fields, the last two
    // entries become -1 and 0.
    const std::vector<int32_t> kLongs = { -5, 0, 7, 32767, -32768, 7, 2147483647, -2147483647 - 1 };
    // From 9007199254740992 up, which is 2 to the power 53, a double steps by 2, so the value
    // ending in 993 rounds to the one ending in 992.
    const std::vector<int64_t> kInt64s = { 0, -1, 9007199254740993, 9007199254740992, 9007199254740991,
        9000000000000000000, -9000000000000000000, 12 };
    static constexpr int32_t kRecords = 40;

    void SetUp() override
    {
        ServerTest::SetUp();
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(kThings, &description, &error), 0) << error;
        ASSERT_EQ(WriteStructureFile(PathOf("server/Things.structure").c_str(), description, false, &error), 0)
            << error;
        int32_t ref = 0;
        ASSERT_EQ(fStore->AddFile(PathOf("server/Things.structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, StoreLocation("server/Things.sqlite"), &fDatabase), 0);
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fClient = fDispatcher->ConnectClient();
        // The tests take the loop index for the record number, as when they look up a record's
        // real by its number, so the records have to go into an empty table in this order.
        for (int32_t i = 0; i < kRecords; ++i)
            StoreThing(i);
        // A hole in the numbers, so that a pass over the table skips one.
        DispatchResult r = Send(req_supfich, RecordKey(3));
        ASSERT_EQ(r.error, 0);
    }
    void TearDown() override
    {
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

    // The record number, then the table, in this machine's order: this fixture never changes the
    // wire order, so its builders do not swap.
    std::vector<uint8_t> RecordKey(int32_t record) const
    {
        WireWriter w(false);
        w.PutS32(record);
        w.PutS16(1);
        return w.Bytes();
    }

    void StoreThing(int32_t i)
    {
        const VTableDef* def = fDatabase.structure->TableDef(1);
        RecordBuffer* record = NewRecordBuffer(def);
        for (int16_t twin = 0; twin < 2; ++twin) {
            FieldValue v;
            const std::string& text = kTexts[size_t(i) % kTexts.size()];
            v.alpha[0] = uint8_t(text.size());
            std::memcpy(v.alpha + 1, text.data(), text.size());
            SetRecordFieldValue(def, record, int16_t(kAlpha + twin), v);
            v = FieldValue();
            v.real = kReals[size_t(i) % kReals.size()];
            SetRecordFieldValue(def, record, int16_t(kReal + twin), v);
            v = FieldValue();
            std::memcpy(v.date, kDates[size_t(i) % kDates.size()].data(), sizeof v.date);
            SetRecordFieldValue(def, record, int16_t(kDate + twin), v);
            v = FieldValue();
            v.word = int16_t(i % 2);
            SetRecordFieldValue(def, record, int16_t(kBoolean + twin), v);
            v.word = int16_t(kLongs[size_t(i) % kLongs.size()]);
            SetRecordFieldValue(def, record, int16_t(kInteger + twin), v);
            v = FieldValue();
            v.longValue = kLongs[size_t(i) % kLongs.size()];
            SetRecordFieldValue(def, record, int16_t(kLong + twin), v);
            // Takes the next entry of the list, so a record's time is not simply its long integer.
            // The remainder is taken before the sign is dropped, because the absolute value of the
            // lowest 32-bit number does not fit; that number gives -11648 and then 11648.
            v.longValue = std::abs(kLongs[size_t(i + 1) % kLongs.size()] % 86400);
            SetRecordFieldValue(def, record, int16_t(kTime + twin), v);
            v = FieldValue();
            v.integer64 = kInt64s[size_t(i) % kInt64s.size()];
            SetRecordFieldValue(def, record, int16_t(kInt64 + twin), v);
        }
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        int32_t number = -1;
        EXPECT_EQ(fDatabase.store->CreateRecord(1, image.data(), int32_t(image.size()), &number), 0);
    }

    // A criterion line in this machine's order: {s16 field, s16 table, u8
    // operator, u8, u8 value type, u8, 81 bytes, 3, u8 conjunction, 3}.
    struct Criterion {
        int16_t field;
        uint8_t op;
        uint8_t type;
        std::vector<uint8_t> value;
        uint8_t conjunction;
    };
    static std::vector<uint8_t> Block(const std::vector<Criterion>& lines)
    {
        WireWriter w(false);
        w.PutS16(int16_t(lines.size()));
        w.PutS16(-1);
        for (const Criterion& line : lines) {
            // These 92 bytes begin after the line's field and table words, so the offsets are 4
            // less than in the line: the operator at 0, the value type at 2, the value at 4 and
            // the conjunction at 88.
            uint8_t bytes[92] = {};
            w.PutS16(line.field);
            w.PutS16(0);
            bytes[0] = line.op;
            bytes[2] = line.type;
            if (!line.value.empty())
                std::memcpy(bytes + 4, line.value.data(), std::min<size_t>(line.value.size(), 81));
            bytes[88] = line.conjunction;
            w.PutBytes(bytes, 92);
        }
        return w.Bytes();
    }
    template <typename T>
    static std::vector<uint8_t> Raw(const T& value)
    {
        std::vector<uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    }
    static std::vector<uint8_t> Text(const std::string& text)
    {
        std::vector<uint8_t> bytes(1, uint8_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    }
    static std::vector<uint8_t> Real(double value)
    {
        std::vector<uint8_t> bytes(kExtended80Size);
        DoubleToExtended80(value, bytes.data());
        return bytes;
    }

    DispatchResult Send(int16_t code, const std::vector<uint8_t>& payload)
    {
        DispatchResult result;
        fDispatcher->Dispatch(fClient, code, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    // The link's selection of Things, in its order.
    std::vector<int32_t> Selection()
    {
        return fDispatcher->Records().Link(fClient).selections[1].records;
    }
    // Runs a query or sort to its end; the selection then, with the reply
    // (the records examined) and the trailer in front.
    std::vector<int32_t> Run(int16_t code, const std::vector<Criterion>& lines)
    {
        DispatchResult r = Send(code, Block(lines));
        EXPECT_EQ(r.error, 0);
        // The finish call gets the buffer that already holds the reply, so reply and trailer form
        // one list. For a completed search that is 5 numbers: the records examined and the
        // trailer's 4.
        std::vector<uint8_t> bytes = r.reply;
        if (r.finish)
            r.finish(true, &bytes);
        std::vector<int32_t> answer(bytes.size() / 4);
        std::memcpy(answer.data(), bytes.data(), answer.size() * 4);
        // The selection's stamp differs from run to run.
        if (code != req_sort && answer.size() == 5)
            answer.pop_back();
        std::vector<int32_t> selection = Selection();
        // Comparing two answers thus compares the counts as well as the records and their order.
        // An index that found the right records but reported another count would fail.
        answer.insert(answer.end(), selection.begin(), selection.end());
        return answer;
    }
    void SelectAll()
    {
        WireWriter w(false);
        w.PutS16(1);
        ASSERT_EQ(Send(req_selectall, w.Bytes()).error, 0);
    }
    // Opening sends a word of 0, cancelling an empty payload. Cancelling suits the tests, which
    // only query and sort in between and have nothing to keep.
    void SetTransaction(bool open)
    {
        WireWriter w(false);
        w.PutS16(0);
        ASSERT_EQ(Send(open ? req_starttrans : req_annultrans, open ? w.Bytes() : std::vector<uint8_t>()).error, 0);
    }

    // The answers of a query on the indexed field and on its twin, outside
    // and inside a transaction, the same; within the selection too (the
    // selection the sort by the twin field leaves).
    void ExpectSameAnswers(const std::vector<Criterion>& lines, const std::string& what)
    {
        std::vector<Criterion> twin = lines;
        // Every line is moved to its twin, so all the fields passed in must be indexed ones.
        for (Criterion& line : twin)
            ++line.field;
        SelectAll();
        const std::vector<int32_t> indexed = Run(req_search, lines);
        EXPECT_EQ(indexed, Run(req_search, twin)) << what;
        SetTransaction(true);
        EXPECT_EQ(indexed, Run(req_search, lines)) << what << " (in a transaction)";
        SetTransaction(false);
        // Sorted by the integer twin descending and then by the text twin, the selection is out of
        // record order, so the comparison also covers the order in which a search within it
        // returns its records.
        SelectAll();
        (void)Run(req_sort, { { kInteger + 1, 3, 5, {}, 0 }, { kAlpha + 1, 5, 5, {}, 1 } });   // only the order matters
        const std::vector<int32_t> within = Run(req_searchinsel, lines);
        // The search replaced the selection by what it found, so the selection is built again in
        // the same way before the twin is asked. Otherwise the second search would work in a
        // smaller set.
        SelectAll();
        (void)Run(req_sort, { { kInteger + 1, 3, 5, {}, 0 }, { kAlpha + 1, 5, 5, {}, 1 } });   // only the order matters
        EXPECT_EQ(within, Run(req_searchinsel, twin)) << what << " (within the selection)";
    }

    ServedDatabase fDatabase;
    int16_t fClient = 0;
};

TEST_F(IndexedQueryTest, EveryTypeAndOperatorAnswersAsTheScan)
{
    struct Values {
        int16_t field;
        uint8_t type;
        std::vector<std::vector<uint8_t>> values;
    };
    std::vector<Values> types;
    Values alpha{ kAlpha, kFieldAlpha, {} };
    for (const std::string& text : kTexts)
        alpha.values.push_back(Text(text));
    // The wildcard stands at the end, at the front, in the middle or alone, and b is a plain text
    // no record holds. One pattern has the highest byte value, FF, as its prefix.
    for (const char* text : { "ab@", "AB@", "caf@", "@", "@bc", "a@c", "b", "\xFF@", "CAF\x8E@" })
        alpha.values.push_back(Text(text));
    types.push_back(alpha);
    Values real{ kReal, kFieldReal, {} };
    for (double value : kReals)
        real.values.push_back(Real(value));
    // Lies between the stored 0 and 1.5, so equal finds nothing while the range operators still
    // have to split the records at the right place.
    real.values.push_back(Real(1.25));
    types.push_back(real);
    Values date{ kDate, kFieldDate, {} };
    for (const auto& value : kDates)
        date.values.push_back(Raw(value));
    types.push_back(date);
    types.push_back({ kBoolean, kFieldBoolean, { Raw(int16_t(0)), Raw(int16_t(1)), Raw(int16_t(2)) } });
    Values integer{ kInteger, kFieldInteger, {} };
    Values longs{ kLong, kFieldLongInteger, {} };
    Values times{ kTime, kFieldTime, {} };
    for (int32_t value : kLongs) {
        // Narrowed as StoreThing narrows it, so that each criterion meets records holding exactly
        // its value.
        integer.values.push_back(Raw(int16_t(value)));
        longs.values.push_back(Raw(value));
        times.values.push_back(Raw(std::abs(value % 86400)));
    }
    types.push_back(integer);
    types.push_back(longs);
    types.push_back(times);
    Values int64{ kInt64, kFieldInteger64, {} };
    for (int64_t value : kInt64s)
        int64.values.push_back(Raw(value));
    types.push_back(int64);
    // A real criterion against an integer field, and no value at all.
    types.push_back({ kInteger, kFieldReal, { Real(6.5), Real(-32768.5), Real(std::nan("")) } });
    // Type 5 carries no value; the single empty entry makes the loop below run once for it.
    types.push_back({ kLong, 5, { {} } });
    types.push_back({ kAlpha, 5, { {} } });

    for (const Values& type : types) {
        for (size_t v = 0; v < type.values.size(); ++v) {
            // 77 values with 6 operators make 462 criteria, each asked outside a transaction,
            // inside one and within a selection.
            for (uint8_t op = 1; op <= 6; ++op) {
                const std::string what = "field " + std::to_string(type.field) + " type " + std::to_string(type.type)
                    + " value " + std::to_string(v) + " operator " + std::to_string(op);
                ExpectSameAnswers({ { type.field, op, type.type, type.values[v], 0 } }, what);
            }
        }
    }
}

// A query the indexes answer alone has read no record: its progress
// exchange is the final header only. One that reads records shows its
// progress.
TEST_F(IndexedQueryTest, OnlyAQueryThatReadsRecordsShowsProgress)
{
    const std::vector<uint8_t> seven = Raw(int32_t(7));
    // Both fields hold the same values, so only the progress list can tell the two queries apart.
    const std::vector<std::pair<int16_t, bool>> cases = { { int16_t(kLong), false }, { int16_t(kLong + 1), true } };
    for (const auto& [field, shows] : cases) {
        DispatchResult r = Send(req_search, Block({ { field, 1, kFieldLongInteger, seven, 0 } }));
        ASSERT_EQ(r.error, 0);
        // Finish is there in both cases. It is not called here, so the selection stays as it was.
        ASSERT_TRUE(static_cast<bool>(r.finish));
        EXPECT_EQ(!r.progress.empty(), shows) << "field " << field;
    }
}

TEST_F(IndexedQueryTest, ConjunctionsAnswerAsTheScan)
{
    const std::vector<uint8_t> seven = Raw(int32_t(7));
    const std::vector<uint8_t> abc = Text("abc");
    // The fields are the indexed ones, as ExpectSameAnswers requires. Lines apply from left to
    // right: in the case with or and then and, the boolean restricts what both lines before it
    // found, not the second line's records alone.
    const std::vector<std::pair<const char*, std::vector<Criterion>>> cases = {
        { "and", { { kLong, 1, kFieldLongInteger, seven, 0 }, { kBoolean, 1, kFieldBoolean, Raw(int16_t(0)), 1 } } },
        { "two indexed ranges", { { kLong, 4, kFieldLongInteger, Raw(int32_t(-5)), 0 },
            { kAlpha, 5, kFieldAlpha, Text("B"), 1 } } },
        { "or", { { kAlpha, 1, kFieldAlpha, abc, 0 }, { kLong, 1, kFieldLongInteger, seven, 2 } } },
        { "or, then and", { { kAlpha, 1, kFieldAlpha, abc, 0 }, { kLong, 1, kFieldLongInteger, seven, 2 },
            { kBoolean, 1, kFieldBoolean, Raw(int16_t(1)), 1 } } },
        { "except", { { kAlpha, 1, kFieldAlpha, Text("a@"), 0 }, { kLong, 1, kFieldLongInteger, seven, 3 } } },
        { "except first", { { kAlpha, 2, kFieldAlpha, abc, 0 }, { kLong, 6, kFieldLongInteger, seven, 3 },
            { kReal, 3, kFieldReal, Real(0), 1 } } },
    };
    for (const auto& [what, lines] : cases)
        ExpectSameAnswers(lines, what);
}

// A numeric line an index answers, AND-ed with a line no index answers:
// the records the index found for the first are still tested against the
// second, as a scan tests both.
TEST_F(IndexedQueryTest, AnIndexedLineAndOneWithoutIndexAnswerAsTheScan)
{
    // With operator 4 the second line decides: at least 7 alone would take 32767 and 2147483647
    // too, and the limit of 100 leaves just the records holding 7, those whose number leaves 2 or
    // 5 when divided by 8.
    for (const uint8_t op : { uint8_t(1), uint8_t(4), uint8_t(5) }) {
        SelectAll();
        const std::vector<Criterion> mixed = { { kLong, op, kFieldLongInteger, Raw(int32_t(7)), 0 },
            { kLong + 1, 6, kFieldLongInteger, Raw(int32_t(100)), 1 } };
        const std::vector<Criterion> scanned = { { kLong + 1, op, kFieldLongInteger, Raw(int32_t(7)), 0 },
            { kLong + 1, 6, kFieldLongInteger, Raw(int32_t(100)), 1 } };
        EXPECT_EQ(Run(req_search, mixed), Run(req_search, scanned)) << "operator " << int(op);
    }
}

TEST_F(IndexedQueryTest, SortsOrderAsTheRecordsSay)
{
    // Goes through all 16 fields, the indexed ones and the twins, in both directions, with the
    // time field to break ties.
    for (int16_t field = kAlpha; field <= kInt64 + 1; ++field) {
        for (uint8_t op : { uint8_t(5), uint8_t(3) }) {
            const std::vector<Criterion> lines = { { field, op, 5, {}, 0 }, { kTime, 5, 5, {}, 1 } };
            SelectAll();
            const std::vector<int32_t> sorted = Run(req_sort, lines);
            // Puts the selection back into its starting order, so that ties which both lines leave
            // open fall the same way in the second sort.
            SelectAll();
            SetTransaction(true);
            EXPECT_EQ(sorted, Run(req_sort, lines)) << "field " << field << " operator " << int(op);
            SetTransaction(false);
        }
    }
}

// A sort by several lines orders as the same lines sorted one at a time,
// the last first (each sort is stable): texts equal but for case, ties
// left in their order, ascending and descending lines, numbers of every
// kind.
TEST_F(IndexedQueryTest, SeveralSortLinesOrderAsOneLineAtATime)
{
    // Pairs of field and sort operator, the most important first. The boolean has just two values
    // and so leaves large groups of ties for the lines after it.
    const std::vector<std::vector<std::pair<int16_t, uint8_t>>> cases = {
        { { kAlpha, 5 }, { kBoolean, 3 } },
        { { kBoolean, 5 }, { kAlpha + 1, 3 } },
        { { kLong + 1, 3 }, { kAlpha, 5 } },
        { { kInteger, 5 }, { kDate, 5 } },
        { { kDate + 1, 3 }, { kInteger, 5 }, { kAlpha + 1, 3 } },
        { { kBoolean, 5 }, { kInt64 + 1, 3 }, { kTime, 5 }, { kLong, 3 } },
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<Criterion> lines;
        for (const auto& [field, op] : cases[c])
            lines.push_back({ field, op, 5, {}, uint8_t(lines.empty() ? 0 : 1) });
        SelectAll();
        const std::vector<int32_t> sorted = Run(req_sort, lines);
        SelectAll();
        std::vector<int32_t> oneAtATime;
        for (size_t l = lines.size(); l-- > 0;)
            oneAtATime = Run(req_sort, { { lines[l].field, lines[l].op, 5, {}, 0 } });
        EXPECT_EQ(sorted, oneAtATime) << "case " << c;
    }
}

// Reals that are not a number order before every number, ascending, and
// after them descending; the numbers around them in their order, ties in
// record order, with one line and with a second one behind it.
TEST_F(IndexedQueryTest, NotANumberOrdersBeforeEveryNumber)
{
    // A comparison with a NaN is false whichever way it is asked, so the reals are compared as
    // pairs: a NaN becomes 0 and 0, a number x becomes 1 and x. All NaNs thus rank equal and below
    // minus infinity.
    const auto rank = [](double value) { return std::make_pair(std::isnan(value) ? 0 : 1, std::isnan(value) ? 0 : value); };
    for (uint8_t op : { uint8_t(5), uint8_t(3) }) {
        for (const bool second : { false, true }) {
            std::vector<Criterion> lines = { { kReal, op, 5, {}, 0 } };
            if (second)
                lines.push_back({ kAlpha, 5, 5, {}, 1 });
            SelectAll();
            std::vector<int32_t> sorted = Run(req_sort, lines);
            // Run puts the reply in front of the records; keeping the last 39 entries leaves
            // record numbers only.
            sorted.erase(sorted.begin(), sorted.end() - (kRecords - 1));
            ASSERT_EQ(sorted.size(), size_t(kRecords - 1));
            size_t nans = 0;
            for (size_t i = 0; i < sorted.size(); ++i) {
                const double value = kReals[size_t(sorted[i]) % kReals.size()];
                nans += std::isnan(value) ? 1 : 0;
                if (i == 0)
                    continue;
                const double before = kReals[size_t(sorted[i - 1]) % kReals.size()];
                // Neighbours may be equal, since 1.5 occurs twice in the list and -0 equals 0.
                // Comparing each with the one before it is enough to prove the whole order.
                if (op == 5)
                    EXPECT_LE(rank(before), rank(value)) << "position " << i << (second ? ", two lines" : "");
                else
                    EXPECT_GE(rank(before), rank(value)) << "position " << i << (second ? ", two lines" : "");
            }
            EXPECT_EQ(nans, 3u);   // records 13, 23 and 33; 3 is deleted
        }
    }
}

// One sort line on a field of the records' own table, from the whole table
// (in record order) and again from the order a sort before left, orders as
// it does with a transaction open, where every key comes from the records.
TEST_F(IndexedQueryTest, OneSortLineOrdersAsTheRecordsSay)
{
    for (int16_t field = kAlpha; field <= kInt64 + 1; ++field) {
        for (uint8_t op : { uint8_t(5), uint8_t(3) }) {
            const std::vector<Criterion> first = { { field, op, 5, {}, 0 } };
            // Sorts by time in the direction opposite to the first sort, starting from the order
            // that one left.
            const std::vector<Criterion> then = { { kTime, uint8_t(op == 5 ? 3 : 5), 5, {}, 0 } };
            std::vector<int32_t> sorted[2];
            std::vector<int32_t> resorted[2];
            // The flag serves as the array index too: slot 0 takes the answers without a
            // transaction, slot 1 those inside one.
            for (const bool transaction : { false, true }) {
                SelectAll();
                SetTransaction(transaction);
                sorted[transaction] = Run(req_sort, first);
                resorted[transaction] = Run(req_sort, then);
                // In the first pass no transaction is open; the cancel is sent all the same, and
                // SetTransaction expects it to succeed.
                SetTransaction(false);
            }
            EXPECT_EQ(sorted[0], sorted[1]) << "field " << field << " operator " << int(op);
            EXPECT_EQ(resorted[0], resorted[1]) << "field " << field << " operator " << int(op) << ", then time";
        }
    }
}

} // namespace ServerQueryRequestsTest_local
