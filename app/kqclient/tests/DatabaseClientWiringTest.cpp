// The database client layer as the program wires it (the registration the
// program calls at start-up), on the sample application served by the
// built kqserver: the table's access groups are checked for the user who
// logged in (Bob, of the Clerks, is refused the Managers' Salaries by the
// client itself, Alice reads them), and the layer's reports, error word, OK
// variable, busy counts, array sort and progress exchange reach the
// language runtime and the shell; the dispatcher's field operations work on
// the current record.
#include "app/kqclient/DatabaseClientWiring.h"
#include "language/runtime/StructureDefinitions.h"

#include "process/ProcessScheduler.h"
#include "db/DatabaseClientHooks.h"
#include "protocol/RecordBuffer.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/TableState.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/InternalOperations.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "db/session/DatabaseOpening.h"

#include "structure/OpenStructure.h"
#include "structure/PasswordLogIn.h"
#include "structure/SecurityHooks.h"
#include "structure/tests/SecurityFakes.h"
#include "structure/UserAccess.h"
#include "structure/VSecurityManager.h"

#include "net/ClientFolders.h"
#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/ServerProgress.h"
#include "net/tests/KqServerProcess.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int16_t kCustomers = 1;
constexpr int16_t kOrders = 3;
constexpr int16_t kSalaries = 4;
constexpr int16_t kOrderTotal = 2;
constexpr int16_t kOrderNote = 5;
constexpr int16_t kCustomerName = 1;
constexpr int16_t kSalaryPerson = 1;
constexpr int16_t kSalaryAmount = 2;
// The sample's first group, the readers of the salaries.
constexpr int16_t kManagers = 1;

// The log-in dialog's answers and the requests sent.
struct Session {
    std::string user;
    std::string password;
    int32_t tries = 0;
    std::vector<int16_t> sent;
};
Session* sSession = nullptr;

// Logs the code of every request and lets it go to the server.
class LoggingInterceptor : public RequestInterceptor {
public:
    bool Intercept(int16_t code, const void*, int32_t, RequestResult*) override
    {
        sSession->sent.push_back(code);
        return false;
    }
};
LoggingInterceptor sLogging;

FieldValue Alpha(const char* text)
{
    FieldValue value;
    value.alpha[0] = uint8_t(std::strlen(text));
    std::memcpy(value.alpha + 1, text, value.alpha[0]);
    return value;
}

class DatabaseClientWiringTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-wiring-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fs::create_directories(fFolder + "/served/files");
        fs::create_directories(fFolder + "/data");
        for (const char* name : {"Structure", "Structure.users", "files/structure.res"})
            fs::copy_file(std::string(KQ_CHECKS_FOLDER) + "/" + name, fFolder + "/served/" + name);
        setenv("XDG_DATA_HOME", (fFolder + "/data").c_str(), 1);
        SetClientProgramFolder(nullptr);

        sSession = &fSession;
        CreatePseudoResManager();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fResources, -1);
        RegisterRequestChannel();
        SetRequestInterceptor(&sLogging);
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        SetNetWaitLimit(20000);
        RegisterDatabaseOpening();
        SecurityDialogRoutines dialogs;
        dialogs.runPasswordDialogPass = [](PasswordDialogState* state, void*) {
            if (sSession->tries++ > 0 || sSession->user.empty()) {
                state->cancelled = true;
                return;
            }
            state->selected = -1;
            for (size_t i = 0; i < state->listNames.size(); ++i)
                if (state->listNames[i] == sSession->user)
                    state->selected = int32_t(i);
            state->userName = sSession->user;
            state->password = sSession->password;
            state->accepted = true;
        };
        InstallSecurityDialogs(dialogs);

        // What the program registers.
        RegisterDatabaseClientHooks();

        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
    }

    void TearDown() override
    {
        UnregisterDatabaseClientHooks();
        Close();
        DisposeSecurityManager();
        SetServerAddress(nullptr);
        MainConnectionRecord() = ConnectionRecord();
        UnloadNetworkComponents();
        SetNetWaitLimit(5 * 60 * 1000);
        SetRequestInterceptor(nullptr);
        ResetSecurityDialogDelegate();
        ResetSecuritySettingsDelegate();
        SetDefaultUserNumber(0);
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0) << fServer->Log();
            fServer.reset();
        }
        if (fResources != -1)
            TbCloseResFile(fResources);
        DisposePseudoResManager();
        sSession = nullptr;
        LastLanguageError = 0;
        unsetenv("XDG_DATA_HOME");
        SetClientProgramFolder(nullptr);
        std::error_code error;
        fs::remove_all(fFolder, error);
    }

    // Opens the database as the user, as the program does.
    int16_t Open(const std::string& user, const std::string& password)
    {
        if (fAddress == nullptr && kqtest::ConnectToKqServer(fServer->Port(), &fAddress) != 0)
            return -1;
        fSession.user = user;
        fSession.password = password;
        fSession.tries = 0;
        ServerRecord record;
        const std::string address = "127.0.0.1:" + std::to_string(fServer->Port());
        record.address[0] = uint8_t(address.size());
        std::memcpy(record.address + 1, address.data(), address.size());
        record.kind = kNetKindTcp;
        record.addressRecord = fAddress;
        return OpenServerDatabase(record);
    }
    void Close()
    {
        CloseStructureAndLogin();
        if (fAddress != nullptr)
            NetFreeAddress(fAddress, ConnectionComponent());
        fAddress = nullptr;
    }
    int32_t CountSent(int16_t code) const
    {
        int32_t count = 0;
        for (int16_t sent : fSession.sent)
            count += sent == code ? 1 : 0;
        return count;
    }

    std::string fFolder;
    Session fSession;
    int16_t fResources = -1;
    std::unique_ptr<kqtest::KqServer> fServer;
    void* fAddress = nullptr;
};

TEST_F(DatabaseClientWiringTest, TheClientChecksTheTablesGroupForTheUserWhoLoggedIn)
{
    // Nobody logged in yet: a table without a group is open to the
    // process, one with a group is not.
    EXPECT_TRUE(DbIsUserInGroup(0));
    EXPECT_FALSE(DbIsUserInGroup(kManagers));

    // Alice, a manager, stores and reads a salary.
    ASSERT_EQ(Open("Alice", "alice-pw"), 0);
    EXPECT_TRUE(DbIsUserInGroup(0));
    EXPECT_TRUE(DbIsUserInGroup(kManagers));
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kSalaries, false, false));
    TableState* state = GetTableState(kSalaries);
    SetRecordFieldValue(state->definition, state->record, kSalaryPerson, Alpha("Alice"));
    FieldValue amount;
    amount.real = 5200.5;
    SetRecordFieldValue(state->definition, state->record, kSalaryAmount, amount);
    state->modified = 1;
    ASSERT_TRUE(SaveCurrentRecord(kSalaries, nullptr, false));
    const int32_t number = state->recordNumber;
    UnloadCurrentRecord(kSalaries);
    LastLanguageError = 0;
    ASSERT_TRUE(LoadCurrentRecord(number, kSalaries, false, false));
    GetRecordFieldValue(state->definition, state->record, kSalaryAmount, &amount);
    EXPECT_EQ(amount.real, 5200.5);
    EXPECT_EQ(LastLanguageError, 0);
    UnloadCurrentRecord(kSalaries);
    Close();

    // Bob, a clerk, is refused by the client's own check: nothing is asked
    // of the server, and the language error word says why.
    ASSERT_EQ(Open("Bob", "bob-pw"), 0);
    EXPECT_TRUE(DbIsUserInGroup(0)) << "no group: everybody";
    EXPECT_FALSE(DbIsUserInGroup(kManagers));
    LastLanguageError = 0;
    fSession.sent.clear();
    EXPECT_FALSE(LoadCurrentRecord(number, kSalaries, false, false));
    EXPECT_EQ(LastLanguageError, kErrNotAllowed);
    EXPECT_EQ(CountSent(kReqLoadRecord), 0);
    EXPECT_EQ(GetTableState(kSalaries)->loaded, 0);
    // A table without a group is his to use.
    LastLanguageError = 0;
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCustomers, false, false));
    state = GetTableState(kCustomers);
    SetRecordFieldValue(state->definition, state->record, kCustomerName, Alpha("Carmen"));
    state->modified = 1;
    ASSERT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
    const int32_t customer = state->recordNumber;
    UnloadCurrentRecord(kCustomers);
    ASSERT_TRUE(LoadCurrentRecord(customer, kCustomers, false, false));
    EXPECT_EQ(LastLanguageError, 0);
    UnloadCurrentRecord(kCustomers);
}

