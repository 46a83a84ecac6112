// The host entry point's resource files, keyboard-mapping preferences and
// dialect table. Call blocks are filled as a careless plug-in could fill
// them: every path handle, record handle and index is checked.
#include "plugins/HostResourceCalls.h"
#include "plugins/PluginHostEntry.h"

#include "framework/core/IntlTables.h"
#include "framework/files/PseudoResManager.h"
#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/KeyboardMappingHandle.h"
#include "framework/intl/KeyboardMappingHooks.h"
#include "process/WindowTable.h"
#include "db/tests/DbServerTestSupport.h"
#include "db/TableState.h"
#include "net/ClientFolders.h"
#include "net/ConnectionDialog.h"
#include "net/NetComponents.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "xml/XmlKeyboardMappingHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts the text into a new handle that the caller must dispose of. The terminator is not copied:
// the memory starts cleared, so the one extra byte is already zero. "abc" gives 4 bytes when
// terminated and 3 when not. An empty unterminated text still gets one byte, so the handle is
// never created with size 0.
Handle TextHandle(const std::string& text, bool terminated)
{
    const auto size = int32_t(text.size() + (terminated ? 1 : 0));
    Handle handle = TbNewHandleClear(size > 0 ? size : 1);
    std::memcpy(*handle, text.data(), text.size());
    return handle;
}

// Gives each test its own temporary folder and a pseudo resource manager. Open notes the file
// references it gets, so that TearDown can close what a test left open.
class HostResourceFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-hostres-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        // A manager that already exists is used as it is. Only one made here is marked as owned,
        // so TearDown does not dispose of a manager that other tests still use.
        if (gPseudoResManager == nullptr) {
            CreatePseudoResManager();
            fOwnManager = true;
        }
    }
    void TearDown() override
    {
        // A test may have closed its file already through selector 343, so the reference is looked
        // up before it is closed. The files go before the manager, because both the lookup and the
        // close need it.
        for (int16_t ref : fOpened)
            if (PseudoFindResFile(ref) != nullptr)
                PseudoCloseResFile(ref, /*update=*/false);
        for (int16_t ref : fCompanions)
            TbCloseResFile(ref);
        if (fOwnManager)
            DisposePseudoResManager();
        ASSERT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
    }

    // A closed pseudo file on disk, with or without its companion.
    std::string MakeFile(const std::string& name, bool companion)
    {
        const std::string path = fFolder + name;
        TbFSSpec spec;
        EXPECT_EQ(TbNativePathToFSSpec(path.c_str(), &spec), kTbNoErr);
        // Creating and then closing with update leaves a file on disk that no one has open, so a
        // later Open has to find it by its path.
        const int16_t ref = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        EXPECT_NE(ref, 0) << PseudoResError;
        PseudoCloseResFile(ref, /*update=*/true);
        if (companion) {
            const size_t dot = path.rfind('.');
            // A dot counts as the start of an extension only after the last slash. "Base.kqs"
            // becomes "Base.RSR", while a dot in a folder's name would not cut the path short.
            std::string companionPath = dot != std::string::npos && dot > path.rfind('/') ? path.substr(0, dot) : path;
            companionPath += ".RSR";
            TbCreateResFile(companionPath.c_str());
        }
        return path;
    }

    // Runs selector 342 on the path. Table and field start at 5, which is neither -1 nor a result
    // the tests expect, so a -1 read afterwards was written by the call. The references are noted
    // here even when the test later fails.
    HostParamBlock Open(Handle path, uint32_t kind)
    {
        HostParamBlock block{};
        block.pointer = path;
        block.param1 = int32_t(kind);
        block.table = 5;
        block.field = 5;
        CallPluginEntry(342, &block);
        if (block.table != -1)
            fOpened.push_back(block.table);
        if (block.field != -1)
            fCompanions.push_back(block.field);
        return block;
    }

    std::string fFolder;
    bool fOwnManager = false;
    std::vector<int16_t> fOpened;
    std::vector<int16_t> fCompanions;
};

