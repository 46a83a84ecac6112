// The record stores alone, each test run on the SQLite store and on the
// PostgreSQL store (a database of the tests' own cluster): records stored
// and loaded as images under their numbers, field columns kept in step,
// names quoted whatever they hold, and the database's settings.
#include "server/PgRecordStore.h"
#include "server/SqliteRecordStore.h"

#include "server/RecordStore.h"

#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbMemory.h"

#include "server/tests/PgTestCluster.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace RecordStoreTest_local {

namespace {

class Resources : public VStructureSource {
public:
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        auto it = fMap.find({type, id});
        if (it == fMap.end())
            return kErrStructureMissing;
        *data = it->second;
        return 0;
    }
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> fMap;
};

FieldDescription Field(const std::string& name, uint8_t type, bool indexed = false)
{
    FieldDescription f;
    f.name = name;
    f.type = type;
    f.indexed = indexed;
    return f;
}

// People (Name alpha indexed, Born date, Height real, Notes text, and a
// field whose name is the store's own image column); a table whose name is
// an attempt at SQL; a table named with a Mac Roman byte and a quote.
StructureDescription Description(bool withAge)
{
    StructureDescription d;
    TableDescription people;
    people.name = "People";
    people.fields = {Field("Name", kFieldAlpha, true), Field("Born", kFieldDate), Field("Height", kFieldReal),
        Field("Notes", kFieldText), Field("kq_image", kFieldLongInteger)};
    if (withAge)
        people.fields.push_back(Field("Age", kFieldInteger));
    d.tables.push_back(people);
    TableDescription hostile;
    hostile.name = "x\"); DROP TABLE \"People\";--";
    hostile.fields = {Field("a\"b", kFieldLongInteger, true)};
    d.tables.push_back(hostile);
    TableDescription roman;
    roman.name = "Caf\x8E \"menu\" $1";
    roman.fields = {Field("Dish", kFieldAlpha)};
    d.tables.push_back(roman);
    return d;
}

std::unique_ptr<VStructure> Load(const StructureDescription& d)
{
    std::vector<StructureResource> resources;
    std::string error;
    EXPECT_EQ(BuildStructureResources(d, false, &resources, &error), 0) << error;
    Resources source;
    for (const StructureResource& r : resources)
        source.fMap[{r.type, r.id}] = r.data;
    std::unique_ptr<VStructure> structure;
    EXPECT_EQ(VStructure::Load(source, &structure), 0);
    return structure;
}

enum class StoreKind { kSqlite, kPostgres };

class RecordStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-store-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        if (Postgres()) {
            std::string why;
            fCluster = kqtest::PgTestCluster::Shared(&why);
            if (fCluster == nullptr)
                GTEST_SKIP() << why;
        }
        fPath = NewLocation("records.sqlite");
        ASSERT_FALSE(fPath.empty());
        fStructure = Load(Description(false));
        ASSERT_NE(fStructure, nullptr);
        ASSERT_EQ(Open(fPath, *fStructure, &fStore), 0);
    }
    void TearDown() override
    {
        fStore.reset();
        std::filesystem::remove_all(fFolder);
    }

    bool Postgres() const { return GetParam() == StoreKind::kPostgres; }
    // A new store's place: a file of the folder, or a new database.
    std::string NewLocation(const std::string& name) { return Postgres() ? fCluster->NewDatabase() : fFolder + "/" + name; }
    int16_t Open(const std::string& location, const VStructure& structure, std::unique_ptr<RecordStore>* store)
    {
        if (!Postgres())
            return OpenSqliteRecordStore(location.c_str(), structure, store);
        std::string why;
        const int16_t err = OpenPgRecordStore(location, structure, store, &why);
        EXPECT_EQ(err, 0) << why;
        return err;
    }
    // The statement of this test's store.
    std::string Sql(const std::string& sqlite, const std::string& postgres) const
    {
        return Postgres() ? postgres : sqlite;
    }

    // The image of a People record.
    std::vector<uint8_t> Person(const char* name, int16_t year, double height, const std::string& notes)
    {
        const VTableDef* def = fStructure->TableDef(1);
        RecordBuffer* record = NewRecordBuffer(def);
        FieldValue v;
        v.alpha[0] = uint8_t(std::strlen(name));
        std::memcpy(v.alpha + 1, name, v.alpha[0]);
        SetRecordFieldValue(def, record, 1, v);
        v.date[0] = 2;
        v.date[1] = 3;
        v.date[2] = year;
        SetRecordFieldValue(def, record, 2, v);
        v.real = height;
        SetRecordFieldValue(def, record, 3, v);
        v.block = TbNewHandle(int32_t(notes.size()));
        std::memcpy(*v.block, notes.data(), notes.size());
        v.blockLength = int32_t(notes.size());
        SetRecordFieldValue(def, record, 4, v);
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
        int32_t position = 0;
        EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        return image;
    }

    // Runs a query on a connection of its own; the first column of the
    // first row as text.
    std::string Query(const std::string& sql)
    {
        if (Postgres()) {
            const std::string answer = fCluster->Query(fPath, sql);
            return answer.rfind("<error>", 0) == 0 ? "<error>" : answer;
        }
        sqlite3* db = nullptr;
        std::string answer = "<error>";
        if (sqlite3_open(fPath.c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
                answer = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL
                    ? std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                          size_t(sqlite3_column_bytes(s, 0)))
                    : "<none>";
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return answer;
    }

    kqtest::PgTestCluster* fCluster = nullptr;
    std::string fFolder;
    std::string fPath;
    std::unique_ptr<VStructure> fStructure;
    std::unique_ptr<RecordStore> fStore;
};

