// The structure synchronisation against a real kqserver: the client reads
// its structure from its server-backed copy of the structure file; the
// second link changes the structure on the server (a field added to a
// table, a table added); the next synchronisation brings both into the
// client's structure and every process's table states, keeping the current
// records, and costs nothing between two intervals.
#include "db/StructureSync.h"

#include "db/TableState.h"
#include "db/tests/SecondLinkSupport.h"

#include "tools/kqstructure/StructureText.h"

#include "structure/StructureWriter.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/util/BitFields.h"
#include "platform/toolbox/TbFiles.h"

#include <cstring>

namespace {

// The test structure with a field added to Cities and a third table.
const char* const kChangedStructure = R"(
table Customers
  field Name alpha indexed unique
  field Age integer
  field City longint -> Cities.Number auto-many
  field Notes text
  field Photo picture
  subtable Orders
    field Item alpha
    field "Unit price" real
  end
  form Input
  form List
end

table Cities
  field Number longint indexed
  field Name alpha
  field Founded date
  field Mayor alpha
end

table Countries
  field Code alpha
end
)";

constexpr int16_t kCountries = 3;
constexpr int16_t kCityMayor = 4;

class StructureSyncTest : public SecondLinkTest {
protected:
    void SetUp() override
    {
        SecondLinkTest::SetUp();
        if (HasFatalFailure())
            return;
        TbFSSpec spec = {};
        const OSErr specErr = TbNativePathToFSSpec((fFolder + "StructureCache").c_str(), &spec);
        ASSERT_TRUE(specErr == 0 || specErr == kTbFileNotFoundErr);
        fRefNum = OpenServerStructureFile(spec);
        ASSERT_NE(fRefNum, 0) << PseudoResError;
        fSource = std::make_unique<VPseudoStructureSource>(*PseudoFindResFile(fRefNum));
        ASSERT_EQ(VStructure::Load(*fSource, &fStructure), 0);
        SetDatabaseStructure(fStructure.get());
        SetStructureSyncSource(fStructure.get(), fSource.get());
    }
    void TearDown() override
    {
        SetStructureSyncSource(nullptr, nullptr);
        if (fSecondOpen)
            EndSecondLink();
        SetDatabaseStructure(nullptr);
        if (fRefNum != 0)
            PseudoCloseResFile(fRefNum, false);
        fStructure.reset();
        SecondLinkTest::TearDown();
    }

    // The second link writes the changed structure's resources that differ
    // on the server (request 26 over existing ones, 25 for new ones).
    void ChangeStructureOnServer()
    {
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(kChangedStructure, &description, &error), 0) << error;
        std::vector<StructureResource> resources;
        ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
        for (const StructureResource& resource : resources) {
            std::vector<uint8_t> held;
            const bool exists = fSource->GetResource(resource.type, resource.id, &held) == 0;
            if (exists && held == resource.data)
                continue;
            std::vector<uint8_t> payload(10);
            StoreI32(payload.data(), gServerStructureFileRef);
            std::memcpy(payload.data() + 4, &resource.type, 4);
            StoreI16(payload.data() + 8, resource.id);
            payload.insert(payload.end(), resource.data.begin(), resource.data.end());
            int16_t err = -1;
            AsSecond([&] {
                OwnedHandle reply(ServerRequest(exists ? req_writeres : req_addres, payload.data(),
                    int32_t(payload.size()), 0, 0));
                err = ServerRequestError();
            });
            ASSERT_EQ(err, 0) << "resource " << resource.id;
        }
    }

    int16_t fRefNum = 0;
    std::unique_ptr<VPseudoStructureSource> fSource;
    std::unique_ptr<VStructure> fStructure;
};

TEST_P(StructureSyncTest, TwoCallsWithinTheIntervalAskTheServerOnce)
{
    ForgetLastStructureSync();
    ClearSent();
    const int32_t runs = StructureSyncCount();
    SyncStructureDefinitions();
    SyncStructureDefinitionsB(0);
    SyncStructureDefinitionsC();
    EXPECT_EQ(CountSent(req_hello), 1);
    EXPECT_EQ(StructureSyncCount(), runs + 1);
    // Nothing changed: the tables and their definitions are the same objects.
    EXPECT_EQ(fStructure->CountTables(), 2);
}