TEST_F(HostResourceFilesTest, PathsThatAreNoTerminatedHandleOpenNothing)
{
    const std::string path = MakeFile("Base.kqs", false);
    // The address of a plain buffer is passed where a handle is expected, so the call has to
    // notice that it is not one.
    char stack[16] = "not a handle";
    // This handle holds exactly the path's bytes and no zero after them. Reading it as a C string
    // would run past its end, so it must be refused although the file exists.
    Handle unterminated = TextHandle(path, /*terminated=*/false);
    Handle empty = TextHandle("", /*terminated=*/true);
    Handle missing = TextHandle(fFolder + "Missing.kqs", /*terminated=*/true);
    struct Case {
        void* pointer;
        // Only the missing file has a well-formed path. It passes the checks on the handle and
        // fails at opening, so any nonzero error will do; the other four must give the host's own
        // error.
        bool layerError;   // the layer's error, not the host's -1
    };
    const Case cases[] = { { nullptr, false }, { stack, false }, { unterminated, false }, { empty, false },
        { missing, true } };
    for (const Case& c : cases) {
        const HostParamBlock block = Open(static_cast<Handle>(c.pointer), 0);
        EXPECT_EQ(block.table, -1);
        EXPECT_EQ(block.field, -1);
        if (c.layerError)
            EXPECT_NE(block.error, 0);
        else
            EXPECT_EQ(block.error, kHostErrUnknownSelector);
    }
    TbDisposeHandle(unterminated);
    TbDisposeHandle(empty);
    TbDisposeHandle(missing);
}

TEST_F(HostResourceFilesTest, AFileOpensWithItsCompanionUnlessOnlyItsResourcesAreAsked)
{
    struct Case {
        const char* name;
        bool companion;
        uint32_t kind;
        bool companionOpened;
    };
    // The companion opens only when it exists and the kind is 0. A companion that is not there is
    // no error: "Alone.kqs" still gives error 0 with field -1. With the PRez kind an existing
    // companion stays closed.
    const Case cases[] = {
        { "WithCompanion.kqs", true, 0, true },
        { "Alone.kqs", false, 0, false },
        { "ResourcesOnly.kqs", true, FourCC("PRez"), false },
    };
    for (const Case& c : cases) {
        const std::string path = MakeFile(c.name, c.companion);
        Handle text = TextHandle(path, /*terminated=*/true);
        const HostParamBlock block = Open(text, c.kind);
        TbDisposeHandle(text);
        EXPECT_EQ(block.error, 0) << c.name;
        ASSERT_NE(block.table, -1) << c.name;
        EXPECT_NE(PseudoFindResFile(block.table), nullptr) << c.name;
        EXPECT_EQ(block.field != -1, c.companionOpened) << c.name;
        // The file is usable through the other selectors: 343 closes it.
        HostParamBlock close{};
        close.table = block.table;
        CallPluginEntry(343, &close);
        EXPECT_EQ(close.error, 0) << c.name;
        EXPECT_EQ(PseudoFindResFile(block.table), nullptr) << c.name;
    }
}