TEST_P(RecordStoreTest, RecordsComeBackByNumberAsStored)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "likes tea");
    std::vector<uint8_t> bob = Person("Bob", 1985, 1.80, std::string(50000, 'n'));
    int32_t first = -1, second = -1;
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &first), 0);
    ASSERT_EQ(fStore->CreateRecord(1, bob.data(), int32_t(bob.size()), &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    std::vector<uint8_t> loaded;
    ASSERT_EQ(fStore->LoadRecord(1, 1, &loaded), 0);
    EXPECT_EQ(loaded, bob);
    int32_t count = 0;
    ASSERT_EQ(fStore->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 2);

    std::vector<uint8_t> renamed = Person("Anna", 1990, 1.72, "");
    ASSERT_EQ(fStore->SaveRecord(1, 0, renamed.data(), int32_t(renamed.size())), 0);
    ASSERT_EQ(fStore->LoadRecord(1, 0, &loaded), 0);
    EXPECT_EQ(loaded, renamed);

    ASSERT_EQ(fStore->DeleteRecord(1, 0), 0);
    EXPECT_EQ(fStore->LoadRecord(1, 0, &loaded), kStoreErrNoRecord);
    EXPECT_EQ(fStore->DeleteRecord(1, 0), kStoreErrNoRecord);
    EXPECT_EQ(fStore->SaveRecord(1, 0, renamed.data(), int32_t(renamed.size())), kStoreErrNoRecord);
    std::vector<int32_t> numbers;
    ASSERT_EQ(fStore->RecordNumbers(1, &numbers), 0);
    EXPECT_EQ(numbers, std::vector<int32_t>{1});
    // The next record takes the deleted record's number.
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &first), 0);
    EXPECT_EQ(first, 0);
}

TEST_P(RecordStoreTest, NewRecordsTakeTheLowestFreeNumber)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "");
    int32_t number = -1;
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    ASSERT_EQ(fStore->DeleteRecord(1, 3), 0);
    ASSERT_EQ(fStore->DeleteRecord(1, 1), 0);
    int32_t range = 0;
    int32_t count = 0;
    ASSERT_EQ(fStore->RecordRange(1, &range), 0);
    ASSERT_EQ(fStore->CountRecords(1, &count), 0);
    EXPECT_EQ(range, 5);
    EXPECT_EQ(count, 3);
    // Holes fill from the lowest; then the range grows.
    for (int32_t expected : { 1, 3, 5 }) {
        ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
        EXPECT_EQ(number, expected);
    }
    ASSERT_EQ(fStore->DeleteRecord(1, 5), 0);
    ASSERT_EQ(fStore->RecordRange(1, &range), 0);
    EXPECT_EQ(range, 5);
    ASSERT_EQ(fStore->RecordRange(2, &range), 0);
    EXPECT_EQ(range, 0);
}

// The numbers and the range a store answers after creations, deletions
// (the highest among them) and a batch rolled back are those the same
// records give a store opened anew on them.
TEST_P(RecordStoreTest, ListedNumbersAndRangeAreThoseTheRecordsHold)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "");
    int32_t number = -1;
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    for (int32_t deleted : { 2, 5, 9 })
        ASSERT_EQ(fStore->DeleteRecord(1, deleted), 0);
    std::vector<RecordChange> failing(3);
    failing[0].kind = RecordChange::kDelete;
    failing[0].table = 1;
    failing[0].record = 0;
    failing[1].kind = RecordChange::kCreate;
    failing[1].table = 1;
    failing[1].image = ann;
    failing[2].kind = RecordChange::kUpdate;
    failing[2].table = 1;
    failing[2].record = 9;
    failing[2].image = ann;
    std::vector<int32_t> numbers;
    ASSERT_EQ(fStore->ApplyChanges(failing, &numbers), kStoreErrNoRecord);
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    EXPECT_EQ(number, 2);
    ASSERT_EQ(fStore->DeleteRecord(1, 0), 0);
    const std::vector<int32_t> expected = { 1, 2, 3, 4, 6, 7, 8 };
    for (const bool reopened : { false, true }) {
        if (reopened) {
            fStore.reset();
            ASSERT_EQ(Open(fPath, *fStructure, &fStore), 0);
        }
        std::vector<int32_t> listed;
        int32_t range = -1;
        ASSERT_EQ(fStore->RecordNumbers(1, &listed), 0);
        ASSERT_EQ(fStore->RecordRange(1, &range), 0);
        EXPECT_EQ(listed, expected) << (reopened ? "reopened" : "as kept");
        EXPECT_EQ(range, 9) << (reopened ? "reopened" : "as kept");
        ASSERT_EQ(fStore->RecordNumbers(2, &listed), 0);
        EXPECT_TRUE(listed.empty());
    }
}

TEST_P(RecordStoreTest, ABatchOfChangesIsAppliedWhollyOrNotAtAll)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "");
    std::vector<uint8_t> bob = Person("Bob", 1985, 1.80, "");
    int32_t first = -1;
    int32_t second = -1;
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &first), 0);
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &second), 0);

    // A batch whose last change fails (a record that does not exist)
    // leaves everything as it was.
    std::vector<RecordChange> failing(3);
    failing[0].kind = RecordChange::kDelete;
    failing[0].table = 1;
    failing[0].record = first;
    failing[1].kind = RecordChange::kCreate;
    failing[1].table = 1;
    failing[1].image = bob;
    failing[2].kind = RecordChange::kUpdate;
    failing[2].table = 1;
    failing[2].record = 7;
    failing[2].image = bob;
    std::vector<int32_t> numbers;
    EXPECT_EQ(fStore->ApplyChanges(failing, &numbers), kStoreErrNoRecord);
    std::vector<int32_t> all;
    ASSERT_EQ(fStore->RecordNumbers(1, &all), 0);
    EXPECT_EQ(all, (std::vector<int32_t>{ first, second }));
    std::vector<uint8_t> loaded;
    ASSERT_EQ(fStore->LoadRecord(1, first, &loaded), 0);
    EXPECT_EQ(loaded, ann);

    // Without the failing change it goes through; the new record takes the
    // number deleted before it in the same batch.
    failing.pop_back();
    ASSERT_EQ(fStore->ApplyChanges(failing, &numbers), 0);
    EXPECT_EQ(numbers, (std::vector<int32_t>{ first, first }));
    ASSERT_EQ(fStore->LoadRecord(1, first, &loaded), 0);
    EXPECT_EQ(loaded, bob);
    // A table outside the structure refuses the batch before it begins.
    failing[0].table = 9;
    EXPECT_EQ(fStore->ApplyChanges(failing, &numbers), kStoreErrNoTable);
}

