/*
 * Gives each database test a server process of its own on a temporary folder, with the client side
 * connected to it. SetUp builds the structure and records through the server's own store, closes
 * that store, starts the server, connects, and only then hooks in the interceptor and the
 * recording client. From there each request is logged in fSent and either answered from fScripts
 * or passed on to the server. TearDown takes it all apart and puts the global connection state
 * back, so one test cannot affect the next.
 */
#include "db/tests/DbServerTestSupport.h"

#include "db/DatabaseClientHooks.h"
#include "db/ProgressExchange.h"
#include "db/TableState.h"

#include "server/RecordStore.h"
#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/StructureWriter.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "transport/TcpComponent.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/ByteSwapDescription.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <filesystem>

namespace {

DbServerTest* sTest = nullptr;

// The size is computed first and the image allocated to fit. The record is released here, so the
// caller must not use it afterwards.
std::vector<uint8_t> PackedImage(const VTableDef* definition, RecordBuffer* record)
{
    std::vector<uint8_t> image(size_t(ComputePackedRecordSize(definition, record, -2)));
    int32_t position = 0;
    EXPECT_EQ(PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position), 0);
    ReleaseRecordBuffer(definition, record);
    return image;
}

} // namespace

// Stored as a length byte and characters. The length must fit in that byte, and the text in the
// value's alpha buffer; nothing is checked here.
FieldValue AlphaValue(const char* text)
{
    FieldValue value;
    value.alpha[0] = uint8_t(std::strlen(text));
    std::memcpy(value.alpha + 1, text, value.alpha[0]);
    return value;
}

FieldValue LongValue(int32_t number)
{
    FieldValue value;
    value.longValue = number;
    return value;
}

namespace {

// Scripted replies stand in for the server; everything else is logged and
// sent.
class ScriptingInterceptor : public RequestInterceptor {
public:
    std::vector<SentRequest>* sent = nullptr;
    std::map<int16_t, ScriptedReply>* scripts = nullptr;

    // True means that *result is the answer and the server never sees the request; false sends it
    // on. Both kinds are logged first. A script stays in the map after use, so it answers later
    // requests with the same code too.
    bool Intercept(int16_t code, const void* payload, int32_t length, RequestResult* result) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        sent->push_back({ code, std::vector<uint8_t>(bytes, bytes + (payload != nullptr ? length : 0)) });
        auto it = scripts->find(code);
        if (it == scripts->end())
            return false;
        // Without hasReply the handle stays null, which callers can tell from an empty reply, a
        // handle of size 0.
        OwnedHandle reply;
        if (it->second.hasReply) {
            reply.Reset(TbNewHandle(int32_t(it->second.reply.size())));
            if (reply && !it->second.reply.empty())
                std::memcpy(*reply.Get(), it->second.reply.data(), it->second.reply.size());
        }
        *result = RequestResult(it->second.error, std::move(reply));
        return true;
    }
};

// Lives as long as the program, while the lists it points to belong to one test. SetUp points it
// at them and TearDown unhooks it before they go.
ScriptingInterceptor sScripting;

} // namespace