TEST_F(HostResourceFilesTest, AttributesAndLoadingFromOneFileNeedAResourceOfThatFile)
{
    const std::string path = MakeFile("Attributes.kqs", false);
    Handle text = TextHandle(path, /*terminated=*/true);
    const HostParamBlock opened = Open(text, FourCC("PRez"));
    TbDisposeHandle(text);
    ASSERT_NE(opened.table, -1);
    // Adds the 14 bytes of "resource bytes" as TEST 128, the one resource the cases below may
    // find. The get that follows takes type and id from param1 and param2 and yields the handle
    // used as the good one.
    HostParamBlock add{};
    add.table = opened.table;
    add.pointer = TextHandle("resource bytes", /*terminated=*/false);
    add.param1 = int32_t(FourCC("TEST"));
    add.param2 = 128;
    CallPluginEntry(310, &add);
    ASSERT_EQ(add.error, 0);

    HostParamBlock get{};
    get.table = opened.table;
    get.param1 = int32_t(FourCC("TEST"));
    get.param2 = 128;
    CallPluginEntry(314, &get);
    ASSERT_EQ(get.error, 0);
    auto resource = static_cast<Handle>(get.pointer);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(std::string(*resource, size_t(TbGetHandleSize(resource))), "resource bytes");

    Handle stray = TextHandle("stray", /*terminated=*/false);
    char stack[8] = {};
    struct Case {
        int16_t selector;
        void* handle;
        int32_t type;
        int16_t id;
        bool found;
    };
    // A resource can be named by its handle or, for 417 with a null pointer, by type and id in
    // longValue and wordValue. Id 129 was not added, so it is not found. The stray handle is live
    // but belongs to no resource, and the stack address is no handle at all; both must be refused
    // by the three selectors.
    const Case cases[] = {
        { 417, resource, 0, 0, true },
        { 417, nullptr, int32_t(FourCC("TEST")), 128, true },
        { 417, nullptr, int32_t(FourCC("TEST")), 129, false },
        { 417, stray, 0, 0, false },
        { 417, stack, 0, 0, false },
        { 314, resource, 0, 0, true },
        { 314, stray, 0, 0, false },
        { 314, stack, 0, 0, false },
        { 316, resource, 0, 0, true },   // loaded since the get
        { 316, stray, 0, 0, false },
        { 316, stack, 0, 0, false },
        { 316, nullptr, 0, 0, false },
    };
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.table = opened.table;
        block.pointer = c.handle;
        block.longValue = c.type;
        block.wordValue = c.id;
        // A mark that 417 has to overwrite with 0 when it finds nothing. For the stack address the
        // test asks only for an error and leaves param1 unchecked.
        block.param1 = 77;
        CallPluginEntry(c.selector, &block);
        EXPECT_EQ(block.error == 0, c.found) << c.selector << " " << c.id;
        if (c.selector == 417 && !c.found && c.handle != stack)
            EXPECT_EQ(block.param1, 0);
    }
    TbDisposeHandle(stray);
    HostParamBlock noFile{};
    noFile.table = 31000;
    CallPluginEntry(417, &noFile);
    EXPECT_EQ(noFile.error, -1) << "a file that is not open";
    // The names of a type's resources as a list the caller owns; none of a
    // file that is not open. The current-file-only switch is always off.
    for (const int16_t file : { opened.table, int16_t(31000) }) {
        HostParamBlock names{};
        names.table = file;
        names.param1 = int32_t(FourCC("TEST"));
        // The pointer starts out non-null, so the null expected for the file that is not open must
        // come from the call.
        names.pointer = &names;
        CallPluginEntry(325, &names);
        EXPECT_EQ(names.error == 0, file == opened.table) << file;
        EXPECT_EQ(names.pointer != nullptr, file == opened.table) << file;
        if (names.pointer != nullptr)
            TbDisposeHandle(static_cast<Handle>(names.pointer));
    }
    HostParamBlock only{};
    // Set to 1 first, so that the 0 read back was written by the call.
    only.switch1 = 1;
    CallPluginEntry(323, &only);
    EXPECT_EQ(only.switch1, 0);
    EXPECT_EQ(only.error, 0);
}

TEST(HostPreferencesFileTest, APluginEndsOnlyTheUsesItBegan)
{
    // With switch1 at 0 the selector ends a use, and with 1 it begins one. The ends must balance
    // against this plug-in's own begins, or it could close a preferences file that others still
    // use.
    HostParamBlock end{};
    CallPluginEntry(334, &end);   // nothing begun: nothing ended, no fault
    EXPECT_EQ(end.error, 0);
    HostParamBlock begin{};
    begin.switch1 = 1;
    CallPluginEntry(334, &begin);
    EXPECT_EQ(begin.error, 0);
    // Param1 is the reference of the file that was begun, or 0 when there is none. In that case
    // there is nothing to end, and the rest is skipped.
    if (begin.param1 != 0) {
        EXPECT_EQ(TbCurResFile(), begin.param1);
        CallPluginEntry(334, &end);
        CallPluginEntry(334, &end);   // a second end finds nothing of the plug-in's
        EXPECT_EQ(end.error, 0);
    }
}

// Registers a mapping file path in a new folder. The file itself does not exist until a test calls
// Write, so a test can look at both states.
class HostKeyboardMappingTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-hostkbd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fPath = fFolder + "/KeyboardMapping.xml";
        RegisterXmlKeyboardMapping(fPath.c_str());
    }
    void TearDown() override
    {
        UnregisterXmlKeyboardMapping();
        ASSERT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
    }
    void Write(const std::string& text)
    {
        std::ofstream(fPath) << text;
    }

    std::string fFolder;
    std::string fPath;
};

