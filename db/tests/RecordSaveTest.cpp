// Saving records against a real kqserver, in either byte order: a new
// record takes the server's number, an update is stored, the access groups
// refuse with their messages, a record delivered read-only is never taken
// for saved, form handlers can stop a save, the related one-records are
// saved once each, and the server's own version of a record replaces the
// client's.
#include "db/RecordSave.h"

#include "db/DatabaseClientHooks.h"
#include "db/DatabaseHostDelegate.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/SecondLinkSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/RecordKeyRequests.h"
#include "protocol/StructureBytes.h"
#include "protocol/VTableDef.h"
#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The key a save went out with, read in the wire's order.
RecordKeyRequest SentKey(const std::vector<uint8_t>& payload, bool otherOrder)
{
    WireReader reader(payload.data(), int32_t(payload.size()), otherOrder);
    RecordKeyRequest key{0, 0};
    // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that returns a
    // value. A key that fails to decode marks the test as failed, and the caller still gets a key
    // to compare.
    EXPECT_TRUE(DecodeRecordKey(reader, int32_t(payload.size()), &key));
    return key;
}

// What the delegates below answer and record. A default-constructed state lets a save through:
// groups allow, no language error, no handler.
struct SaveHookState {
    bool allowed = true;
    int16_t languageError = 0;
    int32_t events = 0;
    // Borrowed from the fixture: SetUp points it at fReports, and the reset in TearDown makes it
    // null again. SaveClient writes through it without a check, so it must be set before anything
    // can report an error.
    std::vector<std::pair<int16_t, int16_t>>* reports = nullptr;
    // What a form handler does on the save event.
    std::function<void()> onEvent;
};
// At file scope because the two delegates are single objects outside the fixture; tests steer them
// by changing this state in the middle of a case.
SaveHookState sHook;

// The form and the language standing in: the save event counted (and its
// handler run), the language error kept in sHook.
class SaveHost final : public NullDatabaseHostDelegate {
public:
    void BroadcastFormEvent(void*, int16_t event) override
    {
        if (event == kFormEventRecordSave)
            ++sHook.events;
        // Only the count looks at the event code. The handler runs for whichever event is
        // broadcast, so a test that needs to know the save event arrived checks the count.
        if (sHook.onEvent)
            sHook.onEvent();
    }
    int16_t LanguageError() override { return sHook.languageError; }
    void ClearLanguageError() override { sHook.languageError = 0; }
};
SaveHost sSaveHost;

// The reports kept, the access groups answered by sHook.
class SaveClient final : public NullDatabaseClientDelegate {
public:
    void ReportErrorWithDetail(int16_t message, int16_t error, int16_t, int32_t) override
    {
        sHook.reports->emplace_back(message, error);
    }
    // One answer for whichever group is asked about, so a single flag refuses both creating and
    // modifying.
    bool IsUserInGroup(int16_t) override { return sHook.allowed; }
};
SaveClient sSaveClient;

class RecordSaveTest : public SecondLinkTest {
protected:
    void SetUp() override
    {
        SecondLinkTest::SetUp();
        // The fresh state has a null reports pointer, so it is pointed at fReports before the
        // client delegate that writes through it is installed.
        sHook = SaveHookState();
        sHook.reports = &fReports;
        SetDatabaseClientDelegate(sSaveClient);
        SetDatabaseHostDelegate(sSaveHost);
    }
    void TearDown() override
    {
        ResetDatabaseHostDelegate();
        // The failure flag is kept outside the fixture and would otherwise carry over into the
        // next test.
        SetRecordOperationFailed(false);
        sHook = SaveHookState();
        SecondLinkTest::TearDown();
    }

    // Needs a loaded record. SetRecordFieldValue is handed only the definition and the record
    // buffer, not the table state, so the modified flag is raised here by hand.
    void SetName(int16_t table, int16_t field, const char* name)
    {
        TableState* state = GetTableState(table);
        SetRecordFieldValue(state->definition, state->record, field, AlphaValue(name));
        state->modified = 1;
    }
    // The name of a stored record, read through a fresh load.
    std::string StoredAlpha(int32_t record, int16_t table, int16_t field)
    {
        // Unloading first drops the edited copy in memory, so the text returned comes from a new
        // load and not from what the test itself typed. The table is left with no current record,
        // so checks on its state have to come before this call.
        UnloadCurrentRecord(table);
        if (!LoadCurrentRecord(record, table, false, false))
            return "<none>";
        std::string text = CurrentAlpha(table, field);
        UnloadCurrentRecord(table);
        return text;
    }
    // The pointers lead into the vector passed in, which must outlive the result. That is why
    // tests that read a payload keep the requests in a local, while a temporary is enough for a
    // mere empty() check.
    std::vector<const SentRequest*> Saves(const std::vector<SentRequest>& sent) const
    {
        std::vector<const SentRequest*> saves;
        for (const SentRequest& request : sent)
            if (request.code == kReqSaveRecord)
                saves.push_back(&request);
        return saves;
    }
};

