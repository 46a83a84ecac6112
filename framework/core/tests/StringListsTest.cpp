/*
 * Checks the lookup of texts in 'STR#' and 'STR ' resources and the features built on it: string
 * codes, date patterns, plug-in theme names, a first-character search and alerts. Most tests write
 * a small resource file, open it so that it becomes current, and read items back as Pascal
 * strings. The list cache, the hooks, the double-byte flag and the current resource file are
 * global. The fixture therefore clears the cache around each test and restores the current file,
 * while tests that set hooks or flags reset them themselves.
 */
#include "framework/core/StringLists.h"

#include "framework/util/AlertHooks.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/ResourceHelperHooks.h"
#include "framework/files/tests/ResourceFileTestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace StringListsTest_local {

namespace {

constexpr uint32_t kStr = FourCC("STR ");
constexpr uint32_t kStrList = FourCC("STR#");

// Takes the length from the first byte. The copy also keeps the text usable after the buffer
// behind it has been reused.
std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

std::string ListString(int16_t list, int16_t item)
{
    // 256 bytes hold the longest Pascal string: one length byte and 255 characters.
    unsigned char out[256];
    out[0] = 7;    // a stale length the call must replace
    GetListString(out, list, item);
    return Text(out);
}

// A scratch folder for the test's own resource files; every file the test
// opened is closed and the current resource file restored at the end.
class StringListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-strlists-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        // Remembered before the test opens anything, because opening a file changes the current
        // one.
        fSavedCurrent = TbCurResFile();
        // The cache outlives a test, so a list left by an earlier one could otherwise answer for
        // the same number.
        ForgetStringListCache();
    }
    void TearDown() override
    {
        // Files are closed in the reverse order of opening, and only then is the earlier current
        // file selected again. A value of -1 means there was none to restore.
        for (auto it = fOpened.rbegin(); it != fOpened.rend(); ++it)
            TbCloseResFile(*it);
        if (fSavedCurrent != -1)
            TbUseResFile(fSavedCurrent);
        ForgetStringListCache();
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Writes and opens a file (it becomes current).
    int16_t OpenFile(const std::string& name, const std::vector<TestResource>& resources)
    {
        std::string path = fFolder + name;
        WriteTestResourceFile(path, resources);
        int16_t ref = TbOpenResFile(path.c_str());
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_NE(ref, -1) << path;
        fOpened.push_back(ref);
        return ref;
    }

    // Opens the program's own resource file where it lies, so it is only read here and stays
    // outside the scratch folder that TearDown deletes.
    int16_t OpenProgramFile()
    {
        int16_t ref = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        EXPECT_NE(ref, -1) << KQ_PROGRAM_RESOURCE_FILE;
        fOpened.push_back(ref);
        return ref;
    }

    std::string fFolder;
    int16_t fSavedCurrent = -1;
    std::vector<int16_t> fOpened;
};