// Builds one Keyboard element. The dialect's name is just "D" before its code, as in "D1036" for
// 1036. The arguments are not escaped, so they must not contain markup characters.
std::string Entry(const char* code, const char* mode, const char* id, const char* keyboard)
{
    return std::string("<Keyboard><DialectCode>") + code + "</DialectCode><DialectName>D" + code
        + "</DialectName><MappingMode>" + mode + "</MappingMode><KeyboardID>" + id + "</KeyboardID><KeyboardName>"
        + keyboard + "</KeyboardName></Keyboard>";
}

TEST_F(HostKeyboardMappingTest, TheRecordAndTheSettingsComeFromTheFile)
{
    struct Case {
        bool file;
        int32_t version;   // -1: the file has none
        int32_t entries;
    };
    // The case without a file has to come first, since Write leaves the file in place for whatever
    // follows. The text written has no version either, which is why both cases expect -1.
    const Case cases[] = { { false, -1, 0 }, { true, -1, 3 } };
    for (const Case& c : cases) {
        if (c.file)
            Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeyboardMapping><Mapping>"
                + Entry("1036", "By Name", "1036", "French") + Entry("1041", "By ID", "17", "Kana")
                + Entry("1031", "Other", "7", "German") + "</Mapping></KeyboardMapping>");
        HostParamBlock record{};
        CallPluginEntry(598, &record);
        ASSERT_EQ(record.error, 0);
        auto mapping = static_cast<Handle>(record.pointer);
        ASSERT_NE(mapping, nullptr);
        VKeyboardMappingHeader header{};
        ASSERT_TRUE(ReadKeyboardMappingHeader(mapping, &header));
        EXPECT_EQ(header.version, c.version);
        // Neither setting is in the text, so these are the values used when the file is silent or
        // absent: switching on, and -1 for the synchronisation.
        EXPECT_EQ(header.switchingEnabled, 1);
        EXPECT_EQ(header.keyboardSync, -1);
        EXPECT_EQ(header.entryCount, c.entries);
        // The expected modes in file order. "By Name" and "By ID" are recognised; the text "Other"
        // gives the mode none, but its entry is kept and still counts among the three.
        const int16_t modes[] = { kKeyboardMappingByName, kKeyboardMappingById, kKeyboardMappingNone };
        for (int32_t i = 0; i < c.entries; ++i) {
            VKeyboardInfo entry;
            ASSERT_TRUE(ReadKeyboardMappingEntry(mapping, i, entry));
            EXPECT_EQ(entry.MappingMode(), modes[i]) << i;
        }
        // Both results belong to the caller, but in different ways: the record of 598 is a handle
        // to dispose of, while the object of 591 is deleted through the unique_ptr.
        DisposeKeyboardMappingHandle(mapping);

        HostParamBlock object{};
        CallPluginEntry(591, &object);
        ASSERT_EQ(object.error, 0);
        std::unique_ptr<VKeyboardSettings> settings(static_cast<VKeyboardSettings*>(object.pointer));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->Version(), c.version);
        EXPECT_EQ(settings->SwitchingEnabled(), 1);
        ASSERT_EQ(settings->Entries().GetCount(), c.entries);
        if (c.entries > 0) {
            // The list counts from 1, unlike the record's entries above, which count from 0.
            // Position 2 is therefore the second entry written, dialect 1041 with keyboard 17.
            EXPECT_EQ(settings->Entries().GetAt(2)->KeyboardId(), 17);
            EXPECT_EQ(settings->Entries().GetAt(2)->DialectCode(), 1041);
        }
    }
}

