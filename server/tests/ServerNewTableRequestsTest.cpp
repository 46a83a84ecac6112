// A new table (request 66) across the dispatcher, on a copy of the test
// structure: the table comes with its box, no fields and an empty name,
// the records open again for it, a structure that holds every table it may
// refuses one more, and a short payload is refused.
#include "server/ServerRecordRequests.h"
#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace ServerNewTableRequestsTest_local {

namespace {

constexpr int16_t kNewTableRequest = 66;

// Reads the word in this machine's order; the copy lets the offset be odd. If the two bytes do not
// both fit the result is 0, so an empty resource reads as a zero word.
int16_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    int16_t value = 0;
    if (at + 2 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

class NewTableRequestsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, PathOf("server/Records.structure"));
        // A store whose only structure file is the copy.
        fDispatcher.reset();
        // The dispatcher is built on a reference to the store, so the old one is dropped before
        // its store is replaced and the new one is made after the new store.
        fStore = std::make_unique<ServerResourceStore>();
        fDispatcher = std::make_unique<RequestDispatcher>(*fStore);
        ASSERT_EQ(fStore->AddFile(PathOf("server/Records.structure").c_str(), FourCC("BAS5"), &fRef), 0);
        fClient = fDispatcher->ConnectClient();
    }
    void TearDown() override
    {
        // The reverse of the set-up: what sits on the store goes first, and ServerTest, which was
        // set up first, is torn down last.
        fTransport.reset();
        fDispatcher.reset();
        fDatabase = ServedDatabase();
        ServerTest::TearDown();
    }
    DispatchResult NewTable(int32_t sides)
    {
        WireWriter w(fDispatcher->WireOrder() != HostByteOrder());
        const int16_t box[4] = { 70, 80, 180, 140 };
        // Only the first words of the box are sent: 4 sides give the full 8 bytes, 3 sides give 6
        // and so a short payload.
        for (int32_t i = 0; i < sides; ++i)
            w.PutS16(box[i]);
        DispatchResult result;
        const std::vector<uint8_t> payload = w.Bytes();
        fDispatcher->Dispatch(fClient, kNewTableRequest, payload.data(), int32_t(payload.size()), &result);
        return result;
    }
    std::vector<uint8_t> Resource(uint32_t type, int16_t id)
    {
        std::vector<uint8_t> data;
        uint32_t stamp = 0;
        EXPECT_EQ(fStore->Get(fRef, type, id, &data, &stamp), 0);
        return data;
    }
    int16_t TableCount() { return WordAt(Resource(kStructureDirectoryType, 0), kDirectoryTableCount); }

    int32_t fRef = 0;
    int16_t fClient = 0;
    ServedDatabase fDatabase;
};

} // namespace

TEST_F(NewTableRequestsTest, TheStructureGainsAnEmptyTableAndTheRecordsOpenForIt)
{
    ASSERT_EQ(OpenServedDatabase(*fStore, fRef, StoreLocation("server/Records.sqlite"), &fDatabase), 0);
    const int16_t before = fDatabase.structure->CountTables();
    int32_t reloads = 0;
    // The callback opens the database into a local and moves it over the member only once that
    // succeeded. A failed ASSERT ends just the callback and leaves the old database in place.
    fDispatcher->SetStructureReload([&] {
        ++reloads;
        ServedDatabase reopened;
        ASSERT_EQ(OpenServedDatabase(*fStore, fRef, StoreLocation("server/Records.sqlite"), &reopened), 0);
        fDatabase = std::move(reopened);
    });
    ASSERT_EQ(NewTable(4).error, 0);
    const int16_t table = int16_t(before + 1);
    EXPECT_EQ(TableCount(), table);
    EXPECT_GT(reloads, 0);
    ASSERT_EQ(fDatabase.structure->CountTables(), table);
    EXPECT_EQ(fDatabase.structure->TableDef(table)->CountFields(), 0);
    unsigned char name[32];
    fDatabase.structure->TableName(table, name);
    EXPECT_EQ(name[0], 0);
    const std::vector<uint8_t> directory = Resource(kStructureDirectoryType, 0);
    // Table numbers count from 1 and serve directly as the entry index, so the new table's entry
    // starts at the base plus table times the entry size.
    const int16_t definitionId =
        WordAt(directory, size_t(kDirectoryEntryBase + kDirectoryEntrySize * table + kDirectoryEntryDefId));
    const std::vector<uint8_t> definition = Resource(kTableDefinitionType, definitionId);
    EXPECT_EQ(WordAt(definition, kTableDefTableNumber), table);
    EXPECT_EQ(WordAt(definition, kTableDefRect), 70);
    // The box is four words, so offset 6 is its last side, sent as 140.
    EXPECT_EQ(WordAt(definition, kTableDefRect + 6), 140);
    EXPECT_EQ(Resource(kTableNameListType, 0).size(), size_t(kTableNameSize) * size_t(table));
    // Every other link hears of the new table.
    const int16_t other = fDispatcher->ConnectClient();
    ASSERT_EQ(NewTable(4).error, 0);
    EXPECT_GE(fDispatcher->CountNotices(other), 3);
}

TEST_F(NewTableRequestsTest, AFullStructureAndAShortPayloadAreRefused)
{
    EXPECT_EQ(NewTable(3).error, kServerErrBadPayload);
    const int16_t before = TableCount();
    // Each accepted request adds one table, so starting from the directory's count the loop ends
    // exactly at the limit. A refusal on the way ends the test and prints the count reached.
    for (int16_t count = before; count < kMaxTableCount; ++count)
        ASSERT_EQ(NewTable(4).error, 0) << count;
    EXPECT_EQ(TableCount(), kMaxTableCount);
    EXPECT_NE(NewTable(4).error, 0);
    EXPECT_EQ(TableCount(), kMaxTableCount);
}

} // namespace ServerNewTableRequestsTest_local