TEST_F(StringListsTest, ProgramResourceFileHoldsTheTexts)
{
    OpenProgramFile();
    struct Case {
        int16_t list;
        int16_t item;
        const char* expected;
    };
    // Item 1 of list 10132 is empty while item 2 is not, so walking the list must step over a zero
    // length byte correctly.
    const Case cases[] = {
        {2, 1, "KQClient Preferences"},
        {176, 1, "The record is in use and cannot be modified now."},
        {176, 2, "This record is being modified by:"},
        {176, 3, "The record is locked and could not be loaded for writing."},
        {301, 1, "Designer"},
        {302, 2, "The structure is being modified by another user. Try again later."},
        {1017, 39, "This file cannot be written. Open it read-only?"},
        {1017, 40, ""},
        {10132, 1, ""},
        {10132, 2, "Bytes"},
        {10132, 18, "AlignFour"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListString(c.list, c.item), c.expected) << c.list << "/" << c.item;

    struct Small {
        uint32_t type;
        int16_t id;
        int32_t size;
    };
    const Small smalls[] = {{FourCC("ZRNT"), 1, 4}, {FourCC("SHDT"), 1, 2}, {FourCC("CUST"), 0, 92}};
    for (const Small& s : smalls) {
        Handle h = TbGetResource(s.type, s.id);
        ASSERT_NE(h, nullptr) << s.type;
        EXPECT_EQ(TbGetHandleSize(h), s.size) << s.type;
    }
}

TEST_F(StringListsTest, ItemNumbersAreClampedAndCounted)
{
    // The number given to TestStringList is the stored count and may differ from the strings that
    // follow. List 501 claims 6 and holds 2. In 502 the second item has length byte 0xF0, or 240,
    // with two bytes behind it.
    OpenFile("Lists.RSR", {
        {kStrList, 500, "", TestStringList(3, {"a", "b", "c"})},
        {kStrList, 501, "", TestStringList(6, {"x", "y"})},
        {kStrList, 502, "", TestStringList(2, {"ok"}) + std::string("\xF0" "zz", 3)},
        {kStrList, 503, "", std::string("\x02", 1)},
    });
    struct Case {
        int16_t list;
        int16_t item;
        const char* expected;
    };
    const Case cases[] = {
        {500, 0, "a"},       // below 1 counts as 1
        {500, -5, "a"},
        {500, 3, "c"},
        {500, 4, ""},        // past the count
        {501, 2, "y"},
        {501, 3, ""},        // the count claims 6 items, the data hold 2
        {501, 6, ""},
        {502, 1, "ok"},
        {502, 2, ""},        // the item's length runs past the end
        {503, 1, ""},        // not even a whole count
        {999, 1, ""},        // no such list
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListString(c.list, c.item), c.expected) << c.list << "/" << c.item;
}

TEST_F(StringListsTest, CacheWalksForwardAndRestartsBehind)
{
    OpenFile("Walk.RSR", {{kStrList, 510, "", TestStringList(4, {"one", "two", "three", "four"})}});
    // The counters run on across tests, so only differences from this snapshot are compared.
    StringListCacheCounters start = CurrentStringListCacheCounters();
    EXPECT_EQ(ListString(510, 1), "one");
    EXPECT_EQ(ListString(510, 2), "two");
    EXPECT_EQ(ListString(510, 3), "three");
    StringListCacheCounters afterThree = CurrentStringListCacheCounters();
    EXPECT_EQ(afterThree.loads - start.loads, 1);
    // Item 1 is reached by the load itself, and items 2 and 3 take one step each.
    EXPECT_EQ(afterThree.steps - start.steps, 2) << "one step per item in increasing order";
    EXPECT_EQ(ListString(510, 3), "three");
    EXPECT_EQ(CurrentStringListCacheCounters().steps, afterThree.steps) << "the same item again";
    EXPECT_EQ(ListString(510, 2), "two");
    EXPECT_EQ(CurrentStringListCacheCounters().steps - afterThree.steps, 1) << "restarted from item 1";
    EXPECT_EQ(ListString(510, 4), "four");
    // One step went into restarting for item 2, and two more lead from item 2 to item 4, which
    // makes three.
    EXPECT_EQ(CurrentStringListCacheCounters().steps - afterThree.steps, 3);
    EXPECT_EQ(CurrentStringListCacheCounters().loads - start.loads, 1);
}

TEST_F(StringListsTest, CurrentFileChangeReloadsTheList)
{
    int16_t older = OpenFile("Older.RSR", {{kStrList, 520, "", TestStringList(1, {"older"})}});
    // Both files hold list 520. The one opened last is current, so its text must win at first.
    OpenFile("Newer.RSR", {{kStrList, 520, "", TestStringList(1, {"newer"})}});
    StringListCacheCounters start = CurrentStringListCacheCounters();
    EXPECT_EQ(ListString(520, 1), "newer");
    // The list number stays the same and only the current file changes, so a cache that looked at
    // the number alone would still answer "newer".
    TbUseResFile(older);
    EXPECT_EQ(ListString(520, 1), "older");
    EXPECT_EQ(CurrentStringListCacheCounters().loads - start.loads, 2);
}

TEST_F(StringListsTest, ReleasedListIsLoadedAgain)
{
    OpenFile("Release.RSR", {{kStrList, 530, "", TestStringList(2, {"first", "second"})}});
    EXPECT_EQ(ListString(530, 1), "first");
    Handle h = TbGetResource(kStrList, 530);
    // Releases the list behind the cache's back. The next call asks for another item of the same
    // list, and it must not read on from the released data.
    TbReleaseResource(h);
    EXPECT_EQ(ListString(530, 2), "second");
}

TEST_F(StringListsTest, StringCodesNameStringsOrListItems)
{
    OpenFile("Codes.RSR", {
        {kStrList, 8, "", TestStringList(2, {"first command", "second command"})},
        {kStr, 300, "", TestPString("string 300")},
        {kStr, 301, "", std::string("\x09" "short", 6)},
    });
    struct Case {
        int16_t code;
        const char* expected;
    };
    // A code can name an item as list * 256 + item. 300 would split into 1 * 256 + 44, yet it
    // names 'STR ' 300, so small codes are taken as plain string numbers.
    const Case cases[] = {
        {2049, "first command"},      // 8 * 256 + 1
        {2050, "second command"},
        {300, "string 300"},
        {301, ""},                    // the length byte runs past the end
        {302, ""},
    };
    for (const Case& c : cases) {
        unsigned char out[256];
        GetStringByCode(out, c.code);
        EXPECT_EQ(Text(out), c.expected) << c.code;
    }
}

TEST_F(StringListsTest, DoubleByteScriptBuildsTheShortDatePattern)
{
    // With the flag set, item 2 of list 73 is answered from list -18000, item 4 is built from the
    // date settings, and item 5 still comes from list 73. The different texts in the two lists
    // show which source was used.
    OpenFile("Dates.RSR", {
        {kStrList, 73, "", TestStringList(5, {"n1", "n2", "n3", "n4", "n5"})},
        {kStrList, -18000, "", TestStringList(3, {"d1", "d2", "d3"})},
    });
    ResourceHelperHooks hooks{};
    // Supplies order 1 and the separator '.', from which the pattern "DD.MM.YY" is built.
    hooks.shortDateSettings = [](int16_t* order, unsigned char* separator, void*) {
        *order = 1;
        *separator = '.';
    };
    SetResourceHelperHooks(hooks);
    DoubleByteScriptFlag = 1;
    EXPECT_EQ(ListString(73, 2), "d2");
    EXPECT_EQ(ListString(73, 4), "DD.MM.YY");
    EXPECT_EQ(ListString(73, 5), "n5");
    // With the flag cleared, item 4 is read from the list again although the hook is still
    // registered.
    DoubleByteScriptFlag = 0;
    EXPECT_EQ(ListString(73, 4), "n4");
    SetResourceHelperHooks(ResourceHelperHooks{});
}

TEST_F(StringListsTest, ResourceNamesAreCutTo80Characters)
{
    // 100 characters is a valid resource name but longer than the limit of 80, so the cut is made
    // when the name is read, not when it is stored.
    std::string longName(100, 'n');
    OpenFile("Names.RSR", {{FourCC("DATA"), 1, longName, "x"}, {FourCC("DATA"), 2, "short", "y"}});
    unsigned char out[256];
    GetResourceName(out, FourCC("DATA"), 1);
    EXPECT_EQ(Text(out), std::string(80, 'n'));
    GetResourceName(out, FourCC("DATA"), 2);
    EXPECT_EQ(Text(out), "short");
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    // A missing resource gives an empty name and sets the error, so stale text from the call
    // before must not remain in out.
    GetResourceName(out, FourCC("DATA"), 3);
    EXPECT_EQ(Text(out), "");
    EXPECT_EQ(LastToolboxError, kTbResNotFound);
}

TEST_F(StringListsTest, PluginThemeNamesComeFromThePluginFile)
{
    // Static because the hook is a plain function pointer, and a lambda that captures cannot be
    // converted to one.
    static int16_t sPluginFile = -1;
    sPluginFile = OpenFile("Plugin.RSR", {{FourCC("THM#"), 7, "", TestStringList(2, {"Classic", "Dark"})}});
    // Makes another file current, so the theme name can only be found if the call turns to the
    // plug-in's file. Afterwards the former current file must be selected again.
    OpenFile("Other.RSR", {});
    ResourceHelperHooks hooks{};
    hooks.pluginThemeList = [](int16_t plugin, int16_t* resFile, int16_t* listId, void*) {
        *resFile = sPluginFile;
        *listId = 7;
        // The outputs are filled in for any plug-in, so the false answer for number 4 has to be
        // heeded, or "Classic" would come back.
        return plugin == 3;
    };
    SetResourceHelperHooks(hooks);
    int16_t current = TbCurResFile();
    unsigned char out[256];
    GetPluginThemeName(out, 3, 2);
    EXPECT_EQ(Text(out), "Dark");
    EXPECT_EQ(TbCurResFile(), current);
    GetPluginThemeName(out, 3, 3);
    EXPECT_EQ(Text(out), "");
    GetPluginThemeName(out, 4, 1);
    EXPECT_EQ(Text(out), "") << "no such plug-in";
    SetResourceHelperHooks(ResourceHelperHooks{});
    // Without the hook there is no way to reach the list, and the name comes back empty.
    GetPluginThemeName(out, 3, 1);
    EXPECT_EQ(Text(out), "");
}

TEST_F(StringListsTest, FirstCharacterSearchUsesTheRegisteredIndex)
{
    OpenFile("Symbols.RSR", {{kStrList, 104, "", TestStringList(4, {";", "[", "]", "#"})}});
    EXPECT_EQ(FindStringListItemByFirstChar(';'), 0) << "no index yet";
    // The index holds item numbers from 1, ordered by first character: '#' is 0x23, ';' 0x3B, '['
    // 0x5B and ']' 0x5D.
    const int16_t order[] = {4, 1, 2, 3};    // '#' ';' '[' ']'
    Handle index = TestHandleOf(std::string(reinterpret_cast<const char*>(order), sizeof order));
    SetFirstCharIndex(index);
    struct Case {
        char c;
        int16_t item;
    };
    // 0 means not found. '!' sorts before the first entry and 'x' after the last, so both ends of
    // the index are tried.
    const Case cases[] = {{';', 1}, {'[', 2}, {']', 3}, {'#', 4}, {'x', 0}, {'!', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FindStringListItemByFirstChar(uint8_t(c.c)), c.item) << c.c;
    // Unregistered before the handle is disposed of, so that no later search can reach freed
    // memory.
    SetFirstCharIndex(nullptr);
    TbDisposeHandle(index);
}

// The questions and alerts built on string lists: the item formatted with
// the arguments goes to the registered question, the structure alert takes
// item 2 of list 302.
TEST_F(StringListsTest, AlertsTakeTheirTextsFromTheListsFormatted)
{
    OpenFile("Alerts.RSR", {
        {kStrList, 700, "", TestStringList(2, {"Delete %d records of %s?", "Plain"})},
        {kStrList, 302, "", TestStringList(2, {"", "The structure is busy."})},
    });
    // Static so that the hooks can reach them without a capture, and cleared below because they
    // keep their contents if the test is repeated in one run.
    static std::vector<std::string> asked;
    static std::vector<std::string> shown;
    asked.clear();
    shown.clear();
    AlertHooks hooks{};
    hooks.askOkCancel = [](void*, const unsigned char* message, void*) {
        asked.push_back(Text(message));
        // Answers yes to the first question and no to the second, so the two results below show
        // that the answer is passed through to the caller.
        return asked.size() == 1;
    };
    hooks.showAttention = [](const unsigned char* message, void*) { shown.push_back(Text(message)); };
    SetAlertHooks(hooks);
    // The arguments fill the placeholders in order, 12 for %d and "Customers" for %s. The second
    // call has neither placeholders nor arguments.
    EXPECT_TRUE(AskOkCancelFormatted(nullptr, 700, 1, {int32_t(12), "Customers"}));
    EXPECT_FALSE(AskOkCancelFormatted(nullptr, 700, 2));
    AlertFromStr302Item2();
    SetAlertHooks(AlertHooks{});
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete 12 records of Customers?", "Plain"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"The structure is busy."}));
}

} // namespace

} // namespace StringListsTest_local