TEST(HostDialectTableTest, EntriesAreCopiedOnlyIntoAWholeRecord)
{
    const VDialectEntry* table = nullptr;
    const int32_t count = GetDialectTable(&table);
    ASSERT_GT(count, 0);
    Handle whole = TbNewHandleClear(int32_t(sizeof(VDialectEntry)));
    // One byte short of a record, so a copy into it would write past its end.
    Handle small = TbNewHandleClear(int32_t(sizeof(VDialectEntry)) - 1);
    char stack[sizeof(VDialectEntry)] = {};
    struct Case {
        int32_t index;
        void* record;
        int16_t error;
    };
    // Valid indexes run from 0 to count - 1; count itself and -1 give error 1. The three unusable
    // records come with the valid index 0, so their -1 can only be about the record.
    const Case cases[] = { { 0, whole, 0 }, { count - 1, whole, 0 }, { count, whole, 1 }, { -1, whole, 1 },
        { 0, small, -1 }, { 0, nullptr, -1 }, { 0, stack, -1 } };
    for (const Case& c : cases) {
        // Cleared before each case, so that an entry copied by an earlier case cannot pass for
        // this one's.
        std::memset(*whole, 0, sizeof(VDialectEntry));
        HostParamBlock block{};
        block.param1 = c.index;
        block.pointer = c.record;
        CallPluginEntry(595, &block);
        EXPECT_EQ(block.error, c.error) << c.index;
        if (c.error == 0) {
            VDialectEntry copy{};
            std::memcpy(&copy, *whole, sizeof copy);
            EXPECT_EQ(copy.languageId, table[c.index].languageId);
            EXPECT_STREQ(copy.name, table[c.index].name);
        }
    }
    TbDisposeHandle(whole);
    TbDisposeHandle(small);
    HostParamBlock release{};
    release.param1 = 3;
    CallPluginEntry(596, &release);
    EXPECT_EQ(release.error, 0);
}

TEST(HostWindowCallsTest, OnlyWindowsTheTableKnowsAreTouched)
{
    int known = 0;
    int unknown = 0;
    RegisterWindow(1, &known, 0, false);
    WindowTableEntry* entry = GetWindowEntry(&known, false);
    ASSERT_NE(entry, nullptr);
    // Two different values show which layer a selector reads: 422 must return the 7 of layer 0 and
    // 419 the 9 of layer 1.
    entry->layerFlags[0] = 7;
    entry->layerFlags[1] = 9;
    struct Case {
        int16_t selector;
        void* window;
        int32_t param1;
        int16_t error;
        uint8_t switch1;   // after the call; 3 was given
    };
    // For a window that is not in the table, 419 and 422 answer 0xFF in switch1, while 92 and 418
    // leave the given 3 alone. Selector 92 also refuses the known window when param1 is 0 or
    // 40000, the latter being more than a signed 16-bit number can hold.
    const Case cases[] = {
        { 419, &known, 0, 0, 9 },   { 422, &known, 0, 0, 7 },
        { 419, &unknown, 0, -1, 0xFF }, { 422, nullptr, 0, -1, 0xFF },
        { 92, &unknown, 1, -1, 3 },  { 92, &known, 0, -1, 3 },   { 92, &known, 40000, -1, 3 },
        { 418, &unknown, 0, -1, 3 }, { 418, nullptr, 0, -1, 3 },
    };
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.pointer = c.window;
        block.param1 = c.param1;
        block.switch1 = 3;
        CallPluginEntry(c.selector, &block);
        EXPECT_EQ(block.error, c.error) << c.selector;
        EXPECT_EQ(block.switch1, c.switch1) << c.selector;
    }
    EXPECT_EQ(GetWindowEntry(&unknown, false), nullptr) << "an unknown window is never registered";
    // The entry is keyed by the address of a local variable, so it has to go before that variable
    // does.
    ForgetWindow(&known);

    // Here an unknown window is not an error: 161 reports 0 and clears both the pointer and
    // param1, which start nonzero so that the clearing shows.
    HostParamBlock native{};
    native.pointer = &unknown;
    native.param1 = 5;
    CallPluginEntry(161, &native);
    EXPECT_EQ(native.pointer, nullptr);
    EXPECT_EQ(native.param1, 0);
    EXPECT_EQ(native.error, 0);
}