TEST_P(RecordStoreTest, FieldColumnsHoldTheValues)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "likes tea");
    int32_t number = 0;
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    EXPECT_EQ(Query(Sql("SELECT CAST(\"Name\" AS TEXT) FROM \"People\"",
                  "SELECT convert_from(\"Name\", 'UTF8') FROM \"People\"")),
        "Ann");
    EXPECT_EQ(Query("SELECT \"Born\" FROM \"People\""), "19900302");
    EXPECT_EQ(Query("SELECT \"Height\" FROM \"People\""), "1.72");
    EXPECT_EQ(Query(Sql("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'People' "
                        "AND sql LIKE '%(\"Name\")'",
                  "SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'People' AND indexdef LIKE '%(\"Name\")'")),
        "1");
    // The field named like the image column got a column of its own.
    EXPECT_EQ(Query(Sql("SELECT COUNT(*) FROM pragma_table_info('People') WHERE name = 'kq_image#5'",
                  "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'People' "
                  "AND column_name = 'kq_image#5'")),
        "1");
    // Typed columns: a date is its yyyymmdd number, a real a double.
    EXPECT_EQ(Query(Sql("SELECT typeof(\"Born\") || ' ' || typeof(\"Height\") FROM \"People\"",
                  "SELECT pg_typeof(\"Born\")::text || ' ' || pg_typeof(\"Height\")::text FROM \"People\"")),
        Sql("integer real", "integer double precision"));
    if (!Postgres())
        EXPECT_EQ(Query("PRAGMA journal_mode"), "wal");
}

TEST_P(RecordStoreTest, NamesAreQuotedWhateverTheyHold)
{
    const std::string tables = Sql("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'",
        "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND tablename NOT LIKE 'kq\\_%'");
    const std::string named = Sql("SELECT COUNT(*) FROM sqlite_master WHERE name = ",
        "SELECT COUNT(*) FROM pg_tables WHERE tablename = ");
    EXPECT_EQ(Query(tables), "3");
    EXPECT_EQ(Query(named + "'x\"); DROP TABLE \"People\";--'"), "1");
    EXPECT_EQ(Query(named + "'Caf%8E \"menu\" $1'"), "1");
    EXPECT_EQ(QuoteSqlIdentifier("a\"b"), "\"a\"\"b\"");

    const VTableDef* def = fStructure->TableDef(2);
    RecordBuffer* record = NewRecordBuffer(def);
    FieldValue v;
    v.longValue = 5;
    SetRecordFieldValue(def, record, 1, v);
    std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
    int32_t position = 0;
    ASSERT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
    ReleaseRecordBuffer(def, record);
    int32_t number = -1;
    ASSERT_EQ(fStore->CreateRecord(2, image.data(), int32_t(image.size()), &number), 0);
    EXPECT_EQ(Query("SELECT \"a\"\"b\" FROM \"x\"\"); DROP TABLE \"\"People\"\";--\""), "5");
    // Searched through its index and by value like any other.
    IndexedSearch search;
    search.kind = IndexedSearch::kGreaterOrEqual;
    search.number = 4.5;
    std::vector<int32_t> found;
    ASSERT_EQ(fStore->FindIndexedRecords(2, 1, search, &found), 0);
    EXPECT_EQ(found, std::vector<int32_t>{ number });
    search.number = 5.5;
    ASSERT_EQ(fStore->FindIndexedRecords(2, 1, search, &found), 0);
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(fStore->FindRecordsByValue(2, 1, v, &found), 0);
    EXPECT_EQ(found, std::vector<int32_t>{ number });
    int32_t count = 0;
    ASSERT_EQ(fStore->CountRecords(1, &count), 0);   // People is still there
    EXPECT_EQ(count, 0);
}

TEST_P(RecordStoreTest, RefusesWhatItCannotStore)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "");
    int32_t number = -1;
    EXPECT_EQ(fStore->CreateRecord(4, ann.data(), int32_t(ann.size()), &number), kStoreErrNoTable);
    EXPECT_EQ(fStore->CreateRecord(0, ann.data(), int32_t(ann.size()), &number), kStoreErrNoTable);
    std::vector<uint8_t> cut(ann.begin(), ann.end() - 1);
    EXPECT_EQ(fStore->CreateRecord(1, cut.data(), int32_t(cut.size()), &number), kStoreErrBadImage);
    std::vector<uint8_t> longer = ann;
    longer.push_back(0);
    EXPECT_EQ(fStore->CreateRecord(1, longer.data(), int32_t(longer.size()), &number), kStoreErrBadImage);
    EXPECT_EQ(fStore->CreateRecord(1, nullptr, 0, &number), kStoreErrBadImage);
    int32_t count = -1;
    ASSERT_EQ(fStore->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 0);
}