void DbServerTest::SetUp()
{
    sTest = this;
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/kq-db-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fFolder = std::string(pattern) + "/";
    ConnectionByteOrder = kConnectionSameOrder;
    CreatePseudoResManager();
    // A test with its own structure text starts with empty tables; the others get the prepared
    // structure with cities and customers.
    if (!fStructureText.empty()) {
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(fStructureText, &description, &error), 0) << error;
        ASSERT_EQ(WriteStructureFile((fFolder + "Structure").c_str(), description, false, &error), 0) << error;
        ServerResourceStore files;
        int32_t ref = 0;
        ASSERT_EQ(files.AddFile((fFolder + "Structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(files, ref, fFolder + "Records.sqlite", &fDatabase), 0);
        // Closes the record file before the server opens the same one. The structure stays, since
        // the client side uses it until TearDown.
        fDatabase.store.reset();
    } else {
        std::filesystem::copy_file(KQ_TEST_STRUCTURE, fFolder + "Structure");
        // The records, written through the server's own store before it runs.
        ServerResourceStore files;
        int32_t ref = 0;
        ASSERT_EQ(files.AddFile((fFolder + "Structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(files, ref, fFolder + "Records.sqlite", &fDatabase), 0);
        const int32_t cityNumbers[] = { 10, 20, 30 };
        const char* cityNames[] = { "Oslo", "Rome", "Lima" };
        for (int32_t i = 0; i < 3; ++i) {
            const VTableDef* def = Definition(kCities);
            RecordBuffer* city = NewRecordBuffer(def);
            SetRecordFieldValue(def, city, kCityNumber, LongValue(cityNumbers[i]));
            SetRecordFieldValue(def, city, kCityName, AlphaValue(cityNames[i]));
            std::vector<uint8_t> image = PackedImage(def, city);
            int32_t number = -1;
            ASSERT_EQ(fDatabase.store->CreateRecord(kCities, image.data(), int32_t(image.size()), &number), 0);
        }
        // Ages count up from 0 and the cities take turns: customer 4 is "C04", aged 4, in city 20,
        // since 4 % 3 = 1.
        for (int32_t i = 0; i < kCustomerCount; ++i) {
            const VTableDef* def = Definition(kCustomers);
            RecordBuffer* customer = NewRecordBuffer(def);
            char name[8];
            std::snprintf(name, sizeof name, "C%02d", int(i));
            SetRecordFieldValue(def, customer, kCustomerName, AlphaValue(name));
            FieldValue age;
            age.word = int16_t(i);
            SetRecordFieldValue(def, customer, kCustomerAge, age);
            SetRecordFieldValue(def, customer, kCustomerCity, LongValue(cityNumbers[i % 3]));
            std::vector<uint8_t> image = PackedImage(def, customer);
            int32_t number = -1;
            ASSERT_EQ(fDatabase.store->CreateRecord(kCustomers, image.data(), int32_t(image.size()), &number),
                0);
        }
        fDatabase.store.reset();
    }

    // The swap descriptions must be there before the first exchange with a server of the other
    // order.
    if (OtherOrder()) {
        ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0);
    }
    std::vector<std::string> options = { "--folder", fFolder };
    if (OtherOrder())
        options.push_back("--other-order");
    fServer = std::make_unique<kqtest::KqServer>(options);
    ASSERT_NE(fServer->Port(), 0);
    RegisterRequestChannel();
    ASSERT_TRUE(LoadNetworkComponentsFrom(""));
    SetConnectionComponent(NetFindComponent(kNetKindTcp));
    SetNetWaitLimit(20000);
    ASSERT_EQ(kqtest::ConnectToKqServer(fServer->Port(), &fAddress), 0);
    // Connecting sets the order, so this confirms that the server really runs in the one the
    // parameter asks for.
    ASSERT_EQ(ConnectionByteOrder, OtherOrder() ? kConnectionOtherOrder : kConnectionSameOrder);

    // Hooked in after connecting, so the requests that open the connection do not appear in fSent.
    sScripting.sent = &fSent;
    sScripting.scripts = &fScripts;
    SetRequestInterceptor(&sScripting);

    fClient = std::make_unique<RecordingClient>(this);
    SetDatabaseClientDelegate(*fClient);
    SetDatabaseStructure(fDatabase.structure.get());
}

// Also runs when SetUp stopped halfway, hence the checks on the address, the server and the
// folder. The order is the reverse of the setup: users of an object go before the object itself.
void DbServerTest::TearDown()
{
    // The global structure pointer refers into fDatabase, which is emptied further down.
    SetDatabaseStructure(nullptr);
    ResetDatabaseClientDelegate();
    fClient.reset();
    SetRequestInterceptor(nullptr);
    RegisterRequestChannel();
    CloseServerConnection();
    // The address is freed through its network component, so this must come before the components
    // are unloaded.
    if (fAddress != nullptr)
        NetFreeAddress(fAddress, ConnectionComponent());
    SetServerAddress(nullptr);
    UnloadNetworkComponents();
    MainConnectionRecord() = ConnectionRecord();
    // The client has already hung up. A nonzero result from the server fails the test and shows
    // its log.
    if (fServer != nullptr) {
        EXPECT_EQ(fServer->Stop(), 0) << fServer->Log();
    }
    fServer.reset();
    UnloadByteSwapDescriptions();
    ConnectionByteOrder = kConnectionSameOrder;
    fDatabase = ServedDatabase();
    DisposePseudoResManager();
    if (!fFolder.empty())
        std::filesystem::remove_all(fFolder);
    sTest = nullptr;
}

const VTableDef* DbServerTest::Definition(int16_t table) const
{
    return fDatabase.structure->TableDef(table);
}

std::string DbServerTest::CurrentAlpha(int16_t table, int16_t field) const
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->record == nullptr)
        return "<none>";
    FieldValue value;
    GetRecordFieldValue(state->definition, state->record, field, &value);
    return std::string(reinterpret_cast<const char*>(value.alpha + 1), value.alpha[0]);
}

int32_t DbServerTest::CurrentLong(int16_t table, int16_t field) const
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->record == nullptr)
        return -999;
    FieldValue value;
    GetRecordFieldValue(state->definition, state->record, field, &value);
    return value.longValue;
}

// Hands over the log and leaves it empty, so later counts cover only what is sent from here on.
std::vector<SentRequest> DbServerTest::TakeRequests()
{
    std::vector<SentRequest> sent;
    sent.swap(fSent);
    return sent;
}

int32_t DbServerTest::CountSent(int16_t code) const
{
    int32_t count = 0;
    for (const SentRequest& request : fSent)
        count += request.code == code ? 1 : 0;
    return count;
}