TEST(HostCompressionTest, BytesComeBackAsTheyWereAndBadBlocksAreRefused)
{
    std::string text;
    // The numbers 0 to 36 give a stretch of 397 characters that repeats 81 times, plus three more
    // records: 32187 bytes in all, which a working compressor must shrink.
    for (int i = 0; i < 3000; ++i)
        text += "record " + std::to_string(i % 37) + "; ";
    // The method travels in the pointer field as a small number, not as an address. Both 0 and 1
    // have to survive the round trip.
    for (void* method : { static_cast<void*>(nullptr), reinterpret_cast<void*>(intptr_t(1)) }) {
        Handle data = TextHandle(text, /*terminated=*/false);
        HostParamBlock block{};
        block.pointer = method;
        block.dataHandle = data;
        block.param1 = int32_t(text.size());
        CallPluginEntry(441, &block);
        ASSERT_EQ(block.error, 0);
        ASSERT_GT(block.longValue, 0);
        EXPECT_LT(block.longValue, int32_t(text.size())) << "repeated text gets smaller";
        EXPECT_EQ(TbGetHandleSize(data), block.longValue);
        // The same block now asks for the way back: switch1 selects expansion, param1 is the
        // compressed length just returned, and param4 is the size the expanded bytes must have.
        // The handle is resized in place both times, so its size is checked against longValue.
        block.switch1 = 1;
        block.param1 = block.longValue;
        block.param4 = int32_t(text.size());
        CallPluginEntry(441, &block);
        ASSERT_EQ(block.error, 0);
        ASSERT_EQ(block.longValue, int32_t(text.size()));
        EXPECT_EQ(std::string(*data, size_t(TbGetHandleSize(data))), text);
        TbDisposeHandle(data);
    }
    Handle small = TextHandle("0123456789abcdef", /*terminated=*/false);
    char stack[16] = {};
    struct Case {
        Handle data;
        int32_t length;
        uint8_t expand;
        int32_t expanded;
    };
    // The first five ask for compression with no handle, a false handle, or a length outside 1 to
    // 16, such as 17 for a 16-byte handle. The last three ask to expand bytes that no compression
    // made, with a negative, a huge and a moderate expanded size.
    const Case cases[] = {
        { nullptr, 0, 0, 0 }, { reinterpret_cast<Handle>(stack), 4, 0, 0 }, { small, 17, 0, 0 }, { small, -1, 0, 0 }, { small, 0, 0, 0 },
        { small, 16, 1, -1 }, { small, 16, 1, 1 << 30 }, { small, 16, 1, 5000 },
    };
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.dataHandle = c.data;
        block.param1 = c.length;
        block.switch1 = c.expand;
        block.param4 = c.expanded;
        CallPluginEntry(441, &block);
        EXPECT_NE(block.error, 0) << c.length << " " << c.expanded;
        EXPECT_EQ(block.longValue, 0);
        EXPECT_EQ(std::string(*small, 16), "0123456789abcdef") << "a refused call leaves the bytes";
    }
    TbDisposeHandle(small);
}

// Reference records name a field of the open structure or a variable.
class HostReferenceRecordTest : public DbServerTest {};