// The pass over a field's column gives every record in number order with
// its column's value, and a record whose column holds nothing (another
// writer left it out) with its image instead; so does the pass over
// several fields' columns, field by field.
TEST_P(RecordStoreTest, AFieldsPassGivesTheColumnOrElseTheImage)
{
    const std::vector<std::vector<uint8_t>> people = { Person("Ann", 1990, 1.72, ""), Person("Bob", 1985, 1.80, ""),
        Person("Cy", 2001, 1.65, "") };
    int32_t number = -1;
    for (const std::vector<uint8_t>& person : people)
        ASSERT_EQ(fStore->CreateRecord(1, person.data(), int32_t(person.size()), &number), 0);
    EXPECT_EQ(Query("UPDATE \"People\" SET \"Height\" = NULL WHERE \"kq_record\" = 1"), "<none>");
    struct Met {
        int32_t record;
        double number;
        std::vector<uint8_t> image;
    };
    std::vector<Met> met;
    ASSERT_EQ(fStore->ForEachFieldValue(1, 3, [&](int32_t record, const StoredFieldValue& value) -> int16_t {
        met.push_back({ record, value.number,
            value.image != nullptr ? std::vector<uint8_t>(value.image, value.image + value.imageSize)
                                   : std::vector<uint8_t>() });
        return 0;
    }), 0);
    ASSERT_EQ(met.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(met[size_t(i)].record, i);
    EXPECT_DOUBLE_EQ(met[0].number, 1.72);
    EXPECT_TRUE(met[0].image.empty());
    EXPECT_EQ(met[1].image, people[1]);
    EXPECT_DOUBLE_EQ(met[2].number, 1.65);
    EXPECT_TRUE(met[2].image.empty());

    // The name and the height in one pass: the same values, the image in
    // the height's place only. A store that reads no columns so says it
    // and visits nothing.
    std::vector<Met> heights;
    std::vector<std::string> names;
    const int16_t together = fStore->ForEachFieldValues(1, { 1, 3 },
        [&](int32_t record, const StoredFieldValue* values) -> int16_t {
            names.push_back(values[0].image != nullptr
                    ? std::string("image")
                    : std::string(reinterpret_cast<const char*>(values[0].text), size_t(values[0].textSize)));
            heights.push_back({ record, values[1].number,
                values[1].image != nullptr ? std::vector<uint8_t>(values[1].image, values[1].image + values[1].imageSize)
                                           : std::vector<uint8_t>() });
            return 0;
        });
    if (together == kStoreErrNoTable) {
        EXPECT_TRUE(names.empty());
        return;
    }
    ASSERT_EQ(together, 0);
    EXPECT_EQ(names, (std::vector<std::string>{ "Ann", "Bob", "Cy" }));
    ASSERT_EQ(heights.size(), met.size());
    for (size_t i = 0; i < met.size(); ++i) {
        EXPECT_EQ(heights[i].record, met[i].record);
        EXPECT_EQ(heights[i].number, met[i].number);
        EXPECT_EQ(heights[i].image, met[i].image);
    }
    // A visit's code stops the pass and is answered.
    int32_t visits = 0;
    EXPECT_EQ(fStore->ForEachFieldValues(1, { 3, 1 }, [&](int32_t, const StoredFieldValue*) -> int16_t {
        ++visits;
        return 7;
    }), 7);
    EXPECT_EQ(visits, 1);
}

TEST_P(RecordStoreTest, ReopeningKeepsRecordsAndAddsNewFields)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "tea");
    int32_t number = -1;
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    fStore.reset();
    std::unique_ptr<VStructure> grown = Load(Description(true));
    ASSERT_EQ(Open(fPath, *grown, &fStore), 0);
    std::vector<uint8_t> loaded;
    ASSERT_EQ(fStore->LoadRecord(1, number, &loaded), 0);
    EXPECT_EQ(loaded, ann);
    EXPECT_EQ(Query(Sql("SELECT COUNT(*) FROM pragma_table_info('People') WHERE name = 'Age'",
                  "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'People' AND column_name = 'Age'")),
        "1");
    fStore.reset();
    fStructure = std::move(grown);
}

} // namespace

namespace {

// The folded column of an indexed alpha field: written with every record,
// filled on opening for records written without it; meanwhile a search
// still returns such a record for the caller to test.
TEST_P(RecordStoreTest, IndexedSearchesKeepRecordsWithoutColumnValues)
{
    std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "");
    std::vector<uint8_t> bob = Person("bob", 1985, 1.80, "");
    int32_t number = -1;
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    ASSERT_EQ(fStore->CreateRecord(1, bob.data(), int32_t(bob.size()), &number), 0);
    const std::string folded = Sql("SELECT CAST(\"kq_fold.Name\" AS TEXT) FROM \"People\" WHERE \"kq_record\" = ",
        "SELECT convert_from(\"kq_fold.Name\", 'UTF8') FROM \"People\" WHERE \"kq_record\" = ");
    EXPECT_EQ(Query(folded + "1"), "BOB");
    IndexedSearch search;
    search.text = "BO";
    search.kind = IndexedSearch::kBeginsWith;
    std::vector<int32_t> found;
    ASSERT_EQ(fStore->FindIndexedRecords(1, 1, search, &found), 0);
    EXPECT_EQ(found, std::vector<int32_t>{ 1 });

    // Another writer leaves the folded value out.
    EXPECT_EQ(Query("UPDATE \"People\" SET \"kq_fold.Name\" = NULL WHERE \"kq_record\" = 0"), "<none>");
    ASSERT_EQ(fStore->FindIndexedRecords(1, 1, search, &found), 0);
    EXPECT_EQ(found, (std::vector<int32_t>{ 0, 1 }));
    fStore.reset();
    ASSERT_EQ(Open(fPath, *fStructure, &fStore), 0);
    EXPECT_EQ(Query(folded + "0"), "ANN");
    ASSERT_EQ(fStore->FindIndexedRecords(1, 1, search, &found), 0);
    EXPECT_EQ(found, std::vector<int32_t>{ 1 });