TEST_P(RecordSaveTest, NewRecordIsSentAsMinusThreeAndTakesTheServersNumber)
{
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCustomers, false, false));
    SetName(kCustomers, kCustomerName, "Zed");
    // Drops the requests made by the load, so those taken afterwards belong to the save.
    ClearSent();
    EXPECT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
    std::vector<SentRequest> sent = TakeRequests();
    ASSERT_EQ(Saves(sent).size(), 1u);
    // The reference stays valid after the temporary list of pointers is gone, since the payload
    // itself belongs to sent.
    const std::vector<uint8_t>& payload = Saves(sent)[0]->payload;
    EXPECT_EQ(SentKey(payload, GetParam()).record, kNewRecord);
    EXPECT_EQ(SentKey(payload, GetParam()).table, kCustomers);
    EXPECT_EQ(LoadI16(payload.data() + kSaveHeaderSize), 1) << "the image's marker, in the client's order";

    TableState* state = GetTableState(kCustomers);
    // Stored records are numbered from zero, so with kCustomerCount of them the numbers up to
    // kCustomerCount - 1 are taken and the next one equals the count.
    EXPECT_EQ(state->recordNumber, kCustomerCount) << "the lowest free number";
    EXPECT_EQ(state->modified, 0);
    EXPECT_FALSE(RecordOperationFailed());
    EXPECT_EQ(LastSaveError(), 0);
    EXPECT_EQ(StoredAlpha(kCustomerCount, kCustomers, kCustomerName), "Zed");
}

// A plug-in's save: a new record stored becomes the whole selection at
// its start; a refused one leaves the table's selection empty; an existing
// record keeps the selection.
TEST_P(RecordSaveTest, APlugInsSavedNewRecordIsTheSelectionAndARefusedOneEmptiesIt)
{
    struct Case {
        int32_t record;
        bool allowed;
        const char* name;   // names are unique
        bool saved;
        int32_t selectionAfter;
    };
    // The rows depend on their order. The first adds a customer, the second adds none, so
    // selecting all before the third finds kCustomerCount + 1 records, and saving the existing
    // record 3 must leave that selection as it is.
    const Case cases[] = {
        { kNewRecord, true, "Plug new", true, 1 },
        { kNewRecord, false, "Plug refused", false, 0 },
        { 3, true, "Plug three", true, kCustomerCount + 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        SCOPED_TRACE(c.allowed);
        ASSERT_EQ(SelectAllRecords(kCustomers), 0);
        TableState* state = GetTableState(kCustomers);
        // More than one record selected beforehand, so a size of 1 or 0 afterwards can only come
        // from the save.
        ASSERT_GT(state->selectionSize, 1);
        ASSERT_TRUE(LoadCurrentRecord(c.record, kCustomers, false, false));
        SetName(kCustomers, kCustomerName, c.name);
        sHook.allowed = c.allowed;
        EXPECT_EQ(SaveCurrentRecordForPlugin(kCustomers), c.saved);
        sHook.allowed = true;
        // The saved record is the only one selected, the first place.
        if (c.selectionAfter == 1) {
            EXPECT_EQ(state->selectionPosition, 0);
            EXPECT_EQ(GetSelectedRecordNumber(0, kCustomers), state->recordNumber);
            EXPECT_NE(state->recordNumber, kNewRecord);
        }
        SyncSelectionStates(kCustomers);
        EXPECT_EQ(state->selectionSize, c.selectionAfter);
        UnloadCurrentRecord(kCustomers);
        // A refused row must not hand its failure on to the next one.
        SetRecordOperationFailed(false);
    }
}

TEST_P(RecordSaveTest, UpdateIsStoredAndClearsModified)
{
    ASSERT_TRUE(LoadCurrentRecord(5, kCustomers, false, false));
    SetName(kCustomers, kCustomerName, "Renamed");
    EXPECT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
    EXPECT_EQ(GetTableState(kCustomers)->modified, 0);
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, 5);
    EXPECT_EQ(StoredAlpha(5, kCustomers, kCustomerName), "Renamed");
}