TEST_P(StructureSyncTest, ChangeOnTheServerReachesEveryProcessKeepingCurrentRecords)
{
    const VTableDef* cities = fStructure->TableDef(kCities);
    ASSERT_EQ(cities->CountFields(), 3);
    ASSERT_TRUE(LoadCurrentRecord(1, kCities, false, false));
    FieldContextBlock* oldBlock = TableContextOfDef(cities);
    ASSERT_NE(oldBlock, nullptr);
    AsSecond([] { ASSERT_TRUE(LoadCurrentRecord(2, kCustomers, false, false)); });

    ChangeStructureOnServer();
    ClearSent();
    SyncStructureDefinitions();
    EXPECT_EQ(CountSent(req_hello), 0) << "within the interval: nothing";
    ForgetLastStructureSync();
    SyncStructureDefinitions();
    EXPECT_EQ(CountSent(req_hello), 1);

    ASSERT_EQ(fStructure->CountTables(), 3);
    unsigned char name[32];
    fStructure->TableName(kCountries, name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Countries");
    EXPECT_EQ(fStructure->TableDef(kCities), cities) << "the definition changed in place";
    EXPECT_EQ(cities->CountFields(), 4);

    // This process: the current record stays, the new field reads empty and
    // takes a value; the new table has a state.
    TableState* state = GetTableState(kCities);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->definition, cities);
    EXPECT_EQ(state->recordNumber, 1);
    EXPECT_EQ(CurrentAlpha(kCities, kCityName), "Rome");
    EXPECT_EQ(CurrentAlpha(kCities, kCityMayor), "");
    SetRecordFieldValue(cities, state->record, kCityMayor, AlphaValue("Gualtieri"));
    EXPECT_EQ(CurrentAlpha(kCities, kCityMayor), "Gualtieri");
    FieldContextBlock* block = TableContextOfDef(cities);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->entries.size(), 4u);
    TableState* countries = GetTableState(kCountries);
    ASSERT_NE(countries, nullptr);
    EXPECT_EQ(countries->definition, fStructure->TableDef(kCountries));
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCountries, false, false));
    EXPECT_EQ(GetTableState(kCountries)->record->fieldCount, 1);

    // The other process too.
    AsSecond([&] {
        ASSERT_NE(GetTableState(kCountries), nullptr);
        EXPECT_EQ(GetTableState(kCustomers)->recordNumber, 2);
        EXPECT_EQ(TableContextOfDef(cities)->entries.size(), 4u);
    });
    UnloadCurrentRecord(kCountries);

    // A state refitted once more keeps its overrides and record.
    FieldContextEntry* city = TableContextOfDef(cities)->Entry(kCityNumber);
    city->manyToOneOverride = kRelationManual;
    UpdateRecordBuffer(*state);
    EXPECT_EQ(TableContextOfDef(cities)->Entry(kCityNumber)->manyToOneOverride, kRelationManual);
    EXPECT_EQ(state->recordNumber, 1);
}

TEST_P(StructureSyncTest, DefinitionsAreFoundFromTheirSubtables)
{
    const VTableDef* customers = fStructure->TableDef(kCustomers);
    const VTableDef* orders = customers->Subtable(kCustomerOrders);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(FindTableDefContaining(customers, orders), customers);
    EXPECT_EQ(FindParentDef(orders), customers);
    EXPECT_EQ(FindParentDef(customers), nullptr);
    EXPECT_EQ(TableNumberOfDef(orders), kCustomers);
    EXPECT_EQ(TableNumberOfDef(fStructure->TableDef(kCities)), kCities);
    EXPECT_EQ(TableNumberOfDef(nullptr), 0);
    EXPECT_NE(FindSubtableContext(orders), nullptr);

    // Customers lead to Cities through their automatic relation.
    uint8_t set[32] = {};
    uint8_t visited[32] = {};
    BitFieldSet(set, kCities, kBitField256Size);
    EXPECT_TRUE(MarkReachableTables(set, visited, customers));
    EXPECT_FALSE(MarkReachableTables(set, visited, fStructure->TableDef(kCities)));
}

// The structure's resources are written here in this machine's order.
INSTANTIATE_TEST_SUITE_P(ByteOrders, StructureSyncTest, testing::Values(false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
