// The runtime services through recording hooks: the process table's
// tear-down order, shutdown, modal sections, other live processes, typed
// value copies by type, the current user's name, running with the program's
// resource file, the slot initialisation and the shell's mode questions.
// The method-list count is tested against the development server.
#include "framework/files/RuntimeServices.h"

#include "framework/core/ResourceHelperHooks.h"
#include "framework/util/RuntimeServiceHooks.h"

#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace RuntimeServicesTest_local {

namespace {

// What the hooks answer and what they record. A test sets the fields, calls the service and
// compares the log. The fixture owns one World per test, so no answer or log entry carries over to
// the next.
struct World {
    std::string log;
    int16_t current = 0;
    int16_t front = 0;
    int16_t special = 0;
    // The modal test counts sections down with marker 0; with -1 it expects the count to stay as
    // it was.
    int16_t marker = -1;
    bool hasModeHandle = false;
    int8_t modeByte = 0;
    bool modeSwitch = false;
    // The two bytes are tested apart: ProcessHasContextFlags with the first, ShellModeAllows with
    // the second.
    uint8_t contextFlags[2] = { 0, 0 };
    bool passwords = false;
    // Owned by the test. TearDown disposes what is left here, so a test that disposes the record
    // itself must store a new one or null.
    Handle userRecord = nullptr;
    std::vector<int16_t> listUsers;      // user number of list entry i + 1
    // Runs parallel to listUsers and needs the same length, because the name hook indexes it
    // without a bounds check.
    std::vector<std::string> listNames;
    int16_t programFile = -1;

    // Puts one space between entries and none at either end, so a test can compare the whole log
    // with a single string.
    void Add(const std::string& entry)
    {
        if (!log.empty())
            log += ' ';
        log += entry;
    }
};

// The hooks are lambdas without captures, so they reach the running test's World through this
// pointer. It is valid only between SetUp and TearDown.
World* sWorld = nullptr;

// Leaves terminateApplication at its default; the shutdown test depends on that for its first half
// and sets the hook itself for the second.
RuntimeServiceHooks WorldHooks()
{
    RuntimeServiceHooks hooks = {};
    hooks.specialProcess = [](void*) { return sWorld->special; };
    hooks.restorePatchedTrap = [](void*) { sWorld->Add("trap"); };
    hooks.shutdownSchedulerEvents = [](void*) { sWorld->Add("events"); };
    hooks.processTableCount = [](void*) -> int16_t { return 3; };
    // Slot 1 of the three is empty, which is why the tear-down log shows two records and not
    // three. The array is static so that the addresses stay valid after the call.
    hooks.processRecordAt = [](int16_t index, void*) -> void* {
        static int records[3];
        return index == 1 ? nullptr : &records[index];
    };
    hooks.disposeProcessRecord = [](void*, void*) { sWorld->Add("record"); };
    hooks.disposeProcessTable = [](void*) { sWorld->Add("table"); };
    hooks.schedulerFinalCleanup = [](void*) { sWorld->Add("cleanup"); };
    hooks.modalSectionMarker = [](void*) { return sWorld->marker; };
    hooks.clearShellModalFlag = [](void*) { sWorld->Add("clearModal"); };
    // The mode is written even when the answer is false, so the tests can show that a mode byte
    // without a handle is ignored.
    hooks.shellModeByte = [](int8_t* mode, void*) {
        *mode = sWorld->modeByte;
        return sWorld->hasModeHandle;
    };
    hooks.shellModeSwitch = [](void*) { return sWorld->modeSwitch; };
    hooks.languageContextFlags = [](int16_t, uint8_t flags[2], void*) {
        flags[0] = sWorld->contextFlags[0];
        flags[1] = sWorld->contextFlags[1];
        return true;
    };
    hooks.passwordSystemOn = [](void*) { return sWorld->passwords; };
    hooks.userOrGroupRecord = [](int16_t, void*) { return sWorld->userRecord; };
    // List indexes start at 1, and 0 marks the end: with three users, index 4 answers 0.
    hooks.userNumberOfListIndex = [](int16_t index, void*) -> int16_t {
        return size_t(index) <= sWorld->listUsers.size() ? sWorld->listUsers[size_t(index - 1)] : 0;
    };
    // Writes a Pascal string, the length byte first and no terminating zero: "Operator" becomes 8
    // followed by its eight characters.
    hooks.userListEntryName = [](int16_t index, unsigned char* name, void*) {
        const std::string& text = sWorld->listNames[size_t(index - 1)];
        name[0] = uint8_t(text.size());
        std::memcpy(name + 1, text.data(), text.size());
        return true;
    };
    hooks.programResFile = [](void*) { return sWorld->programFile; };
    hooks.toolboxSlotInit = [](int32_t value, int16_t slot, void*) {
        sWorld->Add(std::to_string(value) + ":" + std::to_string(slot));
    };
    return hooks;
}

SchedulerHooks WorldScheduler()
{
    SchedulerHooks hooks;
    hooks.currentProcess = [](void*) { return sWorld->current; };
    hooks.frontProcess = [](void*) { return sWorld->front; };
    // An unknown process answers false and leaves both out values untouched, so a caller may read
    // them only after true.
    hooks.processState = [](int16_t process, bool* ended, bool* active, void*) {
        // Processes 1 to 9 exist; 5 has ended; 6 lacks the active mark.
        if (process < 1 || process > 9)
            return false;
        *ended = process == 5;
        *active = process != 6;
        return true;
    };
    hooks.checkTimeSlice = [](void*) { sWorld->Add("slice"); };
    return hooks;
}

class RuntimeServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the hooks are installed, because they dereference the pointer as soon as they
        // are called.
        sWorld = &fWorld;
        SetSchedulerHooks(WorldScheduler());
        SetRuntimeServiceHooks(WorldHooks());
        // This count is a global that outlives a test, so it is cleared both here and in TearDown.
        gModalSectionCount = 0;
    }

    void TearDown() override
    {
        // The hooks go before sWorld is cleared; otherwise a late call would go through a null
        // pointer.
        SetRuntimeServiceHooks(RuntimeServiceHooks {});
        SetResourceHelperHooks(ResourceHelperHooks {});
        SetSchedulerHooks({});
        gModalSectionCount = 0;
        if (fWorld.userRecord != nullptr)
            TbDisposeHandle(fWorld.userRecord);
        sWorld = nullptr;
    }

    World fWorld;
};