    // Fields without index, or of no fixed width, are not searched so.
    EXPECT_EQ(fStore->FindIndexedRecords(1, 2, search, &found), kStoreErrNoIndex);
    EXPECT_EQ(fStore->FindIndexedRecords(1, 4, search, &found), kStoreErrNoIndex);
}

// Several records read in one request, the lock taken with a load, and a
// search that tells the records it matched from those it cannot tell about.
TEST_P(RecordStoreTest, BatchedLoadsLockedLoadsAndSplitSearches)
{
    std::vector<std::vector<uint8_t>> people;
    for (const char* name : { "Ann", "bob", "Cid", "Bo", "Eve" }) {
        people.push_back(Person(name, 1990, 1.7, ""));
        int32_t number = -1;
        ASSERT_EQ(fStore->CreateRecord(1, people.back().data(), int32_t(people.back().size()), &number), 0);
    }
    ASSERT_EQ(fStore->DeleteRecord(1, 1), 0);
    ASSERT_EQ(fStore->DeleteRecord(1, 3), 0);
    int32_t count = 0;
    ASSERT_EQ(fStore->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 3);

    // Each record asked for comes once; the numbers without one are passed over.
    std::map<int32_t, std::vector<uint8_t>> loaded;
    ASSERT_EQ(fStore->LoadRecords(1, { 4, 0, 1, 2, 0, 9 },
                  [&](int32_t record, const uint8_t* image, int32_t size) -> int16_t {
                      EXPECT_TRUE(loaded.emplace(record, std::vector<uint8_t>(image, image + size)).second);
                      return 0;
                  }),
        0);
    EXPECT_EQ(loaded, (std::map<int32_t, std::vector<uint8_t>>{ { 0, people[0] }, { 2, people[2] }, { 4, people[4] } }));
    // Numbers that follow each other (asked for as a range) pass over a deleted record the same.
    loaded.clear();
    ASSERT_EQ(fStore->LoadRecords(1, { 3, 1, 2, 0, 2 },
                  [&](int32_t record, const uint8_t* image, int32_t size) -> int16_t {
                      EXPECT_TRUE(loaded.emplace(record, std::vector<uint8_t>(image, image + size)).second);
                      return 0;
                  }),
        0);
    EXPECT_EQ(loaded, (std::map<int32_t, std::vector<uint8_t>>{ { 0, people[0] }, { 2, people[2] } }));
    int visits = 0;
    EXPECT_EQ(fStore->LoadRecords(1, { 0, 2, 4 }, [&](int32_t, const uint8_t*, int32_t) -> int16_t { return ++visits == 2 ? -7 : 0; }),
        -7);
    EXPECT_EQ(visits, 2);

    // The lock comes with the load; without a record none is taken.
    std::unique_ptr<RecordStore> other;
    ASSERT_EQ(Open(fPath, *fStructure, &other), 0);
    std::vector<uint8_t> image;
    bool locked = false;
    ASSERT_EQ(other->LoadRecordAndLock(1, 2, &image, &locked), 0);
    EXPECT_TRUE(locked);
    EXPECT_EQ(image, people[2]);
    EXPECT_EQ(other->LoadRecordAndLock(1, 3, &image, &locked), kStoreErrNoRecord);
    if (Postgres()) {
        EXPECT_TRUE(fStore->SharedLocks()->RecordLockedElsewhere(1, 2));
        EXPECT_FALSE(fStore->SharedLocks()->RecordLockedElsewhere(1, 3));
        ASSERT_EQ(fStore->LoadRecordAndLock(1, 2, &image, &locked), 0);
        EXPECT_FALSE(locked);
        other->SharedLocks()->UnlockRecord(1, 2);
        // The release is read back before the releasing store's next statement.
        ASSERT_EQ(other->LoadRecord(1, 0, &image), 0);
        EXPECT_FALSE(fStore->SharedLocks()->RecordLockedElsewhere(1, 2));
        // A release goes out without waiting and the locked loads behind
        // it follow in the same exchange: each takes effect, in order,
        // also for the record just released.
        ASSERT_EQ(other->LoadRecordAndLock(1, 2, &image, &locked), 0);
        other->SharedLocks()->UnlockRecord(1, 2);
        ASSERT_EQ(other->LoadRecordAndLock(1, 4, &image, &locked), 0);
        EXPECT_TRUE(locked);
        EXPECT_EQ(image, people[4]);
        other->SharedLocks()->UnlockRecord(1, 4);
        ASSERT_EQ(other->LoadRecordAndLock(1, 4, &image, &locked), 0);
        EXPECT_TRUE(locked);
        EXPECT_FALSE(fStore->SharedLocks()->RecordLockedElsewhere(1, 2));
        EXPECT_TRUE(fStore->SharedLocks()->RecordLockedElsewhere(1, 4));
        other->SharedLocks()->UnlockRecord(1, 4);
        // A reading's first statement goes out behind the release too.
        ASSERT_EQ(other->BeginReading(), 0);
        EXPECT_EQ(other->CountRecords(1, &count), 0);
        EXPECT_EQ(count, 3);
        other->EndReading();
        EXPECT_FALSE(other->SharedLocks()->RecordLockedElsewhere(1, 4));
    } else {
        EXPECT_EQ(fStore->SharedLocks(), nullptr);
    }

    // "C" begins Cid's name alone; then Ann's folded value is left out by
    // another writer: hers is a record the caller tests.
    IndexedSearch search;
    search.kind = IndexedSearch::kBeginsWith;
    search.text = "C";
    std::vector<int32_t> matching{ 99 };
    std::vector<int32_t> unsure{ 99 };
    ASSERT_EQ(fStore->FindIndexedRecordsSplit(1, 1, search, &matching, &unsure), 0);
    EXPECT_EQ(matching, std::vector<int32_t>{ 2 });
    EXPECT_TRUE(unsure.empty());
    EXPECT_EQ(Query("UPDATE \"People\" SET \"kq_fold.Name\" = NULL WHERE \"kq_record\" = 0"), "<none>");
    ASSERT_EQ(fStore->FindIndexedRecordsSplit(1, 1, search, &matching, &unsure), 0);
    EXPECT_EQ(matching, std::vector<int32_t>{ 2 });
    EXPECT_EQ(unsure, std::vector<int32_t>{ 0 });
    EXPECT_EQ(fStore->FindIndexedRecordsSplit(1, 2, search, &matching, &unsure), kStoreErrNoIndex);
}