TEST_P(RecordSaveTest, AccessGroupsRefuseWithTheirMessagesAndSendNothing)
{
    // The groups give the same answer in both rows; whether the record is new or already stored
    // decides which message is reported.
    struct Case {
        int32_t record;
        int16_t message;
        int32_t numberAfter;
    };
    const Case cases[] = {
        { kNewRecord, kMessageCreateNotAllowed, kNewRecord },
        { 4, kMessageModifyNotAllowed, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Reports pile up across rows, and the check below expects exactly one.
        fReports.clear();
        ASSERT_TRUE(LoadCurrentRecord(c.record, kCustomers, false, false));
        SetName(kCustomers, kCustomerName, "Nope");
        ClearSent();
        // Refused only around the save itself, so the load before it and the cleanup after it run
        // with access granted.
        sHook.allowed = false;
        EXPECT_FALSE(SaveCurrentRecord(kCustomers, nullptr, false));
        sHook.allowed = true;
        EXPECT_TRUE(Saves(TakeRequests()).empty());
        ASSERT_EQ(fReports.size(), 1u);
        EXPECT_EQ(fReports[0], std::make_pair(c.message, kErrNotAllowed));
        EXPECT_EQ(GetTableState(kCustomers)->recordNumber, c.numberAfter);
        EXPECT_EQ(GetTableState(kCustomers)->modified, 0) << "refused by the groups: cleared, as reported";
        UnloadCurrentRecord(kCustomers);
    }
}

TEST_P(RecordSaveTest, ReadOnlyRecordIsReportedAndStaysModified)
{
    // The second link holds record 6; the first gets it read-only.
    AsSecond([] { ASSERT_TRUE(LoadCurrentRecord(6, kCustomers, false, false)); });
    ASSERT_TRUE(LoadCurrentRecord(6, kCustomers, false, false));
    // Without this the rest would exercise an ordinary save and prove nothing about read-only
    // records.
    ASSERT_EQ(GetTableState(kCustomers)->readOnly, 1);
    SetName(kCustomers, kCustomerName, "Lost?");
    ClearSent();
    EXPECT_FALSE(SaveCurrentRecord(kCustomers, nullptr, true));
    EXPECT_TRUE(Saves(TakeRequests()).empty());
    EXPECT_TRUE(RecordOperationFailed());
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_EQ(fReports[0], std::make_pair(kMessageSaveFailed, kErrRecordBusy));
    // Unlike a refusal by the access groups, which clears the flag, a busy record keeps it, and
    // the typed text stays in the buffer.
    EXPECT_EQ(GetTableState(kCustomers)->modified, 1) << "the edits are not taken for saved";
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "Lost?");

    // Once the other link lets go, a new load can store them.
    AsSecond([] { UnloadCurrentRecord(kCustomers); });
    // The read-only state belongs to the load that got it, so the record has to be unloaded and
    // loaded again. The first edit goes with it, which is why a new name is typed.
    UnloadCurrentRecord(kCustomers);
    ASSERT_TRUE(LoadCurrentRecord(6, kCustomers, false, false));
    ASSERT_EQ(GetTableState(kCustomers)->readOnly, 0);
    SetName(kCustomers, kCustomerName, "Kept");
    EXPECT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
    EXPECT_EQ(StoredAlpha(6, kCustomers, kCustomerName), "Kept");
}

TEST_P(RecordSaveTest, FormHandlerThatUnloadsOrReplacesTheRecordStopsTheSave)
{
    // Only its address matters: it stands for a form, and SaveHost ignores the pointer it is
    // given.
    int dummyForm = 0;
    const std::function<void()> handlers[] = {
        [] { UnloadCurrentRecord(kCustomers); },
        [] { (void)LoadCurrentRecord(9, kCustomers, false, false); },   // the save sees the change either way
    };
    for (size_t i = 0; i < std::size(handlers); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(LoadCurrentRecord(8, kCustomers, false, false));
        SetName(kCustomers, kCustomerName, "Changed");
        sHook.events = 0;
        sHook.onEvent = handlers[i];
        ClearSent();
        (void)SaveCurrentRecord(kCustomers, &dummyForm, false);   // the requests sent are checked
        // Shows that the handler had its chance, so the missing save request is the result of what
        // it did and not of a save that ended earlier.
        EXPECT_EQ(sHook.events, 1);
        EXPECT_TRUE(Saves(TakeRequests()).empty());
        // Removed before the cleanup, so that the handler can't act on the record again.
        sHook.onEvent = nullptr;
        UnloadCurrentRecord(kCustomers);
    }
    // Record 8 still has its old name, so neither round stored "Changed".
    EXPECT_EQ(StoredAlpha(8, kCustomers, kCustomerName), "C08");
}