TEST_P(HostReferenceRecordTest, RecordsAreMadeOnlyForFieldsThatExistAndNamesThatFit)
{
    unsigned char tableName[32] = {};
    unsigned char fieldName[32] = {};
    DatabaseStructure()->TableName(kCustomers, tableName);
    Definition(kCustomers)->FieldName(kCustomerAge, fieldName);
    // Names come as a length byte followed by the characters, hence the + 1 and the count from
    // element 0. Taking them from the open structure keeps this case valid if the test tables are
    // renamed.
    const std::string bracketed = "[" + std::string(reinterpret_cast<char*>(tableName + 1), tableName[0]) + "]"
        + std::string(reinterpret_cast<char*>(fieldName + 1), fieldName[0]);
    struct Case {
        int16_t table;
        int16_t field;
        std::string name;
        int16_t error;
        uint8_t kind;      // byte 1 of a variable's record; 0 for a field
        int16_t recordField;
        int16_t recordTable;
    };
    // A nonzero table means the numbers decide; with 0 and 0 the name does. An unknown table gives
    // 4001, an unknown field 4003, and a name that is empty, only a prefix or 32 characters long
    // gives -1. In "\xD7gate" the escape ends before the g because g is no hex digit; a name
    // starting with a to f would be swallowed by it.
    const Case cases[] = {
        { kCustomers, kCustomerName, "", 0, 0, kCustomerName, kCustomers },
        { 0, 0, bracketed, 0, 0, kCustomerAge, kCustomers },
        { 99, 1, "", 4001, 0, 0, 0 },
        { -3, 1, "", 4001, 0, 0, 0 },
        { kCustomers, 999, "", 4003, 0, 0, 0 },
        { kCustomers, 0, "", 4003, 0, 0, 0 },
        { 0, 0, "[NoSuchTable]x", 4001, 0, 0, 0 },
        { 0, 0, "vCount", 0, 1, 0, 0 },
        { 0, 0, "<>gate", 0, 2, 0, 0 },
        { 0, 0, "\xD7gate", 0, 2, 0, 0 },
        { 0, 0, "", -1, 0, 0, 0 },
        { 0, 0, "<>", -1, 0, 0, 0 },
        { 0, 0, std::string(32, 'v'), -1, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.table = c.table;
        block.field = c.field;
        const std::string& name = c.name;
        block.name[0] = uint8_t(name.size());
        std::memcpy(block.name + 1, name.data(), name.size());
        // Starts out non-null, so that the null expected after an error must have been written by
        // the call.
        block.pointer = &block;
        CallPluginEntry(513, &block);
        ASSERT_EQ(block.error, c.error) << c.table << " " << c.field << " " << name;
        auto handle = static_cast<Handle>(block.pointer);
        if (c.error != 0) {
            EXPECT_EQ(handle, nullptr);
            continue;
        }
        ASSERT_TRUE(TbIsLiveHandle(handle));
        ASSERT_EQ(TbGetHandleSize(handle), 42);
        const auto* record = reinterpret_cast<const uint8_t*>(*handle);
        // A field's record has 0 in byte 0, then the field number at offset 2, the table at 4 and
        // the steps at 6. Steps starts at -1 so that the 0 is known to come from the record.
        if (c.kind == 0) {
            int16_t field = 0;
            int16_t table = 0;
            int16_t steps = -1;
            std::memcpy(&field, record + 2, 2);
            std::memcpy(&table, record + 4, 2);
            std::memcpy(&steps, record + 6, 2);
            EXPECT_EQ(record[0], 0);
            EXPECT_EQ(field, c.recordField);
            EXPECT_EQ(table, c.recordTable);
            EXPECT_EQ(steps, 0);
        } else {
            int32_t index = 0;
            std::memcpy(&index, record + 34, 4);
            EXPECT_NE(record[0], 0);
            EXPECT_EQ(record[1], c.kind) << name;
            // Byte 2 is the length and the characters start at byte 3, without the prefix. For
            // "<>gate" and "\xD7gate" the last 4 characters are "gate"; for "vCount" the last 6
            // are the whole name.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 3), record[2]),
                name.substr(name.size() - (c.kind == 2 ? 4 : 6)));
            EXPECT_EQ(index, -1) << "the whole variable";
        }
        TbDisposeHandle(handle);
    }
}

INSTANTIATE_TEST_SUITE_P(OneByteOrder, HostReferenceRecordTest, testing::Values(false));

// The view without invisible tables (912) leaves out a table marked
// invisible and one whose every field is invisible, and numbers the others
// again; any other view is the real structure.
class HostStructureViewTest : public DbServerTest {
protected:
    void SetUp() override
    {
        // Set before the base class runs its own SetUp, so that this text is in place by then. Of
        // the four tables only Shown and Last are visible, real numbers 1 and 4.
        fStructureText = "table Shown\n  field Name alpha\nend\n"
                         "table Hidden invisible\n  field Code alpha\nend\n"
                         "table Blank\n  field Secret alpha invisible\nend\n"
                         "table Last\n  field A alpha\n  field B real\nend\n";
        DbServerTest::SetUp();
    }
};

TEST_P(HostStructureViewTest, TheVisibleViewLeavesOutInvisibleTablesAndNumbersTheRestAgain)
{
    struct Case {
        int16_t selector;
        int16_t table;
        int32_t view;
        int16_t error;
        int32_t param1;     // the count, or 11's first flag
        const char* name;   // 11's name
    };
    // In view 912 Last moves from number 4 to 2. Selector 10 therefore counts 1 field for table 2
    // in the real structure (Hidden) but 2 in the view (Last). Table 3 exists in the real
    // structure and not in the view, so it gives 4001 and param1 keeps its -5.
    const Case cases[] = {
        { 9, 0, 0, 0, 4, "" }, { 9, 0, 911, 0, 4, "" }, { 9, 0, 912, 0, 2, "" },
        { 10, 2, 0, 0, 1, "" }, { 10, 2, 912, 0, 2, "" }, { 10, 3, 912, 4001, -5, "" },
        { 11, 2, 0, 0, 1, "Hidden" }, { 11, 2, 912, 0, 0, "Last" }, { 11, 1, 912, 0, 0, "Shown" },
        { 11, 3, 912, 4001, -5, "" },
    };
    for (const Case& c : cases) {
        HostParamBlock block{};
        block.table = c.table;
        block.param4 = c.view;
        block.param1 = -5;
        CallPluginEntry(c.selector, &block);
        EXPECT_EQ(block.error, c.error) << c.selector << " " << c.table << " " << c.view;
        EXPECT_EQ(block.param1, c.param1) << c.selector << " " << c.table << " " << c.view;
        // Table 2 of view 912 stands for real table 4, but that translation must not be written
        // back, or a plug-in looping over the view's numbers would skip tables.
        EXPECT_EQ(block.table, c.table) << "the table number the plug-in gave stays";
        if (c.selector == 11 && c.error == 0)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.name + 1), block.name[0]), c.name);
    }
}