TEST_F(DatabaseClientWiringTest, ReportsAndCountsReachTheLanguageAndTheShell)
{
    ASSERT_EQ(Open("Alice", "alice-pw"), 0);
    struct Case {
        const char* what;
        void (*report)();
        int16_t word;
    };
    const Case cases[] = {
        {"error word", [] { DbSetLanguageError(kErrNotAllowed); }, kErrNotAllowed},
        {"run-time report", [] { DbReportRuntimeError(kMessageRecordOperation, -108); }, -108},
        {"detailed report", [] { DbReportErrorWithDetail(kMessageSaveFailed, kErrRecordBusy, kCustomers, 3); },
            kErrRecordBusy},
        {"failed load", [] { DbReportTableError(kMessageRecordLoad, -10502, kCustomers, 3); }, -10502},
    };
    for (const Case& c : cases) {
        LastLanguageError = 0;
        c.report();
        EXPECT_EQ(LastLanguageError, c.word) << c.what;
    }
    LastLanguageError = 0;

    // OK follows the layer's status.
    for (int16_t ok : {int16_t(1), int16_t(0)}) {
        DbUpdateOKVariable(ok);
        ValueCell cell;
        ResetCell(&cell);
        ASSERT_TRUE(GetVarRefValue(kProcessVariableKind, kOKVariableName, &cell, 0));
        // A new OK is a real; one declared Longint stays one.
        ASSERT_EQ(CellType(&cell), kCellReal);
        EXPECT_EQ(CellReal(&cell, kCellValueOffset), ok);
    }

    // The program-wide count of pending server operations is the shell's.
    const int16_t pending = CallInBlockCount;
    DbAdjustBusyCount(0, false);
    EXPECT_EQ(CallInBlockCount, pending + 1);
    DbAdjustBusyCount(0, true);
    EXPECT_EQ(CallInBlockCount, pending);
    EXPECT_EQ(DatabaseBusyCount(0), 0) << "the layer keeps no count of its own";

    // Arrays sort with the language's sort.
    ValueCell numbers;
    ResetCell(&numbers);
    SetCellType(&numbers, kCellLongintArray);
    SetCellLong(&numbers, kCellArrayLastOffset, 4);
    SetCellHandle(&numbers, kCellArrayBlockOffset, TbNewHandleClear(5 * 4));
    const int32_t unsorted[] = {0, 30, -2, 30, 7};
    std::memcpy(*CellHandle(&numbers, kCellArrayBlockOffset), unsorted, sizeof unsorted);
    DbSortArrayAscending(&numbers);
    int32_t sorted[5] = {};
    std::memcpy(sorted, *CellHandle(&numbers, kCellArrayBlockOffset), sizeof sorted);
    EXPECT_EQ(std::vector<int32_t>(sorted + 1, sorted + 5), (std::vector<int32_t>{-2, 7, 30, 30}));
    ClearValue(&numbers);

    // A query runs the server's progress exchange.
    const uint32_t exchanges = EndedProgressExchanges();
    const FieldValue name = Alpha("Nobody");
    AddQueryLine(kCustomers, 0, kCustomerName, kQueryIsEqual, &name, kQueryFirstLine, 0);
    EXPECT_EQ(RunQuery(kCustomers, 0), 0);
    EXPECT_EQ(EndedProgressExchanges(), exchanges + 1);
    EXPECT_EQ(LastLanguageError, 0);
}