// An error a method sets during the form's save event leaves the record
// and its related one unsaved and modified.
TEST_P(RecordSaveTest, RelatedOneRecordIsSavedOnceUnlessALanguageErrorIsPending)
{
    // The successful round has to come first: it stores "Rom", and the final check relies on the
    // failing round not replacing that with "Roma".
    for (bool errorInHandler : { false, true }) {
        SCOPED_TRACE(errorInHandler);
        // Customer 1 lives in city 20 (record 1), loaded by the automatic relation.
        ASSERT_TRUE(LoadCurrentRecord(1, kCustomers, true, false));
        TableState* city = GetTableState(kCities);
        ASSERT_EQ(city->loaded, 1);
        ASSERT_EQ(city->recordNumber, 1);
        SetName(kCities, kCityName, errorInHandler ? "Roma" : "Rom");
        SetName(kCustomers, kCustomerName, "Cy");
        int dummyForm = 0;
        // The error is raised inside the event and not before the save, so the save has to ask for
        // it after the form's handler has run.
        sHook.onEvent = [errorInHandler] { sHook.languageError = errorInHandler ? -1 : 0; };
        ClearSent();
        (void)SaveCurrentRecord(kCustomers, &dummyForm, true);   // the requests sent are checked
        std::vector<SentRequest> sent = TakeRequests();
        std::vector<const SentRequest*> saves = Saves(sent);
        // Two requests are the customer and its city, once each and in that order; a pending error
        // stops both.
        ASSERT_EQ(saves.size(), errorInHandler ? 0u : 2u);
        if (!errorInHandler) {
            EXPECT_EQ(SentKey(saves[0]->payload, GetParam()).table, kCustomers);
            EXPECT_EQ(SentKey(saves[1]->payload, GetParam()).table, kCities);
            EXPECT_EQ(city->modified, 0);
        } else {
            EXPECT_EQ(city->modified, 1);
            EXPECT_EQ(GetTableState(kCustomers)->modified, 1);
        }
        sHook.onEvent = nullptr;
        // Nothing here makes sure the save has cleared the error, so it is reset by hand before
        // the next use.
        sHook.languageError = 0;
        UnloadCurrentRecord(kCustomers);
        UnloadCurrentRecord(kCities);
    }
    EXPECT_EQ(StoredAlpha(1, kCities, kCityName), "Rom");
}

// The image of a city as a machine of the other byte order writes it.
std::vector<uint8_t> ForeignCityImage(std::vector<uint8_t> image)
{
    // Works on its own copy of the image. The layout it relies on is an eight-byte header with the
    // field count at offset 4, then four bytes per field (type in byte 0, data offset in bytes 2
    // and 3), then the data block. With three fields the block starts at 8 + 4 * 3 = 20.
    auto swap16 = [](uint8_t* p) { std::swap(p[0], p[1]); };
    // Read before the header is swapped; afterwards the count would be in the foreign order and
    // useless for the loop.
    int16_t count = LoadI16(image.data() + 4);
    for (int32_t at : { 0, 2, 4 })
        swap16(image.data() + at);
    uint8_t* block = image.data() + 8 + 4 * count;
    for (int16_t i = 0; i < count; ++i) {
        uint8_t* entry = image.data() + 8 + 4 * i;
        // Taken before the swap for the same reason: the offset is still needed to find the
        // field's data.
        int16_t offset = LoadI16(entry + 2);
        swap16(entry + 2);
        // Only longs and dates have their data turned round; the data of other types, such as the
        // name's text, is left as it is.
        if (entry[0] == kFieldLongInteger)
            std::reverse(block + offset, block + offset + 4);
        else if (entry[0] == kFieldDate)
            std::reverse(block + offset, block + offset + 6);
    }
    return image;
}