// Takes the length from the first byte, so the text needs no terminating zero.
std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// --- processes and shutdown ---

TEST_F(RuntimeServicesTest, DisposesTheProcessTableInOrder)
{
    // The patched trap and the events go first, then the two records that exist, then the table
    // that listed them, and the scheduler's cleanup last.
    DisposeAllProcesses();
    EXPECT_EQ(fWorld.log, "trap events record record table cleanup");
}

TEST_F(RuntimeServicesTest, DisposingWithoutAScheduler)
{
    SetRuntimeServiceHooks(RuntimeServiceHooks {});
    DisposeAllProcesses();
    EXPECT_EQ(fWorld.log, "");
}

TEST_F(RuntimeServicesTest, ShutdownEndsTheProgram)
{
    // EXPECT_EXIT runs the call in a child process, so the test itself survives. What the child
    // adds to the log is lost here, which leaves the exit code and stderr to check. Without a
    // terminate hook the code is 0.
    EXPECT_EXIT(ShutdownFrameworkAndQuit(), testing::ExitedWithCode(0), "");
    RuntimeServiceHooks hooks = WorldHooks();
    hooks.terminateApplication = [](void*) {
        // EXPECT_EXIT matches its pattern against the child's stderr. The code 3 tells the hook's
        // exit from the default exit with 0.
        std::fputs("terminated\n", stderr);
        _exit(3);
    };
    SetRuntimeServiceHooks(hooks);
    EXPECT_EXIT(ShutdownFrameworkAndQuit(), testing::ExitedWithCode(3), "terminated");
}

struct ModalCase {
    int16_t marker;
    int16_t countBefore;
    int16_t countAfter;
    const char* log;
};

TEST_F(RuntimeServicesTest, EndsAModalSection)
{
    // With marker 0 the count goes down by one but not below 0, and the shell's flag is cleared
    // only on the step from 1 to 0. With marker -1 the count stays 1. The time slice is checked in
    // all four cases.
    const ModalCase cases[] = {
        { 0, 2, 1, "slice" },
        { 0, 1, 0, "clearModal slice" },
        { 0, 0, 0, "slice" },
        { -1, 1, 1, "slice" },
    };
    for (const ModalCase& c : cases) {
        fWorld.log.clear();
        fWorld.marker = c.marker;
        gModalSectionCount = c.countBefore;
        EndProcessModalSection();
        EXPECT_EQ(gModalSectionCount, c.countAfter) << c.marker << "/" << c.countBefore;
        EXPECT_EQ(fWorld.log, c.log) << c.marker << "/" << c.countBefore;
    }
}

