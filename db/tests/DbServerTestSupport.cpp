#include "db/tests/DbServerTestSupport.h"

#include "db/DatabaseClientHooks.h"
#include "db/ProgressExchange.h"
#include "db/TableState.h"

#include "server/RecordStore.h"
#include "server/ServerResourceStore.h"
#include "server/tools/StructureText.h"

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

Handle LoggingSend(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription, void* context)
{
    auto* test = static_cast<std::vector<SentRequest>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(payload);
    test->push_back({ code, std::vector<uint8_t>(bytes, bytes + (payload != nullptr ? length : 0)) });
    return sendxrequest(code, payload, length, sendDescription, replyDescription);
}

std::vector<uint8_t> PackedImage(const VTableDef* definition, RecordBuffer* record)
{
    std::vector<uint8_t> image(size_t(ComputePackedRecordSize(definition, record, -2)));
    int32_t position = 0;
    EXPECT_EQ(PackRecord(definition, record, -1, image.data(), int32_t(image.size()), &position), 0);
    ReleaseRecordBuffer(definition, record);
    return image;
}

} // namespace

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

// Scripted replies stand in for the server; everything else is logged and
// sent.
struct ScriptingContext {
    std::vector<SentRequest>* sent;
    std::map<int16_t, ScriptedReply>* scripts;
    int16_t lastError = 0;
};

namespace {

ScriptingContext sScripting;

Handle ScriptedSend(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription, void* context)
{
    auto* scripting = static_cast<ScriptingContext*>(context);
    auto it = scripting->scripts->find(code);
    if (it == scripting->scripts->end()) {
        Handle reply = LoggingSend(code, payload, length, sendDescription, replyDescription, scripting->sent);
        scripting->lastError = GetClientError();
        return reply;
    }
    const auto* bytes = static_cast<const uint8_t*>(payload);
    scripting->sent->push_back({ code, std::vector<uint8_t>(bytes, bytes + (payload != nullptr ? length : 0)) });
    scripting->lastError = it->second.error;
    if (!it->second.hasReply)
        return nullptr;
    Handle reply = TbNewHandle(int32_t(it->second.reply.size()));
    if (reply != nullptr && !it->second.reply.empty())
        std::memcpy(*reply, it->second.reply.data(), it->second.reply.size());
    return reply;
}

int16_t ScriptedError(void* context)
{
    return static_cast<ScriptingContext*>(context)->lastError;
}

int16_t ScriptedReceive(void* buffer, int32_t length, void*)
{
    return ReceiveFromServer(buffer, length);
}

} // namespace

void DbServerTest::SetUp()
{
    sTest = this;
    char pattern[] = "/tmp/kq-db-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fFolder = std::string(pattern) + "/";
    ConnectionByteOrder = kConnectionSameOrder;
    CreatePseudoResManager();
    if (!fStructureText.empty()) {
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(fStructureText, &description, &error), 0) << error;
        ASSERT_EQ(WriteStructureFile((fFolder + "Structure").c_str(), description, false, &error), 0) << error;
        ServerResourceStore files;
        int32_t ref = 0;
        ASSERT_EQ(files.AddFile((fFolder + "Structure").c_str(), FourCC("BAS5"), &ref), 0);
        ASSERT_EQ(OpenServedDatabase(files, ref, fFolder + "Records.sqlite", &fDatabase), 0);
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
    ASSERT_EQ(ConnectionByteOrder, OtherOrder() ? kConnectionOtherOrder : kConnectionSameOrder);

    sScripting = ScriptingContext{ &fSent, &fScripts, 0 };
    ServerRequestHooks hooks;
    hooks.send = &ScriptedSend;
    hooks.lastError = &ScriptedError;
    hooks.receive = &ScriptedReceive;
    hooks.context = &sScripting;
    SetServerRequestHooks(hooks);

    DatabaseClientHooks db;
    db.reportErrorWithDetail = [](int16_t message, int16_t error, int16_t, int32_t, void* context) {
        static_cast<DbServerTest*>(context)->fReports.emplace_back(message, error);
    };
    db.reportTableError = db.reportErrorWithDetail;
    db.reportRuntimeError = [](int16_t message, int16_t error, void* context) {
        static_cast<DbServerTest*>(context)->fReports.emplace_back(message, error);
    };
    db.updateOKVariable = [](int16_t ok, void* context) {
        static_cast<DbServerTest*>(context)->fOKUpdates.push_back(ok);
    };
    db.context = this;
    if (fWithProgressExchange)
        InstallServerProgressExchange(&db);
    SetDatabaseClientHooks(db);
    SetDatabaseStructure(fDatabase.structure.get());
}

void DbServerTest::TearDown()
{
    SetDatabaseStructure(nullptr);
    SetDatabaseClientHooks({});
    RegisterRequestChannel();
    CloseServerConnection();
    if (fAddress != nullptr)
        NetFreeAddress(fAddress, ConnectionComponent());
    SetServerAddress(nullptr);
    UnloadNetworkComponents();
    MainConnectionRecord() = ConnectionRecord();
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