// A new record comes with its lock; a batch holds a record another store
// has locked and passes over the numbers without one; a reading answers
// from one snapshot whichever read comes first (a batch, a count, an
// indexed search), the counts and ranges too.
TEST_P(RecordStoreTest, ReadingsKeepOneSnapshotAndNewRecordsComeLocked)
{
    std::unique_ptr<RecordStore> other;
    ASSERT_EQ(Open(fPath, *fStructure, &other), 0);
    const std::vector<uint8_t> ann = Person("Ann", 1990, 1.7, "");
    const std::vector<uint8_t> bob = Person("Bob", 1991, 1.8, "");
    const std::vector<uint8_t> cid = Person("Cid", 1992, 1.9, "");
    int32_t number = -1;
    bool locked = false;
    ASSERT_EQ(fStore->CreateRecordAndLock(1, ann.data(), int32_t(ann.size()), &number, &locked), 0);
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(locked);
    ASSERT_EQ(other->CreateRecordAndLock(1, bob.data(), int32_t(bob.size()), &number, &locked), 0);
    EXPECT_EQ(number, 1);
    EXPECT_TRUE(locked);
    if (Postgres()) {
        EXPECT_TRUE(other->SharedLocks()->RecordLockedElsewhere(1, 0));
        EXPECT_TRUE(fStore->SharedLocks()->RecordLockedElsewhere(1, 1));
        EXPECT_FALSE(fStore->SharedLocks()->RecordLockedElsewhere(1, 0));
    }

    std::map<int32_t, std::vector<uint8_t>> loaded;
    const RecordStore::RecordVisitor collect = [&](int32_t record, const uint8_t* image, int32_t size) -> int16_t {
        loaded[record] = std::vector<uint8_t>(image, image + size);
        return 0;
    };
    EXPECT_EQ(fStore->LoadRecords(1, { 1, 7, 0 }, collect), 0);
    EXPECT_EQ(loaded, (std::map<int32_t, std::vector<uint8_t>>{ { 0, ann }, { 1, bob } }));
    // Only a store that several servers share has writers besides its own
    // server (the embedded store keeps its counts itself).
    if (!Postgres())
        return;
    int32_t count = -1;
    int32_t range = -1;
    struct Reading {
        const char* firstRead;
        std::function<void()> change;   // by the other store, once the reading has read
        int32_t countIn, rangeIn, countAfter;
    };
    IndexedSearch everyone;
    everyone.kind = IndexedSearch::kGreaterOrEqual;
    std::vector<int32_t> matching;
    std::vector<int32_t> unsure;
    const Reading readings[] = {
        { "a batch", [&] { ASSERT_EQ(other->CreateRecord(1, cid.data(), int32_t(cid.size()), &number), 0); }, 2, 2, 3 },
        { "a range", [&] { ASSERT_EQ(other->DeleteRecord(1, 2), 0); }, 3, 3, 2 },
        { "an indexed search", [&] { ASSERT_EQ(other->DeleteRecord(1, 1), 0); }, 2, 2, 1 },
    };
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.firstRead);
        ASSERT_EQ(fStore->BeginReading(), 0);
        loaded.clear();
        const std::string first = reading.firstRead;
        if (first == "a batch") {
            EXPECT_EQ(fStore->LoadRecords(1, { 1, 7, 0 }, collect), 0);
            EXPECT_EQ(loaded, (std::map<int32_t, std::vector<uint8_t>>{ { 0, ann }, { 1, bob } }));
        } else if (first == "a range") {
            EXPECT_EQ(fStore->RecordRange(1, &range), 0);
            EXPECT_EQ(range, 3);
        } else {
            EXPECT_EQ(fStore->FindIndexedRecordsSplit(1, 1, everyone, &matching, &unsure), 0);
            EXPECT_EQ(matching, (std::vector<int32_t>{ 0, 1 }));
        }
        reading.change();
        EXPECT_EQ(fStore->CountRecords(1, &count), 0);
        EXPECT_EQ(count, reading.countIn);
        EXPECT_EQ(fStore->RecordRange(1, &range), 0);
        EXPECT_EQ(range, reading.rangeIn);
        loaded.clear();
        EXPECT_EQ(fStore->LoadRecords(1, { 0, 1, 2 }, collect), 0);
        EXPECT_EQ(int32_t(loaded.size()), reading.countIn);
        fStore->EndReading();
        EXPECT_EQ(fStore->CountRecords(1, &count), 0);
        EXPECT_EQ(count, reading.countAfter);
    }
    EXPECT_EQ(fStore->RecordRange(1, &range), 0);
    EXPECT_EQ(range, 1);
}

} // namespace