INSTANTIATE_TEST_SUITE_P(OneByteOrder, HostStructureViewTest, testing::Values(false));

// The connection dialog, worked as a user would: an address that does
// not resolve brings the dialog back; the second one resolves and comes
// back with the server's name. A user who cancels gets nothing.
class HostConnectionDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
    }
    void TearDown() override
    {
        // The runners are local to the test body and are gone by now, so the registered one must
        // be replaced before anything else can open the dialog.
        ResetConnectionDialogRunner();
        UnloadNetworkComponents();
        // The dialog kept the accepted choice as a favourite.
        char folder[4096] = {};
        // Asked for without creating it, so that cleaning up makes no folder. An empty result
        // means there is no path, and then nothing is removed. The file bears the base name typed
        // in the dialog, "Main".
        GetClientFolderPath(kClientFolderShared, folder, sizeof folder, /*create=*/false);
        if (folder[0] != 0)
            std::filesystem::remove(std::string(folder) + "Main");
    }
};

// Plays the user: each run types the next address from the list and presses OK. Once the list is
// used up it returns false, which counts as cancelling, so a dialog that kept coming back could
// not loop forever. fRuns counts only the runs that typed something.
class TypedAddresses final : public ConnectionDialogRunner {
public:
    explicit TypedAddresses(std::vector<std::string> addresses) : fAddresses(std::move(addresses)) {}
    bool RunModal(DBOpenDialogClient& dialog) override
    {
        if (fRuns >= fAddresses.size())
            return false;
        const std::string& address = fAddresses[fRuns++];
        // Chooses the tab whose number equals the count of tabs and runs its action before typing.
        // The texts are set next, and OK comes last so that it sees them both.
        dialog.SelectTab(int32_t(dialog.Tabs().size()));
        dialog.DoObjectAction("fTab");
        dialog.SetText("vAddress", address);
        dialog.SetText("vBaseName", "Main");
        dialog.DoObjectAction("vBaseName");
        dialog.DoObjectAction("bOK");
        return dialog.IsAccepted();
    }
    void PostQuit() override {}
    size_t fRuns = 0;

private:
    std::vector<std::string> fAddresses;
};

TEST_F(HostConnectionDialogTest, TheDialogComesBackUntilTheAddressResolvesOrTheUserCancels)
{
    // Names under .invalid are reserved and never resolve, while a numeric loopback address needs
    // no name server. The test therefore gives the same result on a machine without a network.
    TypedAddresses typed({ "no-such-host.invalid", "127.0.0.1:19813" });
    SetConnectionDialogRunner(typed);
    HostParamBlock block{};
    block.pointer = &block;
    CallPluginEntry(552, &block);
    EXPECT_EQ(block.error, 0);
    EXPECT_EQ(typed.fRuns, 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.name), "Main");
    auto* copy = static_cast<Handle>(block.pointer);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(TbGetHandleSize(copy), 256);
    // The 256 bytes are a length byte and room for 255 characters. The cast to uint8_t comes first
    // because char may be signed, and a length above 127 would otherwise turn into a huge size.
    EXPECT_EQ(std::string(*copy + 1, size_t(uint8_t((*copy)[0]))), "127.0.0.1:19813");
    TbDisposeHandle(copy);

    // With no addresses the first run already cancels. The call must then report -1 and replace
    // the non-null pointer it was given with null, so the caller has no handle to dispose of.
    TypedAddresses none({});
    SetConnectionDialogRunner(none);
    HostParamBlock cancelled{};
    cancelled.pointer = &cancelled;
    CallPluginEntry(552, &cancelled);
    EXPECT_EQ(cancelled.error, -1);
    EXPECT_EQ(cancelled.pointer, nullptr);
}

} // namespace
