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
#include "server/StructureText.h"
#include "server/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "db/RecordBuffer.h"
#include "db/RecordRequests.h"
#include "net/RequestChannel.h"
#include "structure/FieldTypes.h"
#include "structure/StructureWriter.h"
#include "structure/VStructure.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kPeople = 1;
constexpr int16_t kTowns = 2;
// Fields of People.
constexpr int16_t kName = 1, kHeight = 2, kNotes = 3, kBorn = 4, kMember = 5, kAge = 6, kTown = 7,
                  kWakes = 8, kSerial = 9, kPhoto = 10;
// Fields of Towns.
constexpr int16_t kTownId = 1, kTownName = 2;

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
    uint8_t op;
    uint8_t type;      // a field type, 5 without value
    std::vector<uint8_t> value;
    uint8_t conjunction;
};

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
        ASSERT_EQ(OpenServedDatabase(*fStore, ref, PathOf("server/Query.sqlite"), &fDatabase), 0);
        fDispatcher->SetRecordStore(fDatabase.structure.get(), fDatabase.store.get());
        fClient = fDispatcher->ConnectClient();
        for (const Person& p : kPersons)
            fNumbers.push_back(StorePerson(p));
        StoreTown(1, "Paris");
        StoreTown(2, "Oslo");
        StoreTown(3, "Porto");
    }
    void TearDown() override
    {
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }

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
        if (OtherOrder())
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }

    std::vector<uint8_t> Block(int16_t table, const std::vector<LineSpec>& lines) const
    {
        WireWriter w(OtherOrder());
        w.PutS16(int16_t(lines.size()));
        w.PutS16(int16_t(-table));
        for (const LineSpec& line : lines) {
            uint8_t bytes[96] = {};
            w.PutS16(line.field);
            w.PutS16(line.table);
            bytes[4] = line.op;
            bytes[6] = line.type;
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
        std::vector<int32_t> state = Numbers(Send(req_nbfic, count.Bytes()).reply);
        std::vector<std::string> names;
        if (state.size() != 5 || state[1] == 0)
            return names;
        WireWriter block(OtherOrder());
        block.PutS16(kPeople);
        block.PutS32(0);
        block.PutS32(state[1]);
        for (int32_t number : Numbers(Send(req_getcachefic, block.Bytes()).reply)) {
            auto at = std::find(fNumbers.begin(), fNumbers.end(), number);
            names.push_back(at == fNumbers.end() ? "?" : kPersons[at - fNumbers.begin()].name);
        }
        return names;
    }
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
    for (int32_t order = 0; order < 2; ++order) {
        if (order == 1)
            fDispatcher->SetWireOrder(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
        SCOPED_TRACE(order == 0 ? "same order" : "other order");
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
        for (const Case& c : cases)
            EXPECT_EQ(Query(c.lines), c.expected) << c.what;
    }
}

TEST_F(QueryRequestsTest, WithinTheSelectionAndTheTrailer)
{
    ASSERT_EQ(Query({ { kMember, 0, 1, kFieldBoolean, Word(1), 0 } }), (Names{ "Ann", "Cy", "di" }));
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
    DispatchResult stopped = Send(req_search, Block(kPeople, { { kAge, 0, 3, kFieldInteger, Word(0), 0 } }));
    ASSERT_EQ(stopped.error, 0);
    trailer = Finish(stopped, false);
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
    Finish(r, false);
    EXPECT_EQ(Selected(), cases.back().expected);
}

TEST_F(QueryRequestsTest, BadQueryBlocksGetTheirErrors)
{
    std::vector<uint8_t> shortBlock = Block(kPeople, { { kName, 0, 1, kFieldAlpha, Text("Ann"), 0 } });
    shortBlock.pop_back();
    std::vector<uint8_t> noLines = Block(kPeople, {});
    std::vector<uint8_t> longText = Text(std::string(80, 'x'));
    longText[0] = 81;
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
    };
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
    EXPECT_TRUE(Selected().empty());
}

// The selections of another table's through relations, and the query with
// an array, as the client sends them.
class RelationRequestsTest : public QueryRequestsTest {
protected:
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
    EXPECT_EQ(Selected(), (Names{ "Ann", "Cy" }));
    // A stopped relate changes nothing.
    Query({ { kName, 0, 1, kFieldAlpha, Text("Bea"), 0 } });
    r = Send(req_selret, Relate(kTowns, kTownId));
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
    std::vector<uint8_t> strings = Array(kCellStringArray, 2, {});
    // Elements of 4 bytes each: a Pascal string and its room.
    for (const std::vector<uint8_t>& part : { Word(4), std::vector<uint8_t>(4, 0), Text("ann"), Text("BEA") })
        strings.insert(strings.end(), part.begin(), part.end());
    std::vector<uint8_t> oneLong = { kCellLongint };
    const std::vector<uint8_t> thirtyFour = Long(34);
    oneLong.insert(oneLong.end(), thirtyFour.begin(), thirtyFour.end());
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
        EXPECT_EQ(Numbers(r.reply), std::vector<int32_t>{ int32_t(c.expected.size()) }) << c.what;
        EXPECT_FALSE(static_cast<bool>(r.finish)) << c.what << ": no progress exchange";
        EXPECT_EQ(Selected(), c.expected) << c.what;
    }
}

TEST_F(RelationRequestsTest, BadRelationRequestsGetTheirErrors)
{
    std::vector<uint8_t> cut = Array(kCellLongintArray, 2, { Long(0), Long(34) });
    struct Case {
        const char* what;
        int16_t code;
        std::vector<uint8_t> payload;
        int16_t error;
    };
    const std::vector<Case> cases = {
        { "relate: nothing", req_selret, {}, kServerErrBadPayload },
        { "relate: mode 2", req_selret, Relate(kPeople, kTown, 2), kServerErrBadPayload },
        { "relate: table 3", req_selret, Relate(3, kTown), kStoreErrNoTable },
        { "relate: a field without relation", req_selret, Relate(kPeople, kAge), kServerErrNoRelation },
        { "join: a table with itself", req_join, Join(kPeople, kPeople), kServerErrNoRelation },
        { "join: cut short", req_join, Word(kPeople), kServerErrBadPayload },
        { "array: table 9", req_QueryWithArray, ArrayQuery(9, kAge, cut), kStoreErrNoTable },
        { "array: field 11", req_QueryWithArray, ArrayQuery(kPeople, 11, cut), kStoreErrNoTable },
        { "array: a picture field", req_QueryWithArray, ArrayQuery(kPeople, kPhoto, cut), kServerErrBadPayload },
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
    DispatchResult r = Send(req_ficselverstabfic, Word(kPeople));
    EXPECT_EQ(r.error, 0);
    EXPECT_FALSE(r.hasReply);
}

} // namespace