namespace {

// A lock's release and a reading's end are held back for the store's next
// statement; the server sends them before it waits for traffic (the
// release at once, the reading's end once it has waited a moment), and
// another store then finds the record free. A new reading begins after the
// held end of the last one: it sees what was stored meanwhile.
TEST_P(RecordStoreTest, HeldBackStatementsGoOutBeforeTheServerWaits)
{
    if (!Postgres()) {
        EXPECT_EQ(fStore->HeldBackDue(), -1);
        GTEST_SKIP() << "only a store on a database server holds statements back";
    }
    std::unique_ptr<RecordStore> other;
    ASSERT_EQ(Open(fPath, *fStructure, &other), 0);
    const std::vector<uint8_t> ann = Person("Ann", 1990, 1.7, "");
    int32_t number = -1;
    bool locked = false;
    ASSERT_EQ(other->CreateRecordAndLock(1, ann.data(), int32_t(ann.size()), &number, &locked), 0);
    ASSERT_TRUE(locked);
    EXPECT_EQ(other->HeldBackDue(), -1);
    other->SharedLocks()->UnlockRecord(1, number);
    EXPECT_EQ(other->HeldBackDue(), 0);
    EXPECT_TRUE(fStore->SharedLocks()->RecordLockedElsewhere(1, number));
    // A locked load of a record that is not there lets go of nothing: the
    // release stays held back.
    std::vector<uint8_t> image;
    EXPECT_EQ(other->LoadRecordAndLock(1, 99, &image, &locked), kStoreErrNoRecord);
    EXPECT_EQ(other->HeldBackDue(), 0);
    other->SendHeldBack();
    EXPECT_EQ(other->HeldBackDue(), -1);
    // Sent without waiting for its answer: the database takes it in a moment.
    bool free = false;
    for (int attempt = 0; attempt < 200 && !free; ++attempt) {
        free = !fStore->SharedLocks()->RecordLockedElsewhere(1, number);
        if (!free)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(free) << "the release sent before the wait did not reach the database";

    // A new record, or a locked load, carries the release of the lock held
    // back before it in its own row.
    const int32_t first = number;
    ASSERT_EQ(other->LoadRecordAndLock(1, first, &image, &locked), 0);
    ASSERT_TRUE(locked);
    other->SharedLocks()->UnlockRecord(1, first);
    ASSERT_EQ(other->CreateRecordAndLock(1, ann.data(), int32_t(ann.size()), &number, &locked), 0);
    ASSERT_TRUE(locked);
    EXPECT_EQ(other->HeldBackDue(), -1);
    EXPECT_FALSE(fStore->SharedLocks()->RecordLockedElsewhere(1, first));
    other->SharedLocks()->UnlockRecord(1, number);
    ASSERT_EQ(other->LoadRecordAndLock(1, first, &image, &locked), 0);
    ASSERT_TRUE(locked);
    EXPECT_EQ(other->HeldBackDue(), -1);
    EXPECT_FALSE(fStore->SharedLocks()->RecordLockedElsewhere(1, number));
    EXPECT_TRUE(fStore->SharedLocks()->RecordLockedElsewhere(1, first));
    other->SharedLocks()->UnlockRecord(1, first);
    ASSERT_EQ(other->DeleteRecord(1, number), 0);

    int32_t count = 0;
    ASSERT_EQ(other->BeginReading(), 0);
    ASSERT_EQ(other->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 1);
    other->EndReading();
    const int32_t due = other->HeldBackDue();
    EXPECT_GE(due, 0);
    EXPECT_LE(due, 2);
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    ASSERT_EQ(other->BeginReading(), 0);
    ASSERT_EQ(other->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 2);
    other->EndReading();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(other->HeldBackDue(), 0);
    other->SendHeldBack();
    EXPECT_EQ(other->HeldBackDue(), -1);
    ASSERT_EQ(other->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 2);
}

// The image of an empty record of a table of the structure.
std::vector<uint8_t> EmptyImage(const VStructure& structure, int16_t table)
{
    const VTableDef* def = structure.TableDef(table);
    RecordBuffer* record = NewRecordBuffer(def);
    std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, record, -2)));
    int32_t position = 0;
    EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
    ReleaseRecordBuffer(def, record);
    return image;
}

} // namespace

TEST_P(RecordStoreTest, AnImageMustBeLaidOutForItsTable)
{
    // The other tables' records hold a long integer or an alpha first
    // field where People has an alpha: neither reads as a person.
    int32_t number = -1;
    for (int16_t other : { int16_t(2), int16_t(3) }) {
        const std::vector<uint8_t> image = EmptyImage(*fStructure, other);
        EXPECT_EQ(fStore->CreateRecord(other, image.data(), int32_t(image.size()), &number), 0) << other;
        const int16_t expected = other == 2 ? kStoreErrBadImage : int16_t(0);
        // Table 3's one alpha field fits People's first field, and the
        // fields it lacks stay empty.
        EXPECT_EQ(fStore->CreateRecord(1, image.data(), int32_t(image.size()), &number), expected) << other;
    }
    const std::vector<uint8_t> person = Person("Ann", 1990, 1.72, "");
    EXPECT_EQ(fStore->CreateRecord(2, person.data(), int32_t(person.size()), &number), kStoreErrBadImage);
    EXPECT_EQ(fStore->CreateRecord(3, person.data(), int32_t(person.size()), &number), kStoreErrBadImage);
}