// The dispatcher's field operations as compiled code calls them, on an
// order of the sample in memory: a field read into a cell that keeps its
// type, a field written, one character of the note read and replaced (a
// position outside the text changes nothing, and the field is still
// written back and the record marked modified).
TEST_F(DatabaseClientWiringTest, CompiledCodesFieldOperationsReadAndWriteTheCurrentRecord)
{
    ASSERT_EQ(Open("Alice", "alice-pw"), 0);
    // The structure the program shares with the language at its opening.
    SetOpenStructure(const_cast<VStructure*>(DatabaseStructure()));
    struct SharedStructure final : OpenStructureDefinitions {
        int16_t TableCount() override { return DatabaseStructure()->CountTables(); }
    };
    static SharedStructure structure;
    SetCodeStructureDelegate(structure);
    RegisterValueCellServices();
    RegisterInternalOperations();
    ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kOrders, false, false));
    TableState* state = GetTableState(kOrders);
    FieldValue note;
    note.block = TbNewHandle(3);
    std::memcpy(*note.block, "Abc", 3);
    note.blockLength = 3;
    SetRecordFieldValue(state->definition, state->record, kOrderNote, note);
    auto token = [](int16_t field) {
        std::vector<uint8_t> bytes(8, 0);
        bytes[0] = TokField;
        const int16_t table = kOrders;
        std::memcpy(bytes.data() + 2, &field, 2);
        std::memcpy(bytes.data() + 4, &table, 2);
        return bytes;
    };
    auto number = [](double value) {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, kCellReal);
        SetCellReal(&cell, kCellValueOffset, value);
        return cell;
    };
    auto run = [](int16_t operation, std::vector<void*> slots) {
        RunCommandHandler(operation, nullptr, nullptr, slots.data(), int16_t(slots.size()));
    };
    std::vector<uint8_t> total = token(kOrderTotal);
    std::vector<uint8_t> text = token(kOrderNote);

    // Written from a real, read into a long integer cell that stays one.
    ValueCell written = number(42);
    run(kOperationWriteField, {total.data(), &written});
    ValueCell read;
    ResetCell(&read);
    SetCellType(&read, kCellLongint);
    run(kOperationReadField, {total.data(), &read});
    EXPECT_EQ(CellType(&read), kCellLongint);
    EXPECT_EQ(CellLong(&read, kCellValueOffset), 42);

    // The note's first character, then one past its end (left as it was).
    ValueCell character;
    ResetCell(&character);
    ValueCell position = number(0);
    run(kOperationGetFieldChar, {text.data(), &character, &position});
    EXPECT_EQ(ValueToLong(&character), 65);
    position = number(3);
    run(kOperationGetFieldChar, {text.data(), &character, &position});
    EXPECT_EQ(ValueToLong(&character), 65);

    ValueCell code = number(122);
    position = number(1);
    run(kOperationSetFieldChar, {text.data(), &code, &position});
    state->modified = 0;
    position = number(10);
    run(kOperationSetFieldChar, {text.data(), &code, &position});
    EXPECT_EQ(state->modified, 1) << "written back even when no byte changed";
    FieldValue after;
    GetRecordFieldValue(state->definition, state->record, kOrderNote, &after);
    ASSERT_NE(after.block, nullptr);
    EXPECT_EQ(std::string(*after.block, size_t(after.blockLength)), "Azc");

    for (int16_t n = kInternalOperationFirst; n <= kInternalOperationLast; ++n)
        (void)RegisterCommandHandler(n, nullptr);   // the table as it was
    UnloadCurrentRecord(kOrders);
    ResetCodeStructureDelegate();
    ReleaseStructureDefinitions();
    SetOpenStructure(nullptr);
    Close();
}

} // namespace