TEST_F(RuntimeServicesTest, TellsOtherLiveProcesses)
{
    fWorld.current = 2;
    fWorld.front = 3;
    fWorld.special = 4;
    // Current process 2, front process 3 and special process 4 are excluded by their role, 5
    // because it has ended and 6 because it is not active. 12 and 0 do not exist. That leaves 1
    // and 7.
    const struct {
        int16_t process;
        bool live;
    } cases[] = {
        { 1, true }, { 2, false }, { 3, false }, { 4, false }, { 5, false }, { 6, false },
        { 7, true }, { 12, false }, { 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOtherLiveProcess(c.process), c.live) << c.process;
    SetSchedulerHooks({});
    EXPECT_FALSE(IsOtherLiveProcess(1)) << "without a scheduler no other process exists";
}

// --- typed value records ---

struct CopyCase {
    uint8_t type;
    uint8_t flagByte;      // written at byte 38 of the source
    int32_t copiedEnd;     // bytes 0 .. copiedEnd - 1 are copied, the rest not
};

TEST_F(RuntimeServicesTest, CopiesTypedValuesByType)
{
    // The type decides how many leading bytes are copied. For 9, 26 and 35 byte 38 decides too: 0
    // copies 41 bytes, a non-zero value 39. The 7 shows that values other than 1 count as set.
    const CopyCase cases[] = {
        { 0, 1, 3 }, { 1, 1, 10 }, { 13, 1, 10 },
        { 9, 0, 41 }, { 9, 1, 39 }, { 26, 0, 41 }, { 35, 7, 39 },
        { 11, 1, 34 }, { 22, 1, 34 }, { 36, 1, 34 },
        { 23, 1, 86 }, { 27, 1, 86 },
        { 8, 1, kTypedValueRecordSize }, { 10, 1, kTypedValueRecordSize },
        { 37, 1, kTypedValueRecordSize }, { 255, 1, kTypedValueRecordSize },
        { 4, 1, 2 }, { 12, 1, 2 }, { 30, 1, 2 },
    };
    for (const CopyCase& c : cases) {
        TypedValueRecord source;
        TypedValueRecord destination;
        for (int32_t i = 0; i < kTypedValueRecordSize; ++i)
            source.bytes[i] = uint8_t(i * 7 + 3);
        // The type and the flag are stored after the pattern, which would otherwise overwrite
        // them.
        source.bytes[0] = c.type;
        source.bytes[38] = c.flagByte;
        // The filler shows which destination bytes were left alone: type 0 must change bytes 0 to
        // 2 and leave 0xEE from byte 3 on.
        std::memset(destination.bytes, 0xEE, sizeof destination.bytes);
        CopyTypedValue(&source, &destination);
        for (int32_t i = 0; i < kTypedValueRecordSize; ++i) {
            uint8_t expected = i < c.copiedEnd ? source.bytes[i] : uint8_t(0xEE);
            ASSERT_EQ(destination.bytes[i], expected) << "type " << int(c.type) << " byte " << i;
        }
    }
}

TEST_F(RuntimeServicesTest, CopiesACountedRecordByItsCount)
{
    TypedValueRecord source = {};
    source.bytes[0] = 3;
    // The first value is the count, the other four are the elements.
    int16_t values[5] = { 4, 11, 22, 33, 44 };
    std::memcpy(source.bytes + kTypedValueCountOffset, values, sizeof values);
    source.bytes[kTypedValueElementsOffset + 8] = 0x55;   // a fifth element, not counted
    TypedValueRecord destination;
    std::memset(destination.bytes, 0xEE, sizeof destination.bytes);
    CopyTypedValue(&source, &destination);
    // Four elements of two bytes end at byte 12, so the first twelve bytes match and byte 12 still
    // holds the filler.
    EXPECT_EQ(std::memcmp(destination.bytes, source.bytes, 12), 0);
    EXPECT_EQ(destination.bytes[12], 0xEE);

    // A count one above the maximum is not cut down to it: the copy gets count 0 and no elements.
    int16_t tooMany = kTypedValueMaxElements + 1;
    std::memcpy(source.bytes + kTypedValueCountOffset, &tooMany, sizeof tooMany);
    std::memset(destination.bytes, 0xEE, sizeof destination.bytes);
    CopyTypedValue(&source, &destination);
    int16_t copied;
    std::memcpy(&copied, destination.bytes + kTypedValueCountOffset, sizeof copied);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(destination.bytes[kTypedValueElementsOffset], 0xEE);
}

TEST_F(RuntimeServicesTest, CopiesATextAsANewHandle)
{
    TypedValueRecord source = {};
    source.bytes[0] = 2;
    source.bytes[1] = 9;
    int16_t length = 5;
    std::memcpy(source.bytes + kTypedValueTextLengthOffset, &length, sizeof length);
    Handle text = nullptr;
    ASSERT_EQ(TbPtrToHand("hello", &text, 5), 0);
    // The record holds the handle as raw bytes, so it is stored and read with memcpy, which needs
    // no alignment.
    std::memcpy(source.bytes + kTypedValueTextHandleOffset, &text, sizeof text);

    TypedValueRecord destination = {};
    CopyTypedValue(&source, &destination);
    Handle copy;
    std::memcpy(&copy, destination.bytes + kTypedValueTextHandleOffset, sizeof copy);
    EXPECT_EQ(destination.bytes[1], 9);
    ASSERT_NE(copy, nullptr);
    // The text is duplicated, not shared. Source and copy each have their own handle, and both
    // must be disposed.
    EXPECT_NE(copy, text);
    EXPECT_EQ(std::string(*copy, size_t(TbGetHandleSize(copy))), "hello");
    EXPECT_EQ(std::memcmp(destination.bytes + 2, &length, 2), 0);
    TbDisposeHandle(copy);
    TbDisposeHandle(text);
}

// --- users ---

Handle UserRecord(const std::string& name, int32_t size)
{
    Handle record = TbNewHandleClear(size);
    std::vector<uint8_t> bytes(size_t(size), 0);
    // The full name length is announced even when the record is too short for the name; the
    // short-record case needs this mismatch. The size must be at least 5, or the subtraction in
    // the next line would wrap.
    bytes[4] = uint8_t(name.size());
    std::memcpy(bytes.data() + 5, name.data(), std::min(name.size(), size_t(size - 5)));
    std::memcpy(*record, bytes.data(), size_t(size));
    return record;
}

TEST_F(RuntimeServicesTest, NamesTheCurrentUserFromTheUserRecord)
{
    // With passwords on the name comes from the user record; with them off it comes from the user
    // list.
    fWorld.passwords = true;
    fWorld.userRecord = UserRecord("Designer", 64);
    unsigned char name[256];
    GetCurrentUserName(name);
    EXPECT_EQ(Text(name), "Designer");

    // Disposed before the field is overwritten, since the field is the only reference to the
    // record.
    TbDisposeHandle(fWorld.userRecord);
    std::string longName(120, 'x');
    fWorld.userRecord = UserRecord(longName, 200);
    GetCurrentUserName(name);
    EXPECT_EQ(Text(name), std::string(kUserNameMaxLength, 'x'));

    // A record too short for the name it announces gives what it holds.
    TbDisposeHandle(fWorld.userRecord);
    // Nine bytes leave four after the five ahead of the name, so only "Desi" fits although the
    // length byte says 8.
    fWorld.userRecord = UserRecord("Designer", 9);
    GetCurrentUserName(name);
    EXPECT_EQ(Text(name), "Desi");

    TbDisposeHandle(fWorld.userRecord);
    // Null serves twice: it is the case of a missing record, and it keeps TearDown from disposing
    // the handle again.
    fWorld.userRecord = nullptr;
    GetCurrentUserName(name);
    EXPECT_EQ(Text(name), "");
}

TEST_F(RuntimeServicesTest, NamesTheCurrentUserFromTheListWithoutPasswords)
{
    ResourceHelperHooks users = {};
    users.currentUserNumber = [](void*) -> int16_t { return 7; };
    SetResourceHelperHooks(users);
    // User 7 is list entry 2, so the name must come from entry 2 as well, "Operator".
    fWorld.listUsers = { 3, 7, 9 };
    fWorld.listNames = { "Admin", "Operator", "Guest" };
    unsigned char name[256];
    GetCurrentUserName(name);
    EXPECT_EQ(Text(name), "Operator");

    // User 7 is no longer listed. The search meets the 0 at index 3 and the name comes back empty.
    fWorld.listUsers = { 3, 9 };
    fWorld.listNames = { "Admin", "Guest" };
    GetCurrentUserName(name);
    EXPECT_EQ(Text(name), "");
}

// --- routines ---

TEST_F(RuntimeServicesTest, RunsARoutineWithTheProgramFileCurrent)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // literal.
    char pattern[] = "/tmp/kq-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = std::string(pattern) + "/";
    int16_t saved = TbCurResFile();
    TbCreateResFile((folder + "Program.rsrc").c_str());
    TbCreateResFile((folder + "Other.rsrc").c_str());
    int16_t program = TbOpenResFile((folder + "Program.rsrc").c_str());
    int16_t other = TbOpenResFile((folder + "Other.rsrc").c_str());
    ASSERT_NE(program, -1);
    ASSERT_NE(other, -1);
    // The file opened last is the current one. The checks below need this start, with a current
    // file that is not the program's.
    ASSERT_EQ(TbCurResFile(), other);

    // Static, because the lambda is passed as a plain function pointer and so cannot capture a
    // local.
    static int16_t seen;
    auto note = [](void* argument) {
        seen = TbCurResFile();
        *static_cast<int*>(argument) += 1;
    };
    int calls = 0;
    fWorld.programFile = program;
    CallWithResFile(&calls, note);
    // The program's file is current only while the routine runs; afterwards the earlier file is
    // current again.
    EXPECT_EQ(seen, program);
    EXPECT_EQ(TbCurResFile(), other);

    // With no program file the routine still runs, under whichever file is current.
    fWorld.programFile = -1;
    CallWithResFile(&calls, note);
    EXPECT_EQ(seen, other);
    CallRoutine(&calls, note);
    EXPECT_EQ(calls, 3);
    // A null routine is accepted and nothing is called; the test only needs both calls to return.
    CallWithResFile(&calls, nullptr);
    CallRoutine(&calls, nullptr);

    TbCloseResFile(other);
    TbCloseResFile(program);
    // -1 means no resource file was current before the test, so there is none to go back to.
    if (saved != -1)
        TbUseResFile(saved);
    std::filesystem::remove_all(folder);
}