TEST_P(RecordSaveTest, StoredVersionFromTheServerReplacesTheClientsRecord)
{
    // The image's byte order varies independently of the link's, so with the test parameter four
    // combinations are covered.
    for (bool foreign : { false, true }) {
        SCOPED_TRACE(foreign);
        ASSERT_TRUE(LoadCurrentRecord(2, kCities, false, false));
        TableState* state = GetTableState(kCities);
        const int16_t stamp = state->record->stamp;
        SetName(kCities, kCityName, "Lima");
        // Field numbers start at one and the table at zero. The count is taken after SetName, so
        // it includes the client's own edit, and the replacement must leave it there.
        const int16_t nameChanges = state->record->fieldTable[kCityName - 1].changes;

        const VTableDef* def = Definition(kCities);
        // A separate buffer plays the server's version. Its name differs from the typed one only
        // in case, "LIMA" against "Lima", which is enough to tell which of the two the client ends
        // up with.
        RecordBuffer* stored = NewRecordBuffer(def);
        SetRecordFieldValue(def, stored, kCityNumber, LongValue(30));
        SetRecordFieldValue(def, stored, kCityName, AlphaValue("LIMA"));
        std::vector<uint8_t> image(size_t(ComputePackedRecordSize(def, stored, -2)));
        int32_t position = 0;
        ASSERT_EQ(PackRecord(def, stored, -1, image.data(), int32_t(image.size()), &position), 0);
        ReleaseRecordBuffer(def, stored);
        if (foreign)
            image = ForeignCityImage(image);
        ScriptedReply reply;
        reply.error = kSaveErrStoredChanged;
        // The body begins with four bytes holding 2, the number of the record loaded above, and
        // the packed image follows directly.
        reply.reply.resize(4);
        StoreI32(reply.reply.data(), 2);
        reply.reply.insert(reply.reply.end(), image.begin(), image.end());
        Script(kReqSaveRecord, reply);

        EXPECT_TRUE(SaveCurrentRecord(kCities, nullptr, false)) << "-4444 counts as success";
        EXPECT_EQ(LastSaveError(), kSaveErrStoredChanged);
        EXPECT_EQ(CurrentAlpha(kCities, kCityName), "LIMA");
        EXPECT_EQ(CurrentLong(kCities, kCityNumber), 30);
        // Values come from the server's image, while the stamp and the change count stay those of
        // the client's buffer.
        EXPECT_EQ(state->record->stamp, stamp);
        EXPECT_EQ(state->record->fieldTable[kCityName - 1].changes, nameChanges);
        EXPECT_EQ(state->recordNumber, 2);
        // This round's reply carries this round's image, so it is dropped before the next round.
        fScripts.clear();
        UnloadCurrentRecord(kCities);
    }
}

TEST_P(RecordSaveTest, ServerErrorIsReportedAndANewRecordStaysNew)
{
    Script(kReqSaveRecord, { -10520, false, {} });
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCustomers, false, false));
    SetName(kCustomers, kCustomerName, "Never");
    // True here doesn't mean stored: the server's refusal shows in LastSaveError, in the report
    // and in the number that stays kNewRecord.
    EXPECT_TRUE(CreateRecordOnServer(kCustomers));
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, kNewRecord);
    EXPECT_EQ(LastSaveError(), -10520);
    ASSERT_EQ(fReports.size(), 1u);
    EXPECT_EQ(fReports[0], std::make_pair(kMessageSaveFailed, int16_t(-10520)));
}

TEST(RequestBufferTest, AppendRefusesWhatDoesNotFitAndWritesNothing)
{
    // Zeroed so that the later look at bytes[6] can reveal a partly copied append.
    uint8_t bytes[8] = {};
    RequestBuffer buffer{ bytes, 8, 0 };
    const uint8_t six[6] = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(AppendRequestBytes(buffer, 6, six), 0);
    EXPECT_EQ(buffer.position, 6);
    // Six bytes used and six more would make twelve in a buffer of eight. The position stays at 6
    // and the free bytes stay untouched, so a smaller append can still follow.
    EXPECT_EQ(AppendRequestBytes(buffer, 6, six), kErrImageDoesNotFit);
    EXPECT_EQ(buffer.position, 6);
    EXPECT_EQ(bytes[6], 0);
    // A negative length must be refused by itself, since 6 - 1 would pass a plain check against
    // the capacity.
    EXPECT_EQ(AppendRequestBytes(buffer, -1, six), kErrImageDoesNotFit);
    // An exact fit is allowed: 6 + 2 fills the buffer to its eighth byte.
    EXPECT_EQ(AppendRequestBytes(buffer, 2, six), 0);
    EXPECT_EQ(buffer.position, 8);
}

// The bool is what GetParam returns and what SentKey takes as otherOrder. Each RecordSaveTest case
// runs once per value, while the RequestBufferTest case has no parameter and runs once.
INSTANTIATE_TEST_SUITE_P(ByteOrders, RecordSaveTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
