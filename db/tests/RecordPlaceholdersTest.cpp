#include "db/RecordPlaceholders.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "protocol/tests/RecordBufferTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

namespace {

// What the record buffer handed to its delegate while a test ran.
struct Calls {
    std::vector<int16_t> notedFields;
    int32_t placeholderReads = 0;
    int32_t placeholderWrites = 0;
    int32_t loads = 0;
};

class RecordPlaceholdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StructureDescription d;
        TableDescription t;
        t.name = "People";
        t.fields = {MakeField("Name", kFieldAlpha), MakeField("Age", kFieldInteger),
            MakeField("Notes", kFieldText), MakeField("Born", kFieldDate)};
        d.tables.push_back(t);
        fStructure = LoadDescription(d);
        ASSERT_NE(fStructure, nullptr);
        fDef = fStructure->TableDef(1);
        fSaved = &CurrentRecordBufferDelegate();
    }
    void TearDown() override { SetRecordBufferDelegate(*fSaved); }

    void Record()
    {
        SetRecordBufferDelegate(fRecording);
    }

    RecordBuffer* Placeholder(int32_t state)
    {
        auto* placeholder = new RecordBuffer;
        placeholder->state = state;
        placeholder->link = 7;
        placeholder->fieldCount = fDef->CountFields();
        return placeholder;
    }

    std::unique_ptr<VStructure> fStructure;
    VTableDef* fDef = nullptr;
    // A delegate that records every call; the cache answers every read of a
    // prefetched placeholder with the word 41 and takes every write, and a
    // load makes the record an empty one.
    class Recording final : public RecordBufferDelegate {
    public:
        explicit Recording(Calls* calls) : fCalls(calls) {}
        void NoteFieldUse(const VTableDef*, int16_t field) override { fCalls->notedFields.push_back(field); }
        bool ReadPlaceholderField(const VTableDef*, RecordBuffer*, int16_t, FieldValue* value) override
        {
            ++fCalls->placeholderReads;
            value->word = 41;
            return true;
        }
        bool WritePlaceholderField(const VTableDef*, const FieldValue&, RecordBuffer*, int16_t) override
        {
            ++fCalls->placeholderWrites;
            return true;
        }
        void LoadPlaceholder(const VTableDef* definition, RecordBuffer* buffer) override
        {
            ++fCalls->loads;
            RecordBuffer* empty = NewRecordBuffer(definition);
            *buffer = std::move(*empty);
            delete empty;
        }

    private:
        Calls* fCalls;
    };

    RecordBufferDelegate* fSaved = nullptr;
    Calls fCalls;
    Recording fRecording{&fCalls};
};

// The database layer hands the record buffer its delegate as soon as it is part
// of the program: a placeholder is fetched and the prefetcher learns the
// fields used, before anything else has run.
TEST_F(RecordPlaceholdersTest, TheLayerFillsTheTableAtStartUp)
{
    EXPECT_TRUE(RecordBufferDelegateSet());
}

// Every way into a record goes through the delegate: field reads and writes
// note the field (as given: a write that takes no before-image passes it
// negated), a prefetched placeholder's fields come from and go to the
// cache without loading it, a plain placeholder is loaded before it is read
// or packed, and a copy notes every field it copies.
TEST_F(RecordPlaceholdersTest, RecordAccessGoesThroughTheTable)
{
    Record();
    FieldValue value;

    RecordBuffer* prefetched = Placeholder(kRecordPrefetchedPlaceholder);
    GetRecordFieldValue(fDef, prefetched, 2, &value);
    EXPECT_EQ(value.word, 41);
    SetRecordFieldValue(fDef, prefetched, 2, value);
    EXPECT_EQ(fCalls.placeholderReads, 1);
    EXPECT_EQ(fCalls.placeholderWrites, 1);
    EXPECT_EQ(fCalls.loads, 0);
    EXPECT_EQ(prefetched->state, kRecordPrefetchedPlaceholder);
    ReleaseRecordBuffer(fDef, prefetched);

    RecordBuffer* plain = Placeholder(kRecordPlaceholder);
    EXPECT_GT(ComputePackedRecordSize(fDef, plain, -2), 0);
    EXPECT_EQ(fCalls.loads, 1);
    EXPECT_EQ(plain->state, kRecordLoaded);
    ReleaseRecordBuffer(fDef, plain);

    fCalls = Calls();
    RecordBuffer* record = NewRecordBuffer(fDef);
    value.word = 30;
    SetRecordFieldValue(fDef, record, -2, value);
    EXPECT_EQ(fCalls.notedFields, (std::vector<int16_t>{-2}));
    fCalls = Calls();
    RecordBuffer* copy = CloneRecordBuffer(fDef, record, false, false);
    ASSERT_NE(copy, nullptr);
    // The text field is not copied without its blocks; each other field is
    // read from the record and written to the copy.
    EXPECT_EQ(fCalls.notedFields, (std::vector<int16_t>{1, -1, 2, -2, 4, -4}));
    EXPECT_EQ(fCalls.placeholderReads + fCalls.placeholderWrites + fCalls.loads, 0);
    ReleaseRecordBuffer(fDef, copy);
    ReleaseRecordBuffer(fDef, record);
}

// With the null delegate, as in the server, a placeholder is an empty
// record: its fields read empty and it becomes a loaded record in place.
TEST_F(RecordPlaceholdersTest, AnEmptyTableMakesAPlaceholderAnEmptyRecord)
{
    ResetRecordBufferDelegate();
    for (int32_t state : {kRecordPlaceholder, kRecordPrefetchedPlaceholder}) {
        RecordBuffer* placeholder = Placeholder(state);
        FieldValue value;
        value.word = 9;
        GetRecordFieldValue(fDef, placeholder, 2, &value);
        EXPECT_EQ(value.word, 0);
        EXPECT_EQ(placeholder->state, kRecordLoaded);
        EXPECT_EQ(placeholder->dataSize, fDef->RecordSize());
        ReleaseRecordBuffer(fDef, placeholder);
    }
}

} // namespace