TEST_F(RuntimeServicesTest, InitialisesFourToolboxSlots)
{
    ToolboxInitFourSlots(42);
    EXPECT_EQ(fWorld.log, "42:0 42:1 42:2 42:3");
}

// --- the shell's mode ---

struct ModeCase {
    bool hasHandle;
    int8_t mode;
    bool modeSwitch;
    uint8_t contextFlag;
    int16_t current;
    bool allows;
};

TEST_F(RuntimeServicesTest, AnswersWhatTheShellModeAllows)
{
    // Without a mode handle the switch alone decides. Mode -1 needs the switch on and the context
    // flag clear. Modes 2 and 3 allow without the switch, but a context flag blocks 3 in process 3
    // and not in process 0. Modes 0 and 1 refuse even with the switch on.
    const ModeCase cases[] = {
        { false, 0, true, 1, 3, true },
        { false, 2, false, 0, 3, false },
        { true, -1, false, 0, 3, false },
        { true, -1, true, 0, 3, true },
        { true, -1, true, 1, 3, false },
        { true, 2, false, 0, 3, true },
        { true, 3, false, 1, 3, false },
        { true, 3, false, 1, 0, true },    // the scheduler has no context flags
        { true, 0, true, 0, 3, false },
        { true, 1, true, 0, 3, false },
    };
    for (const ModeCase& c : cases) {
        fWorld.hasModeHandle = c.hasHandle;
        fWorld.modeByte = c.mode;
        fWorld.modeSwitch = c.modeSwitch;
        // The first flag stays 0 throughout, so the second one alone is enough to refuse.
        fWorld.contextFlags[1] = c.contextFlag;
        fWorld.current = c.current;
        EXPECT_EQ(ShellModeAllows(), c.allows)
            << c.hasHandle << " mode " << int(c.mode) << " switch " << c.modeSwitch
            << " flag " << int(c.contextFlag) << " process " << c.current;
    }
}

TEST_F(RuntimeServicesTest, TellsWhetherTheModeByteIsSet)
{
    fWorld.hasModeHandle = false;
    // A missing handle counts as set, although the byte the hook writes is 0 here.
    EXPECT_TRUE(ShellModeByteSet());
    fWorld.hasModeHandle = true;
    fWorld.modeByte = 0;
    EXPECT_FALSE(ShellModeByteSet());
    fWorld.modeByte = -1;
    EXPECT_TRUE(ShellModeByteSet());
}

TEST_F(RuntimeServicesTest, ContextFlagsCountOnlyInAProcess)
{
    fWorld.contextFlags[0] = 1;
    // The flag is set, but process 0 is the scheduler, so the answer is still false.
    fWorld.current = 0;
    EXPECT_FALSE(ProcessHasContextFlags());
    fWorld.current = 2;
    EXPECT_TRUE(ProcessHasContextFlags());
    fWorld.contextFlags[0] = 0;
    EXPECT_FALSE(ProcessHasContextFlags());
}

} // namespace

} // namespace RuntimeServicesTest_local