TEST_P(RecordStoreTest, AUniqueIndexedFieldTakesEachValueOnce)
{
    StructureDescription d = Description(false);
    d.tables[0].fields[0].unique = true;
    fStore.reset();
    fStructure = Load(d);
    ASSERT_NE(fStructure, nullptr);
    ASSERT_EQ(Open(NewLocation("unique.sqlite"), *fStructure, &fStore), 0);
    const std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "");
    const std::vector<uint8_t> bea = Person("Bea", 1991, 1.60, "");
    const std::vector<uint8_t> cid = Person("Cid", 1992, 1.80, "");
    int32_t annNumber = -1;
    int32_t beaNumber = -1;
    int32_t number = -1;
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &annNumber), 0);
    ASSERT_EQ(fStore->CreateRecord(1, bea.data(), int32_t(bea.size()), &beaNumber), 0);
    EXPECT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), kStoreErrDuplicate);
    EXPECT_EQ(fStore->SaveRecord(1, beaNumber, ann.data(), int32_t(ann.size())), kStoreErrDuplicate);
    EXPECT_EQ(fStore->SaveRecord(1, annNumber, ann.data(), int32_t(ann.size())), 0);   // its own value
    // A batch that would store a value twice is refused whole.
    std::vector<RecordChange> batch(2);
    for (RecordChange& change : batch) {
        change.kind = RecordChange::kCreate;
        change.table = 1;
        change.image = cid;
    }
    std::vector<int32_t> numbers;
    EXPECT_EQ(fStore->ApplyChanges(batch, &numbers), kStoreErrDuplicate);
    int32_t count = -1;
    ASSERT_EQ(fStore->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 2);
    std::vector<uint8_t> stored;
    ASSERT_EQ(fStore->LoadRecord(1, beaNumber, &stored), 0);
    EXPECT_EQ(stored, bea);
    // Records that leave the field empty have no value there to repeat.
    const std::vector<uint8_t> unnamed = Person("", 1993, 1.5, "");
    EXPECT_EQ(fStore->CreateRecord(1, unnamed.data(), int32_t(unnamed.size()), &number), 0);
    EXPECT_EQ(fStore->CreateRecord(1, unnamed.data(), int32_t(unnamed.size()), &number), 0);
}

// A table another writer filled is counted by its rows, and its name
// (holding "$1") stays a name in every statement, never a parameter.
TEST_P(RecordStoreTest, ATableAnotherWriterFilledIsCountedByItsRows)
{
    if (!Postgres())
        GTEST_SKIP() << "only a store that several servers share has other writers";
    const std::vector<uint8_t> dish = EmptyImage(*fStructure, 3);
    int32_t number = -1;
    ASSERT_EQ(fStore->CreateRecord(3, dish.data(), int32_t(dish.size()), &number), 0);
    EXPECT_EQ(Query("INSERT INTO \"Caf%8E \"\"menu\"\" $1\" (\"kq_record\", \"kq_image\") SELECT 5, \"kq_image\" FROM "
                    "\"Caf%8E \"\"menu\"\" $1\""),
        "<none>");
    fStore.reset();
    ASSERT_EQ(Open(fPath, *fStructure, &fStore), 0);
    int32_t count = -1;
    int32_t range = -1;
    ASSERT_EQ(fStore->CountRecords(3, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(fStore->BeginReading(), 0);
    std::vector<int32_t> numbers;
    EXPECT_EQ(fStore->LoadRecords(3, { 0, 1, 5 }, [&](int32_t record, const uint8_t*, int32_t) -> int16_t {
        numbers.push_back(record);
        return 0;
    }), 0);
    EXPECT_EQ(fStore->CountRecords(3, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(fStore->RecordRange(3, &range), 0);
    EXPECT_EQ(range, 6);
    fStore->EndReading();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{ 0, 5 }));
}

// The store's own copy of its records (what a client backup archives):
// the records as they stood when it was made, later changes not in it; a
// SQLite copy is a database of its own in one file, a PostgreSQL copy an
// archive of pg_dump that pg_restore turns into a database again.
TEST_P(RecordStoreTest, ACopyHoldsTheRecordsAsTheyStoodWhenItWasMade)
{
    const std::vector<uint8_t> ann = Person("Ann", 1990, 1.72, "likes tea");
    const std::vector<uint8_t> bob = Person("Bob", 1985, 1.80, std::string(70000, 'b'));
    int32_t number = -1;
    ASSERT_EQ(fStore->CreateRecord(1, ann.data(), int32_t(ann.size()), &number), 0);
    ASSERT_EQ(fStore->CreateRecord(1, bob.data(), int32_t(bob.size()), &number), 0);
    const std::string copy = fFolder + "/copy";
    ASSERT_EQ(fStore->WriteBackup(copy), 0);
    const std::vector<uint8_t> cid = Person("Cid", 2000, 1.60, "");
    ASSERT_EQ(fStore->CreateRecord(1, cid.data(), int32_t(cid.size()), &number), 0);

    std::string location = copy;
    if (Postgres()) {
        location = fCluster->NewDatabase();
        ASSERT_FALSE(location.empty());
        const std::string restore = "pg_restore --no-owner --dbname='" + location + "' '" + copy + "'";
        ASSERT_EQ(std::system(restore.c_str()), 0) << restore;
    } else {
        EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
    }
    std::unique_ptr<RecordStore> copied;
    ASSERT_EQ(Open(location, *fStructure, &copied), 0);
    int32_t count = 0;
    ASSERT_EQ(copied->CountRecords(1, &count), 0);
    EXPECT_EQ(count, 2);
    std::vector<uint8_t> loaded;
    ASSERT_EQ(copied->LoadRecord(1, 0, &loaded), 0);
    EXPECT_EQ(loaded, ann);
    ASSERT_EQ(copied->LoadRecord(1, 1, &loaded), 0);
    EXPECT_EQ(loaded, bob);
    EXPECT_EQ(copied->LoadRecord(1, 2, &loaded), kStoreErrNoRecord);
}

INSTANTIATE_TEST_SUITE_P(Stores, RecordStoreTest, ::testing::Values(StoreKind::kSqlite, StoreKind::kPostgres),
    [](const ::testing::TestParamInfo<StoreKind>& info) {
        return std::string(info.param == StoreKind::kSqlite ? "Sqlite" : "Postgres");
    });

} // namespace RecordStoreTest_local
